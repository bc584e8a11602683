/*
 * Tests parseNotificationOptions, which turns a JSON object into NotificationOptions and reports
 * any mismatch as a single error text in the decoder's wording. Most tests pass a fixed id source
 * so a defaulted id is predictable; the last one uses the default source to show ids are drawn
 * afresh. Options cover plain strings, flags, lists, attachments with URLs, free-form extra data,
 * and a schedule that is exactly one of at, interval or every.
 */
#include "notification/notification_options.h"

#include <gtest/gtest.h>

namespace mv::notification {
namespace {

using Json = nlohmann::ordered_json;

// Always yields 77, so a defaulted id can be compared exactly.
std::int32_t fixedId() { return 77; }

Result<NotificationOptions> parse(const char* text) { return parseNotificationOptions(Json::parse(text), fixedId); }

TEST(NotificationOptions, EmptyObjectTakesTheDefaults) {
  auto o = parse("{}");
  ASSERT_TRUE(o) << o.error();
  EXPECT_EQ(o->id, 77);
  EXPECT_FALSE(o->title || o->body || o->sound || o->icon || o->schedule);
  EXPECT_FALSE(o->groupSummary || o->ongoing || o->autoCancel || o->silent);
  EXPECT_TRUE(o->attachments.empty());
  EXPECT_EQ(o->extra, Json::object());
}

TEST(NotificationOptions, EveryKeyIsRead) {
  // The id is the smallest i32 and must be accepted; the unknown key tag does not cause a failure.
  auto o = parse(R"({
    "id": -2147483648, "channelId": "c", "title": "T", "body": "B", "largeBody": "L", "summary": "S",
    "actionTypeId": "a", "group": "g", "groupSummary": true, "sound": "bell", "inboxLines": ["x", "y"],
    "icon": "i.png", "largeIcon": "l.png", "iconColor": "#fff",
    "attachments": [{"id": "p", "url": "https://morvelant.de/p.png"}],
    "extra": {"k": [1, {"n": null}]}, "ongoing": true, "autoCancel": true, "silent": true,
    "schedule": {"every": {"interval": "TwoWeeks", "count": 3}}, "tag": "ignored"})");
  ASSERT_TRUE(o) << o.error();
  EXPECT_EQ(o->id, INT32_MIN);
  EXPECT_EQ(o->title, "T");
  EXPECT_EQ(o->body, "B");
  EXPECT_EQ(o->sound, "bell");
  EXPECT_EQ(o->icon, "i.png");
  EXPECT_EQ(o->inboxLines, (std::vector<std::string>{"x", "y"}));
  ASSERT_EQ(o->attachments.size(), 1u);
  EXPECT_EQ(o->attachments[0].url.href(), "https://morvelant.de/p.png");
  // extra keeps nested arrays, objects and nulls unchanged.
  EXPECT_EQ(o->extra, Json::parse(R"({"k": [1, {"n": null}]})"));
  EXPECT_TRUE(o->groupSummary && o->ongoing && o->autoCancel && o->silent);
  ASSERT_TRUE(o->schedule && std::holds_alternative<ScheduleEvery>(*o->schedule));
  EXPECT_EQ(std::get<ScheduleEvery>(*o->schedule).interval, RepeatUnit::TwoWeeks);
  EXPECT_EQ(std::get<ScheduleEvery>(*o->schedule).count, 3u);
}

TEST(NotificationOptions, OptionalStringsTakeNullAsAbsent) {
  // These optional keys take null as absent, unlike id and the boolean flags, which the failure
  // cases below show refusing null.
  auto o = parse(R"({"title": null, "body": null, "sound": null, "icon": null, "channelId": null, "schedule": null})");
  ASSERT_TRUE(o) << o.error();
  EXPECT_FALSE(o->title || o->body || o->sound || o->icon || o->channelId || o->schedule);
}

TEST(NotificationOptions, ScheduleForms) {
  // An at schedule carries a date-time string; its day component is read as 24.
  auto at = parse(R"({"schedule": {"at": {"date": "2026-12-24T18:00:00Z", "repeating": true}}})");
  ASSERT_TRUE(at) << at.error();
  EXPECT_EQ(std::get<ScheduleAt>(*at->schedule).date.day, 24);
  EXPECT_TRUE(std::get<ScheduleAt>(*at->schedule).repeating);

  auto interval = parse(R"({"schedule": {"interval": {"interval": {"hour": 8, "minute": 30}, "allowWhileIdle": true}}})");
  ASSERT_TRUE(interval) << interval.error();
  const auto& match = std::get<ScheduleInterval>(*interval->schedule).interval;
  EXPECT_EQ(match.hour, 8u);
  EXPECT_EQ(match.minute, 30u);
  // Only the fields given in the interval match are set; day stays empty.
  EXPECT_FALSE(match.day);

  // Repeat unit names are matched regardless of case, so "twoweeks" parses as well as "TwoWeeks".
  for (const char* unit : {"year", "MONTH", "twoweeks", "Week", "day", "hour", "minute", "second"}) {
    auto every = parse((R"({"schedule": {"every": {"interval": ")" + std::string(unit) + R"(", "count": 1}}})").c_str());
    EXPECT_TRUE(every) << unit << ": " << every.error();
  }
}

TEST(NotificationOptions, WrongValuesGiveTheDecoderMessage) {
  struct Case {
    const char* options;
    const char* message;
  };
  // The i32 limits are tested at one past each end, 2147483648 and -2147483649, and at the largest
  // u32, 4294967295. Messages name the JSON type seen, such as a floating point value, a string or
  // null, and the type expected.
  const Case cases[] = {
      {R"({"id": 4294967295})", "invalid value: integer `4294967295`, expected i32"},
      {R"({"id": 2147483648})", "invalid value: integer `2147483648`, expected i32"},
      {R"({"id": -2147483649})", "invalid value: integer `-2147483649`, expected i32"},
      {R"({"id": 1.5})", "invalid type: floating point `1.5`, expected i32"},
      {R"({"id": "1"})", "invalid type: string \"1\", expected i32"},
      {R"({"id": null})", "invalid type: null, expected i32"},
      {R"({"title": 5})", "invalid type: integer `5`, expected a string"},
      {R"({"body": ["x"]})", "invalid type: sequence, expected a string"},
      {R"({"silent": "yes"})", "invalid type: string \"yes\", expected a boolean"},
      {R"({"ongoing": null})", "invalid type: null, expected a boolean"},
      {R"({"inboxLines": [1]})", "invalid type: integer `1`, expected a string"},
      {R"({"extra": []})", "invalid type: sequence, expected a map"},
      {R"({"attachments": [{"id": "a"}]})", "missing field `url`"},
      {R"({"attachments": [{"id": "a", "url": 3}]})", "invalid type: integer `3`, expected a string"},
      {R"({"schedule": {"every": {"interval": "fortnight", "count": 1}}})", "unknown every kind 'fortnight'"},
      {R"({"schedule": {"weekly": {}}})", "unknown variant `weekly`, expected one of `at`, `interval`, `every`"},
      {R"({"schedule": {}})", "invalid value: map with 0 keys, expected one of `at`, `interval`, `every`"},
      {R"({"schedule": {"interval": {"interval": {"hour": "8"}}}})", "invalid type: string \"8\", expected u32"},
      {R"({"schedule": {"at": {"repeating": true}}})", "missing field `date`"},
  };
  // Messages are compared in full, so any change to their wording breaks these cases.
  for (const auto& c : cases) {
    auto o = parse(c.options);
    ASSERT_FALSE(o) << c.options;
    EXPECT_EQ(o.error(), c.message) << c.options;
  }
}

TEST(NotificationOptions, AttachmentUrlMustParseAndScheduleDateMustBeADateTime) {
  // Attachment URLs must parse as absolute URLs: a relative path is refused like text that is no
  // URL at all. A schedule carrying two variant keys is refused as well.
  EXPECT_FALSE(parse(R"({"attachments": [{"id": "a", "url": "not a url"}]})"));
  EXPECT_FALSE(parse(R"({"attachments": [{"id": "a", "url": "/relative/path"}]})"));
  EXPECT_FALSE(parse(R"({"schedule": {"at": {"date": "tomorrow"}}})"));
  EXPECT_FALSE(parse(R"({"schedule": {"every": {"interval": "day", "count": 1}, "at": {"date": "2026-12-24T18:00:00Z"}}})"));
}

TEST(NotificationOptions, NonObjectIsRefused) {
  // Any JSON value other than an object is refused, null included.
  for (const char* text : {"null", "[]", "\"Hi\"", "3"}) EXPECT_FALSE(parse(text)) << text;
}

TEST(NotificationOptions, MissingIdDrawsAFreshValuePerRequest) {
  // No id source is passed here, so the default one draws an id on each call.
  auto a = parseNotificationOptions(Json::object());
  auto b = parseNotificationOptions(Json::object());
  auto c = parseNotificationOptions(Json::object());
  ASSERT_TRUE(a && b && c);
  // Three equal 32-bit draws would mean the id is not random at all.
  EXPECT_FALSE(a->id == b->id && b->id == c->id);
}

}  // namespace
}  // namespace mv::notification
