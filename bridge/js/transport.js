// The command transport: the payload encoder and the bridge object's postMessage. Calls go over the
// "ipc" scheme until one scheme call fails; from then on every call is posted to the script message
// handler instead. The invoke key below is written in by the shell when the page is set up.
(function () {
  'use strict';
  const invokeKey = __HEARTH_INVOKE_KEY_LITERAL__;
  const bridge = window.__HEARTH__;
  let schemeFailed = false;

  function replacer(_key, value) {
    if (value === null || typeof value !== 'object') return value;
    if (value instanceof Map) return Object.fromEntries(value.entries());
    if (value instanceof Uint8Array) return Array.from(value);
    if (value instanceof ArrayBuffer) return Array.from(new Uint8Array(value));
    if (typeof value.__HEARTH_TO_IPC__ === 'function') {
      return value.__HEARTH_TO_IPC__();
    }
    return value;
  }

  function encode(payload) {
    if (payload instanceof ArrayBuffer || ArrayBuffer.isView(payload)) {
      return { contentType: 'application/octet-stream', data: payload };
    }
    if (Array.isArray(payload)) {
      // A plain array of byte values: send its bytes, not its text.
      return { contentType: 'application/octet-stream', data: new Uint8Array(payload) };
    }
    return { contentType: 'application/json', data: JSON.stringify(payload, replacer) };
  }

  function sendMessage(message) {
    const options = Object.assign({}, message.options || {}, { customProtocolIpcBlocked: schemeFailed });
    const whole = {
      cmd: message.cmd,
      callback: message.callback,
      error: message.error,
      options: options,
      payload: message.payload,
      __HEARTH_INVOKE_KEY__: invokeKey,
    };
    window.ipc.postMessage(JSON.stringify(whole, replacer));
  }

  function readBody(response) {
    const type = (response.headers.get('content-type') || '').split(',')[0].trim();
    if (type === 'application/json') return response.json();
    if (type === 'text/plain') return response.text();
    return response.arrayBuffer();
  }

  // Command URLs are few and asked for again and again.
  const commandUrls = new Map();
  function commandUrl(cmd) {
    let url = commandUrls.get(cmd);
    if (url === undefined) {
      url = bridge.convertFileSrc(cmd, 'ipc');
      commandUrls.set(cmd, url);
    }
    return url;
  }

  function schemeHeaders(message, contentType) {
    const own = {
      'Content-Type': contentType,
      'Hearth-Callback': String(message.callback),
      'Hearth-Error': String(message.error),
      'Hearth-Invoke-Key': invokeKey,
    };
    const extra = message.options && message.options.headers;
    if (!extra) return own;
    const headers = new Headers(extra);
    for (const name in own) headers.set(name, own[name]);
    return headers;
  }

  function sendScheme(message) {
    const encoded = encode(message.payload);
    const headers = schemeHeaders(message, encoded.contentType);
    fetch(commandUrl(message.cmd), { method: 'POST', body: encoded.data, headers: headers })
      .then((response) => {
        const id = response.headers.get('Hearth-Response') === 'ok' ? message.callback : message.error;
        return readBody(response).then((data) => [id, data]);
      })
      // Two-armed on purpose: a throwing page callback must not count as a transport failure.
      .then(
        ([id, data]) => bridge.runCallback(id, data),
        (failure) => {
          console.warn('IPC custom protocol failed, falling back to postMessage', failure);
          schemeFailed = true;
          sendMessage(message);
        });
  }

  function postMessage(message) {
    if (schemeFailed) {
      sendMessage(message);
    } else {
      sendScheme(message);
    }
  }

  Object.defineProperty(bridge, 'postMessage', { value: postMessage, enumerable: true });
})();
