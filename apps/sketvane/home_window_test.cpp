// The home screen as a returning user meets it: "state.json" lists three
// recent files (two saved documents and one that is gone). A start without
// files opens one new file, and with it closed the window shows the home
// screen; the grid fills in from the reader; the view, the sort, the
// removal of a file and the closed tips are saved in "state.json"; Enter on
// a row opens its file; the template search leaves the one card that opens
// a new document.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <thread>

#include "base/test_paths.hpp"
#include "collab_net/team_server_test_support.hpp"
#include "doc/tree/document.hpp"
#include "sketvane/mcp_child_test_support.hpp"
#include "sketvane/panel_window_test_support.hpp"
#include "sketvane/recovery_copy.hpp"

namespace sketvane::app {
namespace {

using namespace testing;

class HomeWindowTest : public PanelWindowTest {
 protected:
  void SetUp() override {
    board_ = (scratch_.path / "Board.sketvane").string();
    plan_ = (scratch_.path / "Apple plan.sketvane").string();
    missing_ = (scratch_.path / "gone" / "Zebra.sketvane").string();
    ASSERT_TRUE(write_recovery_copy(board_, doc::Document("Board")));
    ASSERT_TRUE(write_recovery_copy(plan_, doc::Document("Apple plan")));
    // Fixed modification dates, so that the rows read the same whenever the
    // test runs: 5 March and 1 February 2024.
    const auto at = [](std::int64_t seconds) {
      return fs::file_time_type::clock::from_sys(std::chrono::sys_seconds{std::chrono::seconds{seconds}});
    };
    fs::last_write_time(board_, at(1709640000));
    fs::last_write_time(plan_, at(1706745600));
    const fs::path folder = scratch_.path / "config" / "tallowbay UI";
    fs::create_directories(folder);
    // One online file as sharing leaves it in the preferences (its owner
    // token in plain text, as the reader also takes it).
    std::ofstream(folder / "state.json")
        << R"({"prefs":{"recent_files":[")" << board_ << R"(",")" << missing_ << R"(",")" << plan_
        << R"("],"online_files":[{"server":"ws://127.0.0.1:9/","file":"F1","name":"Roadmap",)"
        << R"("owner":"tok-1","edit":"https://share.example.org/f/F1","view":"","created":0,"opened":0,)"
        << R"("shared":null})" << more_online_ << R"(]}})";
    PanelWindowTest::SetUp();
    if (HasFatalFailure() || IsSkipped()) return;
    // The preferences were read: the start made one new file, and the
    // window leaves the home screen for it. Closed, it shows it again.
    ASSERT_EQ(open_file_count(editor()), 1u);
    exec("file.close");
    ASSERT_EQ(open_file_count(editor()), 0u);
  }

  json::Value recents() { return member(inspect(), "homeRecents"); }
  std::string recents_key(std::string_view key) { return json::to_string(member(recents(), key)); }
  // The listed paths in the table's order.
  std::string order() {
    std::string out;
    const json::Value files = member(recents(), "files");
    if (!files.is_array()) return "<none>";
    for (const json::Value& f : files.as_array()) out += std::string(member(f, "name").as_string()) + ";";
    return out;
  }
  std::string picture_of(std::string_view name) {
    const json::Value files = member(recents(), "files");
    if (!files.is_array()) return "<none>";
    for (const json::Value& f : files.as_array()) {
      if (member(f, "name").as_string() == name) return std::string(member(f, "picture").as_string());
    }
    return "<absent>";
  }
  // A recent file's row or card: its label is the name, then its subtitle.
  Widget recent_item(std::string_view name) {
    for (int i = 0; i < kPanelFrames; ++i) {
      const json::Value nodes = a11y();
      if (nodes.is_array()) {
        for (const json::Value& node : nodes.as_array()) {
          const json::Value label = member(node, "label");
          if (member(node, "role").as_string() != "button" || !label.is_string()) continue;
          const std::string_view text = label.as_string();
          if (text == name || text.starts_with(std::string(name) + ", ")) return {bounds_of(node).b, node};
        }
      }
    }
    ADD_FAILURE() << "no recent item " << name;
    return {};
  }
  std::string tabs() { return json::to_string(member(status(), "tabs")); }

  std::string board_, plan_, missing_;
  // More records for "online_files", each starting with a comma.
  std::string more_online_;
};

// The home screen with a second online file, on a stand-in team server
// that no longer keeps it: the refresh finds it gone.
class HomeScreenshotTest : public HomeWindowTest {
 protected:
  void SetUp() override {
    more_online_ = R"(,{"server":")" + team_.sockets().url() + R"(","file":"gone1","name":"Old sketch","owner":")" +
                   std::string(collab_net::testing::FakeTeamServer::kOwner) +
                   R"(","edit":")" + team_.session_link("gone1") + R"(","view":"","created":0,"opened":0,"shared":null})";
    HomeWindowTest::SetUp();
  }

  collab_net::testing::FakeTeamServer team_;
};

