/*
 * Declares the GTK backend's window and web view. GtkWin owns at most one GtkWebView through a
 * unique_ptr, and the view keeps a reference back to its window, reporting file drags through
 * reportDrag. Both classes receive GTK and WebKit signals in static callbacks whose user data is
 * the C++ object, so each object must outlive its connections. window_ becomes null once GTK
 * destroys the widget, and alive() reports exactly that.
 */
#pragma once
// GtkApplicationWindow and WebKitWebView behind the platform interface. Main thread only.

#include <memory>
#include <set>
#include <string>

#include "platform/gtk/gtk_internal.h"

namespace mv::platform::gtk {

// Keys of the data attached to every WebKitWebView.
inline constexpr const char* kLabelKey = "mv-label";
inline constexpr const char* kDelegateKey = "mv-delegate";

class GtkWebView;

// Wraps one GtkApplicationWindow. The observer receives the window's events and answers close
// requests.
class GtkWin final : public Window {
 public:
  GtkWin(GtkApp& app, const WindowOptions& options, WindowObserver* observer);
  ~GtkWin() override;

  Result<WebView*> createWebView(const WebViewOptions& options, WebViewDelegate* delegate) override;
  WebView* webView() override;
  // False once GTK has destroyed the window. From then on, calls that need GTK do nothing.
  bool alive() const override { return window_ != nullptr; }
  std::string title() const override;
  void setTitle(const std::string& title) override;
  double scaleFactor() const override;
  PhysicalPosition innerPosition() const override;
  PhysicalPosition outerPosition() const override;
  PhysicalSize innerSize() const override;
  PhysicalSize outerSize() const override;
  void setInnerSize(LogicalSize size) override;
  void setMinInnerSize(std::optional<LogicalSize> size) override;
  void setMaxInnerSize(std::optional<LogicalSize> size) override;
  void setOuterPosition(PhysicalPosition position) override;
  std::optional<Monitor> currentMonitor() const override;
  bool isVisible() const override;
  bool isFocused() const override;
  bool isMaximized() const override;
  bool isMinimized() const override;
  bool isFullscreen() const override;
  bool isResizable() const override;
  bool isDecorated() const override;
  // Answers from the cached flag, which is set at creation and by setAlwaysOnTop.
  bool isAlwaysOnTop() const override { return alwaysOnTop_; }
  Theme theme() const override;
  void show() override;
  void hide() override;
  void focus() override;
  void maximize() override;
  void unmaximize() override;
  void minimize() override;
  void unminimize() override;
  void setFullscreen(bool fullscreen) override;
  void setResizable(bool resizable) override;
  void setDecorations(bool decorations) override;
  void setAlwaysOnTop(bool onTop) override;
  void startDragging() override;
  void startResizeDragging(ResizeEdge edge) override;
  void setSwitch(WindowSwitch which, bool on) override;
  bool switchState(WindowSwitch which) const override;
  void requestUserAttention(std::optional<Attention> attention) override;
  void setCursorIcon(const std::string& name) override;
  void setCursorPosition(PhysicalPosition position) override;
  void setIcon(const std::vector<std::uint8_t>& rgba, std::uint32_t width, std::uint32_t height) override;
  Status saveScreenshot(const std::string& path) override;
  void requestClose() override;
  void destroy() override;

  // Null once the window is destroyed.
  GtkWindow* gtkWindow() const { return window_; }
  // File drag happenings of the web view, reported as window events.
  void reportDrag(const WindowEvent& event) { emit(event); }
  GtkApp& app() const { return app_; }

