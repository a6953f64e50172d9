/*
 * Exercises the typed JSON codecs on small model-like types whose json_describe functions give
 * their tables. Input is read by three routes, through a Value, through buffered Content and
 * directly from text, and the helpers turn each outcome into "ok" or the exact error text so that
 * cases fit in tables. Output is checked both as a Value, whose keys print sorted, and as text,
 * whose keys keep description order, and is then read back. Separate tests cover depth limits,
 * float rounding and name lookup.
 */
#include "base/json/typed.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace sketvane::base::json {
namespace {

namespace j = base::json;

// ---- test types, declared the way model types declare their forms

enum class Blend { PassThrough, Normal, Darken, Multiply };
// The names follow the enumerators one for one, since a name's position becomes the enumerator's
// value: "multiply" is at index 3, which is Blend::Multiply.
constexpr auto json_describe(Tag<Blend>) {
  return j::enumeration<Blend>("Blend", "passThrough", "normal", "darken", "multiply");
}

enum class Align { Auto, SpaceBetween };
// The alias matters for reading alone. "space-between" reads as SpaceBetween, while writing gives
// "spaceBetween".
constexpr auto json_describe(Tag<Align>) {
  return j::enumeration<Align>("Align", "auto", "spaceBetween").alias("space-between", Align::SpaceBetween);
}

// None of its fields is defaulted, so the array form needs exactly three elements.
struct StyleRun {
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  std::string style;
  bool operator==(const StyleRun&) const = default;
};
constexpr auto json_describe(Tag<StyleRun>) {
  return j::record<StyleRun>("StyleRun", j::field("start", &StyleRun::start), j::field("end", &StyleRun::end),
                             j::field("style", &StyleRun::style));
}

// Mixes required, defaulted and optional fields. In an object, label and note may both be absent;
// in the array form a missing note is still an error, which the length cases below pin down.
struct CodeLink {
  std::string node;
  std::string label = "main";
  std::string url;
  std::optional<std::string> note;
};
constexpr auto json_describe(Tag<CodeLink>) {
  return j::record<CodeLink>("CodeLink", j::field("node", &CodeLink::node),
                             j::field("label", &CodeLink::label).defaulted(), j::field("url", &CodeLink::url),
                             j::field("note", &CodeLink::note));
}

// Covers the integer and float widths, containers, number-keyed maps and a raw Value in one
// record, each with its own omission rule.
struct Layer {
  std::uint64_t id = 0;
  std::string name;
  bool visible = true;
  float opacity = 1;
  Blend blend = Blend::PassThrough;
  std::optional<Blend> mask_blend;
  std::vector<std::string> tags;
  bool locked = false;
  double rotation = 0;
  std::optional<double> radius;
  std::uint32_t duration_ms = 0;
  std::array<double, 4> padding{};
  std::map<std::uint64_t, std::uint64_t> remap;
  std::set<std::string> overrides;
  std::map<std::string, double> axes;
  Value data;
  bool operator==(const Layer&) const = default;
};
constexpr auto json_describe(Tag<Layer>) {
  // Reading and writing rules are set separately: defaulted() lets a key be absent on input, and
  // the omit rules drop it on output. A field that can be dropped must also be readable when
  // absent, so the omit rules here are paired with defaulted() or an optional. name is defaulted
  // but has no omit rule, so it is written even when empty; mask_blend has neither, so it reads as
  // none when absent and is written as null.
  return j::record<Layer>(
      "Layer", j::field("id", &Layer::id), j::field("name", &Layer::name).defaulted(),
      j::field("visible", &Layer::visible).defaulted().omit_if_default(),
      j::field("opacity", &Layer::opacity).defaulted().omit_if_default(),
      j::field("blend", &Layer::blend).defaulted().omit_if_default(), j::field("mask_blend", &Layer::mask_blend),
      j::field("tags", &Layer::tags).defaulted().omit_if_empty(),
      j::field("locked", &Layer::locked).defaulted().omit_if_false(),
      j::field("rotation", &Layer::rotation).defaulted().omit_if_default(),
      j::field("radius", &Layer::radius).omit_if_none(),
      j::field("duration_ms", &Layer::duration_ms).alias("durationMs").defaulted().omit_if_default(),
      j::field("padding", &Layer::padding).defaulted().omit_if_default(),
      j::field("remap", &Layer::remap).defaulted().omit_if_empty(),
      j::field("overrides", &Layer::overrides).defaulted().omit_if_empty(),
      j::field("axes", &Layer::axes).defaulted().omit_if_empty(),
      j::field("data", &Layer::data).defaulted().omit_if_default());
}

// A kind flattened into its owner, tag "type".
struct Rect {
  // Even the empty alternatives need equality, because comparing two variants requires it of each
  // alternative.
  bool operator==(const Rect&) const = default;
};
struct Star {
  std::uint32_t points = 5;
  double ratio = 0.5;
  bool operator==(const Star&) const = default;
};
constexpr auto json_describe(Tag<Star>) {
  // The quoted name is what error texts show, as in "struct variant ShapeKind::Star with 2
  // elements". ratio may be left out of an object but still counts towards the 2.
  return j::struct_variant<Star>("ShapeKind::Star", j::field("points", &Star::points),
                                 j::field("ratio", &Star::ratio).defaulted());
}
struct TextData {
  std::string characters;
  bool operator==(const TextData&) const = default;
};
constexpr auto json_describe(Tag<TextData>) {
  return j::record<TextData>("TextData", j::field("characters", &TextData::characters));
}
// Wraps a separate record, so its data is read through that record's codec while "characters"
// still sits next to the tag.
struct Text {
  TextData data;
  bool operator==(const Text&) const = default;
};
using ShapeKind = std::variant<Rect, Star, Text>;
constexpr auto json_describe(Tag<ShapeKind>) {
  // The order matches the std::variant, and it gives the index tags their meaning: 0 is rectangle,
  // 1 is star, 2 is text.
  return j::internally_tagged<ShapeKind>("ShapeKind", "type", j::unit<Rect>("rectangle"), j::fields<Star>("star"),
                                         j::newtype<Text>("text", &Text::data));
}

struct Shape {
  std::uint64_t id = 0;
  ShapeKind kind;
  std::string name;
  bool operator==(const Shape&) const = default;
};
constexpr auto json_describe(Tag<Shape>) {
  // The kind is listed between id and name, and its tag and keys are written at that place in the
  // text form.
  return j::record<Shape>("Shape", j::field("id", &Shape::id), j::flatten(&Shape::kind),
                          j::field("name", &Shape::name).defaulted().omit_if_empty());
}

// Adjacently tagged: {"unit": ..., "value": ...}.
struct LhAuto {
  bool operator==(const LhAuto&) const = default;
};
struct LhPixels {
  float value = 0;
  bool operator==(const LhPixels&) const = default;
};
struct LhPercent {
  float value = 0;
  bool operator==(const LhPercent&) const = default;
};
using LineHeight = std::variant<LhAuto, LhPixels, LhPercent>;
constexpr auto json_describe(Tag<LineHeight>) {
  // Pixels and percent both hold a bare float, so the unit tag alone tells them apart.
  return j::adjacently_tagged<LineHeight>("LineHeight", "unit", "value", j::unit<LhAuto>("auto"),
                                          j::newtype<LhPixels>("pixels", &LhPixels::value),
                                          j::newtype<LhPercent>("percent", &LhPercent::value));
}

// Externally tagged: "linear", {"custom": {...}}, {"spring": 2.0}.
struct Linear {
  bool operator==(const Linear&) const = default;
};
struct Custom {
  double x1 = 0;
  double y1 = 0;
  bool operator==(const Custom&) const = default;
};
constexpr auto json_describe(Tag<Custom>) {
  return j::struct_variant<Custom>("Easing::Custom", j::field("x1", &Custom::x1), j::field("y1", &Custom::y1));
}
struct Spring {
  double mass = 0;
  bool operator==(const Spring&) const = default;
};
using Easing = std::variant<Linear, Custom, Spring>;
constexpr auto json_describe(Tag<Easing>) {
  // Shows the three shapes side by side: a bare string, an object with one key holding a record,
  // and the same with a plain number.
  return j::externally_tagged<Easing>("Easing", j::unit<Linear>("linear"), j::fields<Custom>("custom"),
                                      j::newtype<Spring>("spring", &Spring::mass));
}

// Untagged: a hex string or an {r, g, b} record.
struct Hex {
  std::string text;
  bool operator==(const Hex&) const = default;
};
struct Rgb {
  double r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};
constexpr auto json_describe(Tag<Rgb>) {
  return j::record<Rgb>("Rgb", j::field("r", &Rgb::r), j::field("g", &Rgb::g), j::field("b", &Rgb::b));
}
using ColorRepr = std::variant<Hex, Rgb>;
constexpr auto json_describe(Tag<ColorRepr>) {
  // The names "hex" and "rgb" do not appear in the JSON. A string matches the first form; an
  // object fails there and goes on to the second.
  return j::untagged<ColorRepr>("ColorRepr", j::newtype<Hex>("hex", &Hex::text), j::fields<Rgb>("rgb"));
}

// Puts the tagged forms inside a record, an optional and a list. line_height and easing have
// defaults but no omit rule, so a default Holder still writes them, as auto and linear, the first
// alternatives of their variants.
struct Holder {
  LineHeight line_height;
  Easing easing;
  std::optional<ColorRepr> color;
  std::vector<ShapeKind> kinds;
  Align align = Align::Auto;
  bool operator==(const Holder&) const = default;
};
constexpr auto json_describe(Tag<Holder>) {
  return j::record<Holder>("Holder", j::field("line_height", &Holder::line_height).defaulted(),
                           j::field("easing", &Holder::easing).defaulted(),
                           j::field("color", &Holder::color).omit_if_none(),
                           j::field("kinds", &Holder::kinds).defaulted().omit_if_empty(),
                           j::field("align", &Holder::align).defaulted().omit_if_default());
}

// Contains itself through a vector, and children is defaulted, so {} is a valid leaf. The depth
// tests rely on both.
struct Tree {
  std::vector<Tree> children;
};
constexpr auto json_describe(Tag<Tree>) {
  return j::record<Tree>("Tree", j::field("children", &Tree::children).defaulted());
}

// A record whose absent fields all come from its default value, with a
// field that has its own conversion and one left out by a predicate.
struct Percent {
  // A codec for one field: JSON holds percents, memory holds fractions, so 150 reads as 1.5 and
  // 0.5 is written as 50.0.
  static std::string expecting() { return "a percentage"; }
  template <class N>
  static bool read(const N& n, double& out, ReadContext& ctx) {
    // The number is read by the plain double codec, so its error text is the one reported: a
    // string gives "expected f64", not "a percentage". Returning early keeps a failed read from
    // being scaled.
    if (!Codec<double>::read(n, out, ctx)) return false;
    out /= 100;
    return true;
  }
  static std::expected<Value, Error> to_value(double v) { return Value::from_f64(v * 100); }
  static void write_text(double v, TextWriter& w) { w.f64(v * 100); }
};
// The defaults differ from the types' own empty values, so a test can tell a field filled from
// Prefs{} from one that was just cleared.
struct Prefs {
  std::string theme = "dark";
  double zoom = 0.5;
  std::vector<std::string> recent = {"a.sketvane"};
  std::string language = "en";
  bool operator==(const Prefs&) const = default;
};
constexpr auto json_describe(Tag<Prefs>) {
  // language is left out when it is "en", and with_defaults() brings back the same "en" on
  // reading, so the omission loses nothing.
  return j::record<Prefs>("Prefs", j::field("theme", &Prefs::theme),
                          j::field("zoom", &Prefs::zoom).with_codec<Percent>(), j::field("recent", &Prefs::recent),
                          j::field("language", &Prefs::language)
                              .omit_if([](const std::string& s) { return s == "en"; }))
      .with_defaults();
}

// Layers nest through a list while their kind is flattened into them.
struct Layer2 {
  // Each layer costs two nesting levels, its object and its children array, although two codecs
  // read that object.
  std::uint64_t id = 0;
  ShapeKind kind;
  std::vector<Layer2> children;
};
constexpr auto json_describe(Tag<Layer2>) {
  return j::record<Layer2>("Layer2", j::field("id", &Layer2::id), j::flatten(&Layer2::kind),
                           j::field("children", &Layer2::children).defaulted());
}

// ---- helpers

Value V(std::string_view text) {
  // Broken test input is reported with its text, and a default Value is returned so the calling
  // test can go on to its own comparison.
  auto v = parse(text);
  EXPECT_TRUE(v.has_value()) << text;
  return v ? *v : Value();
}

template <class T>
std::string value_error(std::string_view text) {
  // The text is parsed to a Value first, so the errors come without line and column.
  auto r = from_value<T>(V(text));
  return r ? "ok" : r.error().to_string();
}
template <class T>
std::string content_error(std::string_view text) {
  auto c = parse_content(text);
  // The prefix separates input that failed to parse from input that parsed but did not fit the
  // type.
  if (!c) return "syntax: " + c.error().to_string();
  auto r = from_content<T>(*c);
  return r ? "ok" : r.error().to_string();
}
template <class T>
std::string text_error(std::string_view text) {
  // Parsing and typed reading happen in one call here, and this is the helper whose errors carry a
  // position.
  auto r = from_text<T>(text);
  return r ? "ok" : r.error().to_string();
}

struct ErrorCase {
  // A std::function lets one table mix readers for different types, including lambdas for types
  // that have no named helper.
  std::function<std::string(std::string_view)> read;
  std::string input;
  std::string expected;
};

void run(const std::vector<ErrorCase>& cases) {
  // EXPECT, not ASSERT, so one mismatch does not hide the others; the input is printed because the
  // loop gives each failure the same source line.
  for (const ErrorCase& c : cases) EXPECT_EQ(c.read(c.input), c.expected) << c.input;
}

// ---- tests

TEST(JsonTyped, ErrorTemplatesFromValues) {
  // Keys match by exact case, so "Opacity" is skipped as unknown. A wrong kind of number is an
  // invalid type (5.0 for u64), while a right kind out of range is an invalid value (-1, or
  // 4294967296 for u32). An array of 4 that gets 3 or 5 elements fails with two different
  // messages.
  auto layer = value_error<Layer>;
  auto run3 = value_error<StyleRun>;
  // The reported length is the position of the first element that could not be filled: ["n"] gives
  // 2 because label at position 1 falls back to its default and url at position 2 has none. Three
  // elements fail at note, position 3.
  auto link = value_error<CodeLink>;
  // From a Value the single-key form takes null alone as its data; {} is refused here and accepted
  // from Content.
  auto blend = value_error<Blend>;
  // Two names are joined with "or", while longer lists use "one of". Matching is by exact case, so
  // "Auto" is unknown.
  auto align = value_error<Align>;
  // The kind is flattened here, so an index tag works even from a Value: type 0 is a rectangle.
  // Index 3 is one past the last variant and gives the range message. A record with a flattened
  // part has no array form.
  auto shape = value_error<Shape>;
  // Read on its own from a Value, the same kind refuses an index tag in an object. Its array form
  // is allowed, and lengths are counted after the tag.
  auto kind = value_error<ShapeKind>;
  // A null content is fine for the unit variant, and a missing one is an error for the others.
  auto lh = value_error<LineHeight>;
  // The data of "custom" may also be an array by position, since it is read as a value of its own.
  auto easing = value_error<Easing>;
  // 5 is neither a string nor an object, so both forms fail and the general message replaces their
  // separate errors.
  auto color = value_error<ColorRepr>;
  const std::string blend_names = "one of `passThrough`, `normal`, `darken`, `multiply`";
  run({
      {layer, R"({"id":1,"unknown":[1,{"x":2}],"Opacity":"skipped"})", "ok"},
      {layer, R"({"name":"a"})", "missing field `id`"},
      {layer, R"({"id":1,"duration_ms":1,"durationMs":2})", "duplicate field `duration_ms`"},
      {layer, R"({"id":5.0})", "invalid type: floating point `5.0`, expected u64"},
      {layer, R"({"id":-1})", "invalid value: integer `-1`, expected u64"},
      {layer, R"({"id":1,"duration_ms":4294967296})", "invalid value: integer `4294967296`, expected u32"},
      {layer, R"({"id":1,"duration_ms":12.0})", "invalid type: floating point `12.0`, expected u32"},
      {layer, R"({"id":1,"visible":5})", "invalid type: integer `5`, expected a boolean"},
      {layer, R"({"id":1,"name":null})", "invalid type: null, expected a string"},
      {layer, R"({"id":1,"rotation":null})", "invalid type: null, expected f64"},
      {layer, R"({"id":1,"opacity":"1"})", "invalid type: string \"1\", expected f32"},
      {layer, R"({"id":1,"opacity":1e39})", "invalid value: floating point `1e+39`, expected f32"},
      {layer, R"({"id":1,"tags":{}})", "invalid type: map, expected a sequence"},
      {layer, R"({"id":1,"tags":[true]})", "invalid type: boolean `true`, expected a string"},
      {layer, R"({"id":1,"padding":[1,2,3]})", "invalid length 3, expected an array of length 4"},
      {layer, R"({"id":1,"padding":[1,2,3,4,5]})", "invalid length 5, expected fewer elements in array"},
      {layer, R"({"id":1,"padding":"x"})", "invalid type: string \"x\", expected an array of length 4"},
      {layer, R"({"id":1,"remap":{"x":1}})", "invalid value: expected key to be a number in quotes"},
      {layer, R"({"id":1,"remap":{"-1":1}})", "invalid value: integer `-1`, expected u64"},
      {layer, R"({"id":1,"remap":{"1.5":1}})", "invalid value: expected key to be a number in quotes"},
      {layer, R"({"id":1,"remap":{"18446744073709551615":1}})", "ok"},
      {[](std::string_view t) { return value_error<std::map<std::uint32_t, bool>>(t); }, R"({"4294967296":true})",
       "invalid value: integer `4294967296`, expected u32"},
      {[](std::string_view t) { return value_error<std::map<std::int32_t, bool>>(t); }, R"({"-5":true,"7":false})",
       "ok"},
      {layer, R"({"id":1,"axes":[]})", "invalid type: sequence, expected a map"},
      {layer, R"("layer")", "invalid type: string \"layer\", expected struct Layer"},
      {run3, R"([])", "invalid length 0, expected struct StyleRun with 3 elements"},
      {run3, R"([1,2])", "invalid length 2, expected struct StyleRun with 3 elements"},
      {run3, R"([1,2,"s",4])", "invalid length 4, expected fewer elements in array"},
      {run3, R"([1,2,"s"])", "ok"},
      {link, R"(["n"])", "invalid length 2, expected struct CodeLink with 4 elements"},
      {link, R"(["n","l","u"])", "invalid length 3, expected struct CodeLink with 4 elements"},
      {link, R"({"node":"n","url":"u"})", "ok"},
      {blend, R"("Multiply")", "unknown variant `Multiply`, expected " + blend_names},
      {blend, R"("")", "unknown variant ``, expected " + blend_names},
      {blend, R"({"multiply":null})", "ok"},
      {blend, R"({"multiply":1})", "invalid type: integer `1`, expected unit"},
      {blend, R"({"multiply":{}})", "invalid type: map, expected unit"},
      {blend, R"({})", "invalid value: map, expected map with a single key"},
      {blend, R"({"multiply":null,"normal":null})", "invalid value: map, expected map with a single key"},
      {blend, R"(3)", "invalid type: integer `3`, expected string or map"},
      {blend, R"(["multiply"])", "invalid type: sequence, expected string or map"},
      {blend, R"(null)", "invalid type: null, expected string or map"},
      {align, R"("Auto")", "unknown variant `Auto`, expected `auto` or `spaceBetween`"},
      {align, R"("space-between")", "ok"},
      {shape, R"({"id":1})", "missing field `type`"},
      {shape, R"({"type":"Star","id":1})", "unknown variant `Star`, expected one of `rectangle`, `star`, `text`"},
      {shape, R"({"type":"star","id":1})", "missing field `points`"},
      {shape, R"({"type":"text","id":1})", "missing field `characters`"},
      {shape, R"({"type":"star"})", "missing field `id`"},
      {shape, R"({"type":0,"id":1})", "ok"},
      {shape, R"({"type":3,"id":1})", "invalid value: integer `3`, expected variant index 0 <= i < 3"},
      {shape, R"({"type":true,"id":1})", "invalid type: boolean `true`, expected variant identifier"},
      {shape, R"([1,"rectangle"])", "invalid type: sequence, expected struct Shape"},
      {kind, R"({"type":1,"points":3})", "invalid type: integer `1`, expected variant identifier"},
      {kind, R"(["star",3])", "ok"},
      {kind, R"(["star"])", "invalid length 0, expected struct variant ShapeKind::Star with 2 elements"},
      {kind, R"(["star",3,0.5,1])", "invalid length 3, expected 2 elements in sequence"},
      {kind, R"(["rectangle",5])", "invalid length 1, expected 0 elements in sequence"},
      {kind, R"([])", "missing field `type`"},
      {kind, R"(7)", "invalid type: integer `7`, expected internally tagged enum ShapeKind"},
      {lh, R"({"unit":"auto","value":null})", "ok"},
      {lh, R"({"unit":"auto","value":2})", "invalid type: integer `2`, expected unit variant LineHeight::Auto"},
      {lh, R"({"unit":"pixels"})", "missing field `value`"},
      {lh, R"({"value":2})", "missing field `unit`"},
      {lh, R"({"unit":"pt","value":2})", "unknown variant `pt`, expected one of `auto`, `pixels`, `percent`"},
      {lh, R"([])", "invalid type: sequence, expected adjacently tagged enum LineHeight"},
      {easing, R"("linear")", "ok"},
      {easing, R"({"spring":2})", "ok"},
      {easing, R"({"custom":[1,2]})", "ok"},
      {easing, R"({"custom":{"x1":1}})", "missing field `y1`"},
      {easing, R"({"custom":{"x1":1,"y1":2},"linear":null})", "invalid value: map, expected map with a single key"},
      {easing, R"("spring")", "invalid type: unit variant, expected newtype variant"},
      {color, R"("#fff")", "ok"},
      {color, R"({"r":1,"g":0,"b":0})", "ok"},
      {color, R"(5)", "data did not match any variant of untagged enum ColorRepr"},
  });
}

TEST(JsonTyped, SingleFieldRecordsUseSingularTexts) {
  EXPECT_EQ(value_error<TextData>("[]"), "invalid length 0, expected struct TextData with 1 element");
  // The wording for surplus elements depends on the route: Content names the expected count, a
  // Value asks for fewer elements.
  EXPECT_EQ(content_error<TextData>(R"(["a","b"])"), "invalid length 2, expected 1 element in sequence");
  EXPECT_EQ(value_error<TextData>(R"(["a","b"])"), "invalid length 2, expected fewer elements in array");
  EXPECT_EQ(*from_value<TextData>(V(R"(["a"])")), TextData{"a"});
}

TEST(JsonTyped, BufferedContentRules) {
  // Content keeps repeated keys, so duplicates of the tag, of a flattened field and of the owner's
  // own field can all be seen and refused.
  auto shape = content_error<Shape>;
  // Here the index tag that a Value refuses is accepted, as the input is already buffered when the
  // kind is read.
  auto kind = content_error<ShapeKind>;
  auto blend = content_error<Blend>;
  auto run3 = content_error<StyleRun>;
  run({
      {kind, R"({"type":1,"points":3})", "ok"},
      {kind, R"({"type":3})", "invalid value: integer `3`, expected variant index 0 <= i < 3"},
      {kind, R"({"type":"star","points":1,"points":2})", "duplicate field `points`"},
      {kind, R"({"type":"star","type":"star","points":1})", "duplicate field `type`"},
      {shape, R"({"id":1,"id":2,"type":"rectangle"})", "duplicate field `id`"},
      // Only a tag may be an index; a unit enum never is.
      {blend, R"(2)", "invalid type: integer `2`, expected string or map"},
      {blend, R"({"multiply":{}})", "ok"},
      {blend, R"({"multiply":"x"})", "invalid type: string \"x\", expected unit"},
      {run3, R"([1,2,"s",4])", "invalid length 4, expected 3 elements in sequence"},
  });
  // The table above checks just that the index tag reads; this checks that index 1 really selects
  // Star and that its field arrives.
  auto c = parse_content(R"({"type":1,"points":3})");
  ASSERT_TRUE(c.has_value());
  auto k = from_content<ShapeKind>(*c);
  ASSERT_TRUE(k.has_value());
  EXPECT_EQ(std::get<Star>(*k).points, 3u);
}

TEST(JsonTyped, TextErrorsCarryPositions) {
  // Positions point at the last character concerned: the closing quote of a repeated key (column
  // 12 in {"id":1,"id":2}), the closing brace for a missing field, the digit itself for a wrong
  // value.
  auto layer = text_error<Layer>;
  auto shape = text_error<Shape>;
  auto blend = text_error<Blend>;
  // Read directly from text, a fourth element is reported at the comma after the third, column 9,
  // with a wording that differs from both other routes.
  auto run3 = text_error<StyleRun>;
  run({
      {layer, "{\"id\":1,\n \"visible\":5}", "invalid type: integer `5`, expected a boolean at line 2 column 12"},
      {layer, "{\"name\":\"x\"}", "missing field `id` at line 1 column 12"},
      {layer, "{\"id\":1,\"durationMs\":2,\"duration_ms\":3}",
       "duplicate field `duration_ms` at line 1 column 36"},
      {layer, "{\"id\":1,\"id\":2}", "duplicate field `id` at line 1 column 12"},
      {layer, "{\"id\":1,\"tags\":[\"a\",[]]}", "invalid type: sequence, expected a string at line 1 column 22"},
      {layer, "{\"id\":1}  x", "trailing characters at line 1 column 11"},
      {shape, "{\"id\":1,\n\"type\":\"star\",\"points\":\"x\"\n}",
       "invalid type: string \"x\", expected u32 at line 3 column 1"},
      {shape, "{\"name\":\"a\",\"id\":1}", "missing field `type` at line 1 column 19"},
      {shape, "{\"type\":\"rectangle\"}", "missing field `id` at line 1 column 20"},
      {blend, "  5", "expected value at line 1 column 3"},
      {blend, "\"bad\"", "unknown variant `bad`, expected one of `passThrough`, `normal`, `darken`, `multiply` at "
                         "line 1 column 5"},
      {run3, "[1,2,\"s\",4]", "trailing characters at line 1 column 9"},
      {run3, "[1,2]", "invalid length 2, expected struct StyleRun with 3 elements at line 1 column 5"},
  });
  std::string deep;
  // One repetition is 13 characters long, so the 64th ends at column 64 * 13 = 832. Its "[" is the
  // 128th open level and the one reported.
  for (int i = 0; i < 200; ++i) deep += "{\"children\":[";
  // Each repetition opens two levels: the 128th is the 64th "{".
  EXPECT_EQ(text_error<Tree>(deep), "recursion limit exceeded at line 1 column 832");
}

TEST(JsonTyped, TypedReadersBoundDepthOnBuiltValues) {
  // Built in memory, this value never meets the parser's limit, so the typed reader has to stop by
  // itself.
  Value v = V("{}");
  // Each turn wraps the previous value in an array and an object, giving 20000 container levels
  // around the innermost {}. Moving keeps each turn cheap; a copy would walk the whole nest.
  for (int i = 0; i < 10000; ++i) {
    Array children;
    children.push_back(std::move(v));
    Object o;
    o.insert("children", Value(std::move(children)));
    v = Value(std::move(o));
  }
  auto r = from_value<Tree>(v);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().message, "recursion limit exceeded");
  // Unwind without deep recursion in the destructor of the test value.
  while (v.find("children") != nullptr) {
    // The child goes through a local first, because it lives inside v and assigning it directly
    // would overwrite the object that holds it. The loop ends at the innermost {}, which has no
    // children key.
    Value inner = std::move(v.mut_object().find("children")->mut_array()[0]);
    v = std::move(inner);
  }
}

TEST(JsonTyped, WritersFollowOmissionRulesAndWidths) {
  Layer l;
  l.id = 7;
  // With everything but id at its default, name and mask_blend remain because they have no omit
  // rule. The Value form sorts the keys; the text form keeps description order.
  EXPECT_EQ(to_string(*to_value(l)), R"({"id":7,"mask_blend":null,"name":""})");
  EXPECT_EQ(*to_text(l), R"({"id":7,"name":"","mask_blend":null})");

  l.name = "Box";
  l.visible = false;
  // A float that shows the difference in width: the Value stores it widened to a double and prints
  // 0.10000000149011612, while the text writer prints the shortest form for a float, 0.1.
  l.opacity = 0.1f;
  l.blend = Blend::Multiply;
  l.mask_blend = Blend::Normal;
  l.tags = {"b", "a"};
  l.locked = true;
  l.rotation = -0.0;  // equal to the default: left out
  l.radius = 4;
  l.duration_ms = 300;
  l.padding = {1, 2, 3, 4};
  // The record's map orders 9 before 10 as numbers, but in the Value form the keys are strings and
  // "10" sorts before "9".
  l.remap = {{9, 1}, {10, 2}};
  // A set, so the output is x then y whatever the order here; tags is a vector and keeps b before
  // a.
  l.overrides = {"y", "x"};
  l.axes = {{"wght", 400}};
  l.data = V(R"({"k":[1,2.5]})");
  EXPECT_EQ(to_string(*to_value(l)),
            R"({"axes":{"wght":400.0},"blend":"multiply","data":{"k":[1,2.5]},"duration_ms":300,"id":7,)"
            R"("locked":true,"mask_blend":"normal","name":"Box","opacity":0.10000000149011612,)"
            R"("overrides":["x","y"],"padding":[1.0,2.0,3.0,4.0],"radius":4.0,"remap":{"10":2,"9":1},)"
            R"("tags":["b","a"],"visible":false})");
  EXPECT_EQ(*to_text(l),
            R"({"id":7,"name":"Box","visible":false,"opacity":0.1,"blend":"multiply","mask_blend":"normal",)"
            R"("tags":["b","a"],"locked":true,"radius":4.0,"duration_ms":300,"padding":[1.0,2.0,3.0,4.0],)"
            R"("remap":{"9":1,"10":2},"overrides":["x","y"],"axes":{"wght":400.0},"data":{"k":[1,2.5]}})");

  // Both forms read back to the same record.
  EXPECT_EQ(*from_value<Layer>(*to_value(l)), l);
  // rotation was left out as -0.0 and comes back as 0.0; the records still compare equal because
  // the two zeros do.
  EXPECT_EQ(*from_text<Layer>(*to_text(l)), l);

  // Non-finite floats are refused rather than written as unreadable text.
  for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
    Layer n;
    // NaN is unequal to everything and infinity is unequal to 0, so neither is dropped as a
    // default and both reach the float check.
    n.rotation = bad;
    EXPECT_EQ(to_value(n).error().message, "float must be finite (got NaN or +/-inf)");
    EXPECT_EQ(to_text(n).error().message, "float must be finite (got NaN or +/-inf)");
  }
  Layer n;
  // The same refusal has to travel out of a nested map, not just from a direct field.
  n.axes = {{"w", std::numeric_limits<double>::infinity()}};
  EXPECT_FALSE(to_value(n).has_value());
}

