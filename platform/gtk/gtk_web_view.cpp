/*
 * Wraps a WebKitWebView placed in a GtkWin. The constructor builds its content manager, scripts,
 * message handlers and settings, then connects GTK and WebKit signals whose static handlers get
 * the instance back from their user data and forward to the WebViewDelegate, the per-name handlers
 * or the window. Extra mouse buttons become synthetic DOM events. File drags become enter, over,
 * leave and drop reports, tracked through the dragInside_, dataRequested_, dropPending_ and
 * leaveSource_ flags. Once detach clears view_, each method here that touches the widget does
 * nothing or returns a default.
 */
#include <cstring>
#include <sstream>

#include "platform/gtk/gtk_window.h"

namespace mv::platform::gtk {
namespace {

constexpr const char* kUriList = "text/uri-list";

std::string jsBool(bool value) { return value ? "true" : "false"; }

// The DOM MouseEvent for an extra pointer button (WebKit gives the page none for them). Back and
// forward follow unless the page cancels the synthetic "mouseup".
std::string extraButtonScript(const char* type, int button, int buttonsMask, int clicks, double x, double y,
                              double screenX, double screenY, guint state) {
  std::ostringstream js;
  // Falls back to the body or root element when no element is at the point; with none of these,
  // nothing is dispatched.
  js << "(function () { const x = " << x << ", y = " << y << ";"
     << " const target = document.elementFromPoint(x, y) || document.body || document.documentElement;"
     << " if (!target) return;"
     << " const event = new MouseEvent('" << type << "', { bubbles: true, cancelable: true, composed: true,"
     << " view: window, detail: " << clicks << ", screenX: " << screenX << ", screenY: " << screenY
     << ", clientX: x, clientY: y, button: " << button << ", buttons: " << buttonsMask
     << ", ctrlKey: " << jsBool(state & GDK_CONTROL_MASK) << ", shiftKey: " << jsBool(state & GDK_SHIFT_MASK)
     << ", altKey: " << jsBool(state & GDK_MOD1_MASK) << ", metaKey: " << jsBool(state & GDK_SUPER_MASK) << " });"
     << " const proceed = target.dispatchEvent(event);";
  if (std::strcmp(type, "mouseup") == 0) {
    js << " if (proceed) { " << (button == 3 ? "history.back();" : "history.forward();") << " }";
  }
  js << " })();";
  return js.str();
}

// URIs that are not local file URIs give no filename and are skipped, so the result can be shorter
// than the list; a null list gives an empty vector.
std::vector<std::string> pathsFromUris(const char* const* uris) {
  std::vector<std::string> paths;
  for (; uris && *uris; ++uris) {
    if (gchar* path = g_filename_from_uri(*uris, nullptr, nullptr)) {
      paths.emplace_back(path);
      g_free(path);
    }
  }
  return paths;
}

}  // namespace

GtkWebView::GtkWebView(GtkWin& window, const WebViewOptions& options, WebViewDelegate* delegate)
    : window_(window), label_(options.label), delegate_(delegate), dragDropEnabled_(options.dragDropEnabled) {
  content_ = webkit_user_content_manager_new();
  for (const auto& script : options.scripts) {
    WebKitUserScript* userScript = webkit_user_script_new(
        script.source.c_str(),
        script.mainFrameOnly ? WEBKIT_USER_CONTENT_INJECT_TOP_FRAME : WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content_, userScript);
    webkit_user_script_unref(userScript);
  }
  for (const auto& [name, handler] : options.messageHandlers) {
    // Each binding is owned by bindings_ and passed as the signal's user data, so it must outlive
    // the connection; the destructor disconnects these handlers before releasing content_.
    auto binding = std::make_unique<MessageBinding>(MessageBinding{this, handler});
    const std::string signal = "script-message-received::" + name;
    g_signal_connect(content_, signal.c_str(), G_CALLBACK(onScriptMessage), binding.get());
    webkit_user_content_manager_register_script_message_handler(content_, name.c_str());
    bindings_.push_back(std::move(binding));
  }

  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_enable_javascript(settings, !options.javascriptDisabled);
  webkit_settings_set_media_playback_requires_user_gesture(settings, FALSE);
  webkit_settings_set_enable_tabs_to_links(settings, TRUE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
  if (options.userAgent) webkit_settings_set_user_agent(settings, options.userAgent->c_str());

  // Every view shares the default web context; incognito makes the view ephemeral, so its website
  // data is kept in memory only.
  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", webkit_web_context_get_default(),
                                       "user-content-manager", content_, "settings", settings, "is-ephemeral",
                                       options.incognito ? TRUE : FALSE, nullptr));
  g_object_unref(settings);
  // The view owns the label copy and frees it with itself; the delegate pointer is stored raw, and
  // detach clears it again.
  g_object_set_data_full(G_OBJECT(view_), kLabelKey, g_strdup(label_.c_str()), g_free);
  g_object_set_data(G_OBJECT(view_), kDelegateKey, delegate_);
  if (options.backgroundColor) setBackgroundColor(options.backgroundColor);

