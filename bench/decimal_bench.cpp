// Decimal-to-double conversion of the numbers a document is full of: 17
// significant digits and a negative power of ten (-1234.5678901234567), one
// million of them, by the integer conversion and by the standard library
// reading the same numbers as text. Items are numbers: ns/number is
// 1e9 / items_per_second.

#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "base/json/decimal_to_binary.hpp"

namespace {

constexpr std::size_t kCount = 1'000'000;

struct Decimal {
  std::uint64_t mantissa;
  int e10;
};

const std::vector<Decimal>& decimals() {
  static const std::vector<Decimal> v = [] {
    std::mt19937_64 rng(42);
    std::uniform_int_distribution<std::uint64_t> mantissa(10000000000000000ull, 99999999999999999ull);
    std::uniform_int_distribution<int> e10(-20, -1);
    std::vector<Decimal> out(kCount);
    for (Decimal& d : out) d = {mantissa(rng), e10(rng)};
    return out;
  }();
  return v;
}

// The same numbers as one text, each followed by a space.
const std::string& texts() {
  static const std::string s = [] {
    std::string out;
    out.reserve(kCount * 24);
    for (const Decimal& d : decimals()) {
      out += std::to_string(d.mantissa);
      out += 'e';
      out += std::to_string(d.e10);
      out += ' ';
    }
    return out;
  }();
  return s;
}

void BM_DecimalToF64(benchmark::State& state) {
  const auto& v = decimals();
  for (auto _ : state) {
    double sum = 0;
    std::size_t refused = 0;
    for (const Decimal& d : v) {
      double x;
      if (sketvane::base::json::detail::decimal_to_f64(d.mantissa, d.e10, x)) {
        sum += x;
      } else {
        ++refused;
      }
    }
    benchmark::DoNotOptimize(sum);
    benchmark::DoNotOptimize(refused);
    state.counters["refused"] = static_cast<double>(refused);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * v.size()));
}
BENCHMARK(BM_DecimalToF64)->Unit(benchmark::kMillisecond);

void BM_FromChars(benchmark::State& state) {
  const std::string& s = texts();
  for (auto _ : state) {
    double sum = 0;
    const char* p = s.data();
    const char* end = s.data() + s.size();
    while (p < end) {
      double x;
      p = std::from_chars(p, end, x).ptr + 1;
      sum += x;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kCount));
}
BENCHMARK(BM_FromChars)->Unit(benchmark::kMillisecond);

}  // namespace
