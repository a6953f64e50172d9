/*
 * Checks a guide's JSON as an object and as an array: what is written, what each reader accepts,
 * the exact errors for missing, surplus or mistyped input, and random round trips. Unlike the
 * value and content readers, the text reader adds a line and column to its errors, so its cases
 * stand apart.
 */
#include "doc/layout/guide_json.hpp"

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

TEST(GuideJson, BothFormsAndBothShapes) {
  EXPECT_EQ(file_text(Guide{true, 12.5}), R"({"vertical":true,"offset":12.5})");
  EXPECT_EQ(value_text(Guide{false, -3}), R"({"offset":-3.0,"vertical":false})");
  for (Via via : {Via::Value, Via::Content, Via::Text}) {
    EXPECT_EQ(read_ok<Guide>(via, "[true,120]"), (Guide{true, 120}));
    // Key order is free on reading, and the unknown key is ignored.
    EXPECT_EQ(read_ok<Guide>(via, R"({"offset":120,"vertical":true,"name":"skipped"})"), (Guide{true, 120}));
    // One list may mix both shapes, since each element is read on its own.
    EXPECT_EQ(read_ok<std::vector<Guide>>(via, R"([[false,1],{"vertical":true,"offset":2}])"),
              (std::vector<Guide>{{false, 1}, {true, 2}}));
  }
}

TEST(GuideJson, RequiredKeysAndLengths) {
  struct Case {
    std::string_view input;
    std::string value_expected;
    std::string content_expected;  // empty: the same
  };
  // With both keys absent, the error names vertical, the first field described. Only the surplus
  // element is worded differently by the two readers.
  const std::vector<Case> cases = {
      {R"({"vertical":true})", "missing field `offset`", ""},
      {R"({"offset":12.5})", "missing field `vertical`", ""},
      {R"({})", "missing field `vertical`", ""},
      {"[true]", "invalid length 1, expected struct Guide with 2 elements", ""},
      {"[]", "invalid length 0, expected struct Guide with 2 elements", ""},
      {"[true,12,0]", "invalid length 3, expected fewer elements in array",
       "invalid length 3, expected 2 elements in sequence"},
      {R"({"vertical":1,"offset":0})", "invalid type: integer `1`, expected a boolean", ""},
      {R"({"vertical":true,"offset":null})", "invalid type: null, expected f64", ""},
      {"12", "invalid type: integer `12`, expected struct Guide", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(read_error<Guide>(Via::Value, c.input), c.value_expected) << c.input;
    EXPECT_EQ(read_error<Guide>(Via::Content, c.input),
              c.content_expected.empty() ? c.value_expected : c.content_expected)
        << c.input;
  }
  EXPECT_EQ(read_error<std::vector<Guide>>(Via::Value, R"({"vertical":true})"),
            "invalid type: map, expected a sequence");
  // Column 8 of the second line is the closing quote of the repeated key, so the error comes
  // before its value is read.
  EXPECT_EQ(read_error<Guide>(Via::Text, "{\"offset\":1,\n\"offset\":2}"),
            "duplicate field `offset` at line 2 column 8");
  // Column 12 is the closing brace, where the absence becomes certain.
  EXPECT_EQ(read_error<Guide>(Via::Text, "{\"offset\":1}"), "missing field `vertical` at line 1 column 12");
}

TEST(GuideJson, RandomGuidesRoundTrip) {
  form_test::Rand r(3);
  // The round trip compares with ==, which works here because f64 draws only finite numbers; a NaN
  // would never equal itself.
  for (int i = 0; i < 200; ++i) form_test::expect_round_trip(Guide{r.flip(), r.f64()});
}

}  // namespace
}  // namespace sketvane::doc
