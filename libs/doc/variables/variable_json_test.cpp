/*
 * Tests the JSON forms of variables from both sides: the exact text written, and what is read back
 * or refused. Each record is checked as document text and as the change history's value, whose
 * expected strings list their keys in sorted order. Inputs go through up to three readers, named
 * by Via: an in-memory value, buffered content and document text, of which the last adds a line
 * and column to its errors. The small builders at the top feed the tables of the exact tests, and
 * the random builders near the end feed one test that sends whole records through both forms. The
 * expected strings are exact, so changing a field's name, its place in the table or its omit rule
 * changes results here.
 */
#include "doc/variables/variable_json.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "doc/json_form_test_support.hpp"
#include "doc/variables/variable_tags_json.hpp"

namespace sketvane::doc {
namespace {

using form_test::expect_round_trip;
using form_test::file_text;
using form_test::read_error;
using form_test::read_ok;
using form_test::value_text;
using form_test::Via;

using form_test::kAllVias;

// These builders name the kind in the call. That matters for text and alias, which both hold a
// string: text("V") and alias("V") differ in kind alone and must not compare equal in the tables
// below.
VariableValue number(double v) { return VariableValue{VariableValue::Number{v}}; }
VariableValue text(std::string v) { return VariableValue{VariableValue::String{std::move(v)}}; }
VariableValue boolean(bool v) { return VariableValue{VariableValue::Boolean{v}}; }
VariableValue alias(std::string id) { return VariableValue{VariableValue::Alias{std::move(id)}}; }
VariableValue colour(Color c) { return VariableValue{VariableValue::Color{c}}; }

// Sets the fields whose keys a variable must have when read, except that the values map stays
// empty, and leaves the others at their defaults. Tests use it both as the smallest variable to
// write and as the expected result when optional keys are absent, so setting an optional field
// here would break both uses.
Variable plain_variable() {
  Variable v;
  v.id = "VariableID:1";
  v.name = "size/s";
  v.collection = "VariableCollectionId:1";
  v.resolved_type = VariableType::Number;
  return v;
}

// ---- VariableValue

TEST(VariableValueJson, WritesTypeThenValue) {
  // The two expected strings are kept apart since the forms differ in key order and in how 32-bit
  // numbers are printed. "type" sorts before "value" anyway, so only the colour shows the order:
  // r, g, b, a in the file, but a, b, g, r in the history.
  struct Case {
    VariableValue value;
    std::string file;
    std::string history;
  };
  // A whole number keeps its fraction when written, so 12 becomes 12.0. Reading is looser: the
  // reading test below takes a plain 3 as the number 3.
  const std::vector<Case> cases = {
      {number(12), R"({"type":"number","value":12.0})", R"({"type":"number","value":12.0})"},
      {number(-0.5), R"({"type":"number","value":-0.5})", R"({"type":"number","value":-0.5})"},
      {text("a\"b"), R"({"type":"string","value":"a\"b"})", R"({"type":"string","value":"a\"b"})"},
      {boolean(false), R"({"type":"boolean","value":false})", R"({"type":"boolean","value":false})"},
      {alias("VariableID:7"), R"({"type":"alias","value":"VariableID:7"})",
       R"({"type":"alias","value":"VariableID:7"})"},
      // 32-bit components: at their own width in the file, widened exactly in
      // the history's value.
      {colour({1, 0, 0.1f, 1}), R"({"type":"color","value":{"r":1.0,"g":0.0,"b":0.1,"a":1.0}})",
       R"({"type":"color","value":{"a":1.0,"b":0.10000000149011612,"g":0.0,"r":1.0}})"},
  };
  // The round trip is needed besides the two string checks, which cover writing alone and would
  // not notice a reader that rejects or changes the same text.
  for (const Case& c : cases) {
    EXPECT_EQ(file_text(c.value), c.file);
    EXPECT_EQ(value_text(c.value), c.history);
    expect_round_trip(c.value);
  }
}

// A number that is not finite has no JSON form; writing it is refused rather
// than written as null, which would not read back.
TEST(VariableValueJson, RefusesToWriteANonFiniteNumber) {
  // Both writers are asked, since each has its own path: to_value returns a value or an error, and
  // to_text produces the text. Round trips therefore hold for finite numbers only.
  for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
    EXPECT_FALSE(base::json::to_value(number(bad)).has_value());
    EXPECT_FALSE(base::json::to_text(number(bad)).has_value());
  }
}

