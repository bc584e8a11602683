/*
 * Tests the typed argument reader that commands use on a call's body. Each lookup returns a Result
 * whose error text names the key and the command's short name and then wraps the type or value
 * complaint, and a bytes body is treated as having no keys. It also checks how null and absent
 * keys behave for optional and JSON-valued lookups, and that a channel argument becomes a channel
 * bound to the calling web view's label, which sends its messages there and an end message when
 * dropped.
 */
#include "bridge/core/args.h"

#include <gtest/gtest.h>

#include "bridge/core/bridge_env.h"
#include "fake_page.h"

namespace mv::bridge {
namespace {

// Builds a call to one plugin command; the error texts below quote only the `name` part, so
// `do_it` appears in them rather than the full command string.
CommandCall callWith(InvokeBody body) {
  CommandCall call;
  call.command = "plugin:demo|do_it";
  call.group = "demo";
  call.name = "do_it";
  call.body = std::move(body);
  return call;
}

TEST(Args, ErrorTexts) {
  auto json = callWith(Json::parse(R"({"count": "three", "neg": -1, "big": 4294967296, "ch": 5, "ch2": "x:1", "ch3": "__CHANNEL__:abc"})"));
  Args args(json);
  struct Case {
    Result<std::uint32_t> got;
    const char* text;
  };
  EXPECT_EQ(args.get<std::uint32_t>("missing").error(),
            "invalid args `missing` for command `do_it`: command do_it missing required key missing");
  EXPECT_EQ(args.get<std::uint32_t>("count").error(),
            "invalid args `count` for command `do_it`: invalid type: string \"three\", expected u32");
  EXPECT_EQ(args.get<std::uint32_t>("neg").error(),
            "invalid args `neg` for command `do_it`: invalid value: integer `-1`, expected u32");
  // 4294967296 is one past the largest u32, so it is rejected as an out-of-range value, just like
  // the negative one, rather than wrapping.
  EXPECT_EQ(args.get<std::uint32_t>("big").error(),
            "invalid args `big` for command `do_it`: invalid value: integer `4294967296`, expected u32");
  EXPECT_EQ(args.get<bool>("count").error(),
            "invalid args `count` for command `do_it`: invalid type: string \"three\", expected a boolean");
  EXPECT_EQ(args.channel("ch").error(),
            "invalid args `ch` for command `do_it`: invalid channel value `5`, expected a string in the "
            "`__CHANNEL__:ID` format");
  EXPECT_EQ(args.channel("ch2").error(), "invalid args `ch2` for command `do_it`: invalid channel string");
  EXPECT_EQ(args.channel("ch3").error(), "invalid args `ch3` for command `do_it`: invalid channel ID");

  // A bytes payload has no keys, so every lookup fails with a text that names the payload kind the
  // call used.
  auto bytes = callWith(Bytes{1, 2});
  EXPECT_EQ(Args(bytes).get<std::string>("path").error(),
            "invalid args `path` for command `do_it`: command do_it expected a value for key path but the IPC call "
            "used a bytes payload");
}

TEST(Args, OptionalAndAnyValues) {
  auto call = callWith(Json::parse(R"({"a": null, "v": null, "list": [1, 2]})"));
  Args args(call);
  EXPECT_FALSE(args.optional<std::string>("a")->has_value());
  EXPECT_FALSE(args.optional<std::string>("absent")->has_value());
  EXPECT_TRUE(args.get<Json>("v")->is_null());  // any JSON: a present null is a value
  EXPECT_FALSE(args.get<std::string>("a"));     // a typed argument may not be null
  EXPECT_EQ(*args.get<std::vector<int>>("list"), (std::vector<int>{1, 2}));
  // An absent key still fails for a JSON lookup, unlike the present null above.
  EXPECT_FALSE(args.get<Json>("absent"));
}

TEST(Args, ChannelArgumentIsBoundToTheCallingWebview) {
  auto page = std::make_shared<testing::FakePage>();
  BridgeEnv env({.invokeKey = "k", .page = page});
  auto call = callWith(Json::parse(R"({"onEvent": "__CHANNEL__:+42"})"));
  call.env = &env;
  call.webviewLabel = "main";
  {
    // The channel lives only in this block, so its destructor runs before the scripts are taken
    // and adds the end message checked below, at index 1 after the sendJson message at index 0.
    auto channel = Args(call).channel("onEvent");
    ASSERT_TRUE(channel);
    EXPECT_EQ(channel->id(), 42u);
    channel->sendJson(1);
  }
  auto scripts = page->take();
  ASSERT_EQ(scripts.size(), 2u);
  EXPECT_EQ(scripts[0].first, "main");
  EXPECT_EQ(scripts[1].second, "window.__HEARTH__.runCallback(42, { end: true, index: 1 })");
}

}  // namespace
}  // namespace mv::bridge
