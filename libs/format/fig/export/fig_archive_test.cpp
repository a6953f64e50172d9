#include "format/fig/export/fig_archive.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <zlib.h>

#include <map>
#include <memory>
#include <set>

#include "base/test_paths.hpp"
#include "doc/tree/document_generator.hpp"
#include "doc/tree/tree.hpp"
#include "format/archive.hpp"
#include "format/image_store.hpp"
#include "format/fig/export/fig_bindings.hpp"
#include "format/fig/export/fig_component_props.hpp"
#include "format/fig/export/builtin_schema.hpp"
#include "format/fig/export/fig_effects.hpp"
#include "format/fig/export/fig_encoder.hpp"
#include "format/fig/export/fig_schema.hpp"
#include "format/fig/export/fig_export_test_support.hpp"
#include "format/fig/export/fig_internal_canvas.hpp"
#include "format/fig/export/fig_layer.hpp"
#include "format/fig/export/fig_layout.hpp"
#include "format/fig/export/fig_one_sided_stroke.hpp"
#include "format/fig/export/fig_paint.hpp"
#include "format/fig/export/fig_prototype.hpp"
#include "format/fig/export/fig_symbol_data.hpp"
#include "format/fig/export/fig_text.hpp"
#include "format/fig/export/fig_walk.hpp"
#include "format/format_test_support.hpp"

