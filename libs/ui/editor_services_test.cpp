/*
 * Tests the editor's service functions, which look up menu rows, gather the canvas handle targets
 * and answer inspect requests, along with the extra sessions made for further vector layers. Tests
 * that need an application build their own from a default engine and empty host hooks, so no state
 * passes between them. The inspect test has to install the services first, since the sources it
 * calls are set only by that step.
 */
#include "ui/editor_services.hpp"

#include <gtest/gtest.h>

#include "base/json/writer.hpp"
#include "ui/editor_app.hpp"
#include "ui/overlays/vector_overlay.hpp"
#include "ui/shortcuts/shortcuts_window.hpp"
#include "ui/widget_memory.hpp"

namespace sketvane::ui {
namespace {

namespace json = base::json;

// Both lookups go through the same row search, so a command's menu and label come from one row,
// and a miss empties both.
TEST(EditorServicesTest, MenuLookupsTakeTheFirstRowOfTheCommand) {
  struct Case {
    std::string_view command;
    std::optional<std::string_view> menu, label;
  };
  const Case cases[] = {
      {"file.new", "File", "New design file"},
      {"select.none", "Edit", "Select none"},
      // Separators carry no command, and unknown ids stand in no menu.
      {"", std::nullopt, std::nullopt},
      {"no.such.command", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(menu_of_command(c.command), c.menu) << c.command;
    EXPECT_EQ(menu_label_of(c.command), c.label) << c.command;
  }
}

// The shortcuts window names a row without a label of its own, and whose
// command the registry does not hold, by its menu row.
TEST(EditorServicesTest, ShortcutRowsTakeTheMenuLabel) {
  // The loop has no break, so the last entry wins if the command has several. The assertion below
  // must stop the test before the pointer is dereferenced.
  const engine::ShortcutEntry* run_last = nullptr;
  for (const engine::ShortcutEntry& entry : engine::shortcut_table()) {
    if (entry.command == "plugins.runLast") run_last = &entry;
  }
  ASSERT_TRUE(run_last);
  // menu_label_of is passed as the fallback lookup, which is how the shortcut code gets at the
  // menu table here.
  EXPECT_EQ(shortcut_english_label(*run_last, menu_label_of), "Run last plugin");
}

TEST(EditorServicesTest, HandleTargetsFollowThePickerThePanelAndTheEffectRows) {
  EditorApp app(engine::Engine{}, HostHooks{});
  WidgetMemory memory;
  // Baseline with no colour target and nothing stored in the widget memory: the expectations also
  // pin the design tab as the one a new application starts on.
  HandleTargets none = canvas_handle_targets(app, memory);
  EXPECT_FALSE(none.picker_paint);
  EXPECT_TRUE(none.design_tab);
  ASSERT_TRUE(none.effect_row_open);
  // The first argument is the node and the second the effect's index. With no stored value under
  // the key, the lookup falls back to false.
  EXPECT_FALSE(none.effect_row_open(7, 2)) << "rows start closed";

  // The key holds the effect's index but no node, so index 2 reads as open for whichever node is
  // asked about, while index 1 stays closed.
  memory.store(widget_id("fx_open", 2), true);
  app.ui.color_target = ColorTarget{ColorTarget::LayerPaint{.ids = {7}, .index = 3, .fill = false}};
  app.ui.right_tab = 1;
  // The targets are a snapshot except for effect_row_open, which holds a reference to the memory
  // and reads it at each call. The memory must therefore outlive the targets.
  const HandleTargets one = canvas_handle_targets(app, memory);
  ASSERT_TRUE(one.picker_paint);
  EXPECT_EQ(one.picker_paint->node, 7u);
  EXPECT_FALSE(one.picker_paint->fill);
  EXPECT_EQ(one.picker_paint->index, 3u);
  EXPECT_FALSE(one.design_tab);
  EXPECT_TRUE(one.effect_row_open(7, 2));
  EXPECT_FALSE(one.effect_row_open(7, 1));

  // A picker on several layers edits no one layer's handles.
  app.ui.color_target = ColorTarget{ColorTarget::LayerPaint{.ids = {7, 8}, .index = 3, .fill = false}};
  EXPECT_FALSE(canvas_handle_targets(app, memory).picker_paint);
  // Nor does a picker on anything but a layer's paint.
  app.ui.color_target = ColorTarget{ColorTarget::LayerEffect{.ids = {7}, .index = 0, .second = false}};
  EXPECT_FALSE(canvas_handle_targets(app, memory).picker_paint);
}

TEST(EditorServicesTest, InspectSourcesWriteFocusAndTool) {
  EditorApp app(engine::Engine{}, HostHooks{});
  install_editor_services(app);
  ASSERT_TRUE(app.inspect_sources.focus);
  ASSERT_TRUE(app.inspect_sources.tool);
  ASSERT_TRUE(app.inspect_sources.home_recents);
  ASSERT_TRUE(app.inspect_sources.online);
  // Before the home screen was drawn the files are listed, sorted, with
  // nothing known of them yet.
  app.engine.prefs.recent_files = {"/w/b.sketvane", "/w/A.svg"};
  app.engine.prefs.home_sort = "name";
  app.engine.prefs.home_order = "asc";
  // The recent list was given as b, then A, so the order here proves the sort by name. Names drop
  // the folder and the extension, and "exists" is null rather than false because the files have
  // not been looked up.
  EXPECT_EQ(json::to_string(app.inspect_sources.home_recents(app)),
            R"({"files":[{"exists":null,"name":"A","path":"/w/A.svg","picture":"none","selected":false},)"
            R"({"exists":null,"name":"b","path":"/w/b.sketvane","picture":"none","selected":false}],)"
            R"("order":"asc","sort":"name","view":"grid"})");
  EXPECT_EQ(json::to_string(app.inspect_sources.online(app)),
            R"({"checking":false,"confirmRemove":null,"files":[],"open":false,"problems":0,"rename":null})");
  ASSERT_TRUE(app.inspect_sources.live);
  EXPECT_EQ(json::to_string(*app.inspect_sources.live(app).find("state")), R"("off")");
  // The focus is changed after installation on purpose: the source reads the application passed to
  // it at call time, so the new values must show.
  app.ui.focus.keyboard_mode = true;
  app.ui.focus.focus_region = FocusRegion::Layers;
  EXPECT_EQ(json::to_string(app.inspect_sources.focus(app)), R"({"keyboard":true,"region":"layers"})");
  const json::Value tool = app.inspect_sources.tool(app);
  EXPECT_EQ(json::to_string(*tool.find("arcHandles")), "null");
  EXPECT_EQ(json::to_string(*tool.find("shapeHandles")), "[]");
  // With no tool feedback to draw, the overlay must equal a default one. Comparing with the
  // converted default, not literal text, keeps this valid when the overlay gains fields.
  EXPECT_EQ(json::to_string(*tool.find("overlay")), json::to_string(engine::tool_overlay_to_value({})));
  ASSERT_TRUE(app.control_services.run_menu_command);
  ASSERT_TRUE(app.control_services.not_mac);
  EXPECT_TRUE(app.control_services.guide_keys) << "canvas keys go to the engine first";
}

TEST(EditorServicesTest, FurtherVectorLayersGetASessionEach) {
  // Layer 4 is the active one, with its own vertices and handles; layers 9 and 6 are edited
  // alongside it, one by vertices and the other by segments.
  const engine::VectorEditSession session{
      .vertices = {0},
      .handles = {{0, true}},
      .others = {engine::EditedLayer{.vertices = {1, 2}, .id = 9}, engine::EditedLayer{.segments = {0}, .id = 6}},
      .id = 4,
      .tool = engine::VectorTool::Pen};
  // The result holds one session for each entry of others, in the same order, and leaves out the
  // active layer 4.
  const auto extra = extra_vector_sessions(session);
  ASSERT_EQ(extra.size(), 2u);
  EXPECT_EQ(extra[0].id, 9u);
  EXPECT_EQ(extra[0].vertices, (std::vector<std::uint64_t>{1, 2}));
  EXPECT_TRUE(extra[0].handles.empty()) << "only the active layer keeps handles";
  // The layer entry sets no tool, so Pen can only come from the session being edited.
  EXPECT_EQ(extra[0].tool, engine::VectorTool::Pen);
  EXPECT_EQ(extra[1].id, 6u);
  EXPECT_EQ(extra[1].segments, (std::vector<std::uint64_t>{0}));
  EXPECT_TRUE(extra_vector_sessions({.id = 4}).empty());
}

}  // namespace
}  // namespace sketvane::ui
