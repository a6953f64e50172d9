#pragma once

// The document records that queries and commands answer with, written as
// JSON values in the owning records' own forms (keys in byte order; a key
// left out is absent, never null):
//
//   BoolOp         "union" | "subtract" | "intersect" | "exclude"
//   PropDef        {"type", ...}: an instance swap leaves out an empty
//                  "preferred", a slot always writes it
//   Annotation     "label", "properties" left out when empty, "category" when none
//   CodeLink       "import_path" left out when empty
//   ImagePreset    {"filters", "name"}
//   Style          "id", "name", "description", "type" and its one value key
//                  ("paints", "style", "effects", "grids"); "bound" when not empty
//   VariableType   "color" | "number" | "string" | "boolean"
//   VariableValue  {"type", "value"}, a number that is not finite as null
//   Collection     "modes" as [{"id", "name"}], "extends" when set
//   Variable       "scopes" when present ([] kept), "hiddenFromPublishing"
//                  only when true, "extends" when set, "overrides" and
//                  "codeSyntax" when not empty
//
// A writer cannot fail: every record has a JSON form.

#include <expected>
#include <string>

#include "base/json/value.hpp"
#include "doc/tree/document.hpp"
#include "doc/tree/node.hpp"
#include "doc/values/component_records.hpp"
#include "doc/variables/style.hpp"
#include "doc/variables/variable.hpp"

namespace sketvane::engine {

base::json::Value bool_op_to_value_in_engine(doc::BoolOp op);
base::json::Value prop_def_to_value_in_engine(const doc::PropDef& def);
base::json::Value annotation_to_value_in_engine(const doc::Annotation& annotation);
base::json::Value code_link_to_value_in_engine(const doc::CodeLink& link);
base::json::Value image_preset_to_value_in_engine(const doc::ImagePreset& preset);
base::json::Value style_to_value_in_engine(const doc::Style& style);
// The same form under the name the style listing is known by.
inline base::json::Value style_to_json_value(const doc::Style& style) { return style_to_value_in_engine(style); }
base::json::Value variable_type_to_value_in_engine(doc::VariableType type);
base::json::Value variable_value_to_value_in_engine(const doc::VariableValue& value);
base::json::Value collection_to_value_in_engine(const doc::Collection& collection);
base::json::Value variable_to_value_in_engine(const doc::Variable& variable);

}  // namespace sketvane::engine
