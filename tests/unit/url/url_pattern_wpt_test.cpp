// Runs every case of the URL Pattern Standard's shared test data (urlpatterntestdata.json) the way the
// web-platform harness does. Cases that this implementation is known to fail are listed below with
// the reason; any other failure, or a listed case that starts passing, fails the test.

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "base/url.h"
#include "base/url_pattern.h"

namespace {

using nlohmann::json;

const char* const kComponents[] = {"protocol", "username", "password", "hostname",
                                   "port",     "pathname", "search",   "hash"};

// Key: the case's "pattern" and "inputs" as compact JSON.
const std::map<std::string, std::string> kKnownFailures = {
    {R"([[{"pathname":"*{}**?"}],[{"pathname":"foobar"}]])",
     "ECMAScript rejects an optional group iteration that matches the empty string, leaving the group "
     "undefined; PCRE2 accepts it and captures \"\""},
};

// The data holds lone surrogates ("\\uD83D \\uDEB2"), which a JavaScript binding turns into U+FFFD
// before the pattern sees them (the API takes scalar-value strings); do the same so the JSON reads.
std::string replaceLoneSurrogates(const std::string& text) {
  auto unitAt = [&](size_t i) -> int {
    if (i + 6 > text.size() || text[i] != '\\' || text[i + 1] != 'u') return -1;
    return std::stoi(text.substr(i + 2, 4), nullptr, 16);
  };
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 >= text.size()) {
      out += text[i];
      continue;
    }
    const int unit = text[i + 1] == 'u' ? unitAt(i) : -1;
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      const int low = unitAt(i + 6);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        out += text.substr(i, 12);
        i += 11;
      } else {
        out += "\\uFFFD";
        i += 5;
      }
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
      out += "\\uFFFD";
      i += 5;
    } else {
      out += text.substr(i, 2);
      i += 1;
    }
  }
  return out;
}

json loadCases() {
  std::ifstream in(std::string(MORVELANT_SHARED_DIR) + "/testdata/wpt/urlpattern/urlpatterntestdata.json");
  EXPECT_TRUE(in) << "missing urlpatterntestdata.json";
  std::stringstream text;
  text << in.rdbuf();
  return json::parse(replaceLoneSurrogates(text.str()), nullptr, false);
}

std::optional<mv::Url> parseOrNull(const std::string& s) {
  auto url = mv::Url::parse(s);
  if (!url) return std::nullopt;
  return *url;
}

std::string baseComponent(const mv::Url& base, std::string_view component) {
  if (component == "protocol") return std::string(base.scheme());
  if (component == "hostname") return std::string(base.hostname());
  if (component == "port") return std::string(base.port());
  if (component == "pathname") return std::string(base.pathname());
  if (component == "search") return std::string(base.search().empty() ? "" : base.search().substr(1));
  if (component == "hash") return std::string(base.hash().empty() ? "" : base.hash().substr(1));
  return "*";
}

bool listed(const json& list, std::string_view component) {
  if (!list.is_array()) return false;
  for (const json& item : list)
    if (item == component) return true;
  return false;
}

// The pattern string the harness expects for a component when the case does not spell it out.
std::string expectedPatternString(const json& entry, std::string_view component) {
  const json& pattern = entry["pattern"];
  std::optional<mv::Url> base;
  if (!pattern.empty() && pattern[0].is_object() && pattern[0].contains("baseURL") &&
      !pattern[0]["baseURL"].get<std::string>().empty())
    base = parseOrNull(pattern[0]["baseURL"].get<std::string>());
  else if (pattern.size() > 1 && pattern[1].is_string())
    base = parseOrNull(pattern[1].get<std::string>());
  static const std::map<std::string_view, std::vector<std::string>> earlier = {
      {"protocol", {}},
      {"hostname", {"protocol"}},
      {"port", {"protocol", "hostname"}},
      {"username", {}},
      {"password", {}},
      {"pathname", {"protocol", "hostname", "port"}},
      {"search", {"protocol", "hostname", "port", "pathname"}},
      {"hash", {"protocol", "hostname", "port", "pathname", "search"}},
  };
  if (listed(entry.value("exactly_empty_components", json()), component)) return "";
  const bool dict = !pattern.empty() && pattern[0].is_object();
  if (dict && pattern[0].contains(component) && !pattern[0][std::string(component)].get<std::string>().empty())
    return pattern[0][std::string(component)].get<std::string>();
  if (dict)
    for (const std::string& e : earlier.at(component))
      if (pattern[0].contains(e)) return "*";
  if (base && component != "username" && component != "password") return baseComponent(*base, component);
  return "*";
}

mv::UrlPattern::Component componentIndex(std::string_view name) {
  for (int i = 0; i < mv::UrlPattern::ComponentCount; ++i)
    if (name == kComponents[i]) return static_cast<mv::UrlPattern::Component>(i);
  return mv::UrlPattern::Protocol;
}

