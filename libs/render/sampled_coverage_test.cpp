#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <numbers>
#include <optional>
#include <random>
#include <thread>
#include <vector>

#include "geom/shapes.hpp"
#include "render/sampled_coverage_p.hpp"
#include "render/layer_test_support.hpp"
#include "render/raster_coverage_p.hpp"
#include "render/raster.hpp"
#include "render/raster_path.hpp"

namespace sketvane::render::raster_detail {
namespace {

using Mask = std::vector<std::uint8_t>;

// The path's coverage of w × h pixels from the corner (ox, oy), cell by cell.
Mask sampled_of(const RasterPath& path, FillRule rule, std::uint32_t w, std::uint32_t h, double ox = 0,
              double oy = 0) {
  Mask out(std::size_t{w} * h, 0);
  SampledCoverage cells(w);
  cells.start(h);
  emit_path(cells, path, [&](geom::Point p) { return geom::Point{p.x - ox, p.y - oy}; });
  cells.write(out.data(), static_cast<int>(w), rule);
  return out;
}

// The same from cairo, anti-aliased.
Mask cairo_of(const RasterPath& path, FillRule rule, std::uint32_t w, std::uint32_t h) {
  const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_A8, static_cast<int>(w));
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(stride) * h, 0);
  cairo_surface_t* surface =
      cairo_image_surface_create_for_data(bytes.data(), CAIRO_FORMAT_A8, static_cast<int>(w), static_cast<int>(h), stride);
  cairo_t* cr = cairo_create(surface);
  cairo_set_fill_rule(cr, rule == FillRule::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
  CairoSink sink{cr};
  emit_path(sink, path, [](geom::Point p) { return p; });
  cairo_fill(cr);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  cairo_surface_destroy(surface);
  Mask out(std::size_t{w} * h);
  for (std::uint32_t y = 0; y < h; ++y)
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(y) * stride, w, out.begin() + std::ptrdiff_t{y} * w);
  return out;
}

RasterPath polygon(std::initializer_list<geom::Point> points) {
  geom::BezierPath p;
  bool first = true;
  for (const geom::Point& at : points) {
    if (first)
      p.move_to(at);
    else
      p.line_to(at);
    first = false;
  }
  p.close_path();
  return *to_raster_path(p);
}

