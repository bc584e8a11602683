/*
 * Runs external programs through posix_spawnp without a shell, and uses this for the privileged
 * bundle swap. PkexecElevation builds an argument vector that runs a fixed sh script under the
 * configured program, passing the install location and the extracted bundle as positional
 * arguments, and treats any non-zero exit status as failure.
 */
#include "updater/elevation.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace mv::updater {
namespace {

// $1 is the install location, $2 the extracted bundle. The old bundle is moved aside first and
// removed only once the new one is in place; a failed move puts it back, so nothing is lost.
constexpr char kSwapScript[] =
    "old=\"$1.morvelant-old.$$\"; mv -f -- \"$1\" \"$old\" || exit 1; "
    "if mv -f -- \"$2\" \"$1\"; then rm -rf -- \"$old\"; else mv -f -- \"$old\" \"$1\"; exit 1; fi";

}  // namespace

Result<int> runAndWait(const std::vector<std::string>& argv, bool quiet) {
  std::vector<char*> args;
  // posix_spawnp takes non-const char pointers, hence the cast; the strings stay owned by `argv`
  // for the whole call.
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (quiet) {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  }
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return fail(std::strerror(rc));
  int status = 0;
  // waitpid is retried when a signal interrupts it; any other error is returned as its message.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return fail(std::strerror(errno));
  }
  if (!WIFEXITED(status)) return fail("the program ended by a signal");
  return WEXITSTATUS(status);
}

std::vector<std::string> PkexecElevation::commandLine(const std::filesystem::path& extracted,
                                                      const std::filesystem::path& installLocation) const {
  // "sh" fills $0 for the script, so the install location lands in $1 and the extracted bundle in
  // $2.
  return {program_, "/bin/sh", "-c", kSwapScript, "sh", installLocation.string(), extracted.string()};
}

Status PkexecElevation::replaceAsAdministrator(const std::filesystem::path& extracted,
                                               const std::filesystem::path& installLocation) {
  auto status = runAndWait(commandLine(extracted, installLocation));
  if (!status) return fail(std::move(status).error());
  // A refused or cancelled authentication shows up only as a non-zero status here, like a failed
  // move inside the script.
  if (*status != 0) return fail("the elevated swap ended with status " + std::to_string(*status));
  return {};
}

}  // namespace mv::updater
