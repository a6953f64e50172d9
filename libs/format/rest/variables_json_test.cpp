/*
 * Checks the import and export of the local variables JSON by running short JSON texts through the
 * reader and comparing what comes out as compact strings. A text becomes a value through parse,
 * goes through import_rest_meta_variables or map_rest_variables, and summary flattens the result
 * so that order, filled-in names and dropped items show in one comparison. Warnings are mostly
 * compared as whole lists, which fixes their texts and their order too. The export test builds a
 * document by hand, compares the written JSON and then reads it back. The last test keeps one
 * RestImportContext over several calls, because what earlier calls recorded decides what later
 * ones add.
 */
#include "format/rest/variables_json.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "base/json/reader.hpp"
#include "base/json/writer.hpp"
#include "format/rest/rest_context.hpp"

namespace sketvane::format {
namespace {

using base::json::Value;

// A text that doesn't parse marks the test as failed and prints the text, but still gives a
// default Value, so the caller runs on instead of dereferencing an empty result.
Value parse(std::string_view text) {
  auto v = base::json::parse(text);
  EXPECT_TRUE(v.has_value()) << text;
  return v ? *v : Value();
}

// The collections as "id:name[mode ids]" and the variables as
// "id:name=mode:value,…", for short expectations.
std::string summary(const ImportedVariables& imported) {
  // Separators are written after each item, not between items, so expected strings end in them:
  // one mode gives "[m=Mode 1 ] " and one value gives "m:1, ".
  std::string out;
  for (const doc::Collection& c : imported.variables.collections) {
    out += fmt::format("{}:{}[", c.id, c.name);
    for (const doc::Mode& m : c.modes) out += fmt::format("{}={} ", m.id, m.name);
    out += "] ";
  }
  for (const doc::Variable& v : imported.variables.variables) {
    out += fmt::format("{}:{}=", v.id, v.name);
    // The display form shows the kind of a value as well as its content: a colour as hex digits,
    // an alias as an arrow with the target's id. A number read where an alias was meant would
    // therefore change the string.
    for (const auto& [mode, value] : v.values) out += fmt::format("{}:{},", mode, doc::VariableValue::display(value));
    out += " ";
  }
  return out;
}

TEST(RestVariablesImport, AcceptedShapes) {
  struct Case {
    std::string_view json;
    bool accepted;
  };
  // What counts is an object under "variableCollections". In the second case the one inside "meta"
  // is an array, so the reader goes on to the top-level object. An empty object is enough, while
  // null or "variables" alone is not.
  const Case cases[] = {
      {R"({"meta": {"variableCollections": {}}})", true},
      {R"({"meta": {"variableCollections": []}, "variableCollections": {}})", true},
      {R"({"variableCollections": {}, "variables": {}})", true},
      {R"({"meta": {"variables": {}}})", false},
      {R"({"variables": {}})", false},
      {R"({"variableCollections": null})", false},
      {"[]", false},
      {R"("text")", false},
      {"3", false},
      {"null", false},
  };
  for (const Case& c : cases) {
    const std::optional<ImportedVariables> r = import_rest_meta_variables(parse(c.json));
    EXPECT_EQ(r.has_value(), c.accepted) << c.json;
    // The accepted cases hold no collections, so the result has to be empty, and a missing
    // "variables" must not cause a warning.
    if (r) {
      EXPECT_TRUE(r->variables.collections.empty()) << c.json;
      EXPECT_TRUE(r->warnings.empty()) << c.json;
    }
  }
  // With collections in both places only "meta" is read.
  const auto both = import_rest_meta_variables(parse(
      R"({"meta": {"variableCollections": {"a": {"name": "A", "modes": [{"modeId": "m"}]}}},
          "variableCollections": {"b": {"name": "B", "modes": [{"modeId": "m"}]}}})"));
  ASSERT_TRUE(both);
  // The mode has no "name", so it is called "Mode 1" after its place. Collection b from the top
  // level must not show up.
  EXPECT_EQ(summary(*both), "a:A[m=Mode 1 ] ");
}

TEST(RestVariablesImport, CollectionsAndModes) {
  const auto r = import_rest_meta_variables(parse(R"({"variableCollections": {
      "c1": {"name": "  ", "defaultModeId": "m3",
             "modes": [{"modeId": "m1", "name": " "}, {"modeId": "m1", "name": "again"}, {"modeId": "m2"},
                       {"modeId": "m3", "name": "Dark"}, {"modeId": "", "name": "none"}, {"name": "no id"}]},
      "c2": {"id": "", "name": "Empty id", "modes": [{"modeId": "m"}]},
      "c3": {"name": "No modes", "modes": []},
      "c4": {"name": "No modes either"},
      "c5": {"id": "C:5", "name": "Kept", "defaultModeId": "nope", "modes": [{"modeId": "a", "name": "A"}, {"modeId": "b", "name": "B"}]}
  }})"));
  ASSERT_TRUE(r);
  // Names are numbered before the default mode moves to the front: m1 is "Mode 1" although m3 ends
  // up ahead of it. m2 is third in the list but "Mode 2", since the dropped duplicate takes no
  // number. The default "nope" names no mode of c5, so a and b keep their order.
  EXPECT_EQ(summary(*r), "c1:Collection[m3=Dark m1=Mode 1 m2=Mode 2 ] C:5:Kept[a=A b=B ] ");
  // The count of two stands for c3 with an empty list and c4 with no list. c2 is dropped for its
  // empty id and isn't counted here.
  EXPECT_EQ(r->warnings, std::vector<std::string>{"variable collections without modes were skipped (\u00d72)"});
}

TEST(RestVariablesImport, VariablesValuesAndWarnings) {
  // The default mode is dark, listed second. v1 gives dark only, v4 has a usable number for light
  // only, and v7 has a text for light only, so the filling of gaps is tested from both sides.
  // Values for modes the collection doesn't have, as in v1 and v5, don't count.
  const auto r = import_rest_meta_variables(parse(R"({"variableCollections": {
      "c": {"name": "Theme", "defaultModeId": "dark", "modes": [{"modeId": "light", "name": "Light"}, {"modeId": "dark", "name": "Dark"}]}},
    "variables": {
      "v1": {"name": "brand", "variableCollectionId": "c", "resolvedType": "COLOR",
             "valuesByMode": {"dark": {"r": 1, "g": 0.5, "b": 2}, "other": {"r": 0, "g": 0, "b": 0}}},
      "v2": {"name": "a", "variableCollectionId": "c", "resolvedType": "INTEGER", "valuesByMode": {"dark": 1}},
      "v3": {"name": "b", "variableCollectionId": "c", "resolvedType": "FLOATS", "valuesByMode": {"dark": 1}},
      "v4": {"name": "gap", "variableCollectionId": "c", "resolvedType": "FLOAT",
             "valuesByMode": {"light": 5e12, "dark": "8"}},
      "v5": {"name": "lost", "variableCollectionId": "c", "resolvedType": "BOOLEAN", "valuesByMode": {"elsewhere": true}},
      "v6": {"name": "orphan", "variableCollectionId": "nope", "resolvedType": "STRING", "valuesByMode": {}},
      "v7": {"name": " ", "variableCollectionId": "c", "resolvedType": "STRING", "valuesByMode": {"light": "Hi"}}
    }})"));
  ASSERT_TRUE(r);
  // For v1, g 0.5 becomes 80 and b 2 is clamped to 1, giving FF80FF, which light takes over from
  // dark. For v4, the text "8" is no number, so dark takes light's 5e12 after it was bounded to
  // 1000000000. The blank name of v7 becomes "Variable".
  EXPECT_EQ(summary(*r), "c:Theme[dark=Dark light=Light ] v1:brand=dark:FF80FF,light:FF80FF, "
                         "v4:gap=dark:1000000000,light:1000000000, v7:Variable=dark:Hi,light:Hi, ");
  // v2 and v3 share the first warning, hence its count. The others come from v4's text in a number
  // variable, v5's lack of a value for a known mode, and v6's unknown collection, in that order.
  // The ignored mode "other" of v1 leaves no warning.
  EXPECT_EQ(r->warnings,
            (std::vector<std::string>{"variables of unknown types were skipped (\u00d72)",
                                      "variable values that don't match their type (or composed colours) were skipped",
                                      "variables without readable values were skipped",
                                      "variables whose collection isn't in the variables JSON were skipped"}));
}

