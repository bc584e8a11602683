// The bridge's round trips and streaming in real WebKitGTK, beside the floor program that uses the same
// transports with a fixed reply and no bridge logic. The two programs run in alternation, several rounds,
// so that drift of a shared machine reaches both alike: each figure is the median of its rounds, and the
// cost ratio the median of the rounds' paired ratios.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace {

constexpr int kRounds = 7;

nlohmann::json runPage(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
    pclose(pipe);
  }
  auto start = out.rfind("{\"");
  if (start == std::string::npos) return nullptr;
  return nlohmann::json::parse(out.substr(start, out.find('\n', start) - start), nullptr, false);
}

struct Figures {
  std::vector<nlohmann::json> bridge;
  std::vector<nlohmann::json> floor;
};

const Figures& figures() {
  static const Figures f = [] {
    Figures runs;
    for (int round = 0; round < kRounds; ++round) {
      runs.bridge.push_back(runPage(std::string(BRIDGE_RUNNER) + " --timeout 300 " + BENCH_PAGES "/bench_bridge.html 2>/dev/null"));
      runs.floor.push_back(runPage(std::string(BRIDGE_FLOOR) + " " + BENCH_PAGES "/bench_floor.html 2>/dev/null"));
    }
    return runs;
  }();
  return f;
}

double medianOf(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// One figure of every round; empty when a round did not report it.
std::vector<double> valuesOf(const std::vector<nlohmann::json>& runs, const char* key) {
  std::vector<double> values;
  for (const auto& run : runs) {
    if (!run.is_object() || !run.contains(key) || !run[key].is_number() || run[key].get<double>() <= 0) return {};
    values.push_back(run[key].get<double>());
  }
  return values;
}

void report(benchmark::State& state, const char* key, const char* unit, bool lowerIsBetter) {
  const auto& f = figures();
  for (auto _ : state) {
  }
  const auto bridge = valuesOf(f.bridge, key);
  const auto floor = valuesOf(f.floor, key);
  if (bridge.empty() || floor.empty()) {
    state.SkipWithError("a page did not report");
    return;
  }
  // Above 1 means the bridge costs more than the floor. Each round's ratio pairs runs made side by
  // side; their median and spread are reported.
  std::vector<double> ratios;
  for (std::size_t i = 0; i < bridge.size(); ++i)
    ratios.push_back(lowerIsBetter ? bridge[i] / floor[i] : floor[i] / bridge[i]);
  state.counters[std::string("bridge_") + unit] = medianOf(bridge);
  state.counters[std::string("floor_") + unit] = medianOf(floor);
  state.counters["cost_ratio"] = medianOf(ratios);
  state.counters["ratio_min"] = *std::min_element(ratios.begin(), ratios.end());
  state.counters["ratio_max"] = *std::max_element(ratios.begin(), ratios.end());
}

void BM_SchemeRoundTrip(benchmark::State& s) { report(s, "schemeUs", "us_per_call", true); }
void BM_MessageRoundTrip(benchmark::State& s) { report(s, "messageUs", "us_per_call", true); }
void BM_InFlight64(benchmark::State& s) { report(s, "callsPerSecond", "calls_per_s", false); }
void BM_Stream64MiB(benchmark::State& s) { report(s, "streamMBps", "MB_per_s", false); }

BENCHMARK(BM_SchemeRoundTrip)->Iterations(1);
BENCHMARK(BM_MessageRoundTrip)->Iterations(1);
BENCHMARK(BM_InFlight64)->Iterations(1);
BENCHMARK(BM_Stream64MiB)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