TEST(JsonTyped, TaggedFormsRoundTrip) {
  struct Case {
    Holder holder;
    std::string value_form;
    std::string text_form;
  };
  // Left at its defaults, so it shows which fields are written regardless and that the first
  // alternatives are the unit ones.
  Holder h0;
  Holder h1;
  h1.line_height = LhPixels{12.5f};
  h1.easing = Custom{0.25, 1};
  h1.color = Hex{"#fff"};
  // Holds one kind of each shape, unit, fields and newtype, as list elements that stand alone
  // rather than flattened.
  h1.kinds = {Rect{}, Star{6, 0.5}, Text{TextData{"hi"}}};
  h1.align = Align::SpaceBetween;
  Holder h2;
  // 0.1f again separates the two forms: widened in the Value, short in the text.
  h2.line_height = LhPercent{0.1f};
  h2.easing = Spring{2};
  h2.color = Rgb{1, 0, 0.5};
  const Case cases[] = {
      {h0, R"({"easing":"linear","line_height":{"unit":"auto"}})",
       R"({"line_height":{"unit":"auto"},"easing":"linear"})"},
      {h1,
       R"({"align":"spaceBetween","color":"#fff","easing":{"custom":{"x1":0.25,"y1":1.0}},)"
       R"("kinds":[{"type":"rectangle"},{"points":6,"ratio":0.5,"type":"star"},{"characters":"hi","type":"text"}],)"
       R"("line_height":{"unit":"pixels","value":12.5}})",
       R"({"line_height":{"unit":"pixels","value":12.5},"easing":{"custom":{"x1":0.25,"y1":1.0}},"color":"#fff",)"
       R"("kinds":[{"type":"rectangle"},{"type":"star","points":6,"ratio":0.5},{"type":"text","characters":"hi"}],)"
       R"("align":"spaceBetween"})"},
      {h2,
       R"({"color":{"b":0.5,"g":0.0,"r":1.0},"easing":{"spring":2.0},)"
       R"("line_height":{"unit":"percent","value":0.10000000149011612}})",
       R"({"line_height":{"unit":"percent","value":0.1},"easing":{"spring":2.0},"color":{"r":1.0,"g":0.0,"b":0.5}})"},
  };
  for (const Case& c : cases) {
    auto v = to_value(c.holder);
    // An assertion, since the next line dereferences the result.
    ASSERT_TRUE(v.has_value());
    EXPECT_EQ(to_string(*v), c.value_form);
    auto t = to_text(c.holder);
    ASSERT_TRUE(t.has_value());
    EXPECT_EQ(*t, c.text_form);
    EXPECT_EQ(*from_value<Holder>(*v), c.holder);
    EXPECT_EQ(*from_text<Holder>(*t), c.holder);
    // Converting the Value to Content covers the buffered route with the same data, so all three
    // readers must agree on the holder.
    EXPECT_EQ(*from_content<Holder>(Content::from_value(*v)), c.holder);
  }

  // A flattened kind shares its owner's object, tag anywhere among the keys.
  Shape s{3, Star{7, 0.25}, "s"};
  EXPECT_EQ(to_string(*to_value(s)), R"({"id":3,"name":"s","points":7,"ratio":0.25,"type":"star"})");
  EXPECT_EQ(*to_text(s), R"({"id":3,"type":"star","points":7,"ratio":0.25,"name":"s"})");
  // The tag comes last, after the star's own keys, so the reader cannot know the kind until the
  // object ends. The unknown "extra" is skipped.
  EXPECT_EQ(*from_text<Shape>(R"({"points":7,"name":"s","id":3,"extra":[1],"ratio":0.25,"type":"star"})"), s);
  // A rectangle reads no data, so "points" is ignored in spite of its wrong type, and the absent
  // name becomes empty.
  EXPECT_EQ(*from_value<Shape>(V(R"({"id":3,"type":"rectangle","points":"ignored"})")), (Shape{3, Rect{}, ""}));
}

