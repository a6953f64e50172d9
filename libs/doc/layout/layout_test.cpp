/*
 * Fixes the default values and the equality rules of the layout records and of the component
 * records, without going through JSON. The defaults carry weight beyond construction, since a
 * record read from partial JSON keeps them for missing fields. The equality helpers compare
 * contents, with floating-point rules for numbers: zero equals negative zero, and a record holding
 * NaN is not equal even to itself. Most inequality checks change one detail at a time, so a
 * failure points at the part that was not compared.
 */
#include "doc/values/component_records.hpp"
#include "doc/layout/layout.hpp"

#include <limits>
#include <vector>

#include <gtest/gtest.h>

namespace sketvane::doc {
namespace {

constexpr double nan_d = std::numeric_limits<double>::quiet_NaN();

TEST(LayoutRecords, Defaults) {
  EXPECT_EQ(Corners{}, (Corners{{0, 0, 0, 0}, 0}));
  EXPECT_EQ(Constraints{}, (Constraints{HConstraint::Left, VConstraint::Top}));

  // The designated initialiser sets the mode alone; the checks below show that the other members
  // still get their defaults.
  const AutoLayout layout{.mode = LayoutMode::Vertical};
  EXPECT_EQ(layout.mode, LayoutMode::Vertical);
  EXPECT_FALSE(layout.wrap);
  EXPECT_EQ(layout.gap, 10);
  EXPECT_EQ(layout.cross_gap, 10);
  EXPECT_EQ(layout.padding, (std::array<double, 4>{10, 10, 10, 10}));
  EXPECT_EQ(layout.main_align, MainAlign::Min);
  EXPECT_EQ(layout.cross_align, CrossAlign::Min);
  EXPECT_EQ(layout.content_align, ContentAlign::Auto);
  EXPECT_EQ(layout.grid_columns, 2u);
  EXPECT_EQ(layout.grid_rows, 2u);
  EXPECT_TRUE(layout.column_tracks.empty());
  EXPECT_TRUE(layout.row_tracks.empty());
  EXPECT_TRUE(layout.strokes_included);
  EXPECT_FALSE(layout.reverse_z);

  EXPECT_EQ(GridTrack{}, (GridTrack{Sizing::Fill, 1}));

  const ChildLayout child;
  EXPECT_EQ(child.sizing_h, Sizing::Fixed);
  EXPECT_EQ(child.sizing_v, Sizing::Fixed);
  EXPECT_FALSE(child.absolute);
  // Tests whether the optionals hold a value, not what the value is: a limit of 0 would count as
  // set and fail this check.
  EXPECT_FALSE(child.min_w || child.max_w || child.min_h || child.max_h);
  EXPECT_FALSE(child.grid_column || child.grid_row);
  EXPECT_EQ(child.grid_column_span, 0u);
  EXPECT_EQ(child.grid_row_span, 0u);
  EXPECT_FALSE(child.grid_align_h || child.grid_align_v);

  // Names the members one by one in order, so this also fails when members are reordered or a
  // default changes. The alpha is written as a float, `0.1f`, because a double 0.1 is not the same
  // number.
  EXPECT_EQ(LayoutGrid{}, (LayoutGrid{GridKind::Grid, 10, 5, 20, 0, GridAlign::Stretch, Color{1, 0, 0, 0.1f}, true}));
}

TEST(LayoutRecords, FieldwiseEquality) {
  AutoLayout with_track;
  with_track.column_tracks = {GridTrack{Sizing::Hug, 3}};
  AutoLayout other_track = with_track;
  other_track.column_tracks[0].value = 4;
  // The first track equals the one in `with_track`, so only the length differs. A comparison that
  // stopped at the shorter list would wrongly call them equal.
  AutoLayout two_tracks = with_track;
  two_tracks.column_tracks.push_back(GridTrack{});
  EXPECT_TRUE(auto_layout_eq(with_track, with_track));
  EXPECT_FALSE(auto_layout_eq(with_track, other_track));
  EXPECT_FALSE(auto_layout_eq(with_track, two_tracks));
  EXPECT_FALSE(auto_layout_eq(with_track, AutoLayout{}));

  ChildLayout bounded;
  bounded.min_w = 0.0;
  ChildLayout negative_zero;
  negative_zero.min_w = -0.0;
  ChildLayout nan_bound;
  // With NaN on both sides the check below passes the same object twice, so a shortcut that
  // compares addresses first would break the expected result.
  nan_bound.min_w = nan_d;
  EXPECT_TRUE(child_layout_eq(bounded, negative_zero));  // 0 equals -0
  EXPECT_FALSE(child_layout_eq(bounded, ChildLayout{}));   // some and none differ
  EXPECT_FALSE(child_layout_eq(nan_bound, nan_bound));     // NaN equals nothing
  EXPECT_TRUE(child_layout_eq(ChildLayout{}, ChildLayout{}));

  Corners nan_corner;
  // The NaN is in the third radius, so the comparison must look past the first ones.
  nan_corner.radii[2] = nan_d;
  EXPECT_FALSE(corners_eq(nan_corner, nan_corner));
  EXPECT_TRUE(corners_eq(Corners{{5, 5, 5, 5}, 0.6}, Corners{{5, 5, 5, 5}, 0.6}));

  const std::vector<LayoutGrid> grids{LayoutGrid{}, LayoutGrid{GridKind::Columns}};
  std::vector<LayoutGrid> recoloured = grids;
  // Changes a single float inside the second grid, from the default alpha 0.1 to 0.2, to show that
  // the list comparison reaches nested members.
  recoloured[1].color.a = 0.2f;
  EXPECT_TRUE(grid_list_eq(grids, grids));
  EXPECT_FALSE(grid_list_eq(grids, recoloured));
  EXPECT_FALSE(grid_list_eq(grids, std::vector<LayoutGrid>{LayoutGrid{}}));
  EXPECT_NE((Guide{true, 5}), (Guide{false, 5}));
}

TEST(ComponentRecords, DefaultsAndEquality) {
  const ExportSetting e;
  EXPECT_EQ(e.size, ExportSize{ExportByScale{1}});
  EXPECT_EQ(e.suffix, "");
  EXPECT_EQ(e.format, ExportFormat::Png);
  EXPECT_EQ(e.print, (PrintSettings{0, false, false, false}));
  EXPECT_TRUE(e.contents_only);
  EXPECT_FALSE(e.include_bounding_box);
  EXPECT_TRUE(e.svg_outline_text);
  EXPECT_FALSE(e.svg_id_attribute);
  EXPECT_TRUE(e.svg_simplify_stroke);

  // The variant tells the export sizes apart, not only their value.
  ExportSetting by_width;
  // Holds the same number as the default export by scale, 1, so only the variant's active
  // alternative differs.
  by_width.size = ExportByWidth{1};
  const std::vector<ExportSetting> one{e};
  EXPECT_TRUE(exports_eq(one, one));
  EXPECT_FALSE(exports_eq(one, std::vector<ExportSetting>{by_width}));
  EXPECT_FALSE(exports_eq(one, std::vector<ExportSetting>{}));

  EXPECT_EQ(SlotProp{}.preferred.size(), 0u);
  EXPECT_NE(PropDef{BooleanProp{true}}, PropDef{BooleanProp{false}});
  // Both sides carry the text "a", yet differ because they are different kinds of property.
  EXPECT_NE((PropDef{TextProp{"a"}}), (PropDef{VariantProp{{"a"}, "a"}}));
  EXPECT_EQ((PropDef{InstanceSwapProp{4, {5, 6}}}), (PropDef{InstanceSwapProp{4, {5, 6}}}));

  StyleRefs refs;
  EXPECT_TRUE(style_refs_eq(refs, StyleRefs{}));
  refs.text = "";
  EXPECT_FALSE(style_refs_eq(refs, StyleRefs{}));  // an empty id is still a link

  const std::vector<CodeLink> links{{"react", "./Button", "Button", "<Button label={label} />"}};
  EXPECT_TRUE(code_links_eq(links, links));
  // The two links agree in their first three strings and differ only in the last.
  EXPECT_FALSE(code_links_eq(links, std::vector<CodeLink>{{"react", "./Button", "Button", ""}}));
  const std::vector<DevResource> resources{{"Docs", "https://example.com"}};
  EXPECT_TRUE(text_pairs_eq(resources, resources));
  // The label is the same and the addresses differ by one letter, so both halves of a pair have to
  // be compared.
  EXPECT_FALSE(text_pairs_eq(resources, std::vector<DevResource>{{"Docs", "http://example.com"}}));
  // An absent third member and one holding a string are unequal, though the other members match.
  EXPECT_NE((Annotation{"note", {}, std::nullopt}), (Annotation{"note", {}, std::string("cat")}));
}

}  // namespace
}  // namespace sketvane::doc