namespace sketvane::format {
namespace {

using namespace testing;

std::vector<std::uint8_t> png_header(std::uint32_t width, std::uint32_t height) {
  std::vector<std::uint8_t> png{0x89, 'P', 'N', 'G', 13, 10, 26, 10, 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  put_be32(png, width);
  put_be32(png, height);
  return png;
}

void set_background(doc::Document& d, doc::Color c) {
  d.get_node_mut(d.pages.front())->kind.mut_as<doc::kinds::Page>()->background = c;
}

FigBytes inflate_raw(std::span<const std::uint8_t> in, std::size_t capacity = 1 << 20) {
  z_stream z{};
  EXPECT_EQ(inflateInit2(&z, -15), Z_OK);
  FigBytes out(capacity);
  z.next_in = const_cast<Bytef*>(in.data());
  z.avail_in = static_cast<uInt>(in.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(inflate(&z, Z_FINISH), Z_STREAM_END);
  out.resize(z.total_out);
  inflateEnd(&z);
  return out;
}

TEST(FigMetaJson, BackgroundThumbnailSizeAndName) {
  struct Row {
    std::string_view what;
    std::string name;
    std::optional<doc::Color> background;  // none: a document without pages
    std::optional<std::vector<std::uint8_t>> thumbnail;
    std::string want;
  };
  const Row rows[] = {
      {"the Menu example", "Menu", doc::Color{1, 1, 1, 1}, png_header(400, 300),
       R"({"client_meta":{"background_color":{"a":1.0,"b":1.0,"g":1.0,"r":1.0},"thumbnail_size":{"height":300,"width":400}},"file_name":"Menu"})"},
      {"32-bit channels widened", "", doc::Color{0.2f, 0, 0, 0.5f}, std::nullopt,
       R"({"client_meta":{"background_color":{"a":0.5,"b":0.0,"g":0.0,"r":0.20000000298023224}},"file_name":""})"},
      {"a short thumbnail has no size", "T", doc::Color{1, 1, 1, 1}, std::vector<std::uint8_t>(23, 0),
       R"({"client_meta":{"background_color":{"a":1.0,"b":1.0,"g":1.0,"r":1.0}},"file_name":"T"})"},
      {"non-finite channel, quotes in the name", "a\"b", doc::Color{NAN, 0, 0, 1}, std::nullopt,
       R"({"client_meta":{"background_color":{"a":1.0,"b":0.0,"g":0.0,"r":null}},"file_name":"a\"b"})"},
      {"no pages", "N", std::nullopt, std::nullopt,
       R"({"client_meta":{"background_color":{"a":1.0,"b":1.0,"g":1.0,"r":1.0}},"file_name":"N"})"},
  };
  for (const Row& row : rows) {
    doc::Document d(row.name);
    if (row.background) set_background(d, *row.background);
    else d.pages.clear();
    std::optional<std::span<const std::uint8_t>> thumb;
    if (row.thumbnail) thumb = *row.thumbnail;
    EXPECT_EQ(fig_meta_json(d, thumb), row.want) << row.what;
  }
}

// Large parts are compressed in pieces side by side. The pieces must read
// back as one stream, give the same bytes on every run, and lose next to
// nothing against one pass, which they would if a piece did not start from
// the input before it.
TEST(FigArchiveWriter, LargePartsCompressInPiecesThatReadAsOneStream) {
  FigBytes input;
  std::uint32_t seed = 7;
  while (input.size() < (std::size_t{11} << 19)) {  // five and a half pieces
    seed = seed * 1664525u + 1013904223u;
    const std::string line = "layer " + std::to_string(seed % 5000) + " at " + std::to_string(seed % 97) + ";";
    input.insert(input.end(), line.begin(), line.end());
  }
  const auto packed = fig_deflate(input);
  ASSERT_TRUE(packed);
  EXPECT_EQ(inflate_raw(*packed, input.size() + 1), input);
  EXPECT_EQ(fig_deflate(input).value(), *packed);

  z_stream z{};
  ASSERT_EQ(deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY), Z_OK);
  FigBytes one_pass(deflateBound(&z, static_cast<uLong>(input.size())));
  z.next_in = input.data();
  z.avail_in = static_cast<uInt>(input.size());
  z.next_out = one_pass.data();
  z.avail_out = static_cast<uInt>(one_pass.size());
  ASSERT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  const std::size_t one_pass_size = z.total_out;
  deflateEnd(&z);
  EXPECT_LE(static_cast<double>(packed->size()), 1.002 * static_cast<double>(one_pass_size));

  // Small parts stay one pass.
  const FigBytes small(input.begin(), input.begin() + 5000);
  EXPECT_EQ(inflate_raw(fig_deflate(small).value()), small);
}

// Stroke outlines are made on several threads ahead of the walk; the
// archive must not depend on which thread made which.
TEST(FigArchiveWriter, ManyStrokedLayersGiveTheSameBytesEveryTime) {
  doc::GeneratorOptions options;
  options.layers = 3000;
  options.seed = 11;
  const doc::Document d = doc::generate_document(options);
  const auto first = export_fig(d, std::nullopt);
  ASSERT_TRUE(first) << first.error().text();
  EXPECT_EQ(export_fig(d, std::nullopt).value().bytes, first->bytes);
}

// canvas.fig as the plain way makes it: every record and blob kept as a
// value, the message encoded whole, then compressed at once as its two
// runs, cut where the blobs begin.
FigBytes canvas_from_whole_message(const doc::Document& d, std::vector<std::string>& notes,
                                   std::uint64_t max_blob_bytes = kFigMaxBlobBytes) {
  FigExportState state(d);
  state.max_blob_bytes = max_blob_bytes;
  const FigValue message = fig_export_nodes(state);
  notes = state.notes;
  const FigSchema schema = parse_schema_text(kBuiltinFigSchema).value();
  FigBytes encoded;
  EXPECT_TRUE(encode_definition(schema, static_cast<std::size_t>(find_definition(schema, "Message")), message,
                                encoded, 0));
  // The blobs and the message's end byte.
  std::size_t blobs_size = 1;
  for (const FigEntry& entry : *message.as_object()) {
    if (entry.name != "blobs") continue;
    for (const FigValue& blob : std::get<FigArray>(entry.value.kind)) {
      FigBytes one;
      EXPECT_TRUE(encode_definition(schema, static_cast<std::size_t>(find_definition(schema, "Blob")), blob, one, 0));
      blobs_size += one.size();
    }
  }
  return write_canvas_fig(encode_schema(schema), encoded, encoded.size() - blobs_size).value();
}

// The export writes the message a record at a time and compresses it in
// batches of pieces while it grows, holding the first piece back until the
// record count is known. Whatever the batch, and when the count comes out
// other than the numbering expects (layers too deep) or even of another
// length (a layer listed many times), canvas.fig must be the bytes of the
// message encoded and compressed whole.
TEST(FigArchiveWriter, MessageCompressedAsItGrowsIsTheWholeMessageCompressed) {
  doc::GeneratorOptions options;
  options.layers = 1500;  // a message of several pieces
  options.seed = 5;
  options.richness = 0.3;
  const doc::Document generated = doc::generate_document(options);

  // One text layer listed 400 times: two layers numbered, 400 written, so
  // the count takes two bytes where one was expected.
  doc::Document repeated("Repeated");
  const doc::NodeId text = add_layer(repeated, 1, doc::NodeType::Text);
  mut(repeated, text).name = std::string(8000, 'n');
  for (int i = 1; i < 400; ++i) mut(repeated, 1).children.push_back(text);

  // 300 frames nested in one another: 301 layers numbered, 257 written
  // (the rest too deep), a count of the length expected but not its value.
  doc::Document deep("Deep");
  doc::NodeId parent = 1;
  for (int depth = 1; depth <= 300; ++depth) {
    parent = add_layer(deep, parent, doc::NodeType::Frame);
    mut(deep, parent).name = std::string(12000, 'd');
  }

  doc::Document small("Small");
  add_layer(small, 1, doc::NodeType::Rectangle);

  // One stroked path of 150,000 points: its outline's blob alone runs over
  // several pieces, and goes into the message across their cuts.
  doc::Document long_path("Long path");
  {
    doc::kinds::Vector vector;
    constexpr std::size_t kPoints = 150'000;
    for (std::size_t i = 0; i < kPoints; ++i)
      vector.network.vertices.push_back({static_cast<double>(i % 1000), static_cast<double>(i / 1000) * 3});
    for (std::size_t i = 0; i + 1 < kPoints; ++i) vector.network.segments.push_back({i, i + 1});
    const doc::NodeId path = add_layer(long_path, 1, doc::NodeType::Vector, 1000, 450);
    mut(long_path, path).kind = doc::NodeKind{std::move(vector)};
    mut(long_path, path).strokes = std::vector<doc::Paint>{doc::Paint{doc::SolidPaint{{0, 0, 0, 1}}}};
  }
  // Past the blobs' limit: a rectangle's outline is written, the long
  // path's passes the limit, and after it a copy of the path and one of
  // the rectangle come, the one dropped, the other shared.
  doc::Document past_limit("Past the limit");
  {
    const doc::NodeId rectangle = add_layer(past_limit, 1, doc::NodeType::Rectangle, 30, 20);
    doc::Node path = *long_path.node(long_path.node(1)->children.front());
    for (int copy = 0; copy < 2; ++copy) {
      path.id = past_limit.next_id;
      path.parent = std::nullopt;
      (void)doc::insert_node(past_limit, path, 1).value();
    }
    doc::Node again = *past_limit.node(rectangle);
    again.id = past_limit.next_id;
    again.parent = std::nullopt;
    (void)doc::insert_node(past_limit, std::move(again), 1).value();
  }
  // The long path's outline (under 4 MB) written, another as long passing
  // the limit, then a copy of the first, whose outline is shared.
  doc::Document shared_past_limit("Shared past the limit");
  {
    const doc::Node& path = *long_path.node(long_path.node(1)->children.front());
    for (double shift : {0.0, 0.5, 0.0}) {
      doc::Node copy = path;
      copy.id = shared_past_limit.next_id;
      copy.parent = std::nullopt;
      copy.kind.mut_as<doc::kinds::Vector>()->network.vertices.front().x += shift;
      (void)doc::insert_node(shared_past_limit, std::move(copy), 1).value();
    }
  }

  struct Row {
    std::string_view what;
    const doc::Document* document;
    std::size_t batch;
    std::uint64_t blob_limit = kFigMaxBlobBytes;
  };
  const Row rows[] = {
      {"a piece at a time", &generated, 1},
      {"two pieces at a time", &generated, 2},
      {"a batch larger than the message", &generated, 64},
      {"a count longer than expected", &repeated, 1},
      {"a count smaller than expected", &deep, 1},
      {"a message of one piece", &small, 1},
      {"a blob of several pieces, a piece at a time", &long_path, 1},
      {"a blob of several pieces in batches of two", &long_path, 2},
      {"blobs past their limit", &generated, 1, 20'000},
      {"large outlines past the blobs' limit", &past_limit, 1, 1'000},
      {"a large outline shared past the blobs' limit", &shared_past_limit, 1, 4'000'000},
  };
  std::map<std::pair<const doc::Document*, std::uint64_t>, std::pair<FigBytes, std::vector<std::string>>> whole;
  for (const Row& row : rows) {
    auto [at, fresh] = whole.try_emplace({row.document, row.blob_limit});
    if (fresh) at->second.first = canvas_from_whole_message(*row.document, at->second.second, row.blob_limit);
    const auto& [want, notes] = at->second;
    FigLimits limits;
    limits.stream_pieces = row.batch;
    limits.max_blob_bytes = row.blob_limit;
    const auto archive = export_fig(*row.document, std::nullopt, limits);
    ASSERT_TRUE(archive) << row.what << ": " << archive.error().text();
    const FigBytes canvas = ArchiveReader::open(archive->bytes).value().read_entry("canvas.fig", 1 << 26).value();
    EXPECT_EQ(canvas.size(), want.size()) << row.what;
    EXPECT_TRUE(canvas == want) << row.what;
    EXPECT_EQ(archive->notes, notes) << row.what;
    if (row.blob_limit < kFigMaxBlobBytes) {
      EXPECT_NE(std::find(archive->notes.begin(), archive->notes.end(), kFigBlobsTooLargeNote), archive->notes.end())
          << row.what;
    }
  }
}

TEST(FigArchiveWriter, EntriesCanvasHeaderChunksAndSameBytesTwice) {
  doc::Document d("Doc");
  const doc::NodeId rect = add_layer(d, 1, doc::NodeType::Rectangle);
  const auto image = std::make_shared<const std::vector<std::uint8_t>>(std::vector<std::uint8_t>{9, 8, 7});
  d.images.insert_or_assign("key", doc::ImageValue{1, 1, image});
  doc::ImagePaint fill;
  fill.image = "key";
  d.get_node_mut(rect)->fills = {doc::Paint{fill}, doc::Paint{fill}};
  doc::add_page(d, "Two").value();
  const std::vector<std::uint8_t> thumb = png_header(40, 30);

  const auto first = export_fig(d, thumb);
  ASSERT_TRUE(first) << first.error().text();
  const auto second = export_fig(d, thumb);
  ASSERT_TRUE(second);
  EXPECT_EQ(first->bytes, second->bytes);
  EXPECT_TRUE(first->notes.empty());

  const auto zip = ArchiveReader::open(first->bytes).value();
  const std::string hash = image_hash(*image).value();
  EXPECT_EQ(zip.entry_names(), (std::vector<std::string>{"canvas.fig", "thumbnail.png", "meta.json", "images/" + hash}));
  const FigBytes canvas = zip.read_entry("canvas.fig", 1 << 26).value();
  const FigBytes head(canvas.begin(), canvas.begin() + 12);
  EXPECT_EQ(head, (FigBytes{0x66, 0x69, 0x67, 0x2D, 0x6B, 0x69, 0x77, 0x69, 0x65, 0, 0, 0}));
  const std::uint32_t l1 = le32_at(canvas, 12);
  const std::uint32_t l2 = le32_at(canvas, 16 + l1);
  EXPECT_EQ(canvas.size(), 20u + l1 + l2);
  EXPECT_FALSE(inflate_raw(std::span(canvas).subspan(16, l1)).empty());
  EXPECT_FALSE(inflate_raw(std::span(canvas).subspan(20 + l1, l2)).empty());
  EXPECT_EQ(zip.read_entry("images/" + hash, 100).value(), *image);
  EXPECT_EQ(zip.read_entry("thumbnail.png", 100).value(), thumb);

  const TempDir dir;
  const auto file = dir.write("a.fig", first->bytes);
  if (!have_tool("unzip") || !have_tool("zipinfo")) GTEST_SKIP() << "unzip/zipinfo not installed";
  const ToolRun test = run_tool("unzip -t " + file.string());
  EXPECT_EQ(test.status, 0) << test.output;
  const ToolRun info = run_tool("zipinfo -l " + file.string());
  EXPECT_NE(info.output.find("stor"), std::string::npos) << info.output;
  EXPECT_NE(info.output.find("80-Jan-01 00:00"), std::string::npos) << info.output;
}

TEST(FigArchiveWriter, SizeLimitsFailWithNoBytes) {
  doc::Document d("Doc");
  const doc::NodeId rect = add_layer(d, 1, doc::NodeType::Rectangle);
  d.images.insert_or_assign("key", doc::ImageValue{1, 1, std::make_shared<const std::vector<std::uint8_t>>(1000, 7)});
  doc::ImagePaint fill;
  fill.image = "key";
  d.get_node_mut(rect)->fills = {doc::Paint{fill}};
  const auto full = export_fig(d, std::nullopt).value();
  const FigBytes canvas = ArchiveReader::open(full.bytes).value().read_entry("canvas.fig", 1 << 26).value();

  const FileError too_large = FileError::other(std::string(kFigTooLarge));
  FigLimits limits;
  limits.max_canvas_bytes = canvas.size();
  EXPECT_TRUE(export_fig(d, std::nullopt, limits));
  limits.max_canvas_bytes = canvas.size() - 1;
  EXPECT_EQ(export_fig(d, std::nullopt, limits).error(), too_large);

  limits = {};
  limits.max_archive_bytes = canvas.size() + 1000;
  EXPECT_TRUE(export_fig(d, std::nullopt, limits));
  limits.max_archive_bytes = canvas.size() + 999;
  EXPECT_EQ(export_fig(d, std::nullopt, limits).error(), too_large);

  // A message compressed as it grows goes into the archive piece by piece
  // while the layers are written: the canvas's limit holds to the byte, and
  // far below the canvas's size the export stops as it passes the limit.
  doc::GeneratorOptions options;
  options.layers = 1500;  // a message of several pieces
  options.seed = 5;
  options.richness = 0.3;
  const doc::Document generated = doc::generate_document(options);
  FigLimits streamed;
  streamed.stream_pieces = 1;
  const auto large = export_fig(generated, std::nullopt, streamed).value();
  const std::uint64_t size =
      ArchiveReader::open(large.bytes).value().read_entry("canvas.fig", 1 << 26).value().size();
  for (const std::uint64_t limit : {size, size - 1, size / 2, std::uint64_t{100}}) {
    streamed.max_canvas_bytes = limit;
    const auto archive = export_fig(generated, std::nullopt, streamed);
    EXPECT_EQ(archive.has_value(), limit == size) << limit;
    if (!archive) {
      EXPECT_EQ(archive.error(), too_large) << limit;
    } else {
      EXPECT_TRUE(archive->bytes == large.bytes);
    }
  }
}

// The independent reader's verdict and JSON on an archive written to a file.
struct Dump {
  ToolRun check;
  std::string json;
  std::string blobs;
};

Dump dump_archive(const std::vector<std::uint8_t>& bytes, bool check_only = false) {
  const TempDir dir;
  const auto file = dir.write("a.fig", bytes);
  const std::string tool = std::string(SKETVANE_TEST_DATA_DIR) + "/../tools/fig_dump.py";
  const std::string table = std::string(SKETVANE_TEST_DATA_DIR) + "/fig/builtin_schema.table";
  Dump out;
  out.check = run_tool("python3 '" + tool + "' --check '" + file.string() + "' --table '" + table + "'");
  if (check_only) return out;
  out.json = run_tool("python3 '" + tool + "' '" + file.string() + "'").output;
  out.blobs = run_tool("python3 '" + tool + "' --blobs '" + file.string() + "'").output;
  return out;
}

TEST(FigArchiveReader, TheIndependentReaderReadsTheSchemaRecordsAndBlobs) {
  if (!have_tool("python3") || !have_tool("unzip") || !have_tool("zipinfo"))
    GTEST_SKIP() << "python3, unzip or zipinfo not installed";
  doc::Document d("Shapes");
  const doc::NodeId triangle = add_layer(d, 1, doc::NodeType::Polygon, 10, 10);
  d.get_node_mut(triangle)->kind = doc::NodeKind{doc::kinds::Polygon{3}};
  const doc::NodeId vector = add_layer(d, 1, doc::NodeType::Vector, 10, 0);
  doc::VectorNetwork net;
  net.vertices = {{0, 0}, {10, 0}};
  net.segments = {{0, 1}};
  d.get_node_mut(vector)->kind = doc::NodeKind{doc::kinds::Vector{net}};
  d.get_node_mut(vector)->strokes = {};
  doc::add_page(d, "Two").value();
  doc::add_page(d, "Three").value();
  const auto archive = export_fig(d, std::nullopt).value();
  const Dump dumped = dump_archive(archive.bytes);
  ASSERT_EQ(dumped.check.status, 0) << dumped.check.output;
  // Pages under the DOCUMENT at "!!!!", then 33 33 33 34 and 33 33 33 35.
  for (const char* position : {R"("position": "!!!!")", R"("position": "!!!\"")", R"("position": "!!!#")"})
    EXPECT_NE(dumped.json.find(position), std::string::npos) << position;
  // The triangle's outline: move, two lines and a close in 28 bytes; the
  // two-vertex network in 12 + 24 + 28 bytes, its segment the words 0, 0,
  // zero tangents, 1, zero tangents.
  const std::string f10 = "00 00 20 41";  // 10.0f
  EXPECT_NE(dumped.blobs.find("commands 28 01 "), std::string::npos) << dumped.blobs;
  EXPECT_NE(dumped.blobs.find("network 64 02 00 00 00 01 00 00 00 00 00 00 00 "
                              "00 00 00 00 00 00 00 00 00 00 00 00 "
                              "00 00 00 00 " + f10 + " 00 00 00 00 "
                              "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 01 00 00 00 00 00 00 00 00 00 00 00\n"),
            std::string::npos)
      << dumped.blobs;
}

TEST(FigArchiveReader, EveryGeneratedDocumentExportsAndReadsBack) {
  if (!have_tool("python3") || !have_tool("unzip") || !have_tool("zipinfo"))
    GTEST_SKIP() << "python3, unzip or zipinfo not installed";
  for (std::uint64_t seed = 1; seed <= 6; ++seed) {
    doc::GeneratorOptions options;
    options.seed = seed;
    options.layers = 120;
    options.pages = 2;
    // Every part the generator can make is on by default; half the seeds
    // set every optional field.
    options.richness = seed % 2 ? 1.0 : 0.5;
    const doc::Document d = doc::generate_document(options);
    const auto archive = export_fig(d, std::nullopt);
    ASSERT_TRUE(archive) << seed << ": " << archive.error().text();
    EXPECT_EQ(export_fig(d, std::nullopt).value().bytes, archive->bytes) << seed;
    const Dump dumped = dump_archive(archive->bytes, true);
    EXPECT_EQ(dumped.check.status, 0) << seed << ": " << dumped.check.output;
    for (const std::string& note : archive->notes) EXPECT_TRUE(is_fig_note_text(note)) << seed << ": " << note;
  }
}

TEST(FigNotes, EveryWritersNoteIsInTheTable) {
  const std::string_view constants[] = {
      kFigTooManyLayersNote, kFigOverlaySettingsNote, kFigBlobsTooLargeNote, kFigMissingVariableNote,
      kFigUnboundFieldNote, kFigMissingComponentNote, kFigMixedBooleanNote, kFigSlotNote, kFigOneSidedWidthNote,
      kFigBrushNote, kFigReversedTriangleNote, kFigMixedCapsNote, kFigStyleLinkNote, kFigPartTextStyleNote,
      kFigGuidesNote, kFigDevModeNote, kFigPluginDataNote, kFigLargeNetworkNote, kFigMixedWindingNote,
      kFigPatternNote, kFigGradientLineNote, kFigMissingImageNote, kFigLargeImageNote, kFigImageFiltersNote,
      kFigDepthNote, kFigPrototypeDeviceNote, kFigCommentsNote, kFigLongTextNote, kFigNestedListNote,
      kFigDecorationLookNote, kFigTextPathNote, kFigListSpacingNote, kFigGlassNote, kFigMissingModeNote,
      kFigGridTrackNote, kFigUnequalTracksNote, kFigSpacedAroundNote, kFigCellAlignNote, kFigOutsideGridNote,
      kFigOffFrameLayoutNote, kFigChildLayoutNote, kFigMissingDestinationNote, kFigSpringNote, kFigKeyCodeNote, kFigScrollOffsetNote,
      kFigVariableActionNote, kFigWebpNote, kFigExportOptionsNote, kFigPreferredSwapNote, kFigSlotLayerNote, kFigExtendedCollectionNote,
      kFigOrphanVariableNote, kFigUnnamedVariablesNote, kFigMissingAliasNote, kFigUnknownScopeNote, kFigPublishingNote, kFigUntracedLayerNote,
      kFigOneSidedOutlineNote, kFigUnlinkedPartNote, kFigUnplacedAnimationNote, kFigFlowDescriptionNote, kFigFlowStartNote,
      kFigFixedTextNote, kFigUndefinedPropValueNote, kFigLibraryPageNote, kFigSizeLikeMainNote,
      kFigPropertyOverrideNote,
  };
  std::set<std::string_view> distinct;
  for (std::string_view c : constants) {
    EXPECT_TRUE(is_fig_note_text(c)) << c;
    distinct.insert(c);
  }
  EXPECT_EQ(distinct.size(), std::size(kFigNoteTexts));
}

}  // namespace
}  // namespace sketvane::format
