// The SVG path-data reader: any text ends in a path or an error inside the
// text; a path read is finite, and the writer's text reads back to a path
// that writes the same text again.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "geom/svg_path.hpp"
#include "fuzz_check.hpp"

namespace geom = sketvane::geom;

namespace {

bool finite(const geom::Point& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

bool all_points_finite(const geom::BezierPath& path) {
  for (const geom::PathEl& el : path.elements) {
    const bool ok = std::visit(
        [](const auto& e) {
          using E = std::decay_t<decltype(e)>;
          if constexpr (std::is_same_v<E, geom::MoveTo> || std::is_same_v<E, geom::LineTo>) return finite(e.p);
          else if constexpr (std::is_same_v<E, geom::QuadTo>) return finite(e.c) && finite(e.p);
          else if constexpr (std::is_same_v<E, geom::CurveTo>) return finite(e.c1) && finite(e.c2) && finite(e.p);
          else return true;
        },
        el);
    if (!ok) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto path = geom::parse_svg_path(text);
  if (!path) {
    SKETVANE_FUZZ_CHECK(path.error().offset <= size);
    SKETVANE_FUZZ_CHECK(!path.error().message.empty());
    return 0;
  }
  SKETVANE_FUZZ_CHECK(all_points_finite(*path));
  if (!path->empty()) SKETVANE_FUZZ_CHECK(std::holds_alternative<geom::MoveTo>(path->elements.front()));

  const std::string written = geom::to_svg_path(*path);
  auto reread = geom::parse_svg_path(written);
  SKETVANE_FUZZ_CHECK(reread.has_value());
  // Numbers are written in the shortest form that reads back exactly.
  SKETVANE_FUZZ_CHECK(*reread == *path);
  SKETVANE_FUZZ_CHECK(geom::to_svg_path(*reread) == written);
  return 0;
}
