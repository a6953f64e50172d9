/*
 * Checks the values gathered for the controls on documents built in memory, then drives the drawn
 * section with simulated input. The gathering tests change layers directly, so no app, command or
 * undo step is involved. The frame tests share a fixture that draws the section for the current
 * ids; they type, click and choose by label, then read the result from the document. State carries
 * on within a test: an edit, an opened row or a changed selection is the starting point of the
 * lines after it.
 */
#include "ui/right/appearance_section.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "doc/tree/document.hpp"
#include "doc/tree/tree.hpp"
#include "ui/right/blend_mode_menu.hpp"
#include "ui/right/paint_frames_test_support.hpp"
#include "ui/translate.hpp"
#include "ui/variable_ui/picker_state.hpp"
#include "ui/widget_memory.hpp"

namespace sketvane::ui {
namespace {

using doc::NodeType;
using base::json::Object;
using base::json::Value;

// Layers of the given kinds on a page, changed in place by the test.
struct Layers {
  doc::Document document{"Test"};
  // The selection that values() reads, in the order of adding. Tests overwrite it to leave layers
  // out or to name one that does not exist.
  std::vector<doc::NodeId> ids;

  // Returns the new layer itself, so a test can change a field in the same statement without going
  // through a command.
  doc::Node& add(NodeType type) {
    auto id = doc::insert_new_node(document, document.pages.front(), doc::NodeKind::of_type(type), "layer", 0, 0, 10,
                                   10);
    EXPECT_TRUE(id.has_value());
    ids.push_back(id.value_or(0));
    return **document.node_mut(ids.back());
  }
  // Gathers afresh on each call, so a change to a layer or to ids between two calls shows in the
  // second.
  AppearanceValues values() const { return appearance_values(document, ids); }
};

TEST(AppearanceValues, VisibilityMasksAndOpacity) {
  Layers hidden;
  hidden.add(NodeType::Rectangle).visible = false;
  hidden.add(NodeType::Rectangle).visible = false;
  EXPECT_TRUE(hidden.values().all_hidden) << "every layer hidden: EyeOff";
  hidden.add(NodeType::Rectangle);
  EXPECT_FALSE(hidden.values().all_hidden) << "one visible: Eye";
  // Nothing but an unknown id is left. A plain "no visible layer found" check would answer true
  // here.
  hidden.ids = {999};
  EXPECT_FALSE(hidden.values().all_hidden) << "no layer at all: Eye";

  Layers opacity;
  // The comparison is made on whole percents: 50.4 and 49.6 both become 50, while the 51 added
  // below makes the value mixed.
  opacity.add(NodeType::Rectangle).opacity = 0.504f;
  opacity.add(NodeType::Rectangle).opacity = 0.496f;
  EXPECT_EQ(opacity.values().opacity, 50.0) << "both round to 50";
  opacity.add(NodeType::Rectangle).opacity = 0.51f;
  EXPECT_FALSE(opacity.values().opacity);

  Layers masks;
  masks.add(NodeType::Rectangle).is_mask = true;
  masks.add(NodeType::Ellipse).is_mask = true;
  // The first mask keeps its initial type, which has to differ from Luminance for the mixed result
  // to appear.
  masks.document.node_mut(masks.ids[1]).value()->mask_type = doc::MaskType::Luminance;
  EXPECT_TRUE(masks.values().all_masks);
  EXPECT_FALSE(masks.values().mask_type) << "Mixed";
  masks.add(NodeType::Rectangle);
  EXPECT_FALSE(masks.values().all_masks) << "a mask and a non-mask: no mask rows";
  // Pairs a real mask with an unknown id. If the unknown id were merely skipped, the one remaining
  // mask would give true.
  masks.ids = {masks.ids[0], 999};
  EXPECT_FALSE(masks.values().all_masks) << "an id that names no layer hides the rows";
}

TEST(AppearanceValues, CornerRadiiAndKinds) {
  Layers one;
  // The two corner values are judged apart: radius needs the four corners of a layer to be equal,
  // corners needs the layers to agree with each other. A single uneven layer therefore fills
  // corners and leaves radius empty.
  one.add(NodeType::Rectangle).cold_mut().corners.radii = {4, 4, 4, 8};
  AppearanceValues v = one.values();
  EXPECT_FALSE(v.radius) << "unequal corners: Mixed";
  EXPECT_EQ(v.corners, (std::array<double, 4>{4, 4, 4, 8}));

  Layers close;
  // The reverse of the uneven layer above: each layer is uniform and the radii agree after
  // rounding, yet 4.001 and 4.004 are not the same four numbers.
  close.add(NodeType::Rectangle).cold_mut().corners.radii = {4.001, 4.001, 4.001, 4.001};
  close.add(NodeType::Rectangle).cold_mut().corners.radii = {4.004, 4.004, 4.004, 4.004};
  v = close.values();
  EXPECT_EQ(v.radius, 4.0) << "both round to 4.00";
  EXPECT_FALSE(v.corners) << "the four fields compare exactly";

  struct Case {
    NodeType type;
    bool radius;
    bool corners;
  };
  for (const Case c : {Case{NodeType::Rectangle, true, true}, Case{NodeType::Frame, true, true},
                       Case{NodeType::Instance, true, true}, Case{NodeType::Polygon, true, false},
                       Case{NodeType::Star, true, false}, Case{NodeType::Vector, true, false},
                       Case{NodeType::Ellipse, false, false}, Case{NodeType::Line, false, false},
                       Case{NodeType::Text, false, false}, Case{NodeType::Group, false, false}}) {
    Layers l;
    // Each kind is paired with a rectangle, which offers both controls, so the outcome rests on
    // the kind under test and also shows that one unfitting layer hides a control for the whole
    // selection.
    l.add(NodeType::Rectangle);
    l.add(c.type);
    EXPECT_EQ(l.values().corner_radius, c.radius) << doc::node_type_name(c.type);
    EXPECT_EQ(l.values().individual_corners, c.corners) << doc::node_type_name(c.type);
  }
}

TEST(AppearanceValues, BlendRow) {
  struct Case {
    std::vector<doc::BlendMode> modes;
    bool open;
    bool shown;
  };
  using B = doc::BlendMode;
  // The Normal and Multiply pair is listed twice: layers that disagree do not bring up the row by
  // themselves, but the pressed button shows it for the same layers.
  const Case cases[] = {
      {{B::Normal, B::Normal}, false, false},
      {{B::PassThrough}, false, false},
      {{B::Multiply, B::Multiply}, false, true},
      {{B::Normal, B::Multiply}, false, false},
      {{B::Normal, B::Multiply}, true, true},
  };
  for (const Case& c : cases) {
    Layers l;
    for (const B mode : c.modes) l.add(NodeType::Rectangle).blend = mode;
    EXPECT_EQ(blend_row_shown(l.values(), c.open), c.shown) << c.modes.size() << " open " << c.open;
  }
}

TEST(BlendModeMenu, GroupsWithAndWithoutPassThrough) {
  const std::vector<BlendMenuEntry> paint = blend_menu_entries(false);
  ASSERT_EQ(paint.size(), 18u);
  EXPECT_EQ(paint[0], (BlendMenuEntry{doc::BlendMode::Normal, true})) << "Normal, then a separator";
  const std::vector<BlendMenuEntry> layer = blend_menu_entries(true);
  // Pass through is put in front of the 18 paint entries, which moves Normal from index 0 to 1 and
  // leaves the separator after Normal.
  ASSERT_EQ(layer.size(), 19u);
  EXPECT_EQ(layer[0], (BlendMenuEntry{doc::BlendMode::PassThrough, false}));
  EXPECT_EQ(layer[1], (BlendMenuEntry{doc::BlendMode::Normal, true})) << "one group with Pass through";
  std::vector<std::string_view> group_ends;
  for (const BlendMenuEntry& e : layer) {
    if (e.separator_after) group_ends.push_back(doc::blend_mode_label(e.mode));
  }
  // Five separators make six groups. The last group has no entry here because a separator after it
  // would only trail at the end of the menu.
  EXPECT_EQ(group_ends, (std::vector<std::string_view>{"Normal", "Color burn", "Color dodge", "Hard light",
                                                        "Exclusion"}));
  EXPECT_FALSE(layer.back().separator_after);
}

struct AppearanceFrames : testing::PaintSectionFrames {
  void SetUp() override {
    PaintSectionFrames::SetUp();
    // The lambda reads the document and ids when it runs, not here. Assigning ids later in a test
    // is therefore enough to draw the section for another selection, and edits made by commands
    // show in the next frame.
    body = [this] { appearance_section(*app, document(), ids, appearance_values(document(), ids)); };
  }
  // The number shown by the field with this label.
  std::optional<std::string> shown(std::string_view label, std::size_t n = 0) {
    // None both when no such field is drawn and when the field carries no value, so a comparison
    // with a text fails in either case.
    const std::optional<A11yNode> f = find(label, std::nullopt, n);
    return f ? f->value : std::nullopt;
  }
};

// Typed values are brought into range, each in one undo step.
TEST_F(AppearanceFrames, TypedValuesAreClamped) {
  const doc::NodeId rect = make("rectangle");
  ids = {rect};
  set({rect}, {{"opacity", Value::f64_or_null(0.3)}});
  // Counted after the layer is prepared, so the differences below come from the typed entries
  // alone.
  std::size_t steps = undo_count();
  // The field works in percent and the layer stores a fraction: 150 is held at 100 and stored as
  // 1, and 50 is stored as 0.5.
  type_into("Opacity", "150");
  EXPECT_EQ(node(rect).opacity, 1.0f);
  EXPECT_EQ(undo_count(), steps + 1);
  type_into("Opacity", "50");
  EXPECT_EQ(node(rect).opacity, 0.5f);
  EXPECT_EQ(undo_count(), steps + 2);

  set({rect}, {{"cornerRadius", Value::f64_or_null(6.0)}});
  // One entry in the uniform field writes all four corners, here each held at 0.
  type_into("Corner radius", "-3");
  EXPECT_EQ(node(rect).cold().corners.radii, (std::array<double, 4>{0, 0, 0, 0}));

  click("Individual corners");
  ASSERT_TRUE(has("Corner smoothing"));
  set({rect}, {{"cornerSmoothing", Value::f64_or_null(0.5)}});
  type_into("Corner smoothing", "-20");
  EXPECT_EQ(node(rect).cold().corners.smoothing, 0.0);
  // Only the first of the four radii changes. The layer is then uneven, which turns the uniform
  // field to "Mixed" while each single corner still shows its own number.
  type_into("Top left radius", "12");
  EXPECT_EQ(node(rect).cold().corners.radii, (std::array<double, 4>{12, 0, 0, 0}));
  EXPECT_EQ(shown("Corner radius"), "Mixed");
  EXPECT_EQ(shown("Bottom right radius"), "0");

  // The expanded corners stay open for the next selection of a kind that
  // has them, and never show for a star.
  const doc::NodeId star = make("star");
  ids = {star};
  EXPECT_TRUE(has("Corner radius"));
  EXPECT_FALSE(has("Individual corners"));
  EXPECT_FALSE(has("Top left radius"));
  ids = {rect};
  EXPECT_TRUE(has("Top left radius"));
}

// An arithmetic entry while the layers differ works on each layer's own
// value, in one undo step.
TEST_F(AppearanceFrames, ArithmeticOnMixedValuesIsPerLayer) {
  const doc::NodeId a = make("rectangle"), b = make("rectangle");
  set({a}, {{"opacity", Value::f64_or_null(0.2)}, {"cornerRadius", Value::f64_or_null(2.0)}});
  set({b}, {{"opacity", Value::f64_or_null(0.4)}, {"topLeftRadius", Value::f64_or_null(3.0)}, {"bottomRightRadius", Value::f64_or_null(5.0)}});
  ids = {a, b};
  ASSERT_EQ(shown("Opacity"), "Mixed");
  std::size_t steps = undo_count();
  // Layer a goes from 20 to 40 percent and b from 40 to 80. Working from one shared number would
  // leave both layers with the same opacity.
  type_into("Opacity", "*2");
  EXPECT_FLOAT_EQ(node(a).opacity, 0.4f);
  EXPECT_FLOAT_EQ(node(b).opacity, 0.8f);
  EXPECT_EQ(undo_count(), steps + 1);
  EXPECT_EQ(last_undo_title(), "Edit");

  // Layer b has corners of 3 and 5, so its starting value is 5 and all four corners end at 6; its
  // unevenness is lost. Layer a goes from 2 to 3.
  type_into("Corner radius", "+1");
  EXPECT_EQ(node(a).cold().corners.radii, (std::array<double, 4>{3, 3, 3, 3}));
  EXPECT_EQ(node(b).cold().corners.radii, (std::array<double, 4>{6, 6, 6, 6}))
      << "the largest corner, plus 1";

  // A division by zero leaves every layer out: nothing runs.
  set({b}, {{"opacity", Value::f64_or_null(0.3)}});
  steps = undo_count();
  type_into("Opacity", "/0");
  EXPECT_EQ(undo_count(), steps);

  click("Individual corners");
  set({b}, {{"topLeftRadius", Value::f64_or_null(10.0)}});
  // Halves 3, left on layer a by the "+1" above, and the 10 just set on b.
  // arithmetic_current_value has no answer for a single corner's key, so this entry cannot be
  // worked out by arithmetic_plan.
  type_into("Top left radius", "/2");
  EXPECT_EQ(node(a).cold().corners.radii[0], 1.5);
  EXPECT_EQ(node(b).cold().corners.radii[0], 5.0);
}

// The header's Show/Hide, the blend row and its menu, and the mask menu.
TEST_F(AppearanceFrames, HeaderMenusAndRows) {
  const doc::NodeId a = make("rectangle"), b = make("ellipse");
  ids = {a, b};
  click("Show/Hide");
  EXPECT_FALSE(node(a).visible);
  EXPECT_FALSE(node(b).visible);

  // "Apply variable to visibility" opens the picker on the layers'
  // visibility, for booleans; a bound visibility shows its row.
  EXPECT_FALSE(has("Visible"));
  click("Apply variable to visibility");
  const std::optional<VariablePickerState> picker = variable_picker_state(widget_memory(ImGui::GetCurrentContext()));
  ASSERT_TRUE(picker);
  EXPECT_EQ(picker->target, (PickerTarget{PickerTarget::Layers{{a, b}, "visible"}}));
  EXPECT_EQ(picker->expected_type, PickerType::Boolean);
  run("variable.createCollection", Value(Object{{"name", Value("Flags")}}));
  run("variable.create", Value(Object{{"collection", Value("Flags")}, {"name", Value("shown")},
                                      {"type", Value("boolean")}, {"value", Value(true)}}));
  // Both layers are still hidden by the Show/Hide click, so being visible after this command can
  // only come from the variable's value, true.
  run("variable.bind", Value(Object{{"ids", id_list({a, b})}, {"field", Value("visible")}, {"variable", Value("shown")}}));
  EXPECT_TRUE(node(a).visible) << "the variable's value";
  EXPECT_TRUE(has("Visible")) << "the bound visibility's row";

  // The header button and the row's drop-down share one label, so the lookups give a role to tell
  // them apart.
  EXPECT_FALSE(find("Blend mode", A11yRole::ComboBox)) << "Pass through: no row";
  click("Blend mode", A11yRole::Button);
  ASSERT_TRUE(find("Blend mode", A11yRole::ComboBox)) << "the header button opens the row";
  choose("Blend mode", "Multiply");
  EXPECT_EQ(node(a).blend, doc::BlendMode::Multiply);
  EXPECT_EQ(node(b).blend, doc::BlendMode::Multiply);
  choose("Blend mode", "Pass through");
  EXPECT_EQ(node(a).blend, doc::BlendMode::PassThrough) << "the label is read back";
  // The second press clears the open flag. The row goes away only because the layers are back on
  // Pass through; a shared Multiply would keep it shown.
  click("Blend mode", A11yRole::Button);
  EXPECT_FALSE(find("Blend mode", A11yRole::ComboBox));

  // Neither layer is a mask yet. Both have to become one before the drop-down can be used, since a
  // mask next to a non-mask hides it.
  EXPECT_FALSE(find("Mask", A11yRole::ComboBox));
  set({a, b}, {{"isMask", Value(true)}});
  choose("Mask", "Luminance");
  EXPECT_EQ(node(a).mask_type, doc::MaskType::Luminance);
  EXPECT_EQ(node(b).mask_type, doc::MaskType::Luminance);
}

}  // namespace
}  // namespace sketvane::ui
