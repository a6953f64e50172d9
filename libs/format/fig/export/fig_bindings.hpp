#pragma once

// A layer's bound variables sorted for the record writers: whole-record
// properties become variableConsumptionMap entries, bindings inside paints,
// gradient stops, effects and layout grids go into tables their writers
// look up. Every binding names its variable by an alias value.

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "doc/tree/node.hpp"
#include "format/fig/export/fig_export_state.hpp"
#include "format/fig/export/fig_fields.hpp"
#include "format/fig/export/fig_paint.hpp"
#include "format/fig/fig_value.hpp"

namespace sketvane::format {

inline constexpr std::string_view kFigMissingVariableNote =
    "bindings to variables that aren't in the document were written as their values";
inline constexpr std::string_view kFigUnboundFieldNote =
    "variables bound to properties the format has no field for were written as their values";

struct FigBindings {
  // VariableDataMapEntry objects, in the order the bindings were read.
  FigArray entries;
  FigPaintBindings paints;
  // (effect index, field name) and (grid index, field name).
  FigFieldBindings effects;
  FigFieldBindings grids;
};

// The VariableResolvedDataType name of a variable type: "COLOR", "FLOAT",
// "STRING" or "BOOLEAN".
std::string_view fig_resolved_type_name(doc::VariableType type);

// The VariableData that names the variable whose id or name (the first of
// the document's list to match) is `reference`; none, with a note, when the
// document has no such numbered variable.
std::optional<FigValue> variable_alias_value(FigExportState& state, std::string_view reference);

// The layer's bound-variable map, in key order, sorted into entries and
// tables. Never fails; what the format cannot hold is noted.
FigBindings fig_variable_bindings(FigExportState& state, const doc::Node& node);

// Notes a colour binding whose paint the record doesn't write as a solid,
// or whose stop isn't one of the gradient's written stops: the format has
// no field for it there. `fills` and `strokes` are the lists written with
// the bindings.
void note_unwritten_paint_bindings(FigExportState& state, std::span<const doc::Paint> fills,
                                   std::span<const doc::Paint> strokes, const FigPaintBindings& bindings);

}  // namespace sketvane::format
