/*
 * Unit tests for the path helpers: normalizing, joining, getting the parent, extension and
 * basename, and mapping numeric base-directory codes onto a BaseDirectories set. Each helper that
 * returns a result type is checked for its value and also for the exact error text it gives when
 * the input has no such part.
 */
#include "bridge/commands/path_ops.h"

#include <gtest/gtest.h>

namespace mv::bridge {
namespace {

TEST(PathOps, Normalize) {
  const std::pair<const char*, const char*> cases[] = {
      {"/a/./b/../c", "/a/c"}, {"a//b/", "a/b"},       {"/../a", "/a"},  {"../a/..", ".."},
      {"a/../..", ".."},       {"./", "."},            {"", "."},        {"/", "/"},
      {"a/b/../../..", ".."},  {"/a/b/../../..", "/"}, {"../../x", "../../x"},
  };
  // The cases cover ".." that cannot climb above the root, which is dropped for absolute paths and
  // kept for relative ones. They also cover repeated and trailing slashes, and an empty input,
  // which normalizes to ".".
  for (const auto& [in, want] : cases) EXPECT_EQ(normalizePath(in), want) << in;
}

TEST(PathOps, JoinRestartsAtAnAbsolutePath) {
  EXPECT_EQ(joinPaths({"a", "b/", "c"}), "a/b/c");
  // "/z" is absolute, so the join throws away "/x/y" and carries on from it, giving "/z/w".
  EXPECT_EQ(joinPaths({"/x", "y", "/z", "w"}), "/z/w");
  // An empty segment adds no separator.
  EXPECT_EQ(joinPaths({"a", "", "b"}), "a/b");
  EXPECT_EQ(joinPaths({}), "");
}

TEST(PathOps, ParentExtensionAndBaseName) {
  EXPECT_EQ(*parentOf("/a/b/"), "/a");
  EXPECT_EQ(*parentOf("/a"), "/");
  EXPECT_EQ(*parentOf("a"), ".");
  // "//" has no parent, just like "/", so a path made only of slashes is treated as the root.
  for (const char* none : {"/", "", "//"}) EXPECT_EQ(parentOf(none).error(), "path does not have a parent") << none;

  EXPECT_EQ(*extensionOf("/x/file.tar.gz"), "gz");
  EXPECT_EQ(*extensionOf("a.b/"), "b");  // the last segment is "a.b"
  // A leading-dot name such as ".bashrc" has no extension, and "a.b/.." has none even though one
  // of its segments contains a dot.
  for (const char* none : {"/x/file", "/x/.bashrc", "/", "a.b/.."})
    EXPECT_EQ(extensionOf(none).error(), "path does not have an extension") << none;

  EXPECT_EQ(*baseNameOf("/x/report.txt", std::nullopt), "report.txt");
  EXPECT_EQ(*baseNameOf("/x/report.txt", ".txt"), "report");
  EXPECT_EQ(*baseNameOf("/x/report.txt", ".md"), "report.txt");
  // Stripping the suffix would leave an empty name, so the name is kept whole.
  EXPECT_EQ(*baseNameOf("/x/.txt", ".txt"), ".txt");  // never down to nothing
  for (const char* none : {"/", "", "a/.."}) EXPECT_EQ(baseNameOf(none, std::nullopt).error(), "path does not have a basename");
}

TEST(PathOps, BaseDirectories) {
  const BaseDirectories dirs{"/home/u", "/tmp", "/opt/app", "com.example.app"};
  const std::pair<int, const char*> known[] = {
      {1, "/home/u/Music"},
      {2, "/home/u/Library/Caches"},
      {3, "/home/u/Library/Application Support"},
      {5, "/home/u/Library/Application Support"},
      {11, "/opt/app"},
      {12, "/tmp"},
      {14, "/home/u/Library/Application Support/com.example.app"},
      {16, "/home/u/Library/Caches/com.example.app"},
      {17, "/home/u/Library/Logs/com.example.app"},
      {20, "/home/u/Library/Fonts"},
      {21, "/home/u"},
  };
  // Codes 3 and 5 map to the same directory, and numbers missing from this table are expected to
  // fail.
  for (const auto& [number, want] : known) EXPECT_EQ(*baseDirectory(number, dirs), want) << number;
  for (int unknown : {0, 19, 22, -1, 1000}) EXPECT_EQ(baseDirectory(unknown, dirs).error(), "unknown path") << unknown;
  // A default BaseDirectories has no home, so even a home-relative code such as 21 fails.
  EXPECT_EQ(baseDirectory(21, BaseDirectories{}).error(), "unknown path");  // no home directory known
}

}  // namespace
}  // namespace mv::bridge
