/*
 * Holds the power-of-five table and the out-of-line form of the conversion.
 */
#include "base/json/decimal_to_binary.hpp"

#include "base/json/decimal_to_binary_p.hpp"

namespace sketvane::base::json::detail {

constexpr Pow5 kPow5[] = {
#include "base/json/decimal_to_binary_table.inc"
};
// 308 + 342 + 1 = 651 rows, one for each exponent the range check admits.
static_assert(sizeof kPow5 / sizeof kPow5[0] == kPow5MaxE10 - kPow5MinE10 + 1);

bool decimal_to_f64(std::uint64_t mantissa, int e10, double& out) noexcept {
  return decimal_to_f64_inline(mantissa, e10, out);
}

}  // namespace sketvane::base::json::detail