// One expected value serves all three readers, so an input belongs in this table only if they
// agree on it. Input on which they differ, such as a kind given by its index, has its own test
// below.
TEST(VariableValueJson, ReadsObjectsAndArraysThroughEveryReader) {
  struct Case {
    std::string input;
    VariableValue want;
  };
  // The rows pin down what reading tolerates: either key order, the array form, and an unknown key
  // such as "note", which is skipped along with everything nested in it. A colour of three
  // components gets alpha 1, so [1,0,0] reads as {1, 0, 0, 1}.
  const std::vector<Case> cases = {
      {R"({"type":"number","value":3})", number(3)},
      // "value" before "type" waits for the tag.
      {R"({"value":3,"type":"number"})", number(3)},
      {R"({"value":-2,"type":"number"})", number(-2)},
      {R"({"type":"number","value":1e300})", number(1e300)},
      {R"(["boolean",true])", boolean(true)},
      {R"(["alias","VariableID:2"])", alias("VariableID:2")},
      {R"({"type":"string","value":"","note":[1,{"x":2}]})", text("")},
      {R"({"type":"color","value":[1,0,0]})", colour({1, 0, 0, 1})},
      {R"({"type":"color","value":{"r":0,"g":1,"b":0,"a":0.5}})", colour({0, 1, 0, 0.5f})},
      {R"(["color",[0,0,1,0.25]])", colour({0, 0, 1, 0.25f})},
      // A tag may also be the one-key object of a unit name.
      {R"({"type":{"alias":null},"value":"V"})", alias("V")},
  };
  for (const Case& c : cases) {
    // The input is added to the failure message because the same check runs for every row and
    // reader, and the compared values alone would not tell which row failed.
    for (Via via : kAllVias) EXPECT_EQ(read_ok<VariableValue>(via, c.input), c.want) << c.input;
  }
}

// The names in the expected message follow the order in which the kinds are listed in the value's
// table. Adding or moving a kind there changes this text and also the indexes that buffered
// content accepts.
TEST(VariableValueJson, RefusesBadValuesWithExactErrors) {
  constexpr std::string_view kNames = "one of `color`, `number`, `string`, `boolean`, `alias`";
  struct Case {
    std::string input;
    std::string value;    // from an in-memory value
    std::string content;  // from buffered content
    std::string text;     // from document text, with the position
  };
  const std::string unknown = "unknown variant `percent`, expected " + std::string(kNames);
  // The column is where the reader stopped, not where the value began. In {"type":"alias"} the
  // missing content is known only at the closing brace, column 16, while the unknown kind
  // "percent" is refused at the end of its own string, column 17. With ["number",1,2] the text
  // reader stops at the comma after the second element, column 12, and reports trailing
  // characters; the other two readers know the length and report 3.
  const std::vector<Case> cases = {
      {R"({"type":"alias"})", "missing field `value`", "missing field `value`",
       "missing field `value` at line 1 column 16"},
      {R"({"value":1})", "missing field `type`", "missing field `type`",
       "missing field `type` at line 1 column 11"},
      {R"({"type":"percent","value":1})", unknown, unknown, unknown + " at line 1 column 17"},
      {R"({"type":"number","value":null})", "invalid type: null, expected f64",
       "invalid type: null, expected f64", "invalid type: null, expected f64 at line 1 column 29"},
      {R"({"type":"number","value":"3"})", "invalid type: string \"3\", expected f64",
       "invalid type: string \"3\", expected f64",
       "invalid type: string \"3\", expected f64 at line 1 column 28"},
      {R"({"type":"boolean","value":1})", "invalid type: integer `1`, expected a boolean",
       "invalid type: integer `1`, expected a boolean",
       "invalid type: integer `1`, expected a boolean at line 1 column 27"},
      {R"({"type":"alias","value":7})", "invalid type: integer `7`, expected a string",
       "invalid type: integer `7`, expected a string",
       "invalid type: integer `7`, expected a string at line 1 column 25"},
      {R"({"type":"color","value":[1,0]})", "colour arrays have 3 or 4 components",
       "colour arrays have 3 or 4 components", "colour arrays have 3 or 4 components at line 1 column 29"},
      {"[]", "invalid length 0, expected adjacently tagged enum VariableValue",
       "invalid length 0, expected adjacently tagged enum VariableValue",
       "invalid length 0, expected adjacently tagged enum VariableValue at line 1 column 2"},
      {R"(["number"])", "invalid length 1, expected adjacently tagged enum VariableValue",
       "invalid length 1, expected adjacently tagged enum VariableValue",
       "invalid length 1, expected adjacently tagged enum VariableValue at line 1 column 10"},
      {R"(["number",1,2])", "invalid length 3, expected fewer elements in array",
       "invalid length 3, expected 2 elements in sequence", "trailing characters at line 1 column 12"},
      {R"(["percent",1])", unknown, unknown, unknown + " at line 1 column 10"},
      {"5", "invalid type: integer `5`, expected adjacently tagged enum VariableValue",
       "invalid type: integer `5`, expected adjacently tagged enum VariableValue",
       "invalid type: integer `5`, expected adjacently tagged enum VariableValue at line 1 column 1"},
      {"null", "invalid type: null, expected adjacently tagged enum VariableValue",
       "invalid type: null, expected adjacently tagged enum VariableValue",
       "invalid type: null, expected adjacently tagged enum VariableValue at line 1 column 4"},
  };
  for (const Case& c : cases) {
    // Each reader is compared with its own column, since the wording can differ as well as the
    // position. A surplus array element gives three different messages.
    EXPECT_EQ(read_error<VariableValue>(Via::Value, c.input), c.value) << c.input;
    EXPECT_EQ(read_error<VariableValue>(Via::Content, c.input), c.content) << c.input;
    EXPECT_EQ(read_error<VariableValue>(Via::Text, c.input), c.text) << c.input;
  }
}

