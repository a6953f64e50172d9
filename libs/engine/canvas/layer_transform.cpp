// The one way layers are moved, scaled and turned, shared by the transform
// commands and the canvas tools' drags.

#include "engine/canvas/layer_transform.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <type_traits>
#include <variant>

#include "doc/tree/geometry.hpp"
#include "doc/tree/tree.hpp"
#include "geom/transform.hpp"

namespace sketvane::engine {

namespace {

// The page transform of the layer's parent, which every page-space edit of
// the layer goes through backwards. An ancestor chain that can't be undone
// (|det| at most 1e-12) would give the layer a non-finite transform, so such
// a layer is refused rather than placed or silently left where it was.
std::expected<geom::Transform, CommandError> parent_page_transform(const doc::Document& document,
                                                                   const doc::Node& n) {
  const geom::Transform m = n.parent ? doc::world_transform(document, *n.parent) : geom::Transform{};
  if (!(std::abs(m.a * m.d - m.b * m.c) > 1e-12))
    return std::unexpected(CommandError::failed("the layer's parent can't be moved through"));
  return m;
}

}  // namespace

// Moves one layer by (dx, dy) on its page, whatever the transforms of its
// ancestors: only the translation changes.
std::expected<void, CommandError> move_by_page_offset(doc::Document& document, NodeId id, double dx, double dy) {
  const doc::Node* n = document.node(id);
  if (!n) return std::unexpected(CommandError::no_such_node(id));
  auto m = parent_page_transform(document, *n);
  if (!m) return std::unexpected(m.error());
  const geom::Transform shift{1, 0, 0, 1, dx, dy};
  const geom::Transform t =
      geom::affine_mul(geom::affine_inverse(*m), geom::affine_mul(shift, geom::affine_mul(*m, n->transform)));
  if (!t.is_finite()) return std::unexpected(CommandError::failed("the move would take the layer out of range"));
  document.get_node_mut(id)->transform = t;
  return {};
}

std::expected<void, CommandError> set_page_transform(doc::Document& document, NodeId id, const geom::Transform& t) {
  const doc::Node* n = document.node(id);
  if (!n) return std::unexpected(CommandError::no_such_node(id));
  auto m = parent_page_transform(document, *n);
  if (!m) return std::unexpected(m.error());
  const geom::Transform local = geom::affine_mul(geom::affine_inverse(*m), t);
  if (!local.is_finite()) return std::unexpected(CommandError::failed("the move would take the layer out of range"));
  document.get_node_mut(id)->transform = local;
  return {};
}

std::expected<void, CommandError> rotate_layer_about(doc::Document& document, NodeId id, double px, double py,
                                                     double degrees) {
  if (!document.node(id)) return std::unexpected(CommandError::no_such_node(id));
  return set_page_transform(document, id, geom::rotate_about(doc::world_transform(document, id), px, py, degrees));
}

namespace {

// Multiplies lengths by the factor and notes when a product leaves the
// finite numbers, so that such a scale is refused instead of stored.
struct Scaler {
  double factor = 1;
  bool overflow = false;

