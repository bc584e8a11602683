/*
 * Path algebra on "/"-separated text, with no file system access. segmentsOf splits a path into
 * its non-empty segments. normalizePath, parentOf, extensionOf and baseNameOf all work from that
 * split, and the rebuilding functions put back a leading "/" when the input was absolute.
 * joinPaths concatenates the raw strings without splitting them. baseDirectory maps a base
 * directory number to a fixed location under home, or to one of the directories stored in
 * BaseDirectories.
 */
#include "bridge/commands/path_ops.h"

namespace mv::bridge {

namespace {

// Empty segments from leading, doubled or trailing "/" are skipped, so "/a//b/" gives {"a", "b"}.
// The loop runs while start <= size, and find's npos is clamped to size, so a final segment with
// no trailing "/" is still taken. The views point into `path`, which must outlive the result.
std::vector<std::string_view> segmentsOf(std::string_view path) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t end = std::min(path.find('/', start), path.size());
    if (end > start) out.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

std::string_view lastSegment(std::string_view path) {
  auto segments = segmentsOf(path);
  return segments.empty() ? std::string_view() : segments.back();
}

}  // namespace

bool isAbsolutePath(std::string_view path) { return path.starts_with('/'); }

std::string normalizePath(std::string_view path) {
  const bool absolute = isAbsolutePath(path);
  std::vector<std::string_view> kept;
  for (auto segment : segmentsOf(path)) {
    if (segment == ".") continue;
    if (segment == "..") {
      // A ".." cancels the kept segment before it only when that segment is a real name. For
      // "a/../.." the first ".." pops "a", and the second, finding nothing to pop, is kept, giving
      // "..". In "/.." it is dropped, giving "/".
      if (!kept.empty() && kept.back() != "..") {
        kept.pop_back();
        continue;
      }
      if (absolute) continue;
    }
    kept.push_back(segment);
  }
  std::string out = absolute ? "/" : "";
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (i) out += '/';
    out += kept[i];
  }
  // An absolute path never comes out empty, since it holds at least "/". Only a relative path that
  // cancels to nothing becomes ".".
  return out.empty() ? "." : out;
}

std::string joinPaths(const std::vector<std::string>& paths) {
  std::string out;
  for (const auto& path : paths) {
    // An absolute part, or the first part, replaces everything so far: {"a", "/b", "c"} gives
    // "/b/c". Empty parts after the first are skipped. While `out` is still empty, the next part
    // is assigned rather than appended.
    if (isAbsolutePath(path) || out.empty()) {
      out = path;
    } else if (!path.empty()) {
      if (!out.ends_with('/')) out += '/';
      out += path;
    }
  }
  return out;
}

Result<std::string> parentOf(std::string_view path) {
  auto segments = segmentsOf(path);
  // Both "" and "/" split into no segments. Otherwise "/a" gives "/" and "a" gives "." through the
  // fallback below.
  if (segments.empty()) return fail("path does not have a parent");
  segments.pop_back();
  std::string out = isAbsolutePath(path) ? "/" : "";
  for (std::size_t i = 0; i < segments.size(); ++i) {
    if (i) out += '/';
    out += segments[i];
  }
  return out.empty() ? std::string(".") : out;
}

Result<std::string> extensionOf(std::string_view path) {
  const auto name = lastSegment(path);
  const auto dot = name.rfind('.');
  // A dot at index 0 means a hidden name such as ".profile" has no extension. ".." needs its own
  // check, because rfind finds its second dot at index 1. A name ending in "." yields an empty
  // extension.
  if (name == ".." || dot == std::string_view::npos || dot == 0) return fail("path does not have an extension");
  return std::string(name.substr(dot + 1));
}

Result<std::string> baseNameOf(std::string_view path, const std::optional<std::string>& ext) {
  auto name = lastSegment(path);
  if (name.empty() || name == "..") return fail("path does not have a basename");
  // The suffix is removed only when the name is strictly longer than it. "x.txt" with ".txt" gives
  // "x", but ".txt" with ".txt" stays ".txt".
  if (ext && !ext->empty() && name.size() > ext->size() && name.ends_with(*ext)) name.remove_suffix(ext->size());
  return std::string(name);
}

// withId builds "rest/identifier" under home, so it fails when either home or the identifier is
// empty. Case 21 joins home with "" and, since joinPaths skips the empty part, returns home
// itself. Numbers 19, 0 and anything above 21 fall to "unknown path".
Result<std::string> baseDirectory(std::int64_t number, const BaseDirectories& dirs) {
  auto inHome = [&](std::string_view rest) -> Result<std::string> {
    if (dirs.home.empty()) return fail("unknown path");
    return joinPaths({dirs.home, std::string(rest)});
  };
  auto withId = [&](std::string_view rest) -> Result<std::string> {
    if (dirs.identifier.empty()) return fail("unknown path");
    return inHome(std::string(rest) + "/" + dirs.identifier);
  };
  switch (number) {
    case 1: return inHome("Music");
    case 2: return inHome("Library/Caches");
    case 3:
    case 4:
    case 5: return inHome("Library/Application Support");
    case 6: return inHome("Documents");
    case 7: return inHome("Downloads");
    case 8: return inHome("Pictures");
    case 9: return inHome("Public");
    case 10: return inHome("Movies");
    case 11:
      if (dirs.resourceDir.empty()) return fail("unknown path");
      return dirs.resourceDir;
    case 12:
      if (dirs.tempDir.empty()) return fail("unknown path");
      return dirs.tempDir;
    case 13:
    case 14:
    case 15: return withId("Library/Application Support");
    case 16: return withId("Library/Caches");
    case 17: return withId("Library/Logs");
    case 18: return inHome("Desktop");
    case 20: return inHome("Library/Fonts");
    case 21: return inHome("");
    default: return fail("unknown path");
  }
}

}  // namespace mv::bridge
