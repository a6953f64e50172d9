#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <random>
#include <string>
#include <thread>

#include <tbb/task_arena.h>

#include "geom/shapes.hpp"
#include "render/geometry.hpp"
#include "render/layer_test_support.hpp"
#include "render/raster.hpp"
#include "render/raster_p.hpp"
#include "render/raster_path.hpp"

namespace sketvane::render {
namespace {

struct MaskRequest {
  std::uint32_t width;
  std::uint32_t height;
  RasterPath path;
  FillRule rule;
  geom::Transform transform;
  bool anti_alias;
  std::optional<CoverageMask> make() const { return path_mask(width, height, path, rule, transform, anti_alias); }
};

RasterPath star(double cx, double cy, double r) {
  geom::BezierPath p;
  for (int k = 0; k < 5; ++k) {
    const double a = k * 4 * std::numbers::pi / 5;
    const geom::Point at{cx + r * std::cos(a), cy + r * std::sin(a)};
    if (k == 0)
      p.move_to(at);
    else
      p.line_to(at);
  }
  p.close_path();
  return *to_raster_path(p);
}

// Masks take their bytes from a store the thread keeps from the mask
// before: one made right after a larger one, which left its store full of
// coverage, has the bytes of one made on a thread that has made none.
TEST(PathMask, SameBytesAfterALargerMaskOnTheThread) {
  const RasterPath full = *to_raster_path(rect_path({-5, -5, 905, 705}));
  const geom::Transform turned{0.96, 0.28, -0.28, 0.96, 30, -20};
  struct Case {
    const char* name;
    MaskRequest before;
    MaskRequest mask;
  };
  const Case cases[] = {
      {"ellipse after a full rectangle",
       {900, 700, full, FillRule::NonZero, {}, true},
       {300, 200, *to_raster_path(geom::ellipse_path(280, 190, 0, 2 * std::numbers::pi, 0)), FillRule::NonZero,
        {1, 0, 0, 1, 10, 5}, true}},
      {"even-odd star, turned, after a full rectangle",
       {900, 700, full, FillRule::NonZero, {}, true},
       {500, 400, star(200, 200, 180), FillRule::EvenOdd, turned, true}},
      {"aliased star after the same size",
       {640, 480, full, FillRule::NonZero, {}, false},
       {640, 480, star(320, 240, 230), FillRule::NonZero, {}, false}},
      {"a mask larger than the one before",
       {200, 100, full, FillRule::NonZero, {}, true},
       {800, 600, star(400, 300, 290), FillRule::NonZero, {}, true}},
  };
  for (const Case& c : cases) {
    std::optional<CoverageMask> fresh;
    std::thread([&] { fresh = c.mask.make(); }).join();
    ASSERT_TRUE(c.before.make().has_value()) << c.name;
    const std::optional<CoverageMask> again = c.mask.make();
    ASSERT_TRUE(fresh && again) << c.name;
    EXPECT_TRUE(fresh->data == again->data) << c.name;
    // Both covered and uncovered pixels, so that left-over coverage shows.
    EXPECT_TRUE(std::count(fresh->data.begin(), fresh->data.end(), 0) > 0) << c.name;
    EXPECT_TRUE(std::count(fresh->data.begin(), fresh->data.end(), 255) > 0) << c.name;
  }
}

// A destination cut across a shape's rows (a band of the view, a piece of a
// pattern's tile, a layer cut to the pixels a request needs) gets the
// coverage the whole shape has in those rows. cairo's coverage of a sliver
// changes with where its surface ends: this spike, 1/64 px wide at its
// foot, came out fully opaque down rows of a tall mask and clear in a mask
// ending a few rows lower, before rows were scan converted in bands that go
// with the shape.
TEST(PathMask, RowsCutFromAShapeHaveTheWholeShapesCoverage) {
  geom::BezierPath spike;
  spike.move_to({14, 0.3});
  spike.line_to({14 + 1.0 / 128, 100.3});
  spike.line_to({14 - 1.0 / 128, 100.3});
  spike.close_path();
  const RasterPath spike_path = *to_raster_path(spike);
  // The same spike with 600 points along its foot: a path of many points
  // is banded in taller bands.
  geom::BezierPath many;
  many.move_to({14, 0.3});
  for (int i = 0; i <= 600; ++i) many.line_to({14 + (1 - i / 300.0) / 128, 100.3});
  many.close_path();
  const geom::Transform turned{0.96, 0.28, -0.28, 0.96, 12.5, -6.2};
  // A line wandering in short steps, 30,000 points in 140 rows: a path of
  // short edges this dense is banded in bands of a few rows.
  const geom::BezierPath wander = testing::wandering_line(30000, {24, 70}, 1.5, {4, 2, 44, 138}, 4);
  // The same in 300,000 steps: short edges as dense as this (some 3,000
  // through a row) are sampled too.
  const geom::BezierPath thick = testing::wandering_line(300000, {24, 70}, 1.5, {4, 2, 44, 138}, 5);
  // 5,000 lines between random points of the rows: a path whose edges
  // pass through most rows is sampled, not given to cairo.
  const RasterPath across = testing::random_lines(5000, 48, 140, 5);
  struct Shape {
    const char* name;
    RasterPath path;
    geom::Transform transform;
  };
  const Shape shapes[] = {
      {"spike", spike_path, {}},
      {"spike scaled, at a fraction", spike_path, {1, 0, 0, 1.3, 0.5, 7.6}},
      {"spike of many points", *to_raster_path(many), {1, 0, 0, 1, 0, 0}},
      {"pentagram turned", star(20, 60, 55), turned},
      {"ellipse turned", *to_raster_path(geom::ellipse_path(30, 120, 0, 2 * std::numbers::pi, 0)), turned},
      {"dense wander", *to_raster_path(wander), {}},
      {"dense wander scaled, at a fraction", *to_raster_path(wander), {1, 0, 0, 0.9, 0.5, 7.6}},
      {"dense wander turned", *to_raster_path(wander), {0.96, 0.28, -0.28, 0.96, 30.5, -12.2}},
      {"denser wander", *to_raster_path(thick), {}},
      {"denser wander turned", *to_raster_path(thick), {0.96, 0.28, -0.28, 0.96, 30.5, -12.2}},
      {"lines across", across, {}},
      {"lines across scaled, at a fraction", across, {1, 0, 0, 0.9, 0.5, 7.6}},
      {"lines across turned", across, {0.96, 0.28, -0.28, 0.96, 30.5, -12.2}},
  };
  // The destination's rows [top, bottom) of the whole mask's.
  const std::pair<std::uint32_t, std::uint32_t> cuts[] = {{0, 5},   {0, 6},   {0, 30},  {0, 49},  {0, 50},
                                                          {1, 4},   {2, 51},  {20, 23}, {47, 90}, {60, 140},
                                                          {63, 66}, {64, 65}, {0, 139}, {99, 101}};
  constexpr std::uint32_t kWidth = 48;
  for (const Shape& shape : shapes) {
    const std::optional<CoverageMask> whole =
        path_mask(kWidth, 140, shape.path, FillRule::NonZero, shape.transform, true);
    ASSERT_TRUE(whole.has_value()) << shape.name;
    ASSERT_TRUE(std::any_of(whole->data.begin(), whole->data.end(), [](auto v) { return v != 0; }))
        << shape.name;
    for (const auto& [top, bottom] : cuts) {
      const geom::Transform moved =
          geom::affine_mul(geom::Transform{1, 0, 0, 1, 0, -double(top)}, shape.transform);
      const std::optional<CoverageMask> part =
          path_mask(kWidth, bottom - top, shape.path, FillRule::NonZero, moved, true);
      ASSERT_TRUE(part.has_value()) << shape.name;
      const auto first = whole->data.begin() + std::ptrdiff_t{top} * kWidth;
      EXPECT_TRUE(std::equal(part->data.begin(), part->data.end(), first))
          << shape.name << ", rows " << top << " to " << bottom;
    }
  }
}

// Coverage is worked out beyond a destination's sides and rows, in bytes
// that are never read: whatever the thread's kept store held there, the
// destination's pixels are those of a destination holding the whole shape.
TEST(PathMask, CutCoverageIsTheWholeShapesWhateverItsStoreHeld) {
  const geom::Transform turned{0.96, 0.28, -0.28, 0.96, 12.5, -6.2};
  struct Shape {
    const char* name;
    RasterPath path;
    geom::Transform transform;
    bool stroke;
  };
  const Shape shapes[] = {
      {"ellipse turned", *to_raster_path(geom::ellipse_path(150, 90, 0, 2 * std::numbers::pi, 0)), turned, false},
      {"pentagram", star(80, 75, 70), {}, false},
      {"pentagram stroked", star(80, 75, 70), {1, 0, 0, 1, 0.5, 0.25}, true},
      // Sampled, not given to cairo (its edges pass through most rows).
      {"lines across", testing::random_lines(6000, 160, 160, 3), {1, 0, 0, 1, 0.25, 0.5}, false},
  };
  // The destinations' corners and sizes in the whole one's pixels.
  const std::array<std::uint32_t, 4> cuts[] = {{0, 0, 20, 20}, {40, 30, 50, 7}, {100, 90, 60, 69}, {3, 100, 157, 1}};
  constexpr std::uint32_t kWhole = 160;
  auto draw = [](const Shape& shape, std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h) {
    const geom::Transform moved = geom::affine_mul(geom::Transform{1, 0, 0, 1, -double(x), -double(y)}, shape.transform);
    if (!shape.stroke) return path_mask(w, h, shape.path, FillRule::NonZero, moved, true)->data;
    PixelBuffer buffer = *PixelBuffer::make(w, h);
    stroke_path_solid(buffer, shape.path, {1, 1, 1, 1}, 3.5, 4, moved);
    return std::vector<std::uint8_t>(buffer.pixels.begin(), buffer.pixels.end());
  };
  // A store large enough for every rectangle below is kept.
  ASSERT_TRUE(path_mask(1000, 1000, star(500, 500, 480), FillRule::NonZero, {}, true).has_value());
  for (const Shape& shape : shapes) {
    fill_kept_coverage(0);
    const auto whole = draw(shape, 0, 0, kWhole, kWhole);
    for (const std::uint8_t poison : {0xFF, 0x5A, 0x01}) {
      for (const auto& [x, y, w, h] : cuts) {
        fill_kept_coverage(poison);
        const auto part = draw(shape, x, y, w, h);
        const std::size_t pixel = part.size() / (std::size_t{w} * h);
        std::size_t differ = 0;
        for (std::uint32_t j = 0; j < h; ++j) {
          const auto from = whole.begin() + static_cast<std::ptrdiff_t>(((y + j) * std::size_t{kWhole} + x) * pixel);
          differ += !std::equal(from, from + std::ptrdiff_t(w * pixel),
                                part.begin() + static_cast<std::ptrdiff_t>(j * std::size_t{w} * pixel));
        }
        EXPECT_EQ(differ, 0u) << shape.name << ", poison " << int{poison} << ", at " << x << "," << y;
      }
    }
  }
}

// A fill's coverage is scan converted band by band from the path cut to
// each band's rows, and must have the bytes of bands that cairo reads the
// whole path for. The shapes are random: polygons, lines split into
// collinear pieces (which cairo joins), points repeated, curves, subpaths
// open and closed and going on after a close, paths of hundreds of points
// (taller bands), slivers, and shapes whose sides are upright but for a
// hair; under turns, scales and fractional shifts, cut by the destination.
// Element by element as the rasteriser reads a path: the reference the
// conversion in pieces on the pool is held to.
RasterPath converted_in_turn(const geom::BezierPath& path) {
  RasterPath out;
  double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
  auto add = [&](geom::Point p) {
    out.points.push_back(static_cast<float>(p.x));
    out.points.push_back(static_cast<float>(p.y));
    x0 = std::min<double>(x0, static_cast<float>(p.x));
    y0 = std::min<double>(y0, static_cast<float>(p.y));
    x1 = std::max<double>(x1, static_cast<float>(p.x));
    y1 = std::max<double>(y1, static_cast<float>(p.y));
  };
  for (const geom::PathEl& el : path.elements) {
    if (const auto* m = std::get_if<geom::MoveTo>(&el)) {
      out.verbs.push_back(RasterVerb::Move);
      add(m->p);
    } else if (const auto* l = std::get_if<geom::LineTo>(&el)) {
      out.verbs.push_back(RasterVerb::Line);
      add(l->p);
    } else if (const auto* q = std::get_if<geom::QuadTo>(&el)) {
      out.verbs.push_back(RasterVerb::Quad);
      add(q->c);
      add(q->p);
    } else if (const auto* c = std::get_if<geom::CurveTo>(&el)) {
      out.verbs.push_back(RasterVerb::Cubic);
      add(c->c1);
      add(c->c2);
      add(c->p);
    } else if (out.verbs.empty() || out.verbs.back() != RasterVerb::Close) {
      out.verbs.push_back(RasterVerb::Close);
    }
  }
  out.bounds = {x0, y0, x1, y1};
  return out;
}

TEST(RasterPath, ConvertsEveryElementInOrderDroppingACloseAfterAClose) {
  // Small paths, and what is refused.
  geom::BezierPath closes;
  closes.close_path();
  closes.move_to({1, 2});
  closes.line_to({5, -3});
  closes.close_path();
  closes.close_path();
  closes.quad_to({7, 8}, {-2, 4});
  const auto small = to_raster_path(closes);
  ASSERT_TRUE(small.has_value());
  EXPECT_EQ(small->verbs, (std::vector<RasterVerb>{RasterVerb::Close, RasterVerb::Move, RasterVerb::Line,
                                                   RasterVerb::Close, RasterVerb::Quad}));
  EXPECT_EQ(small->points, (std::vector<float>{1, 2, 5, -3, 7, 8, -2, 4}));
  EXPECT_EQ(small->bounds, (geom::Bounds{-2, -3, 7, 8}));
  geom::BezierPath moves;
  moves.move_to({0, 0});
  moves.close_path();
  EXPECT_FALSE(to_raster_path(moves).has_value()) << "no segment";
  geom::BezierPath far;
  far.move_to({0, 0});
  far.line_to({1e39, 0});
  EXPECT_FALSE(to_raster_path(far).has_value()) << "a point past float";

  // A path of many pieces, closes and runs of closes falling on the
  // pieces' borders, every kind of element; one point not finite far into
  // it refuses it all.
  std::mt19937 random(5);
  geom::BezierPath large;
  auto any = [&] { return std::uniform_real_distribution<double>(-3000, 3000)(random); };
  for (int i = 0; i < 120000; ++i) {
    const int kind = i % 16384 == 16383 || i % 16384 == 0 ? 4 : static_cast<int>(random() % 5);
    if (kind == 0) large.move_to({any(), any()});
    if (kind == 1) large.line_to({any(), any()});
    if (kind == 2) large.quad_to({any(), any()}, {any(), any()});
    if (kind == 3) large.curve_to({any(), any()}, {any(), any()}, {any(), any()});
    if (kind == 4) large.close_path();
  }
  const RasterPath expected = converted_in_turn(large);
  tbb::task_arena eight(8);
  eight.execute([&] {
    const auto got = to_raster_path(large);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->verbs, expected.verbs);
    EXPECT_EQ(got->points, expected.points);
    EXPECT_EQ(got->bounds, expected.bounds);
    large.elements[90000] = geom::LineTo{{0, INFINITY}};
    EXPECT_FALSE(to_raster_path(large).has_value());
  });
}

TEST(PathMask, BandsCutFromThePathHaveTheWholePathsCoverage) {
  std::mt19937 random(82);
  auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random); };
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  struct Made {
    RasterPath path;
    bool upright = false;
  };
  auto point = [&](RasterPath& p, double x, double y) {
    p.points.push_back(static_cast<float>(x));
    p.points.push_back(static_cast<float>(y));
  };
  auto make = [&](int kind, double w, double h) {
    RasterPath p;
    auto add = [&](RasterVerb v, std::initializer_list<double> xy) {
      p.verbs.push_back(v);
      for (auto it = xy.begin(); it != xy.end(); it += 2) point(p, it[0], it[1]);
    };
    switch (kind) {
      case 0: {  // a polygon, each side maybe split into collinear pieces or repeated points
        const int n = 3 + pick(28);
        // On a lattice, with an upright transform, split sides are collinear in fixed point.
        const bool lattice = pick(2);
        auto coordinate = [&](double hi) { return lattice ? std::round(uniform(0, hi) / 8) * 8 : uniform(0, hi); };
        double x = coordinate(w), y = coordinate(h);
        add(RasterVerb::Move, {x, y});
        for (int i = 0; i < n; ++i) {
          const double nx = coordinate(w), ny = coordinate(h);
          const int pieces = pick(3) == 0 ? (lattice ? 2 << pick(3) : 2 + pick(4)) : 1;
          for (int k = 1; k <= pieces; ++k) {
            const double f = double(k) / pieces;
            add(RasterVerb::Line, {x + (nx - x) * f, y + (ny - y) * f});
            if (pick(8) == 0) add(RasterVerb::Line, {x + (nx - x) * f, y + (ny - y) * f});
          }
          x = nx;
          y = ny;
        }
        if (pick(2)) add(RasterVerb::Close, {});
        break;
      }
      case 1: {  // curves and lines, several subpaths, some going on after a close
        const int subpaths = 1 + pick(3);
        for (int s = 0; s < subpaths; ++s) {
          if (s == 0 || pick(3) != 0) add(RasterVerb::Move, {uniform(0, w), uniform(0, h)});
          const int n = 1 + pick(8);
          for (int i = 0; i < n; ++i) {
            switch (pick(3)) {
              case 0: add(RasterVerb::Line, {uniform(0, w), uniform(0, h)}); break;
              case 1: add(RasterVerb::Quad, {uniform(0, w), uniform(0, h), uniform(0, w), uniform(0, h)}); break;
              default:
                add(RasterVerb::Cubic, {uniform(0, w), uniform(0, h), uniform(0, w), uniform(0, h), uniform(0, w),
                                        uniform(0, h)});
            }
          }
          if (pick(3) != 0) add(RasterVerb::Close, {});
        }
        break;
      }
      case 2: {  // hundreds of points around a centre
        const int n = 260 + pick(1400);
        for (int i = 0; i < n; ++i) {
          const double a = 2 * std::numbers::pi * i / n;
          const double r = uniform(0.6, 1.0);
          add(i == 0 ? RasterVerb::Move : RasterVerb::Line, {w / 2 * (1 + r * std::cos(a)), h / 2 * (1 + r * std::sin(a))});
        }
        add(RasterVerb::Close, {});
        break;
      }
      case 3: {  // rounded boxes and ellipses from the shape library
        const geom::BezierPath b = pick(2) ? geom::rounded_rect_path(w, h, {uniform(0, w / 2), uniform(0, 9), 0, uniform(0, h / 2)}, uniform(0, 1))
                                           : geom::ellipse_path(w, h, uniform(0, 6), uniform(1, 7), pick(2) ? 0 : uniform(0.1, 0.9));
        if (auto r = to_raster_path(b)) p = *r;
        break;
      }
      case 4: {  // a sliver 1/64 px wide at its foot
        const double x = uniform(1, w - 1);
        add(RasterVerb::Move, {x, 0.3});
        add(RasterVerb::Line, {x + 1.0 / 128, h});
        add(RasterVerb::Line, {x - 1.0 / 128, h});
        add(RasterVerb::Close, {});
        break;
      }
      case 5: {  // a box with a notch in its foot: only upright and level lines in the rows above it
        add(RasterVerb::Move, {1, 1});
        add(RasterVerb::Line, {w - 1, 1});
        add(RasterVerb::Line, {w - 1, h - 1});
        add(RasterVerb::Line, {w / 2, h - 1 - uniform(1, 30)});
        add(RasterVerb::Line, {1, h - 1});
        if (pick(2)) add(RasterVerb::Close, {});
        break;
      }
      default: {  // upright sides but for a hair
        const double hair = std::ldexp(1.0, -(6 + pick(8)));
        add(RasterVerb::Move, {1, 1});
        add(RasterVerb::Line, {w - 1, 1});
        add(RasterVerb::Line, {w - 1 + hair, h / 2});
        add(RasterVerb::Line, {w - 1, h - 1});
        add(RasterVerb::Line, {1, h - 1});
        add(RasterVerb::Close, {});
        break;
      }
    }
    p.bounds = {p.points[0], p.points[1], p.points[0], p.points[1]};
    for (std::size_t i = 0; i < p.points.size(); i += 2)
      p.bounds = {std::fmin(p.bounds.x0, p.points[i]), std::fmin(p.bounds.y0, p.points[i + 1]),
                  std::fmax(p.bounds.x1, p.points[i]), std::fmax(p.bounds.y1, p.points[i + 1])};
    return p;
  };
  int cases = 0;
  for (int i = 0; i < 1500; ++i) {
    const int kind = i % 7;
    const double w = uniform(20, 160);
    const double h = uniform(40, kind == 2 ? 1400 : 700);
    const RasterPath path = make(kind, w, h);
    if (path.verbs.empty()) continue;
    const bool upright = kind == 5 || (kind == 0 && pick(2));
    const double a = upright || pick(3) == 0 ? 0 : uniform(0, 2 * std::numbers::pi);
    const double sx = upright ? 1 : uniform(0.5, 2.5), sy = upright || pick(2) ? sx : uniform(0.5, 2.5);
    const std::uint32_t width = 40 + static_cast<std::uint32_t>(pick(240));
    const std::uint32_t height = 8 + static_cast<std::uint32_t>(pick(kind == 2 ? 900 : 500));
    const geom::Transform t{sx * std::cos(a), sx * std::sin(a),  -sy * std::sin(a), sy * std::cos(a),
                            std::round(uniform(-40, width * 0.6) * 8) / 8, std::round(uniform(-h * sy * 0.8, height * 0.7) * 8) / 8};
    const FillRule rule = pick(2) ? FillRule::EvenOdd : FillRule::NonZero;
    const bool anti_alias = pick(4) != 0;
    const std::optional<CoverageMask> cut = path_mask(width, height, path, rule, t, anti_alias);
    std::optional<CoverageMask> whole;
    {
      const PlainRaster plain(PlainRaster::WholePathBands);
      whole = path_mask(width, height, path, rule, t, anti_alias);
    }
    ASSERT_TRUE(cut && whole) << i;
    cases += std::any_of(whole->data.begin(), whole->data.end(), [](auto v) { return v != 0; });
    EXPECT_TRUE(cut->data == whole->data) << "case " << i << ", kind " << kind;
  }
  // Most destinations hold some of their shape.
  EXPECT_GT(cases, 750);
  // Paths of thousands of points, taller than their destinations, into
  // destinations of a few rows and of hundreds: the bands of such paths are
  // cut from them too.
  int tall = 0;
  for (int i = 0; i < 90; ++i) {
    const int n = 4096 + pick(3000);
    const double w = uniform(40, 400);
    const double h = uniform(600, 3000);
    RasterPath path;
    for (int k = 0; k < n; ++k) {
      const double a = 2 * std::numbers::pi * k / n;
      const double r = uniform(0.7, 1.0);
      path.verbs.push_back(k == 0 ? RasterVerb::Move : RasterVerb::Line);
      point(path, w / 2 * (1 + r * std::cos(a)), h / 2 * (1 + r * std::sin(a)));
    }
    path.verbs.push_back(RasterVerb::Close);
    path.bounds = {0, 0, static_cast<float>(w), static_cast<float>(h)};
    const double a = pick(2) ? 0 : uniform(-0.4, 0.4);
    const std::uint32_t width = 40 + static_cast<std::uint32_t>(pick(400));
    const std::uint32_t height =
        i % 3 == 0 ? 1 + static_cast<std::uint32_t>(pick(12)) : 20 + static_cast<std::uint32_t>(pick(700));
    const geom::Transform t{
        std::cos(a), std::sin(a), -std::sin(a), std::cos(a), uniform(-40, width * 0.5), -uniform(0, h * 0.9)};
    const FillRule rule = pick(2) ? FillRule::EvenOdd : FillRule::NonZero;
    const std::optional<CoverageMask> cut = path_mask(width, height, path, rule, t, true);
    std::optional<CoverageMask> whole;
    {
      const PlainRaster plain(PlainRaster::WholePathBands);
      whole = path_mask(width, height, path, rule, t, true);
    }
    ASSERT_TRUE(cut && whole) << "tall case " << i;
    tall += std::any_of(whole->data.begin(), whole->data.end(), [](auto v) { return v != 0; });
    EXPECT_TRUE(cut->data == whole->data)
        << "tall case " << i << ", " << n << " points, " << height << " rows";
  }
  EXPECT_GT(tall, 45);
}

