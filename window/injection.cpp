/*
 * Produces the scripts injected into each web view, in a fixed order. The list holds the
 * window.ipc shim, the bootstrap that creates window.__HEARTH__, the supplied transport script,
 * per-window metadata, the bridge core, page scripts and, optionally, zoom keys. The order matters
 * because the metadata script writes into the window.__HEARTH__ object the bootstrap creates.
 */
#include "window/injection.h"

#include <nlohmann/json.hpp>

namespace mv {

std::string postMessageShimScript() {
  // The handler is looked up once, when the script runs. window.ipc is frozen and
  // non-configurable, so page code cannot replace it.
  return R"JS((function () {
  const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.ipc;
  Object.defineProperty(window, 'ipc', {
    value: Object.freeze({ postMessage: function (s) { handler.postMessage(s); } }),
    writable: false, configurable: false, enumerable: false
  });
})();)JS";
}

std::string bootstrapScript() {
  // window.__HEARTH__ is created only when absent, so an earlier object is kept. Being
  // non-configurable and non-writable, it can gain members but not be replaced.
  return R"JS((function () {
  Object.defineProperty(window, 'isHearth', { value: true, writable: false, configurable: false, enumerable: false });
  if (!window.__HEARTH__) {
    Object.defineProperty(window, '__HEARTH__', {
      value: { plugins: {} }, writable: false, configurable: false, enumerable: false
    });
  }
})();)JS";
}

std::string metadataScript(std::string_view windowLabel, std::string_view webViewLabel) {
  // Labels are JSON-encoded, so quotes and backslashes in them become valid string literals in the
  // generated script.
  const std::string window = nlohmann::json(std::string(windowLabel)).dump();
  const std::string webView = nlohmann::json(std::string(webViewLabel)).dump();
  return "Object.defineProperty(window.__HEARTH__, 'metadata', { value: { currentWindow: { label: " + window +
         " }, currentWebview: { label: " + webView +
         " } }, writable: false, configurable: false, enumerable: true });";
}

std::string zoomKeyScript() {
  // osName is fixed to 'linux', so Ctrl is the modifier. Each step changes zoom by 0.2 within 0.2
  // to 10; from 1, two '-' presses give 0.6. zoomLevel starts at 1 in every page.
  return R"JS((function () {
  const MIN_ZOOM_LEVEL = 0.2;
  const MAX_ZOOM_LEVEL = 10;
  const osName = 'linux';
  let zoomLevel = 1;
  function apply(level) {
    zoomLevel = Math.min(Math.max(level, MIN_ZOOM_LEVEL), MAX_ZOOM_LEVEL);
    window.__HEARTH__.invoke('plugin:webview|set_webview_zoom', { value: zoomLevel });
  }
  window.addEventListener('keydown', function (event) {
    const held = osName === 'macos' ? event.metaKey : event.ctrlKey;
    if (!held) return;
    if (event.key === '-') apply(zoomLevel - 0.2);
    else if (event.key === '=' || event.key === '+') apply(zoomLevel + 0.2);
    else if (event.key === '0') apply(1);
  });
  window.addEventListener('wheel', function (event) {
    if (!event.ctrlKey) return;
    event.preventDefault();
    apply(event.deltaY < 0 ? zoomLevel + 0.2 : zoomLevel - 0.2);
  }, { passive: false });
})();)JS";
}

std::vector<platform::UserScript> buildInjectionList(const InjectionSources& sources, std::string_view windowLabel,
                                                     std::string_view webViewLabel,
                                                     const std::vector<std::string>& webViewScripts,
                                                     bool zoomHotkeysEnabled) {
  std::vector<platform::UserScript> list;
  auto add = [&list](std::string source) {
    // Empty sources are skipped, so an absent transport or bridge script leaves no entry; every
    // script is added with the flag set to true.
    if (!source.empty()) list.push_back({std::move(source), true});
  };
  add(postMessageShimScript());
  add(bootstrapScript());
  add(sources.transportScript);
  add(metadataScript(windowLabel, webViewLabel));
  add(sources.bridgeCoreScript);
  // Group page scripts come before the web view's own scripts, and zoom keys come last.
  for (const auto& script : sources.groupPageScripts) add(script);
  for (const auto& script : webViewScripts) add(script);
  if (zoomHotkeysEnabled) add(zoomKeyScript());
  return list;
}

}  // namespace mv
