// Installation from packages built here (libarchive) or by the packaging tool. Every refused package
// must leave the installed directory exactly as it was, and no temporary directory may stay behind.
#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>

#include "tests/unit/updater/test_support.h"
#include "updater/install.h"

namespace mv::updater {
namespace {

namespace fs = std::filesystem;

// One archive entry for tarGz. For Link and HardLink, content holds the link target instead of
// file data. mode and mtime default to 0644 and the fixed time that MemberRulesModesAndTimes reads
// back.
struct Member {
  std::string path;
  enum Kind { File, Dir, Link, HardLink } kind = File;
  std::string content;  // file content or link target
  int mode = 0644;
  time_t mtime = 1600000000;
};

// Builds a pax-restricted tar in memory, gzip-filtered unless gzip is false, so tests can craft
// members the packaging tool would never produce: absolute paths, "..", links followed by files
// through them, and hard links. The output buffer is a fixed 8 << 20 = 8388608 bytes. used reports
// how many of them libarchive filled, and only those are returned.
std::string tarGz(const std::vector<Member>& members, bool gzip = true) {
  archive* a = archive_write_new();
  if (gzip) archive_write_add_filter_gzip(a);
  archive_write_set_format_pax_restricted(a);
  std::vector<char> buffer(8 << 20);
  size_t used = 0;
  archive_write_open_memory(a, buffer.data(), buffer.size(), &used);
  for (const auto& m : members) {
    archive_entry* e = archive_entry_new();
    archive_entry_set_pathname(e, m.path.c_str());
    archive_entry_set_mtime(e, m.mtime, 0);
    archive_entry_set_perm(e, static_cast<mode_t>(m.mode));
    switch (m.kind) {
      case Member::File:
        archive_entry_set_filetype(e, AE_IFREG);
        archive_entry_set_size(e, static_cast<la_int64_t>(m.content.size()));
        break;
      case Member::Dir: archive_entry_set_filetype(e, AE_IFDIR); break;
      case Member::Link:
        archive_entry_set_filetype(e, AE_IFLNK);
        archive_entry_set_symlink(e, m.content.c_str());
        break;
      // A hard link is a regular-file entry carrying a hardlink name. No size is set, and the loop
      // below writes no data for it.
      case Member::HardLink:
        archive_entry_set_filetype(e, AE_IFREG);
        archive_entry_set_hardlink(e, m.content.c_str());
        break;
    }
    archive_write_header(a, e);
    if (m.kind == Member::File) archive_write_data(a, m.content.data(), m.content.size());
    archive_entry_free(e);
  }
  archive_write_close(a);
  archive_write_free(a);
  return std::string(buffer.data(), used);
}

// Everything below a directory: type, mode, content or link target.
std::map<std::string, std::string> snapshot(const fs::path& root) {
  std::map<std::string, std::string> out;
  // A missing root gives an empty snapshot instead of reaching the iterator's constructor, which
  // would throw. symlink_status makes a root that is itself a dangling link still count as
  // present.
  if (!fs::exists(fs::symlink_status(root))) return out;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    struct stat st{};
    // lstat makes st_mode describe a link itself, not its target. The decimal st_mode holds both
    // the type bits and the permission bits, so a file turning into a link or changing mode makes
    // two snapshots differ.
    lstat(it->path().c_str(), &st);
    std::string desc = std::to_string(st.st_mode);
    // The iterator does not follow directory symlinks by default, so a link in the tree is
    // recorded by its target text and is not descended into.
    if (it->is_symlink()) desc += " -> " + fs::read_symlink(it->path()).string();
    else if (it->is_regular_file()) desc += " " + test::readFile(it->path());
    out[it->path().lexically_relative(root).string()] = desc;
  }
  return out;
}

std::span<const std::uint8_t> bytesOf(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// Each test gets its own TempDir holding three things. App is the installed directory, with bin/
// and a file only the old version has. outside holds a file that escaping members would try to
// reach. tmp is the directory install() points TMPDIR at, so tmpIsEmpty shows whether the
// installer removed its temporary directories.
class Install : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(tmp);
    fs::create_directories(app / "bin");
    test::writeFile(app / "bin/morvelant", "old executable");
    test::writeFile(app / "old-only.txt", "old");
    fs::create_directories(outside);
    test::writeFile(outside / "target", "outside");
  }

  UpdateStatus install(const std::string& package) {
    // TMPDIR is changed only for this call; ScopedEnv puts the previous value back when install
    // returns.
    test::ScopedEnv env(std::map<std::string, std::optional<std::string>>{{"TMPDIR", tmp.string()}});
    // The elevation seam runs /bin/false, so any path that asks for elevation fails. These tests
    // rely on App being writable by the test itself.
    PkexecElevation elevation("/bin/false");
    return installPackageAt(app, bytesOf(package), elevation);
  }