TEST_F(HomeWindowTest, RecentsTemplatesAndTipsAsAUserMeetsThem) {
  // With the start's new file closed the window shows the home screen.
  (void)wait_for("button", "Recents");
  EXPECT_EQ(json::to_string(member(status(), "documents")), "0") << json::to_string(status());
  // The grid fills in: pictures (or page colours) for the saved files, the
  // placeholder for the missing one.
  EXPECT_EQ(wait_text([&] { return picture_of("Zebra"); }, "placeholder"), "placeholder");
  for (const char* name : {"Board", "Apple plan"}) {
    const std::string got = wait_text(
        [&] {
          const std::string p = picture_of(name);
          return p == "picture" || p == "page" ? std::string("shown") : p;
        },
        "shown");
    EXPECT_EQ(got, "shown") << name;
  }
  EXPECT_EQ(recents_key("view"), R"("grid")");

  // "Show as list" switches the view and saves it at once.
  click(wait_for("button", "Show as list").centre());
  EXPECT_EQ(wait_text([&] { return stored_pref("home_views"); }, R"({"recents":"list"})"), R"({"recents":"list"})");
  EXPECT_EQ(recents_key("view"), R"("list")");

  // A click on the Name header sorts by name, A to Z, and saves it.
  click(wait_for("button", "Name").centre());
  EXPECT_EQ(wait_text([&] { return order(); }, "Apple plan;Board;Zebra;"), "Apple plan;Board;Zebra;");
  EXPECT_EQ(stored_pref("home_sort"), R"("name")");
  EXPECT_EQ(stored_pref("home_order"), R"("asc")");

  // The missing file leaves the list from its context menu, and
  // "state.json" with it.
  secondary_click(recent_item("Zebra").centre());
  click(wait_for("menuItem", "Remove from recents").centre());
  EXPECT_EQ(wait_text([&] { return order(); }, "Apple plan;Board;"), "Apple plan;Board;");
  EXPECT_EQ(stored_pref("recent_files").find("Zebra"), std::string::npos) << stored_pref("recent_files");

  // The tips close and stay closed.
  click(wait_for("button", "Hide these tips (Getting started in the Help menu shows them again)").centre());
  EXPECT_EQ(wait_text([&] { return stored_pref("getting_started_dismissed"); }, "true"), "true");

  // A single click selects a row; Enter opens it, in a tab, and the home
  // screen goes.
  click(recent_item("Board").centre());
  input(R"({"key":"Enter"})");
  EXPECT_EQ(wait_text([&] { return json::to_string(member(status(), "documents")); }, "1"), "1");
  EXPECT_EQ(wait_text([&] { return json::to_string(member(status(), "document")); }, R"("Board")"), R"("Board")");
  EXPECT_FALSE(find("button", "Recents")) << "the home screen is gone";

  // Back home, on the Templates page: "dash" leaves one card, which opens a
  // new Dashboard document.
  (void)editor_->result("ui.set", R"({"home":true})");
  click(wait_for("button", "Templates").centre());
  // The cards follow the typing: no Enter is needed.
  click(wait_for("button", "Search templates").centre());
  frames(3);
  input(R"({"text":"dash"})");
  EXPECT_EQ(wait_text([&] { return std::to_string(find_all("button", "Mobile app").size()); }, "0"), "0");
  EXPECT_EQ(find_all("button", "Dashboard").size(), 1u);
  click(wait_for("button", "Dashboard").centre());
  EXPECT_EQ(wait_text([&] { return json::to_string(member(status(), "documents")); }, "2"), "2");
  EXPECT_EQ(wait_text([&] { return json::to_string(member(status(), "document")); }, R"("Dashboard")"),
            R"("Dashboard")");
}

