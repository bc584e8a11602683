#pragma once
// Glob patterns for labels, matched against the whole text, case-sensitively: `*` any run of
// characters (also none), `?` one character, `[...]` one character of the class, `[!...]` one
// character outside it; inside a class `a-z` is a range and a leading `]` is literal. Everything else,
// backslash included, matches itself. Characters are Unicode code points (invalid UTF-8 bytes count
// as one character each).

#include <memory>
#include <string>
#include <string_view>

#include "base/result.h"

namespace mv {

class GlobPattern {
 public:
  // Fails for an unclosed class or a range whose ends are reversed.
  static Result<GlobPattern> compile(std::string_view pattern);

  bool matches(std::string_view text) const;
  const std::string& source() const;

  struct Compiled;

 private:
  explicit GlobPattern(std::shared_ptr<const Compiled> compiled) : compiled_(std::move(compiled)) {}
  // Immutable once compiled, so copies share it.
  std::shared_ptr<const Compiled> compiled_;
};

}  // namespace mv
