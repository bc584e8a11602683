#pragma once
// The swap with administrator rights, for an install location the user may not move. A seam so that
// tests can stand in for the system's authentication dialog.

#include <filesystem>
#include <string>
#include <vector>

#include "base/result.h"

namespace mv::updater {

class Elevation {
 public:
  virtual ~Elevation() = default;
  // Removes `installLocation` and moves `extracted` into its place, as an administrator. Fails when
  // the user refuses or cancels, or when either step fails.
  virtual Status replaceAsAdministrator(const std::filesystem::path& extracted,
                                        const std::filesystem::path& installLocation) = 0;
};

// pkexec running a fixed shell script that receives both paths as separate arguments, so no path is
// ever quoted into a command line.
class PkexecElevation final : public Elevation {
 public:
  explicit PkexecElevation(std::string program = "pkexec") : program_(std::move(program)) {}
  Status replaceAsAdministrator(const std::filesystem::path& extracted,
                                const std::filesystem::path& installLocation) override;

  // The argument vector, program first.
  std::vector<std::string> commandLine(const std::filesystem::path& extracted,
                                       const std::filesystem::path& installLocation) const;

 private:
  std::string program_;
};

// Runs a program with these arguments (no shell), waits, and gives its exit status; fails when it
// cannot be started or ends by a signal. A quiet program's output goes to /dev/null.
Result<int> runAndWait(const std::vector<std::string>& argv, bool quiet = false);

}  // namespace mv::updater
