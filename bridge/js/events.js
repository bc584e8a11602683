// The event group's page script: removal of a page listener's handler (the registry entry stays).
(function () {
  'use strict';
  function unregisterListener(event, eventId) {
    const registry = window['__internal_unstable_listeners_object_id__'];
    const listeners = registry && registry[event];
    const listener = listeners && listeners[eventId];
    if (listener) window.__HEARTH__.unregisterCallback(listener.handlerId);
  }
  Object.defineProperty(window, '__HEARTH_EVENTS__', {
    value: Object.freeze({ unregisterListener: unregisterListener }),
    enumerable: true,
  });
})();
