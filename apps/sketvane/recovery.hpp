#pragma once

// Crash recovery: each running instance keeps recovery copies of its
// changed tabs in a folder of its own under "Recovery", made fresh at start
// and locked for as long as it lives. At start the folders nobody holds
// belong to instances that died; their copies are reopened, and each stays
// on disk until this instance's own copy of the tab is in place or the tab
// is saved or closed; then the folders go. A copy that can't be reopened
// stays for the next start. File-system failures on the way are not
// reported: recovery goes on with the next item. That this instance can
// keep no copies at all is said.

#include <atomic>
#include <expected>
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
  // Once the session has settled the copy: by tab, the change counter of
  // each tab that needed a copy then. The dead copy stays until this
  // instance's copy of each is at least that new, or the tab is saved or
  // closed.
  std::optional<std::map<std::uint64_t, std::uint64_t>> waits_for;
};

// A plain copy of a dead instance reopened as the tab `tab`: the copy stays
// (with its folder, through a share of the folder's lock when it has one)
// until this instance's own copy of the tab has been written, or the tab is
// saved or closed.
struct AdoptedCopy {
  std::uint64_t tab = 0;
  std::filesystem::path copy;
  std::shared_ptr<LockedFile> folder_lock;
};

struct CopyRecord {
  std::optional<std::thread> writer;
  std::shared_ptr<std::atomic<bool>> writer_done;
  // Set once a copy of the tab has been renamed into place, and never
  // cleared: from then on a copy of this instance stands for the tab.
  std::shared_ptr<std::atomic<bool>> written = std::make_shared<std::atomic<bool>>(false);
  // The tab's change counter in the last copy renamed into place (once
  // `written`).
  std::shared_ptr<std::atomic<std::uint64_t>> written_counter = std::make_shared<std::atomic<std::uint64_t>>(0);
  std::uint64_t counter = 0;
};

// The sidecar text of a tab of an online file: server, file id, and
// "session client seq"; none for a local tab. The live-session code gives it.
using OnlineFileInfo = std::function<std::optional<std::string>(const engine::Engine&, const engine::OpenDoc&)>;

struct RecoveryState {
  std::filesystem::path folder;
  std::vector<PendingRecovery> pending;
  std::vector<AdoptedCopy> adopted;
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
  std::vector<AdoptedCopy> adopted;
  // Copies reopened as plain unsaved documents.
  std::size_t reopened = 0;
  // Copies that could not be reopened; they stay on disk for the next start.
  std::vector<std::filesystem::path> unreadable;
};

// What the editor says at start when copies could not be reopened: how
// many, and the folder they are kept in, in the interface language. None
// when all were.
std::optional<std::string> unreadable_copies_notice(const RecoveryScan& scan,
                                                    const std::filesystem::path& recovery_folder);

// Reopens the unsaved work of dead instances found in `recovery_folder`.
RecoveryScan scan_recovery_folder(const std::filesystem::path& recovery_folder, engine::Engine& engine);

// Handles one file found while scanning: an online copy with a valid
// sidecar goes to "collab.recoverFile" (and stays while its session lives),
// anything else with the ".sketvane" extension to "file.recover" (and stays,
// adopted by the new tab, until that tab is copied, saved or closed). A
// copy whose bytes are those of a copy of another folder reopened before it
// in the same scan is the same tab's work, left twice by an instance killed
// between putting its own copy in place and letting the dead one go: it is
// not reopened again, and goes with the tab the first one became. A copy that can't be
// reopened is listed in `scan.unreadable` and stays.
void recover_unsaved_files(RecoveryScan& scan, const std::filesystem::path& copy,
                           const std::shared_ptr<LockedFile>& folder_lock, engine::Engine& engine);

// The most bytes a sidecar may have: three short lines (a server address
// of at most 2048 bytes, a file id and three numbers).
inline constexpr std::uint64_t kMaxRecoverySidecar = 64 * 1024;

// The text of a sidecar left by a dead instance; none when it can't be
// read, is not a regular file or is larger than kMaxRecoverySidecar.
std::optional<std::string> read_recovery_sidecar(const std::filesystem::path& sidecar);

// The arguments of "collab.recoverFile" for a copy from its sidecar text;
// none when the text does not hold the three lines with three numbers.
std::optional<base::json::Value> recover_file_args(const std::filesystem::path& copy, std::string_view sidecar);

// Creates and locks this instance's folder: a new one that no other copy
// lives in, named by `pid` and a random part ("4242-9f03c1d2e4b5a687"). The
// scan's pending and adopted lists move into the state. When a step fails,
// why ("{path}: {reason}"), and both lists stay with the caller, whose copies
// then stay on disk.
[[nodiscard]] std::expected<RecoveryState, std::string> set_up_instance_folder(
    const std::filesystem::path& recovery_folder, std::uint64_t pid, RecoveryScan& scan);

// What the editor says when this instance can keep no recovery copies, in
// the interface language (`why` is the system's English text).
std::string no_recovery_notice(std::string_view why);

// One frame's recovery work at frame time `t` (seconds). Returns whether
// the UI should wake up, and after how many seconds.
std::pair<bool, double> recovery_tick(RecoveryState& state, engine::Engine& engine, double t);

// One writer pass: on the calling thread with `now`, else on "recovery"
// threads.
void start_recovery_writer(RecoveryState& state, engine::Engine& engine, bool now);

// The normal end: joins the writers, releases the lock and removes this
// instance's folder, and the dead instances' copies that its tabs took over
// (quitting lets their unsaved changes go as it does this instance's own).
void finish_recovery(RecoveryStateSlot& slot);

// The end the system asked for (SIGTERM: a logout, a shutdown): joins the
// writers, writes a last copy of every changed tab unless `write_last` is
// false, and releases the lock, leaving this instance's folder, and the
// dead instances' copies its tabs took over, for the next start to offer.
void keep_recovery(RecoveryStateSlot& slot, engine::Engine& engine, bool write_last);

// Changed by the engine's dirty test; a branch tab never counts.
bool tab_needs_copy(const engine::OpenDoc& tab);

}  // namespace sketvane::app