  bool tmpIsEmpty() const { return fs::is_empty(tmp); }

  test::TempDir dir;
  // Members initialise in declaration order, so dir already exists when tmp, app and outside are
  // derived from it.
  fs::path tmp = dir / "tmp";
  fs::path app = dir / "App";
  fs::path outside = dir / "outside";
};

// Builds a real package with HEARTH_PATH's bundle subcommand, signed with a fresh minisign key,
// and installs it over App. It checks a full replacement: new content with mode 0755, the relative
// symlink still a link to "bin", and the old-only file gone.
TEST_F(Install, PackageFromTheToolReplacesTheAppDirectory) {
  fs::create_directories(dir / "build/Other.app/bin");
  test::writeFile(dir / "build/Other.app/bin/morvelant", "new executable");
  fs::permissions(dir / "build/Other.app/bin/morvelant", fs::perms(0755));
  fs::create_directory_symlink("bin", dir / "build/Other.app/current");
  const auto keys = test::makeMinisignKeys(dir.path(), "k");
  const auto out = test::run({HEARTH_PATH, "bundle", "--app-dir", (dir / "build/Other.app").string(), "--out",
                              (dir / "pkg.tar.gz").string(), "--secret-key", keys.secretKey.string(), "--version",
                              "2.0.0", "--url", "https://x/pkg.tar.gz"});
  ASSERT_EQ(out.status, 0) << out.output;

  ASSERT_TRUE(install(test::readFile(dir / "pkg.tar.gz")).ok());
  // The install location keeps its name whatever the archive's top directory was called.
  EXPECT_EQ(test::readFile(app / "bin/morvelant"), "new executable");
  // perms::all covers only the rwx bits for owner, group and others, leaving out set-id and sticky
  // bits.
  EXPECT_EQ(fs::status(app / "bin/morvelant").permissions() & fs::perms::all, fs::perms(0755));
  EXPECT_EQ(fs::read_symlink(app / "current"), "bin");
  EXPECT_FALSE(fs::exists(app / "old-only.txt"));
  EXPECT_TRUE(tmpIsEmpty());
}

TEST_F(Install, MemberRulesModesAndTimes) {
  // run carries set-uid, set-gid and sticky bits, which must not survive: perms::mask below
  // includes them, yet the expected value is plain 0755. deep/nested/file has no directory entries
  // for its parents. For "/abs.txt", the empty root component is the one dropped, so it lands at
  // app/abs.txt and not at /abs.txt.
  const std::string package = tarGz({
      {"X.app/", Member::Dir, "", 0755},
      {"X.app/run", Member::File, "exec", 04755 | 02000 | 01000},
      {"X.app/deep/nested/file", Member::File, "auto-created parents"},
      {"/abs.txt", Member::File, "absolute"},  // its root is the dropped first component
  });
  ASSERT_TRUE(install(package).ok());
  EXPECT_EQ(fs::status(app / "run").permissions() & fs::perms::mask, fs::perms(0755));
  struct stat st{};
  stat((app / "run").c_str(), &st);
  EXPECT_EQ(st.st_mtime, 1600000000);
  EXPECT_EQ(test::readFile(app / "deep/nested/file"), "auto-created parents");
  EXPECT_EQ(test::readFile(app / "abs.txt"), "absolute");
  EXPECT_FALSE(fs::exists("/abs.txt"));
  EXPECT_TRUE(tmpIsEmpty());
}

TEST_F(Install, DotSlashPrefixKeepsTheBundleAsAnExtraLevel) {
  // Here "." is the first component and is dropped, so X.app remains as a directory inside the
  // install location.
  ASSERT_TRUE(install(tarGz({{"./", Member::Dir, ""}, {"./X.app/", Member::Dir, ""}, {"./X.app/file", Member::File, "x"}})).ok());
  EXPECT_EQ(test::readFile(app / "X.app/file"), "x");
}

