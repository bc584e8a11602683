// The runner's own channel to the page: `pageRunner.report(result)` and a few questions about the shell.
(function () {
  const handler = window.webkit.messageHandlers.pageRunner;
  const pending = new Map();
  let next = 1;
  const send = (message) => handler.postMessage(JSON.stringify(message));
  const failures = [];
  const ask = (what, args) => new Promise((resolve) => {
    const id = next++;
    pending.set(id, resolve);
    send({ type: 'ask', id, what, args: args === undefined ? null : args });
  });
  Object.defineProperty(window, 'pageRunner', {
    value: Object.freeze({
      report(result) { send({ type: 'report', result }); },
      // Notes a failure when got and want differ as JSON.
      expect(name, got, want) {
        if (JSON.stringify(got) !== JSON.stringify(want)) failures.push({ name, got, want });
      },
      // A promise's outcome as a value: { resolved: value }, or the rejection itself.
      outcome(promise) { return promise.then((value) => ({ resolved: value }), (error) => error); },
      // Reports ok when no expect failed, with the failures and any extra keys.
      finish(extra) { send({ type: 'report', result: Object.assign({ ok: failures.length === 0, failures }, extra) }); },
      // { title, x, y, innerX, innerY, width, height, windowCount, labels, workArea }
      window() { return ask('window'); },
      // Builds a web view window from a window record (JSON form): { ok: true } or { error: text }.
      createWindow(spec) { return ask('createWindow', spec); },
      // Presses a key through the X server: { key: X keysym name, control, shift }.
      pressKey(press) { return ask('pressKey', press); },
      // Writes one line "page says: TEXT" on the runner's stderr.
      say(text) { return ask('say', text); },
      // Hands a batch of URLs to the shell as the system would while it runs.
      open(urls) { return ask('open', urls); },
      // Runs a chosen menu item by its label path, e.g. ["Edit", "Select All"].
      menu(path) { return ask('menu', path); },
      _answer(id, value) {
        const resolve = pending.get(id);
        if (resolve) { pending.delete(id); resolve(value); }
      }
    }),
    writable: false, configurable: false, enumerable: false
  });
})();
