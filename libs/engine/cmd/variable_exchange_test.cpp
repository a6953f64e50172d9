/*
 * Drives the `variable.export` and `variable.import` commands through the engine's command
 * dispatch and compares whole results: CSS text, JSON text, error strings, document state and undo
 * steps. Documents come either from the two builders here, whose ids and values are spelled out so
 * that the wanted output can be traced by hand, or from the shared styles fixture. The helpers
 * record a failed command as a test failure and hand back an empty or null value, so a test can go
 * on to its own comparison. Export is checked first, then import, including an export fed back
 * into the document it came from. Wanted texts are exact, so a change in spacing, order or number
 * format shows up as a failure.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/json/reader.hpp"
#include "base/json/value.hpp"
#include "base/json/writer.hpp"
#include "base/test_paths.hpp"
#include "base/tool_run_test_support.hpp"
#include "engine/cmd/styles_test_fixture.hpp"
#include "engine/core/command_table_test_support.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/undo.hpp"
#include "engine/files/files_test_support.hpp"

namespace sketvane::engine {
namespace {

using base::json::Array;
using base::json::Object;
using base::json::Value;
using doc::VariableValue;

// Wraps a plain double as a variable value, used both to fill the documents and to state the
// wanted values after an import.
VariableValue number(double n) { return {VariableValue::Number{n}}; }

// "Brand Colors" (Light, Dark) with a colour, three numbers, a text, an
// alias inside, one to "Far" of "Other" and one to nothing; "Odd */ set"
// has a mode whose name holds a double quote.
doc::Document exchange_document() {
  doc::Document d("Exchange");
  d.variables.collections = {
      testing::make_collection("C:1", "Brand Colors", {{"C:1/1", "Light"}, {"C:1/2", "Dark"}}),
      testing::make_collection("C:2", "Other", {{"C:2/1", "Only"}}),
      testing::make_collection("C:3", "Odd */ set", {{"C:3/1", "Base"}, {"C:3/2", "Say \"hi\""}})};
  // Variables are appended in call order, and later code relies on their position: `V:1` is index
  // 0, `V:2` index 1 and so on. A variable inserted in the middle shifts the indexes used for
  // `code_syntax` below and in the round trip test.
  const auto add = [&](std::string id, std::string name, std::string collection, doc::VariableType type,
                       doc::VariableValues values) {
    doc::Variable v = testing::make_variable(std::move(id), std::move(name), std::move(collection), std::move(values));
    // The type is set explicitly because a value need not show it: an alias such as `V:5` holds
    // just a target, while its variable is still a colour.
    v.resolved_type = type;
    d.variables.variables.push_back(std::move(v));
  };
  add("V:1", "Primary / Base", "C:1", doc::VariableType::Color,
      {{"C:1/1", testing::color_value(1, 0, 0)}, {"C:1/2", testing::color_value(0, 0, 1)}});
  // 12.004 tells the two formats apart: CSS rounds to two decimals and prints 12, the JSON export
  // keeps 12.004. In the same way the 0.125 of `ratio` becomes 0.13 in CSS.
  add("V:2", "size", "C:1", doc::VariableType::Number, {{"C:1/1", number(12)}, {"C:1/2", number(12.004)}});
  // No Dark value on purpose: CSS leaves `ratio` out of the Dark block, and an import has to fill
  // that mode from Light.
  add("V:3", "ratio", "C:1", doc::VariableType::Number, {{"C:1/1", number(0.125)}});
  add("V:4", "label", "C:1", doc::VariableType::String, {{"C:1/1", {VariableValue::String{"say \"no\"\\"}}}});
  add("V:5", "link", "C:1", doc::VariableType::Color, {{"C:1/1", {VariableValue::Alias{"V:1"}}}});
  // The first alias names its target by the variable name `Far`, not by the id `V:7`, and still
  // resolves. The second has no target at all, so neither format writes anything for Dark.
  add("V:6", "far link", "C:1", doc::VariableType::Number,
      {{"C:1/1", {VariableValue::Alias{"Far"}}}, {"C:1/2", {VariableValue::Alias{"gone"}}}});
  add("V:7", "Far", "C:2", doc::VariableType::Number, {{"C:2/1", number(4)}});
  add("V:8", "odd", "C:3", doc::VariableType::Boolean,
      {{"C:3/1", {VariableValue::Boolean{true}}}, {"C:3/2", {VariableValue::Boolean{false}}}});
  // Index 1 is `V:2`. Its web syntax replaces the name `size` in CSS: the blanks, the `var()`
  // wrapper and the fallback are dropped, which leaves `--space-md`.
  d.variables.variables.edit()[1].code_syntax = {{"WEB", " var(--space-md, 12px) "}};
  return d;
}

