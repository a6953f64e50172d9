#include "format/fig/export/fig_component_props.hpp"

#include <string>
#include <variant>

#include "format/fig/export/fig_fields.hpp"

namespace sketvane::format {

std::optional<std::string_view> fig_prop_type_name(const doc::PropDef& def) {
  if (std::holds_alternative<doc::BooleanProp>(def)) return "BOOL";
  if (std::holds_alternative<doc::TextProp>(def)) return "TEXT";
  if (std::holds_alternative<doc::InstanceSwapProp>(def)) return "INSTANCE_SWAP";
  return std::nullopt;
}

std::optional<FigValue> fig_component_prop_def(FigExportState& state, std::string_view name,
                                               const doc::PropDef& def) {
  const std::optional<std::string_view> type = fig_prop_type_name(def);
  // A file's variants are known by their names, and slot properties are
  // noted by the layer writer.
  if (!type) return std::nullopt;
  const auto id = state.prop_def_ids.find({std::string(name), std::string(*type)});
  if (id == state.prop_def_ids.end()) return std::nullopt;
  FigValue initial = FigValue::object();
  if (const auto* b = std::get_if<doc::BooleanProp>(&def)) {
    initial.add("boolValue", FigValue::boolean(b->default_value));
  } else if (const auto* t = std::get_if<doc::TextProp>(&def)) {
    FigValue data = FigValue::object();
    data.add("characters", fig_str(t->default_value));
    initial.add("textValue", std::move(data));
  } else {
    const auto& swap = std::get<doc::InstanceSwapProp>(def);
    if (!swap.preferred.empty()) note_loss(state, kFigPreferredSwapNote);
    // A default that is no written layer leaves the definition out; its
    // references still point at its id, which another component's
    // definition of the same property may carry.
    const auto local = state.layer_ids.find(swap.default_value);
    if (local == state.layer_ids.end()) return std::nullopt;
    initial.add("guidValue", fig_guid({1, local->second}));
  }
  FigValue out = FigValue::object();
  out.add("id", fig_guid({2, id->second}));
  out.add("name", fig_str(name));
  out.add("initialValue", std::move(initial));
  out.add("type", FigValue::enumeration(*type));
  return out;
}

std::optional<FigValue> fig_prop_ref_entry(FigExportState& state, std::string_view field,
                                           std::string_view property) {
  struct Row {
    std::string_view field, type, variable_field, resolved;
  };
  static constexpr Row kRows[] = {
      {"visible", "BOOL", "VISIBLE", "BOOLEAN"},
      {"characters", "TEXT", "TEXT_DATA", "TEXT_DATA"},
      {"mainComponent", "INSTANCE_SWAP", "OVERRIDDEN_SYMBOL_ID", "SYMBOL_ID"},
  };
  const Row* row = nullptr;
  for (const Row& r : kRows)
    if (r.field == field) row = &r;
  if (!row) {
    note_loss(state, kFigSlotLayerNote);
    return std::nullopt;
  }
  // A property that no component of the file declares with this type has
  // nothing to point at; the layer's own value stands for it.
  const auto id = state.prop_def_ids.find({std::string(property), std::string(row->type)});
  if (id == state.prop_def_ids.end()) return std::nullopt;
  FigValue ref = FigValue::object();
  ref.add("defId", fig_guid({2, id->second}));
  FigValue any = FigValue::object();
  any.add("propRefValue", std::move(ref));
  FigValue data = FigValue::object();
  data.add("value", std::move(any));
  data.add("dataType", FigValue::enumeration("PROP_REF"));
  data.add("resolvedDataType", FigValue::enumeration(row->resolved));
  FigValue entry = FigValue::object();
  entry.add("variableData", std::move(data));
  entry.add("variableField", FigValue::enumeration(row->variable_field));
  return entry;
}

}  // namespace sketvane::format
