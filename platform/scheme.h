#pragma once
// Custom URL schemes served by the shell inside its web views.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace mv::platform {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct SchemeRequest {
  std::string webViewLabel;  // the label given at web view creation; empty when unknown
  std::string method;
  std::string url;
  HeaderList headers;
  std::vector<std::uint8_t> body;
};

// "Content-Type" among the headers sets the response's content type.
struct SchemeResponse {
  int status = 200;
  HeaderList headers;
  std::vector<std::uint8_t> body;
};

// Answers one scheme request. May be kept and used later, but only on the main thread.
// The first respond() answers; later ones do nothing and return false. A request whose
// responder is dropped unanswered fails in the page with a network error.
class SchemeResponder {
 public:
  class Sink {
   public:
    virtual ~Sink() = default;
    virtual void finish(SchemeResponse response) = 0;
  };

  explicit SchemeResponder(std::shared_ptr<Sink> sink) : sink_(std::move(sink)) {}

  bool respond(SchemeResponse response) {
    if (!sink_) return false;
    auto sink = std::move(sink_);
    sink->finish(std::move(response));
    return true;
  }
  bool answered() const { return !sink_; }

 private:
  std::shared_ptr<Sink> sink_;
};

// Called on the main thread for every request of the scheme.
using SchemeHandler = std::function<void(SchemeRequest request, SchemeResponder responder)>;

struct SchemeRegistration {
  std::string name;
  SchemeHandler handler;
  // Secure and CORS-enabled schemes can be reached from https pages without mixed-content blocking.
  bool secure = true;
  bool corsEnabled = true;
};

}  // namespace mv::platform
