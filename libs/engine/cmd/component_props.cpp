// Component property commands: adding, editing and deleting the
// properties of a main component or of a component set. A set's properties
// live in the `props` of every variant alike, and its variant properties
// only in the variants' names, so editing one rewrites those names.

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "base/json/value.hpp"
#include "base/json/writer.hpp"
#include "base/quote_input.hpp"
#include "base/utf8.hpp"
#include "doc/tree/tree.hpp"
#include "engine/cmd/component_p.hpp"
#include "engine/components/instance_rules.hpp"
#include "engine/components/instance_scope.hpp"
#include "engine/components/override_groups.hpp"
#include "engine/components/variants.hpp"
#include "engine/core/args.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"
#include "geom/bounds.hpp"

namespace sketvane::engine::component_cmd {

namespace {

using base::json::Array;
using base::json::Object;
using doc::NodeType;

// These names go into each command's errors. The helpers that both adding and editing use, such as
// `read_preferred`, take the name as a parameter instead, so that an error names the command that
// was run.
constexpr std::string_view kAdd = "component.addProperty";
constexpr std::string_view kEdit = "component.editProperty";
constexpr std::string_view kDelete = "component.deleteProperty";

// Preferred lists keep this many entries; later ones are ignored.
constexpr std::size_t kMaxPreferred = 500;
// The variable bindings of an instance's property values.
constexpr std::string_view kBoundPrefix = "componentProperties/";

CommandError invalid(std::string_view command, std::string detail) {
  return CommandError::invalid_params_with(command, std::move(detail));
}

// False for an id without a node as well as for a node of another type, so callers can pass an id
// straight from the arguments without looking it up first.
bool is_kind(const doc::Document& d, NodeId id, NodeType type) {
  const doc::Node* n = d.node(id);
  return n && n->is(type);
}

// The instances of the component, in increasing id order.
std::vector<NodeId> instances_of(const doc::Document& d, NodeId component) {
  // This walks every node of the document, so instances nested in other instances or in other
  // components are found too. It returns ids and not pointers, and the callers fetch each node
  // again with `node_mut` when they change it.
  std::vector<NodeId> out;
  for (const auto& [id, ref] : d.nodes())
    if (const auto* i = ref->as<doc::NodeKind::Instance>(); i && i->component == component) out.push_back(id);
  return out;
}

// The value an instance takes for a new property; none for a slot.
std::optional<Value> instance_value(const doc::PropDef& def) {
  // The alternative held by `def` decides the JSON type: a boolean, a string or a component id.
  // The empty result for a slot makes `component_add_property` leave the instances alone.
  if (const auto* b = std::get_if<doc::BooleanProp>(&def)) return Value(b->default_value);
  if (const auto* t = std::get_if<doc::TextProp>(&def)) return Value(t->default_value);
  if (const auto* s = std::get_if<doc::InstanceSwapProp>(&def)) return Value(s->default_value);
  return std::nullopt;
}

// `preferred`: main components and component sets, the first 500 given,
// each once. Absent or null gives an empty list.
[[nodiscard]] std::expected<std::vector<NodeId>, CommandError> read_preferred(std::string_view command,
                                                                            const doc::Document& d,
                                                                            const Value& args) {
  const Value* list = arg_value(args, "preferred");
  if (!list) return std::vector<NodeId>{};
  if (!list->is_array()) return std::unexpected(invalid(command, "`preferred`: an array of component ids"));
  std::vector<NodeId> out;
  const auto elements = list->as_array();
  // The limit counts the entries given, not the ones kept: with 501 entries the last is neither
  // checked nor stored, even if some of the first 500 were duplicates. Within the limit a single
  // bad entry fails the whole list.
  for (std::size_t i = 0; i < elements.size() && i < kMaxPreferred; ++i) {
    const std::optional<NodeId> id = value_as_node_id(elements[i]);
    if (!id || !(is_kind(d, *id, NodeType::Component) || is_kind(d, *id, NodeType::ComponentSet)))
      return std::unexpected(invalid(
          command, fmt::format("`preferred`: {} is not a component or component set",
                                    base::quote_input(json::to_string(elements[i])))));
    // A duplicate is dropped without an error, and the first occurrence keeps its place, so 7, 9,
    // 7 becomes 7, 9.
    if (std::ranges::find(out, *id) == out.end()) out.push_back(*id);
  }
  return out;
}

// Renames (with `renamed`) or removes every reference to the property of
// one component: the bindings of its layers, and the values and variable
// bindings of its instances, nested copies included.
[[nodiscard]] std::expected<void, CommandError> update_property_refs(doc::Document& d, NodeId component,
                                                                   std::string_view old_name,
                                                                   std::optional<std::string_view> renamed) {
  // The component itself is edited first, then its instances. Call this once for each component of
  // a set, since layers and instances belong to one variant each; the definition in the
  // component's `props` is left to the caller.
  for (NodeId id : doc::subtree_ids(d, component)) {
    const doc::Node* n = d.node(id);
    // `prop_refs` pairs a layer's field with a property name. The check reads through the const
    // node, so layers that don't refer to the property never go through `node_mut` or `rare_mut`.
    if (!n || std::ranges::none_of(n->rare().prop_refs, [&](const auto& e) { return e.second == old_name; }))
      continue;
    auto m = d.node_mut(id);
    if (!m) return std::unexpected(doc::command_error_from(m.error()));
    auto& refs = (*m)->rare_mut().prop_refs;
    if (!renamed) {
      (void)take_property_references_to(refs, old_name);
      continue;
    }
    // The field stays the key and just the property name changes, so a layer with several fields
    // bound to the same property keeps all of them.
    for (auto& [field, property] : refs)
      if (property == old_name) property = std::string(*renamed);
  }
  // An instance stores a property's variable under a prefixed key. Renaming "Label" to "Title"
  // moves the entry from "componentProperties/Label" to "componentProperties/Title" with the same
  // variable; deleting "Label" drops the entry.
  const std::string old_bound = std::string(kBoundPrefix) + std::string(old_name);
  for (NodeId id : instances_of(d, component)) {
    auto m = d.node_mut(id);
    if (!m) return std::unexpected(doc::command_error_from(m.error()));
    doc::Node& n = **m;
    if (auto* i = n.as<doc::NodeKind::Instance>()) {
      if (const auto it = i->props.find(old_name); it != i->props.end()) {
        // The value is taken out before the erase, which invalidates `it`. It then goes back under
        // the new name, so an instance keeps its own value through a rename.
        Value value = it->second;
        i->props.erase(it);
        if (renamed) i->props.insert_or_assign(std::string(*renamed), std::move(value));
      }
    }
    // An instance can hold a value without a variable binding, so this is tested apart from the
    // value above. It also means `rare_mut` is called just for nodes that have the binding to
    // change.
    if (!n.rare().bound.contains(old_bound)) continue;
    auto& bound = n.rare_mut().bound;
    const auto it = bound.find(old_bound);
    std::string variable = std::move(it->second);
    bound.erase(it);
    if (renamed) bound.insert_or_assign(std::string(kBoundPrefix) + std::string(*renamed), std::move(variable));
  }
  return {};
}

// The definition "component.addProperty" builds for a type other than
// variant.
[[nodiscard]] std::expected<doc::PropDef, CommandError> new_definition(const doc::Document& d, const Value& args,
                                                                     std::string_view type,
                                                                     const std::string& name,
                                                                     std::optional<NodeId> layer) {
  // Null when no layer was given or its id has no node. The text and instance swap branches then
  // do without the layer's content, while the slot branch fails.
  const doc::Node* bound = layer ? d.node(*layer) : nullptr;
  if (type == "bool" || type == "boolean") {
    const Value* given = arg_value(args, "default");
    // A default that is absent, or that `value_as_bool` can't read, becomes true and not an error.
    const std::optional<bool> value = given ? value_as_bool(*given) : std::nullopt;
    return doc::BooleanProp{.default_value = value.value_or(true)};
  }
  if (type == "text") {
    // The default is tried in three steps: the one given, the characters of the text layer being
    // bound, and last the property's own name. A bound layer that isn't text counts as none.
    if (std::optional<std::string> given = arg_str(args, "default")) return doc::TextProp{.default_value = std::move(*given)};
    if (const auto* text = bound ? bound->as<doc::NodeKind::Text>() : nullptr)
      return doc::TextProp{.default_value = text->characters};
    return doc::TextProp{.default_value = name};
  }
  if (type == "slot") {
    if (!bound || !bound->is(NodeType::Frame))
      return std::unexpected(invalid(kAdd, "a slot is a frame inside the component: select one (or pass `layer`)"));
    auto preferred = read_preferred(kAdd, d, args);
    if (!preferred) return std::unexpected(preferred.error());
    return doc::SlotProp{.preferred = std::move(*preferred)};
  }
  if (type == "instance" || type == "instanceswap" || type == "instance_swap") {
    // Without a default id, the component that the bound instance already shows is used, so
    // binding such a layer starts from its present content.
    std::optional<NodeId> component = arg_node_id(args, "default");
    if (!component)
      if (const auto* i = bound ? bound->as<doc::NodeKind::Instance>() : nullptr) component = i->component;
    // A set can't be a default itself, so it is replaced by its default variant. The check below
    // then covers a missing id, a set without a default variant and a node of another type alike.
    if (component && is_kind(d, *component, NodeType::ComponentSet)) component = default_variant(d, *component);
    if (!component || !is_kind(d, *component, NodeType::Component))
      return std::unexpected(invalid(kAdd, "default: a component id"));
    auto preferred = read_preferred(kAdd, d, args);
    if (!preferred) return std::unexpected(preferred.error());
    return doc::InstanceSwapProp{.default_value = *component, .preferred = std::move(*preferred)};
  }
  return std::unexpected(invalid(kAdd, "type: boolean|text|instanceSwap|variant|slot"));
}

// A variant property added to a component or set: every variant's name
// gains the pair; a lone component first becomes the variant of a new set.
[[nodiscard]] CommandResult add_variant_property(Engine& engine, doc::Document& d, const Value& args,
                                                 NodeId target, const std::string& name) {
  std::string value = "Default";
  if (const std::optional<std::string> given = arg_str(args, "default")) {
    // A default that is blank or contains "," or "=" falls back to "Default". Those two characters
    // separate the pairs and the name from the value in a variant's name, so a value holding them
    // could not be read back.
    const std::string_view trimmed = base::utf8::trim_white_space(*given);
    if (!trimmed.empty() && trimmed.find_first_of(",=") == std::string_view::npos) value = std::string(trimmed);
  }
  NodeId set = target;
  // From here on `set` stands for the edited node. For a lone component it is the new set around
  // it, so the id returned at the end differs from `target`.
  if (!is_kind(d, target, NodeType::ComponentSet)) {
    auto made = make_component_set(d, std::span<const NodeId>(&target, 1));
    if (!made) return std::unexpected(made.error());
    set = *made;
  }
  for (NodeId variant : components_of(d, set)) {
    auto m = d.node_mut(variant);
    if (!m) return std::unexpected(doc::command_error_from(m.error()));
    const std::string pair = fmt::format("{}={}", name, value);
    std::string& variant_name = (*m)->name;
    // A name without "=" holds no pairs and is replaced: "Button" becomes "Size=Default". A name
    // with pairs is extended at the end: "Size=M" becomes "Size=M, State=Default".
    variant_name = variant_name.find('=') != std::string::npos ? fmt::format("{}, {}", variant_name, pair) : pair;
  }
  set_selection(engine, {set});
  return Value(Object{{"id", Value(set)}});
}

// The variant steps of "component.editProperty": renaming the property or
// one of its values, moving it among the set's properties, and choosing the
// default, all through the variants' names and places.
[[nodiscard]] CommandResult edit_variant_property(doc::Document& d, const Value& args, NodeId set,
                                                  const std::string& name, const std::optional<std::string>& renamed) {
  const std::optional<std::string> value = arg_str(args, "value");
  const std::optional<std::string> new_value = arg_str(args, "newValue");
  std::optional<std::string> replacement;
  std::vector<VariantProperty> properties = variant_properties(d, set);
  // A value is renamed when both `value` and `newValue` are given; one without the other is
  // ignored. The old value is looked up under the property's old name, because the variants' names
  // have not been rewritten yet.
  if (value && new_value) {
    const auto p = std::ranges::find(properties, name, &VariantProperty::name);
    if (p == properties.end() || std::ranges::find(p->values, *value) == p->values.end())
      return std::unexpected(invalid(kEdit, fmt::format("`{}` has no value `{}`", base::quote_input(name), base::quote_input(*value))));
    const std::string_view trimmed = base::utf8::trim_white_space(*new_value);
    if (trimmed.empty() || trimmed.find_first_of(",=") != std::string_view::npos)
      return std::unexpected(invalid(kEdit, "`newValue` must be non-empty, without ',' or '='"));
    replacement = std::string(trimmed);
  }
  // `key` is the name the property has after this command, renamed or not. The loop below puts it
  // in the old name's place in `order`, so a rename alone doesn't move the property. The names in
  // `properties` are moved out here and must not be read afterwards.
  const std::string& key = renamed ? *renamed : name;
  std::vector<std::string> order;
  for (VariantProperty& p : properties) order.push_back(p.name == name ? key : std::move(p.name));
  if (const Value* index = arg_value(args, "index")) {
    // Other number kinds and other types are refused, so the place can't be negative or
    // fractional.
    if (index->kind() != json::Kind::U64)
      return std::unexpected(invalid(kEdit, "`index`: a property place (0 = first)"));
    order.erase(std::remove(order.begin(), order.end(), key), order.end());
    // The place is counted after the property has been taken out, and one past the end means last.
    // With Size, State, Icon and Icon moved to 0, the list shrinks to Size, State and becomes
    // Icon, Size, State; a place of 9 is cut to 2, which puts Icon back at the end.
    const std::size_t at = static_cast<std::size_t>(std::min<std::uint64_t>(index->as_u64(), order.size()));
    order.insert(order.begin() + static_cast<std::ptrdiff_t>(at), key);
  }

  const std::vector<NodeId> variants = components_of(d, set);
  // Every variant is rewritten, even one without the property, so that all names follow the same
  // `order`. Such a variant doesn't gain the property.
  for (NodeId variant : variants) {
    auto m = d.node_mut(variant);
    if (!m) return std::unexpected(doc::command_error_from(m.error()));
    VariantValues values = parse_variant_values((*m)->name);
    if (const auto it = values.find(name); it != values.end()) {
      // The value is moved out before its entry is erased, and it goes back under `key`. When the
      // name is unchanged this simply restores the entry, with the replacement applied where the
      // old value matched.
      std::string v = std::move(it->second);
      if (replacement && v == *value) v = *replacement;
      values.erase(it);
      values.insert_or_assign(key, std::move(v));
    }
    (*m)->name = variant_name(values, order);
  }

  // This step reads the names written above, so `default` must use the new value: after renaming
  // the value M to Medium, the default to ask for is Medium.
  const std::optional<std::string> wanted = arg_str(args, "default");
  if (!wanted) return ok_result();
  const std::optional<NodeId> current = default_variant(d, set);
  std::optional<NodeId> chosen;
  if (current) {
    // The best match keeps the current default's other values. If the default is Size=M, State=On
    // and Size=L is wanted, the variant Size=L, State=On is looked for first.
    VariantValues combination = parse_variant_values(d.node(*current)->name);
    combination.insert_or_assign(key, *wanted);
    for (NodeId variant : variants)
      if (parse_variant_values(d.node(variant)->name) == combination) {
        chosen = variant;
        break;
      }
    // When that exact combination doesn't exist, the first variant in child order with the wanted
    // value is taken, whatever its other values are.
    if (!chosen)
      for (NodeId variant : variants) {
        const VariantValues values = parse_variant_values(d.node(variant)->name);
        if (const auto it = values.find(key); it != values.end() && it->second == *wanted) {
          chosen = variant;
          break;
        }
      }
  }
  if (!chosen) return std::unexpected(invalid(kEdit, fmt::format("no variant has {}={}", base::quote_input(key), base::quote_input(*wanted))));
  if (*chosen == *current) return ok_result();
  auto a = d.node_mut(*chosen);
  if (!a) return std::unexpected(doc::command_error_from(a.error()));
  // The default is changed by letting the two variants trade places within the set; their child
  // order stays as it is. The coordinates of the chosen variant are saved first because they are
  // overwritten before they are given to the other one.
  const double x = (*a)->transform.e;
  const double y = (*a)->transform.f;
  auto b = d.node_mut(*current);
  if (!b) return std::unexpected(doc::command_error_from(b.error()));
  (*a)->transform.e = (*b)->transform.e;
  (*a)->transform.f = (*b)->transform.f;
  (*b)->transform.e = x;
  (*b)->transform.f = y;
  // The two variants can differ in size, so after the trade a larger one may reach beyond the
  // set's old bounds.
  grow_set_to_fit(d, set);
  return ok_result();
}

}  // namespace

// For a layer inside a variant this climbs twice, from the layer to the variant and from the
// variant to its set, so that a property command started from any of the three edits the same set.
// Empty when the node doesn't exist or no component owns it.
std::optional<NodeId> property_target(const doc::Document& d, NodeId id) {
  const doc::Node* n = d.node(id);
  if (!n) return std::nullopt;
  if (n->is(NodeType::ComponentSet)) return id;
  const std::optional<NodeId> owner = owning_component(d, id);
  if (!owner) return std::nullopt;
  const doc::Node* c = d.node(*owner);
  if (c->parent && is_kind(d, *c->parent, NodeType::ComponentSet)) return *c->parent;
  return owner;
}

// A target that isn't a set is returned as it is, without a check that it is a component; the
// commands here pass a result of `property_target`. Children of a set that aren't components are
// left out, and a missing node gives an empty list.
std::vector<NodeId> components_of(const doc::Document& d, NodeId target) {
  const doc::Node* t = d.node(target);
  if (!t) return {};
  if (!t->is(NodeType::ComponentSet)) return {target};
  std::vector<NodeId> out;
  for (NodeId child : t->children)
    if (is_kind(d, child, NodeType::Component)) out.push_back(child);
  return out;
}

// Null when the node is missing, isn't a main component or lacks the property. The pointer leads
// into the component's `props`, so copy the definition before changing them, as
// `component_edit_property` does.
const doc::PropDef* definition_in(const doc::Document& d, NodeId component, std::string_view name) {
  const doc::Node* c = d.node(component);
  const auto* k = c ? c->as<doc::NodeKind::Component>() : nullptr;
  if (!k) return nullptr;
  const auto it = k->props.find(name);
  return it == k->props.end() ? nullptr : &it->second;
}

bool is_variant_property(const doc::Document& d, NodeId target, std::string_view name) {
  if (!is_kind(d, target, NodeType::ComponentSet)) return false;
  const std::vector<std::string> names = variant_property_names(d, target);
  return std::ranges::find(names, name) != names.end();
}

// Both kinds of property share one set of names, so a new name is checked against the variant
// properties and against every component, not just the first.
bool name_taken(const doc::Document& d, NodeId target, std::span<const NodeId> components, std::string_view name) {
  return is_variant_property(d, target, name) ||
         std::ranges::any_of(components, [&](NodeId c) { return definition_in(d, c, name) != nullptr; });
}

CommandResult component_add_property(Engine& engine, const Value& args) {
  const std::vector<NodeId> ids = arg_ids(engine, args);
  if (ids.empty()) return std::unexpected(invalid(kAdd, "select a component"));
  // The command works on the first id; further ones have no effect.
  const NodeId first = ids.front();
  auto raw_name = arg_str_required(kAdd, args, "name");
  if (!raw_name) return std::unexpected(raw_name.error());
  auto name = check_property_name(kAdd, *raw_name);
  if (!name) return std::unexpected(name.error());
  auto raw_type = arg_str_required(kAdd, args, "type");
  if (!raw_type) return std::unexpected(raw_type.error());
  auto dm = active_doc_mut(engine);
  if (!dm) return std::unexpected(dm.error());
  doc::Document& d = **dm;
  if (is_inside_instance(d, first))
    return std::unexpected(invalid(kAdd, "select a component, not a layer of an instance"));
  const std::optional<NodeId> target = property_target(d, first);
  if (!target) return std::unexpected(invalid(kAdd, "select a component, a component set or a layer inside a component"));

  std::optional<NodeId> layer = arg_node_id(args, "layer");
  // A layer that was selected inside the component is also the one to bind. A selected variant
  // differs from `target` too, which is then its set, but it is a component and must not be bound
  // as a layer.
  if (!layer && first != *target && !is_kind(d, first, NodeType::Component)) layer = first;
  const std::vector<NodeId> components = components_of(d, *target);
  if (name_taken(d, *target, components, *name))
    return std::unexpected(invalid(kAdd, fmt::format("a property named `{}` already exists", base::quote_input(*name))));

  // The type is matched without regard to ASCII case, which is why `new_definition` compares with
  // lower-case words. In "instanceSwap" the S is 83, and 83 - 65 + 97 = 115 is s, giving
  // "instanceswap".
  std::string type = *raw_type;
  std::ranges::transform(type, type.begin(), [](unsigned char ch) {
    return static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch);
  });
  if (type == "variant") return add_variant_property(engine, d, args, *target, *name);
  // The definition is built before the loop, so a wrong type, default or preferred list is
  // reported before any component has changed.
  auto def = new_definition(d, args, type, *name, layer);
  if (!def) return std::unexpected(def.error());

