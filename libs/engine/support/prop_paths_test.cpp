/*
 * Covers property groups, list paths, the lookup of a colour binding and the writing of layout
 * grid values. The path and grid tables pair accepted input with near misses, which pins down
 * where each rule ends. The last test works on a whole document and also watches its `changed`
 * set, because an edit without effect must not mark the layer.
 */
#include "engine/support/prop_paths.hpp"

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "doc/tree/tree.hpp"

namespace sketvane::engine {
namespace {

TEST(NodePropName, GroupsOfKeys) {
  struct Case {
    const char* key;
    const char* group;
  };
  // Keys are case-sensitive, so "Fills" is "other". "fillStyle" is "other" too, because only the
  // text prefixes match the start of a key. "font" and "line" are complete prefixes and already
  // count, while "lin" is too short.
  const Case cases[] = {
      {"width", "size"},          {"h", "size"},
      {"strokeLeftWeight", "strokes"}, {"brush", "strokes"},
      {"counterAxisSpacing", "gap"}, {"fill", "fills"},
      {"Fills", "other"},         {"fontAnything", "textStyle"},
      {"font", "textStyle"},      {"lin", "other"},
      {"line", "textStyle"},      {"paragraphSpacing", "textStyle"},
      {"text", "characters"},     {"textAlign", "textStyle"},
      {"exportSettings", "exports"}, {"gridStyle", "grids"},
      {"blendMode", "opacity"},   {"", "other"},
      {"locked", "other"},        {"fillStyle", "other"},
      {"booleanOperation", "other"}, {"interactions", "interactions"},
  };
  for (const Case& c : cases) EXPECT_EQ(node_prop_name(c.key), c.group) << c.key;
}

TEST(ParsePaintPath, Paths) {
  struct Case {
    // The parsed field is a view into this string, which lives in the table and so outlasts the
    // comparison.
    std::string path;
    std::optional<PaintPath> want;
  };
  // The two long indices are 2^64 - 1, the largest that fits, and 2^64, the first that does not. A
  // sign or a space before the digits is refused, and so is an empty index or field. The short
  // words "fill" and "stroke" cannot be combined with an index.
  const Case cases[] = {
      {"fills/2/color", PaintPath{ListKind::Fills, 2, "color"}},
      {"layoutGrids/0/size", PaintPath{ListKind::LayoutGrids, 0, "size"}},
      {"effects/1/color", PaintPath{ListKind::Effects, 1, "color"}},
      {"fill", PaintPath{ListKind::Fills, 0, "color"}},
      {"fills", PaintPath{ListKind::Fills, 0, "color"}},
      {"fills/0", PaintPath{ListKind::Fills, 0, "color"}},
      {"fills/0/color", PaintPath{ListKind::Fills, 0, "color"}},
      {"stroke", PaintPath{ListKind::Strokes, 0, "color"}},
      {"fills/007/color", PaintPath{ListKind::Fills, 7, "color"}},
      {"fills/1/stops/0/color", PaintPath{ListKind::Fills, 1, "stops/0/color"}},
      {"fills/18446744073709551615/color", PaintPath{ListKind::Fills, 18446744073709551615ull, "color"}},
      {"fills/18446744073709551616/color", std::nullopt},
      {"strokes/0", std::nullopt},
      {"effects/0", std::nullopt},
      {"fills/1", std::nullopt},
      {"fills/+1/color", std::nullopt},
      {"fills/-1/color", std::nullopt},
      {"fills//color", std::nullopt},
      {"fills/ 1/color", std::nullopt},
      {"fills/1/", std::nullopt},
      {"fill/0/color", std::nullopt},
      {"stroke/0/color", std::nullopt},
      {"Fills/0/color", std::nullopt},
      {"effect", std::nullopt},
      {"", std::nullopt},
  };
  // `PaintPath` compares its field by content, so a view into the path equals one on a literal.
  for (const Case& c : cases) EXPECT_EQ(parse_paint_path(c.path), c.want) << c.path;
}

TEST(ParsePaintPath, StopPaths) {
  EXPECT_EQ(parse_stop_path("stops/0/color"), 0u);
  EXPECT_EQ(parse_stop_path("stops/12/color"), 12u);
  // "stops//color" and "stops/color" leave no room for an index, and "stops/1/2/color" has
  // something other than digits between head and tail.
  for (const char* bad : {"stops//color", "stops/1/colour", "stops/a/color", "stops/1/2/color", "stops/+1/color",
                          "color", "stops/color"})
    EXPECT_EQ(parse_stop_path(bad), std::nullopt) << bad;
}

TEST(PaintBindingKey, FirstKeyNamingThePaintColour) {
  doc::Node n = doc::Node::make(1, doc::NodeKind::of_type(doc::NodeType::Rectangle), "R", 1, 1);
  // A layer without bindings gives none.
  EXPECT_EQ(paint_binding_key(n, true, 0), std::nullopt);
  n.rare_mut().bound = {{"fills/0/opacity", "a"}, {"fills/1/color", "b"}, {"strokes/0/color", "c"}};
  // "fills/0/opacity" names fill 0 but not its colour, so it does not count.
  EXPECT_EQ(paint_binding_key(n, true, 0), std::nullopt);
  EXPECT_EQ(paint_binding_key(n, true, 1), "fills/1/color");
  EXPECT_EQ(paint_binding_key(n, false, 0), "strokes/0/color");
  EXPECT_EQ(paint_binding_key(n, false, 1), std::nullopt);
  // Every short form names fill 0's colour; the first in key order wins.
  n.rare_mut().bound = {{"fill", "a"}, {"fills/0/color", "b"}};
  // "fill" is the beginning of "fills/0/color" and therefore sorts before it.
  EXPECT_EQ(paint_binding_key(n, true, 0), "fill");
  n.rare_mut().bound = {{"fills/0", "a"}, {"fills/0/color", "b"}};
  EXPECT_EQ(paint_binding_key(n, true, 0), "fills/0");
  n.rare_mut().bound = {{"stroke", "a"}};
  EXPECT_EQ(paint_binding_key(n, false, 0), "stroke");
  // "stroke" names a stroke's colour only; asking for fill 0 must not find it.
  EXPECT_EQ(paint_binding_key(n, true, 0), std::nullopt);
}

TEST(SetGridField, NumericFieldsOnly) {
  struct Case {
    std::string_view field;
    std::uint64_t index;
    double value;
    doc::LayoutGrid want;
  };
  const doc::LayoutGrid base;
  // Builds an expected grid from the default one with a single field changed, so comparing whole
  // grids also shows that no other field was touched.
  auto with = [&](auto change) {
    doc::LayoutGrid g = base;
    change(g);
    return g;
  };
  const double inf = std::numeric_limits<double>::infinity();
  // 0.5 rounds to 1, which is also the lowest count; 2.5 rounds up to 3. Index 1 is already past
  // the end, as each row's list holds one grid. "Size" fails because field names are
  // case-sensitive.
  const Case cases[] = {
      {"count", 0, 0.5, with([](doc::LayoutGrid& g) { g.count = 1; })},
      {"count", 0, 2.5, with([](doc::LayoutGrid& g) { g.count = 3; })},
      {"count", 0, 5000, with([](doc::LayoutGrid& g) { g.count = 1000; })},
      {"count", 0, -7, with([](doc::LayoutGrid& g) { g.count = 1; })},
      {"size", 0, -4, with([](doc::LayoutGrid& g) { g.size = 0; })},
      {"size", 0, 12.5, with([](doc::LayoutGrid& g) { g.size = 12.5; })},
      {"gutter", 0, -1, with([](doc::LayoutGrid& g) { g.gutter = 0; })},
      {"offset", 0, -4, with([](doc::LayoutGrid& g) { g.offset = -4; })},
      {"color", 0, 1, base},
      {"Size", 0, 1, base},
      {"size", 1, 99, base},
      {"size", 0, inf, base},
      {"offset", 0, std::nan(""), base},
  };
  for (const Case& c : cases) {
    std::vector<doc::LayoutGrid> grids{base};
    set_grid_field(grids, c.index, c.field, c.value);
    EXPECT_EQ(grids[0], c.want) << c.field << " " << c.index << " " << c.value;
  }
}

TEST(ApplyGridValues, WritesOnlyWhatChanges) {
  doc::Document d("G");
  auto id = doc::insert_new_node(d, 1, doc::NodeKind::of_type(doc::NodeType::Frame), "F", 0, 0, 10, 10);
  ASSERT_TRUE(id.has_value());
  // Two grids make index 1 valid and leave index 5 past the end.
  d.get_node_mut(*id)->rare_mut().grids = {doc::LayoutGrid{}, doc::LayoutGrid{}};
  // Cleared after the setup, so that whatever the set holds later comes from `apply_grid_values`.
  d.changed.clear();
  const doc::LayoutGrid plain;
  // Values that leave the grids as they are record nothing.
  const GridFieldValue same[] = {{"size", 0, plain.size}, {"count", 1, 5.2}, {"color", 0, 3}, {"size", 5, 1}};
  // Nothing changes here: the size is the one already there, 5.2 rounds to the count 5 of a plain
  // grid, "color" is not a grid field, and index 5 does not exist.
  apply_grid_values(d, *id, same);
  EXPECT_FALSE(d.changed.contains(*id));
  // Later values win over earlier ones of the same field.
  const GridFieldValue changes[] = {{"size", 1, 4}, {"size", 1, 6}, {"gutter", 0, -3}};
  apply_grid_values(d, *id, changes);
  EXPECT_TRUE(d.changed.contains(*id));
  const auto& grids = d.node(*id)->rare().grids;
  ASSERT_EQ(grids.size(), 2u);
  EXPECT_EQ(grids[1].size, 6);
  // The -3 was raised to 0.
  EXPECT_EQ(grids[0].gutter, 0);
  // A missing layer is passed over.
  apply_grid_values(d, 999, changes);
}

}  // namespace
}  // namespace sketvane::engine