// A long path wandering up and down through many bands, on a lattice of
// quarter pixels with steps repeated, so that the line standing for a run
// of it beyond a band is often collinear with the line before or after it
// (or has no length): such runs keep their own elements, and the bands'
// coverage is still the whole path's.
TEST(PathMask, BandsOfAWanderingPathHaveTheWholePathsCoverage) {
  std::mt19937 random(246);
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  for (int i = 0; i < 24; ++i) {
    const int n = 5000 + pick(15000);
    const double w = 300;
    const double h = 900;
    RasterPath path;
    double x = w / 2;
    double y = h / 2;
    double dx = 0;
    double dy = 0;
    for (int k = 0; k < n; ++k) {
      // Steps go on in the same direction a while: collinear lines.
      if (pick(4) == 0) {
        dx = (pick(9) - 4) / 4.0;
        dy = (pick(41) - 20) / 4.0;
      }
      x = std::clamp(x + dx, 0.0, w);
      y = std::clamp(y + dy, 0.0, h);
      path.verbs.push_back(k == 0 ? RasterVerb::Move : RasterVerb::Line);
      path.points.push_back(static_cast<float>(x));
      path.points.push_back(static_cast<float>(y));
    }
    if (i % 2) path.verbs.push_back(RasterVerb::Close);
    path.bounds = {0, 0, static_cast<float>(w), static_cast<float>(h)};
    const double a = i % 3 == 0 ? 0 : (pick(100) - 50) / 200.0;
    const std::uint32_t width = 320;
    const std::uint32_t height = i % 4 == 0 ? 1 + static_cast<std::uint32_t>(pick(12)) : 900;
    const geom::Transform t{std::cos(a), std::sin(a), -std::sin(a), std::cos(a), 10, -(i % 4 == 0 ? pick(800) : 0.0)};
    const FillRule rule = i % 5 < 2 ? FillRule::EvenOdd : FillRule::NonZero;
    const std::optional<CoverageMask> cut = path_mask(width, height, path, rule, t, true);
    std::optional<CoverageMask> whole;
    {
      const PlainRaster plain(PlainRaster::WholePathBands);
      whole = path_mask(width, height, path, rule, t, true);
    }
    ASSERT_TRUE(cut && whole) << "case " << i;
    EXPECT_TRUE(std::any_of(whole->data.begin(), whole->data.end(), [](auto v) { return v != 0; })) << "case " << i;
    EXPECT_TRUE(cut->data == whole->data) << "case " << i << ", " << n << " points, " << height << " rows";
  }
}

