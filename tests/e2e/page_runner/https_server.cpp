/*
 * Serves files from a folder over HTTPS on IPv4 loopback, at a port the OS picks, for end-to-end
 * page tests. It uses a throwaway self-signed certificate made by the openssl command. An accept
 * thread starts one thread per connection, and each connection answers a single request and then
 * closes. All threads share State through a raw pointer. stop cancels the shared cancellable,
 * closes the listening socket, joins the accept thread and then every connection thread, and only
 * then releases the GLib objects.
 */
#include "tests/e2e/page_runner/https_server.h"

#include <gio/gio.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "window/asset_scheme.h"

namespace mv::e2e {

// HttpsServer owns this State through a unique_ptr. Worker threads hold a plain pointer to it,
// which stays valid because stop joins them all before the State is destroyed.
struct HttpsServer::State {
  std::string folder;
  std::string certificatePem;
  GTlsCertificate* certificate = nullptr;
  GSocket* socket = nullptr;
  GCancellable* cancellable = nullptr;
  std::uint16_t port = 0;
  std::thread acceptThread;
  std::mutex connectionsMutex;
  std::vector<std::thread> connections;  // guarded by connectionsMutex
  // Set by the first stop, so the destructor's call after an explicit stop does nothing.
  bool stopped = false;
};

namespace {

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Key and certificate are written to a temporary directory and returned as one PEM string,
// certificate first, then key, ready for g_tls_certificate_new_from_pem.
Result<std::string> makeCertificate() {
  char dirTemplate[] = "/tmp/mv-runner-tls-XXXXXX";
  if (!g_mkdtemp(dirTemplate)) return fail("cannot create a temporary directory");
  const std::filesystem::path dir(dirTemplate);
  const std::string key = (dir / "key.pem").string();
  const std::string cert = (dir / "cert.pem").string();
  const char* argv[] = {"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                        "-nodes", "-keyout", key.c_str(), "-out", cert.c_str(), "-days", "2", "-subj",
                        "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1", nullptr};
  gint status = 0;
  GError* error = nullptr;
  const gboolean ran = g_spawn_sync(nullptr, const_cast<char**>(argv), nullptr,
                                    static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDOUT_TO_DEV_NULL |
                                                             G_SPAWN_STDERR_TO_DEV_NULL),
                                    nullptr, nullptr, nullptr, nullptr, &status, &error);
  // Both files are read and the directory is removed before the exit status is checked, so the
  // directory goes away in both outcomes.
  std::string pem = readFile(cert) + readFile(key);
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
  if (!ran || !g_spawn_check_wait_status(status, nullptr)) {
    std::string message = error ? error->message : "openssl failed";
    g_clear_error(&error);
    return fail("cannot make a certificate: " + message);
  }
  return pem;
}

void writeAll(GOutputStream* out, const std::string& data, GCancellable* cancellable) {
  g_output_stream_write_all(out, data.data(), data.size(), nullptr, cancellable, nullptr);
}

// The TLS handshake and every read and write use the shared cancellable, so stop can cut short a
// connection that is still in progress.
void serveConnection(HttpsServer::State* state, GSocket* client) {
  GSocketConnection* connection = g_socket_connection_factory_create_connection(client);
  GError* error = nullptr;
  GIOStream* tls = g_tls_server_connection_new(G_IO_STREAM(connection), state->certificate, &error);
  if (tls && g_tls_connection_handshake(G_TLS_CONNECTION(tls), state->cancellable, &error)) {
    GDataInputStream* in = g_data_input_stream_new(g_io_stream_get_input_stream(tls));
    // Accepting any newline type handles CRLF. The header loop stops at the first empty line or
    // when the stream ends.
    g_data_input_stream_set_newline_type(in, G_DATA_STREAM_NEWLINE_TYPE_ANY);
    gchar* requestLine = g_data_input_stream_read_line(in, nullptr, state->cancellable, nullptr);
    // The headers are read and ignored.
    for (gchar* line = nullptr; (line = g_data_input_stream_read_line(in, nullptr, state->cancellable, nullptr));) {
      const bool end = *line == '\0';
      g_free(line);
      if (end) break;
    }
    std::string method;
    std::string target;
    // For the request line "GET /a/b.js?x=1 HTTP/1.1", method is "GET" and target is
    // "/a/b.js?x=1". A missing request line leaves both empty.
    if (requestLine) std::istringstream(requestLine) >> method >> target;
    g_free(requestLine);
    // The query is cut off, so "/a/b.js?x=1" becomes "/a/b.js".
    target = target.substr(0, target.find_first_of("?#"));
    // The first character is dropped so the path joins under the folder, giving folder/a/b.js. An
    // empty target maps to the folder itself, which is not a regular file, so it gets a 404.
    const std::filesystem::path file = std::filesystem::path(state->folder) / target.substr(target.empty() ? 0 : 1);
    GOutputStream* out = g_io_stream_get_output_stream(tls);
    // Any target containing ".." is refused, as is a directory or a missing file. Both get the 404
    // below.
    const bool inside = target.find("..") == std::string::npos && std::filesystem::is_regular_file(file);
    if (method == "GET" && inside) {
      const std::string body = readFile(file);
      writeAll(out,
               "HTTP/1.1 200 OK\r\nContent-Type: " + assetContentType(file.string(), body) +
                   "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body,
               state->cancellable);
    } else {
      writeAll(out, "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n", state->cancellable);
    }
    g_io_stream_close(tls, nullptr, nullptr);
    g_object_unref(in);
  }
  g_clear_error(&error);
  if (tls) g_object_unref(tls);
  g_object_unref(connection);
  // Drops the client socket reference that acceptLoop handed over.
  g_object_unref(client);
}

void acceptLoop(HttpsServer::State* state) {
  for (;;) {
    // Cancelling or closing the socket in stop makes this blocking accept return null, which ends
    // the loop.
    GSocket* client = g_socket_accept(state->socket, state->cancellable, nullptr);
    if (!client) return;  // stopped
    // A read or write on a silent peer fails after 10 seconds, so joining that connection thread
    // cannot hang forever.
    g_socket_set_timeout(client, 10);
    std::lock_guard lock(state->connectionsMutex);
    state->connections.emplace_back(serveConnection, state, client);
  }
}

}  // namespace

