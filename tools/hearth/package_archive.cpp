/*
 * Writes an app directory as a gzip-compressed pax tar through libarchive. writePackage lists the
 * tree recursively, sorts the paths, then hands the top directory and each member to addMember.
 * addMember takes lstat data so links stay links, sets the owner and group to root with id 0,
 * writes the header and streams regular file contents.
 */
#include "tools/hearth/package_archive.h"

#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <vector>

namespace mv::hearth {

namespace fs = std::filesystem;

namespace {

using WriteArchive = std::unique_ptr<archive, decltype(&archive_write_free)>;
using Entry = std::unique_ptr<archive_entry, decltype(&archive_entry_free)>;

std::string writerError(archive* a) {
  const char* text = archive_error_string(a);
  return text ? text : "failed to write the package";
}

Status addMember(archive* out, const fs::path& source, const std::string& name) {
  struct stat st{};
  if (::lstat(source.c_str(), &st) != 0) return fail("cannot read " + source.string());
  Entry entry(archive_entry_new(), archive_entry_free);
  archive_entry_copy_stat(entry.get(), &st);
  archive_entry_set_pathname(entry.get(), name.c_str());
  archive_entry_set_uid(entry.get(), 0);
  archive_entry_set_gid(entry.get(), 0);
  archive_entry_set_uname(entry.get(), "root");
  archive_entry_set_gname(entry.get(), "root");
  // The link target is stored as it was read, not resolved.
  if (S_ISLNK(st.st_mode)) {
    std::error_code ec;
    const fs::path target = fs::read_symlink(source, ec);
    if (ec) return fail("cannot read the link " + source.string() + ": " + ec.message());
    archive_entry_set_symlink(entry.get(), target.c_str());
  } else if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
    return fail(source.string() + " is neither a file, a directory nor a symbolic link");
  }
  if (archive_write_header(out, entry.get()) != ARCHIVE_OK) return fail(writerError(out));
  if (S_ISREG(st.st_mode)) {
    std::ifstream in(source, std::ios::binary);
    if (!in) return fail("cannot open " + source.string());
    std::vector<char> buf(1 << 16);
    // The last short read sets EOF but still reports its bytes through gcount, so they are written
    // before the loop ends.
    while (in) {
      in.read(buf.data(), static_cast<std::streamsize>(buf.size()));
      const auto n = in.gcount();
      if (n > 0 && archive_write_data(out, buf.data(), static_cast<size_t>(n)) < 0) return fail(writerError(out));
    }
  }
  return {};
}

}  // namespace

Status writePackage(const fs::path& appDir, const fs::path& out) {
  std::error_code ec;
  if (!fs::is_directory(appDir, ec)) return fail(appDir.string() + " is not a directory");
  fs::path root = fs::absolute(appDir, ec).lexically_normal();
  // A trailing slash leaves an empty filename: "/x/app/" normalizes to "/x/app/", and its parent
  // "/x/app" names the top directory "app".
  if (root.filename().empty()) root = root.parent_path();
  const std::string top = root.filename().string();

  std::vector<fs::path> members;
  // The default iterator options do not follow directory links, so a link to a directory is
  // archived as a link and not descended into.
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec))
    members.push_back(it->path());
  if (ec) return fail("cannot list " + root.string() + ": " + ec.message());
  // Sorting makes the member order independent of the order the directory listing returns.
  std::sort(members.begin(), members.end());

  WriteArchive archive(archive_write_new(), archive_write_free);
  archive_write_add_filter_gzip(archive.get());
  archive_write_set_format_pax_restricted(archive.get());
  if (archive_write_open_filename(archive.get(), out.c_str()) != ARCHIVE_OK) return fail(writerError(archive.get()));
  if (auto s = addMember(archive.get(), root, top + "/"); !s) return s;
  for (const auto& m : members) {
    std::string name = top + "/" + m.lexically_relative(root).generic_string();
    // symlink_status keeps a link to a directory from getting a directory entry's trailing slash.
    if (fs::is_directory(fs::symlink_status(m))) name += "/";
    if (auto s = addMember(archive.get(), m, name); !s) return s;
  }
  if (archive_write_close(archive.get()) != ARCHIVE_OK) return fail(writerError(archive.get()));
  return {};
}

}  // namespace mv::hearth