// Buffered content (an expression's literal, say) names a kind by its index
// too, and keeps a repeated key, which is refused.
TEST(VariableValueJson, BufferedContentTakesIndexesAndRefusesRepeats) {
  // Indexes count from 0 in the order of the table: color 0, number 1, string 2, boolean 3, alias
  // 4. So 1 with 2.5 is a number.
  EXPECT_EQ(read_ok<VariableValue>(Via::Content, R"({"type":1,"value":2.5})"), number(2.5));
  // The array form is first turned into an object with "type" and "value" and then read as one,
  // which is why an index works here too. Index 4 is the last valid one, and 5 below is the first
  // to be refused.
  EXPECT_EQ(read_ok<VariableValue>(Via::Content, R"([4,"V"])"), alias("V"));
  EXPECT_EQ(read_error<VariableValue>(Via::Content, R"({"type":5,"value":1})"),
            "invalid value: integer `5`, expected variant index 0 <= i < 5");
  // An in-memory value takes the kind as a string or as a one-key object only, so the input that
  // buffered content has just accepted is an error here.
  EXPECT_EQ(read_error<VariableValue>(Via::Value, R"({"type":1,"value":2.5})"),
            "invalid type: integer `1`, expected string or map");
  // The message is cut to the length of the expected text, 22 characters for `type` and 23 for
  // `value`, because the text reader appends a position and buffered content does not. One check
  // then serves both.
  for (Via via : {Via::Content, Via::Text}) {
    EXPECT_EQ(read_error<VariableValue>(via, R"({"type":"number","type":"number","value":1})").substr(0, 22),
              "duplicate field `type`");
    // Here the first "value" comes before the tag and has to be held until the kind is known. The
    // second must still be seen as a repeat, not replace the held one.
    EXPECT_EQ(read_error<VariableValue>(via, R"({"value":1,"type":"number","value":2})").substr(0, 23),
              "duplicate field `value`");
  }
}

// ---- Mode and Collection

