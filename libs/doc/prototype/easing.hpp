#pragma once

#include <cstddef>
#include <optional>
#include <variant>

namespace sketvane::doc {

// The timing curve of a prototype transition: maps the elapsed fraction of the
// transition to the fraction of the movement done.
struct Easing {
  struct Linear { friend bool operator==(const Linear&, const Linear&) = default; };
  struct EaseIn { friend bool operator==(const EaseIn&, const EaseIn&) = default; };
  struct EaseOut { friend bool operator==(const EaseOut&, const EaseOut&) = default; };
  struct EaseInOut { friend bool operator==(const EaseInOut&, const EaseInOut&) = default; };
  struct EaseInBack { friend bool operator==(const EaseInBack&, const EaseInBack&) = default; };
  struct EaseOutBack { friend bool operator==(const EaseOutBack&, const EaseOutBack&) = default; };
  struct EaseInOutBack { friend bool operator==(const EaseInOutBack&, const EaseInOutBack&) = default; };
  // Springs with fixed numbers (mass, stiffness, damping).
  struct Gentle { friend bool operator==(const Gentle&, const Gentle&) = default; };  // 1, 100, 15
  struct Quick { friend bool operator==(const Quick&, const Quick&) = default; };    // 1, 300, 20
  struct Bouncy { friend bool operator==(const Bouncy&, const Bouncy&) = default; };  // 1, 600, 15
  struct Slow { friend bool operator==(const Slow&, const Slow&) = default; };      // 1, 80, 20
  // The two inner control points of a cubic from (0, 0) to (1, 1).
  struct CustomBezier {
    double x1 = 0;
    double y1 = 0;
    double x2 = 0;
    double y2 = 0;
    friend bool operator==(const CustomBezier&, const CustomBezier&) = default;
  };
  struct CustomSpring {
    double mass = 0;
    double stiffness = 0;
    double damping = 0;
    friend bool operator==(const CustomSpring&, const CustomSpring&) = default;
  };

  std::variant<Linear, EaseIn, EaseOut, EaseInOut, EaseInBack, EaseOutBack, EaseInOutBack, Gentle,
               Quick, Bouncy, Slow, CustomBezier, CustomSpring>
      value;

  // t is the elapsed fraction (clamped to 0..1; not finite counts as the
  // end). The result is 0 at the start and 1 at the end, and may overshoot
  // 0..1 on the way for the back and spring curves. Never fails.
  static double value_at(const Easing& easing, double t);

  friend bool operator==(const Easing&, const Easing&) = default;
};

// The easing of a kind without parameters by its place in the list of
// kinds (Linear 0 … Slow 10); none for the two custom kinds and past them.
std::optional<Easing> plain_easing(std::size_t index);

}  // namespace sketvane::doc
