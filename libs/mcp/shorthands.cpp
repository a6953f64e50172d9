/*
 * Rewrites paint and effect values in place by mutual recursion. `expand_paint_shorthand` walks
 * arrays and objects, turns a text colour into components and passes each object to the gradient
 * step, which fills in missing members and sends the stops back one level deeper. The depth
 * travels along as an argument and ends the recursion. Members the caller gave win over defaults,
 * and texts that cannot be read as colours stay as they are.
 */
#include "doc/values/char_scan.hpp"
#include "mcp/shorthands.hpp"

#include <cmath>
#include <string>

#include "engine/core/cmd_args.hpp"

namespace sketvane::mcp::tools {

namespace {

using json::Object;
using json::Value;

Value number(double d) { return Value::f64_or_null(d); }

Value point(double x, double y) { return Value(json::Array{number(x), number(y)}); }

// "linearGradient" gives "linear": every trailing "gradient" goes.
std::string kind_candidate(std::string lowered) {
  // Only the end is cut: "radial-gradient" gives "radial-", hyphen included, and
  // "gradientgradient" gives an empty text, for which the caller uses "linear".
  constexpr std::string_view suffix = "gradient";
  while (lowered.ends_with(suffix)) lowered.resize(lowered.size() - suffix.size());
  return lowered;
}

// Takes null so that the result of a `find` can be passed straight in. Elements after the second
// are ignored.
std::optional<std::pair<double, double>> point_of(const Value* v) {
  if (!v || !v->is_array() || v->as_array().size() < 2) return std::nullopt;
  const json::ArrayView items = v->as_array();
  if (!items[0].is_number() || !items[1].is_number()) return std::nullopt;
  return std::pair(*items[0].number_as_f64(), *items[1].number_as_f64());
}

// Presence decides, not the value: a member explicitly set to null is kept.
void set_if_absent(Object& object, std::string_view key, Value value) {
  if (!object.find(key)) object.insert(json::Key(key), std::move(value));
}

void expand_stops(Object& paint, int depth) {
  Value* stops = paint.find("stops");
  if (!stops || !stops->is_array()) return;
  json::Array& list = stops->mut_array();
  const std::size_t n = list.size();
  for (std::size_t i = 0; i < n; ++i) {
    Value& stop = list[i];
    if (stop.is_string()) {
      if (auto colour = engine::value_as_color(stop)) {
        // Bare colours are spread evenly by index: three stops get 0, 0.5 and 1. A single stop
        // gets 0, which avoids dividing zero by zero.
        const double position = n == 1 ? 0.0 : static_cast<double>(i) / static_cast<double>(n - 1);
        stop = Value(Object{{"color", color_to_json(*colour)}, {"position", number(position)}});
        continue;
      }
    }
    // Reached by stops that are objects, whose own "color" may be a text, and by strings that are
    // no colour, which pass through unchanged.
    expand_paint_shorthand(stop, depth + 1);
  }
}

void expand_gradient(Object& paint, int depth) {
  const Value* type = paint.find("type");
  if (!type || !type->is_string()) return;
  // A copy of its own, because the insert below replaces the text that `type` points to.
  const std::string lowered = doc::ascii_lower(type->as_string());
  if (lowered.find("gradient") == std::string::npos) return;
  if (lowered != "gradient") {
    paint.insert("type", Value("gradient"));
    const std::string candidate = kind_candidate(lowered);
    // A given kind beats the one in the type name: "linearGradient" with kind "radial" stays
    // radial.
    set_if_absent(paint, "kind", Value(candidate.empty() ? std::string("linear") : candidate));
  }
  set_if_absent(paint, "kind", Value("linear"));
  // Not null, since the insert above has made sure of the member.
  const Value* kind = paint.find("kind");
  const bool linear = kind->is_string() && kind->as_string() == "linear";
  set_if_absent(paint, "from", linear ? point(0.5, 0) : point(0.5, 0.5));
  set_if_absent(paint, "to", point(0.5, 1));
  // Must follow the defaults for "from" and "to". With (0.5, 0) and (0.5, 1) the result is (-0.5,
  // 0); with (0, 0) and (1, 0) it is (0, 1).
  if (linear && !paint.find("width")) {
    const auto from = point_of(paint.find("from"));
    const auto to = point_of(paint.find("to"));
    if (from && to) {
      // The "to" handle turned a quarter turn about "from".
      paint.insert("width", point(from->first - (to->second - from->second), from->second + (to->first - from->first)));
    }
  }
  // Still absent for other kinds, or when a given handle is not a pair of numbers.
  set_if_absent(paint, "width", linear ? point(-0.5, 0) : point(1, 0.5));
  expand_stops(paint, depth);
}

}  // namespace

Value color_to_json(const doc::Color& color) {
  return Value(Object{{"a", number(static_cast<double>(color.a))},
                      {"b", number(static_cast<double>(color.b))},
                      {"g", number(static_cast<double>(color.g))},
                      {"r", number(static_cast<double>(color.r))}});
}

std::optional<std::pair<double, double>> read_point(const Value& object, std::string_view key) {
  return point_of(object.find(key));
}

void expand_paint_shorthand(Value& value, int depth) {
  if (depth > kShorthandDepth) return;
  if (value.is_array()) {
    for (Value& element : value.mut_array()) expand_paint_shorthand(element, depth + 1);
    return;
  }
  if (!value.is_object()) return;
  Object& paint = value.mut_object();
  if (Value* colour_text = paint.find("color"); colour_text && colour_text->is_string()) {
    if (auto colour = engine::value_as_color(*colour_text)) *colour_text = color_to_json(*colour);
  }
  expand_gradient(paint, depth);
}

void expand_paint_lists(Value& object) {
  if (!object.is_object()) return;
  Object& members = object.mut_object();
  for (std::string_view key : {"fills", "strokes", "effects"})
    if (Value* list = members.find(key)) expand_paint_shorthand(*list, 0);
}

void expand_param_shorthands(Value& params) {
  if (!params.is_object()) return;
  Object& members = params.mut_object();
  // The lists may stand inside "props" or directly among the parameters, so both places are
  // expanded.
  if (Value* props = members.find("props"); props && props->is_object()) expand_paint_lists(*props);
  expand_paint_lists(params);
  Object& again = params.mut_object();
  if (Value* paint = again.find("paint")) expand_paint_shorthand(*paint, 0);
  if (Value* effect = again.find("effect")) expand_paint_shorthand(*effect, 0);
}

}  // namespace sketvane::mcp::tools