// Takes the arguments as JSON text so that a test can show them as a caller would send them. Text
// that does not parse fails the test, and the command still runs, with a null value as its
// arguments.
CommandResult run(Engine& e, std::string_view id, std::string_view args) {
  auto parsed = base::json::parse(args);
  EXPECT_TRUE(parsed.has_value()) << args;
  return execute_command(e, id, parsed ? *parsed : Value());
}

std::string text_of(const CommandResult& r) {
  // The message after `<<` is evaluated only when the check fails, so `error()` is not called on a
  // successful result.
  EXPECT_TRUE(r.has_value()) << r.error().to_string();
  // A failed command, a missing `text` and a `text` that is no string all end as an empty string.
  // The check above is what tells a failed command from an export that is really empty.
  const Value* text = r ? r->find("text") : nullptr;
  return text && text->is_string() ? std::string(text->as_string()) : std::string();
}

TEST(VariableExport, CssCustomProperties) {
  Engine e = Engine::from_document(exchange_document());
  // The list mixes a name and an id, since either may select a collection. `Other` is not
  // selected, yet `--far-link` still refers to `--far`: CSS keeps the reference, where the JSON
  // export writes the value.
  EXPECT_EQ(text_of(run(e, "variable.export", R"({"format": "css", "collections": ["Brand Colors", "C:3"]})")),
            "/* Brand Colors \u00b7 Light */\n"
            ":root {\n"
            "  --primary-base: #FF0000;\n"
            "  --space-md: 12;\n"
            "  --ratio: 0.13;\n"
            "  --label: \"say  no  \";\n"
            "  --link: var(--primary-base);\n"
            "  --far-link: var(--far);\n"
            "}\n"
            "/* Brand Colors \u00b7 Dark */\n"
            "[data-brand-colors=\"Dark\"] {\n"
            "  --primary-base: #0000FF;\n"
            "  --space-md: 12;\n"
            "}\n"
            "/* Odd * / set \u00b7 Base */\n"
            ":root {\n"
            "  --odd: true;\n"
            "}\n"
            "/* Odd * / set \u00b7 Say  hi  */\n"
            "[data-odd-set=\"Say  hi \"] {\n"
            "  --odd: false;\n"
            "}\n");
  // An empty list selects nothing, which differs from leaving the list out.
  EXPECT_EQ(text_of(run(e, "variable.export", R"({"format": "css", "collections": []})")), "");
}

TEST(VariableExport, LocalVariablesJson) {
  Engine e = Engine::from_document(exchange_document());
  // No `format` is given, so this also pins JSON as the default.
  const std::string text = text_of(run(e, "variable.export", R"({"collections": ["Brand Colors", "C:3"]})"));
  auto parsed = base::json::parse(text);
  ASSERT_TRUE(parsed.has_value()) << text;
  const Value* variables = parsed->find("meta")->find("variables");
  EXPECT_EQ(base::json::to_string(*variables->find("V:2")->find("valuesByMode")), R"({"C:1/1":12.0,"C:1/2":12.004})");
  EXPECT_EQ(base::json::to_string(*variables->find("V:3")->find("valuesByMode")), R"({"C:1/1":0.125})");
  // An alias out of the export is its value; one to nothing is left out.
  EXPECT_EQ(base::json::to_string(*variables->find("V:6")->find("valuesByMode")), R"({"C:1/1":4.0})");
  // `V:7` belongs to the collection that was not selected. That is why the alias to it had to be
  // replaced by its value 4 above: its id would lead nowhere within this JSON.
  EXPECT_EQ(variables->find("V:7"), nullptr);
  EXPECT_NE(text.find("\n  \"meta\": {\n    \"variableCollections\": {"), std::string::npos) << text;
  EXPECT_NE(text.find("\"Say \\\"hi\\\"\""), std::string::npos) << "the JSON keeps the quote";
  EXPECT_EQ(text.back(), '}');

  // With no variables the envelope is still complete: both maps are present and empty, so a reader
  // can look into `meta` without a special case.
  Engine empty = Engine::from_document(doc::Document("Empty"));
  EXPECT_EQ(text_of(run(empty, "variable.export", "{}")),
            "{\n  \"error\": false,\n  \"meta\": {\n    \"variableCollections\": {},\n    \"variables\": {}\n  },\n"
            "  \"status\": 200\n}");
}

