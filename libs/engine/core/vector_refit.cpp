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
  if (!box || !std::isfinite(box->x0) || !std::isfinite(box->y0) || !std::isfinite(box->x1) ||
      !std::isfinite(box->y1))
    return {};
  const double dx = box->x0;
  const double dy = box->y0;
  if (std::abs(dx) > 1e-9 || std::abs(dy) > 1e-9) {
    auto* editable = n->as<doc::NodeKind::Vector>();
    for (doc::Vertex& v : editable->network.vertices) {
      v.x -= dx;
      v.y -= dy;
    }
    geom::Transform& t = n->transform;
    t = geom::affine_mul(t, geom::Transform{.e = dx, .f = dy});
  }
  n->width = box->width();
  n->height = box->height();
  return {};
}

}  // namespace sketvane::engine
