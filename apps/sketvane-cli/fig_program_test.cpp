// A .fig file as the console program writes and reads it: the design
// system of the script test fig_design_system, saved and exported as .fig,
// gives the same pictures from both files within the reference pictures'
// tolerance: the whole page, and its instance with its own text, hidden
// badge and label fill. Hostile .fig files, made here as an attacker
// would, fail or open within the import's limits.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <zlib.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <map>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "base/json/reader.hpp"
#include "base/json/writer.hpp"
#include "base/test_paths.hpp"
#include "cli_test_program.hpp"
#include "doc/tree/document_generator.hpp"
#include "doc/tree/tree.hpp"
#include "engine/components/instance_tree.hpp"
#include "format/fig/export/fig_export_state.hpp"
#include "format/fig/export/fig_layer.hpp"
#include "format/fig/export/fig_symbol_data.hpp"
#include "format/fig/fig_container.hpp"
#include "format/fig/fig_import.hpp"
#include "format/fig/fig_message_stream.hpp"
#include "format/fig/map/fig_blobs.hpp"
#include "format/fig/map/fig_context.hpp"
#include "format/fig/map/fig_vectors.hpp"
#include "format/fig/fig_import_test_support.hpp"
#include "format/fig/map/fig_instance_fixture_test_support.hpp"
#include "format/fig/fig_trip_walk_test_support.hpp"
#include "format/archive.hpp"
#include "output_writer.hpp"
#include "render/golden_support.hpp"

namespace sketvane::cli {
namespace {

class FigProgram : public testing::ScratchTest {
 public:
  using ScratchTest::path;
  using ScratchTest::run;

  // The chain of 128 components over 20 rectangles of
  // tests/data/fig/component_chain_128.fig, copied as chain.fig.
  void copy_component_chain() {
    std::filesystem::copy_file(std::filesystem::path(SKETVANE_TEST_DATA_DIR) / "fig" / "component_chain_128.fig",
                               path("chain.fig"));
  }

  // `info` on the file lists every layer of that chain, with no note.
  void expect_whole_component_chain(const std::string& file) {
    auto info = run({"info", "--json", file});
    ASSERT_EQ(info.status, 0) << info.err;
    auto parsed = base::json::parse(info.out);
    ASSERT_TRUE(parsed.has_value()) << info.out;
    EXPECT_EQ(base::json::to_string(*parsed->find("notes")), "[]");
    const auto pages = parsed->find("pages")->as_array();
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].find("nodes")->as_u64(), 128u + 128u * 20u + 127u * 128u / 2u);
    EXPECT_EQ(pages[0].find("frames")->as_array().size(), 128u);
  }
};

// The steps of the script that build the design system, before it reads
// anything back.
std::string design_system_steps() {
  std::ifstream in(std::string(SKETVANE_TEST_DATA_DIR) + "/../scripts/fig_design_system.jsonl");
  std::ostringstream out;
  for (std::string line; std::getline(in, line);) {
    if (line.find("\"node.get\"") != std::string::npos) break;
    out << line << "\n";
  }
  return out.str();
}

TEST_F(FigProgram, TheDesignSystemLooksTheSameReadBackFromItsFigFile) {
  const std::string steps = design_system_steps();
  ASSERT_NE(steps.find("instance.setProperties"), std::string::npos) << "the script's steps";
  std::ofstream(path("system.jsonl")) << steps;
  auto built = run({"run", "system.jsonl", "--out", "system.sketvane"});
  ASSERT_EQ(built.status, 0) << built.err;
  auto exported = run({"export", "system.sketvane", "-o", "system.fig"});
  ASSERT_EQ(exported.status, 0) << exported.err;
  const auto same_picture = [&](std::vector<std::string> before, std::vector<std::string> after) {
    auto a_run = run(before);
    ASSERT_EQ(a_run.status, 0) << a_run.err;
    auto b_run = run(after);
    ASSERT_EQ(b_run.status, 0) << b_run.err;
    const auto a = render::testing::read_png(path(before[3]));
    const auto b = render::testing::read_png(path(after[3]));
    ASSERT_TRUE(a && b);
    ASSERT_EQ(a->width, b->width);
    ASSERT_EQ(a->height, b->height);
    EXPECT_LE(render::testing::mismatch(*b, *a, 8), 0.01) << before[3];
  };
  same_picture({"render", "system.sketvane", "-o", "page_before.png", "--no-system-fonts"},
               {"render", "system.fig", "-o", "page_after.png", "--no-system-fonts"});
  same_picture({"export", "system.sketvane", "-o", "buy_before.png", "--node", "Buy button", "--scale", "4", "--no-system-fonts"},
               {"export", "system.fig", "-o", "buy_after.png", "--node", "Buy button", "--scale", "4", "--no-system-fonts"});
  // The instance's picture is its own, not its main component's.
  same_picture({"export", "system.sketvane", "-o", "main.png", "--node", "Button", "--scale", "4", "--no-system-fonts"},
               {"export", "system.fig", "-o", "main_again.png", "--node", "Button", "--scale", "4", "--no-system-fonts"});
  const auto own = render::testing::read_png(path("buy_after.png"));
  const auto main = render::testing::read_png(path("main_again.png"));
  ASSERT_TRUE(own && main);
  EXPECT_GT(render::testing::mismatch(*own, *main, 8), 0.01);
  // Nothing was left out on the way.
  auto info = run({"info", "--json", "system.fig"});
  ASSERT_EQ(info.status, 0) << info.err;
  auto parsed = base::json::parse(info.out);
  ASSERT_TRUE(parsed.has_value()) << info.out;
  EXPECT_EQ(base::json::to_string(*parsed->find("notes")), "[]");
}

// Raw deflate of `repeats` copies of `unit` followed by `tail`, made a
// block at a time so that the test never holds the whole message.
std::vector<std::uint8_t> deflate_repeated(const std::vector<std::uint8_t>& unit, std::uint64_t repeats,
                                           const std::vector<std::uint8_t>& tail) {
  z_stream z{};
  EXPECT_EQ(deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY), Z_OK);
  std::vector<std::uint8_t> block;
  constexpr std::uint64_t kPerBlock = 1 << 16;
  for (std::uint64_t i = 0; i < kPerBlock; ++i) block.insert(block.end(), unit.begin(), unit.end());
  std::vector<std::uint8_t> out;
  std::vector<std::uint8_t> buffer(1 << 16);
  const auto feed = [&](const std::vector<std::uint8_t>& in, int flush) {
    z.next_in = const_cast<std::uint8_t*>(in.data());
    z.avail_in = static_cast<uInt>(in.size());
    do {
      z.next_out = buffer.data();
      z.avail_out = static_cast<uInt>(buffer.size());
      deflate(&z, flush);
      out.insert(out.end(), buffer.data(), buffer.data() + (buffer.size() - z.avail_out));
    } while (z.avail_out == 0);
  };
  for (std::uint64_t done = 0; done + kPerBlock <= repeats; done += kPerBlock) feed(block, Z_NO_FLUSH);
  std::vector<std::uint8_t> rest;
  for (std::uint64_t i = 0; i < repeats % kPerBlock; ++i) rest.insert(rest.end(), unit.begin(), unit.end());
  rest.insert(rest.end(), tail.begin(), tail.end());
  feed(rest, Z_FINISH);
  deflateEnd(&z);
  return out;
}