// In Spanish the recents' sort menu and the template cards read in
// Spanish: the menu's keys and orders, chosen from it, sort the files, and
// the Templates page names its cards in Spanish, not in English.
TEST_F(HomeWindowTest, TheSortMenuAndTheTemplatesReadInSpanish) {
  (void)wait_for("button", "Recents");
  exec("pref.language", R"({"language":"es"})");
  // The sort button is a combo box that shows the chosen key as its value.
  const auto sort_button = [&](std::string_view shown) -> std::optional<Widget> {
    for (int i = 0; i < kPanelFrames; ++i) {
      const json::Value nodes = a11y();
      if (!nodes.is_array()) continue;
      for (const json::Value& node : nodes.as_array()) {
        if (member(node, "role").if_string() == std::optional<std::string_view>("comboBox") &&
            member(node, "value").if_string() == std::optional(shown))
          return Widget{bounds_of(node).b, node};
      }
    }
    return std::nullopt;
  };
  std::optional<Widget> sort = sort_button("Última modificación");
  ASSERT_TRUE(sort);
  click(sort->centre());
  for (const char* entry : {"Alfabético", "Más antiguos primero", "Más recientes primero"})
    (void)wait_for("checkMenuItem", entry);
  for (const char* english : {"Alphabetical", "Oldest first", "Newest first"})
    EXPECT_TRUE(find_all("checkMenuItem", english).empty()) << english;
  click(wait_for("checkMenuItem", "Alfabético").centre());
  EXPECT_EQ(wait_text([&] { return stored_pref("home_sort"); }, R"("name")"), R"("name")");
  sort = sort_button("Alfabético");
  ASSERT_TRUE(sort);
  click(sort->centre());
  (void)wait_for("checkMenuItem", "De la A a la Z");
  click(wait_for("checkMenuItem", "De la Z a la A").centre());
  EXPECT_EQ(wait_text([&] { return order(); }, "Zebra;Board;Apple plan;"), "Zebra;Board;Apple plan;");
  EXPECT_EQ(stored_pref("home_order"), R"("desc")");

  (void)editor_->result("ui.set", R"({"homeSection":"templates"})");
  for (const char* name :
       {"Aplicación móvil", "Página de aterrizaje", "Panel de control", "Kit de wireframes"})
    (void)wait_for("button", name);
  for (const char* english : {"Mobile app", "Landing page", "Dashboard", "Wireframe kit"})
    EXPECT_TRUE(find_all("button", english).empty()) << english;
  exec("pref.language", R"({"language":"en"})");
}

// The home screen as it looks, light, dark and German: Recents as a grid
// with the tips and as a list, the Templates page, the Online page with one
// server unreachable and a file its server no longer keeps, and the join
// dialog.
TEST_F(HomeScreenshotTest, Screenshots) {
  (void)wait_for("button", "Recents");
  struct Scene {
    std::string theme, language, suffix, join_field;
  };
  const Scene scenes[] = {{"Light", "en", "light", "Join code or invite link"},
                          {"Dark", "en", "dark", "Join code or invite link"},
                          {"Light", "de", "de", "Beitrittscode oder Einladungslink"}};
  for (const Scene& s : scenes) {
    SCOPED_TRACE(s.suffix);
    exec("pref.language", R"({"language":")" + s.language + R"("})");
    exec("view.theme" + s.theme);
    (void)editor_->result("ui.set", R"({"homeSection":"recents","homeRecentsView":"grid"})");
    for (const char* name : {"Board", "Apple plan"}) {
      (void)wait_text(
          [&] {
            const std::string p = picture_of(name);
            return p == "picture" || p == "page" ? std::string("shown") : p;
          },
          "shown");
    }
    rest_pointer();
    expect_reference("home_recents_grid_" + s.suffix);
    (void)editor_->result("ui.set", R"({"homeRecentsView":"list"})");
    EXPECT_EQ(wait_text([&] { return recents_key("view"); }, R"("list")"), R"("list")");
    expect_reference("home_recents_list_" + s.suffix);
    (void)editor_->result("ui.set", R"({"homeSection":"templates"})");
    frames(3);
    expect_reference("home_templates_" + s.suffix);
    (void)editor_->result("ui.set", R"({"homeSection":"online"})");
    // The page's refresh has found one server unreachable and the other
    // without the file.
    const auto gone = [&] {
      const json::Value o = member(inspect(), "online");
      std::string out = json::to_string(member(o, "checking")) + " " + json::to_string(member(o, "problems"));
      const json::Value files = member(o, "files");
      if (files.is_array())
        for (const json::Value& f : files.as_array())
          out += " " + std::string(member(f, "name").as_string()) + "=" + std::string(member(f, "state").as_string());
      return out;
    };
    EXPECT_EQ(wait_text(gone, "false 1 Roadmap=unknown Old sketch=gone"), "false 1 Roadmap=unknown Old sketch=gone");
    frames(3);
    expect_reference("home_online_" + s.suffix);
    // Over the Online page, which has no join row of its own.
    (void)editor_->result("ui.menu.invoke", R"({"id":"collab.join"})");
    (void)wait_for("button", s.join_field);
    // The dialog is centred once it has measured itself.
    frames(3);
    expect_reference("home_join_dialog_" + s.suffix);
    input(R"({"key":"Escape"})");
    EXPECT_EQ(wait_text([&] { return std::to_string(find_all("button", s.join_field).size()); }, "0"), "0");
  }
  exec("pref.language", R"({"language":"en"})");
}

