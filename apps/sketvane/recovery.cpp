#include "sketvane/recovery.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <fstream>
#include <random>
#include <system_error>
#include <string_view>

#include <fmt/core.h>

#include "base/bounded_read.hpp"
#include "base/json/value.hpp"
#include "base/log.hpp"
#include "base/thread.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"
#include "engine/online/online_files.hpp"
#include "platform/folders.hpp"
#include "sketvane/recovery_copy.hpp"
#include "ui/translate.hpp"

namespace sketvane::app {

namespace fs = std::filesystem;
namespace json = base::json;

RecoveryState::~RecoveryState() {
  for (auto& [id, record] : copies) {
    if (record.writer && record.writer->joinable()) record.writer->detach();
  }
}

namespace {

void remove_quietly(const fs::path& p) {
  std::error_code ec;
  fs::remove(p, ec);
}

fs::path with_extension(fs::path p, std::string_view ext) {
  p.replace_extension(ext);
  return p;
}

std::optional<std::uint64_t> parse_u64(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    auto digit = static_cast<std::uint64_t>(c - '0');
    if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

std::string_view trim(std::string_view s) {
  auto is_space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; };
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  return s;
}

std::vector<std::string_view> split(std::string_view s, char sep) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    auto at = s.find(sep, start);
    if (at == std::string_view::npos) {
      parts.push_back(s.substr(start));
      return parts;
    }
    parts.push_back(s.substr(start, at - start));
    start = at + 1;
  }
}

}  // namespace

std::optional<std::string> read_recovery_sidecar(const fs::path& sidecar) {
  auto text = base::read_bounded_text_file(sidecar, {.limit = kMaxRecoverySidecar, .what = "a recovery sidecar"});
  if (!text) return std::nullopt;
  return std::move(*text);
}

std::optional<json::Value> recover_file_args(const fs::path& copy, std::string_view sidecar) {
  auto lines = split(sidecar, '\n');
  if (lines.size() < 3) return std::nullopt;
  auto tokens = split(trim(lines[2]), ' ');
  if (tokens.size() < 3) return std::nullopt;
  auto session = parse_u64(tokens[0]);
  auto client = parse_u64(tokens[1]);
  auto seq = parse_u64(tokens[2]);
  if (!session || !client || !seq) return std::nullopt;
  return json::Value(json::Object{{"path", json::Value(copy.string())},
                                  {"server", json::Value(trim(lines[0]))},
                                  {"file", json::Value(trim(lines[1]))},
                                  {"session", json::Value(*session)},
                                  {"client", json::Value(*client)},
                                  {"seq", json::Value(*seq)}});
}

namespace {

// Removes a dead instance's folder once nobody holds its lock any more.
void release_dead_folder(std::shared_ptr<LockedFile>& lock, const fs::path& folder) {
  bool last = lock.use_count() == 1;
  lock.reset();
  if (!last) return;
  remove_quietly(folder / "lock");
  std::error_code ec;
  fs::remove(folder, ec);
}

bool writer_running(const CopyRecord& record) {
  return record.writer && record.writer_done && !record.writer_done->load();
}

void let_go(CopyRecord& record) {
  if (record.writer && record.writer->joinable()) record.writer->detach();
  record.writer.reset();
}

bool write_now(const fs::path& copy, const std::shared_ptr<const doc::Document>& snapshot, const fs::path& sidecar,
               const std::optional<std::string>& text) {
  return recovery_copy_job(copy, snapshot, sidecar, text);
}

void mark_written(const std::shared_ptr<std::atomic<bool>>& written,
                  const std::shared_ptr<std::atomic<std::uint64_t>>& written_counter, std::uint64_t counter) {
  written_counter->store(counter);
  written->store(true);
}

}  // namespace

bool tab_needs_copy(const engine::OpenDoc& tab) { return !tab.file.branch_link && tab.unsaved(); }

namespace {

// Whether two files hold the same bytes; false when either can't be read.
bool same_bytes(const fs::path& a, const fs::path& b) {
  std::error_code ec_a, ec_b;
  const std::uintmax_t size_a = fs::file_size(a, ec_a);
  const std::uintmax_t size_b = fs::file_size(b, ec_b);
  if (ec_a || ec_b || size_a != size_b) return false;
  std::ifstream in_a(a, std::ios::binary), in_b(b, std::ios::binary);
  if (!in_a || !in_b) return false;
  std::array<char, 64 * 1024> chunk_a{}, chunk_b{};
  while (in_a && in_b) {
    in_a.read(chunk_a.data(), chunk_a.size());
    in_b.read(chunk_b.data(), chunk_b.size());
    if (in_a.gcount() != in_b.gcount()) return false;
    if (!std::equal(chunk_a.begin(), chunk_a.begin() + in_a.gcount(), chunk_b.begin())) return false;
  }
  return in_a.eof() && in_b.eof();
}

}  // namespace

