/*
 * Tests rfc3339::parse and rfc3339::format. Date-time strings from a JSON Schema test-suite
 * fixture must be accepted or refused as the fixture says, and must round-trip when accepted. A
 * table fixes the parsed fields and the canonical output, and parse errors must carry exact
 * messages. Format must refuse values that have no RFC 3339 text.
 */
#include "base/rfc3339.h"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

namespace mv {
namespace {

TEST(Rfc3339, JsonSchemaSuiteDateTimeStrings) {
  std::ifstream in(std::string(MORVELANT_SHARED_DIR) + "/testdata/rfc3339/json-schema-test-suite/date-time.json");
  ASSERT_TRUE(in.good());
  // Without exceptions, malformed JSON yields a discarded value, which the is_array check below
  // rejects.
  const auto groups = nlohmann::json::parse(in, nullptr, /*allow_exceptions=*/false);
  ASSERT_TRUE(groups.is_array());
  int checked = 0;
  for (const auto& group : groups) {
    for (const auto& test : group["tests"]) {
      // Entries whose data is not a string are skipped and not counted.
      if (!test["data"].is_string()) continue;
      const auto text = test["data"].get<std::string>();
      SCOPED_TRACE(test["description"].get<std::string>() + ": " + text);
      const auto result = rfc3339::parse(text);
      EXPECT_EQ(result.ok(), test["valid"].get<bool>()) << (result.ok() ? "" : result.error());
      if (result.ok()) {
        // What parses also writes back and reads again as the same value.
        auto written = rfc3339::format(*result);
        ASSERT_TRUE(written.ok()) << written.error();
        auto reread = rfc3339::parse(*written);
        ASSERT_TRUE(reread.ok()) << *written;
        EXPECT_EQ(*reread, *result) << *written;
      }
      ++checked;
    }
  }
  // Fails when the fixture loads but supplies only a handful of string cases.
  EXPECT_GT(checked, 20);
}

TEST(Rfc3339, KeepsFieldsAndOffset) {
  struct Case {
    const char* text;
    DateTime value;
    const char* written;
  };
  // Each DateTime is listed as year, month, day, hour, minute, second, nanosecond and offset in
  // minutes, so "-08:00" becomes -480 and "+23:59" becomes 1439. Lower-case t and z are accepted
  // and a zero offset is written as Z. Fraction digits beyond nine are cut, not rounded
  // (.999999999999999 gives 999999999), trailing zeros are dropped, and second 60 is kept.
  const Case cases[] = {
      {"1937-01-01T12:00:27.87+00:20", {1937, 1, 1, 12, 0, 27, 870'000'000, 20}, "1937-01-01T12:00:27.87+00:20"},
      {"1990-12-31T15:59:50.123-08:00", {1990, 12, 31, 15, 59, 50, 123'000'000, -480}, "1990-12-31T15:59:50.123-08:00"},
      {"2024-02-29t00:00:00z", {2024, 2, 29, 0, 0, 0, 0, 0}, "2024-02-29T00:00:00Z"},
      {"2024-05-01T10:00:00+00:00", {2024, 5, 1, 10, 0, 0, 0, 0}, "2024-05-01T10:00:00Z"},
      {"1985-04-12T00:59:59.999999999999999Z", {1985, 4, 12, 0, 59, 59, 999'999'999, 0}, "1985-04-12T00:59:59.999999999Z"},
      {"1998-12-31T15:59:60.5-08:00", {1998, 12, 31, 15, 59, 60, 500'000'000, -480}, "1998-12-31T15:59:60.5-08:00"},
      {"0000-01-01T00:00:00.000000001+23:59", {0, 1, 1, 0, 0, 0, 1, 1439}, "0000-01-01T00:00:00.000000001+23:59"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto parsed = rfc3339::parse(c.text);
    ASSERT_TRUE(parsed.ok()) << parsed.error();
    EXPECT_EQ(*parsed, c.value);
    auto written = rfc3339::format(*parsed);
    ASSERT_TRUE(written.ok());
    EXPECT_EQ(*written, c.written);
  }
}

TEST(Rfc3339, ParseErrorsDescribeTheProblem) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"", "input ends inside the year"},
      {"2020-13-01T00:00:00Z", "month out of range"},
      {"2021-02-29T00:00:00Z", "day out of range for the month"},
      {"2020-01-01T00:00:00", "missing UTC offset"},
      {"2020-01-01T23:59:60+01:00", "leap second is only valid at 23:59:60 UTC"},
      {"2020-01-01T00:00:00.Z", "the second fraction needs at least one digit"},
  };
  for (const auto& c : cases) {
    auto parsed = rfc3339::parse(c.text);
    ASSERT_FALSE(parsed.ok()) << c.text;
    EXPECT_EQ(parsed.error(), c.message) << c.text;
  }
}

TEST(Rfc3339, FormatRefusesValuesWithoutAnRfc3339Form) {
  // Refused here: years 10000 and -1, 30 February, a nanosecond count equal to a full second, and
  // a 1440-minute offset. Second 60 at 12:00 UTC is also refused, since it is not 23:59.
  const DateTime refused[] = {
      {10000, 1, 1, 0, 0, 0, 0, 0},
      {-1, 1, 1, 0, 0, 0, 0, 0},
      {2020, 2, 30, 0, 0, 0, 0, 0},
      {2020, 1, 1, 0, 0, 0, 1'000'000'000, 0},
      {2020, 1, 1, 0, 0, 0, 0, 24 * 60},
      {2020, 1, 1, 12, 0, 60, 0, 0},
  };
  for (const auto& value : refused) EXPECT_FALSE(rfc3339::format(value).ok()) << value.year << "-" << value.day;
}

}  // namespace
}  // namespace mv
