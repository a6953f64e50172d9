/*
 * Pins down the JSON forms of stroke settings: the exact text written, the shapes accepted on
 * reading, the wording of errors and the mapping of imported cap names. file_text shows the
 * document file's form and value_text the form of change-history values. Reading tests run through
 * several routes, named by Via, because the same table has to give the same result on each of
 * them. A last test sends random strokes through a round trip to reach combinations that the fixed
 * examples do not list.
 */
#include "doc/paint/stroke_json.hpp"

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

// width_profile and brush are missing because they are unset, while sides is written as null.
// Whole numbers keep their ".0".
constexpr std::string_view kDefaultStrokeText =
    R"({"weight":1.0,"align":"inside","sides":null,"cap_start":"none","cap_end":"none","join":"miter",)"
    R"("miter_limit":4.0,"dashes":[]})";

TEST(StrokeJson, DefaultStrokeTexts) {
  EXPECT_EQ(file_text(StrokeProps{}), kDefaultStrokeText);
  StrokeProps dashed;
  dashed.dashes = {4, 2};
  EXPECT_EQ(file_text(dashed),
            R"({"weight":1.0,"align":"inside","sides":null,"cap_start":"none","cap_end":"none","join":"miter",)"
            R"("miter_limit":4.0,"dashes":[4.0,2.0]})");
  // The value form lists its keys alphabetically, whereas the file's text follows the field table,
  // so the two strings differ in order but not in content.
  EXPECT_EQ(value_text(StrokeProps{}),
            R"({"align":"inside","cap_end":"none","cap_start":"none","dashes":[],"join":"miter",)"
            R"("miter_limit":4.0,"sides":null,"weight":1.0})");
  EXPECT_EQ(file_text(Brush{}),
            R"({"preset":"","spacing":1.5,"size_jitter":0.0,"rotation_jitter":0.0,"scatter":0.0,"seed":0})");

  StrokeProps full;
  full.sides = std::array<double, 4>{1, 2, 3, 4};
  // The points cover a bias of 0, 0.25 and -0.0. Only the middle one is written with its bias, as
  // -0.0 compares equal to 0. The points are not sorted by t, and the text must keep them as
  // given.
  full.width_profile = WidthProfile{{{0.5, 1, 0}, {1, 2, 0.25}, {0, 1, -0.0}}};
  full.brush = Brush{"ink", 2, 0, 0, 0, 9};
  EXPECT_EQ(file_text(full),
            R"({"weight":1.0,"align":"inside","sides":[1.0,2.0,3.0,4.0],"cap_start":"none","cap_end":"none",)"
            R"("join":"miter","miter_limit":4.0,"dashes":[],"width_profile":{"points":[{"t":0.5,"scale":1.0},)"
            R"({"t":1.0,"scale":2.0,"bias":0.25},{"t":0.0,"scale":1.0}]},"brush":{"preset":"ink","spacing":2.0,)"
            R"("size_jitter":0.0,"rotation_jitter":0.0,"scatter":0.0,"seed":9}})");
}

TEST(StrokeJson, ReadsEveryShapeWithDefaults) {
  for (Via via : {Via::Value, Via::Content, Via::Text}) {
    // Three ways to say nothing: an empty object, an empty array, and explicit nulls beside an
    // unknown key. The unknown "strokeWeight" is ignored, so its 5 must not end up in weight.
    for (std::string_view empty : {"{}", "[]", R"({"width_profile":null,"brush":null,"strokeWeight":5})"}) {
      auto stroke = read_ok<StrokeProps>(via, empty);
      EXPECT_EQ(stroke, StrokeProps{}) << empty;
      EXPECT_EQ(file_text(stroke), kDefaultStrokeText);
    }
    StrokeProps two;
    two.weight = 2;
    // An array fills the fields in table order, and weight is the first.
    EXPECT_EQ(read_ok<StrokeProps>(via, "[2]"), two);
    EXPECT_EQ(read_ok<StrokeProps>(via, R"({"sides":[1,2,3,4]})").sides, (std::array<double, 4>{1, 2, 3, 4}));
    EXPECT_EQ(read_ok<StrokeProps>(via, R"({"sides":null})").sides, std::nullopt);
    EXPECT_EQ(read_ok<Brush>(via, "{}"), Brush{});
    EXPECT_EQ(read_ok<WidthProfile>(via, "{}"), WidthProfile{});
    // Two elements are enough for a point, because bias is the last field and has a default.
    EXPECT_EQ(read_ok<WidthPoint>(via, "[0.5,2]"), (WidthPoint{0.5, 2, 0}));
    EXPECT_EQ(read_ok<WidthPoint>(via, R"({"t":0,"scale":1,"bias":-0.5})"), (WidthPoint{0, 1, -0.5}));
    // An enum value may be a plain string or an object with the variant as its one key and null as
    // its content; the two caps use one form each.
    auto caps = read_ok<StrokeProps>(via, R"({"cap_start":"diamondFilled","cap_end":{"lineArrow":null},)"
                                          R"("join":"round","align":"outside"})");
    EXPECT_EQ(caps.cap_start, StrokeCap::DiamondFilled);
    EXPECT_EQ(caps.cap_end, StrokeCap::LineArrow);
    EXPECT_EQ(caps.join, StrokeJoin::Round);
    EXPECT_EQ(caps.align, StrokeAlign::Outside);
  }
}

