/*
 * Checks what the right panel works out from a selection: rounded shape values, header labels,
 * frame presets, the order of the sections, the position lock and a few top bar texts. Tests that
 * need layers build a small document through Fixture, then hand it with a list of ids to the
 * function under test. Id 999 serves as an id that names no layer. Plans and labels are compared
 * as whole strings, so a changed title or separator has to be changed here too.
 */
#include "ui/right/design_tab.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "doc/tree/document.hpp"
#include "doc/tree/tree.hpp"
#include "engine/cmd/frame_presets.hpp"
#include "engine/support/boolean_ops.hpp"
#include "ui/right/selection_header.hpp"
#include "ui/right/shape_geometry.hpp"
#include "ui/right/top_bar.hpp"

namespace sketvane::ui {
namespace {

constexpr double kPi = std::numbers::pi;

// A page with layers of the given kinds, in order.
struct Fixture {
  doc::Document document{"Test"};
  doc::NodeId page = 0;
  // Holds the layers `add` made, nested ones and main components included, so a test that wants a
  // smaller selection passes its own list.
  std::vector<doc::NodeId> ids;

  // Relies on a new document already having a page; `front` on an empty list would be undefined.
  Fixture() { page = document.pages.front(); }

  doc::NodeId add(doc::NodeKind kind, std::optional<doc::NodeId> parent = std::nullopt) {
    auto id = doc::insert_new_node(document, parent.value_or(page), std::move(kind), "layer", 0, 0, 10, 10);
    // A failed insert marks the test as failed but does not stop it: ASSERT needs a void function,
    // so 0 is recorded as the id and the caller goes on.
    EXPECT_TRUE(id.has_value());
    ids.push_back(id.value_or(0));
    return ids.back();
  }
  doc::NodeId ellipse(double start, double sweep, double inner) {
    doc::NodeKind kind = doc::NodeKind::of_type(doc::NodeType::Ellipse);
    std::get<doc::NodeKind::Ellipse>(kind.value) = {start, sweep, inner};
    return add(std::move(kind));
  }
  doc::NodeId star(std::uint32_t count, double ratio) {
    doc::NodeKind kind = doc::NodeKind::of_type(doc::NodeType::Star);
    std::get<doc::NodeKind::Star>(kind.value) = {count, ratio};
    return add(std::move(kind));
  }
  doc::NodeId polygon(std::uint32_t count) {
    doc::NodeKind kind = doc::NodeKind::of_type(doc::NodeType::Polygon);
    std::get<doc::NodeKind::Polygon>(kind.value) = {count};
    return add(std::move(kind));
  }
  doc::NodeId of(doc::NodeType type, std::optional<doc::NodeId> parent = std::nullopt) {
    return add(doc::NodeKind::of_type(type), parent);
  }
  doc::NodeId boolean(doc::BoolOp op) {
    doc::NodeKind kind = doc::NodeKind::of_type(doc::NodeType::BooleanOp);
    std::get<doc::NodeKind::BooleanOp>(kind.value).op = op;
    return add(std::move(kind));
  }
};

// The plan carries its separators as entries of their own, so `Status Position` in an expected
// string means two neighbouring sections with no separator between them.
std::string joined(const std::vector<std::string_view>& plan) {
  std::string out;
  for (std::string_view s : plan) out += (out.empty() ? "" : " ") + std::string(s);
  return out;
}

// The start angle is brought into one turn: -90 degrees shows as 270, and 725 - 2 * 360 as 5.
// Sweep and ratios show as percent, so a full turn is 100, and 38.196 percent becomes 38.2.
TEST(ShapeGeometry, ShownValuesRoundAsTheFieldsShowThem) {
  EXPECT_EQ(shown_arc_start(-kPi / 2), 270);
  EXPECT_EQ(shown_arc_start(725 * kPi / 180), 5);
  EXPECT_EQ(shown_arc_sweep(2 * kPi), 100);
  EXPECT_EQ(shown_arc_ratio(0), 0);
  EXPECT_EQ(shown_star_ratio(0.38196), 38.2);
}

TEST(ShapeGeometry, EllipsesAgreeAfterRounding) {
  struct Case {
    double second_percent;
    std::optional<double> shown;
  };
  // Sweeps are compared as shown, after rounding: 25.004 becomes 25.0 and agrees with the first
  // ellipse, while 25.01 stays apart and leaves the sweep empty. The equal ratio is still given
  // then.
  for (const Case c : {Case{25.004, 25.0}, Case{25.0, 25.0}, Case{25.01, std::nullopt}}) {
    Fixture f;
    f.ellipse(0, 0.25 * 2 * kPi, 0);
    f.ellipse(0, c.second_percent / 100 * 2 * kPi, 0);
    const auto fields = arc_fields(f.document, f.ids);
    ASSERT_TRUE(fields);
    EXPECT_EQ(fields->sweep, c.shown) << c.second_percent;
    EXPECT_EQ(fields->ratio, 0.0);
  }
  // A layer of another kind takes away the whole set of fields, not just one value, and so does a
  // lone unknown id.
  Fixture mixed;
  mixed.ellipse(0, 1, 0);
  mixed.of(doc::NodeType::Rectangle);
  EXPECT_FALSE(arc_fields(mixed.document, mixed.ids));
  EXPECT_FALSE(arc_fields(mixed.document, std::vector<doc::NodeId>{999}));
}

TEST(ShapeGeometry, PolygonsAndStars) {
  // Equal counts are shared across the two kinds, but a polygon has no ratio, so none is given
  // although the star has one.
  Fixture both;
  both.star(5, 0.5);
  both.polygon(5);
  auto fields = point_fields(both.document, both.ids);
  ASSERT_TRUE(fields);
  EXPECT_FALSE(fields->stars) << "titled Polygon, with Count only";
  EXPECT_EQ(fields->count, 5.0);
  EXPECT_FALSE(fields->ratio);

  Fixture stars;
  stars.star(5, 0.38196);
  stars.star(6, 0.38196);
  fields = point_fields(stars.document, stars.ids);
  ASSERT_TRUE(fields);
  EXPECT_TRUE(fields->stars);
  EXPECT_FALSE(fields->count) << "Mixed";
  EXPECT_EQ(fields->ratio, 38.2);
}

TEST(SelectionHeader, KindLabels) {
  struct Case {
    const char* name;
    std::vector<doc::NodeType> kinds;
    const char* label;
    bool chevron;
  };
  // The label turns plural from two layers of one kind. The chevron goes with one group or
  // several, but with a frame only when it is alone, so two frames have none.
  const Case cases[] = {
      {"one group", {doc::NodeType::Group}, "Group", true},
      {"three groups", {doc::NodeType::Group, doc::NodeType::Group, doc::NodeType::Group}, "Groups", true},
      {"two frames", {doc::NodeType::Frame, doc::NodeType::Frame}, "Frames", false},
      {"frame and group", {doc::NodeType::Frame, doc::NodeType::Group}, "Mixed", false},
      {"one frame", {doc::NodeType::Frame}, "Frame", true},
      {"component sets", {doc::NodeType::ComponentSet, doc::NodeType::ComponentSet}, "Component sets", false},
  };
  for (const Case& c : cases) {
    Fixture f;
    for (doc::NodeType t : c.kinds) f.of(t);
    const SelectionKinds k = selection_kinds(f.document, f.ids);
    EXPECT_EQ(k.label, c.label) << c.name;
    EXPECT_EQ(k.all_groups || k.single_frame, c.chevron) << c.name;
  }
  // An id that names no layer still counts for the plural, but it clears `all_groups`. Alone it
  // gives `Mixed`.
  Fixture ghost;
  ghost.of(doc::NodeType::Group);
  std::vector<doc::NodeId> ids = ghost.ids;
  ids.push_back(999);
  SelectionKinds k = selection_kinds(ghost.document, ids);
  EXPECT_EQ(k.label, "Groups") << "both ids count";
  EXPECT_FALSE(k.all_groups);
  k = selection_kinds(ghost.document, std::vector<doc::NodeId>{999});
  EXPECT_EQ(k.label, "Mixed");
  EXPECT_FALSE(k.single_frame);
}

TEST(SelectionHeader, BooleanOperations) {
  Fixture f;
  const doc::NodeId subtract = f.boolean(doc::BoolOp::Subtract);
  SelectionKinds k = selection_kinds(f.document, std::vector<doc::NodeId>{subtract});
  EXPECT_EQ(k.label, "Subtract");
  EXPECT_EQ(k.shared_op, doc::BoolOp::Subtract);
  // With the operands selected instead of the boolean layer, the operation comes from the parent
  // they share.
  const doc::NodeId a = f.of(doc::NodeType::Rectangle, subtract);
  const doc::NodeId b = f.of(doc::NodeType::Ellipse, subtract);
  EXPECT_EQ(engine::active_boolean_op(f.document, std::vector<doc::NodeId>{a, b}), doc::BoolOp::Subtract);

  Fixture two;
  const doc::NodeId u = two.boolean(doc::BoolOp::Union);
  const doc::NodeId x = two.boolean(doc::BoolOp::Exclude);
  k = selection_kinds(two.document, std::vector<doc::NodeId>{u, x});
  EXPECT_EQ(k.label, "Mixed");
  EXPECT_FALSE(k.shared_op);
  const doc::NodeId u2 = two.boolean(doc::BoolOp::Union);
  EXPECT_EQ(selection_kinds(two.document, std::vector<doc::NodeId>{u, u2}).label, "Unions");
}

TEST(SelectionHeader, PresetsAndTheirSizes) {
  const auto presets = engine::frame_presets();
  ASSERT_EQ(presets.size(), 35u);
  EXPECT_EQ(presets.front().name, "iPhone 16");
  // The sign between the numbers is U+00D7, written as its two UTF-8 bytes. The literal is split
  // after it because a hex escape takes in all hex digits that follow and would run on into 852.
  EXPECT_EQ(preset_size_text(presets.front().width, presets.front().height),
            "393\xC3\x97"
            "852");
  std::vector<std::string_view> categories;
  // Merges neighbours of the same category, so a category split into two runs would be listed
  // twice and fail the comparison.
  for (const auto& p : presets) {
    if (categories.empty() || categories.back() != p.category) categories.push_back(p.category);
  }
  EXPECT_EQ(categories, (std::vector<std::string_view>{"Phone", "Tablet", "Desktop", "Presentation", "Watch",
                                                       "Paper", "Social media"}));
  EXPECT_FLOAT_EQ(chevron_centre_x(16, 31.5f), 16 + 31.5f + 11);
}

// Vector edit takes the place of Position, hides Arc and wins over the scale tool; with vector
// parts selected, Layout goes too.
TEST(DesignTab, SectionsInOrder) {
  struct Case {
    const char* name;
    std::vector<doc::NodeType> kinds;
    DesignTabInput input;
    const char* plan;
  };
  using T = doc::NodeType;
  // Status, variable modes and the layout grid need more than one frame in the selection's midst:
  // adding a rectangle removes all three. One text layer is enough for Typography, while an
  // ellipse beside a rectangle gets no Arc. A section has the status block without the other two.
  const Case cases[] = {
      {"rectangle", {T::Rectangle}, {}, "Selection | Position | Layout | Appearance | Fill | Stroke | Effects | Export"},
      {"frame", {T::Frame}, {}, "Selection | Status Position | Layout | Appearance | Variable modes Fill | Stroke | Effects | Layout grid | Export"},
      {"frame and rectangle", {T::Frame, T::Rectangle}, {}, "Selection | Position | Layout | Appearance | Fill | Stroke | Effects | Export"},
      {"component and frame",
       {T::Component, T::Frame},
       {},
       "Selection | Status Position | Layout | Appearance | Variable modes Fill | Stroke | Effects | Layout grid | Export"},
      {"rectangle with the scale tool",
       {T::Rectangle},
       {.scale_tool = true},
       "Selection | Scale | Position | Layout | Appearance | Fill | Stroke | Effects | Export"},
      {"scale tool in vector edit",
       {T::Vector},
       {.vector_edit = true, .scale_tool = true},
       "Selection | Vector edit | Layout | Appearance | Fill | Stroke | Effects | Export"},
      {"two ellipses", {T::Ellipse, T::Ellipse}, {}, "Selection | Position | Layout | Arc | Appearance | Fill | Stroke | Effects | Export"},
      {"ellipse and rectangle", {T::Ellipse, T::Rectangle}, {}, "Selection | Position | Layout | Appearance | Fill | Stroke | Effects | Export"},
      {"polygon and star",
       {T::Polygon, T::Star},
       {},
       "Selection | Position | Layout | Polygon | Appearance | Fill | Stroke | Effects | Export"},
      {"text and rectangle",
       {T::Text, T::Rectangle},
       {},
       "Selection | Position | Layout | Appearance | Typography | Fill | Stroke | Effects | Export"},
      {"section", {T::Section}, {}, "Selection | Status Position | Layout | Appearance | Fill | Stroke | Effects | Export"},
      {"vector edit", {T::Vector}, {.vector_edit = true}, "Selection | Vector edit | Layout | Appearance | Fill | Stroke | Effects | Export"},
      {"vector edit with a point",
       {T::Vector},
       {.vector_edit = true, .vector_parts_selected = true},
       "Selection | Vector edit | Appearance | Fill | Stroke | Effects | Export"},
      {"ellipses in vector edit",
       {T::Ellipse, T::Ellipse},
       {.vector_edit = true},
       "Selection | Vector edit | Layout | Appearance | Fill | Stroke | Effects | Export"},
  };
  for (const Case& c : cases) {
    Fixture f;
    for (T t : c.kinds) f.of(t);
    EXPECT_EQ(joined(design_tab_plan(summarize_selection(f.document, f.ids), c.input)), c.plan) << c.name;
  }
}

TEST(DesignTab, LayersInsideAnInstanceLockPosition) {
  Fixture f;
  const doc::NodeId main = f.of(doc::NodeType::Component);
  doc::NodeKind kind = doc::NodeKind::of_type(doc::NodeType::Instance);
  std::get<doc::NodeKind::Instance>(kind.value).component = main;
  const doc::NodeId instance = f.add(std::move(kind));
  const doc::NodeId inside = f.of(doc::NodeType::Rectangle, instance);
  const doc::NodeId outside = f.of(doc::NodeType::Rectangle);
  // One layer inside an instance is enough to lock the position, even when a free layer comes
  // first in the list.
  EXPECT_TRUE(position_locked(f.document, std::vector<doc::NodeId>{outside, inside}));
  EXPECT_FALSE(position_locked(f.document, std::vector<doc::NodeId>{outside}));
}

TEST(TopBar, ShareZoomAndPresent) {
  // Both widths fit 24 added to the argument with a floor of 56: 20 + 24 = 44 is raised to 56, and
  // 40 + 24 = 64 stands.
  EXPECT_EQ(share_button_width(20), 56);
  EXPECT_EQ(share_button_width(40), 64);
  EXPECT_EQ(zoom_percent_text(0.333), "33%");
  EXPECT_EQ(zoom_percent_text(2), "200%");
  EXPECT_EQ(zoom_percent_text(0.005), "1%");
  EXPECT_EQ(zoom_percent_text(std::nullopt), "100%");
  const std::string tip = present_tooltip();
  // Fixes the word and the two spaces after it; the rest of the tooltip is left open.
  EXPECT_EQ(tip.substr(0, 9), "Present  ");
}

}  // namespace
}  // namespace sketvane::ui
