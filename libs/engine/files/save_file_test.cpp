/*
 * Checks the save path from the inside out: first the size and region planned for a thumbnail,
 * then the picture found in finished file bytes, then the replacement of a file on disk and the
 * wording of its errors. The first two parts work in memory, with stored_thumbnail building a tab,
 * saving it and unpacking the result. The last one uses a temporary folder whose contents can be
 * counted.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "doc/tree/tree.hpp"
#include "engine/files/files_test_support.hpp"
#include "engine/files/save_file.hpp"
#include "format/archive.hpp"
#include "format/container.hpp"
#include "format/thumbnail.hpp"

namespace sketvane::engine {
namespace {

namespace fs = std::filesystem;

TEST(ThumbnailPlan, TheLongerSideBecomes400PixelsButSmallContentAtMostDoubles) {
  struct Case {
    double width;
    double height;
    std::uint64_t pixels_wide;
    std::uint64_t pixels_high;
    double scale;
  };
  // The last two rows are the edges. At 300 × 0 the scale is 400 / 300 and the height of 0 is
  // raised to one pixel; at 0.2 × 0.2 the longer side counts as 1, the scale stops at 2, and 0.4
  // pixels round up to 1.
  const Case cases[] = {
      {100, 50, 200, 100, 2},
      {2000, 1000, 400, 200, 0.2},
      {1000, 2000, 200, 400, 0.2},
      {300, 0, 400, 1, 400.0 / 300},
      {0.2, 0.2, 1, 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    doc::Document d;
    ASSERT_TRUE(doc::insert_new_node(d, 1, doc::NodeKind::of_type(doc::NodeType::Rectangle), "r", 30, 40, c.width,
                                     c.height));
    const auto plan = thumbnail_plan(d);
    ASSERT_TRUE(plan.has_value());
    EXPECT_EQ(plan->page, 1u);
    EXPECT_EQ(plan->width, c.pixels_wide);
    EXPECT_EQ(plan->height, c.pixels_high);
    EXPECT_DOUBLE_EQ(plan->scale, c.scale);
    // The region starts where the rectangle was put, at 30, 40, and not at the page's origin.
    EXPECT_EQ(plan->region.x0, 30);
    EXPECT_EQ(plan->region.y0, 40);
  }
  // An empty first page has no thumbnail, whatever the other pages hold.
  doc::Document empty;
  // The only rectangle goes on the second page, so a plan that looked past the first page would
  // fail here.
  auto second = doc::add_page(empty, "Page 2");
  ASSERT_TRUE(second.has_value());
  ASSERT_TRUE(doc::insert_new_node(empty, *second, doc::NodeKind::of_type(doc::NodeType::Rectangle), "r", 0, 0, 10, 10));
  EXPECT_FALSE(thumbnail_plan(empty).has_value());
  EXPECT_FALSE(render_thumbnail(empty).has_value());
}

// The stored thumbnail of a document whose first page holds one layer of
// the size; none for an empty first page.
std::optional<format::ThumbnailImage> stored_thumbnail(std::optional<std::pair<double, double>> layer) {
  OpenDoc tab = open_document(doc::Document("T"));
  if (layer) {
    doc::Document& d = tab.document.make_mut();
    EXPECT_TRUE(doc::insert_new_node(d, 1, doc::NodeKind::of_type(doc::NodeType::Rectangle), "r", 5, 5,
                                     layer->first, layer->second));
  }
  auto bytes = save_document_file(tab);
  // EXPECT with an early return stands in for ASSERT, which gtest allows only in functions
  // returning void.
  EXPECT_TRUE(bytes.has_value());
  if (!bytes) return std::nullopt;
  auto archive = format::ArchiveReader::open(*bytes);
  EXPECT_TRUE(archive.has_value());
  // A missing entry is the valid answer for an empty page; an archive that does not open has
  // already failed the expectation above.
  if (!archive || !archive->contains(format::kThumbnailEntry)) return std::nullopt;
  auto png = format::read_entry(*archive, format::kThumbnailEntry, format::kThumbnailEntryLimit);
  EXPECT_TRUE(png.has_value());
  if (!png) return std::nullopt;
  const std::vector<std::uint8_t> signature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  // The size is tested first, so that the comparison cannot read past the end of a short entry.
  EXPECT_TRUE(png->size() > 8 && std::equal(signature.begin(), signature.end(), png->begin()));
  return format::decode_rgba(*png);
}

// Repeats two sizes of the plan test on the decoded picture, which shows that the planned size
// reaches the stored file: 100 × 50 is doubled, 2000 × 1000 is reduced to a fifth.
TEST(SaveDocumentFile, StoresAThumbnailOfTheFirstPage) {
  EXPECT_FALSE(stored_thumbnail(std::nullopt).has_value());
  const auto small = stored_thumbnail(std::pair{100.0, 50.0});
  ASSERT_TRUE(small.has_value());
  EXPECT_EQ(small->width, 200u);
  EXPECT_EQ(small->height, 100u);
  const auto large = stored_thumbnail(std::pair{2000.0, 1000.0});
  ASSERT_TRUE(large.has_value());
  EXPECT_EQ(large->width, 400u);
  EXPECT_EQ(large->height, 200u);
}

TEST(WriteFileAtomically, ReplacesTheTargetAndLeavesNoTemporaryFile) {
  testing::TempDir temp;
  const fs::path& dir = temp.path();
  const std::string target = (dir / "out.bin").string();
  const std::vector<std::uint8_t> first{1, 2, 3};
  // Shorter than the first content on purpose: a file of 2 bytes afterwards shows that nothing of
  // the first 3 was kept.
  const std::vector<std::uint8_t> second{4, 5};
  ASSERT_TRUE(write_file_atomically(target, first).has_value());
  ASSERT_TRUE(write_file_atomically(target, second).has_value());
  EXPECT_EQ(fs::file_size(target), 2u);
  // Counted after two writes, so a temporary file left by either would make it more than one.
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++entries;
  EXPECT_EQ(entries, 1u);

  // The folder "no" is never created, which takes save_error_text down its missing-folder branch.
  const auto missing = write_file_atomically((dir / "no" / "out.bin").string(), first);
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().to_string(),
            (dir / "no" / "out.bin").string() + ": the folder " + (dir / "no").string() + " does not exist");

  // Any other reason is the system's, after the file asked for.
  const std::pair<std::string_view, std::string> cases[] = {
      {"/x/out.bin.tmp-sketvane.0123: Permission denied", "out.bin: Permission denied"},
      {"out.bin: Is a directory", "out.bin: Is a directory"},
      {"no reason given", "out.bin: no reason given"},
  };
  // "out.bin" has no parent folder, so the folder check is skipped and only the cutting of the
  // reason is tested.
  for (const auto& [atomic, shown] : cases) EXPECT_EQ(save_error_text("out.bin", atomic), shown) << atomic;
}

}  // namespace
}  // namespace sketvane::engine
