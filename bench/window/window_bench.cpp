// Cold start to the page's DOMContentLoaded: the shell (page-runner, which runs the product's start-up)
// beside a bare WebKitGTK window program loading the same page, in the same run. Each iteration spawns
// the program and times spawn -> its DOMContentLoaded line on stdout; the UI process's peak RSS comes
// from wait4(). Needs a display (run under xvfb-run).

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Sample {
  double seconds = 0;
  long peakRssKiB = 0;
  bool ok = false;
};

Sample coldStart(const std::vector<std::string>& command) {
  int out[2];
  if (pipe(out) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::vector<char*> argv;
  for (const auto& part : command) argv.push_back(const_cast<char*>(part.c_str()));
  argv.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  Sample sample;
  if (spawned == 0) {
    char c = 0;
    while (read(out[0], &c, 1) == 1 && c != '\n') {
    }
    sample.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    sample.peakRssKiB = usage.ru_maxrss;
    sample.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  close(out[0]);
  return sample;
}

void run(benchmark::State& state, const std::vector<std::string>& command) {
  long peak = 0;
  for (auto _ : state) {
    const Sample sample = coldStart(command);
    if (!sample.ok) {
      state.SkipWithError("the program failed");
      return;
    }
    state.SetIterationTime(sample.seconds);
    peak = std::max(peak, sample.peakRssKiB);
  }
  state.counters["peak_rss_MiB"] = static_cast<double>(peak) / 1024.0;
}

void BM_BareWebKitColdStart(benchmark::State& state) { run(state, {BARE_WEBVIEW, DCL_PAGE}); }
void BM_ShellColdStart(benchmark::State& state) { run(state, {PAGE_RUNNER, DCL_PAGE}); }

// Interleaved, so that both see the same machine load.
BENCHMARK(BM_BareWebKitColdStart)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_ShellColdStart)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(3)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
