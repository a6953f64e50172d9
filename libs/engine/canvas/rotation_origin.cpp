/*
 * Keeps a turning point for the current selection as a record in the tab, stored in the first
 * selected layer's coordinates and mapped back to the page on each read. Writers go through
 * selection_rotation_origin, which makes or rebinds the record before set_rotation_origin_point
 * fills it. Readers take a const tab and treat a record made for other ids as absent.
 */
#include "engine/canvas/rotation_origin.hpp"

#include <cmath>

#include "doc/tree/geometry.hpp"
#include "engine/canvas/transform_box.hpp"
#include "geom/transform.hpp"

namespace sketvane::engine {
namespace {

// Ids are compared in order, so {a, b} and {b, a} differ. A record without ids belongs to nothing,
// which keeps ids.front() valid for the readers.
bool belongs(const RotationOrigin& record, const std::vector<NodeId>& selection) {
  return !record.ids.empty() && record.ids == selection;
}

bool finite(geom::Point p) { return std::isfinite(p.x) && std::isfinite(p.y); }

}  // namespace

std::expected<RotationOrigin*, CommandError> selection_rotation_origin(OpenDoc& tab, std::string_view command) {
  if (tab.selection.empty())
    return std::unexpected(CommandError::not_available(std::string(command), "nothing is selected"));
  ++tab.change_counter;
  auto& record = tab.edit.rotation_origin;
  // A stale record is replaced whole, so its point and its shown flag do not pass to the new
  // selection.
  if (!record || !belongs(*record, tab.selection)) record = RotationOrigin{.ids = tab.selection};
  return &*record;
}

void set_rotation_origin_point(RotationOrigin& record, const doc::Document& document,
                               std::optional<geom::Point> page_point) {
  // Set first, so that each early return below leaves the centre.
  record.kind = RotationOriginKind::Centre;
  if (!page_point || record.ids.empty() || document.node(record.ids.front()) == nullptr) return;
  const geom::Transform world = doc::world_transform(document, record.ids.front());
  const double det = world.a * world.d - world.b * world.c;
  // Negated so that a NaN determinant returns too. Scales of 1e-7 on both axes give 1e-14 and keep
  // the centre.
  if (!(std::fabs(det) > 1e-12)) return;
  const geom::Point local = geom::affine_inverse(world).apply(*page_point);
  if (!finite(local)) return;
  record.kind = RotationOriginKind::Custom;
  record.x = local.x;
  record.y = local.y;
}

std::expected<void, CommandError> place_rotation_origin(OpenDoc& tab, std::optional<geom::Point> page_point) {
  auto record = selection_rotation_origin(tab, "transform.setRotationOrigin");
  if (!record) return std::unexpected(record.error());
  set_rotation_origin_point(**record, *tab.document, page_point);
  return {};
}

std::optional<geom::Point> rotation_origin(const OpenDoc& tab) {
  const auto& record = tab.edit.rotation_origin;
  if (!record || record->kind != RotationOriginKind::Custom || !belongs(*record, tab.selection))
    return std::nullopt;
  const doc::Document& document = *tab.document;
  const geom::Point p = doc::world_transform(document, record->ids.front()).apply({record->x, record->y});
  // The layer's transform may have changed since the point was stored, so the result is checked on
  // each read.
  if (!finite(p)) return std::nullopt;
  return p;
}

std::optional<geom::Point> rotation_origin_point(const OpenDoc& tab) {
  if (auto custom = rotation_origin(tab)) return custom;
  if (tab.selection.empty()) return std::nullopt;
  // The centre of the selection's turned box, the last of its nine points.
  const auto points = selection_box_points(*tab.document, tab.selection);
  if (!points || !finite((*points)[8])) return std::nullopt;
  return (*points)[8];
}

std::optional<geom::Point> rotation_origin_marker(const OpenDoc& tab) {
  const auto& record = tab.edit.rotation_origin;
  if (!record || !belongs(*record, tab.selection) || !record->shown) return std::nullopt;
  if (tab.edit.text_edit || tab.edit.vector_edit) return std::nullopt;
  return rotation_origin_point(tab);
}

}  // namespace sketvane::engine