// Sampled coverage is within a few levels of cairo's (which samples 15
// rows of a pixel and its columns exactly): shapes of lines and curves,
// both rules, edges at fractions and far beyond the pixels (past where
// points are held in fixed point, so the parts beyond are cut off and
// stood for by upright edges).
TEST(SampledCoverage, CoversShapesAsCairoDoes) {
  geom::BezierPath pentagram;
  for (int k = 0; k < 5; ++k) {
    const double a = k * 4 * std::numbers::pi / 5;
    const geom::Point at{40 + 34 * std::cos(a), 38 + 34 * std::sin(a)};
    if (k == 0)
      pentagram.move_to(at);
    else
      pentagram.line_to(at);
  }
  pentagram.close_path();
  geom::BezierPath rings = geom::ellipse_path(30, 30, 0, 2 * std::numbers::pi, 0);
  for (const auto& e : geom::ellipse_path(16, 16, 0, 2 * std::numbers::pi, 0).elements) rings.elements.push_back(e);
  // A line wandering in short steps and crossing itself everywhere, as a
  // long drawn line's outline does.
  const geom::BezierPath wander = testing::wandering_line(3000, {40, 39}, 2.0, {3, 3, 77, 75}, 11);
  // The points of the line through p and q at x, and at y.
  auto at_x = [](geom::Point p, geom::Point q, double x) {
    return geom::Point{x, p.y + (x - p.x) / (q.x - p.x) * (q.y - p.y)};
  };
  auto at_y = [](geom::Point p, geom::Point q, double y) {
    return geom::Point{p.x + (y - p.y) / (q.y - p.y) * (q.x - p.x), y};
  };
  // Shapes reaching far beyond the pixels are held to the same shapes cut
  // a few hundred pixels beyond them: cairo's coverage of the far ones is
  // off by pixels.
  const geom::Point left_tip{70, 20}, far_left_top{-3e6, -1e5}, far_left_bottom{-3e6, 1e5};
  const geom::Point right_tip{5, 40}, far_right_top{3e6, -1e5}, far_right_bottom{3e6, 1e5};
  const geom::Point v_left{10, -4e6}, v_foot{40, 4e6}, v_right{70, -4e6};
  struct Case {
    const char* name;
    RasterPath path;
    FillRule rule;
    std::optional<RasterPath> reference = std::nullopt;
    // The area within the pixels, where cairo's is off by more than a level
    // a pixel (its 15 rows of samples meet these wedges' slopes of 1/30).
    double area = -1;
  };
  const Case cases[] = {
      {"rectangle at fractions", polygon({{3.3, 4.7}, {61.25, 4.7}, {61.25, 70.1}, {3.3, 70.1}}), FillRule::NonZero},
      {"triangle", polygon({{2, 75}, {40.5, 1.2}, {77.9, 60}}), FillRule::NonZero},
      {"pentagram, non-zero", *to_raster_path(pentagram), FillRule::NonZero},
      {"pentagram, even-odd", *to_raster_path(pentagram), FillRule::EvenOdd},
      {"rings, even-odd", *to_raster_path(rings), FillRule::EvenOdd},
      {"wander, non-zero", *to_raster_path(wander), FillRule::NonZero},
      {"wander, even-odd", *to_raster_path(wander), FillRule::EvenOdd},
      {"wedge from far beyond the left", polygon({far_left_top, left_tip, far_left_bottom}), FillRule::NonZero,
       polygon({at_x(left_tip, far_left_top, -500), left_tip, at_x(left_tip, far_left_bottom, -500)}),
       70.0 * 70 / 30},
      {"wedge from far beyond the right", polygon({far_right_top, right_tip, far_right_bottom}), FillRule::NonZero,
       polygon({at_x(right_tip, far_right_top, 600), right_tip, at_x(right_tip, far_right_bottom, 600)}),
       75.0 * 75 / 30},
      {"V from far above to far below", polygon({v_left, v_foot, v_right}), FillRule::NonZero,
       polygon({at_y(v_left, v_foot, -600), at_y(v_left, v_foot, 600), at_y(v_foot, v_right, 600),
                at_y(v_foot, v_right, -600)})},
  };
  constexpr std::uint32_t kW = 80;
  constexpr std::uint32_t kH = 78;
  for (const Case& c : cases) {
    const Mask cells = sampled_of(c.path, c.rule, kW, kH);
    const Mask cairo = cairo_of(c.reference ? *c.reference : c.path, c.rule, kW, kH);
    int most = 0;
    // Over the pixels either covers: how far apart they are, and how far
    // one covers more than the other.
    double apart = 0;
    double more = 0;
    double area = 0;
    int covered = 0;
    for (std::size_t i = 0; i < cells.size(); ++i) {
      const int d = int{cells[i]} - int{cairo[i]};
      most = std::max(most, std::abs(d));
      apart += std::abs(d);
      more += d;
      area += cells[i] / 255.0;
      covered += cells[i] != 0 || cairo[i] != 0;
    }
    EXPECT_GT(covered, 20) << c.name;
    EXPECT_LE(most, 20) << c.name;
    EXPECT_LT(apart / covered, 6.0) << c.name;
    if (c.area >= 0)
      EXPECT_NEAR(area, c.area, 2) << c.name;
    else
      EXPECT_LT(std::abs(more / covered), 1.0) << c.name;
  }
}

