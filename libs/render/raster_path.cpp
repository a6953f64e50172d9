#include "render/raster_path.hpp"

#include <cmath>
#include <cstddef>
#include <limits>
#include <span>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "render/parallel_rows_p.hpp"

namespace sketvane::render {

namespace {

// What a run of elements gives: how many verbs and coordinates, the box of
// its points, and whether they are all finite and any element is a segment.
struct Converted {
  std::size_t verbs = 0;
  std::size_t points = 0;
  float x0 = std::numeric_limits<float>::infinity();
  float y0 = std::numeric_limits<float>::infinity();
  float x1 = -std::numeric_limits<float>::infinity();
  float y1 = -std::numeric_limits<float>::infinity();
  bool finite = true;
  bool segment = false;
};

// A close gives a verb unless the element before it is a close too.
bool gives_verb(const std::vector<geom::PathEl>& elements, std::size_t i) {
  return !std::holds_alternative<geom::ClosePath>(elements[i]) || i == 0 ||
         !std::holds_alternative<geom::ClosePath>(elements[i - 1]);
}

// The coordinates of an element: one point for a move or a line, two for a
// quadratic, three for a cubic.
std::size_t coordinates(const geom::PathEl& el) {
  static_assert(std::is_same_v<std::variant_alternative_t<3, geom::PathEl>, geom::CurveTo> &&
                std::variant_size_v<geom::PathEl> == 5);
  constexpr std::size_t kOf[] = {2, 2, 4, 6, 0};
  return kOf[el.index()];
}

// Writes elements [first, last) from `verbs` and `points` on, into `c`
// their box (as plain comparisons: a point that is not finite refuses the
// whole path, so no bound is ever taken from one).
void convert(const std::vector<geom::PathEl>& elements, std::size_t first, std::size_t last,
             RasterVerb* verbs, float* points, Converted& c) {
  auto add = [&](geom::Point p) {
    const float x = static_cast<float>(p.x);
    const float y = static_cast<float>(p.y);
    *points++ = x;
    *points++ = y;
    c.x0 = x < c.x0 ? x : c.x0;
    c.y0 = y < c.y0 ? y : c.y0;
    c.x1 = x > c.x1 ? x : c.x1;
    c.y1 = y > c.y1 ? y : c.y1;
    c.finite &= std::isfinite(x) && std::isfinite(y);
  };
  for (std::size_t i = first; i < last; ++i) {
    const geom::PathEl& el = elements[i];
    if (const auto* m = std::get_if<geom::MoveTo>(&el)) {
      *verbs++ = RasterVerb::Move;
      add(m->p);
    } else if (const auto* l = std::get_if<geom::LineTo>(&el)) {
      *verbs++ = RasterVerb::Line;
      add(l->p);
      c.segment = true;
    } else if (const auto* q = std::get_if<geom::QuadTo>(&el)) {
      *verbs++ = RasterVerb::Quad;
      add(q->c);
      add(q->p);
      c.segment = true;
    } else if (const auto* cubic = std::get_if<geom::CurveTo>(&el)) {
      *verbs++ = RasterVerb::Cubic;
      add(cubic->c1);
      add(cubic->c2);
      add(cubic->p);
      c.segment = true;
    } else if (gives_verb(elements, i)) {
      *verbs++ = RasterVerb::Close;
    }
  }
}

}  // namespace

std::optional<RasterPath> to_raster_path(const geom::BezierPath& path) {
  // Counted, then written, in pieces on the pool: a stroke's outline of
  // hundreds of thousands of elements took milliseconds on the thread of
  // the layer that waited for it. Each piece writes its own verbs and
  // points, and the boxes are met in order, so the path is the one
  // converted in one go.
  const std::vector<geom::PathEl>& elements = path.elements;
  const std::size_t count = elements.size();
  constexpr std::size_t kPiece = std::size_t{1} << 14;
  const std::size_t pieces = (count + kPiece - 1) / kPiece;
  // A piece's verbs and points, and where they start; a small path's one
  // piece is kept on the stack.
  struct Piece {
    Converted part;
    std::size_t verbs_at = 0;
    std::size_t points_at = 0;
  };
  Piece one[1];
  std::vector<Piece> many;
  if (pieces > 1) many.resize(pieces);
  const std::span<Piece> parts = pieces > 1 ? std::span<Piece>(many) : std::span<Piece>(one, pieces);
  auto each_piece = [&](const auto& fn) {
    for_each_piece(pieces, count, 1, [&](std::size_t first, std::size_t last) {
      for (std::size_t k = first; k < last; ++k) fn(parts[k], k * kPiece, std::min(count, (k + 1) * kPiece));
    });
  };
  each_piece([&](Piece& piece, std::size_t first, std::size_t last) {
    for (std::size_t i = first; i < last; ++i) {
      piece.part.verbs += gives_verb(elements, i) ? 1 : 0;
      piece.part.points += coordinates(elements[i]);
    }
  });
  std::size_t verbs = 0;
  std::size_t points = 0;
  for (Piece& piece : parts) {
    piece.verbs_at = verbs;
    piece.points_at = points;
    verbs += piece.part.verbs;
    points += piece.part.points;
  }
  RasterPath out;
  out.verbs.resize(verbs);
  out.points.resize(points);
  each_piece([&](Piece& piece, std::size_t first, std::size_t last) {
    convert(elements, first, last, out.verbs.data() + piece.verbs_at, out.points.data() + piece.points_at,
            piece.part);
  });
  Converted all;
  for (const Piece& piece : parts) {
    const Converted& part = piece.part;
    all.x0 = part.x0 < all.x0 ? part.x0 : all.x0;
    all.y0 = part.y0 < all.y0 ? part.y0 : all.y0;
    all.x1 = part.x1 > all.x1 ? part.x1 : all.x1;
    all.y1 = part.y1 > all.y1 ? part.y1 : all.y1;
    all.finite &= part.finite;
    all.segment |= part.segment;
  }
  if (!all.segment || !all.finite) return std::nullopt;
  out.bounds = {all.x0, all.y0, all.x1, all.y1};
  return out;
}

}  // namespace sketvane::render
