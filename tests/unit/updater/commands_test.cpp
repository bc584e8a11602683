// The page commands driven as the bridge drives them: a CommandCall with the bridge's state, a
// Responder, the web view's HandleTable and a channel whose messages are recorded as page scripts.
#include <gtest/gtest.h>

#include <future>
#include <mutex>

#include "base/thread_pool.h"
#include "bridge/core/bridge_env.h"
#include "tests/unit/updater/test_support.h"
#include "updater/commands.h"
#include "updater/minisign.h"

namespace mv::updater {
namespace {

namespace fs = std::filesystem;
using bridge::Json;

// Records every script the bridge evaluates in the page. Only the script text is inspected, so the
// label argument is ignored. Scripts can arrive from the pool's worker threads, hence the mutex
// around every access.
class RecordingPage final : public bridge::PageSink {
 public:
  void evaluateScript(const std::string&, std::string script) override {
    std::lock_guard lock(mutex_);
    scripts_.push_back(std::move(script));
  }
  // One web view, labelled main, matching the window and web view labels set on each CommandCall.
  std::vector<std::string> webviewLabels() const override { return {"main"}; }
  // The progress events that reached the channel, in order: "Started", "Progress", "Finished".
  std::vector<std::string> events() {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    // Matching is by substring on the serialized event name, so events from every channel id used
    // in a test are merged into one list.
    for (const auto& s : scripts_)
      for (const char* name : {"Started", "Progress", "Finished"})
        if (s.find(std::string("\"event\":\"") + name + "\"") != std::string::npos) out.push_back(name);
    return out;
  }
  std::string all() {
    std::lock_guard lock(mutex_);
    std::string out;
    for (const auto& s : scripts_) out += s + "\n";
    return out;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> scripts_;
};

// ok is false both for an Error reply and for the call helper's own failures, an unknown command
// or a timeout.
struct Reply {
  bool ok;
  Json value;  // the result, or the error string
};

class UpdaterCommands : public ::testing::Test {
 protected:
  // Builds a real update. app holds the installed 1.0.0. The packaging tool bundles a 2.0.0 tree
  // into pkg.tar.gz, signed with a fresh key, and writes pkg.json beside it pointing at the local
  // server. The server then serves that manifest, the package, and /none, which answers 204 with
  // no body.
  void SetUp() override {
    keys = test::makeMinisignKeys(dir.path(), "release");
    fs::create_directories(app / "bin");
    test::writeFile(app / "bin/version", "1.0.0");
    fs::create_directories(dir / "build/Next.app/bin");
    test::writeFile(dir / "build/Next.app/bin/version", "2.0.0");
    const auto out = test::run({HEARTH_PATH, "bundle", "--app-dir", (dir / "build/Next.app").string(), "--out",
                                (dir / "pkg.tar.gz").string(), "--secret-key", keys.secretKey.string(), "--version",
                                "2.0.0", "--url", server.url("/pkg.tar.gz"), "--platform", "linux-x86_64",
                                "--notes", "Better"});
    ASSERT_EQ(out.status, 0) << out.output;
    server.setRoutes({{"/manifest", {{"body", test::readFile(dir / "pkg.json")}}},
                      {"/pkg.tar.gz", {{"body_file", (dir / "pkg.tar.gz").string()}}},
                      {"/none", {{"status", 204}}}});
    makeGroup(keys.pubkeyBase64, "/manifest");
  }

  // Replaces the command group with one around a fresh runtime. The handle table lives in env and
  // survives across calls. Installs go to app, passed as the context's last field, and the
  // elevation command is /bin/false, which always exits with failure. Insecure transport is
  // enabled because the test server speaks plain http. context.http is set after construction so
  // that it points at the engine this same runtime owns.
  void makeGroup(const std::string& pubkey, const std::string& endpoint) {
    auto runtime = std::make_shared<UpdaterRuntime>(UpdaterRuntime{
        {}, {*SemVer::parse("1.0.0"), fs::path("/nonexistent/bin/app"), {}, nullptr, buildPlatform(), app},
        std::make_unique<HttpEngine>(), std::make_unique<PkexecElevation>("/bin/false")});
    runtime->config.endpoints.push_back(*Url::parse(server.url(endpoint)));
    runtime->config.pubkey = pubkey;
    runtime->config.dangerousInsecureTransportProtocol = true;
    runtime->context.http = runtime->http.get();
    group = std::make_unique<bridge::CommandGroup>(updaterCommands(runtime));
  }

