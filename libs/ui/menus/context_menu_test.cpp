/*
 * Checks the canvas context menu on two levels. The row lists, the section row and the layer
 * lookup are called directly on documents built with engine commands; the whole menu is then drawn
 * in headless ImGui frames and clicked by position. Those clicks rely on `MenuRun::row` matching
 * the real row layout, and on a view in which page = screen / 2 − (100, 75). `MenuRun` records
 * actions and commands in separate lists, so a test can tell which of the two host routes a row
 * took.
 */
#include "ui/menus/context_menu.hpp"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "base/json/writer.hpp"
#include "engine/core/default_document.hpp"
#include "engine/core/dispatch.hpp"
#include "ui/canvas/view_state.hpp"
#include "ui/menus/menu_actions.hpp"
#include "ui/menus/menu_rows.hpp"
#include "ui/toolbar/headless_ui_test_support.hpp"

namespace sketvane::ui {
namespace {

namespace json = base::json;
using testing::ToolkitFrames;

// The result may outlive `rows`: the views point at the string literals of the tables, not into
// the vector, so passing a temporary list is fine.
std::vector<std::string_view> labels(const std::vector<ContextRow>& rows) {
  std::vector<std::string_view> out;
  for (const ContextRow& r : rows) out.push_back(r.label);
  return out;
}

TEST(CanvasContextMenu, RowListsFollowSelectionSectionAndGuide) {
  const std::vector<std::string_view> nothing = {"Paste here", "-",           "Select all", "-",
                                                 "Show/Hide UI", "Zoom to fit", "Rulers",     "Pixel grid"};
  EXPECT_EQ(labels(context_menu_rows(false, std::nullopt, false)), nothing);
  std::vector<std::string_view> guide = {"Remove guide", "-"};
  // The guide rows stand in front of the unchanged list, which makes 10 rows out of 8.
  guide.insert(guide.end(), nothing.begin(), nothing.end());
  EXPECT_EQ(labels(context_menu_rows(false, std::nullopt, true)), guide);

  const std::vector<ContextRow> selected = context_menu_rows(true, std::nullopt, true);  // a guide needs no selection
  ASSERT_EQ(selected.size(), 32u);
  EXPECT_EQ(selected.front(), (ContextRow{"Copy", "edit.copy"}));
  EXPECT_EQ(selected.back(), (ContextRow{"Delete", "edit.delete"}));

  const ContextRow hide{"Hide section contents", "section.toggleContents"};
  const std::vector<ContextRow> with_section = context_menu_rows(true, hide, false);
  ASSERT_EQ(with_section.size(), 33u);
  const auto lock = std::find(with_section.begin(), with_section.end(), ContextRow{"Lock/Unlock", "object.toggleLock"});
  ASSERT_NE(lock, with_section.end());
  // Reading one past "Lock/Unlock" stays inside the list, because "Delete" is checked above to
  // close the selection's rows.
  EXPECT_EQ(*(lock + 1), hide);
  // With nothing selected there is no section row to show.
  EXPECT_EQ(labels(context_menu_rows(false, hide, false)), nothing);
}

// A document with two sections around a rectangle each, and a rectangle
// nested twelve groups deep.
struct Canvas {
  engine::Engine engine = engine::Engine::from_document(engine::default_document("Plan"));

