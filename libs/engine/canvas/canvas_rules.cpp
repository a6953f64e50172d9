#include "engine/canvas/canvas_rules.hpp"

#include <algorithm>
#include <cmath>


#include "doc/tree/geometry.hpp"

namespace sketvane::engine {

std::vector<WidthStation> pressure_widths(std::span<const std::optional<float>> pressures,
                                          std::span<const double> cumulative, double total_length,
                                          std::size_t stations, std::size_t first, std::size_t last) {
  std::vector<WidthStation> out;
  const std::size_t samples = std::min(pressures.size(), cumulative.size());
  last = std::min(last, stations);
  if (first >= last) return out;
  auto pressure = [&](std::size_t k) {
    const std::optional<float> p = k < pressures.size() ? pressures[k] : std::nullopt;
    const double v = p && std::isfinite(*p) ? *p : 0.5;
    return std::clamp(v, 0.0, 1.0);
  };
  out.reserve(last - first);
  for (std::size_t i = first; i < last; ++i) {
    const double t = stations > 1 ? static_cast<double>(i) / static_cast<double>(stations - 1) : 0.0;
    double p = 0.5;
    if (samples > 0) {
      const double s = total_length * t;
      const auto lengths = cumulative.first(samples);
      std::size_t k = static_cast<std::size_t>(std::lower_bound(lengths.begin(), lengths.end(), s) - lengths.begin());
      k = std::min(k, samples - 1);
      p = pressure(k);
      if (k > 0 && lengths[k - 1] < lengths[k]) {
        const double u = std::clamp((s - lengths[k - 1]) / (lengths[k] - lengths[k - 1]), 0.0, 1.0);
        p = pressure(k - 1) + (pressure(k) - pressure(k - 1)) * u;
      }
    }
    out.push_back(WidthStation{t, std::clamp(2.0 * p, 0.1, 2.0)});
  }
  return out;
}

bool uses_any_style(const doc::Node& layer, const std::set<std::string, std::less<>>& style_ids) {
  const doc::StyleRefs& s = layer.rare().styles;
  for (const std::optional<std::string>* ref : {&s.fill, &s.stroke, &s.effect, &s.grid, &s.text})
    if (*ref && style_ids.contains(**ref)) return true;
  return false;
}

std::optional<base::json::Value> style_run_json(std::uint64_t start, std::uint64_t end, const doc::TextStyle& style) {
  if (!style.style_id) return std::nullopt;
  return base::json::Value(
      base::json::Array{base::json::Value(start), base::json::Value(end), base::json::Value(*style.style_id)});
}

}  // namespace sketvane::engine
