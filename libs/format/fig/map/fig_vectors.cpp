/*
 * Maps the shape of a layer: its fill and stroke outlines from path blobs, and for vectors also
 * the network of vertices, segments and regions. The layer's type picks the route, and its type
 * and fills must already be set when map_vector_geometry is called. Outlines are mapped before the
 * network, because the network step checks whether a fill outline was written. Blob counts,
 * damaged networks and spent budgets are kept in the context shared by the layers, so what one
 * layer gets can depend on those mapped before it.
 */
#include "format/fig/map/fig_vectors.hpp"

#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "format/fig/map/fig_rest_readers.hpp"
#include "format/fig/map/fig_stroke.hpp"
#include "format/rest/rest_import.hpp"

namespace sketvane::format {

namespace json = base::json;

namespace {

// The number of the blob a field names, when the message has it.
std::optional<std::uint64_t> blob_number(const FigContext& context, const FigValue* number) {
  // A number that is returned is known to name a blob, which is why the callers dereference
  // fig_blob without a check.
  auto index = number ? blob_index(*number) : std::nullopt;
  if (!index || !fig_blob(context, *index)) return std::nullopt;
  return index;
}

// The command count of a path blob, none when it is damaged or holds more
// commands than one blob may; each blob is read once.
std::optional<std::uint64_t> path_commands_of(FigContext& context, std::uint64_t index) {
  // A new index gets an empty count first and is then read. For a damaged blob the count stays
  // empty, and that is remembered as well, so it is not read again.
  auto [known, added] = context.path_blob_commands.try_emplace(index);
  if (added) known->second = commands_blob_count(*fig_blob(context, index), kFigBlobCommandLimit);
  return known->second;
}

// Measures a network for the budget, with each loop and each index in it counted too. A triangle
// with one region of one loop has 3 vertices, 3 segments, 1 region, 1 loop and 3 indices, so 11.
std::uint64_t network_elements(const DecodedNetwork& network) {
  std::uint64_t out = network.vertices.size() + network.segments.size() + network.regions.size();
  for (const FigNetworkRegion& region : network.regions) {
    out += region.loops.size();
    for (const auto& loop : region.loops) out += loop.size();
  }
  return out;
}

// Each unusable item is dropped by itself and the rest of the list is still mapped.
void map_paths(FigContext& context, json::Object& layer, FigStack stack, std::string_view name) {
  const FigValue* list = stack_entry(stack, name);
  const FigArray* items = list ? list->as_array() : nullptr;
  if (items == nullptr) return;
  json::Array out;
  for (const FigValue& item : *items) {
    if (item.as_object() == nullptr) continue;
    auto index = blob_number(context, first_entry(item, "commandsBlob"));
    if (!index) continue;
    const auto commands = path_commands_of(context, *index);
    if (!commands) {
      add_warning(context, kFigDamagedGeometry);
      continue;
    }
    // Asked for each item, even when the count was already known from an earlier use of the same
    // blob.
    if (!fit_path_commands(context, *commands)) {
      add_warning(context, kFigGeometryBudget);
      continue;
    }
    // An empty path is left out without a warning, as nothing in it is damaged.
    if (*commands == 0) continue;
    auto winding = fig_text(first_entry(item, "windingRule"));
    // Only "ODD" gives the even-odd rule; a missing or other name gives "NONZERO".
    json::Value rule(winding && *winding == "ODD" ? std::string_view("EVENODD") : "NONZERO");
    // In this form the blob number stands in for the outline, and no path text is built.
    if (context.path_form == FigPathForm::BlobIndex) {
      out.push_back(
          json::Value(json::Object{{"commandsBlob", json::Value(*index)}, {"windingRule", std::move(rule)}}));
      continue;
    }
    std::optional<std::string> text = path_from_commands_blob(*fig_blob(context, *index));
    if (!text) continue;  // never: the blob was counted whole above
    out.push_back(json::Value(
        json::Object{{"path", json::Value(std::move(*text))}, {"windingRule", std::move(rule)}}));
  }
  // The key is left out rather than set to an empty list, since later steps take its presence to
  // mean that there is an outline.
  if (!out.empty()) layer.insert(json::Key(name), json::Value(std::move(out)));
}

// Style 0 means no override, even if the table has a row with that id.
const FigValue* override_of(const FigStyleOverrides& overrides, std::uint32_t style_id) {
  if (style_id == 0) return nullptr;
  auto it = overrides.find(style_id);
  return it == overrides.end() ? nullptr : it->second;
}

// Only an explicit false hides a fill. A missing "visible", or one that is not a bool, counts as
// visible; opacity is not looked at.
bool has_visible_fill(const json::Object& layer) {
  const json::Value* fills = layer.find("fills");
  if (fills == nullptr || !fills->is_array()) return false;
  for (const json::Value& fill : fills->as_array()) {
    const json::Value* visible = fill.is_object() ? fill.find("visible") : nullptr;
    if (!(visible && visible->is_bool() && !visible->as_bool())) return true;
  }
  return false;
}

// The region output has no place for fills of its own, so their presence is only reported, once
// per network.
void warn_region_fills(FigContext& context, const DecodedNetwork& network,
                       const FigStyleOverrides& overrides) {
  for (const FigNetworkRegion& region : network.regions) {
    const FigValue* o = override_of(overrides, region.style_id);
    if (o && first_entry(*o, "fillPaints")) {
      add_warning(context, kFigRegionFills);
      return;
    }
  }
}

// Joins of single points are not written either. The warning is given only when a point's join
// differs from the layer's or the layer has none, as an override equal to the layer's join loses
// nothing.
void warn_point_joins(FigContext& context, FigStack stack, const DecodedNetwork& network,
                      const FigStyleOverrides& overrides) {
  const auto layer_join = fig_text(stack_entry(stack, "strokeJoin"));
  for (const FigNetworkVertex& vertex : network.vertices) {
    const FigValue* o = override_of(overrides, vertex.style_id);
    const FigValue* join = o ? first_entry(*o, "strokeJoin") : nullptr;
    auto text = fig_text(join);
    if (!text) continue;
    if (!layer_join || *text != *layer_join) {
      add_warning(context, kFigPointJoins);
      return;
    }
  }
}

// The ends of an open line are the vertices touched by just one segment end. In the chain 0-1-2
// the counts are 1, 2, 1, so the ends are 0 and 2. A closed loop has no such vertex and gets no
// caps.
void map_end_caps(json::Object& layer, FigStack stack, const DecodedNetwork& network,
                  const FigStyleOverrides& overrides) {
  std::vector<std::uint32_t> degree(network.vertices.size(), 0);
  for (const FigNetworkSegment& s : network.segments) {
    // The indices are used unchecked, so this relies on the decoder to give only segments whose
    // ends exist. A segment from a vertex to itself adds two, so that vertex is no end.
    ++degree[s.start];
    ++degree[s.end];
  }
  std::optional<std::size_t> first;
  std::optional<std::size_t> last;
  for (std::size_t i = 0; i < degree.size(); ++i) {
    if (degree[i] != 1) continue;
    if (!first) first = i;
    // First and last go by vertex index, not along the line. With a single open end, such as a
    // loop with one tail, both are the same vertex.
    last = i;
  }
  if (!first) return;
  const auto own_cap = [&](std::size_t i) -> std::optional<std::string_view> {
    const FigValue* o = override_of(overrides, network.vertices[i].style_id);
    return o ? fig_text(first_entry(*o, "strokeCap")) : std::nullopt;
  };
  const auto start = own_cap(*first);
  const auto end = own_cap(*last);
  // Without a cap of its own at either end, the layer's cap is enough and nothing is written. Once
  // one end has its own, both keys are written and the other end takes the layer's cap, or "NONE".
  if (!start && !end) return;
  const std::string_view layer_cap =
      fig_text(stack_entry(stack, "strokeCap")).value_or(std::string_view("NONE"));
  layer.insert("strokeCapStart", json::Value(rest_stroke_cap(start.value_or(layer_cap))));
  layer.insert("strokeCapEnd", json::Value(rest_stroke_cap(end.value_or(layer_cap))));
}

}  // namespace

// A later row with the same style id replaces an earlier one. The map holds pointers into the
// table, which must outlive it.
FigStyleOverrides style_overrides(const FigValue* table) {
  FigStyleOverrides out;
  const FigArray* items = table ? table->as_array() : nullptr;
  if (items == nullptr) return out;
  for (const FigValue& item : *items) {
    if (item.as_object() == nullptr) continue;
    const FigValue* id = first_entry(item, "styleID");
    auto index = id ? blob_index(*id) : std::nullopt;
    if (index) out.insert_or_assign(*index, &item);
  }
  return out;
}

// Vertices are written in their given order with none left out, because segments refer to them by
// index. The scale applies to the position only; a corner radius is written as it stands, and only
// when above zero. An unknown mirroring name is left out.
json::Value network_vertices_json(std::span<const FigNetworkVertex> vertices, double sx, double sy,
                                  const FigStyleOverrides& overrides) {
  json::Array out;
  out.reserve(vertices.size());
  for (const FigNetworkVertex& v : vertices) {
    json::Object vertex{{"x", fig_json_number(v.x * sx)}, {"y", fig_json_number(v.y * sy)}};
    if (const FigValue* o = override_of(overrides, v.style_id); o && o->as_object()) {
      if (auto radius = fig_finite_number(first_entry(*o, "cornerRadius")); radius && *radius > 0)
        vertex.insert("radius", fig_json_number(*radius));
      if (auto mirror = fig_text(first_entry(*o, "handleMirroring"))) {
        if (*mirror == "NONE") vertex.insert("mirror", json::Value("none"));
        if (*mirror == "ANGLE") vertex.insert("mirror", json::Value("angle"));
        if (*mirror == "ANGLE_AND_LENGTH") vertex.insert("mirror", json::Value("angleAndLength"));
      }
    }
    out.push_back(json::Value(std::move(vertex)));
  }
  return json::Value(std::move(out));
}

// The tangents take the same scale as the vertices, so that the curves stretch together with their
// end points.
json::Value network_segments_json(std::span<const FigNetworkSegment> segments, double sx, double sy) {
  const auto pair = [](double x, double y) {
    return json::Value(json::Array{fig_json_number(x), fig_json_number(y)});
  };
  json::Array out;
  out.reserve(segments.size());
  for (const FigNetworkSegment& s : segments) {
    out.push_back(json::Value(json::Object{{"a", json::Value(s.start)},
                                           {"b", json::Value(s.end)},
                                           {"ta", pair(s.start_tangent_x * sx, s.start_tangent_y * sy)},
                                           {"tb", pair(s.end_tangent_x * sx, s.end_tangent_y * sy)}}));
  }
  return json::Value(std::move(out));
}

// Loop indices are passed on unchanged, which holds only while the other network lists keep their
// decoded order.
json::Value network_regions_json(std::span<const FigNetworkRegion> regions) {
  json::Array out;
  out.reserve(regions.size());
  for (const FigNetworkRegion& r : regions) {
    json::Array loops;
    loops.reserve(r.loops.size());
    for (const auto& loop : r.loops) {
      json::Array indices;
      indices.reserve(loop.size());
      for (std::uint32_t i : loop) indices.push_back(json::Value(i));
      loops.push_back(json::Value(std::move(indices)));
    }
    out.push_back(json::Value(json::Object{{"loops", json::Value(std::move(loops))},
                                           {"winding", json::Value(r.non_zero ? "nonZero" : "evenOdd")}}));
  }
  return json::Value(std::move(out));
}

// The six numbers are taken in pairs: what x adds, what y adds, then the shift. With 0, 1, -1, 0,
// 0, 0 the point (2, 3) becomes (-3, 2).
json::Value transformed_points_json(std::span<const std::pair<double, double>> points,
                                    const FigTransform& t) {
  json::Array out;
  out.reserve(points.size());
  for (const auto& [x, y] : points)
    out.push_back(json::Value(json::Object{{"x", fig_json_number(t[0] * x + t[2] * y + t[4])},
                                           {"y", fig_json_number(t[1] * x + t[3] * y + t[5])}}));
  return json::Value(std::move(out));
}

// True only when "vectorNetwork" was written. After false the caller relies on the outlines.
bool map_vector_network(FigContext& context, json::Object& layer, FigStack stack) {
  const FigValue* data = stack_entry(stack, "vectorData");
  const FigObject* fields = data ? data->as_object() : nullptr;
  if (fields == nullptr || fields->empty()) return false;
  auto index = blob_number(context, first_entry(*data, "vectorNetworkBlob"));
  if (!index) return false;
  // A network found damaged once is not decoded again, but a layer that uses it still asks for the
  // warning.
  if (context.damaged_network_blobs.contains(*index)) {
    add_warning(context, kFigDamagedNetwork);
    return false;
  }
  // A total that reaches the budget exactly is still accepted below, but the next network is then
  // refused here, before the cost of decoding it.
  if (context.network_elements >= kFigNetworkBudget) {
    add_warning(context, kFigNetworkBudgetWarning);
    return false;
  }
  auto network = decode_network_blob(*fig_blob(context, *index));
  if (!network) {
    context.damaged_network_blobs.insert(*index);
    add_warning(context, kFigDamagedNetwork);
    return false;
  }
  // Counted whether it fits or not, so that the layers after it do not read
  // a network that cannot fit again and again.
  context.network_elements += network_elements(*network);
  if (context.network_elements > kFigNetworkBudget) {
    add_warning(context, kFigNetworkBudgetWarning);
    return false;
  }
  if (network->segments.empty()) return false;
  // Without regions the network says nothing about what is filled, so a layer with a visible fill
  // keeps its fill outline instead.
  if (network->regions.empty() && has_visible_fill(layer) && layer.contains("fillGeometry")) return false;
  const FigStyleOverrides overrides = style_overrides(first_entry(*data, "styleOverrideTable"));
  const double sx = vector_axis_scale(stack, *data, "x");
  const double sy = vector_axis_scale(stack, *data, "y");
  json::Object out{{"regions", network_regions_json(network->regions)},
                   {"segments", network_segments_json(network->segments, sx, sy)},
                   {"vertices", network_vertices_json(network->vertices, sx, sy, overrides)}};
  // The style warnings and caps come after the last refusal, so a network that is not used leaves
  // no trace of them.
  warn_region_fills(context, *network, overrides);
  warn_point_joins(context, stack, *network, overrides);
  map_end_caps(layer, stack, *network, overrides);
  layer.insert("vectorNetwork", json::Value(std::move(out)));
  return true;
}

void map_vector_geometry(FigContext& context, json::Object& layer, FigStack stack) {
  const json::Value* type = layer.find("type");
  if (type && type->is_string() && type->as_string() == "VECTOR") {
    map_paths(context, layer, stack, "fillGeometry");
    map_paths(context, layer, stack, "strokeGeometry");
    // The outlines mapped above stay on the layer beside the network.
    if (map_vector_network(context, layer, stack)) return;
    if (layer.contains("fillGeometry") || layer.contains("strokeGeometry")) return;
    // The type is read again from the file's message, because the layer already says VECTOR here.
    // A connector may be empty without a warning; a missing type does not excuse it.
    if (auto fig_type = find_message_field(stack, "type"); !fig_type || *fig_type != "CONNECTOR")
      add_warning(context, kFigEmptyVector);
    return;
  }
  // The point count has to be copied first, since the check below reads it back from the layer.
  copy_number_field(layer, stack, "count", "pointCount");
  copy_number_field(layer, stack, "starInnerScale", "innerRadius");
  // A star or polygon with its point count is rebuilt from the count: its
  // outline would be written out as text only to be thrown away, and would
  // spend the file's path budget that vectors need.
  if (rest_point_count_value(layer.find("pointCount"))) return;
  map_paths(context, layer, stack, "fillGeometry");
  map_paths(context, layer, stack, "strokeGeometry");
}

}  // namespace sketvane::format