  // Runs an engine command that is expected to work. A failure is recorded with the command's id
  // and error, and the test goes on with a null value, so later checks may fail as a consequence.
  json::Value run(std::string_view id, json::Object args) {
    auto r = engine::execute_command(engine, id, json::Value(std::move(args)));
    EXPECT_TRUE(r) << id << ": " << (r ? "" : r.error().to_string());
    return r ? *r : json::Value();
  }
  // Relies on the command before it leaving its result selected; `at(0)` throws when nothing is
  // selected.
  doc::NodeId selected() { return engine::current_selection(engine).at(0); }
  doc::NodeId rectangle(int x, int y) {
    run("shape.rectangle", {{"x", json::Value(x)}, {"y", json::Value(y)}, {"width", json::Value(40)},
                            {"height", json::Value(40)}});
    return selected();
  }
  // The wrap command gets no ids and acts on the rectangle that was just made and is still
  // selected. The id returned is the section's, not the rectangle's.
  doc::NodeId section_around(int x, int y) {
    rectangle(x, y);
    run("object.wrapInSection", {});
    return selected();
  }
  void hide_contents(doc::NodeId section, bool hidden) {
    run("node.set", {{"ids", json::Value(json::Array{json::Value(section)})},
                     {"sectionContentsHidden", json::Value(hidden)}});
  }
  // Needs an open tab, so it must not be called once the tabs have been cleared.
  const doc::Document& document() const { return *engine.active_tab()->document; }
};

TEST(CanvasContextMenu, SectionRowReadsWhetherAnySectionShowsItsContents) {
  Canvas c;
  const doc::NodeId a = c.section_around(0, 0);
  const doc::NodeId b = c.section_around(400, 0);
  const doc::NodeId plain = c.rectangle(800, 0);
  // One section is now hidden and the other shown, which must still offer "Hide"; only after `b`
  // is hidden too does the label turn to "Show".
  c.hide_contents(a, true);
  const std::vector<doc::NodeId> both = {a, b, plain};
  ASSERT_TRUE(section_row(c.document(), both));
  EXPECT_EQ(section_row(c.document(), both)->label, "Hide section contents");
  c.hide_contents(b, true);
  EXPECT_EQ(section_row(c.document(), both)->label, "Show section contents");
  // A layer that is no section and an id that names no layer: both are skipped, so no row is left.
  const std::vector<doc::NodeId> none = {plain, 999999};
  EXPECT_EQ(section_row(c.document(), none), std::nullopt);
}

// "Ungroup" is offered for what it takes apart and "Detach instance" for
// instances; a frame is neither, and a mixed selection offers each where
// one of its layers fits.
TEST(CanvasContextMenu, UngroupAndDetachApplyOnlyToWhatTheyTakeApart) {
  Canvas c;
  const doc::NodeId rectangle = c.rectangle(0, 0);
  // The frame is put around this second rectangle, since the newest shape is the selected one. The
  // first stays outside and serves as the plain layer in the cases below.
  c.rectangle(100, 0);
  c.run("object.frameSelection", {});
  const doc::NodeId frame = c.selected();
  c.rectangle(200, 0);
  c.run("object.group", {});
  const doc::NodeId group = c.selected();
  const doc::NodeId section = c.section_around(300, 0);
  c.rectangle(400, 0);
  c.run("component.create", {});
  const doc::NodeId component = c.selected();
  const json::Value made = c.run("instance.create", {{"component", json::Value(component)}});
  // With the selection emptied, the answers below can only come from the ids passed in.
  c.run("select.set", {{"ids", json::Value(json::Array{})}});
  // This id is taken from the command's answer rather than from the selection. A missing one
  // becomes 0, and the assertion below then stops the test and prints the answer.
  const doc::NodeId instance = made.find("id") ? made.find("id")->as_u64() : 0;
  ASSERT_NE(c.document().node(instance), nullptr) << json::to_string(made);
  struct Case {
    const char* name;
    std::vector<doc::NodeId> ids;
    bool ungroup, detach;
  };
  // The mixed cases show that one fitting layer is enough, and the component case that "Detach
  // instance" wants an instance and not the component it was made from.
  const Case cases[] = {
      {"rectangle", {rectangle}, false, false},
      {"frame", {frame}, false, false},
      {"group", {group}, true, false},
      {"section", {section}, true, false},
      {"component", {component}, false, false},
      {"instance", {instance}, false, true},
      {"frame and instance", {frame, instance}, false, true},
      {"rectangle and group", {rectangle, group}, true, false},
      {"a removed layer", {999999}, false, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(context_row_applies(c.document(), k.ids, "object.ungroup"), k.ungroup);
    EXPECT_EQ(context_row_applies(c.document(), k.ids, "component.detach"), k.detach);
    // A command without a restriction applies to whatever the ids are, even to a removed layer.
    EXPECT_TRUE(context_row_applies(c.document(), k.ids, "edit.copy"));
  }
}

// The submenu lists what "select.layersAt" answers: a text layer is under
// the point on its glyphs, not anywhere in its box, unless it is selected.
TEST(CanvasContextMenu, ATextIsListedUnderThePointOnItsGlyphsUnlessSelected) {
  Canvas c;
  const json::Value made = c.run("node.create", {{"type", json::Value("text")}, {"text", json::Value("I")},
                                                 {"x", json::Value(600)}, {"y", json::Value(600)}});
  const doc::NodeId text = made.find("id")->as_u64();
  // A fixed box from x 600 to 900 around a single narrow letter leaves most of the box without a
  // glyph, so x = 752 is inside the box but far from the "I".
  c.run("node.set", {{"id", json::Value(text)}, {"textAutoResize", json::Value("none")},
                     {"width", json::Value(300)}, {"height", json::Value(40)}});
  // The text must not be selected for the first two checks, because a selected text is hit
  // anywhere in its box.
  c.run("select.none", {});
  const engine::OpenDoc& tab = *c.engine.active_tab();
  // The height 608 lies within the box's 600 to 640, so only x decides between glyph and empty
  // box. The tab is read anew on each call and so sees the later selection.
  auto listed = [&](double x) {
    const std::vector<LayerMenuEntry> rows = layers_at_point(tab, *tab.page, x, 608, 1);
    return std::any_of(rows.begin(), rows.end(), [&](const LayerMenuEntry& r) { return r.id == text; });
  };
  EXPECT_TRUE(listed(602)) << "on the glyph";
  EXPECT_FALSE(listed(752)) << "in the box, off the glyph";
  c.run("select.set", {{"ids", json::Value(json::Array{json::Value(text)})}});
  EXPECT_TRUE(listed(752)) << "a selected text keeps its box";
}

TEST(CanvasContextMenu, LayersUnderThePointAreNamedAndIndentedByDepth) {
  Canvas c;
  const doc::NodeId rect = c.rectangle(100, 100);
  // With an empty name the entry has to fall back on a word for the layer's type, which is checked
  // below as "rectangle".
  c.run("node.set", {{"ids", json::Value(json::Array{json::Value(rect)})}, {"name", json::Value("")}});
  // Each round groups the result of the one before. Twelve groups and the rectangle give 13 rows,
  // with the outermost group at depth 0 and the rectangle at depth 12.
  for (int i = 0; i < 12; ++i) c.run("object.group", {});
  const engine::OpenDoc& tab = *c.engine.active_tab();
  const std::vector<LayerMenuEntry> rows = layers_at_point(tab, *tab.page, 120, 120, 1);
  ASSERT_EQ(rows.size(), 13u);
  for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i].depth, i);
  EXPECT_EQ(rows.back().id, rect);
  EXPECT_EQ(rows.back().text, "rectangle");
  EXPECT_NE(rows.front().text, "group");  // groups carry their own names
  EXPECT_TRUE(layers_at_point(tab, *tab.page, 5000, 5000, 1).empty());
  // A page id that names nothing gives an empty list rather than a failure.
  EXPECT_TRUE(layers_at_point(tab, 424242, 120, 120, 1).empty());

