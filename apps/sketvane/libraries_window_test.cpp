// The Libraries view of the real editor: opened by the command, the
// Assets view's button and the left tab setting, and used with the pointer
// on controls found in the accessibility tree; what it did is read back
// from the document and the notice.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "base/test_paths.hpp"
#include "collab_net/team_server_test_support.hpp"
#include "sketvane/panel_window_test_support.hpp"

namespace sketvane::app {
namespace {

using namespace testing;

class LibrariesWindowTest : public PanelWindowTest {
 protected:
  // The editor with a dialog program that answers a save dialog with the
  // text of "save-answer" and an open dialog with that of "open-answer",
  // and cancels when the file is missing.
  void start_with_dialogs() {
    const std::string save = (scratch_.path / "save-answer").string();
    const std::string open = (scratch_.path / "open-answer").string();
    start_with_dialog_program("#!/bin/sh\n"
                              "case \"$*\" in *--save*) answer='" + save + "' ;; *) answer='" + open + "' ;; esac\n"
                              "[ -f \"$answer\" ] || exit 1\n"
                              "cat \"$answer\"\n");
  }
  void answer_dialog(std::string_view kind, const fs::path& path) {
    std::ofstream(scratch_.path / (std::string(kind) + "-answer")) << path.string() << "\n";
  }

  // Whether this build's command table has the command.
  bool built(std::string_view id) {
    const json::Value list = editor().result("engine.commands");
    if (!list.is_array()) return false;
    for (const json::Value& c : list.as_array()) {
      const json::Value name = c.is_string() ? c : member(c, "id");
      if (name.if_string() == std::optional<std::string_view>(id)) return true;
    }
    return false;
  }

  std::uint64_t component(std::string_view name, double x) {
    const json::Value id = member(exec("node.create", R"({"type":"component","name":")" + std::string(name) +
                                                          R"(","x":)" + std::to_string(x) +
                                                          R"(,"y":0,"width":40,"height":40})"),
                                  "id");
    EXPECT_EQ(id.kind(), json::Kind::U64);
    return id.kind() == json::Kind::U64 ? id.as_u64() : 0;
  }

  // The status line that holds the text, waited for.
  std::string status_with(std::string_view part) {
    for (int i = 0; i < kPanelFrames; ++i) {
      const json::Value nodes = a11y();
      if (!nodes.is_array()) continue;
      for (const json::Value& n : nodes.as_array()) {
        const std::optional<std::string_view> label = member(n, "label").if_string();
        if (member(n, "role").if_string() == std::optional<std::string_view>("status") && label &&
            label->find(part) != std::string_view::npos)
          return std::string(*label);
      }
    }
    ADD_FAILURE() << "no status with " << part << " in " << json::to_string(a11y());
    return "";
  }


  // A library file made by the console program: the script's steps, then
  // its library published, written to `name`.sketvane in the scratch
  // folder. Made again from that file (`again`), the steps change it and
  // the library gets its next version.
  fs::path library_file(const std::string& name, const std::vector<std::string>& steps, bool again = false) {
    const fs::path script = scratch_.path / (name + ".jsonl");
    {
      std::ofstream out(script);
      if (!again) out << R"({"command":"file.rename","params":{"name":")" << name << R"("}})" << "\n";
      for (const std::string& step : steps) out << step << "\n";
      out << R"({"command":"library.publish","params":{}})" << "\n";
    }
    const fs::path file = scratch_.path / (name + ".sketvane");
    std::vector<std::string> argv{SKETVANE_CLI_PATH, "run", script.string()};
    if (again) argv.insert(argv.end(), {"--in", file.string()});
    argv.insert(argv.end(), {"--out", file.string()});
    const pid_t pid = spawn(argv, environment_with({}));
    const auto status = wait_for_exit(pid, kEditorTimeout);
    EXPECT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << script;
    return file;
  }
  // Script steps: a 40-point component, and a fill for a layer. In a new
  // file the layers made get the ids 2, 3, … in turn.
  static std::string make_component(std::string_view name, double x) {
    return R"({"command":"node.create","params":{"type":"component","name":")" + std::string(name) +
           R"(","x":)" + std::to_string(x) + R"(,"y":0,"width":40,"height":40}})";
  }
  static std::string fill_step(std::uint64_t id, std::string_view colour) {
    return R"({"command":"fill.set","params":{"ids":[)" + std::to_string(id) + R"(],"color":")" +
           std::string(colour) + R"("}})";
  }
  // Pastes the path into the link field; the library's name once added.
  void add_by_link(const fs::path& file) {
    type_into(wait_for("button", "Paste a team library link (a view link)"), "  " + file.string() + "  ");
  }
  void open_assets() {
    editor().result("ui.set", R"({"leftTab":"assets"})");
    input(R"({"move":[900,600]})");
    frames(4);
  }
  json::Value node(std::uint64_t id) { return editor().result("node.get", R"({"id":)" + std::to_string(id) + "}"); }
  std::vector<std::uint64_t> instances_in(std::uint64_t parent) {
    std::vector<std::uint64_t> out;
    const json::Value list = member(node(parent), "children");
    if (!list.is_array()) return out;
    for (const json::Value& child : list.as_array()) {
      const std::uint64_t id = member(child, "id").as_u64();
      if (member(node(id), "type").if_string() == std::optional<std::string_view>("INSTANCE")) out.push_back(id);
    }
    return out;
  }
  // Press on the widget, move to (x, y) one step a frame, release there.
  void drag_to(const Widget& from, float x, float y, const std::string& mods = "") {
    const auto [x0, y0] = from.centre();
    input(R"({"move":)" + point(x0, y0) + "}");
    frames(2);
    input(R"({"down":)" + point(x0, y0) + "}");
    frames(2);
    for (int i = 1; i <= 10; ++i) {
      const float t = static_cast<float>(i) / 10;
      input(R"({"move":)" + point(x0 + (x - x0) * t, y0 + (y - y0) * t) + mods + "}");
      frames(1);
    }
    frames(3);
    input(R"({"up":)" + point(x, y) + mods + "}");
    frames(4);
  }
  void press(std::string_view role, std::string_view label) { click(wait_for(role, label).centre()); }
  std::string left_tab() { return std::string(member(inspect(), "leftTab").if_string().value_or("")); }
};

