/*
 * Pins down the JSON form of an image record: the exact text written, the object and array forms
 * accepted, and the wording of each refusal. Most cases run through several input routes, named by
 * Via, because they should agree on the result. Random records then check that writing and reading
 * undo each other.
 */
#include "doc/values/image_json.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "doc/json_form_test_support.hpp"

namespace sketvane::doc {
namespace {

using form_test::file_text;
using form_test::read_error;
using form_test::read_ok;
using form_test::value_text;
using form_test::Via;

TEST(ImageValueJson, WritesAllThreeKeys) {
  const ImageValueRecord image{640, 480, "iVBORw0KGgo="};
  // File text keeps the declared field order, while the text of a Value lists the keys
  // alphabetically.
  EXPECT_EQ(file_text(image), R"({"width":640,"height":480,"bytes":"iVBORw0KGgo="})");
  EXPECT_EQ(value_text(image), R"({"bytes":"iVBORw0KGgo=","height":480,"width":640})");
}

TEST(ImageValueJson, ReadsObjectAndExactArray) {
  for (Via via : {Via::Value, Via::Content, Via::Text}) {
    // Keys may come in any order, and the unknown key "format" is ignored.
    EXPECT_EQ(read_ok<ImageValueRecord>(via, R"({"bytes":"AA==","height":1,"width":2,"format":"png"})"),
              (ImageValueRecord{2, 1, "AA=="}));
    // 4294967295 is the largest width that fits; one more is refused in the error cases below.
    // Zero and empty bytes are accepted.
    EXPECT_EQ(read_ok<ImageValueRecord>(via, R"([4294967295,0,""])"), (ImageValueRecord{4294967295u, 0, ""}));
    // The Base64 text is not looked into here.
    EXPECT_EQ(read_ok<ImageValueRecord>(via, R"({"width":1,"height":1,"bytes":"not base64!"})").bytes,
              "not base64!");
  }
}

TEST(ImageValueJson, RefusesBadFormsWithExactErrors) {
  struct Case {
    std::string input;
    std::string expected;
  };
  // With several fields absent the first declared one is named, so {} reports width. 1.0 is
  // refused for its type although its value is whole.
  const std::vector<Case> cases = {
      {"{}", "missing field `width`"},
      {R"({"bytes":"","height":1})", "missing field `width`"},
      {R"({"width":1,"bytes":""})", "missing field `height`"},
      {R"({"width":1,"height":1})", "missing field `bytes`"},
      {R"({"width":4294967296,"height":1,"bytes":""})", "invalid value: integer `4294967296`, expected u32"},
      {R"({"width":-1,"height":1,"bytes":""})", "invalid value: integer `-1`, expected u32"},
      {R"({"width":1.0,"height":1,"bytes":""})", "invalid type: floating point `1.0`, expected u32"},
      {R"({"width":1,"height":1,"bytes":null})", "invalid type: null, expected a string"},
      {R"({"width":1,"height":1,"bytes":[0]})", "invalid type: sequence, expected a string"},
      {"[1,2]", "invalid length 2, expected struct ImageValue with 3 elements"},
      {"[]", "invalid length 0, expected struct ImageValue with 3 elements"},
      {R"("AA==")", "invalid type: string \"AA==\", expected struct ImageValue"},
  };
  // Text is left out because its errors also carry a position, which is checked separately below.
  for (Via via : {Via::Value, Via::Content}) {
    for (const Case& c : cases) EXPECT_EQ(read_error<ImageValueRecord>(via, c.input), c.expected) << c.input;
  }
  EXPECT_EQ(read_error<ImageValueRecord>(Via::Value, R"([1,2,"",3])"),
            "invalid length 4, expected fewer elements in array");
  // Column 22 is the closing brace, where the reader can first tell that bytes is absent.
  EXPECT_EQ(read_error<ImageValueRecord>(Via::Text, R"({"width":1,"height":1})"),
            "missing field `bytes` at line 1 column 22");
}

TEST(ImageValueJson, RandomRecordsRoundTrip) {
  form_test::Rand r(53);
  for (int i = 0; i < 100; ++i) {
    // Braces evaluate left to right, so the draws for width, height and bytes keep a fixed order.
    form_test::expect_round_trip(ImageValueRecord{r.u32(), r.u32(), r.text()});
  }
}

}  // namespace
}  // namespace sketvane::doc
