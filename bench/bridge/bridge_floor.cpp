// The floor beside the bridge benchmark: a bare WebKitGTK window with the same transports ("ipc"
// scheme, "ipc" script message handler) that answers every call with a fixed reply and runs no bridge
// logic. Usage: bridge-floor PAGE.html; prints the page's JSON report on one line.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Contents of the page file, read once in main and served for every floor-scheme request.
std::string page;
// A 64 KiB buffer of the byte 7, sent as the body of every /chunk reply.
std::vector<char> chunk(65536, 7);

void respond(WebKitURISchemeRequest* request, const void* data, gsize size, const char* type) {
  // The stream takes a g_memdup2 copy that it frees with g_free, so the source buffer need not
  // outlive the response; the local references are dropped once the request is finished.
  GInputStream* stream = g_memory_input_stream_new_from_data(g_memdup2(data, size), static_cast<gssize>(size), g_free);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(size));
  webkit_uri_scheme_response_set_content_type(response, type);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  // The wildcard origin lets the page, which is loaded from the floor scheme, read replies from
  // the ipc scheme.
  soup_message_headers_append(headers, "Access-Control-Allow-Origin", "*");
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

void onIpc(WebKitURISchemeRequest* request, gpointer) {
  // Read the body as the bridge does, then give the fixed answer.
  if (GInputStream* body = webkit_uri_scheme_request_get_http_body(request)) {
    char buffer[4096];
    // Reading stops at end of stream or on error; the bytes are discarded.
    while (g_input_stream_read(body, buffer, sizeof buffer, nullptr, nullptr) > 0) {
    }
    g_object_unref(body);
  }
  const std::string path = webkit_uri_scheme_request_get_path(request);
  if (path == "/chunk") {
    respond(request, chunk.data(), chunk.size(), "application/octet-stream");
  } else {
    // sizeof includes the terminating NUL, hence the minus one: the body is the single byte "1".
    static const char reply[] = "1";
    respond(request, reply, sizeof reply - 1, "application/json");
  }
}

// Every path on the floor scheme gets the same page.
void onPage(WebKitURISchemeRequest* request, gpointer) { respond(request, page.data(), page.size(), "text/html"); }

void onMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer view) {
  // Read the message as the bridge does, then give the fixed answer.
  g_free(jsc_value_to_string(webkit_javascript_result_get_js_value(result)));
  // The reply goes back by running script in the same view, which was passed in as user data when
  // the signal was connected.
  webkit_web_view_evaluate_javascript(WEBKIT_WEB_VIEW(view), "window.floorReply(1)", -1, nullptr, nullptr, nullptr,
                                      nullptr, nullptr);
}

void onReport(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer) {
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  char* text = jsc_value_to_string(value);
  // The report is printed as one line and flushed before the main loop quits, so a reader of the
  // pipe receives it.
  std::printf("%s\n", text);
  std::fflush(stdout);
  g_free(text);
  gtk_main_quit();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: bridge-floor PAGE.html\n");
    // Exit code 64 signals a usage error.
    return 64;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  page = text.str();
  gtk_init(&argc, &argv);

  WebKitWebContext* context = webkit_web_context_get_default();
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  // Both schemes are registered as secure and CORS-enabled, so the page served on one scheme can
  // call the other.
  for (const char* scheme : {"ipc", "floor"}) {
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme);
  }
  webkit_web_context_register_uri_scheme(context, "ipc", onIpc, nullptr, nullptr);
  webkit_web_context_register_uri_scheme(context, "floor", onPage, nullptr, nullptr);

  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWidget* view = webkit_web_view_new_with_user_content_manager(manager);
  webkit_user_content_manager_register_script_message_handler(manager, "ipc");
  webkit_user_content_manager_register_script_message_handler(manager, "report");
  // The signal detail after "::" must match the handler names registered just above.
  g_signal_connect(manager, "script-message-received::ipc", G_CALLBACK(onMessage), view);
  g_signal_connect(manager, "script-message-received::report", G_CALLBACK(onReport), nullptr);
  gtk_container_add(GTK_CONTAINER(window), view);
  gtk_window_set_default_size(GTK_WINDOW(window), 1280, 800);
  gtk_widget_show_all(window);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "floor://localhost/bench_floor.html");
  // Runs until onReport calls gtk_main_quit.
  gtk_main();
  return 0;
}
