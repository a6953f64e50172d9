#include "sketvane/recovery.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "base/json/writer.hpp"
#include "collab/history.hpp"
#include "engine/core/engine.hpp"
#include "platform/platform_test_support.hpp"
#include "sketvane/recovery_copy.hpp"

namespace sketvane::app {
namespace {

namespace fs = std::filesystem;

void write_text(const fs::path& p, std::string_view text) {
  std::ofstream out(p, std::ios::binary);
  out << text;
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

TEST_F(RecoveryTest, DeadFolderIsReopenedAndRemoved) {
  fs::path folder = dead_folder("4242", {3, 7});
  write_text(folder / "3.tmp", "half");
  write_text(folder / "9.online", "orphan\nsidecar\n1 2 3");
  auto scan = scan_recovery_folder(root_, engine_);
  EXPECT_EQ(scan.reopened, 2u);
  EXPECT_TRUE(scan.pending.empty());
  EXPECT_EQ(engine_.tabs.size(), 2u);
  for (const auto& tab : engine_.tabs) EXPECT_TRUE(tab.unsaved());
  EXPECT_FALSE(fs::exists(folder));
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
  EXPECT_FALSE(fs::exists(root_ / "5.sketvane"));
  EXPECT_TRUE(fs::exists(root_ / "notes.txt"));
  // The damaged copy stays for the next start, and so does its folder.
  EXPECT_TRUE(fs::exists(folder / "6.sketvane"));
  EXPECT_FALSE(fs::exists(folder / "2.sketvane"));
}

TEST_F(RecoveryTest, TwoInstancesKeepOutOfEachOther) {
  std::vector<PendingRecovery> none;
  auto first = set_up_instance_folder(root_, 100, none);
  ASSERT_TRUE(first);
  auto second = set_up_instance_folder(root_, 100, none);
  EXPECT_FALSE(second);
  auto scan = scan_recovery_folder(root_, engine_);
  EXPECT_EQ(scan.reopened, 0u);
  EXPECT_TRUE(fs::exists(root_ / "100"));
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
  std::vector<PendingRecovery> none;
  auto state = set_up_instance_folder(app / "Recovery", 500, none);
  ASSERT_TRUE(state);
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

class RecoveryWriterTest : public RecoveryTest {
 protected:
  void SetUp() override {
    RecoveryTest::SetUp();
    std::vector<PendingRecovery> none;
    auto state = set_up_instance_folder(root_, 200, none);
    ASSERT_TRUE(state);
    slot_.state = std::move(*state);
    engine::add_tab(engine_, engine::open_document(doc::Document("A")));
    engine::add_tab(engine_, engine::open_document(doc::Document("B")));
  }
  fs::path copy_of(std::size_t index) const {
    return root_ / "200" / (std::to_string(engine_.tabs[index].id) + ".sketvane");
  }
  RecoveryState& state() { return *slot_.state; }
  RecoveryStateSlot slot_;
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
  EXPECT_FALSE(fs::exists(root_ / "200"));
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
  EXPECT_FALSE(fs::exists(root_ / "200"));
}

TEST_F(RecoveryWriterTest, FinishedOnlineRecoveryRemovesTheDeadFolder) {
  fs::path dead = dead_folder("300", {5});
  write_text(dead / "5.online", "wss://s\nf\n9 1 2");
  auto lock = LockedFile::lock(dead / "lock", false);
  ASSERT_TRUE(lock);
  state().pending.push_back({dead / "5.sketvane", lock, 9});
  lock.reset();
  make_changed(engine_.tabs[0]);
  // Session 9 is not among the engine's live sessions: this instance writes
  // its own copies first, then lets the dead folder go.
  recovery_tick(state(), engine_, 1.0);
  EXPECT_TRUE(fs::exists(copy_of(0)));
  EXPECT_TRUE(state().pending.empty());
  EXPECT_FALSE(fs::exists(dead));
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
