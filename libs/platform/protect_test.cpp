#include "platform/protect.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

#include "platform/platform_test_support.hpp"

namespace sketvane::platform {
namespace {

namespace fs = std::filesystem;

class ProtectTest : public ::testing::Test {
 protected:
  testing::ScratchDir scratch_;
  const fs::path& dir_ = scratch_.path;
};

TEST_F(ProtectTest, RoundTripsAndMakesAPrivateKeyFile) {
  DataProtector p(dir_ / "sub" / "key");
  for (std::string_view plain : {"", "owner-token-123", "wss://host/f/ab?x=1", "é ü \n\t"}) {
    auto sealed = p.protect(plain);
    ASSERT_TRUE(sealed) << sealed.error();
    EXPECT_TRUE(is_protected_value(*sealed));
    EXPECT_EQ(sealed->find(plain.empty() ? "\x01" : plain), std::string::npos);
    auto opened = p.unprotect(*sealed);
    ASSERT_TRUE(opened) << opened.error();
    EXPECT_EQ(*opened, plain);
  }
  struct stat st{};
  ASSERT_EQ(::stat((dir_ / "sub" / "key").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_size, 32);
  // A second protector on the same key file opens what the first sealed.
  auto sealed = p.protect("x");
  ASSERT_TRUE(sealed);
  EXPECT_EQ(DataProtector(dir_ / "sub" / "key").unprotect(*sealed).value_or("?"), "x");
}

TEST_F(ProtectTest, RefusesWhatDoesNotOpen) {
  DataProtector p(dir_ / "key");
  auto sealed = p.protect("secret");
  ASSERT_TRUE(sealed);
  std::string tampered = *sealed;
  tampered[tampered.size() - 3] = tampered[tampered.size() - 3] == 'A' ? 'B' : 'A';
  const std::string prefix(kProtectedPrefix);
  for (const std::string& bad : {std::string("secret"), prefix, prefix + "!!!", prefix + "AAAA", tampered}) {
    EXPECT_FALSE(p.unprotect(bad)) << bad;
  }
  // Another user's key (another key file) does not open it either.
  ASSERT_TRUE(DataProtector(dir_ / "other").protect("y"));
  EXPECT_FALSE(DataProtector(dir_ / "other").unprotect(*sealed));
  // Opening never creates a key.
  EXPECT_FALSE(DataProtector(dir_ / "none").unprotect(*sealed));
  EXPECT_FALSE(fs::exists(dir_ / "none"));
  // A damaged key file is an error, not replaced.
  std::ofstream(dir_ / "short") << "abc";
  EXPECT_FALSE(DataProtector(dir_ / "short").protect("z"));
}

}  // namespace
}  // namespace sketvane::platform