// One mode's value by the variable's type: an alias object wins whatever
// the type, a value of the wrong JSON kind gives nothing, numbers and texts
// are bounded.
TEST(RestVariablesImport, ValuesOfAModeByType) {
  using T = doc::VariableType;
  // The é is character 10000 but takes up bytes 10000 and 10001 in UTF-8. Keeping it whole shows
  // that the limit counts characters: a cut after 10000 bytes would split it.
  const std::string long_text = std::string(9999, 'a') + "\u00e9" + std::string(2000, 'b');
  // Texts such as "8" and "true" are not converted to the variable's type. An alias object with an
  // empty id is no alias, and it then fits neither a colour, lacking its channels, nor a text.
  const struct {
    T type;
    std::string json;
    std::optional<std::string> want;  // VariableValue::display, or none
  } cases[] = {
      {T::Number, "5e12", "1000000000"},
      {T::Number, "-5e12", "-1000000000"},
      {T::Number, R"("8")", std::nullopt},
      {T::Boolean, R"("true")", std::nullopt},
      {T::Boolean, "false", "false"},
      {T::Color, R"({"r": 1, "g": 0, "b": 0})", "FF0000"},
      {T::Color, R"({"type": "VARIABLE_ALIAS", "id": "VariableID:7"})", "\u2192 VariableID:7"},
      {T::Boolean, R"({"type": "VARIABLE_ALIAS", "id": "VariableID:7"})", "\u2192 VariableID:7"},
      {T::Color, R"({"type": "VARIABLE_ALIAS", "id": ""})", std::nullopt},
      {T::String, R"({"type": "VARIABLE_ALIAS", "id": ""})", std::nullopt},
      {T::String, "\"" + long_text + "\"", std::string(9999, 'a') + "\u00e9"},
  };
  for (const auto& c : cases) {
    const std::optional<doc::VariableValue> read = rest_variable_value(c.type, parse(c.json));
    // Going through the display form lets one text column hold the expectation for every type,
    // with nullopt kept apart for a value that was refused.
    const std::optional<std::string> got =
        read ? std::optional<std::string>(doc::VariableValue::display(*read)) : std::nullopt;
    // Only the start of the JSON is printed on failure, because the long text case runs to about
    // 12000 bytes.
    EXPECT_EQ(got, c.want) << c.json.substr(0, 60);
  }
}