TEST(JsonTyped, RecordDefaultsCustomCodecsAndPredicates) {
  EXPECT_EQ(*from_value<Prefs>(V("{}")), Prefs{});
  // With record-wide defaults even an empty array is complete, where StyleRun reports length 0.
  EXPECT_EQ(*from_value<Prefs>(V("[]")), Prefs{});
  // 150 goes through the percent codec and becomes 1.5; theme is absent and comes from Prefs{}.
  Prefs p = *from_text<Prefs>(R"({"zoom":150,"language":"de"})");
  EXPECT_EQ(p.zoom, 1.5);
  EXPECT_EQ(p.language, "de");
  EXPECT_EQ(p.theme, "dark");
  EXPECT_EQ(value_error<Prefs>(R"({"zoom":"x"})"), "invalid type: string \"x\", expected f64");
  // language is "en" and so left out, and a zoom of 0.5 is written as 50.0.
  EXPECT_EQ(*to_text(Prefs{}), R"({"theme":"dark","zoom":50.0,"recent":["a.sketvane"]})");
  EXPECT_EQ(to_string(*to_value(p)), R"({"language":"de","recent":["a.sketvane"],"theme":"dark","zoom":150.0})");
  EXPECT_EQ(*to_pretty_text(p),
            "{\n  \"theme\": \"dark\",\n  \"zoom\": 150.0,\n  \"recent\": [\n    \"a.sketvane\"\n  ],\n"
            "  \"language\": \"de\"\n}");
}