// A canvas.fig of 190 KB whose message is 10^8 bool fields asks for 10 GB
// of entries, which no budget counted; it fails with the budget's message
// within the memory the budget allows (20,000,000 entries of 56 bytes,
// with room for the list's growth and the 200 MB message it reads).
TEST_F(FigProgram, AFileOfEndlessFieldsFailsWithinTheValueBudget) {
  const auto schema = format::parse_schema_text("message Message bool a=1\n");
  ASSERT_TRUE(schema.has_value());
  const auto schema_chunk = format::testing::raw_deflate(format::testing::schema_bytes(*schema));
  const auto message_chunk = deflate_repeated({1, 1}, 100'000'000, {0});
  const auto file = format::testing::canvas_fig({schema_chunk, message_chunk});
  EXPECT_LT(file.size(), 400'000u);
  std::ofstream(path("canvas.fig"), std::ios::binary)
      .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  struct rusage usage {};
  auto info = testing::run_program(dir_, {"info", "canvas.fig"}, -1, "", &usage);
  EXPECT_NE(info.status, 0);
  EXPECT_NE(info.err.find(".fig file: message: too many values"), std::string::npos) << info.err;
  EXPECT_EQ(info.err.find("bad_alloc"), std::string::npos) << info.err;
  // ru_maxrss is in KiB.
  EXPECT_LT(usage.ru_maxrss, 4L << 20) << "largest resident size, KiB";
}

// A zip archive whose entries, each `size` zeros, all share one raw deflate
// stream, so that the test never holds what they decompress to; `extra`
// entries are stored as they are.
std::vector<std::uint8_t> zip_of_zeros(const std::vector<std::string>& names, std::uint32_t size,
                                       const std::vector<std::pair<std::string, std::vector<std::uint8_t>>>& extra) {
  const std::vector<std::uint8_t> zeros = deflate_repeated({0}, size, {});
  uLong zeros_crc = crc32(0, nullptr, 0);
  const std::vector<std::uint8_t> block(1 << 20, 0);
  for (std::uint32_t done = 0; done < size; done += static_cast<std::uint32_t>(block.size()))
    zeros_crc = crc32(zeros_crc, block.data(), static_cast<uInt>(std::min<std::uint32_t>(size - done, block.size())));
  struct Entry {
    std::string name;
    const std::vector<std::uint8_t>* data;
    std::uint16_t method;
    std::uint32_t crc, size, offset;
  };
  std::vector<Entry> entries;
  for (const auto& [name, data] : extra)
    entries.push_back({name, &data, 0, static_cast<std::uint32_t>(crc32(0, data.data(), static_cast<uInt>(data.size()))),
                       static_cast<std::uint32_t>(data.size()), 0});
  for (const std::string& name : names) entries.push_back({name, &zeros, 8, static_cast<std::uint32_t>(zeros_crc), size, 0});
  std::vector<std::uint8_t> out;
  const auto put16 = [&](std::uint16_t v) { out.insert(out.end(), {std::uint8_t(v), std::uint8_t(v >> 8)}); };
  const auto put32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  const auto common = [&](const Entry& e) {
    put16(0), put16(e.method), put16(0), put16(0x21), put32(e.crc), put32(static_cast<std::uint32_t>(e.data->size()));
    put32(e.size), put16(static_cast<std::uint16_t>(e.name.size())), put16(0);
  };
  for (Entry& e : entries) {
    e.offset = static_cast<std::uint32_t>(out.size());
    put32(0x04034b50), put16(20), common(e);
    out.insert(out.end(), e.name.begin(), e.name.end());
    out.insert(out.end(), e.data->begin(), e.data->end());
  }
  const auto directory = static_cast<std::uint32_t>(out.size());
  for (const Entry& e : entries) {
    put32(0x02014b50), put16(20), put16(20), common(e);
    put16(0), put16(0), put16(0), put32(0), put32(e.offset);
    out.insert(out.end(), e.name.begin(), e.name.end());
  }
  const auto directory_size = static_cast<std::uint32_t>(out.size()) - directory;
  const auto count = static_cast<std::uint16_t>(entries.size());
  put32(0x06054b50), put16(0), put16(0), put16(count), put16(count), put32(directory_size), put32(directory), put16(0);
  return out;
}

// Nine image entries of 240 MiB of zeros, a few hundred kilobytes in the
// archive, and a small picture last: each of the nine would inflate about
// a thousand times its stored size, so none is inflated at all and they
// show the grey placeholder, while the picture is read. Before, the nine
// were inflated one after another until the images' budget of 2 GiB
// together was spent. (The budget itself is held to in the importer's
// tests.)
TEST_F(FigProgram, ImagesThatWouldInflateAThousandfoldAreNotRead) {
  namespace t = format::testing;
  t::ImageRectangles pictures = t::image_rectangles(10);
  const std::string picture = pictures.entries.back();
  pictures.entries.pop_back();
  const auto file = zip_of_zeros(pictures.entries, 240u << 20,
                                 {{"canvas.fig", t::canvas_of(pictures.message)}, {picture, t::one_pixel_png_header()}});
  EXPECT_LT(file.size(), 4'000'000u);
  std::ofstream(path("images.fig"), std::ios::binary)
      .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  auto info = run({"info", "images.fig"});
  EXPECT_EQ(info.status, 0) << info.err;
  EXPECT_EQ(info.err, "note: 9 image fill(s) whose image isn't in the file show a grey placeholder\n");
}

// Eight node changes whose parent links loop, the loop entered two ways,
// once made the layer walk double at every turn up to the layer limit
// (seconds and most of a gigabyte for six layers); each layer is now
// mapped once and the loop is told once.
TEST_F(FigProgram, ALoopOfParentLinksOpensWithEachLayerOnce) {
  using namespace format::testing;
  const auto layer = [](std::uint64_t local, std::string_view type, std::uint64_t parent, std::string position) {
    format::FigValue n = node_change(guid(1, local), type, "L" + std::to_string(local));
    child_of(n, parent == 1 ? guid(0, 1) : guid(1, parent), std::move(position));
    return n;
  };
  format::FigValue doc = node_change(guid(0, 0), "DOCUMENT", "Document");
  format::FigValue page = node_change(guid(0, 1), "CANVAS", "Page");
  child_of(page, guid(0, 0), "a");
  const auto file = canvas_of(message_of({doc, page, layer(2, "FRAME", 1, "a"), layer(3, "FRAME", 2, "a"),
                                          layer(2, "FRAME", 3, "a"), layer(4, "RECTANGLE", 3, "b"),
                                          layer(2, "FRAME", 3, "c"), layer(5, "ELLIPSE", 2, "b")}));
  std::ofstream(path("loop.fig"), std::ios::binary)
      .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  auto info = run({"info", "--json", "loop.fig"});
  ASSERT_EQ(info.status, 0) << info.err;
  auto parsed = base::json::parse(info.out);
  ASSERT_TRUE(parsed.has_value()) << info.out;
  EXPECT_EQ(base::json::to_string(*parsed->find("notes")),
            R"(["layers listed under more than one parent or inside themselves were imported once"])");
  const auto pages = parsed->find("pages")->as_array();
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0].find("nodes")->as_u64(), 4u);
}

// A chain of 128 components, the first holding 20 rectangles and each
// later one an instance of the one before: every instance shows the whole
// chain below it, 128 components, 2,560 rectangles and 8,128 instance
// layers in all. The open copied each layer once for every instance around
// it and had not finished such a file of 256 levels in a quarter of an
// hour.
TEST_F(FigProgram, AChainOfComponentsEachHoldingTheOneBeforeOpensWhole) {
  copy_component_chain();
  expect_whole_component_chain("chain.fig");
}

// The same chain converted to the own format and read back: the open
// relinks every instance, nested ones included, and the file shows every
// layer of the chain again. The relink decided each layer once for every
// instance around it, so the reopen of a chain of 64 components over 600
// rectangles took 20 s in a sanitizer build.
TEST_F(FigProgram, AChainOfComponentsConvertedToTheOwnFormatReopensWhole) {
  copy_component_chain();
  auto converted = run({"convert", "chain.fig", "chain.sketvane"});
  ASSERT_EQ(converted.status, 0) << converted.err;
  expect_whole_component_chain("chain.sketvane");
}

// In a .fig file an override whose fill list is empty leaves its characters
// with the text's fills: the second line of a black text, whose override
// lists no fills, is drawn in black too.
TEST_F(FigProgram, AnOverrideWithAnEmptyFillListDrawsInTheTextsFills) {
  using namespace format::testing;
  using format::FigValue;
  const auto num = [](double v) { return FigValue::number(v); };
  const auto xy = [&](double x, double y) { return FigValue::object().add("x", num(x)).add("y", num(y)); };
  const auto color = [&](double r, double g, double b) {
    FigValue c = FigValue::object().add("r", num(r)).add("g", num(g)).add("b", num(b)).add("a", num(1));
    return FigValue::array({FigValue::object()
                                .add("type", FigValue::enumeration("SOLID"))
                                .add("color", std::move(c))
                                .add("opacity", num(1))
                                .add("visible", FigValue::boolean(true))});
  };
  const auto at = [&](double x, double y) {
    return FigValue::object().add("m00", num(1)).add("m01", num(0)).add("m02", num(x))
        .add("m10", num(0)).add("m11", num(1)).add("m12", num(y));
  };
  format::FigValue doc = node_change(guid(0, 0), "DOCUMENT", "Document");
  format::FigValue page = node_change(guid(0, 1), "CANVAS", "Page");
  child_of(page, guid(0, 0), "a");
  format::FigValue frame = node_change(guid(1, 2), "FRAME", "Board");
  child_of(frame, guid(0, 1), "a");
  frame.add("size", xy(200, 100)).add("transform", at(0, 0)).add("fillPaints", color(1, 1, 1));
  format::FigValue text = node_change(guid(1, 3), "TEXT", "Lines");
  child_of(text, guid(1, 2), "a");
  format::FigArray ids;
  for (int i = 0; i < 9; ++i) ids.push_back(FigValue::unsigned_integer(i < 5 ? 0 : 1));
  format::FigValue data = FigValue::object()
                              .add("characters", FigValue::text("HHHH\nHHHH"))
                              .add("characterStyleIDs", FigValue::array(std::move(ids)))
                              .add("styleOverrideTable",
                                   FigValue::array({FigValue::object()
                                                        .add("styleID", FigValue::unsigned_integer(1))
                                                        .add("fillPaints", FigValue::array({}))}));
  text.add("size", xy(190, 100)).add("transform", at(10, 0)).add("fillPaints", color(0, 0, 0));
  text.add("fontSize", num(36)).add("textAutoResize", FigValue::enumeration("NONE")).add("textData", std::move(data));
  const auto file = canvas_of(message_of({doc, page, frame, text}));
  std::ofstream(path("lines.fig"), std::ios::binary)
      .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  const auto ran = run({"export", "lines.fig", "-o", "board.png", "--node", "Board"});
  ASSERT_EQ(ran.status, 0) << ran.err;
  const auto picture = render::testing::read_png(path("board.png"));
  ASSERT_TRUE(picture.has_value());
  // Dark pixels above and below the middle: the first line and the second.
  std::size_t top = 0;
  std::size_t bottom = 0;
  for (std::uint32_t y = 0; y < picture->height; ++y) {
    for (std::uint32_t x = 0; x < picture->width; ++x) {
      const std::uint8_t* px = picture->at(x, y);
      if (px[0] < 100 && px[1] < 100 && px[2] < 100) ++(y < picture->height * 44 / 100 ? top : bottom);
    }
  }
  EXPECT_GT(top, 200u) << "the first line draws in the text's black";
  EXPECT_GT(bottom, 200u) << "the second line draws in the text's black too";
}