void recover_unsaved_files(RecoveryScan& scan, const fs::path& copy, const std::shared_ptr<LockedFile>& folder_lock,
                           engine::Engine& engine) {
  if (copy.extension() != ".sketvane") return;
  if (folder_lock) {
    if (auto sidecar = read_recovery_sidecar(with_extension(copy, "online"))) {
      if (auto args = recover_file_args(copy, *sidecar)) {
        auto result = engine::execute_command(engine, "collab.recoverFile", *args);
        if (result && result->is_object()) {
          const json::Value* session = result->find("session");
          if (session && session->kind() == json::Kind::U64) {
            scan.pending.push_back({copy, folder_lock, session->as_u64()});
            return;
          }
        }
      }
    }
  }
  // The same tab's work twice, left by two instances (copies in one folder
  // are always two tabs'): the copy goes once the tab the first became
  // needs it no longer.
  const auto twin = std::ranges::find_if(scan.adopted, [&](const AdoptedCopy& a) {
    return a.copy.parent_path() != copy.parent_path() && same_bytes(a.copy, copy);
  });
  if (twin != scan.adopted.end()) {
    const std::uint64_t tab = twin->tab;
    scan.adopted.push_back({tab, copy, folder_lock});
    return;
  }
  auto reopened = engine::execute_command(engine, "file.recover",
                                          json::Value(json::Object{{"path", json::Value(copy.string())}}));
  if (!reopened) {
    base::logger("sketvane")->warn("recovery: couldn't reopen {}: {}", copy.string(), reopened.error().to_string());
    scan.unreadable.push_back(copy);
    return;
  }
  ++scan.reopened;
  // The copy is the only one on disk until this instance writes its own.
  const json::Value* index = reopened->is_object() ? reopened->find("index") : nullptr;
  if (index && index->kind() == json::Kind::U64 && index->as_u64() < engine.tabs.size()) {
    scan.adopted.push_back({engine.tabs[static_cast<std::size_t>(index->as_u64())].id, copy, folder_lock});
  }
}

std::optional<std::string> unreadable_copies_notice(const RecoveryScan& scan, const fs::path& recovery_folder) {
  if (scan.unreadable.empty()) return std::nullopt;
  return ui::tr_plural(
      "{n} unsaved copies couldn't be reopened after the app quit unexpectedly: they are kept in {folder}",
      scan.unreadable.size(), {{"folder", recovery_folder.string()}});
}

RecoveryScan scan_recovery_folder(const fs::path& recovery_folder, engine::Engine& engine) {
  RecoveryScan scan;
  std::error_code ec;
  fs::directory_iterator it(recovery_folder, ec);
  if (ec) return scan;
  std::vector<fs::path> entries;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    entries.push_back(it->path());
  }
  for (const auto& entry : entries) {
    std::error_code st_ec;
    if (!fs::is_directory(entry, st_ec) || st_ec) {
      recover_unsaved_files(scan, entry, nullptr, engine);
      continue;
    }
    auto lock = LockedFile::lock(entry / "lock", false);
    // Locked by a living instance, or not openable: not ours to touch.
    if (!lock) continue;
    std::vector<fs::path> files;
    std::error_code list_ec;
    for (fs::directory_iterator f(entry, list_ec); !list_ec && f != fs::directory_iterator(); f.increment(list_ec)) {
      files.push_back(f->path());
    }
    for (const auto& file : files) {
      if (file.extension() == ".tmp") {
        remove_quietly(file);
        continue;
      }
      recover_unsaved_files(scan, file, lock, engine);
    }
    for (const auto& file : files) {
      std::error_code ex_ec;
      if (file.extension() == ".online" && !fs::exists(with_extension(file, "sketvane"), ex_ec)) remove_quietly(file);
    }
    release_dead_folder(lock, entry);
  }
  return scan;
}

