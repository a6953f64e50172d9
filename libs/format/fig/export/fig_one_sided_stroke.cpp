/*
 * Turns a simple layer painted by a one-sided stroke alone into a vector layer filled with that
 * stroke's outline. The layer is tested first, then the outline is computed, then the original
 * fields are written as JSON, and the copy is built once all of these have succeeded. A failure on
 * the way returns none, and the input layer is not changed.
 */
#include "format/fig/export/fig_one_sided_stroke.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>
#include <string>

#include "base/json/writer.hpp"
#include "doc/paint/paint_json.hpp"
#include "doc/paint/stroke_json.hpp"
#include "doc/tree/geometry_outline.hpp"
#include "doc/tree/node_kind_json.hpp"
#include "pathops/stroke_outline.hpp"

namespace sketvane::format {

namespace {

using doc::NodeType;

bool qualifies(const doc::Node& layer) {
  const NodeType type = layer.type();
  if (type != NodeType::Rectangle && type != NodeType::Ellipse && type != NodeType::Polygon &&
      type != NodeType::Star && type != NodeType::Line && type != NodeType::Vector)
    return false;
  const doc::StrokeProps& stroke = layer.stroke.get();
  if (stroke.brush || !stroke.width_profile) return false;
  const auto& points = stroke.width_profile->points;
  // One biased point is enough, to either side; a magnitude of exactly 1e-6 still counts as no
  // bias.
  if (std::none_of(points.begin(), points.end(), [](const doc::WidthPoint& p) { return std::abs(p.bias) > 1e-6; }))
    return false;
  // The negated comparison refuses a NaN weight along with zero and negative ones; the second test
  // refuses infinity.
  if (!(stroke.weight > 0) || !std::isfinite(stroke.weight)) return false;
  const auto visible = [](const doc::Paint& p) { return p.visible; };
  if (std::none_of(layer.strokes.begin(), layer.strokes.end(), visible)) return false;
  // Hidden fills do not disqualify a layer: the copy's fills replace them, and the kept JSON still
  // holds them.
  return std::none_of(layer.fills.begin(), layer.fills.end(), visible);
}

std::optional<std::string> kept_stroke_json(const doc::Node& layer) {
  namespace json = base::json;
  auto fills = json::to_value(layer.fills.get());
  auto kind = json::to_value(layer.kind.get());
  auto stroke = json::to_value(layer.stroke.get());
  auto strokes = json::to_value(layer.strokes.get());
  // One field that cannot be written, such as a stroke with a NaN miter limit, gives up the whole
  // outline, since the stroke could not be read back.
  if (!fills || !kind || !stroke || !strokes) return std::nullopt;
  json::Object object;
  object.insert(json::Key("fills"), std::move(*fills));
  object.insert(json::Key("kind"), std::move(*kind));
  object.insert(json::Key("stroke"), std::move(*stroke));
  object.insert(json::Key("strokes"), std::move(*strokes));
  std::string text = json::to_string(json::Value(std::move(object)));
  if (text.size() > kFigMaxKeptStrokeBytes) return std::nullopt;
  return text;
}

}  // namespace

std::optional<std::pair<doc::Node, std::string>> one_sided_stroke_outline(const doc::Node& layer) {
  if (!qualifies(layer)) return std::nullopt;
  const std::optional<geom::BezierPath> path = doc::node_path(layer);
  if (!path) return std::nullopt;
  const doc::VectorNetwork* network = nullptr;
  bool closed = true;
  if (layer.is(NodeType::Line)) closed = false;
  if (const auto* vector = layer.as<doc::kinds::Vector>()) {
    network = &vector->network;
    // A vector counts as closed as soon as its network has a region; without one its stroke is
    // outlined as an open path.
    closed = !vector->network.regions.empty();
  }
  const auto outline = pathops::try_stroke_outline(*path, layer.stroke.get(), closed, network);
  if (!outline || outline->empty() || outline->size() > kFigMaxOutlineElements) return std::nullopt;
  std::optional<std::string> text = kept_stroke_json(layer);
  if (!text) return std::nullopt;

  doc::Node copy = layer;
  doc::VectorNetwork filled = doc::VectorNetwork::from_path(*outline);
  for (doc::Region& region : filled.regions) region.winding = doc::Winding::NonZero;
  copy.kind = doc::NodeKind{doc::kinds::Vector{std::move(filled)}};
  copy.fills = layer.strokes.get();
  copy.strokes = std::vector<doc::Paint>{};
  copy.stroke = doc::StrokeProps{};
  // The copy's fills are the layer's strokes, so what links the stroke
  // paints (their style and their colour variables) links the copy's
  // fills; what linked the layer's own fills or the rest of its stroke
  // goes, the stroke being kept in the plugin data.
  doc::NodeRare& rare = copy.rare_mut();
  rare.styles.fill = rare.styles.stroke;
  rare.styles.stroke.reset();
  std::map<std::string, std::string, std::less<>> bound;
  for (const auto& [key, variable] : rare.bound) {
    const std::string_view k = key;
    // For example, strokes/0/color becomes fills/0/color, substr(8) dropping the eight characters
    // of the prefix. Keys such as fill, fills/0/color and strokeWeight are left out, while a plain
    // fills key passes through.
    if (k == "stroke") bound.insert_or_assign("fill", variable);
    else if (k.starts_with("strokes/")) bound.insert_or_assign("fills/" + std::string(k.substr(8)), variable);
    else if (k != "fill" && !k.starts_with("fills/") && !k.starts_with("stroke")) bound.insert_or_assign(key, variable);
  }
  // Replaced after the loop, which reads its keys from the old map.
  rare.bound = std::move(bound);
  return std::pair{std::move(copy), std::move(*text)};
}

}  // namespace sketvane::format
