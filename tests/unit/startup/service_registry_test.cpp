/*
 * Tests the startup pieces: ServiceRegistry, which keeps services in registration order,
 * initialises each with its own configuration section and forwards run events; the invoke key
 * generator; and the thread the shell configuration is built on. RecordingService writes every
 * initialisation and every opened-URLs event to a shared log, and the tests read ordering and
 * stopping back from that log.
 */
#include "src/service_registry.h"

#include <gtest/gtest.h>

#include "base/z85.h"
#include "src/config_thread.h"
#include "src/invoke_key.h"

namespace mv {
namespace {

// Records what it was given; fails initialisation when asked to.
class RecordingService final : public Service {
 public:
  // The log is held by reference, so the test's vector must outlive the registry that owns the
  // service.
  RecordingService(std::string name, std::vector<std::string>& log, bool failing = false)
      : name_(std::move(name)), log_(log), failing_(failing) {}
  std::string name() const override { return name_; }
  Status initialize(App&, const nlohmann::json& config) override {
    // The entry is written before the failure is returned, so a failing service still leaves its
    // line in the log.
    log_.push_back(name_ + "=" + config.dump());
    if (failing_) return fail("no key configured");
    return {};
  }
  void onRunEvent(App&, const RunEvent& event) override {
    // Only UrlsOpened events are logged; all other run events are ignored.
    if (std::holds_alternative<UrlsOpened>(event)) log_.push_back(name_ + " urls");
  }

 private:
  std::string name_;
  std::vector<std::string>& log_;
  bool failing_;
};

App& noApp() { return *reinterpret_cast<App*>(alignof(std::max_align_t)); }  // never dereferenced

TEST(ServiceRegistry, ReRegisteringMovesTheNameToTheEnd) {
  std::vector<std::string> log;
  ServiceRegistry registry;
  registry.add(std::make_unique<RecordingService>("deep-link", log));
  registry.add(std::make_unique<RecordingService>("notification", log));
  registry.add(std::make_unique<RecordingService>("updater", log));
  // Adding deep-link again drops its first slot, leaving notification, updater, deep-link.
  registry.add(std::make_unique<RecordingService>("deep-link", log));
  EXPECT_EQ(registry.names(), (std::vector<std::string>{"notification", "updater", "deep-link"}));
}

TEST(ServiceRegistry, InitialisesInOrderWithSectionsOrNull) {
  std::vector<std::string> log;
  ServiceRegistry registry;
  registry.add(std::make_unique<RecordingService>("deep-link", log));
  registry.add(std::make_unique<RecordingService>("notification", log));
  registry.add(std::make_unique<RecordingService>("updater", log));
  const nlohmann::json plugins = {{"deep-link", {{"desktop", {{"schemes", {"morvelant"}}}}}},
                                  {"updater", {{"pubkey", ""}}}};
  // The lookup returns a reference, so the null fallback lives in the test's scope rather than
  // inside the lambda.
  const nlohmann::json null;
  auto status = registry.initializeAll(noApp(), [&](const std::string& name) -> const nlohmann::json& {
    return plugins.contains(name) ? plugins.at(name) : null;
  });
  ASSERT_TRUE(status.ok()) << status.error();
  // A missing section reaches the service as JSON null, which dumps as null.
  EXPECT_EQ(log, (std::vector<std::string>{R"(deep-link={"desktop":{"schemes":["morvelant"]}})", "notification=null",
                                           R"(updater={"pubkey":""})"}));
  registry.notify(noApp(), UrlsOpened{{"morvelant://x"}});
  // updater, registered last, writes the last line once the event is forwarded.
  EXPECT_EQ(log.back(), "updater urls");
}

TEST(ServiceRegistry, FirstFailureStopsAndNamesTheService) {
  std::vector<std::string> log;
  ServiceRegistry registry;
  registry.add(std::make_unique<RecordingService>("deep-link", log));
  registry.add(std::make_unique<RecordingService>("notification", log, true));
  registry.add(std::make_unique<RecordingService>("updater", log));
  const nlohmann::json null;
  auto status = registry.initializeAll(noApp(), [&](const std::string&) -> const nlohmann::json& { return null; });
  ASSERT_FALSE(status.ok());
  // The error names the failing service and keeps that service's own message.
  EXPECT_NE(status.error().find("notification"), std::string::npos);
  EXPECT_NE(status.error().find("no key configured"), std::string::npos);
  EXPECT_EQ(log.size(), 2u);  // updater never initialised
}

TEST(InvokeKey, TwentyZ85CharactersOfSixteenFreshBytes) {
  // Z85 turns every 4 bytes into 5 characters, so 16 bytes give 20, and the two keys must differ.
  const auto first = generateInvokeKey();
  const auto second = generateInvokeKey();
  ASSERT_TRUE(first.ok() && second.ok());
  EXPECT_EQ(first->size(), 20u);
  EXPECT_NE(*first, *second);
  const auto bytes = z85::decode(*first);
  ASSERT_TRUE(bytes.ok());
  EXPECT_EQ(bytes->size(), 16u);
}

TEST(ConfigThread, BuildsOnAThreadWithAnEightMebibyteStack) {
  std::size_t stack = 0;
  // Reads the builder thread's own stack size through pthread_getattr_np, a GNU extension found on
  // Linux.
  auto built = buildConfigOnThread([&stack]() -> Result<ShellConfig> {
    pthread_attr_t attributes;
    pthread_getattr_np(pthread_self(), &attributes);
    pthread_attr_getstacksize(&attributes, &stack);
    pthread_attr_destroy(&attributes);
    return buildShellConfig();
  });
  ASSERT_TRUE(built.ok());
  // The stack is at least kConfigThreadStack, and the default build yields one window.
  EXPECT_GE(stack, kConfigThreadStack);
  EXPECT_EQ(built->config->windows.size(), 1u);
  EXPECT_EQ(built->package->name, "Morvelant");
}

TEST(ConfigThread, ABuildFailureIsReportedAsStarted) {
  testing::internal::CaptureStderr();
  // A failing build still comes back as an error marked started, and stderr gets the
  // context-creation message together with the cause.
  auto built = buildConfigOnThread([]() -> Result<ShellConfig> { return fail("bad window URL"); });
  const std::string err = testing::internal::GetCapturedStderr();
  ASSERT_FALSE(built.ok());
  EXPECT_TRUE(built.error().started);
  EXPECT_NE(err.find("morvelant context creation"), std::string::npos) << err;
  EXPECT_NE(err.find("bad window URL"), std::string::npos) << err;
}

}  // namespace
}  // namespace mv
