#pragma once

// Component property definitions (componentPropDefs of a component) and
// the references of layers that consume them (parameterConsumptionMap
// entries). A definition is known by its (name, type) pair, numbered once
// for every component that declares it.

#include <optional>
#include <string_view>

#include "doc/values/component_records.hpp"
#include "format/fig/export/fig_export_state.hpp"
#include "format/fig/fig_value.hpp"

namespace sketvane::format {

inline constexpr std::string_view kFigPreferredSwapNote =
    "preferred values of instance swap properties were left out";
inline constexpr std::string_view kFigSlotLayerNote = "slot layers were written as plain layers";

// "BOOL", "TEXT" or "INSTANCE_SWAP"; none for variant and slot properties.
std::optional<std::string_view> fig_prop_type_name(const doc::PropDef& def);

// The ComponentPropDef of one property; none for kinds the format lacks,
// unnumbered pairs and a swap whose default component has no record.
std::optional<FigValue> fig_component_prop_def(FigExportState& state, std::string_view name,
                                               const doc::PropDef& def);

// The VariableDataMapEntry of a layer field bound to a property; none for
// slot references (with a note) and properties no component declares.
std::optional<FigValue> fig_prop_ref_entry(FigExportState& state, std::string_view field,
                                           std::string_view property);

}  // namespace sketvane::format