TEST(StrokeJson, RefusesBadValuesWithExactErrors) {
  const std::string caps =
      "one of `none`, `round`, `square`, `lineArrow`, `triangleArrow`, `reversedTriangle`, `circleFilled`, "
      "`diamondFilled`";
  // Holds a function pointer so that a single table can mix record types: each row names its own
  // instantiation of read_error.
  struct Case {
    std::string (*read)(Via, std::string_view);
    std::string_view input;
    std::string expected;
  };
  // Rows of note: "Round" fails because variant names are case-sensitive, 4294967296 is one more
  // than a u32 can hold, and [0.5] fails because scale has no default, although the message speaks
  // of all 3 elements.
  const std::vector<Case> cases = {
      {read_error<StrokeProps>, "null", "invalid type: null, expected struct StrokeProps"},
      {read_error<StrokeProps>, R"({"weight":null})", "invalid type: null, expected f64"},
      {read_error<StrokeProps>, R"({"sides":[1,2,3]})", "invalid length 3, expected an array of length 4"},
      {read_error<StrokeProps>, R"({"sides":5})", "invalid type: integer `5`, expected an array of length 4"},
      {read_error<StrokeProps>, R"({"cap_start":"arrow"})", "unknown variant `arrow`, expected " + caps},
      {read_error<StrokeProps>, R"({"cap_end":"Round"})", "unknown variant `Round`, expected " + caps},
      {read_error<StrokeProps>, R"({"join":"mitre"})",
       "unknown variant `mitre`, expected one of `miter`, `bevel`, `round`"},
      {read_error<StrokeProps>, R"({"align":"middle"})",
       "unknown variant `middle`, expected one of `inside`, `center`, `outside`"},
      {read_error<StrokeProps>, R"({"dashes":null})", "invalid type: null, expected a sequence"},
      {read_error<StrokeProps>, R"({"dashes":[1,"2"]})", "invalid type: string \"2\", expected f64"},
      {read_error<StrokeProps>, R"({"width_profile":3})", "invalid type: integer `3`, expected struct WidthProfile"},
      {read_error<StrokeProps>, R"({"width_profile":{"points":[{"scale":1}]}})", "missing field `t`"},
      {read_error<StrokeProps>, R"({"brush":{"seed":-1}})", "invalid value: integer `-1`, expected u32"},
      {read_error<StrokeProps>, R"({"brush":{"seed":1.5}})", "invalid type: floating point `1.5`, expected u32"},
      {read_error<StrokeProps>, R"({"brush":{"seed":4294967296}})",
       "invalid value: integer `4294967296`, expected u32"},
      {read_error<StrokeProps>, R"({"brush":{"preset":7}})", "invalid type: integer `7`, expected a string"},
      {read_error<StrokeProps>, R"({"brush":"ink"})", "invalid type: string \"ink\", expected struct Brush"},
      {read_error<WidthPoint>, R"({"scale":1})", "missing field `t`"},
      {read_error<WidthPoint>, R"({"t":0})", "missing field `scale`"},
      {read_error<WidthPoint>, R"({})", "missing field `t`"},
      {read_error<WidthPoint>, "[0.5]", "invalid length 1, expected struct WidthPoint with 3 elements"},
      {read_error<WidthPoint>, "[]", "invalid length 0, expected struct WidthPoint with 3 elements"},
      {read_error<WidthProfile>, R"({"points":{}})", "invalid type: map, expected a sequence"},
  };
  // Via::Text stays out of this loop because its messages can end in a line and column, as the
  // duplicate-field check below shows, and would not equal the shared expected strings.
  for (Via via : {Via::Value, Via::Content}) {
    for (const Case& c : cases) EXPECT_EQ(c.read(via, c.input), c.expected) << c.input;
  }
  // The array has eleven elements for the ten fields of StrokeProps; the extra 0 at the end is
  // what gets refused.
  EXPECT_EQ(read_error<StrokeProps>(Via::Value, "[1,\"inside\",null,\"none\",\"none\",\"miter\",4,[],null,null,0]"),
            "invalid length 11, expected fewer elements in array");
  // Column 20 is the closing quote of the second "weight", so the repeat is reported as soon as
  // its key has been read.
  EXPECT_EQ(read_error<StrokeProps>(Via::Text, R"({"weight":1,"weight":2})"),
            "duplicate field `weight` at line 1 column 20");
}

