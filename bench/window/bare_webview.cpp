// The baseline: a bare WebKitGTK window that loads one page from a custom scheme, prints a line when the
// page reaches DOMContentLoaded, and exits. Usage: bare-webview PAGE.html

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// Holds the page file's bytes, read once in main before the loop starts and served for every
// request on the scheme.
std::string page;

// Answers every request on the scheme with the same page, whatever path is asked, as text/html
// with its full length.
void serve(WebKitURISchemeRequest* request, gpointer) {
  GBytes* bytes = g_bytes_new(page.data(), page.size());
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(page.size()), "text/html");
  // The memory stream holds its own reference to the bytes, so both local references can be
  // dropped once the request is finished.
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

// A message the page posts to the "bench" handler ends the program, after writing the JSON line
// that a caller reads on stdout.
void onMessage(WebKitUserContentManager*, WebKitJavascriptResult*, gpointer) {
  std::puts("{\"ok\":true}");
  std::fflush(stdout);
  gtk_main_quit();
}

}  // namespace

int main(int argc, char** argv) {
  // Exits with status 64 unless given exactly one argument, the page file.
  if (argc != 2) return 64;
  std::ifstream in(argv[1], std::ios::binary);
  page.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  gtk_init(&argc, &argv);
  WebKitWebContext* context = webkit_web_context_get_default();
  webkit_web_context_register_uri_scheme(context, "bench", serve, nullptr, nullptr);
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  // The "bench" detail in the signal name matches the handler name registered next. Only messages
  // sent to that handler reach onMessage.
  g_signal_connect(content, "script-message-received::bench", G_CALLBACK(onMessage), nullptr);
  webkit_user_content_manager_register_script_message_handler(content, "bench");
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1280, 800);
  GtkWidget* view = webkit_web_view_new_with_user_content_manager(content);
  gtk_container_add(GTK_CONTAINER(window), view);
  gtk_widget_show_all(window);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "bench://localhost/page.html");
  gtk_main();
  return 0;
}
