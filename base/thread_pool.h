#pragma once
// A fixed set of named worker threads running queued tasks in submission order (FIFO; with more than
// one worker, tasks may run concurrently and finish in any order).
//
// Locking: one mutex guards the queue and the accepting flag; it is held only to push or pop a task
// and never while a task runs, so a task may submit further tasks. Tasks must not throw.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/result.h"

namespace mv {

class ThreadPool {
 public:
  enum class Shutdown {
    Drain,  // run every task queued when shutdown begins, then stop
    Drop,   // discard queued tasks that have not started; running ones finish
  };

  // Threads are named namePrefix + "-" + index ("mv-worker-0", ...); Linux keeps 15 bytes of a name.
  explicit ThreadPool(std::size_t threadCount, std::string namePrefix = "mv-worker");
  ~ThreadPool();  // Shutdown::Drain unless shut down before
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;

  // False (and the task is destroyed unrun) once shutdown has begun.
  bool submit(std::function<void()> task);

  // Stops accepting tasks, applies the mode and joins every worker. Returns the number of tasks
  // dropped. A second call returns 0 at once. Fails when called from one of the pool's own workers,
  // which could never be joined.
  Result<std::size_t> shutdown(Shutdown mode);

  std::size_t threadCount() const { return workers_.size(); }

 private:
  void run();

  std::mutex mutex_;  // guards queue_, accepting_, stopped_
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  bool accepting_ = true;
  bool stopped_ = false;  // workers leave once this is set and the queue is empty
  std::vector<std::thread> workers_;
};

}  // namespace mv
