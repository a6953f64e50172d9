/*
 * Pins the JSON form of the layout records by running them through three readers (history value,
 * buffered content and text) and two writers. `file_text` writes keys in table order and
 * `value_text` in byte order, while `read_ok` and `read_error` take a `Via` that selects the
 * reader. The tests go from exact default texts through partial input, refused input and error
 * positions to non-finite numbers and generated round trips. The expected strings are the stored
 * format itself, so a mismatch means existing documents would be read or written differently.
 */
#include "doc/layout/layout_json.hpp"

#include <gtest/gtest.h>

#include <limits>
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

// Adjacent raw strings join into one text; the breaks are only for line width. Doubles keep a
// fraction even when whole (`10.0`), while the unsigned counts do not (`2`), so a changed member
// type would show up here.
constexpr std::string_view kDefaultAutoLayoutText =
    R"({"mode":"horizontal","wrap":false,"gap":10.0,"cross_gap":10.0,"padding":[10.0,10.0,10.0,10.0],)"
    R"("main_align":"min","cross_align":"min","content_align":"auto","grid_columns":2,"grid_rows":2,)"
    R"("column_tracks":[],"row_tracks":[],"strokes_included":true,"reverse_z":false})";

// Has no `grid_align_h` or `grid_align_v`, because unset alignments are left out, whereas unset
// limits and cells appear as null.
constexpr std::string_view kDefaultChildLayoutText =
    R"({"sizing_h":"fixed","sizing_v":"fixed","absolute":false,"min_w":null,"max_w":null,"min_h":null,)"
    R"("max_h":null,"grid_column":null,"grid_row":null,"grid_column_span":0,"grid_row_span":0})";

TEST(LayoutJson, DefaultsWriteTheDocumentedTexts) {
  EXPECT_EQ(file_text(AutoLayout{}), kDefaultAutoLayoutText);
  EXPECT_EQ(file_text(ChildLayout{}), kDefaultChildLayoutText);
  EXPECT_EQ(file_text(GridTrack{}), R"({"sizing":"fill","value":1.0})");
  EXPECT_EQ(file_text(Constraints{}), R"({"horizontal":"left","vertical":"top"})");
  EXPECT_EQ(file_text(Corners{}), R"({"radii":[0.0,0.0,0.0,0.0],"smoothing":0.0})");
  // The history form holds the same keys, in byte order.
  EXPECT_EQ(value_text(AutoLayout{}),
            R"({"column_tracks":[],"content_align":"auto","cross_align":"min","cross_gap":10.0,"gap":10.0,)"
            R"("grid_columns":2,"grid_rows":2,"main_align":"min","mode":"horizontal",)"
            R"("padding":[10.0,10.0,10.0,10.0],"reverse_z":false,"row_tracks":[],"strokes_included":true,)"
            R"("wrap":false})");
  // In byte order a key that is a prefix of another comes first, so `grid_column` precedes
  // `grid_column_span`, and `max_h` precedes `min_h` although the table lists the minimum first.
  EXPECT_EQ(value_text(ChildLayout{}),
            R"({"absolute":false,"grid_column":null,"grid_column_span":0,"grid_row":null,"grid_row_span":0,)"
            R"("max_h":null,"max_w":null,"min_h":null,"min_w":null,"sizing_h":"fixed","sizing_v":"fixed"})");
}

TEST(LayoutJson, EmptyFormsReadAsDefaultsInEveryReader) {
  for (Via via : {Via::Value, Via::Content, Via::Text}) {
    // An empty array is a valid record too: in the array form the fields are taken by position,
    // and missing ones keep their defaults just as missing keys do.
    for (std::string_view empty : {"{}", "[]"}) {
      EXPECT_EQ(read_ok<AutoLayout>(via, empty), AutoLayout{}) << empty;
      EXPECT_EQ(read_ok<ChildLayout>(via, empty), ChildLayout{}) << empty;
      EXPECT_EQ(read_ok<GridTrack>(via, empty), GridTrack{}) << empty;
      EXPECT_EQ(read_ok<Constraints>(via, empty), Constraints{}) << empty;
      EXPECT_EQ(read_ok<Corners>(via, empty), Corners{}) << empty;
    }
    // Written back, the empty layout gives the documented text.
    EXPECT_EQ(file_text(read_ok<AutoLayout>(via, "{}")), kDefaultAutoLayoutText);
  }
}