  // All of these handlers take this as user data, which lets detach remove them in one call by
  // matching that pointer.
  g_signal_connect(view_, "decide-policy", G_CALLBACK(onDecidePolicy), this);
  g_signal_connect(view_, "create", G_CALLBACK(onCreate), this);
  g_signal_connect(view_, "permission-request", G_CALLBACK(onPermission), this);
  g_signal_connect(view_, "run-file-chooser", G_CALLBACK(onFileChooser), this);
  g_signal_connect(view_, "load-changed", G_CALLBACK(onLoadChanged), this);
  g_signal_connect(view_, "button-press-event", G_CALLBACK(onButton), this);
  g_signal_connect(view_, "button-release-event", G_CALLBACK(onButton), this);
  if (dragDropEnabled_) {
    g_signal_connect(view_, "drag-motion", G_CALLBACK(onDragMotion), this);
    g_signal_connect(view_, "drag-leave", G_CALLBACK(onDragLeave), this);
    g_signal_connect(view_, "drag-drop", G_CALLBACK(onDragDrop), this);
    g_signal_connect(view_, "drag-data-received", G_CALLBACK(onDragData), this);
  }

  gtk_container_add(GTK_CONTAINER(window.gtkWindow()), GTK_WIDGET(view_));
  gtk_widget_show(GTK_WIDGET(view_));
  gtk_widget_grab_focus(GTK_WIDGET(view_));
  if (!options.url.empty() && options.url != "about:blank") loadUrl(options.url);
}

GtkWebView::~GtkWebView() {
  detach();
  if (content_) {
    // The message handlers were connected with MessageBinding pointers as data, not this, so
    // detach's disconnect-by-data misses them; they are matched by function here instead, before
    // the content manager is released.
    g_signal_handlers_disconnect_matched(content_, G_SIGNAL_MATCH_FUNC, 0, 0, nullptr,
                                         reinterpret_cast<gpointer>(onScriptMessage), nullptr);
    g_object_unref(content_);
    content_ = nullptr;
  }
}

void GtkWebView::detach() {
  // The pending idle leave callback holds a raw pointer to this object, so it must be removed
  // before the object can go away.
  if (leaveSource_) {
    g_source_remove(leaveSource_);
    leaveSource_ = 0;
  }
  if (view_) {
    g_signal_handlers_disconnect_by_data(view_, this);
    // The widget is neither unreferenced nor removed from its window; only this object's link to
    // it is cut, and anything reading the delegate key from the widget now gets null.
    g_object_set_data(G_OBJECT(view_), kDelegateKey, nullptr);
    view_ = nullptr;
  }
}

void GtkWebView::onScriptMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
  auto* binding = static_cast<MessageBinding*>(data);
  GtkWebView* self = binding->view;
  // Messages that arrive after detach are dropped. A non-string value leaves body empty, and
  // frameUrl is the view's current URI whichever frame posted the message.
  if (!self->view_) return;
  ScriptMessage message;
  message.webViewLabel = self->label_;
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  if (value && jsc_value_is_string(value)) {
    gchar* text = jsc_value_to_string(value);
    message.body = text;
    g_free(text);
  }
  message.frameUrl = self->url();
  binding->handler(message);
}