TEST(JsonTyped, FloatFieldsRoundIntegersOnceToTheirWidth) {
  // 2^60 + 2^36 + 1 lies just above the midpoint of two 32-bit floats; by way
  // of a double it would land on the midpoint and round down to 2^60.
  struct Case {
    // Kept as text so that each route does its own conversion from the digits.
    const char* text;
    float f32;
    double f64;
  };
  // Floats just above 2^60 are 2^37 apart and doubles 2^8 apart, so the extra 1 survives only if
  // the integer is rounded straight to float. 16777217 is 2^24 + 1, an exact tie that goes to the
  // even 16777216, and the largest u64 rounds up to 2^64.
  const Case cases[] = {
      {"1152921573326323713", 1152921642045800448.0f, 1152921573326323712.0},
      {"-1152921573326323713", -1152921642045800448.0f, -1152921573326323712.0},
      {"16777217", 16777216.0f, 16777217.0},
      {"18446744073709551615", 18446744073709551616.0f, 18446744073709551616.0},
  };
  for (const Case& c : cases) {
    auto content = parse_content(c.text);
    ASSERT_TRUE(content.has_value()) << c.text;
    EXPECT_EQ(*from_value<float>(V(c.text)), c.f32) << c.text;
    EXPECT_EQ(*from_content<float>(*content), c.f32) << c.text;
    EXPECT_EQ(*from_text<float>(c.text), c.f32) << c.text;
    // The double result is checked as well, to show that the extra precision is lost only at the
    // width of the target.
    EXPECT_EQ(*from_text<double>(c.text), c.f64) << c.text;
  }
}

