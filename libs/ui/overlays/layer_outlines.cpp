#include "ui/overlays/layer_outlines.hpp"

#include <algorithm>
#include <cmath>

#include "doc/tree/geometry.hpp"
#include "geom/flatten.hpp"
#include "pathops/fill_path.hpp"

namespace sketvane::ui {

namespace {

constexpr unsigned kSectionDepth = 31;

bool traced_by_shape(doc::NodeType t) {
  using T = doc::NodeType;
  return t == T::Ellipse || t == T::Polygon || t == T::Star || t == T::Vector || t == T::BooleanOp;
}

}  // namespace

void paint_layer_outline(const CanvasContext& ctx, ShapeList& out, const doc::Document& document, NodeId node,
                         Stroke stroke) {
  const doc::Node* n = document.node(node);
  if (!n) return;
  const geom::Transform to_page = doc::world_transform(document, node);
  if (traced_by_shape(n->type())) {
    if (auto fill = pathops::node_fill_path(document, *n); fill && !fill->path.empty()) {
      const double tolerance = 0.5 / std::max(ctx.zoom(), 1e-6);
      std::vector<Vec2> line;
      auto keep = [&] {
        if (line.size() >= 2) out.add(PathShape{std::move(line), false, 0, stroke});
        line.clear();
      };
      geom::Point first{};
      geom::flatten(fill->path, tolerance, [&](const geom::PathEl& el) {
        if (const auto* m = std::get_if<geom::MoveTo>(&el)) {
          keep();
          first = m->p;
          line.push_back(ctx.to_screen(to_page.apply(m->p)));
        } else if (const auto* l = std::get_if<geom::LineTo>(&el)) {
          line.push_back(ctx.to_screen(to_page.apply(l->p)));
        } else {
          // A close goes back to the subpath's first point.
          line.push_back(ctx.to_screen(to_page.apply(first)));
        }
        return true;
      });
      keep();
      return;
    }
  }
  add_closed_quad(out, quad_to_screen(ctx, layer_page_corners(document, node)), stroke);
}

void visible_top_layers(const doc::Document& document, NodeId node, unsigned depth, std::vector<NodeId>& out) {
  const doc::Node* n = document.node(node);
  if (!n) return;
  for (NodeId child : n->children) {
    const doc::Node* c = document.node(child);
    if (!c || !c->visible) continue;
    out.push_back(child);
    if (depth <= kSectionDepth) {
      if (const auto* section = c->as<doc::kinds::Section>(); section && !section->contents_hidden) {
        visible_top_layers(document, child, depth + 1, out);
      }
    }
  }
}

}  // namespace sketvane::ui
