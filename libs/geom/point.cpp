#include "geom/point.hpp"

#include <cmath>

namespace sketvane::geom {

// Out of line so that the header needs no <cmath>; std::hypot is a library
// call either way.
double length(Point p) { return std::hypot(p.x, p.y); }

}  // namespace sketvane::geom
