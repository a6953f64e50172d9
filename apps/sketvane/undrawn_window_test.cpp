// The real editor program never reports open what it does not draw, and
// never answers with an id that names nothing; what the rail and the
// toolbar draw keeps switching. (The refusals themselves are rows of the
// wiring test.)

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <string>
#include <utility>
#include <vector>

#include "sketvane/window_test_support.hpp"

namespace sketvane::app {
namespace {

using namespace testing;

using UndrawnWindowTest = EditorTest;

TEST_F(UndrawnWindowTest, NothingUnseenIsOpenAndDrawnSwitchesStillWork) {
  EditorProcess& c = editor();
  c.result("engine.execute", R"({"command":"file.new"})");
  // An empty group would be gone after the commit: no id for it.
  EXPECT_EQ(c.error("engine.execute", R"({"command":"node.create","params":{"type":"group"}})"),
            "invalid parameters for `node.create`: a group can't be created empty: a group needs layers (select some "
            "and use object.group)");
  // The profile is still answered; no dialog is reported open for it.
  EXPECT_EQ(json::to_string(c.result("engine.execute", R"({"command":"file.colorProfile"})")),
            R"({"changed":false,"profile":"srgb"})");
  json::Value state = c.result("ui.inspect");
  EXPECT_EQ(json::to_string(member(state, "colorProfileDialog")), "null");
  EXPECT_EQ(json::to_string(member(state, "leftTab")), R"("File")");
  // Nothing was made: the page holds no layer.
  EXPECT_EQ(json::to_string(c.result("engine.execute", R"({"command":"select.all"})")), R"({"selection":[]})");

  // The rail and the toolbar draw these: they keep working.
  c.result("engine.execute", R"({"command":"view.assets"})");
  c.result("engine.execute", R"({"command":"view.prototype"})");
  c.result("engine.execute", R"({"command":"view.leftSidebar"})");
  state = c.result("ui.inspect");
  EXPECT_EQ(json::to_string(member(state, "leftTab")), R"("Assets")");
  EXPECT_EQ(json::to_string(member(state, "rightTab")), R"("Prototype")");
  EXPECT_EQ(json::to_string(member(member(state, "panels"), "leftCollapsed")), "true");

  const auto status = c.quit();
  ASSERT_TRUE(status) << "the editor did not end after app.quit";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << c.log();
}

// The version history panel opens from its command, which answers with
// the versions, and from the two menu items, each with its own form.
TEST_F(UndrawnWindowTest, VersionHistoryOpensFromItsCommandAndItsItems) {
  EditorProcess& c = editor();
  c.result("engine.execute", R"({"command":"file.new"})");
  EXPECT_EQ(json::to_string(c.result("engine.execute", R"({"command":"file.versionHistory"})")), "[]");
  EXPECT_EQ(json::to_string(member(c.result("ui.inspect"), "versionHistory")), "true");
  for (const std::string id : {"file.saveVersion", "branch.create", "file.versionHistory"}) {
    EXPECT_EQ(json::to_string(c.result("ui.menu.invoke", R"({"id":")" + id + R"("})")),
              R"({"lastError":null,"ok":true})")
        << id;
    EXPECT_EQ(json::to_string(member(c.result("ui.inspect"), "versionHistory")), "true") << id;
  }
  EXPECT_EQ(json::to_string(c.result("engine.execute", R"({"command":"version.list"})")), "[]");

  const auto status = c.quit();
  ASSERT_TRUE(status) << "the editor did not end after app.quit";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << c.log();
}

}  // namespace
}  // namespace sketvane::app
