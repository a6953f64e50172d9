/*
 * Turns a document into bytes in memory, writes them to a temporary file beside the copy and
 * renames that into place, so the copy's path never shows a half-written file. The note is touched
 * only after that rename succeeds.
 */
#include "sketvane/recovery_copy.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <span>

#include "base/atomic_file.hpp"
#include "format/container.hpp"

namespace sketvane::app {

namespace fs = std::filesystem;

namespace {

// Writes all the bytes to a file only its owner may read or write: made
// 0600, and set so again when an older temporary file stood there.
bool write_owner_only(const fs::path& path, std::span<const std::uint8_t> bytes) {
  // O_NOFOLLOW makes the open fail when the temporary name is a symbolic link, instead of
  // truncating the link's target.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  bool ok = ::fchmod(fd, 0600) == 0;
  for (std::size_t done = 0; ok && done < bytes.size();) {
    // A write may take fewer bytes than asked: after 4096 of 10000, the next pass offers the
    // remaining 5904.
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) ok = false;
    else done += static_cast<std::size_t>(n);
  }
  // Closes even after a failed write, and a failing close also fails the copy.
  return ::close(fd) == 0 && ok;
}

}  // namespace

bool write_recovery_copy(const fs::path& copy, const doc::Document& document) {
  auto bytes = format::write_document_file(document, std::nullopt, {}, {});
  if (!bytes) return false;
  fs::path tmp = copy;
  // "7.sketvane" gives "7.tmp" in the same folder, so the rename stays within one directory.
  tmp.replace_extension("tmp");
  std::error_code ec;
  if (!write_owner_only(tmp, *bytes)) {
    fs::remove(tmp, ec);
    return false;
  }
  fs::rename(tmp, copy, ec);
  if (ec) {
    fs::remove(tmp, ec);
    return false;
  }
  return true;
}

bool recovery_copy_job(const fs::path& copy, std::shared_ptr<const doc::Document> snapshot, const fs::path& note_path,
                       const std::optional<std::string>& note) {
  if (!snapshot || !write_recovery_copy(copy, *snapshot)) return false;
  // An empty string still counts as a note; only nullopt removes the file.
  if (note) {
    (void)base::write_owner_only_file_atomic(note_path, *note);
    return true;
  }
  std::error_code ec;
  fs::remove(note_path, ec);
  return true;
}

}  // namespace sketvane::app
