/*
 * Pins the JSON form of layer kinds in both directions: written text is compared whole or by its
 * telling fragments, and input is read through the helpers read_value, read_text and read_content.
 * The tests go from a round trip of every kind, through key order, defaults and skipped keys, to
 * the exact wording of refusals. Where the readers must agree, a test loops over all three. Where
 * a case belongs to one route, such as a numeric tag in buffered content, it names that reader
 * alone.
 */
#include "doc/tree/node_kind_json.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "doc/json_form_test_support.hpp"

namespace sketvane::doc {
namespace {

using namespace sketvane::doc::form_test;

// Tail of the message for an unknown tag, matched to the letter. Its order follows the kinds'
// positions: `section` is listed fourth, and position 3 reads as a section in RefusedKinds.
constexpr std::string_view kKinds =
    "one of `page`, `frame`, `group`, `section`, `rectangle`, `ellipse`, `polygon`, `star`, `line`, `vector`, "
    "`text`, `booleanOp`, `component`, `componentSet`, `instance`, `slice`";

NodeKind kind_of(NodeType type) { return NodeKind::of_type(type); }

// Every kind with its default data reads back from its file text and its
// history value, through every reader, and is tagged by its stored name.
TEST(NodeKindJson, EveryKindRoundTrips) {
  // Casting the counter relies on the NodeType values running from 0 without gaps; a kind added
  // below kNodeTypeCount is then covered without a change here.
  for (int t = 0; t < kNodeTypeCount; ++t) {
    const auto type = static_cast<NodeType>(t);
    NodeKind kind = kind_of(type);
    // Reading a vector requires `network`, so this kind is given an empty network explicitly
    // instead of leaning on what of_type leaves there.
    if (auto* v = std::get_if<NodeKind::Vector>(&kind.value)) v->network = VectorNetwork{};
    const std::string text = file_text(kind);
    SCOPED_TRACE(text);
    // With a start position of 0, rfind can match only at the very beginning, so the tag must be
    // the first key. The closing quote keeps `component` from matching the start of
    // `componentSet`.
    EXPECT_EQ(text.rfind(R"({"type":")" + std::string(node_type_name(type)) + "\"", 0), 0u);
    EXPECT_EQ(read_value<NodeKind>(text), kind);
    EXPECT_EQ(read_text<NodeKind>(text), kind);
    EXPECT_EQ(read_content<NodeKind>(text), kind);
    // The history value's text is only read back, not compared with the file text, so the two may
    // be spelled differently.
    EXPECT_EQ(read_value<NodeKind>(value_text(kind)), kind);
  }
}

TEST(NodeKindJson, KeysOfAKind) {
  NodeKind::Star star;
  star.count = 5;
  star.inner_ratio = 0.5;
  // Comparing the whole text fixes the key order and the lack of spaces as well as the values.
  EXPECT_EQ(file_text(NodeKind{star}), R"({"type":"star","count":5,"inner_ratio":0.5})");
  EXPECT_EQ(file_text(NodeKind{NodeKind::Frame{}}), R"({"type":"frame"})");
  NodeKind::Instance instance;
  instance.component = 12;
  EXPECT_EQ(file_text(NodeKind{instance}), R"({"type":"instance","component":12,"props":{}})");
  // A page writes all four keys even at their defaults.
  const std::string page = file_text(kind_of(NodeType::Page));
  // The prototype fragment stops at its brace, leaving the contents free, while flows and guides
  // must be empty arrays.
  for (std::string_view key : {R"("background":)", R"("flows":[])", R"("prototype":{)", R"("guides":[])"}) {
    EXPECT_NE(page.find(key), std::string::npos) << key;
  }

  struct Case {
    std::string_view input;
    NodeKind expected;
  };
  NodeKind::Ellipse ellipse;
  // Left at its defaults, yet expected from an input with `count` 0, so the case holds only while
  // the record's count starts at 0.
  NodeKind::Polygon polygon;
  NodeKind::Section hidden;
  hidden.contents_hidden = true;
  NodeKind::Instance with_props;
  with_props.component = 12;
  auto nested = base::json::parse(R"({"x":[1,null]})");
  // Stops the test here on a failed parse, since the result is dereferenced below.
  ASSERT_TRUE(nested.has_value());
  with_props.props.emplace("a", *nested);
  with_props.props.emplace("b", base::json::Value());
  // The array form puts the kind's name first and its keys' values after it in written order, so
  // `["star",5,0.5]` gives count 5 and inner_ratio 0.5. In an object the tag may follow other
  // keys, and `sweep` on a star or `background` on a frame is skipped.
  const std::vector<Case> cases = {
      {R"({"type":"page"})", kind_of(NodeType::Page)},
      {R"({"type":"ellipse"})", NodeKind{ellipse}},
      {R"(["ellipse"])", NodeKind{ellipse}},
      {R"({"type":"polygon","count":0})", NodeKind{polygon}},
      {R"({"count":5,"type":"star","inner_ratio":0.5,"sweep":1})", NodeKind{star}},
      {R"(["star",5,0.5])", NodeKind{star}},
      {R"({"type":"frame","background":[1,0,0]})", NodeKind{NodeKind::Frame{}}},
      {R"(["frame"])", NodeKind{NodeKind::Frame{}}},
      {R"({"type":"section","contents_hidden":true})", NodeKind{hidden}},
      {R"({"type":"section"})", NodeKind{NodeKind::Section{}}},
      {R"({"type":"instance","component":12,"props":{"a":{"x":[1,null]},"b":null}})", NodeKind{with_props}},
  };
  for (const Case& c : cases) {
    for (auto read : {read_value<NodeKind>, read_text<NodeKind>, read_content<NodeKind>}) {
      EXPECT_EQ(read(c.input), c.expected) << c.input;
    }
  }
  // In text a property value given twice keeps the later one.
  const auto twice = read_text<NodeKind>(R"({"type":"instance","component":1,"props":{"a":1,"a":2}})");
  ASSERT_TRUE(twice.has_value()) << twice.error();
  // Props are a map, so the later entry replaces the earlier; a repeated key of the kind itself is
  // refused instead, as RefusedKinds shows for `count`.
  EXPECT_EQ(base::json::to_string(std::get<NodeKind::Instance>(twice->value).props.at("a")), "2");
}

// A page kind held on its own carries its guides under "guides", in every
// form; a component's property names come back sorted, a repeated one
// keeping its later definition.
TEST(NodeKindJson, PageGuidesAndComponentProps) {
  NodeKind::Page page;
  page.guides = {Guide{true, 10.5}, Guide{false, -3}};
  page.flows = {Flow{"Start", 4, ""}};
  const NodeKind kind{page};
  const std::string text = file_text(kind);
  EXPECT_NE(text.find(R"("guides":[{)"), std::string::npos) << text;
  // The first and last positions agree when the key occurs once, but also when it is absent, which
  // the check before this one rules out.
  EXPECT_EQ(text.find(R"("guides":)"), text.rfind(R"("guides":)")) << text;
  for (auto read : {read_value<NodeKind>, read_text<NodeKind>, read_content<NodeKind>}) {
    EXPECT_EQ(read(text), kind) << text;
  }
  EXPECT_EQ(read_value<NodeKind>(value_text(kind)), kind);

  const auto props = read_text<NodeKind>(
      R"({"type":"component","props":{"b":{"type":"slot"},"a":{"type":"boolean","default":true},)"
      R"("b":{"type":"text","default":"x"}}})");
  ASSERT_TRUE(props.has_value()) << props.error();
  // The later `b` replaces the slot definition entirely, and `description` is written although the
  // input left it out.
  EXPECT_EQ(file_text(*props), R"({"type":"component","description":"","props":{"a":{"type":"boolean","default":true},)"
                               R"("b":{"type":"text","default":"x"}}})");

  // A boolean operation's name, also as a one-key object.
  NodeKind::BooleanOp subtract;
  subtract.op = BoolOp::Subtract;
  for (auto read : {read_value<NodeKind>, read_text<NodeKind>, read_content<NodeKind>}) {
    EXPECT_EQ(read(R"({"type":"booleanOp","op":"subtract"})"), NodeKind{subtract});
    EXPECT_EQ(read(R"({"type":"booleanOp","op":{"subtract":null}})"), NodeKind{subtract});
    EXPECT_EQ(error_of(read(R"({"type":"booleanOp","op":"Subtract"})")),
              "unknown variant `Subtract`, expected one of `union`, `subtract`, `intersect`, `exclude`");
  }
  // Both spellings read to the same value, but writing gives the plain name.
  EXPECT_EQ(file_text(NodeKind{subtract}), R"({"type":"booleanOp","op":"subtract"})");
}

TEST(NodeKindJson, RefusedKinds) {
  struct Case {
    std::string_view input;
    std::string error;
  };
  // With several keys missing, the first in key order is named, hence `count` for a bare star. A
  // count of 5.0 is refused although it is whole, and 4294967296 is one more than a u32 holds.
  // Array lengths leave out the tag, so `["star",5]` has length 1.
  const std::vector<Case> cases = {
      {R"({"type":"polygon"})", "missing field `count`"},
      {R"({"type":"star","count":5})", "missing field `inner_ratio`"},
      {R"({"type":"star"})", "missing field `count`"},
      {R"({"type":"polygon","count":5.0})", "invalid type: floating point `5.0`, expected u32"},
      {R"({"type":"polygon","count":-1})", "invalid value: integer `-1`, expected u32"},
      {R"({"type":"polygon","count":4294967296})", "invalid value: integer `4294967296`, expected u32"},
      {R"({"type":"section","contents_hidden":null})", "invalid type: null, expected a boolean"},
      {R"({"type":"vector"})", "missing field `network`"},
      {R"({"type":"booleanOp"})", "missing field `op`"},
      {R"({"type":"booleanOp","op":"difference"})",
       "unknown variant `difference`, expected one of `union`, `subtract`, `intersect`, `exclude`"},
      {R"({"type":"instance"})", "missing field `component`"},
      {R"({"type":"component","props":{"a":{"type":"boolean"}}})", "missing field `default`"},
      {R"({"type":"component","props":[]})", "invalid type: sequence, expected a map"},
      {R"({"type":"Page"})", "unknown variant `Page`, expected " + std::string(kKinds)},
      {R"({"type":"4"})", "unknown variant `4`, expected " + std::string(kKinds)},
      {R"({"type":4})", "invalid type: integer `4`, expected variant identifier"},
      {R"({"count":5})", "missing field `type`"},
      {R"([])", "missing field `type`"},
      {R"(["star",5])", "invalid length 1, expected struct variant NodeKind::Star with 2 elements"},
      {R"(["polygon"])", "invalid length 0, expected struct variant NodeKind::Polygon with 1 element"},
      {R"("frame")", "invalid type: string \"frame\", expected internally tagged enum NodeKind"},
      {R"(null)", "invalid type: null, expected internally tagged enum NodeKind"},
  };
  for (const Case& c : cases) EXPECT_EQ(error_of(read_value<NodeKind>(c.input)), c.error) << c.input;
  // Inside buffered content (a node's own object) a position names the kind.
  EXPECT_EQ(read_content<NodeKind>(R"({"type":3})"), NodeKind{NodeKind::Section{}});
  // The same input is refused by read_value in the table above, where the tag must be a name.
  EXPECT_EQ(read_content<NodeKind>(R"({"type":4})"), kind_of(NodeType::Rectangle));
  // The last valid position is 15, so 16 is the first one out of range.
  EXPECT_EQ(error_of(read_content<NodeKind>(R"({"type":16})")),
            "invalid value: integer `16`, expected variant index 0 <= i < 16");
  EXPECT_EQ(error_of(read_text<NodeKind>(R"({"type":"star","count":5,"count":6,"inner_ratio":1})")),
            "duplicate field `count`");
  // Repeating the tag is refused even when both values are the same.
  EXPECT_EQ(error_of(read_text<NodeKind>(R"({"type":"star","type":"star"})")), "duplicate field `type`");
  EXPECT_EQ(error_of(read_value<NodeKind>(R"(["frame",1])")), "invalid length 1, expected 0 elements in sequence");
  // Too many values are refused although too few are not: `["ellipse"]` alone reads as the
  // defaults.
  EXPECT_EQ(error_of(read_value<NodeKind>(R"(["ellipse",0,1,0.5,2])")),
            "invalid length 4, expected 3 elements in sequence");
}

}  // namespace
}  // namespace sketvane::doc
