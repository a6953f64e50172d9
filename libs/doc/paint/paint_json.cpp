/*
 * Maps the paint types to JSON keys and names, and instantiates their codecs. A json_describe
 * function gives the shape of one type, and the paint's description pulls in the kind's, which in
 * turn pulls in those of the four alternatives. The descriptions stand before the instantiations
 * because their deduced return types must be known where they are used.
 */
#include "doc/paint/paint_json.hpp"

#include "base/json/typed.hpp"

namespace sketvane::doc {

// Names pair with enumerators by position, so this list must follow the order of the enum. The
// same holds for the two enums below.
constexpr auto json_describe(base::json::Tag<ScaleMode>) {
  return base::json::enumeration<ScaleMode>("ScaleMode", "fill", "fit", "crop", "tile");
}

constexpr auto json_describe(base::json::Tag<PatternTile>) {
  return base::json::enumeration<PatternTile>("PatternTile", "grid", "horizontalHex", "verticalHex");
}

constexpr auto json_describe(base::json::Tag<PatternAlign>) {
  return base::json::enumeration<PatternAlign>("PatternAlign", "start", "center", "end");
}

constexpr auto json_describe(base::json::Tag<SolidPaint>) {
  namespace j = base::json;
  // The colour has no default, so a solid paint without it fails to read.
  return j::struct_variant<SolidPaint>("PaintKind::Solid", j::field("color", &SolidPaint::color));
}

constexpr auto json_describe(base::json::Tag<ImagePaint>) {
  namespace j = base::json;
  // Only the image key is required. An absent scale reads as 1, the member's initialiser, not as
  // 0, and an absent crop reads as none.
  return j::record<ImagePaint>("ImagePaint", j::field("image", &ImagePaint::image),
                               j::field("scale_mode", &ImagePaint::scale_mode).defaulted(),
                               j::field("scale", &ImagePaint::scale).defaulted(),
                               j::field("rotation", &ImagePaint::rotation).defaulted(),
                               // Written as null when there is no crop.
                               j::field("crop", &ImagePaint::crop),
                               j::field("filters", &ImagePaint::filters).defaulted());
}

constexpr auto json_describe(base::json::Tag<PatternPaint>) {
  namespace j = base::json;
  // The source layer is the one key without a default.
  return j::record<PatternPaint>("PatternPaint", j::field("source", &PatternPaint::source),
                                 j::field("tile", &PatternPaint::tile).defaulted(),
                                 j::field("scale", &PatternPaint::scale).defaulted(),
                                 j::field("spacing", &PatternPaint::spacing).defaulted(),
                                 j::field("align", &PatternPaint::align).defaulted());
}

constexpr auto json_describe(base::json::Tag<PaintKind>) {
  namespace j = base::json;
  // The order must be that of the variant: the tag is also read as an index, where 0 means solid.
  return j::internally_tagged<PaintKind>("PaintKind", "type", j::fields<SolidPaint>("solid"),
                                         j::fields<Gradient>("gradient"), j::fields<ImagePaint>("image"),
                                         j::fields<PatternPaint>("pattern"));
}

// The kind is written first; its keys may stand anywhere when read. The
// absent blend is "normal", the default paint's, not the first variant.
constexpr auto json_describe(base::json::Tag<Paint>) {
  namespace j = base::json;
  // Flattening puts the kind's keys in the same object, so no kind may have a key named opacity,
  // visible or blend.
  return j::record<Paint>("Paint", j::flatten(&Paint::kind), j::field("opacity", &Paint::opacity).defaulted(),
                          j::field("visible", &Paint::visible).defaulted(),
                          j::field("blend", &Paint::blend).defaulted());
}

}  // namespace sketvane::doc

namespace sketvane::base::json {

// Each instantiation here matches an extern template declaration in the header; without it, code
// using that codec would not link.
template struct EnumCodec<doc::ScaleMode>;
template struct EnumCodec<doc::PatternTile>;
template struct EnumCodec<doc::PatternAlign>;
template struct RecordCodec<doc::SolidPaint>;
template struct RecordCodec<doc::ImagePaint>;
template struct RecordCodec<doc::PatternPaint>;
template struct TaggedCodec<doc::PaintKind>;
template struct RecordCodec<doc::Paint>;

}  // namespace sketvane::base::json
