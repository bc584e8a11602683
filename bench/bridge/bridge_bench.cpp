// The bridge's round trips and streaming in real WebKitGTK, beside the floor program that uses the same
// transports with a fixed reply and no bridge logic. The two programs run in alternation, several rounds,
// so that drift of a shared machine reaches both alike; each figure is the median of its rounds, reported
// with the floor's median and their ratio.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace {

constexpr int kRounds = 5;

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

// The median of one figure over the rounds; negative when a round did not report it.
double median(const std::vector<nlohmann::json>& runs, const char* key) {
  std::vector<double> values;
  for (const auto& run : runs) {
    if (!run.is_object() || !run.contains(key) || !run[key].is_number()) return -1;
    values.push_back(run[key].get<double>());
  }
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

void report(benchmark::State& state, const char* key, const char* unit, bool lowerIsBetter) {
  const auto& f = figures();
  for (auto _ : state) {
  }
  const double bridge = median(f.bridge, key);
  const double floor = median(f.floor, key);
  if (bridge <= 0 || floor <= 0) {
    state.SkipWithError("a page did not report");
    return;
  }
  state.counters[std::string("bridge_") + unit] = bridge;
  state.counters[std::string("floor_") + unit] = floor;
  // Above 1 means the bridge costs more than the floor.
  state.counters["cost_ratio"] = lowerIsBetter ? bridge / floor : floor / bridge;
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
