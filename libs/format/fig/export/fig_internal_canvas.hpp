#pragma once

// The hidden page a .fig file keeps its shared styles and variables on:
// the internal canvas after the last page, and under it one record per
// style, variable collection and variable, in document order.

#include <optional>
#include <string_view>

#include "doc/variables/variable.hpp"
#include "format/fig/export/fig_export_state.hpp"
#include "format/fig/fig_value.hpp"

namespace sketvane::format {

inline constexpr std::string_view kFigExtendedCollectionNote =
    "extended variable collections were written as collections of their own";
inline constexpr std::string_view kFigOrphanVariableNote =
    "variables whose collection isn't in the document were left out";
inline constexpr std::string_view kFigMissingAliasNote =
    "variable aliases to variables that aren't in the document were left out";
inline constexpr std::string_view kFigUnknownScopeNote = "variable scopes the format has no name for were left out";
inline constexpr std::string_view kFigUnnamedVariablesNote =
    "variable collections, modes and variables without a name are named by number when the file is opened";
inline constexpr std::string_view kFigPublishingNote =
    "variables' publishing, code syntax and inheritance settings were left out";

// The VariableScope value of a scope name; none for names the format lacks.
std::optional<std::string_view> fig_variable_scope_name(std::string_view scope);

// The VariableSetMode messages of a collection's modes that have an id,
// each at the position of its index among all the modes.
FigArray fig_variable_set_modes(const FigExportState& state, const doc::Collection& collection);

// Appends the internal canvas and its records to the state's records, when
// at least one style or collection was numbered.
void fig_export_internal_canvas(FigExportState& state);

}  // namespace sketvane::format
