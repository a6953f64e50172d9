#include "format/fig/map/fig_blobs.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "format/fig/map/fig_map_test_support.hpp"
#include "geom/svg_path.hpp"

namespace sketvane::format {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::put32;
using testing::putf;

TEST(FigBlobs, FloatTextIsShortestAndPositional) {
  struct Case {
    float v;
    std::string_view text;
  };
  const Case cases[] = {{10.0f, "10"},     {0.5f, "0.5"},      {0.1f, "0.1"},   {-0.0f, "-0"},
                        {1.5f, "1.5"},     {1e-7f, "0.0000001"}, {1e20f, "100000000000000000000"},
                        {-3.25f, "-3.25"}, {16777216.0f, "16777216"}};
  for (const Case& c : cases) EXPECT_EQ(fig_float_text(c.v), c.text) << c.text;
  // Any float, however small or large, reads back as itself.
  for (float v : {std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::max(), 3.4028235e38f,
                  1.17549435e-38f, 123456.789f}) {
    const std::string t = fig_float_text(v);
    EXPECT_EQ(t.find('e'), std::string::npos) << t;
    EXPECT_EQ(std::strtof(t.c_str(), nullptr), v) << t;
  }
}

Bytes commands(std::initializer_list<std::pair<std::uint8_t, std::vector<float>>> list) {
  Bytes out;
  for (const auto& [op, coords] : list) {
    out.push_back(op);
    for (float f : coords) putf(out, f);
  }
  return out;
}

// A blob read as the mapping reads one: counted, then written.
std::optional<std::string> decoded(const Bytes& bytes) { return path_from_commands_blob(bytes); }

TEST(FigBlobs, PathCommands) {
  EXPECT_EQ(decoded({}), "");
  EXPECT_EQ(decoded(Bytes{0}), "Z");
  EXPECT_EQ(decoded(commands({{1, {0, 0}}, {2, {10, 0.5f}}, {0, {}}})), "M 0 0 L 10 0.5 Z");
  EXPECT_EQ(decoded(commands({{1, {1.5f, -0.0f}}, {3, {1, 2, 3, 4}}, {4, {1, 2, 3, 4, 5, 6}}})),
            "M 1.5 -0 Q 1 2 3 4 C 1 2 3 4 5 6");

  Bytes cut = commands({{2, {1}}});
  cut.insert(cut.end(), {0, 0, 0});  // 7 bytes after the opcode
  const Bytes damaged[] = {
      cut,
      Bytes{5},
      Bytes{255},
      commands({{1, {std::numeric_limits<float>::quiet_NaN(), 0}}}),
      commands({{2, {0, std::numeric_limits<float>::infinity()}}}),
  };
  for (const Bytes& b : damaged) EXPECT_FALSE(decoded(b).has_value());

  // One blob holds at most kFigBlobCommandLimit commands; the limit given
  // to the count is held to the command.
  const Bytes closes(kFigBlobCommandLimit, 0);
  auto ok = decoded(closes);
  ASSERT_TRUE(ok.has_value());
  EXPECT_EQ(ok->size(), 2 * kFigBlobCommandLimit - 1);
  const Bytes one_more(kFigBlobCommandLimit + 1, 0);
  EXPECT_FALSE(decoded(one_more).has_value());
  EXPECT_EQ(commands_blob_count(one_more, kFigBlobCommandLimit + 1), kFigBlobCommandLimit + 1);
  EXPECT_FALSE(commands_blob_count(one_more, kFigBlobCommandLimit).has_value());
  const Bytes mixed = commands({{1, {0, 0}}, {4, {1, 2, 3, 4, 5, 6}}, {0, {}}});
  EXPECT_EQ(commands_blob_count(mixed, 3), 3u);
  EXPECT_FALSE(commands_blob_count(mixed, 2).has_value());
  for (const Bytes& b : damaged) EXPECT_FALSE(commands_blob_count(b, kFigPathCommandBudget).has_value());
  EXPECT_FALSE(commands_blob_count(Bytes(kFigPathCommandBudget + 1, 0), kFigPathCommandBudget).has_value());
}

// The geometry a blob gives without text is exactly what its text reads
// back as, the text reader standing as the plain reference: the same
// elements with bit-equal coordinates, and none where the text does not
// read (it must begin with a move) or the blob is damaged.
TEST(FigBlobs, PathGeometryIsWhatItsTextReads) {
  std::vector<Bytes> blobs = {
      Bytes{},
      Bytes{0},
      commands({{2, {1, 2}}}),
      commands({{1, {0, 0}}, {2, {10, 0.5f}}, {0, {}}}),
      commands({{1, {1.5f, -0.0f}}, {3, {1, 2, 3, 4}}, {4, {1, 2, 3, 4, 5, 6}}, {0, {}}, {2, {7, 8}}}),
      commands({{1, {0.1f, 1e-7f}}, {2, {std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::max()}},
                {2, {-std::numeric_limits<float>::min(), 16777217.0f}}}),
      commands({{1, {std::numeric_limits<float>::quiet_NaN(), 0}}}),
      Bytes{1, 0, 0},
  };
  // Coordinates from all over the float range, as bit patterns.
  std::mt19937 random(221);
  for (int b = 0; b < 50; ++b) {
    Bytes blob;
    blob.push_back(1);
    for (int i = 0; i < 2; ++i) put32(blob, random() & 0x7f7fffffu);
    for (int c = 0; c < 40; ++c) {
      const std::uint8_t op = static_cast<std::uint8_t>(random() % 5);
      blob.push_back(op);
      for (int i = 0; i < (op == 0 ? 0 : op == 1 || op == 2 ? 2 : op == 3 ? 4 : 6); ++i)
        put32(blob, static_cast<std::uint32_t>(random() & 0xff7fffffu));
    }
    blobs.push_back(std::move(blob));
  }
  // And coordinates as drawings have them: all sizes of plain and rounded
  // numbers, where the digits and their power of ten are read directly.
  Bytes lines{1, 0, 0, 0, 0, 0, 0, 0, 0};
  std::uniform_real_distribution<float> spread(-20000, 20000);
  for (int c = 0; c < 50'000; ++c) {
    const float scale = std::pow(10.0f, static_cast<float>(static_cast<int>(random() % 12) - 6));
    const float x = spread(random) * scale;
    lines.push_back(2);
    putf(lines, x);
    putf(lines, std::round(x * 100) / 100);
  }
  // A coordinate far into a long path that is not finite fails all of it.
  Bytes broken = lines;
  broken.push_back(2);
  putf(broken, 0);
  putf(broken, std::numeric_limits<float>::infinity());
  blobs.push_back(std::move(lines));
  blobs.push_back(std::move(broken));
  for (std::size_t i = 0; i < blobs.size(); ++i) {
    const auto text = decoded(blobs[i]);
    const auto read = text ? geom::parse_svg_path(*text) : std::unexpected(geom::SvgPathError{});
    const auto given = path_geometry_from_commands_blob(blobs[i]);
    ASSERT_EQ(given.has_value(), read.has_value()) << "case " << i;
    if (!given) continue;
    ASSERT_EQ(given->elements.size(), read->elements.size()) << "case " << i;
    for (std::size_t e = 0; e < given->elements.size(); ++e) {
      // Bit patterns, so that -0 and 0 differ.
      const auto bits = [](const geom::PathEl& el) {
        std::vector<std::uint64_t> out{el.index()};
        const auto add = [&out](geom::Point p) {
          out.push_back(std::bit_cast<std::uint64_t>(p.x));
          out.push_back(std::bit_cast<std::uint64_t>(p.y));
        };
        if (const auto* m = std::get_if<geom::MoveTo>(&el)) add(m->p);
        if (const auto* l = std::get_if<geom::LineTo>(&el)) add(l->p);
        if (const auto* q = std::get_if<geom::QuadTo>(&el)) add(q->c), add(q->p);
        if (const auto* c = std::get_if<geom::CurveTo>(&el)) add(c->c1), add(c->c2), add(c->p);
        return out;
      };
      EXPECT_EQ(bits(given->elements[e]), bits(read->elements[e])) << "case " << i << ", element " << e;
    }
  }
}

// A path that a line or curve takes past the end limit gives none; control
// points, and a move that draws nothing, may lie beyond it.
TEST(FigBlobs, PathGeometryStopsAtEndsBeyondTheLimit) {
  struct Case {
    Bytes blob;
    bool reads;
  };
  const Case cases[] = {
      {commands({{1, {0, 0}}, {2, {10, 0}}}), true},
      {commands({{1, {0, 0}}, {2, {10, 10.5f}}}), false},
      {commands({{1, {0, 0}}, {2, {-10.5f, 0}}}), false},
      {commands({{1, {0, 0}}, {4, {50, 50, -50, 50, 10, 10}}}), true},
      {commands({{1, {0, 0}}, {3, {0, 0, 0, 11}}}), false},
      {commands({{1, {0, 0}}, {2, {1, 1}}, {1, {50, 50}}}), true},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(path_geometry_from_commands_blob(cases[i].blob, 10).has_value(), cases[i].reads) << "case " << i;
    EXPECT_TRUE(path_geometry_from_commands_blob(cases[i].blob).has_value()) << "case " << i;
  }
}

// A network blob; `regions` are (word, loops).
Bytes network(std::uint32_t v, std::uint32_t s,
              std::vector<std::pair<std::uint32_t, std::vector<std::vector<std::uint32_t>>>> regions = {},
              std::uint32_t segment_end = 0) {
  Bytes out;
  put32(out, v), put32(out, s), put32(out, static_cast<std::uint32_t>(regions.size()));
  for (std::uint32_t i = 0; i < v; ++i) put32(out, 0), putf(out, float(i)), putf(out, 1);
  for (std::uint32_t i = 0; i < s; ++i) {
    put32(out, 0), put32(out, 0), putf(out, 0.5f), putf(out, 0), put32(out, segment_end ? segment_end : (v ? (i + 1) % v : 0)),
        putf(out, 0), putf(out, 0);
  }
  for (const auto& [word, loops] : regions) {
    put32(out, word), put32(out, static_cast<std::uint32_t>(loops.size()));
    for (const auto& loop : loops) {
      put32(out, static_cast<std::uint32_t>(loop.size()));
      for (std::uint32_t i : loop) put32(out, i);
    }
  }
  return out;
}

TEST(FigBlobs, NetworkDecodes) {
  auto empty = decode_network_blob(Bytes(12, 0));
  ASSERT_TRUE(empty.has_value());
  EXPECT_TRUE(empty->vertices.empty() && empty->segments.empty() && empty->regions.empty());

  Bytes tri = network(3, 3, {{3, {{0, 1, 2}}}, {4, {{}, {2}}}});
  tri.insert(tri.end(), {1, 2, 3, 4, 5});  // bytes after the last region change nothing
  auto n = decode_network_blob(tri);
  ASSERT_TRUE(n.has_value());
  ASSERT_EQ(n->vertices.size(), 3u);
  EXPECT_EQ(n->vertices[2].x, 2);
  EXPECT_EQ(n->segments[2].end, 0u);
  EXPECT_EQ(n->segments[0].start_tangent_x, 0.5);
  ASSERT_EQ(n->regions.size(), 2u);
  EXPECT_EQ(n->regions[0].style_id, 1u);
  EXPECT_TRUE(n->regions[0].non_zero);
  EXPECT_EQ(n->regions[1].style_id, 2u);
  EXPECT_FALSE(n->regions[1].non_zero);
  EXPECT_EQ(n->regions[1].loops, (std::vector<std::vector<std::uint32_t>>{{}, {2}}));
}

TEST(FigBlobs, NetworkLimitsAndDamage) {
  // V at the limit with its bytes present decodes; one more does not.
  EXPECT_TRUE(decode_network_blob(network(kFigBlobCountLimit, 0)).has_value());
  Bytes over = network(0, 0);
  over[0] = 0x41, over[1] = 0x0d, over[2] = 0x03;  // V = 200,001
  over.resize(12 + 12 * 200'001, 0);
  EXPECT_FALSE(decode_network_blob(over).has_value());

  std::vector<std::uint32_t> big(100'000, 0);
  std::vector<std::uint32_t> bigger(100'001, 0);
  EXPECT_TRUE(decode_network_blob(network(2, 1, {{0, {big}}, {0, {big}}})).has_value());
  EXPECT_FALSE(decode_network_blob(network(2, 1, {{0, {big}}, {0, {bigger}}})).has_value());

  Bytes nan_vertex = network(1, 0);
  nan_vertex[16] = 0x00, nan_vertex[17] = 0x00, nan_vertex[18] = 0xc0, nan_vertex[19] = 0x7f;
  Bytes inf_tangent = network(2, 1);
  const std::size_t tangent = 12 + 24 + 8;
  inf_tangent[tangent] = 0, inf_tangent[tangent + 1] = 0, inf_tangent[tangent + 2] = 0x80, inf_tangent[tangent + 3] = 0x7f;
  Bytes declared_more = network(2, 1);
  declared_more.pop_back();
  const Bytes damaged[] = {
      Bytes(11, 0),
      network(2, 1, {}, 2),             // a segment end equal to V
      network(2, 1, {{0, {{1}}}}),      // a loop entry equal to S
      nan_vertex,
      inf_tangent,
      declared_more,
  };
  for (std::size_t i = 0; i < std::size(damaged); ++i)
    EXPECT_FALSE(decode_network_blob(damaged[i]).has_value()) << "case " << i;
  Bytes no_loop_count = network(0, 0, {{0, {{}}}});
  no_loop_count.resize(no_loop_count.size() - 4);  // a region whose loop has no count
  EXPECT_TRUE(decode_network_blob(network(0, 0, {{0, {{}}}})).has_value());
  EXPECT_FALSE(decode_network_blob(no_loop_count).has_value());
  Bytes many_loops;
  put32(many_loops, 0), put32(many_loops, 0), put32(many_loops, 1), put32(many_loops, 0), put32(many_loops, 200'001);
  EXPECT_FALSE(decode_network_blob(many_loops).has_value());
}

TEST(FigBlobs, BlobIndex) {
  EXPECT_EQ(blob_index(FigValue::integer(-3)), 0u);
  EXPECT_EQ(blob_index(FigValue::boolean(true)), 1u);
  EXPECT_EQ(blob_index(FigValue::raw_float(2.9f)), 2u);
  EXPECT_EQ(blob_index(FigValue::raw_float(1e30f)), std::numeric_limits<std::uint64_t>::max());
  EXPECT_FALSE(blob_index(FigValue::raw_float(std::numeric_limits<float>::quiet_NaN())).has_value());
  EXPECT_FALSE(blob_index(FigValue::text("1")).has_value());
}

}  // namespace
}  // namespace sketvane::format