TEST_F(Install, RefusedPackagesChangeNothing) {
  // 200000 bytes of 'a' gzip to a short stream; keeping its first half gives the "truncated" case
  // an archive that ends mid-stream.
  const std::string good = tarGz({{"X.app/", Member::Dir, ""}, {"X.app/file", Member::File, std::string(200000, 'a')}});
  struct Case {
    const char* what;
    std::string package;
    const char* message;  // a part of the error
  };
  // An empty message fragment matches any error text. "X.app/../../escape" resolves outside the
  // install location. The two link cases plant a file through a link that points outside, one
  // absolute and one relative.
  const Case cases[] = {
      {"parent directory member", tarGz({{"X.app/ok", Member::File, "1"}, {"X.app/../../escape", Member::File, "2"}}),
       "outside"},
      {"symbolic link then a file through it",
       tarGz({{"X.app/link", Member::Link, outside.string()}, {"X.app/link/planted", Member::File, "evil"}}),
       "symlink"},
      {"relative link out then a file through it",
       tarGz({{"X.app/up", Member::Link, "../../outside"}, {"X.app/up/planted", Member::File, "evil"}}), "symlink"},
      {"hard link", tarGz({{"X.app/a", Member::File, "1"}, {"X.app/b", Member::HardLink, "X.app/a"}}), "hard"},
      {"top-level file", tarGz({{"README", Member::File, "1"}}), "bundle"},
      {"not gzip", tarGz({{"X.app/file", Member::File, "1"}}, false), "gzip"},
      {"random bytes", std::string(1000, 'z'), ""},
      {"truncated", good.substr(0, good.size() / 2), ""},
  };
  // A single snapshot serves every case because each refusal must leave App untouched, so every
  // case starts from the same tree.
  const auto before = snapshot(app);
  for (const auto& c : cases) {
    auto r = install(c.package);
    ASSERT_FALSE(r.ok()) << c.what;
    EXPECT_EQ(r.error().kind, UpdateErrorKind::Io) << c.what;
    EXPECT_NE(r.error().message.find(c.message), std::string::npos) << c.what << ": " << r.error().message;
    EXPECT_EQ(snapshot(app), before) << c.what;
    EXPECT_EQ(test::readFile(outside / "target"), "outside") << c.what;
    EXPECT_FALSE(fs::exists(outside / "planted")) << c.what;
    EXPECT_TRUE(tmpIsEmpty()) << c.what;
  }
}

// A symlink member followed by a regular file of the same name: the file must replace the link,
// not write through it into outside/target.
TEST_F(Install, LinkReplacedByALaterFileIsNotWrittenThrough) {
  ASSERT_TRUE(install(tarGz({{"X.app/link", Member::Link, (outside / "target").string()},
                             {"X.app/link", Member::File, "replaced"}}))
                  .ok());
  EXPECT_EQ(test::readFile(outside / "target"), "outside");
  EXPECT_FALSE(fs::is_symlink(app / "link"));
  EXPECT_EQ(test::readFile(app / "link"), "replaced");
}

TEST_F(Install, MoveAsideFailingForAnotherReasonChangesNothing) {
  // The install location does not exist: the move aside fails with "No such file or directory".
  fs::remove_all(app);
  auto r = install(tarGz({{"X.app/file", Member::File, "1"}}));
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().kind, UpdateErrorKind::Io);
  // A failed install must not create the install location either.
  EXPECT_FALSE(fs::exists(app));
  EXPECT_TRUE(tmpIsEmpty());
}

// Names must be the prefix followed by exactly six alphanumeric characters. The backup and extract
// prefixes are compared against their literal texts.
TEST(TemporaryDirectory, PrefixAndSixRandomCharacters) {
  test::TempDir dir;
  auto a = createUniqueDirectory(dir.path(), kBackupPrefix);
  auto b = createUniqueDirectory(dir.path(), kExtractPrefix);
  ASSERT_TRUE(a.ok() && b.ok());
  const std::string name = a->filename().string();
  ASSERT_EQ(name.size(), std::string(kBackupPrefix).size() + 6);
  EXPECT_TRUE(name.starts_with("morvelant_current_app"));
  for (char c : name.substr(name.size() - 6)) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << name;
  EXPECT_TRUE(b->filename().string().starts_with("morvelant_updated_app"));
}

