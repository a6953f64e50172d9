/*
 * Checks that pruning a page to what a view needs leaves the picture of that view unchanged, and
 * that hidden or distant layers are left out. The first test compares rendered pixmaps of large
 * generated pages; the second builds a small page by hand and compares ids.
 */
#include "render/view_layers.hpp"

#include <gtest/gtest.h>
#include <tbb/task_arena.h>

#include <string>

#include "doc/tree/tree.hpp"
#include "render/layer_test_support.hpp"
#include "render/render.hpp"

namespace sketvane::render {
namespace {

using testing::differences;
using testing::generated_page;


// For each seed, the full page and the pruned page are rendered over the same view and must not
// differ in a pixel. The size checks come first, so that equal pictures cannot come from a prune
// that removed nothing.
TEST(ViewLayers, ThePageWithOnlyTheLayersTheViewNeedsDrawsTheSameView) {
  const geom::Bounds view{0, 0, 360, 240};
  tbb::task_arena threads(8);
  tbb::task_arena one(1);
  for (std::uint64_t seed : {7u, 11u}) {
    const doc::Document document = generated_page(seed, 1200);
    const doc::NodeId page = document.pages.front();
    const doc::NodeId ids[] = {page};
    const ViewLayers needed = view_layers(document, page, view);
    ASSERT_FALSE(needed.touching.empty()) << seed;
    EXPECT_LT(needed.kept.size(), document.nodes().size()) << seed << ": some layers lie outside the view";
    for (doc::NodeId id : needed.touching) EXPECT_TRUE(needed.kept.contains(id));

    const doc::Document only = with_only(document, page, needed.kept);
    EXPECT_LT(only.nodes().size(), document.nodes().size());
    // Both renders use the same eight-thread arena, so the document is the one thing that differs
    // between them.
    const auto whole = threads.execute([&] { return render_pixmap(document, ids, view, 1, 0); });
    const auto pruned = threads.execute([&] { return render_pixmap(only, ids, view, 1, 0); });
    ASSERT_TRUE(whole && pruned);
    EXPECT_EQ(differences(*whole, *pruned), "") << "seed " << seed;

    // The effects split over threads draw what one thread draws in one piece.
    const auto plain = one.execute([&] { return render_pixmap(document, ids, view, 1, 0); });
    ASSERT_TRUE(plain);
    EXPECT_EQ(differences(*whole, *plain), "") << "seed " << seed;
  }
}

// The view spans 0 to 100 and each layer is 10 wide. The near one covers 5 to 15, the hidden one
// lies in the same place, and the shadowed one starts at 130, so only its shadow can bring it in.
TEST(ViewLayers, HiddenAndFarLayersAreNotNeeded) {
  doc::Document document("Far");
  const doc::NodeId page = document.pages.front();
  auto add = [&](doc::NodeId parent, double x) {
    return *doc::insert_new_node(document, parent, doc::NodeKind::of_type(doc::NodeType::Rectangle), "r", x, 0,
                                 10, 10);
  };
  const doc::NodeId near = add(page, 5);
  const doc::NodeId far = add(page, 5000);
  const doc::NodeId hidden = add(page, 5);
  (**document.node_mut(hidden)).visible = false;
  // A shadow that reaches 40 units brings a layer 30 units away into view.
  const doc::NodeId shadowed = add(page, 130);
  doc::DropShadow shadow;
  shadow.radius = 40;
  (**document.node_mut(shadowed)).cold_mut().effects = {doc::Effect{shadow}};
  const ViewLayers needed = view_layers(document, page, {0, 0, 100, 100});
  EXPECT_EQ(needed.touching, (std::vector<doc::NodeId>{near, shadowed}));
  EXPECT_FALSE(needed.kept.contains(far));
  EXPECT_FALSE(needed.kept.contains(hidden));
  const doc::Document only = with_only(document, page, needed.kept);
  // The page's child list shows both that the unneeded layers are gone and that the order of the
  // others is unchanged.
  EXPECT_EQ(only.node(page)->children, (std::vector<doc::NodeId>{near, shadowed}));
}

}  // namespace
}  // namespace sketvane::render