// A pixel's coverage is the same wherever the rows and columns converted
// begin: lines crossing one another everywhere, converted whole and in
// pieces cut at every side (the corner moved by whole pixels), give the
// whole's bytes in each piece.
TEST(SampledCoverage, SameCoverageWhereverTheRowsAndColumnsBegin) {
  constexpr std::uint32_t kW = 60;
  constexpr std::uint32_t kH = 50;
  struct Shape {
    const char* name;
    RasterPath path;
  };
  const Shape shapes[] = {
      {"lines", testing::random_lines(400, kW, kH, 7)},
      {"lines reaching beyond every side", testing::random_lines(300, kW + 40, kH + 40, 8)},
      {"slivers far beyond the sides", polygon({{-3e6, 10}, {50, 12.5}, {-3e6, 15}, {3e6, 30}, {4, 31.3}, {3e6, 33}})},
  };
  const std::array<std::uint32_t, 4> pieces[] = {{0, 0, 20, 20}, {13, 7, 30, 9}, {40, 30, 20, 20},
                                                   {1, 49, 58, 1}, {59, 0, 1, 50}, {0, 25, 60, 13}};
  for (const Shape& shape : shapes) {
    for (const FillRule rule : {FillRule::NonZero, FillRule::EvenOdd}) {
      const Mask whole = sampled_of(shape.path, rule, kW, kH);
      for (const auto& [x, y, w, h] : pieces) {
        const Mask piece = sampled_of(shape.path, rule, w, h, x, y);
        for (std::uint32_t r = 0; r < h; ++r)
          for (std::uint32_t c = 0; c < w; ++c)
            ASSERT_EQ(piece[std::size_t{r} * w + c], whole[std::size_t{y + r} * kW + x + c])
                << shape.name << (rule == FillRule::EvenOdd ? ", even-odd" : "") << ", piece at " << x << ","
                << y << ", pixel " << c << "," << r;
      }
    }
  }
}

// Rows converted apart from one conversion of the whole path, at once on
// several threads and in runs of any length, have the bytes write gives
// them: crossings begun above a run are found and picked up where they
// reach it, past as many rows of passes as it starts below.
TEST(SampledCoverage, RowsConvertedApartHaveTheWholeConversionsBytes) {
  constexpr std::uint32_t kW = 70;
  constexpr std::uint32_t kH = 300;
  struct Shape {
    const char* name;
    RasterPath path;
    // The rows' first in the path's coordinates.
    double oy = 0;
  };
  const Shape shapes[] = {
      {"lines", testing::random_lines(2000, kW, kH, 3)},
      {"lines reaching beyond the top and bottom", testing::random_lines(1500, kW, kH + 300, 4), 150},
      {"wander", *to_raster_path(testing::wandering_line(20000, {35, 150}, 2.0, {1, 1, 69, 299}, 5))},
  };
  // Runs of rows [top, bottom), a thread each.
  const std::pair<std::uint32_t, std::uint32_t> runs[] = {{0, 1}, {1, 17}, {17, 40}, {40, 41}, {41, 170},
                                                          {170, 171}, {171, 299}, {299, 300}};
  for (const Shape& shape : shapes) {
    for (const FillRule rule : {FillRule::NonZero, FillRule::EvenOdd}) {
      const Mask whole = sampled_of(shape.path, rule, kW, kH, 0, shape.oy);
      SampledCoverage all(kW);
      all.start(kH);
      emit_path(all, shape.path, [&](geom::Point p) { return geom::Point{p.x, p.y - shape.oy}; });
      all.prepare();
      Mask apart(whole.size(), 0);
      std::vector<std::thread> threads;
      for (const auto& [top, bottom] : runs) {
        threads.emplace_back([&, top = top, bottom = bottom] {
          SampledCoverage::Rows work;
          all.write_rows(top, bottom - top, apart.data() + std::size_t{top} * kW, static_cast<int>(kW), rule, work);
        });
      }
      for (std::thread& t : threads) t.join();
      std::size_t differ = 0;
      for (std::size_t i = 0; i < whole.size(); ++i) differ += whole[i] != apart[i];
      EXPECT_EQ(differ, 0u) << shape.name << (rule == FillRule::EvenOdd ? ", even-odd" : "");
      EXPECT_GT(std::count_if(whole.begin(), whole.end(), [](std::uint8_t v) { return v != 0; }), 1000)
          << shape.name;
    }
  }
}