  const std::optional<Value> value = instance_value(*def);
  // Each variant of a set gets the same definition, and its instances get the default as their
  // value. `try_emplace` leaves a value that an instance already holds under this name.
  for (NodeId component : components) {
    auto c = d.node_mut(component);
    if (!c) return std::unexpected(doc::command_error_from(c.error()));
    (*c)->as<doc::NodeKind::Component>()->props.insert_or_assign(*name, *def);
    if (!value) continue;
    for (NodeId id : instances_of(d, component)) {
      auto i = d.node_mut(id);
      if (!i) return std::unexpected(doc::command_error_from(i.error()));
      (*i)->as<doc::NodeKind::Instance>()->props.try_emplace(*name, *value);
    }
  }
  // Binding comes last because the layer is bound to a property of its owning component, which has
  // the definition from the loop above on. No field is passed, so the property type's natural
  // field is used.
  if (layer)
    if (auto r = bind_layer_to_property(kAdd, d, *layer, *name, std::nullopt); !r) return std::unexpected(r.error());
  return Value(Object{{"id", Value(*target)}, {"name", Value(*name)}});
}

CommandResult component_edit_property(Engine& engine, const Value& args) {
  const std::vector<NodeId> ids = arg_ids(engine, args);
  if (ids.empty()) return std::unexpected(invalid(kEdit, "select a component"));
  auto name = arg_str_required(kEdit, args, "name");
  if (!name) return std::unexpected(name.error());
  std::optional<std::string> renamed;
  if (const std::optional<std::string> given = arg_str(args, "newName")) {
    auto checked = check_property_name(kEdit, *given);
    if (!checked) return std::unexpected(checked.error());
    // A new name equal to the old one counts as no rename; otherwise `name_taken` would find the
    // property itself and refuse the edit.
    if (*checked != *name) renamed = std::move(*checked);
  }
  auto dm = active_doc_mut(engine);
  if (!dm) return std::unexpected(dm.error());
  doc::Document& d = **dm;
  const std::optional<NodeId> target = property_target(d, ids.front());
  if (!target) return std::unexpected(invalid(kEdit, "select a component or component set"));
  const std::vector<NodeId> components = components_of(d, *target);
  if (renamed && name_taken(d, *target, components, *renamed))
    return std::unexpected(invalid(kEdit, fmt::format("a property named `{}` already exists", base::quote_input(*renamed))));
  // Variant properties have no definition in `props`, so they branch off before the lookup below,
  // which would not find them.
  if (is_variant_property(d, *target, *name)) return edit_variant_property(d, args, *target, *name, renamed);

  const doc::PropDef* found = nullptr;
  // The first component that defines the property supplies the definition to edit. The result is
  // later written to every component that has it, which keeps the variants alike.
  for (NodeId component : components)
    if ((found = definition_in(d, component, *name))) break;
  if (!found) return std::unexpected(invalid(kEdit, fmt::format("no property named `{}`", base::quote_input(*name))));
  // This must be a copy, since `found` points into `props` that the last loop erases from.
  doc::PropDef def = *found;

  std::optional<std::vector<NodeId>> preferred;
  if (arg_value(args, "preferred")) {
    if (!std::holds_alternative<doc::InstanceSwapProp>(def) && !std::holds_alternative<doc::SlotProp>(def))
      return std::unexpected(invalid(kEdit, "`preferred` is for instance swap and slot properties"));
    auto list = read_preferred(kEdit, d, args);
    if (!list) return std::unexpected(list.error());
    preferred = std::move(*list);
  }
  if (const Value* given = arg_value(args, "default")) {
    auto value = prop_value_from_json(kEdit, d, *name, def, *given);
    if (!value) return std::unexpected(value.error());
    // A value is stored where its kind fits the definition, so the property's type never changes
    // here. A slot has no default, and none of the three lines applies to it.
    if (auto* b = std::get_if<doc::BooleanProp>(&def); b && value->is_bool()) b->default_value = value->as_bool();
    if (auto* t = std::get_if<doc::TextProp>(&def); t && value->is_string()) t->default_value = value->as_string();
    if (auto* s = std::get_if<doc::InstanceSwapProp>(&def); s && value->kind() == json::Kind::U64)
      s->default_value = value->as_u64();
  }
  // An empty array clears the preferred list, while an absent or null `preferred` leaves it as it
  // was.
  if (preferred) {
    if (auto* s = std::get_if<doc::InstanceSwapProp>(&def)) s->preferred = *preferred;
    if (auto* s = std::get_if<doc::SlotProp>(&def)) s->preferred = *preferred;
  }

  for (NodeId component : components) {
    if (!definition_in(d, component, *name)) continue;
    auto c = d.node_mut(component);
    if (!c) return std::unexpected(doc::command_error_from(c.error()));
    auto& props = (*c)->as<doc::NodeKind::Component>()->props;
    // Erasing first matters for a rename, where the insert uses another key and the old entry
    // would otherwise remain.
    props.erase(props.find(*name));
    props.insert_or_assign(renamed.value_or(*name), def);
    // Layers and instances refer to the property by name, so a rename has to follow them. Without
    // one they aren't touched: a new default doesn't change the values that instances already
    // store.
    if (renamed)
      if (auto r = update_property_refs(d, component, *name, *renamed); !r) return std::unexpected(r.error());
  }
  return ok_result();
}

