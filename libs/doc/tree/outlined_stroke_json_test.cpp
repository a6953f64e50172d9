/*
 * Checks the JSON form of Original through writing and reading. One sample record is written and
 * read back by three readers, then rebuilt by hand as an array and as an object with extra keys. A
 * table of malformed inputs pins the exact error texts.
 */
#include "doc/tree/outlined_stroke_json.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "doc/json_form_test_support.hpp"

namespace sketvane::doc {
namespace {

using namespace sketvane::doc::form_test;

// The strokes stay empty, which is why the hand-built inputs below can write [] in their place.
Original sample() {
  Original o;
  NodeKind::Star star;
  star.count = 5;
  star.inner_ratio = 0.4;
  o.kind = NodeKind{star};
  o.fills = {Paint{}};
  o.stroke.weight = 3;
  o.stroke.align = StrokeAlign::Outside;
  return o;
}

TEST(OriginalJson, RoundTrip) {
  const Original o = sample();
  const std::string text = file_text(o);
  // Searching backwards from position 0 can only match at the start, so this is a prefix test; the
  // rest of the paint's form is left open.
  EXPECT_EQ(text.rfind(R"({"kind":{"type":"star","count":5,"inner_ratio":0.4},"fills":[{"type":"solid",)", 0), 0u)
      << text;
  for (auto read : {read_value<Original>, read_text<Original>, read_content<Original>}) {
    EXPECT_EQ(read(text), o) << text;
  }
  EXPECT_EQ(read_value<Original>(value_text(o)), o);
}

TEST(OriginalJson, ArrayFormAndSkippedKeys) {
  const Original o = sample();
  const std::string kind = file_text(o.kind);
  const std::string fills = file_text(o.fills);
  const std::string stroke = file_text(o.stroke);
  // Without keys, position alone decides the member, so the pieces must follow the order kind,
  // fills, strokes, stroke.
  EXPECT_EQ(read_value<Original>("[" + kind + "," + fills + ",[]," + stroke + "]"), o);
  EXPECT_EQ(read_value<Original>(R"({"extra":1,"kind":)" + kind + R"(,"fills":)" + fills + R"(,"strokes":[],"stroke":)" +
                                 stroke + R"(,"outlined":true})"),
            o);
}

TEST(OriginalJson, RefusedRecords) {
  const std::string kind = R"({"type":"rectangle"})";
  const std::string stroke = file_text(StrokeProps{});
  struct Case {
    std::string input;
    std::string error;
  };
  // The rows cover missing keys, arrays one short and one long, an unknown kind, wrong value
  // types, and a string in place of the record. In the first three rows only one required key is
  // absent, except the second, which lacks both kind and stroke and reports kind.
  const std::vector<Case> cases = {
      {R"({"kind":)" + kind + R"(,"fills":[],"strokes":[]})", "missing field `stroke`"},
      {R"({"fills":[],"strokes":[]})", "missing field `kind`"},
      {R"({"kind":)" + kind + R"(,"strokes":[],"stroke":)" + stroke + "}", "missing field `fills`"},
      {"[" + kind + ",[],[]]", "invalid length 3, expected struct Original with 4 elements"},
      {"[" + kind + ",[],[]," + stroke + ",1]", "invalid length 5, expected fewer elements in array"},
      {R"({"kind":{"type":"oval"},"fills":[],"strokes":[],"stroke":)" + stroke + "}",
       "unknown variant `oval`, expected one of `page`, `frame`, `group`, `section`, `rectangle`, `ellipse`, "
       "`polygon`, `star`, `line`, `vector`, `text`, `booleanOp`, `component`, `componentSet`, `instance`, "
       "`slice`"},
      {R"({"kind":)" + kind + R"(,"fills":{},"strokes":[],"stroke":)" + stroke + "}",
       "invalid type: map, expected a sequence"},
      {R"({"kind":)" + kind + R"(,"fills":[],"strokes":[],"stroke":3})",
       "invalid type: integer `3`, expected struct StrokeProps"},
      {"\"outline\"", "invalid type: string \"outline\", expected struct Original"},
  };
  for (const Case& c : cases) EXPECT_EQ(error_of(read_value<Original>(c.input)), c.error) << c.input;
  // The repeated key carries the same value both times and is still refused, here through
  // read_text instead of read_value.
  EXPECT_EQ(error_of(read_text<Original>(R"({"kind":)" + kind + R"(,"kind":)" + kind +
                                         R"(,"fills":[],"strokes":[],"stroke":)" + stroke + "}")),
            "duplicate field `kind`");
}

}  // namespace
}  // namespace sketvane::doc
