// A .fig file as the console program writes and reads it: the design
// system of the script test fig_design_system, saved and exported as .fig,
// gives the same pictures from both files within the reference pictures'
// tolerance: the whole page, and its instance with its own text, hidden
// badge and label fill. Hostile .fig files, made here as an attacker
// would, fail or open within the import's limits.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <zlib.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/json/reader.hpp"
#include "base/json/writer.hpp"
#include "base/test_paths.hpp"
#include "cli_test_program.hpp"
#include "format/fig/fig_import_test_support.hpp"
#include "format/archive.hpp"
#include "render/golden_support.hpp"

namespace sketvane::cli {
namespace {

class FigProgram : public testing::ScratchTest {};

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

}  // namespace
}  // namespace sketvane::cli
