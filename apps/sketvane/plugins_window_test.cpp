// Plugins in the real editor: "Run last plugin" runs the plugin that ran
// last, from its keyboard shortcut typed on a real keyboard and from its
// menu row, each run one undo step; a widget's click target counts clicks
// of the real mouse on the canvas, and in a presented frame changes only
// the player's copy; "Manage plugins…" opens the plugins window, which
// imports a development plugin through the file dialog and removes it
// again, and the "Plugins" menu runs its command (a failing one's escapes
// reach its notice quoted); its Browse view lists the stand-in team
// server's directory, installs a plugin through the confirmation and
// removes it; a command's form takes its select and list parameters from
// a drop-down and radio rows worked by hand; a plugin run while the real
// mouse drags a layer ends the drag first.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "base/base64.hpp"
#include "base/hash.hpp"
#include "base/tool_run_test_support.hpp"
#include "collab_net/team_server_test_support.hpp"
#include "engine/plugins/plugins.hpp"
#include "ui/file_actions.hpp"
#include "sketvane/real_input_test_support.hpp"

namespace sketvane::app {
namespace {

namespace fs = std::filesystem;
using namespace testing;

class PluginsWindowTest : public RealInputWindowTest {
 protected:
  // The Base64 text of a test plugin, compiled from its text form.
  std::string module_text(const std::string& name) {
    const std::string wasm = (scratch_.path / (name + ".wasm")).string();
    const auto built = base::testing::run_tool("wat2wasm '" + std::string(SKETVANE_TEST_DATA_DIR) + "/plugins/" +
                                               name + ".wat' -o '" + wasm + "'");
    EXPECT_EQ(built.status, 0) << built.output;
    std::ifstream in(wasm, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return base::base64_encode(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  }
  std::size_t layer_count() { return member(exec("select.all"), "selection").as_array().size(); }
  // The count the counter widget keeps in its state.
  std::string count() {
    const json::Value widgets = member(exec("widget.list"), "widgets");
    return widgets.as_array().empty() ? "no widget" : json::to_string(*widgets.as_array()[0].find("state"));
  }
};

// A plugin run while the real mouse drags a layer: the drag ends first with
// its own undo step, the plugin deletes the layer as one more, and the
// moves of the mouse still held bring nothing back.
TEST_F(PluginsWindowTest, APluginRunDuringADragEndsTheDragFirst) {
  new_file();
  exec("plugin.import", R"({"manifest":{"id":"wipe","name":"Wipe","main":"plugin.wasm",)"
                        R"("permissions":{"access":"write"}},"wasm":")" +
                            module_text("delete_selection") + R"("})");
  const std::string rect = make("rectangle", 100, 100, 200, 150);
  exec("select.set", R"({"ids":[]})");
  const std::size_t steps = undo_steps();

  hand().press_and_move(on_screen(200, 175), on_screen(300, 225));
  EXPECT_TRUE(wait_until([&] { return box(rect)[0] == 200; })) << json::to_string(node(rect));
  EXPECT_EQ(json::to_string(member(exec("plugin.run", R"({"id":"wipe"})"), "output")),
            R"({"deleted":[)" + rect + "]}");
  hand().move(on_screen(350, 250));
  hand().finish_drag();
  EXPECT_TRUE(wait_until([&] { return undo_steps() == steps + 2; })) << undo_steps() - steps;
  EXPECT_EQ(layer_count(), 0u);
  exec("edit.undo");
  EXPECT_EQ(box(rect)[0], 200) << "the drag's step keeps the layer where it was dragged";
}

TEST_F(PluginsWindowTest, RunLastPluginRunsTheLastPluginFromItsShortcutAndItsMenuRow) {
  new_file();
  exec("plugin.import", R"({"manifest":{"id":"make-rect","name":"Rectangles","main":"plugin.wasm",)"
                        R"("permissions":{"access":"write"}},"wasm":")" +
                            module_text("make_rect") + R"("})");
  EXPECT_EQ(json::to_string(member(exec("plugin.run", R"({"id":"make-rect"})"), "output")), R"({"id":2})");
  EXPECT_EQ(layer_count(), 1u);

  // Ctrl+Alt+Shift+P, typed with the pointer over the canvas.
  hand().move({700, 450});
  hand().key("p", {.shift = true, .ctrl = true, .alt = true});
  EXPECT_TRUE(wait_until([&] { return layer_count() == 2; })) << editor().log();