// Without a list every collection of this file goes out, but not the
// library's copies; with one, exactly those named.
TEST(VariableExport, SelectionFormatAndPath) {
  Engine e = testing::styles_engine();
  auto all = base::json::parse(text_of(run(e, "variable.export", "{}")));
  ASSERT_TRUE(all.has_value());
  const Value* collections = all->find("meta")->find("variableCollections");
  EXPECT_TRUE(collections->find("VariableCollectionId:1"));
  EXPECT_TRUE(collections->find("VariableCollectionId:3"));
  EXPECT_FALSE(collections->find("VariableCollectionId:9")) << "library copies stay out";
  auto lib = base::json::parse(text_of(run(e, "variable.export", R"({"collections": ["Lib"]})")));
  ASSERT_TRUE(lib.has_value());
  EXPECT_TRUE(lib->find("meta")->find("variableCollections")->find("VariableCollectionId:9"));

  struct Refusal {
    std::string_view args;
    std::string_view error;
  };
  // Matching is exact: `CSS` is not `css`, and `theme` does not find `Theme`. One bad entry
  // refuses the whole export even when another entry is good. The message shows the entry as JSON,
  // so a string appears in quotes and the number 3 without them.
  const Refusal refusals[] = {
      {R"({"format": "CSS"})", "invalid parameters for `variable.export`: format: json|css"},
      {R"({"collections": "Theme"})", "invalid parameters for `variable.export`: collections: [collection ids or names]"},
      {R"({"collections": ["Theme", "theme"]})", "invalid parameters for `variable.export`: no collection \"theme\""},
      {R"({"collections": ["Theme", 3]})", "invalid parameters for `variable.export`: no collection 3"},
  };
  for (const Refusal& r : refusals) {
    auto out = run(e, "variable.export", r.args);
    ASSERT_FALSE(out.has_value()) << r.args;
    EXPECT_EQ(out.error().to_string(), r.error);
  }
  // An engine built without a document has no active tab to export from, so the command has to
  // answer with an error.
  Engine none;
  EXPECT_EQ(run(none, "variable.export", "{}").error().to_string(), "no open document");

  testing::TempDir dir;
  const std::string path = dir.at("theme.css");
  // The doubled braces are how `fmt` writes a literal brace; the single pair in the middle takes
  // the path.
  auto written = run(e, "variable.export", fmt::format(R"({{"format": "css", "path": "{}"}})", path));
  ASSERT_TRUE(written.has_value()) << written.error().to_string();
  // With a path the reply holds the path alone, without the `text` that a plain export returns.
  EXPECT_EQ(*written, Value(Object{{"path", Value(path)}}));
  std::stringstream file;
  file << std::ifstream(path).rdbuf();
  // The file has to match the returned text byte for byte, so both ways out give the same CSS.
  EXPECT_EQ(file.str(), text_of(run(e, "variable.export", R"({"format": "css"})")));
  // A folder that does not exist is an error; the export does not create it.
  EXPECT_FALSE(run(e, "variable.export", fmt::format(R"({{"path": "{}/no/folder/x.json"}})", dir.path().string()))
                   .has_value());
  // Checked last, after every export above, the refused ones included, so a single undo step left
  // by one of them would show.
  EXPECT_TRUE(e.active_tab()->undo.empty()) << "export changes nothing";
}

