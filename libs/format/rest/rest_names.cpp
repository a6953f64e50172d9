/*
 * Turns names, key codes and JSON nodes from the REST format into document values. The functions
 * don't call each other and keep no mutable state. They differ in how they treat input they don't
 * recognise: easing falls back to a usable curve, the overlay, key and typography lookups return
 * nullopt, and the component description comes back as an empty string.
 */
#include "format/rest/rest_names.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "doc/prototype/easing.hpp"
#include "format/rest/rest_readers.hpp"

namespace sketvane::format {

doc::Easing rest_easing(std::optional<std::string_view> name, const base::json::Value* holder) {
  using E = doc::Easing;
  const std::string_view n = name.value_or(std::string_view());
  static constexpr std::pair<std::string_view, int> kPlain[] = {
      {"LINEAR", 0}, {"EASE_IN", 1}, {"EASE_IN_AND_OUT", 3}, {"EASE_IN_BACK", 4}, {"EASE_OUT_BACK", 5},
      {"EASE_IN_AND_OUT_BACK", 6}, {"GENTLE", 7}, {"GENTLE_SPRING", 7}, {"QUICK", 8}, {"BOUNCY", 9}, {"SLOW", 10}};
  // EASE_OUT has no row here, so it reaches the final return, as do an absent name and an unknown
  // one.
  for (const auto& [text, index] : kPlain) {
    if (text == n) return doc::plain_easing(static_cast<std::size_t>(index)).value_or(doc::Easing{E::Slow{}});
  }
  // Static so that params can bind to a real value when holder is null.
  static const base::json::Value kNone;
  const base::json::Value& params = holder ? *holder : kNone;
  if (n == "CUSTOM_CUBIC_BEZIER") {
    const base::json::Value& curve = rest_member(params, "easingFunctionCubicBezier");
    const auto x1 = rest_number(curve, "x1");
    const auto y1 = rest_number(curve, "y1");
    const auto x2 = rest_number(curve, "x2");
    const auto y2 = rest_number(curve, "y2");
    // One missing coordinate discards the whole curve; given and default points are not mixed.
    if (!x1 || !y1 || !x2 || !y2) return {E::CustomBezier{0.42, 0, 0.58, 1}};
    // The y values may overshoot the 0 to 1 range but x may not: x1 = 1.4 becomes 1, while y1 =
    // 1.4 is kept.
    return {E::CustomBezier{std::clamp(*x1, 0.0, 1.0), std::clamp(*y1, -10.0, 10.0), std::clamp(*x2, 0.0, 1.0),
                            std::clamp(*y2, -10.0, 10.0)}};
  }
  if (n == "CUSTOM_SPRING") {
    const base::json::Value& spring = rest_member(params, "easingFunctionSpring");
    const auto mass = rest_number(spring, "mass");
    const auto stiffness = rest_number(spring, "stiffness");
    const auto damping = rest_number(spring, "damping");
    // The negated comparisons also reject NaN, which `*mass <= 0` would let through. Zero damping
    // is accepted.
    if (!mass || !stiffness || !damping || !(*mass > 0) || !(*stiffness > 0) || !(*damping >= 0))
      return {E::CustomSpring{1, 100, 15}};
    return {E::CustomSpring{std::min(*mass, 1e4), std::min(*stiffness, 1e6), std::min(*damping, 1e6)}};
  }
  return {E::EaseOut{}};
}

std::optional<doc::OverlayPosition> overlay_position_from_name(std::string_view name) {
  using P = doc::OverlayPosition;
  static constexpr std::pair<std::string_view, P> kNames[] = {
      {"CENTER", P::Center},         {"TOP_LEFT", P::TopLeft},         {"TOP_CENTER", P::TopCenter},
      {"TOP_RIGHT", P::TopRight},    {"BOTTOM_LEFT", P::BottomLeft},   {"BOTTOM_CENTER", P::BottomCenter},
      {"BOTTOM_RIGHT", P::BottomRight}, {"MANUAL", P::Manual}};
  for (const auto& [text, position] : kNames) {
    if (text == name) return position;
  }
  return std::nullopt;
}

std::optional<std::string> key_name_from_code(double code) {
  // Must precede the cast, since converting NaN or an out-of-range double to int is undefined.
  if (!std::isfinite(code) || code < 0 || code > 255) return std::nullopt;
  // Fractions are dropped, so 65.9 is treated as 65 and gives "A".
  const int n = static_cast<int>(code);
  switch (n) {
    case 8: return "Backspace";
    case 9: return "Tab";
    case 13: return "Enter";
    case 27: return "Escape";
    case 32: return "Space";
    case 37: return "ArrowLeft";
    case 38: return "ArrowUp";
    case 39: return "ArrowRight";
    case 40: return "ArrowDown";
    case 46: return "Delete";
    default: break;
  }
  // For digits and capital letters the code equals the ASCII character.
  if ((n >= 48 && n <= 57) || (n >= 65 && n <= 90)) return std::string(1, static_cast<char>(n));
  // 112 gives F1 and 123 gives F12.
  if (n >= 112 && n <= 123) return fmt::format("F{}", n - 111);
  return std::nullopt;
}

std::optional<std::string_view> typography_field_name(std::string_view key) {
  static constexpr std::string_view kNames[] = {"fontSize",      "fontFamily",      "fontWeight",
                                                "fontStyle",     "lineHeight",      "letterSpacing",
                                                "paragraphIndent", "paragraphSpacing"};
  const auto* found = std::ranges::find(kNames, key);
  if (found == std::end(kNames)) return std::nullopt;
  // The view refers to the static table, not to key, so it stays valid after the caller's string
  // is gone.
  return *found;
}

std::string rest_component_description(const std::map<std::string, const base::json::Value*, std::less<>>& entries,
                                       const base::json::Value& node) {
  const auto id = rest_string(node, "id");
  if (!id) return {};
  // Pointers stored in entries must be non-null and still alive, because a match is dereferenced
  // below.
  const auto found = entries.find(*id);
  if (found == entries.end()) return {};
  return std::string(first_200_chars(rest_text(*found->second, "description")));
}

}  // namespace sketvane::format