// Two entries that give one "id": the first is kept, the second is read
// like any other, so what is wrong with it is noted, and then dropped.
TEST(RestVariablesImport, ASecondEntryWithATakenIdIsReadThenDropped) {
  // The keys k1 to k3 differ, so the clash comes from the "id" member, which takes the place of
  // the key.
  const auto r = import_rest_meta_variables(parse(R"({"variableCollections": {
      "c": {"name": "C", "modes": [{"modeId": "m", "name": "M"}]}},
    "variables": {
      "k1": {"id": "v", "name": "first", "variableCollectionId": "c", "resolvedType": "FLOAT", "valuesByMode": {"m": 1}},
      "k2": {"id": "v", "name": "second", "variableCollectionId": "c", "resolvedType": "FLOAT", "valuesByMode": {"m": "x"}},
      "k3": {"id": "v", "name": "third", "variableCollectionId": "c", "resolvedType": "FLOAT", "valuesByMode": {"m": 3}}
    }})"));
  ASSERT_TRUE(r);
  EXPECT_EQ(summary(*r), "c:C[m=M ] v:first=m:1, ");
  // Both warnings come from k2, whose "x" is no number and leaves it without a value. k3 reads
  // well and is dropped for its id alone, which isn't noted.
  EXPECT_EQ(r->warnings,
            (std::vector<std::string>{"variable values that don't match their type (or composed colours) were skipped",
                                      "variables without readable values were skipped"}));
}

// An alias to a missing variable or one of another type is dropped, and so
// is a variable left without values, which the next pass catches.
TEST(RestVariablesImport, AliasesThatLeadNowhereAreDroppedInPasses) {
  // The alias of a points at a colour from a number variable, so it goes, and a with it. The alias
  // of b to a has the right type and only becomes invalid once a is gone, so checking must repeat
  // until nothing more is dropped. d points at the same colour variable with a matching type and
  // stays.
  const auto r = import_rest_meta_variables(parse(R"({"variableCollections": {
      "c": {"name": "C", "modes": [{"modeId": "m", "name": "M"}]}},
    "variables": {
      "a": {"variableCollectionId": "c", "resolvedType": "FLOAT", "valuesByMode": {"m": {"type": "VARIABLE_ALIAS", "id": "col"}}},
      "b": {"variableCollectionId": "c", "resolvedType": "FLOAT", "valuesByMode": {"m": {"type": "VARIABLE_ALIAS", "id": "a"}}},
      "col": {"variableCollectionId": "c", "resolvedType": "COLOR", "valuesByMode": {"m": {"r": 0, "g": 0, "b": 1}}},
      "d": {"variableCollectionId": "c", "resolvedType": "COLOR", "valuesByMode": {"m": {"type": "VARIABLE_ALIAS", "id": "col"}}},
      "e": {"variableCollectionId": "c", "resolvedType": "COLOR", "valuesByMode": {"m": {"type": "VARIABLE_ALIAS", "id": ""}}}
    }})"));
  ASSERT_TRUE(r);
  EXPECT_EQ(summary(*r), "c:C[m=M ] col:Variable=m:0000FF, d:Variable=m:→ col, ");
  // The first two texts come from e, whose alias has an empty id and is refused while values are
  // read. The alias warning follows although a stands before e, as targets are checked after
  // reading: an alias may point forward, as a does to col. It appears once for the two lost
  // aliases, and the emptied a and b add no count to the second text.
  EXPECT_EQ(r->warnings,
            (std::vector<std::string>{"variable values that don't match their type (or composed colours) were skipped",
                                      "variables without readable values were skipped",
                                      "variable aliases to variables that aren't in the variables JSON (or of another "
                                      "type) were skipped"}));
}

