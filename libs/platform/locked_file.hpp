#pragma once

// A whole-file advisory lock that lives as long as its holder: the lock is
// released when the file is closed, also when the process dies, so a lock
// file tells a live owner from a crashed one.

#include <filesystem>
#include <memory>

namespace sketvane::platform {

// An open file holding an exclusive lock over its whole range; closing the
// file (the destructor) releases the lock.
class LockedFile {
 public:
  // Opens `path` for writing, created when missing (emptied when `truncate`),
  // and asks for the lock without waiting. None when either step fails,
  // also when another process holds the lock.
  static std::shared_ptr<LockedFile> lock(const std::filesystem::path& path, bool truncate);
  ~LockedFile();
  LockedFile(const LockedFile&) = delete;
  LockedFile& operator=(const LockedFile&) = delete;

 private:
  explicit LockedFile(int fd) : fd_(fd) {}
  int fd_;
};

}  // namespace sketvane::platform
