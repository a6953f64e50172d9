// The entry of the SVG export: the depth check, the export rectangle, the
// writer state and the document frame around what the layers write.
#include "svg/export/svg_export.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "base/overloaded.hpp"
#include "doc/tree/export_depth.hpp"
#include "doc/tree/geometry.hpp"
#include "svg/export/svg_writer_p.hpp"

namespace sketvane::svg {

std::string SvgExportError::fmt() const {
  return std::visit(base::Overloaded{
                        [](const svg_export_error::NothingToExport&) { return std::string("nothing to export"); },
                        [](const svg_export_error::TooDeep& e) {
                          return fmt::format(
                              "cannot export layer {}: layer {} exceeds the maximum export depth of {}; select an "
                              "inner layer or reduce nesting",
                              e.root, e.layer, kMaxSvgExportDepth);
                        },
                    },
                    value);
}

namespace {

using export_detail::SvgWriter;

bool finite_box(const geom::Bounds& b) {
  return std::isfinite(b.x0) && std::isfinite(b.y0) && std::isfinite(b.x1) && std::isfinite(b.y1);
}

// Composes the ancestors' transforms above `id`, stopping at a page.
geom::Transform parent_world_transform(const doc::Document& document, const doc::Node& node) {
  geom::Transform t;
  std::optional<doc::NodeId> at = node.parent;
  for (int level = 0; at && level < 10'001; ++level) {
    const doc::Node* p = document.node(*at);
    if (!p || p->is(doc::NodeType::Page)) break;
    t = geom::affine_mul(p->transform, t);
    at = p->parent;
  }
  return t;
}

}  // namespace

std::expected<std::string, SvgExportError> export_svg(const doc::Document& document, std::span<const doc::NodeId> ids,
                                                      const SvgExportOptions& options) {
  if (auto deep = doc::first_too_deep_layer(document, ids))
    return std::unexpected(SvgExportError{svg_export_error::TooDeep{deep->root, deep->layer}});
  std::optional<geom::Bounds> rect;
  if (options.region && finite_box(*options.region)) {
    rect = options.region;
  } else {
    for (doc::NodeId id : ids) {
      const auto b = doc::render_bounds(document, id);
      if (!b) continue;
      rect = rect ? rect->united(*b) : *b;
    }
  }
  if (!rect) return std::unexpected(SvgExportError{svg_export_error::NothingToExport{}});

  SvgWriter writer{document, {ids.begin(), ids.end()}, options};
  writer.base_transform = geom::Transform{1, 0, 0, 1, -rect->x0, -rect->y0};
  for (doc::NodeId id : ids) {
    const doc::Node* node = document.node(id);
    if (!node) continue;
    const geom::Transform parent = geom::affine_mul(writer.base_transform, parent_world_transform(document, *node));
    export_detail::write_svg_node(writer, id, parent, 0);
  }

  const std::string w = export_detail::svg_number(std::max(rect->x1 - rect->x0, 0.0));
  const std::string h = export_detail::svg_number(std::max(rect->y1 - rect->y0, 0.0));
  std::string out = "<svg width=\"" + w + "\" height=\"" + h + "\" viewBox=\"0 0 " + w + " " + h +
                    "\" fill=\"none\" xmlns=\"http://www.w3.org/2000/svg\">";
  out += writer.body;
  if (!writer.defs.empty()) out += "<defs>" + writer.defs + "</defs>";
  out += "</svg>\n";
  return out;
}

namespace export_detail {

geom::Transform layer_world_transform(const doc::Document& document, doc::NodeId id) {
  const doc::Node* node = document.node(id);
  if (!node || node->is(doc::NodeType::Page)) return {};
  return geom::affine_mul(parent_world_transform(document, *node), node->transform);
}

}  // namespace export_detail

}  // namespace sketvane::svg
