/*
 * Unpacks a gzip tar held in memory into a destination directory with libarchive's disk writer.
 * splitMemberPath splits each member's path, the first component is dropped, and the rest is
 * appended to the destination. Each member's type is then checked and its permission bits are
 * masked. File data is copied block by block before the entry is finished.
 */
#include "updater/archive_extract.h"

#include <archive.h>
#include <archive_entry.h>

#include <memory>
#include <string>
#include <vector>

namespace mv::updater {
namespace {

using ReadArchive = std::unique_ptr<archive, decltype(&archive_read_free)>;
using WriteArchive = std::unique_ptr<archive, decltype(&archive_write_free)>;

struct Components {
  // Components are kept in path order; the first one, whatever it is, is never used in the target
  // path.
  std::vector<std::string> parts;  // "/" for a root, "." only as the first, ".." kept
};

// A path split the way the member's path reads: a leading root, then the names; "." counts only in
// front, empty names (doubled slashes) not at all.
Components splitMemberPath(std::string_view path) {
  Components out;
  if (path.starts_with('/')) out.parts.emplace_back("/");
  bool first = true;
  while (!path.empty()) {
    const auto slash = path.find('/');
    std::string_view name = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    if (name.empty()) continue;
    // "./a" keeps its leading ".", while "a/./b" splits into "a" and "b".
    if (name == "." && !(first && out.parts.empty())) continue;
    out.parts.emplace_back(name);
    first = false;
  }
  return out;
}

std::string readerError(archive* a, const char* fallback) {
  const char* text = archive_error_string(a);
  return text ? text : fallback;
}

}  // namespace

Status extractPackage(std::span<const std::uint8_t> package, const std::filesystem::path& destination) {
  ReadArchive in(archive_read_new(), archive_read_free);
  WriteArchive out(archive_write_disk_new(), archive_write_free);
  if (!in || !out) return fail("out of memory");
  archive_read_support_filter_gzip(in.get());
  archive_read_support_format_tar(in.get());
  if (archive_read_open_memory(in.get(), package.data(), package.size()) != ARCHIVE_OK)
    return fail(readerError(in.get(), "failed to read the package"));
  // libarchive also reads uncompressed data; the package must be gzip.
  if (archive_filter_code(in.get(), 0) != ARCHIVE_FILTER_GZIP) return fail("invalid gzip header");

  // Restores times and permissions, refuses to write through a symbolic link already on disk, and
  // refuses paths containing "..".
  archive_write_disk_set_options(out.get(), ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_PERM |
                                                ARCHIVE_EXTRACT_SECURE_SYMLINKS | ARCHIVE_EXTRACT_SECURE_NODOTDOT);

  archive_entry* entry = nullptr;
  while (true) {
    const int rc = archive_read_next_header(in.get(), &entry);
    if (rc == ARCHIVE_EOF) break;
    // Warnings are tolerated; any other failure stops the unpack.
    if (rc != ARCHIVE_OK && rc != ARCHIVE_WARN) return fail(readerError(in.get(), "failed to read the package"));

    const char* rawPath = archive_entry_pathname(entry);
    const std::string memberPath = rawPath ? rawPath : "";
    Components c = splitMemberPath(memberPath);
    std::filesystem::path target = destination;
    // Starting at 1 drops the top directory, so "app/bin/tool" unpacks to destination/bin/tool;
    // any later ".." refuses the whole package.
    for (std::size_t i = 1; i < c.parts.size(); ++i) {
      if (c.parts[i] == ".." || c.parts[i] == "/")
        return fail("the archive member " + memberPath + " would be unpacked outside the bundle");
      target /= c.parts[i];
    }

    const auto type = archive_entry_filetype(entry);
    if (archive_entry_hardlink(entry) != nullptr)
      return fail("the archive member " + memberPath + " is a hard link, which application bundles do not contain");
    if (type != AE_IFDIR && type != AE_IFREG && type != AE_IFLNK)
      return fail("the archive member " + memberPath + " is neither a directory, a regular file nor a symbolic link");
    // Only the top directory entry itself, such as "app/", may map onto the destination; a file
    // named "app" is refused.
    if (target == destination && type != AE_IFDIR)
      return fail("the archive member " + memberPath + " is not inside the bundle's directory");

    // The entry is renamed to its full target path so the disk writer puts it under the
    // destination.
    archive_entry_set_pathname(entry, target.c_str());
    // Masking with 0777 drops the setuid, setgid and sticky bits.
    archive_entry_set_perm(entry, archive_entry_perm(entry) & 0777);
    if (archive_write_header(out.get(), entry) != ARCHIVE_OK) return fail(readerError(out.get(), "failed to unpack"));
    if (type == AE_IFREG && archive_entry_size(entry) > 0) {
      const void* block = nullptr;
      size_t size = 0;
      // Each block's offset is passed on, so every block lands at its own position in the file.
      la_int64_t offset = 0;
      while (true) {
        const int r = archive_read_data_block(in.get(), &block, &size, &offset);
        if (r == ARCHIVE_EOF) break;
        if (r != ARCHIVE_OK && r != ARCHIVE_WARN) return fail(readerError(in.get(), "failed to read the package"));
        if (archive_write_data_block(out.get(), block, size, offset) != ARCHIVE_OK)
          return fail(readerError(out.get(), "failed to unpack"));
      }
    }
    if (archive_write_finish_entry(out.get()) != ARCHIVE_OK) return fail(readerError(out.get(), "failed to unpack"));
  }
  // Directory modes and times are applied last, once nothing more is written into them.
  if (archive_write_close(out.get()) != ARCHIVE_OK) return fail(readerError(out.get(), "failed to unpack"));
  return {};
}

}  // namespace mv::updater
