#pragma once

// Helpers shared by the tests that hold the layout pass to its plain form
// over random trees and edits.

#include <cstddef>
#include <cstdint>

#include "pathops/text_measure.hpp"
#include "pathops/text_measure_fixed.hpp"

namespace sketvane::pathops::testing {

// Texts measured with a fixed advance, the same on every machine.
inline const TextMeasure& fixed_measure() {
  static const TextMeasure m = fixed_advance_measure(7, 16);
  return m;
}

// A small deterministic stream (splitmix64), the same on every platform.
struct Stream {
  std::uint64_t s;
  std::uint64_t next() {
    std::uint64_t z = (s += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // True with the chance p.
  bool chance(double p) { return static_cast<double>(next() % 10'000) < p * 10'000; }
  std::size_t below(std::size_t n) { return static_cast<std::size_t>(next() % n); }
  // A size from 1 to about 1 + steps / 7, with fractions, so that sums round.
  double size(std::uint64_t steps = 2000) { return 1 + static_cast<double>(next() % steps) / 7.0; }
};

}  // namespace sketvane::pathops::testing