// A zip archive meant as a .fig file but without its "canvas.fig" says that
// entry is missing, through `info` and `convert` alike, and writes nothing;
// the own file's reader, which would name its "document.json", keeps the
// archives that are no .fig file.
TEST_F(FigProgram, AFigArchiveWithoutItsCanvasNamesTheMissingEntry) {
  const auto zip_of = [&](const std::string& name, const std::string& entry) {
    format::ArchiveWriter writer;
    ASSERT_TRUE(writer.add_entry(entry, std::string_view("fig-kiwi"), format::Compression::Stored).has_value());
    auto bytes = writer.finish();
    ASSERT_TRUE(bytes.has_value());
    std::ofstream(path(name), std::ios::binary).write(reinterpret_cast<const char*>(bytes->data()),
                                                      static_cast<std::streamsize>(bytes->size()));
  };
  const std::string missing_canvas = "not a valid tallowbay UI file: canvas.fig: specified file not found in archive";
  const std::string missing_document = "not a valid tallowbay UI file: document.json: No such file";
  const struct {
    std::string file, entry, error;
  } cases[] = {
      {"cased.fig", "Canvas.fig", missing_canvas},
      {"cased.zip", "CANVAS.FIG", missing_canvas},
      {"other.fig", "thumbnail.png", missing_canvas},
      {"other.sketvane", "thumbnail.png", missing_document},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    zip_of(c.file, c.entry);
    auto info = run({"info", c.file});
    EXPECT_EQ(info.status, 1);
    EXPECT_EQ(info.err, "error: can't open " + c.file + ": " + c.error + "\n");
    auto converted = run({"convert", c.file, "out.sketvane"});
    EXPECT_EQ(converted.status, 1);
    EXPECT_NE(converted.err.find(c.error), std::string::npos) << converted.err;
    EXPECT_FALSE(std::filesystem::exists(path("out.sketvane")));
  }
  // The own file under a .fig name still opens as what it is.
  std::ofstream(path("make.jsonl")) << "{\"command\":\"page.list\"}\n";
  ASSERT_EQ(run({"run", "make.jsonl", "--out", "own.sketvane"}).status, 0);
  std::filesystem::copy_file(path("own.sketvane"), path("own.fig"));
  auto own = run({"info", "own.fig"});
  EXPECT_EQ(own.status, 0) << own.err;
}

// The layers of a page of a file (the first unless given), by name, as
// node.get gives them (a name that two layers share keeps the one met
// last). Layers whose children node.get left out are asked for again,
// three rounds at most.
std::map<std::string, base::json::Value> layers_by_name(FigProgram& test, const std::string& file,
                                                        std::size_t page = 0) {
  std::map<std::string, base::json::Value> out;
  auto info = test.run({"info", "--json", file});
  EXPECT_EQ(info.status, 0) << info.err;
  auto parsed = base::json::parse(info.out);
  if (!parsed) return out;
  std::vector<std::uint64_t> ask;
  const auto pages = parsed->find("pages")->as_array();
  EXPECT_LT(page, pages.size());
  if (page >= pages.size()) return out;
  for (const base::json::Value& top : pages[page].find("frames")->as_array())
    ask.push_back(top.find("id")->as_u64());
  for (int round = 0; round < 3 && !ask.empty(); ++round) {
    std::ofstream script(test.path("get.jsonl"));
    for (std::uint64_t id : ask) script << "{\"command\":\"node.get\",\"params\":{\"id\":" << id << ",\"depth\":2}}\n";
    script.close();
    ask.clear();
    auto got = test.run({"run", "get.jsonl", "--in", file});
    EXPECT_EQ(got.status, 0) << got.err;
    std::vector<base::json::Value> lines;
    for (const std::string& text : testing::lines_of(got.out))
      if (auto line = base::json::parse(text)) lines.push_back(std::move(*line));
    std::vector<const base::json::Value*> todo;
    for (const base::json::Value& line : lines) todo.push_back(line.find("result"));
    while (!todo.empty()) {
      const base::json::Value* at = todo.back();
      todo.pop_back();
      if (at == nullptr) continue;
      if (const base::json::Value* name = at->find("name")) out.insert_or_assign(std::string(name->as_string()), *at);
      if (const base::json::Value* children = at->find("children")) {
        for (const base::json::Value& child : children->as_array()) todo.push_back(&child);
      } else if (at->find("childCount") != nullptr) {
        ask.push_back(at->find("id")->as_u64());
      }
    }
  }
  return out;
}

// The page that holds the components copied from libraries is no page of
// the document's list, and a .fig file has no place for it: converting
// says so, where it used to leave the page out without a word, and the
// instance of such a component still comes back, as a frame.
TEST_F(FigProgram, ConvertingToFigNamesTheLibraryPageItLeavesOut) {
  const std::string note = "note: the hidden page of library components was left out";
  std::ofstream(path("library.json")) << R"({"name": "Uses a library", "pages": [1], "next_id": 5,
    "libraries": {"store": 2},
    "nodes": {
      "1": {"id": 1, "name": "Page 1", "type": "page", "width": 0.0, "height": 0.0, "children": [4]},
      "2": {"id": 2, "name": "Library components", "type": "page", "width": 0.0, "height": 0.0,
            "children": [3]},
      "3": {"id": 3, "name": "Badge", "type": "component", "parent": 2, "width": 40.0, "height": 20.0},
      "4": {"id": 4, "name": "Badge", "type": "instance", "component": 3, "props": {}, "parent": 1,
            "width": 40.0, "height": 20.0, "source": 3}}})";
  auto converted = run({"convert", "library.json", "library.fig"});
  ASSERT_EQ(converted.status, 0) << converted.err;
  EXPECT_NE(converted.err.find(note), std::string::npos) << converted.err;
  const auto layers = layers_by_name(*this, "library.fig");
  ASSERT_TRUE(layers.contains("Badge"));
  EXPECT_EQ(layers.at("Badge").find("type")->as_string(), "FRAME");

  // A document without such a page gets no such note.
  std::ofstream(path("plain.jsonl")) << R"({"command":"node.create","params":{"type":"frame","name":"A"}})" "\n";
  ASSERT_EQ(run({"run", "plain.jsonl", "--out", "plain.sketvane"}).status, 0);
  auto plain = run({"convert", "plain.sketvane", "plain.fig"});
  ASSERT_EQ(plain.status, 0) << plain.err;
  EXPECT_EQ(plain.err.find(note), std::string::npos) << plain.err;
}

