/*
 * Maps elapsed time to progress for each timing curve: polynomials directly, the custom Bezier by
 * bisection, springs by a closed-form response. value_at clamps the time and dispatches on the
 * variant, so the helpers receive p in 0..1. Springs take their frequency, damping and duration
 * from spring_shape, which spring_settle_time also asks, so the reported time is the one the curve
 * is stretched over. Unusable parameters are replaced during evaluation; the Easing itself keeps
 * what it was given.
 */
#include "doc/prototype/easing.hpp"

#include "base/overloaded.hpp"
#include "doc/prototype/spring_settle.hpp"

#include <algorithm>
#include <cmath>

namespace sketvane::doc {
namespace {

constexpr double c1 = 1.70158;
constexpr double c2 = 2.5949095;  // c1 * 1.525
// Being one more than c1, it makes easeInBack end at c3 - c1 = 1 and easeOutBack start at 1 - c3 +
// c1 = 0, so the two must change together.
constexpr double c3 = 2.70158;    // c1 + 1

double finite_or(double v, double fallback) { return std::isfinite(v) ? v : fallback; }

double bezier_value(const Easing::CustomBezier& curve, double p) {
  const double x1 = std::clamp(finite_or(curve.x1, 0.42), 0.0, 1.0);
  const double x2 = std::clamp(finite_or(curve.x2, 0.58), 0.0, 1.0);
  const double y1 = std::clamp(finite_or(curve.y1, 0.0), -10.0, 10.0);
  const double y2 = std::clamp(finite_or(curve.y2, 1.0), -10.0, 10.0);
  // One coordinate of the curve at parameter s. The end points 0 and 1 are built in, which is why
  // the last term has no factor.
  auto cubic = [](double s, double q1, double q2) {
    const double r = 1 - s;
    return 3 * r * r * s * q1 + 3 * r * s * s * q2 + s * s * s;
  };
  // X is monotonic because both x control values lie in 0..1, so bisection
  // finds the curve parameter for p.
  double lo = 0;
  double hi = 1;
  // Each pass halves the interval, leaving a width of 2^-48. The result at p = 0 or 1 is therefore
  // very close to the end value, not exactly equal.
  for (int i = 0; i < 48; ++i) {
    const double m = (lo + hi) / 2;
    if (p > cubic(m, x1, x2)) {
      lo = m;
    } else {
      hi = m;
    }
  }
  return cubic((lo + hi) / 2, y1, y2);
}

struct SpringNumbers {
  double mass, stiffness, damping;
};

constexpr SpringNumbers kGentle{1, 100, 15};
constexpr SpringNumbers kQuick{1, 300, 20};
constexpr SpringNumbers kBouncy{1, 600, 15};
constexpr SpringNumbers kSlow{1, 80, 20};

struct SpringShape {
  double omega, zeta, settle_time;
};

// The spring's natural frequency, damping ratio and the time it takes to
// settle, from numbers clamped to a sound range.
SpringShape spring_shape(const SpringNumbers& s) {
  // Too small or non-finite numbers take a default, too large ones are capped: mass 0 becomes 1,
  // mass 1e9 becomes 10000. Mass and stiffness stay positive, which the divisions below need;
  // damping may be 0.
  const double m = std::isfinite(s.mass) && s.mass >= 0.01 ? std::min(s.mass, 10000.0) : 1.0;
  const double k = std::isfinite(s.stiffness) && s.stiffness >= 0.01 ? std::min(s.stiffness, 1000000.0) : 100.0;
  const double c = std::isfinite(s.damping) && s.damping >= 0 ? std::min(s.damping, 1000000.0) : 15.0;
  const double omega = std::sqrt(k / m);
  const double zeta = c / (2 * std::sqrt(k * m));

  // u is the decay rate of the slowest part of the motion. A rate near 0 never settles, so it gets
  // the 10 second limit; the negated test catches NaN as well. Gentle has omega 10 and zeta 0.75,
  // giving 6.9 / 7.5 = 0.92.
  auto settle = [](double u, double factor) {
    if (!(u > 0.000001)) return 10.0;
    return std::clamp(factor / u, 0.05, 10.0);
  };
  double settle_time = zeta < 1 ? settle(zeta * omega, 6.9)
                                : settle(omega / (zeta + std::sqrt(zeta * zeta - 1)), 9.2);
  if (!std::isfinite(settle_time)) settle_time = 10;
  return {omega, zeta, settle_time};
}

// The closed-form step response of a damped spring, stretched so that the
// transition covers the time the spring takes to settle.
double spring_value(const SpringNumbers& numbers, double p) {
  const auto [omega, zeta, settle_time] = spring_shape(numbers);
  // The formula only approaches 1, and an undamped spring may be anywhere at this point, so the
  // end is set exactly.
  if (p >= 1) return 1;
  const double tau = settle_time * p;
  double v = 0;
  if (zeta < 1) {
    const double omega_d = omega * std::sqrt(1 - zeta * zeta);
    v = std::exp(-zeta * omega * tau) *
        (std::cos(omega_d * tau) + (zeta * omega / omega_d) * std::sin(omega_d * tau));
  } else if (std::abs(zeta - 1) < 0.000000001) {
    // At zeta = 1 the roots r1 and r2 below coincide and r2 - r1 becomes 0, so this limit form is
    // used instead.
    v = std::exp(-omega * tau) * (1 + omega * tau);
  } else {
    // Dividing by q gives the slower root without subtracting two nearly equal numbers when zeta
    // is large.
    const double q = zeta + std::sqrt(zeta * zeta - 1);
    const double r1 = -omega / q;
    const double r2 = -omega * q;
    v = (r2 * std::exp(r1 * tau) - r1 * std::exp(r2 * tau)) / (r2 - r1);
  }
  const double value = 1 - v;
  return std::isfinite(value) ? value : 1.0;
}

}  // namespace

double Easing::value_at(const Easing& easing, double t) {
  // Finiteness is tested first because clamp alone would turn minus infinity into the start and
  // let NaN through.
  const double p = std::isfinite(t) ? std::clamp(t, 0.0, 1.0) : 1.0;
  return std::visit(
      base::Overloaded{
          [&](const Linear&) { return p; },
          [&](const EaseIn&) { return p * p * p; },
          [&](const EaseOut&) { return 1 - std::pow(1 - p, 3); },
          [&](const EaseInOut&) { return p < 0.5 ? 4 * p * p * p : 1 - std::pow(2 - 2 * p, 3) / 2; },
          [&](const EaseInBack&) { return c3 * p * p * p - c1 * p * p; },
          [&](const EaseOutBack&) { return 1 + c3 * std::pow(p - 1, 3) + c1 * std::pow(p - 1, 2); },
          [&](const EaseInOutBack&) {
            // 7.189819 is 2 * (c2 + 1), so both halves meet at 0.5 when p is 0.5.
            if (p < 0.5) return std::pow(2 * p, 2) * (7.189819 * p - c2) / 2;
            const double q = 2 * p - 2;
            return (q * q * ((c2 + 1) * q + c2) + 2) / 2;
          },
          [&](const Gentle&) { return spring_value(kGentle, p); },
          [&](const Quick&) { return spring_value(kQuick, p); },
          [&](const Bouncy&) { return spring_value(kBouncy, p); },
          [&](const Slow&) { return spring_value(kSlow, p); },
          [&](const CustomBezier& curve) { return bezier_value(curve, p); },
          [&](const CustomSpring& s) { return spring_value({s.mass, s.stiffness, s.damping}, p); },
      },
      easing.value);
}

std::optional<double> spring_settle_time(const Easing& easing) {
  using E = Easing;
  const auto& v = easing.value;
  if (std::holds_alternative<E::Gentle>(v)) return spring_shape(kGentle).settle_time;
  if (std::holds_alternative<E::Quick>(v)) return spring_shape(kQuick).settle_time;
  if (std::holds_alternative<E::Bouncy>(v)) return spring_shape(kBouncy).settle_time;
  if (std::holds_alternative<E::Slow>(v)) return spring_shape(kSlow).settle_time;
  if (const auto* s = std::get_if<E::CustomSpring>(&v))
    return spring_shape({s->mass, s->stiffness, s->damping}).settle_time;
  return std::nullopt;
}

// The case order must match the order of the variant's alternatives, since callers treat the index
// as the variant index.
std::optional<Easing> plain_easing(std::size_t index) {
  using E = Easing;
  switch (index) {
    case 0: return E{E::Linear{}};
    case 1: return E{E::EaseIn{}};
    case 2: return E{E::EaseOut{}};
    case 3: return E{E::EaseInOut{}};
    case 4: return E{E::EaseInBack{}};
    case 5: return E{E::EaseOutBack{}};
    case 6: return E{E::EaseInOutBack{}};
    case 7: return E{E::Gentle{}};
    case 8: return E{E::Quick{}};
    case 9: return E{E::Bouncy{}};
    case 10: return E{E::Slow{}};
    default: return std::nullopt;
  }
}

}  // namespace sketvane::doc
