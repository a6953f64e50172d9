/*
 * Carries out the commands that use a library's published assets in the open document. A command
 * resolves the library and the asset from its arguments, copies the asset into the active document
 * and, where there is more to do than import, passes the copy's local id on to the handler for
 * instances, styles or variables. The lookups come before the copy, so a wrong name is refused
 * with the document untouched. Extending a collection adds a child without modes or variables, and
 * the sync pass fills it from the copied parent.
 */
#include "engine/cmd/library/library_assets.hpp"

#include "base/quote_input.hpp"
#include "engine/cmd/library/library_commands_p.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "base/json/writer.hpp"
#include "base/utf8.hpp"
#include "doc/tree/record_ids.hpp"
#include "engine/cmd/instance_commands.hpp"
#include "engine/cmd/library/library_import.hpp"
#include "engine/cmd/library/library_refs.hpp"
#include "engine/cmd/library/linked_copies.hpp"
#include "engine/cmd/styles_p.hpp"
#include "engine/components/component_rules.hpp"
#include "engine/core/args.hpp"
#include "engine/core/engine.hpp"
#include "engine/library/library_listings.hpp"
#include "engine/library/library_rules.hpp"
#include "engine/library/variable_edits.hpp"

namespace sketvane::engine {

namespace {

using base::json::Object;
using base::json::Value;

// The command ids as the errors print them: a refusal under `kPlace` begins "invalid parameters
// for `library.place`".
constexpr std::string_view kPlace = "library.place";
constexpr std::string_view kSwapAt = "library.swapAt";
constexpr std::string_view kImport = "library.import";
constexpr std::string_view kApplyStyle = "library.applyStyle";
constexpr std::string_view kImportVariable = "library.importVariable";
constexpr std::string_view kBindVariable = "library.bindVariable";
constexpr std::string_view kAliasVariable = "library.aliasVariable";
constexpr std::string_view kSetVariableMode = "library.setVariableMode";
constexpr std::string_view kExtendCollection = "library.extendCollection";

// The four "didn't import" texts go out through `failed`, for a copy step that gave no local id;
// the other three refuse the arguments.
constexpr std::string_view kComponentRequired = "`component` (id or name) required";
constexpr std::string_view kComponentDidntImport = "the component didn't import";
constexpr std::string_view kStyleDidntImport = "the style didn't import";
constexpr std::string_view kVariableDidntImport = "the variable didn't import";
constexpr std::string_view kCollectionDidntImport = "the collection didn't import";
constexpr std::string_view kNoSuchMode = "no such mode";
constexpr std::string_view kAnotherType = "the library variable has another type";

// The longest name an extended collection is given.
constexpr std::size_t kMaxCollectionName = 200;

CommandError failed(std::string_view message) { return CommandError::failed(std::string(message)); }

std::string quoted_library(const doc::LibraryLink& link) { return quoted_library_name(link.name); }

// The asked-for text is a script's or agent's own input: quoted, so a
// control character or a megabyte of text never reaches the message as is.
CommandError publishes_no(std::string_view command, const doc::LibraryLink& link, std::string_view what,
                          std::string_view text) {
  // For the library Kit, `what` "style" and the text Nope, the message reads: "Kit" publishes no
  // style `Nope`.
  return CommandError::invalid_params_with(
      command, fmt::format("{} publishes no {} `{}`", quoted_library(link), what, base::quote_input(text)));
}

// The tab is checked before `active_doc_mut` is called, so a command run with nothing open answers
// "no open document". The value is a pointer because `std::expected` can't hold a reference.
[[nodiscard]] std::expected<doc::Document*, CommandError> active_document(Engine& engine) {
  if (!engine.active_tab()) return std::unexpected(CommandError::no_open_document());
  return active_doc_mut(engine);
}

// The first entry with the id decides, and an id without an entry counts as unpublished, so an
// asset that is in the library's document but not in its manifest can't be used.
template <class Entry>
bool is_published(std::span<const Entry> entries, std::string_view id) {
  for (const Entry& e : entries)
    if (e.id == id) return e.published;
  return false;
}

// Holds the collection by value, so it stays valid while the active document is edited, and the
// resolved library beside it for the copy step that follows.
struct NamedCollection {
  ResolvedLibrary resolved;
  doc::Collection collection;
};

// The published collection of the library that the required argument
// "collection" names: by id, else by name.
[[nodiscard]] std::expected<NamedCollection, CommandError> find_library_collection(Engine& engine,
                                                                                 std::string_view command,
                                                                                 const Value& args) {
  auto resolved = resolve_library(engine, command, args);
  if (!resolved) return std::unexpected(resolved.error());
  auto text = arg_str_required(command, args, "collection");
  if (!text) return std::unexpected(text.error());
  const doc::PublishedLibrary& library = *resolved->library;
  const std::span<const doc::LibraryCollection> entries = library.manifest.collections;
  // Stands in when the library has no document: the loops then find nothing and the caller gets
  // the "publishes no" refusal. It is a named local because `collections` may refer to it until
  // the function returns.
  const std::vector<doc::Collection> none;
  const std::vector<doc::Collection>& collections = library.document ? library.document->variables.collections.get() : none;
  // Two full passes, ids first: a collection whose id is the text wins over an earlier one that
  // merely has the text as its name. Moving `resolved` out is fine here since the function returns
  // at once.
  for (const auto field : {&doc::Collection::id, &doc::Collection::name}) {
    for (const doc::Collection& c : collections)
      if (is_published(entries, c.id) && c.*field == *text) return NamedCollection{*std::move(resolved), c};
  }
  return std::unexpected(publishes_no(command, resolved->link, "variable collection", *text));
}

// The id of the published style that the required argument "style" names.
[[nodiscard]] std::expected<std::string, CommandError> find_library_style(const ResolvedLibrary& resolved,
                                                                        const Value& args) {
  auto text = arg_str_required(kApplyStyle, args, "style");
  if (!text) return std::unexpected(text.error());
  // Styles are matched against the manifest alone, so unlike collections and variables they can be
  // named without looking at the library's document.
  const std::vector<doc::LibraryStyle>& entries = resolved.library->manifest.styles;
  // The same order as for collections: each published id is tried before any name. An unpublished
  // style is passed over in both passes.
  for (const auto field : {&doc::LibraryStyle::id, &doc::LibraryStyle::name}) {
    for (const doc::LibraryStyle& e : entries)
      if (e.published && e.*field == *text) return e.id;
  }
  return std::unexpected(publishes_no(kApplyStyle, resolved.link, "style", *text));
}

// The point of a placement: each coordinate given, else the view's centre.
std::pair<double, double> placement_point(const OpenDoc& tab, const Value& args) {
  // Each coordinate falls back by itself when it is missing or doesn't read as a number. With the
  // view centred on (500, 300), an x of "far" and a y of 40 give (500, 40).
  const auto read = [&](std::string_view name, double fallback) {
    const Value* v = arg_value(args, name);
    const std::optional<double> n = v ? value_as_number(*v) : std::nullopt;
    return n.value_or(fallback);
  };
  return {read("x", tab.view.center_x), read("y", tab.view.center_y)};
}

// The local copy of the named component, imported when needed.
[[nodiscard]] std::expected<NodeId, CommandError> import_named_component(Engine& engine,
                                                                        const NamedLibraryComponent& named) {
  // Fetched again in each helper that edits, rather than passed in, so the "no open document"
  // check can't be skipped on the way to the import.
  auto document = active_document(engine);
  if (!document) return std::unexpected(document.error());
  const NodeId ids[] = {named.node};
  auto imported = import_components(**document, *named.library, ids, false);
  if (!imported) return std::unexpected(imported.error());
  // The import answers a map from the library's node ids to local ones. The lookup uses the very
  // node that was asked for, so naming a variant gives the variant's copy and not that of its set.
  const auto local = imported->find(named.node);
  if (local == imported->end()) return std::unexpected(failed(kComponentDidntImport));
  return local->second;
}

// Takes the object by value and gives it back with `key` set, which lets a command add to another
// handler's answer. An answer that is no object is dropped for an empty one first, because
// `mut_object` needs an object.
Value with_member(Value object, std::string_view key, Value value) {
  if (!object.is_object()) object = Value(Object{});
  object.mut_object().insert(key, std::move(value));
  return object;
}

// ---- extended collections

void detach(doc::Document& document, std::string_view collection) {
  // Clearing the overrides goes with clearing the link, as they only mean something relative to a
  // parent. The values are left alone: a variable that held 4 for a mode still holds 4 after it.
  for (doc::Variable& v : document.variables.variables) {
    if (v.collection != collection) continue;
    v.extends.reset();
    v.overrides.clear();
  }
  if (doc::Collection* c = item_by_id(document.variables.collections.mut(), collection)) c->extends.reset();
}

// Brings one inherited variable in line with its parent. With parent values a=1, b=2 and a child
// a=10, b=11, gone=12 that overrides b and gone, the override of gone is dropped and the values
// become a=1, b=11.
void inherit(doc::Variable& v, const doc::Variable& parent, const std::vector<std::string>& parent_modes) {
  // Overridden values were set for the old type and can't stand under the new one, so a change of
  // type drops every override, and the parent's values take over below.
  if (parent.resolved_type != v.resolved_type) {
    v.resolved_type = parent.resolved_type;
    v.overrides.clear();
  }
  v.name = parent.name;
  // Must come before the values are worked out: an override left for a mode the parent no longer
  // has would otherwise be handed to `inherited_values` with the rest.
  std::erase_if(v.overrides, [&](const std::string& mode) {
    return std::find(parent_modes.begin(), parent_modes.end(), mode) == parent_modes.end();
  });
  const ModeValues values = inherited_values(parent.values, v.values, v.overrides);
  v.values = doc::VariableValues(values.begin(), values.end());
}

// Gives a variable without a parent a value for exactly the parent's modes. With modes a, b and
// values b=7, zz=8, the fallback is 7, zz is erased and a is filled in, which leaves a=7, b=7.
void fit_own_variable(doc::Variable& v, const std::vector<std::string>& parent_modes) {
  std::optional<doc::VariableValue> fallback;
  // The fallback is the value of the first parent mode, in the parent's order, that the variable
  // has a value for.
  for (const std::string& mode : parent_modes) {
    if (const auto it = v.values.find(mode); it != v.values.end()) {
      fallback = it->second;
      break;
    }
  }
  // No mode in common: take the first value there is. This has to happen before the erase below,
  // which would remove it along with all the others.
  if (!fallback && !v.values.empty()) fallback = v.values.begin()->second;
  std::erase_if(v.values, [&](const auto& entry) {
    return std::find(parent_modes.begin(), parent_modes.end(), entry.first) == parent_modes.end();
  });
  // A variable without values has nothing to spread, so it stays empty.
  if (!fallback) return;
  // `try_emplace` leaves a value that is already there, so only the missing modes get the
  // fallback.
  for (const std::string& mode : parent_modes) v.values.try_emplace(mode, *fallback);
}

// Works in three steps: the variables already in the child are brought in line, then the child
// takes over the parent's modes, then each parent variable that has no counterpart gets one.
// Running it again on the result adds nothing, since every parent variable then has its child.
void sync_one(doc::Document& document, const std::string& id, const doc::Collection& parent) {
  // Copies and not references, because the last loop appends to the same list they come from,
  // which may move its elements.
  std::vector<doc::Variable> parent_variables;
  for (const doc::Variable& v : document.variables.variables.items())
    if (v.collection == parent.id) parent_variables.push_back(v);
  std::vector<std::string> parent_modes;
  for (const doc::Mode& m : parent.modes) parent_modes.push_back(m.id);

  for (doc::Variable& v : document.variables.variables) {
    if (v.collection != id) continue;
    if (v.extends) {
      // The parent is looked up only among the variables of the parent collection. A link to a
      // variable that is gone, or that sits in another collection, is not found.
      const doc::Variable* pv = item_by_id(std::as_const(parent_variables), *v.extends);
      if (pv) {
        inherit(v, *pv, parent_modes);
        continue;
      }
      // The link leads nowhere, so the variable turns into one of the collection's own. It keeps
      // its values and is fitted to the parent's modes just below, like any other own variable.
      v.extends.reset();
      v.overrides.clear();
    }
    fit_own_variable(v, parent_modes);
  }
  if (doc::Collection* c = item_by_id(document.variables.collections.mut(), id); c && c->modes != parent.modes) {
    c->modes = parent.modes;
  }
  // Runs after the loop over existing variables, so a child added here isn't processed twice in
  // one run.
  for (const doc::Variable& pv : parent_variables) {
    // Read afresh for each parent variable, as the push at the end of the loop body changes the
    // list.
    const std::vector<doc::Variable>& now = document.variables.variables.items();
    const bool inherited =
        std::any_of(now.begin(), now.end(), [&](const doc::Variable& v) { return v.collection == id && v.extends == pv.id; });
    if (inherited) continue;
    // Starts as a full copy, so name, type and values need no further work. A mode the parent
    // variable has no value for is missing in the child too.
    doc::Variable child = pv;
    // Drawn while the earlier children of this loop are already in the document, so the new id is
    // chosen with them in view.
    child.id = doc::new_variable_id(document);
    child.collection = id;
    child.extends = pv.id;
    // The flag belongs to the parent and isn't inherited; the child starts out visible to
    // publishing.
    child.hidden_from_publishing = false;
    document.variables.variables.push_back(std::move(child));
  }
}

}  // namespace

// Accepts an id or a name. The id may be that of any layer inside a component, but it is the
// component root around it that must be published; the node returned is the one asked for. A name
// gives the id in the manifest entry.
std::expected<NamedLibraryComponent, CommandError> find_library_component(Engine& engine, std::string_view command,
                                                                          const Value& args) {
  auto resolved = resolve_library(engine, command, args);
  if (!resolved) return std::unexpected(resolved.error());
  // A JSON null is treated like a missing argument and gets the "required" refusal.
  const Value* component = arg_value(args, "component");
  if (!component) return std::unexpected(CommandError::invalid_params(command, kComponentRequired));
  const doc::PublishedLibrary& library = *resolved->library;
  const auto named = [&](NodeId node) { return NamedLibraryComponent{resolved->link, resolved->library, node}; };
  // An id that fails a check here isn't refused yet. The argument may be a string of digits that
  // is also a component's name, so control falls through to the names.
  if (const std::optional<NodeId> id = value_as_node_id(*component); id && library.document) {
    if (const std::optional<NodeId> root = inside_component(*library.document, *id)) {
      const auto& entries = library.manifest.components;
      const auto entry = std::find_if(entries.begin(), entries.end(),
                                      [&](const doc::LibraryAsset& a) { return a.id == *root; });
      if (entry != entries.end() && entry->published) return named(*id);
    }
  }
  if (const std::optional<std::string_view> text = component->if_string()) {
    for (const doc::LibraryAsset& a : library.manifest.components)
      if (a.published && a.name == *text) return named(a.id);
  }
  // The argument is written out as JSON because it can be of any type: the string Hidden appears
  // with its quotes, the number -1 without.
  return std::unexpected(CommandError::invalid_params_with(
      command, fmt::format("{} publishes no component {}", quoted_library(resolved->link),
                           base::quote_input(base::json::to_string(*component)))));
}

// `name` is the argument to read, so that aliasing can use "alias" here and keep "variable" for
// the local side.
std::expected<NamedLibraryVariable, CommandError> find_library_variable(Engine& engine, std::string_view command,
                                                                        const Value& args, std::string_view name) {
  auto resolved = resolve_library(engine, command, args);
  if (!resolved) return std::unexpected(resolved.error());
  auto text = arg_str_required(command, args, name);
  if (!text) return std::unexpected(text.error());
  const doc::PublishedLibrary& library = *resolved->library;
  // Gathered once, since both passes below test each variable of the library's document against
  // it.
  AssetIdSet published;
  for (const doc::LibraryVariable& e : library.manifest.variables)
    if (e.published) published.insert(e.id);
  if (library.document) {
    // Ids before names again: if a published variable is named like the id of an unpublished one,
    // the first pass skips the unpublished one and the second finds the name.
    for (const auto field : {&doc::Variable::id, &doc::Variable::name}) {
      for (const doc::Variable& v : library.document->variables.variables.items())
        if (published.contains(v.id) && v.*field == *text)
          return NamedLibraryVariable{resolved->link, resolved->library, v.id};
    }
  }
  return std::unexpected(publishes_no(command, resolved->link, "variable", *text));
}

std::expected<std::string, CommandError> copy_library_variable(Engine& engine, const doc::PublishedLibrary& library,
                                                               std::string_view variable_id) {
  auto document = active_document(engine);
  if (!document) return std::unexpected(document.error());
  // Asks for one variable and no collection by id. Whatever else the copy step brings along is
  // ignored here; only the entry of the variable asked for is returned.
  const LinkedVariableCopies copies =
      copy_library_variables(**document, library, AssetIdSet{std::string(variable_id)}, {}, false);
  const auto local = copies.variables.find(variable_id);
  if (local == copies.variables.end()) return std::unexpected(failed(kVariableDidntImport));
  return local->second;
}

void sync_extended_collections(doc::Document& document) {
  // The work is listed first, with each parent held by value, because the second loop changes the
  // very collections and variables the first one reads.
  std::vector<std::pair<std::string, std::optional<doc::Collection>>> work;
  for (const doc::Collection& c : document.variables.collections) {
    if (const auto entry = extended_collection(document.variables.collections, c)) work.push_back(*entry);
  }
  for (const auto& [id, parent] : work) {
    // Whether the parent extends another is judged by the copy taken above, so the order of the
    // work doesn't matter. If Y extends X and X extends a collection that is gone, both are
    // detached in the same run.
    if (!parent || parent->extends) {
      detach(document, id);
      continue;
    }
    sync_one(document, id, *parent);
  }
}

CommandResult place_library_component(Engine& engine, const Value& args) {
  auto named = find_library_component(engine, kPlace, args);
  if (!named) return std::unexpected(named.error());
  // The point is read from the tab before the import edits the document, and the tab isn't used
  // again after that.
  const OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  const auto [x, y] = placement_point(*tab, args);
  auto local = import_named_component(engine, *named);
  if (!local) return std::unexpected(local.error());
  // `instance_place` puts the middle of the new instance on the point, not its corner.
  auto placed = instance_place(
      engine, Value(Object{{"component", Value(*local)}, {"x", Value::f64_or_null(x)}, {"y", Value::f64_or_null(y)}}));
  // Passed on unchanged, so the message names `instance.place`. That is what a caller sees on
  // naming a layer within a component: it can be imported but not placed.
  if (!placed) return placed;
  return with_member(*std::move(placed), "component", Value(*local));
}

// Takes the instance to change from the point alone; a missing coordinate isn't noticed here but
// by `instance_swap_at`, after the import.
CommandResult swap_instance_to_library_component(Engine& engine, const Value& args) {
  auto named = find_library_component(engine, kSwapAt, args);
  if (!named) return std::unexpected(named.error());
  auto local = import_named_component(engine, *named);
  if (!local) return std::unexpected(local.error());
  static constexpr std::array<std::string_view, 2> kKeys = {"x", "y"};
  return instance_swap_at(engine, Value(copy_args(args, kKeys, Object{{"component", Value(*local)}})));
}

// The import by itself: importing the same component a second time answers the id of the copy that
// is already there.
CommandResult import_library_component(Engine& engine, const Value& args) {
  auto named = find_library_component(engine, kImport, args);
  if (!named) return std::unexpected(named.error());
  auto local = import_named_component(engine, *named);
  if (!local) return std::unexpected(local.error());
  return Value(Object{{"component", Value(*local)}});
}

CommandResult apply_library_style(Engine& engine, const Value& args) {
  auto resolved = resolve_library(engine, kApplyStyle, args);
  if (!resolved) return std::unexpected(resolved.error());
  auto style = find_library_style(*resolved, args);
  if (!style) return std::unexpected(style.error());
  auto document = active_document(engine);
  if (!document) return std::unexpected(document.error());
  // Maps library style ids to local ones, for example S:red to LIB:S:red in a file where the
  // library's id is LIB.
  const AssetIdMap copies = copy_library_styles(**document, *resolved->library, AssetIdSet{*style}, false);
  const auto local = copies.find(*style);
  if (local == copies.end()) return std::unexpected(failed(kStyleDidntImport));
  // Only the arguments that say where the style goes are handed on. "style" is replaced by the
  // local id, because the text given names a style of the library and not of this document.
  static constexpr std::array<std::string_view, 3> kKeys = {"ids", "id", "target"};
  auto applied = styles_cmd::style_apply(engine, Value(copy_args(args, kKeys, Object{{"style", Value(local->second)}})));
  if (!applied) return std::unexpected(applied.error());
  return Value(Object{{"style", Value(local->second)}});
}

CommandResult import_library_variable(Engine& engine, const Value& args) {
  auto named = find_library_variable(engine, kImportVariable, args, "variable");
  if (!named) return std::unexpected(named.error());
  auto local = copy_library_variable(engine, *named->library, named->id);
  if (!local) return std::unexpected(local.error());
  return Value(Object{{"variable", Value(*local)}});
}

// "field" goes through as given, for example fills/0/color, and it is `variable_bind` that judges
// it.
CommandResult bind_library_variable(Engine& engine, const Value& args) {
  auto named = find_library_variable(engine, kBindVariable, args, "variable");
  if (!named) return std::unexpected(named.error());
  auto local = copy_library_variable(engine, *named->library, named->id);
  if (!local) return std::unexpected(local.error());
  static constexpr std::array<std::string_view, 3> kKeys = {"ids", "id", "field"};
  auto bound = styles_cmd::variable_bind(engine, Value(copy_args(args, kKeys, Object{{"variable", Value(*local)}})));
  if (!bound) return std::unexpected(bound.error());
  return Value(Object{{"variable", Value(*local)}});
}

// Makes a variable of the document point to the copy of a library variable. The local side is
// checked first, so a wrong "variable" is reported even if "library" is missing as well.
CommandResult alias_library_variable(Engine& engine, const Value& args) {
  auto text = arg_str_required(kAliasVariable, args, "variable");
  if (!text) return std::unexpected(text.error());
  const OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  const doc::Document& document = *tab->document;
  const auto& variables = document.variables.variables.items();
  // One pass that tests id and name together, so the first variable in list order that matches
  // either way is taken.
  const auto local = std::find_if(variables.begin(), variables.end(),
                                  [&](const doc::Variable& v) { return v.id == *text || v.name == *text; });
  // A variable that is itself a linked copy is refused as not local. The end test must come first,
  // as `local->id` can't be read at the end.
  if (local == variables.end() || doc::imported_record_by_local(document.libraries->variables, local->id)) {
    return std::unexpected(CommandError::invalid_params_with(
        kAliasVariable, fmt::format("no local variable `{}`", base::quote_input(*text))));
  }
  // Taken by value, so that nothing further down needs `local`, which points into the document the
  // copy step changes.
  const doc::VariableType local_type = local->resolved_type;
  auto named = find_library_variable(engine, kAliasVariable, args, "alias");
  if (!named) return std::unexpected(named.error());
  const doc::Variable* source = named->library->document
                                    ? doc::variable_by_id(named->library->document->variables, named->id)
                                    : nullptr;
  // Compared before the copy is made, so a number variable asked to alias a colour is refused
  // without importing the colour.
  if (!source || source->resolved_type != local_type)
    return std::unexpected(CommandError::invalid_params(kAliasVariable, kAnotherType));
  auto copy = copy_library_variable(engine, *named->library, named->id);
  if (!copy) return std::unexpected(copy.error());
  static constexpr std::array<std::string_view, 2> kKeys = {"variable", "mode"};
  // The value sent is an object with the one key "alias" holding the copy's id, which tells an
  // alias from a plain value.
  auto set = styles_cmd::variable_set(
      engine, Value(copy_args(args, kKeys, Object{{"value", Value(Object{{"alias", Value(*copy)}})}})));
  if (!set) return std::unexpected(set.error());
  return Value(Object{{"variable", Value(*copy)}});
}

CommandResult set_library_variable_mode(Engine& engine, const Value& args) {
  auto named = find_library_collection(engine, kSetVariableMode, args);
  if (!named) return std::unexpected(named.error());
  auto mode_text = arg_str_required(kSetVariableMode, args, "mode");
  if (!mode_text) return std::unexpected(mode_text.error());
  // The mode is looked up in the library's collection, by id or name, before anything is copied.
  const doc::Mode* mode = styles_cmd::mode_by_id_or_name(named->collection, *mode_text);
  if (!mode) return std::unexpected(CommandError::invalid_params(kSetVariableMode, kNoSuchMode));
  // The copy keeps the library's mode ids, so this id holds for the local collection as well; Dark
  // is sent on as m:dark.
  const std::string mode_id = mode->id;
  auto document = active_document(engine);
  if (!document) return std::unexpected(document.error());
  // No variable is asked for by id, only the collection, since choosing a mode needs nothing but
  // its modes.
  const LinkedVariableCopies copies =
      copy_library_variables(**document, *named->resolved.library, {}, AssetIdSet{named->collection.id}, false);
  const auto local = copies.collections.find(named->collection.id);
  if (local == copies.collections.end()) return std::unexpected(failed(kCollectionDidntImport));
  static constexpr std::array<std::string_view, 2> kKeys = {"ids", "id"};
  auto set = styles_cmd::variable_set_mode(
      engine,
      Value(copy_args(args, kKeys, Object{{"collection", Value(local->second)}, {"mode", Value(mode_id)}})));
  if (!set) return std::unexpected(set.error());
  return Value(Object{{"collection", Value(local->second)}});
}

CommandResult extend_library_collection(Engine& engine, const Value& args) {
  auto named = find_library_collection(engine, kExtendCollection, args);
  if (!named) return std::unexpected(named.error());
  const doc::Collection& collection = named->collection;
  const doc::PublishedLibrary& library = *named->resolved.library;
  // The library's document can be read without a test here: `find_library_collection` succeeds
  // only with a collection out of that document.
  AssetIdSet variable_ids;
  for (const doc::Variable& v : library.document->variables.variables.items())
    if (v.collection == collection.id && is_published(std::span<const doc::LibraryVariable>(library.manifest.variables), v.id))
      variable_ids.insert(v.id);
  auto document = active_document(engine);
  if (!document) return std::unexpected(document.error());
  doc::Document& d = **document;
  // All published variables of the collection are asked for, not only the collection, because the
  // sync below can give the child only what the local parent has.
  const LinkedVariableCopies copies =
      copy_library_variables(d, library, variable_ids, AssetIdSet{collection.id}, false);
  const auto parent = copies.collections.find(collection.id);
  if (parent == copies.collections.end()) return std::unexpected(failed(kCollectionDidntImport));

  // Trimmed first and cut afterwards, so leading spaces don't use up the length and a name of
  // nothing but spaces ends up empty and gets the default.
  std::string name;
  if (const std::optional<std::string> given = arg_str(args, "name"))
    name = first_chars(base::utf8::trim_white_space(*given), kMaxCollectionName);
  if (name.empty()) name = collection.name + " (extended)";
  // Comes last, on the final text, because trimming, cutting or the default can each produce a
  // name that is taken: a second "Colours (extended)" becomes "Colours (extended) 2".
  name = unique_collection_name(d, name);
  doc::Collection extended;
  extended.id = doc::new_collection_id(d);
  extended.name = std::move(name);
  // The id of the local copy, not the library's: the sync looks for parents among the document's
  // own collections.
  extended.extends = parent->second;
  // Kept for the answer, as `extended` is moved from on the next line.
  const std::string id = extended.id;
  d.variables.collections.mut().push_back(std::move(extended));
  // Needs the new collection in the document already. It gives the child its modes and one
  // inherited variable for each variable of the parent, and goes over every other extended
  // collection too.
  sync_extended_collections(d);
  return Value(Object{{"id", Value(id)}});
}

}  // namespace sketvane::engine