  EXPECT_EQ(json::to_string(editor().result("ui.menu.invoke", R"({"id":"plugins.runLast"})")),
            R"({"lastError":null,"ok":true})");
  EXPECT_EQ(layer_count(), 3u);
  // Each run is one step.
  exec("edit.undo");
  EXPECT_EQ(layer_count(), 2u);

  const auto status = editor().quit();
  ASSERT_TRUE(status) << "the editor did not end after app.quit";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << editor().log();
}

// The counter widget's "+" (its button, the bars drawn over it) counts the
// clicks of a real mouse; a click on the widget's own background does not,
// and undo takes a click back.
TEST_F(PluginsWindowTest, AWidgetsTargetCountsClicksOfTheRealMouse) {
  new_file();
  exec("plugin.import", R"({"manifest":{"id":"counter","name":"Counter","main":"plugin.wasm","api":3,)"
                        R"("widget":true},"wasm":")" +
                            module_text("counter_widget") + R"("})");
  exec("widget.insert", R"({"plugin":"counter","x":100,"y":100})");
  EXPECT_EQ(count(), R"({"count":0})");

  hand().click(on_screen(132, 132));
  EXPECT_TRUE(wait_until([&] { return count() == R"({"count":1})"; })) << count() << editor().log();
  hand().click(on_screen(220, 130));
  hand().click(on_screen(140, 131.5));
  EXPECT_TRUE(wait_until([&] { return count() == R"({"count":2})"; })) << count() << editor().log();
  exec("edit.undo");
  EXPECT_EQ(count(), R"({"count":1})");

  const auto status = editor().quit();
  ASSERT_TRUE(status) << "the editor did not end after app.quit";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << editor().log();
}

// The widget stays selected after it is placed, and its 12-point corner
// puts the frame's corner-radius handle on the top-left corner of its "+":
// a click of the real mouse there is the widget's click, as anywhere on
// the "+". It redraws the count and leaves the frame's corner as it was.
TEST_F(PluginsWindowTest, AClickOnAWidgetTargetUnderTheWidgetsCornerHandleCountsTheClick) {
  new_file();
  exec("plugin.import", R"({"manifest":{"id":"counter","name":"Counter","main":"plugin.wasm","api":3,)"
                        R"("widget":true},"wasm":")" +
                            module_text("counter_widget") + R"("})");
  const json::Value placed = exec("widget.insert", R"({"plugin":"counter","x":100,"y":100})");
  const std::string widget = json::to_string(member(placed, "id"));
  ASSERT_EQ(selection(), "[" + widget + "]");
  const auto drawn = [&] {
    const json::Value frame = exec("node.get", R"({"depth":1,"id":)" + widget + "}");
    std::string count = "no count";
    for (const json::Value& child : member(frame, "children").as_array())
      if (json::to_string(member(child, "name")) == R"("Count")") count = json::to_string(member(child, "characters"));
    return json::to_string(member(frame, "cornerRadius")) + " " + count;
  };
  ASSERT_EQ(drawn(), R"(12.0 "0")");

  hand().click(on_screen(112.5, 112.5));
  EXPECT_TRUE(wait_until([&] { return count() == R"({"count":1})"; })) << count() << editor().log();
  EXPECT_EQ(drawn(), R"(12.0 "1")");
  EXPECT_EQ(selection(), "[" + widget + "]");
  exec("edit.undo");
  EXPECT_EQ(drawn(), R"(12.0 "0")") << "the click was one step";
}

// A failing plugin's account of its failure, run from its "Plugins" menu
// row, reaches the error notice quoted: its escape sequences and NUL are
// shown escaped and reach neither the screen nor the editor's log raw.
TEST_F(PluginsWindowTest, AFailingPluginsEscapesReachTheNoticeQuoted) {
  new_file();
  exec("plugin.import", R"({"manifest":{"id":"noisy","name":"Noisy","main":"plugin.wasm"},"wasm":")" +
                            module_text("escapes") + R"("})");
  (void)editor().result("ui.set", R"({"mainMenu":true})");
  hand().move(wait_steady("menuItem", "Plugins").centre());
  hand().click(wait_steady("menuItem", "Noisy").centre());
  expect_notice("Noisy: \\u001b[31mred\\u0000 gave up");
  const std::string log = editor().log();
  EXPECT_EQ(log.find('\x1b'), std::string::npos) << log;
  EXPECT_EQ(log.find('\0'), std::string::npos) << log;
}

