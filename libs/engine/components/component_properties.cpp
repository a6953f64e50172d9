/*
 * Builds the JSON that describes the properties of a component, a component set or an instance.
 * component_properties_json first finds the component behind the given layer, then the set around
 * it, and lists the set's variant properties before the component's own definitions. For an
 * instance each entry also gets a "value". Slots take a separate path, because their content is
 * layers in the tree and not a stored value.
 */
#include "engine/components/component_properties.hpp"

#include <map>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "engine/components/instance_rules.hpp"
#include "engine/components/slot_queries.hpp"
#include "engine/components/variants.hpp"

namespace sketvane::engine {

namespace {

using json::Array;
using json::Object;
using json::Value;
using doc::NodeType;

using InstanceValues = std::map<std::string, Value, std::less<>>;

Value id_array(const std::vector<NodeId>& ids) {
  Array out;
  for (NodeId id : ids) out.push_back(Value(id));
  return Value(std::move(out));
}

Value text_array(const std::vector<std::string>& texts) {
  Array out;
  for (const std::string& t : texts) out.push_back(Value(t));
  return Value(std::move(out));
}

Value variant_property_json(const VariantProperty& p, const VariantValues& of_default,
                            const VariantValues& of_component, bool instance) {
  Object o{{"name", p.name}, {"options", text_array(p.values)}, {"type", "variant"}};
  // The default comes from the default variant's name. If that name lacks the property, the first
  // option stands in, and null if there are no options.
  if (const auto it = of_default.find(p.name); it != of_default.end()) {
    o.insert("default", Value(it->second));
  } else {
    o.insert("default", p.values.empty() ? Value() : Value(p.values.front()));
  }
  if (instance) {
    const auto it = of_component.find(p.name);
    o.insert("value", it == of_component.end() ? Value() : Value(it->second));
  }
  return Value(std::move(o));
}

// The definition's default as a JSON value; null for a slot.
Value default_json(const doc::PropDef& def) {
  return std::visit(
      [](const auto& d) -> Value {
        using D = std::decay_t<decltype(d)>;
        // SlotProp must be split off at compile time, since the other branch reads `default_value`
        // from every remaining type.
        if constexpr (std::is_same_v<D, doc::SlotProp>) {
          return Value();
        } else {
          return Value(d.default_value);
        }
      },
      def);
}

Value definition_json(const doc::Document& document, const std::string& name, const doc::PropDef& def,
                      const std::optional<InstanceValues>& instance,
                      const std::vector<std::pair<NodeId, std::string>>& slots) {
  // Indexed by the position of the alternative in doc::PropDef, so the names must keep the order
  // of that variant's types.
  constexpr std::string_view kTypes[] = {"boolean", "text", "instanceSwap", "variant", "slot"};
  Object o{{"name", name}, {"type", kTypes[def.index()]}};
  if (const auto* swap = std::get_if<doc::InstanceSwapProp>(&def)) o.insert("preferred", id_array(swap->preferred));
  if (const auto* variant = std::get_if<doc::VariantProp>(&def)) o.insert("options", text_array(variant->options));
  const auto* slot = std::get_if<doc::SlotProp>(&def);
  if (!slot) {
    o.insert("default", default_json(def));
    if (instance) {
      const auto it = instance->find(name);
      // An instance without an entry of its own shows the default: a boolean with default true and
      // nothing stored gives "value": true.
      o.insert("value", it == instance->end() ? default_json(def) : it->second);
    }
    return Value(std::move(o));
  }
  o.insert("preferred", id_array(slot->preferred));
  std::vector<NodeId> frames;
  for (const auto& [frame, property] : slots)
    if (property == name) frames.push_back(frame);
  // Outside an instance, "layers" is the array of the ids of all frames bound to this slot.
  if (!instance) {
    o.insert("layers", id_array(frames));
    return Value(std::move(o));
  }
  const doc::Node* first = frames.empty() ? nullptr : document.node(frames.front());
  if (!first) {
    o.insert("value", Value());
    return Value(std::move(o));
  }
  // For an instance only the first matching frame counts, and "layers" is the number of its
  // children, not an id array. "edited" tells whether that frame has a "slot" override.
  o.insert("value", Value(Object{{"edited", first->rare().overrides.contains("slot")},
                                 {"layer", Value(frames.front())},
                                 {"layers", Value(static_cast<std::uint64_t>(first->children.size()))}}));
  return Value(std::move(o));
}

}  // namespace

json::Value component_properties_json(const doc::Document& document, NodeId id) {
  const doc::Node* target = document.node(id);
  if (!target) return Value();

  std::optional<NodeId> component;
  std::optional<InstanceValues> instance;
  if (const auto* i = target->as<doc::NodeKind::Instance>()) {
    component = i->component;
    // Set even when the instance stores no values: an empty map still marks an instance, while
    // nullopt means a definition is being described.
    instance = i->props;
  } else if (target->is(NodeType::Component)) {
    component = id;
  } else if (target->is(NodeType::ComponentSet)) {
    component = default_variant(document, id);
  }
  // Reached by any other layer, such as one inside a component, and by a set without a default
  // variant.
  if (!component) component = owning_component(document, id);
  if (!component) return Value(Object{{"properties", Value(Array{})}});

  const doc::Node* c = document.node(*component);
  std::optional<NodeId> set;
  // `set` is only filled when `c` exists, which is why the block below may read c->name without a
  // check.
  if (const doc::Node* p = c && c->parent ? document.node(*c->parent) : nullptr; p && p->is(NodeType::ComponentSet))
    set = *c->parent;

  Array properties;
  if (set) {
    const std::optional<NodeId> first = default_variant(document, *set);
    const doc::Node* d = first ? document.node(*first) : nullptr;
    const VariantValues of_default = d ? parse_variant_values(d->name) : VariantValues{};
    const VariantValues of_component = parse_variant_values(c->name);
    for (const VariantProperty& p : variant_properties(document, *set))
      properties.push_back(variant_property_json(p, of_default, of_component, instance.has_value()));
  }
  if (const auto* main = c ? c->as<doc::NodeKind::Component>() : nullptr) {
    // An instance searches its own subtree for slot frames. A variant searches its whole set, so
    // frames of sibling variants are listed too; a component outside a set searches only itself.
    const NodeId root = instance ? id : set.value_or(*component);
    const std::vector<std::pair<NodeId, std::string>> slots = find_slots(document, root);
    for (const auto& [name, def] : main->props)
      properties.push_back(definition_json(document, name, def, instance, slots));
  }

  // Stays an empty array outside a set; otherwise each conflicting group becomes one array of ids.
  Array conflicts;
  if (set)
    for (const std::vector<NodeId>& group : variant_conflicts(document, *set)) conflicts.push_back(id_array(group));
  // If the component's node is gone, its id is still returned, with empty "properties" and
  // "conflicts" and a null "set".
  return Value(Object{{"component", Value(*component)},
                      {"conflicts", Value(std::move(conflicts))},
                      {"properties", Value(std::move(properties))},
                      {"set", set ? Value(*set) : Value()}});
}

}  // namespace sketvane::engine
