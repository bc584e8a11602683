#pragma once
// The default application menu as data: tree, ids, labels, shortcuts. Rendered by the platform.

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/menu.h"

namespace mv {

inline constexpr std::string_view kWindowMenuId = "__hearth_window_menu__";
inline constexpr std::string_view kHelpMenuId = "__hearth_help_menu__";

// Generated menu ids: the decimal text of a counter that rises with every node, unique in the process.
// The application object owns the one instance.
class MenuIdSource {
 public:
  std::string next() { return std::to_string(counter_.fetch_add(1, std::memory_order_relaxed)); }

 private:
  std::atomic<std::uint32_t> counter_{0};
};

// "&&" becomes "&"; every other "&" is dropped.
std::string stripMnemonics(std::string_view label);

// One standard item with its default label (or `label` when given), stripped, with a generated id and
// its shortcut. `appName` fills the "{}" of About, Hide and Quit.
platform::MenuNode standardItem(platform::StandardAction action, MenuIdSource& ids, std::string_view appName,
                                std::optional<std::string_view> label = std::nullopt);
platform::MenuNode separatorItem(MenuIdSource& ids);

struct DefaultMenuInputs {
  std::string packageName;  // the application submenu's label
  std::string appName;      // "Name" in About/Hide/Quit labels
  platform::AboutInfo about;
};

// The menu bar: application submenu, "File", "Edit", "View", "Window", "Help".
platform::MenuBar buildDefaultMenu(const DefaultMenuInputs& inputs, MenuIdSource& ids);

// The About data of the default menu: name and version, plus copyright and publisher when configured.
platform::AboutInfo defaultAboutInfo(std::string_view name, std::string_view version,
                                     std::optional<std::string> copyright, std::optional<std::string> publisher);

}  // namespace mv
