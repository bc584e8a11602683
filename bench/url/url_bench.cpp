// Parsing every input of the shared URL test data, beside copying the same strings (the baseline),
// and matching parsed URLs against a compiled pattern. Compare the per-URL times within one run.

#include <benchmark/benchmark.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/url.h"
#include "base/url_pattern.h"

namespace {

// One test case: the input text and, when the case gives a base that parses, that base URL.
struct Input {
  std::string text;
  std::optional<mv::Url> base;
};

const std::vector<Input>& inputs() {
  // The file is read and parsed once, on first call. json::parse is called without exceptions, so
  // a missing or malformed file gives a discarded value that is not an array, and the list stays
  // empty.
  static const std::vector<Input> all = [] {
    std::vector<Input> out;
    std::ifstream in(std::string(MORVELANT_SHARED_DIR) + "/testdata/wpt/url/urltestdata.json");
    std::stringstream text;
    text << in.rdbuf();
    const auto cases = nlohmann::json::parse(text.str(), nullptr, false);
    if (!cases.is_array()) return out;
    for (const auto& c : cases) {
      if (!c.is_object()) continue;
      Input input{c["input"].get<std::string>(), std::nullopt};
      // A base that fails to parse leaves base empty, and the benchmarks then parse that input
      // with nullptr as its base.
      if (c["base"].is_string()) {
        auto base = mv::Url::parse(c["base"].get<std::string>());
        if (base) input.base = *base;
      }
      out.push_back(std::move(input));
    }
    return out;
  }();
  return all;
}

// Sets items processed and ns_per_url. As an iteration-invariant rate, inverted, the counter
// becomes elapsed / (count·1e-9·iterations). For example, 1,000 URLs, 2 iterations and 0.004 s
// give 0.004 / (1000·1e-9·2) = 2000 ns per URL.
void perUrl(benchmark::State& state, size_t count) {
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * count));
  state.counters["ns_per_url"] = benchmark::Counter(static_cast<double>(count) * 1e-9,
                                                    benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
}

// The baseline: the per-URL cost of copying the input string alone, to set against the parse time.
void BM_CopyInputs(benchmark::State& state) {
  const auto& all = inputs();
  for (auto _ : state) {
    for (const Input& input : all) {
      std::string copy = input.text;
      benchmark::DoNotOptimize(copy.data());
    }
  }
  perUrl(state, all.size());
}
BENCHMARK(BM_CopyInputs);

void BM_ParseInputs(benchmark::State& state) {
  const auto& all = inputs();
  for (auto _ : state) {
    for (const Input& input : all) {
      auto url = mv::Url::parse(input.text, input.base ? &*input.base : nullptr);
      benchmark::DoNotOptimize(url);
    }
  }
  perUrl(state, all.size());
}
BENCHMARK(BM_ParseInputs);

// Only inputs that parse are kept, and they are parsed before the timed loop, so the loop times
// pattern tests alone. The per-URL rate divides by the parsed count, not by all inputs.
void BM_PatternTestParsedUrls(benchmark::State& state) {
  const auto& all = inputs();
  std::vector<mv::Url> urls;
  for (const Input& input : all)
    if (auto url = mv::Url::parse(input.text, input.base ? &*input.base : nullptr)) urls.push_back(*url);
  auto pattern = mv::UrlPattern::compile("http{s}?://*.example.com/:section/*");
  if (!pattern) {
    state.SkipWithError("pattern did not compile");
    return;
  }
  for (auto _ : state)
    for (const mv::Url& url : urls) benchmark::DoNotOptimize(pattern->test(url));
  perUrl(state, urls.size());
}
BENCHMARK(BM_PatternTestParsedUrls);

}  // namespace
