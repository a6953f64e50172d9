/*
 * Reads the JSON arguments of export commands into export settings. The small readers return an
 * empty optional for a bad value, and the parse functions turn that into an invalid-params error
 * with the command and a help text. parse_export_setting calls the other two and lays the given
 * arguments over a base setting. Settings are passed by value, so a refusal halfway leaves the
 * caller's own copy unchanged.
 */
#include "engine/export/export_args.hpp"

#include <array>
#include <cmath>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "base/json/typed_codec.hpp"
#include "base/utf8.hpp"
#include "doc/values/export_json.hpp"
#include "doc/values/value_text.hpp"
#include "engine/core/args.hpp"

namespace sketvane::engine {

namespace {

using base::json::Value;
using doc::CommandError;

constexpr std::string_view kSizeHelp = "size: 2x, 512w or 512h (or {by: scale|width|height, value})";
constexpr std::string_view kFormatHelp = "format: png|jpg|svg|pdf|webp";
constexpr std::string_view kBleedHelp = "bleed: points, or a length like \"3mm\" or \"0.125in\" (up to 144 pt, 2 in)";
// In points, at 72 to the inch. kBleedHelp states the same limit in words, so change both
// together.
constexpr double kMaxBleed = 144;
// Counts code points, not bytes: 200 four-byte characters take 800 bytes.
constexpr std::size_t kMaxSuffix = 200;

// Returns std::unexpected, which converts to the result type of each parse function here.
std::unexpected<CommandError> refuse(std::string_view command, std::string_view detail) {
  return std::unexpected(CommandError::invalid_params_with(command, std::string(detail)));
}

// The kind's limits hold whichever form the size came in.
bool within_limits(const doc::ExportSize& size) {
  return std::visit(
      [](const auto& s) {
        // A scale may go up to 64 and a width or height up to 16384, both inclusive. NaN fails the
        // first comparison below.
        const double largest = std::is_same_v<std::decay_t<decltype(s)>, doc::ExportByScale> ? 64 : 16384;
        return s.value > 0 && std::isfinite(s.value) && s.value <= largest;
      },
      size);
}

std::optional<doc::ExportSize> read_size(const Value& v) {
  // A bare number is a scale: 2 means 2x, while 512 is refused as above 64. A width of 512 has to
  // be written "512w" or as an object.
  if (v.is_number()) {
    const auto n = v.number_as_f64();
    if (!n) return std::nullopt;
    doc::ExportSize size = doc::ExportByScale{*n};
    return within_limits(size) ? std::optional(size) : std::nullopt;
  }
  if (v.is_string()) return doc::parse_export_size(v.as_string());
  auto read = base::json::from_value<doc::ExportSize>(v);
  if (!read || !within_limits(*read)) return std::nullopt;
  return *read;
}

// Leading dots and ASCII case are ignored, so ".PNG" reads as png. Spaces are not trimmed, so "
// png" is refused.
std::optional<doc::ExportFormat> read_format(std::string_view text) {
  while (!text.empty() && text.front() == '.') text.remove_prefix(1);
  std::string lower(text);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  constexpr std::array<std::pair<std::string_view, doc::ExportFormat>, 6> kFormats{{
      {"png", doc::ExportFormat::Png},
      {"jpg", doc::ExportFormat::Jpg},
      {"jpeg", doc::ExportFormat::Jpg},
      {"svg", doc::ExportFormat::Svg},
      {"pdf", doc::ExportFormat::Pdf},
      {"webp", doc::ExportFormat::Webp},
  }};
  for (const auto& [name, format] : kFormats)
    if (lower == name) return format;
  return std::nullopt;
}

// A number is taken as points and a string as a length with its unit, so "0.125in" gives 9. Other
// kinds of value leave points empty and are refused.
std::optional<double> read_bleed(const Value& v) {
  std::optional<double> points;
  if (v.is_number()) points = v.number_as_f64();
  if (v.is_string()) points = doc::parse_length_with_unit(v.as_string());
  // NaN is neither below 0 nor above the maximum, so the range checks alone would let it through.
  // Both 0 and 144 are accepted.
  if (!points || !std::isfinite(*points) || *points < 0 || *points > kMaxBleed) return std::nullopt;
  return points;
}

// Control characters (below 32, and 127 to 159) are dropped; the first 200
// characters left form the suffix.
std::string clean_suffix(std::string_view text) {
  std::string out;
  std::size_t kept = 0;
  for (std::size_t at = 0; at < text.size() && kept < kMaxSuffix;) {
    const base::utf8::Decoded d = base::utf8::decode(text, at);
    // A decoded length of 0 counts as one byte, so the loop always moves forward and ends.
    const std::size_t length = d.length ? d.length : 1;
    const char32_t c = d.code_point;
    // Dropped characters do not use up the limit: "a", a newline and "@2x" give "a@2x" with 4
    // counted.
    if (!(c < 32 || (c >= 127 && c <= 159))) {
      out.append(text.substr(at, length));
      ++kept;
    }
    at += length;
  }
  return out;
}

}  // namespace

std::expected<std::optional<doc::ExportSize>, CommandError> parse_export_size(std::string_view command,
                                                                              const Value& args) {
  const Value* v = arg_value(args, "size");
  // An empty optional inside a successful result means that no size was given, which callers must
  // tell apart from the error for a bad one.
  if (!v) return std::optional<doc::ExportSize>();
  auto size = read_size(*v);
  if (!size) return refuse(command, kSizeHelp);
  return size;
}

std::expected<doc::PrintSettings, CommandError> parse_print_options(std::string_view command, const Value& args,
                                                                    doc::PrintSettings print) {
  if (const Value* v = arg_value(args, "bleed")) {
    auto bleed = read_bleed(*v);
    if (!bleed) return refuse(command, kBleedHelp);
    print.bleed = *bleed;
  }
  // The pointers lead into the local copy, so a flag that is not given keeps the value passed in.
  const std::array<std::pair<std::string_view, bool*>, 3> flags{{
      {"cropMarks", &print.crop_marks},
      {"bleedMarks", &print.bleed_marks},
      {"cmyk", &print.cmyk},
  }};
  for (const auto& [name, field] : flags) {
    const Value* v = arg_value(args, name);
    if (!v) continue;
    auto on = value_as_bool(*v);
    if (!on) return refuse(command, fmt::format("{}: true or false", name));
    *field = *on;
  }
  return print;
}

// Checks size, format, print options and then the flags, and stops at the first bad one, so the
// error names a single argument.
std::expected<doc::ExportSetting, CommandError> parse_export_setting(std::string_view command,
                                                                     doc::ExportSetting base, const Value& args) {
  auto size = parse_export_size(command, args);
  if (!size) return std::unexpected(size.error());
  // The first star opens the expected and the second the optional; without a size the base keeps
  // its own.
  if (*size) base.size = **size;
  if (auto suffix = arg_str(args, "suffix")) base.suffix = clean_suffix(*suffix);
  // Read as text like the suffix: an array or an object counts as absent.
  if (auto format = arg_str(args, "format")) {
    auto read = read_format(*format);
    if (!read) return refuse(command, kFormatHelp);
    base.format = *read;
  }
  // The print options are read from the same flat object as size and format, starting from the
  // base's print settings.
  auto print = parse_print_options(command, args, base.print);
  if (!print) return std::unexpected(print.error());
  base.print = *print;
  const std::array<std::pair<std::string_view, bool*>, 5> flags{{
      {"contentsOnly", &base.contents_only},
      {"includeBoundingBox", &base.include_bounding_box},
      {"svgOutlineText", &base.svg_outline_text},
      {"svgIdAttribute", &base.svg_id_attribute},
      {"svgSimplifyStroke", &base.svg_simplify_stroke},
  }};
  for (const auto& [name, field] : flags) {
    const Value* v = arg_value(args, name);
    if (!v) continue;
    auto on = value_as_bool(*v);
    if (!on) return refuse(command, fmt::format("{}: true or false", name));
    *field = *on;
  }
  return base;
}

}  // namespace sketvane::engine
