// The document of the .fig export benchmark (10,000 generated layers on
// four pages, mostly plain) exported and read back: every layer comes back
// at its place with its kind, and every difference is one that a note of
// the export names.

#include <gtest/gtest.h>

#include "doc/tree/document_generator.hpp"
#include "format/fig/export/fig_archive.hpp"
#include "format/fig/fig_import.hpp"
#include "format/fig/fig_trip_walk_test_support.hpp"

namespace sketvane::format {
namespace {

TEST(FigGeneratedDocument, EveryLayerComesBackAtItsPlaceOrANoteNamesWhyNot) {
  doc::GeneratorOptions options;
  options.layers = 10'000;
  options.pages = 4;
  options.richness = 0.2;
  const doc::Document original = doc::generate_document(options);
  auto fig = export_fig(original, std::nullopt);
  ASSERT_TRUE(fig.has_value()) << fig.error().text();
  auto back = import_fig(fig->bytes, "Fallback");
  ASSERT_TRUE(back.has_value()) << back.error().detail();
  ASSERT_EQ(back->document.pages.size(), original.pages.size());

  testing::FigTripWalk walk{original, back->document, fig->notes};
  for (std::size_t p = 0; p < original.pages.size(); ++p) {
    walk.compare(original.pages[p], back->document.pages[p], std::to_string(p));
    if (::testing::Test::HasFatalFailure()) return;
  }
  // Most layers lie outside instances. Generated instances mostly hold
  // layers of their own, which the file can't carry; some have their main
  // component inside another instance, and are written as frames.
  EXPECT_GT(walk.layers_compared, 5000u);
  EXPECT_GT(walk.unsound_instances, 100u);
  EXPECT_GT(walk.instances_as_frames, 20u);
}

}  // namespace
}  // namespace sketvane::format