 private:
  static gboolean onDelete(GtkWidget*, GdkEvent*, gpointer self);
  static void onDestroy(GtkWidget*, gpointer self);
  static gboolean onConfigure(GtkWidget*, GdkEventConfigure*, gpointer self);
  static gboolean onFocusIn(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean onFocusOut(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean onKeyPress(GtkWidget*, GdkEventKey*, gpointer self);
  static gboolean onWindowState(GtkWidget*, GdkEventWindowState*, gpointer self);
  static void onScaleChanged(GObject*, GParamSpec*, gpointer self);
  static void onThemeChanged(GObject*, GParamSpec*, gpointer self);
  void applyGeometryHints();
  void emit(const WindowEvent& event);

  GtkApp& app_;
  // Not owned. Cleared in the destructor so no event reaches it during teardown.
  WindowObserver* observer_;
  // The sole sign of liveness. It becomes null after onDestroy or the destructor, and the methods
  // that call GTK check it.
  GtkWindow* window_ = nullptr;
  // At most one view, created by createWebView and detached before its widget goes.
  std::unique_ptr<GtkWebView> webView_;
  // Both limits are stored so applyGeometryHints can rebuild the full hint set when either
  // changes.
  std::optional<LogicalSize> minSize_;
  std::optional<LogicalSize> maxSize_;
  // The last values sent in Resized and Moved events, kept to suppress repeats.
  PhysicalSize lastSize_;
  PhysicalPosition lastPosition_;
  // Starts at 1 and is set from GTK at the end of the constructor.
  int lastScale_ = 1;
  // Updated only by window-state events.
  GdkWindowState state_ = GdkWindowState(0);
  bool alwaysOnTop_ = false;
  // Switches that are on by default. The constructor then sets Maximizable, Minimizable, Closable,
  // AlwaysOnBottom and SkipTaskbar from the options.
  std::set<WindowSwitch> switchesOn_{WindowSwitch::Maximizable, WindowSwitch::Minimizable, WindowSwitch::Closable,
                                     WindowSwitch::Focusable, WindowSwitch::Enabled, WindowSwitch::Shadow,
                                     WindowSwitch::CursorVisible};
  bool focused_ = false;
  // Signal ids on the shared GtkSettings. Zero means there is nothing to disconnect.
  gulong themeHandler_ = 0;
  gulong darkHandler_ = 0;
};

// Wraps one WebKitWebView inside a GtkWin. It lives in the window's unique_ptr and is detached
// when GTK destroys the widget.
class GtkWebView final : public WebView {
 public:
  GtkWebView(GtkWin& window, const WebViewOptions& options, WebViewDelegate* delegate);
  ~GtkWebView() override;

  const std::string& label() const override { return label_; }
  void loadUrl(const std::string& url) override;
  std::string url() const override;
  void evaluateScript(const std::string& script) override;
  void executeEditingCommand(const std::string& command) override;
  void setZoom(double factor) override;
  double zoom() const override;
  void print() override;
  void reload() override;
  void goBack() override;
  void goForward() override;
  void focus() override;
  void setVisible(bool visible) override;
  void setBackgroundColor(std::optional<Rgba> colour) override;
  void clearBrowsingData() override;
  PhysicalSize size() const override;
  PhysicalPosition position() const override;

  GtkWidget* widget() const { return GTK_WIDGET(view_); }
  // Called when the GTK widget is being destroyed together with its window.
  void detach();

 private:
  // Receives a MessageBinding as user data, which ties one script message handler to its view.
  static void onScriptMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer binding);
  static gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType, gpointer self);
  static GtkWidget* onCreate(WebKitWebView*, WebKitNavigationAction*, gpointer self);
  static gboolean onPermission(WebKitWebView*, WebKitPermissionRequest*, gpointer self);
  static gboolean onFileChooser(WebKitWebView*, WebKitFileChooserRequest*, gpointer self);
  static void onLoadChanged(WebKitWebView*, WebKitLoadEvent, gpointer self);
  static gboolean onButton(GtkWidget*, GdkEventButton*, gpointer self);
  static gboolean onDragMotion(GtkWidget*, GdkDragContext*, gint x, gint y, guint time, gpointer self);
  static void onDragLeave(GtkWidget*, GdkDragContext*, guint time, gpointer self);
  static gboolean onDragDrop(GtkWidget*, GdkDragContext*, gint x, gint y, guint time, gpointer self);
  static void onDragData(GtkWidget*, GdkDragContext*, gint x, gint y, GtkSelectionData*, guint info, guint time,
                         gpointer self);
  bool isFileDrag(GdkDragContext* context) const;

  // Held on the heap through bindings_, so its address, given as user data, stays fixed while the
  // vector grows.
  struct MessageBinding {
    GtkWebView* view;
    ScriptMessageHandler handler;
  };

  // The owning window, which holds this view and so outlives it.
  GtkWin& window_;
  std::string label_;
  WebViewDelegate* delegate_;
  WebKitWebView* view_ = nullptr;
  WebKitUserContentManager* content_ = nullptr;
  std::vector<std::unique_ptr<MessageBinding>> bindings_;
  // File drag state: the paths of the current drag, and whether the drop is under way.
  bool dragDropEnabled_ = true;
  // These flags track a file drag from motion to drop: whether the pointer is over the view,
  // whether a drop is waiting for its data, and whether that data has been requested.
  bool dragInside_ = false;
  bool dropPending_ = false;
  bool dataRequested_ = false;
  std::vector<std::string> dragPaths_;
  LogicalPosition dragPosition_;
  guint leaveSource_ = 0;
};

}  // namespace mv::platform::gtk