  // Depths 8 and 12 both give 96 points, since the indent stops growing at level 8.
  const std::pair<std::size_t, float> indents[] = {{0, 0}, {1, 12}, {8, 96}, {12, 96}};
  for (const auto& [depth, want] : indents) EXPECT_EQ(layer_row_indent(depth), want) << depth;
}

// The context menu in a popup at the anchor, as the menu host shows it,
// over a canvas covering (0, 0)–(400, 300) with the view centred on page
// (0, 0) at zoom 2. The toolkit's screen is tall enough for the whole menu
// below every anchor used, so the popup is not moved to fit.
constexpr float kTallScreen = 1600;
// The callbacks from `host` and `draw` hold a pointer to this object, so it has to stay alive and
// in place as long as they are used.
struct MenuRun {
  Canvas canvas;
  std::vector<std::string> actions;
  std::vector<std::string> commands;
  bool close = false;
  std::array<float, 2> anchor{};
  std::vector<doc::NodeId> ids;
  // When set, a row's action also runs as the editor runs it.
  std::optional<MenuActionHost> menu_actions;

  MenuRun() {
    engine::ViewState& view = canvas.engine.active_tab()->view;
    // The view's size has to agree with the `canvas_rect` set in `host`; together they put screen
    // (0, 0) at page (−100, −75).
    view = engine::ViewState{.center_x = 0, .center_y = 0, .zoom = 2, .view_width = 400, .view_height = 300};
  }
  MenuBodyHost host() {
    MenuBodyHost h;
    h.engine = &canvas.engine;
    h.available = [](std::string_view) { return true; };
    // The id is noted before anything runs, so a test sees which row was chosen even when no
    // `menu_actions` are set or the action fails.
    h.run_action = [this](std::string_view id) {
      actions.emplace_back(id);
      if (menu_actions) run_menu_action(*menu_actions, id);
    };
    h.run_command = [this](std::string_view id, const json::Value& args) -> std::optional<json::Value> {
      commands.push_back(std::string(id) + " " + json::to_string(args));
      auto r = engine::execute_command(canvas.engine, id, args);
      return r ? std::optional<json::Value>(*r) : std::nullopt;
    };
    h.canvas_rect = {0, 0, 400, 300};
    return h;
  }
  // The host is built again in each frame, and the anchor and ids are read at that moment, so a
  // test may set them up to the first frame it draws.
  std::function<void()> draw() {
    return [this] {
      const MenuBodyHost h = host();
      (void)menu_frame("ctx_menu", anchor[0], anchor[1], kMinMenuWidth, [&] { canvas_context_menu(h, {}, anchor, ids, close); });
    };
  }
  // Clicks the row once the menu has been shown for a frame.
  void click(ToolkitFrames& frames, ImVec2 at) {
    const auto d = draw();
    frames.frame(d);
    frames.frame(d);
    frames.click(at.x, at.y, d);
  }
  // The centre of the n-th row of the menu (separators counted as 9).
  ImVec2 row(float rows, float separators = 0) const {
    // Steps over the frame's margin and over the rows and separators above, then 14 points down
    // into the wanted row. For "Select all" in the menu without a selection that is `row(1, 1)`:
    // "Paste here" and one separator come before it.
    return ImVec2(anchor[0] + 60, anchor[1] + kMenuFrameMargin + rows * kMenuRowHeight + separators * 9 + 14);
  }
};

TEST(CanvasContextMenu, PasteHereLandsOnTheAnchorOnlyWithCopiedLayers) {
  for (const bool copied : {true, false}) {
    SCOPED_TRACE(copied);
    MenuRun run;
    const doc::NodeId rect = run.canvas.rectangle(-50, -50);
    // Copying fills the engine's layer clipboard, which is what the menu looks at to choose
    // between the command with a point and the plain action.
    if (copied) run.canvas.run("edit.copy", {});
    run.ids = {rect};
    run.anchor = {500, 350};  // off the canvas: no "Select layer" row above
    ToolkitFrames frames(1200, kTallScreen);
    // Row 1 is "Paste here", because "Copy" comes first when there is a selection.
    run.click(frames, run.row(1));
    EXPECT_TRUE(run.close);
    if (copied) {
      // Page point of the anchor: (500 / 2 − 100, 350 / 2 − 75).
      EXPECT_EQ(run.commands, std::vector<std::string>{"edit.paste {\"x\":150.0,\"y\":100.0}"});
      // Guards against the paste being run by both routes for one click.
      EXPECT_TRUE(run.actions.empty());
    } else {
      EXPECT_EQ(run.actions, std::vector<std::string>{"edit.paste"});
      EXPECT_TRUE(run.commands.empty());
    }
  }
}

// The section row runs its command on the selection: the section's
// contents are hidden, and one undo shows them again.
TEST(CanvasContextMenu, SectionRowHidesTheSectionsContents) {
  MenuRun run;
  const doc::NodeId section = run.canvas.section_around(0, 0);
  run.ids = {section};
  run.anchor = {500, 350};  // off the canvas: no "Select layer" row above
  // Without these the click would only be recorded; with them the action really changes the
  // document, which the checks on the section's contents need.
  MenuActionHost& actions = run.menu_actions.emplace();
  actions.engine = &run.canvas.engine;
  actions.run_command = [&run](std::string_view id, const json::Value& args) -> std::optional<json::Value> {
    auto r = engine::execute_command(run.canvas.engine, id, args);
    EXPECT_TRUE(r) << id << ": " << (r ? "" : r.error().to_string());
    return r ? std::optional<json::Value>(*r) : std::nullopt;
  };
  const std::optional<ContextRow> hide = section_row(run.canvas.document(), run.ids);
  ASSERT_TRUE(hide);
  ASSERT_EQ(hide->label, "Hide section contents");
  // Counts what stands above the section row, so the click position follows changes to the table.
  // At present that is 19 rows and 4 separators, ending with "Lock/Unlock".
  float rows = 0, separators = 0;
  for (const ContextRow& row : context_menu_rows(true, hide, false)) {
    if (row == *hide) break;
    (row.label == "-" ? separators : rows) += 1;
  }
  ToolkitFrames frames(1200, kTallScreen);
  run.click(frames, run.row(rows, separators));
  EXPECT_EQ(run.actions, std::vector<std::string>{"section.toggleContents"});
  // Looks the section up again on each call, so no pointer to a node is kept across the click and
  // the undo.
  const auto hidden = [&] {
    return run.canvas.document().node(section)->as<doc::NodeKind::Section>()->contents_hidden;
  };
  EXPECT_TRUE(hidden());
  EXPECT_EQ(section_row(run.canvas.document(), run.ids)->label, "Show section contents");
  run.canvas.run("edit.undo", {});
  EXPECT_FALSE(hidden());
}

TEST(CanvasContextMenu, SelectLayerOffersTheLayersUnderTheClickAndSelectsOne) {
  MenuRun run;
  const doc::NodeId rect = run.canvas.rectangle(-50, -50);  // screen (100, 50)–(180, 130)
  // The comma runs the group command first and then reads the selection, which by then is the new
  // group.
  const doc::NodeId frame_like = (run.canvas.run("object.group", {}), run.canvas.selected());
  run.ids = {frame_like};
  // This is page (−40, −35), inside the rectangle that spans −50 to −10 both ways, so the "Select
  // layer" row appears and takes position 0.
  run.anchor = {120, 80};
  ToolkitFrames frames(1200, kTallScreen);
  const auto draw = run.draw();
  frames.frame(draw);
  frames.frame(draw);
  frames.hover(run.row(0).x, run.row(0).y, draw);
  WidgetMemory& memory = widget_memory(ImGui::GetCurrentContext());
  EXPECT_TRUE(select_layer_submenu(memory));
  // The submenu's place is read from ImGui's own window, so the click below does not depend on
  // which side of the row it opened.
  const ImGuiWindow* popup = ImGui::FindWindowByName("ctx_select_layer");
  ASSERT_NE(popup, nullptr);
  // The group first, then the rectangle inside it: pick the rectangle.
  frames.click(popup->Pos.x + 60, popup->Pos.y + kMenuFrameMargin + kMenuRowHeight + 14, draw);
  // Picking a layer must lead to this one command and not also to the command of a menu row.
  ASSERT_EQ(run.commands.size(), 1u);
  EXPECT_EQ(run.commands[0], "select.set {\"ids\":[" + std::to_string(rect) + "]}");
  EXPECT_EQ(engine::current_selection(run.canvas.engine), std::vector<doc::NodeId>{rect});
  EXPECT_TRUE(run.close);
}

TEST(CanvasContextMenu, NoSelectLayerRowOffTheCanvasOrWithoutADocument) {
  struct Case {
    std::array<float, 2> anchor;
    bool close_tab;
    std::string want;  // what a click on the first row does
  };
  const Case cases[] = {
      {{500, 350}, false, "edit.paste"},  // a rectangle lies under the point's page position, but off the canvas
      {{120, 80}, true, "edit.paste"},    // no open document
      {{20, 20}, false, "edit.paste"},    // empty canvas
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.anchor[0]);
    MenuRun run;
    // The anchor (500, 350) maps to page (150, 100), inside this rectangle's 150 to 190 by 75 to
    // 115. Only the test against the canvas rectangle can keep the submenu away in the first case.
    run.canvas.rectangle(150, 75);  // under (500, 350)
    run.canvas.rectangle(-50, -50);  // under (120, 80)
    if (c.close_tab) run.canvas.engine.tabs.clear();
    run.anchor = c.anchor;
    ToolkitFrames frames(1200, kTallScreen);
    // No ids are set, so "Paste here" comes first. A "Select layer" row in its place would take
    // the click and leave `actions` empty.
    run.click(frames, run.row(0));
    EXPECT_EQ(run.actions, std::vector<std::string>{c.want});
  }
}

