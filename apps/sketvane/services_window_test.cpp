// The real editor program's services, through its control server: what
// start-up installs is at work, and what the window does not draw is
// refused in words instead of reported open.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <string>

#include "sketvane/window_test_support.hpp"

namespace sketvane::app {
namespace {

using namespace testing;

class ServicesWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(xvfb_.display().empty()) << "Xvfb did not start";
    auto started = EditorProcess::start(xvfb_.display(), scratch_.path, {});
    ASSERT_TRUE(started) << started.error();
    editor_ = std::move(*started);
  }
  void TearDown() override {
    if (!editor_ || editor_->pid() <= 0) return;
    const auto status = editor_->quit();
    ASSERT_TRUE(status) << "the editor did not end after app.quit";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << editor_->log();
  }

  EditorProcess& editor() { return *editor_; }

  Xvfb xvfb_;
  platform::testing::ScratchDir scratch_;
  std::unique_ptr<EditorProcess> editor_;
};

// One row per service that start-up installs: a command whose answer only
// the installed service gives.
TEST_F(ServicesWindowTest, StartUpInstallsTheNetworkServices) {
  EditorProcess& c = editor();
  c.result("engine.execute", R"({"command":"file.new"})");
  const struct {
    const char* what;
    const char* command;
    const char* member;
    const char* value;
  } rows[] = {
      {"team-server client", R"({"command":"collab.peers"})", "available", "true"},
  };
  for (const auto& row : rows) {
    const json::Value answer = c.result("engine.execute", row.command);
    EXPECT_EQ(json::to_string(member(answer, row.member)), row.value) << row.what << ": " << json::to_string(answer);
  }
}

TEST_F(ServicesWindowTest, WhatIsNotDrawnRefusesAndWhatIsDrawnStillSwitches) {
  EditorProcess& c = editor();
  c.result("engine.execute", R"({"command":"file.new"})");
  const struct {
    const char* method;
    const char* params;
    const char* error;
  } refusals[] = {
      {"engine.execute", R"({"command":"help.about"})",
       "command `help.about` is not available right now: the About dialog isn't in this build yet"},
      {"engine.execute", R"({"command":"app.preferences"})",
       "command `app.preferences` is not available right now: the Preferences dialog isn't in this build yet"},
      {"engine.execute", R"({"command":"libraries.open"})",
       "command `libraries.open` is not available right now: the libraries list of the Assets panel isn't in this "
       "build yet"},
      {"ui.set", R"({"colorProfileDialog":"displayP3"})",
       "ui.set `colorProfileDialog` isn't available yet: this build has no color profile dialog"},
      {"ui.set", R"({"pluginsWindow":true})",
       "ui.set `pluginsWindow` isn't available yet: this build has no plugins window"},
      // An empty group would be gone after the commit: no id for it.
      {"engine.execute", R"({"command":"node.create","params":{"type":"group"}})",
       "invalid parameters for `node.create`: a group can't be created empty: a group needs layers (select some "
       "and use object.group)"},
  };
  for (const auto& r : refusals) EXPECT_EQ(c.error(r.method, r.params), r.error) << r.method << " " << r.params;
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
}

}  // namespace
}  // namespace sketvane::app
