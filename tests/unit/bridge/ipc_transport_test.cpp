/*
 * Tests the two ways a page calls native commands. readSchemeRequest turns a custom-scheme request
 * into a CommandCall from its URL path and headers, checking them in a fixed order, and
 * parseMessage does the same for a script message. dispatchCommand then checks the invoke key,
 * access and command lookup, and runs sync handlers at once and async ones through the spawn hook.
 * handleSchemeRequest and handleScriptMessage carry the reply back as an HTTP-style response or as
 * an evaluated script. The Dispatch fixture replaces thread spawning and main-thread posting with
 * task lists that it runs by hand, so every step happens in a fixed order.
 */
#include <gtest/gtest.h>

#include "bridge/core/bridge_env.h"
#include "bridge/core/dispatcher.h"
#include "bridge/core/ipc_handlers.h"
#include "bridge/core/ipc_request.h"
#include "fake_page.h"

namespace mv::bridge {
namespace {

// Builds a valid call: the command is percent-encoded in the URL path, the body is read as JSON
// because of its content type, and the callback and error ids come from headers.
platform::SchemeRequest request(std::string body = "{\"a\":1}") {
  platform::SchemeRequest r;
  r.webViewLabel = "main";
  r.method = "POST";
  r.url = "ipc://localhost/plugin%3Ademo%7Cecho";
  r.headers = {{"Content-Type", "application/json"},
               {"Hearth-Invoke-Key", "Zk8-q"},
               {"Origin", "hearth://localhost"},
               {"Hearth-Callback", "11"},
               {"Hearth-Error", "12"}};
  r.body.assign(body.begin(), body.end());
  return r;
}

// Removes every header with that name and then adds the given value, so passing nullopt leaves the
// header missing.
void setHeader(platform::SchemeRequest& r, const std::string& name, std::optional<std::string> value) {
  std::erase_if(r.headers, [&](const auto& h) { return h.first == name; });
  if (value) r.headers.emplace_back(name, *value);
}

TEST(ReadSchemeRequest, ReadsACall) {
  auto call = readSchemeRequest(request());
  ASSERT_TRUE(call) << call.error();
  EXPECT_EQ(call->command, "plugin:demo|echo");
  EXPECT_EQ(call->callback, 11u);
  EXPECT_EQ(call->error, 12u);
  // The call's url is taken from the Origin header, not from the request URL.
  EXPECT_EQ(call->url, "hearth://localhost");
  EXPECT_EQ(std::get<Json>(call->body), Json::parse("{\"a\":1}"));
  // A lookup by the lowercase name finds the header that was sent in mixed case.
  EXPECT_EQ(*call->headers.find("hearth-callback"), "11");

  auto empty = readSchemeRequest(request(""));
  ASSERT_TRUE(empty);
  // An empty JSON body reads as an empty object, not as a parse error.
  EXPECT_EQ(std::get<Json>(empty->body), Json::object());

  auto raw = request("\x01\x02");
  setHeader(raw, "Content-Type", std::nullopt);  // default: bytes
  auto bytes = readSchemeRequest(raw);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(std::get<Bytes>(bytes->body), (Bytes{1, 2}));

  auto odd = request();
  // Percent-decoding turns an invalid UTF-8 byte into U+FFFD, and the query and fragment are left
  // out of the command.
  odd.url = "ipc://localhost/plugin%3Ademo%7C%FFx?q#f";
  EXPECT_EQ(readSchemeRequest(odd)->command, "plugin:demo|\xEF\xBF\xBDx");
}

TEST(ReadSchemeRequest, FailuresInOrder) {
  struct Case {
    const char* header;
    std::optional<std::string> value;
    const char* text;
  } cases[] = {
      {"Content-Type", "nonsense", "unknown content type"},
      {"Hearth-Invoke-Key", std::nullopt, "missing Hearth-Invoke-Key header"},
      {"Hearth-Invoke-Key", "k\xff", "Hearth invoke key header value must be a string"},
      {"Origin", std::nullopt, "missing Origin header"},
      {"Origin", "o\x01", "Origin header value must be a string"},
      {"Origin", "not a url", "Origin header is not a valid URL"},
      {"Hearth-Callback", std::nullopt, "missing Hearth-Callback header"},
      {"Hearth-Callback", "\xff", "Hearth callback header value must be a string"},
      {"Hearth-Callback", "-1", "Hearth callback header value must be a numeric string"},
      {"Hearth-Callback", "4294967296", "Hearth callback header value must be a numeric string"},
      {"Hearth-Error", std::nullopt, "missing Hearth-Error header"},
      {"Hearth-Error", "1.5", "Hearth error header value must be a numeric string"},
      {"Content-Type", "text/html; charset=utf-8", "content type text/html is not implemented"},
  };
  // Each case changes one header of an otherwise valid request, so the error shows which check
  // that header fails. Numeric ids must be non-negative whole numbers within u32, so -1,
  // 4294967296 and 1.5 all fail, and parameters after `;` are left out of the reported content
  // type.
  for (const auto& c : cases) {
    auto r = request();
    setHeader(r, c.header, c.value);
    auto call = readSchemeRequest(r);
    ASSERT_FALSE(call) << c.text;
    EXPECT_EQ(call.error(), c.text);
  }
  // Earlier checks win: no key and no callback reports the key.
  auto r = request();
  setHeader(r, "Hearth-Invoke-Key", std::nullopt);
  setHeader(r, "Hearth-Callback", std::nullopt);
  EXPECT_EQ(readSchemeRequest(r).error(), "missing Hearth-Invoke-Key header");

  auto bad = readSchemeRequest(request("{oops"));
  ASSERT_FALSE(bad);
  // A JSON content type with a malformed body fails with the JSON parser's own message.
  EXPECT_TRUE(bad.error().starts_with("parse error at line 1")) << bad.error();
}

TEST(ParseMessage, ReadsACallAndReportsBadOnes) {
  // Header names in the options are lowercased into the call's headers, and the second argument
  // becomes the call's url.
  auto call = parseMessage(
      R"({"cmd":"plugin:a|b","callback":1,"error":2,"payload":[1,2],"options":{"headers":{"X-A":"y"},"customProtocolIpcBlocked":true},"__HEARTH_INVOKE_KEY__":"key"})",
      "https://page.example/x");
  ASSERT_TRUE(call) << call.error();
  EXPECT_EQ(call->command, "plugin:a|b");
  EXPECT_EQ(call->url, "https://page.example/x");
  EXPECT_EQ(*call->headers.find("x-a"), "y");
  EXPECT_EQ(std::get<Json>(call->body), Json::array({1, 2}));
  EXPECT_EQ(call->invokeKey, "key");

  // These are refused: empty text, a value that is not an object, a missing cmd, a negative
  // callback, a missing invoke key, and a header value that is not a string.
  for (const char* bad : {"", "[]", R"({"callback":1,"error":2,"payload":null,"__HEARTH_INVOKE_KEY__":"k"})",
                          R"({"cmd":"x","callback":-1,"error":2,"payload":null,"__HEARTH_INVOKE_KEY__":"k"})",
                          R"({"cmd":"x","callback":1,"error":2,"payload":null})",
                          R"({"cmd":"x","callback":1,"error":2,"payload":null,"options":{"headers":{"a":1}},"__HEARTH_INVOKE_KEY__":"k"})"})
    EXPECT_FALSE(parseMessage(bad, "")) << bad;
}

// Spawned tasks and main-thread posts are queued instead of run, onMainThread reports the onMain
// flag, allow accepts only urls on the local scheme, and notices collects the diagnostic lines.
class Dispatch : public ::testing::Test {
 protected:
  std::shared_ptr<testing::FakePage> page = std::make_shared<testing::FakePage>();
  std::vector<std::string> notices;
  std::vector<std::function<void()>> workerTasks;
  std::vector<std::function<void()>> mainTasks;
  bool onMain = true;
  BridgeEnv env{{.invokeKey = "Zk8-q",
                 .page = page,
                 .spawn = [this](std::function<void()> t) { workerTasks.push_back(std::move(t)); },
                 .allow = [](const CommandCall& c) { return c.url.starts_with("hearth://"); },
                 .postToMain = [this](std::function<void()> t) { mainTasks.push_back(std::move(t)); },
                 .onMainThread = [this] { return onMain; },
                 .notice = [this](std::string_view l) { notices.emplace_back(l); }}};
  // Records the body the echo handler received, so a test can check what reached the handler.
  Json seen;

