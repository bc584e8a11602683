/*
 * Turns a MenuBar into a GMenu model plus GSimpleActions on the GtkApplication, and sends each
 * activation either to built-in window behaviour or to the application observer. render removes
 * the actions of the previous render, then walks the tree with addChildren, which calls actionFor
 * on each leaf to register its action and accelerator and to record the id-to-action mapping that
 * activate later uses. Each action carries its own heap copy of its node, so activation does not
 * need the MenuBar after render returns.
 */
#include <utility>

#include "platform/gtk/gtk_internal.h"
#include "platform/gtk/gtk_window.h"

namespace mv::platform::gtk {
namespace {

// Builds a GTK accelerator string: the modifiers in a fixed order, then the key. For example,
// command+shift with key "s" gives "<Primary><Shift>s", and control+command with "k" gives
// "<Primary><Super>k".
std::string acceleratorText(const Accelerator& accelerator) {
  std::string text;
  if (accelerator.command) text += "<Primary>";
  if (accelerator.control && !accelerator.command) text += "<Control>";
  if (accelerator.shift) text += "<Shift>";
  if (accelerator.alt) text += "<Alt>";
  // Control+Command on Linux: both are Control, so the second modifier becomes Super.
  if (accelerator.control && accelerator.command) text += "<Super>";
  return text + accelerator.key;
}

// Returns nullptr for every non-editing action, which sends performStandardAction on to its
// window-level switch.
const char* editingCommand(StandardAction action) {
  switch (action) {
    case StandardAction::Copy: return WEBKIT_EDITING_COMMAND_COPY;
    case StandardAction::Cut: return WEBKIT_EDITING_COMMAND_CUT;
    case StandardAction::Paste: return WEBKIT_EDITING_COMMAND_PASTE;
    case StandardAction::SelectAll: return WEBKIT_EDITING_COMMAND_SELECT_ALL;
    case StandardAction::Undo: return WEBKIT_EDITING_COMMAND_UNDO;
    case StandardAction::Redo: return WEBKIT_EDITING_COMMAND_REDO;
    default: return nullptr;
  }
}

// Owned by the action's "activate" handler and deleted by that handler's destroy notify, so it
// lives as long as the connection.
struct ActionBinding {
  GtkApp* app;
  MenuNode node;  // a copy without children
};

// A Standard node with no action is treated like any other item and reported by id; with no
// observer set, nothing happens.
void onActivateAction(GSimpleAction*, GVariant*, gpointer data) {
  auto* binding = static_cast<ActionBinding*>(data);
  if (binding->node.kind == MenuNode::Kind::Standard && binding->node.action) {
    binding->app->performStandardAction(*binding->node.action, &binding->node);
  } else if (auto* observer = binding->app->observer()) {
    observer->onMenuItemActivated(binding->node.id);
  }
}

}  // namespace

std::string MenuRenderer::actionFor(const MenuNode& node) {
  // Standard items of the same kind share one action (and so one shortcut); other items act by id.
  std::string name = node.kind == MenuNode::Kind::Standard && node.action && *node.action != StandardAction::About
                         ? "std-" + std::to_string(static_cast<int>(*node.action))
                         : "item-" + node.id;
  const std::string full = "app." + name;
  actionById_[node.id] = full;
  GActionMap* map = G_ACTION_MAP(app_.gtkApplication());
  // The first node to use a name creates its action, so for a shared "std-" action that node's
  // binding copy and enabled flag hold for every node sharing it.
  if (!g_action_map_lookup_action(map, name.c_str())) {
    GSimpleAction* action = g_simple_action_new(name.c_str(), nullptr);
    g_simple_action_set_enabled(action, node.enabled);
    MenuNode copy = node;
    copy.children.clear();
    auto* binding = new ActionBinding{&app_, std::move(copy)};
    g_signal_connect_data(action, "activate", G_CALLBACK(onActivateAction), binding,
                          [](gpointer data, GClosure*) { delete static_cast<ActionBinding*>(data); },
                          GConnectFlags(0));
    g_action_map_add_action(map, G_ACTION(action));
    g_object_unref(action);
    registeredActions_.push_back(name);
  }
  // Setting accelerators replaces the action's previous list, so among nodes sharing an action the
  // last one that has an accelerator sets the shortcut.
  if (node.accelerator) {
    const std::string accel = acceleratorText(*node.accelerator);
    const char* accels[] = {accel.c_str(), nullptr};
    gtk_application_set_accels_for_action(app_.gtkApplication(), full.c_str(), accels);
  }
  return full;
}

void MenuRenderer::addChildren(GMenu* target, const std::vector<MenuNode>& children) {
  // GMenu has no separator items: a separator starts a new section.
  GMenu* section = g_menu_new();
  // Appends the current section only if it has items, then starts a new one, so leading, trailing
  // or repeated separators add no empty sections.
  auto flush = [&]() {
    if (g_menu_model_get_n_items(G_MENU_MODEL(section)) > 0) g_menu_append_section(target, nullptr, G_MENU_MODEL(section));
    g_object_unref(section);
    section = g_menu_new();
  };
  for (const auto& child : children) {
    switch (child.kind) {
      case MenuNode::Kind::Separator:
        flush();
        break;
      case MenuNode::Kind::Submenu: {
        GMenu* sub = g_menu_new();
        addChildren(sub, child.children);
        g_menu_append_submenu(section, child.label.c_str(), G_MENU_MODEL(sub));
        g_object_unref(sub);
        break;
      }
      case MenuNode::Kind::Standard:
        if (child.action == StandardAction::Services) {
          // No services menu on Linux: the item stays, with an empty submenu.
          GMenu* sub = g_menu_new();
          g_menu_append_submenu(section, child.label.c_str(), G_MENU_MODEL(sub));
          g_object_unref(sub);
          break;
        }
        [[fallthrough]];
      case MenuNode::Kind::Item:
      case MenuNode::Kind::Check:
        g_menu_append(section, child.label.c_str(), actionFor(child).c_str());
        break;
    }
  }
  // Flushes the last open section; the new section created by this flush stays empty and is
  // released on the next line.
  flush();
  g_object_unref(section);
}

GMenuModel* MenuRenderer::render(const MenuBar& menu) {
  GActionMap* map = G_ACTION_MAP(app_.gtkApplication());
  // Removing the previous render's actions first drops items that no longer exist; the application
  // releases its reference, and each binding is freed once its action is finalized.
  for (const auto& name : registeredActions_) g_action_map_remove_action(map, name.c_str());
  registeredActions_.clear();
  actionById_.clear();
  GMenu* bar = g_menu_new();
  for (const auto& child : menu.children) {
    GMenu* sub = g_menu_new();
    addChildren(sub, child.children);
    g_menu_append_submenu(bar, child.label.c_str(), G_MENU_MODEL(sub));
    g_object_unref(sub);
  }
  return G_MENU_MODEL(bar);
}

Status MenuRenderer::activate(const std::string& id) {
  const auto found = actionById_.find(id);
  if (found == actionById_.end()) return fail("no menu item with id " + id);
  // substr(4) drops the four-character "app." prefix, because the application's own action group
  // takes bare names such as "item-save".
  g_action_group_activate_action(G_ACTION_GROUP(app_.gtkApplication()), found->second.substr(4).c_str(), nullptr);
  return {};
}

void GtkApp::performStandardAction(StandardAction action, const MenuNode* node) {
  GtkWindow* window = activeWindow();
  auto* webView = window ? WEBKIT_WEB_VIEW(gtk_bin_get_child(GTK_BIN(window))) : nullptr;
  // Only a WebKitWebView that is the window's direct child is used; any other child leaves webView
  // null.
  if (webView && !WEBKIT_IS_WEB_VIEW(webView)) webView = nullptr;
  if (const char* command = editingCommand(action)) {
    if (webView) webkit_web_view_execute_editing_command(webView, command);
    return;
  }
  switch (action) {
    case StandardAction::About:
      if (node && node->about) showAboutDialog(*node->about);
      else showAboutDialog(AboutInfo{});
      break;
    case StandardAction::Quit:
      quit(0);
      break;
    case StandardAction::CloseWindow:
      if (window) gtk_window_close(window);
      break;
    case StandardAction::Minimize:
      if (window) gtk_window_iconify(window);
      break;
    case StandardAction::Maximize:
      if (window) {
        if (gtk_window_is_maximized(window)) gtk_window_unmaximize(window);
        else gtk_window_maximize(window);
      }
      break;
    case StandardAction::Fullscreen:
      if (window) {
        GdkWindow* gdkWindow = gtk_widget_get_window(GTK_WIDGET(window));
        // Without a realized GdkWindow the state cannot be read, so the window counts as not
        // fullscreen and the toggle goes to fullscreen.
        const bool full = gdkWindow && (gdk_window_get_state(gdkWindow) & GDK_WINDOW_STATE_FULLSCREEN);
        if (full) gtk_window_unfullscreen(window);
        else gtk_window_fullscreen(window);
      }
      break;
    case StandardAction::Hide:
      for (GList* it = gtk_application_get_windows(app_); it; it = it->next) gtk_window_iconify(GTK_WINDOW(it->data));
      break;
    case StandardAction::ShowAll:
    case StandardAction::BringAllToFront:
      for (GList* it = gtk_application_get_windows(app_); it; it = it->next) gtk_window_present(GTK_WINDOW(it->data));
      break;
    case StandardAction::HideOthers:  // other applications are not ours to hide on Linux
    case StandardAction::Services:
    default:
      break;
  }
}

}  // namespace mv::platform::gtk