// A fill taller than a band is scan converted band by band, the bands at
// once on the pool; each band writes its own rows whole, so the bytes are
// those of the bands converted one after another on one thread. Shapes of
// few and of many points (64-, 256- and up to 128-row bands), cut to the band
// and given whole, turned and upright, both rules, with and without
// anti-aliasing, on an arena of several threads so that bands do run at
// once.
TEST(PathMask, BandsAtOnceHaveTheBytesOfBandsInTurn) {
  std::mt19937 random(57);
  auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random); };
  // A closed outline of `points` points around (cx, cy), its radius jagged
  // by `jag` of itself: a star of long slanted edges, or a round of many.
  auto outline = [&](std::size_t points, double cx, double cy, double rx, double ry, double jag) {
    RasterPath p;
    for (std::size_t i = 0; i < points; ++i) {
      const double a = 2 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(points);
      const double r = 1 - jag * uniform(0, 1);
      p.verbs.push_back(i == 0 ? RasterVerb::Move : RasterVerb::Line);
      p.points.push_back(static_cast<float>(cx + rx * r * std::cos(a)));
      p.points.push_back(static_cast<float>(cy + ry * r * std::sin(a)));
    }
    p.verbs.push_back(RasterVerb::Close);
    p.bounds = {p.points[0], p.points[1], p.points[0], p.points[1]};
    for (std::size_t i = 0; i < p.points.size(); i += 2)
      p.bounds = {std::fmin(p.bounds.x0, p.points[i]), std::fmin(p.bounds.y0, p.points[i + 1]),
                  std::fmax(p.bounds.x1, p.points[i]), std::fmax(p.bounds.y1, p.points[i + 1])};
    return p;
  };
  struct Scene {
    const char* name;
    std::size_t points;
    double jag;
    std::uint32_t width;
    std::uint32_t height;
    double turn;
  };
  const Scene scenes[] = {
      {"star of long edges, 64-row bands", 9, 0.6, 300, 1500, 0},
      {"star turned", 9, 0.6, 300, 1500, 0.3},
      {"jagged round, 256-row bands", 700, 0.2, 400, 1800, 0.1},
      {"many points, 128-row bands", 5000, 0.05, 500, 3000, 0},
      {"many points turned", 5000, 0.3, 500, 3000, 0.7},
      {"box, only upright and level edges", 4, 0, 200, 1200, 0},
  };
  tbb::task_arena arena(8);
  int compared = 0;
  for (const Scene& scene : scenes) {
    for (int variant = 0; variant < 8; ++variant) {
      const double w = scene.width;
      const double h = scene.height;
      RasterPath path = scene.points == 4 ? RasterPath{} : outline(scene.points, w / 2, h / 2, w / 2, h * 0.55, scene.jag);
      if (scene.points == 4) {
        path.verbs = {RasterVerb::Move, RasterVerb::Line, RasterVerb::Line, RasterVerb::Line, RasterVerb::Close};
        path.points = {2, 1, static_cast<float>(w - 2), 1, static_cast<float>(w - 2), static_cast<float>(h - 3), 2,
                       static_cast<float>(h - 3)};
        path.bounds = {2, 1, static_cast<float>(w - 2), static_cast<float>(h - 3)};
      }
      const double a = scene.turn * uniform(0.5, 1.5);
      const geom::Transform t{std::cos(a), std::sin(a), -std::sin(a), std::cos(a), uniform(-20, 20),
                              uniform(-0.2 * h, 0.1 * h)};
      const FillRule rule = variant % 2 ? FillRule::EvenOdd : FillRule::NonZero;
      const bool anti_alias = variant % 4 != 3;
      // Cut to each band, and (variants from 4) given whole to each.
      const unsigned ways = variant >= 4 ? unsigned{PlainRaster::WholePathBands} : 0u;
      std::optional<CoverageMask> at_once;
      std::optional<CoverageMask> in_turn;
      arena.execute([&] {
        {
          const PlainRaster plain(ways);
          at_once = path_mask(scene.width, scene.height, path, rule, t, anti_alias);
        }
        const PlainRaster plain(ways | PlainRaster::BandsInTurn);
        in_turn = path_mask(scene.width, scene.height, path, rule, t, anti_alias);
      });
      ASSERT_TRUE(at_once && in_turn) << scene.name << ", variant " << variant;
      ASSERT_TRUE(std::any_of(in_turn->data.begin(), in_turn->data.end(), [](auto v) { return v != 0; }))
          << scene.name;
      EXPECT_TRUE(at_once->data == in_turn->data) << scene.name << ", variant " << variant;
      ++compared;
    }
  }
  EXPECT_EQ(compared, 48);
}

