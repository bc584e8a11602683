/*
 * Tests event delivery between native code and pages. It covers which emit filters reach which
 * listener scopes, the JSON form of targets, the event name rule, and the event command group
 * driven through the dispatcher. Page listeners added with listen get ids from one counter that
 * starts at zero, and each emit evaluates one script that calls the page's listener function with
 * the ids of the matching listeners. Native listeners on an EventBus are checked too: listeners
 * added and emits made during an emission take effect only after it finishes.
 */
#include "bridge/core/events.h"

#include <gtest/gtest.h>

#include "bridge/core/bridge_env.h"
#include "bridge/core/core_groups.h"
#include "bridge/core/dispatcher.h"
#include "fake_page.h"

namespace mv::bridge {
namespace {

using K = EmitTarget::Kind;

// Rows are filters and columns are the listener scopes above. An `any` listener hears every
// filter, and a toWindow filter reaches both the Window and WebviewWindow scopes of its label but
// not the plain Webview scope.
TEST(EmitFilter, WhoHearsWhat) {
  const EmitTarget scopes[] = {EmitTarget::any(), EmitTarget::app(), EmitTarget::window("main"),
                               EmitTarget::webview("main"), EmitTarget::webviewWindow("main"),
                               EmitTarget::window("other")};
  struct Case {
    const char* name;
    EmitFilter filter;
    std::vector<bool> hears;  // per scope above
  } cases[] = {
      {"everyone", EmitFilter::everyone(), {true, true, true, true, true, true}},
      {"Any", EmitFilter::to(EmitTarget::any()), {true, true, true, true, true, true}},
      {"AnyLabel main", EmitFilter::to(EmitTarget::anyLabel("main")), {true, false, true, true, true, false}},
      {"App", EmitFilter::to(EmitTarget::app()), {true, true, false, false, false, false}},
      {"Window main", EmitFilter::to(EmitTarget::window("main")), {true, false, true, false, false, false}},
      {"Webview main", EmitFilter::to(EmitTarget::webview("main")), {true, false, false, true, false, false}},
      {"WebviewWindow main", EmitFilter::to(EmitTarget::webviewWindow("main")), {true, false, false, false, true, false}},
      {"window feed main", EmitFilter::toWindow("main"), {true, false, true, false, true, false}},
  };
  for (const auto& c : cases)
    for (std::size_t i = 0; i < std::size(scopes); ++i)
      EXPECT_EQ(c.filter.reaches(scopes[i]), c.hears[i]) << c.name << " scope " << i;
}

TEST(EmitTarget, JsonForms) {
  // Each valid form must round-trip to exactly the same text, so toJson writes kind first and then
  // label.
  for (const char* text : {R"({"kind":"Any"})", R"({"kind":"AnyLabel","label":"main"})", R"({"kind":"App"})",
                           R"({"kind":"Window","label":"w"})", R"({"kind":"Webview","label":"v"})",
                           R"({"kind":"WebviewWindow","label":"x"})"}) {
    auto parsed = EmitTarget::fromJson(Json::parse(text));
    ASSERT_TRUE(parsed) << text;
    EXPECT_EQ(parsed->toJson().dump(), text);
  }
  // A label-carrying kind without its label, an unknown kind and a value that is not an object are
  // all rejected.
  EXPECT_FALSE(EmitTarget::fromJson(Json::parse(R"({"kind":"Window"})")));
  EXPECT_FALSE(EmitTarget::fromJson(Json::parse(R"({"kind":"Nobody"})")));
  EXPECT_FALSE(EmitTarget::fromJson(Json("Any")));
}

TEST(EventName, Rule) {
  // Letters and digits from any script count as alphanumeric, while spaces, dots, asterisks, emoji
  // and invalid UTF-8 do not.
  for (const char* ok : {"", "a", "hearth://resize", "deep-link://new-url", "a_b:c/d-e", "Größe", "事件٣"})
    EXPECT_TRUE(isValidEventName(ok)) << ok;
  for (const char* bad : {"has space", "a.b", "a*", "emoji😀", "\xff"}) EXPECT_FALSE(isValidEventName(bad)) << bad;
}

class EventCommands : public ::testing::Test {
 protected:
  std::shared_ptr<testing::FakePage> page = std::make_shared<testing::FakePage>();
  // allow accepts every call, so these tests exercise argument handling rather than access checks.
  BridgeEnv env{{.invokeKey = "key", .page = page, .allow = [](const CommandCall&) { return true; }}};
  void SetUp() override { env.commands().add(eventCommandGroup()); }