// A command with a text parameter runs from its form, filled by hand; a
// panel's colour control opens the colour picker, its text field and its
// button reach the plugin, and its close control closes it.
TEST_F(PluginsWindowTest, AFormRunsItsCommandAndAPanelHearsItsControls) {
  new_file();
  exec("plugin.import", R"({"manifest":{"id":"make-rect","name":"Rectangles","main":"plugin.wasm",)"
                        R"("permissions":{"access":"write"},"commands":[{"id":"make","label":"Make a box…",)"
                        R"("params":[{"name":"label","label":"Label","type":"text"}]}]},"wasm":")" +
                            module_text("make_rect") + R"("})");
  exec("plugin.import", R"({"manifest":{"id":"greeter","name":"Greeter","main":"plugin.wasm",)"
                        R"("permissions":{"access":"write","commands":["node.create"]},)"
                        R"("commands":[{"id":"open","label":"Open greeter"}]},"wasm":")" +
                            module_text("greeter_panel") + R"("})");

  (void)editor().result("ui.set", R"({"mainMenu":true})");
  hand().move(wait_steady("menuItem", "Plugins").centre());
  hand().click(wait_steady("menuItem", "Rectangles…").centre());
  const Widget field = wait_steady("button", "Label");
  hand().click(field.centre());
  hand().type("Box");
  hand().key("Return");
  hand().click(wait_steady("button", "Run").centre());
  EXPECT_TRUE(wait_until([&] { return layer_count() == 1; })) << editor().log();
  const json::Value box = exec("node.get", R"({"id":2})");
  EXPECT_EQ(json::to_string(member(box, "name")), R"("Plugin box")");
  exec("edit.undo");
  EXPECT_EQ(layer_count(), 0u) << "the run was one step";

  (void)editor().result("ui.set", R"({"pluginForm":{"id":"greeter"}})");
  (void)wait_steady("button", "Make");
  hand().click(wait_steady("button", "Greeting").centre());
  hand().type("Hello");
  hand().key("Return");
  EXPECT_TRUE(wait_until([&] {
    return json::to_string(exec("plugin.ui")).find(R"("greeting":"Hello")") != std::string::npos;
  })) << json::to_string(exec("plugin.ui"));
  hand().click(wait_steady("colorWell", "Tint").centre());
  EXPECT_TRUE(wait_until([&] {
    return json::to_string(member(member(editor().result("ui.inspect"), "colorPicker"), "kind")) ==
           R"("pluginControl")";
  })) << editor().log();
  // A colour typed into the picker reaches the plugin at once.
  hand().click(wait_steady("button", "Hex").centre());
  hand().key("a", {.ctrl = true});
  hand().type("FF5A5F");
  hand().key("Return");
  EXPECT_TRUE(wait_until([&] {
    return json::to_string(exec("plugin.ui")).find(R"("tint":"#FF5A5F")") != std::string::npos;
  })) << json::to_string(exec("plugin.ui"));
  hand().key("Escape");
  EXPECT_TRUE(wait_until([&] { return member(editor().result("ui.inspect"), "colorPicker").is_null(); }));
  hand().click(wait_steady("button", "Make").centre());
  EXPECT_TRUE(wait_until([&] { return layer_count() == 1; })) << editor().log();

  hand().click(wait_steady("button", "Close").centre());
  EXPECT_TRUE(wait_until([&] { return json::to_string(exec("plugin.ui")).find("greeter") == std::string::npos; }))
      << json::to_string(exec("plugin.ui"));
}