  void operator()(double& v) {
    const double scaled = v * factor;
    if (std::isfinite(v) && !std::isfinite(scaled)) overflow = true;
    v = scaled;
  }
  void operator()(std::optional<double>& v) {
    if (v) (*this)(*v);
  }
  void operator()(geom::Point& p) {
    (*this)(p.x);
    (*this)(p.y);
  }
  // Only lengths given in pixels scale; percentages follow the font size.
  void operator()(doc::LineHeight& h) {
    if (auto* px = std::get_if<doc::LineHeight::Pixels>(&h.value)) (*this)(px->value);
  }
  void operator()(doc::TextStyle& style) {
    (*this)(style.font_size);
    (*this)(style.line_height);
    if (auto* px = std::get_if<doc::LetterSpacing::Pixels>(&style.letter_spacing.value)) (*this)(px->value);
    if (style.decoration_look) {
      (*this)(style.decoration_look->thickness);
      (*this)(style.decoration_look->offset);
    }
  }
  void operator()(doc::Effect& effect) {
    std::visit(
        [this](auto& e) {
          using E = std::decay_t<decltype(e)>;
          if constexpr (std::is_base_of_v<doc::Shadow, E>) {
            (*this)(e.offset);
            (*this)(e.radius);
            (*this)(e.spread);
          } else if constexpr (std::is_base_of_v<doc::Blur, E>) {
            (*this)(e.radius);
            (*this)(e.start_radius);
          } else if constexpr (std::is_same_v<doc::Noise, E>) {
            (*this)(e.size);
            (*this)(e.size_y);
          } else if constexpr (std::is_same_v<doc::Texture, E>) {
            (*this)(e.size);
            (*this)(e.size_y);
            (*this)(e.radius);
          } else if constexpr (std::is_same_v<doc::Glass, E>) {
            (*this)(e.depth);
            (*this)(e.frost);
          }
        },
        effect.kind);
  }
};

bool is_tiled_image(const doc::Paint& paint) {
  const auto* image = std::get_if<doc::ImagePaint>(&paint.kind);
  return image && image->scale_mode == doc::ScaleMode::Tile;
}

// Tiled images keep their tiles in step with the layer; other image modes
// follow the box on their own.
void scale_tiles(doc::SharedList<doc::Paint>& paints, Scaler& scale) {
  if (std::none_of(paints.begin(), paints.end(), is_tiled_image)) return;
  for (doc::Paint& p : paints.mut())
    if (is_tiled_image(p)) scale(std::get<doc::ImagePaint>(p.kind).scale);
}

// One layer's own lengths; `root` keeps its position in its parent.
void scale_one(doc::Node& n, bool root, Scaler& scale) {
  scale(n.width);
  scale(n.height);
  if (!root) {
    scale(n.transform.e);
    scale(n.transform.f);
  }
  doc::StrokeProps& stroke = n.stroke.mut();
  scale(stroke.weight);
  if (stroke.sides)
    for (double& w : *stroke.sides) scale(w);
  for (double& dash : stroke.dashes) scale(dash);
  const doc::ChildLayout& cl = *n.child_layout;
  if (cl.min_w || cl.max_w || cl.min_h || cl.max_h) {
    doc::ChildLayout& mut = n.child_layout.mut();
    scale(mut.min_w);
    scale(mut.max_w);
    scale(mut.min_h);
    scale(mut.max_h);
  }
  scale_tiles(n.fills, scale);
  scale_tiles(n.strokes, scale);
  if (!n.cold().effects.empty() || n.cold().corners != doc::Corners{}) {
    doc::NodeCold& cold = n.cold_mut();
    for (double& r : cold.corners.radii) scale(r);
    for (doc::Effect& e : cold.effects) scale(e);
  }
  if (!n.rare().grids.empty() || !n.rare().guides.empty()) {
    doc::NodeRare& rare = n.rare_mut();
    for (doc::LayoutGrid& g : rare.grids) {
      scale(g.size);
      scale(g.gutter);
      scale(g.offset);
    }
    for (doc::Guide& g : rare.guides) scale(g.offset);
  }
  if (n.layout.has_value()) {
    doc::AutoLayout& layout = *n.layout.mut();
    scale(layout.gap);
    scale(layout.cross_gap);
    for (double& p : layout.padding) scale(p);
    for (auto* tracks : {&layout.column_tracks, &layout.row_tracks})
      for (doc::GridTrack& t : *tracks)
        if (t.sizing == doc::Sizing::Fixed) scale(t.value);
  }
  if (n.is(doc::NodeType::Text)) {
    doc::NodeKind::Text& text = *n.as<doc::NodeKind::Text>();
    scale(text.style);
    for (doc::StyleRun& run : text.runs) scale(run.style);
    scale(text.paragraph_spacing);
    scale(text.paragraph_indent);
    scale(text.list_spacing);
    // The path the text follows lives in the box that just grew.
    if (text.path) text.path->scale(scale.factor, scale.factor);
  } else if (n.is(doc::NodeType::Vector)) {
    doc::VectorNetwork& network = n.as<doc::NodeKind::Vector>()->network;
    for (doc::Vertex& v : network.vertices) {
      scale(v.x);
      scale(v.y);
    }
    for (doc::Segment& seg : network.segments) {
      scale(seg.ta);
      scale(seg.tb);
    }
  }
}

}  // namespace

std::expected<void, CommandError> scale_layer(doc::Document& document, NodeId id, double factor) {
  if (!document.node(id)) return std::unexpected(CommandError::no_such_node(id));
  if (!(std::isfinite(factor) && factor > 0)) return {};
  Scaler scale{.factor = factor};
  bool root = true;
  for (NodeId each : doc::subtree_ids(document, id)) {
    doc::Node* n = document.get_node_mut(each);
    if (!n) return std::unexpected(CommandError::no_such_node(each));
    scale_one(*n, root, scale);
    root = false;
  }
  if (scale.overflow) return std::unexpected(CommandError::failed("the scale would take the layer out of range"));
  return {};
}

}  // namespace sketvane::engine
