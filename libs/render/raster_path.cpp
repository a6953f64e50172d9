#include "render/raster_path.hpp"

#include <algorithm>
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
struct Converted : RasterExtent {
  std::size_t verbs = 0;
  std::size_t points = 0;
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
// their box.
void convert(const std::vector<geom::PathEl>& elements, std::size_t first, std::size_t last,
             RasterVerb* verbs, float* points, Converted& c) {
  auto add = [&](geom::Point p) {
    const float x = static_cast<float>(p.x);
    const float y = static_cast<float>(p.y);
    *points++ = x;
    *points++ = y;
    c.add(x, y);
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
  RasterExtent all;
  for (const Piece& piece : parts) all.add(piece.part);
  if (!all.segment || !all.finite) return std::nullopt;
  out.bounds = {all.x0, all.y0, all.x1, all.y1};
  return out;
}

void RasterPathWriter::add(geom::Point p) {
  const float x = static_cast<float>(p.x);
  const float y = static_cast<float>(p.y);
  out_.points.push_back(x);
  out_.points.push_back(y);
  extent_.add(x, y);
}

void RasterPathWriter::verb(RasterVerb v) {
  if (v == RasterVerb::Close) {
    if (!after_close_) out_.verbs.push_back(v);
    after_close_ = true;
    return;
  }
  out_.verbs.push_back(v);
  extent_.segment |= v == RasterVerb::Line;
  after_close_ = false;
}

void RasterPathWriter::expect_points(std::size_t points) {
  // Room the rings leave unwritten is never touched, and the system hands
  // in only the pages written. Past the room, a later hint doubles it at
  // the least, as growing does, so that many short rings are not copied
  // each time.
  auto make_room = [](auto& v, std::size_t more) {
    const std::size_t want = v.size() + more;
    if (want > v.capacity()) v.reserve(std::max(want, 2 * v.capacity()));
  };
  make_room(out_.points, 2 * points);
  make_room(out_.verbs, points + 1);
}

void RasterPathWriter::ring_part(std::span<const geom::Point> points, bool last) {
  for (const geom::Point p : points) {
    verb(open_ ? RasterVerb::Line : RasterVerb::Move);
    add(p);
    open_ = true;
  }
  if (last && open_) verb(RasterVerb::Close);
  if (last) open_ = false;
}

void RasterPathWriter::path(const geom::BezierPath& piece) {
  const std::vector<geom::PathEl>& elements = piece.elements;
  if (elements.empty()) return;
  std::size_t verbs = 0;
  std::size_t points = 0;
  for (std::size_t i = 0; i < elements.size(); ++i) {
    verbs += gives_verb(elements, i) ? 1 : 0;
    points += coordinates(elements[i]);
  }
  const std::size_t verbs_at = out_.verbs.size();
  const std::size_t points_at = out_.points.size();
  out_.verbs.resize(verbs_at + verbs);
  out_.points.resize(points_at + points);
  Converted part;
  convert(elements, 0, elements.size(), out_.verbs.data() + verbs_at, out_.points.data() + points_at, part);
  // A close right after the close of what came before gives no verb.
  if (after_close_ && std::holds_alternative<geom::ClosePath>(elements.front()))
    out_.verbs.erase(out_.verbs.begin() + static_cast<std::ptrdiff_t>(verbs_at));
  after_close_ = std::holds_alternative<geom::ClosePath>(elements.back());
  extent_.add(part);
}

std::optional<RasterPath> RasterPathWriter::take() && {
  if (!extent_.segment || !extent_.finite) return std::nullopt;
  out_.bounds = {extent_.x0, extent_.y0, extent_.x1, extent_.y1};
  return std::move(out_);
}

}  // namespace sketvane::render
