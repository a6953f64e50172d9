#pragma once

// The local variables JSON: the form in which REST API tools carry a file's
// variable collections and variables ({"status", "error", "meta":
// {"variableCollections", "variables"}}). The writer turns chosen
// collections of a document into it; the reader takes it (with or without
// the "meta" level) from outside, so it bounds every list and text before
// it walks or keeps them and never fails half-way.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/json/value.hpp"
#include "doc/variables/variable.hpp"

namespace sketvane::format {

// The collections and variables a variables JSON describes, in the order
// they were read, with the texts of what was skipped.
struct ImportedVariables {
  doc::Variables variables;
  std::vector<std::string> warnings;
};

// The variable type a REST type name ("COLOR", "FLOAT", "STRING",
// "BOOLEAN") names; none for any other text.
std::optional<doc::VariableType> rest_variable_type(std::string_view name);
// The id of an alias object {"type": "VARIABLE_ALIAS", "id"} whose id is a
// non-empty text, cut to 200 characters as variable ids are; none for
// anything else.
std::optional<std::string> rest_alias_id(const base::json::Value& value);

// The value of one "valuesByMode" entry under the variable's type: an alias
// object {"type": "VARIABLE_ALIAS", "id"} of any type, else a colour
// object, a finite number, a text or a boolean; none when it doesn't fit.
std::optional<doc::VariableValue> rest_variable_value(doc::VariableType type, const base::json::Value& value);

// The scopes a variable of the type keeps from a list: known ones in their
// first place; none (every property) for "ALL_SCOPES" or the type's full set.
std::optional<std::vector<std::string>> filter_variable_scopes(doc::VariableType type,
                                                               std::span<const base::json::Value> elements);

struct RestImportContext;

// Reads the collections and variables of one variables JSON object
// ("variableCollections", "variables", "collectionOrder", "variableOrder")
// into the import's document, keeping their ids, and records each
// collection's mode ids (default first) and each variable's type. Ids the
// state already knows are skipped and serve as alias targets, so a later
// call only adds.
void map_rest_variables(RestImportContext& state, const base::json::Value& source);

// Reads the response form ("meta" holding an object "variableCollections")
// or the bare form (a top-level object "variableCollections"); none for
// anything else.
std::optional<ImportedVariables> import_rest_meta_variables(const base::json::Value& value);

// One {"modeId", "name"} object per mode, in order.
base::json::Array rest_modes_json(std::span<const doc::Mode> modes);

// The local variables JSON of the chosen collections and their variables in
// document order. Aliases to variables outside the export are written as the
// value they resolve to, or left out when they resolve to nothing.
base::json::Value export_rest_variables(const doc::Variables& variables,
                                        std::span<const doc::Collection* const> chosen);

}  // namespace sketvane::format