// Bands planned wait for room while the bands converted at once would read
// more of the path together than the limit; a band reading more on its own
// is let in alone. Waiting changes no byte: the mask is the one made with
// room for every band, under limits from one element (every band alone) to
// some bands' worth, for bands given their cut of the path and the whole
// path, and no two bands ever read more together than the limit.
TEST(PathMask, BandsWaitingForRoomHaveTheBytesOfBandsAtOnce) {
  geom::BezierPath wandering;
  const std::vector<geom::Point> at = testing::wander(6000);
  wandering.move_to(at.front());
  for (std::size_t i = 1; i < at.size(); ++i) wandering.line_to(at[i]);
  wandering.close_path();
  const RasterPath path = *to_raster_path(wandering);
  // Stretched down 2,000 rows and turned a little: sixteen 128-row bands.
  const geom::Transform t{0.99, 0.4, -0.1, 4, 30, -2};
  tbb::task_arena arena(8);
  for (const unsigned ways : {0u, unsigned{PlainRaster::WholePathBands}}) {
    std::optional<CoverageMask> roomy;
    arena.execute([&] {
      const PlainRaster plain(ways);
      roomy = path_mask(700, 2000, path, FillRule::NonZero, t, true);
    });
    ASSERT_TRUE(roomy);
    ASSERT_TRUE(std::any_of(roomy->data.begin(), roomy->data.end(), [](auto v) { return v != 0; }));
    for (const std::size_t limit : {std::size_t{1}, std::size_t{400}, std::size_t{1500}, std::size_t{5000}}) {
      std::optional<CoverageMask> waited;
      std::size_t together = 0;
      arena.execute([&] {
        const PlainRaster plain(ways);
        const InFlightLimit room(limit);
        waited = path_mask(700, 2000, path, FillRule::NonZero, t, true);
        together = room.most_together();
      });
      ASSERT_TRUE(waited) << "limit " << limit << ", ways " << ways;
      EXPECT_TRUE(waited->data == roomy->data) << "limit " << limit << ", ways " << ways;
      EXPECT_LE(together, limit) << "ways " << ways;
    }
  }
}

