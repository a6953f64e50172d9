/*
 * Computes the left and right widths of a stroke along its path from a short list of points, and
 * edits that list. Each point stores a total scale and a bias; reading turns these into two side
 * widths and interpolates each side on its own, while split_at and set_width go the other way
 * through share_widths. Lookups use a binary search, so the points must stay in ascending order of
 * t, and each edit keeps a sorted list sorted. An empty list is valid and means full width
 * everywhere.
 */
#include "doc/vector/width_profile.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>

#include "doc/values/char_scan.hpp"

namespace sketvane::doc {

namespace {

// Applied by normalized_points, to the points that pass its finite checks.
constexpr std::size_t kMaxPoints = 64;
// Spans and width totals up to this size count as zero, so that nothing is divided by them.
constexpr double kTiny = 1e-12;

struct PresetInfo {
  std::string_view name;
  std::string_view label;
};

// The order must follow the enumerators of WidthPreset: info_of uses the enumerator as an index,
// and parse_width_preset casts the index back. Names must be lower-case letters and digits only,
// because they are compared unchanged with a stripped key.
constexpr std::array<PresetInfo, 6> preset_info{{
    {"uniform", "Uniform"},
    {"wedge", "Wedge"},
    {"taper", "Taper both ends"},
    {"eye", "Eye"},
    {"rounded", "Rounded"},
    {"pinch", "Pinch"},
}};

const PresetInfo& info_of(WidthPreset preset) {
  // A value outside the enumeration falls back to the uniform entry instead of reading past the
  // array.
  const auto index = static_cast<std::size_t>(preset);
  return preset_info[index < preset_info.size() ? index : 0];
}

// Orders doubles by their total order, so -0 sorts before +0.
bool total_less(double p, double q) {
  const auto key = [](double v) {
    std::int64_t bits = 0;
    std::memcpy(&bits, &v, sizeof v);
    // For a negative number the shifts give a mask of all bits but the sign, and the XOR turns
    // larger magnitudes into smaller keys. -0 becomes -1 and +0 stays 0, hence their order.
    return bits ^ static_cast<std::int64_t>(static_cast<std::uint64_t>(bits >> 63) >> 1);
  };
  return key(p) < key(q);
}

// The index after every point whose t is at most t.
std::size_t insertion_index(const std::vector<WidthPoint>& points, double t) {
  // Needs ascending t. For positions 0, 0.5, 0.5, 1 and t = 0.5 the result is 3, behind both equal
  // points.
  const auto at = std::upper_bound(points.begin(), points.end(), t,
                                   [](double value, const WidthPoint& p) { return value < p.t; });
  return static_cast<std::size_t>(at - points.begin());
}

// Infinity goes to 0 like NaN, not to the nearer end.
double clamp_t(double t) { return std::isfinite(t) ? std::clamp(t, 0.0, 1.0) : 0.0; }

// A side's width from a point's scale and bias; not finite or negative
// counts as 0.
double side_width(double scale, double bias, bool right) {
  const double w = scale * (right ? 1 + bias : 1 - bias);
  return std::isfinite(w) && w > 0 ? w : 0;
}

// Sets scale and bias so that the two sides get the given widths.
void share_widths(WidthPoint& p, double left, double right) {
  // The inverse of side_width: left 1 and right 3 give scale 2 and bias 0.5, and 2 * (1 - 0.5) is
  // 1 again. When the scale hits its cap of 1000 the bias stays, so both sides shrink in
  // proportion.
  const double total = left + right;
  p.bias = total > kTiny ? std::clamp((right - left) / total, -1.0, 1.0) : 0.0;
  p.scale = std::min(total * 0.5, 1000.0);
}

// Monotone cubic Hermite interpolation of one side's values v over the
// points' positions.
double interpolate(const std::vector<WidthPoint>& points, const std::vector<double>& v, double t) {
  // Needs at least one point; width_at answers the empty case before calling.
  const std::size_t n = points.size();
  // Together with the next line this settles a list of one point with a finite t, so the code
  // below can count on two points and n - 2 does not wrap.
  if (!std::isfinite(t) || t <= points.front().t) return v.front();
  if (t >= points.back().t) return v.back();
  const auto segment_slope = [&](std::size_t i) {  // from point i to i + 1
    const double dt = points[i + 1].t - points[i].t;
    return dt > kTiny ? (v[i + 1] - v[i]) / dt : 0.0;
  };
  // Inner points take the harmonic mean of the neighbouring slopes, which keeps the curve from
  // overshooting. Where the slopes change sign or one is flat the result is 0: at the middle of
  // the eye, slopes 2 and -2 give a level peak.
  const auto slope = [&](std::size_t i) {
    if (i == 0) return segment_slope(0);
    if (i == n - 1) return segment_slope(n - 2);
    const double a = segment_slope(i - 1);
    const double b = segment_slope(i);
    if (a * b <= 0) return 0.0;
    return 2 * a * b / (a + b);
  };
  // Points are kept sorted; the clamp keeps a hand-built, unsorted list from
  // reading outside the list.
  const std::size_t k = std::clamp<std::size_t>(insertion_index(points, t), 1, n - 1);
  // At a doubled position the search has already gone past both points: for 0, 0.5, 0.5, 1 and t =
  // 0.5, k is 3 and u is 0, so the later of the two gives the value.
  const double d = points[k].t - points[k - 1].t;
  // Also catches a negative span, which an unsorted list can produce.
  if (d <= kTiny) return v[k];
  const double u = (t - points[k - 1].t) / d;
  const double u2 = u * u;
  const double u3 = u2 * u;
  // The slopes are per unit of t while u runs from 0 to 1 over the span, hence the factor d. For
  // the eye at t = 0.25, d and u are 0.5 and the slopes 2 and 0, giving 0.125 * 0.5 * 2 + 0.5 * 1
  // = 0.625.
  const double value = (2 * u3 - 3 * u2 + 1) * v[k - 1] + (u3 - 2 * u2 + u) * d * slope(k - 1) +
                       (3 * u2 - 2 * u3) * v[k] + (u3 - u2) * d * slope(k);
  return value < 0 ? 0 : value;
}

}  // namespace

std::string_view width_preset_name(WidthPreset preset) { return info_of(preset).name; }
std::string_view width_preset_label(WidthPreset preset) { return info_of(preset).label; }

std::optional<WidthPreset> parse_width_preset(std::string_view text) {
  // Labels are reduced the same way as the text, so "Taper both ends" is compared as
  // "taperbothends". Text without a letter or digit leaves an empty key and gives none.
  const std::string key = ascii_alnum_lower(text);
  if (key.empty()) return std::nullopt;
  for (std::size_t i = 0; i < preset_info.size(); ++i) {
    if (key == preset_info[i].name || key == ascii_alnum_lower(preset_info[i].label)) {
      return static_cast<WidthPreset>(i);
    }
  }
  if (key == "bulge") return WidthPreset::Eye;
  return std::nullopt;
}

std::optional<bool> side_from_name(std::string_view text) {
  const std::string key = ascii_lower(text);
  if (key == "left") return false;
  if (key == "right") return true;
  return std::nullopt;
}

std::vector<WidthPoint> WidthProfile::normalized_points(std::span<const WidthPoint> points) {
  std::vector<WidthPoint> out;
  for (const WidthPoint& p : points) {
    // The limit is checked before sorting, so the points kept are the first in the given order,
    // not those with the lowest t.
    if (out.size() == kMaxPoints) break;
    if (!std::isfinite(p.t) || !std::isfinite(p.scale)) continue;
    out.push_back(WidthPoint{std::clamp(p.t, 0.0, 1.0), std::clamp(p.scale, 0.0, 1000.0),
                             std::isfinite(p.bias) ? std::clamp(p.bias, -1.0, 1.0) : 0.0});
  }
  std::stable_sort(out.begin(), out.end(),
                   [](const WidthPoint& p, const WidthPoint& q) { return total_less(p.t, q.t); });
  return out;
}

std::optional<std::vector<WidthPoint>> WidthProfile::preset(WidthPreset preset) {
  std::vector<WidthPoint> points;
  switch (preset) {
    case WidthPreset::Uniform: return std::nullopt;
    case WidthPreset::Wedge: points = {{0, 1, 0}, {1, 0, 0}}; break;
    case WidthPreset::Taper: points = {{0, 0, 0}, {0.2, 1, 0}, {0.8, 1, 0}, {1, 0, 0}}; break;
    case WidthPreset::Eye: points = {{0, 0, 0}, {0.5, 1, 0}, {1, 0, 0}}; break;
    case WidthPreset::Rounded:
      points = {{0, 0.3, 0}, {0.05, 0.8, 0}, {0.15, 1, 0}, {0.85, 1, 0}, {0.95, 0.8, 0}, {1, 0.3, 0}};
      break;
    case WidthPreset::Pinch: points = {{0, 1, 0}, {0.5, 0.25, 0}, {1, 1, 0}}; break;
    default: return std::nullopt;
  }
  return normalized_points(points);
}

std::vector<WidthPoint> WidthProfile::default_points() {
  const std::array<WidthPoint, 2> points{{{0, 1, 0}, {1, 1, 0}}};
  return normalized_points(points);
}

// Compares exactly, without a tolerance, so any edit that changes a number ends the match.
std::optional<WidthPreset> WidthProfile::matching_preset() const {
  for (WidthPreset candidate : {WidthPreset::Wedge, WidthPreset::Taper, WidthPreset::Eye,
                                WidthPreset::Rounded, WidthPreset::Pinch}) {
    // Point equality compares numbers, so a NaN matches nothing.
    if (preset(candidate) == points) return candidate;
  }
  return std::nullopt;
}

std::pair<double, double> WidthProfile::width_at(double t) const {
  if (points.empty()) return {1, 1};
  const bool symmetric =
      std::all_of(points.begin(), points.end(), [](const WidthPoint& p) { return p.bias == 0; });
  std::vector<double> left;
  left.reserve(points.size());
  if (symmetric) {
    for (const WidthPoint& p : points) left.push_back(p.scale);
    const double w = interpolate(points, left, t);
    return {w, w};
  }
  // The side widths are interpolated, not scale and bias. Points (0, 2, 0.5) and (1, 2, -0.5) take
  // the left side from 1 to 3 and the right from 3 to 1, so both are 2 halfway.
  std::vector<double> right;
  right.reserve(points.size());
  for (const WidthPoint& p : points) {
    left.push_back(p.scale * (1 - p.bias));
    right.push_back(p.scale * (1 + p.bias));
  }
  return {interpolate(points, left, t), interpolate(points, right, t)};
}

std::size_t WidthProfile::insert_point(double t, double scale) {
  t = clamp_t(t);
  scale = std::isfinite(scale) ? std::clamp(scale, 0.0, 1000.0) : 1.0;
  const std::size_t index = insertion_index(points, t);
  points.insert(points.begin() + static_cast<std::ptrdiff_t>(index), WidthPoint{t, scale, 0});
  return index;
}

std::size_t WidthProfile::split_at(double t) {
  // Read before the insertion and with t as given. For NaN or infinity width_at uses the first
  // point and clamp_t gives 0, so position and widths still belong together.
  auto [left, right] = width_at(t);
  if (!std::isfinite(left) || left < 0) left = 0;
  if (!std::isfinite(right) || right < 0) right = 0;
  WidthPoint p{clamp_t(t), 0, 0};
  share_widths(p, left, right);
  const std::size_t index = insertion_index(points, p.t);
  points.insert(points.begin() + static_cast<std::ptrdiff_t>(index), p);
  return index;
}

bool WidthProfile::set_width(std::size_t index, bool right, double width) {
  if (index >= points.size()) return false;
  // The result only reports whether the index exists, so an ignored width still returns true.
  if (!std::isfinite(width)) return true;
  WidthPoint& p = points[index];
  // 2000 is the most one side can have: scale 1000 with the bias fully on that side.
  width = std::clamp(width, 0.0, 2000.0);
  if (right) {
    share_widths(p, side_width(p.scale, p.bias, false), width);
  } else {
    share_widths(p, width, side_width(p.scale, p.bias, true));
  }
  return true;
}

bool WidthProfile::update_point(std::size_t index, bool set_t, double t, bool set_scale, double scale) {
  if (index >= points.size()) return false;
  WidthPoint& p = points[index];
  if (set_t && std::isfinite(t)) {
    // Landing exactly on a neighbour is allowed, so the order holds and the point keeps its index.
    const double lo = index == 0 ? 0.0 : points[index - 1].t;
    const double hi = index + 1 == points.size() ? 1.0 : points[index + 1].t;
    // Neighbours out of order (a hand-made profile) must not make clamp's
    // bounds cross.
    p.t = std::clamp(t, std::min(lo, hi), std::max(lo, hi));
  }
  if (set_scale && std::isfinite(scale)) {
    p.scale = std::clamp(scale, 0.0, 1000.0);
    // Setting the scale discards any sharing between the sides.
    p.bias = 0;
  }
  return true;
}

}  // namespace sketvane::doc
