#include "engine/canvas/selection.hpp"

#include <cmath>
#include <limits>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "doc/tree/document_test_fixture.hpp"
#include "doc/tree/geometry.hpp"
#include "engine/canvas/layer_boxes.hpp"
#include "engine/canvas/mixed_layers_test_util.hpp"
#include "engine/core/engine.hpp"
#include "geom/transform.hpp"

namespace sketvane::engine {
namespace {
using doc::NodeType;

// A page of many top-level layers on a coarse grid, so that marquee edges
// often fall exactly on layer edges: rectangles, frames holding content,
// groups holding frames, sections, some turned, hidden or locked; and two
// frames of many children, one of them turned, for marquees inside a
// frame.
struct CrowdedPage {
  doc::testing::TestDoc t;
  NodeId crowded = 0;
  NodeId turned = 0;
  std::vector<NodeId> top;

  explicit CrowdedPage(std::mt19937& random) {
    std::uniform_int_distribution<int> cell(0, 40), size(0, 6);
    crowded = t.add(NodeType::Frame, t.page, -2000, -2000, 1500, 1500);
    turned = t.add(NodeType::Frame, t.page, 1500, -1500, 1500, 1500);
    t.edit(turned).transform = geom::rotate_about(t.get(turned).transform, 750, 750, 30);
    for (NodeId frame : {crowded, turned}) {
      for (int i = 0; i < 300; ++i) {
        const NodeId r = t.add(NodeType::Rectangle, frame, cell(random) * 30.0, cell(random) * 30.0,
                               size(random) * 10.0, 20);
        testing::shake_layer(t, random, r);
      }
      top.push_back(frame);
    }
    for (int i = 0; i < 300; ++i) top.push_back(testing::add_mixed_layer(t, random, 0, 60));
  }

};

// A marquee's corners on the grid (edges meet layer edges exactly), or
// between grid lines, and now and then a point.
geom::Bounds random_box(std::mt19937& random, double lo, double hi) {
  std::uniform_int_distribution<int> at(static_cast<int>(lo / 25), static_cast<int>(hi / 25)), roll(0, 9);
  const double half = roll(random) < 5 ? 0 : 12.5;
  const double x0 = at(random) * 25.0 + half, y0 = at(random) * 25.0 + half;
  if (roll(random) == 0) return {x0, y0, x0, y0};
  const double x1 = x0 + roll(random) * 50.0 + half, y1 = y0 + roll(random) * 50.0;
  return {x0, y0, x1, y1};
}

// What a marquee selects and where a press finds its scope and its
// container must not depend on whether the page's (or the scope's) box
// index is at hand: with one that describes the document the searches
// pass over layers it rules out, and after an edit it no longer describes
// they search plainly; either way the answers are the plain ones.
TEST(MarqueeSearch, IndexedAnswersAreThePlainOnes) {
  std::mt19937 random(7211);
  std::uniform_int_distribution<int> roll(0, 9);
  for (int round = 0; round < 3; ++round) {
    CrowdedPage p(random);
    // A layer reaching without end, whose box is not finite: the index
    // keeps it out of its tree, and a marquee anywhere tries it. Each edit
    // below ends it or makes it endless again, and so the one in the
    // crowded frame, which starts with an end.
    constexpr double inf = std::numeric_limits<double>::infinity();
    const NodeId endless = p.t.add(NodeType::Rectangle, p.t.page, 400, 400, 10, 10);
    p.t.edit(endless).width = inf;
    const NodeId endless_inside = p.t.add(NodeType::Rectangle, p.crowded, 300, 300, 10, 10);
    Engine engine = Engine::from_document(p.t.doc);
    OpenDoc& tab = *engine.active_tab();
    tab.page = p.t.page;
    const std::shared_ptr<const LayerBoxIndex> page_index = LayerBoxIndex::build(tab.document, p.t.page);
    const std::shared_ptr<const LayerBoxIndex> crowded_index = LayerBoxIndex::build(tab.document, p.crowded);
    const std::shared_ptr<const LayerBoxIndex> turned_index = LayerBoxIndex::build(tab.document, p.turned);
    ASSERT_TRUE(page_index && crowded_index && turned_index);
    // The indexes of each edited snapshot patched from the last ones, as
    // the editor's cache makes them.
    std::shared_ptr<const LayerBoxIndex> page_now = page_index, crowded_now = crowded_index;
    for (int edit = 0; edit < 3; ++edit) {
      const doc::Document& d = *tab.document;
      // Besides the random ones: a marquee meeting no box, one over every
      // box, one touching the crowded frame's corner only, a line along its
      // right edge, one beside the turned frame, one with no end on either
      // side and one so far out that a hair grows it without end; and ones
      // touching a layer's bounds on one side only, from outside, for
      // layers turned with the turned frame and on the page (the index's
      // boxes are taken through their transforms multiplied another way).
      std::vector<geom::Bounds> fixed = {{5000, 5000, 5100, 5100},   {-1e6, -1e6, 1e6, 1e6},
                                         {-2100, -2100, -2000, -2000}, {-500, -600, -500, -400},
                                         {3000, 0, 3100, 100},         {-inf, -inf, inf, inf},
                                         {1e300, 1e300, inf, inf}};
      std::vector<NodeId> touched;
      for (std::size_t i = 0; i < 300; i += 7) touched.push_back(d.node(p.turned)->children[i]);
      for (std::size_t i = 2; i < p.top.size(); i += 11) touched.push_back(p.top[i]);
      for (NodeId id : touched) {
        const std::optional<geom::Bounds> b = doc::world_bounds(d, id);
        if (!b) continue;
        fixed.push_back({b->x1, b->y0, b->x1 + 40, b->y1});
        fixed.push_back({b->x0 - 40, b->y0, b->x0, b->y1});
        fixed.push_back({b->x0, b->y1, b->x1, b->y1 + 40});
        fixed.push_back({b->x0, b->y0 - 40, b->x1, b->y0});
      }
      const int fixed_count = static_cast<int>(fixed.size());
      for (int k = 0; k < 150 + fixed_count; ++k) {
        const geom::Bounds box = k < fixed_count ? fixed[k] : random_box(random, -2100, 3200);
        const std::string what = "round " + std::to_string(round) + " edit " + std::to_string(edit) + " box " +
                                 std::to_string(box.x0) + ", " + std::to_string(box.y0) + ", " +
                                 std::to_string(box.x1) + ", " + std::to_string(box.y1);
        const std::vector<NodeId> previous =
            roll(random) < 3 ? std::vector<NodeId>{p.top[k % p.top.size()]} : std::vector<NodeId>{};
        const struct {
          std::optional<NodeId> scope;
          bool deep;
          const LayerBoxIndex* index;
        } searches[] = {{std::nullopt, false, page_index.get()},
                        {std::nullopt, true, page_index.get()},
                        {p.crowded, false, crowded_index.get()},
                        {p.turned, false, turned_index.get()},
                        {std::nullopt, false, page_now.get()},
                        {std::nullopt, true, page_now.get()},
                        {p.crowded, false, crowded_now.get()},
                        // An index of another container than the one searched is not used.
                        {p.crowded, false, page_index.get()}};
        for (const auto& s : searches) {
          EXPECT_EQ(marquee_select(engine, box, s.scope, s.deep, previous, s.index).value(),
                    marquee_select(engine, box, s.scope, s.deep, previous).value())
              << what << " scope " << s.scope.value_or(0) << (s.deep ? " deep" : "");
        }
        const geom::Point at{box.x0, box.y0};
        EXPECT_EQ(marquee_scope_at(engine, at, page_index.get()).value(), marquee_scope_at(engine, at).value()) << what;
        EXPECT_EQ(container_under_top(d, p.t.page, at, page_index.get()), container_under_top(d, p.t.page, at))
            << what;
      }
      // Move, hide, lock or turn a few layers of the page and of the
      // frames: the indexes made before describe the document no more.
      doc::Document next = d;
      std::uniform_int_distribution<std::size_t> pick(0, p.top.size() - 1);
      for (int e = 0; e < 6; ++e) {
        NodeId id = p.top[pick(random)];
        if (e % 3 == 0) id = next.node(p.crowded)->children[static_cast<std::size_t>(e) * 7];
        doc::Node& n = *next.get_node_mut(id);
        switch (roll(random) % 4) {
          case 0: n.transform.e += 25; break;
          case 1: n.visible = !n.visible; break;
          case 2: n.locked = !n.locked; break;
          default: n.transform = geom::rotate_about(n.transform, 0, 0, 15);
        }
      }
      for (NodeId id : {endless, endless_inside}) {
        doc::Node& n = *next.get_node_mut(id);
        double& side = id == endless ? n.width : n.height;
        side = std::isinf(side) ? 10 : inf;
      }
      next.take_changed();
      tab.document = DocHandle(std::move(next));
      EXPECT_FALSE(page_index->describes(*tab.document));
      EXPECT_FALSE(crowded_index->describes(*tab.document));
      page_now = page_now->updated(tab.document);
      crowded_now = crowded_now->updated(tab.document);
      ASSERT_TRUE(page_now && crowded_now);
      EXPECT_TRUE(page_now->describes(*tab.document) && crowded_now->describes(*tab.document));
    }
  }
}

}  // namespace
}  // namespace sketvane::engine
