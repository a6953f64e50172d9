#pragma once

// The comparison behind an instance's override data: how a layer inside an
// instance is named from its main component (a path of ids through nested
// instances), the override list of one field list against another, which
// differing fields follow from geometry or a uniform scale, and how a
// uniform scale is recognised. Free functions over field lists, kept apart
// from the writer so they can be checked on their own.

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "doc/tree/document.hpp"
#include "doc/tree/node_id.hpp"
#include "format/fig/fig_value.hpp"

namespace sketvane::format {

// Whether an instance is uniformly scaled, and by how much.
struct FigScale {
  bool uniform = false;
  double s = 1;
};

// Deeper than this a path is not followed.
inline constexpr std::size_t kFigMaxComponentPathDepth = 32;

// The ids that name layer n inside component c, outermost first: every id
// but the last an instance, each next one inside that instance's main
// component. None when n does not lie in c or the nesting runs too deep.
std::optional<std::vector<doc::NodeId>> component_path(const doc::Document& document, doc::NodeId n, doc::NodeId c,
                                                       std::size_t depth = 0);

// The ids that name, seen from main component m, the layer that layer p
// inside instance i copies; none when p cannot be traced.
std::optional<std::vector<doc::NodeId>> override_source_path(const doc::Document& document, doc::NodeId p,
                                                             doc::NodeId i, doc::NodeId m, std::size_t depth = 0);

// Equality of v (the value examined) and w (the reference) under scale s
// with slack t: floats equal or within t + 0.001 * max(|v|, 1) of s * w,
// arrays and messages element by element, anything else exactly.
bool scaled_equal(const FigValue& v, const FigValue& w, double s, double t);

// The fields of a, in order, that b lacks with an equal value, then a reset
// value for each field of b that a lacks and that has one, in b's order.
FigObject override_diff(const FigObject& a, const FigObject& b);

// Whether a differing field follows from geometry (sizes, transforms,
// outlines), from a colour variable both bind, or from the uniform scale.
bool is_derived_field(const FigScale& scale, std::string_view name, const FigValue& value,
                      const FigObject& reference);

// Whether the differences d from reference r are those of a uniform scale
// by s: the stroke weight (when r has a non-zero one), the size and the
// transform scale with it.
bool scale_consistent(double s, const FigObject& d, const FigObject& r);

}  // namespace sketvane::format