HttpsServer::HttpsServer(std::unique_ptr<State> state) : state_(std::move(state)) {}

HttpsServer::~HttpsServer() { stop(); }

// Binding to port 0 lets the OS choose a free port, which is read back from the local address. On
// failure, everything created so far is released before returning.
Result<std::unique_ptr<HttpsServer>> HttpsServer::start(std::string folder) {
  auto state = std::make_unique<State>();
  state->folder = std::move(folder);
  auto pem = makeCertificate();
  if (!pem) return fail(pem.error());
  state->certificatePem = *pem;
  GError* error = nullptr;
  state->certificate = g_tls_certificate_new_from_pem(pem->c_str(), static_cast<gssize>(pem->size()), &error);
  if (!state->certificate) {
    std::string message = error ? error->message : "bad certificate";
    g_clear_error(&error);
    return fail(message);
  }
  state->socket = g_socket_new(G_SOCKET_FAMILY_IPV4, G_SOCKET_TYPE_STREAM, G_SOCKET_PROTOCOL_TCP, &error);
  GInetAddress* loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
  GSocketAddress* address = g_inet_socket_address_new(loopback, 0);
  const bool listening = state->socket && g_socket_bind(state->socket, address, TRUE, &error) &&
                         g_socket_listen(state->socket, &error);
  g_object_unref(address);
  g_object_unref(loopback);
  if (!listening) {
    std::string message = error ? error->message : "cannot listen";
    g_clear_error(&error);
    if (state->socket) g_object_unref(state->socket);
    g_object_unref(state->certificate);
    return fail(message);
  }
  GSocketAddress* local = g_socket_get_local_address(state->socket, nullptr);
  state->port = g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(local));
  g_object_unref(local);
  state->cancellable = g_cancellable_new();
  // Moving the unique_ptr later does not move the State it points to, so this pointer stays valid
  // for the accept thread.
  State* raw = state.get();
  state->acceptThread = std::thread(acceptLoop, raw);
  return std::unique_ptr<HttpsServer>(new HttpsServer(std::move(state)));
}

std::uint16_t HttpsServer::port() const { return state_->port; }
const std::string& HttpsServer::certificatePem() const { return state_->certificatePem; }

// Cancel first so blocked handshakes and reads return, then close the socket to wake the accept
// call. The accept thread is joined before the list is swapped, so no new connection thread can be
// added afterwards. The GLib objects are released only after every thread that uses them has
// finished.
void HttpsServer::stop() {
  if (!state_ || state_->stopped) return;
  state_->stopped = true;
  g_cancellable_cancel(state_->cancellable);
  g_socket_close(state_->socket, nullptr);
  if (state_->acceptThread.joinable()) state_->acceptThread.join();
  std::vector<std::thread> connections;
  {
    std::lock_guard lock(state_->connectionsMutex);
    connections.swap(state_->connections);
  }
  for (auto& thread : connections) thread.join();
  g_object_unref(state_->socket);
  g_object_unref(state_->cancellable);
  g_object_unref(state_->certificate);
}

}  // namespace mv::e2e