TEST(JsonTyped, DepthCountsJsonLevelsNotReaders) {
  // Each layer is two levels (its object and its children array).
  auto nested = [](int layers) {
    // All openings come first and all closings after, so the layers nest and the innermost
    // children array is empty.
    std::string text;
    for (int i = 0; i < layers; ++i) text += R"({"id":1,"type":"star","points":3,"children":[)";
    for (int i = 0; i < layers; ++i) text += "]}";
    return text;
  };
  // If the owner and its flattened kind each counted the shared object, this would be 189 levels
  // and fail under the limit that 126 passes.
  std::string ok = nested(63);  // 126 levels
  auto layer = from_text<Layer2>(ok);
  ASSERT_TRUE(layer.has_value()) << layer.error().to_string();
  auto value = parse(ok);
  ASSERT_TRUE(value.has_value());
  EXPECT_TRUE(from_value<Layer2>(*value).has_value());
  EXPECT_TRUE(from_content<Layer2>(Content::from_value(*value)).has_value());
  // One layer more reaches level 128 and is refused. The message is 24 characters long, so the cut
  // drops the position that follows it.
  EXPECT_EQ(text_error<Layer2>(nested(64)).substr(0, 24), "recursion limit exceeded");
}

TEST(JsonTyped, VariantNameReader) {
  static constexpr std::string_view names[] = {"pixels", "percent"};
  // The result is the index into the given names, so "percent" gives 1.
  EXPECT_EQ(*variant_name_from_value(V(R"("percent")"), names, 2), 1u);
  EXPECT_EQ(variant_name_from_value(V(R"("Pixels")"), names, 2).error().message,
            "unknown variant `Pixels`, expected `pixels` or `percent`");
  // This reader takes strings alone; a number is a type error here, not an index.
  EXPECT_EQ(variant_name_from_value(V("3"), names, 2).error().message,
            "invalid type: integer `3`, expected variant identifier");
  EXPECT_EQ(variant_name_from_value(V("1.5"), names, 2).error().message,
            "invalid type: floating point `1.5`, expected variant identifier");
  static constexpr std::string_view one[] = {"only"};
  // A single name is listed without "one of".
  EXPECT_EQ(variant_name_from_value(V(R"("x")"), one, 1).error().message, "unknown variant `x`, expected `only`");
  // The count decides, not the array: with 0 the name in it is ignored and the message says there
  // are no variants. C++ has no empty built-in array, so the one-element array is passed again.
  EXPECT_EQ(variant_name_from_value(V(R"("x")"), one, 0).error().message,
            "unknown variant `x`, there are no variants");
}

}  // namespace
}  // namespace sketvane::base::json
