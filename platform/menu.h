#pragma once
// A menu as plain data: the shell builds the tree, the platform renders it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace mv::platform {

// Standard items whose work the toolkit or the web view does.
enum class StandardAction {
  About,
  Services,
  Hide,
  HideOthers,
  ShowAll,
  Quit,
  CloseWindow,
  Undo,
  Redo,
  Cut,
  Copy,
  Paste,
  SelectAll,
  Minimize,
  Maximize,
  Fullscreen,
  BringAllToFront,
};

// "Command" is the primary modifier: Control on Linux.
struct Accelerator {
  std::string key;  // lower-case character or key name, e.g. "q", "f"
  bool command = false;
  bool shift = false;
  bool alt = false;
  bool control = false;
  bool operator==(const Accelerator&) const = default;
};

struct AboutInfo {
  std::optional<std::string> name;
  std::optional<std::string> version;
  std::optional<std::string> shortVersion;
  std::optional<std::vector<std::string>> authors;
  std::optional<std::string> comments;
  std::optional<std::string> copyright;
  std::optional<std::string> license;
  std::optional<std::string> website;
  std::optional<std::string> websiteLabel;
  std::optional<std::string> credits;
};

struct MenuNode {
  enum class Kind { Submenu, Item, Check, Standard, Separator };

  Kind kind = Kind::Item;
  std::string id;
  std::string label;  // shown as is: mnemonic marks are already stripped
  bool enabled = true;
  bool checked = false;                     // Check items
  std::optional<StandardAction> action;     // Standard items
  std::optional<Accelerator> accelerator;   // Item, Check, Standard
  std::optional<AboutInfo> about;           // the About item
  std::vector<MenuNode> children;           // Submenu
};

// The menu bar: its children are submenus.
using MenuBar = MenuNode;

}  // namespace mv::platform
