/*
 * Checks the manifest's JSON writers and readers against one small example plugin. The first test
 * pins the exact text of all three forms, the second changes the example case by case to pin the
 * omission rules, and the third reads each form back and compares it with the manifest it came
 * from. The helpers compact and pretty start from an empty buffer, so the tests can compare whole
 * strings; appending is checked on its own at the end.
 */
#include "engine/json/manifest_json.hpp"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/json/reader.hpp"
#include "base/json/writer.hpp"

namespace sketvane::engine {
namespace {

namespace json = base::json;

// Description, author, label, options, max and widget stay unset, so the example also shows those
// keys being left out.
Manifest example() {
  Manifest m;
  m.id = "com.example.grid";
  m.name = "Grid";
  m.version = "1.0";
  m.main = "module.wasm";
  m.api = 1;
  Param p;
  p.name = "gap";
  p.type = ParamType::Number;
  p.min = 0.0;
  m.commands.push_back(PluginCommand{"make", "Make grid", {p}});
  return m;
}

std::string compact(const Manifest& m) {
  std::string out;
  plugin_manifest_to_compact_json(m, out);
  return out;
}
std::string pretty(const Manifest& m) {
  std::string out;
  plugin_manifest_to_json(m, out);
  return out;
}
std::string value_text(const Manifest& m) { return json::to_string(plugin_manifest_to_value(m)); }

TEST(ManifestJson, PrettyFormOfTheExample) {
  EXPECT_EQ(pretty(example()), R"({
  "id": "com.example.grid",
  "name": "Grid",
  "version": "1.0",
  "main": "module.wasm",
  "api": 1,
  "permissions": {
    "access": "read"
  },
  "commands": [
    {
      "id": "make",
      "label": "Make grid",
      "params": [
        {
          "name": "gap",
          "type": "number",
          "min": 0.0
        }
      ]
    }
  ]
})");
  // Same members and order as the pretty text, with no spaces or line breaks between them.
  EXPECT_EQ(compact(example()),
            R"({"id":"com.example.grid","name":"Grid","version":"1.0","main":"module.wasm","api":1,)"
            R"("permissions":{"access":"read"},"commands":[{"id":"make","label":"Make grid","params":)"
            R"([{"name":"gap","type":"number","min":0.0}]}]})");
  // Keys are sorted at every level here: api now leads the manifest, and min comes before name in
  // the parameter.
  EXPECT_EQ(value_text(example()),
            R"({"api":1,"commands":[{"id":"make","label":"Make grid","params":[{"min":0.0,"name":"gap",)"
            R"("type":"number"}]}],"id":"com.example.grid","main":"module.wasm","name":"Grid",)"
            R"("permissions":{"access":"read"},"version":"1.0"})");
}

// Each case changes the example and names what all three forms must show.
TEST(ManifestJson, OmissionRulesInAllThreeForms) {
  struct Case {
    const char* what;
    // A plain function pointer, so the lambdas in the table can't capture anything.
    void (*change)(Manifest&);
    const char* compact;
  };
  const Case cases[] = {
      {"one-character description and an author",
       [](Manifest& m) {
         m.description = "d";
         m.author = "A";
         // The emptied list is still written, as [].
         m.commands.clear();
       },
       R"({"id":"com.example.grid","name":"Grid","version":"1.0","description":"d","author":"A",)"
       R"("main":"module.wasm","api":1,"permissions":{"access":"read"},"commands":[]})"},
      {"no commands, write access, permitted commands, widget",
       [](Manifest& m) {
         m.commands.clear();
         m.permissions = {PluginAccess::Write, {"node.set"}};
         m.widget = true;
       },
       R"({"id":"com.example.grid","name":"Grid","version":"1.0","main":"module.wasm","api":1,)"
       R"("permissions":{"access":"write","commands":["node.set"]},"commands":[],"widget":true})"},
      {"a command without parameters",
       [](Manifest& m) { m.commands[0].params.clear(); },
       R"({"id":"com.example.grid","name":"Grid","version":"1.0","main":"module.wasm","api":1,)"
       R"("permissions":{"access":"read"},"commands":[{"id":"make","label":"Make grid"}]})"},
      {"NaN min, infinite max",
       [](Manifest& m) {
         // Both bounds are set, so both keys stay, with null. In the first test the unset max is
         // missing altogether.
         m.commands[0].params[0].min = std::nan("");
         m.commands[0].params[0].max = std::numeric_limits<double>::infinity();
       },
       R"({"id":"com.example.grid","name":"Grid","version":"1.0","main":"module.wasm","api":1,)"
       R"("permissions":{"access":"read"},"commands":[{"id":"make","label":"Make grid","params":)"
       R"([{"name":"gap","type":"number","min":null,"max":null}]}]})"},
      {"text parameter with label, options, default object",
       [](Manifest& m) {
         Param& p = m.commands[0].params[0];
         // Drops the number type and the min of the example, so the expected type is the default
         // "text" and no min appears.
         p = Param{};
         p.name = "mode";
         p.label = "Say \"hi\"\n";
         p.options = {"a", "b"};
         // Keys inside a default come out sorted even in compact text, so b, a turns into a, b;
         // the parameter's own keys keep their declared order.
         p.default_value = json::parse(R"({"b":1,"a":2})").value();
       },
       R"({"id":"com.example.grid","name":"Grid","version":"1.0","main":"module.wasm","api":1,)"
       R"("permissions":{"access":"read"},"commands":[{"id":"make","label":"Make grid","params":)"
       R"([{"name":"mode","label":"Say \"hi\"\n","type":"text","default":{"a":2,"b":1},"options":["a","b"]}]}]})"},
      {"a null default is still a default",
       [](Manifest& m) { m.commands[0].params[0].default_value = json::Value(); },
       R"({"id":"com.example.grid","name":"Grid","version":"1.0","main":"module.wasm","api":1,)"
       R"("permissions":{"access":"read"},"commands":[{"id":"make","label":"Make grid","params":)"
       R"([{"name":"gap","type":"number","default":null,"min":0.0}]}]})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh example for each case keeps one change from leaking into the next.
    Manifest m = example();
    c.change(m);
    EXPECT_EQ(compact(m), c.compact);
    // The other two forms hold the same members: pretty text is the compact
    // text laid out, and the value is the compact text with keys sorted.
    auto from_pretty = json::parse(pretty(m));
    auto from_compact = json::parse(compact(m));
    // Stops the test before the dereferences below, which need both parses to have succeeded.
    ASSERT_TRUE(from_pretty && from_compact);
    EXPECT_EQ(*from_pretty, *from_compact);
    // Values are compared, not text, as the two forms differ in key order.
    EXPECT_EQ(plugin_manifest_to_value(m), *from_compact);
  }
}

