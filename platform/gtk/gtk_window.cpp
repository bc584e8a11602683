/*
 * Implements the platform Window on a GtkApplicationWindow. The constructor applies the creation
 * options to the GTK window, then connects GTK signals to static callbacks that receive this
 * object as user data; the callbacks turn those signals into WindowEvent values for the observer.
 * Queries and setters forward to GTK, converting positions and sizes with the widget's scale
 * factor through toPhysical and toLogical. window_ is the shared state that marks the window as
 * alive: GTK destruction or the destructor clears it, and the public methods test it before
 * touching GTK, so calls on a dead window do nothing or fail. A close request runs through
 * delete-event, where the observer can veto, before destroy.
 */
#include "platform/gtk/gtk_window.h"

#include <cmath>

namespace mv::platform::gtk {

GtkWin::GtkWin(GtkApp& app, const WindowOptions& options, WindowObserver* observer)
    : app_(app), observer_(observer), minSize_(options.minInnerSize), maxSize_(options.maxInnerSize) {
  window_ = GTK_WINDOW(gtk_application_window_new(app.gtkApplication()));
  gtk_window_set_title(window_, options.title.c_str());
  // The default size is passed to GTK only rounded, not scaled. For example, 799.5 by 600.4
  // becomes 800 by 600.
  gtk_window_set_default_size(window_, static_cast<int>(std::lround(options.innerSize.width)),
                              static_cast<int>(std::lround(options.innerSize.height)));
  // Applies any min and max inner size from the options. The hints are rebuilt from both stored
  // limits each time either one changes.
  applyGeometryHints();
  gtk_window_set_resizable(window_, options.resizable);
  gtk_window_set_decorated(window_, options.decorations);
  gtk_window_set_deletable(window_, options.closable);
  gtk_window_set_skip_taskbar_hint(window_, options.skipTaskbar);
  gtk_window_set_accept_focus(window_, options.focus);
  gtk_window_set_keep_above(window_, options.alwaysOnTop);
  gtk_window_set_keep_below(window_, options.alwaysOnBottom);
  // Cached because isAlwaysOnTop answers from this field rather than asking GTK.
  alwaysOnTop_ = options.alwaysOnTop;
  // Seeds the switch set from the options. Switches not listed here keep the defaults declared
  // with switchesOn_.
  for (auto [which, on] : {std::pair{WindowSwitch::Maximizable, options.maximizable},
                           std::pair{WindowSwitch::Minimizable, options.minimizable},
                           std::pair{WindowSwitch::Closable, options.closable},
                           std::pair{WindowSwitch::AlwaysOnBottom, options.alwaysOnBottom},
                           std::pair{WindowSwitch::SkipTaskbar, options.skipTaskbar}}) {
    // The void casts let insert and erase, whose return types differ, share one conditional
    // expression.
    on ? void(switchesOn_.insert(which)) : void(switchesOn_.erase(which));
  }
  // A given position is in physical pixels. It is passed through toLogical with the current scale
  // factor, the same way setOuterPosition does it.
  if (options.position) {
    const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(window_));
    gtk_window_move(window_, toLogical(options.position->x, scale), toLogical(options.position->y, scale));
  }
  if (options.maximized) gtk_window_maximize(window_);
  if (options.fullscreen) gtk_window_fullscreen(window_);

  // Each handler gets this object as user data. The destructor removes them all with
  // g_signal_handlers_disconnect_by_data before the object goes away.
  g_signal_connect(window_, "delete-event", G_CALLBACK(onDelete), this);
  g_signal_connect(window_, "destroy", G_CALLBACK(onDestroy), this);
  g_signal_connect(window_, "configure-event", G_CALLBACK(onConfigure), this);
  g_signal_connect(window_, "focus-in-event", G_CALLBACK(onFocusIn), this);
  g_signal_connect(window_, "focus-out-event", G_CALLBACK(onFocusOut), this);
  g_signal_connect(window_, "key-press-event", G_CALLBACK(onKeyPress), this);
  g_signal_connect(window_, "window-state-event", G_CALLBACK(onWindowState), this);
  g_signal_connect(window_, "notify::scale-factor", G_CALLBACK(onScaleChanged), this);
  // The theme signals live on the process-wide GtkSettings, which outlives the window. Their ids
  // are therefore kept so the destructor can disconnect them.
  GtkSettings* settings = gtk_settings_get_default();
  themeHandler_ = g_signal_connect(settings, "notify::gtk-theme-name", G_CALLBACK(onThemeChanged), this);
  darkHandler_ =
      g_signal_connect(settings, "notify::gtk-application-prefer-dark-theme", G_CALLBACK(onThemeChanged), this);
  // Recorded last, so onScaleChanged only reports a scale that differs from the one at creation.
  lastScale_ = gtk_widget_get_scale_factor(GTK_WIDGET(window_));
}

