#include "sketvane/recovery.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "base/json/writer.hpp"
#include "collab/history.hpp"
#include "engine/core/engine.hpp"
#include "platform/platform_test_support.hpp"
#include "sketvane/recovery_copy.hpp"
#include "sketvane/window_test_support.hpp"

namespace sketvane::app {
namespace {

namespace fs = std::filesystem;
using testing::poll_until;

void write_text(const fs::path& p, std::string_view text) {
  std::ofstream out(p, std::ios::binary);
  out << text;
}

std::string read_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The normal end of an instance whose state the test holds.
void finish_recovery_of(RecoveryState state) {
  RecoveryStateSlot slot;
  slot.state = std::move(state);
  finish_recovery(slot);
}

// A tab whose document is not the one it saved.
void make_changed(engine::OpenDoc& tab) {
  tab.saved = engine::DocHandle(doc::Document("Saved"));
  ++tab.change_counter;
}

class RecoveryTest : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directories(root_); }

  // A folder of a dead instance holding copies of the named tabs.
  fs::path dead_folder(std::string_view name, std::initializer_list<int> tabs) {
    fs::path folder = root_ / std::string(name);
    fs::create_directories(folder);
    write_text(folder / "lock", "");
    for (int tab : tabs) {
      EXPECT_TRUE(write_recovery_copy(folder / (std::to_string(tab) + ".sketvane"), doc::Document("Tab")));
    }
    return folder;
  }

  platform::testing::ScratchDir scratch_;
  fs::path root_ = scratch_.path / "Recovery";
  engine::Engine engine_;
};

// The dead instance's copies stay, and its folder with them, until this
// instance's own copies of the reopened tabs are in place: a kill in between
// loses nothing.
TEST_F(RecoveryTest, DeadFolderIsReopenedAndRemovedOnceTheNewCopiesAreWritten) {
  fs::path folder = dead_folder("4242", {3, 7});
  write_text(folder / "3.tmp", "half");
  write_text(folder / "9.online", "orphan\nsidecar\n1 2 3");
  auto scan = scan_recovery_folder(root_, engine_);
  EXPECT_EQ(scan.reopened, 2u);
  EXPECT_TRUE(scan.pending.empty());
  EXPECT_EQ(engine_.tabs.size(), 2u);
  for (const auto& tab : engine_.tabs) EXPECT_TRUE(tab.unsaved());
  EXPECT_TRUE(fs::exists(folder / "3.sketvane"));
  EXPECT_TRUE(fs::exists(folder / "7.sketvane"));
  EXPECT_FALSE(fs::exists(folder / "3.tmp"));
  EXPECT_FALSE(fs::exists(folder / "9.online"));
  // Held by this instance meanwhile: another start leaves it alone.
  engine::Engine other;
  EXPECT_EQ(scan_recovery_folder(root_, other).reopened, 0u);

  auto state = set_up_instance_folder(root_, 1, scan);
  ASSERT_TRUE(state) << state.error();
  EXPECT_TRUE(scan.adopted.empty());
  EXPECT_TRUE(fs::exists(folder / "3.sketvane"));
  start_recovery_writer(*state, engine_, true);
  for (const auto& tab : engine_.tabs) EXPECT_TRUE(fs::exists(state->folder / (std::to_string(tab.id) + ".sketvane")));
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_TRUE(state->adopted.empty());
}

TEST_F(RecoveryTest, LivingInstanceIsLeftAlone) {
  fs::path folder = dead_folder("77", {1});
  auto held = LockedFile::lock(folder / "lock", false);
  ASSERT_TRUE(held);
  auto scan = scan_recovery_folder(root_, engine_);
  EXPECT_EQ(scan.reopened, 0u);
  EXPECT_TRUE(engine_.tabs.empty());
  EXPECT_TRUE(fs::exists(folder / "1.sketvane"));
}