TEST(RestVariablesImport, SettingsAndOrder) {
  // "variableOrder" lists b before a, with a number between them that is passed over. Variables it
  // doesn't name, c and d, still have to come in, after the named ones.
  const auto r = import_rest_meta_variables(parse(R"({"variableCollections": {
      "c": {"name": "C", "modes": [{"modeId": "m", "name": "M"}]}},
    "variableOrder": ["b", 3, "a"],
    "variables": {
      "a": {"name": "a", "variableCollectionId": "c", "resolvedType": "COLOR", "valuesByMode": {"m": {"r": 0, "g": 0, "b": 0}},
            "scopes": ["FRAME_FILL", "FRAME_FILL", "GAP", 7], "codeSyntax": {"WEB": "  ", "iOS": "x", "web": "y"},
            "description": "d", "hiddenFromPublishing": true},
      "b": {"name": "b", "variableCollectionId": "c", "resolvedType": "COLOR", "valuesByMode": {"m": {"r": 0, "g": 0, "b": 0}},
            "scopes": ["EFFECT_COLOR", "STROKE_COLOR", "TEXT_FILL", "SHAPE_FILL", "FRAME_FILL"]},
      "c": {"name": "c", "variableCollectionId": "c", "resolvedType": "BOOLEAN", "valuesByMode": {"m": true},
            "scopes": ["TEXT_CONTENT"], "hiddenFromPublishing": "yes"},
      "d": {"name": "d", "variableCollectionId": "c", "resolvedType": "COLOR", "valuesByMode": {"m": {"r": 0, "g": 0, "b": 0}},
            "scopes": ["ALL_FILLS"]}
    }})"));
  ASSERT_TRUE(r);
  const auto& vars = r->variables.variables;
  // The size must hold before going on, since the lines below index up to the fourth entry.
  ASSERT_EQ(vars.size(), 4u);
  EXPECT_EQ(vars[0].id, "b");
  EXPECT_EQ(vars[1].id, "a");
  EXPECT_EQ(vars[2].id, "c");
  // Of the four elements one is left: the repeated FRAME_FILL counts once, GAP isn't kept for a
  // colour, and 7 is no text.
  EXPECT_EQ(vars[1].scopes, std::vector<std::string>{"FRAME_FILL"});
  // The blank "WEB" text is dropped, and the lower-case "web" is not taken as another spelling of
  // it, so just iOS remains.
  EXPECT_EQ(vars[1].code_syntax, (std::map<std::string, std::string, std::less<>>{{"iOS", "x"}}));
  EXPECT_EQ(vars[1].description, "d");
  EXPECT_TRUE(vars[1].hidden_from_publishing);
  // The list of b names the full set for colours, in another order, and is therefore stored as no
  // list at all, the form that stands for every property.
  EXPECT_EQ(vars[0].scopes, std::nullopt);
  // An empty list is a different state from no list: c asked for a scope its type doesn't have,
  // and that must not widen to every property.
  EXPECT_EQ(vars[2].scopes, std::vector<std::string>{});
  // The text "yes" is not a boolean, so the flag keeps its false default.
  EXPECT_FALSE(vars[2].hidden_from_publishing);
  // The group scope is kept as written and not spelled out into the single fill scopes.
  EXPECT_EQ(vars[3].scopes, std::vector<std::string>{"ALL_FILLS"});
}

