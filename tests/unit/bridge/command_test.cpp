/*
 * Tests the command plumbing: splitting a plugin command name into group and command, the
 * Responder that delivers exactly one reply to its callback, the conversion of reply values into
 * JSON text, and the registry that keeps command groups by name in the order they were added.
 */
#include "bridge/core/command.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace mv::bridge {
namespace {

// Only the exact lowercase `plugin:` prefix makes a group call. The name stops at the next `|`, a
// missing `|` leaves the name empty, and a non-group command comes back whole as the name with an
// empty group.
TEST(SplitCommandName, SplitsGroupAndCommand) {
  struct Case {
    const char* full;
    bool group;
    const char* groupName;
    const char* name;
  } cases[] = {
      {"plugin:updater|check", true, "updater", "check"},
      {"plugin:a|b|c", true, "a", "b"},
      {"plugin:window", true, "window", ""},
      {"plugin:|x", true, "", "x"},
      {"hello", false, "", "hello"},
      {"Plugin:x|y", false, "", "Plugin:x|y"},
  };
  for (const auto& c : cases) {
    std::string g, n;
    EXPECT_EQ(splitCommandName(c.full, g, n), c.group) << c.full;
    EXPECT_EQ(g, c.groupName) << c.full;
    EXPECT_EQ(n, c.name) << c.full;
  }
}

TEST(Responder, AnswersExactlyOnceEvenAcrossThreads) {
  std::vector<CommandReply> replies;
  std::mutex mutex;
  {
    Responder responder([&](CommandReply r) {
      std::lock_guard lock(mutex);
      replies.push_back(std::move(r));
    });
    std::vector<std::thread> threads;
    std::atomic<int> succeeded{0};
    for (int i = 0; i < 8; ++i)
      threads.emplace_back([responder, i, &succeeded] {
        if (responder.resolve(Json(i))) ++succeeded;
      });
    for (auto& t : threads) t.join();
    EXPECT_EQ(succeeded.load(), 1);
    auto second = responder.reject("late");
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error(), "the command already replied");
  }
  ASSERT_EQ(replies.size(), 1u);  // dropping the used responder adds nothing
  EXPECT_EQ(replies[0].kind, CommandReply::Kind::JsonText);
}

TEST(Responder, DroppedUnansweredStillRepliesOnceAndDismissedNever) {
  std::vector<CommandReply> replies;
  { Responder r([&](CommandReply reply) { replies.push_back(std::move(reply)); }); }
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0].kind, CommandReply::Kind::Error);
  EXPECT_EQ(replies[0].json, "\"failed to receive message\"");

  replies.clear();
  {
    Responder r([&](CommandReply reply) { replies.push_back(std::move(reply)); });
    r.dismiss();
  }
  EXPECT_TRUE(replies.empty());
}

TEST(CommandReply, UnwritableValueBecomesAnErrorReply) {
  auto reply = CommandReply::ok(Json("\xff\xfe bad utf-8"));
  EXPECT_EQ(reply.kind, CommandReply::Kind::Error);
  EXPECT_NE(reply.json.find("invalid UTF-8"), std::string::npos);
  // Serialisation keeps object keys in insertion order rather than sorting them.
  EXPECT_EQ(CommandReply::ok(Json::object({{"b", 1}, {"a", 2}})).json, R"({"b":1,"a":2})");
}

TEST(CommandRegistry, ReRegisteringANameReplacesAndMovesToTheEnd) {
  CommandRegistry registry;
  registry.add(CommandGroup("a").sync("x", ValueHandler([](const CommandCall&) -> Result<Json> { return Json(1); })));
  registry.add(CommandGroup("b"));
  // Adding a group under an existing name replaces the old group and its commands, so `x` is gone,
  // and places the new group after `b`.
  registry.add(CommandGroup("a"));
  ASSERT_EQ(registry.groups().size(), 2u);
  EXPECT_EQ(registry.groups()[0].name(), "b");
  EXPECT_EQ(registry.groups()[1].name(), "a");
  EXPECT_EQ(registry.find("a")->find("x"), nullptr);
}

}  // namespace
}  // namespace mv::bridge