TEST_F(RecoveryTest, LooseCopiesDamagedCopiesAndBadSidecars) {
  ASSERT_TRUE(write_recovery_copy(root_ / "5.sketvane", doc::Document("Loose")));
  write_text(root_ / "notes.txt", "left alone");
  fs::path folder = dead_folder("88", {2, 4});
  write_text(folder / "6.sketvane", "not a document");
  // Neither sidecar holds three numbers: both copies reopen as plain files.
  write_text(folder / "2.online", "wss://server\nfile");
  write_text(folder / "4.online", "wss://server\nfile\n1 x 3");
  auto scan = scan_recovery_folder(root_, engine_);
  EXPECT_EQ(scan.reopened, 3u);
  EXPECT_EQ(scan.adopted.size(), 3u);
  EXPECT_TRUE(fs::exists(root_ / "notes.txt"));
  auto state = set_up_instance_folder(root_, 1, scan);
  ASSERT_TRUE(state) << state.error();
  start_recovery_writer(*state, engine_, true);
  EXPECT_FALSE(fs::exists(root_ / "5.sketvane"));
  EXPECT_FALSE(fs::exists(folder / "2.sketvane"));
  EXPECT_FALSE(fs::exists(folder / "2.online"));
  // The damaged copy stays for the next start, and so does its folder.
  EXPECT_TRUE(fs::exists(folder / "6.sketvane"));
  finish_recovery_of(std::move(*state));
  EXPECT_EQ(read_text(folder / "6.sketvane"), "not a document");
}

// Two instances, even under the same process id, take folders of their own
// and leave each other's alone.
TEST_F(RecoveryTest, TwoInstancesKeepOutOfEachOther) {
  RecoveryScan none;
  auto first = set_up_instance_folder(root_, 100, none);
  ASSERT_TRUE(first) << first.error();
  auto second = set_up_instance_folder(root_, 100, none);
  ASSERT_TRUE(second) << second.error();
  EXPECT_NE(first->folder, second->folder);
  EXPECT_TRUE(first->folder.filename().string().starts_with("100-")) << first->folder;
  auto scan = scan_recovery_folder(root_, engine_);
  EXPECT_EQ(scan.reopened, 0u);
  EXPECT_TRUE(fs::exists(first->folder / "lock"));
  EXPECT_TRUE(fs::exists(second->folder / "lock"));
}

// A dead folder named by a process id that this instance got again, whose
// copy could not be reopened: this instance writes elsewhere, and neither
// its copies nor its exit touch that copy.
TEST_F(RecoveryTest, AReusedProcessIdLeavesTheDeadInstancesCopyAlone) {
  const fs::path dead = root_ / "200";
  fs::create_directories(dead);
  write_text(dead / "lock", "");
  write_text(dead / "1.sketvane", "damaged");
  auto scan = scan_recovery_folder(root_, engine_);
  EXPECT_EQ(scan.reopened, 0u);
  auto state = set_up_instance_folder(root_, 200, scan);
  ASSERT_TRUE(state) << state.error();
  EXPECT_NE(state->folder, dead);
  for (int i = 0; i < 2; ++i) {
    engine::add_tab(engine_, engine::open_document(doc::Document("T")));
    make_changed(engine_.tabs.back());
  }
  start_recovery_writer(*state, engine_, true);
  finish_recovery_of(std::move(*state));
  EXPECT_EQ(read_text(dead / "1.sketvane"), "damaged");
  // Still offered at the next start.
  engine::Engine next;
  auto again = scan_recovery_folder(root_, next);
  EXPECT_TRUE(fs::exists(dead / "1.sketvane"));
}

// No folder of its own: why, for the log and the notice, and the dead
// instances' copies stay on disk.
TEST_F(RecoveryTest, AnInstanceThatCantKeepCopiesSaysWhy) {
  fs::path folder = dead_folder("4242", {3});
  auto scan = scan_recovery_folder(root_, engine_);
  ASSERT_EQ(scan.adopted.size(), 1u);
  const fs::path blocked = scratch_.path / "plain";
  write_text(blocked, "");
  auto state = set_up_instance_folder(blocked / "Recovery", 1, scan);
  ASSERT_FALSE(state);
  EXPECT_EQ(state.error(), blocked.string() + ": Not a directory");
  EXPECT_EQ(no_recovery_notice(state.error()),
            "Unsaved changes can't be kept for recovery in this session: " + blocked.string() + ": Not a directory");
  EXPECT_EQ(scan.adopted.size(), 1u);
  scan = {};
  EXPECT_TRUE(fs::exists(folder / "3.sketvane"));
}

mode_t mode_of(const fs::path& p) {
  struct stat st{};
  EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
  return st.st_mode & 0777;
}