// "" when the case passes, else why not.
std::string runCase(const json& entry) {
  const json& args = entry["pattern"];
  json input = json::object();
  std::optional<std::string> baseArg;
  mv::UrlPattern::Options options;
  bool badArguments = false;
  if (!args.empty()) input = args[0];
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i].is_string() && i == 1) baseArg = args[i].get<std::string>();
    else if (args[i].is_object() && i == args.size() - 1) options.ignoreCase = args[i].value("ignoreCase", false);
    else badArguments = true;
  }
  auto pattern = badArguments ? mv::Result<mv::UrlPattern>(mv::fail("bad arguments"))
                              : mv::UrlPattern::compile(input, baseArg ? std::optional<std::string_view>(*baseArg) : std::nullopt, options);
  const json expectedObj = entry.value("expected_obj", json::object());
  if (expectedObj == "error") return pattern ? "compiled, expected an error" : "";
  if (!pattern) return "failed to compile: " + pattern.error();

  std::string reason;
  for (const char* component : kComponents) {
    std::string expected = expectedObj.contains(component) ? expectedObj[component].get<std::string>()
                                                           : expectedPatternString(entry, component);
    const std::string& actual = pattern->pattern(componentIndex(component));
    if (actual != expected) reason += std::string(component) + " pattern is " + json(actual).dump() + ", expected " + json(expected).dump() + "; ";
  }
  if (!reason.empty()) return reason;

  const json inputs = entry.value("inputs", json::array());
  const json matchInput = inputs.empty() ? json::object() : inputs[0];
  std::optional<std::string> matchBase;
  if (inputs.size() > 1) matchBase = inputs[1].get<std::string>();
  auto result = pattern->execChecked(matchInput, matchBase ? std::optional<std::string_view>(*matchBase) : std::nullopt);
  const json& expectedMatch = entry.value("expected_match", json());
  if (expectedMatch == "error") return result ? "matched without error, expected an error" : "";
  if (!result) return "match failed: " + result.error();
  if (matchInput.is_string() && !matchBase && pattern->test(matchInput.get<std::string>()) != expectedMatch.is_object())
    return "test() disagrees with the expected match";
  if (!expectedMatch.is_object()) {
    return result->has_value() ? "matched, expected no match: " + (*result)->dump() : "";
  }
  if (!result->has_value()) return "no match, expected " + expectedMatch.dump();
  const json& actual = **result;
  const json expectedInputs = expectedMatch.value("inputs", inputs.empty() ? json::array({json::object()}) : inputs);
  if (actual["inputs"].size() != expectedInputs.size()) return "inputs differ: " + actual["inputs"].dump();
  for (size_t i = 0; i < expectedInputs.size(); ++i) {
    if (expectedInputs[i].is_string()) {
      if (actual["inputs"][i] != expectedInputs[i]) return "inputs differ: " + actual["inputs"].dump();
      continue;
    }
    for (const char* component : kComponents)
      if (actual["inputs"][i].value(component, json()) != expectedInputs[i].value(component, json()))
        return "inputs differ: " + actual["inputs"].dump();
  }
  for (const char* component : kComponents) {
    json expected = expectedMatch.value(component, json());
    if (expected.is_null()) {
      expected = {{"input", ""}, {"groups", json::object()}};
      if (!listed(entry.value("exactly_empty_components", json()), component)) expected["groups"]["0"] = "";
    }
    if (actual[component] != expected)
      reason += std::string(component) + " is " + actual[component].dump() + ", expected " + expected.dump() + "; ";
  }
  return reason;
}

TEST(UrlPatternTestData, PassesAllButTheListedCases) {
  const json cases = loadCases();
  ASSERT_TRUE(cases.is_array());
  int passed = 0, total = 0;
  std::string unexpected, knownFailing;
  std::map<std::string, bool> knownSeen;
  for (const json& entry : cases) {
    ++total;
    const std::string key = json{entry["pattern"], entry.value("inputs", json())}.dump();
    const std::string reason = runCase(entry);
    auto known = kKnownFailures.find(key);
    if (reason.empty()) {
      ++passed;
      if (known != kKnownFailures.end()) unexpected += "  now passes, remove from the known list: " + key + "\n";
    } else if (known != kKnownFailures.end()) {
      knownFailing += "  " + key + ": " + known->second + " (" + reason + ")\n";
    } else {
      unexpected += "  " + key + ": " + reason + "\n";
    }
  }
  std::cout << "urlpatterntestdata.json: " << passed << "/" << total << " passed\n";
  if (!knownFailing.empty()) std::cout << "known failing cases:\n" << knownFailing;
  EXPECT_TRUE(unexpected.empty()) << "unexpected results:\n" << unexpected;
  EXPECT_GE(passed * 100, total * 95);
  EXPECT_GT(total, 300);
}

}  // namespace
