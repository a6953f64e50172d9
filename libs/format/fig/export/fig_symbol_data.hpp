#pragma once

// What an instance record carries instead of its children: the main
// component it copies, the overrides of the instance and of every layer
// inside it, the values that follow from its geometry or a uniform scale,
// and its component property values.

#include <string_view>

#include "doc/tree/node.hpp"
#include "format/fig/export/fig_export_state.hpp"
#include "format/fig/fig_value.hpp"

namespace sketvane::format {

inline constexpr std::string_view kFigUntracedLayerNote =
    "instance layers that don't come from their main component were left out";
// A file gives an instance its own size only where it differs from its
// main component's, so a size marked as the instance's own that equals
// the main's is one the opened file lets follow the main component.
inline constexpr std::string_view kFigSizeLikeMainNote =
    "instances whose own size equals their main component's follow its size when the file is opened";

// A file's reader gives a layer the value of the component property its
// main layer takes a field from, whenever an instance sets that property:
// the layer's own value of the field, and its mark as its own, are gone.
inline constexpr std::string_view kFigPropertyOverrideNote =
    "layers inside instances whose own text, visibility or component a component property of the instance sets follow the property when the file is opened";

inline constexpr std::string_view kFigUndefinedPropValueNote =
    "instance property values without a property or component to name in the file were left out";

// The most layers inside one instance that are compared.
inline constexpr std::size_t kFigMaxInstanceLayers = 200'000;

// Appends symbolData, derivedSymbolData and componentPropAssignments to the
// instance's record `fields` (which holds its own fields as written); writes
// nothing when the main component has no record.
void fig_instance_overrides(FigExportState& state, const doc::Node& instance, doc::NodeId main,
                            FigObject& fields);

}  // namespace sketvane::format
