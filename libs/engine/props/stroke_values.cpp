// Readers of layout sizing, grid tracks, stroke brushes and width profiles
// in the loose JSON forms the property setter and the stroke and layout
// commands accept.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <utility>

#include "base/json/typed_codec.hpp"
#include "base/utf8.hpp"
#include "doc/paint/stroke_json.hpp"
#include "engine/core/args.hpp"
#include "engine/core/style_args.hpp"
#include "engine/props/value_readers.hpp"
#include "engine/support/list_resolvers.hpp"
#include "pathops/brush.hpp"

namespace sketvane::engine::props {

namespace {

// Upper bounds for a track's length and share; larger numbers are capped, not refused.
constexpr double kMaxTrackLength = 1'000'000;
constexpr double kMaxTrackShare = 10'000;

// Changes only the bytes A to Z. The bytes of multi-byte UTF-8 characters lie outside that range
// and pass through intact.
std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// Negative lengths become 0, so -5 gives a track of length 0.
doc::GridTrack fixed_track(double length) {
  return {.sizing = doc::Sizing::Fixed, .value = std::clamp(length, 0.0, kMaxTrackLength)};
}
doc::GridTrack fill_track(double share) {
  return {.sizing = doc::Sizing::Fill, .value = std::clamp(share, 0.0, kMaxTrackShare)};
}
// A hugging track takes its size from its content, so its value is a plain 0.
doc::GridTrack hug_track() { return {.sizing = doc::Sizing::Hug, .value = 0}; }

// The whole trimmed text has to be one finite number; empty text and trailing characters give
// nothing.
std::optional<double> decimal(std::string_view text) {
  text = base::utf8::trim_white_space(text);
  if (text.empty()) return std::nullopt;
  double v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // from_chars stops at the first character it can't use, so the end is compared to refuse text
  // like "1.5x". It also reads "inf" and "nan", which the finite check turns away.
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

std::optional<doc::GridTrack> track_from_object(const json::Value& v) {
  const json::Value* sizing_value = v.find("sizing");
  // The second key is tried only when the first is absent; an unreadable `sizing` is not rescued
  // by a good `type`. The same goes for `value` and `size` below.
  if (!sizing_value) sizing_value = v.find("type");
  if (!sizing_value) return std::nullopt;
  const std::optional<doc::Sizing> sizing = parse_sizing(*sizing_value);
  if (!sizing) return std::nullopt;
  const json::Value* number_value = v.find("value");
  if (!number_value) number_value = v.find("size");
  const std::optional<double> number = number_value ? value_as_number(*number_value) : std::nullopt;
  switch (*sizing) {
    case doc::Sizing::Fixed:
      // A fixed track has no default length, so a missing or unreadable number refuses the whole
      // track.
      if (!number) return std::nullopt;
      return fixed_track(*number);
    case doc::Sizing::Hug:
      return hug_track();
    case doc::Sizing::Fill:
      // Without a readable number the track takes one share, the same as the text "fill".
      return fill_track(number.value_or(1));
  }
  return std::nullopt;
}

std::optional<doc::GridTrack> track_from_text(std::string_view raw) {
  // Trimmed and lowercased once, so the comparisons below can be exact: " Auto " is read as
  // "auto".
  const std::string text = ascii_lower(base::utf8::trim_white_space(raw));
  if (text == "hug" || text == "auto") return hug_track();
  if (text == "fill") return fill_track(1);
  if (text.size() >= 2 && text.ends_with("fr")) {
    // The suffix is cut off and the rest read as the share: "2.5fr" gives 2.5, and "fr" alone
    // leaves empty text and is refused.
    const auto share = decimal(std::string_view(text).substr(0, text.size() - 2));
    if (!share) return std::nullopt;
    return fill_track(*share);
  }
  // Other text goes through the general number reader as a JSON string, so that reader decides
  // which spellings count as a length.
  const auto length = value_as_number(json::Value(text));
  if (!length) return std::nullopt;
  return fixed_track(*length);
}

// The brush record with the jitter keys in both spellings: the help texts
// write sizeJitter and rotationJitter, the record's own form size_jitter and
// rotation_jitter; when both are given the record's spelling counts.
json::Value brush_record(const json::Value& v) {
  json::Object out;
  // Copies the members first, so the caller's value is never changed and keys other than the
  // jitter ones reach the record reader as given.
  for (const auto& m : v.as_object()) out.insert(std::string(m.key), m.value);
  for (auto [camel, snake] : {std::pair<std::string_view, std::string_view>{"sizeJitter", "size_jitter"},
                              {"rotationJitter", "rotation_jitter"}}) {
    const json::Value* given = v.find(camel);
    if (given && !v.find(snake)) out.insert(std::string(snake), *given);
  }
  return json::Value(std::move(out));
}

}  // namespace

// Case is ignored, but surrounding spaces are not trimmed, so " fill" is not recognized.
std::optional<doc::Sizing> parse_sizing(const json::Value& value) {
  if (!value.is_string() || value.as_string().empty()) return std::nullopt;
  const std::string text = ascii_lower(value.as_string());
  if (text == "fixed") return doc::Sizing::Fixed;
  if (text == "hug" || text == "auto" || text == "hug contents") return doc::Sizing::Hug;
  if (text == "fill" || text == "stretch" || text == "fill container") return doc::Sizing::Fill;
  return std::nullopt;
}

// An object names its sizing, a text may be a keyword, a share or a length, and a bare number is a
// fixed length. Other kinds of value, null included, are refused.
std::optional<doc::GridTrack> parse_grid_track(const json::Value& value) {
  if (value.is_object()) return track_from_object(value);
  if (value.is_string()) return track_from_text(value.as_string());
  if (value.is_number()) {
    auto n = value_as_number(value);
    if (!n) return std::nullopt;
    return fixed_track(*n);
  }
  return std::nullopt;
}

std::optional<std::vector<doc::GridTrack>> parse_grid_tracks(json::ArrayView elements) {
  std::vector<doc::GridTrack> out;
  out.reserve(elements.size());
  for (const json::Value& e : elements) {
    auto track = parse_grid_track(e);
    // One unreadable element refuses the whole list, since dropping it would shift the tracks
    // after it. An empty list is valid and gives an empty vector.
    if (!track) return std::nullopt;
    out.push_back(*track);
  }
  return out;
}

std::expected<std::optional<doc::Brush>, InvalidValue> parse_brush(const json::Value& value) {
  // The empty optional stands for no brush; an invalid value is reported through the error
  // instead.
  if (value.is_null()) return std::optional<doc::Brush>();
  doc::Brush brush;
  if (value.is_string()) {
    // A bare text names a preset and leaves the brush's other settings at their defaults.
    brush.preset = std::string(value.as_string());
  } else if (value.is_object()) {
    auto read = brush_from_value_in_engine(brush_record(value));
    if (!read) return std::unexpected(InvalidValue{});
    brush = std::move(*read);
  } else {
    return std::unexpected(InvalidValue{});
  }
  // Checked for both forms, so an object naming an unknown preset is refused just like a text.
  if (!pathops::brush_preset_by_name(brush.preset)) return std::unexpected(InvalidValue{});
  // The numbers pass through sanitized() before the brush is handed out, so callers need not do
  // it.
  return std::optional<doc::Brush>(brush.sanitized());
}

// Returns an error for an invalid value and an empty optional for no profile, which null, a preset
// without points and an empty list of points give.
std::expected<std::optional<doc::WidthProfile>, InvalidValue> parse_width_profile(const json::Value& value) {
  // {points} and {preset} unwrap to their member; bounded so that nested
  // wrappers cannot recurse without end.
  const json::Value* v = &value;
  for (int depth = 0; v->is_object(); ++depth) {
    if (depth > 64) return std::unexpected(InvalidValue{});
    // `points` wins when both members are present. Its value may itself be an object, which the
    // next round unwraps.
    if (const json::Value* points = v->find("points")) {
      v = points;
    } else if (const json::Value* preset = v->find("preset")) {
      v = preset;
    } else {
      return std::unexpected(InvalidValue{});
    }
  }
  if (v->is_null()) return std::optional<doc::WidthProfile>();
  if (v->is_string()) {
    const auto preset = doc::parse_width_preset(v->as_string());
    if (!preset) return std::unexpected(InvalidValue{});
    auto points = doc::WidthProfile::preset(*preset);
    // A known preset can have no points of its own; that means no profile and is not an error.
    if (!points) return std::optional<doc::WidthProfile>();
    return std::optional<doc::WidthProfile>(doc::WidthProfile{.points = std::move(*points)});
  }
  if (!v->is_array()) return std::unexpected(InvalidValue{});
  auto read = read_width_points(v->as_array());
  if (!read) return std::unexpected(InvalidValue{});
  // The emptiness test below has to look at the normalized points, since those are the ones
  // stored.
  std::vector<doc::WidthPoint> points = doc::WidthProfile::normalized_points(*read);
  if (points.empty()) return std::optional<doc::WidthProfile>();
  return std::optional<doc::WidthProfile>(doc::WidthProfile{.points = std::move(points)});
}

// A point without bias is written as position and scale. With bias the scale is split over the two
// sides: scale 2 and bias 0.25 give 1.5 and 2.5, whose mean is the scale again.
json::Value width_point_to_value(const doc::WidthPoint& point) {
  auto number = [](double n) { return json::Value::from_f64(n).value_or(json::Value()); };
  if (point.bias == 0) return json::Value(json::Array{number(point.t), number(point.scale)});
  return json::Value(json::Array{number(point.t), number((1 - point.bias) * point.scale),
                                 number((1 + point.bias) * point.scale)});
}

}  // namespace sketvane::engine::props
