#include "base/semver.h"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

namespace mv {
namespace {

nlohmann::json loadFixture(const std::string& name) {
  std::ifstream in(std::string(MORVELANT_SHARED_DIR) + "/testdata/semver/" + name);
  EXPECT_TRUE(in.good()) << name;
  return nlohmann::json::parse(in, nullptr, /*allow_exceptions=*/false);
}

SemVer parsed(std::string_view text) {
  auto v = SemVer::parse(text);
  EXPECT_TRUE(v.ok()) << text << ": " << (v.ok() ? "" : v.error());
  return v.ok() ? *v : *SemVer::parse("0.0.0");
}

// node-semver's "loose" option lets a version carry a "v" or "=" prefix and spaces. The parser here
// is strict; only the updater strips leading "v"s from manifest versions, so the loose fixtures are
// checked as "rejected as written, accepted once the v is stripped".
bool isLoose(const nlohmann::json& options) {
  if (options.is_boolean()) return options.get<bool>();
  if (!options.is_object()) return false;
  const auto loose = options.find("loose");
  return loose != options.end() && *loose == true;
}

std::string_view stripV(std::string_view text) { return text.substr(std::min(text.find_first_not_of('v'), text.size())); }

TEST(SemVer, NodeSemverComparisons) {
  const auto cases = loadFixture("comparisons.json");
  ASSERT_TRUE(cases.is_array());
  ASSERT_FALSE(cases.empty());
  for (const auto& c : cases) {
    const auto greaterText = c[0].get<std::string>();
    const auto lesserText = c[1].get<std::string>();
    SCOPED_TRACE(greaterText + " > " + lesserText);
    std::string_view greater = greaterText;
    std::string_view lesser = lesserText;
    if (c.size() > 2 && isLoose(c[2])) {
      if (greater.starts_with('v')) {
        EXPECT_FALSE(SemVer::parse(greater).ok());
      }
      if (lesser.starts_with('v')) {
        EXPECT_FALSE(SemVer::parse(lesser).ok());
      }
      greater = stripV(greater);
      lesser = stripV(lesser);
    }
    const SemVer a = parsed(greater);
    const SemVer b = parsed(lesser);
    EXPECT_GT(a, b);
    EXPECT_LT(b, a);
    EXPECT_NE(a, b);
    EXPECT_EQ(a, a);
  }
}

TEST(SemVer, NodeSemverEquality) {
  const auto cases = loadFixture("equality.json");
  ASSERT_TRUE(cases.is_array());
  int compared = 0;
  for (const auto& c : cases) {
    const auto leftText = c[0].get<std::string>();
    const auto rightText = c[1].get<std::string>();
    SCOPED_TRACE(leftText + " == " + rightText);
    // node-semver trims spaces and takes "=" and "v" prefixes; the updater only strips leading "v"s,
    // so pairs with spaces or "=" are refused here and not compared.
    auto left = SemVer::parse(stripV(leftText));
    auto right = SemVer::parse(stripV(rightText));
    const bool hasSpaceOrEquals = (leftText + rightText).find_first_of(" =") != std::string::npos;
    EXPECT_EQ(left.ok() && right.ok(), !hasSpaceOrEquals);
    if (!left.ok() || !right.ok()) continue;
    ++compared;
    if (left->build() == right->build()) {
      EXPECT_EQ(*left, *right);
    } else {
      // Differs from node-semver on purpose: node ignores build metadata, here it breaks the tie, so
      // "1.2.3+build" ranks below "1.2.3+otherbuild" instead of being equal.
      EXPECT_NE(*left, *right);
      EXPECT_EQ(*left < *right, left->build() < right->build());
    }
  }
  EXPECT_GT(compared, 5);
}

TEST(SemVer, NodeSemverValidVersions) {
  const auto cases = loadFixture("valid-versions.json");
  ASSERT_TRUE(cases.is_array());
  ASSERT_FALSE(cases.empty());
  for (const auto& c : cases) {
    const auto text = c[0].get<std::string>();
    SCOPED_TRACE(text);
    // node-semver accepts one "v" even when strict; here it is the caller's to strip.
    if (text.starts_with('v')) {
      EXPECT_FALSE(SemVer::parse(text).ok());
    }
    const SemVer v = parsed(stripV(text));
    EXPECT_EQ(v.major(), c[1].get<std::uint64_t>());
    EXPECT_EQ(v.minor(), c[2].get<std::uint64_t>());
    EXPECT_EQ(v.patch(), c[3].get<std::uint64_t>());
    std::vector<std::string> pre;
    for (const auto& id : c[4]) pre.push_back(id.is_number() ? std::to_string(id.get<std::uint64_t>()) : id.get<std::string>());
    EXPECT_EQ(v.preRelease(), pre);
    EXPECT_EQ(v.build(), c[5].get<std::vector<std::string>>());
    EXPECT_EQ(v.toString(), stripV(text));
  }
}

TEST(SemVer, RejectsWhatSemVerForbids) {
  const char* invalid[] = {
      "",        "1",          "1.2",         "1.2.3.4",   "01.2.3",    "1.02.3",     "1.2.03",
      "1.2.3-",  "1.2.3-01",   "1.2.3-a..b",  "1.2.3+",    "1.2.3+a..b", "1.2.3-a_b", " 1.2.3",
      "1.2.3 ",  "v1.2.3",     "=1.2.3",      "1.2.-3",    "a.b.c",     "1.2.3-a+b+c",
      "18446744073709551616.0.0",  // one above the 64-bit range
  };
  for (const char* text : invalid) {
    auto v = SemVer::parse(text);
    EXPECT_FALSE(v.ok()) << text;
    if (!v.ok()) {
      EXPECT_FALSE(v.error().empty()) << text;
    }
  }
  EXPECT_EQ(parsed("18446744073709551615.0.0").major(), 18446744073709551615u);
}

TEST(SemVer, PrecedenceChain) {
  // Each entry ranks strictly below the next: the SemVer 2.0.0 example chain, extended with the
  // build-metadata tie-break (none < numeric < alphanumeric, fewer digits lower on equal value, prefix lower).
  const char* ordered[] = {
      "1.0.0-alpha",     "1.0.0-alpha.1",   "1.0.0-alpha.beta", "1.0.0-beta",   "1.0.0-beta.2",
      "1.0.0-beta.11",   "1.0.0-rc.1",      "1.0.0",            "1.0.0+1",      "1.0.0+01",
      "1.0.0+2",         "1.0.0+10",        "1.0.0+10.a",       "1.0.0+a",      "1.0.0+build.5",
      "1.0.0+build.5.0", "1.0.0+build.a",   "1.0.1-0",          "1.0.1",        "1.1.0",
      "2.0.0-99999999999999999999999", "2.0.0-x",  "2.0.0",    "10.0.0",
  };
  for (std::size_t i = 0; i + 1 < std::size(ordered); ++i) {
    SCOPED_TRACE(std::string(ordered[i]) + " < " + ordered[i + 1]);
    const SemVer lower = parsed(ordered[i]);
    const SemVer higher = parsed(ordered[i + 1]);
    EXPECT_LT(lower, higher);
    EXPECT_GT(higher, lower);
    EXPECT_NE(lower, higher);
  }
}

TEST(SemVer, CanonicalFormRoundTrips) {
  for (const char* text : {"0.1.0", "1.0.0+build.5", "1.2.3-rc.1+0001.sha-abc", "18446744073709551615.0.0"})
    EXPECT_EQ(parsed(text).toString(), text);
}

}  // namespace
}  // namespace mv
