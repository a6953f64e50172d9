#include "format/fig/fig_import.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "doc/tree/normalize.hpp"
#include "doc/tree/tree.hpp"
#include "format/container.hpp"
#include "format/fig/fig_container.hpp"
#include "format/fig/fig_import_test_support.hpp"
#include "format/fig/map/fig_instance_fixture_test_support.hpp"
#include "format/fig/map/fig_map_test_support.hpp"
#include "format/fig/map/fig_vectors.hpp"

namespace sketvane::format {
namespace {

using namespace testing;

// The smallest message that opens: a document with one page.
FigValue one_page_message() {
  FigValue doc = node_change(guid(0, 0), "DOCUMENT", "Document");
  FigValue page = node_change(guid(0, 1), "CANVAS", "Page A");
  child_of(page, guid(0, 0), "a");
  return message_of({doc, page});
}

// A stream of n zeros, compressed by feeding the compressor a block at a
// time, so the test never holds the output.
Bytes zlib_zeros(std::size_t n) {
  z_stream z{};
  deflateInit(&z, 9);
  std::vector<std::uint8_t> block(1 << 20, 0);
  Bytes out;
  std::vector<std::uint8_t> buf(1 << 16);
  while (n > 0 || z.avail_in > 0) {
    const std::size_t take = std::min(n, block.size());
    z.next_in = block.data();
    z.avail_in = static_cast<uInt>(take);
    n -= take;
    const int flush = n == 0 ? Z_FINISH : Z_NO_FLUSH;
    int r = Z_OK;
    do {
      z.next_out = buf.data();
      z.avail_out = static_cast<uInt>(buf.size());
      r = deflate(&z, flush);
      out.insert(out.end(), buf.data(), buf.data() + (buf.size() - z.avail_out));
    } while (z.avail_out == 0 || (flush == Z_FINISH && r != Z_STREAM_END));
    if (flush == Z_FINISH) break;
  }
  deflateEnd(&z);
  return out;
}

Bytes zstd_zeros(std::size_t n) {
  ZSTD_CCtx* c = ZSTD_createCCtx();
  std::vector<std::uint8_t> block(1 << 20, 0);
  std::vector<std::uint8_t> buf(ZSTD_CStreamOutSize());
  Bytes out;
  for (;;) {
    const std::size_t take = std::min(n, block.size());
    n -= take;
    ZSTD_inBuffer in{block.data(), take, 0};
    const ZSTD_EndDirective mode = n == 0 ? ZSTD_e_end : ZSTD_e_continue;
    std::size_t left = 0;
    do {
      ZSTD_outBuffer o{buf.data(), buf.size(), 0};
      left = ZSTD_compressStream2(c, &o, &in, mode);
      out.insert(out.end(), buf.data(), buf.data() + o.pos);
    } while (mode == ZSTD_e_end ? left != 0 : in.pos < in.size);
    if (mode == ZSTD_e_end) break;
  }
  ZSTD_freeCCtx(c);
  return out;
}

TEST(FigContainer, ChunksAreRangesOfTheContainer) {
  const Bytes header = canvas_fig({});
  ASSERT_EQ(header.size(), 12u);
  EXPECT_TRUE(split_fig_chunks(header)->empty());
  auto two_empty = split_fig_chunks(canvas_fig({{}, {}}));
  ASSERT_TRUE(two_empty.has_value());
  EXPECT_EQ(two_empty->size(), 2u);
  EXPECT_EQ((*two_empty)[1].start, 20u);

  // Seventeen chunks: the last, and whatever follows it, is never read.
  std::vector<Bytes> seventeen(17, Bytes{1, 2, 3});
  Bytes c = canvas_fig(seventeen);
  c.insert(c.end(), {9, 9});
  auto split = split_fig_chunks(c);
  ASSERT_TRUE(split.has_value());
  EXPECT_EQ(split->size(), 16u);
}

TEST(FigContainer, DecompressionWithinTheCap) {
  const Bytes text = bytes_of("the schema and the message");
  for (const Bytes& chunk : {raw_deflate(text), zlib_compress(text), zstd_compress(text)}) {
    auto out = read_fig_chunk(chunk);
    ASSERT_TRUE(out.has_value()) << out.error().detail();
    EXPECT_EQ(Bytes(out->bytes().begin(), out->bytes().end()), text);
  }
  // An empty chunk is no zstd frame; raw deflate refuses it, and so does
  // zlib.
  EXPECT_EQ(read_fig_chunk({}).error().detail(), ".fig file: damaged or oversized deflate chunk");

  // A small limit: exactly it is taken, one byte more is not.
  const Bytes hundred(100, 'x');
  for (const Bytes& chunk : {raw_deflate(hundred), zlib_compress(hundred), zstd_compress(hundred)}) {
    EXPECT_TRUE(read_fig_chunk(chunk, 100).has_value());
    auto over = read_fig_chunk(chunk, 99);
    ASSERT_FALSE(over.has_value());
    EXPECT_NE(over.error().detail().find("damaged or oversized"), std::string::npos);
  }
}

// A chunk decompressed whole at once gives the bytes read_fig_chunk gives,
// in each form and at each limit; where read_fig_chunk fails it gives
// nothing and leaves the chunk to the pieced readers.
TEST(FigContainer, AChunkAtOnceIsWhatTheChunkReaderGives) {
  const Bytes text = bytes_of("the schema and the message, the schema and the message");
  std::vector<std::pair<std::string, Bytes>> chunks;
  for (const auto& [form, chunk] : {std::pair{"deflate", raw_deflate(text)}, std::pair{"zlib", zlib_compress(text)},
                                    std::pair{"zstd", zstd_compress(text)}}) {
    chunks.emplace_back(form, chunk);
    Bytes trailing = chunk;
    trailing.push_back(0);
    chunks.emplace_back(std::string(form) + " trailing", trailing);
    chunks.emplace_back(std::string(form) + " cut", Bytes(chunk.begin(), chunk.end() - 1));
    Bytes twice = chunk;
    twice.insert(twice.end(), chunk.begin(), chunk.end());
    chunks.emplace_back(std::string(form) + " twice", twice);
  }
  chunks.emplace_back("empty", Bytes{});
  chunks.emplace_back("big zstd window", Bytes{0x28, 0xB5, 0x2F, 0xFD, 0x00, 0x90, 0x01, 0x00, 0x00});
  // One fixed-code block: "a", then a copy of length symbol 285 (258
  // bytes) at distance 1, and the same with symbol 286, which no encoder
  // writes and zlib refuses, though some inflaters read it as 258.
  chunks.emplace_back("length symbol 285", Bytes{75, 28, 5, 0});
  chunks.emplace_back("length symbol 286", Bytes{75, 28, 3, 0});
  for (const auto& [what, chunk] : chunks) {
    for (const std::uint64_t limit : {kFigChunkLimit, std::uint64_t{text.size()}, std::uint64_t{text.size() - 1}}) {
      const std::string where = what + ", limit " + std::to_string(limit);
      const auto whole = read_fig_chunk(chunk, limit);
      const auto at_once = read_fig_chunk_at_once(chunk, limit);
      if (!whole) {
        EXPECT_FALSE(at_once.has_value()) << where;
        continue;
      }
      ASSERT_TRUE(at_once.has_value()) << where;
      EXPECT_EQ(Bytes(at_once->bytes().begin(), at_once->bytes().end()), Bytes(whole->bytes().begin(), whole->bytes().end()))
          << where;
    }
  }
  // The table holds chunks of every form that are read at once, and the
  // invalid length symbol fails as the chunk reader fails it.
  EXPECT_TRUE(read_fig_chunk_at_once(zlib_compress(text), text.size()).has_value());
  EXPECT_TRUE(read_fig_chunk_at_once(zstd_compress(text), text.size()).has_value());
  EXPECT_EQ(read_fig_chunk_at_once(Bytes{75, 28, 5, 0})->bytes().size(), 259u);
  EXPECT_FALSE(read_fig_chunk_at_once(Bytes{75, 28, 3, 0}).has_value());
  EXPECT_EQ(read_fig_chunk(Bytes{75, 28, 3, 0}).error().detail(), ".fig file: damaged or oversized deflate chunk");
}

// Five hundred and twelve MiB of zeros, each way: exactly the limit opens,
// one byte more is refused, and the output never grows past the cap; so
// too decompressed at once.
TEST(FigContainer, TheChunkLimitIsExact) {
  for (const auto& make : {&zlib_zeros, &zstd_zeros}) {
    const Bytes exact = make(kFigChunkLimit);
    auto out = read_fig_chunk(exact);
    ASSERT_TRUE(out.has_value()) << out.error().detail();
    EXPECT_EQ(out->size(), kFigChunkLimit);
    EXPECT_LE(out->capacity(), kFigChunkLimit + 1);
    out->release();
    {
      auto at_once = read_fig_chunk_at_once(exact);
      ASSERT_TRUE(at_once.has_value());
      EXPECT_EQ(at_once->bytes().size(), kFigChunkLimit);
    }
    const Bytes over = make(kFigChunkLimit + 1);
    EXPECT_FALSE(read_fig_chunk_at_once(over).has_value());
    auto refused = read_fig_chunk(over);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().detail(), make == &zlib_zeros ? ".fig file: damaged or oversized deflate chunk"
                                                            : ".fig file: damaged or oversized zstd chunk");
  }
}

TEST(FigImport, EveryFailureHasItsText) {
  const Bytes schema = schema_bytes();
  const Bytes message = encode_message(one_page_message());
  ASSERT_FALSE(message.empty());
  const Bytes schema_chunk = raw_deflate(schema);
  const Bytes message_chunk = raw_deflate(message);
  const auto with_stray = [](Bytes b, std::size_t n) {
    b.insert(b.end(), n, 0);
    return b;
  };
  Bytes huge_length = canvas_fig({});
  huge_length.insert(huge_length.end(), {0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3});
  // A frame header asking for a 256 MiB window (window descriptor 18 << 3),
  // and one naming dictionary 7, each with one empty last block.
  const Bytes big_window{0x28, 0xB5, 0x2F, 0xFD, 0x00, 0x90, 0x01, 0x00, 0x00};
  const Bytes with_dictionary{0x28, 0xB5, 0x2F, 0xFD, 0x01, 0x00, 0x07, 0x01, 0x00, 0x00};
  Bytes damaged_zstd = zstd_compress(schema);
  damaged_zstd.resize(damaged_zstd.size() / 2);
  // Two frames in one chunk: a chunk is one frame.
  Bytes two_frames = zstd_compress(schema);
  const Bytes second = zstd_compress(bytes_of("more"));
  two_frames.insert(two_frames.end(), second.begin(), second.end());
  // A raw deflate stream that ends before its chunk does: a chunk is one
  // stream, so the bytes after it are damage.
  Bytes trailing = raw_deflate(schema);
  trailing.insert(trailing.end(), {1, 2, 3});
  const FigSchema no_message = *parse_schema_text("struct Other uint a\n");
  const Bytes no_message_chunk = raw_deflate(schema_bytes(no_message));
  Bytes cut_message = message;
  cut_message.pop_back();
  // A stored canvas.fig one of whose bytes changed after its checksum was
  // taken.
  Bytes changed_canvas = one_entry_zip("canvas.fig", canvas_of(one_page_message()), 0, 0);
  changed_canvas[30 + 10 + 20] ^= 1;

  const std::pair<Bytes, std::string> cases[] = {
      {bytes_of("fig"), ""},  // the zip reader's message follows
      {bytes_of("fig-1234567"), ".fig file: canvas.fig has no header"},
      {canvas_fig({}), ".fig file: canvas.fig needs a schema and a message chunk"},
      {canvas_fig({schema_chunk}), ".fig file: canvas.fig needs a schema and a message chunk"},
      {with_stray(canvas_fig({schema_chunk, message_chunk}), 1), ".fig file: truncated chunk"},
      {with_stray(canvas_fig({schema_chunk, message_chunk}), 3), ".fig file: truncated chunk"},
      {huge_length, ".fig file: truncated chunk"},
      {canvas_fig({big_window, message_chunk}), ".fig file: zstd: Frame requires too much memory for decoding"},
      {canvas_fig({with_dictionary, message_chunk}), ".fig file: zstd: Dictionary mismatch"},
      {canvas_fig({damaged_zstd, message_chunk}), ".fig file: damaged or oversized zstd chunk"},
      {canvas_fig({two_frames, message_chunk}), ".fig file: damaged or oversized zstd chunk"},
      {canvas_fig({trailing, message_chunk}), ".fig file: damaged or oversized deflate chunk"},
      {canvas_fig({bytes_of("not deflate at all"), message_chunk}), ".fig file: damaged or oversized deflate chunk"},
      {canvas_fig({raw_deflate({}), message_chunk}), ".fig file: unexpected end of data"},
      {canvas_fig({no_message_chunk, message_chunk}), ".fig file: the schema has no Message definition"},
      {canvas_fig({schema_chunk, raw_deflate(cut_message)}), ".fig file: unexpected end of data"},
      {canvas_fig({schema_chunk, raw_deflate(Bytes{99, 0})}), ".fig file: message: Message has no field 99"},
      {zip_of({{"meta.json", bytes_of("{}")}}), "canvas.fig: specified file not found in archive"},
      {one_entry_zip("canvas.fig", canvas_of(one_page_message()), 0, 1),
       "canvas.fig: unsupported Zip archive: Password required to decrypt file"},
      {one_entry_zip("canvas.fig", canvas_of(one_page_message()), 14, 0),
       "canvas.fig: unsupported Zip archive: Compression method not supported"},
      {one_entry_zip("canvas.fig", canvas_of(one_page_message()), 0, 0, 268'435'457), "canvas.fig is too large"},
      {changed_canvas, "canvas.fig: CRC error"},
      {zip_of({{"Canvas.fig", canvas_of(one_page_message())}}), "canvas.fig: specified file not found in archive"},
  };
  for (const auto& [bytes, text] : cases) {
    auto r = import_fig(bytes, "Fallback");
    ASSERT_FALSE(r.has_value()) << text;
    ASSERT_TRUE(r.error().is_not_valid());
    if (text.empty())
      EXPECT_TRUE(r.error().detail().starts_with(".fig file: ")) << r.error().detail();
    else
      EXPECT_EQ(r.error().detail(), text);
  }
  EXPECT_FALSE(is_fig_data(bytes_of("fig")));
  EXPECT_FALSE(is_fig_data(zip_of({{"Canvas.fig", {}}})));
  EXPECT_TRUE(is_fig_data(zip_of({{"canvas.fig", {}}})));
  EXPECT_TRUE(is_fig_data(bytes_of("fig-")));
}

TEST(FigImport, ZlibAndZstdChunksAndExtraChunksOpen) {
  const FigValue msg = one_page_message();
  const Bytes schema = schema_bytes();
  const Bytes message = encode_message(msg);
  std::vector<Bytes> chunks{zstd_compress(schema), zlib_compress(message)};
  // Chunks past the second are never used.
  for (int i = 0; i < 15; ++i) chunks.push_back(bytes_of("junk"));
  Bytes c = canvas_fig(chunks);
  c.insert(c.end(), {7, 7});  // after the sixteenth chunk: never read
  auto r = import_fig(c, "Bare");
  ASSERT_TRUE(r.has_value()) << r.error().detail();
  EXPECT_EQ(r->document.name, "Bare");
  ASSERT_EQ(r->document.pages.size(), 1u);
  EXPECT_EQ(r->document.node(r->document.pages[0])->name, "Page A");
  EXPECT_TRUE(doc::validate_tree(r->document).empty());
}

TEST(FigImport, TheNameComesFromMetaWhenItHasOne) {
  const Bytes canvas = canvas_of(one_page_message());
  const std::pair<std::string, std::string> cases[] = {
      {R"({"file_name": "  My file  "})", "  My file  "},
      {R"({"file_name": "   "})", "Fallback"},
      {R"({"file_name": 5})", "Fallback"},
      {R"(not json)", "Fallback"},
      {R"([1])", "Fallback"},
      {std::string(1'048'577, ' '), "Fallback"},
  };
  for (const auto& [meta, name] : cases) {
    auto r = import_fig(zip_of({{"canvas.fig", canvas}, {"meta.json", bytes_of(meta)}}), "Fallback");
    ASSERT_TRUE(r.has_value()) << r.error().detail();
    EXPECT_EQ(r->document.name, name) << meta.substr(0, 40);
  }
}

TEST(FigImport, ImagesComeFromTheArchiveByTheirHash) {
  const Bytes png = bytes_of("png bytes");
  const Bytes zip = zip_of({{"canvas.fig", canvas_of(one_page_message())}, {"images/aBc0", png}});
  auto archive = ArchiveReader::open(zip);
  ASSERT_TRUE(archive.has_value());
  FigImagesLeft images;
  EXPECT_EQ(fig_image_loader(&*archive, "aBc0", images), png);
  EXPECT_EQ(images.left, kFigImagesBudget - png.size());
  EXPECT_FALSE(fig_image_loader(&*archive, "abc0", images).has_value());
  EXPECT_FALSE(fig_image_loader(&*archive, "../x", images).has_value());
  EXPECT_FALSE(fig_image_loader(&*archive, "abg0", images).has_value());
  EXPECT_FALSE(fig_image_loader(&*archive, std::string(129, 'a'), images).has_value());
  EXPECT_FALSE(fig_image_loader(&*archive, "", images).has_value());
  EXPECT_FALSE(fig_image_loader(nullptr, "aBc0", images).has_value());
}

// A one-pixel PNG header followed by filler up to `size` bytes, the filler
// starting with `tag` so that each such image has its own hash.
Bytes png_of_size(std::size_t size, std::uint8_t tag) {
  Bytes png = one_pixel_png_header();
  png.push_back(tag);
  png.resize(std::max(size, png.size()), 0);
  return png;
}

// Every image the archive holds is kept in the document, so the images of
// one import are held to a budget together: a small archive of many large
// entries that compress to almost nothing would take memory without bound.
// Past the budget an image shows the grey placeholder, with a warning.
TEST(FigImport, TheImagesOfOneFileAreHeldToABudget) {
  constexpr std::size_t kImage = 1000;
  ImageRectangles pictures = image_rectangles(3);
  std::vector<std::pair<std::string, Bytes>> entries{{"canvas.fig", canvas_of(pictures.message)}};
  for (std::uint8_t i = 0; i < 3; ++i) entries.emplace_back(pictures.entries[i], png_of_size(kImage, i));
  const Bytes zip = zip_of(entries);
  const std::string over = "the file's images together exceed 2500 bytes; the rest show a grey placeholder";
  const std::string placeholder = "1 image fill(s) whose image isn't in the file show a grey placeholder";
  struct Case {
    const char* what;
    std::uint64_t budget;
    std::size_t kept;
    std::vector<std::string> warnings;
  };
  const Case cases[] = {
      {"the default budget", kFigImagesBudget, 3, {}},
      {"room for exactly three", 3 * kImage, 3, {}},
      {"room for two and a half", 2500, 2, {placeholder, over}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto r = import_fig(zip, "Pictures", c.budget);
    ASSERT_TRUE(r.has_value()) << r.error().detail();
    std::size_t kept = 0;
    for (const auto& [key, image] : r->document.images) kept += image.bytes->size() == kImage;
    EXPECT_EQ(kept, c.kept);
    EXPECT_EQ(r->warnings, c.warnings);
  }
}

TEST(FigImport, RestWarningsAreReworded) {
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {"3 image fills without image data show a grey placeholder",
       "3 image fill(s) whose image isn't in the file show a grey placeholder"},
      {"  12\twithout image data", "12 image fill(s) whose image isn't in the file show a grey placeholder"},
      {"vectors without geometry: export with geometry=paths", std::nullopt},
      {"a mode of the variables JSON and of the file JSON was skipped", "a mode of the file and of the file was skipped"},
      {"prototype actions without a destination in the file were skipped",
       "prototype actions without a destination in the file were skipped"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(rewrite_rest_warning(in), out) << in;
}

TEST(FigImport, AnExportedArchiveOpensWithItsPages) {
  doc::Document d("Exported");
  const doc::NodeId frame = *doc::insert_new_node(d, d.pages.front(), doc::NodeKind::of_type(doc::NodeType::Frame),
                                                  "Card", 10, 20, 200, 100);
  (void)doc::insert_new_node(d, frame, doc::NodeKind::of_type(doc::NodeType::Rectangle), "Box", 5, 6, 30, 40);
  auto fig = export_fig(d, std::nullopt);
  ASSERT_TRUE(fig.has_value());
  auto r = import_fig(fig->bytes, "Fallback");
  ASSERT_TRUE(r.has_value()) << r.error().detail();
  EXPECT_EQ(r->document.name, "Exported");
  EXPECT_TRUE(doc::validate_tree(r->document).empty());
  ASSERT_EQ(r->document.pages.size(), 1u);
  const auto& page = *r->document.node(r->document.pages[0]);
  ASSERT_EQ(page.children.size(), 1u);
  const auto& card = *r->document.node(page.children[0]);
  EXPECT_EQ(card.name, "Card");
  ASSERT_EQ(card.children.size(), 1u);
  EXPECT_EQ(r->document.node(card.children[0])->name, "Box");

  // Its canvas.fig alone opens the same, under the caller's name.
  auto archive = ArchiveReader::open(fig->bytes);
  auto canvas = archive->read_entry("canvas.fig", kFigCanvasLimit);
  ASSERT_TRUE(canvas.has_value());
  auto bare = import_fig(*canvas, "Bare");
  ASSERT_TRUE(bare.has_value()) << bare.error().detail();
  EXPECT_EQ(bare->document.name, "Bare");
  EXPECT_EQ(bare->document.pages.size(), 1u);
}

// A page of vectors whose paths and networks name the blobs given, in
// turn: a blob number past the list names none.
FigValue vectors_message(const std::vector<Bytes>& blobs, const std::vector<std::uint64_t>& paths,
                         const std::vector<std::uint64_t>& networks, bool with_blobs = true) {
  FigValue doc = node_change(guid(0, 0), "DOCUMENT", "Document");
  FigValue page = node_change(guid(0, 1), "CANVAS", "Page");
  child_of(page, guid(0, 0), "a");
  FigArray nodes{doc, page};
  std::uint64_t at = 0;
  for (std::uint64_t blob : paths) {
    FigValue vector = node_change(guid(1, 10 + at), "VECTOR", "Path " + std::to_string(at));
    child_of(vector, guid(0, 1), "b" + std::to_string(100 + at++));
    vector.add("fillGeometry", arr({obj().add("windingRule", en("NONZERO")).add("commandsBlob", FigValue::unsigned_integer(blob))}));
    nodes.push_back(std::move(vector));
  }
  for (std::uint64_t blob : networks) {
    FigValue vector = node_change(guid(1, 10 + at), "VECTOR", "Network " + std::to_string(at));
    child_of(vector, guid(0, 1), "b" + std::to_string(100 + at++));
    vector.add("vectorData", obj().add("vectorNetworkBlob", FigValue::unsigned_integer(blob)));
    nodes.push_back(std::move(vector));
  }
  FigValue message = message_of(std::move(nodes));
  if (!with_blobs) return message;
  FigArray list;
  for (const Bytes& b : blobs) list.push_back(obj().add("bytes", FigValue::bytes(FigBytes(b.begin(), b.end()))));
  return message.add("blobs", arr(std::move(list)));
}

// The import maps the node changes while the blobs after them still
// decode; it gives what mapping and building the decoded message gives,
// the document byte for byte in the own format and the warnings in their
// order: paths and networks whose blobs read, are damaged or are past the
// blobs, a message without blobs, the path budget spent on the way, and
// instances, which count their blobs against the copy budget.
TEST(FigImport, MappingBesideTheDecodingGivesTheImportOfTheDecodedMessage) {
  // Layers enough that one blob of the most commands a blob holds, named
  // by each, passes the file's budget; then a small one that still fits.
  std::vector<std::uint64_t> spending(kFigPathCommandBudget / kFigBlobCommandLimit + 2, 0);
  spending.back() = 1;
  const std::vector<Bytes> blobs{move_line(10), Bytes{9}, Bytes{}, move_line(30)};
  struct Case {
    std::string what;
    FigValue message;
  };
  const Case cases[] = {
      {"blobs that read", vectors_message(blobs, {0, 3, 0}, {})},
      {"damaged and missing blobs", vectors_message(blobs, {1, 2, 7, 0}, {1, 9, 3})},
      {"no blobs", vectors_message(blobs, {0, 1}, {0}, false)},
      {"the path budget spent", vectors_message({Bytes(kFigBlobCommandLimit, 0), move_line(5)}, spending, {})},
      {"instances", many_instances_message(30, 40)},
  };
  for (const Case& c : cases) {
    const Bytes canvas = canvas_of(c.message);
    auto decoded = decode_fig_file(canvas);
    ASSERT_TRUE(decoded.has_value()) << c.what;
    auto in_turn = import_fig_message(std::move(decoded->message), "Doc", nullptr, kFigImagesBudget);
    auto beside = import_fig(canvas, "Doc");
    ASSERT_TRUE(in_turn.has_value()) << c.what << ": " << in_turn.error().detail();
    ASSERT_TRUE(beside.has_value()) << c.what << ": " << beside.error().detail();
    EXPECT_EQ(beside->warnings, in_turn->warnings) << c.what;
    EXPECT_EQ(*write_document_file(beside->document, std::nullopt, {}, {}),
              *write_document_file(in_turn->document, std::nullopt, {}, {}))
        << c.what;
  }
  // The table holds the warnings it means to.
  auto spent = import_fig(canvas_of(cases[3].message), "Doc");
  ASSERT_TRUE(spent.has_value());
  EXPECT_NE(std::ranges::find(spent->warnings, std::string(kFigGeometryBudget)), spent->warnings.end());
  auto damaged = import_fig(canvas_of(cases[1].message), "Doc");
  ASSERT_TRUE(damaged.has_value());
  EXPECT_GE(damaged->warnings.size(), 2u);
}

// A message whose node changes decode and whose blobs after them do not
// fails with the decoding's own text, whether the mapping has started on
// the node changes or not, and leaves no document: the chunk cut inside
// the blobs, the message cut inside them.
TEST(FigImport, AMessageThatFailsAfterItsNodeChangesFailsAsItsDecodingDoes) {
  // Blobs that do not compress, so that most of the chunk is theirs.
  std::vector<Bytes> blobs(4, Bytes(256 << 10));
  std::uint32_t seed = 7;
  for (Bytes& blob : blobs)
    for (std::uint8_t& b : blob) b = static_cast<std::uint8_t>((seed = seed * 1103515245 + 12345) >> 24);
  const FigValue message = vectors_message(blobs, {0, 1, 2, 3}, {1});
  const Bytes schema = raw_deflate(schema_bytes());
  const Bytes encoded = encode_message(message);
  const Bytes chunk = raw_deflate(encoded);
  const auto cut = [](Bytes bytes, std::size_t keep) {
    bytes.resize(keep);
    return bytes;
  };
  struct Case {
    std::string what;
    Bytes canvas;
    std::string error;
  };
  const Case cases[] = {
      {"chunk cut", canvas_fig({schema, cut(chunk, chunk.size() * 3 / 4)}), ".fig file: damaged or oversized deflate chunk"},
      {"message cut", canvas_fig({schema, raw_deflate(cut(encoded, encoded.size() * 3 / 4))}),
       ".fig file: message: array longer than the data"},
      {"message cut at its end", canvas_fig({schema, raw_deflate(cut(encoded, encoded.size() - 1))}),
       ".fig file: unexpected end of data"},
  };
  ASSERT_TRUE(import_fig(canvas_fig({schema, chunk}), "Doc").has_value());
  for (const Case& c : cases) {
    auto decoded = decode_fig_file(c.canvas);
    ASSERT_FALSE(decoded.has_value()) << c.what;
    auto imported = import_fig(c.canvas, "Doc");
    ASSERT_FALSE(imported.has_value()) << c.what;
    EXPECT_EQ(imported.error().detail(), decoded.error().detail()) << c.what;
    EXPECT_EQ(imported.error().detail(), c.error) << c.what;
  }
}

}  // namespace
}  // namespace sketvane::format