GtkWin::~GtkWin() {
  GtkSettings* settings = gtk_settings_get_default();
  // A zero id means the handler was never connected.
  if (themeHandler_) g_signal_handler_disconnect(settings, themeHandler_);
  if (darkHandler_) g_signal_handler_disconnect(settings, darkHandler_);
  // Skipped when GTK has already destroyed the window, because onDestroy has then cleared window_
  // and detached the web view.
  if (window_) {
    // Clearing the observer and window_ first means anything run during teardown sends no events
    // and sees a dead window.
    observer_ = nullptr;
    GtkWindow* window = window_;
    window_ = nullptr;
    // Removes every handler connected with this object as user data, so onDestroy cannot run on an
    // object that is being destroyed.
    g_signal_handlers_disconnect_by_data(window, this);
    // The web view is detached before its widget is destroyed together with the window.
    if (webView_) webView_->detach();
    gtk_widget_destroy(GTK_WIDGET(window));
  }
}

// Single exit for events. It does nothing once the destructor has cleared the observer.
void GtkWin::emit(const WindowEvent& event) {
  if (observer_) observer_->onWindowEvent(event);
}

// Builds the hints from both stored limits, so changing one limit keeps the other. With neither
// set, the mask is zero and no size hint is passed. A minimum of 320.5 by 200 becomes 321 by 200.
void GtkWin::applyGeometryHints() {
  GdkGeometry geometry{};
  int mask = 0;
  if (minSize_) {
    geometry.min_width = static_cast<int>(std::lround(minSize_->width));
    geometry.min_height = static_cast<int>(std::lround(minSize_->height));
    mask |= GDK_HINT_MIN_SIZE;
  }
  if (maxSize_) {
    geometry.max_width = static_cast<int>(std::lround(maxSize_->width));
    geometry.max_height = static_cast<int>(std::lround(maxSize_->height));
    mask |= GDK_HINT_MAX_SIZE;
  }
  gtk_window_set_geometry_hints(window_, nullptr, &geometry, static_cast<GdkWindowHints>(mask));
}

// Allows one web view per live window. The GtkWebView keeps a reference back to this window, and
// the returned pointer stays owned here.
Result<WebView*> GtkWin::createWebView(const WebViewOptions& options, WebViewDelegate* delegate) {
  if (!window_) return fail("the window is gone");
  if (webView_) return fail("the window has a web view already");
  webView_ = std::make_unique<GtkWebView>(*this, options, delegate);
  return static_cast<WebView*>(webView_.get());
}

WebView* GtkWin::webView() { return webView_.get(); }

gboolean GtkWin::onDelete(GtkWidget*, GdkEvent*, gpointer self) {
  auto* win = static_cast<GtkWin*>(self);
  // true keeps the window; otherwise GTK destroys it.
  return win->observer_ && win->observer_->closeRequested() ? TRUE : FALSE;
}

// Runs whenever GTK destroys the widget, whether through requestClose, destroy or the desktop. The
// window_ test turns a second call into a no-op.
void GtkWin::onDestroy(GtkWidget*, gpointer self) {
  auto* win = static_cast<GtkWin*>(self);
  if (!win->window_) return;
  if (win->webView_) win->webView_->detach();
  // Cleared before notifying, so the observer and anything it calls already see alive() as false.
  win->window_ = nullptr;
  // The observer may release this object once told.
  if (auto* observer = win->observer_) observer->onWindowEvent(WindowDestroyed{});
}

// Reads size and position back from GTK rather than from the event. It emits Resized and Moved
// only when a value differs from the last one reported, so a pure move sends no resize event.
// Returning FALSE lets GTK's own configure handling continue.
gboolean GtkWin::onConfigure(GtkWidget*, GdkEventConfigure*, gpointer self) {
  auto* win = static_cast<GtkWin*>(self);
  const PhysicalSize size = win->innerSize();
  const PhysicalPosition position = win->outerPosition();
  if (!(size == win->lastSize_)) {
    win->lastSize_ = size;
    win->emit(WindowResized{size});
  }
  if (!(position == win->lastPosition_)) {
    win->lastPosition_ = position;
    win->emit(WindowMoved{position});
  }
  return FALSE;
}

