/*
 * Checks the three readers of property names and paths against rows of inputs and expected
 * results. Each loop streams its input into the EXPECT_EQ, so a failing row names itself and the
 * later rows still run. Accepted spellings stand beside near misses, so a change that loosens or
 * tightens the grammar turns up as a failing row.
 */
#include "engine/prop_paths.hpp"

#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace sketvane::engine {
namespace {

// "font" and "fontAnything" share a group, while "fillStyle" is not taken for "fills". "text"
// alone means the characters but "textAlign" is style, so "text" can't be treated as one more
// style prefix.
TEST(NodePropName, GroupsOfKeys) {
  struct Case {
    const char* key;
    const char* group;
  };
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

// The short form with an index exists for "fills/0" only. An index one past the 64-bit maximum
// gives nullopt instead of wrapping to 0, and leading zeros are plain digits.
TEST(ParsePaintPath, Paths) {
  struct Case {
    std::string path;
    std::optional<PaintPath> want;
  };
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
  // The parsed field views c.path, which lives in the table, so it is still valid when compared.
  for (const Case& c : cases) EXPECT_EQ(parse_paint_path(c.path), c.want) << c.path;
}

TEST(ParsePaintPath, StopPaths) {
  EXPECT_EQ(parse_stop_path("stops/0/color"), 0u);
  EXPECT_EQ(parse_stop_path("stops/12/color"), 12u);
  for (const char* bad : {"stops//color", "stops/1/colour", "stops/a/color", "stops/1/2/color", "stops/+1/color",
                          "color", "stops/color"})
    EXPECT_EQ(parse_stop_path(bad), std::nullopt) << bad;
}

}  // namespace
}  // namespace sketvane::engine
