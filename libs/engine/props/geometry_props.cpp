// The property setter's handlers for a layer's place, size and rotation,
// name, visibility and lock, opacity and blend, masks and clipping, corners,
// constraints, prototype scrolling and dev status.

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include <fmt/format.h>

#include "base/json/typed_codec.hpp"
#include "doc/paint/blend.hpp"
#include "doc/tree/geometry.hpp"
#include "doc/values/unit_enums_json.hpp"
#include "engine/core/args.hpp"
#include "engine/props/node_props.hpp"
#include "engine/props/prop_handler_p.hpp"
#include "engine/props/sizing.hpp"
#include "engine/props/value_readers.hpp"
#include "engine/support/command_helpers.hpp"
#include "engine/core/vector_refit.hpp"

namespace sketvane::engine::props {

namespace {

using doc::NodeType;

// A number that reads but gives a place or a turn that is not finite (as
// 1e308 under a scaled group does); such values never reach the document.
CommandError out_of_range(const PropContext& ctx) {
  return CommandError::invalid_params_with(ctx.command_id, fmt::format("`{}` is out of range", ctx.key));
}

// Tells whether the same command also sets another key. Without a property object the answer is
// false.
bool has_key(const PropContext& ctx, std::string_view key) {
  return ctx.props && ctx.props->is_object() && ctx.props->find(key) != nullptr;
}

// ---- position

// x and y are in the space of the nearest ancestor that is not a group: a
// group (or boolean group) parent is looked through.
PropStatus set_position(PropContext& ctx, const json::Value& value, bool horizontal) {
  auto v = prop_number(ctx, value);
  if (!v) return std::unexpected(v.error());
  // The layer is only read here. prop_node() fetches it for writing once the new place is known to
  // be finite, so a refused position leaves it untouched.
  const doc::Node* current = ctx.document.node(ctx.node);
  if (!current) return std::unexpected(CommandError::no_such_node(ctx.node));
  const doc::Node* parent = current->parent ? ctx.document.node(*current->parent) : nullptr;
  // Maps the group parent's space to the space the caller's x and y are in. Under any other parent
  // it stays the identity, and the steps below then replace one local coordinate directly.
  geom::Transform g;
  if (parent && doc::is_group_like(parent->type())) g = doc::frame_relative_transform(ctx.document, parent->id);
  const geom::Transform& t = current->transform;
  // The layer's current origin in the outer space, from which the coordinate that is not being set
  // is kept. With an unrotated group at (100, 50) and a layer at local (10, 20), p is (110, 70);
  // setting x to 130 gives (130, 70) outside and (30, 20) inside. Under a rotated group, setting x
  // alone can change both local coordinates.
  const geom::Point p = g.apply({t.e, t.f});
  geom::Transform m = geom::affine_mul(g, t);
  m.e = horizontal ? *v : p.x;
  m.f = horizontal ? p.y : *v;
  const double det = g.a * g.d - g.b * g.c;
  // m is the layer's full outer transform with only its origin replaced. Taking g off again
  // therefore brings back the layer's own scale, turn and skew and changes just its local origin.
  const geom::Transform placed = geom::affine_mul(geom::affine_inverse(g), m);
  // A group above scaled to nothing on an axis has no inverse: no local
  // position lands on the one asked for, and nothing non-finite is stored.
  if (det == 0 || !geom::is_invertible(g))
    return std::unexpected(prop_error(ctx, "the layer can't be placed: a group above it is scaled to nothing"));
  if (!placed.is_finite()) return std::unexpected(out_of_range(ctx));
  auto n = prop_node(ctx);
  if (!n) return std::unexpected(n.error());
  (*n)->transform = placed;
  return {};
}

// Each of the two keeps the other coordinate as it currently stands, so a command that sets both
// ends at the same place in either order.
PropStatus set_x(PropContext& ctx, const json::Value& v) { return set_position(ctx, v, true); }
PropStatus set_y(PropContext& ctx, const json::Value& v) { return set_position(ctx, v, false); }

// ---- size

PropStatus set_size(PropContext& ctx, const json::Value& value, bool horizontal) {
  auto read = prop_number(ctx, value);
  if (!read) return std::unexpected(read.error());
  // A negative size becomes 0 and is not an error.
  const double v = std::max(*read, 0.0);
  const doc::Node* n = ctx.document.node(ctx.node);
  if (!n) return std::unexpected(CommandError::no_such_node(ctx.node));
  const double w = n->width;
  const double h = n->height;
  double width = horizontal ? v : w;
  double height = horizontal ? h : v;
  // When a command gives both sides, the ratio is not applied; otherwise the second handler would
  // rescale what the first one set. A locked 200x100 layer given width 300 alone becomes 300x150,
  // but given width 300 and height 300 it becomes 300x300.
  const bool other_given = horizontal ? has_key(ctx, "height") || has_key(ctx, "h")
                                      : has_key(ctx, "width") || has_key(ctx, "w");
  // A side of almost zero has no usable ratio and would be divided by below, so in that case only
  // the requested side changes.
  if (n->constrain_proportions && !other_given && w > 1e-9 && h > 1e-9) {
    if (horizontal) {
      // The product can overflow to infinity for a huge v; the other side then keeps its old size.
      const double scaled = v * h / w;
      height = std::isfinite(scaled) ? scaled : h;
    } else {
      const double scaled = v * w / h;
      width = std::isfinite(scaled) ? scaled : w;
    }
  }
  // The resize comes before the changes to text and sizing, so if it fails the layer keeps its
  // sizing modes.
  if (auto r = resize_node(ctx.document, ctx.node, width, height); !r) return r;
  auto m = prop_node(ctx);
  if (!m) return std::unexpected(m.error());
  // A text layer must stop fitting itself on the side that was just set. Setting the height turns
  // automatic sizing off altogether, while setting the width turns WidthAndHeight into Height, so
  // the height still follows the text.
  if (auto* text = (*m)->as<doc::NodeKind::Text>()) {
    if (!horizontal)
      text->auto_resize = doc::TextAutoResize::None;
    else if (text->auto_resize == doc::TextAutoResize::WidthAndHeight)
      text->auto_resize = doc::TextAutoResize::Height;
  }
  // Only the side named by the key becomes Fixed. With locked proportions the other side may have
  // a new size, but its sizing mode stays.
  doc::ChildLayout& cl = (*m)->child_layout.mut();
  (horizontal ? cl.sizing_h : cl.sizing_v) = doc::Sizing::Fixed;
  return {};
}

PropStatus set_width(PropContext& ctx, const json::Value& v) { return set_size(ctx, v, true); }
PropStatus set_height(PropContext& ctx, const json::Value& v) { return set_size(ctx, v, false); }

// ---- rotation: an absolute angle about the layer's centre; scale and skew
// go, a mirrored layer stays mirrored.

PropStatus set_rotation(PropContext& ctx, const json::Value& value) {
  auto v = value_as_number(value);
  if (!v) return std::unexpected(prop_error(ctx, "`rotation` must be degrees"));
  auto n = prop_node(ctx);
  if (!n) return std::unexpected(n.error());
  geom::Transform& t = (*n)->transform;
  const double w = (*n)->width;
  const double h = (*n)->height;
  // b*c greater than a*d means a negative determinant, that is, a mirrored layer. s then flips the
  // second column of the new matrix, which keeps the mirroring.
  const double s = t.b * t.c > t.a * t.d ? -1 : 1;
  // The layer's centre in its parent's space, taken from the old transform. r.e and r.f are solved
  // below so that the new matrix sends the middle of the box to this same point.
  const geom::Point c{t.a * w / 2 + t.c * h / 2 + t.e, t.b * w / 2 + t.d * h / 2 + t.f};
  // Degrees to radians with the sign reversed. For an unmirrored 100x40 layer at (0, 0), 90 gives
  // a=0, b=-1, c=1, d=0; the centre (50, 20) stays put, so the origin moves to (30, 70).
  const double theta = *v * -0.017453292519943295;
  geom::Transform r{.a = std::cos(theta), .b = std::sin(theta), .c = -s * std::sin(theta), .d = s * std::cos(theta)};
  r.e = c.x - (r.a * w / 2 + r.c * h / 2);
  r.f = c.y - (r.b * w / 2 + r.d * h / 2);
  // t refers to the layer's stored transform, so the result is built in r and copied over only
  // when it is finite.
  if (!r.is_finite()) return std::unexpected(out_of_range(ctx));
  t = r;
  return {};
}

// ---- flags and names

PropStatus set_constrain_proportions(PropContext& ctx, const json::Value& value) {
  // Anything but JSON true clears this flag, as in set_is_mask(). The handlers for `visible`,
  // `locked` and `clip` refuse a value that is not a boolean.
  auto n = prop_node(ctx);
  if (!n) return std::unexpected(n.error());
  (*n)->constrain_proportions = value.is_bool() && value.as_bool();
  return {};
}

PropStatus set_name(PropContext& ctx, const json::Value& value) {
  auto text = value_as_text(value);
  if (!text) return std::unexpected(prop_error(ctx, "`name` must be a string"));
  auto n = prop_node(ctx);
  if (!n) return std::unexpected(n.error());
  (*n)->name = std::move(*text);
  return {};
}

PropStatus set_visible(PropContext& ctx, const json::Value& value) {
  if (!value.is_bool()) return std::unexpected(prop_error(ctx, "`visible` must be a boolean"));
  auto n = prop_node(ctx);
  if (!n) return std::unexpected(n.error());
  (*n)->visible = value.as_bool();
  return {};
}

PropStatus set_locked(PropContext& ctx, const json::Value& value) {
  if (!value.is_bool()) return std::unexpected(prop_error(ctx, "`locked` must be a boolean"));
  auto n = prop_node(ctx);
  if (!n) return std::unexpected(n.error());
  (*n)->locked = value.as_bool();
  return {};
}

PropStatus set_opacity(PropContext& ctx, const json::Value& value) {
  auto v = value_as_number(value);
  if (!v) return std::unexpected(prop_error(ctx, "`opacity` must be a number"));
  auto n = prop_node(ctx);
  if (!n) return std::unexpected(n.error());
  (*n)->opacity = static_cast<float>(opacity_from_number(*v));
  return {};
}

PropStatus set_blend(PropContext& ctx, const json::Value& value) {
  const std::optional<doc::BlendMode> mode =
      value.is_string() ? doc::parse_blend_mode(value.as_string()) : std::nullopt;
  if (!mode) return std::unexpected(prop_error(ctx, "unknown blend mode"));
  auto n = prop_node(ctx);
  if (!n) return std::unexpected(n.error());
  (*n)->blend = *mode;
  return {};
}

PropStatus set_is_mask(PropContext& ctx, const json::Value& value) {
  auto n = prop_node(ctx);
  if (!n) return std::unexpected(n.error());
  (*n)->is_mask = value.is_bool() && value.as_bool();
  return {};
}

PropStatus set_mask_type(PropContext& ctx, const json::Value& value) {
  // The stored names in any ASCII letter case, not trimmed.
  std::optional<doc::MaskType> type;
  if (value.is_string()) {
    std::string name(value.as_string());
    // Maps only A to Z by hand, so the result doesn't depend on the locale and bytes outside ASCII
    // pass through unchanged.
    std::ranges::transform(name, name.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
    if (auto read = json::from_value<doc::MaskType>(json::Value(name))) type = *read;
  }
  if (!type) return std::unexpected(prop_error(ctx, "maskType: alpha|vector|luminance"));
  auto n = prop_node(ctx);
  if (!n) return std::unexpected(n.error());
  (*n)->mask_type = *type;
  return {};
}

PropStatus set_clip(PropContext& ctx, const json::Value& value) {
  if (!value.is_bool()) return std::unexpected(prop_error(ctx, "`clip` must be a boolean"));
  auto n = prop_node(ctx);
  if (!n) return std::unexpected(n.error());
  (*n)->clip = value.as_bool();
  return {};
}

// ---- corners

PropStatus set_corner_radius(PropContext& ctx, const json::Value& value) {
  auto sides = value_as_sides(value);
  if (!sides) return std::unexpected(prop_error(ctx, "cornerRadius: n or [tl,tr,br,bl]"));
  for (double& r : *sides) r = std::max(r, 0.0);
  auto n = prop_node(ctx);
  if (!n) return std::unexpected(n.error());
  (*n)->cold_mut().corners.radii = *sides;
  // A vector layer also keeps a radius on each vertex. Its vertices don't correspond to four box
  // corners, so they all take the first value: [8, 0, 0, 0] gives every vertex 8. The refit looks
  // the layer up by id and so has to come after the vertices are written.
  auto* vector = (*n)->as<doc::NodeKind::Vector>();
  if (!vector) return {};
  for (doc::Vertex& v : vector->network.vertices) v.radius = (*sides)[0];
  return refit_vector_layer(ctx.document, ctx.node);
}

// Corner counts clockwise from the top left, the same order as the four-value form of
// "cornerRadius": 2 is the bottom right.
template <int Corner>
PropStatus set_one_radius(PropContext& ctx, const json::Value& value) {
  auto v = prop_number(ctx, value);
  if (!v) return std::unexpected(v.error());
  auto n = prop_node(ctx);
  if (!n) return std::unexpected(n.error());
  (*n)->cold_mut().corners.radii[Corner] = std::max(*v, 0.0);
  return {};
}

PropStatus set_corner_smoothing(PropContext& ctx, const json::Value& value) {
  // A value that doesn't read as a number counts as 0, so it removes the smoothing and reports no
  // error.
  const double v = value_as_number(value).value_or(0);
  auto n = prop_node(ctx);
  if (!n) return std::unexpected(n.error());
  (*n)->cold_mut().corners.smoothing = std::clamp(v, 0.0, 1.0);
  return {};
}

// ---- constraints, scrolling, dev status

PropStatus set_constraints(PropContext& ctx, const json::Value& value) {
  auto n = prop_node(ctx);
  if (!n) return std::unexpected(n.error());
  // A value that is not an object is accepted and changes nothing. Within an object, an axis that
  // is left out keeps its constraint.
  if (!value.is_object()) return {};
  if (const json::Value* h = value.find("horizontal")) {
    auto c = parse_prop_enum<doc::HConstraint>(*h);
    if (!c) return std::unexpected(prop_error(ctx, "horizontal: left|right|leftRight|center|scale"));
    (*n)->constraints.horizontal = *c;
  }
  if (const json::Value* v = value.find("vertical")) {
    auto c = parse_prop_enum<doc::VConstraint>(*v);
    if (!c) return std::unexpected(prop_error(ctx, "vertical: top|bottom|topBottom|center|scale"));
    (*n)->constraints.vertical = *c;
  }
  return {};
}

PropStatus set_overflow(PropContext& ctx, const json::Value& value) {
  auto o = parse_prop_enum<doc::Overflow>(value);
  if (!o) return std::unexpected(prop_error(ctx, "overflow: none|horizontal|vertical|both"));
  auto n = prop_node(ctx);
  if (!n) return std::unexpected(n.error());
  // rare_mut() is reached only for a real change, so setting the value the layer already has
  // leaves the rare record alone.
  if ((*n)->rare().overflow != *o) (*n)->rare_mut().overflow = *o;
  return {};
}

PropStatus set_scroll_position(PropContext& ctx, const json::Value& value) {
  auto s = parse_prop_enum<doc::ScrollPosition>(value);
  if (!s) return std::unexpected(prop_error(ctx, "scrollPosition: scrolls|fixed|sticky"));
  auto n = prop_node(ctx);
  if (!n) return std::unexpected(n.error());
  if ((*n)->rare().scroll_position != *s) (*n)->rare_mut().scroll_position = *s;
  return {};
}

PropStatus set_dev_status(PropContext& ctx, const json::Value& value) {
  auto n = prop_node(ctx);
  if (!n) return std::unexpected(n.error());
  // Stays empty for any value but null and a string, and so ends in the error below. Null means
  // the same as no status.
  std::optional<doc::DevStatus> status;
  if (value.is_null()) status = doc::DevStatus::None;
  if (value.is_string()) status = parse_dev_status(value.as_string());
  if (!status) return std::unexpected(prop_error(ctx, "devStatus: none|readyForDev|completed"));
  doc::NodeRare& rare = (*n)->rare_mut();
  rare.dev_status = *status;
  // Setting a status also clears the changed mark, even when the status is the one already stored,
  // so there is no test for equality as in set_overflow().
  rare.dev_changed = false;
  return {};
}

// Long and short names share a handler. set_size() looks for the other side under both of its
// names, so a new name for width or height must be added to its has_key() tests too, or locked
// proportions would override a side that was given.
constexpr std::array kGeometryHandlers{
    PropHandler{"x", set_x},
    PropHandler{"y", set_y},
    PropHandler{"width", set_width},
    PropHandler{"w", set_width},
    PropHandler{"height", set_height},
    PropHandler{"h", set_height},
    PropHandler{"rotation", set_rotation},
    PropHandler{"constrainProportions", set_constrain_proportions},
    PropHandler{"name", set_name},
    PropHandler{"visible", set_visible},
    PropHandler{"locked", set_locked},
    PropHandler{"opacity", set_opacity},
    PropHandler{"blend", set_blend},
    PropHandler{"blendMode", set_blend},
    PropHandler{"isMask", set_is_mask},
    PropHandler{"maskType", set_mask_type},
    PropHandler{"clip", set_clip},
    PropHandler{"clipsContent", set_clip},
    PropHandler{"cornerRadius", set_corner_radius},
    PropHandler{"topLeftRadius", set_one_radius<0>},
    PropHandler{"topRightRadius", set_one_radius<1>},
    PropHandler{"bottomRightRadius", set_one_radius<2>},
    PropHandler{"bottomLeftRadius", set_one_radius<3>},
    PropHandler{"cornerSmoothing", set_corner_smoothing},
    PropHandler{"constraints", set_constraints},
    PropHandler{"overflow", set_overflow},
    PropHandler{"scrollPosition", set_scroll_position},
    PropHandler{"devStatus", set_dev_status},
};

}  // namespace

// The handlers above are local to this file, and this view of the constant table is how the setter
// gets at them.
std::span<const PropHandler> geometry_prop_handlers() { return kGeometryHandlers; }

}  // namespace sketvane::engine::props
