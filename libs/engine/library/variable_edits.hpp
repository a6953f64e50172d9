#pragma once

// The rules every command that edits variables, collections or shared
// styles keeps: names with "/" folders cleaned one way, aliases that never
// loop, deleting variables without changing what layers show, collections
// whose modes belong to the collection they extend, and the refusal to
// edit what came from a team library.

#include <expected>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "doc/tree/document.hpp"
#include "doc/variables/variable.hpp"
#include "engine/core/core_types.hpp"

namespace sketvane::engine {

// The refusal when a command would change a library's component, style or
// variable in the file that uses it.
inline constexpr std::string_view kLibraryCopyRefusal =
    "library components, styles and variables can't be edited in this file: edit them in their library file and "
    "publish it";

// "color", "number", "string", "boolean": the words messages name types by.
std::string_view variable_type_word(doc::VariableType type);

// `NotAvailable` for the command with the refusal above.
CommandError library_copy_refused(std::string_view command);

// A style, collection or variable the document holds as the local copy of
// a team library's record.
bool is_library_style(const doc::Document& document, std::string_view style_id);
bool is_library_collection(const doc::Document& document, std::string_view collection_id);
bool is_library_variable(const doc::Document& document, std::string_view variable_id);

// The name split at "/", each part trimmed of white space and empty parts
// dropped, joined with "/" again and cut to 500 characters; none when no
// part is left.
std::optional<std::string> normalize_name_path(std::string_view name);

// The id to store as the alias of `variable` to the variable that `target`
// names (by id or name), or the message why it can't be: no such
// variable, another type, or an alias chain from the target that leads
// back to `variable` in any mode.
[[nodiscard]] std::expected<std::string, std::string> set_variable_alias(const doc::Variables& variables,
                                                                         const doc::Variable& variable,
                                                                         std::string_view target);

// Removes the variables: those that alias one of them take, in that mode,
// the value the alias gave; layers lose their bindings to them and keep
// what they show.
[[nodiscard]] std::expected<void, CommandError> delete_variables(doc::Document& document,
                                                                 const std::set<std::string, std::less<>>& ids);

// The text cut to its first `limit` characters (whole code points).
std::string first_chars(std::string_view text, std::size_t limit);

// The stored form of an accepted scope list: repeats dropped (the first
// place kept); none, meaning every supported property, for a list that
// holds "ALL_SCOPES" or every scope of the type; an empty list stays
// empty, hiding the variable from pickers.
std::optional<std::vector<std::string>> normalize_scopes(doc::VariableType type, std::span<const std::string> scopes);

// The name when no collection has it, else the name with the first free
// number from 2 to 999 after a blank; the name itself when all are taken.
std::string unique_collection_name(const doc::Document& document, std::string_view name);

// Refuses a collection that extends another: its modes are that one's.
[[nodiscard]] std::expected<void, CommandError> extended_collection_guard(const doc::Document& document,
                                                                          std::string_view command,
                                                                          std::string_view collection);

}  // namespace sketvane::engine