// Names and texts made to break out of the CSS: comment ends, quotes,
// backslashes, CR, FF and other control characters, braces and
// semicolons. Collection "Brand" has three modes, the second the break-out
// of a CR inside the attribute string; "*/ evil" has one.
doc::Document hostile_document() {
  using namespace std::string_literals;
  doc::Document d("Hostile");
  const std::string brand = "Brand */ \"x\" \\ \r\f{};";
  const std::string base = "Base */ end";
  const std::string cr = "x\r] {} body { color: red } [a=\"";
  // Mixes form feed, backslash, quote, two control characters, tab, delete and line feed. Each
  // becomes one blank while braces and semicolons stay, because those are harmless inside a
  // comment or a quoted string.
  const std::string controls = "y\f} \\\" {; \x01\x1b\t\x7f\n z"s;
  d.variables.collections = {
      testing::make_collection("C:1", brand, {{"C:1/1", base}, {"C:1/2", cr}, {"C:1/3", controls}}),
      testing::make_collection("C:2", "*/ evil {\r", {{"C:2/1", "Only \"mode\""}})};
  const auto add = [&](std::string id, std::string name, std::string collection, doc::VariableType type,
                       doc::VariableValues values) {
    doc::Variable v = testing::make_variable(std::move(id), std::move(name), std::move(collection), std::move(values));
    v.resolved_type = type;
    d.variables.variables.push_back(std::move(v));
  };
  const auto text = [](std::string t) { return VariableValue{VariableValue::String{std::move(t)}}; };
  // The `s` suffix matters for the first text: it holds a NUL, and a plain literal converted to a
  // string would stop there and lose ` end`. The name reduces to `a-b-c`, since a run of other
  // characters becomes one hyphen and a trailing run is dropped.
  add("V:1", "a\r}b{c;*/", "C:1", doc::VariableType::String,
      {{"C:1/1", text("say \"hi\"; } body { color: red } \r\f\\ */ /* \0 end"s)},
       {"C:1/2", text("\"}\r{")},
       {"C:1/3", text("plain")}});
  add("V:2", "gap", "C:1", doc::VariableType::Number, {{"C:1/1", number(4)}, {"C:1/2", number(8)}});
  add("V:3", "ink", "C:1", doc::VariableType::Color, {{"C:1/1", testing::color_value(0, 0, 0)}});
  add("V:4", "*/ x {", "C:1", doc::VariableType::Boolean, {{"C:1/3", {VariableValue::Boolean{true}}}});
  // CR, LF and FF give three blanks: a CR LF pair is not folded into one.
  add("V:5", "line", "C:2", doc::VariableType::String, {{"C:2/1", text("\r\n\f")}});
  // Points at a variable whose web syntax has to be cleaned, so the reference must go through the
  // same cleaning as the declaration: both read `--a-b`.
  add("V:6", "gap link", "C:2", doc::VariableType::Number, {{"C:2/1", {VariableValue::Alias{"V:2"}}}});
  doc::VariableList& list = d.variables.variables;
  // Indexes 1 and 2 are `gap` and `ink`. `--a;}b{` is not a plain property name and becomes
  // `--a-b`; `--ok_name-1` is one and passes unchanged, underscore included, once its `var()`
  // wrapper and fallback are gone.
  list.edit()[1].code_syntax = {{"WEB", "--a;}b{"}};
  list.edit()[2].code_syntax = {{"WEB", " var(--ok_name-1, 3px) "}};
  return d;
}