// A command's select parameter is chosen from its drop-down, named by the
// parameter, and its list parameter from radio rows: one option at a time,
// a click on the chosen one changing nothing. The form then runs.
TEST_F(PluginsWindowTest, AFormsSelectAndListParametersArePickedByHand) {
  new_file();
  exec("plugin.import", R"({"manifest":{"id":"make-rect","name":"Rectangles","main":"plugin.wasm",)"
                        R"("permissions":{"access":"write"},"commands":[{"id":"make","label":"Make a box…",)"
                        R"("params":[{"name":"size","label":"Size","type":"select","options":["Small","Large"]},)"
                        R"({"name":"shape","label":"Shape","type":"list","options":["Square","Wide","Tall"],)"
                        R"("default":"Square"}]}]},"wasm":")" +
                            module_text("make_rect") + R"("})");
  const auto value = [&](std::string_view role, std::string_view label, std::string_view key) {
    return json::to_string(member(wait_steady(role, label).node, key));
  };

  (void)editor().result("ui.set", R"({"mainMenu":true})");
  hand().move(wait_steady("menuItem", "Plugins").centre());
  hand().click(wait_steady("menuItem", "Rectangles…").centre());
  hand().click(wait_steady("comboBox", "Size").centre());
  hand().click(wait_steady("menuItem", "Large").centre());
  EXPECT_TRUE(wait_until([&] { return value("comboBox", "Size", "value") == R"("Large")"; }))
      << value("comboBox", "Size", "value");
  EXPECT_EQ(value("button", "Square", "toggled"), "true") << "the default is chosen";
  EXPECT_EQ(value("button", "Wide", "toggled"), "false");

  hand().click(wait_steady("button", "Wide").centre());
  EXPECT_TRUE(wait_until([&] { return value("button", "Wide", "toggled") == "true"; }));
  EXPECT_EQ(value("button", "Square", "toggled"), "false") << "one option at a time";
  hand().click(wait_steady("button", "Wide").centre());
  EXPECT_EQ(value("button", "Wide", "toggled"), "true");
  EXPECT_EQ(value("comboBox", "Size", "value"), R"("Large")");

  hand().click(wait_steady("button", "Run").centre());
  EXPECT_TRUE(wait_until([&] { return layer_count() == 1; })) << editor().log();
}

// The "Plugins" menu's submenus: a widget plugin under "Widgets" inserts
// its widget; a plugin with two commands offers each by its label.
TEST_F(PluginsWindowTest, TheWidgetsSubmenuInsertsAndASubmenuRunsACommand) {
  new_file();
  exec("plugin.import", R"({"manifest":{"id":"counter","name":"Counter","main":"plugin.wasm","api":3,)"
                        R"("widget":true},"wasm":")" +
                            module_text("counter_widget") + R"("})");
  exec("plugin.import", R"({"manifest":{"id":"make-rect","name":"Rectangles","main":"plugin.wasm",)"
                        R"("permissions":{"access":"write"},"commands":[{"id":"one","label":"One box"},)"
                        R"({"id":"two","label":"Another box"}]},"wasm":")" +
                            module_text("make_rect") + R"("})");
  const auto widgets = [&] { return member(exec("widget.list"), "widgets").as_array().size(); };

  (void)editor().result("ui.set", R"({"mainMenu":true})");
  hand().move(wait_steady("menuItem", "Plugins").centre());
  hand().move(wait_steady("menuItem", "Widgets").centre());
  hand().click(wait_steady("menuItem", "Counter").centre());
  EXPECT_TRUE(wait_until([&] { return widgets() == 1; })) << editor().log();

  (void)editor().result("ui.set", R"({"mainMenu":true})");
  hand().move(wait_steady("menuItem", "Plugins").centre());
  hand().move(wait_steady("menuItem", "Rectangles").centre());
  hand().click(wait_steady("menuItem", "Another box").centre());
  EXPECT_TRUE(wait_until([&] { return member(exec("plugin.list"), "last").is_object(); })) << editor().log();
  EXPECT_EQ(json::to_string(member(member(exec("plugin.list"), "last"), "command")), R"("two")");
}

