/*
 * Turns two kinds of diagram layer into plain REST-form vectors. A shape with text that is not a
 * box gets a vector child that takes over the frame's paints, and a connector gets its caps and,
 * where it has no geometry yet, a straight two-point network between its ends. Both functions
 * change a JSON object the caller has begun to fill: the frame's size, strokes and paints must be
 * in it before the outline is made, and a connector's own geometry before map_connector looks for
 * it.
 */
#include "format/fig/map/fig_diagram.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <utility>

#include "base/utf8.hpp"
#include "format/fig/map/fig_layers.hpp"
#include "format/fig/map/fig_vectors.hpp"

namespace sketvane::format {

namespace json = base::json;

namespace {

// A missing entry, one that is not an array and an empty array all count as no geometry.
bool has_paths(FigStack stack, std::string_view name) {
  const FigValue* v = stack_entry(stack, name);
  const FigArray* list = v ? v->as_array() : nullptr;
  return list != nullptr && !list->empty();
}

// Gives an empty array for a missing key. The key itself stays in the object with a moved-from
// value, so the caller must overwrite it or drop the object.
json::Value take(json::Object& object, std::string_view key) {
  json::Value out = json::Value(json::Array());
  if (json::Value* v = object.find(key)) out = std::move(*v);
  return out;
}

}  // namespace

std::optional<json::Value> shape_with_text_outline(FigContext& context, json::Object& frame, FigStack stack,
                                                   std::string_view fig_type, std::string_view frame_id) {
  const std::string_view shape = fig_text(stack_entry(stack, "shapeWithTextType")).value_or("SQUARE");
  const bool geometry = has_paths(stack, "fillGeometry") || has_paths(stack, "strokeGeometry");
  // Boxes keep their paints on the frame. The layer limit is tested here, before anything is
  // moved, so a refusal leaves the frame untouched.
  if (fig_type != "SHAPE_WITH_TEXT" || !geometry || shape == "SQUARE" || shape == "ROUNDED_RECTANGLE" ||
      context.layer_count >= kFigLayerLimit)
    return std::nullopt;

  json::Object child;
  // A frame "1:2" gets the outline "1:2;shape".
  child.insert("id", json::Value(std::string(frame_id) + ";shape"));
  child.insert("type", json::Value("VECTOR"));
  child.insert("name", json::Value(fig_spoken_name(shape)));
  for (std::string_view key : {"size", "strokeWeight", "strokeAlign", "strokeJoin", "strokeDashes"})
    if (const json::Value* v = frame.find(key)) child.insert(json::Key(key), *v);
  // The paints move to the outline so they are drawn once, in its shape.
  for (std::string_view key : {"fills", "strokes"}) {
    json::Value moved = take(frame, key);
    frame.insert(json::Key(key), json::Value(json::Array()));
    child.insert(json::Key(key), std::move(moved));
  }
  // The outline has the frame's size and sits at its origin, so it needs no offset of its own.
  child.insert("relativeTransform", transform_to_rest(kFigIdentity));
  // Noted before the geometry is mapped, because a warning text is listed only once: if it was
  // there already, it speaks for another layer and must survive the removal below.
  const bool empty_noted = has_warning(context, kFigEmptyVector);
  map_vector_geometry(context, child, stack);
  if (!child.contains("fillGeometry") && !child.contains("strokeGeometry")) {
    // The outline is given up and the frame draws its paints itself, so no
    // vector is left empty.
    if (!empty_noted) remove_warning(context, kFigEmptyVector);
    for (std::string_view key : {"fills", "strokes"}) frame.insert(json::Key(key), take(child, key));
    return std::nullopt;
  }
  // Counted only once the outline is kept, so one given up takes nothing from the layer limit.
  ++context.layer_count;
  return json::Value(std::move(child));
}

// Gives the end in the space of the connector's parent. An attached end is worked out from the
// other layer's size and transform, a free one is read from its own position.
std::optional<std::pair<double, double>> connector_end_position(FigStack stack, const FigContext& context,
                                                                const std::optional<std::string>& parent_id,
                                                                std::string_view name) {
  const FigValue* end = stack_entry(stack, name);
  if (end == nullptr || end->as_object() == nullptr) return std::nullopt;
  std::optional<std::pair<double, double>> point;
  const FigValue* endpoint = first_entry(*end, "endpointNodeID");
  auto attached = endpoint ? guid_from_fields(*endpoint) : std::nullopt;
  // This guid, both halves the largest 32-bit number, is treated as no attachment, so the end's
  // own position is read.
  if (attached && *attached != "4294967295:4294967295") {
    // Ends attach to siblings only: their transform is in the same space.
    auto found = context.nodes.find(*attached);
    if (found == context.nodes.end()) return std::nullopt;
    const FigValue& other = *found->second;
    const FigValue* parent = first_entry(other, "parentIndex");
    const FigValue* parent_guid = parent && parent->as_object() ? first_entry(*parent, "guid") : nullptr;
    const auto other_parent = parent_guid ? guid_from_fields(*parent_guid) : std::nullopt;
    // An end attached to a layer under another parent gives none and does not fall back to its
    // position. Two missing parents compare equal.
    if (other_parent != parent_id) return std::nullopt;
    const FigValue* size = first_entry(other, "size");
    const double w = fig_finite_number(first_entry(size, "x")).value_or(0);
    const double h = fig_finite_number(first_entry(size, "y")).value_or(0);
    // The centre stands unless both relative coordinates are finite; one alone is ignored.
    double fx = 0.5, fy = 0.5;
    const FigValue* relative = first_entry(*end, "relativePosition");
    auto rx = fig_finite_number(first_entry(relative, "x"));
    auto ry = fig_finite_number(first_entry(relative, "y"));
    if (rx && ry) fx = *rx, fy = *ry;
    FigTransform t = kFigIdentity;
    if (const FigValue* own = first_entry(other, "transform"))
      if (auto read = transform_from_fields(*own)) t = *read;
    const double px = w * fx, py = h * fy;
    // For a 100 by 50 layer moved by (20, 30), the relative position (1, 0.5) gives the local
    // point (100, 25) and the result (120, 55).
    point = std::pair{t[0] * px + t[2] * py + t[4], t[1] * px + t[3] * py + t[5]};
  } else {
    const FigValue* position = first_entry(*end, "position");
    if (position == nullptr || position->as_object() == nullptr) return std::nullopt;
    auto x = fig_finite_number(first_entry(*position, "x"));
    auto y = fig_finite_number(first_entry(*position, "y"));
    if (!x || !y) return std::nullopt;
    point = std::pair{*x, *y};
  }
  // Finite inputs can still overflow to infinity in the products above.
  if (!std::isfinite(point->first) || !std::isfinite(point->second)) return std::nullopt;
  return point;
}

void map_connector(FigContext& context, json::Object& layer, FigStack stack, const FigTransform& offset) {
  // Caps are set before the return for existing geometry, so such connectors get them too. Names
  // other than the two translated here pass unchanged.
  for (const auto& [field, key] : std::array<std::pair<std::string_view, std::string_view>, 2>{
           {{"connectorStartCap", "strokeCapStart"}, {"connectorEndCap", "strokeCapEnd"}}}) {
    auto cap = fig_text(stack_entry(stack, field));
    if (!cap) continue;
    layer.insert(json::Key(key), json::Value(*cap == "ARROW_LINES"         ? std::string_view("LINE_ARROW")
                                             : *cap == "ARROW_EQUILATERAL" ? std::string_view("TRIANGLE_ARROW")
                                                                           : *cap));
  }
  if (const FigValue* label = stack_entry(stack, "textData"); label && label->as_object())
    if (auto text = fig_text(first_entry(*label, "characters")); text && !base::utf8::trim_white_space(*text).empty())
      add_warning(context, kFigConnectorLabels);
  // A layer with geometry also keeps the transform and size it came with.
  if (layer.contains("vectorNetwork") || layer.contains("fillGeometry") || layer.contains("strokeGeometry")) return;

  std::optional<std::string> parent_id;
  if (const FigValue* parent = stack_entry(stack, "parentIndex"); parent && parent->as_object())
    if (const FigValue* guid = first_entry(*parent, "guid")) parent_id = guid_from_fields(*guid);
  auto start = connector_end_position(stack, context, parent_id, "connectorStart");
  auto end = connector_end_position(stack, context, parent_id, "connectorEnd");
  if (!start || !end) {
    add_warning(context, kFigUnplacedConnectors);
    return;
  }
  // The line below is straight whatever the style, so any other style is told as a loss.
  if (auto style = fig_text(stack_entry(stack, "connectorLineStyle")); style && *style != "STRAIGHT")
    add_warning(context, kFigBentConnectors);
  // The ends may lie in any order, so the box starts at the smaller coordinate on each axis. Ends
  // at (120, 55) and (20, 95) give the corner (20, 55), the size 100 by 40 and the vertices (100,
  // 0) and (0, 40).
  const double min_x = std::min(start->first, end->first);
  const double min_y = std::min(start->second, end->second);
  FigTransform placed = offset;
  // Only the translation changes: the corner is carried through the whole offset, while its
  // rotation and scale stay to act on the vertices, which are relative to that corner.
  placed[4] = offset[0] * min_x + offset[2] * min_y + offset[4];
  placed[5] = offset[1] * min_x + offset[3] * min_y + offset[5];
  layer.insert("relativeTransform", transform_to_rest(placed));
  layer.insert("size", json::Value(json::Object{{"x", fig_json_number(std::fabs(start->first - end->first))},
                                                {"y", fig_json_number(std::fabs(start->second - end->second))}}));
  const auto vertex = [&](const std::pair<double, double>& p) {
    return json::Value(json::Object{{"x", fig_json_number(p.first - min_x)}, {"y", fig_json_number(p.second - min_y)}});
  };
  layer.insert("vectorNetwork",
               json::Value(json::Object{{"vertices", json::Value(json::Array{vertex(*start), vertex(*end)})},
                                        {"segments", json::Value(json::Array{json::Value(json::Object{
                                                         {"a", json::Value(0)}, {"b", json::Value(1)}})})}}));
}

}  // namespace sketvane::format
