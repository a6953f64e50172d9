#pragma once

// The engine's text measurer: how auto layout and the commit size text
// layers, answered by real text layout with the program's fonts.

#include "pathops/text_measure.hpp"

namespace sketvane::engine {

// Heights for trial widths are shaped directly (they are one-off questions
// that would only crowd the layout cache); automatic sizes and first
// baselines use the cached layouts that drawing uses too.
pathops::TextMeasure text_measurer();

}  // namespace sketvane::engine
