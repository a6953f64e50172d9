#include "render/raster_path.hpp"

#include <cmath>
#include <variant>

namespace sketvane::render {

std::optional<RasterPath> to_raster_path(const geom::BezierPath& path) {
  RasterPath out;
  out.verbs.reserve(path.size());
  bool segment = false;
  bool have_point = false;
  auto add = [&](geom::Point p) {
    const float x = static_cast<float>(p.x);
    const float y = static_cast<float>(p.y);
    out.points.push_back(x);
    out.points.push_back(y);
    if (!have_point) out.bounds = {x, y, x, y};
    out.bounds = {std::fmin(out.bounds.x0, x), std::fmin(out.bounds.y0, y), std::fmax(out.bounds.x1, x),
                  std::fmax(out.bounds.y1, y)};
    have_point = true;
    return std::isfinite(x) && std::isfinite(y);
  };
  bool finite = true;
  for (const geom::PathEl& el : path.elements) {
    if (const auto* m = std::get_if<geom::MoveTo>(&el)) {
      out.verbs.push_back(RasterVerb::Move);
      finite &= add(m->p);
    } else if (const auto* l = std::get_if<geom::LineTo>(&el)) {
      out.verbs.push_back(RasterVerb::Line);
      finite &= add(l->p);
      segment = true;
    } else if (const auto* q = std::get_if<geom::QuadTo>(&el)) {
      out.verbs.push_back(RasterVerb::Quad);
      finite &= add(q->c);
      finite &= add(q->p);
      segment = true;
    } else if (const auto* c = std::get_if<geom::CurveTo>(&el)) {
      out.verbs.push_back(RasterVerb::Cubic);
      finite &= add(c->c1);
      finite &= add(c->c2);
      finite &= add(c->p);
      segment = true;
    } else if (out.verbs.empty() || out.verbs.back() != RasterVerb::Close) {
      out.verbs.push_back(RasterVerb::Close);
    }
  }
  if (!segment || !finite) return std::nullopt;
  return out;
}

}  // namespace sketvane::render