gboolean GtkWebView::onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                    gpointer data) {
  auto* self = static_cast<GtkWebView*>(data);
  // Without a delegate, returning FALSE leaves every decision to WebKit's default handling.
  if (!self->delegate_) return FALSE;
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      WebKitNavigationAction* action =
          webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
      if (self->delegate_->allowNavigation(uri ? uri : "")) {
        webkit_policy_decision_use(decision);
      } else {
        webkit_policy_decision_ignore(decision);
      }
      return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION: {
      WebKitNavigationAction* action =
          webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
      // No new-window handler exists: the request opens nothing and the page stays.
      self->delegate_->allowNewWindow(uri ? uri : "");
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    // Responses WebKit cannot display are offered to the delegate as downloads; a refused download
    // and every displayable response are loaded with use.
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE: {
      auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
      if (!webkit_response_policy_decision_is_mime_type_supported(response)) {
        const char* uri = webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(response));
        if (self->delegate_->allowDownload(uri ? uri : "")) {
          webkit_policy_decision_download(decision);
          return TRUE;
        }
      }
      webkit_policy_decision_use(decision);
      return TRUE;
    }
    default:
      return FALSE;
  }
}

GtkWidget* GtkWebView::onCreate(WebKitWebView*, WebKitNavigationAction* action, gpointer data) {
  auto* self = static_cast<GtkWebView*>(data);
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (self->delegate_) self->delegate_->allowNewWindow(uri ? uri : "");
  return nullptr;  // window.open gets null
}

gboolean GtkWebView::onPermission(WebKitWebView*, WebKitPermissionRequest* request, gpointer) {
  // Camera and microphone requests are granted without asking the user; any other request returns
  // FALSE and is left to later handlers.
  if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
    webkit_permission_request_allow(request);
    return TRUE;
  }
  return FALSE;
}

gboolean GtkWebView::onFileChooser(WebKitWebView*, WebKitFileChooserRequest* request, gpointer data) {
  auto* self = static_cast<GtkWebView*>(data);
  FileChooserOptions options;
  options.multiple = webkit_file_chooser_request_get_select_multiple(request);
  // The request is referenced because chooseFiles may answer after this handler returns; the
  // callback drops that reference after answering. It captures only the request, not this, so it
  // never touches a view destroyed in the meantime.
  g_object_ref(request);
  self->window_.app().chooseFiles(&self->window_, options, [request](std::vector<std::string> paths) {
    if (paths.empty()) {
      webkit_file_chooser_request_cancel(request);
    } else {
      // WebKit takes a null-terminated array; the pointers stay valid because paths outlives the
      // call.
      std::vector<const char*> files;
      for (const auto& path : paths) files.push_back(path.c_str());
      files.push_back(nullptr);
      webkit_file_chooser_request_select_files(request, files.data());
    }
    g_object_unref(request);
  });
  return TRUE;
}

void GtkWebView::onLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  auto* self = static_cast<GtkWebView*>(data);
  if (event != WEBKIT_LOAD_FINISHED || !self->delegate_) return;
  const char* uri = webkit_web_view_get_uri(view);
  self->delegate_->onLoadFinished(uri ? uri : "");
}

gboolean GtkWebView::onButton(GtkWidget*, GdkEventButton* event, gpointer data) {
  auto* self = static_cast<GtkWebView*>(data);
  // X11 numbers the back and forward buttons 8 and 9; the page sees them as 3 and 4.
  if (event->button != 8 && event->button != 9) return FALSE;
  // Double and triple click events for these buttons are swallowed, so the page gets one mousedown
  // and one mouseup per click.
  if (event->type != GDK_BUTTON_PRESS && event->type != GDK_BUTTON_RELEASE) return TRUE;
  const int button = event->button == 8 ? 3 : 4;
  const bool press = event->type == GDK_BUTTON_PRESS;
  // Builds the DOM buttons bitmask from the GDK state: left 1, right 2, middle 4, plus on press
  // the button's own bit, 8 for back or 16 for forward. For example, pressing back while the left
  // button is held gives 1|8 = 9; on release, the released button's bit is left out.
  int mask = 0;
  if (event->state & GDK_BUTTON1_MASK) mask |= 1;
  if (event->state & GDK_BUTTON3_MASK) mask |= 2;
  if (event->state & GDK_BUTTON2_MASK) mask |= 4;
  if (press) mask |= button == 3 ? 8 : 16;
  self->evaluateScript(extraButtonScript(press ? "mousedown" : "mouseup", button, mask, 1, event->x, event->y,
                                         event->x_root, event->y_root, event->state));
  // Returning TRUE keeps GTK and WebKit from also handling these buttons.
  return TRUE;
}

