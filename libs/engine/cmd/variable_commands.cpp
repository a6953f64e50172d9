// The settings of single variables (name, description, scopes, publishing,
// code syntax), their copies and the overrides of inherited ones, and the
// renaming, moving and removing of modes and collections. Every handler
// checks everything before its first change, so a refusal leaves the
// document as it was.

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "base/json/value.hpp"
#include "base/quote_input.hpp"
#include "base/utf8.hpp"
#include "doc/tree/record_ids.hpp"
#include "engine/cmd/modules.hpp"
#include "engine/cmd/styles_p.hpp"
#include "engine/core/args.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"
#include "engine/library/variable_edits.hpp"
#include "engine/styles/binding_paths.hpp"

namespace sketvane::engine::styles_cmd {

namespace {

using base::json::Object;

// The limit counts characters rather than bytes, as first_chars does the cutting. name_arg reads
// mode names and collection names alike, so it holds for both.
constexpr std::size_t kModeNameLimit = 200;
constexpr std::size_t kDescriptionLimit = 10000;
// Applies to each platform's name on its own, after trimming.
constexpr std::size_t kCodeSyntaxLimit = 500;
// The last number duplicate_variable tries, which gives 999 names in all: "x copy", then "x copy
// 2" up to "x copy 999".
constexpr int kMaxCopies = 999;

// The refusal for settings that belong to the collection being extended. `what` opens the
// sentence, so it has to be a noun phrase such as "an inherited variable's name".
CommandError inherited_error(std::string_view command, std::string_view what) {
  return invalid_with(command, fmt::format("{} comes from the collection it extends (edit it there)", what));
}


// A required name argument trimmed and cut to the mode and collection
// name limit; refused when nothing is left.
std::expected<std::string, CommandError> name_arg(std::string_view command, const Value& args) {
  auto name = arg_str_required(command, args, "name");
  if (!name) return std::unexpected(name.error());
  // Trimming comes before cutting, so blanks at the front don't use up the limit, and a name made
  // only of blanks ends up empty and is refused below.
  std::string cut = first_chars(base::utf8::trim_white_space(*name), kModeNameLimit);
  if (cut.empty()) return std::unexpected(invalid(command, "name can't be empty"));
  return cut;
}

// The collection that the required argument "collection" names.
std::expected<std::size_t, CommandError> find_collection_arg(const doc::Document& document, std::string_view command,
                                                             const Value& args) {
  auto collection_arg = arg_str_required(command, args, "collection");
  if (!collection_arg) return std::unexpected(collection_arg.error());
  const std::vector<doc::Collection>& list = document.variables.collections;
  const doc::Collection* found = doc::collection_by_id_or_name(list, *collection_arg);
  if (!found) return std::unexpected(invalid(command, "no such collection"));
  // Library copies are turned away here, so every command that finds its collection through this
  // function refuses them without a check of its own.
  if (is_library_collection(document, found->id)) return std::unexpected(library_copy_refused(command));
  // `found` points into `list`, so the difference is its index. Callers get an index rather than a
  // pointer because they go on to ask for mutable access to the list, and an index doesn't depend
  // on where the elements are stored.
  return static_cast<std::size_t>(found - list.data());
}

// The collection and one of its modes, for the commands that change modes;
// an extended collection's modes are its parent's.
struct ModeAt {
  // Valid only while no collection is added, removed or moved.
  std::size_t collection = 0;
  // The mode's id, even when the argument gave its name, since variable values and layer choices
  // are keyed by id.
  std::string mode;
};
// Looks up the collection first, then the mode, and refuses an extended collection last, so a
// misspelt mode is reported as such even there. Commands that may work on an extended collection
// as a whole, such as renaming or deleting it, call find_collection_arg instead.
std::expected<ModeAt, CommandError> find_collection_mode(const doc::Document& document, std::string_view command,
                                                         const Value& args) {
  auto at = find_collection_arg(document, command, args);
  if (!at) return std::unexpected(at.error());
  auto mode_arg = arg_str_required(command, args, "mode");
  if (!mode_arg) return std::unexpected(mode_arg.error());
  const doc::Collection& collection = document.variables.collections[*at];
  const doc::Mode* mode = mode_by_id_or_name(collection, *mode_arg);
  if (!mode) return std::unexpected(invalid(command, "no such mode"));
  if (collection.extends) return std::unexpected(inherited_error(command, "an extended collection's modes"));
  return ModeAt{*at, mode->id};
}

// Takes the collection's entry out of every layer's explicit mode choices
// (only where it picks `mode`, when one is given), putting those layers
// back on Auto.
std::expected<void, CommandError> clear_mode_choices(doc::Document& document, std::string_view collection,
                                                     std::optional<std::string_view> mode) {
  // The layers are gathered first and changed in a second loop, so that node_mut is never called
  // while the node table is being walked. It also means that only layers holding a matching choice
  // are opened for writing.
  std::vector<NodeId> choosing;
  for (const auto& [id, record] : document.nodes()) {
    const auto& modes = record->rare().var_modes;
    const auto it = modes.find(collection);
    if (it != modes.end() && (!mode || it->second == *mode)) choosing.push_back(id);
  }
  for (NodeId id : choosing) {
    auto n = document.node_mut(id);
    if (!n) return std::unexpected(CommandError::no_such_node(id));
    auto& modes = (*n)->rare_mut().var_modes;
    // The find can't miss, because the first loop kept only layers with an entry for this
    // collection.
    modes.erase(modes.find(collection));
  }
  return {};
}

// ---- single variables

// The scope list after its checks, or none when the argument leaves the
// scopes as they are. An explicit null, as ["ALL_SCOPES"], unsets them:
// that is what the command's help promises and what the details window's
// "All supported properties" box sends to tick itself again.
std::expected<std::optional<std::optional<std::vector<std::string>>>, CommandError> read_scopes(
    std::string_view command, const doc::Variable& variable, const Value& args) {
  // The result has three states: an empty outer optional leaves the scopes alone, a filled outer
  // one around an empty inner one unsets them, and both filled carries a new list. update_variable
  // tells them apart by testing the outer one only.
  const Value* given = args.find("scopes");
  if (!given) return std::nullopt;
  // The type is spelled out so that the outer optional is filled and the inner one empty. A bare
  // std::nullopt here would mean "leave the scopes alone", as it does one case above.
  if (given->is_null()) return std::optional<std::optional<std::vector<std::string>>>(std::optional<std::vector<std::string>>());
  if (!given->is_array()) return std::unexpected(invalid(command, "scopes: [scope ids] or null"));
  const std::span<const VariableScope> supported = scopes_for_type(variable.resolved_type);
  std::vector<std::string> scopes;
  for (const Value& element : given->as_array()) {
    if (!element.is_string()) return std::unexpected(invalid(command, "scopes: [scope ids]"));
    const std::string_view scope = element.as_string();
    // ALL_SCOPES fits every type and ALL_FILLS fits colors; any other id has to be in the list for
    // the variable's type. One id that doesn't fit refuses the whole argument, so no partial list
    // is ever stored.
    const bool fits = scope == "ALL_SCOPES" || (scope == "ALL_FILLS" && variable.resolved_type == doc::VariableType::Color) ||
                      std::ranges::any_of(supported, [&](const VariableScope& s) { return s.id == scope; });
    if (!fits) {
      return std::unexpected(
          invalid_with(command, fmt::format("`{}` isn't a scope for {} variables", base::quote_input(scope),
                                            variable_type_word(variable.resolved_type))));
    }
    scopes.emplace_back(scope);
  }
  return std::optional<std::optional<std::vector<std::string>>>(normalize_scopes(variable.resolved_type, scopes));
}

// The code syntax map with the argument's platforms set or cleared.
std::expected<std::map<std::string, std::string, std::less<>>, CommandError> read_code_syntax(
    std::string_view command, const doc::Variable& variable, const Value& args) {
  // Starts from a copy of the stored map, so platforms the argument doesn't mention keep their
  // names. With WEB "a" and iOS "b" stored, {WEB: null} returns just iOS "b".
  std::map<std::string, std::string, std::less<>> map = variable.code_syntax;
  const Value* given = arg_value(args, "codeSyntax");
  if (!given) return map;
  if (!given->is_object()) return std::unexpected(invalid(command, "codeSyntax: {WEB?, iOS?, ANDROID?}"));
  for (const auto& member : given->as_object()) {
    // The match is exact, case included: "ios" is refused.
    if (member.key != "WEB" && member.key != "iOS" && member.key != "ANDROID") {
      return std::unexpected(
          invalid_with(command, fmt::format("codeSyntax: `{}` isn't a platform (WEB, iOS, ANDROID)",
                                            base::quote_input(member.key.view()))));
    }
    if (member.value.is_null()) {
      map.erase(std::string(member.key));
      continue;
    }
    if (!member.value.is_string()) return std::unexpected(invalid(command, "codeSyntax: names are strings"));
    const std::string_view name = base::utf8::trim_white_space(member.value.as_string());
    // A name that is blank after trimming clears the platform just as null does, so no empty name
    // is stored. Erasing a platform that has none does nothing.
    if (name.empty()) {
      map.erase(std::string(member.key));
    } else {
      map.insert_or_assign(std::string(member.key), first_chars(name, kCodeSyntaxLimit));
    }
  }
  return map;
}

// Reads and checks each argument into a local first and writes them all at the end. Arguments that
// are left out keep the stored setting.
CommandResult update_variable(Engine& engine, const Value& args) {
  constexpr std::string_view kCommand = "variable.update";
  auto at = variable_to_edit(engine, kCommand, args);
  if (!at) return std::unexpected(at.error());
  doc::Document& document = *at->document;
  // std::as_const picks the const access to the list, as nothing may change until all the checks
  // have passed. This reference serves the checks only; the writes below go through `stored`.
  const doc::Variable& variable = std::as_const(document.variables.variables)[at->index];

  std::optional<std::string> name;
  if (const std::optional<std::string> given = arg_str(args, "name")) {
    // Refused as soon as a name is given, even one equal to the present name.
    if (variable.extends) return std::unexpected(inherited_error(kCommand, "an inherited variable's name"));
    name = normalize_name_path(*given);
    if (!name) return std::unexpected(invalid(kCommand, "name can't be empty"));
    for (const doc::Variable& other : document.variables.variables) {
      // The variable itself is passed over, so giving it its present name again is no clash. Names
      // need to be unique only within one collection, and it is the normalized name that is
      // compared.
      if (other.id == variable.id || other.collection != variable.collection || other.name != *name) continue;
      return std::unexpected(invalid_with(
          kCommand,
          fmt::format("a variable named `{}` already exists in this collection", base::quote_input(*name))));
    }
  }
  auto scopes = read_scopes(kCommand, variable, args);
  if (!scopes) return std::unexpected(scopes.error());
  auto code_syntax = read_code_syntax(kCommand, variable, args);
  if (!code_syntax) return std::unexpected(code_syntax.error());
  const std::optional<std::string> description = arg_str(args, "description");
  const std::optional<bool> hidden = arg_bool_opt(args, "hiddenFromPublishing");

  // The first mutable access to the variable. Nothing after this line can refuse, which is what
  // keeps a refused update from leaving half its settings behind.
  doc::Variable& stored = document.variables.variables[at->index];
  // Written every time: without the argument the map is just a copy of the stored one.
  stored.code_syntax = std::move(*code_syntax);
  if (name) stored.name = std::move(*name);
  if (description) stored.description = first_chars(*description, kDescriptionLimit);
  // Tests the outer optional only. The inner one is assigned even when it is empty, and that is
  // how null unsets the scopes.
  if (*scopes) stored.scopes = std::move(**scopes);
  if (hidden) stored.hidden_from_publishing = *hidden;
  return ok_result();
}

// Puts a copy with a new id and a free name right behind the original and returns the id. The copy
// is complete before the list changes, because `original` refers to an element of that same list.
CommandResult duplicate_variable(Engine& engine, const Value& args) {
  constexpr std::string_view kCommand = "variable.duplicate";
  auto at = variable_to_edit(engine, kCommand, args);
  if (!at) return std::unexpected(at.error());
  doc::Document& document = *at->document;
  const doc::Variable& original = std::as_const(document.variables.variables)[at->index];
  // Only names in the original's own collection count as taken.
  const auto taken = [&](std::string_view candidate) {
    return std::ranges::any_of(document.variables.variables, [&](const doc::Variable& v) {
      return v.collection == original.collection && v.name == candidate;
    });
  };
  std::optional<std::string> name;
  for (int n = 1; n <= kMaxCopies && !name; ++n) {
    // The first copy has no number and the next one starts at 2: "space" gives "space copy", then
    // "space copy 2". Copying "space copy" gives "space copy copy", as the suffix isn't parsed.
    std::string candidate = n == 1 ? original.name + " copy" : fmt::format("{} copy {}", original.name, n);
    if (!taken(candidate)) name = std::move(candidate);
  }
  if (!name) return std::unexpected(invalid(kCommand, "too many copies"));
  doc::Variable copy = original;
  copy.id = doc::new_variable_id(document);
  copy.name = std::move(*name);
  // A copy of an inherited variable stands on its own: it keeps the values it has now but no
  // longer names a parent, and without a parent there is nothing to override.
  copy.extends.reset();
  copy.overrides.clear();
  // Kept aside for the result, since `copy` is moved into the list.
  std::string id = copy.id;
  document.variables.variables.insert(document.variables.variables.cbegin() + static_cast<std::ptrdiff_t>(at->index) + 1,
                                      std::move(copy));
  return Value(Object{{"id", Value(std::move(id))}});
}

// Drops the override marks and copies the parent's present values back in, for one mode or for
// every overridden one.
CommandResult reset_variable_override(Engine& engine, const Value& args) {
  constexpr std::string_view kCommand = "variable.resetOverride";
  auto at = variable_to_edit(engine, kCommand, args);
  if (!at) return std::unexpected(at.error());
  doc::Document& document = *at->document;
  const doc::Variable& variable = std::as_const(document.variables.variables)[at->index];
  const CommandError not_inherited = invalid(kCommand, "only variables an extended collection inherits have overrides");
  if (!variable.extends) return std::unexpected(not_inherited);
  const doc::Variable* parent = doc::variable_by_id(document.variables, *variable.extends);
  if (!parent) return std::unexpected(not_inherited);
  std::vector<std::string> modes;
  if (const std::optional<std::string> mode_arg = arg_str(args, "mode")) {
    const doc::Collection* collection =
        doc::collection_by_id_or_name(document.variables.collections, variable.collection);
    if (!collection) return std::unexpected(invalid(kCommand, "variable has no collection"));
    const doc::Mode* mode = doc::mode_by_name(*collection, *mode_arg);
    if (!mode) return std::unexpected(invalid(kCommand, "no such mode"));
    modes.push_back(mode->id);
  } else {
    // Copied out of the overrides because the loop below erases from that same container.
    modes.assign(variable.overrides.begin(), variable.overrides.end());
  }
  // `parent` points into the list that the next line opens for writing, so its values are copied
  // while the pointer is certain to hold.
  const doc::VariableValues parent_values = parent->values;
  doc::Variable& stored = document.variables.variables[at->index];
  for (const std::string& mode : modes) {
    stored.overrides.erase(mode);
    // The mode id is looked up directly in the parent's values, so this relies on both variables
    // using the same mode ids. A mode the parent has no value for keeps the value stored here.
    if (const auto value = parent_values.find(mode); value != parent_values.end())
      stored.values.insert_or_assign(mode, value->second);
  }
  return ok_result();
}

// ---- modes and collections

CommandResult rename_mode(Engine& engine, const Value& args) {
  constexpr std::string_view kCommand = "variable.renameMode";
  // The name is checked before the document is asked for, so a blank one is reported first.
  auto name = name_arg(kCommand, args);
  if (!name) return std::unexpected(name.error());
  auto d = active_doc_mut(engine);
  if (!d) return std::unexpected(d.error());
  auto at = find_collection_mode(**d, kCommand, args);
  if (!at) return std::unexpected(at.error());
  // Only the name changes. Variable values and layer choices refer to the mode by id and go on
  // matching.
  for (doc::Mode& mode : (*d)->variables.collections.mut()[at->collection].modes)
    if (mode.id == at->mode) mode.name = std::move(*name);
  return ok_result();
}

// A mode's id is held in three places, and all three are cleared: the collection's list, the
// values of its variables, and the layers that chose the mode.
CommandResult remove_mode(Engine& engine, const Value& args) {
  constexpr std::string_view kCommand = "variable.removeMode";
  auto d = active_doc_mut(engine);
  if (!d) return std::unexpected(d.error());
  doc::Document& document = **d;
  auto at = find_collection_mode(document, kCommand, args);
  if (!at) return std::unexpected(at.error());
  doc::Collection& collection = document.variables.collections.mut()[at->collection];
  // With one mode left the collection would have nothing for layers on Auto to follow. When the
  // first mode is the one removed, the next in the list becomes the default.
  if (collection.modes.size() < 2) return std::unexpected(invalid(kCommand, "a collection keeps at least one mode"));
  std::erase_if(collection.modes, [&](const doc::Mode& m) { return m.id == at->mode; });
  const std::string collection_id = collection.id;
  for (doc::Variable& v : document.variables.variables.edit())
    if (v.collection == collection_id) v.values.erase(at->mode);
  if (auto cleared = clear_mode_choices(document, collection_id, at->mode); !cleared)
    return std::unexpected(cleared.error());
  return ok_result();
}

CommandResult move_mode(Engine& engine, const Value& args) {
  constexpr std::string_view kCommand = "variable.moveMode";
  const Value* to_arg = arg_value(args, "to");
  const std::optional<double> to = to_arg ? value_as_number(*to_arg) : std::nullopt;
  // NaN has to be stopped here, since the clamp below would let it through to the integer cast.
  if (!to || !std::isfinite(*to)) return std::unexpected(invalid(kCommand, "`to` must be a number"));
  auto d = active_doc_mut(engine);
  if (!d) return std::unexpected(d.error());
  auto at = find_collection_mode(**d, kCommand, args);
  if (!at) return std::unexpected(at.error());
  std::vector<doc::Mode>& modes = (*d)->variables.collections.mut()[at->collection].modes;
  const auto from = std::ranges::find_if(modes, [&](const doc::Mode& m) { return m.id == at->mode; });
  // Moved out before the erase, which invalidates `from`. The search always succeeds, because
  // find_collection_mode took the id from this same collection.
  doc::Mode moving = std::move(*from);
  modes.erase(from);
  // `to` is an index into the list without the moved mode. With A, B, C, moving A to 1.9 truncates
  // to 1 and gives B, A, C; moving it to 5 clamps to 2 and gives B, C, A; -3 becomes 0. Clamping
  // happens on the double, so a huge number never reaches the cast.
  const double place = std::clamp(std::trunc(*to), 0.0, static_cast<double>(modes.size()));
  modes.insert(modes.begin() + static_cast<std::ptrdiff_t>(place), std::move(moving));
  return ok_result();
}

CommandResult rename_collection(Engine& engine, const Value& args) {
  constexpr std::string_view kCommand = "variable.renameCollection";
  auto name = name_arg(kCommand, args);
  if (!name) return std::unexpected(name.error());
  auto d = active_doc_mut(engine);
  if (!d) return std::unexpected(d.error());
  auto at = find_collection_arg(**d, kCommand, args);
  if (!at) return std::unexpected(at.error());
  std::vector<doc::Collection>& list = (*d)->variables.collections.mut();
  for (std::size_t i = 0; i < list.size(); ++i) {
    // Skipping its own index lets a collection be given its present name again. All the others
    // count, library copies included, and letter case matters.
    if (i != *at && list[i].name == *name)
      return std::unexpected(invalid_with(
          kCommand, fmt::format("a collection named `{}` already exists", base::quote_input(*name))));
  }
  list[*at].name = std::move(*name);
  return ok_result();
}

// Removes the variables first, then the collection, then the layers' choices for it. An extended
// collection can be deleted too, as only find_collection_arg is asked.
CommandResult delete_collection(Engine& engine, const Value& args) {
  constexpr std::string_view kCommand = "variable.deleteCollection";
  auto d = active_doc_mut(engine);
  if (!d) return std::unexpected(d.error());
  doc::Document& document = **d;
  auto at = find_collection_arg(document, kCommand, args);
  if (!at) return std::unexpected(at.error());
  // A copy, because the collection is erased before clear_mode_choices needs its id.
  const std::string collection_id = document.variables.collections[*at].id;
  std::set<std::string, std::less<>> ids;
  for (const doc::Variable& v : document.variables.variables)
    if (v.collection == collection_id) ids.insert(v.id);
  if (auto deleted = delete_variables(document, ids); !deleted) return std::unexpected(deleted.error());
  std::vector<doc::Collection>& collections = document.variables.collections.mut();
  collections.erase(collections.begin() + static_cast<std::ptrdiff_t>(*at));
  // No mode is passed, so a layer's entry for the collection goes whichever mode it picked.
  if (auto cleared = clear_mode_choices(document, collection_id, std::nullopt); !cleared)
    return std::unexpected(cleared.error());
  return Value(Object{{"deletedVariables", Value(static_cast<std::uint64_t>(ids.size()))}});
}

}  // namespace

}  // namespace sketvane::engine::styles_cmd