// Room is counted in the edges a band holds, and a curve holds the lines it
// flattens to in a band's rows, not one: a path of 1,500 curves each from
// top to bottom of 2,000 rows gives each of its bands (64 rows) all its
// curves and some four lines of each. Its edges pass through most rows, so
// its bands are sampled and take a quarter of their edges' room. Under a
// limit of more than two bands' curves (about half a band's lines) every
// band is converted alone, with the bytes of bands converted at once.
TEST(PathMask, BandsOfLongCurvesWaitForTheRoomOfTheirLines) {
  std::mt19937 random(246);
  std::uniform_real_distribution<double> x(0, 700);
  std::uniform_real_distribution<double> y(0, 2000);
  std::uniform_real_distribution<double> edge(0, 10);
  auto point = [&] { return geom::Point{x(random), y(random)}; };
  auto end_at = [&](bool top) { return geom::Point{x(random), top ? edge(random) : 2000 - edge(random)}; };
  geom::BezierPath curves;
  curves.move_to(end_at(true));
  for (int i = 0; i < 1500; ++i) {
    const geom::Point c1 = point();
    const geom::Point c2 = point();
    curves.curve_to(c1, c2, end_at(i % 2 == 1));
  }
  curves.close_path();
  const RasterPath path = *to_raster_path(curves);
  const geom::Transform t{};
  tbb::task_arena arena(8);
  std::optional<CoverageMask> roomy;
  std::optional<CoverageMask> waited;
  std::size_t together = 0;
  arena.execute([&] {
    roomy = path_mask(700, 2000, path, FillRule::NonZero, t, true);
    const InFlightLimit room(1000);
    waited = path_mask(700, 2000, path, FillRule::NonZero, t, true);
    together = room.most_together();
  });
  ASSERT_TRUE(roomy && waited);
  ASSERT_TRUE(std::any_of(roomy->data.begin(), roomy->data.end(), [](auto v) { return v != 0; }));
  EXPECT_TRUE(waited->data == roomy->data);
  EXPECT_EQ(together, 0u);
}

