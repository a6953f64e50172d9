/*
 * Checks the JSON form of paints and image presets against exact texts and error messages. Most
 * inputs go through two readers, one for in-memory values and one for file text, and results are
 * compared as whole records. Fixed tables cover errors, defaults and written output; a seeded
 * generator then sends random paints and presets through writing and reading in both forms. The
 * helpers that read, write and extract errors come from the shared test support header.
 */
#include "doc/paint/paint_json.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <vector>

#include "doc/json_form_test_support.hpp"
#include "doc/paint/paint_json_preset.hpp"

namespace sketvane::doc {
namespace {

using namespace sketvane::doc::form_test;

// The defaults repeat those of Paint, so a case names only what differs from them.
Paint solid(Color c, float opacity = 1, bool visible = true, BlendMode blend = BlendMode::Normal) {
  return Paint{SolidPaint{c}, opacity, visible, blend};
}

struct PaintCase {
  std::string_view input;
  std::string error;  // "ok" when the paint reads
};

// The same messages whether the paint comes from a history value or from
// the document file.
TEST(PaintJson, ErrorsOfBothReaders) {
  // Kinds are listed in the order in which the codec describes them, and the message must match it
  // word for word.
  const std::string kinds = "one of `solid`, `gradient`, `image`, `pattern`";
  // The first two rows read: a key of another kind is ignored, and the tag may be an index, 0
  // being solid. Index 4 is one past the last kind. Names match by exact case, so "Solid" and
  // "Multiply" fail. A null opacity is an error although an absent one is not, and 1e39 fails
  // because a float ends near 3.4e38. A whole number written as 1.0 is still no integer for
  // rotation.
  const std::vector<PaintCase> cases = {
      {R"({"type":"solid","color":[1,0,0],"stops":[]})", "ok"},
      {R"({"type":0,"color":[1,0,0]})", "ok"},
      {R"({"color":[1,0,0]})", "missing field `type`"},
      {R"({"type":"Solid","color":[1,0,0]})", "unknown variant `Solid`, expected " + kinds},
      {R"({"type":"linear"})", "unknown variant `linear`, expected " + kinds},
      {R"({"type":4,"color":[1,0,0]})", "invalid value: integer `4`, expected variant index 0 <= i < 4"},
      {R"({"type":true})", "invalid type: boolean `true`, expected variant identifier"},
      {R"({"type":"solid"})", "missing field `color`"},
      {R"({"type":"solid","color":[1,0,0],"opacity":"50%"})", "invalid type: string \"50%\", expected f32"},
      {R"({"type":"solid","color":[1,0,0],"visible":1})", "invalid type: integer `1`, expected a boolean"},
      {R"({"type":"solid","color":[1,0,0],"blend":"Multiply"})",
       "unknown variant `Multiply`, expected one of `passThrough`, `normal`, `darken`, `multiply`, `plusDarker`, "
       "`colorBurn`, `lighten`, `screen`, `plusLighter`, `colorDodge`, `overlay`, `softLight`, `hardLight`, "
       "`difference`, `exclusion`, `hue`, `saturation`, `color`, `luminosity`"},
      {R"({"type":"solid","color":[1,0,0],"opacity":null})", "invalid type: null, expected f32"},
      {R"({"type":"solid","color":[1,0,0],"opacity":1e39})", "invalid value: floating point `1e+39`, expected f32"},
      {R"({"type":"solid","color":[1,0]})", "colour arrays have 3 or 4 components"},
      {R"(["solid",[1,0,0]])", "invalid type: sequence, expected struct Paint"},
      {R"("solid")", "invalid type: string \"solid\", expected struct Paint"},
      {R"({"type":"gradient","stops":[],"from":[0,0],"to":[1,1]})", "missing field `kind`"},
      {R"({"type":"gradient","kind":"linear","stops":[],"from":[0,0],"to":[1,1]})", "missing field `width`"},
      {R"({"type":"gradient","kind":"Linear","stops":[],"from":[0,0],"to":[1,1],"width":[0,1]})",
       "unknown variant `Linear`, expected one of `linear`, `radial`, `angular`, `diamond`"},
      {R"({"type":"gradient","kind":"linear","stops":[[0.5]],"from":[0,0],"to":[1,1],"width":[0,1]})",
       "invalid length 1, expected struct ColorStop with 2 elements"},
      {R"({"type":"gradient","kind":"linear","stops":[{"color":[0,0,0]}],"from":[0,0],"to":[1,1],"width":[0,1]})",
       "missing field `position`"},
      {R"({"type":"gradient","kind":"linear","stops":[],"from":[0],"to":[1,1],"width":[0,1]})",
       "invalid length 1, expected a tuple of size 2"},
      {R"({"type":"gradient","kind":"linear","stops":[],"from":{"x":0,"y":0},"to":[1,1],"width":[0,1]})",
       "invalid type: map, expected a tuple of size 2"},
      {R"({"type":"image"})", "missing field `image`"},
      {R"({"type":"image","image":"abc","rotation":1.0})", "invalid type: floating point `1.0`, expected i32"},
      {R"({"type":"image","image":"abc","scale_mode":"Fill"})",
       "unknown variant `Fill`, expected one of `fill`, `fit`, `crop`, `tile`"},
      {R"({"type":"image","image":"abc","crop":[1,0,0,1,0]})", "invalid length 5, expected an array of length 6"},
      {R"({"type":"pattern"})", "missing field `source`"},
      {R"({"type":"pattern","source":-1})", "invalid value: integer `-1`, expected u64"},
      {R"({"type":"pattern","source":1.5})", "invalid type: floating point `1.5`, expected u64"},
      {R"({"type":"pattern","source":1,"spacing":{"x":4,"y":4}})", "invalid type: map, expected a tuple of size 2"},
  };
  // Each input runs through both readers, and the label tells which one disagreed.
  for (const PaintCase& c : cases) {
    EXPECT_EQ(error_of(read_value<Paint>(c.input)), c.error) << "value " << c.input;
    EXPECT_EQ(error_of(read_text<Paint>(c.input)), c.error) << "text " << c.input;
  }
}

// Arrays that are too long report what each reader saw: the value reader
// the array, the text reader the surplus element.
TEST(PaintJson, OverlongArraysByReader) {
  const std::string_view spacing = R"({"type":"pattern","source":1,"spacing":[4,4,4]})";
  EXPECT_EQ(error_of(read_value<Paint>(spacing)), "invalid length 3, expected 2 elements in sequence");
  EXPECT_EQ(error_of(read_text<Paint>(spacing)), "invalid length 3, expected 2 elements in sequence");
  // The second entry fails for its type, not its length: a paint has no array form, so an array is
  // refused whatever it holds.
  EXPECT_EQ(error_of(read_value<std::vector<Paint>>(R"([{"type":"solid","color":[1,0,0]},[1]])")),
            "invalid type: sequence, expected struct Paint");
}

// Repeats are refused in all three places a key can belong to: the kind, the paint itself and the
// tag. Equal values do not excuse a repeat, as the two opacities of 1 show.
TEST(PaintJson, RepeatedKeysInTheFile) {
  EXPECT_EQ(error_of(read_text<Paint>(R"({"type":"solid","color":[1,0,0],"color":[0,0,1]})")),
            "duplicate field `color`");
  // The two opacities stand on either side of the kind's keys, so the repeat must be noticed
  // across them.
  EXPECT_EQ(error_of(read_text<Paint>(R"({"opacity":1,"type":"solid","color":[1,0,0],"opacity":1})")),
            "duplicate field `opacity`");
  EXPECT_EQ(error_of(read_text<Paint>(R"({"type":"solid","type":"solid","color":[1,0,0]})")),
            "duplicate field `type`");
}

struct ReadCase {
  std::string_view input;
  Paint expected;
};

TEST(PaintJson, DefaultsAndGivenValues) {
  // The members are kind, stops, from, to and width, in that order, matching the points in the two
  // gradient inputs below.
  Gradient g{GradientKind::Radial, {}, {0, 0}, {1, 1}, {0, 1}};
  Gradient g_stops = g;
  // A stop at -0.2 is kept as given, neither clamped nor dropped. Its colour has three components
  // in the input and gains an alpha of 1. One stop is written as an object and the other as an
  // array, and both forms may stand in one list.
  g_stops.stops = {{-0.2f, {0, 1, 0, 1}}, {0.5f, {0, 1, 0, 1}}};
  // Reading does not bring values into range: opacity 1.5 and rotation 5 come back unchanged.
  // Unknown keys are skipped, so "scaleMode" leaves the mode at Fill and "gamma" changes nothing.
  // A variant may be written as {"radial":null} as well as "radial". A filter array may be short:
  // [0.5] sets the exposure and leaves the rest at their defaults.
  const std::vector<ReadCase> cases = {
      {R"({"type":"solid","color":{"r":1,"g":0,"b":0}})", solid({1, 0, 0, 1})},
      {R"({"opacity":0.5,"type":"solid","color":[0,0,1]})", solid({0, 0, 1, 1}, 0.5f)},
      {R"({"type":"solid","color":{"r":0,"g":0,"b":1},"opacity":1.5,"visible":false,"blend":"multiply"})",
       solid({0, 0, 1, 1}, 1.5f, false, BlendMode::Multiply)},
      {R"({"type":"solid","color":[1,0,0],"opacity":1,"blend":"passThrough"})",
       solid({1, 0, 0, 1}, 1, true, BlendMode::PassThrough)},
      {R"({"type":"gradient","kind":{"radial":null},"stops":[],"from":[0,0],"to":[1,1],"width":[0,1]})", {g}},
      {R"({"type":"gradient","kind":"radial","from":[0,0],"to":[1,1],"width":[0,1],
          "stops":[{"position":-0.2,"color":[0,1,0]},[0.5,[0,1,0]]]})",
       {g_stops}},
      {R"({"type":"image","image":"abc"})", {ImagePaint{"abc"}}},
      {R"({"type":"image","image":"abc","rotation":5,"crop":null,"filters":[0.5],"scaleMode":"fit"})",
       {ImagePaint{"abc", ScaleMode::Fill, 1, 5, std::nullopt, {0.5f}}}},
      {R"({"type":"image","image":"abc","scale_mode":"crop","crop":[2,0,0,2,1,1],"filters":{"exposure":2,"gamma":1}})",
       {ImagePaint{"abc", ScaleMode::Crop, 1, 0, geom::Transform{2, 0, 0, 2, 1, 1}, {2}}}},
      {R"({"type":"pattern","source":42})", {PatternPaint{42}}},
      {R"({"type":"pattern","source":42,"tile":"verticalHex","scale":2,"spacing":[4,5],"align":"end"})",
       {PatternPaint{42, PatternTile::VerticalHex, 2, {4, 5}, PatternAlign::End}}},
  };
  for (const ReadCase& c : cases) {
    EXPECT_EQ(read_value<Paint>(c.input), c.expected) << c.input;
    EXPECT_EQ(read_text<Paint>(c.input), c.expected) << c.input;
  }
}