// The join dialog from the File menu and the Online page: a join the
// engine refuses loses nothing typed, and a file forgotten on the page
// leaves the list (its server, a closed port here, is never reached).
TEST_F(HomeWindowTest, JoinDialogKeepsARefusedCodeAndTheOnlinePageForgetsAFile) {
  (void)wait_for("button", "Recents");
  // The home screen's own join row is the first field of that name; the
  // dialog's is the second.
  ASSERT_EQ(find_all("button", "Join code or invite link").size(), 1u);
  (void)editor_->result("ui.menu.invoke", R"({"id":"collab.join"})");
  (void)wait_for("button", "Join code or invite link", 1);
  // The dialog is centred once it has measured itself.
  frames(3);
  // A text that is neither a code nor a link: the engine refuses it, the
  // runner shows why, and the dialog keeps it.
  type_into(wait_for("button", "Join code or invite link", 1), "not-a-code");
  frames(3);
  EXPECT_EQ(json::to_string(member(status(), "documents")), "0");
  EXPECT_EQ(json::to_string(member(wait_for("button", "Join code or invite link", 1).node, "value")),
            R"("not-a-code")");
  input(R"({"key":"Escape"})");
  EXPECT_EQ(wait_text([&] { return std::to_string(find_all("button", "Join code or invite link").size()); }, "1"), "1")
      << "Escape closes the dialog";

  // The Online page lists what the preferences remember.
  click(wait_for("button", "Online").centre());
  const json::Value online = member(inspect(), "online");
  EXPECT_EQ(json::to_string(member(online, "open")), "true");
  EXPECT_EQ(json::to_string(member(online, "files")),
            R"([{"detail":"127.0.0.1:9 · Not shared · Opened 1970-01-01","file":"F1","hasOwnerToken":true,)"
            R"("name":"Roadmap","shared":false,"state":"unknown"}])");
  // Showing the page asked the server what became of the file; nothing
  // listens there, so the page says so, keeps the row and offers to ask again.
  const auto checked = [&] {
    const json::Value o = member(inspect(), "online");
    return json::to_string(member(o, "checking")) + " " + json::to_string(member(o, "problems"));
  };
  EXPECT_EQ(wait_text(checked, "false 1"), "false 1");
  (void)wait_for("button", "Try again");
  EXPECT_NE(json::to_string(member(member(inspect(), "online"), "files")).find("Roadmap"), std::string::npos);
  click(wait_for("button", "Try again").centre());
  EXPECT_EQ(wait_text(checked, "false 1"), "false 1") << "asked again, and again unreachable";
  click(wait_for("comboBox", "Actions for Roadmap").centre());
  click(wait_for("menuItem", "Forget on this computer").centre());
  expect_notice("Roadmap is forgotten on this computer; the file stays on 127.0.0.1:9");
  EXPECT_EQ(json::to_string(member(member(inspect(), "online"), "files")), "[]");
  EXPECT_EQ(stored_pref("online_files"), "null");
}

// A headless peer hosts a file on 127.0.0.1; what it hands out, typed into
// "Join with a code", opens the shared file in a tab and leaves the home
// screen.
TEST_F(HomeWindowTest, JoinWithACodeOpensTheSharedFile) {
  McpChild host({SKETVANE_CLI_PATH, "mcp"}, environment_with({}));
  ASSERT_TRUE(host.started());
  auto run = [&](const std::string& command, const std::string& params) { return host.run_command(command, params); };
  (void)run("file.new", "{}");
  (void)run("file.rename", R"({"name":"Shared plan"})");
  const auto hosted = json::parse(run("collab.host", R"({"port":0,"bind":"local"})"));
  ASSERT_TRUE(hosted) << "collab.host answered no JSON";
  // A host bound to this machine alone has no code; the field takes its
  // invite link as well.
  const json::Value* code = hosted->find("code");
  if (!code || !code->is_string()) code = hosted->find("link");
  ASSERT_TRUE(code && code->is_string()) << json::to_string(*hosted);

  type_into(wait_for("button", "Join code or invite link"), std::string(code->as_string()));
  // The host's process answers while the editor draws: keep asking it.
  const std::string joined = wait_text(
      [&] {
        (void)run("collab.peers", "{}");
        return json::to_string(member(status(), "document"));
      },
      R"("Shared plan")");
  EXPECT_EQ(joined, R"("Shared plan")");
  EXPECT_FALSE(find("button", "Recents")) << "the home screen is gone";
}

}  // namespace
}  // namespace sketvane::app
