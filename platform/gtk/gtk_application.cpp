/*
 * Implements the platform Application on GTK 3 and WebKitGTK. A GtkApplication drives the loop,
 * custom URL schemes are served through WebKit's scheme handlers, and monitor, theme and pointer
 * queries go to GDK. initialize must run on the thread meant to be the main thread, before run,
 * createWindow or registerScheme; it records that thread and connects startup, activate and open,
 * which report the launch and opened URLs to the observer. Posted tasks and scheme handlers cross
 * into C callbacks as heap objects, handed to GLib or WebKit together with the function that frees
 * them.
 */
#include <cstring>
#include <utility>

#include <libsoup/soup.h>

#include "platform/gtk/gtk_internal.h"
#include "platform/gtk/gtk_window.h"

namespace mv::platform {

std::unique_ptr<Application> createApplication(const ApplicationOptions& options) {
  return std::make_unique<gtk::GtkApp>(options);
}

}  // namespace mv::platform

namespace mv::platform::gtk {
namespace {

// One request of a custom scheme; answering it or dropping it finishes the request exactly once.
class SchemeSink final : public SchemeResponder::Sink {
 public:
  // Takes its own reference on the request, so the request stays valid after onSchemeRequest
  // returns and the handler may answer later.
  explicit SchemeSink(WebKitURISchemeRequest* request) : request_(WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request))) {}
  // A request dropped without an answer is finished with an error, so WebKit still gets one
  // completion; after finish, request_ is null and this does nothing.
  ~SchemeSink() override {
    if (request_) {
      GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, "the request was not answered");
      webkit_uri_scheme_request_finish_error(request_, error);
      g_error_free(error);
      g_object_unref(request_);
    }
  }

  void finish(SchemeResponse response) override {
    // The body is copied into GBytes and served as a memory stream whose length is the body size.
    GBytes* bytes = g_bytes_new(response.body.data(), response.body.size());
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* answer = webkit_uri_scheme_response_new(stream, static_cast<gint64>(response.body.size()));
    webkit_uri_scheme_response_set_status(answer, static_cast<guint>(response.status), nullptr);
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    for (const auto& [name, value] : response.headers) {
      // Content-Type is matched without regard to case; it is set as the response's content type
      // and also kept among the headers.
      if (g_ascii_strcasecmp(name.c_str(), "Content-Type") == 0) {
        webkit_uri_scheme_response_set_content_type(answer, value.c_str());
      }
      soup_message_headers_append(headers, name.c_str(), value.c_str());
    }
    webkit_uri_scheme_response_set_http_headers(answer, headers);  // takes the headers
    webkit_uri_scheme_request_finish_with_response(request_, answer);
    // WebKit now holds what it needs, so the local references are dropped; clearing request_ stops
    // the destructor from finishing the request a second time.
    g_object_unref(answer);
    g_object_unref(stream);
    g_bytes_unref(bytes);
    g_object_unref(request_);
    request_ = nullptr;
  }

 private:
  WebKitURISchemeRequest* request_;
};

std::vector<std::uint8_t> readAll(GInputStream* stream) {
  std::vector<std::uint8_t> body;
  if (!stream) return body;
  // Reads in 16 KiB chunks until end of stream (0) or an error (negative), keeping whatever
  // arrived before an error.
  std::uint8_t chunk[16384];
  for (;;) {
    const gssize n = g_input_stream_read(stream, chunk, sizeof chunk, nullptr, nullptr);
    if (n <= 0) break;
    body.insert(body.end(), chunk, chunk + n);
  }
  return body;
}

// A heap box for the handler, handed to WebKit as user data and deleted by the destroy callback
// given in registerScheme.
struct SchemeBinding {
  SchemeHandler handler;
};

