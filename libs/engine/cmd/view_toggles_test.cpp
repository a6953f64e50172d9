/*
 * Runs the view switches on the open tab of a fixture engine and compares their text answers, the
 * flags left in the tab's view and the check marks from view_toggle_state. The per-flag test
 * writes the whole view state to a JSON object before and after a command, so a change to any
 * written field shows, not just to the one expected. Engines without a tab show which check comes
 * first and that no check mark is given.
 */
#include "engine/cmd/view_toggles.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "base/json/writer.hpp"
#include "engine/cmd/view_cmd_test_support.hpp"
#include "engine/core/engine.hpp"
#include "engine/json/editor_state_json.hpp"

namespace sketvane::engine {
namespace {

using testing::answer;

constexpr std::string_view kBadScale = "invalid parameters for `view.pixelPreview`: `scale` must be 1 or 2";

// Each row on a new tab, whose flags have their start values.
TEST(ViewToggles, Table) {
  struct Case {
    std::string_view id, args, answer;
  };
  // Rulers start off while pixelGrid and snapPixel start on, so `{}` gives opposite answers for
  // the first two. For snapPixel, `ON` has to set the flag: a flip would answer false.
  const Case cases[] = {
      {"view.rulers", "{}", R"({"on":true})"},
      {"view.pixelGrid", "{}", R"({"on":false})"},
      {"view.rulers", R"({"on": "yes"})", R"({"on":true})"},
      {"view.rulers", R"({"on": "maybe"})", R"({"on":true})"},
      {"view.rulers", R"({"on": null})", R"({"on":true})"},
      {"view.snapPixel", R"({"on": 0})", R"({"on":false})"},
      {"view.snapPixel", R"({"on": "ON"})", R"({"on":true})"},
      {"view.toggleUi", R"({"on": true})", R"({"on":true})"},
      {"view.pixelPreview", "{}", R"({"on":true,"scale":1})"},
      {"view.pixelPreview", R"({"scale": 2})", R"({"on":true,"scale":2})"},
      {"view.pixelPreview", R"({"scale": 2, "on": false})", R"({"on":false,"scale":2})"},
      {"view.pixelPreview", R"({"scale": null, "on": "no"})", R"({"on":false,"scale":1})"},
      {"view.pixelPreview", R"({"scale": 3})", kBadScale},
      {"view.pixelPreview", R"({"scale": 2.0})", kBadScale},
      {"view.pixelPreview", R"({"scale": "2"})", kBadScale},
      {"view.pixelPreview", R"({"scale": -1})", kBadScale},
  };
  for (const Case& c : cases) {
    // On a shared tab the first row would leave the rulers on, and the `maybe` row, which flips,
    // would then answer false.
    Engine engine = testing::frames_engine();
    EXPECT_EQ(answer(engine, c.id, c.args), c.answer) << c.id << " " << c.args;
  }
}

// Each command switches its own flag and nothing else of the view.
TEST(ViewToggles, EachCommandSwitchesOnlyItsFlag) {
  // Pairs a command id with its flag's key in the written view state. The two can differ, as with
  // view.slices and show_slices.
  const std::pair<std::string_view, std::string_view> kFlags[] = {
      {"view.pixelGrid", "pixel_grid"},
      {"view.layoutGrids", "layout_grids"},
      {"view.rulers", "rulers"},
      {"view.slices", "show_slices"},
      {"view.comments", "comments"},
      {"view.multiplayerCursors", "multiplayer_cursors"},
      {"view.outlines", "outlines"},
      {"view.outlinesSelection", "outlines_selection"},
      {"view.outlinesHiddenLayers", "outline_hidden"},
      {"view.outlinesObjectBounds", "outline_bounds"},
      {"view.maskOutlines", "mask_outlines"},
      {"view.pixelPreview", "pixel_preview"},
      {"view.frameOutlines", "frame_outlines"},
      {"view.proofSrgb", "proof_srgb"},
      {"view.snapGeometry", "snap_geometry"},
      {"view.snapObjects", "snap_objects"},
      {"view.snapPixel", "snap_pixel"},
      {"view.toggleUi", "ui_hidden"},
  };
  for (const auto& [id, key] : kFlags) {
    Engine engine = testing::frames_engine();
    OpenDoc& tab = *engine.active_tab();
    const base::json::Value before = view_state_to_value(tab.view);
    const auto counter = tab.change_counter;
    ASSERT_TRUE(execute_command(engine, id, base::json::Value()).has_value()) << id;
    const base::json::Value after = view_state_to_value(tab.view);
    // Goes through every written field, numbers such as the zoom and pixel_scale included.
    for (const auto& [name, value] : before.as_object()) {
      const base::json::Value* now = after.find(name);
      ASSERT_NE(now, nullptr);
      if (name == key)
        EXPECT_NE(*now, value) << id << " leaves " << name.view();
      else
        EXPECT_EQ(*now, value) << id << " changes " << name.view();
    }
    EXPECT_GT(tab.change_counter, counter) << id;
    // The menus' check mark follows the flag (none for hiding the interface).
    const std::optional<bool> shown = view_toggle_state(engine, id);
    // view.toggleUi has no row in the table of checked switches, though it flips a flag of the
    // view like the rest.
    if (id == "view.toggleUi")
      EXPECT_FALSE(shown.has_value());
    else
      EXPECT_EQ(shown, after.find(key)->as_bool()) << id;
  }
}

TEST(ViewToggles, RefusedScaleChangesNothingAndComesBeforeTheTab) {
  Engine engine = testing::frames_engine();
  EXPECT_EQ(answer(engine, "view.pixelPreview", R"({"scale": 3, "on": true})"), kBadScale);
  EXPECT_FALSE(engine.active_tab()->view.pixel_preview);
  EXPECT_EQ(engine.active_tab()->view.pixel_scale, 1);
  // Without a tab the bad scale is still what gets reported; a scale of 2 passes that check, and
  // only then does the missing document show.
  Engine empty;
  EXPECT_EQ(answer(empty, "view.pixelPreview", R"({"scale": 3})"), kBadScale);
  EXPECT_EQ(answer(empty, "view.pixelPreview", R"({"scale": 2})"), "no open document");
  EXPECT_EQ(answer(empty, "view.rulers", "{}"), "no open document");
}

TEST(ViewToggleState, AnswersOnlyForCheckedSwitchesOfAnOpenTab) {
  Engine engine = testing::frames_engine();
  // Set to true so that the empty answer for view.toggleUi cannot be mistaken for a flag that is
  // merely off.
  engine.active_tab()->view.ui_hidden = true;
  EXPECT_EQ(view_toggle_state(engine, "view.pixelGrid"), true);
  EXPECT_EQ(view_toggle_state(engine, "view.rulers"), false);
  for (std::string_view id : {"view.toggleUi", "view.fullscreen", "view.Rulers", "view.zoomIn", ""})
    EXPECT_FALSE(view_toggle_state(engine, id).has_value()) << id;
  Engine empty;
  EXPECT_FALSE(view_toggle_state(empty, "view.rulers").has_value());
}

}  // namespace
}  // namespace sketvane::engine
