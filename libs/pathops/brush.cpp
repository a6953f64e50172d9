/*
 * Turns a path and a brush into one fillable outline. brush_stroke picks the preset, builds its
 * tip in unit coordinates and flattens the path into polylines; then stamp repeats the tip at
 * intervals, or bend stretches it once over each subpath. Both place tip points from the point and
 * normal at a fraction of a polyline, scaled by BrushWidthAt. An empty path means there is nothing
 * to draw, while nullopt means that the brush cannot be used, so the two must be kept apart.
 */
#include "pathops/brush.hpp"

#include <algorithm>
#include <cmath>
#include <variant>

#include "geom/flatten.hpp"
#include "geom/shapes.hpp"
#include "geom/transform.hpp"
#include "pathops/variable_stroke.hpp"

namespace sketvane::pathops {
namespace {

using geom::BezierPath;
using geom::Polyline;

// A power of two, so j / 64 is exact and the last step is exactly 1.
constexpr int kTipSteps = 64;

// Two edges sampled at t = j/64: the first from t = 0 up, the second back
// down to 0, as one closed subpath.
template <class Lo, class Hi>
void append_band(BezierPath& out, geom::Point start, Lo lo, Hi hi) {
  out.move_to(start);
  // Starts at 1 because `start` stands for the point at t = 0; the caller must pass lo's value
  // there.
  for (int j = 1; j <= kTipSteps; ++j) {
    const double t = static_cast<double>(j) / kTipSteps;
    out.line_to({t, lo(t)});
  }
  for (int j = kTipSteps; j >= 0; --j) {
    const double t = static_cast<double>(j) / kTipSteps;
    out.line_to({t, hi(t)});
  }
  out.close_path();
}

// A brush's width at a fraction of its subpath.
struct BrushWidthAt {
  double weight;
  std::optional<doc::WidthProfile> profile;
  double operator()(double f) const {
    if (!profile) return weight;
    const auto [left, right] = profile->width_at(f);
    // Only the mean of the two sides counts: 1 and 3 at weight 10 give 20, centred on the path.
    return weight * (left + right) / 2;
  }
};

// The SplitMix64 finalizer. Each step can be undone, so different inputs give different outputs; 0
// stays 0.
std::uint64_t splitmix_mix(std::uint64_t z) {
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

// Keeps the top 53 bits, as many as a double holds exactly, giving 0 up to but not including 1,
// then maps that to -1..1. An input of 0 gives -1.
double unit_signed(std::uint64_t z) {
  return 2.0 * (static_cast<double>(splitmix_mix(z) >> 11) * 0x1.0p-53) - 1.0;
}

std::optional<BezierPath> stamp(const std::vector<Polyline>& polylines, const BezierPath& tip, double weight,
                                const doc::Brush& brush, const BrushWidthAt& brush_width_at) {
  double total = 0;
  for (const Polyline& pl : polylines) total += pl.total_length();
  double step = weight * brush.spacing;
  const double spread = total / kMaxBrushStamps;
  // Widens the step on long paths to hold the count near kMaxBrushStamps: a length of 1,000,000 at
  // weight 1 and spacing 1 gets a step of 200, not 1.
  if (!std::isnan(spread)) step = std::max(step, spread);
  step = std::max(step, 0.001);
  if (!std::isfinite(step)) return BezierPath{};

  BezierPath out;
  std::uint64_t counter = 0;
  for (const Polyline& pl : polylines) {
    const double len = pl.total_length();
    // The counter also advances past a position that is skipped, and is not reset for the next
    // subpath, so each position has its own random numbers.
    for (double j = 0;; ++j, ++counter) {
      // Stamps sit half a step in from the start: length 100 and step 6 give 3, 9, ... 99. A
      // subpath no longer than half a step gets none.
      const double pos = step / 2 + j * step;
      if (!(pos < len)) break;
      const double f = pos / len;
      const auto at = geom::point_at_fraction(pl, f);
      if (!at) continue;
      const double w = brush_width_at(f);
      // The normal turned back a quarter turn: a normal of (0, 1) gives angle 0, so the tip's +x
      // faces along the path.
      const double theta0 = std::atan2(-at->normal.x, at->normal.y);
      const StampNumbers r = stamp_numbers(counter, brush.seed);
      const double theta = theta0 + r.rotation * brush.rotation_jitter * M_PI;
      const geom::Point c = at->point + at->normal * (r.scatter * brush.scatter * weight);
      // The floor of 0.05 keeps a stamp from vanishing or flipping: size -1 with full jitter would
      // otherwise scale it to 0.
      const double s = std::max(1 + r.size * brush.size_jitter, 0.05) * w;
      const geom::Transform t{s * std::cos(theta), s * std::sin(theta), -s * std::sin(theta),
                              s * std::cos(theta), c.x,                c.y};
      if (out.size() + tip.size() > kMaxBrushElements) return std::nullopt;
      for (const geom::PathEl& el : geom::map_points(tip, [&](geom::Point p) { return t.apply(p); }).elements) {
        out.elements.push_back(el);
      }
    }
  }
  return out;
}

std::optional<BezierPath> bend(const std::vector<Polyline>& polylines, const BezierPath& tip,
                               const BrushWidthAt& brush_width_at) {
  // Curves become chords within the tip tolerance; the tip's lines stay.
  const BezierPath flat = geom::flattened(tip, kBrushTipTolerance);
  const std::size_t count = std::max<std::size_t>(polylines.size(), 1);
  // Pieces per unit of tip x, fewer as subpaths multiply: 512 for up to 128 subpaths, about 65 for
  // 1,000, and 8 from 8,192 on.
  const double m = polylines.size() > 65536 ? 8.0 : std::clamp(65536.0 / static_cast<double>(count), 8.0, 512.0);

  BezierPath out;
  for (const Polyline& pl : polylines) {
    // Tip x becomes the fraction along the subpath and tip y the offset along the normal: y = -0.5
    // at width 10 lands 5 units against it.
    auto place = [&](double x, double y) -> std::optional<geom::Point> {
      const auto at = geom::point_at_fraction(pl, x);
      if (!at) return std::nullopt;
      return at->point + at->normal * (y * brush_width_at(x));
    };
    // The last tip point, carried from one element to the next.
    geom::Point last{0, 0};
    auto map_tip_element = [&](const geom::PathEl& el) {
      if (const auto* mv = std::get_if<geom::MoveTo>(&el)) {
        last = mv->p;
        if (auto p = place(mv->p.x, mv->p.y)) out.move_to(*p);
      } else if (const auto* ln = std::get_if<geom::LineTo>(&el)) {
        const geom::Point to = ln->p;
        // A straight tip line must follow the path's curves, so it is cut by its extent in x: 1/64
        // at m = 512 gives 8 pieces, a vertical line just one.
        const double pieces = std::clamp(std::ceil(m * std::fabs(to.x - last.x)), 1.0, m);
        const int k = static_cast<int>(pieces);
        for (int i = 1; i <= k; ++i) {
          const double f = static_cast<double>(i) / k;
          if (auto p = place(last.x + (to.x - last.x) * f, last.y + (to.y - last.y) * f)) out.line_to(*p);
        }
        last = to;
      } else if (std::holds_alternative<geom::ClosePath>(el)) {
        out.close_path();
      }
    };
    for (const geom::PathEl& el : flat.elements) {
      if (out.size() > kMaxBrushElements) return std::nullopt;
      map_tip_element(el);
    }
  }
  return out;
}

}  // namespace

std::optional<BrushPreset> brush_preset_by_name(std::string_view name) {
  for (const BrushPreset& p : kBrushPresets) {
    if (p.id == name) return p;
  }
  return std::nullopt;
}

BezierPath brush_tip(std::string_view id) {
  BezierPath p;
  if (id == "taper") {
    p.move_to({0, 0});
    // Handles at 0.5 bring the curve only to 0.375 at its middle, so the lens is 0.75 stroke
    // widths wide.
    p.curve_to({0.3, -0.5}, {0.7, -0.5}, {1, 0});
    p.curve_to({0.7, 0.5}, {0.3, 0.5}, {0, 0});
    p.close_path();
  } else if (id == "ink") {
    // Rises from 0 over the first 4% and falls back to 0 over the last 30%, so both edges meet at
    // the ends.
    auto env = [](double t) { return std::min(t / 0.04, 1.0) * std::min((1 - t) / 0.3, 1.0); };
    append_band(
        p, {0, 0}, [&](double t) { return env(t) * (-0.5 + 0.04 * std::sin(9 * M_PI * t)); },
        [&](double t) { return env(t) * (0.45 + 0.04 * std::sin(13 * M_PI * t + 1)); });
  } else if (id == "ribbon") {
    // The edges swap sides at t = 1/6, 1/2 and 5/6, which makes the ribbon twist.
    append_band(
        p, {0, -0.5}, [](double t) { return -0.5 * std::cos(3 * M_PI * t); },
        [](double t) { return 0.5 * std::cos(3 * M_PI * t); });
  } else if (id == "bristle") {
    // Four separate bands centred at -0.375, -0.125, 0.125 and 0.375, with staggered ends: the
    // first runs from 0 to 0.88, the last from 0.09 to 1.
    for (int k = 0; k < 4; ++k) {
      const double c = 0.25 * k - 0.375;
      const double s = 0.03 * k;
      const double e = 1 - 0.04 * (3 - k);
      auto g = [&](double x) {
        // Outside s..e the clamp makes this 0, so the band collapses onto its centre line there.
        return std::sqrt(std::max(0.0, std::sin(M_PI * std::clamp((x - s) / (e - s), 0.0, 1.0))));
      };
      append_band(
          p, {0, c}, [&](double t) { return c - 0.09 * g(t); }, [&](double t) { return c + 0.09 * g(t); });
    }
  } else if (id == "dots") {
    append_circle(p, {0, 0}, 0.5);
  } else if (id == "stars") {
    std::vector<geom::Point> pts = geom::star_points(1, 1, 5, 0.4);
    for (geom::Point& q : pts) q = q - geom::Point{0.5, 0.5};
    geom::polygon_from_points(p, pts);
  } else if (id == "confetti") {
    const geom::Point sq[] = {{-0.3, -0.3}, {0.3, -0.3}, {0.3, 0.3}, {-0.3, 0.3}};
    geom::polygon_from_points(p, sq);
  } else if (id == "leaves") {
    p.move_to({-0.5, 0});
    p.curve_to({-0.2, -0.3}, {0.2, -0.3}, {0.5, 0});
    p.curve_to({0.2, 0.3}, {-0.2, 0.3}, {-0.5, 0});
    p.close_path();
  }
  return p;
}

// One key per counter and seed, mixed three ways so that the numbers differ from each other.
// Changing a constant changes the look of existing scattered strokes.
StampNumbers stamp_numbers(std::uint64_t i, std::uint32_t seed) {
  const std::uint64_t k = (i * 0x9e3779b97f4a7c15ULL) ^ static_cast<std::uint64_t>(seed);
  return {unit_signed(k ^ 0xd1b54a32d192ed03ULL), unit_signed(k ^ 0xa36a9465a325da06ULL), unit_signed(k)};
}

std::optional<BezierPath> brush_stroke(const BezierPath& path, double weight, const doc::StrokeProps& stroke,
                                       const doc::Brush& raw) {
  const auto preset = brush_preset_by_name(raw.preset);
  if (!preset) return std::nullopt;
  const BezierPath tip = brush_tip(preset->id);
  // Comes before the weight check, so a path that cannot be flattened gives nullopt whatever the
  // weight is.
  auto polylines = geom::flatten_path(path);
  if (!polylines) return std::nullopt;
  // Written as a negation so that NaN is caught along with zero and negative weights.
  if (!(weight > 0) || !std::isfinite(weight)) return BezierPath{};

  const doc::Brush brush = raw.sanitized();
  BrushWidthAt brush_width_at{weight, std::nullopt};
  if (stroke.width_profile && !stroke.width_profile->points.empty()) {
    brush_width_at.profile = doc::WidthProfile{doc::WidthProfile::normalized_points(stroke.width_profile->points)};
  }
  if (preset->scattered) return stamp(*polylines, tip, weight, brush, brush_width_at);
  return bend(*polylines, tip, brush_width_at);
}

}  // namespace sketvane::pathops