// How each layer sits in its auto layout comes back from a .fig file, field
// by field: a text that hugs its content (the fault was fixed/fixed), fill
// and hug on either axis, limits, absolute placement and grid cells. What a
// file can't hold (limits of a layer outside auto layout) is named in the
// export's notes.
TEST_F(FigProgram, ChildLayoutComesBackFromAFigFile) {
  const std::string step = "{\"command\":\"node.create\",\"params\":";
  std::ofstream(path("layout.jsonl"))
      << step << R"({"type":"frame","name":"Row","width":400,"height":200,"props":{"layout":"horizontal"}}})" "\n"
      << step << R"({"type":"text","parent":2,"name":"Hug text","text":"Hi","props":{"sizingH":"hug","sizingV":"hug"}}})" "\n"
      << step << R"({"type":"text","parent":2,"name":"Fixed hug text","text":"Hi","props":{"sizingH":"fixed","sizingV":"hug"}}})" "\n"
      << step << R"({"type":"text","parent":2,"name":"Fixed text","text":"Hi","props":{"sizingH":"fixed","sizingV":"fixed"}}})" "\n"
      << step << R"({"type":"text","parent":2,"name":"Fill hug text","text":"Hi","props":{"sizingH":"fill","sizingV":"hug"}}})" "\n"
      << step << R"({"type":"rectangle","parent":2,"name":"Fill fill","props":{"sizingH":"fill","sizingV":"fill"}}})" "\n"
      << step << R"({"type":"rectangle","parent":2,"name":"Limits","props":{"minWidth":10,"maxWidth":90,"minHeight":5,"maxHeight":80}}})" "\n"
      << step << R"({"type":"rectangle","parent":2,"name":"Absolute","props":{"absolute":true}}})" "\n"
      << step << R"({"type":"frame","parent":2,"name":"Hug frame","props":{"layout":"vertical","sizingH":"hug","sizingV":"hug"}}})" "\n"
      << step << R"({"type":"frame","name":"Column","y":300,"width":200,"height":300,"props":{"layout":"vertical"}}})" "\n"
      << step << R"({"type":"text","parent":11,"name":"Stretched text","text":"Hi","props":{"sizingH":"fill","sizingV":"hug"}}})" "\n"
      << step << R"({"type":"rectangle","parent":11,"name":"Grown","props":{"sizingH":"fixed","sizingV":"fill"}}})" "\n"
      << step << R"({"type":"frame","name":"Grid","y":700,"width":300,"height":300,"props":{"layout":"grid","gridColumns":3,"gridRows":2}}})" "\n"
      << step << R"({"type":"rectangle","parent":14,"name":"Cell","props":{"gridColumn":2,"gridRow":1}}})" "\n"
      << step << R"({"type":"rectangle","parent":14,"name":"Span","props":{"gridColumn":0,"gridRow":0,"gridColumnSpan":2,"gridRowSpan":2,"sizingH":"fill"}}})" "\n"
      << step << R"({"type":"frame","name":"Plain","y":1100,"width":200,"height":100}})" "\n"
      << step << R"({"type":"text","parent":17,"name":"Loose text","text":"Hi","props":{"sizingH":"hug","sizingV":"hug"}}})" "\n";
  ASSERT_EQ(run({"run", "layout.jsonl", "--out", "layout.sketvane"}).status, 0);
  auto converted = run({"convert", "layout.sketvane", "layout.fig"});
  ASSERT_EQ(converted.status, 0) << converted.err;
  EXPECT_EQ(converted.err.find("note:"), std::string::npos) << converted.err;

  const auto before = layers_by_name(*this, "layout.sketvane");
  const auto after = layers_by_name(*this, "layout.fig");
  const struct {
    std::string layer, sizing;
  } cases[] = {
      {"Hug text", "hug/hug"},         {"Fixed hug text", "fixed/hug"}, {"Fixed text", "fixed/fixed"},
      {"Fill hug text", "fill/hug"},   {"Fill fill", "fill/fill"},      {"Limits", "fixed/fixed"},
      {"Absolute", "fixed/fixed"},     {"Hug frame", "hug/hug"},        {"Stretched text", "fill/hug"},
      {"Grown", "fixed/fill"},         {"Cell", "fixed/fixed"},         {"Span", "fill/fixed"},
      {"Loose text", "hug/hug"},
  };
  const auto sizing_of = [](const base::json::Value& layer) {
    const base::json::Value* s = layer.find("sizing");
    if (s == nullptr) return std::string("none");
    return std::string(s->find("horizontal")->as_string()) + "/" + std::string(s->find("vertical")->as_string());
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.layer);
    ASSERT_TRUE(before.contains(c.layer) && after.contains(c.layer));
    const base::json::Value& was = before.at(c.layer);
    const base::json::Value& is = after.at(c.layer);
    EXPECT_EQ(sizing_of(was), c.sizing);
    EXPECT_EQ(sizing_of(is), c.sizing);
    for (std::string_view field : {"absolute", "minWidth", "maxWidth", "minHeight", "maxHeight", "gridCell",
                                   "textAutoResize"}) {
      const base::json::Value* a = was.find(field);
      const base::json::Value* b = is.find(field);
      EXPECT_EQ(a ? base::json::to_string(*a) : "none", b ? base::json::to_string(*b) : "none") << field;
    }
  }
  EXPECT_TRUE(before.at("Absolute").find("absolute") != nullptr);
  EXPECT_TRUE(before.at("Span").find("gridCell") != nullptr);

  // Limits of a layer outside auto layout have no place in the file: the
  // export says so.
  const std::string note = "auto-layout sizing, size limits and cells that a .fig file can't hold were left out";
  std::ofstream(path("lossy.jsonl"))
      << step << R"({"type":"frame","name":"Plain","width":200,"height":100}})" "\n"
      << step << R"({"type":"rectangle","parent":2,"name":"Loose limits","props":{"minWidth":10}}})" "\n";
  ASSERT_EQ(run({"run", "lossy.jsonl", "--out", "lossy.sketvane"}).status, 0);
  auto lossy = run({"convert", "lossy.sketvane", "lossy.fig"});
  ASSERT_EQ(lossy.status, 0) << lossy.err;
  EXPECT_NE(lossy.err.find("note: " + note), std::string::npos) << lossy.err;
  auto back = layers_by_name(*this, "lossy.fig");
  ASSERT_TRUE(back.contains("Loose limits"));
  EXPECT_EQ(back.at("Loose limits").find("minWidth"), nullptr);
}

