/*
 * Decodes the notify command's JSON options into NotificationOptions, checking the type of each
 * key it knows and reporting the first mismatch as the error string. parseNotificationOptions
 * drives the work: it reads the id, then the string and flag fields through the two read
 * overloads, then hands schedule and attachments to their own parsers. Those parsers find keys
 * with member and convert values with decodeJson. Keys that are never looked up are ignored, and
 * the first failure stops parsing and becomes the whole result.
 */
#include "notification/notification_options.h"

#include <array>
#include <random>
#include <string_view>
#include <utility>

#include "bridge/core/args.h"

namespace mv::notification {

namespace {

using Json = nlohmann::ordered_json;
using bridge::decodeJson;

// Draws 32 bits from the system's random source; the unsigned value is reinterpreted as signed, so
// the id can come out negative.
std::int32_t drawRandomId() {
  std::random_device source;
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(source()));
}

using bridge::detail::typeError;

// Walks the object's members in order and returns the matching value; yields null when the value
// is not an object or lacks the key, which callers treat as absent.
const Json* member(const Json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  const auto& map = object.get_ref<const Json::object_t&>();
  for (const auto& [name, value] : map)
    if (name == key) return &value;
  return nullptr;
}

// Reads `key` of `object` into `out` when present. Optional fields (std::optional) take null as absent;
// fields with a plain default do not.
template <class T>
Status read(const Json& object, std::string_view key, T& out) {
  const Json* v = member(object, key);
  if (v == nullptr) return {};
  auto decoded = decodeJson<T>(*v);
  // On a decode error out keeps its previous value; only a successful decode overwrites it.
  if (!decoded) return fail(std::move(decoded).error());
  out = std::move(*decoded);
  return {};
}

template <class T>
Status read(const Json& object, std::string_view key, std::optional<T>& out) {
  const Json* v = member(object, key);
  // Null and missing both leave out untouched, so {"title": null} reads the same as no title at
  // all.
  if (v == nullptr || v->is_null()) return {};
  auto decoded = decodeJson<T>(*v);
  if (!decoded) return fail(std::move(decoded).error());
  out = std::move(*decoded);
  return {};
}

// Matches the unit name without regard to ASCII case, so "Week" and "WEEK" both give
// RepeatUnit::Week; a non-string value fails in decodeJson before the table is consulted.
Result<RepeatUnit> parseRepeatUnit(const Json& value) {
  auto text = decodeJson<std::string>(value);
  if (!text) return fail(std::move(text).error());
  static constexpr std::array<std::pair<std::string_view, RepeatUnit>, 8> units{{
      {"year", RepeatUnit::Year},
      {"month", RepeatUnit::Month},
      {"twoweeks", RepeatUnit::TwoWeeks},
      {"week", RepeatUnit::Week},
      {"day", RepeatUnit::Day},
      {"hour", RepeatUnit::Hour},
      {"minute", RepeatUnit::Minute},
      {"second", RepeatUnit::Second},
  }};
  std::string lowered = *text;
  for (auto& c : lowered)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  for (const auto& [name, unit] : units)
    if (name == lowered) return unit;
  // The message quotes the text as the page sent it, not the lowered copy.
  return fail("unknown every kind '" + *text + "'");
}

// Needs date as an RFC 3339 string; repeating and allowWhileIdle stay false when missing, but
// because they are plain bools a null there is not treated as absent.
Result<ScheduleAt> parseAt(const Json& value) {
  if (!value.is_object()) return fail(typeError(value, "struct variant NotificationSchedule::At"));
  ScheduleAt at;
  const Json* date = member(value, "date");
  if (date == nullptr) return fail("missing field `date`");
  auto text = decodeJson<std::string>(*date);
  if (!text) return fail(std::move(text).error());
  auto parsed = rfc3339::parse(*text);
  if (!parsed) return fail("invalid value: string \"" + *text + "\", expected an ISO 8601 date-time: " + parsed.error());
  at.date = *parsed;
  if (auto s = read(value, "repeating", at.repeating); !s) return fail(s.error());
  if (auto s = read(value, "allowWhileIdle", at.allowWhileIdle); !s) return fail(s.error());
  return at;
}

// Each of the seven calendar members goes through the std::optional overload, so absent or null
// members stay empty and match anything; a present value must decode as an unsigned 32-bit number.
Result<ScheduleInterval> parseInterval(const Json& value) {
  if (!value.is_object()) return fail(typeError(value, "struct variant NotificationSchedule::Interval"));
  ScheduleInterval interval;
  const Json* match = member(value, "interval");
  if (match == nullptr) return fail("missing field `interval`");
  if (!match->is_object()) return fail(typeError(*match, "struct CalendarMatch"));
  auto& m = interval.interval;
  for (auto [key, field] : std::array<std::pair<std::string_view, std::optional<std::uint32_t>*>, 7>{{
           {"year", &m.year},
           {"month", &m.month},
           {"day", &m.day},
           {"weekday", &m.weekday},
           {"hour", &m.hour},
           {"minute", &m.minute},
           {"second", &m.second},
       }})
    if (auto s = read(*match, key, *field); !s) return fail(s.error());
  if (auto s = read(value, "allowWhileIdle", interval.allowWhileIdle); !s) return fail(s.error());
  return interval;
}

Result<ScheduleEvery> parseEvery(const Json& value) {
  if (!value.is_object()) return fail(typeError(value, "struct variant NotificationSchedule::Every"));
  ScheduleEvery every;
  // The repeat unit sits under the key interval here, as in {"every": {"interval": "week",
  // "count": 2}}; count stays 1 when missing.
  const Json* unit = member(value, "interval");
  if (unit == nullptr) return fail("missing field `interval`");
  auto parsed = parseRepeatUnit(*unit);
  if (!parsed) return fail(std::move(parsed).error());
  every.interval = *parsed;
  if (auto s = read(value, "count", every.count); !s) return fail(s.error());
  if (auto s = read(value, "allowWhileIdle", every.allowWhileIdle); !s) return fail(s.error());
  return every;
}

// A schedule is an object with exactly one key naming its kind; an empty object or one with two
// keys fails with the key count in the message, so {} reports 0 keys.
Result<NotificationSchedule> parseSchedule(const Json& value) {
  constexpr std::string_view accepted = "expected one of `at`, `interval`, `every`";
  if (!value.is_object()) return fail(typeError(value, "enum NotificationSchedule"));
  if (value.size() != 1) return fail("invalid value: map with " + std::to_string(value.size()) +
                                     " keys, " + std::string(accepted));
  // With the size checked to be 1, begin() is the only member.
  const auto& [key, body] = *value.get_ref<const Json::object_t&>().begin();
  if (key == "at") {
    auto at = parseAt(body);
    if (!at) return fail(std::move(at).error());
    return NotificationSchedule(std::move(*at));
  }
  if (key == "interval") {
    auto interval = parseInterval(body);
    if (!interval) return fail(std::move(interval).error());
    return NotificationSchedule(std::move(*interval));
  }
  if (key == "every") {
    auto every = parseEvery(body);
    if (!every) return fail(std::move(every).error());
    return NotificationSchedule(std::move(*every));
  }
  return fail("unknown variant `" + key + "`, " + std::string(accepted));
}

// Every item needs both id and url, and url must pass Url::parse; one bad item fails the whole
// list rather than being skipped, and an empty array gives an empty list.
Result<std::vector<NotificationAttachment>> parseAttachments(const Json& value) {
  if (!value.is_array()) return fail(typeError(value, "a sequence"));
  std::vector<NotificationAttachment> out;
  for (const auto& item : value) {
    if (!item.is_object()) return fail(typeError(item, "struct NotificationAttachment"));
    const Json* id = member(item, "id");
    if (id == nullptr) return fail("missing field `id`");
    auto idText = decodeJson<std::string>(*id);
    if (!idText) return fail(std::move(idText).error());
    const Json* url = member(item, "url");
    if (url == nullptr) return fail("missing field `url`");
    auto urlText = decodeJson<std::string>(*url);
    if (!urlText) return fail(std::move(urlText).error());
    auto parsed = Url::parse(*urlText);
    if (!parsed) return fail("invalid value: string \"" + *urlText + "\", expected a URL: " + parsed.error());
    out.push_back({std::move(*idText), std::move(*parsed)});
  }
  return out;
}

}  // namespace

