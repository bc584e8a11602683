// The bridge's round trips and streaming in real WebKitGTK, beside the floor program that uses the same
// transports with a fixed reply and no bridge logic. Both run once per benchmark run; each figure is
// reported with the floor's figure and their ratio.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include <nlohmann/json.hpp>

namespace {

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
  nlohmann::json bridge;
  nlohmann::json floor;
};

const Figures& figures() {
  static const Figures f{runPage(std::string(BRIDGE_RUNNER) + " --timeout 300 " + BENCH_PAGES "/bench_bridge.html 2>/dev/null"),
                         runPage(std::string(BRIDGE_FLOOR) + " " + BENCH_PAGES "/bench_floor.html 2>/dev/null")};
  return f;
}

void report(benchmark::State& state, const char* key, const char* unit, bool lowerIsBetter) {
  const auto& f = figures();
  for (auto _ : state) {
  }
  if (!f.bridge.is_object() || !f.floor.is_object() || !f.bridge.contains(key) || !f.floor.contains(key)) {
    state.SkipWithError("a page did not report");
    return;
  }
  const double bridge = f.bridge[key].get<double>();
  const double floor = f.floor[key].get<double>();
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