bool GtkWebView::isFileDrag(GdkDragContext* context) const {
  if (gtk_drag_get_source_widget(context)) return false;  // a drag from inside the page
  const GdkAtom uriList = gdk_atom_intern_static_string(kUriList);
  for (GList* it = gdk_drag_context_list_targets(context); it; it = it->next) {
    if (GDK_POINTER_TO_ATOM(it->data) == uriList) return true;
  }
  return false;
}

gboolean GtkWebView::onDragMotion(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time,
                                  gpointer data) {
  auto* self = static_cast<GtkWebView*>(data);
  if (!self->isFileDrag(context)) return FALSE;
  if (self->leaveSource_) {  // a leave followed at once by motion: the drag never left
    g_source_remove(self->leaveSource_);
    self->leaveSource_ = 0;
  }
  self->dragPosition_ = {static_cast<double>(x), static_cast<double>(y)};
  if (!self->dragInside_) {
    // Enter is reported once the paths have arrived (onDragData).
    self->dragInside_ = true;
    self->dataRequested_ = true;
    gtk_drag_get_data(widget, context, gdk_atom_intern_static_string(kUriList), time);
  } else if (!self->dataRequested_) {
    self->window_.reportDrag(FileDragOver{self->dragPosition_});
  }
  gdk_drag_status(context, GDK_ACTION_COPY, time);
  return TRUE;
}

void GtkWebView::onDragLeave(GtkWidget* widget, GdkDragContext* context, guint, gpointer data) {
  auto* self = static_cast<GtkWebView*>(data);
  if (!self->dragInside_ || !self->isFileDrag(context)) return;
  // Stopping the emission keeps later handlers, including the widget's own, from seeing this
  // leave.
  g_signal_stop_emission_by_name(widget, "drag-leave");
  // GTK sends a leave right before a drop: report it only when no drop follows in the same turn.
  if (!self->leaveSource_) {
    self->leaveSource_ = g_idle_add(
        [](gpointer d) -> gboolean {
          auto* view = static_cast<GtkWebView*>(d);
          view->leaveSource_ = 0;
          // This is the deferred check: a drop that has started, or a drag that has already ended,
          // suppresses the leave. Otherwise the drag state is reset and the window gets a leave
          // report.
          if (view->dropPending_ || !view->dragInside_) return G_SOURCE_REMOVE;
          view->dragInside_ = false;
          view->dragPaths_.clear();
          view->window_.reportDrag(FileDragLeave{});
          return G_SOURCE_REMOVE;
        },
        self);
  }
}

gboolean GtkWebView::onDragDrop(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time,
                                gpointer data) {
  auto* self = static_cast<GtkWebView*>(data);
  if (!self->isFileDrag(context)) return FALSE;
  // dropPending_ both suppresses the deferred leave and tells onDragData that the next uri data
  // belongs to the drop.
  self->dropPending_ = true;
  self->dragPosition_ = {static_cast<double>(x), static_cast<double>(y)};
  gtk_drag_get_data(widget, context, gdk_atom_intern_static_string(kUriList), time);
  return TRUE;
}

