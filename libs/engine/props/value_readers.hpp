#pragma once

// Readers of loosely written property values, shared by the property
// setter's handlers and by the commands that take the same values (text
// case and decoration, list style, stroke caps and joins, brushes, width
// profiles, layout sizing and grid tracks). None of them builds a message:
// each gives none (or `InvalidValue`) for a value it cannot use, and the
// caller says what it wanted in its own words.
//
// Also the small helpers every property handler uses: its error, its
// number, and its node.

#include <array>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json/value.hpp"
#include "doc/layout/layout.hpp"
#include "doc/paint/stroke.hpp"
#include "doc/tree/node.hpp"
#include "doc/vector/width_profile.hpp"
#include "engine/props/prop_handler_p.hpp"

namespace sketvane::engine::props {

// ---- what every handler needs

// "invalid parameters for `<command>`: <message>".
[[nodiscard]] CommandError prop_error(const PropContext& ctx, std::string_view message);
// "`<key as written>` must be a number".
[[nodiscard]] CommandError must_be_number(const PropContext& ctx);
// The value as a finite number (`value_as_number`), or `must_be_number`.
// Infinite and not-a-number values never get through, so nothing a handler
// computes from a read number starts out non-finite.
[[nodiscard]] std::expected<double, CommandError> prop_number(const PropContext& ctx, const json::Value& v);
// The node for editing (copy-on-write, recorded as changed), or no such node.
[[nodiscard]] std::expected<doc::Node*, CommandError> prop_node(PropContext& ctx);

// ---- enumerations written in any common letter-case style

// The normalisation of enumeration texts: spaces, "-" and "_" are dropped and
// the character after them upper-cased; the first character is lower-cased;
// the rest is kept, or lower-cased when the text has no lower-case letter at
// all ("SPACE_BETWEEN", "space-between" and "Space Between" all give
// "spaceBetween").
std::string lower_camel_case(std::string_view text);

// The enumeration value that a JSON text names once trimmed and normalised
// by `lower_camel_case`; its JSON name must then match exactly. Anything
// but a JSON text gives none. Instantiated for BoolOp, LeadingTrim,
// TextDecoration, TextCase, ListStyle, StrokeJoin, HConstraint, VConstraint
// and StrokeCap, and for StrokeAlign, Overflow, ScrollPosition, MainAlign,
// CrossAlign, ContentAlign and GridCellAlign, which the setter reads the
// same way.
template <class E>
std::optional<E> parse_prop_enum(const json::Value& value);

// ---- numbers, sides and text

// The elements that `value_as_number` reads, in order; the others skipped.
std::vector<double> values_as_numbers(json::ArrayView elements);
// The same, each raised to at least 0.
std::vector<double> values_as_lengths(json::ArrayView elements);
// Four side (top, right, bottom, left) or corner (top-left, top-right,
// bottom-right, bottom-left) values: a number, or an array of 1, 2 (a, b, a,
// b) or 4 readable numbers.
std::optional<std::array<double, 4>> value_as_sides(const json::Value& value);
// A JSON text, or a JSON number as its JSON text (12 → "12", 1.5 → "1.5").
std::optional<std::string> value_as_text(const json::Value& value);

// The one opacity rule of the property setter and of the paint setter
// ("opacity" of node.set and of fill.set / stroke.set): a number above 1 is a
// percentage (50 → 0.5, and so 1.5 → 0.015), then the result is clamped to
// 0..1. Paint objects in their JSON form carry a plain fraction, which their
// reader clamps (2 → 1) without the percentage reading.
double opacity_from_number(double value);

// ---- layout sizing, grid tracks, brushes and width profiles

// "fixed"; "hug", "auto", "hug contents"; "fill", "stretch", "fill
// container" — in any ASCII letter case, not trimmed.
std::optional<doc::Sizing> parse_sizing(const json::Value& value);
// One grid track: 120 (fixed), "120px", "2fr", "fill", "hug"/"auto", or
// {sizing|type, value|size}. Fixed lengths are clamped to 0..1,000,000 and
// fill shares to 0..10,000.
std::optional<doc::GridTrack> parse_grid_track(const json::Value& value);
// A list of tracks, unusable as a whole when any element is.
std::optional<std::vector<doc::GridTrack>> parse_grid_tracks(json::ArrayView elements);

// What the brush and width-profile values may be, as the errors of the
// commands that read them say it.
inline constexpr std::string_view kBrushValueHelp =
    "brush: a preset (taper|ink|ribbon|bristle: stretched; dots|stars|confetti|leaves: scattered), {preset, "
    "spacing? (× weight), sizeJitter? (0-1), rotationJitter? (0-1), scatter? (0-4 × weight), seed?}, or null (a "
    "plain stroke)";
inline constexpr std::string_view kWidthProfileValueHelp =
    "widthProfile: a preset (uniform|wedge|taper|eye|rounded|pinch), points [[t (0-1 along the path), scale (× "
    "stroke weight)] | [t, left, right] (one-sided: each side's scale, looking along the path), ...] or [{t, "
    "scale} | {t, left, right}], {preset} | {points}, or null (uniform)";

// A value a reader refuses (as opposed to none, which a reader may mean as
// "no brush" or "uniform width").
struct InvalidValue {};

// Null: no brush. A text: that preset with the default spacing. An object:
// the brush record ("preset", "spacing", "size_jitter" or "sizeJitter",
// "rotation_jitter" or "rotationJitter", "scatter", "seed"; the snake-case
// spelling wins when both are given). The preset must be a built-in brush
// name; the numbers are brought into range.
std::expected<std::optional<doc::Brush>, InvalidValue> parse_brush(const json::Value& value);
// Null or "uniform": uniform width (none). A preset name or label, an
// array of width points, or {points} / {preset}. The points are
// normalised; none left means uniform.
std::expected<std::optional<doc::WidthProfile>, InvalidValue> parse_width_profile(const json::Value& value);
// [t, scale] for a symmetric point, else [t, left, right]; non-finite
// numbers as null.
json::Value width_point_to_value(const doc::WidthPoint& point);

}  // namespace sketvane::engine::props
