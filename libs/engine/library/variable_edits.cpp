/*
 * Cleans names and scope lists, vets aliases and removes variables, so that the commands that edit
 * them share one set of rules. The functions only read the document or plain text and hand back a
 * value or an error, except `delete_variables`, which writes: it works out what other variables
 * must hold instead before it removes anything. Library copies are recognised through the
 * document's import records, matched by id.
 */
#include "engine/library/variable_edits.hpp"

#include <algorithm>
#include <unordered_set>
#include <vector>

#include <fmt/format.h>

#include "base/quote_input.hpp"
#include "base/utf8.hpp"
#include "doc/tree/document_library.hpp"
#include "engine/styles/binding_paths.hpp"

namespace sketvane::engine {

namespace {

// Past this many variables the loop test stops following aliases: a
// document that large cannot hold a chain the resolution would follow.
constexpr std::size_t kAliasWalkLimit = 10000;
constexpr std::size_t kNameLimit = 500;

bool is_local_copy(const std::vector<doc::ImportedRecord>& records, std::string_view id) {
  return std::ranges::any_of(records, [&](const doc::ImportedRecord& r) { return r.local == id; });
}

}  // namespace

std::string_view variable_type_word(doc::VariableType type) {
  switch (type) {
    case doc::VariableType::Color: return "color";
    case doc::VariableType::Number: return "number";
    case doc::VariableType::String: return "string";
    case doc::VariableType::Boolean: return "boolean";
  }
  return "color";
}

CommandError library_copy_refused(std::string_view command) {
  return CommandError::not_available(std::string(command), std::string(kLibraryCopyRefusal));
}

bool is_library_style(const doc::Document& document, std::string_view style_id) {
  return is_local_copy(document.libraries->styles, style_id);
}
bool is_library_collection(const doc::Document& document, std::string_view collection_id) {
  return is_local_copy(document.libraries->collections, collection_id);
}
bool is_library_variable(const doc::Document& document, std::string_view variable_id) {
  return is_local_copy(document.libraries->variables, variable_id);
}

// " Brand / / Blue" splits into "Brand", "" and "Blue" and gives "Brand/Blue"; "/ /" leaves no
// part and gives none.
std::optional<std::string> normalize_name_path(std::string_view name) {
  std::string out;
  while (true) {
    const std::size_t slash = name.find('/');
    // When no slash is left, `slash` is npos and substr takes the whole rest, so the last part
    // goes through the same steps before the loop ends.
    const std::string_view part = base::utf8::trim_white_space(name.substr(0, slash));
    if (!part.empty()) {
      if (!out.empty()) out += '/';
      out += part;
    }
    if (slash == std::string_view::npos) break;
    name.remove_prefix(slash + 1);
  }
  if (out.empty()) return std::nullopt;
  if (const std::optional<std::size_t> cut = base::utf8::char_to_byte(out, kNameLimit)) out.resize(*cut);
  return out;
}

std::expected<std::string, std::string> set_variable_alias(const doc::Variables& variables,
                                                           const doc::Variable& variable, std::string_view target) {
  const doc::Variable* to = doc::variable_by_id(variables, target);
  if (!to) return std::unexpected(fmt::format("no variable `{}` to alias", base::quote_input(target)));
  if (to->resolved_type != variable.resolved_type) {
    return std::unexpected(fmt::format("can't alias a {} variable to a {} one", variable_type_word(variable.resolved_type),
                                       variable_type_word(to->resolved_type)));
  }
  // Depth first from the target through the aliases of every mode. An
  // alias may hold a name as well as an id, so each text is judged by the
  // variable it finds too.
  std::vector<std::string> stack{to->id};
  // Keyed by the alias text, so loops and shared targets already in the document are followed once
  // for each text and the walk ends.
  std::unordered_set<std::string> visited;
  while (!stack.empty()) {
    const std::string text = std::move(stack.back());
    stack.pop_back();
    const doc::Variable* at = doc::variable_by_id(variables, text);
    // The target itself is tested first, so a variable aliased to itself is refused at once. With
    // Button aliasing Accent and Accent aliasing Blue, aliasing Blue to Button walks Button,
    // Accent, Blue and is refused. The pointer test catches Blue reached by its name, and works
    // only when `variable` is an element of `variables`.
    if (text == variable.id || at == &variable) return std::unexpected(std::string("the alias would refer back to itself"));
    if (!visited.insert(text).second) continue;
    // Past the limit no more aliases are pushed, but the ones already on the stack are still
    // tested against `variable`. An alias that finds nothing ends its branch.
    if (visited.size() > kAliasWalkLimit || !at) continue;
    for (const auto& [mode, value] : at->values)
      if (const auto* alias = std::get_if<doc::VariableValue::Alias>(&value.value)) stack.push_back(alias->id);
  }
  return to->id;
}

std::expected<void, CommandError> delete_variables(doc::Document& document,
                                                   const std::set<std::string, std::less<>>& ids) {
  const doc::Variables& all = document.variables;

  // The values that replace aliases of the deleted variables, found while
  // they are still there.
  struct Replacement {
    // An index into the list, which is reached anew through `edit()` below; it holds only until
    // something is erased.
    std::size_t variable;
    std::string mode;
    doc::VariableValue value;
  };
  std::vector<Replacement> replacements;
  for (std::size_t i = 0; i < all.variables.size(); ++i) {
    const doc::Variable& v = all.variables[i];
    if (ids.contains(v.id)) continue;
    for (const auto& [mode, value] : v.values) {
      const auto* alias = std::get_if<doc::VariableValue::Alias>(&value.value);
      if (!alias) continue;
      const doc::Variable* target = doc::variable_by_id(all, alias->id);
      // The alias text may be a name while `ids` holds ids, so the id of the variable found is
      // tested, not the text.
      if (!target || !ids.contains(target->id)) continue;
      // The target is looked up in its own collection under this value's
      // mode: an extended collection shares its modes' ids with the one it
      // extends, and a mode the target lacks falls back to its default.
      const doc::ModeSelection modes{{target->collection, mode}};
      if (std::optional<doc::VariableValue> found = doc::find_variable(all, target->id, modes))
        replacements.push_back({i, mode, std::move(*found)});
    }
  }
  std::vector<doc::Variable>& list = document.variables.variables.edit();
  // Has to come before the erase, which shifts positions: if variable 0 is deleted, a replacement
  // meant for index 1 would afterwards land on the wrong variable or past the end.
  for (Replacement& r : replacements) list[r.variable].values.insert_or_assign(r.mode, std::move(r.value));
  std::erase_if(list, [&](const doc::Variable& v) { return ids.contains(v.id); });

  // The layers are listed first, so the walk over `nodes()` is over before `node_mut` changes one,
  // and layers without a matching binding are left alone.
  std::vector<NodeId> bound;
  for (const auto& [id, record] : document.nodes()) {
    const auto& map = record->rare().bound;
    if (std::ranges::any_of(map, [&](const auto& entry) { return ids.contains(entry.second); })) bound.push_back(id);
  }
  for (NodeId id : bound) {
    auto n = document.node_mut(id);
    if (!n) return std::unexpected(CommandError::no_such_node(id));
    std::erase_if((*n)->rare_mut().bound, [&](const auto& entry) { return ids.contains(entry.second); });
  }
  return {};
}

std::string first_chars(std::string_view text, std::size_t limit) {
  if (const std::optional<std::size_t> cut = base::utf8::char_to_byte(text, limit)) text = text.substr(0, *cut);
  return std::string(text);
}

std::optional<std::vector<std::string>> normalize_scopes(doc::VariableType type, std::span<const std::string> scopes) {
  std::vector<std::string> kept;
  for (const std::string& s : scopes)
    if (std::ranges::find(kept, s) == kept.end()) kept.push_back(s);
  // Returned before the other tests because an empty list and none mean opposite things: hidden
  // from pickers, or offered everywhere.
  if (kept.empty()) return kept;
  if (std::ranges::find(kept, std::string_view("ALL_SCOPES")) != kept.end()) return std::nullopt;
  const std::span<const VariableScope> supported = scopes_for_type(type);
  // `all_of` holds for an empty span, so without the first test a type with no scopes would turn
  // every list into none.
  const bool all = !supported.empty() && std::ranges::all_of(supported, [&](const VariableScope& scope) {
    return std::ranges::find(kept, scope.id) != kept.end();
  });
  if (all) return std::nullopt;
  return kept;
}

std::string unique_collection_name(const doc::Document& document, std::string_view name) {
  const auto taken = [&](std::string_view candidate) {
    return std::ranges::any_of(document.variables.collections,
                               [&](const doc::Collection& c) { return c.name == candidate; });
  };
  if (!taken(name)) return std::string(name);
  // For "Theme" with "Theme" and "Theme 2" taken, n = 2 fails and n = 3 returns "Theme 3".
  for (int n = 2; n <= 999; ++n) {
    std::string candidate = fmt::format("{} {}", name, n);
    if (!taken(candidate)) return candidate;
  }
  return std::string(name);
}

std::expected<void, CommandError> extended_collection_guard(const doc::Document& document, std::string_view command,
                                                            std::string_view collection) {
  const doc::Collection* c = doc::collection_by_id_or_name(document.variables.collections, collection);
  // An unknown collection passes as well: only the extension is judged here, so the caller still
  // handles a failed lookup.
  if (!c || !c->extends) return {};
  return std::unexpected(CommandError::invalid_params(
      command, "an extended collection's modes comes from the collection it extends (edit it there)"));
}

}  // namespace sketvane::engine
