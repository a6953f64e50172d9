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
#include "engine/core/dispatch.hpp"
#include "sketvane/assets_window_test_support.hpp"
#include "sketvane/real_input_test_support.hpp"

namespace sketvane::app {
namespace {

using namespace testing;

// A library file made as its author makes it: layers, a style and a
// variable made and published with the engine's own commands, here in the
// test program, then saved. Every flavour holds the same names:
//   the component "Badge" (its fill; the text "Label" and an instance of
//   "Star" inside), the components "Star" and "Heart", the component set
//   "Toggle" (State=On, State=Off), the paint style "Accent" and the
//   colour variable "Theme"/"bg";
// with `extra` also the component "Arrow" and the paint style "Muted",
// which no other flavour has.
class DesignLibrary {
 public:
  struct Colours {
    std::string badge, accent, bg;
  };
  DesignLibrary(std::string name, fs::path file, const Colours& colours, bool extra)
      : engine_(engine::testing::library_engine(doc::Document(name))), file_(std::move(file)) {
    badge = made("node.create", R"({"type":"component","name":"Badge","x":0,"y":0,"width":160,"height":48})");
    fill(badge, colours.badge);
    label = made("node.create", R"({"type":"text","name":"Label","text":"Label","x":12,"y":12,"width":80,)"
                                R"("height":24,"parent":)" + badge + "}");
    star = made("node.create", R"({"type":"component","name":"Star","x":200,"y":0,"width":24,"height":24})");
    fill(star, "#F24822");
    heart = made("node.create", R"({"type":"component","name":"Heart","x":260,"y":0,"width":24,"height":24})");
    fill(heart, "#0D99FF");
    (void)made("instance.create", R"({"component":)" + star + R"(,"parent":)" + badge + R"(,"x":124,"y":12})");
    const std::string on =
        made("node.create", R"({"type":"component","name":"State=On","x":320,"y":0,"width":40,"height":24})");
    const std::string off =
        made("node.create", R"({"type":"component","name":"State=Off","x":380,"y":0,"width":40,"height":24})");
    fill(off, "#B3B3B3");
    toggle = made("component.combineVariants", R"({"ids":[)" + on + "," + off + "]}");
    run("node.set", R"({"ids":[)" + toggle + R"(],"props":{"name":"Toggle"}})");
    swatch_ = made("node.create", R"({"type":"rectangle","name":"Swatch","x":0,"y":100,"width":20,"height":20})");
    fill(swatch_, colours.accent);
    run("style.create", R"({"type":"paint","name":"Accent","from":)" + swatch_ + "}");
    run("variable.createCollection", R"({"name":"Theme","modes":["Light"]})");
    run("variable.create", R"({"collection":"Theme","name":"bg","type":"color","value":")" + colours.bg + "\"}");
    if (extra) {
      (void)made("node.create", R"({"type":"component","name":"Arrow","x":440,"y":0,"width":24,"height":24})");
      const std::string muted =
          made("node.create", R"({"type":"rectangle","name":"Grey","x":40,"y":100,"width":20,"height":20})");
      fill(muted, "#757575");
      run("style.create", R"({"type":"paint","name":"Muted","from":)" + muted + "}");
    }
    publish();
  }

