/*
 * Takes the lock with flock on a freshly opened file and hands the descriptor to an object whose
 * destructor closes it.
 */
#include "platform/locked_file.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace sketvane::platform {

std::shared_ptr<LockedFile> LockedFile::lock(const std::filesystem::path& path, bool truncate) {
  // Close-on-exec matters: a descriptor inherited by a started program would keep the lock held
  // after this owner closed its own.
  const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (truncate ? O_TRUNC : 0);
  const int fd = ::open(path.c_str(), flags, 0600);
  if (fd < 0) return nullptr;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return nullptr;
  }
  return std::shared_ptr<LockedFile>(new LockedFile(fd));
}

LockedFile::~LockedFile() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace sketvane::platform
