// Replaces the page's Notification object with one backed by the shell, so that pages written against
// the Web Notifications API work unchanged. Runs at document start in the main frame, after the bridge.
(function () {
  'use strict';

  // Some systems answer permission queries from the stored text instead of asking the shell.
  const permissionFromStoredText = false;

  let permission = 'default';
  let internalUpdate = false;

  function invoke(cmd, args) {
    return window.__HEARTH__.invoke(cmd, args);
  }

  function setPermission(value) {
    internalUpdate = true;
    try {
      window.Notification.permission = value;
    } finally {
      internalUpdate = false;
    }
  }

  function Notification(title, options) {
    const request = options == null ? {} : options;
    request.title = title;
    Object.freeze(request);
    // Neither awaited nor caught: a refused call surfaces as the page's unhandled rejection.
    invoke('plugin:notification|notify', { options: request });
  }

  Notification.requestPermission = async function () {
    const answer = await invoke('plugin:notification|request_permission');
    setPermission(answer === 'prompt' || answer === 'prompt-with-rationale' ? 'default' : answer);
    return answer;
  };

  Object.defineProperty(Notification, 'permission', {
    enumerable: true,
    get: function () {
      return permission;
    },
    set: function (value) {
      if (!internalUpdate) throw new Error('Readonly property');
      permission = value;
    },
  });

  window.Notification = Notification;

  if (permissionFromStoredText) {
    setPermission(permission === 'granted' ? 'granted' : permission === 'denied' ? 'denied' : 'default');
  } else {
    invoke('plugin:notification|is_permission_granted').then(function (granted) {
      setPermission(granted === null ? 'default' : granted ? 'granted' : 'denied');
    });
  }
})();
