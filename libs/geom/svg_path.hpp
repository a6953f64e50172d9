#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

#include "geom/bezier_path.hpp"

namespace sketvane::geom {

// Why path data could not be read: the byte offset where reading stopped
// and a message that names the problem and the offset.
struct SvgPathError {
  std::size_t offset = 0;
  std::string message;
};

// Reads SVG path data (every command of the path grammar, absolute and
// relative, with implicit repeats; arcs become cubic curves). Empty or blank
// data is an empty path. Anything else that does not follow the grammar, a
// number beyond the 64-bit range or a coordinate that overflows gives an
// error, never a partial path.
[[nodiscard]] std::expected<BezierPath, SvgPathError> parse_svg_path(std::string_view data);

// Writes the path as SVG path data: elements separated by one space, "M x,y",
// "L x,y", "Q x,y x,y", "C x,y x,y x,y" and "Z", numbers in the shortest
// decimal form that reads back as the same 64-bit value, without exponent.
// A coordinate that is not finite is written as 0, since path data cannot
// express it.
std::string to_svg_path(const BezierPath& path);

}  // namespace sketvane::geom