// The copies are the user's unsaved designs: under the usual umask the
// folders that hold them and the copies with their notes are the owner's
// alone.
TEST_F(RecoveryTest, FoldersAndCopiesAreOwnerOnly) {
  const mode_t old = ::umask(022);
  const fs::path app = scratch_.path / "fresh" / "tallowbay UI";
  RecoveryScan none;
  auto state = set_up_instance_folder(app / "Recovery", 500, none);
  ASSERT_TRUE(state) << state.error();
  state->online_file_info = [](const engine::Engine&, const engine::OpenDoc&) {
    return std::optional<std::string>("wss://s\nf\n1 2 3");
  };
  engine::add_tab(engine_, engine::open_document(doc::Document("A")));
  make_changed(engine_.tabs[0]);
  // A temporary file that an older writer left readable.
  const fs::path copy = state->folder / (std::to_string(engine_.tabs[0].id) + ".sketvane");
  write_text(fs::path(copy).replace_extension("tmp"), "old");
  ::chmod(fs::path(copy).replace_extension("tmp").c_str(), 0644);
  start_recovery_writer(*state, engine_, true);
  ::umask(old);
  for (const auto& folder : {app, app / "Recovery", state->folder}) EXPECT_EQ(mode_of(folder), 0700u) << folder;
  EXPECT_EQ(mode_of(copy), 0600u);
  EXPECT_EQ(mode_of(fs::path(copy).replace_extension("online")), 0600u);
  EXPECT_EQ(mode_of(state->folder / "lock"), 0600u);
}

// Blocks the writing of this instance's copy of a tab: a folder with
// something in it holds the temporary name, so no copy is renamed in.
void block_copy(const RecoveryState& state, std::uint64_t tab) {
  const fs::path tmp = state.folder / (std::to_string(tab) + ".tmp");
  fs::create_directories(tmp);
  write_text(tmp / "x", "");
}

// The reopened tab's own copy fails (a full disk, say): the dead instance's
// copy stays; once the tab's copy is renamed in, on a "recovery" thread,
// the dead copy and its folder go.
TEST_F(RecoveryTest, ADeadCopyStaysUntilTheNewCopyOfItsTabIsWritten) {
  const fs::path folder = dead_folder("4242", {3});
  auto scan = scan_recovery_folder(root_, engine_);
  auto state = set_up_instance_folder(root_, 1, scan);
  ASSERT_TRUE(state) << state.error();
  ASSERT_EQ(engine_.tabs.size(), 1u);
  engine::OpenDoc& tab = engine_.tabs[0];
  block_copy(*state, tab.id);
  start_recovery_writer(*state, engine_, true);
  recovery_tick(*state, engine_, 0.0);
  ASSERT_FALSE(state->copies.empty());
  EXPECT_TRUE(fs::exists(folder / "3.sketvane"));
  EXPECT_EQ(state->adopted.size(), 1u);

  fs::remove_all(state->folder / (std::to_string(tab.id) + ".tmp"));
  ++tab.change_counter;
  double t = 10.0;
  const bool settled = poll_until([&] {
    recovery_tick(*state, engine_, t);
    t += 10.0;
    return !fs::exists(folder);
  });
  EXPECT_TRUE(settled);
  EXPECT_TRUE(fs::exists(state->folder / (std::to_string(tab.id) + ".sketvane")));
  finish_recovery_of(std::move(*state));
}

// Saving a reopened tab, closing it, or quitting settles its dead copy too,
// even when no copy of this instance was ever written.
TEST_F(RecoveryTest, ADeadCopyGoesWhenItsTabIsSavedClosedOrQuit) {
  const fs::path folder = dead_folder("4242", {1, 2, 3});
  auto scan = scan_recovery_folder(root_, engine_);
  auto state = set_up_instance_folder(root_, 1, scan);
  ASSERT_TRUE(state) << state.error();
  ASSERT_EQ(engine_.tabs.size(), 3u);
  for (const auto& tab : engine_.tabs) block_copy(*state, tab.id);
  auto dead_copies = [&] {
    int n = 0;
    for (int i : {1, 2, 3}) n += fs::exists(folder / (std::to_string(i) + ".sketvane"));
    return n;
  };
  start_recovery_writer(*state, engine_, true);
  EXPECT_EQ(dead_copies(), 3);
  engine_.tabs[0].saved = engine_.tabs[0].document;
  start_recovery_writer(*state, engine_, true);
  EXPECT_EQ(dead_copies(), 2);
  engine_.tabs.erase(engine_.tabs.begin() + 1);
  start_recovery_writer(*state, engine_, true);
  EXPECT_EQ(dead_copies(), 1);
  finish_recovery_of(std::move(*state));
  EXPECT_FALSE(fs::exists(folder));
}

