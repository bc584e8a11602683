/*
 * Parses and formats RFC 3339 date-times through a single field struct. parse walks the text left
 * to right with a Reader cursor, taking fixed-width digit groups and separators in order and
 * stopping at the first problem with a message that names it. Field ranges, including the
 * leap-second rule, are checked afterwards by validate. format calls the same validate, so both
 * directions accept the same field values. format writes the fixed-width fields with snprintf,
 * then an optional trimmed fraction and the offset.
 */
#include "base/rfc3339.h"

#include <cstdio>

namespace mv::rfc3339 {
namespace {

// Gregorian rule: 2000 is a leap year, 1900 is not.
bool isLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int daysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // month must already be within 1..12; validate checks it before calling here. February has 29
  // days in leap years.
  return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

// A leap second is the last second of the UTC day, whatever the local offset.
bool isLeapSecondMinute(int hour, int minute, int offsetMinutes) {
  // Converts local minutes since midnight to UTC minutes, wrapped into 0..1439; the second modulo
  // keeps negative values in range. Example: 01:29 at +01:30 gives 89 - 90 = -1, which wraps to
  // 1439, that is 23:59 UTC.
  const int utcMinute = ((hour * 60 + minute - offsetMinutes) % 1440 + 1440) % 1440;
  return utcMinute == 23 * 60 + 59;
}

// Returns an empty string when every field is in range, otherwise a message for the first bad
// field in the order checked. Month comes before day because the day limit depends on the month.
std::string validate(const DateTime& v) {
  if (v.month < 1 || v.month > 12) return "month out of range";
  if (v.day < 1 || v.day > daysInMonth(v.year, v.month)) return "day out of range for the month";
  if (v.hour < 0 || v.hour > 23) return "hour out of range";
  if (v.minute < 0 || v.minute > 59) return "minute out of range";
  if (v.second < 0 || v.second > 60) return "second out of range";
  // The offset must stay strictly within one day, so ±23:59 at most, which is also the most parse
  // can produce.
  if (v.offsetMinutes <= -24 * 60 || v.offsetMinutes >= 24 * 60) return "offset out of range";
  // Second 60 is accepted only when this local minute is 23:59 UTC; for example 00:59:60+01:00
  // passes.
  if (v.second == 60 && !isLeapSecondMinute(v.hour, v.minute, v.offsetMinutes))
    return "leap second is only valid at 23:59:60 UTC";
  return {};
}

// Cursor over the input. Each method consumes what it accepts and otherwise returns an error
// naming the component. peek must only be called after atEnd has returned false.
class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}
  bool atEnd() const { return pos_ == text_.size(); }
  char peek() const { return text_[pos_]; }

  // Exactly `width` ASCII digits.
  Result<int> digits(int width, const char* component) {
    int value = 0;
    for (int i = 0; i < width; ++i, ++pos_) {
      if (atEnd()) return fail(std::string("input ends inside the ") + component);
      const char c = peek();
      if (c < '0' || c > '9') return fail(std::string("the ") + component + " must be " + std::to_string(width) + " digits");
      value = value * 10 + (c - '0');
    }
    return value;
  }

  Status literal(char expected, const char* after) {
    if (atEnd()) return fail(std::string("input ends after the ") + after);
    if (peek() != expected) return fail(std::string("expected '") + expected + "' after the " + after);
    ++pos_;
    return {};
  }

  // Lower-case variant accepted too, as RFC 3339 allows.
  bool consumeLetter(char upper) {
    if (atEnd() || (peek() != upper && peek() != upper + ('a' - 'A'))) return false;
    ++pos_;
    return true;
  }

  Result<std::uint32_t> fraction() {
    std::uint32_t nanos = 0;
    int count = 0;
    while (!atEnd() && peek() >= '0' && peek() <= '9') {
      // Digits past the ninth are consumed but ignored, which truncates the fraction to
      // nanoseconds.
      if (count < 9) nanos = nanos * 10 + static_cast<std::uint32_t>(peek() - '0');
      ++count;
      ++pos_;
    }
    if (count == 0) return fail("the second fraction needs at least one digit");
    // Scales a short fraction up to nine digits: ".87" reads 87 from two digits, and seven
    // multiplications by 10 give 870000000.
    for (; count < 9; ++count) nanos *= 10;
    return nanos;
  }

