/*
 * Converts a run of document paints into the array of paint messages for a .fig layer. Each paint
 * starts as an object with its visibility and blend mode; a helper then adds the fields of its
 * kind and hands back the opacity, or nothing, in which case the unfinished message is discarded.
 * Gradients pass through a matrix inversion and images through a per-key hash cache. The export
 * state is shared throughout and collects the loss notes, the cached hashes and the images to
 * store.
 */
#include "format/fig/export/fig_paint.hpp"

#include <cmath>
#include <optional>
#include <string>
#include <variant>

#include "format/fig/export/fig_fields.hpp"
#include "format/image_store.hpp"

namespace sketvane::format {

namespace {

std::string_view gradient_type(doc::GradientKind kind) {
  switch (kind) {
    case doc::GradientKind::Linear: return "GRADIENT_LINEAR";
    case doc::GradientKind::Radial: return "GRADIENT_RADIAL";
    case doc::GradientKind::Angular: return "GRADIENT_ANGULAR";
    case doc::GradientKind::Diamond: return "GRADIENT_DIAMOND";
  }
  return "GRADIENT_LINEAR";
}

std::string_view scale_mode_name(doc::ScaleMode mode) {
  switch (mode) {
    case doc::ScaleMode::Fill: return "FILL";
    case doc::ScaleMode::Fit: return "FIT";
    case doc::ScaleMode::Crop: return "STRETCH";
    case doc::ScaleMode::Tile: return "TILE";
  }
  return "FILL";
}

bool finite(geom::Point p) { return std::isfinite(p.x) && std::isfinite(p.y); }

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Two characters per byte; a pair that is not two hexadecimal digits is
// skipped and an odd last character ignored.
FigBytes hash_bytes(std::string_view hex) {
  FigBytes out;
  // Comparing i + 1 with the size, rather than i with size - 1, keeps an empty string from
  // wrapping around to a huge bound. "abc" gives one byte, 0xab.
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    const int hi = hex_digit(hex[i]);
    const int lo = hex_digit(hex[i + 1]);
    if (hi < 0 || lo < 0) continue;
    out.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
  }
  return out;
}

bool filters_neutral(const doc::ImageFilters& f) {
  // A NaN compares unequal to zero, so it counts as an adjustment.
  for (float v : {f.exposure, f.contrast, f.saturation, f.temperature, f.tint, f.highlights, f.shadows})
    if (!(v == 0)) return false;
  return true;
}

FigValue color_stop(const doc::ColorStop& stop) {
  FigValue v = FigValue::object();
  v.add("color", fig_color(stop.color));
  v.add("position", FigValue::number(stop.position));
  return v;
}

// The kind fields of one paint and the opacity it is written with; none
// for a paint the format cannot carry.
std::optional<double> add_kind_fields(FigExportState& state, const doc::Paint& paint, FigPaintList list,
                                      std::size_t index, const FigPaintBindings& bindings, FigValue& out) {
  if (const auto* solid = std::get_if<doc::SolidPaint>(&paint.kind)) {
    out.add("type", FigValue::enumeration("SOLID"));
    // The alpha moves out of the colour and into the opacity returned below, so it isn't applied
    // twice: alpha 0.5 under paint opacity 0.8 is written as colour alpha 1 and opacity 0.4.
    doc::Color opaque = solid->color;
    opaque.a = 1.0f;
    out.add("color", fig_color(opaque));
    if (const auto it = bindings.colors.find({list, index}); it != bindings.colors.end())
      out.add("colorVar", it->second);
    return static_cast<double>(paint.opacity) * static_cast<double>(solid->color.a);
  }
  if (const auto* gradient = std::get_if<doc::Gradient>(&paint.kind)) {
    out.add("type", FigValue::enumeration(gradient_type(gradient->kind)));
    FigArray stops;
    for (const doc::ColorStop& stop : gradient->stops) stops.push_back(color_stop(stop));
    out.add("stops", FigValue::array(std::move(stops)));
    std::optional<geom::Transform> t = fig_gradient_transform(*gradient);
    if (!t) note_loss(state, kFigGradientLineNote);
    out.add("transform", fig_matrix(t.value_or(geom::Transform::identity())));
    // Keys sort by list, then paint, then stop, so the first key not below stop 0 has this list
    // and index exactly when the paint has a stop binding. With one binding at (Fill, 2, 3), paint
    // 1 lands on it too but fails the index test.
    const auto first = bindings.stops.lower_bound({list, index, 0});
    if (first != bindings.stops.end() && std::get<0>(first->first) == list && std::get<1>(first->first) == index) {
      FigArray bound;
      // stopsVar repeats every stop, bound or not, with its plain colour, so its entries line up
      // with those of stops.
      for (std::size_t s = 0; s < gradient->stops.size(); ++s) {
        const doc::ColorStop& stop = gradient->stops[s];
        FigValue v = FigValue::object();
        v.add("color", fig_color(stop.color));
        if (const auto it = bindings.stops.find({list, index, s}); it != bindings.stops.end())
          v.add("colorVar", it->second);
        v.add("position", FigValue::number(stop.position));
        bound.push_back(std::move(v));
      }
      out.add("stopsVar", FigValue::array(std::move(bound)));
    }
    return paint.opacity;
  }
  if (const auto* image = std::get_if<doc::ImagePaint>(&paint.kind)) {
    out.add("type", FigValue::enumeration("IMAGE"));
    FigValue ref = FigValue::object();
    ref.add("hash", FigValue::bytes(fig_image_hash(state, image->image)));
    ref.add("name", FigValue::text(""));
    out.add("image", std::move(ref));
    out.add("imageScaleMode", FigValue::enumeration(scale_mode_name(image->scale_mode)));
    // Two's complement keeps the quarter turns of a negative count right.
    const auto quarter = static_cast<std::uint32_t>(image->rotation) & 3u;
    // A count of 5 leaves 1 after the mask and gives 90 degrees; -1 has all bits set, leaves 3 and
    // gives 270.
    out.add("rotation", FigValue::number(quarter * 90.0));
    out.add("scale", FigValue::number(image->scale));
    if (image->crop && image->scale_mode == doc::ScaleMode::Crop) out.add("transform", fig_matrix(*image->crop));
    if (!filters_neutral(image->filters)) note_loss(state, kFigImageFiltersNote);
    return paint.opacity;
  }
  note_loss(state, kFigPatternNote);
  return std::nullopt;
}

}  // namespace

