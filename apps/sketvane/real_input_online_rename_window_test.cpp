// Renaming an online file on its server from the home screen's Online page,
// under a real mouse and keyboard: the dialog opens ready for the new name,
// "Cancel" sends nothing even while the typing cursor is in the field, and
// Enter sends the name once.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <variant>

#include "base/json/writer.hpp"
#include "collab_net/kept_file_test_support.hpp"
#include "collab_net/team_server_test_support.hpp"
#include "sketvane/real_input_test_support.hpp"

namespace sketvane::app {
namespace {

using namespace testing;
using collab_net::testing::FakeTeamServer;

class RealInputOnlineRenameTest : public RealInputWindowTest {
 protected:
  void SetUp() override {
    plan_ = collab_net::testing::publish_kept_file(team_, "Plan");
    const fs::path folder = scratch_.path / "config" / "tallowbay UI";
    fs::create_directories(folder);
    const json::Value record = collab_net::testing::online_file_record(team_.sockets().url(), plan_);
    std::ofstream(folder / "state.json") << json::to_string(json::Value(json::Object{
        {"prefs", json::Value(json::Object{{"online_files", json::Value(json::Array{record})}})}}));
    RealInputWindowTest::SetUp();
    if (HasFatalFailure() || IsSkipped()) return;
    // The preferences were read, so the start opened a new file: the home
    // screen shows over it as the Home tab shows it.
    (void)editor().result("ui.set", R"({"home":true})");
  }

  // The name the server keeps the file under.
  std::string kept_name() const {
    for (const auto& [name, ops] : team_.kept_files()) return name;
    return "<none>";
  }
  // How many rename requests reached the server.
  int renames() const {
    int n = 0;
    for (const auto& [connection, message] : team_.messages()) {
      const auto* admin = std::get_if<collab::ClientMessage::Admin>(&message.value);
      if (admin && std::holds_alternative<collab::AdminRequest::RenameFile>(admin->request.value)) ++n;
    }
    return n;
  }
  std::string rename_text() { return json::to_string(member(member(inspect(), "online"), "rename")); }
  // Opens "Rename on the server…" from the file's menu and types `name`
  // at once, without a click into the field.
  void rename_to(const std::string& name) {
    hand().click(wait_steady("comboBox", "Actions for Plan").centre());
    hand().click(wait_steady("menuItem", "Rename on the server…").centre());
    (void)wait_steady("button", "File name");
    hand().type(name);
    const std::string want = json::to_string(json::Value(name));
    EXPECT_TRUE(wait_until([&] { return rename_text() == want; })) << "typed into the field: " << rename_text();
  }

  FakeTeamServer team_;
  engine::PublishReply plan_;
};

TEST_F(RealInputOnlineRenameTest, CancelSendsNothingAndEnterRenamesOnce) {
  hand().click(wait_steady("button", "Online").centre());
  // The page's first refresh settles before the menu is used.
  EXPECT_TRUE(wait_until([&] { return json::to_string(member(member(inspect(), "online"), "checking")) == "false"; }));

  rename_to("Wrong name");
  hand().click(wait_steady("button", "Cancel").centre());
  EXPECT_TRUE(wait_until([&] { return rename_text() == "null"; })) << "the dialog stays: " << rename_text();

  rename_to("Roadmap");
  hand().key("Return");
  EXPECT_TRUE(wait_until([&] { return kept_name() == "Roadmap"; })) << "kept as " << kept_name();
  EXPECT_EQ(rename_text(), "null");
  // The cancelled name never went out: the server got one rename.
  EXPECT_EQ(renames(), 1);
}

}  // namespace
}  // namespace sketvane::app
