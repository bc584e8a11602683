/*
 * Runs a caller-supplied configuration builder on its own pthread with a kConfigThreadStack-sized
 * stack and joins it before returning. A Job on the caller's stack carries the builder in and
 * either a BuiltConfig or an error message out. The worker reports its own failures, so the caller
 * only needs to tell a thread that never started apart from a build that failed.
 */
#include "src/config_thread.h"

#include <pthread.h>

#include <cstring>
#include <optional>
#include <string>

#include "src/failure_report.h"

namespace mv {
namespace {

struct Job {
  const std::function<Result<ShellConfig>()>* build;
  std::optional<BuiltConfig> result;
  std::string error;
};

void* runJob(void* data) {
  auto* job = static_cast<Job*>(data);
  // Linux limits a thread name to 15 bytes plus the terminator, which is why the full
  // kConfigThreadName appears only in the failure report.
  pthread_setname_np(pthread_self(), "context creatio");
  auto config = (*job->build)();
  if (!config) {
    job->error = config.error();
    reportFailure(kConfigThreadName, job->error);
    return nullptr;
  }
  // Package info is built only after the configuration succeeded, and on the same thread.
  auto package = buildPackageInfo();
  if (!package) {
    job->error = package.error();
    reportFailure(kConfigThreadName, job->error);
    return nullptr;
  }
  job->result = BuiltConfig{std::make_shared<const ShellConfig>(std::move(*config)),
                            std::make_shared<const PackageInfo>(std::move(*package))};
  return nullptr;
}

}  // namespace

Result<BuiltConfig, ConfigThreadError> buildConfigOnThread(const std::function<Result<ShellConfig>()>& build) {
  // The Job can stay on this stack because pthread_join below waits for the worker before the Job
  // goes out of scope.
  Job job{&build, std::nullopt, {}};
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, kConfigThreadStack);
  pthread_t thread;
  const int error = pthread_create(&thread, &attributes, runJob, &job);
  pthread_attr_destroy(&attributes);
  if (error != 0) {
    return fail(ConfigThreadError{false, std::string("unable to create thread with 8MiB stack: ") + std::strerror(error)});
  }
  pthread_join(thread, nullptr);
  if (!job.result) return fail(ConfigThreadError{true, job.error});
  return std::move(*job.result);
}

}  // namespace mv