  // Builds the CommandCall the bridge would send for plugin:updater|<command> from the main web
  // view, runs the handler and waits up to 30 seconds for the Responder. Handlers can reply from a
  // pool worker after they return, so completion is marked by the future, not by the handler
  // returning. The reply is parsed as JSON, so error texts come back as JSON strings.
  Reply call(const std::string& command, Json args) {
    bridge::CommandCall c;
    c.command = "plugin:updater|" + command;
    c.group = "updater";
    c.name = command;
    c.body = std::move(args);
    c.windowLabel = "main";
    c.webviewLabel = "main";
    c.env = &env;
    // Shared ownership keeps the promise alive if the Responder fires after a timeout has already
    // made this function return.
    auto promise = std::make_shared<std::promise<bridge::CommandReply>>();
    bridge::Responder responder([promise](bridge::CommandReply reply) { promise->set_value(std::move(reply)); });
    const auto* entry = group->find(command);
    if (!entry) return {false, "no such command"};
    entry->handler(c, responder);
    auto future = promise->get_future();
    if (future.wait_for(std::chrono::seconds(30)) != std::future_status::ready) return {false, "timed out"};
    auto reply = future.get();
    return {reply.kind != bridge::CommandReply::Kind::Error, Json::parse(reply.json)};
  }

  // The server logs headers as [name, value] pairs in arrival order. Names are compared exactly,
  // with no case folding.
  std::vector<std::string> headerValues(const nlohmann::json& request, const std::string& name) {
    std::vector<std::string> out;
    for (const auto& pair : request["headers"])
      if (pair[0] == name) out.push_back(pair[1]);
    return out;
  }

  // Counts the resources stored for the main web view. Tests compare it before and after to see
  // which replies added a handle.
  std::size_t storedHandles() { return env.handles().webview("main")->size(); }

