#pragma once
// The "options" argument of notify. Every key is optional; keys not listed here are ignored. Only the
// title, body, icon and sound reach the desktop; the rest is checked for its type and then dropped.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/rfc3339.h"
#include "base/result.h"
#include "base/url.h"

namespace mv::notification {

struct NotificationAttachment {
  std::string id;
  Url url;
};

// The numeric members of a calendar match; absent members match anything.
struct CalendarMatch {
  std::optional<std::uint32_t> year, month, day, weekday, hour, minute, second;
};

enum class RepeatUnit { Year, Month, TwoWeeks, Week, Day, Hour, Minute, Second };

struct ScheduleAt {
  DateTime date;
  bool repeating = false;
  bool allowWhileIdle = false;
};
struct ScheduleInterval {
  CalendarMatch interval;
  bool allowWhileIdle = false;
};
struct ScheduleEvery {
  RepeatUnit interval = RepeatUnit::Day;
  std::uint32_t count = 1;
  bool allowWhileIdle = false;
};
using NotificationSchedule = std::variant<ScheduleAt, ScheduleInterval, ScheduleEvery>;

struct NotificationOptions {
  std::int32_t id = 0;  // a random value when the page gives none
  std::optional<std::string> channelId;
  std::optional<std::string> title;
  std::optional<std::string> body;
  std::optional<NotificationSchedule> schedule;
  std::optional<std::string> largeBody;
  std::optional<std::string> summary;
  std::optional<std::string> actionTypeId;
  std::optional<std::string> group;
  bool groupSummary = false;
  std::optional<std::string> sound;
  std::vector<std::string> inboxLines;
  std::optional<std::string> icon;
  std::optional<std::string> largeIcon;
  std::optional<std::string> iconColor;
  std::vector<NotificationAttachment> attachments;
  nlohmann::ordered_json extra = nlohmann::ordered_json::object();
  bool ongoing = false;
  bool autoCancel = false;
  bool silent = false;
};

// Reads the options object. The error is the decoder's message, which the notify command reports as
// an argument error. `randomId` supplies the id when the page gives none.
Result<NotificationOptions> parseNotificationOptions(const nlohmann::ordered_json& value,
                                                     std::int32_t (*randomId)() = nullptr);

}  // namespace mv::notification
