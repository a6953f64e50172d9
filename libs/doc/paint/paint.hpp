#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "doc/paint/blend.hpp"
#include "doc/paint/color.hpp"
#include "doc/paint/gradient.hpp"
#include "doc/tree/node_id.hpp"
#include "geom/point.hpp"
#include "geom/transform.hpp"

namespace sketvane::doc {

struct SolidPaint {
  Color color{};

  friend bool operator==(const SolidPaint&, const SolidPaint&) = default;
};

enum class ScaleMode : std::uint8_t { Fill, Fit, Crop, Tile };

struct ImagePaint {
  // The content hash under which the document's image store keeps the image.
  std::string image{};
  ScaleMode scale_mode = ScaleMode::Fill;
  // Scale of the tiles in tile mode.
  double scale = 1;
  // In quarter turns.
  std::int32_t rotation = 0;
  // The image's placement in crop mode.
  std::optional<geom::Transform> crop{};
  ImageFilters filters{};

  friend bool operator==(const ImagePaint&, const ImagePaint&);
};

enum class PatternTile : std::uint8_t { Grid, HorizontalHex, VerticalHex };
enum class PatternAlign : std::uint8_t { Start, Center, End };

struct PatternPaint {
  // The layer repeated as the pattern's tile.
  NodeId source = 0;
  PatternTile tile = PatternTile::Grid;
  double scale = 1;
  // Horizontal (x) and vertical (y) space between tiles.
  geom::Point spacing{};
  PatternAlign align = PatternAlign::Start;

  friend bool operator==(const PatternPaint&, const PatternPaint&);
};

// What a paint paints. It reads and writes as the std::variant it is; it is
// a class only so that copying, moving, destroying and comparing the
// variant are compiled once, in paint.cpp, instead of in every file that
// copies a paint or a list of paints (a text style's fills among them).
struct PaintKind : std::variant<SolidPaint, Gradient, ImagePaint, PatternPaint> {
  using Variant = std::variant<SolidPaint, Gradient, ImagePaint, PatternPaint>;
  using Variant::Variant;
  using Variant::operator=;

  PaintKind();
  PaintKind(const PaintKind&);
  PaintKind(PaintKind&&) noexcept;
  PaintKind& operator=(const PaintKind&);
  PaintKind& operator=(PaintKind&&) noexcept;
  ~PaintKind();

  friend bool operator==(const PaintKind&, const PaintKind&);
};

// A fill or stroke paint. A list of paints is painted from entry 0 upwards.
struct Paint {
  PaintKind kind{};
  float opacity = 1;
  // A hidden paint stays in the list but is not painted.
  bool visible = true;
  BlendMode blend = BlendMode::Normal;

  friend bool operator==(const Paint&, const Paint&);
};

// A transform from the unit square of a box to the unit square of the image:
// the crop when it is usable, else the image centred to cover the box.
geom::Transform image_crop_transform(const ImagePaint& paint, double image_width,
                                     double image_height, double box_width, double box_height);

// Where the tiles of a pattern go in a box. Each period holds one tile at each
// offset; drawing repeats the period from the origin in both directions.
struct PatternLayout {
  std::vector<geom::Point> offsets{};
  geom::Point period{};
  geom::Point origin{};
  double scale = 1;

  friend bool operator==(const PatternLayout&, const PatternLayout&) = default;
};

// None when the scaled tile is too small or not finite (nothing is drawn).
std::optional<PatternLayout> pattern_transform(const PatternPaint& paint, double tile_width,
                                               double tile_height, double box_width,
                                               double box_height);

// The short text by which a paint is listed: hex digits of a solid colour,
// "Linear", "Radial", "Angular", "Diamond", "Image" or "Pattern".
std::string paint_kind_text(const Paint& paint);

}  // namespace sketvane::doc

// The alternatives of a paint kind, as of the variant it is.
template <>
struct std::variant_size<sketvane::doc::PaintKind> : std::variant_size<sketvane::doc::PaintKind::Variant> {};
template <std::size_t I>
struct std::variant_alternative<I, sketvane::doc::PaintKind>
    : std::variant_alternative<I, sketvane::doc::PaintKind::Variant> {};
