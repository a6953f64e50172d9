/*
 * Pins the layout grid's JSON to exact results: the default grid as written in both forms, the
 * input shapes that are accepted, the error messages, and random grids written and read back. The
 * helpers take a Via that picks the reader, so one input can be held against several readers.
 */
#include "doc/layout/grid_json.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "doc/json_form_test_support.hpp"

namespace sketvane::doc {
namespace {

using form_test::Via;
using form_test::file_text;
using form_test::read_error;
using form_test::read_ok;
using form_test::value_text;

TEST(GridJson, DefaultGridInBothForms) {
  EXPECT_EQ(file_text(LayoutGrid{}),
            R"({"kind":"grid","size":10.0,"count":5,"gutter":20.0,"offset":0.0,"align":"stretch",)"
            R"("color":{"r":1.0,"g":0.0,"b":0.0,"a":0.1},"visible":true})");
  // The history form widens the 32-bit colour exactly.
  EXPECT_EQ(value_text(LayoutGrid{}),
            R"({"align":"stretch","color":{"a":0.10000000149011612,"b":0.0,"g":0.0,"r":1.0},"count":5,)"
            R"("gutter":20.0,"kind":"grid","offset":0.0,"size":10.0,"visible":true})");
}

TEST(GridJson, ReadsEveryShape) {
  for (Via via : {Via::Value, Via::Content, Via::Text}) {
    EXPECT_EQ(read_ok<LayoutGrid>(via, "{}"), LayoutGrid{});
    // An empty array passes because every field has a default.
    EXPECT_EQ(read_ok<LayoutGrid>(via, "[]"), LayoutGrid{});
    // Here 8 reads as the double 8.0, the variant comes as a map with null, the three-part colour
    // gets alpha 1, and the unknown key is skipped with its nested value.
    auto g = read_ok<LayoutGrid>(via, R"({"kind":"columns","size":8,"count":12,"align":{"center":null},)"
                                      R"("color":[0,0,1],"visible":false,"gutter":-0.5,"note":[1,{}]})");
    EXPECT_EQ(g.kind, GridKind::Columns);
    EXPECT_EQ(g.size, 8.0);
    EXPECT_EQ(g.count, 12u);
    EXPECT_EQ(g.gutter, -0.5);
    EXPECT_EQ(g.align, GridAlign::Center);
    EXPECT_EQ(g.color, (Color{0, 0, 1, 1}));
    EXPECT_FALSE(g.visible);
    // By position this is kind, size, count, gutter, offset, align and color; the eighth field,
    // visible, is left off the end.
    EXPECT_EQ(read_ok<LayoutGrid>(via, R"(["rows",4,3,2,1,"max","#00ff00"])").color, (Color{0, 1, 0, 1}));
  }
}

TEST(GridJson, RefusesBadValues) {
  // 4294967296 is 2^32, one past the largest u32.
  const std::vector<std::pair<std::string_view, std::string>> cases = {
      {R"({"count":2.5})", "invalid type: floating point `2.5`, expected u32"},
      {R"({"count":-1})", "invalid value: integer `-1`, expected u32"},
      {R"({"count":4294967296})", "invalid value: integer `4294967296`, expected u32"},
      {R"({"kind":"square"})", "unknown variant `square`, expected one of `grid`, `columns`, `rows`"},
      {R"({"align":"left"})", "unknown variant `left`, expected one of `stretch`, `min`, `center`, `max`"},
      {R"({"color":[1,0]})", "colour arrays have 3 or 4 components"},
      {R"({"visible":"yes"})", "invalid type: string \"yes\", expected a boolean"},
      {R"({"size":null})", "invalid type: null, expected f64"},
      {"false", "invalid type: boolean `false`, expected struct LayoutGrid"},
  };
  // Text is left out because its errors carry a position, which these strings lack.
  for (Via via : {Via::Value, Via::Content}) {
    for (const auto& [input, expected] : cases) EXPECT_EQ(read_error<LayoutGrid>(via, input), expected) << input;
  }
  // The first element is valid through defaults, so the error comes from the second.
  EXPECT_EQ(read_error<std::vector<LayoutGrid>>(Via::Value, R"([{},"grid"])"),
            "invalid type: string \"grid\", expected struct LayoutGrid");
}

TEST(GridJson, RandomGridsRoundTrip) {
  form_test::Rand r(13);
  for (int i = 0; i < 200; ++i) {
    // The pick arguments must match the enumerator counts, 3 and 4. Braces also fix the order of
    // the draws, left to right.
    LayoutGrid g{r.pick<GridKind>(3), r.f64(), r.u32(), r.f64(), r.f64(), r.pick<GridAlign>(4),
                 Color{r.f32(), r.f32(), r.f32(), r.f32()}, r.flip()};
    form_test::expect_round_trip(g);
  }
}

}  // namespace
}  // namespace sketvane::doc
