/*
 * Pins the exact JSON of Style and StyleRefs in both written forms: file text, whose keys keep the
 * order of the tables, and value text, whose keys come sorted. Accepted input is read through each
 * route in kAllVias and must give equal records. Refused input is matched on its error message,
 * which for the text route also carries a line and column. Seeded random records then go through
 * the round trip.
 */
#include "doc/variables/style_json.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "doc/json_form_test_support.hpp"

namespace sketvane::doc {
namespace {

using form_test::expect_round_trip;
using form_test::file_text;
using form_test::read_error;
using form_test::read_ok;
using form_test::value_text;
using form_test::Via;

using form_test::kAllVias;

// The id "S1" and name "Red" are repeated in the expected texts below, so they change together.
// Description and bound stay empty, which lets tests see how empty fields are written.
Style paint_style(std::vector<Paint> paints = {}) {
  Style s;
  s.id = "S1";
  s.name = "Red";
  s.kind.value = StyleKind::Paint{std::move(paints)};
  return s;
}

// Sets the kind alone. Opacity, visibility and the rest keep their defaults, so a JSON paint that
// gives just type and color can equal it.
Paint solid(Color c) {
  Paint p;
  p.kind = SolidPaint{c};
  return p;
}

// ---- Style

TEST(StyleJson, WritesOwnKeysThenKindThenBound) {
  Style s = paint_style();
  EXPECT_EQ(file_text(s), R"({"id":"S1","name":"Red","description":"","type":"paint","paints":[]})");
  EXPECT_EQ(value_text(s), R"({"description":"","id":"S1","name":"Red","paints":[],"type":"paint"})");

  // Bound fields in byte order, whatever order they came in; an empty map is
  // not written.
  s.bound = {{"fontSize", "V1"}, {"color", "V2"}, {"3", "V3"}, {"12", "V4"}};
  // The keys are compared as text, so "12" comes before "3" because '1' sorts before '3', and
  // digits come before letters.
  EXPECT_EQ(file_text(s), R"({"id":"S1","name":"Red","description":"","type":"paint","paints":[],)"
                          R"("bound":{"12":"V4","3":"V3","color":"V2","fontSize":"V1"}})");
  EXPECT_EQ(value_text(s), R"({"bound":{"12":"V4","3":"V3","color":"V2","fontSize":"V1"},"description":"",)"
                           R"("id":"S1","name":"Red","paints":[],"type":"paint"})");

  Style text;
  text.id = "S2";
  text.name = "Body";
  text.description = "Running text";
  text.kind.value = StyleKind::Text{};
  const std::string file = file_text(text);
  // Position 0 means the text starts with this. The keys inside "style" are left open, so changes
  // to the text style's own form do not break this test.
  EXPECT_EQ(file.find(R"({"id":"S2","name":"Body","description":"Running text","type":"text","style":{)"), 0u)
      << file;

  Style grid;
  grid.id = "S3";
  grid.kind.value = StyleKind::Grid{{LayoutGrid{}}};
  // The first 55 characters end inside the key "grids", which proves the tag and its place without
  // fixing the form of a layout grid.
  EXPECT_EQ(file_text(grid).substr(0, 55), R"({"id":"S3","name":"","description":"","type":"grid","gr)");

  // The first style still has its four bound fields here, so the round trip covers them as well.
  for (const Style& each : {s, text, grid}) expect_round_trip(each);
}

TEST(StyleJson, ReadsTheKindFromTheKeysLeftOver) {
  const Style want = paint_style();
  // Alpha is 1 here, while the JSON below gives the colour as [1,0,0]: three numbers must read as
  // fully opaque.
  Style with_paint = paint_style({solid({1, 0, 0, 1})});
  for (Via via : kAllVias) {
    EXPECT_EQ(read_ok<Style>(via, R"({"id":"S1","name":"Red","type":"paint","paints":[]})"), want);
    // The tag may stand anywhere, before the style's own keys too.
    EXPECT_EQ(read_ok<Style>(via, R"({"type":"paint","paints":[],"name":"Red","id":"S1"})"), want);
    // A kind given by its index.
    EXPECT_EQ(read_ok<Style>(via, R"({"id":"S1","name":"Red","type":0,"paints":[]})"), want);
    // Keys of other kinds and unknown keys are dropped.
    EXPECT_EQ(read_ok<Style>(via, R"({"id":"S1","name":"Red","type":"paint","paints":[],"effects":[7],)"
                                  R"("grids":"x","colour":{"deep":[[]]}})"),
              want);
    EXPECT_EQ(read_ok<Style>(via, R"({"id":"S1","name":"Red","type":"paint",)"
                                  R"("paints":[{"type":"solid","color":[1,0,0]}]})"),
              with_paint);
    Style text = read_ok<Style>(via, R"({"id":"S","name":"T","description":"d","type":"text","style":{}})");
    // An empty "style" object is enough and yields a default text style, though the key itself is
    // required.
    EXPECT_EQ(text.kind.value, (decltype(StyleKind::value){StyleKind::Text{}}));
    EXPECT_EQ(text.description, "d");
    Style bound = read_ok<Style>(
        via, R"({"id":"S","name":"T","type":"effect","effects":[],"bound":{"b":"V2","a":"V1"}})");
    EXPECT_EQ(bound.bound, (std::map<std::string, std::string, std::less<>>{{"a", "V1"}, {"b", "V2"}}));
  }
  // In the text a bound field given twice keeps the later variable.
  for (Via via : {Via::Content, Via::Text}) {
    Style s = read_ok<Style>(
        via, R"({"id":"S","name":"T","type":"paint","paints":[],"bound":{"a":"V1","a":"V2"}})");
    EXPECT_EQ(s.bound.at("a"), "V2");
  }
}

TEST(StyleJson, RefusesBadStylesWithExactErrors) {
  // The names stand in the order of the kind table. The view is turned into a string below because
  // a literal and a string_view cannot be joined with +.
  constexpr std::string_view kKinds = "one of `paint`, `text`, `effect`, `grid`";
  struct Case {
    std::string input;
    std::string value;
    std::string text;
  };
  // The columns show when an error is found. A bad own value is reported where it ends: {"id":5 is
  // 7 characters, hence column 7. The kind is read from the keys kept back until the object is
  // complete, so its errors point at the closing brace: the input with "type":4 is 45 characters
  // long and fails at column 45, not at the 4. Missing own keys are reported at the brace too.
  const std::vector<Case> cases = {
      // The style's own keys are settled before its kind.
      {R"({"name":"Red"})", "missing field `id`", "missing field `id` at line 1 column 14"},
      {R"({"id":"S1","type":"paint","paints":[]})", "missing field `name`",
       "missing field `name` at line 1 column 38"},
      {R"({"id":"S1","name":"Red","paints":[]})", "missing field `type`",
       "missing field `type` at line 1 column 36"},
      {R"({"id":"S1","name":"Red","type":4,"paints":[]})",
       "invalid value: integer `4`, expected variant index 0 <= i < 4",
       "invalid value: integer `4`, expected variant index 0 <= i < 4 at line 1 column 45"},
      {R"({"id":"S1","name":"Red","type":"image"})",
       "unknown variant `image`, expected " + std::string(kKinds),
       "unknown variant `image`, expected " + std::string(kKinds) + " at line 1 column 39"},
      {R"({"id":"S1","name":"Red","type":"color","paints":[]})",
       "unknown variant `color`, expected " + std::string(kKinds),
       "unknown variant `color`, expected " + std::string(kKinds) + " at line 1 column 51"},
      {R"({"id":"S1","name":"Red","type":true})", "invalid type: boolean `true`, expected variant identifier",
       "invalid type: boolean `true`, expected variant identifier at line 1 column 36"},
      {R"({"id":"S1","name":"T","type":"text"})", "missing field `style`",
       "missing field `style` at line 1 column 36"},
      {R"({"id":"S1","name":"T","type":"effect"})", "missing field `effects`",
       "missing field `effects` at line 1 column 38"},
      {R"({"id":"S1","name":"T","type":"grid","paints":[]})", "missing field `grids`",
       "missing field `grids` at line 1 column 48"},
      {R"({"id":"S1","name":"Red","type":"paint","paints":{}})", "invalid type: map, expected a sequence",
       "invalid type: map, expected a sequence at line 1 column 51"},
      {R"({"id":"S1","name":"Red","type":"paint","paints":[{"color":[1,0,0]}]})", "missing field `type`",
       "missing field `type` at line 1 column 68"},
      {R"({"id":5,"name":"Red","type":"paint","paints":[]})", "invalid type: integer `5`, expected a string",
       "invalid type: integer `5`, expected a string at line 1 column 7"},
      {R"({"id":"S1","name":"Red","description":null,"type":"paint","paints":[]})",
       "invalid type: null, expected a string", "invalid type: null, expected a string at line 1 column 42"},
      {R"({"id":"S1","name":"Red","type":"paint","paints":[],"bound":{"color":1}})",
       "invalid type: integer `1`, expected a string",
       "invalid type: integer `1`, expected a string at line 1 column 69"},
      {R"({"id":"S1","name":"Red","type":"paint","paints":[],"bound":[]})",
       "invalid type: sequence, expected a map",
       "invalid type: sequence, expected a map at line 1 column 61"},
      {"null", "invalid type: null, expected struct Style",
       "invalid type: null, expected struct Style at line 1 column 4"},
  };
  for (const Case& c : cases) {
    // Both routes must refuse for the same reason; the text route just adds the position.
    EXPECT_EQ(read_error<Style>(Via::Value, c.input), c.value) << c.input;
    EXPECT_EQ(read_error<Style>(Via::Text, c.input), c.text) << c.input;
  }
  // No array form: the kind's keys are spread over the style's own.
  EXPECT_EQ(read_error<Style>(Via::Value, R"(["S1","Red","",[]])"),
            "invalid type: sequence, expected struct Style");
  // Compares the start of the message only, leaving the position open.
  EXPECT_EQ(read_error<Style>(Via::Text, R"(["S1","Red","",[]])")
                .find("invalid type: sequence, expected struct Style at "),
            0u);
  // A key met twice: an own key where it stands, the tag with the kind.
  EXPECT_EQ(read_error<Style>(Via::Text, R"({"id":"S1","id":"S2","name":"R","type":"paint","paints":[]})"),
            "duplicate field `id` at line 1 column 15");
  // The second tag ends well before column 63, which is the closing brace: the clash shows only
  // once the kind is read. The repeated "id" above is caught at column 15, the end of the second
  // key.
  EXPECT_EQ(
      read_error<Style>(Via::Text, R"({"id":"S1","name":"R","type":"paint","type":"text","paints":[]})"),
      "duplicate field `type` at line 1 column 63");
  // Content carries no positions, so the message ends after the field's name.
  EXPECT_EQ(
      read_error<Style>(Via::Content, R"({"id":"S1","name":"R","type":"paint","type":"text","paints":[]})"),
      "duplicate field `type`");
}

// ---- StyleRefs

TEST(StyleRefsJson, AllFiveLinksWrittenNoneRequired) {
  const StyleRefs none;
  EXPECT_EQ(file_text(none), R"({"fill":null,"stroke":null,"effect":null,"grid":null,"text":null})");
  EXPECT_EQ(value_text(none), R"({"effect":null,"fill":null,"grid":null,"stroke":null,"text":null})");
  StyleRefs fill;
  fill.fill = "S1";
  EXPECT_EQ(file_text(fill), R"({"fill":"S1","stroke":null,"effect":null,"grid":null,"text":null})");
  // The initialisers follow the member order fill, stroke, effect, grid, text. The empty string is
  // a link that is set: it is written as "" and must not turn into null.
  StyleRefs all{"S:1", "S:2", "S:3", "S:4", ""};
  EXPECT_EQ(file_text(all), R"({"fill":"S:1","stroke":"S:2","effect":"S:3","grid":"S:4","text":""})");

  for (Via via : kAllVias) {
    EXPECT_EQ(read_ok<StyleRefs>(via, "{}"), none);
    EXPECT_EQ(read_ok<StyleRefs>(via, R"({"fill":null})"), none);
    EXPECT_EQ(read_ok<StyleRefs>(via, "[]"), none);
    // An unknown key is dropped whatever its value.
    EXPECT_EQ(read_ok<StyleRefs>(via, R"({"fill":"S1","colour":3})"), fill);
    // Entries missing from the end of a short array stay unset, so one entry equals the record
    // with fill alone.
    EXPECT_EQ(read_ok<StyleRefs>(via, R"(["S1"])"), fill);
    EXPECT_EQ(read_ok<StyleRefs>(via, R"(["S:1","S:2","S:3","S:4",""])"), all);
  }
  expect_round_trip(none);
  expect_round_trip(all);
}

TEST(StyleRefsJson, RefusesBadLinksWithExactErrors) {
  struct Case {
    std::string input;
    std::string value;
    std::string content;
    std::string text;
  };
  // The routes differ on too many entries. Value and Content know the length and report 6. The
  // text reader stops after the fifth entry and meets a comma where the bracket should be: one
  // bracket, five nulls and five commas put that comma at column 26.
  const std::vector<Case> cases = {
      {R"({"fill":5})", "invalid type: integer `5`, expected a string",
       "invalid type: integer `5`, expected a string",
       "invalid type: integer `5`, expected a string at line 1 column 9"},
      {R"([null,null,null,null,null,"S"])", "invalid length 6, expected fewer elements in array",
       "invalid length 6, expected 5 elements in sequence", "trailing characters at line 1 column 26"},
      {R"("S1")", "invalid type: string \"S1\", expected struct StyleRefs",
       "invalid type: string \"S1\", expected struct StyleRefs",
       "invalid type: string \"S1\", expected struct StyleRefs at line 1 column 4"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(read_error<StyleRefs>(Via::Value, c.input), c.value) << c.input;
    EXPECT_EQ(read_error<StyleRefs>(Via::Content, c.input), c.content) << c.input;
    EXPECT_EQ(read_error<StyleRefs>(Via::Text, c.input), c.text) << c.input;
  }
  // A record refuses a repeated key, unlike the "bound" map, where the later entry wins. Column 18
  // is the end of the second "text".
  EXPECT_EQ(read_error<StyleRefs>(Via::Text, R"({"text":"a","text":"b"})"),
            "duplicate field `text` at line 1 column 18");
}

// ---- random records survive both forms

Color random_colour(form_test::Rand& r) { return Color{r.f32(), r.f32(), r.f32(), r.f32()}; }

// Fills a style with drawn values, varying a few fields of each kind and leaving the others at
// their defaults.
Style random_style(form_test::Rand& r) {
  Style s;
  s.id = r.text();
  s.name = r.text();
  s.description = r.text();
  // Drawn before the kind is chosen, so it uses up a draw even for a text style, which has no
  // list. A count of 0 gives an empty list.
  const int count = r.below(3);
  switch (r.below(4)) {
    case 0: {
      StyleKind::Paint p;
      for (int i = 0; i < count; ++i) {
        Paint paint = solid(random_colour(r));
        paint.opacity = r.f32();
        paint.visible = r.flip();
        p.paints.push_back(paint);
      }
      s.kind.value = p;
      break;
    }
    case 1: {
      StyleKind::Text t;
      t.style.font_family = r.text();
      t.style.font_size = r.f64();
      s.kind.value = t;
      break;
    }
    case 2: {
      StyleKind::Effect e;
      for (int i = 0; i < count; ++i) {
        Effect effect;
        effect.visible = r.flip();
        e.effects.push_back(effect);
      }
      s.kind.value = e;
      break;
    }
    // Takes whatever the cases above leave, so a kind is set on every path.
    default: {
      StyleKind::Grid g;
      for (int i = 0; i < count; ++i) {
        LayoutGrid grid;
        grid.size = r.f64();
        grid.count = r.u32();
        grid.color = random_colour(r);
        g.grids.push_back(grid);
      }
      s.kind.value = g;
      break;
    }
  }
  // The right side of an assignment is evaluated first, so the variable is drawn before its field.
  // A field drawn twice overwrites the earlier entry, leaving fewer entries than draws.
  for (int i = r.below(3); i > 0; --i) s.bound[r.text()] = r.text();
  return s;
}

// Unset links are mixed with set ones, so both null and text go through the round trip.
std::optional<std::string> random_link(form_test::Rand& r) {
  if (r.flip()) return std::nullopt;
  return r.text();
}

TEST(StyleJson, RandomRecordsSurviveBothForms) {
  // The seed is fixed, so a failing record comes up again on the next run.
  form_test::Rand r(1125);
  for (int i = 0; i < 200; ++i) {
    expect_round_trip(random_style(r));
    expect_round_trip(
        StyleRefs{random_link(r), random_link(r), random_link(r), random_link(r), random_link(r)});
    // A fatal assertion leaves only the function it stands in. Without this check the loop would
    // carry on and bury the first failure under later ones.
    if (HasFatalFailure()) return;
  }
}

}  // namespace
}  // namespace sketvane::doc
