// Cost of one access decision. Baseline: a bare lookup of the command name in a map of the same
// 109 names, which any decision has to do at least once.
#include <benchmark/benchmark.h>

#include <set>
#include <string>

#include "bridge/policy/origin_classifier.h"
#include "bridge/policy/policy_builder.h"

namespace {

// The policy is built once on first use; the build result is dereferenced without a check and
// moved into a static that all the benchmarks share.
const mv::AccessPolicy& shippedPolicy() {
  static const mv::AccessPolicy policy = std::move(*mv::buildShippedAccessPolicy());
  return policy;
}

// A remote origin with an https URL, used to time a refusal that depends on the origin.
mv::CallOrigin platformOrigin() { return mv::CallOrigin::remote(*mv::Url::parse("https://app.morvelant.de/")); }

void BM_NameLookupBaseline(benchmark::State& state) {
  // std::less<> allows heterogeneous lookup; the set holds every command name that has grants in
  // the shipped policy.
  std::set<std::string, std::less<>> names;
  for (const auto& [name, entries] : shippedPolicy().grants) names.insert(name);
  const std::string command = "plugin:updater|check";
  for (auto _ : state) benchmark::DoNotOptimize(names.find(command));
}
BENCHMARK(BM_NameLookupBaseline);

void BM_AuthorizeGranted(benchmark::State& state) {
  const auto& policy = shippedPolicy();
  const auto origin = mv::CallOrigin::local();
  // Local origin with "main" for both labels; the benchmark's name marks this as the granted case.
  for (auto _ : state) benchmark::DoNotOptimize(policy.authorizeCall("plugin:updater|check", "main", "main", origin));
}
BENCHMARK(BM_AuthorizeGranted);

void BM_AuthorizeRefusedRemote(benchmark::State& state) {
  const auto& policy = shippedPolicy();
  const auto origin = platformOrigin();
  for (auto _ : state) benchmark::DoNotOptimize(policy.authorizeCall("plugin:updater|check", "main", "main", origin));
}
BENCHMARK(BM_AuthorizeRefusedRemote);

void BM_AuthorizeRefusedLabel(benchmark::State& state) {
  const auto& policy = shippedPolicy();
  const auto origin = mv::CallOrigin::local();
  // The command and the local origin are the same as in the granted case; only the two labels
  // change to "main2".
  for (auto _ : state) benchmark::DoNotOptimize(policy.authorizeCall("plugin:updater|check", "main2", "main2", origin));
}
BENCHMARK(BM_AuthorizeRefusedLabel);

void BM_AuthorizeRefusedUnknownCommand(benchmark::State& state) {
  const auto& policy = shippedPolicy();
  const auto origin = mv::CallOrigin::local();
  // A command name that is expected to have no grant.
  for (auto _ : state) benchmark::DoNotOptimize(policy.authorizeCall("plugin:window|set_title", "main", "main", origin));
}
BENCHMARK(BM_AuthorizeRefusedUnknownCommand);

// What the bridge pays per call: the lock plus the decision.
void BM_GuardedAuthorizeGranted(benchmark::State& state) {
  // A separate policy is built here because it is moved into the guarded wrapper.
  const mv::GuardedAccessPolicy guarded(std::move(*mv::buildShippedAccessPolicy()));
  const auto origin = mv::CallOrigin::local();
  for (auto _ : state) benchmark::DoNotOptimize(guarded.authorizeCall("plugin:updater|check", "main", "main", origin));
}
BENCHMARK(BM_GuardedAuthorizeGranted);

void BM_ClassifyOrigin(benchmark::State& state) {
  const auto classifier = std::move(*mv::OriginClassifier::shipped());
  // The classifier is built once outside the loop, and each iteration classifies the same URL
  // text.
  for (auto _ : state) benchmark::DoNotOptimize(classifier.classify(std::string_view("hearth://localhost/index.html")));
}
BENCHMARK(BM_ClassifyOrigin);

}  // namespace
