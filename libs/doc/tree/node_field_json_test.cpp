/*
 * Pins the JSON names of layer fields and the [name, value] pair built from them. The first test
 * takes every name by index through value_text and file_text and back through read_value. The
 * second builds its expected text with value_text, so it relies on the first for the spelling
 * itself. The last changes the source value after pairing to show that the pair does not follow
 * it.
 */
#include "doc/tree/node_field_json.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/json/reader.hpp"
#include "base/json/writer.hpp"
#include "doc/json_form_test_support.hpp"

namespace sketvane::doc {
namespace {

using namespace sketvane::doc::form_test;

// The names by index, as the compact encoding numbers them.
TEST(NodeFieldJson, NamesByIndex) {
  const std::vector<std::string_view> names = {
      "parent",       "position",    "name",         "kind",         "visible",        "locked",
      "opacity",      "blend",       "transform",    "width",        "height",         "fills",
      "strokes",      "stroke",      "effects",      "corners",      "constraints",    "layout",
      "childLayout",  "clip",        "isMask",       "maskType",     "grids",          "guides",
      "exports",      "interactions", "overflow",    "scrollPosition", "styles",       "bound",
      "varModes",     "boolOp",      "constrainProportions", "source", "exposed",      "devStatus",
      "devChanged",   "devNote",     "overrides",    "propRefs",     "pluginData",     "annotations",
      "codeLinks",    "devResources"};
  // Stops the test on a mismatch, since the loop below casts each index to a NodeField.
  ASSERT_EQ(names.size(), kNodeFieldCount);
  for (std::size_t i = 0; i < names.size(); ++i) {
    const auto field = static_cast<NodeField>(i);
    const std::string quoted = "\"" + std::string(names[i]) + "\"";
    EXPECT_EQ(value_text(field), quoted) << i;
    EXPECT_EQ(file_text(field), quoted) << i;
    EXPECT_EQ(read_value<NodeField>(quoted), field) << i;
  }
  // The loop starts from indexes, so it would still pass if two enumerators swapped places while
  // the names stayed put; these three checks tie enumerators to their numbers.
  EXPECT_EQ(static_cast<int>(NodeField::ChildLayout), 18);
  EXPECT_EQ(static_cast<int>(NodeField::ScrollPosition), 27);
  EXPECT_EQ(static_cast<int>(NodeField::DevStatus), 35);
  std::string list;
  for (std::string_view n : names) list += (list.empty() ? "`" : ", `") + std::string(n) + "`";
  // Only the exact spelling is read: the snake-case form is refused, and the message lists the
  // names in index order.
  EXPECT_EQ(error_of(read_value<NodeField>(R"("child_layout")")),
            "unknown variant `child_layout`, expected one of " + list);
}

// Each entry of a change's property list is [name, value], the value copied
// as it is held, null and nested containers included.
TEST(NodeFieldJson, PropertyPairs) {
  const std::vector<std::pair<NodeField, std::string_view>> cases = {
      {NodeField::Name, R"("Card")"},
      {NodeField::Opacity, "0.5"},
      {NodeField::Width, "10"},
      {NodeField::Parent, "null"},
      {NodeField::ChildLayout, R"({"sizing_h":"fill","absolute":false})"},
      {NodeField::Fills, R"([{"type":"solid","color":{"r":1,"g":0,"b":0,"a":1}}])"},
      {NodeField::DevResources, "[]"},
  };
  for (const auto& [field, text] : cases) {
    auto value = base::json::parse(text);
    ASSERT_TRUE(value.has_value()) << text;
    const base::json::Value pair = prop_value_pair_to_value(field, *value);
    // Both sides print the same parsed value, so the check does not depend on how a number such as
    // 0.5 is formatted.
    EXPECT_EQ(base::json::to_string(pair), "[" + value_text(field) + "," + base::json::to_string(*value) + "]");
  }
}

TEST(NodeFieldJson, PairHoldsItsOwnCopy) {
  base::json::Value value(base::json::Object{{"a", base::json::Value(1)}});
  const base::json::Value pair = prop_value_pair_to_value(NodeField::Bound, value);
  // If the pair shared storage with its source, "b" would show up in it too.
  value.mut_object().insert("b", base::json::Value(2));
  EXPECT_EQ(base::json::to_string(pair), R"(["bound",{"a":1}])");
}

}  // namespace
}  // namespace sketvane::doc
