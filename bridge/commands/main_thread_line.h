#pragma once
// Commands' round trips to the main thread, where native windows and web views may be touched.
//
// Threads: call() from any thread; close() on the main thread at exit. Copies share one state.

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

#include "base/result.h"
#include "bridge/core/command.h"

namespace mv::bridge {

class MainThreadLine {
 public:
  using Post = std::function<void(std::function<void()>)>;
  MainThreadLine(Post postToMain, std::function<bool()> onMainThread);

  // Runs the task on the main thread and waits for its value; runs it in place when the caller is
  // already there, so the main thread never waits on itself. A task that never runs (dropped by the
  // loop, or the line closed) gives "failed to receive message".
  Result<Json> call(std::function<Result<Json>()> task) const;

  // The loop has ended and runs no more tasks: waiting calls give up now, later calls at once. Without
  // this the exit, which waits for running commands, would wait on a task that never comes.
  void close() const;

 private:
  struct State {
    Post post;
    std::function<bool()> onMainThread;
    std::mutex mutex;  // guards `closed` and every pending answer
    std::condition_variable answered;
    bool closed = false;
  };
  std::shared_ptr<State> state_;
};

}  // namespace mv::bridge
