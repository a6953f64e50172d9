#pragma once

// The canvas overlays paint into a list of shapes before anything reaches
// the toolkit's draw list: a frame's name label is painted level and then
// turned with its frame, which needs the shapes painted since a mark; and
// tests read the list to see exactly what was drawn where.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "doc/paint/color.hpp"
#include "ui/icons.hpp"
#include "ui/theme.hpp"

struct ImDrawList;

namespace sketvane::ui {

struct Vec2 {
  float x = 0;
  float y = 0;
  friend bool operator==(const Vec2&, const Vec2&) = default;
};

// Closed on every side: rectangles that only touch meet.
inline bool rects_meet(const Rect& a, const Rect& b) {
  return a.min_x <= b.max_x && b.min_x <= a.max_x && a.min_y <= b.max_y && b.min_y <= a.max_y;
}

// The box of some points, grown by `by` on every side (of no points, a box
// with its sides crossed, which meets nothing).
template <typename Points>
Rect points_box(const Points& points, float by = 0) {
  Rect box{std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
           std::numeric_limits<float>::lowest(), std::numeric_limits<float>::lowest()};
  for (const Vec2 p : points) {
    box.min_x = std::min(box.min_x, p.x);
    box.min_y = std::min(box.min_y, p.y);
    box.max_x = std::max(box.max_x, p.x);
    box.max_y = std::max(box.max_y, p.y);
  }
  return {box.min_x - by, box.min_y - by, box.max_x + by, box.max_y + by};
}

struct Stroke {
  float width = 1;
  Rgba colour = 0;
  friend bool operator==(const Stroke&, const Stroke&) = default;
};

// The two font families the canvas writes in.
enum class FontFace : std::uint8_t { Proportional, Semibold };

struct LineShape {
  Vec2 a, b;
  Stroke stroke;
};
// A polyline, closed or open; filled when `fill` is not transparent.
struct PathShape {
  std::vector<Vec2> points;
  bool closed = false;
  Rgba fill = 0;
  Stroke stroke;
};
// An axis-aligned rectangle (before any turn), with corner radius; the
// stroke inside the rectangle when `stroke_inside`. `rotation` in radians
// about its centre.
struct RectShape {
  Rect rect;
  float radius = 0;
  Rgba fill = 0;
  Stroke stroke{0, 0};
  bool stroke_inside = false;
  float rotation = 0;
  // A soft edge this many points wide (shadows).
  float blur = 0;
};
struct CircleShape {
  Vec2 centre;
  float radius = 0;
  Rgba fill = 0;
  Stroke stroke{0, 0};
};
// One line of text with its top-left corner at `pos`, turned by `rotation`
// radians about that corner; only what lies inside `clip` shows (unturned
// text only: the clip does not turn).
struct TextShape {
  Vec2 pos;
  std::string text;
  float size = 11;
  FontFace face = FontFace::Proportional;
  Rgba colour = 0;
  float rotation = 0;
  std::optional<Rect> clip;
};
struct IconShape {
  Rect rect;
  Icon icon{};
  Rgba colour = 0;
  float rotation = 0;
};

// A colour swatch as the panels paint one: the colour over a checkerboard,
// with the swatch's outline. A turn moves it; it is painted level.
struct SwatchShape {
  Rect rect;
  doc::Color colour;
  float rotation = 0;
};

using Shape = std::variant<LineShape, PathShape, RectShape, CircleShape, TextShape, IconShape, SwatchShape>;

// The size of one line of text in a font family at a size in points.
using TextMeasure = std::function<Vec2(std::string_view text, float size, FontFace face)>;

// The measure of the toolkit's current font, scaled to the size asked for.
TextMeasure toolkit_text_measure();

class ShapeList {
 public:
  void add(Shape shape) { shapes_.push_back(std::move(shape)); }
  std::size_t size() const { return shapes_.size(); }
  const std::vector<Shape>& shapes() const { return shapes_; }
  void clear() { shapes_.clear(); }

  // Turns every shape from `first` on by `angle` radians about `pivot`.
  void rotate_from(std::size_t first, float angle, Vec2 pivot);

  // Hands the shapes to the toolkit's draw list, in order.
  void draw(ImDrawList* list) const;

 private:
  std::vector<Shape> shapes_;
};

// Turns one shape in place about the pivot: every point it has moves, and
// rectangles, texts and icons add the angle to their own turn.
void rotate_shape(Shape& shape, float cosine, float sine, float angle, Vec2 pivot);

// Premultiplies a straight colour's channels by its alpha.
Rgba with_alpha(Rgba colour, std::uint8_t alpha);

}  // namespace sketvane::ui
