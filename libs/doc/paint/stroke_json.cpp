#include "doc/paint/stroke_json.hpp"

#include <array>
#include <utility>

namespace sketvane::doc {

StrokeCap stroke_cap_from_rest_name(std::string_view name) {
  static constexpr std::array<std::pair<std::string_view, StrokeCap>, 7> kNames{{
      {"ROUND", StrokeCap::Round},
      {"SQUARE", StrokeCap::Square},
      {"LINE_ARROW", StrokeCap::LineArrow},
      {"TRIANGLE_ARROW", StrokeCap::TriangleArrow},
      // Both spellings mean the filled triangle; nothing maps to the reversed one.
      {"TRIANGLE_FILLED", StrokeCap::TriangleArrow},
      {"CIRCLE_FILLED", StrokeCap::CircleFilled},
      {"DIAMOND_FILLED", StrokeCap::DiamondFilled},
  }};
  for (const auto& [text, cap] : kNames) {
    if (text == name) return cap;
  }
  return StrokeCap::None;
}

}  // namespace sketvane::doc