TEST(CollectionJson, WritesExtendsOnlyWhenSet) {
  // The last member is an empty optional, so the first expected text ends right after the modes,
  // with no "extends" key and no null.
  Collection c{"VariableCollectionId:1", "Colours", {{"m1", "Light"}, {"m2", "Dark"}}, std::nullopt};
  EXPECT_EQ(file_text(c),
            R"({"id":"VariableCollectionId:1","name":"Colours","modes":[{"id":"m1","name":"Light"},)"
            R"({"id":"m2","name":"Dark"}]})");
  c.extends = "VariableCollectionId:0";
  EXPECT_EQ(
      value_text(c),
      R"({"extends":"VariableCollectionId:0","id":"VariableCollectionId:1","modes":[{"id":"m1","name":"Light"},)"
      R"({"id":"m2","name":"Dark"}],"name":"Colours"})");
  // An empty string is still a set value: only an empty optional leaves the key out. Testing the
  // string for emptiness instead would lose the difference between "extends" being "" and being
  // absent.
  EXPECT_EQ(file_text(Collection{"c", "", {}, ""}), R"({"id":"c","name":"","modes":[],"extends":""})");
  expect_round_trip(c);
}

TEST(CollectionJson, ReadsObjectsAndArrays) {
  // All four bare inputs below must give this same collection. An optional "extends" can thus be
  // missing from the end of an array, null in its slot, null under its key, or absent as a key.
  const Collection bare{"c1", "Colours", {}, std::nullopt};
  const Collection full{"c1", "Colours", {{"m1", "Light"}, {"m2", "Dark"}}, "c0"};
  for (Via via : kAllVias) {
    EXPECT_EQ(read_ok<Collection>(via, R"(["c1","Colours",[]])"), bare);
    EXPECT_EQ(read_ok<Collection>(via, R"(["c1","Colours",[],null])"), bare);
    EXPECT_EQ(read_ok<Collection>(via, R"({"id":"c1","name":"Colours","modes":[],"extends":null})"), bare);
    EXPECT_EQ(read_ok<Collection>(via, R"({"colour":"red","modes":[],"name":"Colours","id":"c1"})"), bare);
    // The array and object forms can be mixed at each level: this collection is an array whose
    // first mode is an array and whose second is an object with its keys reversed.
    EXPECT_EQ(read_ok<Collection>(via, R"(["c1","Colours",[["m1","Light"],{"name":"Dark","id":"m2"}],"c0"])"),
              full);
  }
}

