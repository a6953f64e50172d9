/*
 * Describes an instance by how it differs from its main component. Layers inside the instance are
 * traced to a path of guids and compared with their sources, the collected differences decide
 * whether the instance is an evenly scaled copy, and then each difference goes into the overrides
 * or the derived values. The numbers in the state's layer_ids and prop_def_ids have to be there
 * beforehand, since guids are made from them. What the file can't express is left out and reported
 * through note_loss, and the export goes on.
 */
#include "format/fig/export/fig_symbol_data.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "doc/tree/tree.hpp"
#include "format/fig/export/fig_layer.hpp"
#include "format/fig/export/fig_overrides.hpp"

namespace sketvane::format {

namespace {

// An instance has its own identity and place, so these fields would differ from the main
// component's even in an untouched copy. The layers inside an instance are compared without this
// filter.
bool compared_away(std::string_view name) {
  return name == "guid" || name == "type" || name == "phase" || name == "transform" || name == "parentIndex" ||
         name == "fillGeometry" || name == "strokeGeometry";
}

// Works on a copy, so the instance's record keeps the fields that are dropped here for the
// comparison.
FigObject strip(FigObject fields, bool drop_name) {
  std::erase_if(fields, [&](const FigEntry& e) { return compared_away(e.name) || (drop_name && e.name == "name"); });
  return fields;
}

// Both sides of a comparison are written by this one function, so that a difference comes from the
// layers and not from the way they were written.
FigObject override_fields(FigExportState& state, const doc::Node& node) {
  const doc::Node* parent = node.parent ? state.document.node(*node.parent) : nullptr;
  FigObject fields;
  fig_export_kind_fields(state, node, parent, fields, true);
  return fields;
}

// Layers use session 1 and property definitions session 2, which keeps equal numbers of the two
// apart. No value means that the layer has no number in the state, and so nothing in the file to
// point to.
std::optional<FigValue> guid_of(const FigExportState& state, doc::NodeId id) {
  const auto it = state.layer_ids.find(id);
  if (it == state.layer_ids.end()) return std::nullopt;
  return fig_guid({1, it->second});
}

FigValue guid_path(FigArray guids) {
  FigValue path = FigValue::object();
  path.add("guids", FigValue::array(std::move(guids)));
  return path;
}

// What the walk over the inner layers learns about one of them. Whether a field is derived depends
// on the scale, and the scale depends on the differences of all kept layers, so they wait here
// until the walk is over. `reference` holds the fields of the source, and `overridden_symbol` is
// set when a nested instance has another component than its source.
struct Kept {
  FigArray path;
  FigObject diff;
  FigObject reference;
  std::optional<FigValue> overridden_symbol;
  bool instance = false;
};

// Lengths that the file's 32-bit floats hold alike.
bool same_length(double a, double b) { return std::abs(a - b) <= 1e-3 * std::max({1.0, std::abs(a), std::abs(b)}); }

// The kind of the value picks the type, and name and type together look up the definition. A
// boolean given for a property that is defined as TEXT finds nothing and is left out with a note.
FigArray property_assignments(FigExportState& state, const doc::kinds::Instance& instance) {
  FigArray out;
  for (const auto& [name, value] : instance.props) {
    FigValue written = FigValue::object();
    std::string_view type;
    if (value.is_bool()) {
      written.add("boolValue", FigValue::boolean(value.as_bool()));
      type = "BOOL";
    } else if (const auto text = value.if_string()) {
      FigValue data = FigValue::object();
      data.add("characters", FigValue::text(std::string(*text)));
      written.add("textValue", std::move(data));
      type = "TEXT";
    } else if (value.kind() == base::json::Kind::U64 || (value.kind() == base::json::Kind::I64 && value.as_i64() >= 0)) {
      // A whole number is taken as the id of a component to swap in. It needs both a node in the
      // document and a number in the state.
      const doc::NodeId id = value.as_u64();
      const auto guid = state.document.node(id) ? guid_of(state, id) : std::nullopt;
      if (!guid) {
        note_loss(state, kFigUndefinedPropValueNote);
        continue;
      }
      written.add("guidValue", *guid);
      type = "INSTANCE_SWAP";
    } else {
      // Other kinds of value, a negative number for one, are passed over without a note.
      continue;
    }
    const auto def = state.prop_def_ids.find({name, std::string(type)});
    if (def == state.prop_def_ids.end()) {
      note_loss(state, kFigUndefinedPropValueNote);
      continue;
    }
    FigValue assignment = FigValue::object();
    assignment.add("defID", fig_guid({2, def->second}));
    assignment.add("value", std::move(written));
    out.push_back(std::move(assignment));
  }
  return out;
}

// Whether `layer`, inside `instance`, marks as its own a field that the
// main layer it copies (`copied`) takes from a component property which
// the instance, or an instance between them, sets.
bool overrides_a_set_property(const doc::Document& d, const doc::Node& instance, const doc::Node& layer,
                              doc::NodeId copied) {
  const doc::Node* from = d.node(copied);
  if (!from) return false;
  const auto& own = layer.rare().overrides;
  for (const auto& [field, property] : from->rare().prop_refs) {
    // The reference calls the field mainComponent while the layer's marks call it component; the
    // other two names are the same on both sides.
    const std::string_view group = field == "mainComponent" ? std::string_view("component") : std::string_view(field);
    if ((group != "characters" && group != "visible" && group != "component") || !own.contains(group)) continue;
    // The instance is checked before the loop breaks at it, so its own values count, but those of
    // an instance further out do not.
    for (doc::NodeId up : doc::ancestor_ids(d, layer.id)) {
      const doc::Node* around = d.node(up);
      const auto* values = around ? around->as<doc::kinds::Instance>() : nullptr;
      if (values && values->props.contains(property)) return true;
      if (up == instance.id) break;
    }
  }
  return false;
}

}  // namespace

// Compares `fields` as they stand on entry, so the instance's own fields have to be written before
// the call.
void fig_instance_overrides(FigExportState& state, const doc::Node& instance, doc::NodeId main_id,
                            FigObject& fields) {
  const doc::Document& d = state.document;
  const doc::Node* main = d.node(main_id);
  const std::optional<FigValue> main_guid = guid_of(state, main_id);
  if (!main || !main_guid) return;

  if (instance.rare().overrides.contains("size") && same_length(instance.width, main->width) &&
      same_length(instance.height, main->height))
    note_loss(state, kFigSizeLikeMainNote);

  const FigObject reference = strip(override_fields(state, *main), false);
  const doc::Node* set = main->parent ? d.node(*main->parent) : nullptr;
  // The instance of a variant may carry the set's name, such as Button, which differs from the
  // variant's own name without being an override.
  const bool variant_named_like_set =
      set && set->is(doc::NodeType::ComponentSet) && set->name == instance.name;
  const FigObject own = strip(fields, variant_named_like_set);

  // Depth first, a layer before its children, children in order.
  std::vector<Kept> kept;
  std::size_t examined = 0;
  // Reversed, so that the first child lies on top of the stack and is taken first.
  std::vector<doc::NodeId> stack(instance.children.rbegin(), instance.children.rend());
  while (!stack.empty()) {
    const doc::NodeId id = stack.back();
    stack.pop_back();
    const doc::Node* p = d.node(id);
    if (!p) continue;
    if (++examined > kFigMaxInstanceLayers) break;
    // Pushed before the checks below, so the children of a layer that can't be traced are still
    // visited.
    stack.insert(stack.end(), p->children.rbegin(), p->children.rend());
    const std::optional<doc::NodeId> source_id = p->cold().source;
    const doc::Node* source = source_id ? d.node(*source_id) : nullptr;
    std::optional<std::vector<doc::NodeId>> ids;
    if (source) ids = override_source_path(d, id, instance.id, main_id);
    FigArray path;
    bool traced = ids.has_value();
    if (ids)
      for (doc::NodeId step : *ids) {
        // One step without a guid spoils the whole path, because a path with a gap would no longer
        // lead to this layer.
        auto guid = guid_of(state, step);
        if (!guid) {
          traced = false;
          break;
        }
        path.push_back(std::move(*guid));
      }
    if (!traced) {
      note_loss(state, kFigUntracedLayerNote);
      continue;
    }
    if (overrides_a_set_property(d, instance, *p, ids->back())) note_loss(state, kFigPropertyOverrideNote);
    Kept entry;
    entry.path = std::move(path);
    const FigObject a = override_fields(state, *p);
    entry.reference = override_fields(state, *source);
    entry.diff = override_diff(a, entry.reference);
    if (const auto* nested = p->as<doc::kinds::Instance>()) {
      entry.instance = true;
      const auto* was = source->as<doc::kinds::Instance>();
      // Names the component when it was swapped, or when the source is no instance at all.
      if (!(was && was->component == nested->component))
        if (auto guid = guid_of(state, nested->component)) entry.overridden_symbol = std::move(*guid);
    }
    kept.push_back(std::move(entry));
  }

  const FigObject own_diff = override_diff(own, reference);
  FigScale scale;
  // The ratio of the heights must match that of the widths: 200 x 100 against 100 x 50 is a scale
  // of 2, but 200 x 150 gives 2 and 3 and counts as unscaled. A main component of width 0 gives no
  // finite ratio and is turned down as well. A single kept layer that is not consistent with the
  // scale rules it out for the whole instance.
  const double s = instance.width / main->width;
  if (s > 0 && std::isfinite(s) && std::abs(s - 1) > 1e-6 &&
      std::abs(instance.height / main->height - s) <= std::max(1.0, s) * 1e-6 &&
      scale_consistent(s, own_diff, reference) &&
      std::all_of(kept.begin(), kept.end(), [&](const Kept& k) { return scale_consistent(s, k.diff, k.reference); }))
    scale = {true, s};

  FigArray overrides;
  FigArray derived;
  // Starts with the path alone, so more than one entry means that a field was added. The entries
  // for inner layers use the same test.
  FigObject first{{"guidPath", guid_path({*main_guid})}};
  // The instance's size is written even when the scale explains it. Its other derived fields go
  // into neither list.
  for (const FigEntry& e : own_diff)
    if (e.name == "size" || !is_derived_field(scale, e.name, e.value, reference)) first.push_back(e);
  if (first.size() > 1) overrides.push_back(FigValue::object(std::move(first)));
  for (Kept& k : kept) {
    // The path is needed twice: copied here first, then moved from in the next line.
    FigObject over{{"guidPath", guid_path(k.path)}};
    FigObject from{{"guidPath", guid_path(std::move(k.path))}};
    for (FigEntry& e : k.diff) {
      if (!is_derived_field(scale, e.name, e.value, k.reference)) {
        over.push_back(std::move(e));
        continue;
      }
      // The size of a nested instance goes into both lists, so it has to be copied here before the
      // entry is moved.
      if (k.instance && e.name == "size") over.push_back(e);
      from.push_back(std::move(e));
    }
    if (k.overridden_symbol) over.push_back({"overriddenSymbolID", std::move(*k.overridden_symbol)});
    if (over.size() > 1) overrides.push_back(FigValue::object(std::move(over)));
    if (from.size() > 1) derived.push_back(FigValue::object(std::move(from)));
  }

  FigValue symbol = FigValue::object();
  symbol.add("symbolID", *main_guid);
  symbol.add("symbolOverrides", FigValue::array(std::move(overrides)));
  symbol.add("uniformScaleFactor", FigValue::number(scale.uniform ? scale.s : 1.0));
  fields.push_back({"symbolData", std::move(symbol)});
  if (!derived.empty()) fields.push_back({"derivedSymbolData", FigValue::array(std::move(derived))});
  if (const auto* data = instance.as<doc::kinds::Instance>()) {
    FigArray assignments = property_assignments(state, *data);
    if (!assignments.empty()) fields.push_back({"componentPropAssignments", FigValue::array(std::move(assignments))});
  }
  // Layers added directly to the instance name no source. The walk above notes them too, unless it
  // stopped at its limit before reaching them.
  for (doc::NodeId child : instance.children) {
    const doc::Node* c = d.node(child);
    if (c && !c->cold().source) note_loss(state, kFigUntracedLayerNote);
  }
}

}  // namespace sketvane::format