void GtkWebView::onDragData(GtkWidget* widget, GdkDragContext* context, gint, gint, GtkSelectionData* selection,
                            guint, guint time, gpointer data) {
  auto* self = static_cast<GtkWebView*>(data);
  // Data this object did not ask for, with no tracked drag and no pending drop, is left to the
  // other handlers.
  if (!self->dragInside_ && !self->dropPending_) return;
  g_signal_stop_emission_by_name(widget, "drag-data-received");
  gchar** uris = gtk_selection_data_get_uris(selection);
  auto paths = pathsFromUris(uris);
  g_strfreev(uris);
  // A pending drop comes first: the state is reset and the drag is finished as successful without
  // deleting the source, then the paths are reported with the drop position.
  if (self->dropPending_) {
    self->dropPending_ = false;
    self->dragInside_ = false;
    self->dragPaths_.clear();
    gtk_drag_finish(context, TRUE, FALSE, time);
    self->window_.reportDrag(FileDragDrop{std::move(paths), self->dragPosition_});
  } else if (self->dataRequested_) {
    self->dataRequested_ = false;
    self->dragPaths_ = paths;
    self->window_.reportDrag(FileDragEnter{std::move(paths), self->dragPosition_});
  }
}

void GtkWebView::loadUrl(const std::string& url) {
  if (view_) webkit_web_view_load_uri(view_, url.c_str());
}

std::string GtkWebView::url() const {
  const char* uri = view_ ? webkit_web_view_get_uri(view_) : nullptr;
  return uri ? uri : "";
}

void GtkWebView::evaluateScript(const std::string& script) {
  if (view_) {
    // Runs with no world name, source URI or callback, so any result or script error is discarded.
    webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
  }
}

void GtkWebView::executeEditingCommand(const std::string& command) {
  if (view_) webkit_web_view_execute_editing_command(view_, command.c_str());
}

void GtkWebView::setZoom(double factor) {
  if (view_) webkit_web_view_set_zoom_level(view_, factor);
}

double GtkWebView::zoom() const { return view_ ? webkit_web_view_get_zoom_level(view_) : 1.0; }

void GtkWebView::print() {
  if (!view_) return;
  WebKitPrintOperation* operation = webkit_print_operation_new(view_);
  webkit_print_operation_run_dialog(operation, window_.gtkWindow());
  g_object_unref(operation);
}

void GtkWebView::reload() {
  if (view_) webkit_web_view_reload(view_);
}
void GtkWebView::goBack() {
  if (view_) webkit_web_view_go_back(view_);
}
void GtkWebView::goForward() {
  if (view_) webkit_web_view_go_forward(view_);
}
void GtkWebView::focus() {
  if (view_) gtk_widget_grab_focus(GTK_WIDGET(view_));
}
void GtkWebView::setVisible(bool visible) {
  if (view_) gtk_widget_set_visible(GTK_WIDGET(view_), visible);
}

void GtkWebView::setBackgroundColor(std::optional<Rgba> colour) {
  if (!view_) return;
  // No colour means opaque white. Channels scale from 0–255 to 0–1, so a red of 128 becomes about
  // 0.502.
  const Rgba c = colour.value_or(Rgba{255, 255, 255, 255});
  const GdkRGBA rgba{c.red / 255.0, c.green / 255.0, c.blue / 255.0, c.alpha / 255.0};
  webkit_web_view_set_background_color(view_, &rgba);
}

void GtkWebView::clearBrowsingData() {
  if (!view_) return;
  WebKitWebsiteDataManager* manager = webkit_web_view_get_website_data_manager(view_);
  // Clears all data types with a timespan of 0, which removes data whatever its age; it runs
  // asynchronously with no completion callback.
  webkit_website_data_manager_clear(manager, WEBKIT_WEBSITE_DATA_ALL, 0, nullptr, nullptr, nullptr);
}

// The size is the logical allocation times the widget's scale factor, so 800×600 at scale 2 gives
// 1600×1200; a detached view gives a default-constructed size.
PhysicalSize GtkWebView::size() const {
  if (!view_) return {};
  const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(view_));
  GtkAllocation allocation;
  gtk_widget_get_allocation(GTK_WIDGET(view_), &allocation);
  return {static_cast<std::uint32_t>(toPhysical(allocation.width, scale)),
          static_cast<std::uint32_t>(toPhysical(allocation.height, scale))};
}

PhysicalPosition GtkWebView::position() const {
  if (!view_) return {};
  const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(view_));
  GtkAllocation allocation;
  gtk_widget_get_allocation(GTK_WIDGET(view_), &allocation);
  return {toPhysical(allocation.x, scale), toPhysical(allocation.y, scale)};
}

}  // namespace mv::platform::gtk