  void SetUp() override {
    env.commands().add(CommandGroup("demo")
                           .sync("echo", ValueHandler([this](const CommandCall& c) -> Result<Json> {
                             seen = std::get<Json>(c.body);
                             return std::get<Json>(c.body);
                           }))
                           .async("later", ValueHandler([](const CommandCall&) -> Result<Json> { return Json("done"); }))
                           .sync("throws", ValueHandler([](const CommandCall&) -> Result<Json> {
                             // Reading a key of JSON null throws; the dispatch tests below expect
                             // this to become an error reply and a notice.
                             return Json(nullptr).at("missing");  // throws
                           }))
                           .async("throws_later", ValueHandler([](const CommandCall&) -> Result<Json> {
                             return Json::parse("{");  // throws
                           })));
  }
  // Dispatches the call and then runs the queued worker tasks once, so async replies arrive before
  // it returns; main-thread posts stay queued.
  std::optional<CommandReply> run(CommandCall call) {
    std::optional<CommandReply> out;
    dispatchCommand(env, std::move(call), Responder([&](CommandReply r) { out = std::move(r); }));
    for (auto& t : std::exchange(workerTasks, {})) t();
    return out;
  }
  // Builds a call with the right invoke key, coming from a local-scheme url in the main web view,
  // which the allow hook accepts.
  CommandCall local(std::string command) {
    CommandCall c;
    c.command = std::move(command);
    c.invokeKey = "Zk8-q";
    c.url = "hearth://localhost/index.html";
    c.webviewLabel = c.windowLabel = "main";
    return c;
  }
};

TEST_F(Dispatch, RefusalsAndNotFoundTexts) {
  struct Case {
    const char* command;
    const char* url;
    const char* reply;
  } cases[] = {
      {"plugin:updater|check", "https://app.morvelant.de/", "\"Command plugin:updater|check not allowed by ACL\""},
      {"plugin:demo|missing", "hearth://localhost/", "\"Command missing not found\""},
      {"plugin:nogroup|x", "hearth://localhost/", "\"Command x not found\""},
      {"app_command", "https://app.morvelant.de/", "\"Command app_command not found\""},
  };
  // The access check applies to plugin commands before lookup, so an unregistered plugin command
  // from a remote url is refused by ACL, while a non-plugin command from the same url is reported
  // as not found; every not-found text uses the short name.
  for (const auto& c : cases) {
    auto call = local(c.command);
    call.url = c.url;
    auto reply = run(call);
    ASSERT_TRUE(reply) << c.command;
    EXPECT_EQ(reply->kind, CommandReply::Kind::Error);
    EXPECT_EQ(reply->json, c.reply);
  }
}

TEST_F(Dispatch, WrongInvokeKeyGetsNoReplyAndOneNoticeNamingNoKey) {
  auto call = local("plugin:demo|echo");
  call.invokeKey = "guess";
  // A wrong key gets no reply at all, and the single notice contains neither the key that was sent
  // nor the expected one.
  EXPECT_FALSE(run(call));
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].find("guess"), std::string::npos);
  EXPECT_EQ(notices[0].find("Zk8-q"), std::string::npos);
}

