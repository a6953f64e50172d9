/*
 * Pins down the exact JSON text, the accepted input shapes, the error messages and the round trips
 * of the text types. Most tests send the same input by several routes, chosen with Via: a parsed
 * value, buffered content, or text. Written output is compared as whole strings, so key order and
 * number format count as part of the format. A small layer type declared further down shows text
 * keys merged into an enclosing object, and the random builders at the end feed a round-trip test
 * with mixed set and unset fields.
 */
#include "doc/text/text_json.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/json/typed.hpp"
#include "doc/json_form_test_support.hpp"

namespace sketvane::doc {
namespace {

using form_test::Via;
using form_test::file_text;
using form_test::read_error;
using form_test::read_ok;
using form_test::value_text;

// Building block for the longer expected strings below. "fills" and "link" appear as null because
// they are always written, while "decoration_look", "variations" and "style_id" are absent because
// their unset or empty state is omitted.
constexpr std::string_view kDefaultStyleText =
    R"({"font_family":"Inter","font_style":"Regular","font_size":12.0,"line_height":{"unit":"auto"},)"
    R"("letter_spacing":{"unit":"percent","value":0.0},"decoration":"none","case":"original","fills":null,)"
    R"("link":null})";

// LineHeight is also the type of a decoration's thickness and offset, so these two helpers serve
// there as well.
LineHeight pixels(double v) { return LineHeight{LineHeight::Pixels{v}}; }
LineHeight percent(double v) { return LineHeight{LineHeight::Percent{v}}; }

TEST(TextJson, DefaultsWriteBackTheirFewKeys) {
  EXPECT_EQ(file_text(TextStyle{}), kDefaultStyleText);
  // Of the 17 fields in the table, a default text writes just these two; the other 15 equal their
  // defaults, are empty or are unset.
  EXPECT_EQ(file_text(TextData{}), R"({"characters":"","style":)" + std::string(kDefaultStyleText) + "}");
  // The value form lists its keys alphabetically, "case" before "decoration", while file text
  // keeps table order, so the shared default string cannot be reused here.
  EXPECT_EQ(value_text(TextData{}),
            R"({"characters":"","style":{"case":"original","decoration":"none","fills":null,"font_family":"Inter",)"
            R"("font_size":12.0,"font_style":"Regular","letter_spacing":{"unit":"percent","value":0.0},)"
            R"("line_height":{"unit":"auto"},"link":null}})");
  // A look on its own writes all five keys, even when each holds its default.
  EXPECT_EQ(file_text(DecorationLook{}),
            R"({"style":"solid","thickness":{"unit":"auto"},"offset":{"unit":"auto"},"skip_ink":false,"color":null})");
  EXPECT_EQ(file_text(ParaList{}), R"({"list":"none","indent":0})");
  // "flip" is missing because false is omitted, while the empty "d" and the zero "start" are
  // written.
  EXPECT_EQ(file_text(TextPath{}), R"({"d":"","start":0.0})");
  EXPECT_EQ(file_text(StyleRun{3, 5, {}}), R"({"start":3,"end":5,"style":)" + std::string(kDefaultStyleText) + "}");

  // Every conditional key of a text, written once it differs.
  TextData text;
  text.characters = "Hi";
  text.runs = {StyleRun{0, 1, {}}};
  text.auto_resize = TextAutoResize::Truncate;
  text.align_h = TextAlignH::Justified;
  text.align_v = TextAlignV::Bottom;
  text.paragraph_spacing = 4;
  // Negative zero compares equal to 0.0, so omit_if_default drops the key, and "paragraph_indent"
  // does not appear in the expected text.
  text.paragraph_indent = -0.0;  // counts as 0
  text.list = ListStyle::Numbered;
  text.paragraphs = {ParaList{ListStyle::Bulleted, 2}};
  text.list_spacing = 1.5;
  text.hanging_punctuation = true;
  text.leading_trim = LeadingTrim::CapHeight;
  text.max_lines = 3;
  // The entries are given with "tnum" first but expected with "liga" first, because the map keeps
  // its keys sorted.
  text.features = {{"tnum", true}, {"liga", false}};
  text.path = TextPath{"M0 0L10 0", 0.25, true};
  text.style.decoration_look = DecorationLook{DecorationStyle::Wavy, pixels(2), percent(10), true, Color{1, 0, 0, 1}};
  text.style.variations = {{"wght", 550}};
  text.style.style_id = "S:1";
  // An empty list that is present, not an unset one, so the expected text has "fills":[] instead
  // of null.
  text.style.fills = std::vector<Paint>{};
  text.style.link = "https://example.com";
  text.style.text_case = TextCase::SmallCaps;
  const std::string style_text =
      R"({"font_family":"Inter","font_style":"Regular","font_size":12.0,"line_height":{"unit":"auto"},)"
      R"("letter_spacing":{"unit":"percent","value":0.0},"decoration":"none","decoration_look":{"style":"wavy",)"
      R"("thickness":{"unit":"pixels","value":2.0},"offset":{"unit":"percent","value":10.0},"skip_ink":true,)"
      R"("color":{"r":1.0,"g":0.0,"b":0.0,"a":1.0}},"case":"smallCaps","fills":[],"link":"https://example.com",)"
      R"("variations":{"wght":550.0},"style_id":"S:1"})";
  // The keys follow table order, not the order of the assignments above. The run holds a default
  // style, so kDefaultStyleText stands inside it. Doubles keep a decimal point (4.0) while integer
  // fields do not (3). "hanging_list" was left false and so is absent.
  EXPECT_EQ(file_text(text),
            R"({"characters":"Hi","style":)" + style_text + R"(,"runs":[{"start":0,"end":1,"style":)" +
                std::string(kDefaultStyleText) +
                R"(}],"auto_resize":"truncate","align_h":"justified","align_v":"bottom","paragraph_spacing":4.0,)"
                R"("list":"numbered","paragraphs":[{"list":"bulleted","indent":2}],"list_spacing":1.5,)"
                R"("hanging_punctuation":true,"leading_trim":"capHeight","max_lines":3,)"
                R"("features":{"liga":false,"tnum":true},"path":{"d":"M0 0L10 0","start":0.25,"flip":true}})");
}

TEST(TextJson, EmptyFormsReadAsDefaults) {
  for (Via via : {Via::Value, Via::Content, Via::Text}) {
    // An empty array works like an empty object for records described with_defaults: no element is
    // given, so each field keeps its default. StyleRun is not in this list because all its keys
    // are required, and its refusal of both forms is checked further down.
    for (std::string_view empty : {"{}", "[]"}) {
      EXPECT_EQ(read_ok<TextData>(via, empty), TextData{}) << empty;
      EXPECT_EQ(read_ok<TextStyle>(via, empty), TextStyle{}) << empty;
      EXPECT_EQ(read_ok<DecorationLook>(via, empty), DecorationLook{}) << empty;
      EXPECT_EQ(read_ok<ParaList>(via, empty), ParaList{}) << empty;
      EXPECT_EQ(read_ok<TextPath>(via, empty), TextPath{}) << empty;
    }
    // Reading {} and writing the result gives the full default text, so the always-written keys
    // appear even though the input lacked them.
    EXPECT_EQ(file_text(read_ok<TextStyle>(via, "{}")), kDefaultStyleText);
    // A one-element array fills the first field of the table, which is "characters".
    EXPECT_EQ(read_ok<TextData>(via, R"(["Hi"])").characters, "Hi");
    // An unknown key is skipped together with its nested value and does not fail the read.
    EXPECT_EQ(read_ok<TextData>(via, R"({"characters":"Hi","foo":{"bar":[1,2]}})").characters, "Hi");
  }
}

TEST(TextJson, ReadsFieldsAsWritten) {
  for (Via via : {Via::Value, Via::Content, Via::Text}) {
    // Fills none and fills [] stay apart, and each is written back as read.
    auto none = read_ok<TextStyle>(via, R"({"fills":null})");
    // Must differ from the null case above: this one gives a list that is present and empty, the
    // other no list at all. The checks below cover both the value in memory and the text written
    // back.
    auto empty = read_ok<TextStyle>(via, R"({"fills":[]})");
    EXPECT_EQ(none.fills, std::nullopt);
    ASSERT_TRUE(empty.fills.has_value());
    EXPECT_TRUE(empty.fills->empty());
    EXPECT_NE(file_text(none).find(R"("fills":null)"), std::string::npos);
    EXPECT_NE(file_text(empty).find(R"("fills":[])"), std::string::npos);
    // An explicit empty object is accepted but not kept: the next line checks that writing drops
    // the key.
    EXPECT_EQ(read_ok<TextStyle>(via, R"({"variations":{}})").variations.size(), 0u);
    EXPECT_EQ(file_text(read_ok<TextStyle>(via, R"({"variations":{}})")).find("variations"), std::string::npos);

    // The integer 14 is accepted for a floating-point field. The reverse does not hold: integer
    // fields refuse 3.0.
    EXPECT_EQ(read_ok<TextStyle>(via, R"({"font_size":14})").font_size, 14.0);
    // Elements are taken in table order, so the fourth field, line_height, is the first to keep
    // its default.
    auto three = read_ok<TextStyle>(via, R"(["Roboto","Bold",20])");
    EXPECT_EQ(three.font_family, "Roboto");
    EXPECT_EQ(three.font_style, "Bold");
    EXPECT_EQ(three.font_size, 20.0);
    EXPECT_EQ(three.line_height, LineHeight{});

    EXPECT_EQ(read_ok<StyleRun>(via, R"([10,20,{}])"), (StyleRun{10, 20, {}}));
    // The start lies past the end, and the read still succeeds with both numbers kept as given.
    EXPECT_EQ(read_ok<StyleRun>(via, R"({"start":9,"end":2,"style":{}})"), (StyleRun{9, 2, {}}));
    EXPECT_EQ(read_ok<ParaList>(via, R"({"list":"bulleted"})"), (ParaList{ListStyle::Bulleted, 0}));
    EXPECT_EQ(read_ok<ParaList>(via, R"(["bulleted"])"), (ParaList{ListStyle::Bulleted, 0}));
    EXPECT_EQ(read_ok<TextData>(via, R"({"paragraph_spacing":8})").paragraph_spacing, 8.0);
    EXPECT_EQ(read_ok<TextData>(via, R"({"path":null})").path, std::nullopt);
    EXPECT_EQ(read_ok<TextData>(via, R"({"max_lines":3})").max_lines, 3u);
    auto features = read_ok<TextData>(via, R"({"features":{"tnum":true,"liga":false}})").features;
    EXPECT_EQ(features, (std::map<std::string, bool, std::less<>>{{"liga", false}, {"tnum", true}}));

    // A partly given look is filled up from the defaults of DecorationLook: solid style, automatic
    // offset, no ink skipping and no colour.
    auto look = read_ok<TextStyle>(via, R"({"decoration_look":{"thickness":{"unit":"pixels","value":2}}})");
    EXPECT_EQ(look.decoration_look, (DecorationLook{DecorationStyle::Solid, pixels(2), {}, false, std::nullopt}));
    // A colour array with three components gets an alpha of 1.
    auto colored = read_ok<DecorationLook>(via, R"({"color":[0,1,0],"offset":{"unit":"percent","value":10}})");
    EXPECT_EQ(colored.color, (Color{0, 1, 0, 1}));
    EXPECT_EQ(colored.offset, percent(10));
  }
}

TEST(TextJson, MeasuresInEveryShape) {
  struct Case {
    std::string_view input;
    std::string expected;  // "ok" or the error
    LineHeight value{};
  };
  // Covers key order (value before unit), an ignored extra key, and a unit given as a map with a
  // null payload, {"percent":null}. For auto, null counts as no value but 3 is an error. The array
  // form is stricter than the object: ["auto"] fails although {"unit":"auto"} is accepted.
  const std::vector<Case> cases = {
      {R"({"unit":"pixels","value":14})", "ok", pixels(14)},
      {R"({"value":150,"unit":"percent"})", "ok", percent(150)},
      {R"({"unit":"auto"})", "ok", {}},
      {R"({"unit":"auto","value":null,"note":1})", "ok", {}},
      {R"(["pixels",3.5])", "ok", pixels(3.5)},
      {R"(["auto",null])", "ok", {}},
      {R"({"unit":{"percent":null},"value":1})", "ok", percent(1)},
      {R"({"unit":"auto","value":3})", "invalid type: integer `3`, expected unit variant LineHeight::Auto"},
      {R"({"unit":"em","value":1})", "unknown variant `em`, expected one of `auto`, `pixels`, `percent`"},
      {R"({"unit":"pixels"})", "missing field `value`"},
      {R"({"value":3})", "missing field `unit`"},
      {R"({"unit":"pixels","value":"3"})", "invalid type: string \"3\", expected f64"},
      {R"({"unit":"pixels","value":null})", "invalid type: null, expected f64"},
      {R"(["auto"])", "invalid length 1, expected adjacently tagged enum LineHeight"},
      {R"([])", "invalid length 0, expected adjacently tagged enum LineHeight"},
      {"7", "invalid type: integer `7`, expected adjacently tagged enum LineHeight"},
      {"null", "invalid type: null, expected adjacently tagged enum LineHeight"},
  };
  // Via::Text stays out of this loop because its errors end in a line and column, as the last
  // check of this test shows, and would not equal the strings in the table.
  for (Via via : {Via::Value, Via::Content}) {
    for (const Case& c : cases) {
      // On success read_error yields "ok", so good and bad inputs can share one table. The value
      // is compared only for the good ones.
      EXPECT_EQ(read_error<LineHeight>(via, c.input), c.expected) << c.input;
      if (c.expected == "ok") {
        EXPECT_EQ(read_ok<LineHeight>(via, c.input), c.value) << c.input;
      }
    }
  }
  // The same surplus element is worded differently on the two routes, so each has its own check
  // outside the shared table.
  EXPECT_EQ(read_error<LineHeight>(Via::Value, R"(["auto",null,1])"),
            "invalid length 3, expected fewer elements in array");
  EXPECT_EQ(read_error<LineHeight>(Via::Content, R"(["auto",null,1])"),
            "invalid length 3, expected 2 elements in sequence");
  // With two allowed names the message joins them by "or"; with three, as for LineHeight, it says
  // "one of".
  EXPECT_EQ(read_error<LetterSpacing>(Via::Value, R"({"unit":"em","value":1})"),
            "unknown variant `em`, expected `pixels` or `percent`");
  EXPECT_EQ(read_error<LetterSpacing>(Via::Value, R"({"unit":"pixels"})"), "missing field `value`");
  EXPECT_EQ(read_error<LetterSpacing>(Via::Value, R"(["pixels"])"),
            "invalid length 1, expected adjacently tagged enum LetterSpacing");
  EXPECT_EQ(read_ok<LetterSpacing>(Via::Value, R"(["pixels",-1])"), (LetterSpacing{LetterSpacing::Pixels{-1}}));
  // Written back with the unit first.
  EXPECT_EQ(file_text(percent(150)), R"({"unit":"percent","value":150.0})");
  // Column 23 is the closing quote of the second "unit" key, so the repeated key is reported
  // before its value is read.
  EXPECT_EQ(read_error<LineHeight>(Via::Text, R"({"unit":"pixels","unit":"auto"})"),
            "duplicate field `unit` at line 1 column 23");
}

TEST(TextJson, RefusesBadValuesWithExactErrors) {
  const std::string decorations = "one of `none`, `underline`, `strikethrough`";
  struct Case {
    // A plain function pointer, so one table can mix record types: each row names its read_error
    // instantiation.
    std::string (*read)(Via, std::string_view);
    std::string_view input;
    std::string expected;
  };
  // A wrong sign or size is an "invalid value", as with -1 for u64 or 300 for u8, while a wrong
  // kind is an "invalid type", as with 1.0 for an integer field although it is whole. Missing keys
  // are reported in table order: {"end":3} names `start` although `style` is absent too. Null is
  // refused wherever the field is not optional. Names must match in case, so "Underline" and
  // "smallcaps" both fail.
  const std::vector<Case> cases = {
      {read_error<StyleRun>, "{}", "missing field `start`"},
      {read_error<StyleRun>, R"({"start":0,"end":3})", "missing field `style`"},
      {read_error<StyleRun>, R"({"end":3})", "missing field `start`"},
      {read_error<StyleRun>, "[0,3]", "invalid length 2, expected struct StyleRun with 3 elements"},
      {read_error<StyleRun>, "[]", "invalid length 0, expected struct StyleRun with 3 elements"},
      {read_error<StyleRun>, R"({"start":-1,"end":0,"style":{}})", "invalid value: integer `-1`, expected u64"},
      {read_error<StyleRun>, R"({"start":1.0,"end":0,"style":{}})",
       "invalid type: floating point `1.0`, expected u64"},
      {read_error<StyleRun>, R"({"start":0,"end":1,"style":null})", "invalid type: null, expected struct TextStyle"},
      {read_error<TextData>, R"({"style":null})", "invalid type: null, expected struct TextStyle"},
      {read_error<TextData>, R"({"max_lines":2.5})", "invalid type: floating point `2.5`, expected u32"},
      {read_error<TextData>, R"({"max_lines":3.0})", "invalid type: floating point `3.0`, expected u32"},
      {read_error<TextData>, R"({"max_lines":-1})", "invalid value: integer `-1`, expected u32"},
      {read_error<TextData>, R"({"max_lines":null})", "invalid type: null, expected u32"},
      {read_error<TextData>, R"({"paragraphs":[{"list":"bulleted","indent":300}]})",
       "invalid value: integer `300`, expected u8"},
      {read_error<TextData>, R"({"paragraphs":[{"indent":2.0}]})", "invalid type: floating point `2.0`, expected u8"},
      {read_error<TextData>, R"({"paragraphs":{}})", "invalid type: map, expected a sequence"},
      {read_error<TextData>, R"({"runs":null})", "invalid type: null, expected a sequence"},
      {read_error<TextData>, R"({"align_h":"centre"})",
       "unknown variant `centre`, expected one of `left`, `center`, `right`, `justified`"},
      {read_error<TextData>, R"({"align_v":"center"})",
       "unknown variant `center`, expected one of `top`, `middle`, `bottom`"},
      {read_error<TextData>, R"({"auto_resize":"auto"})",
       "unknown variant `auto`, expected one of `widthAndHeight`, `height`, `none`, `truncate`"},
      {read_error<TextData>, R"({"leading_trim":"cap"})", "unknown variant `cap`, expected `none` or `capHeight`"},
      {read_error<TextData>, R"({"list":true})", "invalid type: boolean `true`, expected string or map"},
      {read_error<TextData>, R"({"hanging_list":1})", "invalid type: integer `1`, expected a boolean"},
      {read_error<TextData>, R"({"paragraph_spacing":"8"})", "invalid type: string \"8\", expected f64"},
      {read_error<TextData>, R"({"features":["liga"]})", "invalid type: sequence, expected a map"},
      {read_error<TextData>, R"({"features":{"liga":0}})", "invalid type: integer `0`, expected a boolean"},
      {read_error<TextData>, R"({"characters":null})", "invalid type: null, expected a string"},
      {read_error<TextData>, R"({"path":{"flip":"yes"}})", "invalid type: string \"yes\", expected a boolean"},
      {read_error<TextData>, "true", "invalid type: boolean `true`, expected struct TextData"},
      {read_error<TextStyle>, R"({"decoration":"Underline"})",
       "unknown variant `Underline`, expected " + decorations},
      {read_error<TextStyle>, R"({"case":"smallcaps"})",
       "unknown variant `smallcaps`, expected one of `original`, `upper`, `lower`, `title`, `smallCaps`"},
      {read_error<TextStyle>, R"({"font_size":"14"})", "invalid type: string \"14\", expected f64"},
      {read_error<TextStyle>, R"({"variations":{"wght":"bold"}})", "invalid type: string \"bold\", expected f64"},
      {read_error<TextStyle>, R"({"link":5})", "invalid type: integer `5`, expected a string"},
      {read_error<TextStyle>, R"({"fills":{}})", "invalid type: map, expected a sequence"},
      {read_error<TextStyle>, R"({"decoration_look":{"skip_ink":1}})",
       "invalid type: integer `1`, expected a boolean"},
      {read_error<TextStyle>, R"({"decoration_look":{"style":"dashed"}})",
       "unknown variant `dashed`, expected one of `solid`, `dotted`, `wavy`"},
      {read_error<TextStyle>, R"({"decoration_look":{"color":[1]}})", "colour arrays have 3 or 4 components"},
      {read_error<TextStyle>, "null", "invalid type: null, expected struct TextStyle"},
  };
  for (Via via : {Via::Value, Via::Content}) {
    for (const Case& c : cases) EXPECT_EQ(c.read(via, c.input), c.expected) << c.input;
  }
  // In buffered content a unit variant may also be {} or an index.
  EXPECT_EQ(read_ok<TextStyle>(Via::Content, R"({"decoration":{"underline":{}}})").decoration,
            TextDecoration::Underline);
  // On the value route null is accepted as the payload of a unit variant, but the {} that buffered
  // content allows is refused, as the next check shows.
  EXPECT_EQ(read_ok<TextStyle>(Via::Value, R"({"decoration":{"underline":null}})").decoration,
            TextDecoration::Underline);
  EXPECT_EQ(read_error<TextStyle>(Via::Value, R"({"decoration":{"underline":{}}})"),
            "invalid type: map, expected unit");
  // Surplus elements, and repeated keys (only text and buffered content can
  // hold those).
  const std::string thirteen = R"(["Inter","Regular",12,{"unit":"auto"},{"unit":"percent","value":0},"none",null,)"
                               R"("original",null,null,{},null,1])";
  // The array holds one element for each of the 12 fields of TextStyle, then a surplus 1.
  EXPECT_EQ(read_error<TextStyle>(Via::Content, thirteen), "invalid length 13, expected 12 elements in sequence");
  // Cutting the last three characters removes the surplus ",1" and the bracket, and the bracket is
  // then put back. Exactly 12 elements remain and the read succeeds, which shows that it was only
  // the extra element that failed.
  EXPECT_EQ(read_error<TextStyle>(Via::Content, thirteen.substr(0, thirteen.size() - 3) + "]"), "ok");
  // Here 17 elements match the table and the 18th is surplus. Adding a field to TextData or
  // TextStyle means changing these arrays and counts.
  EXPECT_EQ(read_error<TextData>(Via::Content, R"(["",{},[],"none","left","top",0,0,"none",[],0,false,false,)"
                                               R"("none",0,{},null,1])"),
            "invalid length 18, expected 17 elements in sequence");
  // A repeated key is refused even when both values are equal.
  EXPECT_EQ(read_error<TextData>(Via::Content, R"({"characters":"a","characters":"a"})"),
            "duplicate field `characters`");
  // Column 30 is the closing quote of the second "characters" key.
  EXPECT_EQ(read_error<TextData>(Via::Text, R"({"characters":"a","characters":"a"})"),
            "duplicate field `characters` at line 1 column 30");
}

// A layer whose kind, tagged "type", is written into the layer's own object:
// the text kind's data keys stand beside the layer's keys.
struct FrameKind {
  // With no members two frames always compare equal. The operator is still needed, because
  // comparing the variants, and so the layers, requires it of each alternative.
  friend bool operator==(const FrameKind&, const FrameKind&) = default;
};
// Holds the text data as a member. The table below points at that member, so its keys are written
// directly and no "data" key appears.
struct TextKind {
  TextData data;
  friend bool operator==(const TextKind&, const TextKind&) = default;
};
using LayerKind = std::variant<FrameKind, TextKind>;
// Internal tagging puts "type" into the same object as the data's keys, unlike the measures, which
// keep their payload under a separate "value" key.
constexpr auto json_describe(base::json::Tag<LayerKind>) {
  namespace j = base::json;
  return j::internally_tagged<LayerKind>("NodeKind", "type", j::unit<FrameKind>("frame"),
                                         j::newtype<TextKind>("text", &TextKind::data));
}
// The member order matters to the tests below, which build layers as {id, kind, name}.
struct Layer {
  std::uint64_t id = 0;
  LayerKind kind;
  std::string name;
  friend bool operator==(const Layer&, const Layer&) = default;
};
constexpr auto json_describe(base::json::Tag<Layer>) {
  namespace j = base::json;
  // The flattened kind has no key of its own; its keys land between "id" and "name" because it
  // stands between them in this table. Marking "name" as defaulted lets it be absent on reading.
  return j::record<Layer>("Node", j::field("id", &Layer::id), j::flatten(&Layer::kind),
                          j::field("name", &Layer::name).defaulted());
}

TEST(TextJson, TextKeysStandInTheLayerObject) {
  TextData text;
  text.characters = "Hi";
  text.max_lines = 2;
  const Layer layer{7, TextKind{text}, "label"};
  const std::string style = R"("style":)" + std::string(kDefaultStyleText);
  // The order shows the merge: "id", then the tag and the text keys, then "name". "max_lines" is
  // the one optional text key here, since 2 differs from the default.
  EXPECT_EQ(file_text(layer),
            R"({"id":7,"type":"text","characters":"Hi",)" + style + R"(,"max_lines":2,"name":"label"})");
  // The kind written on its own carries the same text keys.
  EXPECT_EQ(file_text(LayerKind{TextKind{text}}),
            R"({"type":"text","characters":"Hi",)" + style + R"(,"max_lines":2})");
  for (Via via : {Via::Value, Via::Content, Via::Text}) {
    // Layer keys and text keys are mixed, and "characters" comes before the "type" that says which
    // kind it belongs to, so reading must not depend on the tag standing first. The unknown "foo"
    // is ignored here too.
    auto read = read_ok<Layer>(via, R"({"characters":"Hi","id":1,"type":"text","foo":[1],"name":"n"})");
    TextData hi;
    hi.characters = "Hi";
    EXPECT_EQ(read, (Layer{1, TextKind{hi}, "n"}));
    // With the tag alone, the text keys take their defaults and the absent name becomes empty.
    EXPECT_EQ(read_ok<Layer>(via, R"({"type":"text","id":1})"), (Layer{1, TextKind{}, ""}));
    // Searching backwards from position 0 and expecting 0 is a starts-with test. It lets one
    // expectation cover all three routes, since text errors add a position at the end.
    EXPECT_EQ(read_error<Layer>(via, R"({"type":"text","id":1,"max_lines":-1})").rfind(
                  "invalid value: integer `-1`, expected u32", 0),
              0u);
    form_test::expect_round_trip(layer);
  }
}

Paint random_paint(form_test::Rand& r) {
  Paint p;
  p.kind = SolidPaint{Color{r.f32(), r.f32(), r.f32(), r.f32()}};
  p.opacity = r.f32();
  p.visible = r.flip();
  p.blend = r.pick<BlendMode>(19);
  return p;
}

// Picks among the three alternatives; the empty braces of case 0 give the default, which is auto.
LineHeight random_line_height(form_test::Rand& r) {
  switch (r.below(3)) {
    case 0: return {};
    case 1: return pixels(r.f64());
    default: return percent(r.f64());
  }
}

// Builds a style in which the optional members may be set or unset, so the written and the omitted
// form of a key can both occur. The counts given to pick match the number of names in the enum
// tables above; an enumerator added there needs a higher count here to be covered.
TextStyle random_style(form_test::Rand& r) {
  TextStyle s;
  s.font_family = r.text();
  s.font_style = r.text();
  s.font_size = r.f64();
  s.line_height = random_line_height(r);
  s.letter_spacing = r.flip() ? LetterSpacing{LetterSpacing::Pixels{r.f64()}}
                              : LetterSpacing{LetterSpacing::Percent{r.f64()}};
  s.decoration = r.pick<TextDecoration>(3);
  // Two independent choices: whether there is a look at all, and within it whether a colour is set
  // or stays unset.
  if (r.flip()) {
    DecorationLook look{r.pick<DecorationStyle>(3), random_line_height(r), random_line_height(r), r.flip(),
                        std::nullopt};
    if (r.flip()) look.color = Color{r.f32(), r.f32(), r.f32(), r.f32()};
    s.decoration_look = look;
  }
  s.text_case = r.pick<TextCase>(5);
  if (r.flip()) {
    // The list is created before the paint count is drawn. A count of zero therefore leaves a
    // present but empty list, which must come back as [] and not as null.
    s.fills.emplace();
    for (int k = r.below(3); k > 0; --k) s.fills->push_back(random_paint(r));
  }
  if (r.flip()) s.link = r.text();
  // Entries are stored by key, so if the same random text comes up twice the later number replaces
  // the earlier one and the map ends up smaller than the count drawn.
  for (int k = r.below(3); k > 0; --k) s.variations[r.text()] = r.f64();
  if (r.flip()) s.style_id = r.text();
  return s;
}

TEST(TextJson, RandomTextsRoundTrip) {
  form_test::Rand r(17);
  for (int i = 0; i < 150; ++i) {
    TextData t;
    t.characters = r.text();
    t.style = random_style(r);
    // Start and end are drawn independently, so runs may be reversed or overlap. That suits this
    // test, because the codec must carry positions through without changing them.
    for (int k = r.below(3); k > 0; --k) t.runs.push_back({r.u64(), r.u64(), random_style(r)});
    t.auto_resize = r.pick<TextAutoResize>(4);
    t.align_h = r.pick<TextAlignH>(4);
    t.align_v = r.pick<TextAlignV>(3);
    // Choosing 0.0 outright in some passes exercises the omitted key, which a random number would
    // hardly ever hit. The indent, list spacing and line limit below do the same.
    t.paragraph_spacing = r.flip() ? 0.0 : r.f64();
    t.paragraph_indent = r.flip() ? 0.0 : r.f64();
    t.list = r.pick<ListStyle>(3);
    for (int k = r.below(3); k > 0; --k) {
      // Drawing below 256 keeps the number within 0 to 255, so the cast to 8 bits loses nothing.
      t.paragraphs.push_back({r.pick<ListStyle>(3), static_cast<std::uint8_t>(r.below(256))});
    }
    t.list_spacing = r.flip() ? 0.0 : r.f64();
    t.hanging_punctuation = r.flip();
    t.hanging_list = r.flip();
    t.leading_trim = r.pick<LeadingTrim>(2);
    t.max_lines = r.flip() ? 0 : r.u32();
    for (int k = r.below(3); k > 0; --k) t.features[r.text()] = r.flip();
    // An unset path omits its key. When one is set, the random flip covers the nested key that is
    // written only if true.
    if (r.flip()) t.path = TextPath{r.text(), r.f64(), r.flip()};
    // Comes last, when the text is complete, and checks the whole of it at once, nested runs and
    // styles included.
    form_test::expect_round_trip(t);
  }
}

}  // namespace
}  // namespace sketvane::doc