// The real seam with a stand-in for pkexec that runs the command unprivileged: the fixed script must
// take any path literally.
TEST(PkexecElevation, FixedScriptTakesPathsLiterally) {
  // The fake pkexec writes its arguments, one per line, to "argv" next to itself and then execs
  // them unprivileged, so the real script runs.
  test::TempDir dir;
  const fs::path fake = dir / "fake-pkexec";
  test::writeFile(fake, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$(dirname \"$0\")/argv\"\nexec \"$@\"\n");
  fs::permissions(fake, fs::perms(0755));
  // These paths carry quotes, a backslash, a semicolon and a command substitution. If the script
  // interpolated them instead of taking them as arguments, the substitution would create "pwned",
  // which is checked below.
  const fs::path install = dir / "it's a \"quoted\" \\ app $(touch pwned)";
  const fs::path extracted = dir / "new; rm -rf x";
  fs::create_directories(install);
  test::writeFile(install / "old", "old");
  fs::create_directories(extracted);
  test::writeFile(extracted / "new", "new");

  PkexecElevation elevation(fake.string());
  // The script text never changes; paths reach it only as $1 (install location) and $2 (extracted
  // bundle), with "sh" filling $0. It moves the old directory aside to a name built from $1 and
  // the shell's process id, moves the new one in, and on failure moves the old one back before
  // exiting 1.
  EXPECT_EQ(elevation.commandLine(extracted, install),
            (std::vector<std::string>{fake.string(), "/bin/sh", "-c",
                                      "old=\"$1.morvelant-old.$$\"; mv -f -- \"$1\" \"$old\" || exit 1; "
                                      "if mv -f -- \"$2\" \"$1\"; then rm -rf -- \"$old\"; "
                                      "else mv -f -- \"$old\" \"$1\"; exit 1; fi",
                                      "sh", install.string(), extracted.string()}));
  ASSERT_TRUE(elevation.replaceAsAdministrator(extracted, install).ok());
  EXPECT_EQ(test::readFile(install / "new"), "new");
  EXPECT_FALSE(fs::exists(install / "old"));
  EXPECT_FALSE(fs::exists(extracted));
  EXPECT_FALSE(fs::exists(dir / "pwned"));

  // A new bundle that cannot be moved in leaves the old one where it was.
  EXPECT_FALSE(elevation.replaceAsAdministrator(dir / "missing", install).ok());
  EXPECT_EQ(test::readFile(install / "new"), "new");
  for (const auto& entry : fs::directory_iterator(dir.path()))
    EXPECT_EQ(entry.path().filename().string().find("morvelant-old"), std::string::npos) << entry.path();

  // /bin/false exits non-zero without running the script, and that must come back as a failure.
  PkexecElevation refusing("/bin/false");
  EXPECT_FALSE(refusing.replaceAsAdministrator(extracted, install).ok());
}

// The permission-denied path, run as "nobody": the move aside is refused, so the seam is asked to do
// the swap with the extracted bundle and the install location as separate arguments.
TEST(InstallAsUnprivilegedUser, DeniedMoveCallsElevation) {
  // setpriv can switch to another user id only when started as root.
  if (geteuid() != 0) GTEST_SKIP() << "needs root to switch to an unprivileged user";
  test::TempDir dir;
  // dir at 0755 and App owned by root mean uid 65534 cannot rename App. tmp at 0777 still lets the
  // helper extract there.
  fs::permissions(dir.path(), fs::perms(0755));
  const fs::path tmp = dir / "tmp";
  fs::create_directories(tmp);
  fs::permissions(tmp, fs::perms(0777));
  const fs::path app = dir / "App";  // root's, in a directory only root may change
  fs::create_directories(app);
  test::writeFile(app / "old", "old");
  const fs::path helper = dir / "install_as_user";
  fs::copy_file(INSTALL_AS_USER_PATH, helper);
  fs::permissions(helper, fs::perms(0755));
  test::writeFile(dir / "pkg", tarGz({{"X.app/", Member::Dir, "", 0755}, {"X.app/new", Member::File, "new"}}));
  const fs::path record = tmp / "record";

  const auto before = snapshot(app);
  // Both answers run the same helper, whose RecordingElevation only records the call and answers,
  // never moving files. App must therefore match the snapshot either way, and the installer must
  // still remove its extraction directory. record is deleted after each run so that tmp can be
  // checked empty.
  for (const std::string answer : {"accept", "refuse"}) {
    const auto out = test::run({"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", helper.string(),
                                app.string(), (dir / "pkg").string(), answer, record.string()},
                               {{"TMPDIR", tmp.string()}});
    ASSERT_EQ(out.status, 0) << out.output;
    EXPECT_EQ(out.output, answer == "accept" ? "ok\n" : "error Failed to move the new app into place\n");
    const std::string calls = test::readFile(record);
    EXPECT_NE(calls.find("install=" + app.string() + "\n"), std::string::npos) << calls;
    EXPECT_NE(calls.find("extracted=" + tmp.string() + "/morvelant_updated_app"), std::string::npos) << calls;
    EXPECT_NE(calls.find("member=new\n"), std::string::npos) << calls;
    EXPECT_EQ(snapshot(app), before);  // the stand-in changes nothing, and a refusal must not either
    fs::remove(record);
    EXPECT_TRUE(fs::is_empty(tmp)) << answer;
  }
}

}  // namespace
}  // namespace mv::updater
