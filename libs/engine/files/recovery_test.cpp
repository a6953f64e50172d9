/*
 * Exercises claiming recovery folders, writing copies into them and reopening what ended instances
 * left behind. A claim holds its lock while the RecoveryFolder object lives, so scopes and moves
 * in the tests decide when a folder counts as abandoned. The crash test runs in two processes: the
 * parent starts this same program again with an environment variable set, reads its output until a
 * ready marker appears, kills it and recovers its document. The last test derives the recovery
 * root from made-up environments.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <fmt/format.h>

#include "base/json/value.hpp"
#include "base/json/writer.hpp"
#include "doc/tree/tree.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"
#include "engine/files/files_test_support.hpp"
#include "engine/files/recovery.hpp"

extern char** environ;

namespace sketvane::engine {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using base::json::Object;
using base::json::Value;

// The variable that turns the child half of the crash test on, naming the
// recovery root it works in.
constexpr const char* kChildRoot = "SKETVANE_RECOVERY_CHILD_ROOT";
// Printed by the child once its copy is on disk; the parent searches for it because the test
// framework writes to the same stdout.
constexpr std::string_view kReady = "RECOVERY-CHILD-READY";

// A failed command is recorded as a test failure and yields a null value, so the calling test
// carries on.
Value run(Engine& e, std::string_view id, Value args = Value(Object{})) {
  auto r = execute_command(e, id, args);
  EXPECT_TRUE(r.has_value()) << id << ": " << (r ? "" : r.error().to_string());
  return r ? std::move(*r) : Value();
}

TEST(RecoveryFolder, ALiveInstanceKeepsItsFolder) {
  TempDir dir;
  const fs::path root = dir.path() / "Recovery";
  auto mine = RecoveryFolder::claim(root, 4242);
  ASSERT_TRUE(mine.has_value()) << mine.error();
  EXPECT_EQ(mine->path(), root / "4242");
  // The claim creates the missing root itself, with access for the owner alone (mode 0700).
  EXPECT_EQ(fs::status(root).permissions() & fs::perms::all, fs::perms::owner_all);

  // Locks belong to open files, so even this process cannot take it twice.
  auto again = RecoveryFolder::claim(root, 4242);
  ASSERT_FALSE(again.has_value());
  EXPECT_EQ(again.error(), fmt::format("{}: in use by another running instance", (root / "4242").string()));
  EXPECT_TRUE(dead_recovery_folders(root).empty());

  // Once the owner lets go, the folder counts as an ended instance's.
  { RecoveryFolder gone = std::move(*mine); }
  // The returned entries hold the claims, so `dead` has to stay alive for the second scan below to
  // find nothing.
  auto dead = dead_recovery_folders(root);
  ASSERT_EQ(dead.size(), 1u);
  EXPECT_EQ(dead[0].path(), root / "4242");
  // ... and while it is being recovered, nobody else takes it.
  EXPECT_TRUE(dead_recovery_folders(root).empty());
}

TEST(RecoveryFolder, CopiesAreWrittenThroughATemporaryFileAndRemoved) {
  TempDir dir;
  auto folder = RecoveryFolder::claim(dir.path(), 7);
  ASSERT_TRUE(folder.has_value()) << folder.error();
  doc::Document d("Draft");
  ASSERT_TRUE(folder->write_copy(12, d));
  // Writing the same id again replaces the first copy: the listing then shows one "12.sketvane"
  // and the lock, with no temporary file left over.
  ASSERT_TRUE(folder->write_copy(12, d));
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder->path())) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"12.sketvane", "lock"}));
  folder->remove_copy(12);
  EXPECT_FALSE(fs::exists(folder->copy_path(12)));
}

TEST(RecoveryFolder, AFolderWithAnUnreadableCopyIsKeptForAnotherTry) {
  TempDir dir;
  {
    // The inner scope releases the claim before recovery starts; a folder still held would be
    // passed over as belonging to a running instance.
    auto folder = RecoveryFolder::claim(dir.path(), 9);
    ASSERT_TRUE(folder.has_value());
    ASSERT_TRUE(folder->write_copy(1, doc::Document("Good")));
    std::ofstream(folder->path() / "2.sketvane") << "damaged";
  }
  Engine e;
  const RecoveredFiles got = recover_unsaved_files(e, dir.path());
  // The good copy still opens, as tab 0, although its neighbour fails.
  EXPECT_EQ(got.tabs, std::vector<std::size_t>{0});
  ASSERT_EQ(got.failures.size(), 1u);
  EXPECT_TRUE(got.failures[0].starts_with((dir.path() / "9" / "2.sketvane").string() + ": not a valid tallowbay UI file"))
      << got.failures[0];
  EXPECT_TRUE(fs::exists(dir.path() / "9"));
}

// The child half of the crash test, in a process of its own: the test
// starts its own program again, filtered to itself, with the variable set.
// The child opens a document, changes it, writes its recovery copy as the
// editor's recovery thread does, says so, and waits to be killed.
void write_copy_and_wait_to_be_killed(const char* root) {
  auto folder = RecoveryFolder::claim(root, static_cast<std::uint64_t>(::getpid()));
  ASSERT_TRUE(folder.has_value()) << folder.error();
  Engine e;
  run(e, "file.new", Value(Object{{"name", "Plan"}}));
  run(e, "file.rename", Value(Object{{"name", "Unsaved plan"}}));
  {
    auto d = active_doc_mut(e);
    ASSERT_TRUE(d.has_value());
    ASSERT_TRUE(doc::insert_new_node(**d, 1, doc::NodeKind::of_type(doc::NodeType::Rectangle), "Work", 10, 20, 30, 40));
  }
  ASSERT_TRUE(folder->write_copy(e.tabs[0].id, *e.tabs[0].document));
  fmt::print("\n{}\n", kReady);
  // Stdout is a pipe here and therefore buffered in full; without the flush the marker would stay
  // in the child and the parent would wait in read.
  std::fflush(stdout);
  // pause returns after a handled signal, hence the loop. `folder` never goes out of scope, so the
  // lock is held until the kill.
  for (;;) ::pause();
}

TEST(RecoveryAfterCrash, UnsavedWorkOfAKilledInstanceReopensAtTheNextStart) {
  // Both halves share this one test; the check comes first so that the child does not start a
  // child of its own.
  if (const char* child_root = std::getenv(kChildRoot)) return write_copy_and_wait_to_be_killed(child_root);
  TempDir dir;
  const fs::path root = dir.path() / "Recovery";
  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child's stdout becomes the write end of the pipe; the read end is closed there, as only
  // the parent reads.
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::string self = fs::read_symlink("/proc/self/exe").string();
  std::string filter = "--gtest_filter=RecoveryAfterCrash.UnsavedWorkOfAKilledInstanceReopensAtTheNextStart";
  // posix_spawn takes mutable char pointers into `self` and `filter`, so both strings are named
  // locals that outlive the call.
  std::vector<char*> argv{self.data(), filter.data(), nullptr};
  std::vector<std::string> env_text{fmt::format("{}={}", kChildRoot, root.string())};
  for (char** v = environ; *v; ++v) env_text.emplace_back(*v);
  std::vector<char*> envp;
  // Pointers are taken only after the list is complete, because growing the vector moves the
  // strings and would leave earlier pointers dangling.
  for (std::string& s : env_text) envp.push_back(s.data());
  envp.push_back(nullptr);
  pid_t child = 0;
  // posix_spawn returns the error number itself, so 0 means success.
  ASSERT_EQ(::posix_spawn(&child, self.c_str(), &actions, nullptr, argv.data(), envp.data()), 0);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);

  std::string seen;
  char buffer[4096];
  // The whole text is searched after each read, so a marker split over two reads is still found.
  // With the parent's write end closed, a child that dies early makes read return 0 and ends the
  // loop.
  while (seen.find(kReady) == std::string::npos) {
    const ssize_t n = ::read(out[0], buffer, sizeof buffer);
    if (n <= 0) break;
    seen.append(buffer, static_cast<std::size_t>(n));
  }
  ASSERT_NE(seen.find(kReady), std::string::npos) << "the child ended early:\n" << seen;

  // While the child runs, its folder is no one else's to recover.
  EXPECT_TRUE(dead_recovery_folders(root).empty());

  // SIGKILL cannot be caught, so no destructor runs in the child and its folder stays behind with
  // the copy, as after a real crash.
  ASSERT_EQ(::kill(child, SIGKILL), 0);
  int status = 0;
  // Waiting makes sure the process has ended and its open files, the lock among them, are closed
  // before recovery looks for dead folders.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  ::close(out[0]);

  // The next start.
  Engine e;
  const RecoveredFiles got = recover_unsaved_files(e, root);
  EXPECT_TRUE(got.failures.empty());
  ASSERT_EQ(got.tabs, std::vector<std::size_t>{0});
  const auto list = run(e, "doc.list");
  // The name comes from the rename made after "file.new", and the null path with "dirty" true
  // shows a tab that has yet to be saved.
  EXPECT_EQ(base::json::to_string(list), R"([{"active":true,"dirty":true,"index":0,"name":"Unsaved plan","path":null}])");
  const doc::Document& d = *e.tabs[0].document;
  const doc::Node* page = d.node(d.pages.front());
  ASSERT_TRUE(page && page->children.size() == 1);
  EXPECT_EQ(d.node(page->children[0])->name, "Work");
  EXPECT_EQ(d.node(page->children[0])->width, 30);
  // The dead instance's folder is gone; this instance can make its own.
  EXPECT_TRUE(fs::is_empty(root));
  EXPECT_TRUE(RecoveryFolder::claim(root, static_cast<std::uint64_t>(::getpid())).has_value());
}

TEST(RecoveryRoot, BesideThePreferencesInTheApplicationDataFolder) {
  platform::Environment env{
      .variable = [](std::string_view name) -> std::optional<std::string> {
        if (name == "XDG_CONFIG_HOME") return std::string("/home/u/.config");
        return std::nullopt;
      },
      .account_home = []() -> std::optional<std::string> { return "/home/u"; }};
  EXPECT_EQ(default_recovery_root(env), fs::path("/home/u/.config/tallowbay UI/Recovery"));
  // With neither a variable nor a home folder there is no place to derive a root from, so the
  // result is empty.
  platform::Environment none{.variable = [](std::string_view) -> std::optional<std::string> { return std::nullopt; },
                             .account_home = []() -> std::optional<std::string> { return std::nullopt; }};
  EXPECT_EQ(default_recovery_root(none), std::nullopt);
}

}  // namespace
}  // namespace sketvane::engine
