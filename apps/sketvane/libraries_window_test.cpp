// The Libraries view of the real editor: opened by the command, the
// Assets view's button and the left tab setting, and used with the pointer
// on controls found in the accessibility tree; what it did is read back
// from the document and the notice (from the log, as it shows for three
// seconds only).

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "base/test_paths.hpp"
#include "collab_net/team_server_test_support.hpp"
#include "doc/tree/tree.hpp"
#include "engine/cmd/library/library_test_support.hpp"
#include "sketvane/assets_window_test_support.hpp"

namespace sketvane::app {
namespace {

using namespace testing;

class LibrariesWindowTest : public AssetsPanelTest {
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


  // The library "Icons" (id "icons1") at `version`: the components Star
  // (orange) and Heart (blue), Star's entry at version `star`, and the
  // paint style Accent (green).
  doc::PublishedLibrary icons(std::uint64_t version = 1, std::uint64_t star = 1) {
    doc::Document design("Icons");
    const auto component = [&](std::string_view name, double x, std::string_view colour) {
      const doc::NodeId id =
          doc::insert_new_node(design, 1, doc::NodeKind::of_type(doc::NodeType::Component), name, x, 0, 40, 40)
              .value();
      design.get_node_mut(id)->fills = {doc::solid_paint(*doc::Color::from_hex(colour))};
      return id;
    };
    const doc::NodeId star_id = component("Star", 0, "#F24822");
    const doc::NodeId heart_id = component("Heart", 100, "#0D99FF");
    doc::Style accent;
    accent.id = "S:1";
    accent.name = "Accent";
    accent.kind.value = doc::StyleKind::Paint{{doc::solid_paint(*doc::Color::from_hex("#14AE5C"))}};
    design.styles.push_back(accent);
    doc::PublishedLibrary library = engine::testing::publication("icons1", "Icons", version, std::move(design));
    library.manifest.components = {{.id = star_id, .name = "Star", .set = false, .version = star, .published = true},
                                   {.id = heart_id, .name = "Heart", .set = false, .version = 1, .published = true}};
    library.manifest.styles = {{.id = "S:1", .name = "Accent", .type = "paint", .version = 1, .published = true}};
    return library;
  }
  // The same, as a library file beside the design.
  fs::path icons_file(std::uint64_t version = 1, std::uint64_t star = 1) {
    const fs::path file = scratch_.path / "Icons.sketvane";
    engine::testing::write_library_file(file.string(), icons(version, star));
    return file;
  }
  // The library file "Kit" of the engine's library tests.
  fs::path kit_file() {
    const fs::path file = scratch_.path / "Kit.sketvane";
    engine::testing::write_library_file(file.string(), engine::testing::kit_publication());
    return file;
  }
  // Pastes the path into the link field; the library's name once added.
  void add_by_link(const fs::path& file) {
    type_into(wait_for("button", "Paste a team library link (a view link)"), "  " + file.string() + "  ");
  }
  void press(std::string_view role, std::string_view label) { click(wait_for(role, label).centre()); }
  // The row of the library "Icons" says what it holds, and its section in
  // the assets shows its components and style.
  void expect_icons_row_and_section() {
    const Widget row = wait_for("listItem", "Icons");
    EXPECT_EQ(json::to_string(member(row.node, "value")), R"("Version 1 · 2 components · 1 style · 0 variables")");
    press("button", "Back to assets");
    (void)wait_for("heading", "Icons");
    (void)wait_for("button", "Star");
    (void)wait_for("button", "Heart");
    (void)wait_for("listItem", "Accent");
  }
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
    expect_notice("This action isn't available in this build yet: library.publish");
    return;
  }
  expect_notice("Published version 1");
  EXPECT_TRUE(fs::exists(file));
  EXPECT_NE(status_with("Kit · published version 1"), "");
  (void)wait_for("button", "Publish changes");
}

// "libraries.publish" opens the Libraries view at its publish form, also
// when the view was scrolled down; "libraries.open" leaves it where it is.
TEST_F(LibrariesWindowTest, ThePublishCommandOpensTheViewAtItsPublishForm) {
  exec("file.new");
  for (int i = 0; i < 40; ++i) component("C" + std::to_string(i), 50.0 * i);
  exec("select.none");
  exec("libraries.open");
  const float top = wait_for("button", "Back to assets").bounds[3];
  // The first asset's tick, under the view's bar.
  const auto form_first = [&] {
    const std::optional<Widget> tick = find_in(a11y(), "button", "C0");
    return tick && tick->bounds[1] >= top - 1;
  };
  (void)wait_for("button", "C0");
  ASSERT_TRUE(form_first());
  for (int turn = 0; turn < 40 && form_first(); ++turn) {
    input(R"({"move":[120,600]},{"scroll":[0,-120]})");
    frames(3);
  }
  ASSERT_FALSE(form_first());
  exec("libraries.open");
  frames(5);
  EXPECT_FALSE(form_first());
  exec("libraries.publish");
  for (int i = 0; i < kPanelFrames && !form_first(); ++i) frames(1);
  EXPECT_TRUE(form_first());
}

constexpr std::string_view kNoLibraries =
    "No libraries yet. Add a .sketvane file that was published as a library, or paste a team library's link.";

// A pasted team-server link is asked for in the background: the view says
// so and offers Cancel, which forgets the request; the answer that comes
// after it changes nothing, and the file gets no library.
TEST_F(LibrariesWindowTest, APastedServerLinkWaitsWithCancel) {
  collab_net::testing::FakeTeamServer server;
  server.put_library("lib1", 1, engine::testing::library_pack(icons()));
  server.hold_answers();
  exec("file.new");
  exec("libraries.open");
  (void)wait_for("status", kNoLibraries);
  type_into(wait_for("button", "Paste a team library link (a view link)"), server.library_link());
  (void)wait_for("status", "Fetching from the server\u2026");
  // The fetch has reached the server, which holds its answer.
  for (int i = 0; i < kPanelFrames && server.waiting() == 0; ++i) frames(1);
  ASSERT_EQ(server.waiting(), 1);
  press("button", "Cancel");
  for (int i = 0; i < kPanelFrames && find("status", "Fetching from the server\u2026"); ++i) frames(1);
  EXPECT_FALSE(find("status", "Fetching from the server\u2026"));
  EXPECT_FALSE(find("button", "Cancel"));

  // The late answer arrives and is dropped.
  server.release_answers();
  for (int i = 0; i < kPanelFrames && server.waiting() > 0; ++i) frames(1);
  frames(kPanelFrames / 4);
  EXPECT_TRUE(find("status", kNoLibraries));
  EXPECT_FALSE(find("listItem", "Icons"));
  EXPECT_EQ(json::to_string(member(exec("library.list"), "libraries")), "[]");
}

// A pasted team-server link of a library the server keeps: the library
// arrives over the library channel, its row says what it holds and its
// section shows in the assets.
TEST_F(LibrariesWindowTest, APastedServerLinksLibraryArrivesWithItsSection) {
  collab_net::testing::FakeTeamServer server;
  server.put_library("lib1", 1, engine::testing::library_pack(icons()));
  exec("file.new");
  exec("libraries.open");
  type_into(wait_for("button", "Paste a team library link (a view link)"), "  " + server.library_link() + "  ");
  expect_notice("Added the library \"Icons\"");
  expect_icons_row_and_section();
  // It went over one library connection, opened with the link's file and
  // token.
  const auto messages = server.messages();
  ASSERT_GE(messages.size(), 2u);
  const auto* hello = std::get_if<collab::ClientMessage::LibraryHello>(&messages[0].second.value);
  ASSERT_NE(hello, nullptr);
  EXPECT_EQ(hello->file, "lib1");
  EXPECT_EQ(hello->token, collab_net::testing::FakeTeamServer::kToken);
}

// With a second file published as a library: its
// path pasted into the link field adds it, its row says what it holds, its
// section shows in the assets, and remove takes it out again.
TEST_F(LibrariesWindowTest, ALibraryAddedByItsPathShowsItsSection) {
  const fs::path icons = icons_file();
  exec("file.new");
  exec("libraries.open");
  add_by_link(icons);
  expect_notice("Added the library \"Icons\"");
  expect_icons_row_and_section();

  press("button", "Libraries");
  press("button", "Remove library from this file");
  (void)wait_for("status", kNoLibraries);
  EXPECT_FALSE(find("listItem", "Icons"));
}

// The library's tiles and styles used as this file's own: a click places
// at the view's centre, a drop on a frame goes inside, Alt over the
// instance swaps it, a style row applies to the selection.
TEST_F(LibrariesWindowTest, ALibrarysTilesAndStylesPlaceDropSwapAndApply) {
  const fs::path icons = icons_file();
  exec("file.new");
  const std::uint64_t card = std::stoull(make("frame", 400, 0, 200, 200));
  const std::uint64_t swatch = std::stoull(make("rectangle", 700, 0, 40, 40));
  exec("select.none");
  exec("view.set", R"({"cx":100,"cy":100,"zoom":1})");
  exec("libraries.open");
  add_by_link(icons);
  expect_notice("Added the library \"Icons\"");
  press("button", "Back to assets");

  const std::uint64_t page = 1;
  const std::uint64_t before = undo_depth();
  press("button", "Star");
  std::vector<std::uint64_t> placed = instances_in(page);
  ASSERT_EQ(placed.size(), 1u) << json::to_string(node(page));
  const json::Value star = node(placed[0]);
  EXPECT_DOUBLE_EQ(number(member(star, "x")) + number(member(star, "width")) / 2, 100);
  EXPECT_DOUBLE_EQ(number(member(star, "y")) + number(member(star, "height")) / 2, 100);
  EXPECT_EQ(undo_depth(), before + 1);

  const auto [fx, fy] = page_on_screen(editor(), 500, 100);
  drag(wait_for("button", "Star").centre(), {fx, fy});
  std::vector<std::uint64_t> inside = instances_in(card);
  ASSERT_EQ(inside.size(), 1u) << json::to_string(node(card));
  drag(wait_for("button", "Heart").centre(), {fx, fy}, R"(,"alt":true)");
  inside = instances_in(card);
  ASSERT_EQ(inside.size(), 1u) << json::to_string(node(card));
  EXPECT_EQ(json::to_string(member(node(inside[0]), "mainComponentName")), R"("Heart")");

  exec("select.set", R"({"ids":[)" + std::to_string(swatch) + "]}");
  frames(2);
  const std::uint64_t styled = undo_depth();
  press("listItem", "Accent");
  EXPECT_EQ(undo_depth(), styled + 1);
  // A linked copy of the style, with its green.
  const json::Value styled_node = node(swatch);
  EXPECT_TRUE(member(member(styled_node, "styles"), "fill").is_string()) << json::to_string(styled_node);
  EXPECT_NE(json::to_string(member(styled_node, "fills")).find("#14AE5C"), std::string::npos)
      << json::to_string(styled_node);
}

// Ctrl+C on an instance in the library's own tab and Ctrl+V in a tab that
// uses the library, as keys: the pasted layer shows the file's linked copy
// of the library's component.
TEST_F(LibrariesWindowTest, AnInstanceCopiedInTheLibraryPastesLinkedIntoAFileThatUsesIt) {
  const fs::path kit = scratch_.path / "Kit.sketvane";
  engine::testing::write_library_file(kit.string(), engine::testing::kit_design(), engine::testing::kit_publication());
  exec("file.new");
  exec("library.add", R"({"path":")" + kit.string() + R"("})");
  exec("file.open", R"({"path":")" + kit.string() + R"("})");
  const std::string instance = std::to_string(
      member(exec("instance.create", R"({"component":2,"parent":1,"x":0,"y":100})"), "id").as_u64());
  exec("select.set", R"({"ids":[)" + instance + "]}");
  input(R"({"move":[900,600]},{"key":"C","ctrl":true})");
  frames(2);
  exec("doc.switch", R"({"index":0})");
  frames(2);
  input(R"({"key":"V","ctrl":true})");
  std::vector<std::uint64_t> pasted;
  for (int i = 0; i < kPanelFrames && pasted.empty(); ++i) {
    frames(1);
    pasted = instances_in(1);
  }
  ASSERT_EQ(pasted.size(), 1u) << json::to_string(node(1));
  const json::Value layer = node(pasted[0]);
  EXPECT_EQ(json::to_string(member(layer, "mainComponentName")), R"("Button")");
  const json::Value libraries = exec("library.list");
  ASSERT_EQ(member(libraries, "libraries").as_array().size(), 1u) << json::to_string(libraries);
  // The main component is Kit's copy, which this file can't edit.
  EXPECT_EQ(editor().error("engine.execute",
                           R"({"command":"component.goToMain","params":{"ids":[)" + std::to_string(pasted[0]) + "]}}"),
            "command `component.goToMain` is not available right now: the main component is in the library \"Kit\": "
            "open that file to edit it");
  EXPECT_NE(editor().error("engine.execute", R"({"command":"node.set","params":{"ids":[)" +
                                                  json::to_string(member(layer, "mainComponent")) +
                                                  R"(],"props":{"name":"Mine"}}})")
                .find("library components, styles and variables can't be edited in this file"),
            std::string::npos);
}

class LibrariesScreenshotTest : public LibrariesWindowTest, public ::testing::WithParamInterface<const char*> {};

// The Libraries view with two libraries, one pasted and one picked with
// Add library file…; each row has its swap button.
TEST_P(LibrariesScreenshotTest, TheLibrariesViewWithTwoLibraries) {
  start_with_dialogs();
  const fs::path icons = icons_file();
  const fs::path kit = kit_file();
  editor().result("ui.set", std::string(R"({"theme":")") + GetParam() + "\"}");
  exec("file.new");
  (void)component("Chip", 0);
  exec("select.none");
  exec("libraries.open");
  add_by_link(icons);
  expect_notice("Added the library \"Icons\"");
  answer_dialog("open", kit);
  press("button", "Add library file…");
  expect_notice("Added the library \"Kit\"");
  const auto swaps = [&] {
    return find_all("button", "Swap library: use another library's assets of the same names").size();
  };
  for (int i = 0; i < kPanelFrames && swaps() < 2; ++i) frames(1);
  EXPECT_EQ(swaps(), 2u);
  input(R"({"move":[900,600]})");
  expect_reference(std::string("libraries_view_two_") + GetParam(), 420);
}

// The Assets view with a library's section, its tiles' pictures and the
// banner of its newer version.
TEST_P(LibrariesScreenshotTest, TheAssetsViewWithALibraryAndItsUpdate) {
  const fs::path icons = icons_file();
  editor().result("ui.set", std::string(R"({"theme":")") + GetParam() + "\"}");
  exec("file.new");
  const std::string chip = make("component", 0, 0, 60, 60, R"(,"name":"Chip")");
  exec("fill.set", R"({"ids":[)" + chip + R"(],"color":"#9747FF"})");
  exec("select.none");
  exec("libraries.open");
  add_by_link(icons);
  expect_notice("Added the library \"Icons\"");
  press("button", "Back to assets");
  press("button", "Star");
  exec("select.none");
  // A newer version of Icons: Star changed.
  (void)icons_file(2, 2);
  (void)wait_for("button", "Update");
  for (int i = 0; i < kSceneFrames && !(shows_picture("Chip") && shows_picture("Star") && shows_picture("Heart"));
       ++i)
    frames(1);
  input(R"({"move":[900,600]})");
  expect_reference(std::string("assets_library_update_") + GetParam(), 420);
  // Taken in, the newer Star leaves nothing to update.
  press("button", "Update");
  expect_notice("Updated 1 component and 0 styles");
  for (int i = 0; i < kPanelFrames && find("button", "Update"); ++i) frames(1);
  EXPECT_FALSE(find("button", "Update"));
}

INSTANTIATE_TEST_SUITE_P(Themes, LibrariesScreenshotTest, ::testing::Values("light", "dark"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace sketvane::app