void onSchemeRequest(WebKitURISchemeRequest* request, gpointer data) {
  auto* binding = static_cast<SchemeBinding*>(data);
  SchemeRequest req;
  if (WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request)) {
    // The label is object data attached to the view under kLabelKey; a view without it leaves
    // webViewLabel unset.
    if (const auto* label = static_cast<const char*>(g_object_get_data(G_OBJECT(view), kLabelKey))) req.webViewLabel = label;
  }
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  // A missing method is reported as GET.
  req.method = method ? method : "GET";
  req.url = webkit_uri_scheme_request_get_uri(request);
  if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request)) {
    soup_message_headers_foreach(
        headers,
        [](const char* name, const char* value, gpointer out) {
          // Header pairs are copied in libsoup's iteration order, repeated names included.
          static_cast<HeaderList*>(out)->emplace_back(name, value);
        },
        &req.headers);
  }
  if (GInputStream* body = webkit_uri_scheme_request_get_http_body(request)) {
    // The whole body is read synchronously here, before the handler runs; the stream reference is
    // then released.
    req.body = readAll(body);
    g_object_unref(body);
  }
  // The responder's sink keeps the request alive until it is answered or the sink is destroyed.
  binding->handler(std::move(req), SchemeResponder(std::make_shared<SchemeSink>(request)));
}

void onDownloadStarted(WebKitWebContext*, WebKitDownload* download, gpointer) {
  WebKitWebView* view = webkit_download_get_web_view(download);
  auto* delegate = view ? static_cast<WebViewDelegate*>(g_object_get_data(G_OBJECT(view), kDelegateKey)) : nullptr;
  WebKitURIRequest* request = webkit_download_get_request(download);
  const char* uri = request ? webkit_uri_request_get_uri(request) : "";
  // A download goes ahead only when the originating view has a delegate that accepts the URI; no
  // view, no delegate or a refusal cancels it.
  if (!delegate || !delegate->allowDownload(uri ? uri : "")) webkit_download_cancel(download);
}

gboolean runTask(gpointer data) {
  (*static_cast<std::function<void()>*>(data))();
  // Each task runs once; returning G_SOURCE_REMOVE makes GLib destroy the source, which calls
  // deleteTask.
  return G_SOURCE_REMOVE;
}

// Also frees the task when its source is removed before it ever ran.
void deleteTask(gpointer data) { delete static_cast<std::function<void()>*>(data); }

}  // namespace

Monitor describeMonitor(GdkMonitor* monitor) {
  Monitor result;
  // GDK 3 gives logical coordinates and an integer scale; each value goes through toPhysical with
  // that scale, and the scale itself is stored as a whole number.
  const int scale = gdk_monitor_get_scale_factor(monitor);
  GdkRectangle geometry;
  GdkRectangle work;
  gdk_monitor_get_geometry(monitor, &geometry);
  gdk_monitor_get_workarea(monitor, &work);
  if (const char* model = gdk_monitor_get_model(monitor)) result.name = model;
  result.scaleFactor = scale;
  result.position = {toPhysical(geometry.x, scale), toPhysical(geometry.y, scale)};
  result.size = {static_cast<std::uint32_t>(toPhysical(geometry.width, scale)),
                 static_cast<std::uint32_t>(toPhysical(geometry.height, scale))};
  result.workArea.position = {toPhysical(work.x, scale), toPhysical(work.y, scale)};
  result.workArea.size = {static_cast<std::uint32_t>(toPhysical(work.width, scale)),
                          static_cast<std::uint32_t>(toPhysical(work.height, scale))};
  return result;
}

GtkApp::GtkApp(ApplicationOptions options) : options_(std::move(options)), menus_(*this) {}

GtkApp::~GtkApp() {
  // app_ stays null until initialize creates it, so a GtkApp that was never initialised frees
  // nothing here.
  if (app_) g_object_unref(app_);
}

