// The editor and another program writing one file: Ctrl+S (a real key
// through the X server) of a file that was changed on disk since the editor
// read or saved it does not overwrite that change. The editor asks first:
// Cancel leaves the other program's file and the document unsaved,
// Overwrite writes the tab's document over it.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "sketvane/real_input_test_support.hpp"

namespace sketvane::app {
namespace {

using namespace testing;

std::string bytes_of(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

class FileChangedTest : public RealInputWindowTest {
 protected:
  bool dirty() {
    const json::Value tabs = exec("doc.list");
    for (const json::Value& tab : tabs.as_array())
      if (json::to_string(member(tab, "active")) == "true") return json::to_string(member(tab, "dirty")) == "true";
    return false;
  }
  bool asking() { return json::to_string(member(member(inspect(), "dialogs"), "changedFile")) == "true"; }
};

TEST_F(FileChangedTest, CtrlSDoesNotOverwriteAnotherProgramsChange) {
  new_file();
  const fs::path file = scratch_.path / "shared.sketvane";
  make("rectangle", 100, 100, 40, 20, R"(,"name":"First")");
  exec("file.save", R"({"path":")" + file.string() + R"("})");
  const fs::path first = scratch_.path / "first.sketvane";
  fs::copy_file(file, first);

  // Saved again by the editor: its own save is no change from outside.
  make("rectangle", 200, 100, 40, 20, R"(,"name":"Second")");
  hand().move(on_screen(400, 420));
  hand().key("S", {.ctrl = true});
  expect_notice("Saved");
  EXPECT_FALSE(dirty());

  // Another program puts other bytes there; the editor's next Ctrl+S
  // asks before it writes, and Cancel leaves them.
  fs::copy_file(first, file, fs::copy_options::overwrite_existing);
  make("rectangle", 300, 100, 40, 20, R"(,"name":"Third")");
  hand().key("S", {.ctrl = true});
  ASSERT_TRUE(wait_until([&] { return asking(); })) << "the save asks";
  EXPECT_EQ(bytes_of(file), bytes_of(first)) << "nothing is written while it asks";
  hand().click(wait_steady("button", "Cancel").centre());
  ASSERT_TRUE(wait_until([&] { return !asking(); }));
  EXPECT_TRUE(dirty());
  EXPECT_EQ(bytes_of(file), bytes_of(first));

  // Asked again, Overwrite writes the tab's document there.
  hand().move(on_screen(400, 420));
  hand().key("S", {.ctrl = true});
  ASSERT_TRUE(wait_until([&] { return asking(); }));
  hand().click(wait_steady("button", "Overwrite").centre());
  ASSERT_TRUE(wait_until([&] { return !asking() && !dirty(); })) << "the document is saved";
  EXPECT_NE(bytes_of(file), bytes_of(first));
  exec("file.revert");
  exec("select.byName", R"({"query":"Third"})");
  EXPECT_EQ(selected_ids().size(), 1u) << "the file holds the tab's document";
}

}  // namespace
}  // namespace sketvane::app
