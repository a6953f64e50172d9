// `sketvane-cli run --out` killed at random points while it writes: the
// file it writes must always open as the document it held before or as the
// new one, and a temporary file that a killed save left must not outlive
// the next save.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "base/test_paths.hpp"
#include "cli_test_program.hpp"
#include "engine/files/save_kill_test_support.hpp"

namespace sketvane::cli {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using engine::testing::first_page_name;
using engine::testing::temporary_files;

constexpr int kKills = 50;
constexpr std::uint32_t kSeed = 71;

// Starts the program in `dir` with its output thrown away.
pid_t start(const std::string& dir, const std::vector<std::string>& args) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  std::string program = SKETVANE_CLI_PATH;
  std::vector<std::string> copies = args;
  std::vector<char*> argv{program.data()};
  for (auto& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

class SaveKillProgram : public testing::ScratchTest {};

struct KillCounts {
  int left_behind = 0;
  int completed = 0;
};

// `kills` runs of `save_new` in `dir`, each killed at a random moment of
// `span`, each followed by a save of the old document that must clear what
// the killed one left.
void kill_runs(const std::string& dir, int kills, std::uint32_t seed, Clock::duration span, KillCounts& counts) {
  const std::vector<std::string> save_old = {"run", "old.jsonl", "--out", "target.sketvane"};
  const std::vector<std::string> save_new = {"run", "new.jsonl", "--out", "target.sketvane"};
  const std::string target = dir + "/target.sketvane";
  std::mt19937 random(seed);
  std::uniform_int_distribution<std::int64_t> when(0, std::chrono::duration_cast<std::chrono::microseconds>(span).count());
  ASSERT_EQ(testing::run_program(dir, save_old).status, 0);
  for (int kill = 0; kill < kills; ++kill) {
    const pid_t pid = start(dir, save_new);
    ASSERT_GT(pid, 0);
    std::this_thread::sleep_for(std::chrono::microseconds(when(random)));
    ::kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    if (WIFEXITED(status)) ++counts.completed;

    const auto name = first_page_name(target);
    ASSERT_TRUE(name == "Old" || name == "New") << dir << ", kill " << kill
                                                << ": the file does not open as either document";
    if (!temporary_files(dir).empty()) ++counts.left_behind;
    // The next save removes what the killed one left.
    ASSERT_EQ(testing::run_program(dir, save_old).status, 0);
    EXPECT_EQ(temporary_files(dir), std::vector<std::string>{}) << dir << ", kill " << kill;
    ASSERT_EQ(first_page_name(target), "Old");
  }
}

TEST_F(SaveKillProgram, KilledRunsLeaveTheOldOrTheNewDocumentAndNoLastingTemporaryFile) {
  // A picture of noise makes the new file a few megabytes that do not
  // compress, so that a good share of the run is spent writing it.
  ASSERT_TRUE(engine::testing::write_noise_png(path("noise.png"), 1024, kSeed));
  std::ofstream(path("old.jsonl")) << R"({"command":"page.rename","params":{"name":"Old"}})" "\n";
  std::ofstream(path("new.jsonl")) << R"({"command":"page.rename","params":{"name":"New"}})" "\n"
                                      R"({"command":"image.place","params":{"path":"noise.png"}})" "\n";
  const std::vector<std::string> save_old = {"run", "old.jsonl", "--out", "target.sketvane"};
  const std::vector<std::string> save_new = {"run", "new.jsonl", "--out", "target.sketvane"};

  auto made = run(save_old);
  ASSERT_EQ(made.status, 0) << made.err;
  ASSERT_EQ(first_page_name(path("target.sketvane")), "Old");
  // One whole run of the new document, timed to spread the kills over it.
  const auto begun = Clock::now();
  auto whole = run(save_new);
  const auto span = Clock::now() - begun;
  ASSERT_EQ(whole.status, 0) << whole.err;
  ASSERT_EQ(first_page_name(path("target.sketvane")), "New");

  // The kills run in a few folders side by side: one program start after
  // another outlasted the test's time limit on a busy machine.
  constexpr int kFolders = 5;
  std::vector<KillCounts> counts(kFolders);
  {
    std::vector<std::thread> workers;
    for (int k = 0; k < kFolders; ++k) {
      const std::string dir = path("kills" + std::to_string(k));
      fs::create_directory(dir);
      for (const char* name : {"noise.png", "old.jsonl", "new.jsonl"}) fs::copy_file(path(name), dir + "/" + name);
      workers.emplace_back([&, k, dir] { kill_runs(dir, kKills / kFolders, kSeed + k, span, counts[k]); });
    }
    for (std::thread& worker : workers) worker.join();
  }
  int left_behind = 0, completed = 0;
  for (const KillCounts& c : counts) {
    left_behind += c.left_behind;
    completed += c.completed;
  }
  std::printf("%d kills: %d left a temporary file, %d runs had ended before their kill\n", kKills, left_behind,
              completed);
}

}  // namespace
}  // namespace sketvane::cli