TEST(RestVariablesExport, WritesTheLocalVariablesResponse) {
  // With nothing chosen the outer form is still complete, with both members as empty objects, so a
  // reader finds "variableCollections" and accepts it. Members are written in alphabetical order,
  // which the exact strings below rely on.
  EXPECT_EQ(base::json::to_string(export_rest_variables({}, {})),
            R"({"error":false,"meta":{"variableCollections":{},"variables":{}},"status":200})");

  doc::Variables variables;
  // Both collections use the mode id "1:0", so a mode id alone doesn't tell which collection a
  // value belongs to.
  variables.collections = {{"C:1", "Theme", {{"1:0", "Light"}}, std::nullopt}, {"C:2", "Other", {{"1:0", "Only"}}, std::nullopt}};
  // Appends a variable with one value in mode "1:0" and its id as its name. It doesn't check
  // targets, so an alias can be added before its target, like outside, or without one, like
  // nowhere.
  const auto add = [&](std::string id, std::string collection, doc::VariableType type, doc::VariableValue value) {
    doc::Variable v;
    v.id = std::move(id);
    v.name = v.id;
    v.collection = std::move(collection);
    v.resolved_type = type;
    v.values.emplace("1:0", std::move(value));
    variables.variables.push_back(std::move(v));
  };
  using doc::VariableValue;
  add("red", "C:1", doc::VariableType::Color, {VariableValue::Color{{1, 0, 0.2f, 1}}});
  add("inf", "C:1", doc::VariableType::Number, {VariableValue::Number{std::numeric_limits<double>::infinity()}});
  add("same", "C:1", doc::VariableType::Color, {VariableValue::Alias{"red"}});
  add("outside", "C:1", doc::VariableType::Number, {VariableValue::Alias{"far"}});
  add("nowhere", "C:1", doc::VariableType::Number, {VariableValue::Alias{"missing"}});
  add("far", "C:2", doc::VariableType::Number, {VariableValue::Number{4}});
  // An empty scope list is set on purpose: it must be written as [], whereas inf has no list and
  // is written as ["ALL_SCOPES"].
  variables.variables.edit()[0].scopes = std::vector<std::string>{};
  variables.variables.edit()[0].code_syntax = {{"WEB", "--red"}};

  // The same collection is chosen twice and must still be written once, with each variable id
  // listed once. The pointers lead into the document, which has to stay unchanged while they are
  // in use.
  const doc::Collection* theme[] = {&variables.collections[0], &variables.collections[0]};
  const Value out = export_rest_variables(variables, theme);
  const Value* meta = out.find("meta");
  ASSERT_TRUE(meta);
  // "variableIds" follows document order and names nowhere too, although its only value is left
  // out below. far belongs to the other collection and is missing.
  EXPECT_EQ(base::json::to_string(*meta->find("variableCollections")),
            R"({"C:1":{"defaultModeId":"1:0","hiddenFromPublishing":false,"id":"C:1","key":"C:1",)"
            R"("modes":[{"modeId":"1:0","name":"Light"}],"name":"Theme","remote":false,)"
            R"("variableIds":["red","inf","same","outside","nowhere"]}})");
  const Value* list = meta->find("variables");
  // The blue channel is the float 0.2 widened to a double, which is why it prints as
  // 0.20000000298023224.
  EXPECT_EQ(base::json::to_string(*list->find("red")),
            R"({"codeSyntax":{"WEB":"--red"},"description":"","hiddenFromPublishing":false,"id":"red","key":"red",)"
            R"("name":"red","remote":false,"resolvedType":"COLOR","scopes":[],)"
            R"("valuesByMode":{"1:0":{"a":1.0,"b":0.20000000298023224,"g":0.0,"r":1.0}},"variableCollectionId":"C:1"})");
  // JSON has no infinity, so the number becomes null but the mode keeps its entry. That differs
  // from nowhere, whose entry is left out.
  EXPECT_EQ(base::json::to_string(*list->find("inf")->find("valuesByMode")), R"({"1:0":null})");
  EXPECT_EQ(base::json::to_string(*list->find("inf")->find("scopes")), R"(["ALL_SCOPES"])");
  // red is part of the export, so the alias to it stays an alias.
  EXPECT_EQ(base::json::to_string(*list->find("same")->find("valuesByMode")),
            R"({"1:0":{"id":"red","type":"VARIABLE_ALIAS"}})");
  // far is not exported, so its number 4 is written in place of the alias, which would otherwise
  // lead nowhere in the written JSON.
  EXPECT_EQ(base::json::to_string(*list->find("outside")->find("valuesByMode")), R"({"1:0":4.0})");
  EXPECT_EQ(base::json::to_string(*list->find("nowhere")->find("valuesByMode")), "{}");
  EXPECT_EQ(list->find("far"), nullptr);

  // What the export writes the reader takes back as it was.
  const auto back = import_rest_meta_variables(out);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->variables.collections, std::vector<doc::Collection>{variables.collections[0]});
  const doc::Variable* red = doc::variable_by_id(back->variables, "red");
  ASSERT_TRUE(red);
  // The comparison covers the whole variable, including the empty scope list, the code syntax and
  // the blue channel, which is the same float again after its trip through a double. A variable
  // like outside couldn't be compared this way, since it was written as a plain number.
  EXPECT_EQ(*red, variables.variables[0]);
}

}  // namespace
}  // namespace sketvane::format

