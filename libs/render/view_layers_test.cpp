#include "render/view_layers.hpp"

#include <gtest/gtest.h>
#include <tbb/task_arena.h>

#include <string>

#include "doc/tree/document_generator.hpp"
#include "doc/tree/tree.hpp"
#include "render/render.hpp"

namespace sketvane::render {
namespace {

// A generated page: layers nested deep, most of them at their parent's
// corner, with effects of every kind (blurs, glass, shadows, grain) and
// pattern paints.
doc::Document generated(std::uint64_t seed, std::size_t layers) {
  doc::GeneratorOptions options;
  options.seed = seed;
  options.layers = layers;
  options.pages = 1;
  options.richness = 0.1;
  options.text = false;
  options.images = false;
  return doc::DocumentGenerator(options).document();
}

// The first differing bytes, for the failure message.
std::string differences(const PixelBuffer& a, const PixelBuffer& b) {
  if (a.width != b.width || a.height != b.height) return "sizes differ";
  std::size_t count = 0;
  std::string where;
  for (std::size_t i = 0; i < a.pixels.size(); ++i) {
    if (a.pixels[i] == b.pixels[i]) continue;
    if (++count <= 6) {
      where += " (" + std::to_string(i / 4 % a.width) + "," + std::to_string(i / 4 / a.width) + ")c" +
               std::to_string(i % 4) + ":" + std::to_string(a.pixels[i]) + "/" + std::to_string(b.pixels[i]);
    }
  }
  return count == 0 ? std::string() : std::to_string(count) + " bytes differ:" + where;
}

TEST(ViewLayers, ThePageWithOnlyTheLayersTheViewNeedsDrawsTheSameView) {
  const geom::Bounds view{0, 0, 360, 240};
  tbb::task_arena threads(8);
  tbb::task_arena one(1);
  for (std::uint64_t seed : {7u, 11u}) {
    const doc::Document document = generated(seed, 1200);
    const doc::NodeId page = document.pages.front();
    const doc::NodeId ids[] = {page};
    const ViewLayers needed = view_layers(document, page, view);
    ASSERT_FALSE(needed.touching.empty()) << seed;
    EXPECT_LT(needed.kept.size(), document.nodes().size()) << seed << ": some layers lie outside the view";
    for (doc::NodeId id : needed.touching) EXPECT_TRUE(needed.kept.contains(id));

    const doc::Document only = with_only(document, page, needed.kept);
    EXPECT_LT(only.nodes().size(), document.nodes().size());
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
  (**document.node_mut(shadowed)).effects = {doc::Effect{shadow}};
  const ViewLayers needed = view_layers(document, page, {0, 0, 100, 100});
  EXPECT_EQ(needed.touching, (std::vector<doc::NodeId>{near, shadowed}));
  EXPECT_FALSE(needed.kept.contains(far));
  EXPECT_FALSE(needed.kept.contains(hidden));
  const doc::Document only = with_only(document, page, needed.kept);
  EXPECT_EQ(only.node(page)->children, (std::vector<doc::NodeId>{near, shadowed}));
}

}  // namespace
}  // namespace sketvane::render
