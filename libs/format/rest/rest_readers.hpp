#pragma once

// Readers of the small REST API file records: numbers, colours, matrices,
// gradients, blurs, paints, effects, layout grids, vector geometry and
// text. They never fail and never trust a size: a value they cannot use
// gives nothing or a fixed default, every list is read to its first 256
// elements, texts are cut, and every number is clamped so that nothing
// non-finite reaches the document. Only the readers that take the import
// context warn, through its counted warnings.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json/value.hpp"
#include "doc/layout/layout.hpp"
#include "doc/paint/blend.hpp"
#include "doc/paint/color.hpp"
#include "doc/paint/effect.hpp"
#include "doc/paint/gradient.hpp"
#include "doc/paint/paint.hpp"
#include "doc/text/text.hpp"
#include "doc/values/component_records.hpp"
#include "doc/vector/vector_network.hpp"
#include "format/rest/rest_context.hpp"
#include "geom/bezier_path.hpp"
#include "geom/point.hpp"
#include "geom/transform.hpp"

namespace sketvane::format {

using base::json::Value;

// Lists from the file are read to this many elements.
inline constexpr std::size_t kRestListLimit = 256;
// Names, ids and quoted texts keep this many characters.
inline constexpr std::size_t kRestNameLimit = 200;

// ---- plain values ----

// The text cut to its first 200 characters, at a character boundary.
std::string_view first_200_chars(std::string_view text);
// A file's text as a warning quotes it: its first 200 characters, with
// control characters written as escapes so that a warning shown on a
// terminal or in a notice shows them rather than acting on them.
std::string quoted_in_warning(std::string_view text);
// The key's value when it is a finite number; none otherwise (also when
// `object` is no object or absent).
std::optional<double> finite_number_field(const Value* object, std::string_view key);
std::optional<double> rest_number(const Value& object, std::string_view key);
// As rest_number, clamped to 0..1,000,000.
std::optional<double> rest_clamped_number(const Value& object, std::string_view key);
// The first elements (at most 256) of the key's array; empty otherwise.
std::span<const Value> rest_array(const Value& object, std::string_view key);
std::optional<std::string_view> rest_string(const Value& object, std::string_view key);
std::optional<bool> rest_bool(const Value& object, std::string_view key);
// The key's value; JSON null when it is absent or `object` is no object.
const Value& rest_member(const Value& object, std::string_view key);
// The key's text; empty when it is no string.
std::string_view rest_text(const Value& object, std::string_view key);

// The upper-case blend names ("LINEAR_BURN" is plus-darker); none for any
// other text.
std::optional<doc::BlendMode> blend_mode_from_name(std::string_view name);
// {r, g, b, a} with components clamped to 0..1; alpha 1 when absent.
std::optional<doc::Color> rest_color(const Value& value);
// [[a, c, e], [b, d, f]] with |a..d| <= 1e6 and |e|, |f| <= 1e7.
std::optional<geom::Transform> rest_transform(const Value& value);
// {"x", "y"}, both finite.
std::optional<geom::Point> rest_point(const Value& value);
// {"position", "color"}: position clamped to 0..1, the colour's own alpha.
std::optional<doc::ColorStop> rest_color_stop(const Value& value);
// Handles and stops of a gradient paint; always a gradient.
doc::Gradient rest_gradient(doc::GradientKind kind, const Value& paint);
// A layer or background blur of the radius the caller read.
doc::Blur rest_blur(const Value& effect, double radius);
// The noise size ("noiseSize", or "noiseSizeVector" for two sizes).
std::pair<double, std::optional<double>> rest_noise_size(const Value& effect, double default_size);
// A drop or inner shadow of the radius the caller read (0..1,000,000).
doc::Shadow rest_shadow(const Value& effect, double radius);
// The device a prototype frame of this size looks like.
std::string device_name_for_size(std::optional<std::pair<double, double>> size);

// ---- paints, effects, grids ----

// The key an image reference stands for (resolved once per import: the
// image source's bytes, or a placeholder picture), or, while the context
// defers images, the stand-in key of the reference.
std::string resolve_rest_image(RestImportContext& context, std::string_view reference);
// Stand-in keys begin with a byte that no UTF-8 text holds, so that no
// key read from a file can be taken for one.
inline constexpr std::string_view kDeferredImageMark = "\xff";
// The stand-in key of the deferred reference at that place in the list.
std::string deferred_image_key(std::size_t index);

// One paint; image paints resolve their image through the context, and an
// entry naming a paint is given it by the context's paint source.
std::optional<doc::Paint> rest_paint(RestImportContext& context, const Value& value);
// A solid or gradient paint, which reads without the import's state, as
// rest_paint reads it; none for other kinds.
std::optional<doc::Paint> rest_plain_paint(const Value& value);
// The readable paints of the first 256 elements.
std::vector<doc::Paint> read_rest_paint_list(std::span<const Value> elements, RestImportContext& context);
// The layer mappers' name for the same reader.
inline std::vector<doc::Paint> rest_paints(std::span<const Value> elements, RestImportContext& context) {
  return read_rest_paint_list(elements, context);
}
std::optional<doc::Effect> rest_effect(RestImportContext& context, const Value& value);
std::vector<doc::Effect> rest_effects(std::span<const Value> elements, RestImportContext& context);
std::optional<doc::LayoutGrid> rest_layout_grid(const Value& value);
std::vector<doc::LayoutGrid> read_rest_layout_grid_list(std::span<const Value> elements);
inline std::vector<doc::LayoutGrid> rest_layout_grids(std::span<const Value> elements) {
  return read_rest_layout_grid_list(elements);
}
std::vector<doc::ExportSetting> export_settings_from_json(std::span<const Value> elements);
// The override group a changed REST field belongs to; none for others.
std::optional<std::string_view> override_field_group(std::string_view field);

// ---- geometry ----

// How far from the origin the bounds of a geometry entry's path may reach
// on either axis; a path reaching further is skipped.
inline constexpr double kRestCoordinateLimit = 1e7;

struct RestPath {
  geom::BezierPath path;
  doc::Winding winding = doc::Winding::NonZero;
};
// The paths of "fillGeometry" or "strokeGeometry" as one path, with the
// first accepted entry's winding rule; none when no entry gives a path.
std::optional<RestPath> read_rest_geometry(RestImportContext& context, const Value& node, std::string_view key);
inline std::optional<RestPath> rest_geometry_path(RestImportContext& context, const Value& node,
                                                  std::string_view key) {
  return read_rest_geometry(context, node, key);
}

// ---- text ----

// {"value", "unit"}: auto, pixels or percent (|value| <= 10000).
std::optional<doc::LineHeight> rest_value_with_unit(const Value& object, std::string_view key);
// The base style with the type style object's keys applied.
doc::TextStyle rest_text_style(RestImportContext& context, const Value& style, const doc::TextStyle& base);
// The text of a REST text layer: characters, style, paragraphs, runs and
// lists.
doc::TextData map_rest_text(RestImportContext& context, const Value& layer);

}  // namespace sketvane::format