std::expected<RecoveryState, std::string> set_up_instance_folder(const fs::path& recovery_folder, std::uint64_t pid,
                                                                 RecoveryScan& scan) {
  if (auto made = platform::create_owner_only_folders(recovery_folder); !made) return std::unexpected(made.error());
  // A folder of its own: a process id comes again after a restart or in
  // another container, and a dead instance's folder under it may still hold
  // a copy that could not be reopened.
  std::random_device random;
  fs::path folder;
  for (int attempt = 0;; ++attempt) {
    const std::uint64_t part = (static_cast<std::uint64_t>(random()) << 32) ^ random();
    folder = recovery_folder / fmt::format("{}-{:016x}", pid, part);
    if (::mkdir(folder.c_str(), 0700) == 0) break;
    if (errno != EEXIST || attempt == 8) {
      return std::unexpected(folder.string() + ": " + std::system_category().message(errno));
    }
  }
  ::chmod(folder.c_str(), 0700);
  auto lock = LockedFile::lock(folder / "lock", true);
  if (!lock) {
    const int err = errno;
    std::error_code ec;
    fs::remove_all(folder, ec);
    return std::unexpected((folder / "lock").string() + ": " + std::system_category().message(err));
  }
  RecoveryState state;
  state.online_file_info = [](const engine::Engine& e, const engine::OpenDoc& tab) -> std::optional<std::string> {
    auto note = engine::recovery_note_for_tab(e, tab.id);
    if (!note) return std::nullopt;
    return engine::recovery_note_text(*note);
  };
  state.folder = std::move(folder);
  state.lock = std::move(lock);
  state.pending = std::move(scan.pending);
  state.adopted = std::move(scan.adopted);
  scan.pending.clear();
  scan.adopted.clear();
  return state;
}

std::string no_recovery_notice(std::string_view why) {
  return ui::tr_fill("Unsaved changes can't be kept for recovery in this session: {why}", {{"why", std::string(why)}});
}

namespace {

// Lets a dead instance's copy go: the copy with its note, and its folder
// once nothing else of it is held.
void drop_adopted(AdoptedCopy& adopted) {
  remove_quietly(adopted.copy);
  remove_quietly(with_extension(adopted.copy, "online"));
  if (adopted.folder_lock) release_dead_folder(adopted.folder_lock, adopted.copy.parent_path());
}

// The dead instances' copies whose tabs no longer need them: this instance
// has its own copy of the tab in place, or the tab was saved or closed.
void settle_adopted(RecoveryState& state, engine::Engine& engine) {
  std::erase_if(state.adopted, [&](AdoptedCopy& adopted) {
    const engine::OpenDoc* tab = engine.tab_by_id(adopted.tab);
    bool settled = !tab || !tab_needs_copy(*tab);
    if (!settled) {
      auto record = state.copies.find(adopted.tab);
      settled = record != state.copies.end() && record->second.written->load();
    }
    if (settled) drop_adopted(adopted);
    return settled;
  });
}

}  // namespace

void start_recovery_writer(RecoveryState& state, engine::Engine& engine, bool now) {
  for (const auto& tab : engine.tabs) {
    fs::path copy = state.folder / (std::to_string(tab.id) + ".sketvane");
    fs::path sidecar = with_extension(copy, "online");
    auto found = state.copies.find(tab.id);
    if (!tab_needs_copy(tab)) {
      if (found == state.copies.end()) continue;
      let_go(found->second);
      state.copies.erase(found);
      remove_quietly(copy);
      remove_quietly(sidecar);
      continue;
    }
    CopyRecord& record = state.copies[tab.id];
    if (writer_running(record) || record.counter == tab.change_counter) continue;
    record.counter = tab.change_counter;
    std::shared_ptr<const doc::Document> snapshot = tab.document.shared();
    std::optional<std::string> text = state.online_file_info ? state.online_file_info(engine, tab) : std::nullopt;
    const std::uint64_t counter = tab.change_counter;
    if (now) {
      if (write_now(copy, snapshot, sidecar, text)) mark_written(record.written, record.written_counter, counter);
      continue;
    }
    let_go(record);
    auto done = std::make_shared<std::atomic<bool>>(false);
    try {
      record.writer = std::thread([copy, snapshot, sidecar, text, done, counter, written = record.written,
                                   written_counter = record.written_counter] {
        base::set_current_thread_name("recovery");
        if (write_now(copy, snapshot, sidecar, text)) mark_written(written, written_counter, counter);
        done->store(true);
      });
      record.writer_done = std::move(done);
    } catch (const std::system_error&) {
      record.writer.reset();
      record.writer_done.reset();
    }
  }
  for (auto it = state.copies.begin(); it != state.copies.end();) {
    if (engine.tab_by_id(it->first)) {
      ++it;
      continue;
    }
    let_go(it->second);
    fs::path copy = state.folder / (std::to_string(it->first) + ".sketvane");
    remove_quietly(copy);
    remove_quietly(with_extension(copy, "online"));
    it = state.copies.erase(it);
  }
  settle_adopted(state, engine);
}

