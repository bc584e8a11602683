#pragma once
// "app": facts about the application and switches that act on all of it.

#include <functional>
#include <optional>
#include <span>
#include <string>

#include "base/geometry.h"
#include "bridge/core/command.h"

namespace mv::bridge {

struct AppFacts {
  std::string version;
  std::string name;
  std::string identifier;
  std::string shellVersion;
  std::optional<std::string> bundleType;  // null when the build records none
  std::span<const std::uint8_t> defaultIcon;  // 32 × 32 RGBA; empty when there is none
  std::uint32_t defaultIconSize = 32;
};

// Main thread: the commands run there.
struct AppControls {
  std::function<void(bool visible)> setVisible;
  std::function<void(std::optional<Theme> theme)> setTheme;  // nothing follows the system
};

CommandGroup appCommandGroup(AppFacts facts, AppControls controls);

}  // namespace mv::bridge