// The command, the Assets view's Libraries button and the left tab setting
// each show what they say; the back button returns to the assets.
TEST_F(LibrariesWindowTest, TheViewOpensByCommandButtonAndSetting) {
  exec("file.new");
  component("Button", 0);
  exec("select.none");
  EXPECT_EQ(left_tab(), "File");

  exec("libraries.open");
  (void)wait_for("button", "Back to assets");
  EXPECT_EQ(left_tab(), "Assets");
  EXPECT_NE(status_with(" · not published"), "");
  (void)wait_for("button", "Button");  // its tick in the publish form
  press("button", "Back to assets");
  (void)wait_for("button", "Search assets");
  EXPECT_FALSE(find("button", "Back to assets"));

  editor().result("ui.set", R"({"leftTab":"layers"})");
  frames(3);
  EXPECT_EQ(left_tab(), "File");
  EXPECT_FALSE(find("button", "Search assets"));
  editor().result("ui.set", R"({"leftTab":"assets"})");
  press("button", "Libraries");
  (void)wait_for("button", "Back to assets");
  EXPECT_TRUE(find("button", "Add library file…"));
  EXPECT_TRUE(find("button", "Paste a team library link (a view link)"));
}

// "Publish" publishes the ticked assets into the file and saves it; the
// file was never saved, so the save dialog is asked for its place.
TEST_F(LibrariesWindowTest, PublishingFromTheFormPublishesAndSaves) {
  start_with_dialogs();
  exec("file.new");
  component("Button", 0);
  component("_Base", 100);
  exec("select.none");
  exec("libraries.open");
  EXPECT_EQ(json::to_string(member(wait_for("button", "Button").node, "toggled")), "true");
  EXPECT_EQ(json::to_string(member(wait_for("button", "_Base").node, "toggled")), "false");
  const fs::path file = scratch_.path / "Kit.sketvane";
  answer_dialog("save", file);
  press("button", "Publish");
  if (!built("library.publish")) {
    (void)wait_for("status", "This action isn't available in this build yet: library.publish");
    return;
  }
  (void)wait_for("status", "Published version 1");
  EXPECT_TRUE(fs::exists(file));
  EXPECT_NE(status_with("Kit · published version 1"), "");
  (void)wait_for("button", "Publish changes");
}

// What a request to a team server ends in where the program carries no
// message forms for team servers.
constexpr std::string_view kNoTeamServerForms = "this program can't talk to team servers";

// A pasted team-server link is asked for in the background: the view says
// so and offers Cancel, which forgets the request; the file gets no
// library.
TEST_F(LibrariesWindowTest, APastedServerLinkWaitsWithCancel) {
  collab_net::testing::FakeTeamServer server(collab_net::testing::Behaviour::NoAnswer);
  exec("file.new");
  exec("libraries.open");
  const std::string none = "No libraries yet. Add a .sketvane file that was published as a library, or paste a team "
                           "library's link.";
  (void)wait_for("status", none);
  type_into(wait_for("button", "Paste a team library link (a view link)"), server.address());
  if (!built("library.add")) {
    (void)wait_for("status", "This action isn't available in this build yet: library.add");
    return;
  }
  // The request waits for the server only where the program can send it:
  // a build without the team servers' message forms fails it at once.
  for (int i = 0; i < kPanelFrames && !find("status", "Fetching from the server…"); ++i) {
    if (member(inspect(), "lastError").if_string() == std::optional<std::string_view>(kNoTeamServerForms))
      GTEST_SKIP() << kNoTeamServerForms;
    frames(1);
  }
  (void)wait_for("status", "Fetching from the server…");
  press("button", "Cancel");
  for (int i = 0; i < kPanelFrames && find("status", "Fetching from the server…"); ++i) frames(1);
  EXPECT_FALSE(find("status", "Fetching from the server…"));
  EXPECT_FALSE(find("button", "Cancel"));
  EXPECT_TRUE(find("status", none));
  EXPECT_GE(server.connections(), 1);
}

}  // namespace
}  // namespace sketvane::app
