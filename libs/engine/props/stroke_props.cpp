// The property setter's handlers for the geometry of a layer's stroke:
// weight, alignment, per-side weights, caps and join, miter limit, dashes,
// width profile and brush. The stroke paints are the paint handlers'.

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "engine/core/args.hpp"
#include "engine/props/prop_handler_p.hpp"
#include "engine/props/value_readers.hpp"

namespace sketvane::engine::props {

namespace {

// The stroke settings for writing, unshared first.
std::expected<doc::StrokeProps*, CommandError> stroke_of(PropContext& ctx) {
  // Handlers call this after their value has been read, so a refused value never makes the stroke
  // writable.
  auto n = prop_node(ctx);
  if (!n) return std::unexpected(n.error());
  // The pointer leads into the layer's own stroke settings; it is meant to be written at once, not
  // kept.
  return &(*n)->stroke.mut();
}

// A negative weight is stored as 0, not refused. The per-side weights are left alone, so sides set
// earlier stay as they are when the weight changes.
PropStatus set_weight(PropContext& ctx, const json::Value& value) {
  // prop_number supplies the finished error, so it is passed on unchanged; handlers that read by
  // other means word their own.
  auto v = prop_number(ctx, value);
  if (!v) return std::unexpected(v.error());
  auto s = stroke_of(ctx);
  if (!s) return std::unexpected(s.error());
  (*s)->weight = std::max(*v, 0.0);
  return {};
}

// The value is parsed before the stroke is fetched, so an unknown name leaves the layer untouched.
PropStatus set_align(PropContext& ctx, const json::Value& value) {
  auto a = parse_prop_enum<doc::StrokeAlign>(value);
  if (!a) return std::unexpected(prop_error(ctx, "strokeAlign: inside|center|outside"));
  auto s = stroke_of(ctx);
  if (!s) return std::unexpected(s.error());
  (*s)->align = *a;
  return {};
}

// The four weights are kept as given, negative ones too, so that they read
// back as they were written; drawing takes a negative side as 0.
PropStatus set_sides(PropContext& ctx, const json::Value& value) {
  // Null leaves this empty, which removes the per-side weights; anything else has to read as four
  // sides.
  std::optional<std::array<double, 4>> sides;
  if (!value.is_null()) {
    sides = value_as_sides(value);
    if (!sides) return std::unexpected(prop_error(ctx, "strokeSides: [t,r,b,l]"));
  }
  auto s = stroke_of(ctx);
  if (!s) return std::unexpected(s.error());
  (*s)->sides = sides;
  return {};
}

// Side is the index in top, right, bottom, left order, the order strokeSides uses.
template <int Side>
PropStatus set_one_side(PropContext& ctx, const json::Value& value) {
  auto v = prop_number(ctx, value);
  if (!v) return std::unexpected(v.error());
  auto s = stroke_of(ctx);
  if (!s) return std::unexpected(s.error());
  // Without per-side weights the other three sides start from the uniform weight, so setting one
  // side does not change them: weight 2 with a top of 5 gives 5, 2, 2, 2.
  std::array<double, 4> sides = (*s)->sides.value_or(std::array<double, 4>{(*s)->weight, (*s)->weight,
                                                                           (*s)->weight, (*s)->weight});
  // Unlike the list form, a single side below 0 is raised to 0 here.
  sides[Side] = std::max(*v, 0.0);
  (*s)->sides = sides;
  return {};
}

// The two flags choose the ends to write, so one body serves the property for both caps and the
// two for a single end; an end whose flag is false keeps its cap.
template <bool Start, bool End>
PropStatus set_cap(PropContext& ctx, const json::Value& value) {
  auto cap = parse_prop_enum<doc::StrokeCap>(value);
  if (!cap) return std::unexpected(prop_error(ctx, "unknown stroke cap"));
  auto s = stroke_of(ctx);
  if (!s) return std::unexpected(s.error());
  if (Start) (*s)->cap_start = *cap;
  if (End) (*s)->cap_end = *cap;
  return {};
}

// An unknown name is refused, and the miter limit is kept whatever join is chosen.
PropStatus set_join(PropContext& ctx, const json::Value& value) {
  auto join = parse_prop_enum<doc::StrokeJoin>(value);
  if (!join) return std::unexpected(prop_error(ctx, "strokeJoin: miter|bevel|round"));
  auto s = stroke_of(ctx);
  if (!s) return std::unexpected(s.error());
  (*s)->join = *join;
  return {};
}

// The sharpest join angle that still gets a miter, stored as the miter
// limit it amounts to.
PropStatus set_miter_angle(PropContext& ctx, const json::Value& value) {
  auto v = value_as_number(value);
  if (!v) return std::unexpected(prop_error(ctx, "`miterAngle` must be degrees"));
  // The lower bound of 1 degree keeps the sine below away from 0.
  const double degrees = std::clamp(*v, 1.0, 180.0);
  // The miter's length over the stroke's width is 1 / sin(angle / 2): 60 degrees gives 2 and 180
  // gives 1. At 1 degree the result is about 114.6, which the clamp below brings to 100.
  const double limit = 1 / std::sin(degrees / 2 * std::numbers::pi / 180);
  auto s = stroke_of(ctx);
  if (!s) return std::unexpected(s.error());
  (*s)->miter_limit = std::clamp(limit, 1.0, 100.0);
  return {};
}

PropStatus set_miter_limit(PropContext& ctx, const json::Value& value) {
  // A value that does not read as a number gives 4 and no error, whereas miterAngle refuses such a
  // value.
  const double v = value_as_number(value).value_or(4);
  auto s = stroke_of(ctx);
  if (!s) return std::unexpected(s.error());
  (*s)->miter_limit = std::clamp(v, 1.0, 100.0);
  return {};
}

PropStatus set_dashes(PropContext& ctx, const json::Value& value) {
  // Anything but an array, null included, gives an empty list and so clears the dashes without an
  // error.
  std::vector<double> dashes = value.is_array() ? values_as_lengths(value.as_array()) : std::vector<double>{};
  auto s = stroke_of(ctx);
  if (!s) return std::unexpected(s.error());
  (*s)->dashes = std::move(dashes);
  return {};
}

PropStatus set_width_profile(PropContext& ctx, const json::Value& value) {
  // Two layers of result: an error means the value is invalid, while a successful but empty
  // optional removes the profile. Only the outer one is checked here.
  auto profile = parse_width_profile(value);
  if (!profile) return std::unexpected(prop_error(ctx, kWidthProfileValueHelp));
  auto s = stroke_of(ctx);
  if (!s) return std::unexpected(s.error());
  (*s)->width_profile = std::move(*profile);
  return {};
}

PropStatus set_brush(PropContext& ctx, const json::Value& value) {
  auto brush = parse_brush(value);
  // As with the width profile, an empty optional is a valid result and removes the brush.
  if (!brush) return std::unexpected(prop_error(ctx, kBrushValueHelp));
  auto s = stroke_of(ctx);
  if (!s) return std::unexpected(s.error());
  (*s)->brush = std::move(*brush);
  return {};
}

// Each property name is paired with its handler; the template arguments fix the side or the ends
// at compile time. `brush` and `strokeBrush` are two names for the same handler.
constexpr std::array kStrokeHandlers{
    PropHandler{"strokeWeight", set_weight},
    PropHandler{"strokeAlign", set_align},
    PropHandler{"strokeSides", set_sides},
    PropHandler{"strokeTopWeight", set_one_side<0>},
    PropHandler{"strokeRightWeight", set_one_side<1>},
    PropHandler{"strokeBottomWeight", set_one_side<2>},
    PropHandler{"strokeLeftWeight", set_one_side<3>},
    PropHandler{"strokeCap", set_cap<true, true>},
    PropHandler{"startCap", set_cap<true, false>},
    PropHandler{"endCap", set_cap<false, true>},
    PropHandler{"strokeJoin", set_join},
    PropHandler{"miterAngle", set_miter_angle},
    PropHandler{"miterLimit", set_miter_limit},
    PropHandler{"dashes", set_dashes},
    PropHandler{"widthProfile", set_width_profile},
    PropHandler{"brush", set_brush},
    PropHandler{"strokeBrush", set_brush},
};

}  // namespace

// The table has static storage, so the returned span stays valid for the whole run.
std::span<const PropHandler> stroke_prop_handlers() { return kStrokeHandlers; }

}  // namespace sketvane::engine::props
