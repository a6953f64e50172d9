/*
 * Pins how loosely typed JSON property values become typed document values: enums, lengths,
 * opacity, sizing, grid tracks, brushes and width profiles. JSON text goes through the local parse
 * helper, and a reader's empty result means that the input was refused. The brush and width
 * profile readers wrap a second optional inside the first, so refusing an input and accepting it
 * as "nothing set" stay apart. The tests share no state and can run in any order.
 */
#include "engine/props/value_readers.hpp"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "base/json/reader.hpp"
#include "base/json/value.hpp"
#include "base/json/writer.hpp"

namespace sketvane::engine::props {
namespace {

using base::json::Value;

// Malformed text fails the test without stopping it: the case goes on with a default Value, and
// the streamed text tells which input was bad.
Value parse(std::string_view text) {
  auto v = base::json::parse(text);
  EXPECT_TRUE(v.has_value()) << text;
  return v ? std::move(*v) : Value();
}

TEST(LowerCamelCase, NormalisesCommonStyles) {
  struct Case {
    std::string_view in, out;
  };
  const Case cases[] = {
      {"Space-Between", "spaceBetween"}, {"space between", "spaceBetween"}, {"SPACE_BETWEEN", "spaceBetween"},
      {"spaceBetween", "spaceBetween"},  {"LeftRight", "leftRight"},       {"SMALLCAPS", "smallcaps"},
      {"-round", "Round"},               {"", ""},                         {"a__b", "aB"},
      {"Éclair", "éclair"},              {"ÉCLAIR", "éclair"},             {"top bottom", "topBottom"},
  };
  // A separator is dropped and raises the next letter, and a run of them counts once, so "a__b"
  // gives "aB". That also holds at the start, where "-round" gives "Round" with a capital. A word
  // all in capitals is lowered as a whole, while "LeftRight" keeps its inner capital. Letters
  // outside ASCII are lowered too.
  for (const Case& c : cases) EXPECT_EQ(lower_camel_case(c.in), c.out) << c.in;
}

TEST(ParsePropEnum, ReadsLooseTextOnly) {
  EXPECT_EQ(parse_prop_enum<doc::TextDecoration>(Value("  Underline ")), doc::TextDecoration::Underline);
  EXPECT_EQ(parse_prop_enum<doc::TextDecoration>(Value("UNDERLINE")), doc::TextDecoration::Underline);
  EXPECT_EQ(parse_prop_enum<doc::TextDecoration>(Value("strike-through")), std::nullopt);
  // A number is refused even where it would be a valid index of the enum.
  EXPECT_EQ(parse_prop_enum<doc::TextDecoration>(Value(std::uint64_t{1})), std::nullopt);
  EXPECT_EQ(parse_prop_enum<doc::HConstraint>(Value("LEFT_RIGHT")), doc::HConstraint::LeftRight);
  EXPECT_EQ(parse_prop_enum<doc::HConstraint>(Value("left right")), doc::HConstraint::LeftRight);
  // Without a separator or an inner capital the word boundary is lost: "leftright" stays one word
  // and can't match "leftRight".
  EXPECT_EQ(parse_prop_enum<doc::HConstraint>(Value("leftright")), std::nullopt);
  EXPECT_EQ(parse_prop_enum<doc::TextCase>(Value("small caps")), doc::TextCase::SmallCaps);
  // Lowered as one word to "smallcaps", which is not "smallCaps"; with the space, as in the line
  // above, the match works.
  EXPECT_EQ(parse_prop_enum<doc::TextCase>(Value("SMALLCAPS")), std::nullopt);
  // The leading dash turns the text into "Round", and the capital keeps it from matching.
  EXPECT_EQ(parse_prop_enum<doc::StrokeCap>(Value("-round")), std::nullopt);
  EXPECT_EQ(parse_prop_enum<doc::StrokeCap>(Value("Triangle Arrow")), doc::StrokeCap::TriangleArrow);
  EXPECT_EQ(parse_prop_enum<doc::BoolOp>(Value("INTERSECT")), doc::BoolOp::Intersect);
  EXPECT_EQ(parse_prop_enum<doc::Overflow>(Value()), std::nullopt);
}

TEST(NumberReaders, SidesListsAndText) {
  using Sides = std::array<double, 4>;
  // Two values alternate over the four sides and one value fills them all. Three values, five
  // values and an empty list are refused rather than padded or cut.
  EXPECT_EQ(value_as_sides(parse("[4, 8]")), (Sides{4, 8, 4, 8}));
  EXPECT_EQ(value_as_sides(parse("[1, 2, 3]")), std::nullopt);
  // Entries that aren't numbers are dropped before the count is taken: "x" goes, 1 and 2 remain,
  // and the two-value rule applies.
  EXPECT_EQ(value_as_sides(parse(R"(["1px", "x", 2])")), (Sides{1, 2, 1, 2}));
  EXPECT_EQ(value_as_sides(parse(R"("12px")")), (Sides{12, 12, 12, 12}));
  EXPECT_EQ(value_as_sides(parse("[]")), std::nullopt);
  EXPECT_EQ(value_as_sides(parse("[7]")), (Sides{7, 7, 7, 7}));
  EXPECT_EQ(value_as_sides(parse("[1, 2, 3, 4, 5]")), std::nullopt);
  EXPECT_EQ(value_as_sides(parse("null")), std::nullopt);
  // Lengths can't be negative, so -2 becomes 0 and keeps its place, while null is dropped and
  // shortens the list. The parsed temporary lives until the whole expression ends, so the array is
  // still valid during the call.
  EXPECT_EQ(values_as_lengths(parse(R"([4, -2, "3px", null])").as_array()), (std::vector<double>{4, 0, 3}));
  // Plain numbers keep their sign, unlike the lengths above.
  EXPECT_EQ(values_as_numbers(parse(R"([4, -2, "1e999", true])").as_array()), (std::vector<double>{4, -2, 1}));
  EXPECT_EQ(value_as_text(parse("12")), "12");
  EXPECT_EQ(value_as_text(parse("1.5")), "1.5");
  EXPECT_EQ(value_as_text(parse(R"("x")")), "x");
  EXPECT_EQ(value_as_text(parse("true")), std::nullopt);
  EXPECT_EQ(value_as_text(parse("null")), std::nullopt);
}

TEST(OpacityFromNumber, AboveOneIsAPercentageThenClamped) {
  struct Case {
    double in, out;
  };
  // Only values above 1 are divided by 100, and the clamp to 0..1 comes after that: 250 becomes
  // 2.5 and then 1. The meaning jumps at the limit, as 1 is fully opaque but 1.5 is 0.015.
  const Case cases[] = {{0.25, 0.25}, {1, 1}, {50, 0.5}, {1.5, 0.015}, {100, 1}, {250, 1}, {-1, 0}, {0, 0}};
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(opacity_from_number(c.in), c.out) << c.in;
}

TEST(ParseSizing, Keywords) {
  EXPECT_EQ(parse_sizing(Value("Hug Contents")), doc::Sizing::Hug);
  // Surrounding spaces are not trimmed here, although parse_prop_enum accepts them.
  EXPECT_EQ(parse_sizing(Value(" hug")), std::nullopt);
  EXPECT_EQ(parse_sizing(Value("FILL")), doc::Sizing::Fill);
  EXPECT_EQ(parse_sizing(Value("stretch")), doc::Sizing::Fill);
  EXPECT_EQ(parse_sizing(Value("auto")), doc::Sizing::Hug);
  EXPECT_EQ(parse_sizing(Value("Fixed")), doc::Sizing::Fixed);
  EXPECT_EQ(parse_sizing(Value("")), std::nullopt);
  EXPECT_EQ(parse_sizing(parse("1")), std::nullopt);
}

TEST(ParseGridTrack, Forms) {
  using doc::Sizing;
  struct Case {
    std::string_view json;
    std::optional<doc::GridTrack> want;
  };
  // A share in "fr" needs a number before the unit, and spaces and case don't matter. A fill
  // without a size gets 1 and is capped at 10000. A hug drops any size given, and a fixed track
  // without one is refused. Bare numbers are fixed sizes held to 0..1e6, so -5 gives 0 and 5e9
  // gives 1e6.
  const Case cases[] = {
      {R"("2fr")", doc::GridTrack{Sizing::Fill, 2}},
      {R"("fr")", std::nullopt},
      {R"(" 1.5 FR ")", doc::GridTrack{Sizing::Fill, 1.5}},
      {R"("xfr")", std::nullopt},
      {R"("120px")", doc::GridTrack{Sizing::Fixed, 120}},
      {R"("Auto")", doc::GridTrack{Sizing::Hug, 0}},
      {R"("fill")", doc::GridTrack{Sizing::Fill, 1}},
      {R"({"type": "fill", "size": 3})", doc::GridTrack{Sizing::Fill, 3}},
      {R"({"sizing": "fixed"})", std::nullopt},
      {R"({"sizing": "hug", "value": 40})", doc::GridTrack{Sizing::Hug, 0}},
      {R"({"sizing": "fill"})", doc::GridTrack{Sizing::Fill, 1}},
      {R"({"sizing": "fill", "value": 50000})", doc::GridTrack{Sizing::Fill, 10000}},
      {R"({"value": 5})", std::nullopt},
      {"-5", doc::GridTrack{Sizing::Fixed, 0}},
      {"5e9", doc::GridTrack{Sizing::Fixed, 1e6}},
      {"null", std::nullopt},
      {"true", std::nullopt},
      {"[1]", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_grid_track(parse(c.json)), c.want) << c.json;
  EXPECT_EQ(parse_grid_tracks(parse(R"([120, "1fr", "auto"])").as_array())->size(), 3u);
  // One unreadable track refuses the whole list; the good 120 is not kept on its own.
  EXPECT_EQ(parse_grid_tracks(parse(R"([120, "nope"])").as_array()), std::nullopt);
}

TEST(ParseBrush, PresetsRecordsAndRanges) {
  auto brush = [](std::string_view json) { return parse_brush(parse(json)); };
  // Null is accepted and means no brush: the outer result holds a value and the inner one is
  // empty.
  ASSERT_TRUE(brush("null").has_value());
  EXPECT_EQ(*brush("null"), std::nullopt);
  auto ink = brush(R"("ink")");
  ASSERT_TRUE(ink.has_value() && ink->has_value());
  EXPECT_EQ((*ink)->preset, "ink");
  EXPECT_EQ((*ink)->spacing, 1.5);
  // Preset names are matched exactly, case included.
  EXPECT_FALSE(brush(R"("Ink")").has_value());
  // Refused for lack of a preset, not for the large number: the same spacing next to a preset is
  // accepted below and clamped.
  EXPECT_FALSE(brush(R"({"spacing": 500})").has_value());
  EXPECT_FALSE(brush("4").has_value());
  // A field of the wrong type refuses the whole record instead of falling back to the preset's
  // value.
  EXPECT_FALSE(brush(R"({"preset": "ink", "spacing": "wide"})").has_value());
  // Numbers out of range are clamped, scatter from 9 to 4 and spacing from 500 to 100. The extra
  // "ids" key doesn't make the record fail.
  auto dots = brush(R"({"preset": "dots", "scatter": 9, "spacing": 500, "seed": 7, "ids": [1]})");
  ASSERT_TRUE(dots.has_value() && dots->has_value());
  EXPECT_EQ((*dots)->scatter, 4);
  EXPECT_EQ((*dots)->spacing, 100);
  EXPECT_EQ((*dots)->seed, 7u);
  // Both spellings of the jitter keys; the record's own one wins.
  auto camel = brush(R"({"preset": "ink", "sizeJitter": 0.5, "rotationJitter": 2})");
  ASSERT_TRUE(camel.has_value() && camel->has_value());
  EXPECT_EQ((*camel)->size_jitter, 0.5);
  EXPECT_EQ((*camel)->rotation_jitter, 1);
  auto both = brush(R"({"preset": "ink", "sizeJitter": 0.5, "size_jitter": 0.25})");
  ASSERT_TRUE(both.has_value() && both->has_value());
  EXPECT_EQ((*both)->size_jitter, 0.25);
}

TEST(ParseWidthProfile, PresetsPointsAndWrappers) {
  auto profile = [](std::string_view json) { return parse_width_profile(parse(json)); };
  const auto taper = doc::WidthProfile::preset(doc::WidthPreset::Taper);
  ASSERT_TRUE(taper.has_value());
  for (std::string_view json : {R"("Taper both ends")", R"("taper-both-ends")", R"({"preset": "taper"})"}) {
    auto p = profile(json);
    ASSERT_TRUE(p.has_value() && p->has_value()) << json;
    EXPECT_EQ((*p)->points, *taper) << json;
  }
  auto eye = profile(R"("BULGE")");
  ASSERT_TRUE(eye.has_value() && eye->has_value());
  EXPECT_EQ((*eye)->points, *doc::WidthProfile::preset(doc::WidthPreset::Eye));
  // These inputs are all valid ways to ask for a uniform stroke, which is stored as no profile at
  // all.
  for (std::string_view json : {"null", R"("uniform")", R"({"points": null})", "[]"}) {
    auto p = profile(json);
    ASSERT_TRUE(p.has_value()) << json;
    EXPECT_EQ(*p, std::nullopt) << json;
  }
  // A point needs at least a position and a width, and one bad point refuses the whole list.
  for (std::string_view json : {R"("zigzag")", "true", "3", "{}", "[[0]]", R"([[0, 1], "x"])"})
    EXPECT_FALSE(profile(json).has_value()) << json;
  auto two = profile("[[0, 1], [1, 0.5, 1.5]]");
  ASSERT_TRUE(two.has_value() && two->has_value());
  ASSERT_EQ((*two)->points.size(), 2u);
  // Three numbers are the position and the widths of the two sides. Their mean is the scale, (0.5
  // + 1.5) / 2 = 1, and half their difference over the scale is the bias, 0.5.
  EXPECT_EQ((*two)->points[1], (doc::WidthPoint{.t = 1, .scale = 1, .bias = 0.5}));
  auto sorted = profile("[[1, 2], [0, 1]]");
  ASSERT_TRUE(sorted.has_value() && sorted->has_value());
  // Points may come in any order and are sorted by position.
  EXPECT_EQ((*sorted)->points.front().t, 0);
  base::json::Array seventy;
  // Seventy points at the same position: they are not merged, and the list is cut to 64 without an
  // error.
  for (int i = 0; i < 70; ++i) seventy.push_back(parse("[0.5, 1]"));
  auto many = parse_width_profile(Value(std::move(seventy)));
  ASSERT_TRUE(many.has_value() && many->has_value());
  EXPECT_EQ((*many)->points.size(), 64u);
}

TEST(WidthPointToValue, SymmetricAndOneSided) {
  EXPECT_EQ(base::json::to_string(width_point_to_value({.t = 0.5, .scale = 2, .bias = 0})), "[0.5,2.0]");
  // The sides are scale * (1 - bias) and scale * (1 + bias): 2 * 0.5 = 1 and 2 * 1.5 = 3. With a
  // bias of 0 both sides are equal, so the short form is written.
  EXPECT_EQ(base::json::to_string(width_point_to_value({.t = 0.5, .scale = 2, .bias = 0.5})), "[0.5,1.0,3.0]");
  // Read back, a one-sided point is the same point.
  const doc::WidthPoint one_sided{.t = 0.5, .scale = 2, .bias = 0.5};
  auto back = parse_width_profile(Value(base::json::Array{width_point_to_value(one_sided)}));
  ASSERT_TRUE(back.has_value() && back->has_value());
  // Exact comparison works because these values and the sums and quotients between them have exact
  // binary forms.
  EXPECT_EQ((*back)->points.front(), one_sided);
}

}  // namespace
}  // namespace sketvane::engine::props
