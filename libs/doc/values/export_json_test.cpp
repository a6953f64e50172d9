/*
 * Pins down the JSON of export settings: the exact text written, the exact error messages, and the
 * agreement between reading from a Value and reading from text. Tables of cases drive most tests,
 * each case being run through both readers where both apply. The last tests cover numbers that
 * JSON cannot hold and random settings that must survive a round trip through either form.
 */
#include "doc/values/export_json.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <vector>

#include "doc/json_form_test_support.hpp"

namespace sketvane::doc {
namespace {

using namespace sketvane::doc::form_test;

// Keys stand in the order the record describes them. The Value form of the same setting sorts them
// instead, which is why the first test spells out a second string.
constexpr std::string_view kDefaultText = R"({"size":{"by":"scale","value":1.0},"suffix":"","format":"png"})";

TEST(ExportJson, DefaultSettingExactText) {
  for (auto read : {read_value<ExportSetting>, read_text<ExportSetting>}) {
    // Each input must give the default setting. Some spell out default values, such as a bleed of
    // 0 or `contentsOnly` true. The last uses snake_case names with values that differ from the
    // defaults; these keys are unknown and skipped, so nothing changes.
    for (std::string_view in : {"{}", "[]", R"({"print":{"bleed":0},"contentsOnly":true,"svgIdAttribute":false})",
                                R"({"print":{}})", R"({"contents_only":false,"svg_id_attribute":true})"}) {
      auto r = read(in);
      ASSERT_TRUE(r.has_value()) << in << ": " << r.error();
      EXPECT_EQ(*r, ExportSetting{}) << in;
    }
  }
  EXPECT_EQ(file_text(ExportSetting{}), kDefaultText);
  EXPECT_EQ(value_text(ExportSetting{}), R"({"format":"png","size":{"by":"scale","value":1.0},"suffix":""})");
}

struct WriteCase {
  ExportSetting setting;
  std::string_view file;
};

TEST(ExportJson, WritesOnlyWhatDiffersFromTheDefault) {
  // Starts from a default setting and applies one change, so each case shows only what it alters.
  auto with = [](auto change) {
    ExportSetting s;
    change(s);
    return s;
  };
  // `print` is written whole or not at all: changing only the bleed or only `cmyk` brings out all
  // four of its keys. A bleed of -0.0 equals 0, so that case gives the default text.
  const std::vector<WriteCase> cases = {
      {with([](ExportSetting& s) { s.contents_only = false; }),
       R"({"size":{"by":"scale","value":1.0},"suffix":"","format":"png","contentsOnly":false})"},
      {with([](ExportSetting& s) {
         s.print.bleed = 9;
         s.contents_only = false;
       }),
       R"({"size":{"by":"scale","value":1.0},"suffix":"","format":"png","print":{"bleed":9.0,"cropMarks":false,)"
       R"("bleedMarks":false,"cmyk":false},"contentsOnly":false})"},
      {with([](ExportSetting& s) { s.print.cmyk = true; }),
       R"({"size":{"by":"scale","value":1.0},"suffix":"","format":"png","print":{"bleed":0.0,"cropMarks":false,)"
       R"("bleedMarks":false,"cmyk":true}})"},
      {with([](ExportSetting& s) { s.print.bleed = -0.0; }), kDefaultText},
      {with([](ExportSetting& s) {
         // All these flags are set against their defaults, so each one shows up, two as false and
         // two as true. `contents_only` is left alone and therefore stays out of the text.
         s.size = ExportByWidth{100};
         s.suffix = "@2x";
         s.format = ExportFormat::Webp;
         s.include_bounding_box = true;
         s.svg_outline_text = false;
         s.svg_id_attribute = true;
         s.svg_simplify_stroke = false;
       }),
       R"({"size":{"by":"width","value":100.0},"suffix":"@2x","format":"webp","includeBoundingBox":true,)"
       R"("svgOutlineText":false,"svgIdAttribute":true,"svgSimplifyStroke":false})"},
  };
  for (const WriteCase& c : cases) EXPECT_EQ(file_text(c.setting), c.file);
}

// One input with the result expected from both readers; an empty `text_error` means the text
// reader gives the same message as `error`.
struct ReadCase {
  std::string_view input;
  std::string error;  // "ok" when the setting reads
  std::string text_error = {};  // where the file's reader words it otherwise
};

TEST(ExportJson, ErrorsOfBothReaders) {
  // These lists repeat the order in which the variants are described, so reordering or adding a
  // variant changes the messages expected below.
  const std::string sizes = "one of `scale`, `width`, `height`";
  const std::string formats = "one of `png`, `jpg`, `svg`, `pdf`, `webp`";
  // In the array form of a size, the reported length leaves out the tag: `["width"]` has length 0
  // and `["width",512,1]` has length 2. A format may also be an object with the name as its key
  // and null as its value. The last row passes ten values to a record of nine fields, which the
  // Value reader reports by length and the text reader as trailing characters.
  const std::vector<ReadCase> cases = {
      {R"({"size":{"value":2,"by":"scale"}})", "ok"},
      {R"({"size":{"by":"scale","value":2,"extra":[1]}})", "ok"},
      {R"({"format":{"webp":null}})", "ok"},
      {R"({"size":{"by":"scale"}})", "missing field `value`"},
      {R"({"size":{"value":2}})", "missing field `by`"},
      {R"({"size":{"by":"Scale","value":2}})", "unknown variant `Scale`, expected " + sizes},
      {R"({"size":{"by":"w","value":null}})", "unknown variant `w`, expected " + sizes},
      // The tag is judged before the value wherever it stands.
      {R"({"size":{"value":null,"by":"w"}})", "unknown variant `w`, expected " + sizes},
      {R"({"size":{"by":1,"value":2}})", "invalid type: integer `1`, expected variant identifier"},
      {R"({"size":{"by":"width","value":null}})", "invalid type: null, expected f64"},
      {R"({"size":{"by":"width","value":"100"}})", "invalid type: string \"100\", expected f64"},
      {R"({"size":"2x"})", "invalid type: string \"2x\", expected internally tagged enum ExportSize"},
      {R"({"size":null})", "invalid type: null, expected internally tagged enum ExportSize"},
      {R"({"size":[]})", "missing field `by`"},
      {R"({"size":["width"]})", "invalid length 0, expected struct variant ExportSize::Width with 1 element"},
      {R"({"size":["width",512,1]})", "invalid length 2, expected 1 element in sequence"},
      {R"({"format":"jpeg"})", "unknown variant `jpeg`, expected " + formats},
      {R"({"format":"PNG"})", "unknown variant `PNG`, expected " + formats},
      {R"({"format":3})", "invalid type: integer `3`, expected string or map", "expected value"},
      {R"({"print":"x"})", "invalid type: string \"x\", expected struct PrintSettings"},
      {R"({"print":{"bleed":null}})", "invalid type: null, expected f64"},
      {R"({"print":[1,true,false,true,0]})", "invalid length 5, expected fewer elements in array",
       "trailing characters"},
      {R"({"contentsOnly":"no"})", "invalid type: string \"no\", expected a boolean"},
      {R"("png")", "invalid type: string \"png\", expected struct ExportSetting"},
      {R"([{"by":"scale","value":1},"","png",{},true,false,true,false,true,1])",
       "invalid length 10, expected fewer elements in array", "trailing characters"},
  };
  // Both readers run on each input, and the "value" or "text" label in the failure output tells
  // which one disagreed.
  for (const ReadCase& c : cases) {
    EXPECT_EQ(error_of(read_value<ExportSetting>(c.input)), c.error) << "value " << c.input;
    EXPECT_EQ(error_of(read_text<ExportSetting>(c.input)), c.text_error.empty() ? c.error : c.text_error)
        << "text " << c.input;
  }
}

// Each reader stops at the first bad entry it meets: a history value in key
// order, the file in document order.
TEST(ExportJson, FirstBadEntryByReader) {
  // Both entries are bad, so the message shows which was met first. In sorted order `format`
  // precedes `suffix`, so the Value reader complains about `x`; the text reader meets the suffix 1
  // first.
  const std::string_view in = R"({"suffix":1,"format":"x"})";
  EXPECT_EQ(error_of(read_value<ExportSetting>(in)),
            "unknown variant `x`, expected one of `png`, `jpg`, `svg`, `pdf`, `webp`");
  EXPECT_EQ(error_of(read_text<ExportSetting>(in)), "invalid type: integer `1`, expected a string");
  // A repeated key is refused even when both values are equal, as here. The checks that follow
  // show the same for the tag, for a size's value and for a key inside `print`.
  EXPECT_EQ(error_of(read_text<ExportSetting>(R"({"svgIdAttribute":true,"svgIdAttribute":true})")),
            "duplicate field `svgIdAttribute`");
  EXPECT_EQ(error_of(read_text<ExportSetting>(R"({"size":{"by":"scale","by":"width","value":1}})")),
            "duplicate field `by`");
  EXPECT_EQ(error_of(read_text<ExportSetting>(R"({"size":{"by":"scale","value":1,"value":2}})")),
            "duplicate field `value`");
  EXPECT_EQ(error_of(read_text<ExportSetting>(R"({"print":{"cmyk":true,"cmyk":false}})")),
            "duplicate field `cmyk`");
}

// One input and the setting that both readers must produce from it.
struct SizeCase {
  std::string_view input;
  ExportSetting expected;
};

TEST(ExportJson, ReadsSizesAndArrays) {
  // Builds a setting from the parts a case cares about; `print` and the five flags keep their
  // defaults.
  auto setting = [](ExportSize size, std::string suffix = "", ExportFormat f = ExportFormat::Png) {
    ExportSetting s;
    s.size = size;
    s.suffix = std::move(suffix);
    s.format = f;
    return s;
  };
  ExportSetting printed = setting(ExportByScale{1});
  // The values follow the member order: bleed, crop marks, bleed marks, cmyk.
  printed.print = {3, true, false, true};
  // In the nine-value array the last five entries equal the flags' defaults, which is why it
  // matches `printed`. In the final case `crop_marks` is an unknown key, so its false does not
  // override `cropMarks`, and the absent `bleedMarks` stays false.
  const std::vector<SizeCase> cases = {
      {R"({"size":{"value":100,"by":"width"}})", setting(ExportByWidth{100})},
      {R"({"size":["height",100]})", setting(ExportByHeight{100})},
      {R"({"size":{"by":"scale","value":2}})", setting(ExportByScale{2})},
      {R"([{"by":"width","value":3},"@3w","jpg"])", setting(ExportByWidth{3}, "@3w", ExportFormat::Jpg)},
      {R"({"print":[3,true,false,true]})", printed},
      // All nine values by position read like the object with the same values.
      {R"([{"by":"scale","value":1},"","png",[3,true,false,true],true,false,true,false,true])", printed},
      {R"({"print":{"bleed":3,"cropMarks":true,"cmyk":true,"crop_marks":false}})", printed},
  };
  for (const SizeCase& c : cases) {
    EXPECT_EQ(read_value<ExportSetting>(c.input), c.expected) << c.input;
    EXPECT_EQ(read_text<ExportSetting>(c.input), c.expected) << c.input;
  }
  // A size can also be written on its own, outside a setting, and keeps its tag in both forms.
  EXPECT_EQ(file_text(ExportSize{ExportByWidth{100}}), R"({"by":"width","value":100.0})");
  EXPECT_EQ(value_text(ExportSize{ExportByScale{2}}), R"({"by":"scale","value":2.0})");
}

TEST(ExportJson, NonFiniteNumbersAreNeverWritten) {
  ExportSetting nan_bleed;
  // This bleed reaches the writers only because NaN is not equal to 0; otherwise `print` would be
  // left out and the write would succeed.
  nan_bleed.print.bleed = std::numeric_limits<double>::quiet_NaN();
  ExportSetting inf_size;
  inf_size.size = ExportByHeight{std::numeric_limits<double>::infinity()};
  // JSON has no notation for NaN or infinity, so both writers must return an error and not some
  // substitute.
  for (const ExportSetting& s : {nan_bleed, inf_size}) {
    EXPECT_FALSE(base::json::to_value(s).has_value());
    EXPECT_FALSE(base::json::to_text(s).has_value());
  }
}

TEST(ExportJson, RandomSettingsSurviveBothForms) {
  // The fixed seed makes every run on the same standard library draw the same settings, so a
  // failure can be repeated.
  std::mt19937 rng(3);
  // Gives an index from 0 to n - 1. `n` must be at least 1, since 0 - 1 would wrap round to the
  // largest size_t.
  auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
  // Zero is drawn on purpose about one time in three. Together with three flags that are each off
  // three times in four, this leaves `print` unset in about 14% of the settings (1/3 * 27/64), so
  // its omission is tested too.
  auto number = [&] { return pick(3) == 0 ? 0.0 : std::uniform_real_distribution<double>(-1e5, 1e5)(rng); };
  // The last suffix has quotes, a tab and a non-ASCII letter, so escaping is part of the round
  // trip.
  const std::vector<std::string> suffixes = {"", "@2x", "-dark \"é\"\t"};
  for (int i = 0; i < 1000; ++i) {
    ExportSetting s;
    switch (pick(3)) {
      case 0: s.size = ExportByScale{number()}; break;
      case 1: s.size = ExportByWidth{number()}; break;
      default: s.size = ExportByHeight{number()}; break;
    }
    s.suffix = suffixes[pick(suffixes.size())];
    // The 5 matches the number of format names; a format added to the enum is drawn only if this
    // grows with it.
    s.format = static_cast<ExportFormat>(pick(5));
    s.print = {number(), pick(4) == 0, pick(4) == 0, pick(4) == 0};
    s.contents_only = pick(2) == 0;
    s.include_bounding_box = pick(2) == 0;
    s.svg_outline_text = pick(2) == 0;
    s.svg_id_attribute = pick(2) == 0;
    s.svg_simplify_stroke = pick(2) == 0;
    auto v = base::json::to_value(s);
    ASSERT_TRUE(v.has_value()) << v.error().message;
    // Comparing the result directly with `s` also covers a failed read, because an expected that
    // holds an error never equals a value. The numbers must match exactly, so no digits may be
    // lost on the way.
    EXPECT_EQ(base::json::from_value<ExportSetting>(*v), s) << base::json::to_string(*v);
    auto t = base::json::to_text(s);
    ASSERT_TRUE(t.has_value()) << t.error().message;
    EXPECT_EQ(base::json::from_text<ExportSetting>(*t), s) << *t;
  }
}

}  // namespace
}  // namespace sketvane::doc