// A mask of a path of lines across the picture, too many for every band to
// cut the path on its own, is converted once for every band on the pool:
// its bytes are those of the whole path converted in one piece, and a
// destination cut from it has the same bytes in its rows.
TEST(SampledCoverage, AMaskOfManyLinesAcrossHasTheWholePathsBytesInEveryBand) {
  constexpr std::uint32_t kW = 64;
  constexpr std::uint32_t kH = 96;
  const RasterPath path = testing::random_lines(70000, kW, kH, 9);
  for (const FillRule rule : {FillRule::NonZero, FillRule::EvenOdd}) {
    const Mask whole = sampled_of(path, rule, kW, kH);
    const std::optional<CoverageMask> mask = path_mask(kW, kH, path, rule, {}, true);
    ASSERT_TRUE(mask.has_value());
    std::size_t differ = 0;
    for (std::size_t i = 0; i < whole.size(); ++i) differ += whole[i] != mask->data[i];
    EXPECT_EQ(differ, 0u) << (rule == FillRule::EvenOdd ? "even-odd" : "non-zero");
    // Rows [30, 70) alone.
    const std::optional<CoverageMask> cut = path_mask(kW, 40, path, rule, {1, 0, 0, 1, 0, -30}, true);
    ASSERT_TRUE(cut.has_value());
    differ = 0;
    for (std::size_t i = 0; i < cut->data.size(); ++i) differ += cut->data[i] != whole[30 * kW + i];
    EXPECT_EQ(differ, 0u) << (rule == FillRule::EvenOdd ? "even-odd, cut" : "non-zero, cut");
  }
}

// Lines between random points cross in nearly every pixel; where winding
// is the same on both sides of a crossing the cells are exact, and cairo's
// coverage differs only in pixels where edges of both senses meet.
TEST(SampledCoverage, LinesAcrossEachOtherHaveCairosCoverageAlmostEverywhere) {
  constexpr std::uint32_t kW = 120;
  constexpr std::uint32_t kH = 100;
  const RasterPath path = testing::random_lines(3000, kW, kH, 11);
  for (const FillRule rule : {FillRule::NonZero, FillRule::EvenOdd}) {
    const Mask cells = sampled_of(path, rule, kW, kH);
    const Mask cairo = cairo_of(path, rule, kW, kH);
    double apart = 0;
    int far_apart = 0;
    for (std::size_t i = 0; i < cells.size(); ++i) {
      const int d = std::abs(int{cells[i]} - int{cairo[i]});
      apart += d;
      far_apart += d > 64;
    }
    EXPECT_LT(apart / cells.size(), 4.0) << (rule == FillRule::EvenOdd ? "even-odd" : "non-zero");
    EXPECT_LT(far_apart, static_cast<int>(cells.size() / 50)) << (rule == FillRule::EvenOdd ? "even-odd" : "non-zero");
  }
}

// Points past any reach, infinite or not numbers (as a transform can make
// them of a path's), as a spike from a square's corner and a curve's
// control point: edges to them are cut off or dropped, nothing is read or
// written beyond the coverage (the sanitizers watch), and the square is
// covered where no spike reaches.
TEST(SampledCoverage, PointsPastAnyReachAreCutOff) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  const geom::Point far[] = {{1e300, 5}, {-1e300, 20}, {5, 1e300},      {30, -1e300}, {kInf, 3},
                             {-kInf, 9}, {7, kInf},    {kNaN, 12},      {12, kNaN},   {1e300, 1e300},
                             {-1e300, 1e300}, {1e15, 31}, {-3e38, -3e38}};
  for (const geom::Point& p : far) {
    for (const FillRule rule : {FillRule::NonZero, FillRule::EvenOdd}) {
      Mask mask(50 * 50, 0);
      SampledCoverage cells(50);
      cells.start(50);
      cells.move_to({10, 10});
      cells.line_to({40, 10});
      cells.line_to({40, 40});
      cells.line_to({10, 40});
      cells.close();
      cells.move_to({48, 48});
      cells.line_to(p);
      cells.line_to({49, 46});
      cells.curve_to(p, {49, 49}, {48, 48});
      cells.close();
      cells.write(mask.data(), 50, rule);
      EXPECT_EQ(mask[12 * 50 + 30], 255) << p.x << "," << p.y;
    }
  }
}

}  // namespace
}  // namespace sketvane::render::raster_detail
