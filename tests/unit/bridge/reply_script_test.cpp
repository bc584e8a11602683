/*
 * Tests replyScript, which turns a CommandReply into a window.__HEARTH__.runCallback call using
 * either the success id or the error id. Also tests jsonAsScriptValue, which decides whether JSON
 * text is embedded in the script directly or wrapped in JSON.parse.
 */
#include "bridge/core/reply_script.h"

#include <gtest/gtest.h>

namespace mv::bridge {
namespace {

// A JSON text of exactly `size` bytes that starts with `open`.
std::string jsonOfSize(std::size_t size, char open) {
  // Subtracting 4 makes room for the brackets and the two quotes, so size must be at least 4 here,
  // and at least 2 for the plain-string form.
  if (open == '[') return "[\"" + std::string(size - 4, 'a') + "\"]";
  return "\"" + std::string(size - 2, 'a') + "\"";
}

TEST(ReplyScript, JsonParseThreshold) {
  struct Case {
    std::size_t size;
    char open;
    bool wrapped;
  } cases[] = {{10240, '[', false}, {10241, '[', true}, {10241, '"', false}, {20000, '"', false}};
  for (const auto& c : cases) {
    auto json = jsonOfSize(c.size, c.open);
    ASSERT_EQ(json.size(), c.size);
    // 7 is the success callback id and 8 the error id; an ok reply always uses 7.
    auto script = replyScript(CommandReply::okText(json), 7, 8);
    if (c.wrapped) {
      EXPECT_EQ(script, "window.__HEARTH__.runCallback(7, JSON.parse('" + json + "'))") << c.size;
    } else {
      EXPECT_EQ(script, "window.__HEARTH__.runCallback(7, " + json + ")") << c.size;
    }
  }
}

TEST(ReplyScript, WrappedFormEscapesBackslashAndApostrophe) {
  std::string json = "{\"k\":\"it's \\\"q\\\" \\\\\"," + std::string(10300, ' ') + "\"x\":1}";
  auto value = jsonAsScriptValue(json);
  // Inside the single-quoted literal every backslash is doubled and every apostrophe is escaped,
  // so JSON.parse receives the original text.
  EXPECT_TRUE(value.starts_with("JSON.parse('{\"k\":\"it\\'s \\\\\"q\\\\\" \\\\\\\\\","));
}

TEST(ReplyScript, BytesAndErrors) {
  // A byte reply becomes a JSON array of numbers, and an error reply goes to the second id as a
  // JSON string.
  EXPECT_EQ(replyScript(CommandReply::okBytes({0, 1, 255}), 1, 2), "window.__HEARTH__.runCallback(1, [0,1,255])");
  EXPECT_EQ(replyScript(CommandReply::error("nope"), 1, 2), "window.__HEARTH__.runCallback(2, \"nope\")");
  EXPECT_EQ(replyScript(CommandReply::okBytes({}), 1, 2), "window.__HEARTH__.runCallback(1, [])");
}

}  // namespace
}  // namespace mv::bridge
