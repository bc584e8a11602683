// Download and verification of a 256 MiB package from a loopback server, beside `curl -o /dev/null`
// of the same URL plus BLAKE2b-512 of the same bytes. Peak RSS is reported against the package size.
#include <benchmark/benchmark.h>
#include <sodium.h>

#include <fstream>
#include <future>
#include <memory>

#include "bench/updater/bench_support.h"
#include "tools/hearth/minisign_signer.h"
#include "updater/download.h"

namespace mv::updater::bench {
namespace {

// 256 << 20 = 268435456 bytes.
constexpr std::size_t kPackageSize = 256u << 20;

// Holds a temporary package, the public key of a freshly generated signing key, a matching
// signature, and the server that serves the package.
struct DownloadFixture {
  std::filesystem::path dir = benchTempDir("download");
  std::filesystem::path file = dir / "package";
  std::unique_ptr<FileServer> server;
  std::string signature;
  std::string pubkey;

  DownloadFixture() {
    // libsodium must be initialized before key generation and randombytes.
    if (sodium_init() < 0) std::abort();
    hearth::SecretKey key;
    std::array<std::uint8_t, 32> pk{};
    crypto_sign_keypair(pk.data(), key.secretKey.data());
    randombytes_buf(key.keyId.data(), key.keyId.size());
    // Written and hashed in slices so that making the package does not raise the peak RSS.
    std::ofstream out(file, std::ios::binary);
    // 1 MiB slices, so 256 writes build the package.
    std::vector<std::uint8_t> slice(1 << 20);
    crypto_generichash_state state;
    // The 64-byte generichash output is BLAKE2b-512, and this digest is what gets signed.
    crypto_generichash_init(&state, nullptr, 0, 64);
    for (std::size_t done = 0; done < kPackageSize; done += slice.size()) {
      randombytes_buf(slice.data(), slice.size());
      out.write(reinterpret_cast<const char*>(slice.data()), static_cast<std::streamsize>(slice.size()));
      crypto_generichash_update(&state, slice.data(), slice.size());
    }
    out.close();
    std::array<std::uint8_t, 64> digest{};
    crypto_generichash_final(&state, digest.data(), digest.size());
    // Prehashed signature of the digest, in minisign's file format.
    std::array<std::uint8_t, 64> sig{};
    crypto_sign_detached(sig.data(), nullptr, digest.data(), digest.size(), key.secretKey.data());
    const std::string comment = "timestamp:0\tfile:package\thashed";
    // The signature line is "ED", then the key id, then the 64-byte signature, and it is
    // base64-encoded below.
    std::vector<std::uint8_t> line = {'E', 'D'};
    line.insert(line.end(), key.keyId.begin(), key.keyId.end());
    line.insert(line.end(), sig.begin(), sig.end());
    // The global signature covers the signature bytes followed by the trusted comment text.
    std::vector<std::uint8_t> global(sig.begin(), sig.end());
    global.insert(global.end(), comment.begin(), comment.end());
    std::array<std::uint8_t, 64> globalSig{};
    crypto_sign_detached(globalSig.data(), nullptr, global.data(), global.size(), key.secretKey.data());
    const std::string sigText = "untrusted comment: bench\n" + base64Encode(line.data(), line.size()) +
                                "\ntrusted comment: " + comment + "\n" + base64Encode(globalSig.data(), 64) + "\n";
    // The whole signature text and the public key text are base64-encoded again before they go
    // into the handle and the config.
    signature = base64Encode(sigText);
    pubkey = base64Encode(hearth::publicKeyFileText(key));
    // The server starts only after the file is complete and closed.
    server = std::make_unique<FileServer>(file);
  }
  ~DownloadFixture() {
    // The server is stopped before its file and directory are removed.
    server.reset();
    std::filesystem::remove_all(dir);
  }
};

DownloadFixture& fixture() {
  // A function-local static builds the package once, in the first benchmark that needs it, and
  // keeps it until exit.
  static DownloadFixture f;
  return f;
}

void BM_FetchAndVerify(benchmark::State& state) {
  auto& f = fixture();
  HttpEngine http;
  UpdateServiceConfig config;
  config.pubkey = f.pubkey;
  // The URL points at the loopback server and the signature is the fixture's; the other fields are
  // left empty.
  const UpdateHandle handle{"1.0.0", "2.0.0", {}, {}, {}, *Url::parse(f.server->url()), f.signature, {}, {}, {},
                            config, "/nowhere", {}};
  double transferSeconds = 0;
  for (auto _ : state) {
    std::promise<UpdateResult<Bytes>> done;
    const auto start = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point finished;
    // finished is set when the third callback runs, and done is fulfilled from the result
    // callback, which the loop blocks on.
    fetch_package(handle, http, nullptr, [&finished] { finished = std::chrono::steady_clock::now(); },
                  [&done](UpdateResult<Bytes> r) { done.set_value(std::move(r)); });
    auto result = done.get_future().get();
    transferSeconds += std::chrono::duration<double>(finished - start).count();
    if (!result) state.SkipWithError(result.error().message.c_str());
    benchmark::DoNotOptimize(result);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kPackageSize));
  // Mean seconds per iteration from the start to the call of that callback.
  state.counters["transfer_share"] = transferSeconds / static_cast<double>(state.iterations());
  state.counters["peak_rss_MiB"] = static_cast<double>(peakRssKiB()) / 1024.0;
  // Peak RSS in bytes divided by the package size; for example, a 64 MiB peak gives 67108864 /
  // 268435456 = 0.25.
  state.counters["peak_rss_per_package"] = static_cast<double>(peakRssKiB()) * 1024.0 / kPackageSize;
}

// The same bytes: curl to /dev/null, then BLAKE2b-512 over the file (from the page cache).
void BM_CurlThenBlake2b(benchmark::State& state) {
  auto& f = fixture();
  std::vector<std::uint8_t> slice(1 << 20);
  for (auto _ : state) {
    if (runQuiet({"curl", "-s", "-o", "/dev/null", f.server->url()}) != 0) state.SkipWithError("curl failed");
    std::ifstream in(f.file, std::ios::binary);
    crypto_generichash_state hash;
    crypto_generichash_init(&hash, nullptr, 0, 64);
    // The last read may fall short and fail, but gcount still holds its bytes, so the tail is
    // hashed; the loop ends when gcount is 0.
    while (in.read(reinterpret_cast<char*>(slice.data()), static_cast<std::streamsize>(slice.size())) || in.gcount())
      crypto_generichash_update(&hash, slice.data(), static_cast<unsigned long long>(in.gcount()));
    std::array<std::uint8_t, 64> digest{};
    crypto_generichash_final(&hash, digest.data(), digest.size());
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kPackageSize));
}

// Real time is used because the curl baseline runs in another process and the fetch completes
// through callbacks.
BENCHMARK(BM_FetchAndVerify)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_CurlThenBlake2b)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
}  // namespace mv::updater::bench
