#include "platform/clipboard_pictures.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/platform_test_support.hpp"

namespace sketvane::platform {
namespace {

namespace fs = std::filesystem;

// A stand-in clipboard program: writes its arguments one per line and what
// it read to files, then runs the script's tail.
class FakeClipboard : public ::testing::Test {
 protected:
  void SetUp() override {
    program_.program = (dir_ / "xclip").string();
    // Generous for a loaded machine: the programs here that end, end at
    // once.
    program_.limit = std::chrono::seconds(60);
  }

  void script(std::string_view tail) {
    std::ofstream(program_.program) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '"
                                    << (dir_ / "args").string() << "'\n"
                                    << tail << "\n";
    ::chmod(program_.program.c_str(), 0700);
  }
  std::string file(std::string_view name) const {
    std::ifstream in(dir_ / name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

  testing::ScratchDir scratch_;
  const fs::path& dir_ = scratch_.path;
  ClipboardProgram program_;
};

TEST_F(FakeClipboard, OfferHandsTheBytesOverAsTheClipboardsPng) {
  script("cat > '" + (dir_ / "taken").string() + "'");
  const std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', 0, 1, 2, 0xFF};
  EXPECT_TRUE(offer_clipboard_png(png, program_));
  EXPECT_EQ(file("args"), "-selection\nclipboard\n-t\nimage/png\n-i\n");
  EXPECT_EQ(file("taken"), std::string(png.begin(), png.end()));
}

TEST_F(FakeClipboard, ReadGivesWhatTheProgramPrints) {
  script("printf '\\211PNG\\000\\001'");
  const auto png = clipboard_png(1024, program_);
  ASSERT_TRUE(png);
  EXPECT_EQ(std::string(png->begin(), png->end()), std::string("\x89PNG\0\x01", 6));
  EXPECT_EQ(file("args"), "-selection\nclipboard\n-t\nimage/png\n-o\n");
}

// A clipboard without a picture, a program that fails or is missing, one
// that prints more than asked for or never ends: nothing, and the program
// is gone afterwards.
TEST_F(FakeClipboard, NoPictureForAnyFailure) {
  struct Case {
    const char* name;
    const char* tail;
    std::size_t max_bytes;
  };
  const Case cases[] = {
      {"target not offered", "echo 'Error: target image/png not available' >&2; exit 1", 1024},
      {"printed, then failed", "printf 'PNG'; exit 2", 1024},
      {"printed nothing", "true", 1024},
      {"too long", "head -c 5000 /dev/zero", 4096},
      {"never ends", "printf 'PNG'; exec sleep 1000", 1024},
  };
  program_.limit = std::chrono::milliseconds(300);
  for (const Case& c : cases) {
    script(c.tail);
    EXPECT_EQ(clipboard_png(c.max_bytes, program_), std::nullopt) << c.name;
  }
  ClipboardProgram missing{.program = (dir_ / "no-such-program").string()};
  EXPECT_EQ(clipboard_png(1024, missing), std::nullopt);
  const std::vector<std::uint8_t> png = {1, 2, 3};
  EXPECT_FALSE(offer_clipboard_png(png, missing));
  script("exit 1");
  EXPECT_FALSE(offer_clipboard_png(png, program_));
  EXPECT_FALSE(offer_clipboard_png({}, program_));
}

TEST_F(FakeClipboard, WaitsPumpTheCallersEvents) {
  int pumped = 0;
  program_.pump = [&] { ++pumped; };
  script("sleep 0.2; printf 'PNG'");
  EXPECT_TRUE(clipboard_png(1024, program_));
  EXPECT_GT(pumped, 0);
}

}  // namespace
}  // namespace sketvane::platform
