// Runs every case of the URL Standard's shared test data (urltestdata.json, toascii.json) and lists
// each failing case by input and reason.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "base/url.h"

namespace {

using nlohmann::json;

json loadJson(const std::string& relative) {
  std::ifstream in(std::string(MORVELANT_SHARED_DIR) + "/testdata/wpt/" + relative);
  EXPECT_TRUE(in) << "missing test data " << relative;
  std::stringstream text;
  text << in.rdbuf();
  json data = json::parse(text.str(), nullptr, false);
  EXPECT_FALSE(data.is_discarded()) << "unreadable test data " << relative;
  return data;
}

struct Outcome {
  int total = 0;
  int passed = 0;
  std::string failures;
  void record(const std::string& input, const std::string& reason) {
    ++total;
    if (reason.empty()) {
      ++passed;
    } else {
      failures += "  input " + json(input).dump() + ": " + reason + "\n";
    }
  }
};

// Compares every getter the data names; returns "" when all agree, else what differs.
std::string compareComponents(const mv::Url& url, const json& expected) {
  std::string diff;
  auto check = [&](const char* key, std::string_view actual) {
    if (!expected.contains(key)) return;
    const std::string want = expected[key].get<std::string>();
    if (actual != want) diff += std::string(key) + " is " + json(std::string(actual)).dump() + ", expected " + json(want).dump() + "; ";
  };
  check("href", url.href());
  check("protocol", url.protocol());
  check("username", url.username());
  check("password", url.password());
  check("host", url.host());
  check("hostname", url.hostname());
  check("port", url.port());
  check("pathname", url.pathname());
  check("search", url.search());
  check("hash", url.hash());
  check("origin", url.origin());
  return diff;
}

TEST(UrlTestData, EveryCasePasses) {
  const json cases = loadJson("url/urltestdata.json");
  ASSERT_TRUE(cases.is_array());
  Outcome outcome;
  for (const json& c : cases) {
    if (c.is_string()) continue;  // section comments
    const std::string input = c["input"].get<std::string>();
    std::optional<mv::Url> base;
    if (!c["base"].is_null()) {
      auto parsedBase = mv::Url::parse(c["base"].get<std::string>());
      if (!parsedBase) {
        outcome.record(input, "base " + c["base"].dump() + " did not parse");
        continue;
      }
      base = *parsedBase;
    }
    auto url = mv::Url::parse(input, base ? &*base : nullptr);
    if (c.value("failure", false)) {
      outcome.record(input, url ? "parsed to " + std::string(url->href()) + ", expected failure" : "");
    } else if (!url) {
      outcome.record(input, "failed: " + url.error());
    } else {
      outcome.record(input, compareComponents(*url, c));
    }
  }
  std::cout << "urltestdata.json: " << outcome.passed << "/" << outcome.total << " passed\n";
  EXPECT_EQ(outcome.passed, outcome.total) << "failing cases:\n" << outcome.failures;
  EXPECT_GT(outcome.total, 800);
}

// Each case is a host: it must parse as the host of an http URL and of the pathname of a URL whose
// host it is, or fail in both.
TEST(UrlTestData, ToAsciiEveryCasePasses) {
  const json cases = loadJson("url/toascii.json");
  ASSERT_TRUE(cases.is_array());
  Outcome outcome;
  for (const json& c : cases) {
    if (c.is_string()) continue;
    const std::string input = c["input"].get<std::string>();
    auto url = mv::Url::parse("https://" + input + "/x");
    std::string reason;
    if (c["output"].is_null()) {
      if (url) reason = "parsed to host " + std::string(url->host()) + ", expected failure";
    } else {
      const std::string want = c["output"].get<std::string>();
      if (!url) reason = "failed: " + url.error();
      else if (url->host() != want || url->hostname() != want || url->pathname() != "/x")
        reason = "host is " + std::string(url->host()) + ", expected " + want;
    }
    outcome.record(input, reason);
  }
  std::cout << "toascii.json: " << outcome.passed << "/" << outcome.total << " passed\n";
  EXPECT_EQ(outcome.passed, outcome.total) << "failing cases:\n" << outcome.failures;
  EXPECT_GT(outcome.total, 80);
}

}  // namespace
