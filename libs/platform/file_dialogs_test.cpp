/*
 * Runs the blocking file dialogs against a small shell script in place of the real dialog program.
 * The script records the arguments it was given and then acts as the test chose, so both
 * directions are checked: what reaches the program, and how its output and exit status become a
 * path or none.
 */
#include "platform/file_dialogs.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/platform_test_support.hpp"

namespace sketvane::platform {
namespace {

namespace fs = std::filesystem;

// A stand-in dialog program: writes its arguments one per line to a file
// and prints the answer it was set up with, or fails.
class FakeDialog : public ::testing::Test {
 protected:
  void SetUp() override { dialogs_.program = (dir_ / "dialog").string(); }

  // Call this before opening a dialog, since SetUp only sets the path. The script's single >
  // empties the record at each run, so args() shows the latest call alone.
  void answer(std::string_view script_tail) {
    std::ofstream(dialogs_.program) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '"
                                    << (dir_ / "args").string() << "'\n"
                                    << script_tail << "\n";
    ::chmod(dialogs_.program.c_str(), 0700);
  }
  std::string args() const {
    std::ifstream in(dir_ / "args");
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

  testing::ScratchDir scratch_;
  // Refers into scratch_, so it must stay declared after it.
  const fs::path& dir_ = scratch_.path;
  FileDialogs dialogs_;
};

TEST_F(FakeDialog, PassesTitleFilterAndNameAsSingleArguments) {
  // The shell's printf turns the \n into a line break, which end_of drops again; the expected
  // paths have none.
  answer("printf '/home/u/my file.sketvane\\n'");
  // The last two are left out of the filter: one has a space and a bar, the other is empty.
  const std::vector<std::string> exts = {"sketvane", "fig", "a b|c", ""};
  EXPECT_EQ(dialogs_.open_file("Open a file", exts), "/home/u/my file.sketvane");
  EXPECT_EQ(args(), "--file-selection\n--title=Open a file\n--file-filter=Supported files | *.sketvane *.fig\n");

  EXPECT_EQ(dialogs_.save_file("Save", "Draft 1.sketvane", exts), "/home/u/my file.sketvane");
  EXPECT_EQ(args(), "--file-selection\n--save\n--confirm-overwrite\n--title=Save\n--filename=Draft 1.sketvane\n"
                    "--file-filter=File | *.sketvane *.fig\n");

  EXPECT_EQ(dialogs_.pick_folder("Folder"), "/home/u/my file.sketvane");
  EXPECT_EQ(args(), "--file-selection\n--directory\n--title=Folder\n");
}

TEST_F(FakeDialog, CancelledOrMissingGivesNone) {
  answer("exit 1");
  EXPECT_EQ(dialogs_.pick_folder("Folder"), std::nullopt);
  // Status 0 with no output counts as cancelled, just as status 1 does.
  answer("true");  // closed without a choice
  EXPECT_EQ(dialogs_.pick_folder("Folder"), std::nullopt);
  FileDialogs missing{.program = (dir_ / "no-such-program").string()};
  EXPECT_EQ(missing.open_file("Open", {}), std::nullopt);
}

// Told its parent, the dialog program gets it as its attach argument.
TEST(DialogArgs, AParentWindowIsPassedOn) {
  const std::vector<std::string> exts = {"png"};
  EXPECT_EQ(DialogArgs{.parent_window = 4194305}.pick_folder("Export"),
            (std::vector<std::string>{"--file-selection", "--directory", "--title=Export", "--attach=4194305"}));
  // The default parent of 0 adds no attach argument.
  EXPECT_EQ(DialogArgs{}.open_file("Open", exts),
            (std::vector<std::string>{"--file-selection", "--title=Open", "--file-filter=Supported files | *.png"}));
}

}  // namespace
}  // namespace sketvane::platform