  CommandReply call(const std::string& command, Json args) {
    CommandCall c;
    c.command = "plugin:event|" + command;
    c.invokeKey = "key";
    c.webviewLabel = c.windowLabel = "main";
    c.body = std::move(args);
    std::optional<CommandReply> out;
    dispatchCommand(env, c, Responder([&](CommandReply r) { out = std::move(r); }));
    return *out;
  }
  // The reply's JSON text is the new listener id, which is parsed here as a number.
  EventId listen(const std::string& event, Json target) {
    auto reply = call("listen", {{"event", event}, {"target", target}, {"handler", 5}});
    EXPECT_EQ(reply.kind, CommandReply::Kind::JsonText) << reply.json;
    return static_cast<EventId>(std::stoul(reply.json));
  }
  // The ids in the single delivery script evaluated since the last take, or nullopt when none.
  std::optional<std::string> delivered() {
    auto scripts = page->take();
    if (scripts.empty()) return std::nullopt;
    EXPECT_EQ(scripts.size(), 1u);
    const auto& s = scripts.back().second;
    // A delivery script ends with the id array followed by `) })()`, so the ids are the text
    // between the last `}, ` and that suffix, for example `[0,1,2]`.
    auto end = s.rfind(") })()");
    auto start = s.rfind("}, ", end);
    return s.substr(start + 3, end - start - 3);
  }
};

TEST_F(EventCommands, IdsStartAtZeroAndDeliveryFollowsTheTarget) {
  // Ids come from a single counter shared across events and targets, and it starts at 0.
  EXPECT_EQ(listen("ping", {{"kind", "Window"}, {"label", "main"}}), 0u);
  EXPECT_EQ(listen("ping", {{"kind", "Any"}}), 1u);
  EXPECT_EQ(listen("ping", {{"kind", "Webview"}, {"label", "main"}}), 2u);
  auto registration = page->take();
  ASSERT_EQ(registration.size(), 3u);
  // Each listen evaluates one registration script in the page, so three listens leave three
  // scripts.
  EXPECT_NE(registration[0].second.find("{ value: listener, configurable: true }"), std::string::npos);

  struct Case {
    Json target;
    const char* ids;
  } cases[] = {
      {{{"kind", "AnyLabel"}, {"label", "main"}}, "[0,1,2]"},
      {{{"kind", "Webview"}, {"label", "main"}}, "[1,2]"},
      {{{"kind", "Window"}, {"label", "main"}}, "[0,1]"},
      {{{"kind", "App"}}, "[1]"},
      {{{"kind", "Any"}}, "[0,1,2]"},
  };
  // Each emit_to replies with JSON null and evaluates one script; a Webview target skips the
  // Window listener, and an App target reaches only the Any listener.
  for (const auto& c : cases) {
    auto reply = call("emit_to", {{"target", c.target}, {"event", "ping"}, {"payload", {{"n", 1}}}});
    EXPECT_EQ(reply.json, "null");
    EXPECT_EQ(delivered(), c.ids) << c.target.dump();
  }
  call("emit", {{"event", "ping"}});
  auto all = page->take();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].second,
            "(function () { const fn = window['__internal_unstable_listeners_function_id__']; fn && fn({event: "
            "'ping', payload: null}, [0,1,2]) })()");
}

