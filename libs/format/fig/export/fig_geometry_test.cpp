#include "format/fig/export/fig_geometry.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "format/fig/map/fig_blobs.hpp"
#include "pathops/stroke_outline.hpp"

namespace sketvane::format {
namespace {

// The blob read back as little-endian 32-bit words, after `skip` bytes.
std::vector<std::uint32_t> words(const FigBytes& b, std::size_t skip = 0) {
  std::vector<std::uint32_t> out;
  for (std::size_t i = skip; i + 4 <= b.size(); i += 4)
    out.push_back(b[i] | b[i + 1] << 8 | b[i + 2] << 16 | static_cast<std::uint32_t>(b[i + 3]) << 24);
  return out;
}

std::uint32_t bits(float f) { return std::bit_cast<std::uint32_t>(f); }

// The bytes a blob writer hands over.
FigBytes taken(CommandsBlobWriter&& writer) {
  const FigBlobBuffer bytes = std::move(writer).take();
  return FigBytes(bytes.begin(), bytes.end());
}

// The outline written ring by ring as the stroker makes it is the blob of
// the same outline made whole as path elements: closed paths give two
// rings, open ones one with caps, dashes a ring each; a piece that is no
// ring (a dot's circle) goes in as its elements.
TEST(FigCommandsBlob, OutlineWrittenRingByRingIsTheWholeOutlinesBlob) {
  struct Row {
    std::string_view what;
    geom::BezierPath path;
    doc::StrokeCap cap = doc::StrokeCap::None;
    doc::StrokeJoin join = doc::StrokeJoin::Miter;
    std::vector<double> dashes = {};
  };
  geom::BezierPath square, open, two, curve;
  square.move_to({0, 0});
  square.line_to({40, 0});
  square.line_to({40, 40});
  square.line_to({0, 40});
  square.close_path();
  open.move_to({0, 0});
  open.line_to({30, 10});
  open.line_to({10, 40});
  two = square;
  two.move_to({100, 100});
  two.curve_to({150, 60}, {200, 160}, {250, 100});
  curve.move_to({0, 0});
  curve.curve_to({0, 4000}, {9000, 4000}, {9000, 0});
  const Row rows[] = {
      {"closed square", square},
      {"open polyline, round caps and joins", open, doc::StrokeCap::Round, doc::StrokeJoin::Round},
      {"square caps and bevel joins", open, doc::StrokeCap::Square, doc::StrokeJoin::Bevel},
      {"two sub-paths, one curved", two, doc::StrokeCap::Round},
      {"dashed curve", curve, doc::StrokeCap::None, doc::StrokeJoin::Miter, {30, 12}},
  };
  for (const Row& row : rows) {
    doc::StrokeProps stroke;
    stroke.weight = 3;
    stroke.cap_start = stroke.cap_end = row.cap;
    stroke.join = row.join;
    stroke.dashes = row.dashes;
    const FigBytes whole = encode_commands_blob(pathops::plain_stroke(row.path, 3, stroke));
    ASSERT_FALSE(whole.empty()) << row.what;
    CommandsBlobWriter rings;
    pathops::plain_stroke_to(rings, row.path, 3, stroke);
    EXPECT_EQ(taken(std::move(rings)), whole) << row.what;
  }
  const geom::Point ring[] = {{0, 0}, {8, 0}, {8, 8}};
  geom::BezierPath dot;
  pathops::append_circle(dot, {20, 20}, 1.5);
  geom::BezierPath both;
  geom::polygon_from_points(both, ring);
  both.elements.insert(both.elements.end(), dot.elements.begin(), dot.elements.end());
  CommandsBlobWriter pieces;
  pieces.ring(ring);
  pieces.path(dot);
  EXPECT_EQ(taken(std::move(pieces)), encode_commands_blob(both));

  // A ring handed over in parts is the ring whole, whatever parts are
  // empty; one of no points at all is nothing.
  geom::BezierPath polygon;
  geom::polygon_from_points(polygon, ring);
  const std::span<const geom::Point> all(ring);
  struct Split {
    std::string_view what;
    std::vector<std::span<const geom::Point>> parts;
    bool whole;
  };
  const Split splits[] = {
      {"two parts", {all.first(1), all.subspan(1)}, true},
      {"an empty first part", {{}, all.first(2), all.subspan(2)}, true},
      {"an empty last part", {all, {}}, true},
      {"one point a part", {all.first(1), all.subspan(1, 1), all.subspan(2)}, true},
      {"no points", {{}, {}}, false},
  };
  for (const Split& split : splits) {
    CommandsBlobWriter parts;
    for (std::size_t i = 0; i < split.parts.size(); ++i)
      parts.ring_part(split.parts[i], i + 1 == split.parts.size());
    parts.path(dot);
    geom::BezierPath want = split.whole ? polygon : geom::BezierPath{};
    want.elements.insert(want.elements.end(), dot.elements.begin(), dot.elements.end());
    EXPECT_EQ(taken(std::move(parts)), encode_commands_blob(want)) << split.what;
  }

  // Rings of megabytes, whose room grows in larger steps, in parts of
  // uneven sizes and a second ring larger than the first.
  std::vector<geom::Point> long_ring, longer_ring;
  for (int i = 0; i < 300'000; ++i) long_ring.push_back({static_cast<double>(i % 1000), i / 1000.0});
  for (int i = 0; i < 700'000; ++i) longer_ring.push_back({i / 7.0, static_cast<double>(i % 77)});
  geom::BezierPath long_rings;
  geom::polygon_from_points(long_rings, long_ring);
  geom::polygon_from_points(long_rings, longer_ring);
  const std::span<const geom::Point> first(long_ring), second(longer_ring);
  CommandsBlobWriter large;
  large.ring_part(first.first(120'000), false);
  large.ring_part(first.subspan(120'000, 10), false);
  large.ring_part(first.subspan(120'010), true);
  large.ring_part(second.first(500'000), false);
  large.ring_part(second.subspan(500'000), true);
  EXPECT_EQ(taken(std::move(large)), encode_commands_blob(long_rings));
}

// Past the blobs' limit, a writer given the export's state gives its
// outline up once the start is written and no blob written starts so; an
// outline that may yet be a written blob, or one made before the limit,
// is written whole.
TEST(FigCommandsBlob, GivesUpAnOutlineNoWrittenBlobStartsLike) {
  std::vector<geom::Point> ring, other;
  for (int i = 0; i < 2000; ++i) ring.push_back({static_cast<double>(i % 100), i / 100.0});
  for (const geom::Point p : ring) other.push_back({p.x + 0.5, p.y});
  geom::BezierPath whole;
  geom::polygon_from_points(whole, ring);
  const FigBytes written = encode_commands_blob(whole);
  ASSERT_GE(written.size(), kFigBlobStartBytes);

  doc::Document d("Doc");
  FigExportState state(d);
  state.blob_sink = [](std::span<const std::uint8_t>) {};
  state.max_blob_bytes = written.size();
  ASSERT_EQ(fig_add_blob(state, written), 0u);
  const struct {
    std::string_view what;
    std::span<const geom::Point> points;
    bool full;
    bool given_up;
  } rows[] = {
      {"before the limit", other, false, false},
      {"the start of a written blob", ring, true, false},
      {"another start", other, true, true},
      {"shorter than a start", std::span<const geom::Point>(other).first(100), true, false},
  };
  for (const auto& row : rows) {
    if (row.full) {
      ASSERT_EQ(fig_add_blob(state, FigBytes(1, 7)), std::nullopt);
    }
    CommandsBlobWriter out(state);
    bool given_up = false;
    try {
      out.ring(row.points);
    } catch (const CommandsBlobWriter::GivenUp&) {
      given_up = true;
    }
    EXPECT_EQ(given_up, row.given_up) << row.what;
    if (!given_up) {
      geom::BezierPath polygon;
      geom::polygon_from_points(polygon, row.points);
      EXPECT_EQ(taken(std::move(out)), encode_commands_blob(polygon)) << row.what;
    }
  }
}

TEST(FigCommandsBlob, CommandBytesAndClampedPoints) {
  geom::BezierPath triangle;
  triangle.move_to({0, 0});
  triangle.line_to({10, 0});
  triangle.line_to({std::nan(""), 1e40});
  triangle.close_path();
  const FigBytes blob = encode_commands_blob(triangle);
  ASSERT_EQ(blob.size(), 28u);
  EXPECT_EQ(blob[0], 1);
  EXPECT_EQ(blob[9], 2);
  EXPECT_EQ(blob[18], 2);
  EXPECT_EQ(blob[27], 0);
  EXPECT_EQ(words(FigBytes(blob.begin() + 10, blob.begin() + 18)),
            (std::vector<std::uint32_t>{bits(10), bits(0)}));
  EXPECT_EQ(words(FigBytes(blob.begin() + 19, blob.begin() + 27)),
            (std::vector<std::uint32_t>{bits(0), bits(1e30f)}));

  geom::BezierPath curves;
  curves.move_to({0, 0});
  curves.quad_to({1, 2}, {3, 4});
  curves.curve_to({5, 6}, {7, 8}, {9, 10});
  const FigBytes c = encode_commands_blob(curves);
  ASSERT_EQ(c.size(), 9u + 17 + 25);
  EXPECT_EQ(c[9], 3);
  EXPECT_EQ(c[26], 4);
}

TEST(FigPathGeometry, OnePathPerFieldSharingIdenticalOutlines) {
  doc::Document d("Doc");
  FigExportState state(d);
  geom::BezierPath box;
  box.move_to({0, 0});
  box.line_to({5, 0});
  box.line_to({5, 5});
  box.close_path();
  FigObject first, second, empty;
  fig_path_geometry(state, "fillGeometry", box, false, first);
  fig_path_geometry(state, "strokeGeometry", box, true, second);
  fig_path_geometry(state, "fillGeometry", geom::BezierPath{}, false, empty);
  EXPECT_TRUE(empty.empty());
  EXPECT_EQ(state.blobs.size(), 1u);

  FigValue path = FigValue::object();
  path.add("windingRule", FigValue::enumeration("NONZERO"));
  path.add("commandsBlob", FigValue::unsigned_integer(0));
  path.add("styleID", FigValue::unsigned_integer(0));
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0].name, "fillGeometry");
  EXPECT_EQ(first[0].value, FigValue::array({path}));
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ((*second[0].value.as_array())[0].as_object()->front().value, FigValue::enumeration("ODD"));

  // A refused blob leaves the field out.
  FigExportState full(d);
  full.max_blob_bytes = 10;
  FigObject none;
  fig_path_geometry(full, "fillGeometry", box, false, none);
  EXPECT_TRUE(none.empty());
  EXPECT_EQ(full.notes.size(), 1u);
}

// A square ring at (x, y), its corners in turn or the other way round.
void add_square(geom::BezierPath& path, double x, double y, double size, bool reversed = false) {
  path.move_to({x, y});
  if (reversed) {
    path.line_to({x, y + size});
    path.line_to({x + size, y + size});
    path.line_to({x + size, y});
  } else {
    path.line_to({x + size, y});
    path.line_to({x + size, y + size});
    path.line_to({x, y + size});
  }
  path.close_path();
}

// The blobs of a geometry field's Paths, in order; each Path's winding
// must be `winding`.
std::vector<FigBytes> field_blobs(const FigExportState& state, const FigObject& fields, std::string_view winding) {
  std::vector<FigBytes> out;
  if (fields.size() != 1) return out;
  for (const FigValue& path : *fields[0].value.as_array()) {
    const FigObject& entries = *path.as_object();
    EXPECT_EQ(entries[0].value, FigValue::enumeration(std::string(winding)));
    out.push_back(*state.blobs.at(std::get<std::uint64_t>(entries[1].value.kind)));
  }
  return out;
}

// Each blob's subpaths, from each move to the next, as their bytes; each
// blob must be one a reader takes, unless `whole`.
std::vector<FigBytes> subpaths_of(const std::vector<FigBytes>& blobs, bool whole = false) {
  std::vector<FigBytes> out;
  for (const FigBytes& blob : blobs) {
    if (!whole) {
      EXPECT_TRUE(commands_blob_count(blob, kFigBlobCommandLimit).has_value()) << "a blob past the reader's limit";
    }
    EXPECT_EQ(blob.front(), 1);
    for (std::size_t pos = 0; pos < blob.size();) {
      if (blob[pos] == 1) out.emplace_back();
      const std::size_t size = blob[pos] == 0 ? 1 : 9;
      out.back().insert(out.back().end(), blob.begin() + static_cast<std::ptrdiff_t>(pos),
                        blob.begin() + static_cast<std::ptrdiff_t>(pos + size));
      pos += size;
    }
  }
  return out;
}

// A path of more commands than a reader takes from one blob is written as
// several Paths of the same winding, each of whole subpaths and at most so
// many commands: subpaths whose bounds meet stay in one (a hole with the
// ring around it, rings that overlap), so that each Path drawn alone draws
// what it drew in the whole. A group of meeting subpaths that is still
// more than a blob holds is left out with a note, the rest written.
TEST(FigPathGeometry, APathPastWhatOneBlobHoldsIsWrittenAsSeveralPaths) {
  doc::Document d("Doc");
  // 30,000 framed squares in a row of rows: a ring, the hole inside it
  // wound the other way, and a square overlapping the ring's corner.
  geom::BezierPath framed;
  for (int i = 0; i < 30'000; ++i) {
    const double x = i % 300 * 20.0, y = i / 300 * 20.0;
    add_square(framed, x, y, 10);
    add_square(framed, x + 2, y + 2, 6, true);
    add_square(framed, x + 8, y + 8, 4);
  }
  ASSERT_GT(framed.elements.size(), 2 * kFigBlobCommandLimit);
  for (const bool odd : {false, true}) {
    FigExportState state(d);
    FigObject fields;
    fig_path_geometry(state, "fillGeometry", framed, odd, fields);
    EXPECT_TRUE(state.notes.empty());
    const std::vector<FigBytes> blobs = field_blobs(state, fields, odd ? "ODD" : "NONZERO");
    EXPECT_GE(blobs.size(), 3u);
    for (const FigBytes& blob : blobs) EXPECT_EQ(subpaths_of({blob}).size() % 3, 0u) << "a frame cut apart";
    // Every subpath once, in frames of three that follow each other as in
    // the path.
    std::vector<FigBytes> written = subpaths_of(blobs), want = subpaths_of({encode_commands_blob(framed)}, true);
    std::map<FigBytes, std::size_t> place;
    for (std::size_t i = 0; i < want.size(); ++i) place.emplace(want[i], i);
    for (std::size_t i = 0; i + 2 < written.size(); i += 3) {
      const std::size_t at = place.at(written[i]);
      EXPECT_TRUE(at % 3 == 0 && place.at(written[i + 1]) == at + 1 && place.at(written[i + 2]) == at + 2)
          << "frame " << i / 3;
    }
    std::sort(written.begin(), written.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(written, want);
  }

  // Squares in a chain, each overlapping the next, cannot be drawn apart:
  // past what one blob holds they are left out; small squares beside them
  // are written.
  geom::BezierPath chained;
  for (int i = 0; i < 45'000; ++i) add_square(chained, i * 5.0, 0, 10);
  for (int i = 0; i < 10; ++i) add_square(chained, i * 20.0, 100, 10);
  FigExportState state(d);
  FigObject fields;
  fig_path_geometry(state, "fillGeometry", chained, false, fields);
  EXPECT_EQ(state.notes, std::vector<std::string>{std::string(kFigBlobsTooLargeNote)});
  EXPECT_EQ(subpaths_of(field_blobs(state, fields, "NONZERO")).size(), 10u);
}

// A path of more commands than a reader takes from one file is left out
// with a note, so that no layer is written that can't be read back; one of
// as many bytes but fewer commands is written, in Paths a reader takes.
TEST(FigPathGeometry, APathPastTheReadersCommandBudgetIsLeftOut) {
  doc::Document d("Doc");
  FigExportState state(d);
  state.max_blob_bytes = std::numeric_limits<std::uint64_t>::max();
  FigObject over, fits;
  fig_blob_geometry(state, "strokeGeometry", FigBytes(kFigPathCommandBudget + 1, 0), false, over);
  EXPECT_TRUE(over.empty());
  EXPECT_EQ(state.notes, std::vector<std::string>{std::string(kFigBlobsTooLargeNote)});
  geom::BezierPath squares;
  for (std::size_t i = 0; squares.elements.size() * 37 / 5 <= kFigPathCommandBudget; ++i)
    add_square(squares, static_cast<double>(i % 1000) * 2, static_cast<double>(i / 1000) * 2, 1);
  const FigBytes blob = encode_commands_blob(squares);
  ASSERT_GT(blob.size(), kFigPathCommandBudget);
  fig_blob_geometry(state, "strokeGeometry", blob, false, fits);
  EXPECT_EQ(state.notes.size(), 1u);
  EXPECT_EQ(subpaths_of(field_blobs(state, fits, "NONZERO")).size() * 5, squares.elements.size());
}

TEST(FigVectorNetworkBlob, LayoutOfVerticesSegmentsAndRegions) {
  EXPECT_EQ(encode_vector_network_blob({}), FigBytes(12, 0));

  FigVectorNetwork line;
  line.vertices = {{0, 0, 0}, {10, 0, 0}};
  line.segments = {{0, 1, {0, 0}, {0, 0}}};
  const FigBytes l = encode_vector_network_blob(line);
  ASSERT_EQ(l.size(), 64u);
  EXPECT_EQ(words(l), (std::vector<std::uint32_t>{2, 1, 0, 0, bits(0), bits(0), 0, bits(10), bits(0), 0, 0,
                                                  bits(0), bits(0), 1, bits(0), bits(0)}));

  FigVectorNetwork region;
  region.regions = {{3, 1, {{0, 1, 2}}}};
  EXPECT_EQ(words(encode_vector_network_blob(region), 12), (std::vector<std::uint32_t>{7, 1, 3, 0, 1, 2}));
  // Counts and indexes keep their low 32 bits.
  FigVectorNetwork wide;
  wide.segments = {{(1ull << 32) + 5, 1, {}, {}}};
  EXPECT_EQ(words(encode_vector_network_blob(wide))[4], 5u);
}

}  // namespace
}  // namespace sketvane::format
