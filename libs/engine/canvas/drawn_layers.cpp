/*
 * Builds the starting records of new layers, picks a text fill from the page's luminance, and
 * moves enclosed siblings into a freshly drawn frame or section. adopt_enclosed_layers expects the
 * new layer to be in the tree already; it tests each sibling with inside_new_frame and only then
 * starts moving them.
 */
#include "engine/canvas/drawn_layers.hpp"

#include <cmath>

#include "doc/tree/errors.hpp"
#include "doc/tree/geometry.hpp"
#include "doc/tree/tree.hpp"

namespace sketvane::engine {

namespace {

// The sRGB transfer curve, undone per channel, because the luminance weights below apply to linear
// light only.
double linear_light(float c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }

bool half_open(double lo, double v, double hi) { return lo <= v && v < hi; }

}  // namespace

doc::Node new_named_node(NodeId id, doc::NodeKind kind, std::string_view name, double width, double height) {
  return doc::Node::make(id, std::move(kind), name, width, height);
}

doc::Node new_section_node(NodeId id, std::string_view name, double width, double height) {
  doc::Node n = new_named_node(id, doc::NodeKind::of_type(doc::NodeType::Section), name, width, height);
  n.fills = {doc::solid_paint(doc::Color{230.0f / 255.0f, 230.0f / 255.0f, 230.0f / 255.0f, 1.0f})};
  n.cold_mut().corners.radii = {2, 2, 2, 2};
  n.clip = false;
  return n;
}

std::optional<std::vector<doc::Paint>> page_text_fill(const doc::Document& d, NodeId page) {
  const doc::Node* n = d.node(page);
  const auto* p = n ? n->as<doc::NodeKind::Page>() : nullptr;
  if (!p) return std::nullopt;
  const double l = 0.2126 * linear_light(p->background.r) + 0.7152 * linear_light(p->background.g) +
                   0.0722 * linear_light(p->background.b);
  // The two sides are the contrast ratios of white and of black. White wins below a luminance of
  // about 0.179; a tie or a NaN channel fails the comparison and yields none.
  if (!(1.05 / (l + 0.05) > (l + 0.05) / 0.05)) return std::nullopt;
  return std::vector<doc::Paint>{doc::solid_paint(doc::Color{1, 1, 1, 1})};
}

bool inside_new_frame(NodeId sibling, NodeId layer, bool section, const geom::Bounds& bounds,
                      const doc::Document& d) {
  if (sibling == layer) return false;
  const doc::Node* c = d.node(sibling);
  if (!c || !c->visible || c->locked) return false;
  if (c->is(doc::NodeType::Section) && !section) return false;
  const std::optional<geom::Bounds> b = doc::world_bounds(d, sibling);
  // The far corner must be strictly inside too: a sibling ending at 100 in a frame ending at 100
  // fails 100 < 100.
  return b && half_open(bounds.x0, b->x0, bounds.x1) && half_open(bounds.y0, b->y0, bounds.y1) &&
         half_open(bounds.x0, b->x1, bounds.x1) && half_open(bounds.y0, b->y1, bounds.y1);
}

std::expected<void, CommandError> adopt_enclosed_layers(doc::Document& d, NodeId id) {
  const doc::Node* n = d.node(id);
  // A missing or parentless layer counts as success with nothing to do, not as an error.
  if (!n || !n->parent) return {};
  const std::optional<geom::Bounds> outer = doc::world_bounds(d, id);
  if (!outer) return {};
  const doc::Node* parent = d.node(*n->parent);
  if (!parent || parent->layout) return {};
  const bool section = n->is(doc::NodeType::Section);
  // The ids are gathered first because each move takes a child out of the list that this loop
  // walks.
  std::vector<NodeId> taken;
  for (NodeId child : parent->children) {
    if (inside_new_frame(child, id, section, *outer, d)) taken.push_back(child);
  }
  for (NodeId child : taken) {
    if (auto moved = doc::move_node(d, child, id); !moved) return std::unexpected(doc::command_error_from(moved.error()));
  }
  return {};
}

}  // namespace sketvane::engine
