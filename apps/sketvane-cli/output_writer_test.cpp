#include "output_writer.hpp"

#include <gtest/gtest.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "base/json/reader.hpp"
#include "base/json/writer.hpp"
#include "cli_test_documents.hpp"
#include "cli_test_program.hpp"
#include "format/container.hpp"
#include "format/envelope.hpp"

namespace sketvane::cli::files {
namespace {

TEST(OutputExtension, IsTheLowerCasedPartAfterTheLastDotOfTheLastComponent) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"a.PNG", "png"},          {"dir.d/b.Json", "json"}, {"x.tar.Sketvane", "sketvane"},
      {"noext", ""},             {"a.", ""},               {".sketvane", ""},
      {"dir/.sketvane", ""},     {"..", ""},               {"dir.json/", ""},
      {"dir.json/file", ""},     {"a..b", "b"},            {"a.\xff", ""},
      {"a.J\xc3\x89SON", "j\xc3\x89son"},
  };
  for (const auto& [path, extension] : cases) EXPECT_EQ(output_extension(path), extension) << path;
}

class OutputWriter : public testing::ScratchTest {
 protected:
  static std::string read(const std::string& path) { return testing::read_file(path); }
};

TEST_F(OutputWriter, UnknownFormatsAreUsageErrorsAndWriteNothing) {
  const doc::Document d = testing::design_document();
  for (std::string_view name : {"out", "out.", "out.txt", "out.gif"}) {
    const std::string path = dir_ + "/" + std::string(name);
    const std::string ext = output_extension(name);
    EXPECT_EQ(write_output(d, 1, path),
              std::unexpected(CliOutcome{Usage{"unknown output format `." + ext +
                                               "` (sketvane, json, svg, png, jpg, webp, pdf, fig)"}}));
    EXPECT_FALSE(std::filesystem::exists(path));
  }
}

TEST_F(OutputWriter, FigWritesAnArchiveTheZipToolsAccept) {
  const doc::Document d = testing::design_document();
  const std::string path = dir_ + "/out.fig";
  ASSERT_TRUE(write_output(d, 1, path).has_value());
  EXPECT_EQ(std::system(("unzip -tq '" + path + "' > /dev/null 2>&1").c_str()), 0);
}

TEST_F(OutputWriter, SvgAndPdfOfThePage) {
  doc::Document d = testing::design_document();
  ASSERT_TRUE(write_output(d, 1, dir_ + "/d.pdf").has_value());
  EXPECT_EQ(std::system(("qpdf --check '" + dir_ + "/d.pdf' > /dev/null 2>&1").c_str()), 0);
  // A Display P3 document is written in sRGB: the same file as the document
  // converted first; the document itself keeps its profile.
  doc::Document p3 = d;
  ASSERT_TRUE(p3.set_color_profile(doc::ColorProfile::DisplayP3, false));
  doc::Document converted = p3;
  converted.set_color_profile(doc::ColorProfile::Srgb, true);
  ASSERT_TRUE(write_output(p3, 1, dir_ + "/p3.svg").has_value());
  ASSERT_TRUE(write_output(converted, 1, dir_ + "/srgb.svg").has_value());
  EXPECT_EQ(read(dir_ + "/p3.svg"), read(dir_ + "/srgb.svg"));
  EXPECT_EQ(p3.color_profile, doc::ColorProfile::DisplayP3);
  EXPECT_EQ(std::system(("rsvg-convert -o '" + dir_ + "/p3-svg.png' '" + dir_ + "/p3.svg' > /dev/null 2>&1").c_str()), 0);
  // A page without layers has no SVG.
  EXPECT_EQ(write_output(doc::Document("Empty"), 1, dir_ + "/e.svg"),
            std::unexpected(CliOutcome{Failed{"nothing to export"}}));
}

TEST_F(OutputWriter, PicturesShowThePageAtScaleOne) {
  const doc::Document d = testing::design_document();
  // The page's content: the phone frame (375 x 812) and layers inside it.
  for (std::string_view name : {"p.PNG", "p.jpeg", "p.webp", "p.jpg"}) {
    const std::string path = dir_ + "/" + std::string(name);
    ASSERT_TRUE(write_output(d, 1, path).has_value()) << name;
    EXPECT_GT(std::filesystem::file_size(path), 0u);
  }
  const std::string png = read(dir_ + "/p.PNG");
  ASSERT_GT(png.size(), 24u);
  const auto be32 = [&](std::size_t at) {
    return (std::uint32_t(std::uint8_t(png[at])) << 24) | (std::uint32_t(std::uint8_t(png[at + 1])) << 16) |
           (std::uint32_t(std::uint8_t(png[at + 2])) << 8) | std::uint8_t(png[at + 3]);
  };
  EXPECT_EQ(be32(16), 375u);
  EXPECT_EQ(be32(20), 812u);
  EXPECT_EQ(std::system(("pngcheck -q '" + dir_ + "/p.PNG' > /dev/null").c_str()), 0);

  // A page without layers has nothing to draw; the JSON still gets written.
  doc::Document empty("Empty");
  EXPECT_EQ(write_output(empty, 1, dir_ + "/e.png"),
            std::unexpected(CliOutcome{Failed{"the page is empty: nothing to render"}}));
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/e.png"));
  EXPECT_TRUE(write_output(empty, 1, dir_ + "/e.json").has_value());
}