  // The next version: Badge, Accent and bg in new colours.
  void change(const Colours& colours) {
    fill(badge, colours.badge);
    fill(swatch_, colours.accent);
    run("style.update", R"({"style":"Accent","from":)" + swatch_ + "}");
    run("variable.set", R"({"variable":"bg","value":")" + colours.bg + "\"}");
    publish();
  }
  // The next version: a new colour variable in "Theme".
  void add_theme_variable(const std::string& name, const std::string& colour) {
    run("variable.create", R"({"collection":"Theme","name":")" + name + R"(","type":"color","value":")" + colour + "\"}");
    publish();
  }
  const fs::path& file() const { return file_; }

  std::string badge, label, star, heart, toggle;

 private:
  json::Value run(std::string_view id, const std::string& params) {
    const auto args = json::parse(params);
    EXPECT_TRUE(args.has_value()) << params;
    auto result = engine::execute_command(engine_, id, args ? *args : json::Value());
    EXPECT_TRUE(result.has_value()) << id << " " << params << ": " << (result ? "" : result.error().to_string());
    return result ? *result : json::Value();
  }
  std::string made(std::string_view id, const std::string& params) {
    const json::Value result = run(id, params);
    const json::Value made = result.is_object() ? member(result, "id") : json::Value();
    EXPECT_EQ(made.kind(), json::Kind::U64) << id << " " << params << ": " << json::to_string(result);
    return made.kind() == json::Kind::U64 ? std::to_string(made.as_u64()) : "0";
  }
  void fill(const std::string& id, const std::string& colour) {
    run("fill.set", R"({"ids":[)" + id + R"(],"color":")" + colour + "\"}");
  }
  void publish() {
    run("library.publish", "{}");
    const doc::Document& design = *engine_.active_tab()->document;
    ASSERT_TRUE(design.published_library);
    engine::testing::write_library_file(file_.string(), design, *design.published_library);
  }

  engine::Engine engine_;
  fs::path file_;
  std::string swatch_;
};

const DesignLibrary::Colours kIconsColours{"#9747FF", "#14AE5C", "#FFFFFF"};
const DesignLibrary::Colours kKitColours{"#0D99FF", "#FFCD29", "#1E1E1E"};

