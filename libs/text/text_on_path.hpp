#pragma once

// Text set on a path: the path data measured as a polyline, and the
// placement of the unwrapped layout's points along it
// (TextPathGeometry::transform_at).

#include <optional>

#include "doc/text/text.hpp"
#include "text/text_layout.hpp"

namespace sketvane::text {

// The first subpath of the path's data, flattened and measured, with where
// the text starts along it: the path's `start` fraction of its length less
// `shift`. None when the data does not parse, flattens to nothing or is too
// large to flatten.
std::optional<TextPathGeometry> prepare_text_path(const doc::TextPath& path, double shift, double baseline_shift);

}  // namespace sketvane::text
