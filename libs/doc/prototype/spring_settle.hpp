#pragma once

#include <optional>

#include "doc/prototype/easing.hpp"

namespace sketvane::doc {

// The seconds a spring easing takes to settle (0.05 to 10): the time its
// curve is stretched over, and so how long a transition with it plays.
// Nothing for the easings that are not springs.
std::optional<double> spring_settle_time(const Easing& easing);

}  // namespace sketvane::doc