// Fills blend worked-out paint through coverage as pixman's OVER does. Runs
// of every length start anywhere, with coverage clear, whole and between,
// over paint clear, opaque, premultiplied and not (which pixman saturates)
// and destinations of any bytes; and every coverage byte against every
// paint alpha, so that each rounding step is met.
TEST(OverThroughCoverage, GivesPixmansBytes) {
  std::mt19937 random(91);
  auto byte = [&] { return static_cast<std::uint8_t>(random() & 0xFF); };
  auto pixel = [&](int kind) -> std::uint32_t {
    const std::uint32_t a = kind == 0 ? 0 : kind == 1 ? 255 : byte();
    std::uint32_t p = a << 24;
    for (int c = 0; c < 3; ++c) p |= (kind == 3 ? byte() : (a ? byte() % (a + 1) : 0)) << (8 * c);
    return p;
  };
  auto check = [](const std::vector<std::uint32_t>& paint, const std::vector<std::uint8_t>& coverage,
                  const std::vector<std::uint8_t>& dest, const std::string& name, std::uint8_t scale = 255) {
    std::vector<std::uint8_t> ours = dest;
    std::vector<std::uint8_t> library = dest;
    over_through_coverage(paint, coverage, ours, false, scale);
    over_through_coverage(paint, coverage, library, true, scale);
    EXPECT_TRUE(ours == library) << name;
    return ours != dest;
  };
  int changed = 0;
  for (int run = 0; run < 400; ++run) {
    const std::size_t n = 1 + random() % 70;
    const int paints = static_cast<int>(random() % 4);
    const int covers = static_cast<int>(random() % 4);
    std::vector<std::uint32_t> paint(n);
    std::vector<std::uint8_t> coverage(n);
    std::vector<std::uint8_t> dest(4 * n);
    for (std::size_t i = 0; i < n; ++i) {
      paint[i] = pixel(paints == 3 ? static_cast<int>(random() % 4) : paints);
      coverage[i] = covers == 0 ? 0 : covers == 1 ? 255 : covers == 2 && random() % 3 ? byte() : 255;
    }
    for (auto& d : dest) d = byte();
    changed += check(paint, coverage, dest, "run " + std::to_string(run));
  }
  EXPECT_GT(changed, 200);
  for (std::uint32_t m = 0; m < 256; ++m) {
    std::vector<std::uint32_t> paint;
    for (std::uint32_t a = 0; a < 256; ++a)
      paint.push_back(a << 24 | (a * 3 / 4) << 16 | (a / 3) << 8 | (a ? byte() % (a + 1) : 0));
    std::vector<std::uint8_t> dest(4 * paint.size());
    for (auto& d : dest) d = byte();
    check(paint, std::vector<std::uint8_t>(paint.size(), static_cast<std::uint8_t>(m)), dest,
          "coverage " + std::to_string(m) + " against every alpha");
  }
  // A picture's opacity scales its mask's bytes in the blend: every
  // coverage byte at every opacity, over paint of every kind.
  std::vector<std::uint8_t> every(256);
  for (std::uint32_t m = 0; m < 256; ++m) every[m] = static_cast<std::uint8_t>(m);
  for (std::uint32_t scale = 0; scale < 256; ++scale) {
    std::vector<std::uint32_t> paint(256);
    for (auto& p : paint) p = pixel(static_cast<int>(random() % 4));
    std::vector<std::uint8_t> dest(4 * paint.size());
    for (auto& d : dest) d = byte();
    check(paint, every, dest, "every coverage at opacity " + std::to_string(scale), static_cast<std::uint8_t>(scale));
  }
}