// focused_ follows focus-in and focus-out, while isFocused asks GTK directly.
gboolean GtkWin::onFocusIn(GtkWidget*, GdkEvent*, gpointer self) {
  auto* win = static_cast<GtkWin*>(self);
  win->focused_ = true;
  win->emit(WindowFocused{});
  return FALSE;
}

gboolean GtkWin::onFocusOut(GtkWidget*, GdkEvent*, gpointer self) {
  auto* win = static_cast<GtkWin*>(self);
  win->focused_ = false;
  win->emit(WindowBlurred{});
  return FALSE;
}

gboolean GtkWin::onKeyPress(GtkWidget* widget, GdkEventKey* event, gpointer) {
  // The web view sees key presses first; what it leaves unhandled comes back here (WebKit re-sends
  // it) and reaches the menu's shortcuts.
  GtkWindow* window = GTK_WINDOW(widget);
  // Returning TRUE after either step stops further key-press handling, so a key is not acted on
  // twice.
  if (gtk_window_propagate_key_event(window, event)) return TRUE;
  if (gtk_window_activate_key(window, event)) return TRUE;
  return FALSE;
}

// Stores the whole state mask. isMinimized and isFullscreen read this mask instead of asking GTK,
// so both stay false until the first window-state event arrives.
gboolean GtkWin::onWindowState(GtkWidget*, GdkEventWindowState* event, gpointer self) {
  static_cast<GtkWin*>(self)->state_ = event->new_window_state;
  return FALSE;
}

// Reports only real changes. The event carries the scale as a double and the inner size in
// physical pixels at the new scale.
void GtkWin::onScaleChanged(GObject*, GParamSpec*, gpointer self) {
  auto* win = static_cast<GtkWin*>(self);
  if (!win->window_) return;
  const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(win->window_));
  if (scale == win->lastScale_) return;
  win->lastScale_ = scale;
  win->emit(WindowScaleChanged{static_cast<double>(scale), win->innerSize()});
}

// Changes to both the theme name and the prefer-dark setting land here. The theme reported is the
// app's system theme.
void GtkWin::onThemeChanged(GObject*, GParamSpec*, gpointer self) {
  auto* win = static_cast<GtkWin*>(self);
  if (win->window_) win->emit(WindowThemeChanged{win->theme()});
}

// An empty string covers both a dead window and an unset title.
std::string GtkWin::title() const {
  const char* title = window_ ? gtk_window_get_title(window_) : nullptr;
  return title ? title : "";
}

void GtkWin::setTitle(const std::string& title) {
  if (window_) gtk_window_set_title(window_, title.c_str());
}

// Returns 1.0 for a dead window, otherwise GTK's integer scale factor.
double GtkWin::scaleFactor() const { return window_ ? gtk_widget_get_scale_factor(GTK_WIDGET(window_)) : 1.0; }

// Before the window is realized there is no GdkWindow, so this falls back to
// gtk_window_get_position. Afterwards it uses the on-screen origin of the client area. Both
// results pass through toPhysical.
PhysicalPosition GtkWin::innerPosition() const {
  if (!window_) return {};
  const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(window_));
  GdkWindow* gdkWindow = gtk_widget_get_window(GTK_WIDGET(window_));
  int x = 0;
  int y = 0;
  if (gdkWindow) {
    gdk_window_get_origin(gdkWindow, &x, &y);
  } else {
    gtk_window_get_position(window_, &x, &y);
  }
  return {toPhysical(x, scale), toPhysical(y, scale)};
}

// Uses the frame extents, which include the decorations. Before realization it falls back to
// innerPosition.
PhysicalPosition GtkWin::outerPosition() const {
  if (!window_) return {};
  const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(window_));
  GdkWindow* gdkWindow = gtk_widget_get_window(GTK_WIDGET(window_));
  if (!gdkWindow) return innerPosition();
  GdkRectangle frame;
  gdk_window_get_frame_extents(gdkWindow, &frame);
  return {toPhysical(frame.x, scale), toPhysical(frame.y, scale)};
}

