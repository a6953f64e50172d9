/*
 * Builds small .fig messages in memory, runs the variable mappers on them and compares the
 * resulting JSON as exact text. The helpers give each kind of record its own first id number, 1
 * for collections, 2 for modes and 3 for variables, so an id in an expected text tells what it
 * names. Whole-table tests go through a context filled from a vector of nodes, while the value and
 * binding tests call their mapper directly.
 */
#include "format/fig/map/fig_variables.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "format/fig/map/fig_map_test_support.hpp"

namespace sketvane::format {
namespace {

using namespace testing;
namespace json = base::json;

// The record has no name, so the expected texts show the default "Collection".
FigValue collection(std::uint64_t local, std::string position, FigArray modes) {
  return obj().add("guid", id_of(1, local)).add("type", en("VARIABLE_SET"))
      .add("parentIndex", obj().add("position", str(std::move(position))))
      .add("variableSetModes", arr(std::move(modes)));
}

// Without a position the field is left out altogether, which must sort like an empty text.
FigValue mode(std::uint64_t local, std::string name, std::optional<std::string> position) {
  FigValue m = obj().add("id", id_of(2, local)).add("name", str(std::move(name)));
  if (position) m.add("sortPosition", str(*position));
  return m;
}

// Only the second number of the mode id is given; no collection needs to have that mode.
FigValue entry(std::uint64_t mode_local, FigValue data) {
  return obj().add("modeID", id_of(2, mode_local)).add("variableData", std::move(data));
}

// The declared type and the field inside the value are chosen separately, so that a test can make
// them disagree.
FigValue literal(std::string_view type, FigValue value) { return obj().add("value", std::move(value)).add("dataType", en(type)); }

// The set number is the second half of a collection id. No sort position is written, so a test
// that needs one adds it afterwards.
FigValue variable(std::uint64_t local, std::uint64_t set, std::string_view type, FigArray entries) {
  return obj().add("guid", id_of(3, local)).add("type", en("VARIABLE")).add("variableSetID", nested_id(1, set))
      .add("variableResolvedType", en(type)).add("variableDataValues", obj().add("entries", arr(std::move(entries))));
}

// The context holds pointers to the elements of the vector, which therefore must not change size
// before the mapping is done. Each node needs a readable guid, since it is dereferenced unchecked.
// A null JSON value stands for no result.
json::Value meta_of(std::vector<FigValue>& nodes) {
  FigContext context;
  for (const FigValue& n : nodes) context.nodes[*guid_from_fields(*first_entry(n, "guid"))] = &n;
  auto meta = map_fig_variables(context);
  return meta ? *meta : json::Value();
}

TEST(FigVariables, CollectionsModesAndOrder) {
  // Variable 3:1 holds the entry cases. Mode 2:1 is given 2 and then 3, and the later value stays.
  // Mode 2:2 is declared FLOAT but holds an empty color, which comes out as black with alpha 1.
  // The infinite number for 2:3 and the entry without a mode id are dropped.
  std::vector<FigValue> nodes{
      // Modes B ("b"), A ("a"), C (none) come out C, A, B; one without an id is left out.
      collection(9, "p", {mode(1, "B", "b"), mode(2, "A", "a"), mode(3, "C", std::nullopt), obj().add("name", str("X"))}),
      // Same position: ordered by id text as bytes, so 1:10 before 1:9.
      collection(10, "p", {}),
      collection(11, "a", {}).add("isSoftDeleted", yes()),
      variable(1, 9, "FLOAT", {entry(1, literal("FLOAT", obj().add("floatValue", num(2)))),
                               entry(1, literal("FLOAT", obj().add("floatValue", num(3)))),
                               entry(2, literal("FLOAT", obj().add("colorValue", obj()))),
                               entry(3, literal("FLOAT", obj().add("floatValue", num(std::numeric_limits<double>::infinity())))),
                               obj().add("variableData", literal("FLOAT", obj().add("floatValue", num(1))))}),
      variable(2, 11, "FLOAT", {}),  // its collection is soft-deleted
      variable(3, 9, "COLOUR", {}),  // not a type we hold
      variable(4, 10, "BOOLEAN", {}).add("variableScopes", arr({en("ALL_FILLS"), en("STROKE"), num(1)})),
  };
  // Index 3 is variable 3:1. With position "z" it follows 3:4, which has none, so the order list
  // runs against the id order of the "variables" object.
  nodes[3].add("sortPosition", str("z"));
  EXPECT_EQ(json_text(meta_of(nodes)),
            R"({"collectionOrder":["1:10","1:9"],"variableCollections":{)"
            R"("1:10":{"defaultModeId":null,"id":"1:10","modes":[],"name":"Collection"},)"
            R"("1:9":{"defaultModeId":"2:3","id":"1:9","modes":[{"modeId":"2:3","name":"C"},{"modeId":"2:2","name":"A"},)"
            R"({"modeId":"2:1","name":"B"}],"name":"Collection"}},"variableOrder":["3:4","3:1"],"variables":{)"
            R"("3:1":{"description":"","id":"3:1","name":"Variable","resolvedType":"FLOAT","valuesByMode":{"2:1":3.0,)"
            R"("2:2":{"a":1.0,"b":0.0,"g":0.0,"r":0.0}},"variableCollectionId":"1:9"},)"
            R"("3:4":{"description":"","id":"3:4","name":"Variable","resolvedType":"BOOLEAN","scopes":["ALL_FILLS","STROKE_COLOR"],)"
            R"("valuesByMode":{},"variableCollectionId":"1:10"}}})");

  // A variable alone, without any collection, gives no table.
  std::vector<FigValue> only_variables{variable(1, 9, "FLOAT", {})};
  EXPECT_TRUE(meta_of(only_variables).is_null());
}

TEST(FigVariables, AliasesFallBackToLiterals) {
  // An id with both halves at the largest 32-bit value does not count as readable, so the text
  // beside the alias is used.
  FigValue null_alias = obj().add("value", obj().add("alias", nested_id(4294967295u, 4294967295u)).add("textValue", str("lit")))
                            .add("dataType", en("ALIAS"));
  // The second entry is for mode 2:2, which the collection does not list, and its value is
  // expected all the same.
  std::vector<FigValue> nodes{collection(9, "a", {mode(1, "M", "a")}),
                              variable(1, 9, "STRING", {entry(1, null_alias), entry(2, alias_data(3, 7))})};
  json::Value meta = meta_of(nodes);
  EXPECT_EQ(json_text(*meta.find("variables")->find("3:1")->find("valuesByMode")),
            R"({"2:1":"lit","2:2":{"id":"3:7","type":"VARIABLE_ALIAS"}})");
}

// Wraps the arguments in one expression level, so nesting calls of this builds deeper values.
FigValue expression(std::string_view function, FigArray arguments) {
  return literal("EXPRESSION", obj().add("expressionValue", obj().add("expressionFunction", en(function))
                                                           .add("expressionArguments", arr(std::move(arguments)))));
}

TEST(FigVariableData, LiteralsAliasesAndExpressions) {
  struct Case {
    FigValue data;
    // The expected JSON text, or "-" when no value should come back.
    std::string want;
  };
  // The refused cases each break one link: a field of another type, a number that is not finite,
  // an unreadable alias id, a number where a bool belongs, a type without a branch, or no value at
  // all. The integer 2 must be written as 2.0.
  const Case cases[] = {
      {literal("FLOAT", obj().add("floatValue", FigValue::integer(2))), R"({"type":"FLOAT","value":2.0})"},
      {literal("FLOAT", obj().add("floatValue", FigValue::integer(2))).add("resolvedDataType", en("FLOAT")),
       R"({"resolvedType":"FLOAT","type":"FLOAT","value":2.0})"},
      {literal("FLOAT", obj().add("textValue", str("2"))), "-"},
      {literal("FLOAT", obj().add("floatValue", num(std::numeric_limits<double>::quiet_NaN()))), "-"},
      {alias_data(1, 2), R"({"type":"ALIAS","value":{"id":"1:2","type":"VARIABLE_ALIAS"}})"},
      {alias_data(4294967295u, 4294967295u), "-"},
      {literal("BOOLEAN", obj().add("boolValue", num(1))), "-"},
      {literal("STRING", obj().add("textValue", str("hi"))), R"({"type":"STRING","value":"hi"})"},
      {literal("COLOR", obj().add("colorValue", obj().add("b", num(1)))),
       R"({"type":"COLOR","value":{"a":1.0,"b":1.0,"g":0.0,"r":0.0}})"},
      {literal("PROP_REF", obj()), "-"},
      {obj().add("dataType", en("FLOAT")), "-"},
      {expression("MULTIPLY", {literal("FLOAT", obj().add("floatValue", num(2))), alias_data(1, 2)}),
       R"({"type":"EXPRESSION","value":{"expressionArguments":[{"type":"FLOAT","value":2.0},)"
       R"({"type":"ALIAS","value":{"id":"1:2","type":"VARIABLE_ALIAS"}}],"expressionFunction":"MULTIPLICATION"}})"},
      {literal("EXPRESSION", obj().add("expressionValue", obj().add("expressionFunction", en("DIVIDE")))),
       R"({"type":"EXPRESSION","value":{"expressionArguments":[],"expressionFunction":"DIVISION"}})"},
      // One unreadable argument discards the whole value.
      {expression("ADDITION", {literal("FLOAT", obj().add("floatValue", num(1))), literal("FLOAT", obj())}), "-"},
  };
  for (const Case& c : cases) {
    auto got = map_fig_variable_data(c.data, 0);
    EXPECT_EQ(got ? json_text(*got) : "-", c.want);
  }
}

TEST(FigVariableData, ExpressionsNestAtMost32Levels) {
  // Puts a literal inside the given number of expressions. With 32 the innermost expression is at
  // depth 31 and the literal at 32, which passes because literals are not checked. With 33 an
  // expression lands at depth 32 and the whole value is refused.
  const auto nested = [](int levels) {
    FigValue v = literal("FLOAT", obj().add("floatValue", num(1)));
    for (int i = 0; i < levels; ++i) v = expression("NEGATE", {v});
    return v;
  };
  EXPECT_TRUE(map_fig_variable_data(nested(32), 0).has_value());
  EXPECT_FALSE(map_fig_variable_data(nested(33), 0).has_value());
}

FigValue binding(std::string_view field, FigValue data) {
  return obj().add("variableData", std::move(data)).add("variableField", en(field));
}

// The context comes from the caller, so warnings add up over several calls while each call starts
// with an empty layer.
json::Object bound(FigContext& context, std::vector<const FigValue*> stack) {
  json::Object layer;
  map_fig_bound_variables(context, layer, stack);
  return layer;
}

TEST(FigBoundVariables, BindingsReachTheirPlaces) {
  // OPACITY is bound to a literal and must vanish without a warning. The last entry has a good
  // alias but no field name, so it ends up among the warnings.
  FigValue node = obj().add(
      "variableConsumptionMap",
      obj().add("entries", arr({binding("WIDTH", alias_data(1, 1)), binding("HEIGHT", alias_data(1, 2)),
                                binding("CORNER_RADIUS", alias_data(1, 3)),
                                binding("RECTANGLE_TOP_LEFT_CORNER_RADIUS", alias_data(1, 4)),
                                binding("FONT_SIZE", alias_data(1, 5)), binding("BORDER_FUTURE_WEIGHT", alias_data(1, 6)),
                                binding("OPACITY", literal("FLOAT", obj().add("floatValue", num(1)))),
                                binding("MISSING", alias_data(1, 7)), binding("OVERRIDDEN_SYMBOL_ID", alias_data(1, 8)),
                                obj().add("variableData", alias_data(1, 9))})));
  node.add("variableModeBySetMap",
           obj().add("entries", arr({obj().add("variableSetID", nested_id(5, 1)).add("variableModeID", id_of(6, 1)),
                                     obj().add("variableSetID", nested_id(5, 1)).add("variableModeID", id_of(6, 2)),
                                     obj().add("variableSetID", nested_id(5, 3))})));
  FigContext context;
  json::Object layer = bound(context, {&node});
  // The JSON text of an alias to the variable with this second id number.
  const auto a = [](int local) { return R"({"id":"1:)" + std::to_string(local) + R"(","type":"VARIABLE_ALIAS"})"; };
  // The top left corner shows 1:4 because its own binding follows the one for all corners. The
  // unknown border name has gone to the left side.
  EXPECT_EQ(key_text(layer, "boundVariables"),
            R"({"bottomLeftRadius":)" + a(3) + R"(,"bottomRightRadius":)" + a(3) + R"(,"size":{"x":)" + a(1) +
                R"(,"y":)" + a(2) + R"(},"strokeLeftWeight":)" + a(6) + R"(,"topLeftRadius":)" + a(4) +
                R"(,"topRightRadius":)" + a(3) + "}");
  EXPECT_EQ(key_text(layer, "style"), R"({"boundVariables":{"fontSize":)" + a(5) + "}}");
  // Set 5:1 is listed twice and keeps its second mode, and set 5:3 has no mode and is left out.
  EXPECT_EQ(key_text(layer, "explicitVariableModes"), R"({"5:1":"6:2"})");
  // One warning per property name, however many layers bind it.
  bound(context, {&node});
  // The third text has two spaces in a row, where the empty name stands.
  EXPECT_EQ(context.warnings,
            (std::vector<std::string>{"variables bound to missing are not imported from .fig files yet",
                                      "variables bound to overridden symbol id are not imported from .fig files yet",
                                      "variables bound to  are not imported from .fig files yet"}));
}

// The last element of the stack is the innermost. One without the map lets the outer binding
// through, while one whose map has no entries hides it, so the layer stays empty.
TEST(FigBoundVariables, TheInnermostHolderDecides) {
  FigValue outer = obj().add("variableConsumptionMap", obj().add("entries", arr({binding("VISIBLE", alias_data(1, 1))})));
  FigValue inner_plain = obj();
  FigValue inner_empty = obj().add("variableConsumptionMap", obj().add("other", num(1)));
  FigContext context;
  EXPECT_EQ(key_text(bound(context, {&outer, &inner_plain}), "boundVariables"),
            R"({"visible":{"id":"1:1","type":"VARIABLE_ALIAS"}})");
  EXPECT_TRUE(bound(context, {&outer, &inner_empty}).empty());
  EXPECT_TRUE(bound(context, {&inner_plain}).empty());
}

}  // namespace
}  // namespace sketvane::format