// A solid stroke blended here row by row, of paths turned, thin and wide,
// partly beyond the destination's sides, in colours opaque, translucent and
// clear, over a destination of any bytes, gives the bytes of pixman's
// composite.
TEST(StrokePathSolid, GivesPixmansBytes) {
  std::mt19937 random(23);
  PixelBuffer start = *PixelBuffer::make(240, 170);
  for (auto& b : start.pixels) b = static_cast<std::uint8_t>(random() & 0xFF);
  struct Case {
    const char* name;
    RasterPath path;
    geom::Transform transform;
    double width;
    ShaderColor color;
  };
  const geom::Transform turned{0.96, 0.28, -0.28, 0.96, 30, -20};
  const Case cases[] = {
      {"star, opaque", star(120, 85, 70), {}, 3.5, {1, 1, 1, 1}},
      {"star turned, translucent", star(120, 85, 70), turned, 9, {0.2f, 0.6f, 0.9f, 0.55f}},
      {"hairline", star(100, 60, 50), {1, 0, 0, 1, 0.5, 0.25}, 0.3, {0.9f, 0.1f, 0.4f, 0.8f}},
      {"beyond every side", star(120, 85, 160), {}, 12, {0, 0, 0, 0.9f}},
      {"ellipse, clear", *to_raster_path(geom::ellipse_path(80, 60, 0, 2 * std::numbers::pi, 0)), turned, 5,
       {0.5f, 0.5f, 0.5f, 0}},
      {"wholly outside", star(600, 85, 40), {}, 4, {1, 0, 0, 1}},
  };
  int changed = 0;
  for (const Case& c : cases) {
    PixelBuffer ours = start;
    PixelBuffer library = start;
    stroke_path_solid(ours, c.path, c.color, c.width, 4, c.transform);
    {
      const PlainRaster plain(PlainRaster::LibraryBlends);
      stroke_path_solid(library, c.path, c.color, c.width, 4, c.transform);
    }
    EXPECT_TRUE(ours.pixels == library.pixels) << c.name;
    changed += ours.pixels != start.pixels;
  }
  // All but the clear stroke and the one beyond the destination draw.
  EXPECT_EQ(changed, 4);
}

