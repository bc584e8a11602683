/*
 * Drives DesktopNotifier end to end against a private bus with a mock notification daemon, then
 * reads the daemon's log to see the app name, summary, body and hints that arrived. Each delivery
 * runs on a ThreadPool through a TaskSpawner, so tests wait on the log rather than on the call. A
 * DataDir is a temporary data directory returned by the notifier's search callback. Whether it
 * holds the app's desktop entry decides if a desktop-entry hint is sent, and that search runs once
 * per notifier.
 */
#include "notification/desktop_notifier.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <future>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "base/thread_pool.h"
#include "private_bus.h"

namespace mv::notification {
namespace {

using testing::LoggedNotify;
using testing::PrivateBus;
using Json = nlohmann::ordered_json;

const AppIdentity kApp{"com.morvelant.desktop", "Morvelant"};

// A parse failure is recorded as a test failure, and default options are delivered instead so the
// test can go on.
NotificationOptions options(const char* json) {
  auto parsed = parseNotificationOptions(Json::parse(json));
  EXPECT_TRUE(parsed) << parsed.error();
  return parsed ? *parsed : NotificationOptions{};
}

// A data directory, with or without the app's desktop entry in its applications folder.
class DataDir {
 public:
  explicit DataDir(bool withEntry) {
    char pattern[] = "/tmp/mv-notify-data-XXXXXX";
    // mkdtemp replaces the X's with a unique suffix, so parallel tests get separate directories.
    path_ = mkdtemp(pattern);
    if (withEntry) install();
  }
  ~DataDir() { std::filesystem::remove_all(path_); }
  void install() const {
    std::filesystem::create_directories(path_ + "/applications");
    // Writes a minimal entry file named after the app id under applications/, where the notifier's
    // lookup finds it.
    std::ofstream(path_ + "/applications/com.morvelant.desktop.desktop") << "[Desktop Entry]\nName=Morvelant\n";
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// The pool is captured by reference, so it must outlive every task the spawner submits.
TaskSpawner onto(ThreadPool& pool) {
  return [&pool](std::function<void()> task) { pool.submit(std::move(task)); };
}

struct Delivery {
  DesktopNotifier notifier;
  ThreadPool pool{4, "mv-test-notify"};  // drained first when the delivery goes away
  // The search callback keeps its own copy of the path string, so it does not hold a reference
  // into the DataDir.
  Delivery(const PrivateBus& bus, const DataDir& data)
      : notifier(NotifierSetup{kApp, bus.address(), [dir = data.path()] { return std::vector<std::string>{dir}; }}) {}
  void deliver(const char* json) { notifier.deliver(options(json), onto(pool)); }
};

class DesktopNotifierTest : public ::testing::Test {
 protected:
  // Fails each test early if the mock daemon never took its bus name.
  void SetUp() override { ASSERT_TRUE(bus.ready()) << "no private bus with a notification daemon"; }
  PrivateBus bus{true};
};

TEST_F(DesktopNotifierTest, WhatTheDesktopReceives) {
  struct Case {
    const char* options;
    const char* summary;
    const char* body;
    std::map<std::string, std::string> hints;
  };
  // An empty object is summarised with the product name. The default sound name becomes a
  // freedesktop sound name, other names pass through quoted, and no sound or an empty one sends
  // suppress-sound. An icon URL adds no hint.
  const Case cases[] = {
      {R"({"title": "A", "body": "B"})", "A", "B", {{"suppress-sound", "True"}}},
      {R"({})", "Morvelant", "", {{"suppress-sound", "True"}}},
      {R"({"title": "S1", "sound": "NSUserNotificationDefaultSoundName"})", "S1", "", {{"sound-name", "\"message-new-instant\""}}},
      {R"({"title": "S2", "sound": "bell"})", "S2", "", {{"sound-name", "\"bell\""}}},
      {R"({"title": "S3", "sound": ""})", "S3", "", {{"suppress-sound", "True"}}},
      {R"({"title": "I", "icon": "https://morvelant.de/icon.png"})", "I", "", {{"suppress-sound", "True"}}},
  };
  DataDir noEntry(false);
  {
    // Scoped so the Delivery and its pool are gone, and every send has finished, before the full
    // log is read below.
    Delivery delivery(bus, noEntry);
    for (const auto& c : cases) {
      delivery.deliver(c.options);
      // One at a time, so the log order is the case order.
      ASSERT_EQ(bus.waitForNotifies(&c - cases + 1).size(), static_cast<std::size_t>(&c - cases + 1));
    }
  }
  auto got = bus.notifies();
  ASSERT_EQ(got.size(), std::size(cases));
  for (std::size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(cases[i].options);
    EXPECT_EQ(got[i].appName, "Morvelant");
    // appIcon stays empty in every case, including the one that gives an icon URL.
    EXPECT_EQ(got[i].appIcon, "");
    EXPECT_EQ(got[i].summary, cases[i].summary);
    EXPECT_EQ(got[i].body, cases[i].body);
    EXPECT_EQ(got[i].hints, cases[i].hints);
  }
}

TEST_F(DesktopNotifierTest, InstalledDesktopEntryNamesTheApp) {
  DataDir withEntry(true);
  {
    Delivery delivery(bus, withEntry);
    delivery.deliver(R"({"title": "A", "body": "B"})");
  }
  auto got = bus.waitForNotifies(1);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].appName, "Morvelant");
  // With the entry installed, its app id is sent as a quoted desktop-entry hint alongside
  // suppress-sound.
  EXPECT_EQ(got[0].hints, (std::map<std::string, std::string>{{"desktop-entry", "\"com.morvelant.desktop\""},
                                                              {"suppress-sound", "True"}}));
}

TEST_F(DesktopNotifierTest, IdentityIsDecidedOnceForTheLifeOfTheNotifier) {
  DataDir data(false);
  // Atomic because the search callback may be called from several pool threads at once.
  std::atomic<int> lookups = 0;
  {
    ThreadPool pool(4, "mv-test-notify");
    DesktopNotifier notifier(NotifierSetup{kApp, bus.address(), [&] {
                                             ++lookups;
                                             return std::vector<std::string>{data.path()};
                                           }});
    // Several first notifications racing: exactly one looks.
    std::vector<std::thread> racers;
    for (int i = 0; i < 4; ++i) racers.emplace_back([&] { notifier.deliver(options(R"({"title": "before"})"), onto(pool)); });
    for (auto& t : racers) t.join();
    data.install();  // registered meanwhile: changes nothing for this process
    notifier.deliver(options(R"({"title": "after"})"), onto(pool));
  }
  // Read after the scope closes, so all five deliveries have finished and the count is final.
  EXPECT_EQ(lookups.load(), 1);
  auto got = bus.waitForNotifies(5);
  ASSERT_EQ(got.size(), 5u);
  for (const auto& n : got) EXPECT_EQ(n.hints.count("desktop-entry"), 0u) << n.summary;
}

TEST_F(DesktopNotifierTest, BurstOfHundredAllArrive) {
  DataDir data(false);
  Delivery delivery(bus, data);
  for (int i = 0; i < 100; ++i) delivery.deliver(("{\"title\": \"n" + std::to_string(i) + "\"}").c_str());
  // A 60-second wait instead of the default 30 gives the hundred calls room. Distinct summaries
  // then show none was lost or repeated.
  auto got = bus.waitForNotifies(100, 60);
  ASSERT_EQ(got.size(), 100u);
  std::set<std::string> titles;
  for (const auto& n : got) titles.insert(n.summary);
  EXPECT_EQ(titles.size(), 100u);
}

// Without a notification service (or without any bus) the sends fail quietly and free their workers.
TEST(DesktopNotifierWithoutService, NothingHangs) {
  // Started without the mock daemon, so ready() here means only that the bus itself is up.
  PrivateBus emptyBus(false);
  ASSERT_TRUE(emptyBus.ready());
  DataDir data(false);
  for (const std::string& address : {emptyBus.address(), std::string("unix:path=/nonexistent/mv-bus")}) {
    SCOPED_TRACE(address);
    // Run on another thread so the wait below can bound the whole sequence to 20 seconds.
    auto finished = std::async(std::launch::async, [&] {
      ThreadPool pool(2, "mv-test-notify");
      DesktopNotifier notifier(NotifierSetup{kApp, address, [&] { return std::vector<std::string>{data.path()}; }});
      for (int i = 0; i < 5; ++i) notifier.deliver(options(R"({"title": "x"})"), onto(pool));
      (void)pool.shutdown(ThreadPool::Shutdown::Drain);
    });
    EXPECT_EQ(finished.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  }
}

}  // namespace
}  // namespace mv::notification
