/*
 * Describes the default menu bar as a tree of platform menu nodes for the platform to render. Each
 * standard item takes its default label and shortcut from a per-action table, has the application
 * name put in and its mnemonics stripped, and draws a fresh id from the shared MenuIdSource.
 * buildDefaultMenu draws ids in a fixed order, so the same source yields the same ids for the same
 * starting counter. The Window and Help submenus take the fixed ids from the header instead.
 */
#include "window/menu_model.h"

#include <utility>

namespace mv {
namespace {

using platform::Accelerator;
using platform::MenuNode;
using platform::StandardAction;

struct StandardItemInfo {
  std::string_view label;  // before mnemonic stripping; "{}" is the application name
  std::optional<Accelerator> accelerator;
};

// Every accelerator built here sets the flag after the key; shift, alt and control default to off,
// so Redo's command("z", true) differs from Undo's only in shift.
Accelerator command(std::string key, bool shift = false, bool alt = false, bool control = false) {
  return Accelerator{std::move(key), true, shift, alt, control};
}

// Labels may contain "&" mnemonics and a "{}" slot for the application name. Maximize is labelled
// "Zoom", and About, Services, ShowAll, BringAllToFront and Maximize have no shortcut.
StandardItemInfo infoOf(StandardAction action) {
  switch (action) {
    case StandardAction::Copy: return {"&Copy", command("c")};
    case StandardAction::Cut: return {"Cu&t", command("x")};
    case StandardAction::Paste: return {"&Paste", command("v")};
    case StandardAction::SelectAll: return {"Select &All", command("a")};
    case StandardAction::Undo: return {"Undo", command("z")};
    case StandardAction::Redo: return {"Redo", command("z", true)};
    case StandardAction::Minimize: return {"&Minimize", command("m")};
    case StandardAction::Maximize: return {"Zoom", std::nullopt};
    case StandardAction::Fullscreen: return {"Toggle Full Screen", command("f", false, false, true)};
    case StandardAction::Hide: return {"Hide {}", command("h")};
    case StandardAction::HideOthers: return {"Hide Others", command("h", false, true)};
    case StandardAction::ShowAll: return {"Show All", std::nullopt};
    case StandardAction::CloseWindow: return {"C&lose Window", command("w")};
    case StandardAction::Quit: return {"Quit {}", command("q")};
    case StandardAction::About: return {"About {}", std::nullopt};
    case StandardAction::Services: return {"Services", std::nullopt};
    case StandardAction::BringAllToFront: return {"Bring All to Front", std::nullopt};
  }
  // Reached only for a value outside the listed enumerators, giving an empty label and no
  // shortcut.
  return {"", std::nullopt};
}

// Replaces only the first "{}"; a label without one is returned unchanged. For example, "Quit {}"
// with "Notes" gives "Quit Notes".
std::string formatName(std::string_view label, std::string_view name) {
  std::string text(label);
  if (const auto at = text.find("{}"); at != std::string::npos) text.replace(at, 2, name);
  return text;
}

MenuNode submenu(std::string id, std::string_view label, std::vector<MenuNode> children) {
  MenuNode node;
  node.kind = MenuNode::Kind::Submenu;
  node.id = std::move(id);
  node.label = stripMnemonics(label);
  node.children = std::move(children);
  return node;
}

}  // namespace

// "Cu&t" becomes "Cut", "A && B" becomes "A & B", and a lone trailing "&" is dropped.
std::string stripMnemonics(std::string_view label) {
  std::string out;
  out.reserve(label.size());
  for (std::size_t i = 0; i < label.size(); ++i) {
    if (label[i] != '&') {
      out.push_back(label[i]);
    } else if (i + 1 < label.size() && label[i + 1] == '&') {
      out.push_back('&');
      ++i;
    }
  }
  return out;
}

MenuNode standardItem(StandardAction action, MenuIdSource& ids, std::string_view appName,
                      std::optional<std::string_view> label) {
  const auto info = infoOf(action);
  MenuNode node;
  node.kind = MenuNode::Kind::Standard;
  node.action = action;
  // The name is inserted before stripping, so an "&" in the application name is dropped too. A
  // caller's label is stripped as well, but it gets no "{}" substitution.
  node.label = stripMnemonics(label ? *label : formatName(info.label, appName));
  // Each call draws a new id, so the same action used twice (CloseWindow in Window and File) gets
  // two distinct ids.
  node.id = ids.next();
  node.accelerator = info.accelerator;
  return node;
}

MenuNode separatorItem(MenuIdSource& ids) {
  MenuNode node;
  node.kind = MenuNode::Kind::Separator;
  node.id = ids.next();
  return node;
}

platform::AboutInfo defaultAboutInfo(std::string_view name, std::string_view version,
                                     std::optional<std::string> copyright, std::optional<std::string> publisher) {
  platform::AboutInfo about;
  about.name = std::string(name);
  about.version = std::string(version);
  about.copyright = std::move(copyright);
  if (publisher) about.authors = std::vector<std::string>{*publisher};
  return about;
}

platform::MenuBar buildDefaultMenu(const DefaultMenuInputs& inputs, MenuIdSource& ids) {
  using A = StandardAction;
  const std::string_view name = inputs.appName;
  // Always uses the default labels; only About receives extra data afterwards.
  auto item = [&](A action) { return standardItem(action, ids, name); };

  // Built in the order the ids are drawn: Window, Help, application, File, Edit, View.
  MenuNode window = submenu(std::string(kWindowMenuId), "Window",
                            {item(A::Minimize), item(A::Maximize), separatorItem(ids), item(A::CloseWindow)});
  MenuNode help = submenu(std::string(kHelpMenuId), "Help", {});

  MenuNode about = item(A::About);
  // The About information travels only on this node.
  about.about = inputs.about;
  std::vector<MenuNode> appItems;
  appItems.push_back(std::move(about));
  appItems.push_back(separatorItem(ids));
  appItems.push_back(item(A::Services));
  appItems.push_back(separatorItem(ids));
  appItems.push_back(item(A::Hide));
  appItems.push_back(item(A::HideOthers));
  appItems.push_back(separatorItem(ids));
  appItems.push_back(item(A::Quit));
  // The items in appItems are built first, so the application submenu's id comes after all of its
  // items' ids.
  MenuNode application = submenu(ids.next(), inputs.packageName, std::move(appItems));

  MenuNode file = submenu(ids.next(), "File", {item(A::CloseWindow)});
  MenuNode edit = submenu(ids.next(), "Edit",
                          {item(A::Undo), item(A::Redo), separatorItem(ids), item(A::Cut), item(A::Copy),
                           item(A::Paste), item(A::SelectAll)});
  MenuNode view = submenu(ids.next(), "View", {item(A::Fullscreen)});

  // The bar itself is an unlabelled submenu node with its own id. Its children are set afterwards
  // in display order, which differs from the order in which they were built.
  MenuNode bar = submenu(ids.next(), "", {});
  bar.children = {std::move(application), std::move(file), std::move(edit), std::move(view), std::move(window),
                  std::move(help)};
  return bar;
}

}  // namespace mv