Status GtkApp::initialize(ApplicationObserver* observer) {
  observer_ = observer;
  // Recorded first so that isMainThread answers true for the initialising thread.
  mainThread_ = g_thread_self();
  if (!g_getenv("DBUS_SESSION_BUS_ADDRESS")) {
    // No session bus: run without one. Left unset, GIO would autolaunch a bus daemon (and the
    // accessibility bridge its own), which outlive the app.
    g_setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/morvelant-no-session-bus", TRUE);
    g_setenv("NO_AT_BRIDGE", "1", TRUE);
  }
  if (!gtk_init_check(nullptr, nullptr)) return fail("cannot open the display");
  if (!options_.displayName.empty()) g_set_application_name(options_.displayName.c_str());

  // HANDLES_OPEN lets URLs passed as arguments arrive through the open signal; NON_UNIQUE is added
  // only when the options turn uniqueness off.
  const auto flags = static_cast<GApplicationFlags>(G_APPLICATION_HANDLES_OPEN |
                                                    (options_.unique ? 0 : G_APPLICATION_NON_UNIQUE));
  app_ = gtk_application_new(options_.applicationId.c_str(), flags);
  g_signal_connect(app_, "startup", G_CALLBACK(onStartup), this);
  g_signal_connect(app_, "activate", G_CALLBACK(onActivate), this);
  g_signal_connect(app_, "open", G_CALLBACK(onOpen), this);

  GError* error = nullptr;
  if (!g_application_register(G_APPLICATION(app_), nullptr, &error)) {
    // Without a usable session bus the shell still runs, as a non-unique application.
    g_clear_error(&error);
    // A fresh object is made with NON_UNIQUE added; the three handlers are connected again because
    // they belonged to the released object.
    g_object_unref(app_);
    app_ = gtk_application_new(options_.applicationId.c_str(),
                               static_cast<GApplicationFlags>(flags | G_APPLICATION_NON_UNIQUE));
    g_signal_connect(app_, "startup", G_CALLBACK(onStartup), this);
    g_signal_connect(app_, "activate", G_CALLBACK(onActivate), this);
    g_signal_connect(app_, "open", G_CALLBACK(onOpen), this);
    if (!g_application_register(G_APPLICATION(app_), nullptr, &error)) {
      std::string message = error ? error->message : "unknown error";
      g_clear_error(&error);
      return fail("cannot register the application: " + message);
    }
  }
  WebKitWebContext* context = webkit_web_context_get_default();
  // Connected once, on the shared default context, so it covers downloads from every web view that
  // uses that context.
  g_signal_connect(context, "download-started", G_CALLBACK(onDownloadStarted), nullptr);
  return {};
}

void GtkApp::onStartup(GApplication* application, gpointer) {
  // The loop keeps running without windows until quit (a configuration may create none).
  g_application_hold(application);
}

// activate can follow open or repeat on later starts handed over by another instance; launchOnce
// keeps onLaunched to one call.
void GtkApp::onActivate(GApplication*, gpointer self) { static_cast<GtkApp*>(self)->launchOnce(); }

void GtkApp::onOpen(GApplication*, GFile** files, gint count, gchar*, gpointer self) {
  auto* app = static_cast<GtkApp*>(self);
  // The launch is reported before the URLs, so onLaunched has run by the time onUrlsOpened
  // arrives.
  app->launchOnce();
  std::vector<std::string> urls;
  for (gint i = 0; i < count; ++i) {
    gchar* uri = g_file_get_uri(files[i]);
    // g_file_get_uri gives a URI for every entry, so plain paths among the arguments arrive as
    // file URIs.
    urls.emplace_back(uri);
    g_free(uri);
  }
  if (app->observer_) app->observer_->onUrlsOpened(urls);
}

void GtkApp::launchOnce() {
  if (launched_) return;
  launched_ = true;
  if (observer_) observer_->onLaunched();
}