// The kind's fields are read from buffered content, where {} may stand for a
// variant's null; the paint's own keys are not.
TEST(PaintJson, EmptyObjectNamesAVariantOnlyInsideTheKind) {
  // Here the variant sits in a key of the gradient, so {} passes for null.
  const std::string_view kind = R"({"type":"gradient","kind":{"radial":{}},"stops":[],"from":[0,0],"to":[1,1],"width":[0,1]})";
  // The blend is a key of the paint itself, so the same spelling is an error there.
  const std::string_view blend = R"({"type":"solid","color":[0,0,0],"blend":{"multiply":{}}})";
  // The list holds pointers to the two readers, which compiles only while both have the same
  // signature.
  for (auto read : {read_value<Paint>, read_text<Paint>}) {
    EXPECT_EQ(error_of(read(kind)), "ok");
    EXPECT_EQ(error_of(read(blend)), "invalid type: map, expected unit");
  }
}

TEST(PaintJson, WritesEveryKeyInBothForms) {
  // The value form comes out with its keys in alphabetical order, in the colour as well as in the
  // paint.
  EXPECT_EQ(value_text(solid({0, 0, 1, 1})),
            R"({"blend":"normal","color":{"a":1.0,"b":1.0,"g":0.0,"r":0.0},"opacity":1.0,"type":"solid","visible":true})");
  // The file form keeps the order of the descriptions: the tag, the kind's keys, then the paint's
  // own. Changing the order of fields in a description changes this text.
  EXPECT_EQ(file_text(solid({0, 0, 1, 1})),
            R"({"type":"solid","color":{"r":0.0,"g":0.0,"b":1.0,"a":1.0},"opacity":1.0,"visible":true,"blend":"normal"})");
  // Defaults are written out in full, and an absent crop appears as null instead of being left
  // out.
  EXPECT_EQ(file_text(Paint{ImagePaint{"abc"}}),
            R"({"type":"image","image":"abc","scale_mode":"fill","scale":1.0,"rotation":0,"crop":null,)"
            R"("filters":{"exposure":0.0,"contrast":0.0,"saturation":0.0,"temperature":0.0,"tint":0.0,)"
            R"("highlights":0.0,"shadows":0.0},"opacity":1.0,"visible":true,"blend":"normal"})");
  // The float 0.1f is written as 0.1 in the file form, not with the digits of its widened double.
  EXPECT_EQ(file_text(Paint{Gradient{GradientKind::Linear, {{0.1f, {1, 1, 1, 1}}}, {0, 0.5}, {1, 0.5}, {0, 1}}}),
            R"({"type":"gradient","kind":"linear","stops":[{"position":0.1,"color":{"r":1.0,"g":1.0,"b":1.0,"a":1.0}}],)"
            R"("from":[0.0,0.5],"to":[1.0,0.5],"width":[0.0,1.0],"opacity":1.0,"visible":true,"blend":"normal"})");
  EXPECT_EQ(file_text(Paint{PatternPaint{7}}),
            R"({"type":"pattern","source":7,"tile":"grid","scale":1.0,"spacing":[0.0,0.0],"align":"start",)"
            R"("opacity":1.0,"visible":true,"blend":"normal"})");
  // In the value form the float is widened to a double, so 0.1f shows as 0.10000000149011612. Only
  // this part of the text is of interest, hence the search.
  EXPECT_EQ(value_text(Paint{SolidPaint{{0, 0, 0, 1}}, 0.1f}).find(R"("opacity":0.10000000149011612)") !=
                std::string::npos,
            true);
}

