// Shortest round-trip digits of a double: the direct digit generator against
// the former path through std::to_chars and a re-parse of its text, on a
// million coordinates at full precision and a million two-decimal values;
// and the whole JSON number text of the same values.

#include <benchmark/benchmark.h>

#include <charconv>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "base/json/number_text.hpp"
#include "base/numbers.hpp"

namespace {

using sketvane::base::ShortestDecimal;

// The to_chars-based reference, the former implementation, as the yardstick.
sketvane::base::ShortestDecimal to_chars_decimal(double v) noexcept {
  return sketvane::base::shortest_decimal_reference(v);
}

constexpr std::size_t kCount = 1'000'000;

const std::vector<double>& coordinates() {
  static const std::vector<double> values = [] {
    std::mt19937_64 rng(1);
    std::uniform_real_distribution<double> dist(-1e4, 1e4);
    std::vector<double> v(kCount);
    for (double& x : v) x = dist(rng);
    return v;
  }();
  return values;
}

const std::vector<double>& two_decimals() {
  static const std::vector<double> values = [] {
    std::mt19937_64 rng(2);
    std::uniform_real_distribution<double> dist(-1e4, 1e4);
    std::vector<double> v(kCount);
    for (double& x : v) x = std::round(dist(rng) * 100) / 100;
    return v;
  }();
  return values;
}

template <ShortestDecimal (*Digits)(double)>
void run(benchmark::State& state, const std::vector<double>& values) {
  for (auto _ : state) {
    int sum = 0;
    for (double v : values) {
      const ShortestDecimal d = Digits(v);
      sum += d.count + d.exponent + d.digits[0];
    }
    benchmark::DoNotOptimize(sum);
  }
  state.counters["ns_per_number"] = benchmark::Counter(
      static_cast<double>(values.size()),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

ShortestDecimal direct(double v) noexcept { return sketvane::base::shortest_decimal(v); }

void BM_Direct_Coordinates(benchmark::State& s) { run<direct>(s, coordinates()); }
void BM_ToChars_Coordinates(benchmark::State& s) { run<to_chars_decimal>(s, coordinates()); }
void BM_Direct_TwoDecimals(benchmark::State& s) { run<direct>(s, two_decimals()); }
void BM_ToChars_TwoDecimals(benchmark::State& s) { run<to_chars_decimal>(s, two_decimals()); }

// The whole JSON number text (digits and layout), appended to a string
// that keeps its room from one round to the next.
void json_text(benchmark::State& state, const std::vector<double>& values) {
  std::string out;
  for (auto _ : state) {
    out.clear();
    for (double v : values) {
      sketvane::base::json::append_f64(out, v);
      out += ',';
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["ns_per_number"] = benchmark::Counter(
      static_cast<double>(values.size()),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_JsonText_Coordinates(benchmark::State& s) { json_text(s, coordinates()); }
void BM_JsonText_TwoDecimals(benchmark::State& s) { json_text(s, two_decimals()); }

BENCHMARK(BM_Direct_Coordinates)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToChars_Coordinates)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Direct_TwoDecimals)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToChars_TwoDecimals)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JsonText_Coordinates)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JsonText_TwoDecimals)->Unit(benchmark::kMillisecond);

}  // namespace