  test::TempDir dir;
  fs::path app = dir / "App";
  test::UpdateServer server{dir.path()};
  test::MinisignKeys keys;
  ThreadPool pool{2, "test-worker"};
  std::shared_ptr<RecordingPage> page = std::make_shared<RecordingPage>();
  // Tasks the bridge schedules run on pool. pool is declared before env, so it is built first and
  // destroyed after env.
  bridge::BridgeEnv env{bridge::BridgeSetup{"key", page, [this](std::function<void()> t) { pool.submit(std::move(t)); }, {}, {}}};
  std::unique_ptr<bridge::CommandGroup> group;
};

// The reply keys must come out in this order, so the result is an ordered object. date is null
// because the bundle was made without --pub-date.
TEST_F(UpdaterCommands, CheckRepliesInKeyOrderAndStoresTheHandle) {
  auto r = call("check", Json::object());
  ASSERT_TRUE(r.ok) << r.value;
  std::vector<std::string> keysInOrder;
  for (const auto& [k, v] : r.value.items()) keysInOrder.push_back(k);
  EXPECT_EQ(keysInOrder, (std::vector<std::string>{"rid", "currentVersion", "version", "date", "body", "rawJson"}));
  EXPECT_EQ(r.value["currentVersion"], "1.0.0");
  EXPECT_EQ(r.value["version"], "2.0.0");
  EXPECT_TRUE(r.value["date"].is_null());
  EXPECT_EQ(r.value["body"], "Better");
  EXPECT_EQ(r.value["rawJson"].dump(), Json::parse(test::readFile(dir / "pkg.json")).dump());
  EXPECT_TRUE(env.handles().webview("main")->contains(r.value["rid"].get<std::uint32_t>()));

  // The 204 reply gives null and stores nothing, which leaves only the first check's handle.
  makeGroup(keys.pubkeyBase64, "/none");
  auto none = call("check", Json::object());
  ASSERT_TRUE(none.ok);
  EXPECT_TRUE(none.value.is_null());
  EXPECT_EQ(storedHandles(), 1u);
}

// Bad proxy and header arguments are rejected before anything is sent, as the empty request log
// confirms.
TEST_F(UpdaterCommands, ArgumentChecks) {
  struct Case {
    const char* what;
    Json args;
    std::string error;
  };
  const Case cases[] = {
      {"proxy not absolute", {{"proxy", "not a url"}}, "invalid URL"},
      {"header name", {{"headers", Json::array({Json::array({"Bad Name", "x"})})}}, "invalid HTTP header name"},
      {"header value", {{"headers", Json::array({Json::array({"X-Ok", "line\nbreak"})})}}, "failed to parse header value"},
  };
  for (const auto& c : cases) {
    auto r = call("check", c.args);
    ASSERT_FALSE(r.ok) << c.what;
    EXPECT_EQ(r.value, c.error) << c.what;
  }
  EXPECT_TRUE(server.requests().empty());
  // A tab is allowed inside a header value, while a newline is not.
  EXPECT_TRUE(checkHeaderPair("X-Tab", "a\tb").ok());
  auto wrongType = call("check", {{"timeout", "soon"}});
  ASSERT_FALSE(wrongType.ok);
  EXPECT_NE(wrongType.value.get<std::string>().find("timeout"), std::string::npos) << wrongType.value;
}

// On check, a repeated header name keeps only its last value, so only stable arrives. On download,
// every pair is sent in order.
TEST_F(UpdaterCommands, HeaderPairsOnceOnCheckAllOnDownload) {
  const Json pairs = Json::array({Json::array({"X-Channel", "beta"}), Json::array({"X-Channel", "stable"})});
  auto r = call("check", {{"headers", pairs}});
  ASSERT_TRUE(r.ok) << r.value;
  EXPECT_EQ(headerValues(server.requests().back(), "X-Channel"), (std::vector<std::string>{"stable"}));
  // __CHANNEL__:7 names the page channel that receives the progress events, which reach
  // RecordingPage as scripts.
  auto d = call("download", {{"rid", r.value["rid"]}, {"onEvent", "__CHANNEL__:7"}, {"headers", pairs}});
  ASSERT_TRUE(d.ok) << d.value;
  EXPECT_EQ(headerValues(server.requests().back(), "X-Channel"), (std::vector<std::string>{"beta", "stable"}));
  // The check's headers are not carried into a download that brings its own, nor dropped without.
  auto plain = call("download", {{"rid", r.value["rid"]}, {"onEvent", "__CHANNEL__:8"}});
  ASSERT_TRUE(plain.ok);
  EXPECT_EQ(headerValues(server.requests().back(), "X-Channel"), (std::vector<std::string>{"stable"}));
}

// download replies with a new resource id for the verified bytes. install consumes that bytes
// handle but keeps the update handle.
TEST_F(UpdaterCommands, DownloadThenInstall) {
  auto r = call("check", Json::object());
  ASSERT_TRUE(r.ok);
  const auto updateRid = r.value["rid"];
  auto d = call("download", {{"rid", updateRid}, {"onEvent", "__CHANNEL__:3"}});
  ASSERT_TRUE(d.ok) << d.value;
  const auto events = page->events();
  ASSERT_GE(events.size(), 3u);
  EXPECT_EQ(events.front(), "Started");
  EXPECT_EQ(events.back(), "Finished");

  // A DownloadedPackage is not an UpdateHandle.
  auto wrongKind = call("download", {{"rid", d.value}, {"onEvent", "__CHANNEL__:4"}});
  ASSERT_FALSE(wrongKind.ok);
  EXPECT_EQ(wrongKind.value, "The resource id " + std::to_string(d.value.get<std::uint32_t>()) + " is invalid.");

  // A bytesRid that is not stored fails before anything is written, and the app keeps 1.0.0.
  auto stale = call("install", {{"updateRid", updateRid}, {"bytesRid", 12345}});
  ASSERT_FALSE(stale.ok);
  EXPECT_EQ(stale.value, "The resource id 12345 is invalid.");
  EXPECT_EQ(test::readFile(app / "bin/version"), "1.0.0");

  auto installed = call("install", {{"updateRid", updateRid}, {"bytesRid", d.value}});
  ASSERT_TRUE(installed.ok) << installed.value;
  EXPECT_TRUE(installed.value.is_null());
  EXPECT_EQ(test::readFile(app / "bin/version"), "2.0.0");
  EXPECT_FALSE(env.handles().webview("main")->contains(d.value.get<std::uint32_t>()));
  EXPECT_TRUE(env.handles().webview("main")->contains(updateRid.get<std::uint32_t>()));
}

// before is taken after the first check, so any handle that a failing download stored would show
// up as an extra count.
TEST_F(UpdaterCommands, DownloadFailuresStoreNothing) {
  auto r = call("check", Json::object());
  ASSERT_TRUE(r.ok);
  const std::size_t before = storedHandles();

  // A timeout of 1 in the arguments ends the transfer before it completes. Only the words timed
  // out are matched in the error.
  auto timedOut = call("download", {{"rid", r.value["rid"]}, {"onEvent", "__CHANNEL__:1"}, {"timeout", 1}});
  ASSERT_FALSE(timedOut.ok);
  EXPECT_NE(timedOut.value.get<std::string>().find("timed out"), std::string::npos) << timedOut.value;

  // The shipped configuration: an empty key fails after Finished.
  makeGroup("", "/manifest");
  auto shipped = call("check", Json::object());
  ASSERT_TRUE(shipped.ok);
  auto d = call("download_and_install", {{"rid", shipped.value["rid"]}, {"onEvent", "__CHANNEL__:2"}});
  ASSERT_FALSE(d.ok);
  EXPECT_EQ(d.value, kMinisignEncodingError);
  EXPECT_EQ(page->events().back(), "Finished");
  EXPECT_EQ(storedHandles(), before + 1);  // only the second check's handle
  EXPECT_EQ(test::readFile(app / "bin/version"), "1.0.0");
}

// allowDowngrades only relaxes the check to an inequality test. 2.0.0 over 1.0.0 is offered either
// way, so the flow is the same as a plain check.
TEST_F(UpdaterCommands, DownloadAndInstallStreamsEventsAndInstalls) {
  auto r = call("check", {{"allowDowngrades", true}});
  ASSERT_TRUE(r.ok);
  auto d = call("download_and_install", {{"rid", r.value["rid"]}, {"onEvent", "__CHANNEL__:9"}});
  ASSERT_TRUE(d.ok) << d.value;
  EXPECT_TRUE(d.value.is_null());
  EXPECT_EQ(test::readFile(app / "bin/version"), "2.0.0");
  const auto events = page->events();
  EXPECT_EQ(events.front(), "Started");
  EXPECT_EQ(events.back(), "Finished");
  EXPECT_EQ(storedHandles(), 1u);  // the bytes are never stored
}

}  // namespace
}  // namespace mv::updater
