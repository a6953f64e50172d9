/*
 * Turns the JSON values of a REST import into the document's paints, effects, layout grids, export
 * settings, vector paths and text. Small typed lookups yield nothing for a missing member, a wrong
 * kind or a number that isn't finite; the larger readers rest on them and either put a default in
 * place of what they can't read or leave the item out. Readers that take the import context share
 * its state: they bump its warnings, ask its sources for paints, paths and image bytes, and
 * register images in its key table. An image is either stored at once or given a deferred key,
 * depending on the context. Text is built in a fixed order, characters and base style first,
 * because the style runs and lists are worked out against them.
 */
#include "format/rest/rest_readers.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

#include <fmt/format.h>

#include "base/quote_input.hpp"
#include "base/utf8.hpp"
#include "format/image_store.hpp"
#include "geom/segment.hpp"
#include "geom/svg_path.hpp"
#include "render/encode/image_encode.hpp"
#include "render/pixel_buffer.hpp"

namespace sketvane::format {

namespace {

// Plain doubles let callers mix integer and floating bounds, which the template std::clamp can't
// deduce to one type. The value must not be NaN; the number readers below refuse those before they
// get here.
double clamp(double v, double lo, double hi) { return std::clamp(v, lo, hi); }

// The fallback also stands in for a member of the wrong kind or a number that isn't finite. It is
// returned as given, so callers clamp the result, not the input.
double number_or(const Value& object, std::string_view key, double fallback) {
  return rest_number(object, key).value_or(fallback);
}

// A JSON boolean is required: 1 or "true" gives the fallback.
bool bool_or(const Value& object, std::string_view key, bool fallback) {
  return rest_bool(object, key).value_or(fallback);
}

// Makes a missing member, a non-string and an empty string look alike, which suits comparisons
// with known names where anything else means the default.
std::string_view text_or_empty(const Value& object, std::string_view key) { return rest_text(object, key); }

// Yields a null value rather than a pointer when nothing is there, so lookups can be nested
// without checks in between.
const Value& member(const Value& object, std::string_view key) { return rest_member(object, key); }

// Blend of a paint or effect: pass-through or an unknown name is normal.
doc::BlendMode paint_blend(const Value& value) {
  // Pass-through is a valid name in the shared table, but it is turned to normal here.
  const auto name = rest_string(value, "blendMode");
  const auto mode = name ? blend_mode_from_name(*name) : std::nullopt;
  return mode && *mode != doc::BlendMode::PassThrough ? *mode : doc::BlendMode::Normal;
}

// Stands in for the name when the paint has no image reference, so such paints share one
// placeholder.
constexpr std::string_view kMissingImageName = "rest-image-missing";
constexpr std::uint32_t kPlaceholderSide = 64;

// The grey picture that stands for an image the file names but nobody
// has. The image store keeps images under the hash of their bytes (the
// document file accepts no other key), so each name gets bytes of its own:
// the same picture with the name written into it as PNG text. One name
// then shares one placeholder, and the document still saves.
std::optional<std::string> store_placeholder(doc::Document& document, std::string_view name) {
  auto buffer = render::PixelBuffer::make(kPlaceholderSide, kPlaceholderSide);
  if (!buffer) return std::nullopt;
  // Four bytes a pixel: an even light grey with alpha 255, so the placeholder is opaque. The bound
  // i + 3 keeps the last write inside the buffer.
  for (std::size_t i = 0; i + 3 < buffer->pixels.size(); i += 4) {
    buffer->pixels[i] = 217;
    buffer->pixels[i + 1] = 217;
    buffer->pixels[i + 2] = 217;
    buffer->pixels[i + 3] = 255;
  }
  auto png = render::encode_png(*buffer);
  if (!png) return std::nullopt;
  // The data of a PNG text chunk is a keyword, a zero byte and then the text. The zero must stay,
  // as it separates the keyword from the name appended after it.
  std::vector<std::uint8_t> text{'i', 'm', 'a', 'g', 'e', 'R', 'e', 'f', 0};
  text.insert(text.end(), name.begin(), name.end());
  // The chunk goes in before the image is added, since the store's key comes from the finished
  // bytes. Added without the name, the placeholders would be byte for byte the same and share one
  // key.
  auto added = add_image(document, render::insert_png_chunk(*png, "tEXt", text));
  if (!added) return std::nullopt;
  return std::move(added->hash);
}

std::string resolve_image(RestImportContext& context, std::string_view reference) {
  if (auto known = context.image_keys.find(reference); known != context.image_keys.end()) {
    // Counts uses, not images: a paint that repeats a deferred reference raises the count again.
    // Keys that don't carry the mark are already final and aren't counted.
    if (context.defer_images && known->second.starts_with(kDeferredImageMark)) ++context.deferred_image_uses;
    return known->second;
  }
  if (context.defer_images) {
    // The lookups may be a table other than this context's own. A key found there is used as it
    // is, with no deferral. When both are the same table, the search above has already missed and
    // the address test discards this one.
    const auto& before = context.lookups().image_keys;
    if (auto known = before.find(reference); &before != &context.image_keys && known != before.end())
      return known->second;
    // The key takes the list's size before the reference is appended, so its number is the
    // reference's index: the first deferred image gets 0, the next 1. Appending first would put
    // each number one too high.
    std::string key = deferred_image_key(context.deferred_images.size());
    context.deferred_images.emplace_back(reference);
    ++context.deferred_image_uses;
    context.image_keys.emplace(std::string(reference), key);
    return key;
  }
  // Stays empty when the reference is empty, there is no source, the source has no bytes or the
  // store refuses them; each of these ends in the placeholder below.
  std::optional<std::string> key;
  if (!reference.empty() && context.image_source.image_bytes) {
    if (auto bytes = context.image_source.image_bytes(reference)) {
      if (auto added = add_image(context.document, std::move(*bytes))) key = std::move(added->hash);
    }
  }
  if (!key) {
    // Counted once for each distinct reference, because the key is remembered below and later
    // calls return before reaching this point.
    ++context.missing_images;
    const std::string_view name = reference.empty() ? kMissingImageName : first_200_chars(reference);
    // Without a picture (the encoder failed) the paint names the image, as
    // an image the store lacks.
    key = store_placeholder(context.document, name).value_or(std::string(name));
  }
  // Remembered under the full reference, not the shortened name, and for placeholders too, so a
  // failed fetch isn't tried again.
  context.image_keys.emplace(std::string(reference), *key);
  return *key;
}

}  // namespace

// The mark followed by the index in decimal, so index 3 gives the mark and "3". The resolver
// recognises a deferred key by this prefix.
std::string deferred_image_key(std::size_t index) {
  return std::string(kDeferredImageMark) + std::to_string(index);
}

// Makes the file's own resolver available to other sources, with the same table and the same
// counting.
std::string resolve_rest_image(RestImportContext& context, std::string_view reference) {
  return resolve_image(context, reference);
}

namespace {

// Builds the image part of a paint; visibility, blend and opacity are put on afterwards by the
// caller. A scale mode other than the three tested here keeps the default of the paint type.
doc::ImagePaint image_paint(RestImportContext& context, const Value& value) {
  doc::ImagePaint out;
  const std::string_view mode = text_or_empty(value, "scaleMode");
  if (mode == "FIT") out.scale_mode = doc::ScaleMode::Fit;
  else if (mode == "TILE") out.scale_mode = doc::ScaleMode::Tile;
  else if (mode == "STRETCH") out.scale_mode = doc::ScaleMode::Crop;
  if (mode == "STRETCH") {
    const auto crop = rest_transform(member(value, "imageTransform"));
    // The transform is used as a crop when both a and d are clearly different from zero; otherwise
    // the default crop stays, though the scale mode is still Crop.
    if (crop && std::abs(crop->a) > 1e-9 && std::abs(crop->d) > 1e-9) out.crop = *crop;
  }
  out.image = resolve_image(context, text_or_empty(value, "imageRef"));
  const auto scale = rest_number(value, "scalingFactor");
  // A missing, zero or negative factor becomes 1, and large ones stop at 1000.
  out.scale = scale && *scale > 0 ? std::min(*scale, 1000.0) : 1.0;
  // Degrees are rounded to whole quarter turns: 450 gives 5, then 1, and -90 gives -1, then 3. The
  // clamp bounds the input before the remainder is taken and cast to int.
  const double turns = std::round(clamp(number_or(value, "rotation", 0), -1e6, 1e6) / 90.0);
  int quarter = static_cast<int>(std::fmod(turns, 4.0));
  // fmod keeps the sign of its first operand, so negative turns land in -3 to 0 and are moved up
  // into 0 to 3.
  if (quarter < 0) quarter += 4;
  out.rotation = quarter;
  const Value& filters = member(value, "filters");
  // A missing filter is 0, and so is each of them when "filters" itself is missing, since the
  // lookup then runs on the null value.
  const auto filter = [&](std::string_view key) { return static_cast<float>(clamp(number_or(filters, key, 0), -1, 1)); };
  out.filters = {.exposure = filter("exposure"),
                 .contrast = filter("contrast"),
                 .saturation = filter("saturation"),
                 .temperature = filter("temperature"),
                 .tint = filter("tint"),
                 .highlights = filter("highlights"),
                 .shadows = filter("shadows")};
  return out;
}

}  // namespace

// ---- plain values ----

std::string_view first_200_chars(std::string_view text) {
  // The limit counts characters, and the cut falls on the byte where the next one starts, so a
  // multi-byte character is never split. The result is a view into the argument and must not
  // outlive it.
  if (const auto cut = base::utf8::char_to_byte(text, kRestNameLimit)) return text.substr(0, *cut);
  return text;
}

// Cut first, escaped second: the other way round could end the text in the middle of an escape.
// The result can therefore be longer than the limit.
std::string quoted_in_warning(std::string_view text) { return base::escape_input(first_200_chars(text)); }

// The base of the numeric readers. Whatever gets through is finite, which is what lets them clamp,
// compare and cast without a NaN check of their own. A null object is allowed and yields nothing.
std::optional<double> finite_number_field(const Value* object, std::string_view key) {
  if (!object || !object->is_object()) return std::nullopt;
  const Value* v = object->find(key);
  if (!v || !v->is_number()) return std::nullopt;
  const auto d = v->number_as_f64();
  if (!d || !std::isfinite(*d)) return std::nullopt;
  return d;
}

std::optional<double> rest_number(const Value& object, std::string_view key) {
  return finite_number_field(&object, key);
}

// Brings the number into 0 to 1,000,000 but keeps a missing one apart from zero, so the caller can
// still choose its default: -5 gives 0, no member gives nothing.
std::optional<double> rest_clamped_number(const Value& object, std::string_view key) {
  const auto v = rest_number(object, key);
  if (!v) return std::nullopt;
  return clamp(*v, 0, 1e6);
}

// The span points into the JSON value, so the document must stay alive while it is used. Items
// past the list limit are dropped without a warning, and anything but an array reads as an empty
// list.
std::span<const Value> rest_array(const Value& object, std::string_view key) {
  const Value& v = member(object, key);
  if (!v.is_array()) return {};
  const auto items = v.as_array();
  return items.first(std::min(items.size(), kRestListLimit));
}

// Unlike the text reader, this tells a missing string from an empty one. The view points into the
// JSON value.
std::optional<std::string_view> rest_string(const Value& object, std::string_view key) {
  const Value& v = member(object, key);
  if (!v.is_string()) return std::nullopt;
  return v.as_string();
}

// The null value is static, so the reference returned for a missing member, or for a lookup in
// something that is no object, stays valid after the call. Nested lookups rely on that.
const Value& rest_member(const Value& object, std::string_view key) {
  static const Value kNull;
  const Value* v = object.is_object() ? object.find(key) : nullptr;
  return v ? *v : kNull;
}

std::string_view rest_text(const Value& object, std::string_view key) {
  return rest_string(object, key).value_or(std::string_view());
}

// Keeps a missing or non-boolean member apart from false, so a style can inherit instead of
// switching something off.
std::optional<bool> rest_bool(const Value& object, std::string_view key) {
  const Value& v = member(object, key);
  if (!v.is_bool()) return std::nullopt;
  return v.as_bool();
}

// Names must match exactly, including case. Pass-through is returned like the others; readers of
// paints and effects turn it to normal themselves. The two linear names map to the plus modes, not
// to modes of the same name.
std::optional<doc::BlendMode> blend_mode_from_name(std::string_view name) {
  using B = doc::BlendMode;
  static constexpr std::pair<std::string_view, B> kNames[] = {
      {"PASS_THROUGH", B::PassThrough}, {"NORMAL", B::Normal},         {"DARKEN", B::Darken},
      {"MULTIPLY", B::Multiply},        {"LINEAR_BURN", B::PlusDarker}, {"COLOR_BURN", B::ColorBurn},
      {"LIGHTEN", B::Lighten},          {"SCREEN", B::Screen},          {"LINEAR_DODGE", B::PlusLighter},
      {"COLOR_DODGE", B::ColorDodge},   {"OVERLAY", B::Overlay},        {"SOFT_LIGHT", B::SoftLight},
      {"HARD_LIGHT", B::HardLight},     {"DIFFERENCE", B::Difference},  {"EXCLUSION", B::Exclusion},
      {"HUE", B::Hue},                  {"SATURATION", B::Saturation},  {"COLOR", B::Color},
      {"LUMINOSITY", B::Luminosity},
  };
  for (const auto& [text, mode] : kNames) {
    if (text.size() == name.size() && text == name) return mode;
  }
  return std::nullopt;
}

// Red, green and blue must all be there, or there is no color; a missing alpha means opaque.
// Channels outside 0 to 1 are clamped, so 1.2 becomes 1.
std::optional<doc::Color> rest_color(const Value& value) {
  const auto r = rest_number(value, "r");
  const auto g = rest_number(value, "g");
  const auto b = rest_number(value, "b");
  if (!r || !g || !b) return std::nullopt;
  const auto unit = [](double d) { return static_cast<float>(clamp(d, 0, 1)); };
  const auto a = rest_number(value, "a");
  return doc::Color::clamped(unit(*r), unit(*g), unit(*b), a ? unit(*a) : 1.0f);
}

// The file writes the matrix by rows and the transform takes it by columns: [[1,0,30],[0,1,40]]
// becomes {1,0,0,1,30,40}, a move by 30 and 40. Further rows or columns are ignored; a short row
// or one unreadable entry refuses the whole matrix.
std::optional<geom::Transform> rest_transform(const Value& value) {
  if (!value.is_array() || value.as_array().size() < 2) return std::nullopt;
  const auto rows = value.as_array();
  double m[2][3];
  for (int r = 0; r < 2; ++r) {
    if (!rows[r].is_array() || rows[r].as_array().size() < 3) return std::nullopt;
    const auto row = rows[r].as_array();
    for (int c = 0; c < 3; ++c) {
      if (!row[c].is_number()) return std::nullopt;
      const auto d = row[c].number_as_f64();
      if (!d || !std::isfinite(*d)) return std::nullopt;
      m[r][c] = *d;
    }
  }
  for (int r = 0; r < 2; ++r) {
    // Entries out of range refuse the matrix instead of being clamped, because changing one entry
    // alone would give a different shape of transform. Translations may be ten times as large as
    // the other entries.
    if (std::abs(m[r][0]) > 1e6 || std::abs(m[r][1]) > 1e6 || std::abs(m[r][2]) > 1e7) return std::nullopt;
  }
  return geom::Transform{m[0][0], m[1][0], m[0][1], m[1][1], m[0][2], m[1][2]};
}

// Half a point is no point: without both coordinates the caller's default applies.
std::optional<geom::Point> rest_point(const Value& value) {
  const auto x = rest_number(value, "x");
  const auto y = rest_number(value, "y");
  if (!x || !y) return std::nullopt;
  return geom::Point{*x, *y};
}

// A stop without a readable position or color is refused, since the list reader can leave it out
// and keep the others.
std::optional<doc::ColorStop> rest_color_stop(const Value& value) {
  const auto position = rest_number(value, "position");
  const auto color = rest_color(member(value, "color"));
  if (!position || !color) return std::nullopt;
  return doc::ColorStop{static_cast<float>(clamp(*position, 0, 1)), *color};
}

// Starts from a complete gradient, black fading to transparent, and replaces the handles and the
// stops independently where the file gives usable ones. Linear runs from the top middle to the
// bottom middle; the other kinds start at the center.
doc::Gradient rest_gradient(doc::GradientKind kind, const Value& paint) {
  doc::Gradient out{.kind = kind, .stops = {{0, {0, 0, 0, 1}}, {1, {0, 0, 0, 0}}}};
  if (kind == doc::GradientKind::Linear) {
    out.from = {0.5, 0};
    out.to = {0.5, 1};
    out.width = {-0.5, 0};
  } else {
    out.from = {0.5, 0.5};
    out.to = {0.5, 1};
    out.width = {1, 0.5};
  }
  std::vector<geom::Point> handles;
  for (const Value& element : rest_array(paint, "gradientHandlePositions")) {
    if (auto p = rest_point(element)) handles.push_back({clamp(p->x, -1000, 1000), clamp(p->y, -1000, 1000)});
  }
  // With fewer than two readable handles the default geometry stays whole, rather than mixing one
  // handle from the file with defaults.
  if (handles.size() >= 2) {
    out.from = handles[0];
    out.to = handles[1];
    // With two handles the third is made by turning the axis a quarter turn about its start: from
    // (0.5, 0) and to (0.5, 1) give (-0.5, 0), the same as the linear default above.
    out.width = handles.size() >= 3 ? handles[2]
                                    : geom::Point{out.from.x - (out.to.y - out.from.y),
                                                  out.from.y + (out.to.x - out.from.x)};
  }
  std::vector<doc::ColorStop> stops;
  for (const Value& element : rest_array(paint, "gradientStops")) {
    if (auto stop = rest_color_stop(element)) stops.push_back(*stop);
  }
  // One readable stop is enough to replace the defaults. Stops keep the order of the file; nothing
  // is sorted here.
  if (!stops.empty()) out.stops = std::move(stops);
  return out;
}

// The caller passes the radius it has already read; it is narrowed further here, to 10,000. The
// two offsets and the start radius are filled in for a uniform blur as well.
doc::Blur rest_blur(const Value& effect, double radius) {
  doc::Blur out;
  out.blur_type = text_or_empty(effect, "blurType") == "PROGRESSIVE" ? doc::BlurType::Progressive
                                                                     : doc::BlurType::Uniform;
  out.radius = std::isfinite(radius) ? clamp(radius, 0, 10000) : 0;
  out.start_radius = std::min(rest_clamped_number(effect, "startRadius").value_or(0), 10000.0);
  const auto point = [&](std::string_view key, geom::Point fallback) {
    // Clamped after the default is chosen, so both sources pass the same bounds. A point with one
    // coordinate missing falls back as a whole.
    const geom::Point p = rest_point(member(effect, key)).value_or(fallback);
    return geom::Point{clamp(p.x, -1000, 1000), clamp(p.y, -1000, 1000)};
  };
  out.start = point("startOffset", {0.5, 0});
  out.end = point("endOffset", {0.5, 1});
  return out;
}

// Gives the size and, where the two axes differ, a second size for y. The vector wins over the
// single number: (2, 3) gives 2 and 3, (2, 2) gives 2 and none, and without a vector "noiseSize"
// or the default is used alone.
std::pair<double, std::optional<double>> rest_noise_size(const Value& effect, double default_size) {
  double size = default_size;
  if (const auto s = rest_number(effect, "noiseSize")) size = clamp(*s, 0, 1e6);
  if (const auto v = rest_point(member(effect, "noiseSizeVector"))) {
    std::optional<double> second;
    if (v->x != v->y) second = clamp(v->y, 0, 1e6);
    return {clamp(v->x, 0, 1e6), second};
  }
  return {size, std::nullopt};
}

// Takes the radius as given, so the caller must have brought it into range. Spread may be
// negative, unlike the radius.
doc::Shadow rest_shadow(const Value& effect, double radius) {
  doc::Shadow out;
  // A shadow whose color can't be read is still kept, as black at a quarter opacity.
  out.color = rest_color(member(effect, "color")).value_or(doc::Color{0, 0, 0, 0.25f});
  const auto offset = rest_point(member(effect, "offset"));
  out.offset = offset ? geom::Point{clamp(offset->x, -1e6, 1e6), clamp(offset->y, -1e6, 1e6)} : geom::Point{0, 0};
  out.radius = radius;
  out.spread = clamp(number_or(effect, "spread", 0), -1e6, 1e6);
  out.blend = paint_blend(effect);
  out.show_behind = bool_or(effect, "showShadowBehindNode", false);
  return out;
}

// Picks a preview device from the short and the long side, so orientation doesn't matter. 393 by
// 852 gives "iPhone 16", 440 by 956 "iPhone 16 Pro Max", 744 by 1133 (ratio about 1.52) "iPad
// mini", and 1440 by 1024 "Desktop", because its long side is over 1400.
std::string device_name_for_size(std::optional<std::pair<double, double>> size) {
  // Written as "not greater than zero" so that NaN is refused together with zero and negative
  // sizes.
  if (!size || !(size->first > 0) || !(size->second > 0)) return "None";
  const double s = std::min(size->first, size->second);
  const double l = std::max(size->first, size->second);
  if (s <= 500) return l >= 900 ? "iPhone 16 Pro Max" : "iPhone 16";
  return l / s < 1.55 && l <= 1400 ? "iPad mini" : "Desktop";
}

// ---- paints, effects, grids ----

namespace {

// The members every kind of paint has, onto the paint of that kind.
doc::Paint finish_paint(doc::Paint out, const Value& value, double opacity) {
  // Opacity comes from the caller, not from the value, because a solid paint has already
  // multiplied its color's alpha into it.
  out.visible = bool_or(value, "visible", true);
  out.blend = paint_blend(value);
  out.opacity = static_cast<float>(opacity);
  return out;
}

}  // namespace

// Reads the kinds that need nothing from the import, solid colors and gradients. Without a context
// it can't warn or resolve images, so other types, images included, yield nothing and are left to
// the caller.
std::optional<doc::Paint> rest_plain_paint(const Value& value) {
  const auto type = rest_string(value, "type");
  if (!type) return std::nullopt;
  doc::Paint out;
  double opacity = clamp(number_or(value, "opacity", 1), 0, 1);
  if (*type == "SOLID") {
    if (const auto color = rest_color(member(value, "color"))) {
      out.kind = doc::SolidPaint{{color->r, color->g, color->b, 1}};
      // The color's alpha moves into the paint's opacity and the color itself is kept opaque:
      // alpha 0.5 with opacity 0.4 gives 0.2. Keeping the alpha in the color too would apply it
      // twice.
      opacity *= color->a;
    } else {
      // A solid paint with an unreadable color stays in the list as black instead of vanishing.
      out.kind = doc::SolidPaint{{0, 0, 0, 1}};
    }
  } else if (*type == "GRADIENT_LINEAR") {
    out.kind = rest_gradient(doc::GradientKind::Linear, value);
  } else if (*type == "GRADIENT_RADIAL") {
    out.kind = rest_gradient(doc::GradientKind::Radial, value);
  } else if (*type == "GRADIENT_ANGULAR") {
    out.kind = rest_gradient(doc::GradientKind::Angular, value);
  } else if (*type == "GRADIENT_DIAMOND") {
    out.kind = rest_gradient(doc::GradientKind::Diamond, value);
  } else {
    return std::nullopt;
  }
  return finish_paint(std::move(out), value, opacity);
}

// Tries the context's own paint source, then images, then the plain kinds, and warns about a type
// none of them knows.
std::optional<doc::Paint> rest_paint(RestImportContext& context, const Value& value) {
  if (context.paint_source.paint) {
    // When a source is set and the value carries an index, the source's answer is final: an empty
    // one skips the paint, with no warning from here and no try at the readers below.
    if (value.find("paintIndex") != nullptr) return context.paint_source.paint(value);
  }
  const auto type = rest_string(value, "type");
  // A paint without a type is skipped silently; the warning below needs a name to report.
  if (!type) return std::nullopt;
  if (*type == "IMAGE") {
    doc::Paint out;
    const double opacity = clamp(number_or(value, "opacity", 1), 0, 1);
    out.kind = image_paint(context, value);
    return finish_paint(std::move(out), value, opacity);
  }
  if (auto plain = rest_plain_paint(value)) return plain;
  context.warnings.bump(fmt::format("{} paints are not supported and were skipped", quoted_in_warning(*type)));
  return std::nullopt;
}

// Paints that can't be read are left out, so a position in the result need not match the position
// in the file.
std::vector<doc::Paint> read_rest_paint_list(std::span<const Value> elements, RestImportContext& context) {
  std::vector<doc::Paint> out;
  // The limit is applied here as well because callers may pass a span that didn't come through the
  // array reader.
  for (const Value& element : elements.first(std::min(elements.size(), kRestListLimit))) {
    if (auto paint = rest_paint(context, element)) out.push_back(std::move(*paint));
  }
  return out;
}

// Builds one effect by its type name; an unknown type is warned about and skipped, a missing one
// skipped silently. The radius read first, 0 by default, serves shadows and blurs; texture and
// glass read the same member again with a default of 4.
std::optional<doc::Effect> rest_effect(RestImportContext& context, const Value& value) {
  const double radius = clamp(number_or(value, "radius", 0), 0, 1e6);
  const auto type = rest_string(value, "type");
  if (!type) return std::nullopt;
  doc::Effect out;
  if (*type == "DROP_SHADOW") {
    out.kind = doc::DropShadow{rest_shadow(value, radius)};
  } else if (*type == "INNER_SHADOW") {
    out.kind = doc::InnerShadow{rest_shadow(value, radius)};
  } else if (*type == "LAYER_BLUR") {
    out.kind = doc::LayerBlur{rest_blur(value, radius)};
  } else if (*type == "BACKGROUND_BLUR") {
    out.kind = doc::BackgroundBlur{rest_blur(value, radius)};
  } else if (*type == "NOISE") {
    doc::Noise noise;
    // Assigns both halves at once, so a missing second size also clears the one for y.
    std::tie(noise.size, noise.size_y) = rest_noise_size(value, 0.5);
    const std::string_view mode = text_or_empty(value, "noiseType");
    noise.mode = mode == "MULTITONE" ? doc::NoiseMode::Multi
                 : mode == "DUOTONE" ? doc::NoiseMode::Duo
                                     : doc::NoiseMode::Mono;
    noise.density = clamp(number_or(value, "density", 0.5), 0, 1);
    noise.color = rest_color(member(value, "color")).value_or(doc::Color{0, 0, 0, 0.25f});
    // The second color is read and given a default in every noise mode, so it is filled in even
    // where the mode isn't duotone.
    noise.secondary = rest_color(member(value, "secondaryColor")).value_or(doc::Color{1, 1, 1, 0.25f});
    noise.opacity = static_cast<float>(clamp(number_or(value, "opacity", 0.25), 0, 1));
    noise.blend = paint_blend(value);
    out.kind = noise;
  } else if (*type == "TEXTURE") {
    doc::Texture texture;
    std::tie(texture.size, texture.size_y) = rest_noise_size(value, 0.5);
    texture.radius = clamp(number_or(value, "radius", 4), 0, 1e6);
    texture.clip_to_shape = bool_or(value, "clipToShape", false);
    out.kind = texture;
  } else if (*type == "GLASS") {
    // Frost is taken from "radius" and clamped here. The other numbers are finite but otherwise as
    // the file has them, and their ranges are left to the sanitizing step below, which must
    // therefore not be skipped.
    doc::Glass glass{
        .light_angle = number_or(value, "lightAngle", -45),
        .light_intensity = number_or(value, "lightIntensity", 0.8),
        .refraction = number_or(value, "refraction", 0.8),
        .depth = number_or(value, "depth", 20),
        .dispersion = number_or(value, "dispersion", 0.5),
        .frost = clamp(number_or(value, "radius", 4), 0, 1e6),
        .splay = number_or(value, "splay", 0),
    };
    out.kind = glass.sanitized();
  } else {
    context.warnings.bump(fmt::format("{} effects are not supported and were skipped", quoted_in_warning(*type)));
    return std::nullopt;
  }
  out.visible = bool_or(value, "visible", true);
  return out;
}

std::vector<doc::Effect> rest_effects(std::span<const Value> elements, RestImportContext& context) {
  std::vector<doc::Effect> out;
  for (const Value& element : elements.first(std::min(elements.size(), kRestListLimit))) {
    if (auto effect = rest_effect(context, element)) out.push_back(std::move(*effect));
  }
  return out;
}

// The pattern decides the kind, the default color and the default section size: 10 for a square
// grid, 0 for columns and rows. Without a known pattern there is no grid, and no warning either.
std::optional<doc::LayoutGrid> rest_layout_grid(const Value& value) {
  const auto pattern = rest_string(value, "pattern");
  if (!pattern) return std::nullopt;
  doc::LayoutGrid out;
  double size = 0;
  if (*pattern == "COLUMNS") {
    out.kind = doc::GridKind::Columns;
    out.color = {1, 0, 0, 0.1f};
  } else if (*pattern == "ROWS") {
    out.kind = doc::GridKind::Rows;
    out.color = {0, 0.4f, 1, 0.1f};
  } else if (*pattern == "GRID") {
    out.kind = doc::GridKind::Grid;
    out.color = {1, 0, 0, 0.1f};
    size = 10;
  } else {
    return std::nullopt;
  }
  out.size = rest_clamped_number(value, "sectionSize").value_or(size);
  const auto count = rest_number(value, "count");
  // The range is tested before the cast, which would be undefined for a negative or huge number.
  // 12.9 gives 12; a count that is missing, below 1 or above 1000 gives 0.
  out.count = count && *count >= 1 && *count <= 1000 ? static_cast<std::uint32_t>(*count) : 0;
  out.gutter = clamp(number_or(value, "gutterSize", 20), 0, 1e6);
  out.offset = clamp(number_or(value, "offset", 0), 0, 1e6);
  const std::string_view align = text_or_empty(value, "alignment");
  out.align = align == "MIN"      ? doc::GridAlign::Min
              : align == "CENTER" ? doc::GridAlign::Center
              : align == "MAX"    ? doc::GridAlign::Max
                                  : doc::GridAlign::Stretch;
  // The file's color replaces the pattern's only when it is complete; otherwise the default set
  // above remains.
  if (const auto color = rest_color(member(value, "color"))) out.color = *color;
  out.visible = bool_or(value, "visible", true);
  return out;
}

std::vector<doc::LayoutGrid> read_rest_layout_grid_list(std::span<const Value> elements) {
  std::vector<doc::LayoutGrid> out;
  for (const Value& element : elements.first(std::min(elements.size(), kRestListLimit))) {
    if (auto grid = rest_layout_grid(element)) out.push_back(*grid);
  }
  return out;
}

// Yields one setting for each element, up to the list limit, so the order and positions of the
// file are kept.
std::vector<doc::ExportSetting> export_settings_from_json(std::span<const Value> elements) {
  std::vector<doc::ExportSetting> out;
  for (const Value& element : elements.first(std::min(elements.size(), kRestListLimit))) {
    // Nothing is dropped: a setting the document can't hold is brought
    // into range, and what can't be read takes the defaults.
    doc::ExportSetting setting;
    // A copy, because the name is put into lower case and the JSON text can't be changed. With the
    // leading dots dropped as well, ".JPG" and "jpg" mean the same.
    std::string format(text_or_empty(element, "format"));
    for (char& c : format)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    std::string_view name = format;
    while (name.starts_with('.')) name.remove_prefix(1);
    if (name == "jpg" || name == "jpeg") setting.format = doc::ExportFormat::Jpg;
    else if (name == "svg") setting.format = doc::ExportFormat::Svg;
    else if (name == "pdf") setting.format = doc::ExportFormat::Pdf;
    else if (name == "webp") setting.format = doc::ExportFormat::Webp;
    else setting.format = doc::ExportFormat::Png;
    setting.suffix = std::string(first_200_chars(text_or_empty(element, "suffix")));
    const Value& constraint = member(element, "constraint");
    const std::string_view type = text_or_empty(constraint, "type");
    const auto value = rest_number(constraint, "value");
    double size = 1;
    // A missing, zero or negative value counts as 1, which means a scale of 1 but also a width or
    // height of 1.
    if (value && std::isfinite(*value) && *value > 0) size = std::min(*value, 1e6);
    if (type == "WIDTH") setting.size = doc::ExportByWidth{size};
    else if (type == "HEIGHT") setting.size = doc::ExportByHeight{size};
    else setting.size = doc::ExportByScale{std::min(size, 64.0)};
    out.push_back(std::move(setting));
  }
  return out;
}

// Maps the name of an overridden field to the group of properties it belongs to, so "paddingTop"
// and "horizontalPadding" both give "padding". A field in no group yields nothing. The returned
// view is of a literal and outlives the call.
std::optional<std::string_view> override_field_group(std::string_view field) {
  struct Group {
    std::string_view name;
    std::initializer_list<std::string_view> fields;
  };
  // Must stay static: an initializer list doesn't own its items, and their storage lives just as
  // long as this table.
  static const Group kGroups[] = {
      {"name", {"name"}},
      {"component", {"componentId"}},
      {"size", {"size", "width", "height"}},
      {"fills", {"fills", "fillStyleId"}},
      {"strokes",
       {"strokes", "strokeCap", "strokeJoin", "strokeAlign", "strokeWeight", "strokeDashes", "strokeStyleId",
        "strokeTopWeight", "strokeLeftWeight", "strokeRightWeight", "strokeBottomWeight",
        "individualStrokeWeights"}},
      {"effects", {"effects", "effectStyleId"}},
      {"opacity", {"opacity"}},
      {"visible", {"visible"}},
      {"corners",
       {"cornerRadius", "topLeftRadius", "topRightRadius", "bottomLeftRadius", "bottomRightRadius",
        "cornerSmoothing", "rectangleCornerRadii"}},
      {"padding",
       {"paddingTop", "paddingLeft", "paddingRight", "paddingBottom", "verticalPadding", "horizontalPadding"}},
      {"gap", {"itemSpacing", "counterAxisSpacing"}},
      {"grids", {"layoutGrids", "gridStyleId"}},
      {"exports", {"exportSettings"}},
      {"interactions", {"reactions", "interactions"}},
      {"alignment", {"primaryAxisAlignItems", "counterAxisAlignItems"}},
      {"characters", {"characters"}},
      {"textStyle",
       {"fontName", "fontSize", "textCase", "fontStyle", "fontFamily", "fontWeight", "lineHeight", "textStyleId",
        "listSpacing", "hangingList", "letterSpacing", "textDecoration", "textAutoResize", "paragraphIndent",
        "paragraphSpacing", "textAlignVertical", "hangingPunctuation", "textAlignHorizontal",
        "textDecorationStyle", "textDecorationColor", "textDecorationOffset", "textDecorationSkipInk",
        "textDecorationThickness"}},
  };
  for (const Group& group : kGroups) {
    for (std::string_view name : group.fields) {
      if (name == field) return group.name;
    }
  }
  return std::nullopt;
}

// ---- geometry ----

std::optional<RestPath> read_rest_geometry(RestImportContext& context, const Value& node, std::string_view key) {
  // Joins the readable paths under the key into one path. Bad elements are skipped one by one with
  // a warning, so a single broken path doesn't cost the node the rest of its geometry.
  const std::size_t text_limit = context.geometry.path_text;
  const std::size_t element_limit = context.geometry.elements;
  std::optional<RestPath> out;
  for (const Value& element : rest_array(node, key)) {
    RestGivenPath parsed;
    if (const auto text = rest_string(element, "path")) {
      // Checked before parsing, so an overlong text costs no parsing work.
      if (text->size() > text_limit) {
        context.warnings.bump("very long vector paths were skipped");
        continue;
      }
      parsed = geom::parse_svg_path(*text);
    } else if (context.path_source.path) {
      parsed = context.path_source.path(element);
    }
    // Two levels of emptiness: without an outer value the element gave no path and is passed over
    // silently; an outer value holding nothing is a path that was given but couldn't be read, and
    // that warns below.
    if (!parsed) continue;
    // The element limit holds for the joined path. With a limit of 10 and 7 held, a path of 4 is
    // skipped, yet a later one of 3 still fits.
    const std::size_t held = out ? out->path.size() : 0;
    const auto box = *parsed ? geom::path_bounding_box(**parsed) : std::nullopt;
    // A path with no bounding box passes this test. The finite check stands beside the range
    // check, and the elements themselves are checked again below.
    const bool box_ok = !box || (std::isfinite(box->x0) && std::isfinite(box->y0) && std::isfinite(box->x1) &&
                                 std::isfinite(box->y1) && std::abs(box->x0) <= kRestCoordinateLimit &&
                                 std::abs(box->y0) <= kRestCoordinateLimit && std::abs(box->x1) <= kRestCoordinateLimit &&
                                 std::abs(box->y1) <= kRestCoordinateLimit);
    // The test for a missing path must come first, since the ones after it read through the value.
    if (!*parsed || !box_ok || !geom::all_finite(**parsed) || held + (*parsed)->size() > element_limit) {
      context.warnings.bump("invalid or oversized vector path data was skipped");
      continue;
    }
    if (!out) {
      out.emplace();
      // The first accepted element sets the winding rule for the whole joined path; the rules of
      // later elements aren't read.
      out->winding = text_or_empty(element, "windingRule") == "EVENODD" ? doc::Winding::EvenOdd
                                                                         : doc::Winding::NonZero;
    }
    const auto& elements = (*parsed)->elements;
    // The first path is moved rather than copied. The reference above looks at the same elements,
    // so it is used only in the other branch, where nothing has been moved.
    if (out->path.elements.empty()) out->path.elements = std::move((*parsed)->elements);
    else out->path.elements.insert(out->path.elements.end(), elements.begin(), elements.end());
  }
  // Accepted paths can still be empty; a result with no elements counts as no geometry.
  if (out && out->path.empty()) return std::nullopt;
  return out;
}

// ---- text ----

std::optional<doc::LineHeight> rest_value_with_unit(const Value& object, std::string_view key) {
  // Reads a number with its unit; here it serves the thickness and offset of text decorations.
  // "AUTO" is settled before the number is looked at, as it needs none. A number beyond 10,000
  // either way is refused, not clamped, so the caller keeps the inherited value.
  const Value& v = member(object, key);
  const std::string_view unit = text_or_empty(v, "unit");
  if (unit == "AUTO") return doc::LineHeight{doc::LineHeight::Auto{}};
  const auto value = rest_number(v, "value");
  if (!value || std::abs(*value) > 10000) return std::nullopt;
  if (unit == "PIXELS") return doc::LineHeight{doc::LineHeight::Pixels{*value}};
  if (unit == "PERCENT") return doc::LineHeight{doc::LineHeight::Percent{*value}};
  return std::nullopt;
}

namespace {

std::optional<std::string> name_text(const Value& object, std::string_view key) {
  const auto text = rest_string(object, key);
  // White space alone counts as no name, so the inherited one stays. The trimming is for this
  // test; the name returned keeps its spaces.
  if (!text || base::utf8::trim_white_space(*text).empty()) return std::nullopt;
  return std::string(first_200_chars(*text));
}

bool is_default_look(const doc::DecorationLook& look) { return look == doc::DecorationLook{}; }

}  // namespace

// Lays the file's style over a base: what is missing or unreadable keeps the base's value. The
// base is the default style for a whole text, and the text's own style for an override, so an
// entry in the override table needs to name just what differs.
doc::TextStyle rest_text_style(RestImportContext& context, const Value& style, const doc::TextStyle& base) {
  doc::TextStyle out = base;
  if (!style.is_object()) return out;
  if (auto family = name_text(style, "fontFamily")) out.font_family = std::move(*family);
  if (auto font_style = name_text(style, "fontStyle")) {
    // Weight and italic matter only when no style name is given. Either can stand alone, and the
    // other half is then taken from the base.
    out.font_style = std::move(*font_style);
  } else if (style.find("fontWeight") || style.find("italic")) {
    int weight = 0;
    if (const auto w = rest_number(style, "fontWeight")) {
      // The weight comes from the file, else from the base's "wght" axis, else from the base's
      // style name. With just "italic": true over a bold base, the weight is the base's and the
      // new name adds the italic.
      weight = static_cast<int>(std::trunc(clamp(*w, 1, 1000)));
    } else if (auto wght = base.variations.find("wght"); wght != base.variations.end() && std::isfinite(wght->second)) {
      weight = static_cast<int>(clamp(std::round(wght->second), 1, 1000));
    } else {
      weight = doc::font_weight_from_name(base.font_style);
    }
    const bool italic = rest_bool(style, "italic").value_or(doc::font_is_italic(base));
    out.font_style = doc::italic_style_name(doc::weight_style_name(weight), italic);
  }
  // Zero and negative sizes are ignored, while small positive ones are raised: 0.1 becomes 0.5.
  if (const auto size = rest_number(style, "fontSize"); size && *size > 0) out.font_size = clamp(*size, 0.5, 10000);
  const auto px = rest_clamped_number(style, "lineHeightPx");
  const auto percent = rest_clamped_number(style, "lineHeightPercentFontSize");
  const std::string_view unit = text_or_empty(style, "lineHeightUnit");
  // A known unit whose number is missing keeps the base's line height. Without a known unit the
  // percentage wins over the pixels: 150 percent with 24 pixels gives 150 percent.
  if (unit == "PIXELS") {
    if (px) out.line_height = {doc::LineHeight::Pixels{*px}};
  } else if (unit == "FONT_SIZE_%") {
    if (percent) out.line_height = {doc::LineHeight::Percent{*percent}};
  } else if (unit == "INTRINSIC_%") {
    out.line_height = {doc::LineHeight::Auto{}};
  } else if (percent) {
    out.line_height = {doc::LineHeight::Percent{*percent}};
  } else if (px) {
    out.line_height = {doc::LineHeight::Pixels{*px}};
  }
  if (const auto spacing = rest_number(style, "letterSpacing")) {
    // Zero is always held as 0 percent, so a spacing of none has one form here and styles that
    // both set it compare equal.
    out.letter_spacing = *spacing == 0 ? doc::LetterSpacing{doc::LetterSpacing::Percent{0}}
                                       : doc::LetterSpacing{doc::LetterSpacing::Pixels{clamp(*spacing, -1e4, 1e4)}};
  }
  const std::string_view text_case = text_or_empty(style, "textCase");
  if (text_case == "ORIGINAL") out.text_case = doc::TextCase::Original;
  else if (text_case == "UPPER") out.text_case = doc::TextCase::Upper;
  else if (text_case == "LOWER") out.text_case = doc::TextCase::Lower;
  else if (text_case == "TITLE") out.text_case = doc::TextCase::Title;
  else if (text_case == "SMALL_CAPS" || text_case == "SMALL_CAPS_FORCED") out.text_case = doc::TextCase::SmallCaps;
  const std::string_view decoration = text_or_empty(style, "textDecoration");
  if (decoration == "NONE") out.decoration = doc::TextDecoration::None;
  else if (decoration == "UNDERLINE") out.decoration = doc::TextDecoration::Underline;
  else if (decoration == "STRIKETHROUGH") out.decoration = doc::TextDecoration::Strikethrough;

  // Starts from the base's look, so an override that changes the thickness alone keeps the
  // inherited style, offset and color.
  doc::DecorationLook look = base.decoration_look.value_or(doc::DecorationLook{});
  const std::string_view look_style = text_or_empty(style, "textDecorationStyle");
  if (look_style == "SOLID") look.style = doc::DecorationStyle::Solid;
  else if (look_style == "DOTTED") look.style = doc::DecorationStyle::Dotted;
  else if (look_style == "WAVY") look.style = doc::DecorationStyle::Wavy;
  if (auto thickness = rest_value_with_unit(style, "textDecorationThickness")) look.thickness = *thickness;
  if (auto offset = rest_value_with_unit(style, "textDecorationOffset")) look.offset = *offset;
  if (auto skip = rest_bool(style, "textDecorationSkipInk")) look.skip_ink = *skip;
  // A color member that is there but can't be read clears the inherited color; one that is absent
  // leaves it alone.
  if (const Value* color = style.find("textDecorationColor")) {
    look.color = rest_color(member(member(*color, "value"), "color"));
  }
  // A look equal to the default is stored as none. Otherwise two styles that look the same could
  // compare unequal, and the run reader would keep runs that change nothing.
  out.decoration_look = is_default_look(look) ? std::nullopt : std::optional(look);

  // An empty array is a real value and removes the inherited fills; just a missing or non-array
  // member keeps them.
  if (const Value& fills = member(style, "fills"); fills.is_array()) {
    out.fills = read_rest_paint_list(rest_array(style, "fills"), context);
  }
  const Value& link = member(style, "hyperlink");
  if (const auto url = rest_string(link, "url"); url && !url->empty()) {
    const auto type = rest_string(link, "type");
    // A link whose type is given and isn't "URL" is ignored, and the base's link, if any, stays.
    if (!type || *type == "URL") out.link = std::string(first_200_chars(*url));
  }
  return out;
}

namespace {

constexpr std::size_t kTextCharLimit = 1'048'576;
// Twice the character limit, because the overrides are listed by UTF-16 unit and a character takes
// up to two of them.
constexpr std::size_t kOverrideLimit = 2'097'152;

// Turns the list of override ids into style runs. Ids are given by UTF-16 unit while runs count
// characters, so the walk keeps both counts along with the byte position. With ids 0, 5, 5, 7 and
// a text whose second character lies above U+FFFF, the runs are characters 1 to 2 with style 5 and
// 2 to 3 with style 7, ends excluded. The characters and base style of the text must be set before
// the call.
void read_style_runs(RestImportContext& context, const Value& layer, doc::TextData& text) {
  const Value& list = member(layer, "characterStyleOverrides");
  const Value& table = member(layer, "styleOverrideTable");
  if (!list.is_array() || !table.is_object() || table.as_object().empty()) return;
  const auto items = list.as_array().first(std::min(list.as_array().size(), kOverrideLimit));
  const auto id_at = [&](std::size_t i) -> std::uint64_t {
    // A list shorter than the text leaves the remaining characters with id 0, the base style.
    if (i >= items.size()) return 0;
    const Value& v = items[i];
    // Integers written without fraction or exponent are read as u64 or i64.
    if (v.kind() == base::json::Kind::U64) return v.as_u64();
    if (v.kind() == base::json::Kind::I64 && v.as_i64() >= 0) return static_cast<std::uint64_t>(v.as_i64());
    // Negative numbers, fractions and other kinds count as 0, which means no override.
    return 0;
  };
  bool any = false;
  // Stops at the first id that isn't 0; a list of zeros ends here, before the text is decoded.
  for (std::size_t i = 0; i < items.size() && !any; ++i) any = id_at(i) != 0;
  if (!any) return;

  // Each table entry is read once however many runs use it, so its warnings and image uses aren't
  // counted again for every run. Entries that are missing aren't kept, so each run that refers to
  // one bumps the warning.
  std::map<std::uint64_t, doc::TextStyle> cache;
  std::vector<doc::StyleRun> runs;
  const std::string_view chars = text.characters;
  std::size_t unit = 0;
  std::size_t index = 0;
  std::size_t pos = 0;
  std::size_t run_start = 0;
  std::uint64_t run_id = 0;
  // Ends the open run before the given character. Id 0 and an empty range make no run, which is
  // why the first call, with nothing open yet, is harmless.
  const auto close_run = [&](std::size_t end) {
    if (run_id == 0 || end <= run_start) return;
    auto cached = cache.find(run_id);
    if (cached == cache.end()) {
      const Value* entry = table.find(fmt::format("{}", run_id));
      if (!entry) {
        context.warnings.bump("text style overrides refer to missing table entries");
        return;
      }
      cached = cache.emplace(run_id, rest_text_style(context, *entry, text.style)).first;
    }
    // An entry that changes nothing against the base style needs no run.
    if (cached->second == text.style) return;
    runs.push_back(doc::StyleRun{run_start, end, cached->second});
  };
  while (pos < chars.size()) {
    const auto decoded = base::utf8::decode(chars, pos);
    const std::uint64_t id = id_at(unit);
    // The first character always opens a run; after that a run lasts as long as the id stays the
    // same.
    if (index == 0 || id != run_id) {
      close_run(index);
      run_id = id;
      run_start = index;
    }
    // Characters from U+10000 up take two UTF-16 units. The id of the first unit is used and the
    // second is stepped over; counting one would shift the styles of everything after it.
    unit += decoded.code_point >= 0x10000 ? 2 : 1;
    // Moves on by at least one byte, so the loop ends even if a decode reports a length of 0.
    pos += std::max<std::size_t>(decoded.length, 1);
    ++index;
  }
  // The last run has no following id to close it.
  close_run(index);
  if (runs.empty()) return;
  text.runs = std::move(runs);
  text.normalize_runs();
}

// Reads the list style and indent of each line, then reduces them to one style for the whole text
// where the lines agree. The characters must be set before, as the line count comes from them.
void read_lists(const Value& layer, doc::TextData& text) {
  std::vector<doc::ParaList> lines;
  const auto types = rest_array(layer, "lineTypes");
  const auto indents = rest_array(layer, "lineIndentations");
  for (std::size_t i = 0; i < types.size(); ++i) {
    const std::string_view type = types[i].is_string() ? types[i].as_string() : std::string_view();
    doc::ParaList entry;
    entry.list = type == "ORDERED" ? doc::ListStyle::Numbered
                 : type == "UNORDERED" ? doc::ListStyle::Bulleted
                                       : doc::ListStyle::None;
    if (i < indents.size() && indents[i].is_number()) {
      const auto d = indents[i].number_as_f64();
      // Clamped before the cast, since a double outside the range of a byte has no defined
      // conversion. The tighter limit of 8 follows below.
      if (d && std::isfinite(*d)) entry.indent = static_cast<std::uint8_t>(clamp(*d, 0, 255));
    }
    lines.push_back(entry);
  }
  const std::size_t line_count = text.line_count();
  // Lines the file says nothing about get the text's own list style with no indent. An empty list
  // isn't filled up, so a text without line types ends with no paragraph entries.
  if (lines.size() < line_count && !lines.empty()) lines.resize(line_count, doc::ParaList{text.list, 0});
  for (std::size_t i = 0; i < lines.size() && i < line_count; ++i) {
    doc::ParaList& entry = lines[i];
    // A line in no list has its indent dropped, so it doesn't stand in the way of the reduction
    // below.
    entry.indent = entry.list == doc::ListStyle::None ? 0 : std::min<std::uint8_t>(entry.indent, 8);
  }
  // Three lines that are "ORDERED" with no indent become one numbered style on the text and no
  // entries. A single line with an indent of 1 keeps the entries for every line.
  if (!lines.empty() && std::all_of(lines.begin(), lines.end(), [&](const doc::ParaList& e) {
        return e.indent == 0 && e.list == lines.front().list;
      })) {
    text.list = lines.front().list;
    lines.clear();
  }
  text.paragraphs = std::move(lines);
}

}  // namespace

// Reads a whole text layer. Alignment, resizing and spacing belong to the text and come straight
// from "style", while the character style goes through the shared style reader on top of the
// defaults.
doc::TextData map_rest_text(RestImportContext& context, const Value& layer) {
  doc::TextData out;
  const std::string_view chars = text_or_empty(layer, "characters");
  // The second test keeps a text of exactly the limit whole and without a warning, as its cut
  // would fall at the very end.
  if (const auto cut = base::utf8::char_to_byte(chars, kTextCharLimit); cut && *cut < chars.size()) {
    out.characters = std::string(chars.substr(0, *cut));
    context.warnings.bump("very long text was cut to 1,048,576 characters");
  } else {
    out.characters = std::string(chars);
  }
  const Value& style = member(layer, "style");
  out.style = rest_text_style(context, style, doc::TextStyle{});
  const std::string_view h = text_or_empty(style, "textAlignHorizontal");
  out.align_h = h == "CENTER"      ? doc::TextAlignH::Center
                : h == "RIGHT"     ? doc::TextAlignH::Right
                : h == "JUSTIFIED" ? doc::TextAlignH::Justified
                                   : doc::TextAlignH::Left;
  const std::string_view v = text_or_empty(style, "textAlignVertical");
  out.align_v = v == "CENTER" ? doc::TextAlignV::Middle : v == "BOTTOM" ? doc::TextAlignV::Bottom : doc::TextAlignV::Top;
  const std::string_view resize = text_or_empty(style, "textAutoResize");
  out.auto_resize = resize == "WIDTH_AND_HEIGHT" ? doc::TextAutoResize::WidthAndHeight
                    : resize == "HEIGHT"         ? doc::TextAutoResize::Height
                    : resize == "TRUNCATE"       ? doc::TextAutoResize::Truncate
                                                 : doc::TextAutoResize::None;
  // Comes after the resize mode because it overrides it: a truncating style is truncated whatever
  // "textAutoResize" says.
  if (text_or_empty(style, "textTruncation") == "ENDING") out.auto_resize = doc::TextAutoResize::Truncate;
  const auto max_lines = rest_number(style, "maxLines");
  // 0 stands for a limit that is missing or below 1. Capped before the cast, and fractions are
  // dropped: 3.7 gives 3.
  out.max_lines = max_lines && *max_lines >= 1 ? static_cast<std::uint32_t>(std::min(*max_lines, 10000.0)) : 0;
  out.paragraph_spacing = rest_clamped_number(style, "paragraphSpacing").value_or(0);
  out.paragraph_indent = rest_clamped_number(style, "paragraphIndent").value_or(0);
  out.list_spacing = std::min(rest_clamped_number(style, "listSpacing").value_or(0), 10000.0);
  out.hanging_punctuation = bool_or(style, "hangingPunctuation", false);
  out.hanging_list = bool_or(style, "hangingList", false);
  out.leading_trim = text_or_empty(style, "leadingTrim") == "CAP_HEIGHT" ? doc::LeadingTrim::CapHeight
                                                                         : doc::LeadingTrim::None;
  const Value& flags = member(style, "openTypeFlags");
  if (flags.is_object()) {
    for (const auto& [key, value] : flags.as_object()) {
      std::string tag(key.view());
      // A tag must be four bytes of printable ASCII and is put into lower case, so "LIGA": 1
      // switches "liga" on. Other keys are skipped without a warning.
      if (tag.size() != 4) continue;
      bool printable = true;
      for (char& c : tag) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        // Holds whether char is signed or not: a byte above 0x7f is either negative, and so below
        // the lower bound, or above the upper one.
        printable = printable && c >= 0x20 && c <= 0x7e;
      }
      if (!printable) continue;
      // A value that is neither a boolean nor a number still enters the feature, as off.
      bool on = false;
      if (value.is_bool()) on = value.as_bool();
      else if (value.is_number()) on = value.number_as_f64().value_or(0) != 0;
      out.features[tag] = on;
    }
  }
  // Must come after the characters and the base style are set: it decodes the first and compares
  // each override with the second.
  read_style_runs(context, layer, out);
  read_lists(layer, out);
  return out;
}

}  // namespace sketvane::format
