/*
 * Checks the conversion of JSON member names between camelCase and snake_case, starting with
 * single keys and going on to nested values, one very deep value and the members of a text style.
 * The table tests run each input through the call and compare the result with an expected one.
 * Converted values are compared as JSON text, so the order of an object's members counts as much
 * as their content.
 */
#include "engine/support/member_case.hpp"

#include <string>

#include <gtest/gtest.h>

#include "base/json/reader.hpp"
#include "base/json/writer.hpp"
#include "doc/text/text_json.hpp"
#include "engine/support/support.hpp"

namespace sketvane::engine {
namespace {
namespace json = base::json;

// A text that does not parse records a failure that shows the text and yields a default value, so
// the empty result is not dereferenced and the remaining rows still run.
json::Value parse(std::string_view text) {
  auto v = json::parse(text);
  EXPECT_TRUE(v.has_value()) << text;
  return v ? *v : json::Value();
}

// Both columns are computed from `in`; they are not a round trip. "a__b" stays as it is in
// snake_case but gives "aB" in camelCase, from which the double underscore cannot be recovered.
TEST(MemberCase, KeyRules) {
  struct Case {
    const char* in;
    const char* snake;
    const char* camel;
  };
  // In snake_case each letter A..Z becomes "_" plus its lower-case form, even at the start: "ABc"
  // gives "_a_bc".
  const Case cases[] = {
      {"lineHeight", "line_height", "lineHeight"},
      {"line_height", "line_height", "lineHeight"},
      {"import_path", "import_path", "importPath"},
      {"", "", ""},
      {"Type", "_type", "Type"},
      {"ABc", "_a_bc", "ABc"},
      {"a__b", "a__b", "aB"},
      {"_a", "_a", "A"},
      {"a_", "a_", "a"},
      {"___", "___", ""},
      {"x_1y", "x_1y", "x1y"},
      {"\xc3\x89t\xc3\xa9", "\xc3\x89t\xc3\xa9", "\xc3\x89t\xc3\xa9"},   // É only: not A..Z
      {"a_\xc3\xa9t\xc3\xa9", "a_\xc3\xa9t\xc3\xa9", "a\xc3\x89t\xc3\xa9"},  // é upper-cases to É
      {"stra_\xc3\x9f" "e", "stra_\xc3\x9f" "e", "straSSe"},            // ß upper-cases to two letters
  };
  for (const Case& c : cases) {
    EXPECT_EQ(snake_case_key(c.in), c.snake) << c.in;
    EXPECT_EQ(camel_case_key(c.in), c.camel) << c.in;
  }
}

TEST(MemberCase, RecursiveConversions) {
  struct Case {
    const char* in;
    bool snake;
    const char* want;
  };
  // "kind" shields its value only in the snake_case direction; in camelCase the "a_b" below it
  // becomes "aB". "Type" is not the exact key "type", so its value is converted. "fontSize" sorts
  // before "font_size" ("S" comes before "_" in ASCII), so the value 2 is the later one and wins.
  const Case cases[] = {
      {R"({"sizeJitter":2,"kind":{"fontSize":1}})", true, R"({"kind":{"fontSize":1},"size_jitter":2})"},
      {R"({"type":{"aB":1},"Type":{"aB":1}})", true, R"({"_type":{"a_b":1},"type":{"aB":1}})"},
      {R"({"fontSize":1,"font_size":2})", true, R"({"font_size":2})"},
      {R"([{"aB":[{"cD":"eF"}]},3,"gH"])", true, R"([{"a_b":[{"c_d":"eF"}]},3,"gH"])"},
      {R"({"size_jitter":1,"items":[{"import_path":"x_y"}],"kind":{"a_b":1}})", false,
       R"({"items":[{"importPath":"x_y"}],"kind":{"aB":1},"sizeJitter":1})"},
      {R"("plain_text")", false, R"("plain_text")"},
      {"{}", true, "{}"},
  };
  for (const Case& c : cases) {
    const json::Value in = parse(c.in);
    const json::Value got = c.snake ? snake_case_keys(in) : camel_case_keys(in);
    EXPECT_EQ(json::to_string(got), c.want) << c.in;
  }
}

TEST(MemberCase, DeepValueDoesNotExhaustTheStack) {
  constexpr int kDepth = 100'000;
  json::Value v = json::Object{{"leafKey", 1}};
  // Each round moves the value into a new one-element array and assigns that array back, so the
  // object ends up under `kDepth` arrays without being copied.
  for (int i = 0; i < kDepth; ++i) {
    json::Array a;
    a.push_back(std::move(v));
    v = json::Value(std::move(a));
  }
  const json::Value out = snake_case_keys(v);
  // The result is unwrapped with a pointer, one array per round, so the check needs no recursion.
  // The assertion guards the `[0]` access, and only the innermost object is written out as text.
  const json::Value* p = &out;
  for (int i = 0; i < kDepth; ++i) {
    ASSERT_TRUE(p->is_array() && p->as_array().size() == 1);
    p = &p->as_array()[0];
  }
  EXPECT_EQ(json::to_string(*p), R"({"leaf_key":1})");
}

TEST(MemberCase, StyleValueEntry) {
  // Expected values come from the record's own codec, so the rows need not spell out its JSON
  // form.
  auto canonical = [](auto v) { return *json::Codec<decltype(v)>::to_value(v); };
  const json::Value obj = parse(R"({"unit":"PIXELS","anything":1})");
  struct Case {
    const char* key;
    json::Value value;
    const char* want_key;
    json::Value want;
  };
  // "auto" is read for a line height in any letter case shown here, but is passed on unchanged for
  // a letter spacing. "5%%" reads as 5 percent, while "24px%" comes back as text because "24px" is
  // not a plain number.
  const Case cases[] = {
      {"lineHeight", json::Value("150%"), "line_height", canonical(doc::LineHeight{doc::LineHeight::Percent{150}})},
      {"lineHeight", json::Value("AUTO"), "line_height", canonical(doc::LineHeight{doc::LineHeight::Auto{}})},
      {"lineHeight", json::Value("12px"), "line_height", canonical(doc::LineHeight{doc::LineHeight::Pixels{12}})},
      {"lineHeight", obj, "line_height", obj},
      {"lineHeight", json::Value("tall"), "line_height", json::Value("tall")},
      // Read as the text layers' line height setter reads it: the percent
      // text trimmed, and only a plain decimal number before the signs.
      {"lineHeight", json::Value(" 120 % "), "line_height", canonical(doc::LineHeight{doc::LineHeight::Percent{120}})},
      {"lineHeight", json::Value("24px%"), "line_height", json::Value("24px%")},
      {"letterSpacing", json::Value("1e999%"), "letter_spacing", json::Value("1e999%")},
      {"letterSpacing", json::Value("wide"), "letter_spacing", json::Value("wide")},
      {"letterSpacing", json::Value("5%%"), "letter_spacing",
       canonical(doc::LetterSpacing{doc::LetterSpacing::Percent{5}})},
      {"letterSpacing", json::Value(2), "letter_spacing", canonical(doc::LetterSpacing{doc::LetterSpacing::Pixels{2}})},
      {"letterSpacing", json::Value("auto"), "letter_spacing", json::Value("auto")},
      {"fontSize", json::Value(14), "font_size", json::Value(14)},
      {"fontName", parse(R"({"fontFamily":"A"})"), "font_name", parse(R"({"fontFamily":"A"})")},
  };
  for (const Case& c : cases) {
    const auto [key, value] = style_value_entry(c.key, c.value);
    EXPECT_EQ(key, c.want_key) << c.key;
    EXPECT_EQ(json::to_string(value), json::to_string(c.want)) << c.key << " " << json::to_string(c.value);
  }
  // Any other entry rule never looks at line heights.
  EXPECT_EQ(json::to_string(snake_case_entry("lineHeight", json::Value("150%")).second), R"("150%")");
  EXPECT_EQ(camel_case_entry("size_jitter", json::Value(1)).first, "sizeJitter");
}

}  // namespace
}  // namespace sketvane::engine