TEST(CanvasContextMenu, SelectedGuideAddsRemoveGuideFirst) {
  MenuRun run;
  run.canvas.run("guide.add", {{"vertical", json::Value(true)}, {"offset", json::Value(10)}});
  run.canvas.run("guide.select", {{"index", json::Value(0)}});
  // This is page (−90, −65), where no layer lies, so no "Select layer" row pushes "Remove guide"
  // down from the first position.
  run.anchor = {20, 20};
  ToolkitFrames frames(1200, kTallScreen);
  run.click(frames, run.row(0));
  EXPECT_EQ(run.actions, std::vector<std::string>{"guide.remove"});
}

TEST(CanvasContextMenu, DisabledRowsAreNotChosen) {
  MenuRun run;
  run.anchor = {20, 20};
  ToolkitFrames frames(1200, kTallScreen);
  const auto draw = [&] {
    // Changes the host's answer for one command only; the other rows remain available, so an empty
    // result is due to that row and not to a menu that is switched off as a whole.
    MenuBodyHost h = run.host();
    h.available = [](std::string_view id) { return id != "select.all"; };
    (void)menu_frame("ctx_menu", run.anchor[0], run.anchor[1], kMinMenuWidth,
                     [&] { canvas_context_menu(h, {}, run.anchor, run.ids, run.close); });
  };
  // The disabled row is still drawn at its usual place, so this click does land on it.
  const ImVec2 select_all = run.row(1, 1);
  frames.frame(draw);
  frames.frame(draw);
  frames.click(select_all.x, select_all.y, draw);
  EXPECT_TRUE(run.actions.empty());
  // A click on a disabled row must leave the menu open as well as run nothing.
  EXPECT_FALSE(run.close);
}

}  // namespace
}  // namespace sketvane::ui