TEST(LayoutJson, ReadsPartialRecords) {
  const Via via = Via::Value;
  // Choosing the grid mode alone does not fill in tracks: the counts stay at their default of 2
  // and the track list stays empty.
  auto grid = read_ok<AutoLayout>(via, R"({"mode":"grid"})");
  EXPECT_EQ(grid.mode, LayoutMode::Grid);
  EXPECT_EQ(grid.grid_columns, 2u);
  EXPECT_EQ(grid.grid_rows, 2u);
  EXPECT_TRUE(grid.column_tracks.empty());

  // Mixes several tolerances in one input: whole numbers read as doubles, unknown keys are
  // skipped, and one track list holds both an object and an array element.
  auto padded = read_ok<AutoLayout>(via, R"({"padding":[1,2,3,4],"gap":12,"main_align":"spaceEvenly",)"
                                         R"("strokeWeight":3,"crossGap":7,"column_tracks":[{},["fixed",40]]})");
  EXPECT_EQ(padded.padding, (std::array<double, 4>{1, 2, 3, 4}));
  EXPECT_EQ(padded.gap, 12.0);
  EXPECT_EQ(padded.cross_gap, 10.0);  // "crossGap" is not an accepted spelling
  EXPECT_EQ(padded.main_align, MainAlign::SpaceEvenly);
  // `{}` becomes the default track (fill, 1), and `["fixed",40]` is matched by position to sizing
  // and value.
  EXPECT_EQ(padded.column_tracks, (std::vector<GridTrack>{{Sizing::Fill, 1}, {Sizing::Fixed, 40}}));

  // The null for `grid_align_h` is accepted on reading even though the writer never produces it.
  auto child = read_ok<ChildLayout>(via, R"({"sizing_h":"hug","grid_align_h":null,"grid_column":3,"min_w":5})");
  EXPECT_EQ(child.sizing_h, Sizing::Hug);
  EXPECT_EQ(child.sizing_v, Sizing::Fixed);
  EXPECT_EQ(child.grid_align_h, std::nullopt);
  EXPECT_EQ(child.grid_column, 3u);
  EXPECT_EQ(child.min_w, 5.0);
  // The search text is a prefix of both alignment keys, so one search shows that neither was
  // written.
  EXPECT_EQ(file_text(child).find("grid_align"), std::string::npos);

  // The two alignments are omitted independently: setting one must not bring the other into the
  // text as null.
  ChildLayout aligned;
  aligned.grid_align_v = GridCellAlign::Max;
  EXPECT_NE(file_text(aligned).find(R"("grid_align_v":"max")"), std::string::npos);
  EXPECT_EQ(file_text(aligned).find("grid_align_h"), std::string::npos);

  // A short array fills from the front: `right` goes to `horizontal`, and `vertical` keeps its
  // default, `top`.
  auto constraints = read_ok<Constraints>(via, R"(["right"])");
  EXPECT_EQ(constraints.horizontal, HConstraint::Right);
  EXPECT_EQ(constraints.vertical, VConstraint::Top);
  EXPECT_EQ(read_ok<Constraints>(via, R"({"horizontal":"leftRight","vertical":"topBottom"})"),
            (Constraints{HConstraint::LeftRight, VConstraint::TopBottom}));
  // Both levels are arrays here: the outer one holds the record's fields, the inner one the four
  // radii.
  EXPECT_EQ(read_ok<Corners>(via, R"([[1,2,3,4],0.6])"), (Corners{{1, 2, 3, 4}, 0.6}));
  // Null is accepted only because the record is wrapped in an optional; a bare record refuses
  // null, as the `ChildLayout` case in the error table shows.
  EXPECT_EQ(read_ok<std::optional<AutoLayout>>(via, "null"), std::nullopt);
  EXPECT_EQ(value_text(std::optional<AutoLayout>{}), "null");
}