int GtkApp::run() {
  // GApplication reads the URLs from the arguments: the system starts the app with a link as its
  // argument, and a second start forwards them over D-Bus to the instance that is already running.
  std::vector<std::string> arguments = options_.arguments;
  std::vector<char*> argv;
  for (auto& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  const int status = g_application_run(G_APPLICATION(app_), static_cast<int>(arguments.size()),
                                       arguments.empty() ? nullptr : argv.data());
  // A status given to quit wins when it is non-zero: quit(3) makes run return 3 even if
  // GApplication reports 0.
  return exitStatus_ != 0 ? exitStatus_ : status;
}

void GtkApp::quit(int status) {
  // Stored before the loop is asked to stop, so run sees it when g_application_run returns.
  exitStatus_ = status;
  if (app_) g_application_quit(G_APPLICATION(app_));
}

void GtkApp::postToMainThread(std::function<void()> task) {
  // Idle sources may be added from any thread. The heap-allocated task is freed by deleteTask, and
  // DEFAULT priority places it ahead of idle-priority work.
  g_idle_add_full(G_PRIORITY_DEFAULT, runTask, new std::function<void()>(std::move(task)), deleteTask);
}

void GtkApp::runAfter(std::chrono::milliseconds delay, std::function<void()> task) {
  // Same ownership as postToMainThread; the task runs once after the delay in milliseconds.
  g_timeout_add_full(G_PRIORITY_DEFAULT, static_cast<guint>(delay.count()), runTask,
                     new std::function<void()>(std::move(task)), deleteTask);
}

bool GtkApp::isMainThread() const { return g_thread_self() == mainThread_; }

Status GtkApp::registerScheme(SchemeRegistration registration) {
  // Names are compared exactly, and a duplicate is refused before WebKit is touched.
  for (const auto& name : schemes_) {
    if (name == registration.name) return fail("the scheme " + name + " is registered already");
  }
  WebKitWebContext* context = webkit_web_context_get_default();
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  // The security flags go on the default context's security manager before the handler is
  // installed.
  if (registration.secure) webkit_security_manager_register_uri_scheme_as_secure(security, registration.name.c_str());
  if (registration.corsEnabled) {
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, registration.name.c_str());
  }
  auto* binding = new SchemeBinding{std::move(registration.handler)};
  webkit_web_context_register_uri_scheme(
      context, registration.name.c_str(), onSchemeRequest, binding,
      [](gpointer data) { delete static_cast<SchemeBinding*>(data); });
  schemes_.push_back(registration.name);
  return {};
}

Status GtkApp::allowTlsCertificate(const std::string& pem, const std::string& host) {
  GError* error = nullptr;
  // The PEM length is passed explicitly; a parse failure returns GLib's message, or a fixed one
  // when none was set.
  GTlsCertificate* certificate = g_tls_certificate_new_from_pem(pem.c_str(), static_cast<gssize>(pem.size()), &error);
  if (!certificate) {
    std::string message = error ? error->message : "invalid certificate";
    g_clear_error(&error);
    return fail(message);
  }
  webkit_web_context_allow_tls_certificate_for_host(webkit_web_context_get_default(), certificate, host.c_str());
  // WebKit keeps its own reference, so the local one is released.
  g_object_unref(certificate);
  return {};
}

Result<std::unique_ptr<Window>> GtkApp::createWindow(const WindowOptions& options, WindowObserver* observer) {
  // Windows need the GtkApplication, so initialize must have succeeded first.
  if (!app_) return fail("the application is not initialised");
  return std::unique_ptr<Window>(std::make_unique<GtkWin>(*this, options, observer));
}

Status GtkApp::setMenuBar(const MenuBar& menu) {
  GMenuModel* model = menus_.render(menu);
  gtk_application_set_menubar(app_, model);
  // render hands back a model owned by the caller; the application keeps its own reference, so
  // this one is dropped.
  g_object_unref(model);
  return {};
}

Status GtkApp::activateMenuItem(const std::string& id) { return menus_.activate(id); }

GtkWindow* GtkApp::activeWindow() const { return app_ ? gtk_application_get_active_window(app_) : nullptr; }

