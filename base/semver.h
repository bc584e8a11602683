#pragma once
// Semantic versions (SemVer 2.0.0 syntax) with a total order: build metadata breaks ties so that two
// versions compare equal only when every part, build metadata included, is the same.

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace mv {

class SemVer {
 public:
  // Strict: no leading "v", no surrounding spaces, no leading zeros in numeric parts or numeric
  // pre-release identifiers. Callers that accept a "v" prefix strip it themselves.
  static Result<SemVer> parse(std::string_view text);

  std::uint64_t major() const { return major_; }
  std::uint64_t minor() const { return minor_; }
  std::uint64_t patch() const { return patch_; }
  // Identifiers as written; numeric ones are recognised when compared.
  const std::vector<std::string>& preRelease() const { return preRelease_; }
  const std::vector<std::string>& build() const { return build_; }

  // Canonical form: major.minor.patch[-pre.release][+build.metadata].
  std::string toString() const;

  // Major, minor, patch, then pre-release by SemVer precedence, then the build-metadata tie-break.
  std::strong_ordering operator<=>(const SemVer& other) const;
  bool operator==(const SemVer& other) const { return (*this <=> other) == 0; }

 private:
  SemVer() = default;
  std::uint64_t major_ = 0;
  std::uint64_t minor_ = 0;
  std::uint64_t patch_ = 0;
  std::vector<std::string> preRelease_;
  std::vector<std::string> build_;
};

}  // namespace mv