// gtk_window_get_size gives GTK units. They go through toPhysical and are then cast to unsigned.
PhysicalSize GtkWin::innerSize() const {
  if (!window_) return {};
  const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(window_));
  int width = 0;
  int height = 0;
  gtk_window_get_size(window_, &width, &height);
  return {static_cast<std::uint32_t>(toPhysical(width, scale)), static_cast<std::uint32_t>(toPhysical(height, scale))};
}

// Measured from the frame extents, so decorations are included. With no GdkWindow yet it returns
// innerSize.
PhysicalSize GtkWin::outerSize() const {
  if (!window_) return {};
  GdkWindow* gdkWindow = gtk_widget_get_window(GTK_WIDGET(window_));
  if (!gdkWindow) return innerSize();
  const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(window_));
  GdkRectangle frame;
  gdk_window_get_frame_extents(gdkWindow, &frame);
  return {static_cast<std::uint32_t>(toPhysical(frame.width, scale)),
          static_cast<std::uint32_t>(toPhysical(frame.height, scale))};
}

// The size goes to GTK only rounded, as in the constructor. For example, 1024.6 wide gives 1025.
void GtkWin::setInnerSize(LogicalSize size) {
  if (window_) {
    gtk_window_resize(window_, static_cast<int>(std::lround(size.width)), static_cast<int>(std::lround(size.height)));
  }
}

// The limit is stored even without a window. Hints are applied only while the window is alive.
void GtkWin::setMinInnerSize(std::optional<LogicalSize> size) {
  minSize_ = size;
  if (window_) applyGeometryHints();
}

void GtkWin::setMaxInnerSize(std::optional<LogicalSize> size) {
  maxSize_ = size;
  if (window_) applyGeometryHints();
}

// Converts with toLogical, matching how the constructor places the window.
void GtkWin::setOuterPosition(PhysicalPosition position) {
  if (!window_) return;
  const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(window_));
  gtk_window_move(window_, toLogical(position.x, scale), toLogical(position.y, scale));
}

// Returns nothing for a dead or unrealized window, or when no display or monitor is found.
std::optional<Monitor> GtkWin::currentMonitor() const {
  if (!window_) return std::nullopt;
  GdkWindow* gdkWindow = gtk_widget_get_window(GTK_WIDGET(window_));
  GdkDisplay* display = gdk_display_get_default();
  if (!gdkWindow || !display) return std::nullopt;
  GdkMonitor* monitor = gdk_display_get_monitor_at_window(display, gdkWindow);
  if (!monitor) return std::nullopt;
  return describeMonitor(monitor);
}

bool GtkWin::isVisible() const { return window_ && gtk_widget_get_visible(GTK_WIDGET(window_)); }
bool GtkWin::isFocused() const { return window_ && gtk_window_is_active(window_); }
bool GtkWin::isMaximized() const { return window_ && gtk_window_is_maximized(window_); }
// Both read the cached state_, so they lag until GTK sends a window-state event.
bool GtkWin::isMinimized() const { return window_ && (state_ & GDK_WINDOW_STATE_ICONIFIED); }
bool GtkWin::isFullscreen() const { return window_ && (state_ & GDK_WINDOW_STATE_FULLSCREEN); }
bool GtkWin::isResizable() const { return window_ && gtk_window_get_resizable(window_); }
bool GtkWin::isDecorated() const { return window_ && gtk_window_get_decorated(window_); }
Theme GtkWin::theme() const { return app_.systemTheme(); }

// show_all also shows every child, including the web view widget.
void GtkWin::show() {
  if (window_) gtk_widget_show_all(GTK_WIDGET(window_));
}
void GtkWin::hide() {
  if (window_) gtk_widget_hide(GTK_WIDGET(window_));
}
void GtkWin::focus() {
  if (window_) gtk_window_present(window_);
}
void GtkWin::maximize() {
  if (window_) gtk_window_maximize(window_);
}
void GtkWin::unmaximize() {
  if (window_) gtk_window_unmaximize(window_);
}
void GtkWin::minimize() {
  if (window_) gtk_window_iconify(window_);
}
void GtkWin::unminimize() {
  if (window_) gtk_window_deiconify(window_);
}
void GtkWin::setFullscreen(bool fullscreen) {
  if (!window_) return;
  if (fullscreen) {
    gtk_window_fullscreen(window_);
  } else {
    gtk_window_unfullscreen(window_);
  }
}
void GtkWin::setResizable(bool resizable) {
  if (window_) gtk_window_set_resizable(window_, resizable);
}
void GtkWin::setDecorations(bool decorations) {
  if (window_) gtk_window_set_decorated(window_, decorations);
}
// The cache updates even without a window, so isAlwaysOnTop reflects the last request.
void GtkWin::setAlwaysOnTop(bool onTop) {
  alwaysOnTop_ = onTop;
  if (window_) gtk_window_set_keep_above(window_, onTop);
}

