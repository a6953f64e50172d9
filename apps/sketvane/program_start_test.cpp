// The editor program's start where it opens no window: "--help", and a
// start without a display, which must say so and end before it writes
// anything into the user's folders.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/test_paths.hpp"
#include "platform/platform_test_support.hpp"
#include "sketvane/window_test_support.hpp"

namespace sketvane::app {
namespace {

namespace fs = std::filesystem;
using testing::kEditorTimeout;

// Starts the real editor as a child process in a throwaway home with a controlled environment and
// checks that it ends by itself, with the right exit code and output and no trace on disk.
// run_editor lists the home folder, spawns the program, waits for its end, then reads the captured
// streams and lists the folder again, so the difference is what the program wrote. Both tests
// judge the resulting Outcome, and they must check that status is set before the other fields mean
// much.
struct Outcome {
  std::optional<int> status;  // the wait status; none when it did not end
  std::string out;
  std::string err;
  std::vector<std::string> written;  // what appeared under the home folder
};

// A file that cannot be opened reads as an empty string.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<std::string> tree(const fs::path& root) {
  std::vector<std::string> out;
  // Paths are taken relative to the root and sorted, because directory iteration has no fixed
  // order and run_editor does a binary search in the result.
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(root))
    out.push_back(e.path().lexically_relative(root).generic_string());
  std::sort(out.begin(), out.end());
  return out;
}

// Runs the editor with a home of its own, no display but the `display`
// entries given, its output in files.
Outcome run_editor(const std::vector<std::string>& args, const std::vector<std::string>& display) {
  platform::testing::ScratchDir home;
  // The captured output has a folder of its own, so that it does not count as something written
  // under the home.
  platform::testing::ScratchDir logs;
  for (const char* dir : {"config", "data", "cache", "state", "run"}) fs::create_directory(home.path / dir);
  // The XDG runtime directory must be accessible to its owner alone, mode 0700.
  fs::permissions(home.path / "run", fs::perms::owner_all, fs::perm_options::replace);
  const std::vector<std::string> before = tree(home.path);

  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string var(*e);
    const std::string name = var.substr(0, var.find('='));
    // An inherited display or SDL driver could let the editor open a window on the developer's
    // desktop, and inherited XDG paths would send its files past the listing.
    if (name == "DISPLAY" || name == "WAYLAND_DISPLAY" || name == "SDL_VIDEODRIVER" || name == "HOME" ||
        name.starts_with("XDG_") || name == "ASAN_OPTIONS")
      continue;
    env.push_back(var);
  }
  for (const auto& [name, dir] : std::vector<std::pair<std::string, std::string>>{
           {"HOME", ""}, {"XDG_CONFIG_HOME", "config"}, {"XDG_DATA_HOME", "data"}, {"XDG_CACHE_HOME", "cache"},
           {"XDG_STATE_HOME", "state"}, {"XDG_RUNTIME_DIR", "run"}})
    env.push_back(name + "=" + (dir.empty() ? home.path : home.path / dir).string());
  // A leak report at exit would change the exit code and add text to stderr, both of which the
  // tests compare.
  env.push_back("ASAN_OPTIONS=detect_leaks=0");
  env.insert(env.end(), display.begin(), display.end());

  std::vector<std::string> argv = {SKETVANE_EDITOR_PATH};
  argv.insert(argv.end(), args.begin(), args.end());
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const std::string out_path = (logs.path / "out").string();
  const std::string err_path = (logs.path / "err").string();
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const pid_t pid = testing::spawn(argv, env, &actions);
  posix_spawn_file_actions_destroy(&actions);
  Outcome outcome;
  EXPECT_GT(pid, 0);
  // Status stays empty here, so the caller's ASSERT_TRUE on it fails too.
  if (pid <= 0) return outcome;
  outcome.status = testing::wait_for_exit(pid, kEditorTimeout);
  // After a timeout the child is killed but status stays empty, which tells a hang from an exit.
  if (!outcome.status) testing::stop(pid, SIGKILL);
  outcome.out = read_file(out_path);
  outcome.err = read_file(err_path);
  for (const std::string& entry : tree(home.path)) {
    // A new file config/a/b is reported as two entries, config/a and config/a/b, while the five
    // prepared folders are left out.
    if (!std::binary_search(before.begin(), before.end(), entry)) outcome.written.push_back(entry);
  }
  return outcome;
}

// A real exit code lies between 0 and 255, so -1 for a signal or a timeout matches no expected
// code.
int exit_code(const Outcome& o) { return o.status && WIFEXITED(*o.status) ? WEXITSTATUS(*o.status) : -1; }

TEST(EditorProgramTest, HelpPrintsTheUsageAndOpensNothing) {
  // In the last case --help comes after a file name and before another option, and still wins over
  // both.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--help"}, {"-h"}, {"missing.sketvane", "--help", "--control", "9000"}}) {
    const Outcome o = run_editor(args, {});
    ASSERT_TRUE(o.status) << args.front() << ": still running without a display";
    EXPECT_EQ(exit_code(o), 0) << args.front() << ": " << o.err;
    EXPECT_TRUE(o.out.starts_with("Usage: sketvane ")) << o.out;
    for (const char* part : {"FILE", "INVITE-LINK", "--control PORT", "--version", "--help"})
      EXPECT_NE(o.out.find(part), std::string::npos) << part << " in\n" << o.out;
    EXPECT_TRUE(o.out.ends_with("\n"));
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(o.written, std::vector<std::string>{}) << args.front();
  }
}

TEST(EditorProgramTest, WithoutADisplayItSaysSoAndWritesNothing) {
  const struct Case {
    std::vector<std::string> display;
    std::vector<std::string> args;
  } cases[] = {
      {{}, {}},
      {{}, {"sketvane:join/abc", "--control", "0"}},
      {{"DISPLAY=:999"}, {}},  // nothing listens there
      {{"WAYLAND_DISPLAY=wayland-nobody"}, {"missing.sketvane"}},
  };
  for (const Case& c : cases) {
    const std::string label = c.display.empty() ? "no DISPLAY" : c.display.front();
    const Outcome o = run_editor(c.args, c.display);
    ASSERT_TRUE(o.status) << label << ": still running without a display";
    EXPECT_EQ(exit_code(o), 1) << label;
    // Searched for, not compared whole, so other lines on stderr are tolerated here, unlike in the
    // help test.
    EXPECT_NE(o.err.find("sketvane: no display found (set DISPLAY, or use sketvane-cli, which needs none)\n"),
              std::string::npos)
        << label << ": " << o.err;
    EXPECT_EQ(o.out, "") << label;
    EXPECT_EQ(o.written, std::vector<std::string>{}) << label;
  }
}

}  // namespace
}  // namespace sketvane::app
