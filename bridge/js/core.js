// The bridge's core API: the pattern record, the dispatch member, the callback registry, invoke with
// its queue, convertFileSrc, and the dispatcher of the page's event listener registry.
(function () {
  'use strict';
  const bridge = window.__HEARTH__;
  function define(target, name, value) {
    Object.defineProperty(target, name, { value: value, enumerable: true });
  }

  define(bridge, '__HEARTH_PATTERN__', Object.freeze({ pattern: 'brownfield' }));
  define(bridge, 'ipc', function ipc(message) {
    bridge.postMessage(message);
  });

  function convertFileSrc(path, protocol = 'asset') {
    return protocol + '://localhost/' + encodeURIComponent(path);
  }

  const callbacks = new Map();
  const idBuffer = new Uint32Array(1);
  function freshId() {
    let id;
    do {
      id = window.crypto.getRandomValues(idBuffer)[0];
    } while (callbacks.has(id));
    return id;
  }
  function transformCallback(fn, once = false) {
    const id = freshId();
    callbacks.set(id, (data) => {
      if (once) callbacks.delete(id);
      return fn && fn(data);
    });
    return id;
  }
  function unregisterCallback(id) {
    callbacks.delete(id);
  }
  function runCallback(id, data) {
    const callback = callbacks.get(id);
    if (callback) {
      callback(data);
    } else {
      console.warn('[HEARTH] Couldn\'t find callback id ' + id +
        '. This might happen when the app is reloaded while a native operation is still running.');
    }
  }

  const queue = [];
  function send(message) {
    if (queue.length === 0 && typeof bridge.ipc === 'function') {
      bridge.ipc(message);
    } else {
      queue.push(message);
    }
  }
  (function flushWhenReady() {
    if (typeof bridge.ipc === 'function') {
      while (queue.length > 0) bridge.ipc(queue.shift());
    } else {
      setTimeout(flushWhenReady, 50);
    }
  })();

  function invoke(cmd, payload = {}, options) {
    return new Promise((resolve, reject) => {
      const callback = transformCallback((result) => {
        resolve(result);
        callbacks.delete(error);
      }, true);
      const error = transformCallback((failure) => {
        reject(failure);
        callbacks.delete(callback);
      }, true);
      send({ cmd: cmd, callback: callback, error: error, payload: payload, options: options });
    });
  }

  define(bridge, 'convertFileSrc', convertFileSrc);
  define(bridge, 'transformCallback', transformCallback);
  define(bridge, 'unregisterCallback', unregisterCallback);
  define(bridge, 'runCallback', runCallback);
  define(bridge, 'callbacks', callbacks);
  define(bridge, 'invoke', invoke);

  // Runs the page's listeners of one event; ids come from the shell, entries from the page registry.
  define(window, '__internal_unstable_listeners_function_id__', function (eventData, ids) {
    const registry = window['__internal_unstable_listeners_object_id__'];
    const listeners = registry && registry[eventData.event];
    if (!listeners) return;
    for (const id of ids) {
      const listener = listeners[id];
      if (listener) {
        eventData.id = id;
        bridge.runCallback(listener.handlerId, eventData);
      }
    }
  });
})();