namespace {

// The mouse press being handled, which a window drag continues.
struct Press {
  int button;
  int x;
  int y;
  guint32 time;
};

// Takes the event GTK is dispatching right now and frees the copy it receives. Outside a button
// event there is no button or position, so it yields nothing. Root coordinates are truncated to
// int.
std::optional<Press> currentPress() {
  GdkEvent* event = gtk_get_current_event();
  if (!event) return std::nullopt;
  guint button = 0;
  double x = 0;
  double y = 0;
  std::optional<Press> press;
  if (gdk_event_get_button(event, &button) && gdk_event_get_root_coords(event, &x, &y)) {
    press = Press{static_cast<int>(button), static_cast<int>(x), static_cast<int>(y), gdk_event_get_time(event)};
  }
  gdk_event_free(event);
  return press;
}

}  // namespace

// Hands the current press to the window manager as a move. Without a current press nothing
// happens.
void GtkWin::startDragging() {
  if (!window_) return;
  if (auto press = currentPress()) gtk_window_begin_move_drag(window_, press->button, press->x, press->y, press->time);
}

void GtkWin::startResizeDragging(ResizeEdge edge) {
  if (!window_) return;
  // Indexed by ResizeEdge's value, so this order must follow that enum's declaration order. Value
  // 0 gives EAST and value 7 gives WEST.
  static constexpr GdkWindowEdge kEdges[] = {GDK_WINDOW_EDGE_EAST,       GDK_WINDOW_EDGE_NORTH,
                                             GDK_WINDOW_EDGE_NORTH_EAST, GDK_WINDOW_EDGE_NORTH_WEST,
                                             GDK_WINDOW_EDGE_SOUTH,      GDK_WINDOW_EDGE_SOUTH_EAST,
                                             GDK_WINDOW_EDGE_SOUTH_WEST, GDK_WINDOW_EDGE_WEST};
  if (auto press = currentPress()) {
    gtk_window_begin_resize_drag(window_, kEdges[static_cast<int>(edge)], press->button, press->x, press->y, press->time);
  }
}

// The set records the value first, even for a dead window or a switch GTK cannot apply, so
// switchState reads back the last request.
void GtkWin::setSwitch(WindowSwitch which, bool on) {
  on ? void(switchesOn_.insert(which)) : void(switchesOn_.erase(which));
  if (!window_) return;
  GdkWindow* gdkWindow = gtk_widget_get_window(GTK_WIDGET(window_));
  switch (which) {
    case WindowSwitch::Closable: gtk_window_set_deletable(window_, on); break;
    case WindowSwitch::AlwaysOnBottom: gtk_window_set_keep_below(window_, on); break;
    case WindowSwitch::VisibleOnAllWorkspaces: on ? gtk_window_stick(window_) : gtk_window_unstick(window_); break;
    case WindowSwitch::SkipTaskbar:
      gtk_window_set_skip_taskbar_hint(window_, on);
      // Skipping the taskbar also hides the window from pagers.
      gtk_window_set_skip_pager_hint(window_, on);
      break;
    case WindowSwitch::Focusable: gtk_window_set_accept_focus(window_, on); break;
    case WindowSwitch::Enabled: gtk_widget_set_sensitive(GTK_WIDGET(window_), on); break;
    // An empty input region lets pointer events pass through the window. nullptr restores the
    // default input shape.
    case WindowSwitch::IgnoreCursorEvents:
      if (gdkWindow) {
        cairo_region_t* none = cairo_region_create();
        gdk_window_input_shape_combine_region(gdkWindow, on ? none : nullptr, 0, 0);
        cairo_region_destroy(none);
      }
      break;
    case WindowSwitch::CursorVisible:
      if (gdkWindow) {
        // The cursor named none hides the pointer. A null cursor returns to the inherited one.
        GdkCursor* cursor = on ? nullptr : gdk_cursor_new_from_name(gdk_window_get_display(gdkWindow), "none");
        gdk_window_set_cursor(gdkWindow, cursor);
        if (cursor) g_object_unref(cursor);
      }
      break;
    case WindowSwitch::CursorGrab:
      if (gdkWindow) {
        GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(gdkWindow));
        if (on) {
          // With owner_events TRUE, pointer events keep going to this application's own windows
          // during the grab.
          gdk_seat_grab(seat, gdkWindow, GDK_SEAT_CAPABILITY_POINTER, TRUE, nullptr, nullptr, nullptr, nullptr);
        } else {
          gdk_seat_ungrab(seat);
        }
      }
      break;
    // GTK 3 offers no per-window control of these: the value is kept for reading back.
    case WindowSwitch::Maximizable:
    case WindowSwitch::Minimizable:
    case WindowSwitch::ContentProtected:
    case WindowSwitch::Shadow: break;
  }
}

