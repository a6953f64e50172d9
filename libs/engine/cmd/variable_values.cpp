// Variables: creating them with a value in every mode, setting one mode's
// value or alias, deleting them without changing what layers show, and
// binding layer properties to them.

#include <cctype>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "base/json/value.hpp"
#include "base/json/writer.hpp"
#include "base/quote_input.hpp"
#include "doc/tree/record_ids.hpp"
#include "engine/cmd/styles_p.hpp"
#include "engine/components/variants.hpp"
#include "engine/core/args.hpp"
#include "engine/core/cmd_args.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"
#include "engine/library/variable_edits.hpp"
#include "engine/styles/binding_paths.hpp"

namespace sketvane::engine::styles_cmd {

namespace {

using base::json::Object;
using doc::VariableType;
using doc::VariableValue;

// The type words a variable is created with, in any ASCII letter case.
std::optional<VariableType> parse_variable_type(std::string_view word) {
  std::string lower(word);
  // The cast to unsigned char is needed because std::tolower is undefined for negative values,
  // which a plain char can hold for bytes outside ASCII.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // The whole lowercased word has to match: "Float" becomes "float" and gives Number, while
  // "integer" matches no line and gives nullopt, which variable_create turns into its type error.
  if (lower == "color") return VariableType::Color;
  if (lower == "number" || lower == "float") return VariableType::Number;
  if (lower == "string") return VariableType::String;
  if (lower == "boolean" || lower == "bool") return VariableType::Boolean;
  return std::nullopt;
}

// A value of the type from its argument: {"alias": text} of any type, a
// colour in any colour form, a number as the length readers take it, a
// text as it is (other JSON as its compact text), a JSON boolean.
std::optional<VariableValue> read_variable_value(VariableType type, const Value& v) {
  // The alias form is tested before the type, so {"alias": "x"} is an alias even for a string
  // variable and not its JSON text. The id is taken unchecked here: variable_create and
  // variable_set look the target up afterwards and replace the text with the target's own id. An
  // object whose "alias" is not a string falls through and is read by type.
  if (const Value* alias = v.is_object() ? v.find("alias") : nullptr; alias && alias->is_string())
    return VariableValue{VariableValue::Alias{std::string(alias->as_string())}};
  switch (type) {
    case VariableType::Color:
      if (const std::optional<doc::Color> c = value_as_color(v)) return VariableValue{VariableValue::Color{*c}};
      return std::nullopt;
    case VariableType::Number:
      if (const std::optional<double> n = value_as_number(v)) return VariableValue{VariableValue::Number{*n}};
      return std::nullopt;
    case VariableType::String:
      // A string is stored without quotes; other JSON is written out, so true becomes the text
      // true. Reading a value for a string variable therefore never gives nullopt.
      if (v.is_string()) return VariableValue{VariableValue::String{std::string(v.as_string())}};
      return VariableValue{VariableValue::String{base::json::to_string(v)}};
    case VariableType::Boolean:
      // Nothing is converted to a boolean: 1 and "true" give nullopt, which the callers report as
      // an invalid value.
      if (v.is_bool()) return VariableValue{VariableValue::Boolean{v.as_bool()}};
      return std::nullopt;
  }
  return std::nullopt;
}

// The check of a component-property path on one target.
std::expected<void, CommandError> check_component_property(const doc::Document& document, NodeId target,
                                                           std::string_view name, VariableType type) {
  // Follows the instance to its main component and from there to a component set, if that is the
  // parent. Variant properties of the set are tried first, then the properties the component
  // defines itself. Success is an empty expected; a failure carries the message variable_bind
  // returns.
  constexpr std::string_view kCommand = "variable.bind";
  const doc::Node* n = document.node(target);
  // A missing node and a node of another kind both leave this null and share the error below.
  const auto* instance = n ? n->as<doc::NodeKind::Instance>() : nullptr;
  if (!instance) {
    return std::unexpected(
        invalid_with(kCommand, fmt::format("{} is not an instance (component properties are bound on instances)", target)));
  }
  const doc::Node* main = document.node(instance->component);
  // Variant properties belong to the set, not to the component, so they can be looked up only when
  // the main component has a parent and that parent is a component set.
  if (main && main->parent) {
    const doc::Node* set = document.node(*main->parent);
    if (set && set->is(doc::NodeType::ComponentSet)) {
      for (const VariantProperty& p : variant_properties(document, *main->parent)) {
        // The first variant property with this name settles the answer, so a property of the same
        // name on the component itself is not consulted.
        if (p.name != name) continue;
        if (type == VariableType::String) return {};
        return std::unexpected(invalid_with(
            kCommand,
            fmt::format("`{}` is a variant property: bind a string variable", base::quote_input(name))));
      }
    }
  }
  const auto* component = main ? main->as<doc::NodeKind::Component>() : nullptr;
  // Shared by two cases: the main component can't be found or is not a component, and the
  // component defines no property of that name.
  const auto no_property = [&] {
    return std::unexpected(invalid_with(
        kCommand, fmt::format("the instance has no property named `{}`", base::quote_input(name))));
  };
  // This test has to come before component->props is read below, since a missing main component
  // gets this far with a null pointer.
  if (!component) return no_property();
  const auto def = component->props.find(name);
  if (def == component->props.end()) return no_property();
  if (std::holds_alternative<doc::BooleanProp>(def->second)) {
    if (type == VariableType::Boolean) return {};
    return std::unexpected(invalid_with(
        kCommand,
        fmt::format("`{}` is a boolean property: bind a boolean variable", base::quote_input(name))));
  }
  if (std::holds_alternative<doc::TextProp>(def->second)) {
    if (type == VariableType::String) return {};
    return std::unexpected(invalid_with(
        kCommand, fmt::format("`{}` is a text property: bind a string variable", base::quote_input(name))));
  }
  // Properties that are neither boolean nor text are refused here whatever the type of the
  // variable.
  return std::unexpected(
      invalid_with(kCommand, fmt::format("`{}`: only boolean and text properties can be bound to variables",
                                         base::quote_input(name))));
}

}  // namespace

// Common start of variable_set and variable_delete. It reads the argument, finds the variable in
// the active document and refuses library variables. The argument comes first, so a missing
// "variable" is reported even when no document is open.
std::expected<VariableToEdit, CommandError> variable_to_edit(Engine& engine, std::string_view command,
                                                             const Value& args) {
  auto variable_arg = arg_str_required(command, args, "variable");
  if (!variable_arg) return std::unexpected(variable_arg.error());
  auto d = active_doc_mut(engine);
  if (!d) return std::unexpected(d.error());
  const doc::VariableList& list = (*d)->variables.variables;
  const doc::Variable* variable = doc::variable_by_id((*d)->variables, *variable_arg);
  if (!variable) return std::unexpected(invalid(command, "no such variable"));
  if (is_library_variable(**d, variable->id)) return std::unexpected(library_copy_refused(command));
  // The subtraction relies on variable_by_id returning a pointer into this same list. Callers get
  // a position and index the list again, so they can read through the const list first and take
  // mutable access later. The position holds as long as no variable is added or removed in
  // between.
  return VariableToEdit{*d, static_cast<std::size_t>(variable - list.data())};
}

// Fills the modes that variable_create was given no value for. Note that a boolean starts as true,
// while a number starts at 0 and a string starts empty.
doc::VariableValue default_variable_value(doc::VariableType type) {
  switch (type) {
    case VariableType::Color: return {VariableValue::Color{doc::Color{0, 0, 0, 1}}};
    case VariableType::Number: return {VariableValue::Number{0}};
    case VariableType::String: return {VariableValue::String{}};
    case VariableType::Boolean: return {VariableValue::Boolean{true}};
  }
  return {};
}

// Collects and checks all values in a local map and appends the variable at the very end, so a
// refused argument leaves no half-made variable in the list.
CommandResult variable_create(Engine& engine, const Value& args) {
  constexpr std::string_view kCommand = "variable.create";
  auto collection_arg = arg_str_required(kCommand, args, "collection");
  if (!collection_arg) return std::unexpected(collection_arg.error());
  auto name = arg_str_required(kCommand, args, "name");
  if (!name) return std::unexpected(name.error());
  auto type_arg = arg_str_required(kCommand, args, "type");
  if (!type_arg) return std::unexpected(type_arg.error());
  // The type is judged before the document is fetched, so a wrong type word is reported even with
  // no document open. A test depends on this order.
  const std::optional<VariableType> type = parse_variable_type(*type_arg);
  if (!type) return std::unexpected(invalid(kCommand, "type: color|number|string|boolean"));
  auto d = active_doc_mut(engine);
  if (!d) return std::unexpected(d.error());
  doc::Document& document = **d;
  const doc::Collection* collection = doc::collection_by_id_or_name(document.variables.collections, *collection_arg);
  if (!collection) return std::unexpected(invalid(kCommand, "no such collection"));
  // A library's collection takes no variables of this file.
  if (is_library_collection(document, collection->id)) return std::unexpected(library_copy_refused(kCommand));

  // Keyed by mode id. Names given in the arguments are translated to ids, so both spellings reach
  // the same entry.
  doc::VariableValues values;
  // A "values" argument that is not an object is passed over, and the modes are then filled as if
  // it were absent.
  if (const Value* given = arg_value(args, "values"); given && given->is_object()) {
    for (const auto& member : given->as_object()) {
      const doc::Mode* mode = mode_by_id_or_name(*collection, member.key);
      if (!mode)
        return std::unexpected(
            invalid_with(kCommand, fmt::format("no mode `{}`", base::quote_input(member.key.view()))));
      std::optional<VariableValue> value = read_variable_value(*type, member.value);
      if (!value) return std::unexpected(invalid(kCommand, "invalid value"));
      // If one mode is given twice, once by id and once by name, the later member wins.
      values.insert_or_assign(mode->id, std::move(*value));
    }
  }
  std::optional<VariableValue> rest;
  // The common value is read even when "values" already covers all modes, so an unreadable one
  // still fails the command.
  if (const Value* given = arg_value(args, "value")) {
    rest = read_variable_value(*type, *given);
    if (!rest) return std::unexpected(invalid(kCommand, "invalid value"));
  }
  // Gives each mode of the collection an entry. For a number variable with modes Light and Dark,
  // values {"Light": 8} and value 16 give Light 8 and Dark 16; without "value", Dark gets the
  // default 0.
  for (const doc::Mode& mode : collection->modes)
    if (!values.contains(mode.id)) values.emplace(mode.id, rest ? *rest : default_variable_value(*type));

  // A new variable is in no chain yet, so its aliases cannot loop.
  for (auto& [mode, value] : values) {
    // Runs after the filling above, so an alias given as the common "value" is checked in each
    // mode it was copied to.
    auto* alias = std::get_if<VariableValue::Alias>(&value.value);
    if (!alias) continue;
    const doc::Variable* target = doc::variable_by_id(document.variables, alias->id);
    // The target must have the same type as the new variable: a number variable can't alias a
    // color. A missing target and one of the wrong type share one message.
    if (!target || target->resolved_type != *type) {
      return std::unexpected(
          invalid_with(kCommand, fmt::format("no {} variable `{}` to alias", variable_type_word(*type),
                                             base::quote_input(alias->id))));
    }
    // Stores the target's own id in place of the text the caller typed.
    alias->id = target->id;
  }

  doc::Variable variable;
  variable.id = doc::new_variable_id(document);
  variable.name = std::move(*name);
  variable.collection = collection->id;
  variable.resolved_type = *type;
  variable.values = std::move(values);
  variable.description = arg_str(args, "description").value_or("");
  // The id is copied out first because the variable is moved into the list before the result is
  // built.
  std::string id = variable.id;
  document.variables.variables.push_back(std::move(variable));
  return Value(Object{{"id", Value(std::move(id))}});
}

// Finds the variable, picks the mode, reads the value by the variable's type and resolves an
// alias, all before the first write. An error on the way therefore leaves the stored value as it
// was.
CommandResult variable_set(Engine& engine, const Value& args) {
  constexpr std::string_view kCommand = "variable.set";
  auto found = variable_to_edit(engine, kCommand, args);
  if (!found) return std::unexpected(found.error());
  doc::Document& document = *found->document;
  // std::as_const selects the const access for reading; mutable access to the list is taken
  // further down, once the checks have passed.
  const doc::Variable* variable = &std::as_const(document.variables.variables)[found->index];
  const doc::Collection* collection =
      doc::collection_by_id_or_name(document.variables.collections, variable->collection);
  if (!collection) return std::unexpected(invalid(kCommand, "variable has no collection"));
  std::string mode_id;
  if (const std::optional<std::string> mode = arg_str(args, "mode")) {
    const doc::Mode* m = mode_by_id_or_name(*collection, *mode);
    if (!m) return std::unexpected(invalid(kCommand, "no such mode"));
    mode_id = m->id;
  } else {
    // With no "mode" argument the first mode of the collection is edited, so a collection without
    // modes has to be refused before front() is called.
    if (collection->modes.empty()) return std::unexpected(invalid(kCommand, "collection has no modes"));
    mode_id = collection->modes.front().id;
  }
  const Value* given = arg_value(args, "value");
  if (!given) return std::unexpected(invalid(kCommand, "invalid value"));
  std::optional<VariableValue> value = read_variable_value(variable->resolved_type, *given);
  if (!value) return std::unexpected(invalid(kCommand, "invalid value"));
  if (auto* alias = std::get_if<VariableValue::Alias>(&value->value)) {
    // Gets the variable being edited as well as the target text, because an existing variable may
    // already be part of an alias chain, unlike the new one in variable_create. On success the
    // returned id replaces the typed text.
    auto target = set_variable_alias(document.variables, *variable, alias->id);
    if (!target) return std::unexpected(invalid_with(kCommand, std::move(target.error())));
    alias->id = std::move(*target);
  }
  doc::Variable& stored = document.variables.variables[found->index];
  // A variable that extends another also records the mode in its overrides. Both writes use the
  // same mode id, so the override and its value stay paired.
  if (stored.extends) stored.overrides.insert(mode_id);
  stored.values.insert_or_assign(mode_id, std::move(*value));
  return ok_result();
}

CommandResult variable_delete(Engine& engine, const Value& args) {
  constexpr std::string_view kCommand = "variable.delete";
  auto found = variable_to_edit(engine, kCommand, args);
  if (!found) return std::unexpected(found.error());
  doc::Document& document = *found->document;
  const doc::Variable* variable = &std::as_const(document.variables.variables)[found->index];
  // Tested before delete_variables is called, so an inherited variable is refused with nothing
  // changed.
  if (variable->extends)
    return std::unexpected(invalid(kCommand, "an inherited variable stays while the collection it extends has it"));
  if (auto deleted = delete_variables(document, {variable->id}); !deleted) return std::unexpected(deleted.error());
  return ok_result();
}

// Binds the field on all targets when a variable is given and removes the binding when none is. A
// binding is an entry in the node's bound map from field path to variable id.
CommandResult variable_bind(Engine& engine, const Value& args) {
  constexpr std::string_view kCommand = "variable.bind";
  auto field = arg_str_required(kCommand, args, "field");
  if (!field) return std::unexpected(field.error());
  const std::optional<std::string> variable_arg = arg_str(args, "variable");
  auto targets = target_ids(kCommand, engine, args);
  if (!targets) return std::unexpected(targets.error());
  auto d = active_doc_mut(engine);
  if (!d) return std::unexpected(d.error());
  doc::Document& document = **d;
  // Removing needs neither a variable nor its type, so the field checks below are skipped. A
  // target with no binding for this field passes through without an error.
  if (!variable_arg) {
    for (NodeId id : *targets) {
      auto n = document.node_mut(id);
      if (!n) return std::unexpected(CommandError::no_such_node(id));
      (*n)->rare_mut().bound.erase(*field);
    }
    return ok_result();
  }
  const doc::Variable* variable = doc::variable_by_id(document.variables, *variable_arg);
  if (!variable) return std::unexpected(invalid(kCommand, "no such variable"));
  const VariableType type = variable->resolved_type;
  // The type and id are copied, so the loops that edit nodes don't depend on the pointer into the
  // variable list. The binding holds this id and not the text of the argument.
  const std::string variable_id = variable->id;
  // Component property paths skip the general field test because their names depend on the
  // instance; they are checked target by target below.
  if (!field->starts_with(kComponentPropertiesPrefix) && !is_bindable_field(*field)) {
    return std::unexpected(invalid_with(
        kCommand, fmt::format("`{}` names no property a variable can be bound to (`field` lists them in the "
                              "command's parameter help)",
                              base::quote_input(*field))));
  }
  // Every target is judged before the first one changes.
  for (NodeId id : *targets) {
    if (field->starts_with(kComponentPropertiesPrefix)) {
      // What follows the prefix is the property name. It is a view into field, which outlives the
      // check.
      const std::string_view property = std::string_view(*field).substr(kComponentPropertiesPrefix.size());
      if (auto ok = check_component_property(document, id, property, type); !ok) return std::unexpected(ok.error());
      continue;
    }
    // Asked for each target, since the answer can depend on the node as well as on the field and
    // the type.
    if (!field_accepts_variable(document, id, *field, type)) {
      return std::unexpected(
          invalid_with(kCommand, fmt::format("`{}` doesn't take a {} variable", base::quote_input(*field),
                                             variable_type_word(type))));
    }
  }
  // Starts only when the loop above has accepted all targets. An earlier binding of the same field
  // is replaced.
  for (NodeId id : *targets) {
    auto n = document.node_mut(id);
    if (!n) return std::unexpected(CommandError::no_such_node(id));
    (*n)->rare_mut().bound.insert_or_assign(*field, variable_id);
  }
  return ok_result();
}

}  // namespace sketvane::engine::styles_cmd
