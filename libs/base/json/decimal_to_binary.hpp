#pragma once

#include <cstdint>

namespace sketvane::base::json::detail {

// mantissa * 10^e10 as the nearest double (ties to even), in integer
// arithmetic on a 128-bit truncated power of five.
//
// Returns true and sets `out` when the result is a finite normal double and
// the truncated power decides it; a mantissa of 0 gives +0.0. Returns false,
// leaving `out` alone, when the caller must convert the text exactly: the
// product sits too close to a rounding boundary for the truncation to tell,
// the result overflows or falls below the smallest normal double, or e10 lies
// outside [-342, 308]. The sign is the caller's.
bool decimal_to_f64(std::uint64_t mantissa, int e10, double& out) noexcept;

}  // namespace sketvane::base::json::detail