TEST_F(Dispatch, SyncRunsAtOnceAsyncOnTheWorkers) {
  auto call = local("plugin:demo|echo");
  call.body = Json::object();
  std::optional<CommandReply> out;
  // A sync handler answers inside dispatchCommand, before it returns.
  dispatchCommand(env, call, Responder([&](CommandReply r) { out = std::move(r); }));
  ASSERT_TRUE(out);
  EXPECT_EQ(out->json, "{}");

  out.reset();
  dispatchCommand(env, local("plugin:demo|later"), Responder([&](CommandReply r) { out = std::move(r); }));
  // The async handler is only queued on the spawn hook, and nothing answers until that task runs.
  EXPECT_FALSE(out);
  ASSERT_EQ(workerTasks.size(), 1u);
  workerTasks[0]();
  EXPECT_EQ(out->json, "\"done\"");
}

TEST_F(Dispatch, ThrowingHandlerFailsTheCallNotTheProcess) {
  for (const char* command : {"plugin:demo|throws", "plugin:demo|throws_later"}) {
    notices.clear();
    auto reply = run(local(command));
    ASSERT_TRUE(reply) << command;
    EXPECT_EQ(reply->kind, CommandReply::Kind::Error) << command;
    ASSERT_EQ(notices.size(), 1u) << command;
    // The sync and the async throwing handler each produce one error reply and one notice that
    // names the full command.
    EXPECT_NE(notices[0].find(command), std::string::npos);
  }
}