namespace sketvane::engine {

// Each id here has to equal the kCommand of its handler, which puts it into the error messages.
// All of these commands change the document and say so with edits_document.
void register_variable_commands(CommandRegistry& r) {
  using namespace styles_cmd;
  r.add({.id = "variable.update",
         .label = "Edit variable",
         .params_help = "{variable, name?, description?, scopes? ([scope ids]; null or [\"ALL_SCOPES\"] = every "
                        "supported property, [] = hidden from pickers), hiddenFromPublishing? (left out when the file "
                        "is published as a library), codeSyntax? {WEB?, iOS?, ANDROID?: name code uses (\"\" clears)}}",
         .handler = update_variable,
         .edits_document = true});
  r.add({.id = "variable.duplicate",
         .label = "Duplicate variable",
         .params_help = "{variable} → {id}",
         .handler = duplicate_variable,
         .edits_document = true});
  r.add({.id = "variable.renameMode",
         .label = "Rename mode",
         .params_help = "{collection, mode, name}",
         .handler = rename_mode,
         .edits_document = true});
  r.add({.id = "variable.removeMode",
         .label = "Delete mode",
         .params_help = "{collection, mode} (a collection keeps at least one mode)",
         .handler = remove_mode,
         .edits_document = true});
  r.add({.id = "variable.moveMode",
         .label = "Move mode",
         .params_help = "{collection, mode, to (index; 0 = the default mode, layers on Auto follow it)}",
         .handler = move_mode,
         .edits_document = true});
  r.add({.id = "variable.renameCollection",
         .label = "Rename collection",
         .params_help = "{collection, name}",
         .handler = rename_collection,
         .edits_document = true});
  r.add({.id = "variable.deleteCollection",
         .label = "Delete collection",
         .params_help = "{collection} (with its variables; bound layers keep their values)",
         .handler = delete_collection,
         .edits_document = true});
  r.add({.id = "variable.resetOverride",
         .label = "Reset variable override",
         .params_help = "{variable (a variable of an extended collection inherited from the collection it extends), "
                        "mode? (id or name; every overridden mode when omitted)}  the value follows the inherited one "
                        "again",
         .handler = reset_variable_override,
         .edits_document = true});
}

}  // namespace sketvane::engine
