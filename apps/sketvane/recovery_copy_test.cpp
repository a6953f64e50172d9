#include "sketvane/recovery_copy.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "format/container.hpp"
#include "platform/platform_test_support.hpp"

namespace sketvane::app {
namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class RecoveryCopyTest : public ::testing::Test {
 protected:
  platform::testing::ScratchDir scratch_;
  const fs::path& dir_ = scratch_.path;
};

TEST_F(RecoveryCopyTest, CopyThenNoteOrNoNote) {
  const fs::path copy = dir_ / "a.sketvane";
  const fs::path note = dir_ / "a.online";
  auto snapshot = std::make_shared<const doc::Document>("Draft");

  recovery_copy_job(copy, snapshot, note, std::string("wss://s f"));
  ASSERT_TRUE(fs::exists(copy));
  EXPECT_FALSE(fs::exists(dir_ / "a.tmp"));
  const std::string bytes = slurp(copy);
  auto opened = format::read_document_file(
      std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  ASSERT_TRUE(opened);
  EXPECT_EQ(slurp(note), "wss://s f");

  // A fresh copy of a file that is no longer online takes its note away.
  recovery_copy_job(copy, snapshot, note, std::nullopt);
  EXPECT_TRUE(fs::exists(copy));
  EXPECT_FALSE(fs::exists(note));
}

TEST_F(RecoveryCopyTest, ACopyThatCannotBeWrittenLeavesTheNoteAlone) {
  const fs::path note = dir_ / "b.online";
  std::ofstream(note) << "old";
  auto snapshot = std::make_shared<const doc::Document>("Draft");
  // The copy's folder is a file: nothing can be written there.
  std::ofstream(dir_ / "blocked") << "";
  const fs::path copy = dir_ / "blocked" / "b.sketvane";
  EXPECT_FALSE(write_recovery_copy(copy, *snapshot));
  recovery_copy_job(copy, snapshot, note, std::nullopt);
  recovery_copy_job(copy, snapshot, note, std::string("new"));
  EXPECT_EQ(slurp(note), "old");

  // The old copy stays when the new one cannot replace it.
  const fs::path kept = dir_ / "c.sketvane";
  std::ofstream(kept) << "previous";
  fs::create_directory(dir_ / "c.tmp");  // the temporary name is taken by a folder
  EXPECT_FALSE(write_recovery_copy(kept, *snapshot));
  EXPECT_EQ(slurp(kept), "previous");
}

}  // namespace
}  // namespace sketvane::app