// Every character that could end a comment or a string early is a blank,
// in comments, in the attribute string and in string values alike; a
// code-syntax name that is no plain custom property name is made one.
TEST(VariableExport, HostileNamesStayInsideTheirText) {
  Engine e = Engine::from_document(hostile_document());
  const std::string css = text_of(run(e, "variable.export", R"({"format": "css"})"));
  EXPECT_EQ(css,
            "/* Brand * /  x      {}; \u00b7 Base * / end */\n"
            ":root {\n"
            "  --a-b-c: \"say  hi ; } body { color: red }     * / /*   end\";\n"
            "  --a-b: 4;\n"
            "  --ok_name-1: #000000;\n"
            "}\n"
            "/* Brand * /  x      {}; \u00b7 x ] {} body { color: red } [a=  */\n"
            "[data-brand-x=\"x ] {} body { color: red } [a= \"] {\n"
            "  --a-b-c: \" } {\";\n"
            "  --a-b: 8;\n"
            "}\n"
            "/* Brand * /  x      {}; \u00b7 y }    {;       z */\n"
            "[data-brand-x=\"y }    {;       z\"] {\n"
            "  --a-b-c: \"plain\";\n"
            "  --x: true;\n"
            "}\n"
            "/* * / evil {  \u00b7 Only  mode  */\n"
            ":root {\n"
            "  --line: \"   \";\n"
            "  --gap-link: var(--a-b);\n"
            "}\n");

  // An independent parser reads one comment and one rule per mode, a
  // selector that is ":root" or the collection's attribute holding the
  // mode's name, no errors, and nothing but custom properties.
  testing::TempDir dir;
  const std::string path = dir.at("hostile.css");
  testing::write_file(path, css);
  const base::testing::ToolRun outline = base::testing::run_tool(
      fmt::format("/usr/bin/python3 '{}/styles/css_outline.py' '{}'", SKETVANE_TEST_DATA_DIR, path));
  // Stops here when the tool did not run, since its output would then not be the JSON parsed next;
  // the message names the package it needs.
  ASSERT_EQ(outline.status, 0) << "css_outline.py needs python3-tinycss2 (scripts/setup.sh): " << outline.output;
  auto parsed = base::json::parse(outline.output);
  ASSERT_TRUE(parsed.has_value()) << outline.output;
  EXPECT_EQ(base::json::to_string(*parsed->find("errors")), "[]");
  // What the parser should report for one mode. The comment is the text between the delimiters, so
  // it begins and ends with the blanks next to them.
  struct Block {
    std::string comment;
    std::string selector;
    std::vector<std::string> properties;
  };
  const std::vector<Block> want = {
      {" Brand * /  x      {}; \u00b7 Base * / end ", R"({"root":true})", {"--a-b-c", "--a-b", "--ok_name-1"}},
      {" Brand * /  x      {}; \u00b7 x ] {} body { color: red } [a=  ",
       R"({"attribute":"data-brand-x","value":"x ] {} body { color: red } [a= "})", {"--a-b-c", "--a-b"}},
      {" Brand * /  x      {}; \u00b7 y }    {;       z ",
       R"({"attribute":"data-brand-x","value":"y }    {;       z"})", {"--a-b-c", "--x"}},
      {" * / evil {  \u00b7 Only  mode  ", R"({"root":true})", {"--line", "--gap-link"}},
  };
  const base::json::ArrayView nodes = parsed->find("nodes")->as_array();
  // Comment and rule alternate, so four modes give eight nodes. The size must be settled before
  // the loop, which indexes `2 * i` and `2 * i + 1`.
  ASSERT_EQ(nodes.size(), 2 * want.size()) << outline.output;
  for (std::size_t i = 0; i < want.size(); ++i) {
    const Value& comment = nodes[2 * i];
    const Value& rule = nodes[2 * i + 1];
    ASSERT_EQ(comment.find("type")->as_string(), "comment") << outline.output;
    EXPECT_EQ(comment.find("value")->as_string(), want[i].comment);
    ASSERT_EQ(rule.find("type")->as_string(), "rule") << outline.output;
    EXPECT_EQ(base::json::to_string(*rule.find("selector")), want[i].selector);
    std::vector<std::string> properties;
    for (const Value& declaration : rule.find("declarations")->as_array()) {
      const std::string name(declaration.as_array()[0].as_string());
      // A name without the two hyphens would be an ordinary property, such as the `color` planted
      // in the texts, that had escaped from its string.
      EXPECT_TRUE(name.starts_with("--")) << name;
      properties.push_back(name);
    }
    EXPECT_EQ(properties, want[i].properties) << "block " << i;
  }
  // The string values come through whole, each one string.
  const Value& first = nodes[1].find("declarations")->as_array()[0];
  EXPECT_EQ(first.as_array()[1].as_string(), "\"say  hi ; } body { color: red }     * / /*   end\"");
}

