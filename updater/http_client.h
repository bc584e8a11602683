#pragma once
// The updater's HTTP client: one curl multi loop on its own thread ("mv-http") drives every transfer,
// so a check or a download never pins a worker thread while it waits for the network. Callers get the
// response head, then body chunks as curl delivers them, then one completion.
//
// Threads: start() may be called from any thread, including from inside a callback. All callbacks of
// all transfers run on the "mv-http" thread, one at a time; they must not block for long.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"

namespace mv::updater {

// Ordered (name, value) pairs; repeated names are sent repeatedly.
using HeaderList = std::vector<std::pair<std::string, std::string>>;

// Case-insensitive lookup of the first header with this name.
const std::string* findHeader(const HeaderList& headers, std::string_view name);

// The User-Agent of every updater request: the component's name and version.
std::string_view updaterUserAgent();

// One GET, with the settings the updater configuration and the page may choose.
struct HttpRequest {
  std::string url;
  HeaderList headers;
  // Limits the whole exchange, from connecting until the body has been read.
  std::optional<std::chrono::milliseconds> timeout;
  // Used for every scheme; without it the proxy comes from the environment (see http_proxy.h).
  std::optional<std::string> proxy;
  bool acceptInvalidCerts = false;
  bool acceptInvalidHostnames = false;
};

struct HttpResponseHead {
  long status = 0;
  HeaderList headers;  // of the final response, after redirects
};

// Callbacks of one transfer, all on the "mv-http" thread. onHead comes once, before the first chunk
// (or at the end for a response without body); returning false ends the transfer quietly (onComplete
// is then not called). onChunk returning false aborts the transfer, which completes with an error.
struct HttpHandler {
  std::function<bool(const HttpResponseHead&)> onHead;
  std::function<bool(std::string_view chunk)> onChunk;
  // Ok once the body has been read completely; otherwise curl's message (no response, a time-out or a
  // broken body).
  std::function<void(Status)> onComplete;
};

// Test seam: tests trust their throw-away certificate authority instead of the system's; the shell
// never sets it.
struct HttpEngineOptions {
  std::optional<std::string> caFile;
};

class HttpEngine {
 public:
  explicit HttpEngine(HttpEngineOptions options = {});
  ~HttpEngine();  // ends the loop; unfinished transfers complete with an error
  HttpEngine(const HttpEngine&) = delete;
  HttpEngine& operator=(const HttpEngine&) = delete;

  // Makes the client for this request and queues it. Fails (nothing queued, no callback) when the
  // client cannot be made, for example for a proxy curl would not use.
  Status start(HttpRequest request, HttpHandler handler);

 private:
  struct Loop;
  std::unique_ptr<Loop> loop_;
};

}  // namespace mv::updater