Result<NotificationOptions> parseNotificationOptions(const Json& value, std::int32_t (*randomId)()) {
  if (!value.is_object()) return fail(typeError(value, "struct NotificationOptions"));
  NotificationOptions o;

  const Json* id = member(value, "id");
  // Only a missing id draws a random one; a caller-supplied randomId fixes the value, and without
  // it drawRandomId is used.
  if (id == nullptr) {
    o.id = randomId ? randomId() : drawRandomId();
  } else {
    auto decoded = decodeJson<std::int32_t>(*id);
    if (!decoded) return fail(std::move(decoded).error());
    o.id = *decoded;
  }

  // These go through the std::optional overload, so null equals absent; any other non-string value
  // is an error.
  for (auto [key, field] : std::array<std::pair<std::string_view, std::optional<std::string>*>, 11>{{
           {"channelId", &o.channelId},
           {"title", &o.title},
           {"body", &o.body},
           {"largeBody", &o.largeBody},
           {"summary", &o.summary},
           {"actionTypeId", &o.actionTypeId},
           {"group", &o.group},
           {"sound", &o.sound},
           {"icon", &o.icon},
           {"largeIcon", &o.largeIcon},
           {"iconColor", &o.iconColor},
       }})
    if (auto s = read(value, key, *field); !s) return fail(s.error());

  // Plain bools default to false and, unlike the strings above, do not accept null.
  for (auto [key, field] : std::array<std::pair<std::string_view, bool*>, 4>{{
           {"groupSummary", &o.groupSummary},
           {"ongoing", &o.ongoing},
           {"autoCancel", &o.autoCancel},
           {"silent", &o.silent},
       }})
    if (auto s = read(value, key, *field); !s) return fail(s.error());

  // inboxLines is a plain vector, so it must decode as a list of strings when present and stays
  // empty otherwise.
  if (auto s = read(value, "inboxLines", o.inboxLines); !s) return fail(s.error());

  // Only schedule treats null as absent; for attachments and extra below, a null is passed on and
  // fails the array or object check.
  if (const Json* it = member(value, "schedule"); it != nullptr && !it->is_null()) {
    auto schedule = parseSchedule(*it);
    if (!schedule) return fail(std::move(schedule).error());
    o.schedule = std::move(*schedule);
  }
  if (const Json* it = member(value, "attachments")) {
    auto attachments = parseAttachments(*it);
    if (!attachments) return fail(std::move(attachments).error());
    o.attachments = std::move(*attachments);
  }
  if (const Json* it = member(value, "extra")) {
    if (!it->is_object()) return fail(typeError(*it, "a map"));
    // extra is kept whole as JSON, in its key order, without looking inside.
    o.extra = *it;
  }
  return o;
}

}  // namespace mv::notification
