/*
 * Runs queued tasks on a fixed set of worker threads. The constructor starts each worker in run,
 * which waits on the condition variable until a task is queued or stop is set, and runs each task
 * outside the lock. submit pushes a task under the mutex and wakes one worker. shutdown stops
 * accepting tasks, takes the unstarted tasks when dropping, sets stopped_ and joins every worker;
 * the destructor calls it with Drain.
 */
#include "base/thread_pool.h"

#include <pthread.h>

#include <algorithm>

namespace mv {

ThreadPool::ThreadPool(std::size_t threadCount, std::string namePrefix) {
  // A count of zero still gets one worker.
  threadCount = std::max<std::size_t>(threadCount, 1);
  workers_.reserve(threadCount);
  for (std::size_t i = 0; i < threadCount; ++i) {
    workers_.emplace_back([this] { run(); });
    std::string name = namePrefix + "-" + std::to_string(i);
    // Cut to 15 bytes, because pthread_setname_np on Linux rejects names longer than 15 characters
    // plus the terminator.
    name.resize(std::min<std::size_t>(name.size(), 15));
    pthread_setname_np(workers_.back().native_handle(), name.c_str());
  }
}

ThreadPool::~ThreadPool() { (void)shutdown(Shutdown::Drain); }

bool ThreadPool::submit(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    if (!accepting_) return false;
    queue_.push_back(std::move(task));
  }
  wake_.notify_one();
  return true;
}

Result<std::size_t> ThreadPool::shutdown(Shutdown mode) {
  const auto self = std::this_thread::get_id();
  if (std::any_of(workers_.begin(), workers_.end(), [&](const std::thread& t) { return t.get_id() == self; }))
    return fail("a thread pool cannot be shut down from one of its own workers");

  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard lock(mutex_);
    // A second call finds accepting_ cleared and returns 0 without joining again.
    if (!accepting_) return std::size_t{0};
    accepting_ = false;
    // Drop moves the unstarted tasks out while the lock is held. Drain leaves them queued, and the
    // workers finish them before exiting.
    if (mode == Shutdown::Drop) dropped.swap(queue_);
    stopped_ = true;
  }
  wake_.notify_all();
  for (auto& worker : workers_)
    if (worker.joinable()) worker.join();
  // Destroyed here, outside the lock, on the caller's thread.
  return dropped.size();
}

void ThreadPool::run() {
  while (true) {
    std::function<void()> task;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopped_ || !queue_.empty(); });
      // After stop, workers keep taking tasks and leave only once the queue is empty; this is what
      // gives Drain its effect.
      if (queue_.empty()) return;  // stopped and drained
      task = std::move(queue_.front());
      queue_.pop_front();
    }
    task();
  }
}

}  // namespace mv
