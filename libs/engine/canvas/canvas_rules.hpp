#pragma once

// Small rules of the canvas tools and of inspection: how pen pressure
// becomes a width profile, whether a layer uses one of a set of styles, and
// how a text's style runs are written for inspection.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "base/json/value.hpp"
#include "doc/paint/effect.hpp"
#include "doc/text/text.hpp"
#include "doc/tree/document.hpp"
#include "doc/values/component_records.hpp"
#include "engine/core/core_types.hpp"
#include "geom/bounds.hpp"
#include "geom/point.hpp"
#include "geom/transform.hpp"

namespace sketvane::engine {

// Width profile points for the stations [first, last) of `stations` along a
// pen stroke: each (t, 2 × pressure clamped to [0.1, 2]). A missing or
// non-finite pressure counts as 0.5. `cumulative` holds the ascending arc
// length at each sample.
struct WidthStation {
  double t = 0;
  double factor = 0;
  friend bool operator==(const WidthStation&, const WidthStation&) = default;
};
std::vector<WidthStation> pressure_widths(std::span<const std::optional<float>> pressures,
                                          std::span<const double> cumulative, double total_length,
                                          std::size_t stations, std::size_t first, std::size_t last);

// Whether any of the layer's five style references is in the set.
bool uses_any_style(const doc::Node& layer, const std::set<std::string, std::less<>>& style_ids);

// [start, end, style id] for a run of characters whose style has a style
// id; none otherwise.
std::optional<base::json::Value> style_run_json(std::uint64_t start, std::uint64_t end, const doc::TextStyle& style);

}  // namespace sketvane::engine
