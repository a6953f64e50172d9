/*
 * Reads effects through two routes, a parsed JSON value (read_value) and raw text (read_text), and
 * expects the same effect or the same error message from both. Writing is checked in both forms
 * too: text written directly and text made from a value tree, whose key orders differ. Most tests
 * are tables walked by a loop that prints the input on failure. The last one feeds generated
 * effects through each writer and back through its reader, so it catches fields the tables forget.
 */
#include "doc/paint/effect_json.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <vector>

#include "doc/json_form_test_support.hpp"

namespace sketvane::doc {
namespace {

using namespace sketvane::doc::form_test;

// One input and the message that both readers must give for it, word for word.
struct EffectCase {
  std::string_view input;
  std::string error;  // "ok" when the effect reads
};

// The tag may be a name or an index: 6 reads as the last of seven kinds, while 7 is out of range.
// Names are case-sensitive, so `DropShadow` fails. Unknown keys are skipped, even a `spread` that
// belongs to another kind. Two spellings of one field count as a repeat, and the message gives the
// written spelling whichever came second.
TEST(EffectJson, ErrorsOfBothReaders) {
  const std::vector<EffectCase> cases = {
      {R"({"type":"dropShadow","radius":8,"foo":1})", "ok"},
      {R"({"type":6})", "ok"},
      {R"({"visible":false})", "missing field `type`"},
      {R"({"type":"shadow"})",
       "unknown variant `shadow`, expected one of `dropShadow`, `innerShadow`, `layerBlur`, `backgroundBlur`, "
       "`noise`, `texture`, `glass`"},
      {R"({"type":"DropShadow"})",
       "unknown variant `DropShadow`, expected one of `dropShadow`, `innerShadow`, `layerBlur`, `backgroundBlur`, "
       "`noise`, `texture`, `glass`"},
      {R"({"type":7})", "invalid value: integer `7`, expected variant index 0 <= i < 7"},
      {R"({"type":null})", "invalid type: null, expected variant identifier"},
      {R"({"type":"dropShadow","visible":null})", "invalid type: null, expected a boolean"},
      {R"({"type":"dropShadow","showBehind":true,"show_behind":false})", "duplicate field `show_behind`"},
      {R"({"type":"texture","clip_to_shape":true,"clipToShape":false})", "duplicate field `clip_to_shape`"},
      {R"({"type":"dropShadow","offset":{"x":1,"y":2}})", "invalid type: map, expected a tuple of size 2"},
      {R"({"type":"dropShadow","offset":[1]})", "invalid length 1, expected a tuple of size 2"},
      {R"({"type":"dropShadow","offset":[1,2,3]})", "invalid length 3, expected 2 elements in sequence"},
      {R"({"type":"dropShadow","offset":[1,null]})", "invalid type: null, expected f64"},
      {R"({"type":"dropShadow","radius":null})", "invalid type: null, expected f64"},
      {R"({"type":"dropShadow","radius":"4"})", "invalid type: string \"4\", expected f64"},
      {R"({"type":"dropShadow","show_behind":1})", "invalid type: integer `1`, expected a boolean"},
      {R"({"type":"dropShadow","color":null})", "data did not match any variant of untagged enum ColorRepr"},
      {R"({"type":"noise","opacity":null})", "invalid type: null, expected f32"},
      {R"({"type":"noise","mode":"Mono"})", "unknown variant `Mono`, expected one of `mono`, `duo`, `multi`"},
      {R"({"type":"noise","mode":true})", "invalid type: boolean `true`, expected string or map"},
      {R"({"type":"layerBlur","blur_type":"Uniform"})",
       "unknown variant `Uniform`, expected one of `NORMAL`, `UNIFORM`, `normal`, `uniform`, `PROGRESSIVE`, "
       "`progressive`"},
      {R"({"type":"layerBlur","blur_type":1})", "invalid type: integer `1`, expected string or map"},
      // Only the "type" tag may be an index; a plain enum inside the kind never is.
      {R"({"type":"noise","mode":1})", "invalid type: integer `1`, expected string or map"},
      {R"({"type":"dropShadow","blend":2})", "invalid type: integer `2`, expected string or map"},
      {R"({"type":"layerBlur","blend":"normal","spread":3})", "ok"},
      {R"(["dropShadow"])", "invalid type: sequence, expected struct Effect"},
  };
  // Running each input through both readers keeps their messages from drifting apart; the prefix
  // tells which one failed.
  for (const EffectCase& c : cases) {
    EXPECT_EQ(error_of(read_value<Effect>(c.input)), c.error) << "value " << c.input;
    EXPECT_EQ(error_of(read_text<Effect>(c.input)), c.error) << "text " << c.input;
  }
  // A bare tag name is no shorthand for an effect with defaults, and the error of a list element
  // comes out without its index.
  EXPECT_EQ(error_of(read_value<std::vector<Effect>>(R"([{"type":"glass"},"glass"])")),
            "invalid type: string \"glass\", expected struct Effect");
}

// Exact repeats go only through the text reader, which meets keys as they stand in the input. The
// two spellings of one field in the test above are different keys, so there both readers can see
// the clash.
TEST(EffectJson, RepeatedKeysInTheFile) {
  EXPECT_EQ(error_of(read_text<Effect>(R"({"type":"layerBlur","type":"noise"})")), "duplicate field `type`");
  // A second tag is found before the first one's name is looked up: an
  // unknown first name is still reported as the duplicate.
  EXPECT_EQ(error_of(read_text<Effect>(R"({"type":"blur","type":"layerBlur"})")), "duplicate field `type`");
  // The second element has an unknown name first and an out-of-range index second, with another
  // key between them; the repeat still wins over both errors.
  EXPECT_EQ(error_of(read_text<std::vector<Effect>>(R"([{"type":"glass"},{"type":"blur","radius":2,"type":7}])")),
            "duplicate field `type`");
  // Equal values do not excuse a repeat.
  EXPECT_EQ(error_of(read_text<Effect>(R"({"type":"glass","visible":true,"visible":true})")),
            "duplicate field `visible`");
  // Here the alias comes first and the written spelling second, and the field is still known to be
  // taken.
  EXPECT_EQ(error_of(read_text<Effect>(R"({"type":"noise","sizeY":1,"size_y":2})")), "duplicate field `size_y`");
}

// An input and the whole effect it must give, so fields the input leaves out are compared as well.
struct ReadCase {
  std::string_view input;
  Effect expected;
};

// Each expected effect starts from its defaults and sets only what the input changes. The aliases
// are not all plain camelCase: `startOffset` fills start and `endOffset` fills end. One input puts
// the tag last, so keys met before the kind is known must still be applied. A null `size_y` means
// unset, although null is an error for the other numbers tested above.
TEST(EffectJson, DefaultsAliasesAndSpellings) {
  LayerBlur progressive;
  progressive.blur_type = BlurType::Progressive;
  // Differs from the default start of {0.5, 0}, so an ignored `startOffset` would show.
  progressive.start = {0, 0};
  LayerBlur offsets;
  offsets.start = {0, 0};
  offsets.end = {1, 1};
  LayerBlur hidden;
  hidden.radius = 8;
  DropShadow behind;
  behind.show_behind = true;
  Noise noise_y;
  noise_y.size_y = 2;
  Texture clipped;
  clipped.clip_to_shape = true;
  Shadow pass;
  pass.blend = BlendMode::PassThrough;
  LayerBlur progressive_only;
  progressive_only.blur_type = BlurType::Progressive;
  const std::vector<ReadCase> cases = {
      {R"({"type":"dropShadow"})", {DropShadow{}}},
      {R"({"type":"dropShadow","showBehind":true})", {behind}},
      {R"({"type":"dropShadow","show_behind":true})", {behind}},
      {R"({"type":"innerShadow","blend":"passThrough"})", {InnerShadow{pass}}},
      {R"({"type":"layerBlur","blurType":"PROGRESSIVE","startOffset":[0,0]})", {progressive}},
      {R"({"type":"layerBlur","startOffset":[0,0],"endOffset":[1,1]})", {offsets}},
      {R"({"type":"layerBlur","blur_type":"NORMAL"})", {LayerBlur{}}},
      {R"({"type":"layerBlur","blur_type":"normal"})", {LayerBlur{}}},
      {R"({"type":"layerBlur","blur_type":{"progressive":null}})", {progressive_only}},
      {R"({"radius":8,"visible":false,"type":"layerBlur"})", {hidden, false}},
      {R"({"type":3})", {BackgroundBlur{}}},
      {R"({"type":"noise","size_y":null})", {Noise{}}},
      {R"({"type":"noise","sizeY":2})", {noise_y}},
      {R"({"type":"texture","clipToShape":true})", {clipped}},
      {R"({"type":"texture","spread":3,"foo":1})", {Texture{}}},
      {R"({"type":"glass","name":"x"})", {Glass{}}},
  };
  for (const ReadCase& c : cases) {
    EXPECT_EQ(read_value<Effect>(c.input), c.expected) << c.input;
    EXPECT_EQ(read_text<Effect>(c.input), c.expected) << c.input;
  }
  // The read result is a temporary that lives until the end of this statement, so the Glass is
  // copied out; a pointer kept for the lines below would dangle. Those lines use literal numbers
  // because the table's comparison with Glass{} would still pass if a default changed.
  const Glass g = *std::get_if<Glass>(&read_value<Effect>(R"({"type":"glass"})")->kind);
  EXPECT_EQ(g.light_angle, -45);
  EXPECT_EQ(g.light_intensity, 0.8);
  EXPECT_EQ(g.refraction, 0.8);
  EXPECT_EQ(g.depth, 20);
  EXPECT_EQ(g.dispersion, 0.5);
  EXPECT_EQ(g.frost, 4);
  EXPECT_EQ(g.splay, 0);
}

// An effect with its directly written text and the text of its value tree. An empty value means
// that the second form is not compared.
struct WriteCase {
  Effect effect;
  std::string_view file;
  std::string_view value;
};

// The file form keeps a fixed order, with the tag first and visible last, while the value form
// sorts its keys by name. An opacity of 0.1f shows another difference: the file form writes the
// short float text 0.1, but the value form holds a double and prints 0.10000000149011612. The two
// Noise rows show `size_y` left out when unset and placed after size when set.
TEST(EffectJson, WritesBothForms) {
  LayerBlur hidden;
  hidden.radius = 8;
  hidden.blur_type = BlurType::Progressive;
  Noise noise;
  noise.size_y = 2;
  noise.opacity = 0.1f;
  const std::vector<WriteCase> cases = {
      {{DropShadow{}},
       R"({"type":"dropShadow","color":{"r":0.0,"g":0.0,"b":0.0,"a":0.25},"offset":[0.0,4.0],"radius":4.0,)"
       R"("spread":0.0,"blend":"normal","show_behind":false,"visible":true})",
       R"({"blend":"normal","color":{"a":0.25,"b":0.0,"g":0.0,"r":0.0},"offset":[0.0,4.0],"radius":4.0,)"
       R"("show_behind":false,"spread":0.0,"type":"dropShadow","visible":true})"},
      {{hidden, false},
       R"({"type":"layerBlur","radius":8.0,"blur_type":"progressive","start_radius":0.0,"start":[0.5,0.0],)"
       R"("end":[0.5,1.0],"visible":false})",
       R"({"blur_type":"progressive","end":[0.5,1.0],"radius":8.0,"start":[0.5,0.0],"start_radius":0.0,)"
       R"("type":"layerBlur","visible":false})"},
      {{Noise{}},
       R"({"type":"noise","mode":"mono","size":0.5,"density":0.5,"color":{"r":0.0,"g":0.0,"b":0.0,"a":0.25},)"
       R"("secondary":{"r":1.0,"g":1.0,"b":1.0,"a":0.25},"opacity":0.25,"blend":"normal","visible":true})",
       {}},
      {{noise},
       R"({"type":"noise","mode":"mono","size":0.5,"size_y":2.0,"density":0.5,"color":{"r":0.0,"g":0.0,"b":0.0,)"
       R"("a":0.25},"secondary":{"r":1.0,"g":1.0,"b":1.0,"a":0.25},"opacity":0.1,"blend":"normal","visible":true})",
       R"({"blend":"normal","color":{"a":0.25,"b":0.0,"g":0.0,"r":0.0},"density":0.5,"mode":"mono",)"
       R"("opacity":0.10000000149011612,"secondary":{"a":0.25,"b":1.0,"g":1.0,"r":1.0},"size":0.5,"size_y":2.0,)"
       R"("type":"noise","visible":true})"},
      {{Texture{}}, R"({"type":"texture","size":0.5,"radius":4.0,"clip_to_shape":false,"visible":true})", {}},
      {{Glass{}},
       R"({"type":"glass","light_angle":-45.0,"light_intensity":0.8,"refraction":0.8,"depth":20.0,)"
       R"("dispersion":0.5,"frost":4.0,"splay":0.0,"visible":true})",
       R"({"depth":20.0,"dispersion":0.5,"frost":4.0,"light_angle":-45.0,"light_intensity":0.8,)"
       R"("refraction":0.8,"splay":0.0,"type":"glass","visible":true})"},
  };
  for (const WriteCase& c : cases) {
    EXPECT_EQ(file_text(c.effect), c.file);
    if (!c.value.empty()) {
      EXPECT_EQ(value_text(c.effect), c.value);
    }
  }
}

// JSON has no NaN or infinity, and writing null in their place would not read back: a null radius
// is an error, and a null `size_y` would quietly turn infinity into unset. Both writers must
// therefore fail, for a plain field and for an optional one.
TEST(EffectJson, NonFiniteNumbersAreNeverWritten) {
  DropShadow nan_radius;
  nan_radius.radius = std::numeric_limits<double>::quiet_NaN();
  Noise inf_y;
  inf_y.size_y = std::numeric_limits<double>::infinity();
  for (const Effect& e : {Effect{nan_radius}, Effect{inf_y}}) {
    EXPECT_FALSE(base::json::to_value(e).has_value());
    EXPECT_FALSE(base::json::to_text(e).has_value());
  }
}

// Draws arbitrary effects. The engine has a fixed seed, so the same build draws the same effects
// on every run and a failure can be repeated.
struct EffectGen {
  std::mt19937 rng{5};
  // The distribution includes both ends, hence n - 1. n must be at least 1, because 0 would wrap
  // to the largest std::size_t.
  std::size_t pick(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); }
  float unit() { return std::uniform_real_distribution<float>(0, 1)(rng); }
  // About half the values are scaled down from ±10000 to ±10, which mixes magnitudes.
  double f64() { return std::uniform_real_distribution<double>(-1e4, 1e4)(rng) * (pick(2) ? 1e-3 : 1.0); }
  Color color() { return {unit(), unit(), unit(), unit()}; }
  geom::Point point() { return {f64(), f64()}; }
  // Relies on the enumerators running from 0 to kBlendModeCount - 1 without gaps.
  BlendMode blend() { return static_cast<BlendMode>(pick(kBlendModeCount)); }
  std::optional<double> opt() { return pick(2) ? std::optional<double>(f64()) : std::nullopt; }
  // The values go in by position, so this must follow the field order: colour, offset, radius,
  // spread, blend, show_behind. Swapping radius and spread would still compile.
  Shadow shadow() { return {color(), point(), f64(), f64(), blend(), pick(2) == 0}; }
  Blur blur() { return {f64(), static_cast<BlurType>(pick(2)), f64(), point(), point()}; }
  EffectKind kind() {
    // The bound and the cases go together: a new kind needs both, or it is never drawn.
    switch (pick(7)) {
      case 0: return DropShadow{shadow()};
      case 1: return InnerShadow{shadow()};
      case 2: return LayerBlur{blur()};
      case 3: return BackgroundBlur{blur()};
      case 4:
        // The opacity is drawn far outside 0..1, so the round trip holds only while neither
        // reading nor writing clamps it.
        return Noise{static_cast<NoiseMode>(pick(3)), f64(), opt(), f64(), color(), color(),
                     static_cast<float>(f64()), blend()};
      case 5: return Texture{f64(), opt(), f64(), pick(2) == 0};
      default: return Glass{f64(), f64(), f64(), f64(), f64(), f64(), f64()};
    }
  }
};

// Equality is exact, with no tolerance, so every number must be written with enough digits to give
// back the same float or double.
TEST(EffectJson, RandomEffectsSurviveBothForms) {
  EffectGen gen;
  for (int i = 0; i < 1000; ++i) {
    const Effect e{gen.kind(), gen.pick(2) == 0};
    auto v = base::json::to_value(e);
    // Stops the test here, because the next line dereferences the result, which is not allowed
    // when it holds an error.
    ASSERT_TRUE(v.has_value()) << v.error().message;
    EXPECT_EQ(base::json::from_value<Effect>(*v), e) << base::json::to_string(*v);
    auto t = base::json::to_text(e);
    ASSERT_TRUE(t.has_value()) << t.error().message;
    EXPECT_EQ(base::json::from_text<Effect>(*t), e) << *t;
  }
}

}  // namespace
}  // namespace sketvane::doc
