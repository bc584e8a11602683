#include "base/thread_pool.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <future>
#include <latch>
#include <set>

namespace mv {
namespace {

TEST(ThreadPool, WorkersAreNamedAndRunConcurrently) {
  ThreadPool pool(2);
  // Both tasks wait for each other: they only finish if two workers run them at once.
  std::latch both(2);
  std::mutex namesMutex;
  std::set<std::string> names;
  std::promise<void> done[2];
  for (auto& d : done) {
    ASSERT_TRUE(pool.submit([&, &d = d] {
      char name[16] = {};
      pthread_getname_np(pthread_self(), name, sizeof name);
      {
        std::lock_guard lock(namesMutex);
        names.insert(name);
      }
      both.arrive_and_wait();
      d.set_value();
    }));
  }
  for (auto& d : done) d.get_future().wait();
  EXPECT_EQ(names, (std::set<std::string>{"mv-worker-0", "mv-worker-1"}));
}

// A pool whose single worker is held inside a first task until released, with more tasks queued
// behind it: what shutdown does with the queue is then fully determined.
struct BlockedPool : ::testing::Test {
  ThreadPool pool{1, "mv-test"};
  std::promise<void> release;
  std::promise<void> started;
  std::atomic<int> ran{0};

  void SetUp() override {
    ASSERT_TRUE(pool.submit([this, gate = release.get_future().share()] {
      started.set_value();
      gate.wait();
      ++ran;
    }));
    started.get_future().wait();
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(pool.submit([this] { ++ran; }));
  }

  std::future<Result<std::size_t>> shutdownInBackground(ThreadPool::Shutdown mode) {
    auto result = std::async(std::launch::async, [this, mode] { return pool.shutdown(mode); });
    // Let shutdown begin (it stops accepting first) before the running task is released.
    while (pool.submit([] {})) std::this_thread::yield();
    release.set_value();
    return result;
  }
};

TEST_F(BlockedPool, DrainRunsEveryQueuedTask) {
  auto result = shutdownInBackground(ThreadPool::Shutdown::Drain).get();
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(*result, 0u);
  // The probes that succeeded in submitting before shutdown began run as well, so count at least 6.
  EXPECT_GE(ran.load(), 6);
  EXPECT_FALSE(pool.submit([] {}));
}

TEST_F(BlockedPool, DropDiscardsQueuedTasksButFinishesTheRunningOne) {
  auto result = shutdownInBackground(ThreadPool::Shutdown::Drop).get();
  ASSERT_TRUE(result.ok());
  EXPECT_GE(*result, 5u);
  EXPECT_EQ(ran.load(), 1);
  EXPECT_FALSE(pool.submit([] {}));
  auto again = pool.shutdown(ThreadPool::Shutdown::Drain);
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(*again, 0u);
}

TEST(ThreadPool, ShutdownFromOwnWorkerIsRefused) {
  ThreadPool pool(1);
  std::promise<bool> refused;
  ASSERT_TRUE(pool.submit([&] { refused.set_value(!pool.shutdown(ThreadPool::Shutdown::Drop).ok()); }));
  EXPECT_TRUE(refused.get_future().get());
}

TEST(ThreadPool, DestructorDrains) {
  std::atomic<int> ran{0};
  {
    ThreadPool pool(2);
    for (int i = 0; i < 100; ++i) ASSERT_TRUE(pool.submit([&] { ++ran; }));
  }
  EXPECT_EQ(ran.load(), 100);
}

}  // namespace
}  // namespace mv