TEST(PaintJson, NonFiniteNumbersAreNeverWritten) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // JSON has no notation for NaN or infinity. Each paint holds one such number in a different
  // place: the opacity, a pattern's scale, the crop's fifth number and a gradient's start point.
  const std::vector<Paint> bad = {
      solid({0, 0, 0, 1}, std::numeric_limits<float>::infinity()),
      Paint{PatternPaint{1, PatternTile::Grid, nan}},
      Paint{ImagePaint{"a", ScaleMode::Crop, 1, 0, geom::Transform{1, 0, 0, 1, nan, 0}}},
      Paint{Gradient{GradientKind::Linear, {}, {nan, 0}, {}, {}}},
  };
  // One bad number anywhere makes the whole write fail, in either form.
  for (const Paint& p : bad) {
    EXPECT_FALSE(base::json::to_value(p).has_value());
    EXPECT_FALSE(base::json::to_text(p).has_value());
  }
}

TEST(ImagePresetJson, ReadsObjectAndArray) {
  // Temperature is the fourth filter, so three zeros precede it in the expected record.
  EXPECT_EQ(read_value<ImagePreset>(R"({"name":"Warm","filters":{"temperature":0.5}})"),
            (ImagePreset{"Warm", {0, 0, 0, 0.5f}}));
  // By position, the single number lands in the first filter, exposure, not in temperature.
  EXPECT_EQ(read_value<ImagePreset>(R"(["Warm",[0.5]])"), (ImagePreset{"Warm", {0.5f}}));
  EXPECT_EQ(error_of(read_value<ImagePreset>(R"({"name":"Warm"})")), "missing field `filters`");
  EXPECT_EQ(error_of(read_value<ImagePreset>(R"({"filters":{}})")), "missing field `name`");
  // Both keys of a preset are required, so one element is too short. A filter array has no such
  // minimum, because every filter has a default.
  EXPECT_EQ(error_of(read_value<ImagePreset>(R"(["Warm"])")), "invalid length 1, expected struct ImagePreset with 2 elements");
  // The empty filter array is accepted; the error comes from the third element.
  EXPECT_EQ(error_of(read_value<ImagePreset>(R"(["Warm",[],1])")), "invalid length 3, expected fewer elements in array");
  // There are seven filters, so eight numbers are one too many.
  EXPECT_EQ(error_of(read_value<ImageFilters>(R"([0,0,0,0,0,0,0,0])")),
            "invalid length 8, expected fewer elements in array");
  EXPECT_EQ(error_of(read_value<ImageFilters>(R"("x")")), "invalid type: string \"x\", expected struct ImageFilters");
  EXPECT_EQ(file_text(ImagePreset{"Warm", {}}),
            R"({"name":"Warm","filters":{"exposure":0.0,"contrast":0.0,"saturation":0.0,"temperature":0.0,)"
            R"("tint":0.0,"highlights":0.0,"shadows":0.0}})");
}