// Returns a reference into the result, so the caller has to keep that result in a variable for as
// long as it reads the value.
const Value& result_of(const CommandResult& r) {
  EXPECT_TRUE(r.has_value()) << r.error().to_string();
  // Static so that the reference returned for a failed command still points to a living object.
  static const Value none;
  return r ? *r : none;
}

// The file's own export taken back: nothing added, every variable updated,
// the same values written, except that an alias out of the export comes
// back as the value it had and a mode a variable had no value for takes
// the default mode's; one undo step.
TEST(VariableImport, AFilesOwnExportComesBackUnchanged) {
  Engine e = Engine::from_document(exchange_document());
  const std::string text = text_of(run(e, "variable.export", R"({"collections": ["Brand Colors", "C:3"]})"));
  // A copy, since the import changes the document. `after` further down is a reference, taken once
  // the command has run.
  const doc::Variables before = e.active_tab()->document->variables;
  const std::size_t steps = e.active_tab()->undo.size();
  auto r = execute_command(e, "variable.import", Value(Object{{"variables", Value(text)}}));
  // Seven variables were in the export: `V:1` to `V:6` and `V:8`. `V:7` was not, so it is not
  // counted and must stay as it was.
  EXPECT_EQ(base::json::to_string(result_of(r)), R"({"collections":0,"updated":7,"variables":0,"warnings":[]})");
  const doc::Variables& after = e.active_tab()->document->variables;
  EXPECT_EQ(after.collections, before.collections);
  ASSERT_EQ(after.variables.size(), before.variables.size());
  // The indexes stand for `V:1`, `V:2`, `V:7` and `V:8`: three with a value in each of their
  // modes, and the one the import did not touch.
  for (const std::size_t whole : {0, 1, 6, 7}) EXPECT_EQ(after.variables[whole], before.variables[whole]) << whole;
  EXPECT_EQ(after.variables[2].values.at("C:1/2"), number(0.125));
  EXPECT_EQ(after.variables[4].values.at("C:1/2"), (VariableValue{VariableValue::Alias{"V:1"}}));
  // The Light alias to `Far` comes back as its value 4. Dark held the alias to nothing, which the
  // export left out, so it is filled with the Light value and also reads 4.
  EXPECT_EQ(after.variables[5].values.at("C:1/1"), number(4));
  EXPECT_EQ(after.variables[5].values.at("C:1/2"), number(4));
  EXPECT_EQ(e.active_tab()->undo.size(), steps + 1);
}

