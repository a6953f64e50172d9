#include "engine/json/engine_values_json.hpp"

#include <cmath>
#include <utility>
#include <variant>

#include "base/json/typed_codec.hpp"
#include "doc/paint/paint_json_preset.hpp"
#include "doc/values/dev_json.hpp"
#include "doc/values/prop_def_json.hpp"
#include "doc/values/unit_enums_json.hpp"
#include "doc/variables/style_json.hpp"
#include "doc/variables/variable_json.hpp"
#include "doc/variables/variable_tags_json.hpp"

namespace sketvane::engine {

namespace json = base::json;
using json::Value;

namespace {

// The records written here hold only finite numbers and known names, so
// their forms cannot fail; should one ever do, the answer is null rather
// than a half-written object.
template <class T>
Value written(const T& record) {
  auto v = json::to_value(record);
  return v ? std::move(*v) : Value();
}

}  // namespace

Value bool_op_to_value_in_engine(doc::BoolOp op) { return written(op); }
Value prop_def_to_value_in_engine(const doc::PropDef& def) { return written(def); }
Value annotation_to_value_in_engine(const doc::Annotation& annotation) { return written(annotation); }
Value code_link_to_value_in_engine(const doc::CodeLink& link) { return written(link); }
Value image_preset_to_value_in_engine(const doc::ImagePreset& preset) { return written(preset); }
Value style_to_value_in_engine(const doc::Style& style) { return written(style); }
Value variable_type_to_value_in_engine(doc::VariableType type) { return written(type); }

Value variable_value_to_value_in_engine(const doc::VariableValue& value) {
  // A number that is not finite has no JSON number: it is shown as null.
  if (const auto* n = std::get_if<doc::VariableValue::Number>(&value.value); n && !std::isfinite(n->value))
    return Value(json::Object{{"type", "number"}, {"value", Value()}});
  return written(value);
}

Value collection_to_value_in_engine(const doc::Collection& collection) { return written(collection); }

Value variable_to_value_in_engine(const doc::Variable& variable) {
  Value out = written(variable);
  // Values that are not finite are shown as null instead of failing the
  // whole variable.
  if (out.is_null()) {
    doc::Variable copy = variable;
    json::Object values;
    for (const auto& [mode, v] : variable.values) values.insert(mode, variable_value_to_value_in_engine(v));
    copy.values.clear();
    out = written(copy);
    if (out.is_object()) out.mut_object().insert("values", Value(std::move(values)));
  }
  return out;
}

}  // namespace sketvane::engine
