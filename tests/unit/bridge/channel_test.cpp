/*
 * Tests channels that stream messages from native code to a page callback. Each message becomes an
 * evaluated script that carries a running index. Small payloads travel inline, while larger ones
 * are parked in the environment's channel data store and fetched by the page through the
 * dispatcher's channel fetch command. It also checks channel id parsing, and that only the
 * destruction of the last copy of a channel sends the end message.
 */
#include "bridge/core/channel.h"

#include <gtest/gtest.h>

#include "bridge/core/bridge_env.h"
#include "bridge/core/core_groups.h"
#include "bridge/core/dispatcher.h"
#include "fake_page.h"

namespace mv::bridge {
namespace {

// An optional plus sign and the full u32 range are accepted; anything else after the prefix,
// including an empty ID or a minus sign, is an invalid ID, while a wrong or missing prefix is an
// invalid string.
TEST(ParseChannelId, Forms) {
  struct Case {
    const char* text;
    std::optional<std::uint32_t> id;
    const char* error;
  } cases[] = {
      {"__CHANNEL__:12", 12u, ""},          {"__CHANNEL__:+12", 12u, ""},
      {"__CHANNEL__:4294967295", 4294967295u, ""},
      {"__CHANNEL__:4294967296", {}, "invalid channel ID"},
      {"__CHANNEL__:", {}, "invalid channel ID"}, {"__CHANNEL__:-1", {}, "invalid channel ID"},
      {"__CHANNEL__:1x", {}, "invalid channel ID"}, {"CHANNEL:1", {}, "invalid channel string"},
      {"", {}, "invalid channel string"},
  };
  for (const auto& c : cases) {
    auto parsed = parseChannelId(c.text);
    if (c.id) {
      ASSERT_TRUE(parsed) << c.text;
      EXPECT_EQ(*parsed, *c.id);
    } else {
      ASSERT_FALSE(parsed) << c.text;
      EXPECT_EQ(parsed.error(), c.error) << c.text;
    }
  }
}

class ChannelTest : public ::testing::Test {
 protected:
  std::shared_ptr<testing::FakePage> page = std::make_shared<testing::FakePage>();
  BridgeEnv env{{.invokeKey = "key", .page = page}};

  // Fetches a data id the way the page does, through the dispatcher.
  CommandReply fetch(const std::string& id) {
    CommandCall call;
    call.command = "plugin:__HEARTH_CHANNEL__|fetch";
    call.invokeKey = "key";
    call.webviewLabel = call.windowLabel = "main";
    call.url = "https://remote.example/";  // exempt from the access check, even for remote pages
    call.headers.set("Hearth-Channel-Id", id);
    std::optional<CommandReply> out;
    dispatchCommand(env, call, Responder([&](CommandReply r) { out = std::move(r); }));
    return *out;
  }
  void SetUp() override { env.commands().add(channelCommandGroup()); }
};

TEST_F(ChannelTest, InlineLimitsAndQueuedMessagesKeepTheirIndex) {
  auto channel = env.channel(9, "main");
  // jsonOf(n) yields a JSON string literal of exactly n characters, counting its two quotes, so
  // jsonOf(8191) is the largest text sent inline and jsonOf(8192) the smallest one queued; for
  // bytes the boundary is 1023 inline versus 1024 queued.
  auto jsonOf = [](std::size_t n) { return "\"" + std::string(n - 2, 'x') + "\""; };
  channel.sendJsonText(jsonOf(8191));
  channel.sendJsonText(jsonOf(8192));
  channel.sendBytes(Bytes(1023, 7));
  channel.sendBytes(Bytes(1024, 7));
  auto scripts = page->take();
  ASSERT_EQ(scripts.size(), 4u);
  EXPECT_EQ(scripts[0].second, "window.__HEARTH__.runCallback(9, { message: " + jsonOf(8191) + ", index: 0 })");
  EXPECT_EQ(scripts[1].second,
            "window.__HEARTH__.invoke('plugin:__HEARTH_CHANNEL__|fetch', null, { headers: { 'Hearth-Channel-Id': '0' "
            "} }).then((response) => window.__HEARTH__.runCallback(9, { message: response, index: 1 }))"
            ".catch(console.error)");
  EXPECT_TRUE(scripts[2].second.starts_with("window.__HEARTH__.runCallback(9, { message: new Uint8Array([7,7,"));
  EXPECT_TRUE(scripts[2].second.ends_with("]).buffer, index: 2 })"));
  EXPECT_NE(scripts[3].second.find("'Hearth-Channel-Id': '1' } }"), std::string::npos);
  EXPECT_NE(scripts[3].second.find("index: 3 }"), std::string::npos);
  // Only the two queued payloads are stored, under data ids 0 and 1 in send order, which are
  // separate from their message indexes 1 and 3.
  EXPECT_EQ(env.channelData()->size(), 2u);

  // A queued JSON text comes back as JSON text, and queued bytes come back as raw bytes.
  auto first = fetch("0");
  EXPECT_EQ(first.kind, CommandReply::Kind::JsonText);
  EXPECT_EQ(first.json, jsonOf(8192));
  auto raw = fetch("1");
  EXPECT_EQ(raw.kind, CommandReply::Kind::RawBytes);
  EXPECT_EQ(raw.bytes, Bytes(1024, 7));
}

TEST_F(ChannelTest, FetchErrors) {
  // 9000 digits plus two brackets exceed the inline limit, so this message is queued as data id 0.
  env.channel(1, "main").sendJsonText("[" + std::string(9000, '1') + "]");
  // The fetch consumes the entry, so fetching id 0 again below reports data not found.
  EXPECT_EQ(fetch("0").kind, CommandReply::Kind::JsonText);
  struct Case {
    const char* header;
    const char* text;
  } cases[] = {{"0", "\"data not found\""}, {"77", "\"data not found\""}, {"x", "\"missing channel id header\""},
               {"", "\"missing channel id header\""}};
  // A header that is not a number, including an empty one, is reported the same way as a missing
  // header.
  for (const auto& c : cases) {
    auto reply = fetch(c.header);
    EXPECT_EQ(reply.kind, CommandReply::Kind::Error) << c.header;
    EXPECT_EQ(reply.json, c.text) << c.header;
  }
}

TEST_F(ChannelTest, EndMessageWhenTheLastCopyGoes) {
  {
    auto channel = env.channel(3, "main");
    // The copy shares one channel, so indexes continue across both, and the single end message, at
    // index 2, is sent only when the second of the two goes out of scope.
    auto copy = channel;
    channel.sendJson(1);
    copy.sendJson(2);
  }
  auto scripts = page->take();
  ASSERT_EQ(scripts.size(), 3u);
  EXPECT_EQ(scripts[2].second, "window.__HEARTH__.runCallback(3, { end: true, index: 2 })");
}

}  // namespace
}  // namespace mv::bridge