// A counter widget inside a presented frame counts the real mouse's
// clicks on its "+" in the player: the count the player shows goes up
// while the document in the editor keeps its own. Once the widget's plugin
// is removed, a click is refused with the reason in the notice and the
// played count stays as it was.
TEST_F(PluginsWindowTest, APresentedWidgetCountsThePlayersClicksOnItsOwnCopy) {
  new_file();
  exec("plugin.import", R"({"manifest":{"id":"counter","name":"Counter","main":"plugin.wasm","api":3,)"
                        R"("widget":true},"wasm":")" +
                            module_text("counter_widget") + R"("})");
  const std::string screen = make("frame", 0, 0, 300, 200, R"(,"name":"Screen")");
  // A hotspot at the frame's corner shows where the player puts the frame
  // and at what scale.
  const std::string marker = make("rectangle", 0, 0, 20, 20, R"(,"name":"Marker","parent":)" + screen);
  exec("proto.interaction.add", R"({"id":)" + marker + R"(,"action":{"type":"back"}})");
  const json::Value placed = exec("widget.insert", R"({"plugin":"counter","x":40,"y":40})");
  exec("node.reparent", R"({"ids":[)" + json::to_string(member(placed, "id")) + R"(],"parent":)" + screen + "}");
  select({screen});

  hand().click(wait_steady("button", "Present").centre());
  ASSERT_TRUE(wait_until([&] { return json::to_string(member(inspect(), "presenting")) == "true"; }));
  const Box corner = hotspot(marker);
  const float scale = (corner.b[2] - corner.b[0]) / 20;
  ASSERT_GT(scale, 0.0f) << json::to_string(presenter());
  const auto at = [&](float x, float y) { return std::array<float, 2>{corner.b[0] + x * scale, corner.b[1] + y * scale}; };
  // The widget's "+" is 40 points square at (12, 12) inside it, its count
  // at (68, 20).
  const std::array<float, 2> plus = at(72, 72);
  const std::array<float, 2> count_from = at(106, 58), count_to = at(150, 92);
  const std::array<float, 4> count_box = {count_from[0], count_from[1], count_to[0], count_to[1]};
  // The player draws a widget's new picture on a worker, and on a busy
  // machine a frame or more may show the area blank first: the count it
  // shows is a picture with a digit in it (more than one colour) that stays
  // the same over a few frames.
  const auto count_shown = [&] {
    std::vector<std::uint32_t> last, now;
    int same = 0;
    for (int i = 0; i < kPanelFrames && same < 4; ++i) {
      last = now;
      (void)presenter();
      now = hand().shown(count_box);
      const bool drawn = !now.empty() && std::ranges::any_of(now, [&](std::uint32_t c) { return c != now[0]; });
      same = drawn && now == last ? same + 1 : 0;
    }
    return now;
  };
  const std::vector<std::uint32_t> zero = count_shown();
  ASSERT_FALSE(zero.empty());

  hand().click(plus);
  EXPECT_TRUE(wait_until([&] {
    (void)presenter();
    return hand().shown(count_box) != zero;
  })) << "the played count did not change: " << editor().log();
  const std::vector<std::uint32_t> one = count_shown();
  EXPECT_NE(one, zero) << "the played count did not change";
  EXPECT_EQ(count(), R"({"count":0})") << "the document in the editor keeps its count";

  exec("plugin.remove", R"({"id":"counter"})");
  hand().click(plus);
  EXPECT_TRUE(editor().wait_for_notice("invalid parameters for `widget.click`: no plugin `counter` is installed"))
      << editor().log();
  EXPECT_EQ(count_shown(), one) << "a refused click leaves the played count";

  hand().key("Escape");
  ASSERT_TRUE(wait_until([&] { return json::to_string(member(inspect(), "presenting")) == "false"; }));
  EXPECT_EQ(count(), R"({"count":0})");
}

// Each test starts the editor itself, with a stand-in file dialog that
// answers with a development plugin's manifest.
class PluginsWindowImportTest : public PluginsWindowTest {
 protected:
  void SetUp() override { ASSERT_FALSE(xvfb_.display().empty()) << "Xvfb did not start"; }
  // A development plugin folder of the rectangle plugin; its manifest.
  fs::path plugin_folder() {
    const fs::path folder = scratch_.path / "rectangles";
    fs::create_directories(folder);
    const auto built = base::testing::run_tool("wat2wasm '" + std::string(SKETVANE_TEST_DATA_DIR) +
                                               "/plugins/make_rect.wat' -o '" + (folder / "plugin.wasm").string() +
                                               "'");
    EXPECT_EQ(built.status, 0) << built.output;
    std::ofstream(folder / "sketvane-plugin.json")
        << R"({"id":"make-rect","name":"Rectangles","version":"1.0.0","main":"plugin.wasm",)"
           R"("permissions":{"access":"write"}})";
    return folder / "sketvane-plugin.json";
  }
  void start_answering(const std::string& answer) {
    start_with_dialog_program("#!/bin/sh\nprintf '%s\\n' '" + answer + "'\n");
    if (HasFatalFailure()) return;
    hand_ = std::make_unique<RealInput>(xvfb_.display(), editor_->pid());
    ASSERT_TRUE(hand_->problem().empty()) << hand_->problem();
  }
  std::string plugins_open() {
    return json::to_string(member(member(editor().result("ui.inspect"), "dialogs"), "plugins"));
  }
  std::size_t installed_count() { return member(exec("plugin.list"), "plugins").as_array().size(); }
  // Opens the main menu's "Plugins" menu by hand.
  void open_plugins_menu() {
    (void)editor().result("ui.set", R"({"mainMenu":true})");
    hand().move(wait_steady("menuItem", "Plugins").centre());
  }
};

