#pragma once
// The scripts every web view receives at document start, in their fixed order, main frame only.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/web_view.h"

namespace mv {

// Scripts other modules contribute; filled before the first window is created.
struct InjectionSources {
  std::string transportScript;                // slot 2: the bridge's command transport
  std::string bridgeCoreScript;               // slot 4: the bridge's core API and event dispatcher
  std::vector<std::string> groupPageScripts;  // slot 5: in command group registration order
};

// Slot 0: the read-only `ipc` global posting to the "ipc" script message handler.
std::string postMessageShimScript();
// Slot 1: `isHearth` and `__HEARTH__` with an empty `plugins`.
std::string bootstrapScript();
// Slot 3: `__HEARTH__.metadata` with both labels as JSON string literals.
std::string metadataScript(std::string_view windowLabel, std::string_view webViewLabel);
// Slot 7: keyboard and wheel zoom, only for windows with zoom keys on.
std::string zoomKeyScript();

std::vector<platform::UserScript> buildInjectionList(const InjectionSources& sources, std::string_view windowLabel,
                                                     std::string_view webViewLabel,
                                                     const std::vector<std::string>& webViewScripts,
                                                     bool zoomHotkeysEnabled);

}  // namespace mv
