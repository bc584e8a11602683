// Version comparison cost. Baseline: comparing the same two versions as plain strings.
#include <benchmark/benchmark.h>

#include <string>
#include <utility>

#include "base/semver.h"

namespace {

// Each benchmark runs once per pair; DenseRange(0, 2) supplies the index through state.range(0).
const std::pair<const char*, const char*> kPairs[] = {
    {"1.4.2", "1.4.10"},                          // decided by the patch number
    {"2.0.0-rc.1", "2.0.0-rc.2"},                 // decided inside the pre-release
    {"1.0.0+build.5", "1.0.0+build.05"},          // tie broken by build metadata
};

// Byte-wise order differs from version order here: "1.4.2".compare("1.4.10") is positive because
// '2' > '1' at the fifth character.
void BM_StringCompareBaseline(benchmark::State& state) {
  const std::string a = kPairs[state.range(0)].first;
  const std::string b = kPairs[state.range(0)].second;
  for (auto _ : state) {
    // Passing both operands through DoNotOptimize keeps the compiler from folding the comparison
    // of constant strings.
    benchmark::DoNotOptimize(a);
    benchmark::DoNotOptimize(b);
    benchmark::DoNotOptimize(a.compare(b) < 0);
  }
}
BENCHMARK(BM_StringCompareBaseline)->DenseRange(0, 2);

void BM_SemVerCompare(benchmark::State& state) {
  // Parsing happens before the loop and its result is dereferenced without a check, so only the
  // comparison is timed.
  const mv::SemVer a = *mv::SemVer::parse(kPairs[state.range(0)].first);
  const mv::SemVer b = *mv::SemVer::parse(kPairs[state.range(0)].second);
  for (auto _ : state) {
    benchmark::DoNotOptimize(a);
    benchmark::DoNotOptimize(b);
    benchmark::DoNotOptimize(a < b);
  }
}
BENCHMARK(BM_SemVerCompare)->DenseRange(0, 2);

// The strings are parsed on every iteration, so each iteration times two parses plus one
// comparison.
void BM_SemVerParseAndCompare(benchmark::State& state) {
  const std::string a = kPairs[state.range(0)].first;
  const std::string b = kPairs[state.range(0)].second;
  for (auto _ : state) {
    auto va = mv::SemVer::parse(a);
    auto vb = mv::SemVer::parse(b);
    benchmark::DoNotOptimize(*va < *vb);
  }
}
BENCHMARK(BM_SemVerParseAndCompare)->DenseRange(0, 2);

}  // namespace
