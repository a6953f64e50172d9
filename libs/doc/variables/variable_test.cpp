/*
 * Tests how variables are looked up, resolved through modes and aliases, copied, compared and
 * shown as text. Small builders make values and variables, and one shared fixture feeds both the
 * copy test and the resolution test, so a change to it affects both. Most tests run a table of
 * cases and label failures with the case's key or expected text. Resolution takes a key and a
 * selection from collection id to mode id, and gives a value or nothing.
 */
#include "doc/variables/variable.hpp"

#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace sketvane::doc {
namespace {

// Each builder names its alternative explicitly, which keeps str and alias apart although both
// hold a std::string.
VariableValue num(double v) { return {VariableValue::Number{v}}; }
VariableValue str(std::string v) { return {VariableValue::String{std::move(v)}}; }
VariableValue alias(std::string id) { return {VariableValue::Alias{std::move(id)}}; }

Variable variable(std::string id, std::string name, std::string collection, VariableValues values) {
  Variable v;
  v.id = std::move(id);
  v.name = std::move(name);
  v.collection = std::move(collection);
  // The type is Number whatever the values hold. The alias chain test still gets a string back
  // from such a variable, so resolving must not filter by this field.
  v.resolved_type = VariableType::Number;
  v.values = std::move(values);
  return v;
}

// Theme (C:1) with modes light (C:1/mode1) and dark (C:1/mode2); Empty (C:2)
// without modes.
Variables fixture() {
  Variables vars;
  vars.collections = {
      {"C:1", "Theme", {{"C:1/mode1", "light"}, {"C:1/mode2", "dark"}}, std::nullopt},
      {"C:2", "Empty", {}, std::nullopt},
      {"C:3", "Sizes", {{"C:3/mode9", "base"}}, std::nullopt},
  };
  // The copy test cuts this list to its first three entries and expects the ids V:1, V:2 and V:3,
  // so those must stay in front. New cases belong further down.
  vars.variables = {
      variable("V:1", "gap", "C:1", {{"C:1/mode1", num(8)}, {"C:1/mode2", num(16)}}),
      // Only a dark value: light falls back to the smallest mode id present.
      variable("V:2", "dark only", "C:1", {{"C:1/mode2", num(2)}, {"C:1/mode3", num(3)}}),
      variable("V:3", "by name", "Theme", {{"C:1/mode1", num(30)}}),
      variable("V:4", "orphan", "C:404", {{"C:1/mode1", num(4)}}),
      variable("V:5", "modeless", "C:2", {{"x", num(5)}}),
      variable("V:6", "no values", "C:1", {}),
      variable("V:7", "to gap", "C:1", {{"C:1/mode1", alias("gap")}, {"C:1/mode2", alias("V:1")}}),
      variable("V:8", "self", "C:1", {{"C:1/mode1", alias("V:8")}}),
      variable("V:9", "ping", "C:1", {{"C:1/mode1", alias("V:10")}}),
      variable("V:10", "pong", "C:1", {{"C:1/mode1", alias("V:9")}}),
      // Its alias resolves in its own collection under the same selection.
      variable("V:11", "cross", "C:1", {{"C:1/mode1", alias("size")}}),
      variable("V:12", "size", "C:3", {{"C:3/mode9", num(12)}}),
      variable("V:13", "picked missing", "C:2", {{"m", num(13)}}),
  };
  return vars;
}

TEST(Variables, LookupsTakeTheFirstMatch) {
  Variables vars;
  vars.variables = {variable("V:1", "V:2", "C", {}), variable("V:2", "b", "C", {})};
  vars.collections = {{"C:1", "C:2", {}, std::nullopt}, {"C:2", "x", {}, std::nullopt}};
  // Id and name are compared entry by entry, so the first variable, whose name is "V:2", beats the
  // second, whose id is "V:2". Collections below follow the same rule.
  EXPECT_EQ(variable_by_id(vars, "V:2"), &vars.variables[0]);
  EXPECT_EQ(variable_by_id(vars, "b"), &vars.variables[1]);
  EXPECT_EQ(variable_by_id(vars, "v:2"), nullptr);
  EXPECT_EQ(collection_by_id_or_name(vars.collections, "C:2"), &vars.collections[0]);
  EXPECT_EQ(collection_by_id_or_name(vars.collections, "x"), &vars.collections[1]);
  EXPECT_EQ(collection_by_id_or_name(vars.collections, "X"), nullptr);

  const Collection c{"C", "c", {{"m1", "m2"}, {"m2", "Dark"}, {"m3", "Dark"}}, std::nullopt};
  // Modes differ from variables here: the first mode is named "m2", yet the second is returned
  // because its id matches.
  EXPECT_EQ(mode_by_name(c, "m2"), &c.modes[1]);  // an id wins over an earlier name
  EXPECT_EQ(mode_by_name(c, "Dark"), &c.modes[1]);
  EXPECT_EQ(mode_by_name(c, "dark"), nullptr);
}

// A long list is looked up through the index it keeps: the same first
// match as a scan, keys the index leaves out, and every change seen.
TEST(Variables, LookupsInALongListTakeTheFirstMatchToo) {
  Variables vars;
  for (int i = 0; i < 100; ++i)
    vars.variables.push_back(variable(fmt::format("V:{}", i), fmt::format("n{}", i), "C", {}));
  vars.variables[40].name = "V:70";                  // a name equal to a later id
  vars.variables[50].name = std::string(4001, 'x');  // longer than any expression
  vars.variables[60].name = "";
  // Place 40 has this text as its name and place 70 has it as its id; the earlier place wins, as
  // in a short list.
  EXPECT_EQ(variable_by_id(vars, "V:70"), &vars.variables[40]);
  EXPECT_EQ(variable_by_id(vars, "n99"), &vars.variables[99]);
  EXPECT_EQ(variable_by_id(vars, std::string(4001, 'x')), &vars.variables[50]);
  EXPECT_EQ(variable_by_id(vars, ""), &vars.variables[60]);
  EXPECT_EQ(variable_by_id(vars, "N99"), nullptr);
  // The lookups above have already run, so this write must make the old name unfindable and the
  // new one findable.
  vars.variables[99].name = "renamed";
  EXPECT_EQ(variable_by_id(vars, "n99"), nullptr);
  EXPECT_EQ(variable_by_id(vars, "renamed"), &vars.variables[99]);
  // Erasing the front moves every later variable down one place, so positions remembered from
  // before would be off by one: V:1 is now at place 0.
  vars.variables.erase(vars.variables.begin());
  EXPECT_EQ(variable_by_id(vars, "V:0"), nullptr);
  EXPECT_EQ(variable_by_id(vars, "V:1"), &vars.variables[0]);
}

// A copy shares both lists until it writes one, and then has its own: what
// the writer took places from before the copy was made lands in its own
// list, and the original keeps every variable and collection it had.
TEST(Variables, CopiesShareTheListsUntilOneWrites) {
  struct Case {
    const char* what;
    void (*edit)(Variables&);
    std::vector<std::string> want_ids;
  };
  const Case cases[] = {
      {"erase at a place", [](Variables& v) { v.variables.erase(v.variables.cbegin() + 1); }, {"V:1", "V:3"}},
      {"erase a range", [](Variables& v) { v.variables.erase(v.variables.cbegin(), v.variables.cbegin() + 2); }, {"V:3"}},
      {"insert at a place",
       [](Variables& v) { v.variables.insert(v.variables.cbegin() + 1, variable("V:9", "new", "C:1", {})); },
       {"V:1", "V:9", "V:2", "V:3"}},
      {"push back", [](Variables& v) { v.variables.push_back(variable("V:9", "new", "C:1", {})); },
       {"V:1", "V:2", "V:3", "V:9"}},
      {"write through an index", [](Variables& v) { v.variables[2].id = "V:0"; }, {"V:1", "V:2", "V:0"}},
      {"reserve only", [](Variables& v) { v.variables.reserve(64); }, {"V:1", "V:2", "V:3"}},
  };
  for (const Case& c : cases) {
    Variables original = fixture();
    original.variables.resize(3);
    // A third holder of the list: the checks after the edit use it to show that the original still
    // has equal contents and has not been detached itself.
    const Variables kept = original;
    Variables copy = original;
    EXPECT_TRUE(copy.variables.same_items(original.variables)) << c.what;
    EXPECT_TRUE(copy.collections.same_record(original.collections)) << c.what;
    c.edit(copy);
    std::vector<std::string> ids;
    for (const Variable& v : std::as_const(copy.variables)) ids.push_back(v.id);
    EXPECT_EQ(ids, c.want_ids) << c.what;
    // This holds for the reserve case too: asking for capacity counts as a write and separates the
    // lists, though the ids stay the same.
    EXPECT_FALSE(copy.variables.same_items(original.variables)) << c.what;
    EXPECT_TRUE(copy.collections.same_record(original.collections)) << c.what << ": the other list stays shared";
    EXPECT_EQ(original, kept) << c.what;
    EXPECT_TRUE(original.variables.same_items(kept.variables)) << c.what;
  }
  Variables original = fixture();
  Variables copy = original;
  // Now the other list is written, through mut(), and the variables must stay shared. The two
  // lists separate independently.
  copy.collections.mut()[0].name = "Renamed";
  EXPECT_EQ(original.collections[0].name, "Theme");
  EXPECT_TRUE(copy.variables.same_items(original.variables));
}

TEST(Variables, ModeForCollection) {
  const Collection c{"C", "c", {{"m1", "Light"}, {"m2", "Dark"}}, std::nullopt};
  // Without a usable pick the first mode is taken. That covers an empty selection, a pick for
  // another collection and a pick that gives a mode's name instead of its id.
  EXPECT_EQ(mode_for_collection(c, {}), &c.modes[0]);
  EXPECT_EQ(mode_for_collection(c, {{"C", "m2"}}), &c.modes[1]);
  EXPECT_EQ(mode_for_collection(c, {{"C", "Dark"}}), &c.modes[0]);  // picks are mode ids
  EXPECT_EQ(mode_for_collection(c, {{"other", "m2"}}), &c.modes[0]);
  // With no modes there is nothing to point to, so the result is null even though a pick exists.
  EXPECT_EQ(mode_for_collection(Collection{"C", "c", {}, std::nullopt}, {{"C", "m2"}}), nullptr);
}

TEST(Variables, FindVariableResolvesValuesAndAliases) {
  const Variables vars = fixture();
  const ModeSelection dark = {{"C:1", "C:1/mode2"}};
  struct Case {
    std::string key;
    ModeSelection selection;
    std::optional<VariableValue> want;
  };
  // The picked mode is tried first, then the collection's first mode, then the smallest mode id
  // among the values. For "dark only" without a pick, light is C:1/mode1, which has no value, so
  // C:1/mode2 gives 2. "modeless" gets nothing although it holds a value, because its collection
  // offers no mode to start from.
  const std::vector<Case> cases = {
      {"gap", {}, num(8)},
      {"V:1", dark, num(16)},
      {"V:1", {{"C:1", "C:1/mode7"}}, num(8)},        // a pick without a value: the first mode
      {"dark only", {}, num(2)},                      // no light value: the smallest mode id
      {"dark only", {{"C:1", "C:1/mode3"}}, num(3)},  // a pick the collection lacks but the values hold
      {"by name", {}, num(30)},                       // collection given by name
      {"orphan", {}, std::nullopt},                   // collection missing
      {"modeless", {}, std::nullopt},                 // no modes and no pick
      {"picked missing", {{"C:2", "m"}}, num(13)},    // no modes, but a pick with a value
      {"no values", {}, std::nullopt},
      {"to gap", {}, num(8)},
      {"to gap", dark, num(16)},
      {"self", {}, std::nullopt},
      {"ping", {}, std::nullopt},
      {"cross", {}, num(12)},
      {"nobody", {}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    // The selection applies at every step of an alias. With dark, "to gap" reads its own C:1/mode2
    // value, an alias to V:1, and then V:1's C:1/mode2 value, 16. Aliases that lead back to
    // themselves must end with no value.
    EXPECT_EQ(find_variable(vars, c.key, c.selection), c.want);
  }
}

TEST(Variables, AliasChainsEndAfterThirtyOneLinks) {
  // Builds variables "0", "1" and so on, each an alias to the next number, with a string in the
  // last. chain(31) therefore has 32 variables and 31 links to follow.
  auto chain = [](int aliases) {
    Variables vars;
    vars.collections = {{"C", "c", {{"m", "m"}}, std::nullopt}};
    for (int i = 0; i < aliases; ++i) {
      vars.variables.push_back(
          variable(std::to_string(i), std::to_string(i), "C", {{"m", alias(std::to_string(i + 1))}}));
    }
    vars.variables.push_back(variable(std::to_string(aliases), "end", "C", {{"m", str("end")}}));
    return vars;
  };
  // These two calls pin the limit from both sides: 31 links still reach the string, and one more
  // gives no value.
  EXPECT_EQ(find_variable(chain(31), "0", {}), str("end"));
  EXPECT_EQ(find_variable(chain(32), "0", {}), std::nullopt);
}

TEST(Variables, AllowsScope) {
  struct Case {
    std::optional<std::vector<std::string>> scopes;
    std::string scope;
    bool want;
  };
  // An absent list and an empty one are opposites: the first allows the scope, the second refuses
  // it. ALL_FILLS covers TEXT_FILL but not STROKE_COLOR, and names are matched with their case.
  const std::vector<Case> cases = {
      {std::nullopt, "FRAME_FILL", true},
      {std::vector<std::string>{}, "FRAME_FILL", false},
      {std::vector<std::string>{"ALL_FILLS"}, "TEXT_FILL", true},
      {std::vector<std::string>{"ALL_FILLS"}, "STROKE_COLOR", false},
      {std::vector<std::string>{"ALL_SCOPES"}, "GAP", true},
      {std::vector<std::string>{"GAP", "CORNER_RADIUS"}, "CORNER_RADIUS", true},
      {std::vector<std::string>{"gap"}, "GAP", false},
      {std::vector<std::string>{"all_fills"}, "TEXT_FILL", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scope);
    Variable v;
    v.scopes = c.scopes;
    EXPECT_EQ(v.allows_scope(c.scope), c.want);
  }
}

TEST(Variables, DisplayShortText) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    VariableValue value;
    std::string want;
  };
  // Numbers are rounded to two decimals and lose trailing zeros, so 3.999 becomes 4.00 and then
  // "4". A negative that rounds to zero drops its sign. Colors show three components as hex pairs:
  // 0.5 of 255 is 127.5, which rounds to 128, or 80. The fourth component is left out.
  const std::vector<Case> cases = {
      {num(2), "2"},
      {num(2.004), "2"},
      {num(12.3456), "12.35"},
      {num(3.999), "4"},
      {num(-0.5), "-0.5"},
      {num(2.5), "2.5"},
      {num(0.005), "0.01"},  // halves away from zero
      {num(-0.001), "0"},
      {num(-7), "-7"},
      // Whole numbers beyond the 64-bit integer range are shown as they are,
      // not cut to the largest integer.
      {num(1e20), "100000000000000000000"},
      {num(-1e20), "-100000000000000000000"},
      {num(1e306), "1" + std::string(306, '0')},
      {num(nan), "NaN"},
      {num(inf), "inf"},
      {num(-inf), "-inf"},
      {str("hello"), "hello"},
      {{VariableValue::Boolean{true}}, "true"},
      {{VariableValue::Boolean{false}}, "false"},
      {{VariableValue::Color{Color{1, 0.5f, 0, 1}}}, "FF8000"},
      {{VariableValue::Color{Color{0, 0, 0, 0}}}, "000000"},
      {alias("VariableID:7"), "→ VariableID:7"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.want);
    // Display gets the value alone, without the variables, so an alias shows its target's id as
    // stored and not the target's name.
    EXPECT_EQ(VariableValue::display(c.value), c.want);
  }
}

TEST(Variables, ValuesCompareByVariantAndPayload) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Numbers compare as doubles do: the two zeros are equal, and a NaN differs even from itself, so
  // a value holding NaN never equals its copy.
  EXPECT_EQ(num(0), num(-0.0));
  EXPECT_NE(num(nan), num(nan));
  // The kind of value counts as well as its content, so an alias and a string with the same text
  // differ.
  EXPECT_NE(str("1"), num(1));
  EXPECT_NE(alias("a"), str("a"));
  const VariableValue red{VariableValue::Color{Color{1, 0, 0, 1}}};
  EXPECT_EQ(red, red);
}

}  // namespace
}  // namespace sketvane::doc