// Collections join by name, modes by name, variables by name and type;
// everything else is added.
TEST(VariableImport, MergesByNameAndWarnsOfWhatItSkips) {
  Engine e = testing::styles_engine();
  // `a` and `b` both carry the name `Theme` and land in the same collection. Mode ids such as `l`
  // and `x` count only within their own imported collection; the name `Light` is what links them
  // to the file's mode.
  const std::string json = R"({"meta": {
    "variableCollections": {
      "a": {"name": "Theme", "modes": [{"modeId": "l", "name": "Light"}, {"modeId": "d", "name": "Dim"}]},
      "b": {"name": "Theme", "modes": [{"modeId": "x", "name": "Light"}]},
      "c": {"name": "Lib", "modes": [{"modeId": "m", "name": "Default"}]},
      "e": {"name": "Brand B", "modes": [{"modeId": "m", "name": "Light"}]}
    },
    "variables": {
      "1": {"name": "space", "variableCollectionId": "a", "resolvedType": "FLOAT", "valuesByMode": {"l": 1, "d": 2}},
      "2": {"name": "brand", "variableCollectionId": "a", "resolvedType": "FLOAT", "valuesByMode": {"l": 3}},
      "3": {"name": "new/one", "variableCollectionId": "b", "resolvedType": "BOOLEAN", "valuesByMode": {"x": false}},
      "4": {"name": "new/one", "variableCollectionId": "a", "resolvedType": "BOOLEAN", "valuesByMode": {"d": true}},
      "5": {"name": "libColor", "variableCollectionId": "c", "resolvedType": "COLOR",
            "valuesByMode": {"m": {"r": 0, "g": 1, "b": 0}}},
      "6": {"name": "pointer", "variableCollectionId": "e", "resolvedType": "COLOR",
            "valuesByMode": {"m": {"type": "VARIABLE_ALIAS", "id": "5"}}},
      "7": {"name": "lost", "variableCollectionId": "e", "resolvedType": "COLOR",
            "valuesByMode": {"m": {"type": "VARIABLE_ALIAS", "id": "elsewhere"}}}
    }}})";
  auto r = execute_command(e, "variable.import", Value(Object{{"variables", Value(json)}}));
  // Two collections are added, for `c` and `e`. The updates are `space` and the second `new/one`;
  // the additions are the first `new/one`, `libColor` and `pointer`. `lost` is not added, as its
  // only value was an alias that had to be skipped.
  EXPECT_EQ(base::json::to_string(result_of(r)),
            R"({"collections":2,"updated":2,"variables":3,"warnings":["variable aliases to variables that aren't in )"
            R"(the variables JSON (or of another type) were skipped","`brand` is a color variable in this file: the )"
            R"(number one was skipped"]})");
  const base::json::Value summary = testing::document_summary(e);
  const auto at = [&](std::string_view path) { return base::json::to_string(testing::summary_at(summary, path)); };
  // Dim joins Theme with every variable's Light value, then the imported ones.
  EXPECT_EQ(at("collections.VariableCollectionId:1.modes"),
            R"([{"id":"VariableCollectionId:1/mode1","name":"Light"},{"id":"VariableCollectionId:1/mode2","name":"Dark"},)"
            R"({"id":"VariableCollectionId:1/mode3","name":"Dim"}])");
  // `space` takes 1 for Light and 2 for Dim. The import says nothing of Dark, so the 16 in the
  // file stays.
  EXPECT_EQ(at("variables.VariableID:2.values"),
            R"({"VariableCollectionId:1/mode1":"1","VariableCollectionId:1/mode2":"16","VariableCollectionId:1/mode3":"2"})");
  EXPECT_EQ(at("variables.VariableID:1.values"),
            R"({"VariableCollectionId:1/mode1":"FF0000","VariableCollectionId:1/mode2":"0000FF","VariableCollectionId:1/mode3":"FF0000"})");
  // "new/one" came twice: added once, then updated.
  EXPECT_EQ(at("variables.VariableID:10.name"), R"("new/one")");
  // The first `new/one` gives false. The second comes from `a`, which lists Light and Dim but has
  // a value for Dim alone, and both end up true. Dark is not a mode of `a` and keeps false.
  EXPECT_EQ(at("variables.VariableID:10.values"),
            R"({"VariableCollectionId:1/mode1":"true","VariableCollectionId:1/mode2":"false","VariableCollectionId:1/mode3":"true"})");
  // A library copy and an extended collection are never joined.
  EXPECT_EQ(at("collections.VariableCollectionId:10.name"), R"("Lib 2")");
  EXPECT_EQ(at("collections.VariableCollectionId:11.name"), R"("Brand B 2")");
  // The alias was written with the imported id `5`; it has to be translated to the id `libColor`
  // received in this file.
  EXPECT_EQ(at("variables.VariableID:12.values"), R"({"VariableCollectionId:11/mode1":"→ VariableID:11"})");
  EXPECT_EQ(at("undo"), "1");
}

