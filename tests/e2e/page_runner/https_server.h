#pragma once
// A throw-away HTTPS server on 127.0.0.1 for the runner's remote pages: serves one folder with GET.
//
// Threads: an accept thread and one thread per connection; they share only the folder path (read-only)
// and the cancellable that stop() triggers. stop() joins every thread.

#include <memory>
#include <string>

#include "base/result.h"

namespace mv::e2e {

class HttpsServer {
 public:
  ~HttpsServer();
  // Creates a self-signed certificate for 127.0.0.1 (openssl) and listens on an ephemeral port.
  static Result<std::unique_ptr<HttpsServer>> start(std::string folder);

  std::uint16_t port() const;
  // The certificate in PEM form, for the web view to trust.
  const std::string& certificatePem() const;
  void stop();

  struct State;

 private:
  explicit HttpsServer(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace mv::e2e
