#include "format/fig/map/fig_layers.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <set>
#include <string>

#include <fmt/format.h>

#include "format/fig/map/fig_appearance.hpp"
#include "format/fig/map/fig_blobs.hpp"
#include "format/fig/map/fig_diagram.hpp"
#include "format/fig/map/fig_layout.hpp"
#include "format/fig/map/fig_node_end.hpp"
#include "format/fig/map/fig_stroke.hpp"
#include "format/fig/map/fig_text_layers.hpp"
#include "format/fig/map/fig_vectors.hpp"

namespace sketvane::format {

namespace json = base::json;

std::optional<json::Value> vector_from_fields(const FigValue& value) {
  if (value.as_object() == nullptr) return std::nullopt;
  auto x = fig_finite_number(first_entry(value, "x"));
  auto y = fig_finite_number(first_entry(value, "y"));
  if (!x || !y) return std::nullopt;
  return json::Value(json::Object{{"x", fig_json_number(*x)}, {"y", fig_json_number(*y)}});
}

json::Value transform_to_rest(const FigTransform& t) {
  const auto row = [](double a, double b, double c) {
    return json::Value(json::Array{fig_json_number(a), fig_json_number(b), fig_json_number(c)});
  };
  return json::Value(json::Array{row(t[0], t[2], t[4]), row(t[1], t[3], t[5])});
}

json::Value given_or_rest_transform(FigContext& context, const FigTransform& t) {
  // What the REST reader makes of the rows [[a, c, e], [b, d, f]]: each
  // number finite, |a..d| <= 1e6 and |e|, |f| <= 1e7; a transform it would
  // refuse stays rows, for it to refuse.
  const bool readable = std::all_of(t.begin(), t.end(), [](double v) { return std::isfinite(v); }) &&
                        std::all_of(t.begin(), t.begin() + 4, [](double v) { return std::abs(v) <= 1e6; }) &&
                        std::abs(t[4]) <= 1e7 && std::abs(t[5]) <= 1e7;
  if (context.value_form != FigValueForm::Given || !readable) return transform_to_rest(t);
  context.transforms.push_back(geom::Transform{t[0], t[1], t[2], t[3], t[4], t[5]});
  const std::uint64_t place = context.given_base + context.transforms.size() - 1;
  return json::Value(json::Object{{"transformIndex", json::Value(place)}});
}

void map_fig_node(FigContext& context, json::Object& layer, FigStack stack, std::string_view type,
                  const FigTransform& offset, std::optional<FigStack> parent) {
  for (const auto& [field, key] : std::array<std::pair<std::string_view, std::string_view>, 3>{
           {{"visible", "visible"}, {"locked", "locked"}, {"mask", "isMask"}}}) {
    const FigValue* v = stack_entry(stack, field);
    if (const bool* b = v ? std::get_if<bool>(&v->kind) : nullptr) layer.insert(json::Key(key), json::Value(*b));
  }
  if (auto mask = fig_text(stack_entry(stack, "maskType")))
    layer.insert("maskType", json::Value(*mask == "OUTLINE" ? std::string_view("VECTOR") : *mask));
  copy_number_field(layer, stack, "opacity", "opacity");
  if (auto blend = fig_text(stack_entry(stack, "blendMode")); blend && *blend != "UNSET")
    layer.insert("blendMode", json::Value(*blend));
  if (const FigValue* size = stack_entry(stack, "size"))
    if (auto v = vector_from_fields(*size)) layer.insert("size", std::move(*v));
  FigTransform own = kFigIdentity;
  if (const FigValue* t = stack_entry(stack, "transform"))
    if (auto read = transform_from_fields(*t)) own = *read;
  layer.insert("relativeTransform", given_or_rest_transform(context, fig_multiply(offset, own)));
  map_fig_appearance(context, layer, stack, type);
  map_fig_stroke_and_corners(layer, stack, type);
  map_fig_auto_layout(context, layer, stack, type);
  map_fig_child_layout(context, layer, stack, parent);
  map_fig_node_end(context, layer, stack);
}

std::vector<std::string> child_keys_of(const FigContext& context, std::string_view key) {
  std::vector<std::string> out;
  auto it = context.children.find(key);
  if (it == context.children.end()) return out;
  out.reserve(it->second.size());
  for (const auto& [position, child] : it->second) out.push_back(child);
  return out;
}

namespace {

struct Substitution {
  std::string_view rest_type;
  // The ending of the loss warning; empty for none.
  std::string_view ending;
  bool mapped = true;
};

constexpr std::string_view kFramesWithText = "frames with their text";

Substitution substitute(std::string_view fig_type, FigStack stack) {
  if (fig_type == "FRAME") {
    if (fig_is_true(stack_entry(stack, "isStateGroup"))) return {"COMPONENT_SET", {}};
    if (fig_is_true(stack_entry(stack, "resizeToFit"))) return {"GROUP", {}};
    return {fig_type, {}};
  }
  if (fig_type == "SYMBOL") return {"COMPONENT", {}};
  if (fig_type == "ROUNDED_RECTANGLE") return {"RECTANGLE", {}};
  if (fig_type == "VARIABLE" || fig_type == "VARIABLE_SET") return {{}, {}, false};
  for (std::string_view t : {"TABLE", "STAMP", "MEDIA", "SLIDE", "STICKY", "WIDGET", "MODULE", "SHAPE_WITH_TEXT",
                             "SLIDE_ROW", "CODE_BLOCK", "TABLE_CELL", "SLIDE_GRID", "INTERACTIVE_SLIDE_ELEMENT"})
    if (fig_type == t) return {"FRAME", kFramesWithText};
  for (std::string_view t : {"CONNECTOR", "HIGHLIGHT", "WASHI_TAPE"})
    if (fig_type == t) return {"VECTOR", "vectors"};
  if (fig_type == "TEXT_PATH") return {"TEXT", "text off its path"};
  return {fig_type, {}};
}

std::string substitution_warning(std::string_view fig_type, std::string_view ending) {
  return fig_spoken_name(fig_type) + " layers import as " + std::string(ending);
}

// The three layer properties a component property may drive.
std::optional<std::string_view> consumed_key(std::string_view field) {
  if (field == "VISIBLE") return "visible";
  if (field == "TEXT_DATA") return "characters";
  if (field == "OVERRIDDEN_SYMBOL_ID") return "mainComponent";
  return std::nullopt;
}

// Returns the layer fields that the enclosing instances' property values
// set.
std::vector<std::string_view> map_consumed_properties(const FigContext& context, json::Object& layer, FigStack stack,
                                                      const FigInstanceScope* scope) {
  std::vector<std::string_view> driven;
  const FigValue* map = stack_entry(stack, "parameterConsumptionMap");
  const FigValue* entries = first_entry(map, "entries");
  const FigArray* items = entries ? entries->as_array() : nullptr;
  if (items == nullptr) return driven;
  json::Object references;
  for (const FigValue& item : *items) {
    auto key = consumed_key(fig_text(first_entry(item, "variableField")).value_or(std::string_view()));
    if (!key) continue;
    const FigValue* ref = first_entry(first_entry(first_entry(item, "variableData"), "value"), "propRefValue");
    if (ref == nullptr || ref->as_object() == nullptr) continue;
    auto id = prop_ref_definition(ref);
    if (!id) continue;
    auto found = context.component_properties.find(*id);
    if (found != context.component_properties.end())
      references.insert(json::Key(*key), json::Value(found->second.rest_name));
    if (scope == nullptr) continue;
    const FigValue* assigned = fig_assigned_value(*scope, *id);
    if (assigned == nullptr) continue;
    if (*key == "visible") {
      const FigValue* b = first_entry(assigned, "boolValue");
      if (const bool* flag = b ? std::get_if<bool>(&b->kind) : nullptr) {
        layer.insert("visible", json::Value(*flag));
        driven.push_back("visible");
      }
    } else if (*key == "characters") {
      const FigValue* t = first_entry(assigned, "textValue");
      if (t != nullptr && t->as_object() != nullptr)
        if (auto characters = fig_text(first_entry(*t, "characters"))) {
          layer.insert("characters", json::Value(*characters));
          driven.push_back("characters");
        }
    }
  }
  if (!references.empty()) layer.insert("componentPropertyReferences", json::Value(std::move(references)));
  return driven;
}

void map_arc_data(json::Object& layer, FigStack stack) {
  const FigValue* arc = stack_entry(stack, "arcData");
  if (arc == nullptr) return;
  json::Object out;
  for (std::string_view name : {"startingAngle", "endingAngle", "innerRadius"})
    if (auto n = fig_finite_number(first_entry(*arc, name))) out.insert(json::Key(name), fig_json_number(*n));
  layer.insert("arcData", json::Value(std::move(out)));
}

// The bytes mapping the layer copies: its characters, per-character style
// ids and override table, its path and network blobs, and the elements of
// its lists that each become an object of their own (paints, effects,
// grids, export settings, interactions and their actions, dashes and width
// points): a component's layer of 20,000 paints in 1,000 instances is 20
// million paints, from a file of 6 KB.
std::uint64_t copied_bytes(const FigContext& context, FigStack stack) {
  std::uint64_t bytes = 0;
  const auto list_size = [](const FigValue* value) -> std::uint64_t {
    const FigArray* items = value ? value->as_array() : nullptr;
    return items ? items->size() : 0;
  };
  const auto blob_size = [&context](const FigValue* number) -> std::uint64_t {
    auto index = number ? blob_index(*number) : std::nullopt;
    const auto blob = index ? fig_blob(context, *index) : std::nullopt;
    return blob ? blob->size() : 0;
  };
  if (const FigValue* data = stack_entry(stack, "textData")) {
    if (auto characters = fig_text(first_entry(data, "characters"))) bytes += characters->size();
    bytes += list_size(first_entry(data, "characterStyleIDs")) * sizeof(std::uint64_t);
    // An override entry becomes a style object of a few dozen bytes at least.
    bytes += list_size(first_entry(data, "styleOverrideTable")) * 64;
  }
  for (std::string_view name : {"fillGeometry", "strokeGeometry"})
    if (const FigValue* paths = stack_entry(stack, name); paths && paths->as_array())
      for (const FigValue& item : *paths->as_array()) bytes += blob_size(first_entry(item, "commandsBlob"));
  bytes += blob_size(first_entry(stack_entry(stack, "vectorData"), "vectorNetworkBlob"));
  // Such an element becomes a JSON object of a few members, a few hundred
  // bytes on its way into the document.
  constexpr std::uint64_t kElement = 256;
  for (std::string_view name : {"fillPaints", "strokePaints", "effects", "layoutGrids", "exportSettings",
                                "dashPattern", "variableWidthPoints", "prototypeInteractions"})
    bytes += list_size(stack_entry(stack, name)) * kElement;
  if (const FigValue* interactions = stack_entry(stack, "prototypeInteractions"); interactions && interactions->as_array())
    for (const FigValue& interaction : *interactions->as_array())
      bytes += list_size(first_entry(interaction, "actions")) * kElement;
  return bytes;
}

// A group's and a boolean operation's own transform goes down to their
// children, which have no transform of their own in the REST form.
FigTransform children_offset(FigStack stack, std::string_view rest_type, const FigTransform& offset) {
  if (rest_type != "GROUP" && rest_type != "BOOLEAN_OPERATION") return kFigIdentity;
  FigTransform own_transform = kFigIdentity;
  if (const FigValue* t = stack_entry(stack, "transform"))
    if (auto read = transform_from_fields(*t)) own_transform = *read;
  return fig_multiply(offset, own_transform);
}

std::string copy_budget_warning(std::uint64_t budget) {
  constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
  const std::string amount =
      budget % kMiB == 0 ? fmt::format("{} MiB", budget / kMiB) : fmt::format("{} bytes", budget);
  return fmt::format("the file's instances copy more than {} of layer data; the rest show no layers", amount);
}

}  // namespace

bool fig_maps_own_children(const FigValue& node) {
  const std::array<const FigValue*, 1> own{&node};
  const std::string_view fig_type = fig_text(stack_entry(own, "type")).value_or(std::string_view());
  const Substitution sub = substitute(fig_type, own);
  return sub.mapped && sub.rest_type != "INSTANCE";
}

FigTransform fig_children_offset(const FigValue& node, const FigTransform& offset) {
  const std::array<const FigValue*, 1> own{&node};
  const std::string_view fig_type = fig_text(stack_entry(own, "type")).value_or(std::string_view());
  return children_offset(own, substitute(fig_type, own).rest_type, offset);
}

std::optional<json::Value> map_fig_layers(FigContext& context, std::string_view key, const FigInstanceScope* scope,
                                          const FigTransform& offset, std::optional<FigStack> parent,
                                          std::uint64_t depth) {
  if (depth > kFigLayerDepthLimit) {
    add_warning(context, fmt::format("layers nested deeper than {} levels were skipped", kFigLayerDepthLimit));
    return std::nullopt;
  }
  if (context.layer_count >= kFigLayerLimit) {
    add_warning(context, fmt::format("the file has more than {} layers; the rest were skipped", kFigLayerLimit));
    return std::nullopt;
  }
  auto node = context.nodes.find(key);
  if (node == context.nodes.end()) return std::nullopt;
  // A layer listed twice in one scope (under two parents, or below itself
  // through a loop of parent links) is mapped where it is met first: a loop
  // entered two ways would otherwise double the walk at every turn. Inside
  // an instance, a component the instance shows is not met again below
  // itself.
  std::set<std::string_view>& mapped = scope ? scope->mapped : context.mapped_outside_instances;
  const bool own_component = scope != nullptr && std::find(scope->chain.begin(), scope->chain.end(),
                                                           std::string_view(node->first)) != scope->chain.end();
  if (own_component || !mapped.insert(node->first).second) {
    add_warning(context, kFigLayerListedTwice);
    return std::nullopt;
  }

  // The node change, then the overrides listed for the layer's path inside
  // the instance, the last listed looked up first.
  std::vector<const FigValue*> fields{node->second};
  std::string layer_id(key);
  std::vector<std::string_view> changed_fields;
  if (scope != nullptr) {
    layer_id = scope->layer_id_prefix;
    layer_id += ';';
    layer_id += key;
    // The path is as long as the instances around the layer are deep.
    if (scope->overrides_in_chain) {
      FigGuidPath path = scope->path;
      path.emplace_back(key);
      const std::vector<FigOverrideRecord> listed = fig_path_overrides(*scope, path);
      for (const FigOverrideRecord& r : listed) fields.push_back(r.record);
      changed_fields = fig_overridden_fields(listed);
    }
  }
  const FigStack stack(fields);
  if (scope != nullptr) context.instance_copy_bytes += copied_bytes(context, stack);

  const std::string_view fig_type = fig_text(stack_entry(stack, "type")).value_or(std::string_view());
  const Substitution sub = substitute(fig_type, stack);
  if (!sub.mapped) return std::nullopt;
  if (!sub.ending.empty()) add_warning(context, substitution_warning(fig_type, sub.ending));
  ++context.layer_count;

  json::Object layer;
  // Room for the members a layer mostly has, made once.
  layer.reserve(32);
  layer.insert("id", json::Value(layer_id));
  layer.insert("type", json::Value(sub.rest_type));
  copy_text_field(layer, stack, "name", "name");
  map_fig_node(context, layer, stack, sub.rest_type, offset, parent);
  if (sub.rest_type == "TEXT") map_fig_text(context, layer, stack);
  if (sub.rest_type == "ELLIPSE") map_arc_data(layer, stack);
  if (sub.rest_type == "VECTOR" || sub.rest_type == "STAR" || sub.rest_type == "REGULAR_POLYGON")
    map_vector_geometry(context, layer, stack);
  if (sub.rest_type == "BOOLEAN_OPERATION") {
    if (auto op = find_message_field(stack, "booleanOperation"))
      layer.insert("booleanOperation", json::Value(*op == "XOR" ? std::string_view("EXCLUDE") : *op));
  }
  if (fig_type == "CONNECTOR") map_connector(context, layer, stack, offset);
  if (sub.rest_type == "COMPONENT" || sub.rest_type == "COMPONENT_SET")
    map_fig_component_properties(context, layer, stack, layer_id);
  map_consumed_properties(context, layer, stack, scope);
  // A field that a property value sets follows the property, not an
  // override of the layer's own: the component's layer says which it
  // consumes (an override record may well clear the list for the copy).
  std::vector<std::string_view> driven;
  if (scope != nullptr && (!changed_fields.empty() || sub.rest_type == "INSTANCE")) {
    json::Object scratch;
    const std::array<const FigValue*, 1> own{node->second};
    driven = map_consumed_properties(context, scratch, own, scope);
    // A nested instance whose main component a swap property picks shows
    // what the property picks (the instance's value, else the default),
    // which is no swap of its own even where it differs from the layer it
    // copies.
    const json::Value* refs = scratch.find("componentPropertyReferences");
    if (refs != nullptr && refs->find("mainComponent") != nullptr) driven.push_back("componentId");
  }
  json::Array changed;
  for (std::string_view name : changed_fields)
    if (std::find(driven.begin(), driven.end(), name) == driven.end()) changed.push_back(json::Value(name));
  if (!changed.empty())
    scope->changed->push_back(
        json::Value(json::Object{{"id", json::Value(layer_id)}, {"overriddenFields", json::Value(std::move(changed))}}));

  const FigTransform child_offset = children_offset(stack, sub.rest_type, offset);

  // An instance's content is its main component's tree under the scope the
  // instance sets up; its own child list is not its content.
  json::Array children;
  std::optional<FigInstanceScope> inner;
  const FigInstanceScope* child_scope = scope;
  std::string_view children_of = key;
  if (sub.rest_type == "INSTANCE") {
    inner = map_fig_instance(context, layer, stack, key, scope, layer_id);
    child_scope = inner ? &*inner : nullptr;
    // What the instance itself changes from its main component is kept
    // like the changes of the layers inside it.
    if (inner) {
      json::Array own;
      const FigValue& main = *context.nodes.find(inner->main_component)->second;
      for (std::string_view name :
           fig_instance_own_changes(stack, main, fig_default_instance_name(context, main), scope == nullptr))
        if (std::find(driven.begin(), driven.end(), name) == driven.end()) own.push_back(json::Value(name));
      if (!own.empty())
        inner->changed->push_back(
            json::Value(json::Object{{"id", json::Value(layer_id)}, {"overriddenFields", json::Value(std::move(own))}}));
    }
    children_of = inner ? std::string_view(inner->main_component) : std::string_view();
  }
  // Past the budget an instance keeps its own node but copies no more.
  bool expand = sub.rest_type != "INSTANCE" || inner.has_value();
  if (inner && context.instance_copy_bytes >= context.instance_copy_budget) {
    add_warning(context, copy_budget_warning(context.instance_copy_budget));
    expand = false;
  }
  if (expand) {
    if (scope == nullptr) context.open_outside_instances.push_back(node->first);
    // The walk adds no child lists, so the list found stays as it is.
    if (auto list = context.children.find(children_of); list != context.children.end()) {
      const FigChildList& keys = list->second;
      for (std::size_t i = 0; i < keys.size(); ++i) {
        const std::string& child = keys[i].second;
        if (child_scope == nullptr) {
          if (const std::size_t run = leave_delegated_run(context, child, children)) {
            i += run - 1;
            continue;
          }
        }
        if (auto child_layer = map_fig_layers(context, child, child_scope, child_offset, stack, depth + 1))
          children.push_back(std::move(*child_layer));
      }
    }
    if (scope == nullptr) context.open_outside_instances.pop_back();
  }
  if (inner && scope == nullptr && !inner->changed->empty())
    layer.insert("overrides", json::Value(std::move(*inner->changed)));
  if (sub.ending == kFramesWithText) {
    if (auto outline = shape_with_text_outline(context, layer, stack, fig_type, layer_id))
      children.insert(children.begin(), std::move(*outline));
    if (auto text = frame_text_child(context, layer, stack, layer_id, fig_type == "STICKY"))
      children.push_back(std::move(*text));
  }
  if (!children.empty()) layer.insert("children", json::Value(std::move(children)));
  return context.tree.keep(json::Value(std::move(layer)));
}

}  // namespace sketvane::format