TEST(LayoutJson, RefusesBadValuesWithExactErrors) {
  struct Case {
    // A function pointer lets one table hold cases for different record types, each row naming its
    // own instantiation of `read_error`. That helper returns "ok" when the read succeeds.
    std::string (*read)(Via, std::string_view);
    std::string_view input;
    std::string expected;
  };
  const std::string six_aligns =
      "one of `min`, `center`, `max`, `spaceBetween`, `spaceAround`, `spaceEvenly`";
  // Unsigned fields take integer notation only, so `3.0` is a wrong type though it is whole;
  // 4294967296 is one more than a u32 can hold, and -1 is the right kind of number but out of
  // range. An enum may also be a map with a single key, which is why `{"grid":null}` reads as "ok"
  // and two keys are refused. The row of fifteen zeros fails on its first element, which is not a
  // valid mode, before the length can matter.
  const std::vector<Case> cases = {
      {read_error<AutoLayout>, R"({"gap":null})", "invalid type: null, expected f64"},
      {read_error<AutoLayout>, R"({"gap":"8"})", "invalid type: string \"8\", expected f64"},
      {read_error<AutoLayout>, R"({"padding":[1,2,3]})", "invalid length 3, expected an array of length 4"},
      {read_error<AutoLayout>, R"({"padding":[1,2,3,4,5]})", "invalid length 5, expected fewer elements in array"},
      {read_error<AutoLayout>, R"({"padding":null})", "invalid type: null, expected an array of length 4"},
      {read_error<AutoLayout>, R"({"padding":4})", "invalid type: integer `4`, expected an array of length 4"},
      {read_error<AutoLayout>, R"({"padding":[1,null,3,4]})", "invalid type: null, expected f64"},
      {read_error<AutoLayout>, R"({"grid_columns":3.0})", "invalid type: floating point `3.0`, expected u32"},
      {read_error<AutoLayout>, R"({"grid_rows":4294967296})",
       "invalid value: integer `4294967296`, expected u32"},
      {read_error<AutoLayout>, R"({"grid_rows":-1})", "invalid value: integer `-1`, expected u32"},
      {read_error<AutoLayout>, R"({"wrap":1})", "invalid type: integer `1`, expected a boolean"},
      {read_error<AutoLayout>, R"({"column_tracks":{}})", "invalid type: map, expected a sequence"},
      {read_error<AutoLayout>, R"({"column_tracks":[{"sizing":"auto"}]})",
       "unknown variant `auto`, expected one of `fixed`, `hug`, `fill`"},
      {read_error<AutoLayout>, R"({"main_align":"space-evenly"})",
       "unknown variant `space-evenly`, expected " + six_aligns},
      {read_error<AutoLayout>, R"({"content_align":"center"})",
       "unknown variant `center`, expected `auto` or `spaceBetween`"},
      {read_error<AutoLayout>, R"({"mode":3})", "invalid type: integer `3`, expected string or map"},
      {read_error<AutoLayout>, R"({"mode":{"grid":null}})", "ok"},
      {read_error<AutoLayout>, R"({"mode":{"grid":null,"vertical":null}})",
       "invalid value: map, expected map with a single key"},
      {read_error<AutoLayout>, R"("grid")", "invalid type: string \"grid\", expected struct AutoLayout"},
      {read_error<AutoLayout>, R"([0,0,0,0,0,0,0,0,0,0,0,0,0,0,0])",
       "invalid type: integer `0`, expected string or map"},
      {read_error<ChildLayout>, R"({"grid_align_h":"stretch"})",
       "unknown variant `stretch`, expected one of `min`, `center`, `max`"},
      {read_error<ChildLayout>, R"({"grid_column":2.0})", "invalid type: floating point `2.0`, expected u32"},
      {read_error<ChildLayout>, R"({"grid_row_span":-1})", "invalid value: integer `-1`, expected u32"},
      {read_error<ChildLayout>, R"({"min_w":"x"})", "invalid type: string \"x\", expected f64"},
      {read_error<ChildLayout>, R"({"absolute":null})", "invalid type: null, expected a boolean"},
      {read_error<ChildLayout>, "null", "invalid type: null, expected struct ChildLayout"},
      {read_error<Constraints>, R"({"horizontal":"top"})",
       "unknown variant `top`, expected one of `left`, `right`, `leftRight`, `center`, `scale`"},
      {read_error<Constraints>, R"({"vertical":"Top"})",
       "unknown variant `Top`, expected one of `top`, `bottom`, `topBottom`, `center`, `scale`"},
      {read_error<Constraints>, R"(["right","top","x"])", "invalid length 3, expected fewer elements in array"},
      {read_error<Corners>, R"({"radii":4})", "invalid type: integer `4`, expected an array of length 4"},
      {read_error<Corners>, "true", "invalid type: boolean `true`, expected struct Corners"},
      {read_error<GridTrack>, R"({"value":"1"})", "invalid type: string \"1\", expected f64"},
  };
  // Streaming the input names the failing row, since the whole table shares this one line.
  for (const Case& c : cases) EXPECT_EQ(c.read(Via::Value, c.input), c.expected) << c.input;
  // Buffered content gives the same texts, except that surplus elements
  // count what the record took.
  for (const Case& c : cases) {
    std::string expected = c.expected;
    // The overrides find their rows by exact input text, so an input edited in the table must be
    // edited here too. The numbers are the elements taken: 2 for the fields of `Constraints`, 4
    // for the padding. Too short an array keeps the same wording in both readers.
    if (c.input == R"(["right","top","x"])") expected = "invalid length 3, expected 2 elements in sequence";
    if (c.input == R"({"padding":[1,2,3,4,5]})") expected = "invalid length 5, expected 4 elements in sequence";
    EXPECT_EQ(c.read(Via::Content, c.input), expected) << c.input;
  }
}

