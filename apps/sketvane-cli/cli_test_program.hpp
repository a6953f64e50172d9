#pragma once

// Runs the built console program as a user would, in a scratch folder, and
// collects what it prints and how it exits.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include "base/test_paths.hpp"

extern char** environ;

namespace sketvane::cli::testing {

struct ProgramRun {
  int status = -1;
  std::string out;
  std::string err;
};

inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The lines of a program's output, without their line ends; a last line
// without one counts too.
inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    auto end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// Standard output and error go to files in `dir` (so neither pipe can fill
// up and stall the child), unless `stdout_fd` names a descriptor to hand
// over as standard output instead (a terminal, say); the program runs in
// `dir`.
// Standard input is `stdin_path` when given, else /dev/null.
// When `usage` is given it receives what the program used (wait4), its
// largest resident size among it.
inline ProgramRun run_program(const std::string& dir, const std::vector<std::string>& args, int stdout_fd = -1,
                              const std::string& stdin_path = "", struct rusage* usage = nullptr) {
  const std::string out_path = dir + "/.out";
  const std::string err_path = dir + "/.err";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, stdin_path.empty() ? "/dev/null" : stdin_path.c_str(), O_RDONLY, 0);
  if (stdout_fd >= 0)
    posix_spawn_file_actions_adddup2(&actions, stdout_fd, 1);
  else
    posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  std::vector<char*> argv;
  std::string program = SKETVANE_CLI_PATH;
  argv.push_back(program.data());
  std::vector<std::string> copies = args;
  for (auto& arg : copies) argv.push_back(arg.data());
  argv.push_back(nullptr);

  ProgramRun result;
  pid_t pid = 0;
  int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  EXPECT_EQ(rc, 0) << "cannot start " << program;
  if (rc != 0) return result;
  int wait_status = 0;
  struct rusage used {};
  EXPECT_EQ(wait4(pid, &wait_status, 0, &used), pid);
  if (usage != nullptr) *usage = used;
  EXPECT_TRUE(WIFEXITED(wait_status)) << "the program did not exit normally";
  result.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
  if (stdout_fd < 0) result.out = read_file(out_path);
  result.err = read_file(err_path);
  std::filesystem::remove(out_path);
  std::filesystem::remove(err_path);
  return result;
}

// A scratch folder per test, removed with everything in it.
class ScratchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/sketvane-cli-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  ProgramRun run(const std::vector<std::string>& args, int stdout_fd = -1) {
    return run_program(dir_, args, stdout_fd);
  }
  std::string path(std::string_view name) const { return dir_ + "/" + std::string(name); }

  std::string dir_;
};

}  // namespace sketvane::cli::testing
