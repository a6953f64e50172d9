#include "render/raster_path.hpp"

#include <cmath>
#include <limits>
#include <variant>

namespace sketvane::render {

std::optional<RasterPath> to_raster_path(const geom::BezierPath& path) {
  RasterPath out;
  out.verbs.reserve(path.size());
  // Most elements are lines, of one point each.
  out.points.reserve(path.size() * 2);
  // The bounds as plain comparisons: a point that is not finite refuses
  // the whole path, so no bound is ever taken from one.
  constexpr float kFar = std::numeric_limits<float>::infinity();
  float x0 = kFar;
  float y0 = kFar;
  float x1 = -kFar;
  float y1 = -kFar;
  bool finite = true;
  bool segment = false;
  auto add = [&](geom::Point p) {
    const float x = static_cast<float>(p.x);
    const float y = static_cast<float>(p.y);
    out.points.push_back(x);
    out.points.push_back(y);
    x0 = x < x0 ? x : x0;
    y0 = y < y0 ? y : y0;
    x1 = x > x1 ? x : x1;
    y1 = y > y1 ? y : y1;
    finite &= std::isfinite(x) && std::isfinite(y);
  };
  for (const geom::PathEl& el : path.elements) {
    if (const auto* m = std::get_if<geom::MoveTo>(&el)) {
      out.verbs.push_back(RasterVerb::Move);
      add(m->p);
    } else if (const auto* l = std::get_if<geom::LineTo>(&el)) {
      out.verbs.push_back(RasterVerb::Line);
      add(l->p);
      segment = true;
    } else if (const auto* q = std::get_if<geom::QuadTo>(&el)) {
      out.verbs.push_back(RasterVerb::Quad);
      add(q->c);
      add(q->p);
      segment = true;
    } else if (const auto* c = std::get_if<geom::CurveTo>(&el)) {
      out.verbs.push_back(RasterVerb::Cubic);
      add(c->c1);
      add(c->c2);
      add(c->p);
      segment = true;
    } else if (out.verbs.empty() || out.verbs.back() != RasterVerb::Close) {
      out.verbs.push_back(RasterVerb::Close);
    }
  }
  if (!segment || !finite) return std::nullopt;
  out.bounds = {x0, y0, x1, y1};
  return out;
}

}  // namespace sketvane::render
