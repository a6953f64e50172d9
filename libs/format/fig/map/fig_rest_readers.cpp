/*
 * Builds REST-shaped JSON from decoded .fig values and answers the layer questions that need more
 * than one field. Paints and effects are read from a single object and assembled key by key, while
 * constraint words, axis scales and connector ends start from the field stack, where the innermost
 * holder of a name decides. The copy helpers insert a key only when the field has a usable kind,
 * so absent input mostly becomes absent output and not a default. Nothing is remembered between
 * calls, but live records are views into the caller's map, which has to outlive them.
 */
#include "format/fig/map/fig_rest_readers.hpp"

#include <array>
#include <cmath>

#include "format/fig/map/fig_layers.hpp"
#include "format/fig/map/fig_vectors.hpp"

namespace sketvane::format {

namespace json = base::json;

namespace {

// A missing field and a field of another kind both come back as nullptr, so callers have one case
// to handle.
const FigArray* array_field(const FigValue& value, std::string_view name) {
  const FigValue* v = first_entry(value, name);
  return v ? v->as_array() : nullptr;
}

void copy_number(json::Object& out, const FigValue& value, std::string_view name, std::string_view key) {
  if (auto n = fig_finite_number(first_entry(value, name))) out.insert(json::Key(key), fig_json_number(*n));
}

// Stricter than copy_number: only a real boolean is copied, so an integer 1 leaves the key out,
// whereas copy_number accepts a boolean true as 1.0.
void copy_flag(json::Object& out, const FigValue& value, std::string_view name) {
  const FigValue* v = first_entry(value, name);
  if (const bool* b = v ? std::get_if<bool>(&v->kind) : nullptr) out.insert(json::Key(name), json::Value(*b));
}

void copy_text(json::Object& out, const FigValue& value, std::string_view name) {
  if (auto t = fig_text(first_entry(value, name))) out.insert(json::Key(name), json::Value(*t));
}

// High four bits first, two lowercase digits per byte: 0x0A, 0xFF becomes "0aff". No bytes give an
// empty string.
std::string hex_of(const FigBytes& bytes) {
  constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (std::uint8_t b : bytes) {
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

// Used where a paint has no stop arrays. Being a const lvalue of the same type as the dereferenced
// arrays, it lets the conditional expressions bind a reference without copying, and it lives as
// long as the program.
const FigArray kNoItems;

}  // namespace

// Every input stop yields one output stop, even an unusable one, which keeps the indices aligned
// with `stops_var`. A stop without a finite position lands at 0, and one without a colour gets a
// JSON null.
json::Value stops_to_rest(const FigArray& stops, const FigArray& stops_var) {
  constexpr std::pair<std::string_view, std::string_view> kColorVar[] = {{"colorVar", "color"}};
  json::Array out;
  out.reserve(stops.size());
  for (std::size_t i = 0; i < stops.size(); ++i) {
    const FigValue& stop = stops[i];
    json::Object s;
    s.insert("position", fig_json_number(fig_finite_number(first_entry(stop, "position")).value_or(0)));
    const FigValue* color = first_entry(stop, "color");
    s.insert("color", color ? color_from_fields(*color) : json::Value());
    // The variable list may be shorter than the stop list; the stops past its end are simply
    // unbound, and surplus variables are ignored.
    if (i < stops_var.size()) {
      json::Value bound = alias_map_from_fields(kColorVar, stops_var[i]);
      if (!bound.as_object().empty()) s.insert("boundVariables", std::move(bound));
    }
    out.push_back(json::Value(std::move(s)));
  }
  return json::Value(std::move(out));
}

// The type picks the branch. A type that no branch knows still yields an object, holding just the
// type and the common opacity, visibility and blend fields.
std::optional<json::Value> fig_paint_as_rest(const FigValue& paint) {
  auto type = fig_text(first_entry(paint, "type"));
  if (!type) return std::nullopt;
  json::Object out;
  out.insert("type", json::Value(*type));
  copy_number(out, paint, "opacity", "opacity");
  copy_flag(out, paint, "visible");
  copy_text(out, paint, "blendMode");
  // Kept optional because the branches treat absence differently: an image then writes no
  // transform at all, while a gradient falls back to the identity.
  std::optional<FigTransform> transform;
  if (const FigValue* t = first_entry(paint, "transform")) transform = transform_from_fields(*t);
  if (*type == "SOLID") {
    if (const FigValue* color = first_entry(paint, "color")) out.insert("color", color_from_fields(*color));
    if (auto id = variable_alias_id(first_entry(paint, "colorVar")))
      out.insert("boundVariables", json::Value(json::Object{{"color", alias_object(*id)}}));
  } else if (*type == "IMAGE") {
    const FigValue* hash = first_entry(first_entry(paint, "image"), "hash");
    const FigBytes* bytes = hash ? std::get_if<FigBytes>(&hash->kind) : nullptr;
    // Written even when there is no byte hash, as an empty string, so an image paint has the key
    // in either case.
    out.insert("imageRef", json::Value(bytes ? hex_of(*bytes) : std::string()));
    const FigValue* mode_field = first_entry(paint, "imageScaleMode");
    const std::string_view mode = fig_text(mode_field).value_or("FILL");
    out.insert("scaleMode", json::Value(mode));
    if (mode == "STRETCH" && transform) out.insert("imageTransform", transform_to_rest(*transform));
    copy_number(out, paint, "scale", "scalingFactor");
    copy_number(out, paint, "rotation", "rotation");
  } else if (type->size() > 9 && type->starts_with("GRADIENT_")) {
    // The prefix is nine characters long, so the size test above demands something after it; a
    // bare "GRADIENT_" gets no gradient keys.
    FigTransform inverse = kFigIdentity;
    if (transform) {
      const FigTransform& t = *transform;
      const double det = t[0] * t[3] - t[1] * t[2];
      // Dividing by a determinant near zero would blow up the handles, so such a transform leaves
      // the identity in place. A NaN determinant fails the comparison too and ends the same way.
      if (std::abs(det) > 1e-12) {
        // The handles are fixed points of the gradient's own unit space, so they go through the
        // inverse of the paint transform. For {2, 0, 0, 4, 6, 8} the determinant is 8 and the
        // inverse is {0.5, 0, 0, 0.25, -3, -2}, which takes (6, 8) back to (0, 0).
        inverse = {t[3] / det, -t[1] / det, -t[2] / det, t[0] / det, (t[2] * t[5] - t[3] * t[4]) / det,
                   (t[1] * t[4] - t[0] * t[5]) / det};
      }
    }
    // A linear gradient starts at the middle of the left edge, the other kinds at the centre. The
    // second handle is the end at (1, 0.5), and the third sits straight below the start.
    const double s = *type == "GRADIENT_LINEAR" ? 0 : 0.5;
    const std::array<std::pair<double, double>, 3> handles{{{s, 0.5}, {1, 0.5}, {s, 1}}};
    out.insert("gradientHandlePositions", transformed_points_json(handles, inverse));
    const FigArray* stops = array_field(paint, "stops");
    const FigArray* stops_var = array_field(paint, "stopsVar");
    out.insert("gradientStops", stops_to_rest(stops ? *stops : kNoItems, stops_var ? *stops_var : kNoItems));
  }
  return json::Value(std::move(out));
}

// Works like the paint reader but without branches: each known field is copied whatever the
// effect's type, so the fields present decide the keys.
std::optional<json::Value> fig_effect_as_rest(const FigValue& effect) {
  auto type = fig_text(first_entry(effect, "type"));
  if (!type) return std::nullopt;
  json::Object out;
  std::string_view rest_type = *type;
  if (rest_type == "GRAIN") rest_type = "TEXTURE";
  if (rest_type == "FOREGROUND_BLUR") rest_type = "LAYER_BLUR";
  out.insert("type", json::Value(rest_type));
  for (std::string_view name : {"radius", "spread", "startRadius", "density", "opacity"}) copy_number(out, effect, name, name);
  for (std::string_view name : {"visible", "showShadowBehindNode", "clipToShape"}) copy_flag(out, effect, name);
  for (std::string_view name : {"blendMode", "noiseType"}) copy_text(out, effect, name);
  for (std::string_view name : {"color", "secondaryColor"})
    if (const FigValue* c = first_entry(effect, name)) out.insert(json::Key(name), color_from_fields(*c));
  // Each pair is the .fig field and then the REST key; only the noise size changes its name. A
  // value that does not read as a vector is dropped.
  for (const auto& [field, key] : std::array<std::pair<std::string_view, std::string_view>, 4>{
           {{"offset", "offset"}, {"startOffset", "startOffset"}, {"endOffset", "endOffset"}, {"noiseSize", "noiseSizeVector"}}}) {
    if (const FigValue* v = first_entry(effect, field))
      if (auto p = vector_from_fields(*v)) out.insert(json::Key(key), std::move(*p));
  }
  if (auto op = fig_text(first_entry(effect, "blurOpType")); op && *op == "PROGRESSIVE")
    out.insert("blurType", json::Value("PROGRESSIVE"));
  // Here the first name is the alias field and the second the key it binds; the x and y variables
  // bind the flattened "offsetX" and "offsetY", not "offset".
  constexpr std::pair<std::string_view, std::string_view> kBound[] = {
      {"colorVar", "color"}, {"radiusVar", "radius"}, {"spreadVar", "spread"},
      {"xVar", "offsetX"},   {"yVar", "offsetY"},     {"startRadiusVar", "startRadius"}};
  json::Value bound = alias_map_from_fields(kBound, effect);
  if (!bound.as_object().empty()) out.insert("boundVariables", std::move(bound));
  return json::Value(std::move(out));
}

// Only a boolean true deletes a record, so an integer 1 in "isSoftDeleted" leaves it live. Values
// that are not objects, and empty objects, are never live.
bool fig_record_is_live(const FigValue& record, std::string_view type) {
  const FigObject* fields = record.as_object();
  if (fields == nullptr || fields->empty()) return false;
  auto own = fig_text(first_entry(record, "type"));
  return own && *own == type && !fig_is_true(first_entry(record, "isSoftDeleted"));
}

// The caller supplies the words, so one function serves both axes. If the innermost object holding
// the field has an ill-typed value, the minimum word results; an outer object is not consulted.
std::string fig_constraint_name(FigStack stack, std::string_view field, std::string_view min_word,
                                std::string_view max_word, std::string_view stretch_word) {
  const auto text = fig_text(stack_entry(stack, field));
  if (!text) return std::string(min_word);
  if (*text == "MAX" || *text == "FIXED_MAX") return std::string(max_word);
  if (*text == "STRETCH") return std::string(stretch_word);
  if (*text == "CENTER" || *text == "SCALE") return std::string(*text);
  return std::string(min_word);
}

// The layer size comes from the stack but the normalized size from the vector data: 200 over 100
// gives 2. Only the first letter of `axis` is used as the field name.
double fig_axis_scale(FigStack stack, const FigValue& vector_data, std::string_view axis) {
  const std::string_view letter = axis.substr(0, 1);
  const FigValue* size = stack_entry(stack, "size");
  const auto s = size && size->as_object() ? fig_finite_number(first_entry(*size, letter)) : std::nullopt;
  const FigValue* normalized = first_entry(vector_data, "normalizedSize");
  const auto n =
      normalized && normalized->as_object() ? fig_finite_number(first_entry(*normalized, letter)) : std::nullopt;
  if (!s || !n || *n <= 1e-9) return 1.0;
  return *s / *n;
}

// An end is either attached to a node or free. An attached end that cannot be resolved gives
// nothing and does not fall back to its stored position, while a free end needs both coordinates.
std::optional<FigPoint> fig_connector_endpoint(FigStack stack, const FigNodeMap& nodes,
                                               std::optional<std::string_view> parent_id, std::string_view end_field) {
  const FigValue* end = stack_entry(stack, end_field);
  if (end == nullptr || end->as_object() == nullptr) return std::nullopt;
  // Finite inputs can still overflow when multiplied and added, so the finished point is checked
  // as well.
  const auto finite = [](const FigPoint& p) -> std::optional<FigPoint> {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return std::nullopt;
    return p;
  };
  const FigValue* endpoint_id = first_entry(*end, "endpointNodeID");
  std::optional<std::string> id = endpoint_id ? guid_from_fields(*endpoint_id) : std::nullopt;
  // guid_from_fields does not filter the null id, so it is compared here; an end carrying it
  // counts as free.
  if (id && *id != "4294967295:4294967295") {
    auto found = nodes.find(*id);
    if (found == nodes.end()) return std::nullopt;
    const FigValue& target = *found->second;
    const FigValue* parent_index = first_entry(target, "parentIndex");
    std::optional<std::string> target_parent;
    if (parent_index && parent_index->as_object())
      if (const FigValue* g = first_entry(*parent_index, "guid")) target_parent = guid_from_fields(*g);
    // The result is in the parent's space, which only holds for a sibling. Without a parent id,
    // the target must have no parent either.
    const bool same = parent_id ? target_parent && *target_parent == *parent_id : !target_parent;
    if (!same) return std::nullopt;
    const FigValue* size = first_entry(target, "size");
    const double w = fig_finite_number(first_entry(size, "x")).value_or(0);
    const double h = fig_finite_number(first_entry(size, "y")).value_or(0);
    const FigValue* rel = first_entry(*end, "relativePosition");
    auto rx = fig_finite_number(first_entry(rel, "x"));
    auto ry = fig_finite_number(first_entry(rel, "y"));
    // The relative position counts only as a pair: with just one usable component, both are reset
    // to the centre.
    if (!rx || !ry) rx = ry = 0.5;
    FigTransform t = kFigIdentity;
    if (const FigValue* tv = first_entry(target, "transform"))
      if (auto read = transform_from_fields(*tv)) t = *read;
    const double px = w * *rx;
    const double py = h * *ry;
    return finite({t[0] * px + t[2] * py + t[4], t[1] * px + t[3] * py + t[5]});
  }
  const FigValue* position = first_entry(*end, "position");
  auto x = fig_finite_number(first_entry(position, "x"));
  auto y = fig_finite_number(first_entry(position, "y"));
  if (!x || !y) return std::nullopt;
  return finite({*x, *y});
}

// The map is ordered by id text, so "1:10" comes before "1:2". The position is only collected, not
// sorted by. Record pointers are dereferenced unchecked and must not be null.
std::vector<FigLiveRecord> fig_live_records(const FigNodeMap& map, std::string_view type,
                                            std::string_view position_field) {
  std::vector<FigLiveRecord> out;
  for (const auto& [id, record] : map) {
    if (!fig_record_is_live(*record, type)) continue;
    std::string_view position;
    if (const FigValue* field = first_entry(*record, position_field)) {
      if (field->as_object())
        position = fig_text(first_entry(*field, "position")).value_or(std::string_view());
      else
        position = fig_text(field).value_or(std::string_view());
    }
    out.push_back({position, id, record});
  }
  return out;
}

}  // namespace sketvane::format