// ---- randomised round trips

struct PaintGen {
  // The fixed seed repeats the engine's sequence on each run, so a failure can be reproduced. All
  // draws share this state: an added or removed draw changes what is generated after it.
  std::mt19937 rng{11};

  float unit() { return std::uniform_real_distribution<float>(0, 1)(rng); }
  // pick(3) is non-zero two times in three, which shrinks the number to between -1 and 1;
  // otherwise it may reach a million. The mix exercises both short and long exponents.
  float f32() { return std::uniform_real_distribution<float>(-1e6f, 1e6f)(rng) * (pick(3) ? 1e-6f : 1.0f); }
  // As for f32, with a range of a thousand million shrunk by 1e-9.
  double f64() { return std::uniform_real_distribution<double>(-1e9, 1e9)(rng) * (pick(3) ? 1e-9 : 1.0); }
  // Both bounds of the distribution are inclusive, hence n - 1. n must be at least 1, since 0
  // would wrap round to the largest size.
  std::size_t pick(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); }
  Color color() { return {unit(), unit(), unit(), unit()}; }
  geom::Point point() { return {f64(), f64()}; }
  template <class E>
  E enumerator(std::size_t count) {
    // Needs enumerators numbered from 0 without gaps, and a count equal to their number; a count
    // that is too high would make values that have no name.
    return static_cast<E>(pick(count));
  }
  ImageFilters filters() { return {f32(), f32(), f32(), f32(), f32(), f32(), f32()}; }
  std::string text() {
    // The third text mixes a non-ASCII letter with characters JSON must escape: a quote, a
    // backslash, a newline and a control character. The slash also ends the \x01 escape, which
    // would swallow a hex digit placed there.
    static const std::vector<std::string> texts = {"", "abc", "é\"\\\n\x01/", "0123456789abcdef"};
    return texts[pick(texts.size())];
  }

  PaintKind kind() {
    switch (pick(4)) {
      case 0: return SolidPaint{color()};
      case 1: {
        Gradient g{enumerator<GradientKind>(4), {}, point(), point(), point()};
        // The number of stops, 0 to 3, is drawn once because the loop counts down; a test against
        // pick(4) would draw again on each pass.
        for (std::size_t i = pick(4); i > 0; --i) g.stops.push_back({f32(), color()});
        return g;
      }
      case 2: {
        // The cast spreads the 32 random bits over the whole signed range, so negative rotations
        // occur too.
        ImagePaint p{text(), enumerator<ScaleMode>(4), f64(),
                     static_cast<std::int32_t>(rng()), std::nullopt, filters()};
        // About half the images get a crop, so both null and the six-number array are written. The
        // mode plays no part in the choice.
        if (pick(2)) p.crop = geom::Transform{f64(), f64(), f64(), f64(), f64(), f64()};
        return p;
      }
      default:
        // Two draws fill the upper and lower halves of a 64-bit id. The cast comes before the
        // shift so that the upper half is not lost. Ids above 2^53 would lose digits if they
        // passed through a double.
        return PatternPaint{static_cast<NodeId>(rng()) << 32 | rng(), enumerator<PatternTile>(3), f64(), point(),
                            enumerator<PatternAlign>(3)};
    }
  }
  // The opacity may lie far outside 0 to 1, which is fine because neither writing nor reading
  // clamps it.
  Paint paint() { return {kind(), f32(), pick(2) == 0, enumerator<BlendMode>(kBlendModeCount)}; }
};

TEST(PaintJson, RandomPaintsSurviveBothForms) {
  PaintGen gen;
  for (int i = 0; i < 1000; ++i) {
    const Paint p = gen.paint();
    auto v = base::json::to_value(p);
    // ASSERT rather than EXPECT: the next step dereferences the result, which must hold a value.
    ASSERT_TRUE(v.has_value()) << v.error().message;
    // The comparison is exact, so the written digits must give back the very same floats and
    // doubles. On failure the JSON is printed.
    EXPECT_EQ(base::json::from_value<Paint>(*v), p) << base::json::to_string(*v);
    auto t = base::json::to_text(p);
    ASSERT_TRUE(t.has_value()) << t.error().message;
    EXPECT_EQ(base::json::from_text<Paint>(*t), p) << *t;
  }
  for (int i = 0; i < 200; ++i) {
    const ImagePreset preset{gen.text(), gen.filters()};
    // The write result is dereferenced unchecked, which relies on the generator making only finite
    // numbers.
    EXPECT_EQ(base::json::from_value<ImagePreset>(*base::json::to_value(preset)), preset);
    EXPECT_EQ(base::json::from_text<ImagePreset>(*base::json::to_text(preset)), preset);
  }
}

}  // namespace
}  // namespace sketvane::doc
