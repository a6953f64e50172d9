// Crash recovery in the real editor: the copies are the owner's alone, a
// restart that is itself killed at once, or just before its own first copy,
// still leaves the work on disk, and an editor that can keep no copies says
// so.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <fstream>

#include "sketvane/editor_host.hpp"
#include "sketvane/window_test_support.hpp"

namespace sketvane::app {
namespace {

using namespace testing;

mode_t mode_of(const fs::path& p) {
  struct stat st{};
  EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
  return st.st_mode & 0777;
}

// An instance's recovery copies: the ".sketvane" files of its folder.
std::vector<fs::path> copies_of(const fs::path& recovery, pid_t pid) {
  std::vector<fs::path> found;
  for (const auto& folder : instance_recovery_folders(recovery, pid)) {
    std::error_code ec;
    for (fs::directory_iterator f(folder, ec); !ec && f != fs::directory_iterator(); f.increment(ec))
      if (f->path().extension() == ".sketvane") found.push_back(f->path());
  }
  return found;
}

// The notice of a start that reopened one file.
constexpr std::string_view kOneRecovered =
    "Recovered an unsaved file after the app quit unexpectedly: save it to keep it";

// The editor's own folder is the only one left under `recovery`, and holds
// a copy.
bool only_own_copies(const fs::path& recovery, const EditorProcess& editor) {
  std::size_t folders = 0;
  std::error_code ec;
  for (fs::directory_iterator d(recovery, ec); !ec && d != fs::directory_iterator(); d.increment(ec)) ++folders;
  return folders == 1 && !copies_of(recovery, editor.pid()).empty();
}

bool logged(EditorProcess& editor, std::string_view text) {
  return poll_until([&] {
    (void)editor.call("window.list");
    return editor.log().find(text) != std::string::npos;
  });
}

class RecoveryWindowTest : public ::testing::Test {
 protected:
  std::unique_ptr<EditorProcess> start() {
    auto started = EditorProcess::start(xvfb_.display(), scratch_.path, {});
    EXPECT_TRUE(started) << started.error();
    return started ? std::move(*started) : nullptr;
  }
  void kill_now(std::unique_ptr<EditorProcess>& editor) {
    ::kill(editor->pid(), SIGKILL);
    (void)editor->wait_for_end();
    editor.reset();
  }
  fs::path data_folder() const { return scratch_.path / "config" / "tallowbay UI"; }
  // An editor with a new file holding one unsaved rectangle, once its
  // recovery copy is on disk; the copies in `copies`. None when it did not
  // start.
  std::unique_ptr<EditorProcess> start_with_an_unsaved_copy(std::vector<fs::path>& copies) {
    auto editor = start();
    if (!editor) return nullptr;
    editor->result("engine.execute", R"({"command":"file.new"})");
    editor->result("engine.execute",
                   R"({"command":"node.create","params":{"type":"rectangle","name":"Unsaved","width":10,"height":10}})");
    const fs::path recovery = data_folder() / "Recovery";
    EXPECT_TRUE(poll_until([&] { return !(copies = copies_of(recovery, editor->pid())).empty(); })) << recovery;
    return editor;
  }