class RecoveryWriterTest : public RecoveryTest {
 protected:
  void SetUp() override {
    RecoveryTest::SetUp();
    RecoveryScan none;
    auto state = set_up_instance_folder(root_, 200, none);
    ASSERT_TRUE(state) << state.error();
    folder_ = state->folder;
    slot_.state = std::move(*state);
    engine::add_tab(engine_, engine::open_document(doc::Document("A")));
    engine::add_tab(engine_, engine::open_document(doc::Document("B")));
  }
  fs::path copy_of(std::size_t index) const {
    return folder_ / (std::to_string(engine_.tabs[index].id) + ".sketvane");
  }
  RecoveryState& state() { return *slot_.state; }
  // A dead instance's online copy of session 9 that this instance reopened
  // and holds as pending, with a change in the first tab; its folder, or
  // none when its lock could not be taken.
  fs::path pending_online_copy() {
    fs::path dead = dead_folder("300", {5});
    write_text(dead / "5.online", "wss://s\nf\n9 1 2");
    auto lock = LockedFile::lock(dead / "lock", false);
    EXPECT_TRUE(lock);
    if (!lock) return {};
    state().pending.push_back({dead / "5.sketvane", lock, 9});
    lock.reset();
    make_changed(engine_.tabs[0]);
    return dead;
  }
  RecoveryStateSlot slot_;
  fs::path folder_;
};

TEST_F(RecoveryWriterTest, CopiesFollowChangesSavesAndCloses) {
  make_changed(engine_.tabs[0]);
  start_recovery_writer(state(), engine_, true);
  EXPECT_TRUE(fs::exists(copy_of(0)));
  EXPECT_FALSE(fs::exists(copy_of(1)));
  // Saved: the copy goes at the next pass.
  engine_.tabs[0].saved = engine_.tabs[0].document;
  start_recovery_writer(state(), engine_, true);
  EXPECT_FALSE(fs::exists(copy_of(0)));
  // Closed: the same.
  make_changed(engine_.tabs[1]);
  start_recovery_writer(state(), engine_, true);
  fs::path closed = copy_of(1);
  EXPECT_TRUE(fs::exists(closed));
  engine_.tabs.pop_back();
  start_recovery_writer(state(), engine_, true);
  EXPECT_FALSE(fs::exists(closed));
  EXPECT_TRUE(state().copies.empty());
}

TEST_F(RecoveryWriterTest, BranchTabGetsNoCopyAndNoWakeUp) {
  engine_.tabs[1].file.branch_link = engine::BranchLink{};
  make_changed(engine_.tabs[1]);
  auto first = recovery_tick(state(), engine_, 0.0);
  EXPECT_EQ(first, std::make_pair(false, 0.5));
  auto later = recovery_tick(state(), engine_, 3.0);
  EXPECT_EQ(later, std::make_pair(false, 0.5));
  finish_recovery(slot_);
  EXPECT_FALSE(fs::exists(folder_));
}

TEST_F(RecoveryWriterTest, TickWritesOnThreadsAtMostEveryTenSeconds) {
  make_changed(engine_.tabs[0]);
  recovery_tick(state(), engine_, 0.0);
  EXPECT_EQ(state().copies.count(engine_.tabs[0].id), 1u);
  // Changed again 3 seconds later: wake up when the 10 seconds are over.
  ++engine_.tabs[0].change_counter;
  auto wake = recovery_tick(state(), engine_, 3.0);
  EXPECT_TRUE(wake.first);
  EXPECT_DOUBLE_EQ(wake.second, 7.0);
  recovery_tick(state(), engine_, 10.0);
  fs::path copy = copy_of(0);
  // The exit joins the writer threads before removing the folder.
  finish_recovery(slot_);
  EXPECT_FALSE(slot_.state);
  EXPECT_FALSE(fs::exists(copy));
  EXPECT_FALSE(fs::exists(folder_));
}

TEST_F(RecoveryWriterTest, FinishedOnlineRecoveryRemovesTheDeadFolder) {
  const fs::path dead = pending_online_copy();
  ASSERT_FALSE(dead.empty());
  // Session 9 is not among the engine's live sessions: this instance writes
  // its own copies first, then lets the dead folder go.
  recovery_tick(state(), engine_, 1.0);
  EXPECT_TRUE(fs::exists(copy_of(0)));
  EXPECT_TRUE(state().pending.empty());
  EXPECT_FALSE(fs::exists(dead));
}

