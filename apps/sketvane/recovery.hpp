#pragma once

// Crash recovery: each running instance keeps recovery copies of its
// changed tabs in a folder of its own under "Recovery", locked for as long
// as it lives. At start the folders nobody holds belong to instances that
// died; their copies are reopened and the folders removed. File-system
// failures are never reported: recovery goes on with the next item.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "base/json/value.hpp"
#include "platform/locked_file.hpp"

namespace sketvane::engine {
class Engine;
struct OpenDoc;
}  // namespace sketvane::engine

namespace sketvane::app {

using platform::LockedFile;

// An online copy of a dead instance still being replayed in a live session.
struct PendingRecovery {
  std::filesystem::path copy;
  std::shared_ptr<LockedFile> folder_lock;
  std::uint64_t session = 0;
};

struct CopyRecord {
  std::optional<std::thread> writer;
  std::shared_ptr<std::atomic<bool>> writer_done;
  std::uint64_t counter = 0;
};

// The sidecar text of a tab of an online file: server, file id, and
// "session client seq"; none for a local tab. The live-session code gives it.
using OnlineFileInfo = std::function<std::optional<std::string>(const engine::Engine&, const engine::OpenDoc&)>;

struct RecoveryState {
  std::filesystem::path folder;
  std::vector<PendingRecovery> pending;
  std::map<std::uint64_t, CopyRecord> copies;
  std::shared_ptr<LockedFile> lock;
  double next_write_due = 0.0;
  OnlineFileInfo online_file_info;

  RecoveryState() = default;
  RecoveryState(RecoveryState&&) = default;
  RecoveryState& operator=(RecoveryState&&) = default;
  // Lets running writers go; the exit joins them first.
  ~RecoveryState();
};

// This instance's state behind its lock, shared by the start-up, the host
// services and the window shell's hooks.
struct RecoveryStateSlot {
  std::mutex mutex;
  std::optional<RecoveryState> state;
};

struct RecoveryScan {
  std::vector<PendingRecovery> pending;
  // Copies reopened as plain unsaved documents.
  std::size_t reopened = 0;
};

// Reopens the unsaved work of dead instances found in `recovery_folder`.
RecoveryScan scan_recovery_folder(const std::filesystem::path& recovery_folder, engine::Engine& engine);

// Handles one file found while scanning: an online copy with a valid
// sidecar goes to "collab.recoverFile" (and stays), anything else with the
// ".sketvane" extension to "file.recover" (and is deleted once reopened).
void recover_unsaved_files(std::size_t& count, std::vector<PendingRecovery>& pending,
                           const std::filesystem::path& copy, const std::shared_ptr<LockedFile>& folder_lock,
                           engine::Engine& engine);

// The most bytes a sidecar may have: three short lines (a server address
// of at most 2048 bytes, a file id and three numbers).
inline constexpr std::uint64_t kMaxRecoverySidecar = 64 * 1024;

// The text of a sidecar left by a dead instance; none when it can't be
// read, is not a regular file or is larger than kMaxRecoverySidecar.
std::optional<std::string> read_recovery_sidecar(const std::filesystem::path& sidecar);

// The arguments of "collab.recoverFile" for a copy from its sidecar text;
// none when the text does not hold the three lines with three numbers.
std::optional<base::json::Value> recover_file_args(const std::filesystem::path& copy, std::string_view sidecar);

// Creates and locks this instance's folder, named by `pid`. None when any
// step fails; the pending list then stays with the caller.
std::optional<RecoveryState> set_up_instance_folder(const std::filesystem::path& recovery_folder, std::uint64_t pid,
                                                    std::vector<PendingRecovery>& pending);

// One frame's recovery work at frame time `t` (seconds). Returns whether
// the UI should wake up, and after how many seconds.
std::pair<bool, double> recovery_tick(RecoveryState& state, engine::Engine& engine, double t);

// One writer pass: on the calling thread with `now`, else on "recovery"
// threads.
void start_recovery_writer(RecoveryState& state, engine::Engine& engine, bool now);

// The normal end: joins the writers, releases the lock and removes this
// instance's folder.
void finish_recovery(RecoveryStateSlot& slot);

// Changed by the engine's dirty test; a branch tab never counts.
bool tab_needs_copy(const engine::OpenDoc& tab);

}  // namespace sketvane::app