// An imported alias that would close a loop with the file's own aliases is
// not written; the value the variable had stays.
TEST(VariableImport, AnAliasThatWouldLoopIsAWarning) {
  Engine e = testing::styles_engine();
  // This JSON has no `meta` around its two maps, a form the import accepts as well.
  const std::string json = R"({"variableCollections": {
      "t": {"name": "Theme", "modes": [{"modeId": "l", "name": "Light"}]}},
    "variables": {
      "a": {"name": "accent", "variableCollectionId": "t", "resolvedType": "COLOR", "valuesByMode": {"l": {"r": 0, "g": 0, "b": 0}}},
      "b": {"name": "brand", "variableCollectionId": "t", "resolvedType": "COLOR",
            "valuesByMode": {"l": {"type": "VARIABLE_ALIAS", "id": "c"}}},
      "c": {"name": "ink", "variableCollectionId": "t", "resolvedType": "COLOR",
            "valuesByMode": {"l": {"type": "VARIABLE_ALIAS", "id": "b"}}}
    }})";
  auto r = execute_command(e, "variable.import", Value(Object{{"variables", Value(json)}}));
  // `brand` and `ink` refer to each other. The alias of `brand` is kept and the one of `ink`,
  // which would close the loop, is refused, so there is one warning and not two.
  EXPECT_EQ(base::json::to_string(result_of(r)),
            R"({"collections":0,"updated":2,"variables":1,"warnings":["`ink`: the alias would refer back to itself"]})");
  const base::json::Value summary = testing::document_summary(e);
  EXPECT_EQ(base::json::to_string(testing::summary_at(summary, "variables.VariableID:1.values")),
            R"({"VariableCollectionId:1/mode1":"→ VariableID:10","VariableCollectionId:1/mode2":"0000FF"})");
  // `ink` is new and its only imported value was refused, so it shows black in both modes.
  EXPECT_EQ(base::json::to_string(testing::summary_at(summary, "variables.VariableID:10.values")),
            R"({"VariableCollectionId:1/mode1":"000000","VariableCollectionId:1/mode2":"000000"})");
}

TEST(VariableImport, Refusals) {
  Engine e = testing::styles_engine();
  testing::TempDir dir;
  const std::string css = dir.at("theme.css");
  // The file exists and can be read, so the later failure comes from its content and not from
  // opening it.
  testing::write_file(css, ":root {\n}\n");
  struct Refusal {
    Value args;
    std::string error;
  };
  // Each case fails at a different point: no argument, an object without the two maps, a value of
  // the wrong type, and a string that is taken as a path but names no file. The last reports the
  // system's error after the path, without the prefix about invalid parameters.
  const Refusal refusals[] = {
      {Value(Object{}), "invalid parameters for `variable.import`: `variables` (the variables JSON: an object, JSON "
                        "text or a path) required"},
      {Value(Object{{"variables", Value(Object{{"meta", Value(Object{})}})}}),
       "invalid parameters for `variable.import`: variables: expected the local variables JSON "
       "(`meta.variableCollections` and `meta.variables`)"},
      {Value(Object{{"variables", Value(7)}}),
       "invalid parameters for `variable.import`: variables: the local variables JSON (an object, JSON text or a path)"},
      {Value(Object{{"variables", Value(dir.at("missing.json"))}}),
       fmt::format("{}: No such file or directory", dir.at("missing.json"))},
  };
  for (const Refusal& r : refusals) {
    auto out = execute_command(e, "variable.import", r.args);
    ASSERT_FALSE(out.has_value()) << base::json::to_string(r.args);
    EXPECT_EQ(out.error().to_string(), r.error);
  }
  // A CSS export is not JSON: it is read as the file it names, and fails.
  auto from_css = execute_command(e, "variable.import", Value(Object{{"variables", Value(css)}}));
  ASSERT_FALSE(from_css.has_value());
  EXPECT_NE(from_css.error().to_string().find("variables: "), std::string::npos) << from_css.error().to_string();
  // None of the refused imports above may leave an undo step behind.
  EXPECT_TRUE(e.active_tab()->undo.empty());
  Engine none;
  // The JSON has a valid form, so the missing document is the reason for the refusal.
  auto no_document = execute_command(
      none, "variable.import", Value(Object{{"variables", Value(R"({"variableCollections": {}})")}}));
  EXPECT_EQ(no_document.error().to_string(), "no open document");
}

}  // namespace
}  // namespace sketvane::engine
