#include "base/atomic_file.hpp"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace sketvane::base {
namespace {

namespace fs = std::filesystem;

class AtomicFile : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "sketvane-atomic-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { fs::remove_all(dir_); }

  static std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  static void write_plain(const fs::path& p, const std::string& s) { std::ofstream(p, std::ios::binary) << s; }
  static mode_t mode_of(const fs::path& p) {
    struct stat st{};
    ::stat(p.c_str(), &st);
    return st.st_mode & 0777;
  }
  // Names in the folder, so a test can see that nothing was left behind.
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path dir_;
};

TEST_F(AtomicFile, CreatesAndReplacesKeepingPermissions) {
  const mode_t mask = ::umask(022);
  const fs::path p = dir_ / "doc.json";

  ASSERT_TRUE(write_file_atomic(p, "first"));
  EXPECT_EQ(read(p), "first");
  EXPECT_EQ(mode_of(p), 0644u);

  ::chmod(p.c_str(), 0600);
  ASSERT_TRUE(write_file_atomic(p, std::string(100000, 'x')));
  EXPECT_EQ(read(p), std::string(100000, 'x'));
  EXPECT_EQ(mode_of(p), 0600u);

  ASSERT_TRUE(write_file_atomic(p, ""));
  EXPECT_EQ(read(p), "");
  EXPECT_EQ(entries(), std::vector<std::string>{"doc.json"});
  ::umask(mask);
}

TEST_F(AtomicFile, FailuresLeaveTargetAndFolderAsTheyWere) {
  // Missing folder: nothing is created anywhere.
  const fs::path missing = dir_ / "no-such-folder" / "doc.json";
  auto r = write_file_atomic(missing, "x");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().rfind(missing.string() + ".tmp-sketvane.", 0), 0u) << r.error();
  EXPECT_NE(r.error().find(": No such file or directory"), std::string::npos) << r.error();
  EXPECT_TRUE(entries().empty());

  // Rename fails (the target is a non-empty folder): the error names the
  // target and the temporary file is gone.
  const fs::path folder = dir_ / "folder";
  fs::create_directory(folder);
  write_plain(folder / "inside", "keep");
  r = write_file_atomic(folder, "x");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().rfind(folder.string() + ": ", 0), 0u) << r.error();
  EXPECT_EQ(read(folder / "inside"), "keep");
  EXPECT_EQ(entries(), std::vector<std::string>{"folder"});

  // Write fails part-way (file size limit): the old contents survive.
  const fs::path p = dir_ / "doc.json";
  write_plain(p, "old");
  struct rlimit old_limit{};
  ::getrlimit(RLIMIT_FSIZE, &old_limit);
  auto* old_handler = ::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old_limit;
  small.rlim_cur = 4096;
  ::setrlimit(RLIMIT_FSIZE, &small);
  r = write_file_atomic(p, std::string(100000, 'n'));
  ::setrlimit(RLIMIT_FSIZE, &old_limit);
  ::signal(SIGXFSZ, old_handler);
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().find(".tmp-sketvane."), std::string::npos) << r.error();
  EXPECT_EQ(read(p), "old");
  EXPECT_EQ(entries(), (std::vector<std::string>{"doc.json", "folder"}));
}

TEST_F(AtomicFile, LinkPlantedAtTemporaryNameIsNotFollowed) {
  const fs::path p = dir_ / "doc.json";
  const fs::path victim = dir_ / "victim";
  write_plain(victim, "victim");
  fs::create_symlink(victim, p.string() + ".tmp-sketvane.taken");

  // The first name is taken by the link: another name is drawn.
  std::vector<std::string> names = {"taken", "free"};
  std::size_t next = 0;
  auto pick = [&] { return names[std::min(next++, names.size() - 1)]; };
  const std::string data = "new";
  ASSERT_TRUE(detail::write_file_atomic(p, std::as_bytes(std::span<const char>(data.data(), data.size())), pick));
  EXPECT_EQ(read(p), "new");
  EXPECT_EQ(read(victim), "victim");
  EXPECT_TRUE(fs::is_symlink(p.string() + ".tmp-sketvane.taken"));

  // Every name taken: the write fails without touching anything.
  names = {"taken"};
  next = 0;
  auto r = detail::write_file_atomic(p, std::as_bytes(std::span<const char>(data.data(), 1)), pick);
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().find("File exists"), std::string::npos) << r.error();
  EXPECT_EQ(read(p), "new");
  EXPECT_EQ(read(victim), "victim");
}

// A link whose file does not exist yet is written like any other: the file
// is made where the link points, with the permissions of a new file, and the
// link stays a link.
TEST_F(AtomicFile, DanglingLinkGetsItsFileMade) {
  fs::create_directories(dir_ / "a");
  fs::create_directories(dir_ / "b");
  fs::create_symlink("../b/new.json", dir_ / "a" / "new.json");
  ASSERT_TRUE(write_file_atomic(dir_ / "a" / "new.json", "made"));
  EXPECT_TRUE(fs::is_symlink(dir_ / "a" / "new.json"));
  EXPECT_EQ(read(dir_ / "b" / "new.json"), "made");
  EXPECT_EQ(link_target_of(dir_ / "a" / "new.json").value(), dir_ / "a" / "../b/new.json");
  EXPECT_EQ(link_target_of(dir_ / "b" / "new.json").value(), dir_ / "b" / "new.json");
}

// A write killed before its rename leaves its temporary file; the next
// write of the same file removes it, and only what is surely such a file:
// a regular file of ours, named for this file with a random part as the
// writer draws them, that no live write holds.
TEST_F(AtomicFile, RemovesTemporaryFilesThatDeadWritesLeft) {
  const fs::path p = dir_ / "doc.json";
  const std::string mark = "doc.json.tmp-sketvane.";
  const fs::path victim = dir_ / "victim";
  write_plain(victim, "victim");
  // Left by dead writes: removed.
  write_plain(dir_ / (mark + "0123456789abcdef"), "half");
  write_plain(dir_ / (mark + "ffffffffffffffff"), "");
  // Not ours, or not surely: kept.
  const std::vector<std::string> kept = {
      mark + "taken",                          // not a random part
      mark + "0123456789ABCDEF",               // upper case: not as drawn
      mark + "0123456789abcde",                // one digit short
      mark + "0123456789abcdef0",              // one too many
      "other.json.tmp-sketvane.0123456789abcdef",  // another file's
      "doc.json.tmp-sketvane.",                // no random part
      mark + "1111111111111111",               // a link: never followed
      mark + "2222222222222222",               // a folder
      mark + "3333333333333333",               // held by a write still running
      "victim",
  };
  for (std::size_t i = 0; i < 6; ++i) write_plain(dir_ / kept[i], "keep");
  fs::create_symlink(victim, dir_ / kept[6]);
  fs::create_directory(dir_ / kept[7]);
  write_plain(dir_ / kept[8], "running");
  const int held = ::open((dir_ / kept[8]).c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);

  ASSERT_TRUE(write_file_atomic(p, "new"));
  EXPECT_EQ(read(p), "new");
  std::vector<std::string> want = kept;
  want.push_back("doc.json");
  std::sort(want.begin(), want.end());
  EXPECT_EQ(entries(), want);
  EXPECT_EQ(read(victim), "victim");

  // Once that write has ended, its file is stale too; the cleaner alone
  // (as opening a file calls it) removes it.
  ::close(held);
  remove_stale_temporary_files(p);
  want.erase(std::find(want.begin(), want.end(), kept[8]));
  EXPECT_EQ(entries(), want);
}

}  // namespace
}  // namespace sketvane::base