// A point (u, v) of the gradient square lies at o + u * A + v * B in the layer's box; the result
// is the inverse of that map. Linear from (0, 0.5) to (0.5, 0.5) with width (0, 1) has o = (0, 0),
// A = (0.5, 0), B = (0, 1) and determinant 0.5, so x is scaled by 1 / 0.5 = 2 and y by 0.5 / 0.5 =
// 1.
std::optional<geom::Transform> fig_gradient_transform(const doc::Gradient& g) {
  const geom::Point d{g.to.x - g.from.x, g.to.y - g.from.y};
  const geom::Point w{g.width.x - g.from.x, g.width.y - g.from.y};
  geom::Point o, A, B;
  if (g.kind == doc::GradientKind::Linear) {
    // A linear gradient starts on the square's left edge at half height, so the origin is one
    // width vector back from the start.
    o = {g.from.x - w.x, g.from.y - w.y};
    A = d;
    B = {2 * w.x, 2 * w.y};
  } else {
    // Here the start handle is the centre, so the origin is half a square back along both axes and
    // both vectors are doubled.
    o = {g.from.x - d.x - w.x, g.from.y - d.y - w.y};
    A = {2 * d.x, 2 * d.y};
    B = {2 * w.x, 2 * w.y};
  }
  const double det = A.x * B.y - B.x * A.y;
  // The negated comparison also rejects a NaN determinant, which finite vectors can still give
  // when both products overflow.
  if (!finite(o) || !finite(A) || !finite(B) || !(std::abs(det) > 1e-12)) return std::nullopt;
  return geom::Transform{B.y / det,
                         -A.y / det,
                         -B.x / det,
                         A.x / det,
                         (B.x * o.y - B.y * o.x) / det,
                         (A.y * o.x - A.x * o.y) / det};
}

FigBytes fig_image_hash(FigExportState& state, const std::string& key) {
  // Failures are cached as well, as an empty optional, so a second paint with the same key skips
  // the lookup, the digest and the note.
  auto cached = state.image_hashes.find(key);
  if (cached == state.image_hashes.end()) {
    std::optional<std::string> hash;
    const auto image = state.document.images.find(key);
    if (image == state.document.images.end() || !image->second.bytes) {
      note_loss(state, kFigMissingImageNote);
    } else if (image->second.bytes->size() > kFigMaxImageBytes) {
      note_loss(state, kFigLargeImageNote);
    } else if (auto computed = image_hash(*image->second.bytes)) {
      hash = std::move(*computed);
      // Two keys may hold the same bytes: the archive stores them once.
      if (state.image_hashes_stored.insert(*hash).second) state.images.emplace_back(*hash, image->second.bytes);
    } else {
      // The digest library failed: the paint goes without its image.
      note_loss(state, kFigMissingImageNote);
    }
    // The hash is moved away here, so the image list has to be filled before this line.
    cached = state.image_hashes.emplace(key, std::move(hash)).first;
  }
  return cached->second ? hash_bytes(*cached->second) : FigBytes{};
}

FigValue fig_paint_list(FigExportState& state, std::span<const doc::Paint> paints, FigPaintList list,
                        const FigPaintBindings& bindings) {
  FigArray out;
  for (std::size_t index = 0; index < paints.size(); ++index) {
    const doc::Paint& paint = paints[index];
    FigValue message = FigValue::object();
    message.add("visible", FigValue::boolean(paint.visible));
    message.add("blendMode", FigValue::enumeration(fig_blend_mode_name(paint.blend)));
    const std::optional<double> opacity = add_kind_fields(state, paint, list, index, bindings, message);
    if (!opacity) continue;
    message.add("opacity", FigValue::number(*opacity));
    out.push_back(std::move(message));
  }
  return FigValue::array(std::move(out));
}

}  // namespace sketvane::format
