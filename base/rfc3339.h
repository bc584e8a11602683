#pragma once
// RFC 3339 date-times ("1937-01-01T12:00:27.87+00:20"): parsed into fields that keep the written
// UTC offset, and written back in the same form.

#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.h"

namespace mv {

struct DateTime {
  int year = 1970;  // 0000..9999
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;  // 60 only for a leap second, which falls on 23:59:60 UTC
  std::uint32_t nanosecond = 0;
  int offsetMinutes = 0;  // local time minus UTC, -1439..1439

  bool operator==(const DateTime&) const = default;
};

namespace rfc3339 {

// Accepts "T"/"t" and "Z"/"z"; fractions longer than nine digits are truncated to nanoseconds.
// The error text describes the first thing that is wrong.
Result<DateTime> parse(std::string_view text);

// Fraction without trailing zeros (none when zero), "Z" for a zero offset, "+hh:mm"/"-hh:mm" otherwise.
// Fails for field values that have no RFC 3339 form.
Result<std::string> format(const DateTime& value);

}  // namespace rfc3339
}  // namespace mv
