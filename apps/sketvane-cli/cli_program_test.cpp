// Runs the built console program as a user would and checks what it prints
// and how it exits.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/version.hpp"
#include "cli_main.hpp"

extern char** environ;

namespace sketvane::cli {
namespace {

struct ProgramRun {
  int status = -1;
  std::string out;
  std::string err;
};

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Standard output and error go to files, so neither pipe can fill up and
// stall the child.
class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/sketvane-cli-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::remove((dir_ + "/out").c_str());
    std::remove((dir_ + "/err").c_str());
    rmdir(dir_.c_str());
  }

  ProgramRun run(const std::vector<std::string>& args) {
    const std::string out_path = dir_ + "/out";
    const std::string err_path = dir_ + "/err";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char*> argv;
    std::string program = SKETVANE_CLI_PATH;
    argv.push_back(program.data());
    std::vector<std::string> copies = args;
    for (auto& arg : copies) argv.push_back(arg.data());
    argv.push_back(nullptr);

    ProgramRun result;
    pid_t pid = 0;
    int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(),
                         environ);
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_EQ(rc, 0) << "cannot start " << program;
    if (rc != 0) return result;
    int wait_status = 0;
    EXPECT_EQ(waitpid(pid, &wait_status, 0), pid);
    EXPECT_TRUE(WIFEXITED(wait_status)) << "the program did not exit normally";
    result.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
    result.out = read_file(out_path);
    result.err = read_file(err_path);
    return result;
  }

  std::string dir_;
};

std::string usage_error(const std::string& message) {
  return "error: " + message + "\n\n" + std::string(USAGE) + "\n";
}

struct Case {
  std::vector<std::string> args;
  int status;
  std::string out;
  std::string err;
};

void check(const ProgramRun& got, const Case& want) {
  EXPECT_EQ(got.status, want.status);
  EXPECT_EQ(got.out, want.out);
  EXPECT_EQ(got.err, want.err);
}

TEST_F(ProgramTest, HelpAndVersion) {
  const std::string usage = std::string(USAGE) + "\n";
  const std::string version =
      "sketvane-cli " + std::string(base::version()) + "\n";
  const Case cases[] = {
      {{"help"}, 0, usage, ""},
      {{"-h"}, 0, usage, ""},
      {{"--help"}, 0, usage, ""},
      {{"help", "--bogus"}, 0, usage, ""},
      {{"--no-system-fonts", "help"}, 0, usage, ""},
      {{"--version"}, 0, version, ""},
      {{"-V"}, 0, version, ""},
      {{"version", "extra", "--words"}, 0, version, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    check(run(c.args), c);
  }
}

TEST_F(ProgramTest, CommandLineErrorsShowTheUsageAndExitWithTwo) {
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{}, "missing subcommand"},
      {{"--no-system-fonts"}, "missing subcommand"},
      {{"--json", "info", "a.sketvane"}, "unknown subcommand `--json`"},
      {{"INFO", "a.sketvane"}, "unknown subcommand `INFO`"},
      {{"info", "a", "b"}, "expected: info <file>"},
      {{"info", "a.sketvane", "-j"}, "unknown option `-j`"},
      {{"info", "a", "--no-system-fonts=1"},
       "unknown option `--no-system-fonts=1`"},
      {{"export", "a.sketvane"}, "export needs -o <out>"},
      {{"export", "a", "-o", "x", "--scale", "nan"},
       "--scale must be a number in (0, 64], got `nan`"},
      {{"export", "a", "-o", "x", "--bleed", "3furlongs"},
       "--bleed takes points or a length like 3mm or 0.125in (up to 2in), "
       "got `3furlongs`"},
      {{"convert", "a"}, "convert <in> <out>"},
      {{"render", "a.sketvane", "-o"}, "`-o` needs a value"},
      {{"render", "a.sketvane"}, "render needs -o <out.png>"},
      {{"run", "s.json", "--", "x"}, "unknown option `--`"},
      {{"commands", "extra"}, "commands takes no positional arguments"},
      {{"mcp", "extra"}, "mcp takes no positional arguments"},
      {{"plugin", "list", "x"},
       "expected: plugin publish <folder> --server ws://host:port/"},
      {{"plugin", "publish", "dir"},
       "plugin publish needs --server ws://host:port/"},
      {{"perf", "--layers", "1.5"},
       "--layers must be whole numbers, got `1.5`"},
  };
  for (const auto& [args, message] : cases) {
    SCOPED_TRACE(::testing::PrintToString(args));
    check(run(args), Case{args, 2, "", usage_error(message)});
  }
}

// Well-formed subcommands whose subsystems are missing fail plainly, with no
// usage text and no output.
TEST_F(ProgramTest, SubcommandsNotYetBuiltFailWithOne) {
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"info", "a.sketvane", "--json"}, "info"},
      {{"info", "\xFF\xFE.sketvane"}, "info"},
      {{"export", "a", "-o", "out", "--format", "pdf", "--bleed", "3mm",
        "--crop-marks"},
       "export"},
      {{"convert", "a.fig", "b.sketvane"}, "convert"},
      {{"render", "a", "-o", "a.png", "--scale", "2x", "--no-system-fonts"},
       "render"},
      {{"run", "s.jsonl", "--in", "a", "--out", "b"}, "run"},
      {{"commands", "--json", "--filter", "text"}, "commands"},
      {{"mcp", "--attach", "7878"}, "mcp"},
      {{"plugin", "publish", "dir", "--server", "ws://h:1/"}, "plugin publish"},
      {{"perf", "--layers", "100"}, "perf"},
  };
  for (const auto& [args, subcommand] : cases) {
    SCOPED_TRACE(::testing::PrintToString(args));
    check(run(args), Case{args, 1, "",
                          "error: `" + subcommand +
                              "` is not available in this build yet\n"});
  }
}

}  // namespace
}  // namespace sketvane::cli
