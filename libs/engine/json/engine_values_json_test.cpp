/*
 * Each writer of document records is called on small hand-made records and its compact text is
 * compared with a literal. Short records go through a table of cases; the text style and the image
 * preset are checked key by key, so their longer nested objects need not be spelled out. The last
 * step covers a variable with an infinite value, which takes a separate path through the writer.
 */
#include "engine/json/engine_values_json.hpp"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/json/reader.hpp"
#include "base/json/writer.hpp"

namespace sketvane::engine {
namespace {

namespace json = base::json;

// Comparing printed text rather than values also pins the key order and the number form, for
// example 8.0 and not 8.
std::string text(const json::Value& v) { return json::to_string(v); }

TEST(EngineValuesJson, RecordsGolden) {
  // The fields not named here show what an untouched variable writes: "description" appears as an
  // empty string, while "scopes", "extends", "overrides", "codeSyntax" and "hiddenFromPublishing"
  // are absent from the text.
  doc::Variable plain{.id = "VariableID:1",
                      .name = "gap",
                      .collection = "C",
                      .resolved_type = doc::VariableType::Number,
                      .values = {{"m1", doc::VariableValue{doc::VariableValue::Number{8}}}}};
  doc::Variable full = plain;
  // An empty list that is present differs from no list: this variable writes "scopes":[], whereas
  // the plain one has no such key.
  full.scopes = std::vector<std::string>{};
  full.hidden_from_publishing = true;
  full.extends = "VariableID:0";
  // The modes are given out of order on purpose: the expected text lists them as ["m1","m2"].
  full.overrides = {"m2", "m1"};
  full.code_syntax = {{"WEB", "--gap"}};
  // With no values left the key is still written, as "values":{}.
  full.values.clear();

  // The paint style has no paints, yet its value key must appear as "paints":[]; only "bound"
  // drops out when empty.
  doc::Style paint_style{.id = "S:1", .name = "Brand", .kind = doc::StyleKind{doc::StyleKind::Paint{}}};
  doc::Style text_style{.id = "S:2", .name = "Body", .description = "d", .kind = doc::StyleKind{doc::StyleKind::Text{}}};
  text_style.bound = {{"font_size", "VariableID:3"}};

  // The value is stored, not a function that makes it, so all writers in the table have run before
  // the first comparison.
  struct Case {
    const char* what;
    json::Value got;
    const char* want;
  };
  // Several rows pair up around left-out keys. An instance swap with no preferred entries omits
  // "preferred" while a slot writes []; an annotation with an empty label loses "label" even
  // though its other keys are written. The NaN row expects the "type" key to survive beside a null
  // value.
  const std::vector<Case> cases{
      {"bool op", bool_op_to_value_in_engine(doc::BoolOp::Intersect), R"("intersect")"},
      {"bool op exclude", bool_op_to_value_in_engine(doc::BoolOp::Exclude), R"("exclude")"},
      {"instance swap without preferred", prop_def_to_value_in_engine(doc::PropDef{doc::InstanceSwapProp{12, {}}}),
       R"({"default":12,"type":"instanceSwap"})"},
      {"slot without preferred", prop_def_to_value_in_engine(doc::PropDef{doc::SlotProp{}}),
       R"({"preferred":[],"type":"slot"})"},
      {"variant keeps option order",
       prop_def_to_value_in_engine(doc::PropDef{doc::VariantProp{{"Default", "Hover"}, "Default"}}),
       R"({"default":"Default","options":["Default","Hover"],"type":"variant"})"},
      {"boolean", prop_def_to_value_in_engine(doc::PropDef{doc::BooleanProp{true}}),
       R"({"default":true,"type":"boolean"})"},
      {"annotation with only a label", annotation_to_value_in_engine(doc::Annotation{.label = "Note"}),
       R"({"label":"Note"})"},
      {"empty annotation", annotation_to_value_in_engine(doc::Annotation{}), "{}"},
      {"annotation with all",
       annotation_to_value_in_engine(doc::Annotation{.label = "", .properties = {"width"}, .category = "c1"}),
       R"({"category":"c1","properties":["width"]})"},
      {"code link without import path",
       code_link_to_value_in_engine(doc::CodeLink{.language = "react", .name = "Button", .template_text = "<B/>"}),
       R"({"language":"react","name":"Button","template":"<B/>"})"},
      {"paint style without bindings", style_to_value_in_engine(paint_style),
       R"({"description":"","id":"S:1","name":"Brand","paints":[],"type":"paint"})"},
      {"variable type", variable_type_to_value_in_engine(doc::VariableType::Boolean), R"("boolean")"},
      {"alias value", variable_value_to_value_in_engine(doc::VariableValue{doc::VariableValue::Alias{"VariableID:9"}}),
       R"({"type":"alias","value":"VariableID:9"})"},
      {"number value", variable_value_to_value_in_engine(doc::VariableValue{doc::VariableValue::Number{0.5}}),
       R"({"type":"number","value":0.5})"},
      {"NaN value", variable_value_to_value_in_engine(doc::VariableValue{doc::VariableValue::Number{std::nan("")}}),
       R"({"type":"number","value":null})"},
      {"collection extending nothing",
       collection_to_value_in_engine(doc::Collection{.id = "C", .name = "Theme", .modes = {{"m1", "Light"}}}),
       R"({"id":"C","modes":[{"id":"m1","name":"Light"}],"name":"Theme"})"},
      {"collection extending another",
       collection_to_value_in_engine(doc::Collection{.id = "C2", .name = "T2", .extends = "C"}),
       R"({"extends":"C","id":"C2","modes":[],"name":"T2"})"},
      {"plain variable", variable_to_value_in_engine(plain),
       R"({"collection":"C","description":"","id":"VariableID:1","name":"gap","resolvedType":"number",)"
       R"("values":{"m1":{"type":"number","value":8.0}}})"},
      {"variable with everything", variable_to_value_in_engine(full),
       R"({"codeSyntax":{"WEB":"--gap"},"collection":"C","description":"","extends":"VariableID:0",)"
       R"("hiddenFromPublishing":true,"id":"VariableID:1","name":"gap","overrides":["m1","m2"],)"
       R"("resolvedType":"number","scopes":[],"values":{}})"},
  };
  // A failed EXPECT_EQ does not end the loop, so one run reports every wrong row, each labelled by
  // its name.
  for (const Case& c : cases) EXPECT_EQ(text(c.got), c.want) << c.what;

  // A text style carries its text style object under "style"; "bound" is
  // written once a field is bound.
  json::Value t = style_to_value_in_engine(text_style);
  // The lookups below need an object, so the test ends here if the writer gave null.
  ASSERT_TRUE(t.is_object());
  EXPECT_EQ(text(*t.find("type")), R"("text")");
  // This must stop the test on failure, because the next check dereferences the result.
  ASSERT_NE(t.find("style"), nullptr);
  // The font family was not set above, so this is the default of a new text style.
  EXPECT_EQ(text(*t.find("style")->find("font_family")), R"("Inter")");
  EXPECT_EQ(text(*t.find("bound")), R"({"font_size":"VariableID:3"})");
  EXPECT_EQ(text(*t.find("description")), R"("d")");

  json::Value preset = image_preset_to_value_in_engine(doc::ImagePreset{.name = "Warm"});
  ASSERT_TRUE(preset.is_object());
  EXPECT_EQ(text(*preset.find("name")), R"("Warm")");
  EXPECT_TRUE(preset.find("filters")->is_object());
  // With "name" and "filters" both found above, a size of two proves there is no further key; the
  // contents of "filters" are not compared.
  EXPECT_EQ(preset.as_object().size(), 2u);

  // A variable whose value is not finite still writes, with that value null.
  doc::Variable broken = plain;
  // One infinite value makes the plain form of the whole variable fail, so the writer falls back
  // to writing the variable without values and adding them one by one. The finite "m1" checks that
  // good values survive that path unchanged.
  broken.values["m2"] = doc::VariableValue{doc::VariableValue::Number{INFINITY}};
  EXPECT_EQ(text(*variable_to_value_in_engine(broken).find("values")),
            R"({"m1":{"type":"number","value":8.0},"m2":{"type":"number","value":null}})");
}

}  // namespace
}  // namespace sketvane::engine