  void skip() { ++pos_; }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

// Both macros unwrap a Result: on error they return it from the enclosing function, which must
// itself return a Result or Status.
#define MV_TRY_ASSIGN(target, expr)                  \
  do {                                               \
    auto mvTry = (expr);                             \
    if (!mvTry) return fail(std::move(mvTry).error()); \
    target = *mvTry;                                 \
  } while (0)
#define MV_TRY(expr)                                 \
  do {                                               \
    auto mvTry = (expr);                             \
    if (!mvTry) return fail(std::move(mvTry).error()); \
  } while (0)

}  // namespace

// Reads the fixed layout YYYY-MM-DDTHH:MM:SS[.frac](Z|±HH:MM) in that order, then rejects trailing
// input and validates the field ranges.
Result<DateTime> parse(std::string_view text) {
  Reader in(text);
  DateTime v;
  MV_TRY_ASSIGN(v.year, in.digits(4, "year"));
  MV_TRY(in.literal('-', "year"));
  MV_TRY_ASSIGN(v.month, in.digits(2, "month"));
  MV_TRY(in.literal('-', "month"));
  MV_TRY_ASSIGN(v.day, in.digits(2, "day"));
  if (!in.consumeLetter('T')) return fail("expected 'T' between the date and the time");
  MV_TRY_ASSIGN(v.hour, in.digits(2, "hour"));
  MV_TRY(in.literal(':', "hour"));
  MV_TRY_ASSIGN(v.minute, in.digits(2, "minute"));
  MV_TRY(in.literal(':', "minute"));
  MV_TRY_ASSIGN(v.second, in.digits(2, "second"));
  if (!in.atEnd() && in.peek() == '.') {
    in.skip();
    MV_TRY_ASSIGN(v.nanosecond, in.fraction());
  }
  if (in.consumeLetter('Z')) {
    v.offsetMinutes = 0;
  } else {
    if (in.atEnd()) return fail("missing UTC offset");
    const char sign = in.peek();
    if (sign != '+' && sign != '-') return fail("the UTC offset must be 'Z' or begin with '+' or '-'");
    in.skip();
    int hours = 0;
    int minutes = 0;
    MV_TRY_ASSIGN(hours, in.digits(2, "offset hour"));
    MV_TRY(in.literal(':', "offset hour"));
    MV_TRY_ASSIGN(minutes, in.digits(2, "offset minute"));
    // Offset parts are range-checked here, because validate only sees their combined value; +00:99
    // would pass there as 99 minutes.
    if (hours > 23) return fail("offset hour out of range");
    if (minutes > 59) return fail("offset minute out of range");
    // Example: "-05:30" gives -330.
    v.offsetMinutes = (sign == '-' ? -1 : 1) * (hours * 60 + minutes);
  }
  if (!in.atEnd()) return fail("trailing input after the date-time");
  if (auto problem = validate(v); !problem.empty()) return fail(std::move(problem));
  return v;
}

Result<std::string> format(const DateTime& v) {
  // parse always yields four digits, but a value built in code may not, and the %04d layout needs
  // 0..9999. nanosecond is checked so that the fraction fits in nine digits.
  if (v.year < 0 || v.year > 9999) return fail("year out of range");
  if (v.nanosecond > 999'999'999) return fail("nanosecond out of range");
  if (auto problem = validate(v); !problem.empty()) return fail(std::move(problem));

  char buf[64];
  int n = std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", v.year, v.month, v.day, v.hour, v.minute, v.second);
  std::string out(buf, static_cast<std::size_t>(n));
  if (v.nanosecond != 0) {
    // The fraction is written as nine zero-padded digits and trailing zeros are then dropped:
    // 870000000 becomes ".87". The value is nonzero, so trimming stops before the '.'.
    n = std::snprintf(buf, sizeof buf, ".%09u", v.nanosecond);
    std::string fraction(buf, static_cast<std::size_t>(n));
    while (fraction.back() == '0') fraction.pop_back();
    out += fraction;
  }
  if (v.offsetMinutes == 0) {
    out += 'Z';
  } else {
    // Example: -330 is written as "-05:30".
    const int abs = v.offsetMinutes < 0 ? -v.offsetMinutes : v.offsetMinutes;
    n = std::snprintf(buf, sizeof buf, "%c%02d:%02d", v.offsetMinutes < 0 ? '-' : '+', abs / 60, abs % 60);
    out.append(buf, static_cast<std::size_t>(n));
  }
  return out;
}

}  // namespace mv::rfc3339

#undef MV_TRY_ASSIGN
#undef MV_TRY
