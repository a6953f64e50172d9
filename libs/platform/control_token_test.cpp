/*
 * Checks where the token file is placed for a given environment, and then one token's way through
 * a real scratch folder: made, written, read back and replaced. File modes are read with stat, so
 * they are those on disk.
 */
#include "platform/control_token.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <map>
#include "platform/platform_test_support.hpp"

namespace sketvane::platform {
namespace {

namespace fs = std::filesystem;

using testing::env_of;

TEST(ControlToken, PathFollowsTheRuntimeFolder) {
  EXPECT_EQ(control_token_path(4321, env_of({{"XDG_RUNTIME_DIR", "/run/user/7"}, {"HOME", "/h"}})),
            fs::path("/run/user/7/sketvane-control-4321.token"));
  // A relative runtime folder is not trusted; the local data folder serves.
  EXPECT_EQ(control_token_path(1, env_of({{"XDG_RUNTIME_DIR", "run"}, {"HOME", "/h"}})),
            fs::path("/h/.local/share/tallowbay UI/sketvane-control-1.token"));
  EXPECT_EQ(control_token_path(1, env_of({})), std::nullopt);
}

TEST(ControlToken, WrittenPrivatelyAndReadBack) {
  testing::ScratchDir scratch;
  const fs::path& dir = scratch.path;
  auto a = make_control_token();
  auto b = make_control_token();
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->size(), 64u);
  // Two draws of 32 random bytes practically never match, so equal tokens would mean a repeating
  // generator.
  EXPECT_NE(*a, *b);
  EXPECT_EQ(a->find_first_not_of("0123456789abcdef"), std::string::npos);

  // The folder "new" does not exist yet, so the write has to make it, and its mode can be checked
  // below.
  const fs::path path = dir / "new" / "t.token";
  ASSERT_TRUE(write_control_token(path, *a));
  struct stat st{};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(path.parent_path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(read_control_token(path), *a);

  // A file another program left readable to all is replaced by a private one.
  ::chmod(path.c_str(), 0644);
  ASSERT_TRUE(write_control_token(path, *b));
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // Not an empty file: it gets past the first check and is empty only once trimmed.
  std::ofstream(dir / "blank") << " \n";
  // 4096 characters exceed the reader's limit of 1024.
  std::ofstream(dir / "huge") << std::string(4096, 'a');
  for (const char* name : {"missing", "blank", "huge"}) EXPECT_FALSE(read_control_token(dir / name)) << name;
}

}  // namespace
}  // namespace sketvane::platform