// A picture or layer drawn with source-over or an operator blended here
// row by row, through a mask, at an opacity or neither, partly beyond the
// destination's sides, gives the bytes of pixman's composite.
TEST(OverThroughCoverage, DrawnPicturesHavePixmansBytes) {
  std::mt19937 random(17);
  auto buffer = [&](std::uint32_t w, std::uint32_t h, bool premultiplied) {
    PixelBuffer b = *PixelBuffer::make(w, h);
    for (std::size_t i = 0; i < b.pixels.size(); i += 4) {
      const auto a = static_cast<std::uint8_t>(random() % 3 == 0 ? 255 : random() & 0xFF);
      for (int c = 0; c < 3; ++c)
        b.pixels[i + c] = static_cast<std::uint8_t>(premultiplied ? random() % (a + 1u) : random() & 0xFF);
      b.pixels[i + 3] = a;
    }
    return b;
  };
  const PixelBuffer start = buffer(300, 200, false);
  const float opacities[] = {1, 0.8f, 0.25f, 0.004f};
  const RasterOp ops[] = {RasterOp::SourceOver, RasterOp::Plus,      RasterOp::Multiply,   RasterOp::Screen,
                          RasterOp::Overlay,    RasterOp::Darken,    RasterOp::Lighten,    RasterOp::HardLight,
                          RasterOp::Difference, RasterOp::Exclusion, RasterOp::ColorDodge, RasterOp::ColorBurn,
                          RasterOp::SoftLight,  RasterOp::Hue,       RasterOp::Saturation, RasterOp::Color,
                          RasterOp::Luminosity};
  for (int k = 0; k < 8 * static_cast<int>(std::size(ops)); ++k) {
    const RasterOp op = ops[k / 8];
    const std::uint32_t w = 1 + random() % 260, h = 1 + random() % 150;
    const PixelBuffer image = buffer(w, h, k % 3 != 0);
    CoverageMask mask{w, h, std::vector<std::uint8_t>(std::size_t{w} * h)};
    for (auto& m : mask.data) m = static_cast<std::uint8_t>(random() % 4 == 0 ? 0 : random() % 4 == 0 ? 255 : random() & 0xFF);
    const std::int64_t x = static_cast<std::int64_t>(random() % 400) - 150;
    const std::int64_t y = static_cast<std::int64_t>(random() % 300) - 100;
    const float opacity = opacities[k % 4];
    const CoverageMask* through = k / 4 % 2 ? &mask : nullptr;
    PixelBuffer ours = start;
    PixelBuffer library = start;
    draw_pixmap(ours, x, y, image, opacity, op, through);
    {
      const PlainRaster plain(PlainRaster::LibraryBlends);
      draw_pixmap(library, x, y, image, opacity, op, through);
    }
    EXPECT_TRUE(ours.pixels == library.pixels)
        << "operator " << static_cast<int>(op) << ", case " << k << " at " << x << "," << y << " size " << w << "x" << h;
  }
}

// A shape reaching far beyond the destination's left side whose right side
// lies a last bit (2^-48) past a whole column: moved by the columns worked
// out beyond that side (130 of them), the bit was lost, the coverage ended
// where the destination's columns begin and came out 0 wide, and the fill
// divided by that width (the generated 100,000-layer document's thumbnail).
// The bit covers nothing, so each way of filling draws nothing there.
TEST(FillPath, ASideALastBitPastAColumnDrawsNothingThere) {
  geom::BezierPath p;
  p.move_to({-129.07, 0});
  p.line_to({0, 1.5});
  p.line_to({-129.07, 3});
  p.close_path();
  const RasterPath sliver = *to_raster_path(p);
  const geom::Transform past{1, 0, 0, 1, 0x1p-48, 0};
  const Shader solid = SolidShader{{0.9f, 0.2f, 0.1f, 1}};
  const Shader linear = LinearShader{{{0, {1, 0, 0, 1}}, {1, {0, 0, 1, 1}}}, {200, 0, 0, 4, -130, 0}};
  struct Case {
    const char* name;
    std::uint32_t width;
    const Shader* shader;
    bool library;
    bool given;
  };
  const Case cases[] = {
      {"solid, one column", 1, &solid, false, false},
      {"solid, wider", 6, &solid, false, false},
      {"gradient", 6, &linear, false, false},
      {"by pixman", 6, &linear, true, false},
      {"coverage given", 6, &solid, false, true},
  };
  for (const Case& c : cases) {
    PixelBuffer start = *PixelBuffer::make(c.width, 4);
    for (std::size_t i = 0; i < start.pixels.size(); ++i) start.pixels[i] = i % 4 == 3 ? 255 : 60;
    PixelBuffer b = start;
    const std::vector<PreparedCoverage> given{prepare_coverage(sliver, FillRule::NonZero, past, c.width, 4)};
    const CoverageGiven scope(c.given ? &given : nullptr);
    if (c.library)
      fill_path_by_library(b, sliver, *c.shader, RasterOp::SourceOver, FillRule::NonZero, past);
    else
      fill_path(b, sliver, *c.shader, RasterOp::SourceOver, FillRule::NonZero, past);
    EXPECT_EQ(b.pixels, start.pixels) << c.name;
  }
}

}  // namespace
}  // namespace sketvane::render
