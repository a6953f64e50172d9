#pragma once

// The handlers of the style and variable command list; the list itself
// (styles.cpp) registers them in its fixed order.

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "base/json/value.hpp"
#include "doc/variables/style.hpp"
#include "doc/variables/variable.hpp"
#include "engine/core/core_types.hpp"
#include "engine/core/registry.hpp"

namespace sketvane::engine::styles_cmd {

using base::json::Value;

// `InvalidParams` of the command with the detail.
inline CommandError invalid(std::string_view command, std::string_view detail) {
  return CommandError::invalid_params(command, detail);
}
inline CommandError invalid_with(std::string_view command, std::string detail) {
  return CommandError::invalid_params_with(command, std::move(detail));
}

// The first mode of the collection whose id or name is the text.
const doc::Mode* mode_by_id_or_name(const doc::Collection& collection, std::string_view text);

// The active document to read, or none open.
[[nodiscard]] std::expected<const doc::Document*, CommandError> active_doc(const Engine& engine);

// "paint", "text", "effect" or "grid": the name of the style's kind in
// arguments and listings.
std::string_view style_kind_name(const doc::StyleKind& kind);

// Shared styles (styles.cpp).
[[nodiscard]] CommandResult style_create(Engine& engine, const Value& args);
[[nodiscard]] CommandResult style_apply(Engine& engine, const Value& args);
[[nodiscard]] CommandResult style_detach(Engine& engine, const Value& args);
[[nodiscard]] CommandResult style_update(Engine& engine, const Value& args);
[[nodiscard]] CommandResult style_bind(Engine& engine, const Value& args);

// Organising and listing styles, and the colours a page uses
// (style_organise.cpp).
[[nodiscard]] CommandResult style_duplicate(Engine& engine, const Value& args);
[[nodiscard]] CommandResult style_move(Engine& engine, const Value& args);
[[nodiscard]] CommandResult style_rename_folder(Engine& engine, const Value& args);
[[nodiscard]] CommandResult style_delete(Engine& engine, const Value& args);
[[nodiscard]] CommandResult style_list(Engine& engine, const Value& args);
[[nodiscard]] CommandResult paint_document_colors(Engine& engine, const Value& args);

// Collections, modes and listing (variables.cpp).
[[nodiscard]] CommandResult variable_create_collection(Engine& engine, const Value& args);
[[nodiscard]] CommandResult variable_add_mode(Engine& engine, const Value& args);
[[nodiscard]] CommandResult variable_set_mode(Engine& engine, const Value& args);
[[nodiscard]] CommandResult variable_list(Engine& engine, const Value& args);

// Variables, values and aliases, and binding layers (variable_values.cpp).
// The value a new variable of the type starts with: opaque black, 0, the
// empty text, true.
doc::VariableValue default_variable_value(doc::VariableType type);
// The variable that the required argument "variable" names, in the active
// document taken for writing, as that document and its index in the list;
// a library's variable may not be changed here.
struct VariableToEdit {
  doc::Document* document = nullptr;
  std::size_t index = 0;
};
[[nodiscard]] std::expected<VariableToEdit, CommandError> variable_to_edit(Engine& engine, std::string_view command,
                                                                           const Value& args);
[[nodiscard]] CommandResult variable_create(Engine& engine, const Value& args);
[[nodiscard]] CommandResult variable_set(Engine& engine, const Value& args);
[[nodiscard]] CommandResult variable_delete(Engine& engine, const Value& args);
[[nodiscard]] CommandResult variable_bind(Engine& engine, const Value& args);

}  // namespace sketvane::engine::styles_cmd