// This instance's copy fails (a full disk, a folder that can't be written)
// when the session of a dead instance's online copy is over: the dead copy
// stays until a copy of the tab is in place, and the quit after lets it go.
TEST_F(RecoveryWriterTest, AFinishedOnlineRecoveryKeepsTheDeadCopyUntilItsOwnIsWritten) {
  const fs::path dead = pending_online_copy();
  ASSERT_FALSE(dead.empty());
  block_copy(state(), engine_.tabs[0].id);
  recovery_tick(state(), engine_, 1.0);
  EXPECT_FALSE(fs::exists(copy_of(0)));
  EXPECT_TRUE(fs::exists(dead / "5.sketvane"));
  EXPECT_TRUE(fs::exists(dead / "5.online"));
  // Waiting, it wakes up to look again.
  EXPECT_TRUE(recovery_tick(state(), engine_, 2.0).first);
  EXPECT_TRUE(fs::exists(dead / "5.sketvane"));

  fs::remove_all(fs::path(copy_of(0)).replace_extension("tmp"));
  ++engine_.tabs[0].change_counter;
  double t = 10.0;
  EXPECT_TRUE(poll_until([&] {
    recovery_tick(state(), engine_, t);
    t += 10.0;
    return !fs::exists(dead);
  }));
  EXPECT_TRUE(fs::exists(copy_of(0)));
  EXPECT_TRUE(state().pending.empty());

  // Settled and still waiting when the instance quits: the tab's changes
  // go as this instance's own do.
  fs::path second = dead_folder("301", {6});
  auto second_lock = LockedFile::lock(second / "lock", false);
  ASSERT_TRUE(second_lock);
  state().pending.push_back({second / "6.sketvane", second_lock, 10});
  second_lock.reset();
  ++engine_.tabs[0].change_counter;
  block_copy(state(), engine_.tabs[0].id);
  recovery_tick(state(), engine_, t);
  EXPECT_TRUE(fs::exists(second / "6.sketvane"));
  finish_recovery(slot_);
  EXPECT_FALSE(fs::exists(second));
}

// A tab live in the session of a file recorded online gets a note beside
// its copy, which the next start turns back into the recovery command; a
// tab of any other session gets none.
TEST_F(RecoveryWriterTest, ACopyOfAnOnlineFileHasItsNote) {
  engine::OnlineFile f;
  f.server = "wss://s.example/";
  f.file = "f1";
  f.owner = "owner-secret";
  f.edit = "wss://s.example/?file=f1&token=t";
  engine_.prefs.online_files = {f};
  engine::LiveSession s;
  s.id = 4;
  s.status.kind = engine::SessionStatus::Kind::Live;
  s.home_tab = s.edit_tab = engine_.tabs[0].id;
  s.server_address = "wss://s.example/?key=k";
  s.published = engine::PublishReply{.expires = {}, .server = "wss://s.example/", .file = "f1", .name = "A",
                                     .edit_link = f.edit, .view_link = "", .owner_token = {}};
  s.history = std::make_shared<collab::History>();
  s.history->session = 1004;
  s.history->client = 3;
  s.history->seq = 12;
  engine_.live.sessions.emplace(4, std::move(s));
  make_changed(engine_.tabs[0]);
  make_changed(engine_.tabs[1]);
  start_recovery_writer(state(), engine_, true);

  std::ifstream in(fs::path(copy_of(0)).replace_extension(".online"), std::ios::binary);
  const std::string note((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(note, "wss://s.example/\nf1\n1004 3 12\n");
  EXPECT_EQ(note.find("owner-secret"), std::string::npos);
  const auto args = recover_file_args(copy_of(0), note);
  ASSERT_TRUE(args);
  EXPECT_EQ(base::json::to_string(*args), "{\"client\":3,\"file\":\"f1\",\"path\":\"" + copy_of(0).string() +
                                              "\",\"seq\":12,\"server\":\"wss://s.example/\",\"session\":1004}");
  EXPECT_TRUE(fs::exists(copy_of(1)));
  EXPECT_FALSE(fs::exists(fs::path(copy_of(1)).replace_extension(".online")));
}

}  // namespace
}  // namespace sketvane::app