TEST(StrokeJson, BiasIsLeftOutOnlyAtZero) {
  EXPECT_EQ(file_text(WidthPoint{0.5, 1, 0}), R"({"t":0.5,"scale":1.0})");
  EXPECT_EQ(file_text(WidthPoint{0.5, 1, -0.0}), R"({"t":0.5,"scale":1.0})");
  EXPECT_EQ(file_text(WidthPoint{0.5, 1, 0.25}), R"({"t":0.5,"scale":1.0,"bias":0.25})");
  // In the value form bias moves to the front, again because the keys are in alphabetical order.
  EXPECT_EQ(value_text(WidthPoint{0.5, 1, 0.25}), R"({"bias":0.25,"scale":1.0,"t":0.5})");
}

TEST(StrokeJson, ImportedCapNames) {
  // The last four rows must give no cap: lower case, a name that is not in the list, an empty
  // name, and REVERSED_TRIANGLE, which has no entry even though the enum has a ReversedTriangle.
  const std::vector<std::pair<std::string_view, StrokeCap>> cases = {
      {"ROUND", StrokeCap::Round},
      {"SQUARE", StrokeCap::Square},
      {"LINE_ARROW", StrokeCap::LineArrow},
      {"TRIANGLE_ARROW", StrokeCap::TriangleArrow},
      {"TRIANGLE_FILLED", StrokeCap::TriangleArrow},
      {"CIRCLE_FILLED", StrokeCap::CircleFilled},
      {"DIAMOND_FILLED", StrokeCap::DiamondFilled},
      {"round", StrokeCap::None},
      {"NONE", StrokeCap::None},
      {"", StrokeCap::None},
      {"REVERSED_TRIANGLE", StrokeCap::None},
  };
  for (const auto& [name, cap] : cases) EXPECT_EQ(stroke_cap_from_rest_name(name), cap) << name;
}

TEST(StrokeJson, RandomStrokesRoundTrip) {
  form_test::Rand r(11);
  for (int i = 0; i < 300; ++i) {
    StrokeProps s;
    s.weight = r.f64();
    // The arguments to pick equal the number of enumerators: 3 alignments, 8 caps, 3 joins. Raise
    // them when an enum grows, or the new values are not covered here.
    s.align = r.pick<StrokeAlign>(3);
    if (r.flip()) s.sides = std::array<double, 4>{r.f64(), r.f64(), r.f64(), r.f64()};
    s.cap_start = r.pick<StrokeCap>(8);
    s.cap_end = r.pick<StrokeCap>(8);
    s.join = r.pick<StrokeJoin>(3);
    s.miter_limit = r.f64();
    // The length is drawn once, in the loop's initialiser, and counted down. Drawing it in the
    // condition would give a new limit on each pass.
    for (int k = r.below(4); k > 0; --k) s.dashes.push_back(r.f64());
    if (r.flip()) {
      WidthProfile p;
      // The flip makes a bias of exactly 0 common, so points that leave the key out are tested
      // along with those that write it.
      for (int k = r.below(4); k > 0; --k) p.points.push_back({r.f64(), r.f64(), r.flip() ? 0.0 : r.f64()});
      s.width_profile = p;
    }
    if (r.flip()) s.brush = Brush{r.text(), r.f64(), r.f64(), r.f64(), r.f64(), r.u32()};
    form_test::expect_round_trip(s);
  }
}

}  // namespace
}  // namespace sketvane::doc