TEST(LayoutJson, TextErrorsCarryTheirPosition) {
  // Lines and columns count from 1. On the second line the key takes columns 1 to 5, and the
  // refused string ends with its closing quote in column 10, which is the position reported.
  EXPECT_EQ(read_error<AutoLayout>(Via::Text, "{\n\"gap\": \"x\"}"),
            "invalid type: string \"x\", expected f64 at line 2 column 10");
  // Column 14 is the closing quote of the second `gap`: the duplicate is reported as soon as the
  // key is read, before its value.
  EXPECT_EQ(read_error<AutoLayout>(Via::Text, R"({"gap":1,"gap":2})"), "duplicate field `gap` at line 1 column 14");
  // The text reader stops after four numbers and expects the closing bracket. It finds the comma
  // in column 20 instead, so the message is about trailing characters, not about a length as in
  // the other two readers.
  EXPECT_EQ(read_error<AutoLayout>(Via::Text, R"({"padding":[1,2,3,4,5]})"), "trailing characters at line 1 column 20");
}

TEST(LayoutJson, NonFiniteNumbersNeverReachTheModel) {
  // Too large for a float: refused rather than read as infinity.
  EXPECT_EQ(read_error<AutoLayout>(Via::Value, R"({"gap":1e999})").substr(0, 14), "number out of ");
  // Compares just the first 14 characters, which is the length of the expected prefix, so the rest
  // of the message, including any position, is not pinned.
  EXPECT_EQ(read_error<Corners>(Via::Text, R"({"smoothing":-1e400})").substr(0, 14), "number out of ");
  // A size limit that is not finite is written as "no limit".
  ChildLayout child;
  // Covers infinity and NaN, which fail `isfinite` for different reasons, beside a finite limit
  // that must survive unchanged in the same record.
  child.min_w = std::numeric_limits<double>::infinity();
  child.max_h = std::numeric_limits<double>::quiet_NaN();
  child.max_w = 40;
  // The file text is read back here and the history value below, so both writing functions of
  // `SizeLimit` are exercised.
  EXPECT_EQ(read_ok<ChildLayout>(Via::Text, file_text(child)).min_w, std::nullopt);
  auto back = read_ok<ChildLayout>(Via::Value, value_text(child));
  EXPECT_EQ(back.max_h, std::nullopt);
  EXPECT_EQ(back.max_w, 40.0);
  // Any other non-finite number makes the write fail instead of producing
  // something that cannot be read back.
  AutoLayout broken;
  // The bad number sits inside an array within the record, so the failure has to travel out
  // through both levels, and both writers must report it.
  broken.padding[1] = std::numeric_limits<double>::infinity();
  EXPECT_FALSE(base::json::to_value(broken).has_value());
  EXPECT_FALSE(base::json::to_text(broken).has_value());
}