TEST_F(EventCommands, UnlistenKeepsDeliveringWhileAnotherListenerRemains) {
  auto a = listen("tick", {{"kind", "Any"}});
  auto b = listen("tick", {{"kind", "Any"}});
  page->take();
  // Removing one of two listeners for an event leaves the other one receiving it; removing the
  // last one means an emit evaluates no delivery script at all.
  call("unlisten", {{"event", "tick"}, {"eventId", a}});
  call("emit", {{"event", "tick"}});
  EXPECT_EQ(delivered(), "[" + std::to_string(b) + "]");
  call("unlisten", {{"event", "tick"}, {"eventId", b}});
  call("emit", {{"event", "tick"}});
  EXPECT_EQ(delivered(), std::nullopt);
}

TEST_F(EventCommands, BadNamesAndArguments) {
  auto reply = call("listen", {{"event", "has space"}, {"target", {{"kind", "Any"}}}, {"handler", 1}});
  EXPECT_EQ(reply.json,
            Json("invalid args `event` for command `listen`: Event name must include only alphanumeric characters, "
                 "`-`, `/`, `:` and `_`.")
                .dump());
  // The rejected listen evaluates no registration script.
  EXPECT_TRUE(page->take().empty());
  reply = call("emit", {{"event", 5}});
  EXPECT_EQ(reply.json, Json("invalid args `event` for command `emit`: invalid type: integer `5`, expected a string").dump());
  // A name that uses every permitted punctuation mark together with a digit passes.
  EXPECT_EQ(listen("a:b/c-d_e9", {{"kind", "Any"}}), 0u);
}

// An Any-scoped listener does not count as a page listener for a window; only a WebviewWindow
// listener with that label does.
TEST_F(EventCommands, HasPageListenerCountsOnlyWindowScopes) {
  listen("hearth://close-requested", {{"kind", "Any"}});
  EXPECT_FALSE(env.events().hasPageListener("hearth://close-requested", "main"));
  listen("hearth://close-requested", {{"kind", "WebviewWindow"}, {"label", "main"}});
  EXPECT_TRUE(env.events().hasPageListener("hearth://close-requested", "main"));
  EXPECT_FALSE(env.events().hasPageListener("hearth://close-requested", "other"));
}

TEST(NativeListeners, ChangesDuringAnEmissionWaitForIt) {
  auto page = std::make_shared<testing::FakePage>(std::vector<std::string>{});
  EventBus bus(page);
  std::vector<std::string> log;
  EventId late = 0;
  // Listener 0 adds the `late` listener and emits `b` from inside its own call. Neither runs
  // during the current emission, so the log shows `a-done` before `b:2`, and `late` is not called
  // for payload 1.
  bus.listen("a", EmitTarget::any(), [&](const Event& e) {
    log.push_back("a:" + e.payload);
    late = bus.listen("a", EmitTarget::any(), [&](const Event& e2) { log.push_back("late:" + e2.payload); });
    (void)bus.emit("b", Json(2));
    log.push_back("a-done");
  });
  bus.listen("b", EmitTarget::app(), [&](const Event& e) { log.push_back("b:" + e.payload); });
  EXPECT_TRUE(bus.emit("a", Json(1)));
  EXPECT_EQ(log, (std::vector<std::string>{"a:1", "a-done", "b:2"}));
  // late gets id 2 because the `b` listener was registered as id 1 before the emission ran.
  EXPECT_EQ(late, 2u);
  log.clear();
  // After listener 0 is removed, only `late` remains for `a`; it is Any-scoped, so a
  // Window-targeted emit still reaches it.
  bus.unlisten(0);
  EXPECT_TRUE(bus.emitTo(EmitTarget::window("main"), "a", Json(3)));
  EXPECT_EQ(log, (std::vector<std::string>{"late:3"}));
  EXPECT_FALSE(bus.emit("a", Json("\xff")));  // not serialisable: reaches nobody
  // The failed emit logs nothing, so only the earlier entry remains.
  EXPECT_EQ(log.size(), 1u);
}

}  // namespace
}  // namespace mv::bridge