namespace {

// Each tab still needing a copy has one of this instance at least as new as
// the counter given for it.
bool copies_caught_up(const RecoveryState& state, const engine::Engine& engine,
                      const std::map<std::uint64_t, std::uint64_t>& counters) {
  return std::all_of(counters.begin(), counters.end(), [&](const auto& wanted) {
    const engine::OpenDoc* tab = engine.tab_by_id(wanted.first);
    if (!tab || !tab_needs_copy(*tab)) return true;
    auto record = state.copies.find(wanted.first);
    return record != state.copies.end() && record->second.written->load() &&
           record->second.written_counter->load() >= wanted.second;
  });
}

}  // namespace

std::pair<bool, double> recovery_tick(RecoveryState& state, engine::Engine& engine, double t) {
  // A dead instance's copy is done with once the engine settled it (the
  // server had it, it was sent, or it is open as a tab of its own) or its
  // session ended.
  auto session_gone = [&](const PendingRecovery& p) {
    return !engine.live.sessions.contains(p.session) ||
           std::none_of(engine.pending_recoveries.begin(), engine.pending_recoveries.end(),
                        [&](const engine::PendingRecovery& e) { return e.live == p.session; });
  };
  // Its own copies are written at once, and the dead copy goes only once
  // they are known to be in place: a write that failed (a full disk, a
  // folder that can't be written) keeps it.
  bool wrote = false;
  for (PendingRecovery& p : state.pending) {
    if (p.waits_for || !session_gone(p)) continue;
    if (!wrote) start_recovery_writer(state, engine, true);
    wrote = true;
    p.waits_for.emplace();
    for (const engine::OpenDoc& tab : engine.tabs)
      if (tab_needs_copy(tab)) p.waits_for->emplace(tab.id, tab.change_counter);
  }
  std::erase_if(state.pending, [&](PendingRecovery& p) {
    if (!p.waits_for || !copies_caught_up(state, engine, *p.waits_for)) return false;
    remove_quietly(p.copy);
    remove_quietly(with_extension(p.copy, "online"));
    release_dead_folder(p.folder_lock, p.copy.parent_path());
    return true;
  });
  // A writer thread may have put a tab's copy in place since the last frame.
  if (!state.adopted.empty()) settle_adopted(state, engine);
  bool needed = std::any_of(engine.tabs.begin(), engine.tabs.end(), [&](const engine::OpenDoc& tab) {
    if (!tab_needs_copy(tab)) return false;
    auto found = state.copies.find(tab.id);
    return found == state.copies.end() || found->second.counter != tab.change_counter;
  });
  if (t >= state.next_write_due) {
    start_recovery_writer(state, engine, false);
    state.next_write_due = t + 10.0;
  } else if (needed) {
    return {true, state.next_write_due - t};
  }
  return {!state.pending.empty(), 0.5};
}

namespace {

// Takes the recovery state out of its slot, once every copy's writer has
// ended; none when recovery was never started or already ended.
std::optional<RecoveryState> take_settled_state(RecoveryStateSlot& slot) {
  std::optional<RecoveryState> state;
  {
    std::lock_guard lock(slot.mutex);
    state.swap(slot.state);
  }
  if (!state) return state;
  for (auto& [id, record] : state->copies) {
    if (record.writer && record.writer->joinable()) record.writer->join();
    record.writer.reset();
  }
  return state;
}

}  // namespace

void finish_recovery(RecoveryStateSlot& slot) {
  std::optional<RecoveryState> state = take_settled_state(slot);
  if (!state) return;
  state->copies.clear();
  state->lock.reset();
  std::error_code ec;
  fs::remove_all(state->folder, ec);
  for (auto& adopted : state->adopted) drop_adopted(adopted);
  state->adopted.clear();
  // An online copy its session settled lives in this instance's tabs now,
  // and goes with them.
  for (auto& p : state->pending) {
    if (!p.waits_for) continue;
    remove_quietly(p.copy);
    remove_quietly(with_extension(p.copy, "online"));
    release_dead_folder(p.folder_lock, p.copy.parent_path());
  }
  state->pending.clear();
}

void keep_recovery(RecoveryStateSlot& slot, engine::Engine& engine, bool write_last) {
  std::optional<RecoveryState> state = take_settled_state(slot);
  if (!state) return;
  // What changed since the last pass: the copies must hold the work as it
  // is at the end, not as it was a few seconds before.
  if (write_last) start_recovery_writer(*state, engine, true);
  state->copies.clear();
  state->lock.reset();
}

}  // namespace sketvane::app