TEST_F(PluginsWindowImportTest, ManagePluginsImportsRunsAndRemovesADevelopmentPlugin) {
  const fs::path manifest = plugin_folder();
  start_answering(manifest.string());
  ASSERT_FALSE(HasFatalFailure());
  new_file();

  open_plugins_menu();
  hand().click(wait_steady("menuItem", "Manage plugins…").centre());
  EXPECT_TRUE(wait_until([&] { return plugins_open() == "true"; })) << editor().log();
  (void)wait_steady("status", "No plugins yet. Import a development plugin from its sketvane-plugin.json.");

  hand().click(wait_steady("button", "Import plugin from manifest…").centre());
  EXPECT_TRUE(wait_until([&] { return installed_count() == 1; })) << editor().log();
  expect_notice("Imported Rectangles");
  EXPECT_EQ(json::to_string(member(wait_steady("listItem", "Rectangles").node, "description")),
            "\"1.0.0 · can edit the document · development: " + manifest.string() + "\"");

  // Its one command is one row of the "Plugins" menu; the run is one step.
  (void)editor().result("ui.set", R"({"pluginsWindow":false})");
  EXPECT_TRUE(wait_until([&] { return plugins_open() == "false"; }));
  open_plugins_menu();
  hand().click(wait_steady("menuItem", "Rectangles").centre());
  EXPECT_TRUE(wait_until([&] { return layer_count() == 1; })) << editor().log();
  exec("edit.undo");
  EXPECT_EQ(layer_count(), 0u);

  // Removal asks nothing: the row goes with the plugin.
  EXPECT_EQ(json::to_string(editor().result("ui.menu.invoke", R"({"id":"plugins.manage"})")),
            R"({"lastError":null,"ok":true})");
  hand().click(wait_steady("button", "Remove").centre());
  EXPECT_TRUE(wait_until([&] { return installed_count() == 0; })) << editor().log();
  (void)wait_steady("status", "No plugins yet. Import a development plugin from its sketvane-plugin.json.");
}

// A cancelled file dialog imports nothing and says nothing.
TEST_F(PluginsWindowImportTest, ACancelledManifestDialogImportsNothing) {
  start_with_dialog_program("#!/bin/sh\nexit 1\n");
  ASSERT_FALSE(HasFatalFailure());
  hand_ = std::make_unique<RealInput>(xvfb_.display(), editor_->pid());
  ASSERT_TRUE(hand_->problem().empty()) << hand_->problem();
  new_file();
  EXPECT_EQ(json::to_string(editor().result("ui.menu.invoke", R"({"id":"plugin.import"})")),
            R"({"lastError":null,"ok":true})");
  (void)editor().result("ui.set", R"({"pluginsWindow":true})");
  hand().click(wait_steady("button", "Import plugin from manifest…").centre());
  for (int i = 0; i < 30; ++i) (void)editor().result("ui.inspect");
  EXPECT_EQ(installed_count(), 0u);
  EXPECT_EQ(editor().log().find("Imported"), std::string::npos) << editor().log();
}

