#pragma once

#include "pathops/text_measure.hpp"

namespace sketvane::pathops {

// A stand-in measurer for tests and benchmarks that knows no fonts: every
// character (code point) advances by `advance`, every line is `line_height`
// tall with its baseline at 0.8 of it, lines break only at "\n" and wherever
// a paragraph runs out of width (between any two characters). It answers
// like the real measurer in shape: sizes of at least 1, automatic widths
// rounded up outside the width-and-height mode, and the vertical alignment
// offset of fixed-height boxes in the first baseline.
TextMeasure fixed_advance_measure(double advance, double line_height);

}  // namespace sketvane::pathops