TEST(CollectionJson, RefusesBadCollectionsWithExactErrors) {
  // Only two columns are needed, because the buffered reader is checked separately below on the
  // one input tested for it, a surplus element.
  struct Case {
    std::string input;
    std::string value;
    std::string text;
  };
  // The length message names all 4 fields although 3 elements are enough, as "extends" may be left
  // off the end. Two elements are refused because "modes" has no default. An error inside a mode
  // is reported as the mode's own, so [["m1"]] speaks of struct Mode with 2 elements.
  const std::vector<Case> cases = {
      {R"(["c1","Colours"])", "invalid length 2, expected struct Collection with 4 elements",
       "invalid length 2, expected struct Collection with 4 elements at line 1 column 16"},
      {R"(["c1","Colours",[],null,1])", "invalid length 5, expected fewer elements in array",
       "trailing characters at line 1 column 24"},
      {R"({"id":"c1","name":"Colours"})", "missing field `modes`",
       "missing field `modes` at line 1 column 28"},
      // The first absent key in declaration order is reported.
      {R"({"modes":[]})", "missing field `id`", "missing field `id` at line 1 column 12"},
      {R"({"id":"c1","modes":[]})", "missing field `name`", "missing field `name` at line 1 column 22"},
      {R"({"id":"c1","name":"C","modes":null})", "invalid type: null, expected a sequence",
       "invalid type: null, expected a sequence at line 1 column 34"},
      {R"({"id":"c1","name":"C","modes":[["m1"]]})", "invalid length 1, expected struct Mode with 2 elements",
       "invalid length 1, expected struct Mode with 2 elements at line 1 column 37"},
      {R"({"id":"c1","name":"C","modes":[{"id":"m1"}]})", "missing field `name`",
       "missing field `name` at line 1 column 42"},
      {R"({"id":"c1","name":"C","modes":[7]})", "invalid type: integer `7`, expected struct Mode",
       "invalid type: integer `7`, expected struct Mode at line 1 column 32"},
      {R"({"id":"c1","name":"C","modes":[],"extends":3})", "invalid type: integer `3`, expected a string",
       "invalid type: integer `3`, expected a string at line 1 column 44"},
      {R"("c1")", "invalid type: string \"c1\", expected struct Collection",
       "invalid type: string \"c1\", expected struct Collection at line 1 column 4"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(read_error<Collection>(Via::Value, c.input), c.value) << c.input;
    EXPECT_EQ(read_error<Collection>(Via::Text, c.input), c.text) << c.input;
  }
  // Buffered content states the exact length it wanted, where the in-memory value says "fewer
  // elements in array".
  EXPECT_EQ(read_error<Collection>(Via::Content, R"(["c1","Colours",[],null,1])"),
            "invalid length 5, expected 4 elements in sequence");
  // Column 14 is the end of the second "id" key, so the repeat is refused before its value is
  // read.
  EXPECT_EQ(read_error<Collection>(Via::Text, R"({"id":"a","id":"b","name":"C","modes":[]})"),
            "duplicate field `id` at line 1 column 14");
}

// ---- Variable

TEST(VariableJson, WritesKeysInOrderAndOnlyWhatIsSet) {
  Variable v = plain_variable();
  // The empty description is written while the other empty optional fields are not. The values map
  // is written even when empty, since its key is required on reading.
  EXPECT_EQ(file_text(v), R"({"id":"VariableID:1","name":"size/s","collection":"VariableCollectionId:1",)"
                          R"("resolvedType":"number","values":{},"description":""})");
  EXPECT_EQ(value_text(v), R"({"collection":"VariableCollectionId:1","description":"","id":"VariableID:1",)"
                           R"("name":"size/s","resolvedType":"number","values":{}})");

  // The mode ids, overrides and platforms are given out of order on purpose. The containers sort
  // them, so m1 is written before m2 in both forms, and "WEB" before "iOS" because capitals come
  // before small letters in byte order. The scopes are a list and keep the order given.
  v.values = {{"m2", number(8)}, {"m1", alias("VariableID:0")}};
  v.description = "Small";
  v.scopes = std::vector<std::string>{"GAP", "WIDTH_HEIGHT"};
  v.hidden_from_publishing = true;
  v.extends = "VariableID:9";
  v.overrides = {"m2", "m1"};
  v.code_syntax = {{"iOS", "sizeS"}, {"WEB", "--size-s"}};
  EXPECT_EQ(
      file_text(v),
      R"({"id":"VariableID:1","name":"size/s","collection":"VariableCollectionId:1","resolvedType":"number",)"
      R"("values":{"m1":{"type":"alias","value":"VariableID:0"},"m2":{"type":"number","value":8.0}},)"
      R"("description":"Small","scopes":["GAP","WIDTH_HEIGHT"],"hiddenFromPublishing":true,)"
      R"("extends":"VariableID:9","overrides":["m1","m2"],"codeSyntax":{"WEB":"--size-s","iOS":"sizeS"}})");
  EXPECT_EQ(
      value_text(v),
      R"({"codeSyntax":{"WEB":"--size-s","iOS":"sizeS"},"collection":"VariableCollectionId:1",)"
      R"("description":"Small","extends":"VariableID:9","hiddenFromPublishing":true,"id":"VariableID:1",)"
      R"("name":"size/s","overrides":["m1","m2"],"resolvedType":"number","scopes":["GAP","WIDTH_HEIGHT"],)"
      R"("values":{"m1":{"type":"alias","value":"VariableID:0"},"m2":{"type":"number","value":8.0}}})");
  expect_round_trip(v);

  // An empty scope list hides the variable from pickers and is written; no
  // list is not.
  v = plain_variable();
  // An engaged optional holding an empty list differs from an empty optional. The round trip
  // checks that reading keeps this difference, which the search in the written text cannot show.
  v.scopes = std::vector<std::string>{};
  EXPECT_NE(file_text(v).find(R"("scopes":[])"), std::string::npos);
  expect_round_trip(v);
}

// Mode ids that are numbers are text: "12" sorts before "3" in both forms,
// and in the map itself.
TEST(VariableJson, NumericModeIdsKeepByteOrder) {
  for (Via via : kAllVias) {
    // The two values use different forms, an object for "3" and an array for "12", so the map
    // reader is also shown to accept both side by side.
    Variable v =
        read_ok<Variable>(via, R"({"id":"v","name":"n","collection":"c","resolvedType":"boolean",)"
                               R"("values":{"3":{"type":"boolean","value":true},"12":["boolean",false]},)"
                               R"("overrides":["3","12"],"codeSyntax":{"3":"c","12":"d"}})");
    // This has to be an ASSERT: it ends the test when the map has the wrong size, before begin()
    // is dereferenced on a map that might be empty.
    ASSERT_EQ(v.values.size(), 2u);
    EXPECT_EQ(v.values.begin()->first, "12");
    EXPECT_EQ(*v.overrides.begin(), "12");
    EXPECT_EQ(v.code_syntax.begin()->first, "12");
    const std::string file = file_text(v);
    // Byte order compares the first characters, and "1" comes before "3", so "12" comes first.
    // Comparing the ids as numbers would put 3 first and change the written order.
    EXPECT_LT(file.find(R"("12":{"type")"), file.find(R"("3":{"type")")) << file;
    EXPECT_NE(file.find(R"("overrides":["12","3"],"codeSyntax":{"12":"d","3":"c"})"), std::string::npos)
        << file;
    const std::string value = value_text(v);
    EXPECT_LT(value.find(R"("12":{"type")"), value.find(R"("3":{"type")")) << value;
  }
}

TEST(VariableJson, AbsentKeysTakeTheirDefaults) {
  const Variable want = plain_variable();
  const std::string head = R"("id":"VariableID:1","name":"size/s","collection":"VariableCollectionId:1",)"
                           R"("resolvedType":"number","values":{})";
  for (Via via : kAllVias) {
    EXPECT_EQ(read_ok<Variable>(via, "{" + head + "}"), want);
    // Null stands for none only for the two optional fields, "scopes" and "extends".
    // "hiddenFromPublishing" is a plain boolean, so it is given as false here; null for it is an
    // error, as a later test checks.
    EXPECT_EQ(
        read_ok<Variable>(via, "{" + head + R"(,"scopes":null,"extends":null,"hiddenFromPublishing":false})"),
        want);
    // Keys match exactly: other spellings are unknown keys, skipped.
    EXPECT_EQ(read_ok<Variable>(via, "{" + head + R"(,"hidden_from_publishing":true,"code_syntax":{"a":1}})"),
              want);
    // Five elements are the shortest array that reads, because the fields after "values" all have
    // defaults. The next input fills all eleven slots with those defaults and gives the type as a
    // one-key object.
    EXPECT_EQ(read_ok<Variable>(via, R"(["VariableID:1","size/s","VariableCollectionId:1","number",{}])"),
              want);
    EXPECT_EQ(
        read_ok<Variable>(via, R"(["VariableID:1","size/s","VariableCollectionId:1",{"number":null},{},)"
                               R"("",null,false,null,[],{}])"),
        want);

    // The overrides are a set, so "b","a","b" becomes a and b, and the repeat is no error. The
    // empty scopes must come back as a list, not as none.
    Variable v = read_ok<Variable>(via, "{" + head + R"(,"overrides":["b","a","b"],"scopes":[]})");
    EXPECT_EQ(v.overrides, (std::set<std::string, std::less<>>{"a", "b"}));
    EXPECT_EQ(v.scopes, std::vector<std::string>{});
    // The searched text runs from the scopes to the closing brace, so it also shows that nothing
    // is written between or after these two keys: no hiddenFromPublishing, extends or codeSyntax.
    EXPECT_NE(file_text(v).find(R"("scopes":[],"overrides":["a","b"]})"), std::string::npos);
  }
  // In the text, a mode id or platform given twice keeps the later value.
  for (Via via : {Via::Content, Via::Text}) {
    // Keys of a map differ from keys of a record here. A repeated "id" is refused in a collection,
    // but a repeated mode id "m" just overwrites, leaving 2 and not 1.
    Variable v = read_ok<Variable>(
        via, R"({"id":"v","name":"n","collection":"c","resolvedType":"number",)"
             R"("values":{"m":{"type":"number","value":1},"m":{"type":"number","value":2}},)"
             R"("codeSyntax":{"WEB":"a","WEB":"b"}})");
    EXPECT_EQ(v.values.at("m"), number(2));
    EXPECT_EQ(v.code_syntax.at("WEB"), "b");
  }
}

TEST(VariableJson, RefusesBadVariablesWithExactErrors) {
  // Holds the required keys except "values", so a case can leave that out or give it a bad form.
  // It is 60 characters long and follows a brace, so the next character is at column 62; changing
  // this string shifts the columns expected in the cases that use it.
  const std::string head = R"("id":"v","name":"n","collection":"c","resolvedType":"number")";
  struct Case {
    std::string input;
    std::string value;
    std::string text;
  };
  // A default covers an absent key, not a null one: null is refused for "description", "overrides"
  // and "hiddenFromPublishing". A misspelt "resolved_type" is skipped as unknown, so the error
  // names the missing `resolvedType`. The type has four names against five for a value, as an
  // alias is a kind of value but not a type a variable can have.
  const std::vector<Case> cases = {
      {R"({"id":"v","name":"n"})", "missing field `collection`",
       "missing field `collection` at line 1 column 21"},
      {R"({"id":"v","name":"n","collection":"c","resolved_type":"number","values":{}})",
       "missing field `resolvedType`", "missing field `resolvedType` at line 1 column 75"},
      {"{" + head + "}", "missing field `values`", "missing field `values` at line 1 column 62"},
      {R"(["v","n","c","number"])", "invalid length 4, expected struct Variable with 11 elements",
       "invalid length 4, expected struct Variable with 11 elements at line 1 column 22"},
      {R"(["v","n","c","number",{},"",null,false,null,[],{},1])",
       "invalid length 12, expected fewer elements in array", "trailing characters at line 1 column 50"},
      {"{" + head + R"(,"values":{},"hiddenFromPublishing":null})", "invalid type: null, expected a boolean",
       "invalid type: null, expected a boolean at line 1 column 101"},
      {"{" + head + R"(,"values":[]})", "invalid type: sequence, expected a map",
       "invalid type: sequence, expected a map at line 1 column 73"},
      {"{" + head + R"(,"values":{"m":{"type":"number"}}})", "missing field `value`",
       "missing field `value` at line 1 column 93"},
      {"{" + head + R"(,"values":{},"description":null})", "invalid type: null, expected a string",
       "invalid type: null, expected a string at line 1 column 92"},
      {"{" + head + R"(,"values":{},"overrides":["a",1]})", "invalid type: integer `1`, expected a string",
       "invalid type: integer `1`, expected a string at line 1 column 92"},
      {"{" + head + R"(,"values":{},"overrides":null})", "invalid type: null, expected a sequence",
       "invalid type: null, expected a sequence at line 1 column 90"},
      {"{" + head + R"(,"values":{},"codeSyntax":{"WEB":1}})", "invalid type: integer `1`, expected a string",
       "invalid type: integer `1`, expected a string at line 1 column 95"},
      {"{" + head + R"(,"values":{},"scopes":"ALL"})", "invalid type: string \"ALL\", expected a sequence",
       "invalid type: string \"ALL\", expected a sequence at line 1 column 88"},
      {R"({"id":"v","name":"n","collection":"c","resolvedType":"percent","values":{}})",
       "unknown variant `percent`, expected one of `color`, `number`, `string`, `boolean`",
       "unknown variant `percent`, expected one of `color`, `number`, `string`, `boolean` at line 1 column "
       "62"},
      {"true", "invalid type: boolean `true`, expected struct Variable",
       "invalid type: boolean `true`, expected struct Variable at line 1 column 4"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(read_error<Variable>(Via::Value, c.input), c.value) << c.input;
    EXPECT_EQ(read_error<Variable>(Via::Text, c.input), c.text) << c.input;
  }
}

// ---- Variables

TEST(VariablesJson, BothListsAlwaysWrittenAndOptionalOnReading) {
  // Empty lists are written out although reading does not need them, so the text of an empty
  // document part is not just {}.
  EXPECT_EQ(file_text(Variables{}), R"({"collections":[],"variables":[]})");
  EXPECT_EQ(value_text(Variables{}), R"({"collections":[],"variables":[]})");
  Variables both;
  both.collections.mut().push_back(Collection{"c", "C", {{"m", "M"}}, std::nullopt});
  Variable v = plain_variable();
  // The ids are matched by hand: the variable names collection "c", and its value is stored under
  // that collection's mode "m".
  v.collection = "c";
  v.values = {{"m", number(4)}};
  both.variables.push_back(v);
  for (Via via : kAllVias) {
    EXPECT_EQ(read_ok<Variables>(via, "{}"), Variables{});
    EXPECT_EQ(read_ok<Variables>(via, "[]"), Variables{});
    EXPECT_EQ(read_ok<Variables>(via, R"({"variables":[],"unknown":1})"), Variables{});
    EXPECT_EQ(read_ok<Variables>(via, file_text(both)), both);
  }
  // The lists may be absent but not null, so a default does not make a field nullable here either.
  EXPECT_EQ(read_error<Variables>(Via::Value, R"({"collections":null})"),
            "invalid type: null, expected a sequence");
  EXPECT_EQ(read_error<Variables>(Via::Value, "[[],[],[]]"),
            "invalid length 3, expected fewer elements in array");
  EXPECT_EQ(read_error<Variables>(Via::Text, "7"),
            "invalid type: integer `7`, expected struct Variables at line 1 column 1");
  // The first bad element ends the read with its own error.
  EXPECT_EQ(read_error<Variables>(Via::Value, R"({"collections":[["c","C",[]],["d"]]})"),
            "invalid length 1, expected struct Collection with 4 elements");
}

// ---- random records survive both forms

Color random_colour(form_test::Rand& r) {
  // Components as 32-bit floats in 0..1: the readers clamp into that range.
  return Color{r.f32(), r.f32(), r.f32(), r.f32()};
}

// The default branch takes the alias, so each path returns a value. Numbers drawn here must be
// finite: others are refused on writing, and NaN would not even equal itself after a round trip.
VariableValue random_value(form_test::Rand& r) {
  switch (r.below(5)) {
    case 0:
      return colour(random_colour(r));
    case 1:
      return number(r.f64());
    case 2:
      return text(r.text());
    case 3:
      return boolean(r.flip());
    default:
      return alias(r.text());
  }
}

// The type is drawn apart from the values, so a number variable may hold a colour or text. The
// record tables do not tie the two together, and the round trip must keep such a variable as it
// is.
Variable random_variable(form_test::Rand& r) {
  Variable v;
  v.id = r.text();
  v.name = r.text();
  v.collection = r.text();
  v.resolved_type = r.pick<VariableType>(4);
  // Assignment evaluates its right side first, so the value is drawn before the mode id. The count
  // is an upper limit, since a repeated id overwrites the earlier entry.
  for (int i = r.below(4); i > 0; --i) v.values[r.text()] = random_value(r);
  v.description = r.text();
  if (r.flip()) {
    // The list is created before its length is drawn, so a length of 0 gives an empty list and a
    // failed flip gives none. Both cases have to survive the round trip.
    v.scopes.emplace();
    for (int i = r.below(3); i > 0; --i) v.scopes->push_back(r.text());
  }
  v.hidden_from_publishing = r.flip();
  if (r.flip()) v.extends = r.text();
  for (int i = r.below(3); i > 0; --i) v.overrides.insert(r.text());
  for (int i = r.below(3); i > 0; --i) v.code_syntax[r.text()] = r.text();
  return v;
}

Collection random_collection(form_test::Rand& r) {
  Collection c;
  c.id = r.text();
  c.name = r.text();
  // Braces evaluate their elements from left to right, so the id is drawn before the name. With
  // parentheses the order would be unspecified, and the same start could give different records
  // with another compiler.
  for (int i = r.below(4); i > 0; --i) c.modes.push_back(Mode{r.text(), r.text()});
  if (r.flip()) c.extends = r.text();
  return c;
}

TEST(VariablesJson, RandomRecordsSurviveBothForms) {
  // The generator starts from a fixed number, not the clock, so that a failing record can be met
  // again. All builders draw from this one generator, so adding or removing a draw in any of them
  // changes the records that follow.
  form_test::Rand r(20261218);
  for (int i = 0; i < 200; ++i) {
    expect_round_trip(random_value(r));
    expect_round_trip(random_variable(r));
    expect_round_trip(random_collection(r));
    Variables all;
    for (int k = r.below(3); k > 0; --k) all.collections.mut().push_back(random_collection(r));
    for (int k = r.below(3); k > 0; --k) all.variables.push_back(random_variable(r));
    expect_round_trip(all);
    // A fatal failure in a called helper leaves only that helper, and the loop would go on. This
    // check ends the test after the first round with such a failure, instead of repeating it for
    // up to 200.
    if (HasFatalFailure()) return;
  }
}

}  // namespace
}  // namespace sketvane::doc