// The Browse view against the stand-in team server on 127.0.0.1: the
// address typed and entered lists nothing while the answer is held and
// "Cancel" abandons it; "Browse" lists the directory; "Install" opens the
// confirmation, whose own button installs the plugin into the Plugins
// folder; the row then offers "Remove", which removes it.
TEST_F(PluginsWindowTest, TheDirectoryInstallsThroughTheConfirmationAndRemoves) {
  collab_net::testing::FakeTeamServer server;
  const std::string module = module_text("make_rect");
  const auto module_bytes = base::base64_decode(module);
  ASSERT_TRUE(module_bytes);
  const std::string manifest = R"({"id":"make-rect","name":"Rectangles","version":"1.2.0","main":"plugin.wasm",)"
                               R"("permissions":{"access":"write","commands":["node.create"]}})";
  const auto bundle = engine::write_bundle({.manifest = manifest, .module = *module_bytes, .assets = {}});
  auto entry = collab_net::testing::FakePluginDirectory::entry_for("make-rect", "1.2.0", bundle);
  entry.name = "Rectangles";
  entry.author = "Ada";
  entry.description = "Adds a rectangle";
  entry.access = "write";
  entry.commands = {"node.create"};
  server.directory().offer(entry, bundle);
  const std::string address = "ws://127.0.0.1:" + std::to_string(server.port()) + "/";
  const auto installed = [&] { return member(exec("plugin.list"), "plugins").as_array(); };
  new_file();

  (void)editor().result("ui.set", R"({"pluginsWindow":true})");
  hand().click(wait_steady("listItem", "Browse").centre());
  (void)wait_steady("status", "Enter the address of a sketvane-server and press Browse to see the plugins it offers.");

  // Entered with spaces around it while the server holds its answers.
  server.hold_answers();
  hand().click(wait_steady("button", "Server address (ws://host:47900/)").centre());
  hand().type("  " + address + "  ");
  hand().key("Return");
  (void)wait_steady("status", "Fetching from the server…");
  // One editor frame per look: the server's thread runs meanwhile.
  EXPECT_TRUE(wait_until([&] {
    frames(1);
    return server.waiting() == 1;
  }));
  hand().click(wait_steady("button", "Cancel").centre());
  (void)wait_steady("status", "Enter the address of a sketvane-server and press Browse to see the plugins it offers.");
  server.release_answers();
  EXPECT_TRUE(wait_until([&] {
    frames(1);
    return server.waiting() == 0;
  }));
  frames(5);
  EXPECT_FALSE(find("status", "Fetching from the server…")) << "the abandoned listing shows nothing";
  EXPECT_FALSE(find("listItem", "Rectangles")) << "the abandoned listing shows nothing";

  hand().click(wait_steady("button", "Browse").centre());
  const Widget row = wait_steady("listItem", "Rectangles");
  const std::string subtitle(member(row.node, "description").as_string());
  EXPECT_TRUE(subtitle.starts_with("1.2.0 · by Ada · ") && subtitle.ends_with(" B · can edit the document"))
      << subtitle;

  // The row's "Install" only asks; the confirmation's installs.
  hand().click(wait_steady("button", "Install").centre());
  (void)wait_steady("heading", "Rectangles 1.2.0");
  (void)wait_steady("listItem", "read and edit the document");
  (void)wait_steady("listItem", "call only: node.create");
  (void)wait_steady("status", "SHA-256: " + entry.sha256.substr(0, 16) + "…");
  EXPECT_TRUE(installed().empty());
  // While the server holds the download the confirmation says so and the
  // row's button is disabled.
  server.hold_answers();
  hand().click(wait_steady("button", "Install", 1).centre());
  (void)wait_steady("status", "Installing…");
  EXPECT_EQ(json::to_string(member(wait_steady("button", "Install").node, "disabled")), "true");
  server.release_answers();
  EXPECT_TRUE(wait_until([&] { return installed().size() == 1; })) << editor().log();
  expect_notice("Installed Rectangles");
  EXPECT_TRUE(wait_until([&] { return !find("heading", "Rectangles 1.2.0"); })) << "the confirmation closes";

  // Its folder under the Plugins folder holds the module that was listed.
  const json::Value& plugin = installed()[0];
  ASSERT_TRUE(member(plugin, "path").is_string()) << json::to_string(plugin);
  const fs::path folder = fs::path(std::string(member(plugin, "path").as_string())).parent_path();
  std::ifstream in(folder / "module.wasm", std::ios::binary);
  const std::string stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(stored.size(), module_bytes->size()) << folder;
  EXPECT_TRUE(stored == std::string(module_bytes->begin(), module_bytes->end())) << folder;
  EXPECT_EQ(json::to_string(member(plugin, "source")), "\"" + address + "\"");

  // The row offers "Remove" now, which asks nothing.
  hand().click(wait_steady("button", "Remove").centre());
  EXPECT_TRUE(wait_until([&] { return installed().empty(); })) << editor().log();
  (void)wait_steady("button", "Install");
  EXPECT_FALSE(fs::exists(folder)) << folder;
}

}  // namespace
}  // namespace sketvane::app