  Xvfb xvfb_;
  platform::testing::ScratchDir scratch_;
};

TEST_F(RecoveryWindowTest, CopiesAreOwnerOnlyAndARestartKilledAtOnceLosesNothing) {
  ASSERT_FALSE(xvfb_.display().empty()) << "Xvfb did not start";
  // The usual umask, which the editor inherits.
  const mode_t old = ::umask(022);
  std::vector<fs::path> copies;
  auto first = start_with_an_unsaved_copy(copies);
  ::umask(old);
  ASSERT_TRUE(first);
  ASSERT_FALSE(copies.empty());
  const fs::path recovery = data_folder() / "Recovery";
  for (const auto& folder : {data_folder(), recovery, copies[0].parent_path()}) EXPECT_EQ(mode_of(folder), 0700u) << folder;
  EXPECT_EQ(mode_of(copies[0]), 0600u);
  kill_now(first);

  // The restart reopens the copy and is killed at once, before anything
  // says it wrote a copy of its own: the work is still on disk.
  auto second = start();
  ASSERT_TRUE(second);
  EXPECT_TRUE(second->wait_for_notice(kOneRecovered))
      << second->log();
  kill_now(second);

  auto third = start();
  ASSERT_TRUE(third);
  EXPECT_TRUE(logged(*third, "after the app quit unexpectedly: save")) << third->log();
  EXPECT_GE(open_file_count(*third), 1u);
  // Once this instance has its own copy, the dead instances' folders go.
  ASSERT_TRUE(poll_until([&] { return only_own_copies(recovery, *third); })) << recovery;
  ASSERT_TRUE(third->quit());
}

// A restart killed after it reopened the dead instance's copy and before it
// wrote one of its own (held at that moment as tests may ask) leaves the
// dead copy as it was, and the next start recovers it.
TEST_F(RecoveryWindowTest, ARestartKilledBeforeItsOwnFirstCopyLeavesTheDeadOne) {
  ASSERT_FALSE(xvfb_.display().empty()) << "Xvfb did not start";
  std::vector<fs::path> copies;
  auto first = start_with_an_unsaved_copy(copies);
  ASSERT_TRUE(first);
  ASSERT_FALSE(copies.empty());
  const fs::path recovery = data_folder() / "Recovery";
  kill_now(first);
  const std::uintmax_t size = fs::file_size(copies[0]);

  auto started =
      EditorProcess::start(xvfb_.display(), scratch_.path, {}, {std::string(kHoldCopiesVariable) + "=1"});
  ASSERT_TRUE(started) << started.error();
  auto second = std::move(*started);
  EXPECT_TRUE(second->wait_for_notice(kOneRecovered))
      << second->log();
  EXPECT_TRUE(logged(*second, "recovery: writing no copies of this instance")) << second->log();
  EXPECT_EQ(open_file_count(*second), 1u);
  EXPECT_TRUE(copies_of(recovery, second->pid()).empty());
  kill_now(second);
  ASSERT_TRUE(fs::exists(copies[0]));
  EXPECT_EQ(fs::file_size(copies[0]), size);

  auto third = start();
  ASSERT_TRUE(third);
  EXPECT_TRUE(third->wait_for_notice(kOneRecovered))
      << third->log();
  EXPECT_EQ(open_file_count(*third), 1u);
  ASSERT_TRUE(third->quit());
}

// SIGTERM (a logout, a shutdown, `kill`) ends an editor holding unsaved
// work at once, without a question nobody is there to answer, and its
// copies stay, with the change made just before the signal: the next start
// offers them.
TEST_F(RecoveryWindowTest, SigtermEndsWithoutAskingAndKeepsTheCopies) {
  ASSERT_FALSE(xvfb_.display().empty()) << "Xvfb did not start";
  std::vector<fs::path> copies;
  auto first = start_with_an_unsaved_copy(copies);
  ASSERT_TRUE(first);
  ASSERT_FALSE(copies.empty());
  // Made after the first copy was written: only the last copy at the end
  // can hold it.
  first->result("engine.execute",
                R"({"command":"node.create","params":{"type":"rectangle","name":"Late","width":10,"height":10}})");
  ASSERT_EQ(::kill(first->pid(), SIGTERM), 0);
  const std::optional<int> status = first->wait_for_end();
  ASSERT_TRUE(status) << "the editor did not end on SIGTERM: " << first->log();
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << first->log();
  EXPECT_TRUE(fs::exists(copies[0])) << "the copy stays for the next start";
  first.reset();

  auto second = start();
  ASSERT_TRUE(second);
  EXPECT_TRUE(second->wait_for_notice(kOneRecovered))
      << second->log();
  ASSERT_EQ(open_file_count(*second), 1u);
  const json::Value late =
      member(second->result("engine.execute", R"({"command":"select.byName","params":{"query":"Late"}})"),
             "selection");
  EXPECT_TRUE(late.is_array() && late.as_array().size() == 1) << "the change just before the signal was kept: "
                                                               << json::to_string(late);
  ASSERT_TRUE(second->quit());
}

TEST_F(RecoveryWindowTest, AnEditorThatCantKeepCopiesSaysSo) {
  ASSERT_FALSE(xvfb_.display().empty()) << "Xvfb did not start";
  fs::create_directories(data_folder());
  std::ofstream(data_folder() / "Recovery") << "not a folder";
  auto editor = start();
  ASSERT_TRUE(editor);
  const std::string why = (data_folder() / "Recovery").string() + ": Not a directory";
  EXPECT_TRUE(editor->wait_for_notice("Unsaved changes can't be kept for recovery in this session: " + why))
      << editor->log();
  EXPECT_NE(editor->log().find("recovery: can't keep copies of unsaved changes in this session: " + why),
            std::string::npos)
      << editor->log();
  ASSERT_TRUE(editor->quit());
}

// A copy that can't be reopened stays for the next start, and the start
// says so once, with where it is kept. It used to stay in silence.
TEST_F(RecoveryWindowTest, ACopyThatCantBeReopenedIsSaid) {
  ASSERT_FALSE(xvfb_.display().empty()) << "Xvfb did not start";
  const fs::path recovery = data_folder() / "Recovery";
  const fs::path dead = recovery / "1-0123456789abcdef";
  fs::create_directories(dead);
  std::ofstream(dead / "lock") << "";
  std::ofstream(dead / "3.sketvane") << "not a document";
  auto editor = start();
  ASSERT_TRUE(editor);
  const std::string said =
      "An unsaved copy couldn't be reopened after the app quit unexpectedly: it is kept in " + recovery.string();
  EXPECT_TRUE(editor->wait_for_notice(said)) << editor->log();
  EXPECT_NE(editor->log().find("recovery: couldn't reopen " + (dead / "3.sketvane").string()), std::string::npos)
      << editor->log();
  EXPECT_TRUE(fs::exists(dead / "3.sketvane"));
  ASSERT_TRUE(editor->quit());
}

// A start whose language preference is German says what it reopened and
// what it could not in German from the first frame on; the log stays
// English. Both notices were worded before the language was chosen, and
// read English in every language.
TEST_F(RecoveryWindowTest, TheStartsRecoveryNoticesReadInTheChosenLanguage) {
  ASSERT_FALSE(xvfb_.display().empty()) << "Xvfb did not start";
  std::vector<fs::path> copies;
  auto first = start_with_an_unsaved_copy(copies);
  ASSERT_TRUE(first);
  kill_now(first);
  const fs::path recovery = data_folder() / "Recovery";
  const fs::path dead = recovery / "1-0123456789abcdef";
  fs::create_directories(dead);
  std::ofstream(dead / "lock") << "";
  std::ofstream(dead / "3.sketvane") << "not a document";
  std::ofstream(dead / "4.sketvane") << "not a document either";
  std::ofstream(data_folder() / "state.json") << R"({"prefs":{"language":"de"}})";
  auto editor = start();
  ASSERT_TRUE(editor);
  EXPECT_TRUE(editor->wait_for_notice(
      "Eine ungespeicherte Datei nach einem unerwarteten Beenden wiederhergestellt: speichere sie, um sie zu "
      "behalten\n2 ungespeicherte Kopien konnten nach einem unerwarteten Beenden nicht wieder geöffnet werden: sie "
      "liegen in " +
      recovery.string()))
      << editor->log();
  EXPECT_NE(editor->log().find("recovery: 2 unsaved copies couldn't be reopened; they are kept in " + recovery.string()),
            std::string::npos)
      << editor->log();
  ASSERT_TRUE(editor->quit());
}

// A restart killed after its own copy of a reopened tab was in place and
// before it let the dead copy go leaves the tab's work twice on disk; the
// next start reopens it once (and every later start too). It used to open
// two tabs of it, and keep copies of both from then on.
TEST_F(RecoveryWindowTest, TwoCopiesOfOneTabsWorkReopenOnce) {
  ASSERT_FALSE(xvfb_.display().empty()) << "Xvfb did not start";
  std::vector<fs::path> copies;
  auto first = start_with_an_unsaved_copy(copies);
  ASSERT_TRUE(first);
  ASSERT_EQ(copies.size(), 1u);
  const fs::path recovery = data_folder() / "Recovery";
  kill_now(first);
  const fs::path aside = scratch_.path / "dead-copy.sketvane";
  fs::copy_file(copies[0], aside);

  // The restart puts its own copy in place and lets the dead one go; it is
  // killed then, and the dead copy is put back as it would still be had
  // the kill come between the two.
  auto second = start();
  ASSERT_TRUE(second);
  std::vector<fs::path> own;
  ASSERT_TRUE(poll_until([&] { return !(own = copies_of(recovery, second->pid())).empty(); })) << recovery;
  kill_now(second);
  fs::create_directories(copies[0].parent_path());
  std::ofstream(copies[0].parent_path() / "lock") << "";
  fs::copy_file(aside, copies[0], fs::copy_options::overwrite_existing);

  for (int start_number = 0; start_number < 2; ++start_number) {
    SCOPED_TRACE(start_number);
    auto again = start();
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->wait_for_notice(kOneRecovered))
        << again->log();
    EXPECT_EQ(open_file_count(*again), 1u);
    // Its own copy in place, both dead ones go.
    ASSERT_TRUE(poll_until([&] { return only_own_copies(recovery, *again); })) << recovery;
    kill_now(again);
  }
}

}  // namespace
}  // namespace sketvane::app