TEST_F(Dispatch, SchemeHandlerAnswers) {
  // Feeds a request to the scheme handler with a sink that captures the response, then runs the
  // queued worker tasks before the main-thread posts, because an async reply made off the main
  // thread is itself posted to the main thread.
  auto answer = [&](platform::SchemeRequest r) {
    struct Sink : platform::SchemeResponder::Sink {
      std::optional<platform::SchemeResponse>* out;
      void finish(platform::SchemeResponse response) override { *out = std::move(response); }
    };
    std::optional<platform::SchemeResponse> out;
    auto sink = std::make_shared<Sink>();
    sink->out = &out;
    // The predicate decides which web view labels exist; here only main does.
    handleSchemeRequest(env, [](const std::string& l) { return l == "main"; }, std::move(r),
                        platform::SchemeResponder(sink));
    for (auto& t : std::exchange(workerTasks, {})) t();
    for (auto& t : std::exchange(mainTasks, {})) t();
    return out;
  };
  auto header = [](const platform::SchemeResponse& r, std::string_view name) -> std::optional<std::string> {
    for (const auto& [k, v] : r.headers)
      if (k == name) return v;
    return std::nullopt;
  };
  auto text = [](const platform::SchemeResponse& r) { return std::string(r.body.begin(), r.body.end()); };

  auto ok = answer(request(""));
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->status, 200);
  EXPECT_EQ(header(*ok, "Hearth-Response"), "ok");
  EXPECT_EQ(header(*ok, "Content-Type"), "application/json");
  EXPECT_EQ(header(*ok, "Access-Control-Allow-Origin"), "*");
  EXPECT_EQ(header(*ok, "Access-Control-Expose-Headers"), "Hearth-Response");
  // An empty body reaches the handler as an empty object.
  EXPECT_EQ(seen, Json::object());

  auto get = request();
  get.method = "GET";
  auto refused = answer(get);
  EXPECT_EQ(refused->status, 405);
  EXPECT_EQ(text(*refused), "only POST and OPTIONS are allowed");

  auto pre = request();
  pre.method = "OPTIONS";
  auto preflight = answer(pre);
  EXPECT_EQ(preflight->status, 200);
  EXPECT_EQ(header(*preflight, "Access-Control-Allow-Headers"), "*");
  // The preflight answer allows any header and carries no content type.
  EXPECT_FALSE(header(*preflight, "Content-Type"));

  auto noCallback = request();
  setHeader(noCallback, "Hearth-Callback", std::nullopt);
  auto missing = answer(noCallback);
  // A request-reading error answers 500 with plain text and without the reply-kind header.
  EXPECT_EQ(missing->status, 500);
  EXPECT_EQ(text(*missing), "missing Hearth-Callback header");
  EXPECT_FALSE(header(*missing, "Hearth-Response"));
  EXPECT_EQ(header(*missing, "Content-Type"), "text/plain");

  auto stranger = request();
  stranger.webViewLabel = "ghost";
  // An unknown web view label gets its own failure text.
  EXPECT_EQ(text(*answer(stranger)), "failed to acquire webview reference");

  // An asynchronous reply off the main thread reaches the scheme through the main thread.
  onMain = false;
  auto later = request();
  later.url = "ipc://localhost/plugin%3Ademo%7Clater";
  auto posted = answer(later);
  // The reply arrives only after the main-thread task runs, which answer() does last.
  EXPECT_EQ(text(*posted), "\"done\"");
}

TEST_F(Dispatch, MessageTransportRepliesByScript) {
  // A script message carries the command, callback, error and invoke key inside its JSON body
  // instead of in headers.
  platform::ScriptMessage m{"main",
                            R"({"cmd":"plugin:demo|echo","callback":3,"error":4,"payload":{"v":1},"options":null,"__HEARTH_INVOKE_KEY__":"Zk8-q"})",
                            "hearth://localhost/x.html"};
  handleScriptMessage(env, m);
  auto scripts = page->take();
  ASSERT_EQ(scripts.size(), 1u);
  // A successful reply calls callback id 3 with the returned value.
  EXPECT_EQ(scripts[0].second, "window.__HEARTH__.runCallback(3, {\"v\":1})");

  m.body = "{broken";
  handleScriptMessage(env, m);
  scripts = page->take();
  ASSERT_EQ(scripts.size(), 1u);
  // An unparsable message has no callback to answer, so the error is written to the page console
  // instead.
  EXPECT_TRUE(scripts[0].second.starts_with("console.error(\"parse error")) << scripts[0].second;

  m.body.reset();
  // A message without a body evaluates nothing.
  handleScriptMessage(env, m);
  EXPECT_TRUE(page->take().empty());
}

}  // namespace
}  // namespace mv::bridge