bool GtkWin::switchState(WindowSwitch which) const { return switchesOn_.count(which) != 0; }

// Any attention kind sets the urgency hint. nullopt clears it.
void GtkWin::requestUserAttention(std::optional<Attention> attention) {
  if (window_) gtk_window_set_urgency_hint(window_, attention.has_value());
}

// Does nothing before realization. An unknown cursor name yields a null cursor, which falls back
// to the parent's cursor.
void GtkWin::setCursorIcon(const std::string& name) {
  GdkWindow* gdkWindow = window_ ? gtk_widget_get_window(GTK_WIDGET(window_)) : nullptr;
  if (!gdkWindow) return;
  GdkCursor* cursor = gdk_cursor_new_from_name(gdk_window_get_display(gdkWindow), name.c_str());
  gdk_window_set_cursor(gdkWindow, cursor);
  if (cursor) g_object_unref(cursor);
}

// The position is converted with toLogical and warped on the widget's screen, so it is relative to
// the screen, not the window.
void GtkWin::setCursorPosition(PhysicalPosition position) {
  if (!window_) return;
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window_));
  GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
  const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(window_));
  gdk_device_warp(pointer, gtk_widget_get_screen(GTK_WIDGET(window_)), toLogical(position.x, scale),
                  toLogical(position.y, scale));
}

// The buffer must hold exactly width*height*4 RGBA bytes with tightly packed rows. For example, a
// 16 by 16 icon needs 1024 bytes and a row stride of 64. Any mismatch or a zero side leaves the
// icon unchanged.
void GtkWin::setIcon(const std::vector<std::uint8_t>& rgba, std::uint32_t width, std::uint32_t height) {
  if (!window_ || rgba.size() != std::size_t{width} * height * 4 || width == 0 || height == 0) return;
  // g_bytes_new copies the data, so the pixbuf does not depend on the caller's vector.
  GBytes* bytes = g_bytes_new(rgba.data(), rgba.size());
  GdkPixbuf* icon = gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(width),
                                              static_cast<int>(height), static_cast<int>(width * 4));
  gtk_window_set_icon(window_, icon);
  g_object_unref(icon);
  g_bytes_unref(bytes);
}

// Captures the area of the window's own GdkWindow at its current size and writes it as PNG. The
// GError message is copied before the error is freed. An empty Status means success.
Status GtkWin::saveScreenshot(const std::string& path) {
  if (!window_) return fail("the window is gone");
  GdkWindow* gdkWindow = gtk_widget_get_window(GTK_WIDGET(window_));
  if (!gdkWindow) return fail("the window is not shown");
  GdkPixbuf* pixbuf = gdk_pixbuf_get_from_window(gdkWindow, 0, 0, gdk_window_get_width(gdkWindow),
                                                 gdk_window_get_height(gdkWindow));
  if (!pixbuf) return fail("cannot read the window's pixels");
  GError* error = nullptr;
  const gboolean saved = gdk_pixbuf_save(pixbuf, path.c_str(), "png", &error, nullptr);
  g_object_unref(pixbuf);
  if (!saved) {
    std::string message = error ? error->message : "cannot write the file";
    g_clear_error(&error);
    return fail(message);
  }
  return {};
}

void GtkWin::requestClose() {
  // The same road as the title bar's close button: delete-event, the veto, then destruction.
  if (window_) gtk_window_close(window_);
}

// Destroys at once, skipping delete-event and the observer's veto. onDestroy still sends
// WindowDestroyed.
void GtkWin::destroy() {
  if (window_) gtk_widget_destroy(GTK_WIDGET(window_));
}

}  // namespace mv::platform::gtk