CommandResult component_delete_property(Engine& engine, const Value& args) {
  const std::vector<NodeId> ids = arg_ids(engine, args);
  if (ids.empty()) return std::unexpected(invalid(kDelete, "select a component"));
  auto name = arg_str_required(kDelete, args, "name");
  if (!name) return std::unexpected(name.error());
  auto dm = active_doc_mut(engine);
  if (!dm) return std::unexpected(dm.error());
  doc::Document& d = **dm;
  const std::optional<NodeId> target = property_target(d, ids.front());
  if (!target) return std::unexpected(invalid(kDelete, "select a component or component set"));
  const std::vector<NodeId> components = components_of(d, *target);

  if (is_variant_property(d, *target, *name)) {
    // Read before the loop, because the list comes from the variants' names, which the loop
    // rewrites.
    const std::vector<std::string> order = variant_property_names(d, *target);
    for (NodeId variant : components) {
      auto m = d.node_mut(variant);
      if (!m) return std::unexpected(doc::command_error_from(m.error()));
      VariantValues values = parse_variant_values((*m)->name);
      // Removing State from "Size=M, State=On" leaves the Size pair. A variant whose last pair
      // goes is named "Default", so its name is never empty.
      values.erase(*name);
      (*m)->name = values.empty() ? std::string("Default") : variant_name(values, order);
    }
    return ok_result();
  }

  bool found = false;
  for (NodeId component : components) {
    if (!definition_in(d, component, *name)) continue;
    found = true;
    auto c = d.node_mut(component);
    if (!c) return std::unexpected(doc::command_error_from(c.error()));
    auto& props = (*c)->as<doc::NodeKind::Component>()->props;
    props.erase(props.find(*name));
    // Without a new name, the references are removed: layers lose their bindings to the property,
    // and instances lose their value and variable for it.
    if (auto r = update_property_refs(d, component, *name, std::nullopt); !r) return std::unexpected(r.error());
  }
  // `found` stays false just when no component had the property, so nothing has been changed when
  // this error is returned.
  if (!found) return std::unexpected(invalid(kDelete, fmt::format("no property named `{}`", base::quote_input(*name))));
  return ok_result();
}

}  // namespace sketvane::engine::component_cmd
