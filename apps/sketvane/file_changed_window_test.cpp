// The editor and another program writing one file: Ctrl+S (a real key
// through the X server) of a file that was changed on disk since the editor
// read or saved it does not overwrite that change; the editor says why and
// the document stays unsaved.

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

  // Another program puts other bytes there; the editor's next Ctrl+S is
  // refused and leaves them.
  fs::copy_file(first, file, fs::copy_options::overwrite_existing);
  make("rectangle", 300, 100, 40, 20, R"(,"name":"Third")");
  hand().key("S", {.ctrl = true});
  expect_notice(file.string() +
                " was changed by another program since it was opened or saved here: `file.saveAs` with its path "
                "overwrites it, another path keeps both, `file.revert` reads it again");
  EXPECT_TRUE(dirty());
  EXPECT_EQ(bytes_of(file), bytes_of(first));
}

}  // namespace
}  // namespace sketvane::app
