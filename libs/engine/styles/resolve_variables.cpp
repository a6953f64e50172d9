// Layers' bound properties after each edit: every binding that resolves is
// written into the layer by the kind of its key, and a layer that ends up
// as it was is given its old shared record back.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "base/numbers.hpp"
#include "doc/tree/tree.hpp"
#include "engine/components/variants.hpp"
#include "engine/props/node_props.hpp"
#include "engine/props/style_values.hpp"
#include "engine/styles/binding_paths.hpp"
#include "engine/styles/resolution.hpp"
#include "engine/support/prop_paths.hpp"

namespace sketvane::engine {

namespace {

using doc::VariableValue;

struct PaintEntry {
  bool fill = true;
  std::uint64_t index = 0;
  std::optional<std::uint64_t> stop;
  doc::Color color;
};
struct EffectEntry {
  std::uint64_t index = 0;
  std::string field;
  VariableValue value;
};
struct PropEntry {
  std::string name;
  VariableValue value;
};

// What one layer's bindings resolve to, sorted by where each one goes.
struct Resolved {
  json::Object plain;
  std::vector<PaintEntry> paints;
  std::vector<EffectEntry> effects;
  std::vector<std::string> grid_fields;  // owns the field texts of `grids`
  std::vector<GridFieldValue> grids;
  std::vector<PropEntry> props;
};

// A number shown as text: two decimals at most, whole numbers without any.
std::string number_text(double v) {
  const double rounded = base::round_to_hundredths(v);
  if (std::abs(rounded - std::trunc(rounded)) < 1e-9) {
    std::int64_t whole = 0;
    if (rounded >= 9.2233720368547758e18) {
      whole = std::numeric_limits<std::int64_t>::max();
    } else if (rounded <= -9.2233720368547758e18) {
      whole = std::numeric_limits<std::int64_t>::min();
    } else if (!std::isnan(rounded)) {
      whole = static_cast<std::int64_t>(rounded);
    }
    return fmt::format("{}", whole);
  }
  return base::shortest_text(rounded);
}

// A number for the plain property `key`, in the unit the setter takes.
json::Value number_for(std::string_view key, double v) {
  if (key == "opacity") return json::Value::f64_or_null(std::clamp(v / 100, 0.0, 1.0));
  if (key == "arcSweep") return json::Value::f64_or_null(v * 3.6);
  if (key == "arcInner") return json::Value::f64_or_null(v / 100);
  if (key == "characters") return json::Value(number_text(v));
  return json::Value::f64_or_null(v);
}

json::Value plain_value(std::string_view key, const VariableValue& value) {
  return std::visit(
      [&](const auto& v) -> json::Value {
        using V = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<V, VariableValue::Color>) {
          return json::Value(v.value.to_hex());
        } else if constexpr (std::is_same_v<V, VariableValue::Number>) {
          return number_for(key, v.value);
        } else if constexpr (std::is_same_v<V, VariableValue::String>) {
          return json::Value(v.value);
        } else if constexpr (std::is_same_v<V, VariableValue::Boolean>) {
          return json::Value(v.value);
        } else {
          return json::Value();  // never: lookups follow aliases to the end
        }
      },
      value.value);
}

void classify(Resolved& out, const std::string& key, const VariableValue& value) {
  if (const std::optional<PaintPath> path = parse_paint_path(key)) {
    const auto* color = std::get_if<VariableValue::Color>(&value.value);
    const auto* number = std::get_if<VariableValue::Number>(&value.value);
    switch (path->list) {
      case ListKind::Fills:
      case ListKind::Strokes: {
        if (!color) return;
        const bool fill = path->list == ListKind::Fills;
        if (path->field == "color") {
          out.paints.push_back({fill, path->index, std::nullopt, color->value});
        } else if (const std::optional<std::uint64_t> stop = parse_stop_path(path->field)) {
          out.paints.push_back({fill, path->index, stop, color->value});
        }
        return;
      }
      case ListKind::Effects: out.effects.push_back({path->index, std::string(path->field), value}); return;
      case ListKind::LayoutGrids:
        if (!number) return;
        out.grid_fields.emplace_back(path->field);
        out.grids.emplace_back(std::string_view(), path->index, number->value);
        return;
    }
    return;
  }
  if (key.size() >= kComponentPropertiesPrefix.size() && key.starts_with(kComponentPropertiesPrefix)) {
    out.props.push_back({key.substr(kComponentPropertiesPrefix.size()), value});
    return;
  }
  out.plain.insert(key, plain_value(key, value));
}

// The plain properties go through the layer setter, as "node.set" would
// set them, except that a bound value is no override of an instance copy.
void write_plain(doc::Document& d, NodeId id, json::Object plain) {
  const doc::NodeRef* stored = d.node_ref(id);
  if (!stored) return;
  const doc::NodeRef before = *stored;
  const bool was_changed = d.changed.contains(id);
  (void)props::apply_node_props("variables", d, id, json::Value(std::move(plain)));
  const doc::Node* now = d.node(id);
  if (!now) return;
  if (now->rare().overrides != before->rare().overrides) d.get_node_mut(id)->rare_mut().overrides = before->rare().overrides;
  const doc::NodeRef* after = d.node_ref(id);
  if (after && (after->same_record(before) || after->get() == before.get())) {
    d.put_node(before, false);
    if (!was_changed) d.changed.erase(id);
  }
}

void write_paints(doc::Document& d, NodeId id, const std::vector<PaintEntry>& entries) {
  const doc::Node* n = d.node(id);
  if (!n) return;
  std::vector<doc::Paint> fills = n->fills;
  std::vector<doc::Paint> strokes = n->strokes;
  for (const PaintEntry& e : entries) write_paint_color(e.fill ? fills : strokes, e.index, e.stop, e.color);
  if (fills == n->fills.get() && strokes == n->strokes.get()) return;
  doc::Node& w = *d.get_node_mut(id);
  w.fills = std::move(fills);
  w.strokes = std::move(strokes);
}

void write_effects(doc::Document& d, NodeId id, const std::vector<EffectEntry>& entries) {
  const doc::Node* n = d.node(id);
  if (!n) return;
  std::vector<doc::Effect> effects = n->cold().effects;
  for (const EffectEntry& e : entries) apply_bound_value(effects, e.index, e.field, e.value);
  if (effects_equal(effects, n->cold().effects)) return;
  d.get_node_mut(id)->cold_mut().effects = std::move(effects);
}

// A bound text may pick another variant of the instance's set; text and
// boolean values set the main component's properties of those kinds.
void write_component_props(doc::Document& d, NodeId id, const std::vector<PropEntry>& entries) {
  const doc::Node* n = d.node(id);
  const auto* instance = n ? n->as<doc::NodeKind::Instance>() : nullptr;
  if (!instance) return;
  const doc::Node* main = d.node(instance->component);
  const doc::Node* set = main && main->parent ? d.node(*main->parent) : nullptr;
  if (set && set->is(doc::NodeType::ComponentSet)) {
    const std::vector<VariantProperty> properties = variant_properties(d, *main->parent);
    const VariantValues current = parse_variant_values(main->name);
    VariantValues wanted = current;
    for (const PropEntry& e : entries) {
      const auto* text = std::get_if<VariableValue::String>(&e.value.value);
      if (!text) continue;
      const auto p = std::ranges::find(properties, e.name, &VariantProperty::name);
      if (p == properties.end() || std::ranges::find(p->values, text->value) == p->values.end()) continue;
      wanted.insert_or_assign(e.name, text->value);
    }
    if (wanted != current) {
      if (const std::optional<NodeId> variant = find_variant(d, *main->parent, wanted))
        d.get_node_mut(id)->as<doc::NodeKind::Instance>()->component = *variant;
    }
  }
  n = d.node(id);
  instance = n->as<doc::NodeKind::Instance>();
  main = d.node(instance->component);
  const auto* component = main ? main->as<doc::NodeKind::Component>() : nullptr;
  if (!component) return;
  auto props = instance->props;
  for (const PropEntry& e : entries) {
    const auto def = component->props.find(e.name);
    if (def == component->props.end()) continue;
    const auto* text = std::get_if<VariableValue::String>(&e.value.value);
    const auto* flag = std::get_if<VariableValue::Boolean>(&e.value.value);
    if (text && std::holds_alternative<doc::TextProp>(def->second)) {
      props.insert_or_assign(e.name, json::Value(text->value));
    } else if (flag && std::holds_alternative<doc::BooleanProp>(def->second)) {
      props.insert_or_assign(e.name, json::Value(flag->value));
    }
  }
  if (props == instance->props) return;
  d.get_node_mut(id)->as<doc::NodeKind::Instance>()->props = std::move(props);
}

void resolve_layer(doc::Document& d, NodeId id) {
  const doc::Node* n = d.node(id);
  if (!n || n->rare().bound.empty()) return;
  const doc::ModeSelection modes = doc::effective_modes(d, id);
  Resolved r;
  for (const auto& [key, reference] : n->rare().bound) {
    std::optional<VariableValue> value = doc::find_variable(d.variables, reference, modes);
    if (value) classify(r, key, *value);
  }
  for (std::size_t i = 0; i < r.grids.size(); ++i) std::get<0>(r.grids[i]) = r.grid_fields[i];
  // `n` is not read past this point: the writers below replace the record.
  if (!r.plain.empty()) write_plain(d, id, std::move(r.plain));
  if (!r.paints.empty()) write_paints(d, id, r.paints);
  if (!r.effects.empty()) write_effects(d, id, r.effects);
  if (!r.grids.empty()) apply_grid_values(d, id, r.grids);
  if (!r.props.empty()) write_component_props(d, id, r.props);
}

}  // namespace

void resolve_variables(doc::Document& document, const pathops::ResolveScope& scope) {
  if (document.variables.variables.empty()) return;
  if (scope) {
    for (NodeId id : *scope) resolve_layer(document, id);
    return;
  }
  std::vector<NodeId> bound;
  for (const auto& [id, record] : document.nodes())
    if (!record->rare().bound.empty()) bound.push_back(id);
  for (NodeId id : bound) resolve_layer(document, id);
}

}  // namespace sketvane::engine