void GtkApp::showAboutDialog(const AboutInfo& info) {
  GtkWidget* dialog = gtk_about_dialog_new();
  auto* about = GTK_ABOUT_DIALOG(dialog);
  if (info.name) gtk_about_dialog_set_program_name(about, info.name->c_str());
  if (info.version) gtk_about_dialog_set_version(about, info.version->c_str());
  if (info.copyright) gtk_about_dialog_set_copyright(about, info.copyright->c_str());
  if (info.comments) gtk_about_dialog_set_comments(about, info.comments->c_str());
  if (info.license) gtk_about_dialog_set_license(about, info.license->c_str());
  if (info.website) gtk_about_dialog_set_website(about, info.website->c_str());
  if (info.websiteLabel) gtk_about_dialog_set_website_label(about, info.websiteLabel->c_str());
  if (info.authors) {
    // A null-terminated array of pointers into info's strings, used only during the call.
    std::vector<const char*> authors;
    for (const auto& author : *info.authors) authors.push_back(author.c_str());
    authors.push_back(nullptr);
    gtk_about_dialog_set_authors(about, authors.data());
  }
  if (GtkWindow* parent = activeWindow()) gtk_window_set_transient_for(GTK_WINDOW(dialog), parent);
  // Any response, closing included, destroys the dialog; it is not modal, and this returns at
  // once.
  g_signal_connect(dialog, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
  gtk_widget_show(dialog);
}

void GtkApp::chooseFiles(Window* parent, const FileChooserOptions& options,
                         std::function<void(std::vector<std::string>)> done) {
  // Without a parent the active window is used; parent is cast to GtkWin, so it must be a window
  // created by this class.
  GtkWindow* parentWindow = parent ? static_cast<GtkWin*>(parent)->gtkWindow() : activeWindow();
  GtkFileChooserNative* chooser = gtk_file_chooser_native_new(
      nullptr, parentWindow,
      options.directories ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN, nullptr, nullptr);
  gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(chooser), options.multiple);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
  // The callback moves to the heap and is freed inside the response handler, which also drops the
  // dialog; both live until the user answers.
  auto* callback = new std::function<void(std::vector<std::string>)>(std::move(done));
  g_signal_connect(chooser, "response", G_CALLBACK(+[](GtkNativeDialog* dialog, gint response, gpointer data) {
                     auto* cb = static_cast<std::function<void(std::vector<std::string>)>*>(data);
                     std::vector<std::string> paths;
                     // Cancel and every other response give an empty list.
                     if (response == GTK_RESPONSE_ACCEPT) {
                       GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog));
                       for (GSList* it = files; it; it = it->next) {
                         paths.emplace_back(static_cast<char*>(it->data));
                         // The list and its strings belong to the caller, so each string is freed
                         // after copying and the list afterwards.
                         g_free(it->data);
                       }
                       g_slist_free(files);
                     }
                     (*cb)(std::move(paths));
                     delete cb;
                     g_object_unref(dialog);
                   }),
                   callback);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

std::vector<Monitor> GtkApp::monitors() const {
  std::vector<Monitor> result;
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return result;
  // Order follows GDK's monitor index; without a display the list is empty.
  for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
    result.push_back(describeMonitor(gdk_display_get_monitor(display, i)));
  }
  return result;
}

std::optional<Monitor> GtkApp::primaryMonitor() const {
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return std::nullopt;
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  // X servers without a designated primary output: the first monitor stands in.
  if (!monitor && gdk_display_get_n_monitors(display) > 0) monitor = gdk_display_get_monitor(display, 0);
  if (!monitor) return std::nullopt;
  return describeMonitor(monitor);
}

void GtkApp::setAppTheme(std::optional<Theme> theme) {
  GtkSettings* settings = gtk_settings_get_default();
  if (!settings) return;
  if (theme) {
    g_object_set(settings, "gtk-application-prefer-dark-theme", *theme == Theme::Dark, nullptr);
  } else {
    // With no theme the property is reset to its default value.
    gtk_settings_reset_property(settings, "gtk-application-prefer-dark-theme");
  }
}

std::optional<std::pair<double, double>> GtkApp::cursorPosition() const {
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return std::nullopt;
  GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
  GdkScreen* screen = nullptr;
  double x = 0;
  double y = 0;
  gdk_device_get_position_double(pointer, &screen, &x, &y);
  // GDK reports logical pixels; the primary monitor's scale turns them into physical ones.
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  // A scale of 1 is used when there is no primary monitor.
  const int scale = monitor ? gdk_monitor_get_scale_factor(monitor) : 1;
  return std::pair{x * scale, y * scale};
}

Theme GtkApp::systemTheme() const {
  GtkSettings* settings = gtk_settings_get_default();
  // No settings object means light.
  if (!settings) return Theme::Light;
  gboolean preferDark = FALSE;
  gchar* themeName = nullptr;
  g_object_get(settings, "gtk-application-prefer-dark-theme", &preferDark, "gtk-theme-name", &themeName, nullptr);
  // Dark when the app prefers dark or the theme name ends in -dark, so a theme named Foo-dark
  // counts as dark even with the preference off.
  const bool dark = preferDark || (themeName && g_str_has_suffix(themeName, "-dark"));
  g_free(themeName);
  return dark ? Theme::Dark : Theme::Light;
}

}  // namespace mv::platform::gtk
