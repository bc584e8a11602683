// Installing a bundle of 5,000 files from its package, beside `tar xzf` of the same archive.
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>

#include "bench/updater/bench_support.h"
#include "tools/hearth/package_archive.h"
#include "updater/install.h"

namespace mv::updater::bench {
namespace {

namespace fs = std::filesystem;

// 50 directories of 100 files each give the 5,000 files that both benchmarks report in their
// "files" counter.
constexpr int kDirs = 50;
constexpr int kFilesPerDir = 100;

// Builds the bundle on disk once, packs it, and keeps the package bytes in memory, so each install
// iteration reads no file for its input. The destructor removes the whole temporary directory,
// package and install targets included.
struct InstallFixture {
  fs::path dir = benchTempDir("install");
  fs::path package = dir / "pkg.tar.gz";
  std::string bytes;

  InstallFixture() {
    const fs::path app = dir / "Bundle.app";
    std::string content;
    for (int d = 0; d < kDirs; ++d) {
      fs::create_directories(app / ("dir" + std::to_string(d)));
      for (int i = 0; i < kFilesPerDir; ++i) {
        // File sizes spread from 512 to 4607 bytes of one repeated letter. For example, d=1 and
        // i=2 give 512 + (131 + 34) % 4096 = 677 bytes of 'c'.
        content.assign(static_cast<std::size_t>(512 + (d * 131 + i * 17) % 4096), static_cast<char>('a' + i % 26));
        std::ofstream(app / ("dir" + std::to_string(d)) / ("file" + std::to_string(i)), std::ios::binary) << content;
      }
    }
    // Without a package neither benchmark has anything to measure, so setup aborts.
    if (!hearth::writePackage(app, package)) std::abort();
    std::ifstream in(package, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    bytes = s.str();
  }
  ~InstallFixture() { fs::remove_all(dir); }
};

InstallFixture& fixture() {
  // The function-local static builds the fixture on first use and shares it between both
  // benchmarks.
  static InstallFixture f;
  return f;
}

// Any step that asks for administrator rights fails at once instead of prompting.
class NoElevation final : public Elevation {
 public:
  Status replaceAsAdministrator(const fs::path&, const fs::path&) override { return fail("not in a benchmark"); }
};

void BM_InstallPackage(benchmark::State& state) {
  auto& f = fixture();
  NoElevation elevation;
  const fs::path target = f.dir / "installed";
  for (auto _ : state) {
    // Clearing and recreating the target stays outside the timed region, so only the install
    // itself is measured.
    state.PauseTiming();
    fs::remove_all(target);
    fs::create_directories(target);
    state.ResumeTiming();
    auto r = installPackageAt(target, {reinterpret_cast<const std::uint8_t*>(f.bytes.data()), f.bytes.size()},
                              elevation);
    if (!r) state.SkipWithError(r.error().message.c_str());
  }
  state.counters["files"] = kDirs * kFilesPerDir;
}

void BM_TarXzf(benchmark::State& state) {
  auto& f = fixture();
  const fs::path target = f.dir / "tar";
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(target);
    fs::create_directories(target);
    state.ResumeTiming();
    // A non-zero result from runQuiet marks the whole run as failed.
    if (runQuiet({"tar", "xzf", f.package.string(), "-C", target.string()}) != 0) state.SkipWithError("tar failed");
  }
  state.counters["files"] = kDirs * kFilesPerDir;
}

BENCHMARK(BM_InstallPackage)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_TarXzf)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

}  // namespace
}  // namespace mv::updater::bench