// The nested instance swapped to B, renamed "Mine" and filled red, with its
// copy of B's Pip filled yellow, as the file read back shows it.
void expect_swapped_nested_instance(const std::map<std::string, base::json::Value>& layers, std::string_view inner) {
  ASSERT_TRUE(layers.contains("Mine"));
  const base::json::Value& mine = layers.at("Mine");
  EXPECT_EQ(mine.find("type")->as_string(), "INSTANCE");
  EXPECT_EQ(mine.find("mainComponentName")->as_string(), "B");
  EXPECT_EQ(base::json::to_string(*mine.find("fills")), R"([{"color":"#FF0000","type":"solid"}])");
  const base::json::Value* overrides = mine.find("overrides");
  ASSERT_NE(overrides, nullptr);
  EXPECT_NE(base::json::to_string(*overrides).find("\"component\""), std::string::npos) << base::json::to_string(*overrides);
  ASSERT_TRUE(mine.find("children") != nullptr && mine.find("children")->as_array().size() == 1);
  const base::json::Value& pip = mine.find("children")->as_array().front();
  EXPECT_EQ(pip.find("name")->as_string(), inner);
  EXPECT_EQ(base::json::to_string(*pip.find("fills")), R"([{"color":"#FFFF00","type":"solid"}])");
}

// A nested instance swapped to another component, with its own name and
// fill and an override on a layer inside it, keeps all of them through a
// .fig file: written before any save, opened, and converted to the own
// file. Read back before, it came back as the original component, named
// and filled as it, without a word.
TEST_F(FigProgram, ASwappedNestedInstanceComesBackFromAFigFile) {
  const std::string step = "{\"command\":";
  std::ofstream(path("swap.jsonl"))
      << step << R"("node.create","params":{"type":"frame","name":"A","width":40,"height":40,"props":{"fill":"#00FF00"}}})" "\n"
      << step << R"("node.create","params":{"type":"rectangle","parent":2,"name":"Dot copy","x":5,"y":5,"width":10,"height":10}})" "\n"
      << step << R"("component.create","params":{"ids":[2]}})" "\n"
      << step << R"("node.create","params":{"type":"frame","name":"B","x":100,"width":40,"height":40,"props":{"fill":"#0000FF"}}})" "\n"
      << step << R"("node.create","params":{"type":"rectangle","parent":4,"name":"Pip","x":10,"y":10,"width":10,"height":10}})" "\n"
      << step << R"("component.create","params":{"ids":[4]}})" "\n"
      << step << R"("node.create","params":{"type":"frame","name":"Outer","y":100,"width":100,"height":100}})" "\n"
      << step << R"("instance.create","params":{"component":2,"parent":6,"x":10,"y":10}})" "\n"
      << step << R"("component.create","params":{"ids":[6]}})" "\n"
      << step << R"("instance.create","params":{"component":6}})" "\n"
      << step << R"("instance.swap","params":{"ids":[10],"component":4}})" "\n"
      << step << R"("node.set","params":{"id":10,"props":{"name":"Mine","fill":"#FF0000"}}})" "\n"
      << step << R"("node.set","params":{"id":12,"props":{"fill":"#FFFF00"}}})" "\n"
      << step << R"("file.export","params":{"path":"swap.fig"}})" "\n";
  auto built = run({"run", "swap.jsonl"});
  ASSERT_EQ(built.status, 0) << built.out << built.err;
  ASSERT_NE(built.out.find(R"("warnings":[])"), std::string::npos) << built.out;
  {
    SCOPED_TRACE("opened");
    expect_swapped_nested_instance(layers_by_name(*this, "swap.fig"), "Pip");
  }
  auto info = run({"info", "--json", "swap.fig"});
  ASSERT_EQ(info.status, 0) << info.err;
  EXPECT_NE(info.out.find("\"notes\": []"), std::string::npos) << info.out;
  auto converted = run({"convert", "swap.fig", "swap.sketvane"});
  ASSERT_EQ(converted.status, 0) << converted.err;
  SCOPED_TRACE("converted");
  expect_swapped_nested_instance(layers_by_name(*this, "swap.sketvane"), "Pip");
}

// The same swap as REST API file JSON: the nested INSTANCE names another
// component than the layer it copies, and the file lists only its name and
// fills as overridden, and the fills and name of a layer inside it.
TEST_F(FigProgram, ASwappedNestedInstanceComesBackFromRestJson) {
  const auto layer = [](std::string_view id, std::string_view type, std::string_view name, int x, int y, int size,
                        std::string_view colour, std::string_view more) {
    return std::string("{\"id\":\"") + std::string(id) + "\",\"type\":\"" + std::string(type) + "\",\"name\":\"" +
           std::string(name) + "\",\"absoluteBoundingBox\":{\"x\":" + std::to_string(x) + ",\"y\":" +
           std::to_string(y) + ",\"width\":" + std::to_string(size) + ",\"height\":" + std::to_string(size) +
           "},\"size\":{\"x\":" + std::to_string(size) + ",\"y\":" + std::to_string(size) +
           "},\"fills\":[{\"type\":\"SOLID\",\"color\":" + std::string(colour) + "}]" + std::string(more) + "}";
  };
  const std::string green = R"({"r":0,"g":1,"b":0,"a":1})", blue = R"({"r":0,"g":0,"b":1,"a":1})",
                    red = R"({"r":1,"g":0,"b":0,"a":1})", yellow = R"({"r":1,"g":1,"b":0,"a":1})",
                    grey = R"({"r":0.5,"g":0.5,"b":0.5,"a":1})";
  const std::string a = layer("1:1", "COMPONENT", "A", 0, 0, 40, green,
                              ",\"children\":[" + layer("1:7", "RECTANGLE", "Dot copy", 5, 5, 10, grey, "") + "]");
  const std::string b = layer("1:2", "COMPONENT", "B", 100, 0, 40, blue,
                              ",\"children\":[" + layer("1:8", "RECTANGLE", "Pip", 110, 10, 10, grey, "") + "]");
  const std::string outer = layer(
      "1:4", "COMPONENT", "Outer", 0, 100, 100, grey,
      ",\"children\":[" +
          layer("1:5", "INSTANCE", "A", 10, 110, 40, green,
                ",\"componentId\":\"1:1\",\"children\":[" + layer("I1:5;1:7", "RECTANGLE", "Dot copy", 15, 115, 10, grey, "") + "]") +
          "]");
  const std::string instance = layer(
      "1:6", "INSTANCE", "Outer", 200, 100, 100, grey,
      R"(,"componentId":"1:4","overrides":[{"id":"I1:6;1:5","overriddenFields":["name","fills"]},)"
      R"({"id":"I1:6;1:5;1:8","overriddenFields":["fills","name"]}],"children":[)" +
          layer("I1:6;1:5", "INSTANCE", "Mine", 210, 110, 40, red,
                ",\"componentId\":\"1:2\",\"children\":[" +
                    layer("I1:6;1:5;1:8", "RECTANGLE", "Pip too", 220, 120, 10, yellow, "") + "]") +
          "]");
  std::ofstream(path("swap.json")) << R"({"name":"Swap","document":{"id":"0:0","type":"DOCUMENT","children":[)"
                                   << R"({"id":"0:1","type":"CANVAS","name":"Page","children":[)" << a << "," << b << ","
                                   << outer << "," << instance << "]}]}}";
  {
    SCOPED_TRACE("opened");
    expect_swapped_nested_instance(layers_by_name(*this, "swap.json"), "Pip too");
  }
  auto converted = run({"convert", "swap.json", "swap.sketvane"});
  ASSERT_EQ(converted.status, 0) << converted.err;
  EXPECT_EQ(converted.err.find("note:"), std::string::npos) << converted.err;
  SCOPED_TRACE("converted");
  expect_swapped_nested_instance(layers_by_name(*this, "swap.sketvane"), "Pip too");
}

// Instances three levels deep, with overrides on the nested copies and a
// swap of one, give the same .fig archive exported before a save and
// converted from the saved file, without a note, and read back with every
// override. The reopened file had linked each nested copy to its own
// component instead of the layer of the main it copies: its export left
// the nested overrides out ("instance layers that don't come from their
// main component were left out"), and the swap lost its override.
TEST_F(FigProgram, NestedInstancesExportTheSameAfterASave) {
  const std::string step = "{\"command\":";
  std::ofstream(path("nested.jsonl"))
      << step << R"("node.create","params":{"type":"frame","name":"Inner","width":40,"height":40}})" "\n"
      << step << R"("node.create","params":{"type":"rectangle","parent":2,"name":"Rect","x":5,"y":5,"width":10,"height":10}})" "\n"
      << step << R"("component.create","params":{"ids":[2]}})" "\n"
      << step << R"("node.create","params":{"type":"frame","name":"Other","x":300,"width":40,"height":40}})" "\n"
      << step << R"("node.create","params":{"type":"ellipse","parent":4,"name":"Round","x":5,"y":5,"width":10,"height":10}})" "\n"
      << step << R"("component.create","params":{"ids":[4]}})" "\n"
      << step << R"("node.create","params":{"type":"frame","name":"Middle","x":100,"width":80,"height":80}})" "\n"
      << step << R"("instance.create","params":{"component":2,"parent":6,"x":10,"y":10}})" "\n"
      << step << R"("component.create","params":{"ids":[6]}})" "\n"
      << step << R"("node.create","params":{"type":"frame","name":"Outer","y":200,"width":200,"height":200}})" "\n"
      << step << R"("instance.create","params":{"component":6,"parent":9,"x":10,"y":10}})" "\n"
      << step << R"("component.create","params":{"ids":[9]}})" "\n"
      << step << R"("instance.create","params":{"component":9}})" "\n"
      << step << R"("node.set","params":{"id":15,"props":{"name":"Faded","opacity":0.5}}})" "\n"
      << step << R"("node.set","params":{"id":16,"props":{"name":"Red","fill":"#FF0000"}}})" "\n"
      << step << R"("instance.create","params":{"component":9,"x":400,"y":200}})" "\n"
      << step << R"("instance.swap","params":{"ids":[19],"component":4}})" "\n"
      << step << R"("node.set","params":{"id":19,"props":{"name":"Swapped"}}})" "\n"
      << step << R"("file.export","params":{"path":"before.fig"}})" "\n";
  auto built = run({"run", "nested.jsonl", "--out", "saved.sketvane"});
  ASSERT_EQ(built.status, 0) << built.out << built.err;
  ASSERT_NE(built.out.find(R"("warnings":[])"), std::string::npos) << built.out;
  auto converted = run({"convert", "saved.sketvane", "after.fig"});
  ASSERT_EQ(converted.status, 0) << converted.err;
  EXPECT_EQ(converted.err.find("note:"), std::string::npos) << converted.err;
  EXPECT_EQ(testing::read_file(path("after.fig")), testing::read_file(path("before.fig")));

  const auto layers = layers_by_name(*this, "after.fig");
  ASSERT_TRUE(layers.contains("Faded") && layers.contains("Red") && layers.contains("Swapped"));
  EXPECT_EQ(base::json::to_string(*layers.at("Faded").find("opacity")), "0.5");
  EXPECT_EQ(base::json::to_string(*layers.at("Red").find("fills")), R"([{"color":"#FF0000","type":"solid"}])");
  EXPECT_EQ(layers.at("Swapped").find("mainComponentName")->as_string(), "Other");
  // The saved file itself keeps the swap as an override of the copy.
  const auto saved = layers_by_name(*this, "saved.sketvane");
  ASSERT_TRUE(saved.contains("Swapped"));
  EXPECT_NE(base::json::to_string(*saved.at("Swapped").find("overrides")).find("\"component\""), std::string::npos);
}


// The document of the .fig export benchmark: 10,000 generated layers on
// four pages, mostly plain.
doc::Document benchmark_document() {
  return doc::generate_document({.layers = 10'000, .pages = 4, .richness = 0.2});
}

// What the program writes for a document: the notes of `convert` to .fig,
// and the document that the .fig file gives.
struct Converted {
  std::vector<std::string> notes;
  std::optional<format::ImportedDocument> back;
};

Converted convert_to_fig(FigProgram& test, const doc::Document& d) {
  Converted out;
  auto bytes = files::own_file_bytes(d);
  EXPECT_TRUE(bytes.has_value());
  if (!bytes) return out;
  std::ofstream(test.path("generated.sketvane"), std::ios::binary) << *bytes;
  auto converted = test.run({"convert", "generated.sketvane", "generated.fig"});
  EXPECT_EQ(converted.status, 0) << converted.err;
  std::istringstream lines(converted.err);
  for (std::string line; std::getline(lines, line);) {
    EXPECT_TRUE(line.starts_with("note: ")) << line;
    if (line.starts_with("note: ")) out.notes.push_back(line.substr(6));
  }
  const std::string fig = testing::read_file(test.path("generated.fig"));
  auto back = format::import_fig(std::span(reinterpret_cast<const std::uint8_t*>(fig.data()), fig.size()), "x");
  EXPECT_TRUE(back.has_value()) << back.error().detail();
  if (back) out.back = std::move(*back);
  return out;
}

// Every layer of `d` comes back at its place, or a note names why not.
format::testing::FigTripWalk compare_layers(const doc::Document& d, const Converted& converted) {
  format::testing::FigTripWalk walk{d, converted.back->document, converted.notes};
  EXPECT_EQ(converted.back->document.pages.size(), d.pages.size());
  for (std::size_t p = 0; p < d.pages.size() && p < converted.back->document.pages.size(); ++p) {
    walk.compare(d.pages[p], converted.back->document.pages[p], std::to_string(p));
    if (::testing::Test::HasFatalFailure()) break;
  }
  return walk;
}

// The generated document as it is: its instances mostly hold layers of
// their own, which a .fig file can't carry, and some have their main
// component inside another instance, so the file has none of it. Such an
// instance is written as a frame with its own layers, which come back; the
// rest of the document comes back layer by layer, and the notes name the
// instances that don't.
TEST_F(FigProgram, AGeneratedDocumentComesBackFromItsFigFileOrNotesWhatDoesNot) {
  const doc::Document d = benchmark_document();
  const Converted converted = convert_to_fig(*this, d);
  ASSERT_TRUE(converted.back.has_value());
  const auto walk = compare_layers(d, converted);
  EXPECT_GT(walk.layers_compared, 5000u);
  EXPECT_GT(walk.instances_as_frames, 20u);
  EXPECT_GT(walk.unsound_instances, 100u);
}

// The same document with its instances made as the editor makes them
// (copies of their main components' layers, none inside its own): the file
// opens with as many layers on each page and the same number of each kind,
// every instance with its main component's layers.
TEST_F(FigProgram, AGeneratedDocumentComesBackWholeFromItsFigFile) {
  doc::Document d = benchmark_document();
  std::vector<std::pair<std::size_t, doc::NodeId>> instances;
  for (const auto& [id, record] : d.nodes())
    if (record->is(doc::NodeType::Instance)) instances.emplace_back(doc::ancestor_ids(d, id).size(), id);
  std::sort(instances.begin(), instances.end());
  for (const auto& [depth, id] : instances) engine::build_instance_tree(d, id);
  // The rebuild leaves alone what the editor never makes: an instance
  // inside its own main component, or the reverse. Those go.
  for (bool removed = true; removed;) {
    removed = false;
    format::testing::FigInstanceSoundness soundness(d);
    for (const auto& [depth, id] : instances)
      if (d.node(id) && !soundness.sound(id)) removed = doc::remove_node(d, id).has_value() || removed;
  }
  d.changed.clear();
  const Converted converted = convert_to_fig(*this, d);
  ASSERT_TRUE(converted.back.has_value());

  // The pages as the program shows them, before and after.
  const auto pages = [&](std::string_view file) {
    auto info = run({"info", "--json", std::string(file)});
    EXPECT_EQ(info.status, 0) << info.err;
    auto parsed = base::json::parse(info.out);
    EXPECT_TRUE(parsed.has_value()) << info.out;
    std::vector<std::string> out;
    if (!parsed || !parsed->find("pages")) return out;
    for (const auto& page : parsed->find("pages")->as_array())
      out.push_back(std::string(page.find("name")->as_string()) + ": " + base::json::to_string(*page.find("nodes")) +
                    " layers, " + base::json::to_string(*page.find("topLevel")) + " at the top");
    return out;
  };
  EXPECT_EQ(pages("generated.fig"), pages("generated.sketvane"));

  const auto walk = compare_layers(d, converted);
  EXPECT_GT(walk.layers_compared, 5000u);
  EXPECT_GT(walk.instances_compared, 100u);
  EXPECT_EQ(walk.unsound_instances, 0u);
  format::testing::KindCounts want = walk.kinds_before;
  want["frame"] += walk.instances_as_frames;
  want["instance"] -= walk.instances_as_frames;
  EXPECT_EQ(walk.kinds_after, want);
}

// A .fig file opens the same whichever way its canvas.fig is kept: stored
// in the archive, as the program writes it, and then read where it lies;
// deflated in the archive; or with its message chunk in the zlib or the
// zstd form, each decoded as it decompresses. The program converts each to
// the same own file, byte for byte. A stored canvas.fig with a byte changed
// after its checksum was taken fails with the archive's error and leaves
// nothing written.
TEST_F(FigProgram, AFigFileConvertsTheSameWhicheverWayItsCanvasIsKept) {
  using format::testing::Bytes;
  const Converted converted = convert_to_fig(*this, doc::generate_document({.layers = 3000, .pages = 2, .richness = 0.5}));
  ASSERT_TRUE(converted.back.has_value());
  const std::string written = testing::read_file(path("generated.fig"));
  const Bytes fig(written.begin(), written.end());
  auto archive = format::ArchiveReader::open(fig);
  ASSERT_TRUE(archive.has_value());
  auto canvas = archive->read_entry("canvas.fig", 1u << 30);
  ASSERT_TRUE(canvas.has_value());
  auto chunks = format::split_fig_chunks(*canvas);
  ASSERT_TRUE(chunks.has_value());
  ASSERT_EQ(chunks->size(), 2u);
  auto message = format::read_fig_chunk((*chunks)[1].in(*canvas));
  ASSERT_TRUE(message.has_value());
  ASSERT_GT(message->size(), 2u * format::kFigMessagePiece);
  const std::span<const std::uint8_t> schema_chunk = (*chunks)[0].in(*canvas);
  const auto with_message = [&](const Bytes& chunk) {
    return format::testing::canvas_fig({Bytes(schema_chunk.begin(), schema_chunk.end()), chunk});
  };
  // The same archive, its canvas.fig replaced.
  const auto with_canvas = [&](const Bytes& replaced, format::Compression compression) {
    format::ArchiveWriter writer;
    for (const std::string& name : archive->entry_names()) {
      const Bytes entry = name == "canvas.fig" ? replaced : archive->read_entry(name, 1u << 30).value();
      EXPECT_TRUE(
          writer.add_entry(name, entry, name == "canvas.fig" ? compression : format::Compression::Stored).has_value());
    }
    return writer.finish().value();
  };
  const auto message_bytes = message->bytes();
  const std::pair<std::string, Bytes> files[] = {
      {"deflated.fig", with_canvas(*canvas, format::Compression::Deflate)},
      {"zlib.fig", with_canvas(with_message(format::testing::zlib_compress(message_bytes)), format::Compression::Stored)},
      {"zstd.fig", with_canvas(with_message(format::testing::zstd_compress(message_bytes)), format::Compression::Stored)},
  };
  ASSERT_EQ(run({"convert", "generated.fig", "stored.sketvane"}).status, 0);
  const std::string own = testing::read_file(path("stored.sketvane"));
  ASSERT_FALSE(own.empty());
  for (const auto& [name, bytes] : files) {
    SCOPED_TRACE(name);
    std::ofstream(path(name), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                      static_cast<std::streamsize>(bytes.size()));
    auto back = run({"convert", name, name + ".sketvane"});
    ASSERT_EQ(back.status, 0) << back.err;
    EXPECT_TRUE(testing::read_file(path(name + ".sketvane")) == own);
  }

  Bytes changed = fig;
  const auto at = std::search(changed.begin(), changed.end(), canvas->begin(), canvas->begin() + 12);
  ASSERT_NE(at, changed.end());
  *(at + static_cast<std::ptrdiff_t>(canvas->size() / 2)) ^= 1;
  std::ofstream(path("changed.fig"), std::ios::binary).write(reinterpret_cast<const char*>(changed.data()),
                                                            static_cast<std::streamsize>(changed.size()));
  auto refused = run({"convert", "changed.fig", "changed.sketvane"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("canvas.fig: CRC error"), std::string::npos) << refused.err;
  EXPECT_FALSE(std::filesystem::exists(path("changed.sketvane")));
}

// A vector layer of 120,000 points has a network too large for the format,
// so it is written as its outline alone, and that outline holds more path
// commands than the 200,000 a reader takes from one blob before calling it
// damaged: written as one blob, the layer came back empty from the
// program's own file. The outline is now written as several Paths of at
// most so many commands each (an open path's outline in runs of its
// points, a closed one's opened and cut so), which read back whole and
// draw as the whole outline: converted by the program, the layer comes
// back with its outline, noted only as an outline, in its place.
TEST_F(FigProgram, ALayerWhoseStrokeOutlineIsOverTwoHundredThousandCommandsComesBack) {
  std::ostringstream zigzag, ring;
  for (int i = 0; i < 120'000; ++i) zigzag << (i ? " " : "") << i % 500 << "," << i / 500 * 4 + i % 2 * 2;
  for (int i = 0; i < 120'000; ++i) {
    const double a = i * 2 * std::numbers::pi / 120'000, r = 400 + i % 2 * 3;
    ring << (i ? " " : "") << 500 + r * std::cos(a) << "," << 500 + r * std::sin(a);
  }
  const std::pair<std::string, std::string> paths[] = {{"open", zigzag.str()}, {"closed", ring.str() + " Z"}};
  for (const auto& [name, d] : paths) {
    SCOPED_TRACE(name);
    std::ofstream(path(name + ".svg")) << R"(<svg xmlns="http://www.w3.org/2000/svg" width="1000" height="1000">)"
                                       << R"(<path d="M )" << d
                                       << R"(" fill="none" stroke="#000" stroke-width="1"/></svg>)";
    auto converted = run({"convert", name + ".svg", name + ".fig"});
    ASSERT_EQ(converted.status, 0) << converted.err;
    EXPECT_NE(converted.err.find(format::kFigLargeNetworkNote), std::string::npos) << converted.err;
    EXPECT_EQ(converted.err.find(format::kFigBlobsTooLargeNote), std::string::npos) << converted.err;

    // Every Path of the outline is a blob a reader takes whole.
    const std::string written = testing::read_file(path(name + ".fig"));
    const auto decoded = format::testing::decoded_message(std::vector<std::uint8_t>(written.begin(), written.end()));
    ASSERT_NE(decoded, nullptr);
    const auto entry = [](const format::FigValue& object, std::string_view key) -> const format::FigValue* {
      for (const format::FigEntry& e : *object.as_object())
        if (e.name == key) return &e.value;
      return nullptr;
    };
    const format::FigArray& blobs = *entry(decoded->message, "blobs")->as_array();
    std::uint64_t commands = 0;
    std::size_t outlines = 0;
    for (const format::FigValue& record : *entry(decoded->message, "nodeChanges")->as_array()) {
      const format::FigValue* geometry = entry(record, "strokeGeometry");
      if (!geometry) continue;
      for (const format::FigValue& p : *geometry->as_array()) {
        const auto index = std::get<std::uint64_t>(entry(p, "commandsBlob")->kind);
        ASSERT_LT(index, blobs.size());
        const auto count = format::commands_blob_count(
            std::get<format::FigBytes>(entry(blobs[index], "bytes")->kind), format::kFigBlobCommandLimit);
        ASSERT_TRUE(count.has_value()) << "a blob past what a reader takes";
        commands += *count;
        ++outlines;
      }
    }
    EXPECT_GT(outlines, 1u);
    EXPECT_GT(commands, format::kFigBlobCommandLimit);

    auto info = run({"info", "--json", name + ".fig"});
    ASSERT_EQ(info.status, 0) << info.err;
    auto parsed = base::json::parse(info.out);
    ASSERT_TRUE(parsed.has_value()) << info.out;
    EXPECT_EQ(base::json::to_string(*parsed->find("notes")), "[]");

    const auto before = layers_by_name(*this, name + ".svg");
    const auto after = layers_by_name(*this, name + ".fig");
    ASSERT_TRUE(before.contains("Vector") && after.contains("Vector"));
    const base::json::Value& is = after.at("Vector");
    EXPECT_GT(is.find("segments")->as_u64(), 200'000u);
    // The outline covers the path and half the stroke around it, and the
    // joins' points past that.
    for (std::string_view side : {"width", "height"}) {
      const double was = *before.at("Vector").find(side)->number_as_f64();
      EXPECT_NEAR(*is.find(side)->number_as_f64(), was, 5.0) << side;
    }
  }
}

// The command scripts' REST design-system file, as system.json, converted
// by the program to system.fig.
testing::ProgramRun convert_rest_design_system(FigProgram& test) {
  std::filesystem::copy_file(std::filesystem::path(SKETVANE_TEST_DATA_DIR) / ".." / "scripts" / "fixtures" /
                                 "rest_design_system.json",
                             test.path("system.json"));
  return test.run({"convert", "system.json", "system.fig"});
}

// The REST file links "Heading" to the text style its button labels set
// (Medium 16) while its own text is Bold 24, which the editor holds as no
// link at all. The import kept the link, so the .fig file named the style
// on the text, and a reader took the style's values for it: the heading
// came back Medium 16 and linked. Converted by the program, it keeps its
// own text and no link, and the labels keep theirs.
TEST_F(FigProgram, AHeadingWhoseTextDiffersFromItsLinkedStyleComesBackAsItWas) {
  auto converted = convert_rest_design_system(*this);
  ASSERT_EQ(converted.status, 0) << converted.err;
  auto before = layers_by_name(*this, "system.json", 1);
  auto after = layers_by_name(*this, "system.fig", 1);
  before.merge(layers_by_name(*this, "system.json"));
  after.merge(layers_by_name(*this, "system.fig"));
  // The style's id is the file's own, so a link shows as its name.
  const auto shown = [](const std::map<std::string, base::json::Value>& layers, const std::string& name) {
    const base::json::Value& layer = layers.at(name);
    const base::json::Value* styles = layer.find("styles");
    const base::json::Value* link = styles ? styles->find("text") : nullptr;
    return base::json::to_string(*layer.find("fontStyle")) + " " + base::json::to_string(*layer.find("fontSize")) +
           (link && link->is_string() ? " linked" : "") + (layer.find("textStyleRanges") ? " ranged" : "");
  };
  for (const std::string name : {"Heading", "Label"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(before.contains(name) && after.contains(name));
    EXPECT_EQ(shown(after, name), shown(before, name));
  }
  EXPECT_EQ(shown(before, "Heading"), "\"Bold\" 24.0");
}

// The REST file marks the text of the buy button's label as its own, while
// the label's main layer takes its text from the button's Label property,
// which the instance sets: a .fig file gives the label the property's text
// and no mark of its own, which the conversion now says, where it said
// nothing.
TEST_F(FigProgram, AnOverrideOfAPropertysTextIsNotedWhereTheFileGivesThePropertysText) {
  auto converted = convert_rest_design_system(*this);
  ASSERT_EQ(converted.status, 0) << converted.err;
  EXPECT_NE(converted.err.find(format::kFigPropertyOverrideNote), std::string::npos) << converted.err;
  const auto before = layers_by_name(*this, "system.json", 1);
  const auto after = layers_by_name(*this, "system.fig", 1);
  ASSERT_TRUE(before.contains("Label") && after.contains("Label"));
  EXPECT_EQ(base::json::to_string(*before.at("Label").find("overrides")), R"(["characters","textStyle"])");
  EXPECT_EQ(base::json::to_string(*after.at("Label").find("overrides")), R"(["textStyle"])");
  EXPECT_EQ(after.at("Label").find("characters")->as_string(), "Buy");

  // A document whose instances override nothing that a property sets gets
  // no such note.
  auto plain = run({"convert", "system.fig", "again.fig"});
  ASSERT_EQ(plain.status, 0) << plain.err;
  EXPECT_EQ(plain.err.find(format::kFigPropertyOverrideNote), std::string::npos) << plain.err;
}


// A file whose many vector layers all name one blob, a few hundred
// kilobytes in all. The layers naming a path blob read it once: it was
// read whole again for each of them, an hour for such a file of 20,000
// layers naming a blob of 16,000,000 commands. A blob of the 200,000
// commands a blob holds at most gives its path to the layers up to the
// file's budget of 16,000,000 path commands, and no further; one of a
// command more is damaged, for every layer alike. The layers
// naming a network blob of 20,000 points get their networks up to the
// file's budget of network points, segments and regions, and no further:
// every one got the whole network, 40 GB for such a file of 2,000 layers.
TEST_F(FigProgram, ManyLayersNamingOneBlobOpenWithinTheFilesGeometryBudgets) {
  using namespace format::testing;
  using format::FigValue;
  const auto file_of = [](format::FigBytes blob, std::uint32_t layers, std::string_view field) {
    FigValue doc = node_change(guid(0, 0), "DOCUMENT", "Document");
    FigValue page = node_change(guid(0, 1), "CANVAS", "Page");
    child_of(page, guid(0, 0), "a");
    format::FigArray nodes{doc, page};
    for (std::uint32_t i = 0; i < layers; ++i) {
      FigValue v = node_change(guid(1, 10 + i), "VECTOR", "Vector");
      child_of(v, guid(0, 1), "a");
      if (field == "fillGeometry")
        v.add("fillGeometry", FigValue::array({FigValue::object().add("commandsBlob", FigValue::unsigned_integer(0))}));
      else
        v.add("vectorData", FigValue::object().add("vectorNetworkBlob", FigValue::unsigned_integer(0)));
      nodes.push_back(std::move(v));
    }
    FigValue message = message_of(std::move(nodes));
    message.add("blobs", FigValue::array({FigValue::object().add("bytes", FigValue::bytes(std::move(blob)))}));
    return canvas_of(message);
  };
  format::FigBytes network;
  const auto u32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) network.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  const auto f32 = [&](float f) { u32(std::bit_cast<std::uint32_t>(f)); };
  constexpr std::uint32_t kPoints = 20'000;
  u32(kPoints), u32(kPoints - 1), u32(0);
  for (std::uint32_t i = 0; i < kPoints; ++i) u32(0), f32(static_cast<float>(i % 100)), f32(static_cast<float>(i / 100));
  for (std::uint32_t i = 0; i + 1 < kPoints; ++i) u32(0), u32(i), f32(0), f32(0), u32(i + 1), f32(0), f32(0);
  const struct {
    std::string name;
    std::vector<std::uint8_t> file;
    std::string note;
  } cases[] = {
      {"paths.fig", file_of(format::FigBytes(format::kFigBlobCommandLimit, 0), 20'000, "fillGeometry"),
       std::string(format::kFigGeometryBudget)},
      {"damaged.fig", file_of(format::FigBytes(format::kFigBlobCommandLimit + 1, 0), 20'000, "fillGeometry"),
       std::string(format::kFigDamagedGeometry)},
      {"networks.fig", file_of(std::move(network), 2'000, "vectorData"), std::string(format::kFigNetworkBudgetWarning)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.file.empty());
    EXPECT_LT(c.file.size(), 2'000'000u);
    std::ofstream(path(c.name), std::ios::binary)
        .write(reinterpret_cast<const char*>(c.file.data()), static_cast<std::streamsize>(c.file.size()));
    struct rusage usage {};
    auto info = testing::run_program(dir_, {"info", c.name}, -1, "", &usage);
    EXPECT_EQ(info.status, 0) << info.err;
    EXPECT_NE(info.err.find("note: " + c.note + "\n"), std::string::npos) << info.err;
    // ru_maxrss is in KiB.
    EXPECT_LT(usage.ru_maxrss, 4L << 20) << "largest resident size, KiB";
  }
}


// A file whose schema makes the kind of a prototype action a string, and
// whose one frame holds 200,000 actions of kinds of its own, each with a
// terminal escape in it: each kind was a note of its own, the escape
// printed as it was, and every note compared with all before it, which
// held the import for minutes. The notes now quote the kinds as errors
// quote input and tell at most 200 of them.
TEST_F(FigProgram, ActionKindsAFileNamesAreQuotedAndToldAtMostTwoHundredTimes) {
  using namespace format::testing;
  using format::FigValue;
  const auto schema = format::parse_schema_text(
      "struct GUID uint sessionID, uint localID\n"
      "message ParentIndex GUID guid=1, string position=2\n"
      "message PrototypeAction string connectionType=7\n"
      "message PrototypeInteraction PrototypeAction[] actions=3\n"
      "message NodeChange GUID guid=1, ParentIndex parentIndex=3, string type=4, string name=5, "
      "PrototypeInteraction[] prototypeInteractions=226\n"
      "message Message NodeChange[] nodeChanges=4\n");
  ASSERT_TRUE(schema.has_value()) << schema.error();
  const auto layer = [](std::uint64_t local, std::string type, std::optional<std::uint64_t> parent) {
    FigValue n = FigValue::object().add("guid", guid(0, local));
    if (parent)
      n.add("parentIndex", FigValue::object().add("guid", guid(0, *parent)).add("position", FigValue::text("a")));
    return n.add("type", FigValue::text(std::move(type))).add("name", FigValue::text("Layer"));
  };
  format::FigArray actions;
  for (int i = 0; i < 200'000; ++i)
    actions.push_back(FigValue::object().add("connectionType", FigValue::text("KIND\x1b[31m" + std::to_string(i))));
  FigValue frame = layer(2, "FRAME", 1);
  frame.add("prototypeInteractions", FigValue::array({FigValue::object().add("actions", FigValue::array(std::move(actions)))}));
  const auto file = canvas_of(message_of({layer(0, "DOCUMENT", std::nullopt), layer(1, "CANVAS", 0), frame}), *schema);
  ASSERT_FALSE(file.empty());
  std::ofstream(path("kinds.fig"), std::ios::binary)
      .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  auto info = run({"info", "kinds.fig"});
  ASSERT_EQ(info.status, 0) << info.err;
  EXPECT_EQ(info.err.find('\x1b'), std::string::npos);
  const std::string ending = " prototype actions are not imported from .fig files yet\n";
  EXPECT_NE(info.err.find("note: kind\\u001b[31m0" + ending), std::string::npos) << info.err.substr(0, 400);
  EXPECT_NE(info.err.find("note: kind\\u001b[31m199" + ending), std::string::npos);
  EXPECT_EQ(info.err.find("note: kind\\u001b[31m200" + ending), std::string::npos);
  std::size_t notes = 0;
  for (std::size_t at = info.err.find(ending); at != std::string::npos; at = info.err.find(ending, at + 1)) ++notes;
  EXPECT_EQ(notes, format::kFigNamedWarningLimit);
}


// A component whose rectangle has 20,000 paints, in 1,000 instances: a
// file of 10 KB. Each instance copied every paint, 20 million in all and
// some 16 GB, as the copy budget counted only text and geometry; it counts
// the lists that become objects of their own too, so the instances past it
// show no layers and the note says so.
TEST_F(FigProgram, ManyInstancesOfAComponentOfManyPaintsOpenWithinTheCopyBudget) {
  using namespace format::testing;
  using format::FigValue;
  format::FigArray nodes;
  nodes.push_back(fixture_node(fixture_guid(1, 0), "SYMBOL", "Card", fixture_guid(0, 1), "a"));
  FigValue rect = fixture_node(fixture_guid(4, 0), "RECTANGLE", "Swatches", fixture_guid(1, 0), "a");
  const FigValue red = FigValue::object()
                           .add("type", FigValue::enumeration("SOLID"))
                           .add("color", FigValue::object()
                                             .add("r", FigValue::number(1))
                                             .add("g", FigValue::number(0))
                                             .add("b", FigValue::number(0))
                                             .add("a", FigValue::number(1)));
  rect.add("fillPaints", FigValue::array(format::FigArray(20'000, red)));
  nodes.push_back(std::move(rect));
  for (std::uint64_t n = 0; n < 1'000; ++n)
    nodes.push_back(instance_of(fixture_guid(5, n), "Card", 0, fixture_guid(0, 1), "b" + std::to_string(100'000 + n)));
  const auto file = canvas_of(fixture_message(std::move(nodes)));
  ASSERT_FALSE(file.empty());
  EXPECT_LT(file.size(), 20'000u);
  std::ofstream(path("paints.fig"), std::ios::binary)
      .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  struct rusage usage {};
  auto info = testing::run_program(dir_, {"info", "paints.fig"}, -1, "", &usage);
  EXPECT_EQ(info.status, 0) << info.err;
  EXPECT_NE(info.err.find("note: the file's instances copy more than 256 MiB of layer data; the rest show no layers\n"),
            std::string::npos)
      << info.err;
  // ru_maxrss is in KiB.
  EXPECT_LT(usage.ru_maxrss, 3L << 20) << "largest resident size, KiB";
}

}  // namespace
}  // namespace sketvane::cli