class LibrariesWindowTest : public AssetsPanelTest {
 protected:
  // The library files "Icons" (with the assets no other has when `extra`)
  // and "Kit" beside the design, made as their author makes them.
  DesignLibrary icons_design(bool extra = false) {
    return DesignLibrary("Icons", scratch_.path / "Icons.sketvane", kIconsColours, extra);
  }
  DesignLibrary kit_design() { return DesignLibrary("Kit", scratch_.path / "Kit.sketvane", kKitColours, false); }
  void add_library(const fs::path& file) { exec("library.add", R"({"path":")" + file.string() + R"("})"); }
  // A new file that uses the libraries.
  void new_file_using(std::initializer_list<const DesignLibrary*> libraries) {
    exec("file.new");
    for (const DesignLibrary* library : libraries) add_library(library->file());
  }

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
    design.styles.mut().push_back(accent);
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
// each show what they say; the back button returns to the assets. A file
// kept on this machine is told how its library reaches a team.
TEST_F(LibrariesWindowTest, TheViewOpensByCommandButtonAndSetting) {
  exec("file.new");
  component("Button", 0);
  exec("select.none");
  EXPECT_EQ(left_tab(), "File");

  exec("libraries.open");
  (void)wait_for("button", "Back to assets");
  EXPECT_EQ(left_tab(), "Assets");
  EXPECT_NE(status_with(" · not published"), "");
  EXPECT_EQ(status_with("share this library with your team"),
            "To share this library with your team, publish the file to a server (Share \u25B8 Publish to "
            "server\u2026), then publish the library there.");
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

// A library named in Arabic: its row in the libraries view shows the name
// in reading order, shaped, compared with the reference picture of the
// row's first line.
TEST_F(LibrariesWindowTest, ARightToLeftLibraryNameReadsFromTheRight) {
  const std::string name = "\u0645\u0643\u062a\u0628\u0629 \u0627\u0644\u0623\u064a\u0642\u0648\u0646\u0627\u062a";
  doc::Document design(name);
  const doc::NodeId badge =
      doc::insert_new_node(design, 1, doc::NodeKind::of_type(doc::NodeType::Component), "Badge", 0, 0, 40, 40).value();
  doc::PublishedLibrary library = engine::testing::publication("arabic1", name, 1, std::move(design));
  library.manifest.components = {{.id = badge, .name = "Badge", .set = false, .version = 1, .published = true}};
  const fs::path file = scratch_.path / "Arabic.sketvane";
  engine::testing::write_library_file(file.string(), library);
  exec("file.new");
  exec("libraries.open");
  add_by_link(file);
  const Widget row = wait_for("listItem", name);
  // The name's line, left of the row's buttons.
  expect_reference("libraries_right_to_left_name",
                   Box{{row.bounds[0], row.bounds[1], row.bounds[2] - 72, row.bounds[1] + 20}});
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

// The library paths that a hand drives: the row's swap button and its
// menu, "Update" in the Assets view, remove, and typing into an instance
// on the canvas, all as real pointer and key input; the document is read
// back through the control protocol.
class LibrariesByHandTest : public LibrariesWindowTest {
 protected:
  void SetUp() override {
    LibrariesWindowTest::SetUp();
    if (HasFatalFailure() || IsSkipped()) return;
    hand_ = std::make_unique<RealInput>(xvfb_.display(), editor_->pid());
    ASSERT_TRUE(hand_->problem().empty()) << hand_->problem();
  }
  RealInput& hand() { return *hand_; }

  // The widget once it shows at one place for a few frames running: a
  // popup fits itself into the window over its first frames, and a hand
  // aims at what stays put.
  Widget steady(std::string_view role, std::string_view label, std::size_t n = 0) {
    std::optional<Widget> last;
    for (int i = 0, same = 0; i < kPanelFrames && same < 4; ++i) {
      const std::optional<Widget> now = find_in(a11y(), role, label, n);
      same = last && now && last->bounds == now->bounds ? same + 1 : 0;
      last = now;
    }
    return last ? *last : wait_for(role, label, n);
  }
  void click_by_hand(std::string_view role, std::string_view label) { hand().click(steady(role, label).centre()); }
  // Waits, a frame per question, until `holds()`.
  template <class Condition>
  bool eventually(Condition holds) {
    for (int i = 0; i < kPanelFrames && !holds(); ++i) frames(1);
    return holds();
  }

  // A button of the library's row in the Libraries view.
  Widget row_button(std::string_view library, std::string_view label) {
    const Widget row = steady("listItem", library);
    for (const Box& b : find_all("button", label))
      if (b.cy() > row.bounds[1] && b.cy() < row.bounds[3]) return Widget{b.b, json::Value()};
    ADD_FAILURE() << "no " << label << " in the row of " << library << ": " << json::to_string(a11y());
    return {};
  }
  // Opens the row's swap menu and chooses the other library, by hand.
  void swap_by_hand(std::string_view from, std::string_view to) {
    hand().click(row_button(from, "Swap library: use another library's assets of the same names").centre());
    click_by_hand("menuItem", "Swap to " + std::string(to));
  }

  std::string placed(std::string_view library, std::string_view component, double x, double y) {
    const json::Value made = exec("library.place", R"({"library":")" + std::string(library) + R"(","component":")" +
                                                       std::string(component) + R"(","x":)" + std::to_string(x) +
                                                       R"(,"y":)" + std::to_string(y) + "}");
    EXPECT_EQ(member(made, "id").kind(), json::Kind::U64) << json::to_string(made);
    return member(made, "id").kind() == json::Kind::U64 ? std::to_string(member(made, "id").as_u64()) : "0";
  }
  json::Value node(const std::string& id) { return AssetsPanelTest::node(std::stoull(id)); }
  // The child of the layer with the name.
  std::string child_named(const std::string& id, std::string_view name) {
    for (std::uint64_t c : children(std::stoull(id)))
      if (member(AssetsPanelTest::node(c), "name").if_string() == std::optional<std::string_view>(name))
        return std::to_string(c);
    ADD_FAILURE() << "no " << name << " in " << json::to_string(node(id));
    return "0";
  }
  std::string text_of(const json::Value& v, std::string_view key) { return json::to_string(member(v, key)); }

  std::unique_ptr<RealInput> hand_;
};

// What the swap must keep of a badge instance and a toggle instance, and
// what the style on a rectangle shows, as one text to compare.
struct Kept {
  std::string badge_fills, label, nested_main, toggle_main, swatch_fills;
  friend bool operator==(const Kept&, const Kept&) = default;
  friend std::ostream& operator<<(std::ostream& o, const Kept& k) {
    return o << k.badge_fills << " | " << k.label << " | " << k.nested_main << " | " << k.toggle_main << " | "
             << k.swatch_fills;
  }
};

// Swapping Icons for Kit with the row's swap button: every instance shows
// Kit's copy and keeps its overrides (a text, a fill, a variant chosen, a
// nested instance swapped), the style links to Kit's, and Icons, no longer
// used, leaves the list; one undo brings it all back. With something that
// only Icons has in use, the notice names it and Icons stays.
TEST_F(LibrariesByHandTest, SwappingALibraryKeepsOverridesAndNamesWhatHadNoMatch) {
  const DesignLibrary icons = icons_design(true);
  const DesignLibrary kit = kit_design();
  new_file_using({&icons, &kit});
  const std::string badge = placed("Icons", "Badge", 0, 0);
  const std::string toggle = placed("Icons", "Toggle", 0, 200);
  const std::string label = child_named(badge, "Label");
  const std::string nested = child_named(badge, "Star");
  exec("text.set", R"({"id":)" + label + R"(,"characters":"Buy now"})");
  exec("fill.set", R"({"ids":[)" + badge + R"(],"color":"#123456"})");
  exec("instance.setProperties", R"({"ids":[)" + toggle + R"(],"properties":{"State":"Off"}})");
  const json::Value heart = exec("library.import", R"({"library":"Icons","component":"Heart"})");
  exec("instance.swap", R"({"ids":[)" + nested + R"(],"component":)" + json::to_string(member(heart, "component")) +
                            "}");
  const std::string swatch = make("rectangle", 300, 0, 40, 40);
  exec("library.applyStyle", R"({"library":"Icons","style":"Accent","ids":[)" + swatch + "]}");
  exec("select.none");

  const auto kept = [&] {
    return Kept{.badge_fills = text_of(node(badge), "fills"),
                .label = text_of(node(child_named(badge, "Label")), "characters"),
                .nested_main = text_of(node(child_named(badge, "Heart")), "mainComponentName"),
                .toggle_main = text_of(node(toggle), "mainComponentName"),
                .swatch_fills = text_of(node(swatch), "fills")};
  };
  const auto main_fills = [&](const std::string& id) {
    return text_of(AssetsPanelTest::node(member(node(id), "mainComponent").as_u64()), "fills");
  };
  const Kept before = kept();
  EXPECT_NE(before.badge_fills.find("#123456"), std::string::npos) << before;
  EXPECT_EQ(before.label, R"("Buy now")");
  EXPECT_EQ(before.nested_main, R"("Heart")");
  EXPECT_EQ(before.toggle_main, R"("State=Off")");
  EXPECT_NE(before.swatch_fills.find("#14AE5C"), std::string::npos) << before;
  const std::string badge_main = text_of(node(badge), "mainComponent");
  const std::string toggle_main = text_of(node(toggle), "mainComponent");
  const std::string nested_before = text_of(node(child_named(badge, "Heart")), "mainComponent");
  const std::string style = text_of(member(node(swatch), "styles"), "fill");
  EXPECT_NE(main_fills(badge).find("#9747FF"), std::string::npos) << main_fills(badge);

  exec("libraries.open");
  const std::uint64_t depth = undo_depth();
  swap_by_hand("Icons", "Kit");
  expect_notice("Swapped 4 assets");
  ASSERT_TRUE(eventually([&] { return !find("listItem", "Icons"); })) << "Icons, no longer used, leaves the list";
  EXPECT_TRUE(find("listItem", "Kit"));
  EXPECT_EQ(undo_depth(), depth + 1);

  // Kit's copies, with every override kept.
  EXPECT_NE(text_of(node(badge), "mainComponent"), badge_main);
  EXPECT_NE(main_fills(badge).find("#0D99FF"), std::string::npos) << main_fills(badge);
  EXPECT_NE(text_of(node(toggle), "mainComponent"), toggle_main);
  EXPECT_NE(text_of(node(child_named(badge, "Heart")), "mainComponent"), nested_before) << "Kit's Heart";
  const Kept after = kept();
  EXPECT_EQ(after, (Kept{before.badge_fills, before.label, before.nested_main, before.toggle_main,
                         after.swatch_fills}));
  // The style links to Kit's Accent and shows its colour.
  EXPECT_NE(text_of(member(node(swatch), "styles"), "fill"), style);
  EXPECT_NE(after.swatch_fills.find("#FFCD29"), std::string::npos) << after;
  const json::Value libraries = member(exec("library.list"), "libraries");
  ASSERT_EQ(libraries.as_array().size(), 1u) << json::to_string(libraries);
  EXPECT_EQ(text_of(libraries.as_array()[0], "name"), R"("Kit")");

  // One undo step back: Icons' copies, the list as it was.
  exec("edit.undo");
  EXPECT_EQ(kept(), before);
  EXPECT_EQ(text_of(node(badge), "mainComponent"), badge_main);
  EXPECT_EQ(text_of(node(toggle), "mainComponent"), toggle_main);
  EXPECT_EQ(text_of(member(node(swatch), "styles"), "fill"), style);
  EXPECT_TRUE(eventually([&] { return find("listItem", "Icons").has_value(); }));

  // Arrow and Muted have no match in Kit: they stay with Icons, which
  // stays in the list, and the notice names them.
  const std::string arrow = placed("Icons", "Arrow", 400, 0);
  exec("library.applyStyle", R"({"library":"Icons","style":"Muted","ids":[)" + swatch + "]}");
  exec("select.none");
  const std::string arrow_main = text_of(node(arrow), "mainComponent");
  swap_by_hand("Icons", "Kit");
  expect_notice("Swapped 3 assets; 2 had no match and still use the old library: component Arrow, style Muted");
  EXPECT_EQ(text_of(node(arrow), "mainComponent"), arrow_main);
  EXPECT_NE(text_of(node(badge), "mainComponent"), badge_main);
  frames(kPanelFrames / 10);
  EXPECT_TRUE(find("listItem", "Icons")) << "Icons is still used";
  EXPECT_TRUE(find("listItem", "Kit"));
}

// An instance of a library component with a label typed into it on the
// canvas, by hand; the library's next version changes the component's
// fill and the style. "Update" takes it in: the instance shows the new
// fill with the typed label, the style's layer its new colour, and nothing
// is left to update.
TEST_F(LibrariesByHandTest, UpdateKeepsALabelTypedIntoAnInstance) {
  DesignLibrary icons = icons_design();
  new_file_using({&icons});
  exec("view.set", R"({"cx":200,"cy":150,"zoom":2})");
  const std::string badge = placed("Icons", "Badge", 200, 150);
  const std::string swatch = make("rectangle", 0, 0, 40, 40);
  exec("library.applyStyle", R"({"library":"Icons","style":"Accent","ids":[)" + swatch + "]}");
  exec("select.none");
  const std::string label = child_named(badge, "Label");
  const auto [x, y, w, h] = box(label);
  const std::array<double, 4> at_badge = box(badge);
  const std::array<float, 2> into_label = on_screen(at_badge[0] + x + w / 2, at_badge[1] + y + h / 2);
  open_assets();

  // Into the instance, then into its text; Ctrl+A, the new label, Escape.
  hand().double_click(into_label);
  ASSERT_TRUE(eventually([&] { return selection() == "[" + label + "]"; })) << selection();
  hand().double_click(into_label);
  frames(3);
  hand().key("a", Held{.ctrl = true});
  hand().type("Sign up");
  ASSERT_TRUE(eventually([&] { return text_of(node(label), "characters") == R"("Sign up")"; }))
      << text_of(node(label), "characters");
  hand().key("Escape");
  frames(3);

  icons.change({"#FF24BD", "#F24822", "#000000"});
  click_by_hand("button", "Update");
  expect_notice("Updated 1 component and 1 style");
  ASSERT_TRUE(eventually([&] { return !find("button", "Update"); })) << "the banner goes";
  EXPECT_NE(text_of(node(badge), "fills").find("#FF24BD"), std::string::npos) << text_of(node(badge), "fills");
  EXPECT_EQ(text_of(node(child_named(badge, "Label")), "characters"), R"("Sign up")");
  EXPECT_NE(text_of(node(swatch), "fills").find("#F24822"), std::string::npos) << text_of(node(swatch), "fills");
  EXPECT_EQ(text_of(exec("library.updates"), "count"), "0");
}

// A file that extends the library's "Theme" sees the variable the library
// adds to it as an update: the Assets view shows its banner, as the engine
// counts it.
TEST_F(LibrariesByHandTest, ANewVariableOfAnExtendedCollectionIsAnUpdate) {
  DesignLibrary icons = icons_design();
  new_file_using({&icons});
  exec("library.extendCollection", R"({"library":"Icons","collection":"Theme"})");
  open_assets();
  (void)steady("heading", "Icons");
  EXPECT_FALSE(find("button", "Update")) << "nothing to update yet";

  icons.add_theme_variable("fg", "#000000");
  EXPECT_TRUE(eventually([&] { return find("button", "Update").has_value(); })) << "no banner: " << json::to_string(a11y());
  EXPECT_EQ(text_of(exec("library.updates"), "count"), "1");
}

// Removing a library the file still uses, by hand: its copies stay, the
// layers show what they showed, and its row goes.
TEST_F(LibrariesByHandTest, RemovingAUsedLibraryKeepsItsCopies) {
  const DesignLibrary icons = icons_design();
  const DesignLibrary kit = kit_design();
  new_file_using({&icons, &kit});
  const std::string badge = placed("Icons", "Badge", 0, 0);
  const std::string swatch = make("rectangle", 300, 0, 40, 40);
  exec("library.applyStyle", R"({"library":"Icons","style":"Accent","ids":[)" + swatch + "]}");
  exec("select.none");
  const auto layers = [&] {
    std::string out = json::to_string(node(badge)) + json::to_string(node(swatch));
    for (std::uint64_t c : children(std::stoull(badge))) out += json::to_string(AssetsPanelTest::node(c));
    return out;
  };
  const std::string before = layers();
  exec("libraries.open");
  hand().click(row_button("Icons", "Remove library from this file").centre());
  ASSERT_TRUE(eventually([&] { return !find("listItem", "Icons"); })) << "the row goes";
  EXPECT_TRUE(find("listItem", "Kit"));
  EXPECT_EQ(layers(), before);
  EXPECT_EQ(text_of(exec("library.list"), "libraries").find("Icons"), std::string::npos);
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

// The swap menu of a row open over two libraries.
TEST_P(LibrariesScreenshotTest, TheSwapMenuOverTwoLibraries) {
  const DesignLibrary icons = icons_design();
  const DesignLibrary kit = kit_design();
  editor().result("ui.set", std::string(R"({"theme":")") + GetParam() + "\"}");
  new_file_using({&icons, &kit});
  exec("libraries.open");
  press("button", "Swap library: use another library's assets of the same names");
  (void)wait_for("menuItem", "Swap to Kit");
  input(R"({"move":[900,600]})");
  expect_reference(std::string("libraries_swap_menu_") + GetParam(), 420);
}

// The Assets view after a swap: Kit's section, Icons gone.
TEST_P(LibrariesScreenshotTest, TheAssetsViewAfterASwap) {
  const DesignLibrary icons = icons_design();
  const DesignLibrary kit = kit_design();
  editor().result("ui.set", std::string(R"({"theme":")") + GetParam() + "\"}");
  new_file_using({&icons, &kit});
  exec("library.place", R"({"library":"Icons","component":"Badge","x":0,"y":0})");
  exec("select.none");
  exec("libraries.open");
  press("button", "Swap library: use another library's assets of the same names");
  press("menuItem", "Swap to Kit");
  expect_notice("Swapped 1 asset");
  for (int i = 0; i < kPanelFrames && find("listItem", "Icons"); ++i) frames(1);
  ASSERT_FALSE(find("listItem", "Icons"));
  press("button", "Back to assets");
  (void)wait_for("heading", "Kit");
  for (int i = 0; i < kSceneFrames && !(shows_picture("Badge") && shows_picture("Star") && shows_picture("Heart"));
       ++i)
    frames(1);
  input(R"({"move":[900,600]})");
  expect_reference(std::string("assets_after_swap_") + GetParam(), 420);
}

INSTANTIATE_TEST_SUITE_P(Themes, LibrariesScreenshotTest, ::testing::Values("light", "dark"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace sketvane::app