namespace sketvane::format {
namespace {

TEST(RestVariablesState, LaterCallsOnOneStateOnlyAddAndSeeEarlierIds) {
  // cy1 and cy2 point at each other. cy2 gives just m2, the default mode, so m1 is filled with the
  // same alias and cy2 ends up with two values.
  const Value first = parse(R"({"variableCollections": {
      "c": {"name": "C", "defaultModeId": "m2", "modes": [{"modeId": "m1", "name": ""}, {"modeId": "m2", "name": "Dark"}]}},
    "variables": {
      "a": {"variableCollectionId": "c", "resolvedType": "FLOAT", "valuesByMode": {"m2": 3}},
      "cy1": {"variableCollectionId": "c", "resolvedType": "COLOR",
              "valuesByMode": {"m1": {"type": "VARIABLE_ALIAS", "id": "cy2"}, "m2": {"r": 1, "g": 0, "b": 0}}},
      "cy2": {"variableCollectionId": "c", "resolvedType": "COLOR",
              "valuesByMode": {"m2": {"type": "VARIABLE_ALIAS", "id": "cy1"}}}}})");
  // One state serves all calls in this test. It carries the document, the mode ids per collection,
  // the type per variable and the warnings, and later calls look ids up in it.
  RestImportContext state;
  map_rest_variables(state, first);
  // The default mode leads; a blank name is numbered in file order; the default's value fills the other mode.
  ASSERT_EQ(state.collection_modes.at("c"), (std::vector<std::string>{"m2", "m1"}));
  EXPECT_EQ(state.document.variables.collections.front().modes.back().name, "Mode 1");
  EXPECT_EQ(state.variable_types.size(), 3u);
  ASSERT_NE(doc::variable_by_id(state.document.variables, "a"), nullptr);
  // a gives 3 for m2 alone, and the second value is that 3 copied to m1.
  EXPECT_EQ(doc::variable_by_id(state.document.variables, "a")->values.size(), 2u);
  // A cycle through another mode keeps every alias: each target is known.
  EXPECT_EQ(doc::variable_by_id(state.document.variables, "cy2")->values.size(), 2u);
  // Neither the cycle nor the modes that were filled in count as something skipped.
  EXPECT_EQ(state.warnings.size(), 0u);

  // The same JSON again adds nothing; a second object may alias what the first read.
  map_rest_variables(state, first);
  // Collection c and variable a are known by now, so the new name, the mode x and the STRING type
  // must all be ignored. b uses mode m1 and an alias to a number, both of which fit only what the
  // first call recorded.
  const Value second = parse(R"({"variableCollections": {"c": {"name": "Other", "modes": [{"modeId": "x"}]}},
    "variables": {
      "a": {"variableCollectionId": "c", "resolvedType": "STRING", "valuesByMode": {"m1": "no"}},
      "b": {"variableCollectionId": "c", "resolvedType": "FLOAT", "valuesByMode": {"m1": {"type": "VARIABLE_ALIAS", "id": "a"}}}}})");
  map_rest_variables(state, second);
  EXPECT_EQ(state.document.variables.collections.size(), 1u);
  EXPECT_EQ(state.document.variables.collections.front().name, "C");
  // Three variables from the first object and b from the second. A copy added by the repeated call
  // would show up here.
  ASSERT_EQ(state.document.variables.variables.size(), 4u);
  EXPECT_EQ(state.document.variables.variables.back().id, "b");
  // The type must stay the first one read, as b's alias was accepted on the strength of it.
  EXPECT_EQ(doc::variable_by_id(state.document.variables, "a")->resolved_type, doc::VariableType::Number);
  // Passing over known ids is normal for a later call and leaves no warning.
  EXPECT_EQ(state.warnings.size(), 0u);
}

}  // namespace
}  // namespace sketvane::format
