#include "engine/core/vector_refit.hpp"

#include <cmath>

#include "doc/vector/vector_path.hpp"
#include "geom/segment.hpp"

namespace sketvane::engine {

std::expected<void, CommandError> refit_vector_layer(doc::Document& document, NodeId id) {
  doc::Node* n = document.get_node_mut(id);
  if (!n) return std::unexpected(CommandError::no_such_node(id));
  const auto* vector = std::as_const(*n).as<doc::NodeKind::Vector>();
  if (!vector) return {};
  const std::optional<geom::Bounds> box = geom::path_bounding_box(doc::to_path(vector->network));
  if (!box) return {};
  // The points may all be finite while the offset they carry into the
  // transform is not (two nudges of -1e308), while they span more than the
  // largest number, or while handles absurdly far out give curves whose
  // bounds cannot be measured: such a layer is refused, not stored with a
  // box that no longer fits its path.
  const CommandError out_of_range = CommandError::failed("the points would take the layer out of range");
  if (!geom::is_finite(geom::Point{box->x0, box->y0}) || !geom::is_finite(geom::Point{box->x1, box->y1}))
    return std::unexpected(out_of_range);
  const double dx = box->x0;
  const double dy = box->y0;
  const bool shift = std::abs(dx) > 1e-9 || std::abs(dy) > 1e-9;
  const geom::Transform moved =
      shift ? geom::affine_mul(n->transform, geom::Transform{.e = dx, .f = dy}) : n->transform;
  if (!moved.is_finite() || !std::isfinite(box->width()) || !std::isfinite(box->height()))
    return std::unexpected(out_of_range);
  if (shift) {
    auto* editable = n->as<doc::NodeKind::Vector>();
    for (doc::Vertex& v : editable->network.vertices) {
      v.x -= dx;
      v.y -= dy;
    }
    n->transform = moved;
  }
  n->width = box->width();
  n->height = box->height();
  return {};
}

}  // namespace sketvane::engine