TEST(LayoutJson, RandomRecordsRoundTrip) {
  // The generator is constructed from a constant, so the test adds no variation between runs by
  // itself.
  form_test::Rand r(7);
  for (int i = 0; i < 300; ++i) {
    AutoLayout a;
    // The argument of `pick` is the number of enumerators, here the three layout modes. It has to
    // be raised when an enum gains a value, or the new value is never drawn.
    a.mode = r.pick<LayoutMode>(3);
    a.wrap = r.flip();
    a.gap = r.f64();
    a.cross_gap = r.f64();
    // Calls inside braces are evaluated left to right, so the order of the draws does not depend
    // on the compiler.
    a.padding = {r.f64(), r.f64(), r.f64(), r.f64()};
    a.main_align = r.pick<MainAlign>(6);
    a.cross_align = r.pick<CrossAlign>(4);
    a.content_align = r.pick<ContentAlign>(2);
    a.grid_columns = r.u32();
    a.grid_rows = r.u32();
    // The length is drawn once, in the loop's initialiser; drawing it in the condition would give
    // a new limit on each pass.
    for (int k = r.below(3); k > 0; --k) a.column_tracks.push_back({r.pick<Sizing>(3), r.f64()});
    for (int k = r.below(3); k > 0; --k) a.row_tracks.push_back({r.pick<Sizing>(3), r.f64()});
    a.strokes_included = r.flip();
    a.reverse_z = r.flip();
    form_test::expect_round_trip(a);
    // Also sends the record through as an optional, so null at the top level is covered. Both
    // branches of the conditional need a common type, hence the explicit wrapping of `a`.
    form_test::expect_round_trip(std::optional<AutoLayout>(r.flip() ? std::optional<AutoLayout>(a) : std::nullopt));

    ChildLayout c;
    c.sizing_h = r.pick<Sizing>(3);
    c.sizing_v = r.pick<Sizing>(3);
    c.absolute = r.flip();
    // Limits that are not drawn stay none, so the rounds mix null with numbers across the four
    // limits and the two grid cells.
    if (r.flip()) c.min_w = r.f64();
    if (r.flip()) c.max_w = r.f64();
    if (r.flip()) c.min_h = r.f64();
    if (r.flip()) c.max_h = r.f64();
    if (r.flip()) c.grid_column = r.u32();
    if (r.flip()) c.grid_row = r.u32();
    c.grid_column_span = r.u32();
    c.grid_row_span = r.u32();
    // An alignment left unset is missing from the text, and the round trip must bring it back as
    // none.
    if (r.flip()) c.grid_align_h = r.pick<GridCellAlign>(3);
    if (r.flip()) c.grid_align_v = r.pick<GridCellAlign>(3);
    form_test::expect_round_trip(c);

    form_test::expect_round_trip(Constraints{r.pick<HConstraint>(5), r.pick<VConstraint>(5)});
    form_test::expect_round_trip(Corners{{r.f64(), r.f64(), r.f64(), r.f64()}, r.f64()});
  }
}

}  // namespace
}  // namespace sketvane::doc
