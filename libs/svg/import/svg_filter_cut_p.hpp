#pragma once
// Where a filter's region and its primitives' subregions cut what it draws.
// Layer effects cannot be cut part by part: the import can only clip the
// whole filtered layer by one rectangle afterwards. This follows every part
// of the drawing (the element, each shadow of it, each flood) through the
// primitives and finds that rectangle, or finds that the cuts differ from
// part to part.

#include <cstddef>
#include <optional>

#include "geom/bounds.hpp"
#include "svg/import/svg_tree.hpp"

namespace sketvane::svg::detail {

// The primitives of one filter that are looked at; later ones are not.
inline constexpr std::size_t kMaxFilterPrimitives = 64;

// What a filter draws (or what it is given): the area it can cover before
// any cut, and the rectangle that cuts it (none when nothing is cut).
struct FilterCoverage {
  geom::Bounds extent;
  std::optional<geom::Bounds> cut;
};

// The coverage of the filter's result given the coverage of its source
// graphic; none when no single rectangle cuts the result as the
// primitives do (parts cut to different areas, or so many parts that they
// are not followed).
std::optional<FilterCoverage> filter_coverage(const SvgFilter& filter, const FilterCoverage& source);

}  // namespace sketvane::svg::detail