// Null defaults and non-finite bounds are kept out of this manifest: both read back as none, so
// the result would not equal m.
TEST(ManifestJson, TheThreeFormsRoundTrip) {
  Manifest m = example();
  m.description = "Lays out a grid";
  m.author = "Someone";
  m.api = 3;
  m.permissions = {PluginAccess::Write, {"node.set", "node.get"}};
  m.widget = true;
  Param sel{.name = "kind", .label = "Kind", .type = ParamType::Select, .options = {"rows", "columns"}};
  sel.default_value = json::Value("rows");
  // Its empty label and options are left out of the text, and must come back empty for the
  // comparisons to hold.
  Param note{.name = "n", .type = ParamType::Note};
  m.commands.push_back(PluginCommand{"other", "Other", {sel, note}});
  m.commands[0].params[0].max = 64.5;

  auto from_value = plugin_manifest_from_value(plugin_manifest_to_value(m));
  ASSERT_TRUE(from_value) << from_value.error().to_string();
  EXPECT_EQ(*from_value, m);
  auto from_compact = plugin_manifest_from_json(compact(m));
  ASSERT_TRUE(from_compact) << from_compact.error().to_string();
  EXPECT_EQ(*from_compact, m);
  auto from_pretty = plugin_manifest_from_json(pretty(m));
  ASSERT_TRUE(from_pretty) << from_pretty.error().to_string();
  EXPECT_EQ(*from_pretty, m);

  // Appending keeps what the buffer held.
  std::string buffer = "x";
  plugin_manifest_to_compact_json(m, buffer);
  EXPECT_EQ(buffer, "x" + compact(m));
}

}  // namespace
}  // namespace sketvane::engine