TEST_F(OutputWriter, JsonIsTheDocumentTextSortedAndIndented) {
  const doc::Document d = testing::design_document();
  const std::string path = dir_ + "/d.json";
  ASSERT_TRUE(write_output(d, 1, path).has_value());
  const std::string text = read(path);
  // The same members as the own file's document text, sorted and indented.
  auto written = base::json::parse(text);
  auto stored = base::json::parse(*format::document_text(d));
  ASSERT_TRUE(written && stored);
  EXPECT_EQ(*written, *stored);
  EXPECT_EQ(text, base::json::to_pretty_string(*stored));
  EXPECT_NE(text.find("\n  \"format\": \"sketvane\",\n"), std::string::npos);
  // Node "10" sorts before node "9" in byte order.
  EXPECT_LT(text.find("\n    \"10\": {"), text.find("\n    \"9\": {"));
}

// A ".json" document is written so that the JSON reader, which holds
// format::kDocumentLimit, takes it back: indented while that fits with room,
// compact when only that fits, refused with the limit named past it. (The
// rule at a small limit: a 900-byte limit stands for 512 MiB.)
TEST(JsonFileText, StaysWithinTheReadersLimit) {
  const std::string compact = *format::document_text(testing::design_document());
  auto pretty = base::json::parse(compact);
  ASSERT_TRUE(pretty);
  const std::string indented = base::json::to_pretty_string(*pretty);
  ASSERT_GT(indented.size(), compact.size());

  EXPECT_EQ(json_file_text(compact, 2 * indented.size()).value_or(""), indented);
  // The compact text is more than half the limit: it is written as it is.
  EXPECT_EQ(json_file_text(compact, 2 * compact.size() - 1).value_or(""), compact);
  // Small enough to indent, but indented it would pass the limit.
  if (indented.size() > 2 * compact.size()) {
    EXPECT_EQ(json_file_text(compact, 2 * compact.size()).value_or(""), compact);
  }
  EXPECT_EQ(json_file_text(compact, compact.size()).value_or(""), compact);

  auto refused = json_file_text(compact, compact.size() - 1);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message,
            fmt::format("the document's JSON text would be {} bytes, larger than {} bytes, the most JSON document "
                        "text may have",
                        compact.size(), compact.size() - 1));
}

TEST_F(OutputWriter, OwnFileReadsBackAsTheSameDocument) {
  doc::Document d = testing::design_document();
  d.set_color_profile(doc::ColorProfile::DisplayP3, false);
  const std::string path = dir_ + "/d.sketvane";
  ASSERT_TRUE(write_output(d, 1, path).has_value());
  const std::string bytes = read(path);
  auto opened =
      format::read_document_file(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  ASSERT_TRUE(opened.has_value());
  EXPECT_EQ(format::document_text(opened->document), format::document_text(d));
  EXPECT_EQ(opened->document.color_profile, doc::ColorProfile::DisplayP3);
}

TEST_F(OutputWriter, WriteFileMakesParentsAndReplacesOnlyWhenComplete) {
  const std::string path = dir_ + "/a/b/c.json";
  ASSERT_TRUE(write_file(path, "one").has_value());
  EXPECT_EQ(read(path), "one");
  ASSERT_TRUE(write_file(path, "two").has_value());
  EXPECT_EQ(read(path), "two");

  // A folder that cannot be made.
  std::ofstream(dir_ + "/file") << "x";
  EXPECT_EQ(write_file(dir_ + "/file/sub/x.json", "y"),
            std::unexpected(Failed{dir_ + "/file/sub/x.json: can't make its folder " + dir_ + "/file/sub: Not a directory"}));

  // A folder in the way of the file.
  std::filesystem::create_directory(dir_ + "/taken.json");
  EXPECT_EQ(write_file(dir_ + "/taken.json", "z"), std::unexpected(Failed{dir_ + "/taken.json: Is a directory"}));

  // A folder that cannot be written keeps the earlier file whole (root
  // writes into read-only folders, so only others can see this).
  if (::geteuid() == 0) return;
  std::filesystem::permissions(dir_ + "/a/b", std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  auto failed = write_file(path, "three");
  std::filesystem::permissions(dir_ + "/a/b", std::filesystem::perms::owner_all);
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error(), (Failed{path + ": Permission denied"}));
  EXPECT_EQ(read(path), "two");
}

}  // namespace
}  // namespace sketvane::cli::files
