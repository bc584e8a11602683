#pragma once
// What the bridge needs from the windows: run script text in one web view's main frame.

#include <string>
#include <vector>

namespace mv::bridge {

class PageSink {
 public:
  virtual ~PageSink() = default;
  // Fire and forget; callable from any thread (the implementation posts to the main thread). Scripts
  // for one web view run in the order in which they were handed over.
  virtual void evaluateScript(const std::string& webviewLabel, std::string script) = 0;
  // Labels of the live web views, in table order. Callable from any thread.
  virtual std::vector<std::string> webviewLabels() const = 0;
};

}  // namespace mv::bridge
