#include "engine/cmd/pointer_tools.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <random>
#include <string>
#include <variant>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "base/json/reader.hpp"
#include "doc/tree/document_test_fixture.hpp"
#include "doc/tree/geometry.hpp"
#include "doc/tree/hit_testing.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/pointer_state.hpp"
#include "engine/core/undo.hpp"
#include "engine/canvas/layer_boxes.hpp"
#include "engine/canvas/rotation_origin.hpp"
#include "engine/canvas/snapping.hpp"
#include "engine/canvas/tool_overlay.hpp"
#include "engine/cmd/pointer_test_fixture.hpp"

namespace sketvane::engine {
namespace {

using doc::NodeType;
using testing::Canvas;

TEST(PointerTools, ClicksSelectAndLeaveNoUndoStep) {
  Canvas c;
  const NodeId a = c.t.add(NodeType::Rectangle, c.t.page, 100, 100, 50, 50);
  const NodeId b = c.t.add(NodeType::Rectangle, c.t.page, 300, 100, 50, 50);
  c.open();
  struct Step {
    const char* request;
    std::vector<NodeId> selection;
  };
  const Step steps[] = {
      {R"({"x":120,"y":120})", {a}},
      {R"({"x":320,"y":120,"shift":true})", {a, b}},
      {R"({"x":120,"y":120,"shift":true})", {b}},
      {R"({"x":20,"y":20})", {}},
      // A drag shorter than 3 screen points is a click.
      {R"({"x":120,"y":120,"kind":"drag","to":[122,121]})", {a}},
  };
  for (const Step& s : steps) {
    EXPECT_EQ(c.send(s.request), "") << s.request;
    EXPECT_EQ(c.tab().selection, s.selection) << s.request;
    EXPECT_FALSE(pointer_drag_active(c.engine)) << s.request;
  }
  EXPECT_EQ(c.undo_count(), 0u);
  EXPECT_EQ(c.origin(a).x, 100);
}

TEST(PointerTools, DraggingALayerMovesItAsOneUndoStep) {
  Canvas c;
  const NodeId a = c.t.add(NodeType::Rectangle, c.t.page, 100, 100, 50, 50);
  c.open();
  c.tab().view.snap_pixel = false;
  ASSERT_EQ(c.send(R"({"x":120,"y":120,"kind":"down"})"), "");
  EXPECT_EQ(c.engine.overlay.cursor, Cursor{Cursor::Default{}});
  ASSERT_EQ(c.send(R"({"x":150.5,"y":140,"kind":"move"})"), "");
  EXPECT_EQ(c.origin(a).x, 130.5);
  EXPECT_EQ(c.origin(a).y, 120);
  // The same move again, and a move back to where it is: no change, no
  // repaint.
  const std::uint64_t counter = c.tab().change_counter;
  ASSERT_EQ(c.send(R"({"x":150.5,"y":140,"kind":"move"})"), "");
  EXPECT_EQ(c.tab().change_counter, counter);
  ASSERT_EQ(c.send(R"({"x":150.5,"y":140,"kind":"up"})"), "");
  EXPECT_EQ(c.undo_count(), 1u);
  EXPECT_EQ(c.last_undo_title(), "Move");
  EXPECT_EQ(c.tab().selection, std::vector<NodeId>{a});
  ASSERT_TRUE(undo(c.engine).value_or(false));
  EXPECT_EQ(c.origin(a).x, 100);
}

// A command that runs as the press opens a drag (a popup the press closes
// writes what was typed in it) keeps its change and its own step, whether
// the release comes without a move, which puts back the drag's start, or
// after one, which redraws from it.
TEST(PointerTools, AnEditAtThePressOutlivesTheDrag) {
  for (const bool moved : {false, true}) {
    SCOPED_TRACE(moved ? "moved" : "clicked");
    Canvas c;
    const NodeId a = c.t.add(NodeType::Rectangle, c.t.page, 100, 100, 50, 50);
    c.open();
    c.tab().view.snap_pixel = false;
    ASSERT_EQ(c.run("style.create", R"({"type":"paint","name":"Brand","value":"#FF0000"})"), "");
    const std::size_t steps = c.undo_count();
    ASSERT_EQ(c.send(R"({"x":120,"y":120,"kind":"down"})"), "");
    ASSERT_EQ(c.run("style.update", R"({"style":"Brand","description":"Main red"})"), "");
    if (moved) {
      ASSERT_EQ(c.send(R"({"x":140,"y":120,"kind":"move"})"), "");
    }
    ASSERT_EQ(c.send(moved ? R"({"x":140,"y":120,"kind":"up"})" : R"({"x":120,"y":120,"kind":"up"})"), "");
    ASSERT_EQ(c.doc().styles.size(), 1u);
    EXPECT_EQ(c.doc().styles[0].description, "Main red");
    EXPECT_EQ(c.origin(a).x, moved ? 120 : 100);
    ASSERT_EQ(c.undo_count(), steps + (moved ? 2 : 1));
    // Undo takes the move back first, then the edit.
    if (moved) {
      ASSERT_TRUE(undo(c.engine).value_or(false));
      EXPECT_EQ(c.origin(a).x, 100);
      EXPECT_EQ(c.doc().styles[0].description, "Main red");
    }
    ASSERT_TRUE(undo(c.engine).value_or(false));
    EXPECT_EQ(c.doc().styles[0].description, "");
  }
}

TEST(PointerTools, MovesLockToAnAxisAndSnap) {
  struct Case {
    const char* what;
    const char* drag;
    bool snap_pixel;
    geom::Point origin;
  };
  // The neighbour's left edge is at x = 300; the moved box is 50 wide.
  const Case cases[] = {
      {"free", R"({"x":120,"y":120,"kind":"drag","to":[160,133]})", false, {140, 113}},
      {"shift keeps the longer axis", R"({"x":120,"y":120,"kind":"drag","to":[160,133],"shift":true})", false,
       {140, 100}},
      {"shift on a tie moves vertically", R"({"x":120,"y":120,"kind":"drag","to":[140,140],"shift":true})", false,
       {100, 120}},
      {"snaps its right edge to the neighbour", R"({"x":120,"y":120,"kind":"drag","to":[268,163]})", false,
       {250, 143}},
      {"cmd turns snapping off", R"({"x":120,"y":120,"kind":"drag","to":[268,163],"cmd":true})", false, {248, 143}},
      {"pixel snapping rounds the origin", R"({"x":120,"y":120,"kind":"drag","to":[160.4,133.6],"cmd":true})",
       true, {140, 114}},
  };
  for (const Case& k : cases) {
    Canvas c;
    const NodeId a = c.t.add(NodeType::Rectangle, c.t.page, 100, 100, 50, 50);
    c.t.add(NodeType::Rectangle, c.t.page, 300, 400, 50, 50);
    c.open();
    c.tab().view.snap_pixel = k.snap_pixel;
    ASSERT_EQ(c.send(k.drag), "") << k.what;
    EXPECT_NEAR(c.origin(a).x, k.origin.x, 1e-9) << k.what;
    EXPECT_NEAR(c.origin(a).y, k.origin.y, 1e-9) << k.what;
    EXPECT_TRUE(c.engine.overlay.guides.empty()) << k.what << ": the release clears the guides";
  }
}

TEST(PointerTools, AltDragDuplicatesWithTheSameIdsEveryStep) {
  Canvas c;
  const NodeId frame = c.t.add(NodeType::Frame, c.t.page, 0, 0, 400, 400);
  const NodeId a = c.t.add(NodeType::Rectangle, frame, 100, 100, 50, 50);
  c.t.add(NodeType::Rectangle, frame, 300, 300, 20, 20);
  c.open();
  c.tab().view.snap_pixel = false;
  ASSERT_EQ(c.send(R"({"x":120,"y":120,"kind":"click","cmd":true})"), "");
  ASSERT_EQ(c.tab().selection, std::vector<NodeId>{a});
  ASSERT_EQ(c.send(R"({"x":120,"y":120,"kind":"down","alt":true})"), "");
  EXPECT_EQ(c.engine.overlay.cursor, Cursor{Cursor::Copy{}});
  ASSERT_EQ(c.send(R"({"x":140,"y":125,"kind":"move","alt":true,"cmd":true})"), "");
  ASSERT_EQ(c.tab().selection.size(), 1u);
  const NodeId copy = c.tab().selection.front();
  EXPECT_NE(copy, a);
  ASSERT_EQ(c.send(R"({"x":160,"y":130,"kind":"move","alt":true,"cmd":true})"), "");
  EXPECT_EQ(c.tab().selection, std::vector<NodeId>{copy});
  ASSERT_EQ(c.send(R"({"x":160,"y":130,"kind":"up","alt":true})"), "");
  EXPECT_EQ(c.last_undo_title(), "Duplicate");
  EXPECT_EQ(c.origin(a).x, 100) << "the original stays";
  EXPECT_EQ(c.origin(copy).x, 140);
  // The copy sits right after the original in the same frame.
  const std::vector<NodeId>& children = c.node(frame).children;
  ASSERT_EQ(children.size(), 3u);
  EXPECT_EQ(children[0], a);
  EXPECT_EQ(children[1], copy);
}

// An Alt-drag's copy is dropped by the same rule as a moved layer, except
// that the layer it was copied from never takes it in: released over its
// original, a frame's copy stays beside it on the page.
TEST(PointerTools, AltDragCopiesGoWhereTheyAreDroppedButNeverIntoTheirOriginal) {
  struct Case {
    const char* what;
    const char* drag;
    bool into_other;  // else the copy stays on the page
  };
  // The original frame spans 0..300, the other frame 600..900; both on the
  // page. The press is inside the original, away from its inner frame.
  const Case cases[] = {
      {"released over the original", R"({"x":20,"y":20,"kind":"drag","to":[120,120],"alt":true,"cmd":true})", false},
      {"released over the original's inner frame",
       R"({"x":20,"y":20,"kind":"drag","to":[220,220],"alt":true,"cmd":true})", false},
      {"released on empty canvas", R"({"x":20,"y":20,"kind":"drag","to":[420,20],"alt":true,"cmd":true})", false},
      {"released over another frame", R"({"x":20,"y":20,"kind":"drag","to":[700,100],"alt":true,"cmd":true})", true},
  };
  for (const Case& k : cases) {
    Canvas c;
    const NodeId original = c.t.add(NodeType::Frame, c.t.page, 0, 0, 300, 300);
    c.t.add(NodeType::Frame, original, 150, 150, 100, 100);
    const NodeId other = c.t.add(NodeType::Frame, c.t.page, 600, 0, 300, 300);
    c.open();
    c.tab().view.snap_pixel = false;
    c.tab().selection = {original};
    ASSERT_EQ(c.send(k.drag), "") << k.what;
    ASSERT_EQ(c.tab().selection.size(), 1u) << k.what;
    const NodeId copy = c.tab().selection.front();
    ASSERT_NE(copy, original) << k.what;
    EXPECT_EQ(c.node(copy).parent, k.into_other ? other : c.t.page) << k.what;
    EXPECT_EQ(c.node(original).parent, c.t.page) << k.what;
    EXPECT_EQ(c.node(original).children.size(), 1u) << k.what << ": the original holds only its own frame";
  }
}

TEST(PointerTools, DroppingIntoAFrameAndOutOfIt) {
  Canvas c;
  const NodeId frame = c.t.add(NodeType::Frame, c.t.page, 400, 0, 300, 300);
  const NodeId a = c.t.add(NodeType::Rectangle, c.t.page, 100, 100, 50, 50);
  c.open();
  c.tab().view.snap_pixel = false;
  ASSERT_EQ(c.send(R"({"x":120,"y":120,"kind":"drag","to":[520,120],"cmd":true})"), "");
  EXPECT_EQ(c.node(a).parent, frame);
  EXPECT_NEAR(c.origin(a).x, 500, 1e-9) << "the drop keeps the page position";
  EXPECT_EQ(c.undo_count(), 1u);
  ASSERT_EQ(c.send(R"({"x":520,"y":120,"kind":"drag","to":[120,520],"cmd":true})"), "");
  EXPECT_EQ(c.node(a).parent, c.t.page);
  EXPECT_NEAR(c.origin(a).y, 500, 1e-9);
}

// On a page of many layers a drag takes its neighbours and drop containers
// from the page's box index; it must snap, space and drop exactly as on a
// page holding only the layers near it.
TEST(PointerTools, DragsOnACrowdedPageSnapSpaceAndDropAsOnASmallOne) {
  struct Seen {
    geom::Point origin;
    std::vector<GuideLine> guides;
    std::optional<NodeId> parent;
  };
  // With `ahead`, the editor's hook made the page's index before the press.
  auto drag = [](bool crowded, const char* to, bool ahead = false) {
    Canvas c;
    c.t.add(NodeType::Frame, c.t.page, 400, 0, 300, 300);
    const NodeId a = c.t.add(NodeType::Rectangle, c.t.page, 100, 100, 50, 50);
    c.t.add(NodeType::Rectangle, c.t.page, 0, 100, 40, 50);
    c.t.add(NodeType::Rectangle, c.t.page, 300, 100, 40, 50);
    // Far from the others on both axes: they neither snap nor space.
    for (int i = 0; crowded && i < 300; ++i)
      c.t.add(NodeType::Rectangle, c.t.page, 5000 + i % 20 * 30.0, 5000 + i / 20 * 30.0, 20, 20);
    c.open();
    c.tab().view.snap_pixel = false;
    if (ahead) {
      prepare_box_indexes(c.engine);
      pointer_state(c.engine).box_indexes.cache->wait_prepared();
      EXPECT_TRUE(pointer_state(c.engine).box_indexes.cache->find(c.tab().document, c.t.page));
    }
    EXPECT_EQ(c.send(R"({"x":120,"y":120,"kind":"down"})"), "");
    EXPECT_EQ(c.send(to), "");
    const auto* m = std::get_if<MoveDrag>(&pointer_state(c.engine).drag);
    EXPECT_TRUE(m && (m->drop_index != nullptr) == crowded && (m->snap->box_index != nullptr) == crowded);
    Seen seen{c.origin(a), c.engine.overlay.guides, std::nullopt};
    EXPECT_EQ(c.send(R"({"x":0,"y":0,"kind":"up"})"), "");
    seen.parent = c.node(a).parent;
    return seen;
  };
  struct Case {
    const char* what;
    const char* to;
  };
  const Case cases[] = {
      {"centred between two neighbours", R"({"x":163,"y":121,"kind":"move"})"},
      {"onto a neighbour's edge", R"({"x":268,"y":163,"kind":"move"})"},
      {"into the frame", R"({"x":520,"y":120,"kind":"move"})"},
      {"nowhere near", R"({"x":2000,"y":-900,"kind":"move"})"},
  };
  for (const Case& k : cases) {
    const Seen small = drag(false, k.to), crowded = drag(true, k.to), ahead = drag(true, k.to, true);
    EXPECT_EQ(crowded.origin, small.origin) << k.what;
    EXPECT_EQ(crowded.guides, small.guides) << k.what;
    EXPECT_EQ(crowded.parent, small.parent) << k.what;
    EXPECT_EQ(ahead.origin, small.origin) << k.what;
    EXPECT_EQ(ahead.guides, small.guides) << k.what;
    EXPECT_EQ(ahead.parent, small.parent) << k.what;
  }
  const Seen centred = drag(true, cases[0].to);
  EXPECT_EQ(centred.origin, (geom::Point{145, 100}));
  EXPECT_TRUE(std::any_of(centred.guides.begin(), centred.guides.end(),
                          [](const GuideLine& g) { return g.label == std::optional<std::string>("105"); }));
  EXPECT_NE(drag(true, cases[2].to).parent, NodeId{1}) << "the frame takes it";
}

// The editor makes the box indexes ahead after every frame while drags
// run on the interface thread: presses that come while the worker is
// still making the index of the snapshot the last drag left, hovers
// through the index made ahead, and edits between them. Each drag must
// move the layers as on an engine whose indexes are made only at the
// presses, and each hover pick what the plain pick over the page picks.
TEST(PointerTools, DragsWhileTheIndexesAreMadeAheadMatchDragsWithout) {
  auto fill = [](Canvas& c) {
    c.t.add(NodeType::Frame, c.t.page, 900, 0, 300, 300);
    for (int i = 0; i < 300; ++i) c.t.add(NodeType::Rectangle, c.t.page, i % 20 * 40.0, i / 20 * 40.0, 30, 30);
    c.open();
    c.tab().view.snap_pixel = false;
  };
  Canvas ahead, plain;
  fill(ahead);
  fill(plain);
  std::mt19937 random(7);
  std::uniform_int_distribution<int> cell(0, 299), step(-25, 25), where(-20, 1200);
  for (int round = 0; round < 40; ++round) {
    prepare_box_indexes(ahead.engine);
    if (round % 4 == 3) {
      // A hover between the drags, through the index made ahead when it
      // is done.
      for (int k = 0; k < 8; ++k) {
        const geom::Point point{where(random) / 1.0, where(random) / 2.0};
        EXPECT_EQ(layer_at_point(ahead.engine, point, 2), doc::hit_pick(ahead.doc(), ahead.t.page, point, 2))
            << "round " << round << " at " << point.x << ", " << point.y;
      }
    }
    const int at = cell(random);
    const double x = at % 20 * 40.0 + 10, y = at / 20 * 40.0 + 10;
    const std::string down = fmt::format(R"({{"x":{},"y":{},"kind":"down","shift":{}}})", x, y, round % 5 == 4);
    const std::string move =
        fmt::format(R"({{"x":{},"y":{},"kind":"move"}})", x + step(random), y + step(random) + 3);
    const std::string up = fmt::format(R"({{"x":{},"y":{},"kind":"up"}})", x + 7, y + 7);
    for (const std::string& event : {down, move, up}) {
      ASSERT_EQ(ahead.send(event), "") << event;
      ASSERT_EQ(plain.send(event), "") << event;
      prepare_box_indexes(ahead.engine);
    }
    EXPECT_EQ(ahead.tab().selection, plain.tab().selection) << "round " << round;
    if (round % 7 == 6 && !ahead.tab().selection.empty()) {
      // An edit from a command, then a press at once.
      const std::string args = fmt::format(R"({{"ids":[{}],"props":{{"x":{}}}}})", ahead.tab().selection.front(),
                                           300 + step(random) * 8);
      ASSERT_EQ(ahead.run("node.set", args), "");
      ASSERT_EQ(plain.run("node.set", args), "");
    }
  }
  for (const NodeId id : ahead.doc().node(ahead.t.page)->children.to_vector()) {
    ASSERT_TRUE(plain.doc().node(id));
    EXPECT_EQ(ahead.doc().node(id)->transform, plain.doc().node(id)->transform) << id;
    EXPECT_EQ(ahead.doc().node(id)->parent, plain.doc().node(id)->parent) << id;
  }
  EXPECT_EQ(ahead.undo_count(), plain.undo_count());
  EXPECT_GT(ahead.undo_count(), 30u) << "the drags moved layers";
}

// Two open documents whose pages share an id (another document, every new
// document's first page; the same file opened twice; a duplicate sharing
// its first snapshot) each pick their own layers: hovers and presses in
// either tab, with indexes made ahead for both in turn and edits in both,
// find what the plain pick over that tab's page finds.
TEST(PointerTools, TabsWhosePagesShareAnIdPickTheirOwnLayers) {
  enum class Second { Other, SameFileAgain, Duplicate };
  auto fill = [](doc::testing::TestDoc& t, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> cell(0, 29);
    for (int i = 0; i < 300; ++i) t.add(NodeType::Rectangle, t.page, cell(random) * 30.0, cell(random) * 30.0, 25, 25);
  };
  for (const Second second : {Second::Other, Second::SameFileAgain, Second::Duplicate}) {
    Canvas c;
    fill(c.t, 1);
    c.open();
    c.tab().view.snap_pixel = false;
    if (second == Second::Duplicate) {
      add_tab(c.engine, open_document(c.doc()));
    } else {
      doc::testing::TestDoc t;
      fill(t, second == Second::Other ? 2 : 1);
      add_tab(c.engine, open_document(t.doc));
    }
    ASSERT_EQ(c.engine.tabs.size(), 2u);
    ASSERT_EQ(c.engine.tabs[0].page, c.engine.tabs[1].page);
    std::mt19937 random(static_cast<unsigned>(second) + 30);
    std::uniform_int_distribution<int> where(-10, 900), step(-90, 90);
    for (int round = 0; round < 24; ++round) {
      c.engine.active = static_cast<std::size_t>(round % 2);
      c.tab().view.zoom = 1;
      const std::string what = fmt::format("second {} round {}", static_cast<int>(second), round);
      prepare_box_indexes(c.engine);
      if (round % 3 != 2) pointer_state(c.engine).box_indexes.cache->wait_prepared();
      for (int k = 0; k < 20; ++k) {
        const geom::Point point{where(random) * 1.0, where(random) * 1.0};
        EXPECT_EQ(layer_at_point(c.engine, point, 2), doc::hit_pick(c.doc(), c.t.page, point, 2))
            << what << " at " << point.x << ", " << point.y;
      }
      // A click, then an edit of what it selected, so the two tabs differ
      // more with each round.
      const geom::Point press{where(random) * 1.0, where(random) * 1.0};
      const std::optional<NodeId> want = doc::hit_pick(c.doc(), c.t.page, press, 2);
      ASSERT_EQ(c.send(fmt::format(R"({{"x":{},"y":{}}})", press.x, press.y)), "") << what;
      EXPECT_EQ(c.tab().selection, want ? std::vector<NodeId>{*want} : std::vector<NodeId>{}) << what;
      if (want) {
        const std::string args = fmt::format(R"({{"ids":[{}],"props":{{"x":{}}}}})", *want, 450 + step(random));
        ASSERT_EQ(c.run("node.set", args), "") << what;
      }
    }
  }
}

// A document closed while its indexes (its page's and the selected
// layer's frame's) are kept or still being made is let go of by the
// editor's next frames, whether a small document's tab is left or none is.
TEST(PointerTools, AClosedDocumentsBoxIndexesDoNotKeepItAlive) {
  for (const bool other_tab : {false, true}) {
    for (const bool wait : {false, true}) {
      Canvas c;
      const NodeId frame = c.t.add(NodeType::Frame, c.t.page, 0, 100, 9000, 100);
      NodeId inner = 0;
      for (int i = 0; i < 300; ++i) {
        c.t.add(NodeType::Rectangle, c.t.page, i * 30.0, 0, 20, 20);
        inner = c.t.add(NodeType::Rectangle, frame, i * 30.0, 0, 20, 20);
      }
      c.open();
      c.tab().selection = {inner};
      if (other_tab) {
        add_tab(c.engine, open_document(doc::Document("Small")));
        c.engine.active = 0;
      }
      const std::weak_ptr<const doc::Document> closed = c.tab().document.shared();
      prepare_box_indexes(c.engine);
      LayerBoxCache& cache = *pointer_state(c.engine).box_indexes.cache;
      if (wait) {
        cache.wait_prepared();
        ASSERT_EQ(cache.kept().size(), 2u);
      }
      ASSERT_EQ(c.run("file.close", R"({"index":0,"force":true})"), "");
      prepare_box_indexes(c.engine);
      cache.wait_prepared();
      prepare_box_indexes(c.engine);
      EXPECT_TRUE(closed.expired()) << "other tab " << other_tab << ", waited " << wait;
      EXPECT_TRUE(cache.kept().empty()) << "other tab " << other_tab << ", waited " << wait;
    }
  }
}

TEST(PointerTools, AutoLayoutChildrenReorderLive) {
  Canvas c;
  const NodeId row = c.t.add(NodeType::Frame, c.t.page, 0, 0, 400, 100);
  std::vector<NodeId> kids;
  for (int i = 0; i < 3; ++i) kids.push_back(c.t.add(NodeType::Rectangle, row, 10 + 110.0 * i, 10, 100, 80));
  c.t.edit(row).layout = doc::AutoLayout{};
  c.open();
  ASSERT_EQ(c.send(R"({"x":50,"y":50,"kind":"click","cmd":true})"), "");
  ASSERT_EQ(c.tab().selection, std::vector<NodeId>{kids[0]});
  ASSERT_EQ(c.send(R"({"x":50,"y":50,"kind":"down"})"), "");
  ASSERT_EQ(c.send(R"({"x":390,"y":50,"kind":"move"})"), "");
  EXPECT_EQ(c.node(row).children, (std::vector<NodeId>{kids[1], kids[2], kids[0]}));
  EXPECT_TRUE(c.engine.overlay.insert_line.has_value());
  ASSERT_EQ(c.send(R"({"x":390,"y":50,"kind":"up"})"), "");
  EXPECT_EQ(c.node(kids[0]).parent, row);
  EXPECT_EQ(c.last_undo_title(), "Move");
  EXPECT_FALSE(c.engine.overlay.insert_line.has_value());
}

// A layer inside an instance is dragged as `node.set` would move it, so the
// instance rules refuse it the same way: the drag shows it refused and the
// release puts the document back instead of keeping a step. Dragged out of
// the instance, the structure rule refuses it too; the instance itself
// moves.
TEST(PointerTools, DragsInsideAnInstanceAreRefusedAndCancelled) {
  Canvas c;
  const NodeId card = c.t.add(NodeType::Frame, c.t.page, 0, 0, 100, 100);
  c.t.add(NodeType::Rectangle, card, 10, 10, 30, 30);
  c.open();
  ASSERT_EQ(c.run("component.create", "{\"ids\":[" + std::to_string(card) + "]}"), "");
  const std::string made =
      c.result("instance.create", "{\"component\":" + std::to_string(card) + ",\"x\":300,\"y\":0}");
  const auto id = base::json::parse(made);
  ASSERT_TRUE(id.has_value() && id->find("id")) << made;
  const NodeId instance = id->find("id")->as_u64();
  ASSERT_EQ(c.node(instance).children.size(), 1u);
  const NodeId inner = c.node(instance).children[0];
  EXPECT_EQ(c.run("node.set", "{\"id\":" + std::to_string(inner) + ",\"props\":{\"x\":50}}"),
            "command `node.set` is not available right now: A layer's position comes from the main component in an "
            "instance: edit the main component, or detach the instance");
  const std::size_t steps = c.undo_count();
  const geom::Point at = c.origin(inner);

  struct Drag {
    std::string_view what;
    double to_x, to_y;
  };
  const Drag drags[] = {{"within the instance", 330, 20}, {"out of the instance", 600, 300}};
  for (const Drag& drag : drags) {
    SCOPED_TRACE(drag.what);
    ASSERT_EQ(c.send(R"({"x":320,"y":20,"kind":"click","cmd":true})"), "");
    ASSERT_EQ(c.tab().selection, std::vector<NodeId>{inner});
    ASSERT_EQ(c.send(R"({"x":320,"y":20,"kind":"down"})"), "");
    ASSERT_EQ(c.send(fmt::format(R"({{"x":{},"y":{},"kind":"move"}})", drag.to_x, drag.to_y)), "");
    EXPECT_TRUE(std::holds_alternative<Cursor::NotAllowed>(c.engine.overlay.cursor.value));
    ASSERT_EQ(c.send(fmt::format(R"({{"x":{},"y":{},"kind":"up"}})", drag.to_x, drag.to_y)), "");
    EXPECT_EQ(c.undo_count(), steps);
    EXPECT_EQ(c.node(inner).parent, instance);
    EXPECT_EQ(c.origin(inner).x, at.x);
    EXPECT_EQ(c.origin(inner).y, at.y);
  }

  // The instance itself may be moved.
  ASSERT_EQ(c.run("select.set", "{\"ids\":[" + std::to_string(instance) + "]}"), "");
  ASSERT_EQ(c.send(R"({"x":360,"y":60,"kind":"down"})"), "");
  ASSERT_EQ(c.send(R"({"x":423,"y":127,"kind":"move"})"), "");
  ASSERT_EQ(c.send(R"({"x":423,"y":127,"kind":"up"})"), "");
  EXPECT_EQ(c.undo_count(), steps + 1);
  EXPECT_GT(c.origin(instance).x, 340);
  EXPECT_GT(c.origin(instance).y, 40);
}

// A child dragged out of its auto-layout frame stays in the flow until the
// pointer is 8 units past the frame's edge.
TEST(PointerTools, AnAutoLayoutFrameHoldsItsChildrenNearItsEdge) {
  Canvas c;
  const NodeId row = c.t.add(NodeType::Frame, c.t.page, 0, 0, 400, 100);
  std::vector<NodeId> kids;
  for (int i = 0; i < 3; ++i) kids.push_back(c.t.add(NodeType::Rectangle, row, 10 + 110.0 * i, 10, 100, 80));
  c.t.edit(row).layout = doc::AutoLayout{};
  c.open();
  ASSERT_EQ(c.send(R"({"x":50,"y":50,"kind":"click","cmd":true})"), "");
  ASSERT_EQ(c.send(R"({"x":50,"y":50,"kind":"down"})"), "");
  ASSERT_EQ(c.send(R"({"x":405,"y":50,"kind":"move"})"), "");
  EXPECT_EQ(c.node(kids[0]).parent, row) << "5 past the edge";
  EXPECT_EQ(c.node(row).children, (std::vector<NodeId>{kids[1], kids[2], kids[0]}));
  ASSERT_EQ(c.send(R"({"x":50,"y":-7,"kind":"move"})"), "");
  EXPECT_EQ(c.node(kids[0]).parent, row) << "7 above the top";
  ASSERT_EQ(c.send(R"({"x":409,"y":50,"kind":"move"})"), "");
  EXPECT_EQ(c.node(kids[0]).parent, c.t.page) << "9 past the edge";
  ASSERT_EQ(c.send(R"({"x":409,"y":50,"kind":"up"})"), "");
  EXPECT_EQ(c.node(kids[0]).parent, c.t.page);
}

// The insertion line of a drag into an auto-layout flow sits just before
// the moved layer at its new place, halfway into the gap, kept within 3 ..
// 24 units of it: upright for a row, level for a column.
TEST(PointerTools, TheInsertionLineSitsHalfwayIntoTheGapBeforeTheMovedLayer) {
  struct Case {
    const char* what;
    doc::LayoutMode mode;
    double gap;
    double offset;
  };
  const Case cases[] = {
      {"a row with the usual gap", doc::LayoutMode::Horizontal, 10, 5},
      {"a row without a gap", doc::LayoutMode::Horizontal, 0, 3},
      {"a column with a wide gap", doc::LayoutMode::Vertical, 100, 24},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const bool vertical = k.mode == doc::LayoutMode::Vertical;
    Canvas c;
    const NodeId flow = c.t.add(NodeType::Frame, c.t.page, 0, 0, vertical ? 100 : 1000, vertical ? 1000 : 100);
    std::vector<NodeId> kids;
    // Where the layout puts them: after the padding of 10, a gap apart.
    for (int i = 0; i < 3; ++i) {
      const double main = 10 + i * (50 + k.gap);
      kids.push_back(c.t.add(NodeType::Rectangle, flow, vertical ? 10 : main, vertical ? main : 10, 50, 50));
    }
    doc::AutoLayout layout;
    layout.mode = k.mode;
    layout.gap = k.gap;
    c.t.edit(flow).layout = layout;
    c.open();
    const std::optional<geom::Bounds> first = doc::world_bounds(c.doc(), kids[0]);
    const std::optional<geom::Bounds> last = doc::world_bounds(c.doc(), kids[2]);
    ASSERT_TRUE(first && last);
    const geom::Point from{(first->x0 + first->x1) / 2, (first->y0 + first->y1) / 2};
    const geom::Point to{last->x1 - 5, last->y1 - 5};
    ASSERT_EQ(c.send(fmt::format(R"({{"x":{},"y":{},"kind":"click","cmd":true}})", from.x, from.y)), "");
    ASSERT_EQ(c.send(fmt::format(R"({{"x":{},"y":{},"kind":"down"}})", from.x, from.y)), "");
    ASSERT_EQ(c.send(fmt::format(R"({{"x":{},"y":{},"kind":"move"}})", to.x, to.y)), "");
    ASSERT_EQ(c.node(flow).children.back(), kids[0]) << "moved to the end of the flow";
    const std::optional<geom::Bounds> moved = doc::world_bounds(c.doc(), kids[0]);
    ASSERT_TRUE(moved);
    const Quad want = vertical ? Quad{moved->x0, moved->y0 - k.offset, moved->x1, moved->y0 - k.offset}
                               : Quad{moved->x0 - k.offset, moved->y0, moved->x0 - k.offset, moved->y1};
    EXPECT_EQ(c.engine.overlay.insert_line, want);
    ASSERT_EQ(c.send(fmt::format(R"({{"x":{},"y":{},"kind":"up"}})", to.x, to.y)), "");
  }
}

// A layer dragged onto a grid frame goes in and takes the cell under the
// pointer, which the overlay shows; a grid shows no insertion line.
TEST(PointerTools, AGridFrameTakesTheCellUnderThePointer) {
  Canvas c;
  const NodeId grid = c.t.add(NodeType::Frame, c.t.page, 500, 0, 400, 400);
  doc::AutoLayout layout;
  layout.mode = doc::LayoutMode::Grid;
  c.t.edit(grid).layout = layout;
  const NodeId a = c.t.add(NodeType::Rectangle, c.t.page, 100, 100, 50, 50);
  c.open();
  ASSERT_EQ(c.send(R"({"x":120,"y":120,"kind":"down"})"), "");
  ASSERT_EQ(c.send(R"({"x":850,"y":350,"kind":"move"})"), "");
  EXPECT_EQ(c.node(a).parent, grid);
  EXPECT_EQ(c.node(a).child_layout->grid_column, 1u);
  EXPECT_EQ(c.node(a).child_layout->grid_row, 1u);
  ASSERT_TRUE(c.engine.overlay.drop_cell.has_value());
  const Quad cell = *c.engine.overlay.drop_cell;
  EXPECT_TRUE(cell[0] < 850 && 850 < cell[2] && cell[1] < 350 && 350 < cell[3]);
  EXPECT_FALSE(c.engine.overlay.insert_line.has_value());
  EXPECT_EQ(c.engine.overlay.drop_target, grid);
  ASSERT_EQ(c.send(R"({"x":560,"y":50,"kind":"move"})"), "");
  EXPECT_EQ(c.node(a).child_layout->grid_column, 0u);
  EXPECT_EQ(c.node(a).child_layout->grid_row, 0u);
  ASSERT_EQ(c.send(R"({"x":560,"y":50,"kind":"up"})"), "");
  EXPECT_EQ(c.node(a).parent, grid);
  EXPECT_FALSE(c.engine.overlay.drop_cell.has_value());
  EXPECT_EQ(c.undo_count(), 1u);
  ASSERT_TRUE(undo(c.engine).value_or(false));
  EXPECT_EQ(c.node(a).parent, c.t.page);
  EXPECT_FALSE(c.node(a).child_layout->grid_column.has_value());
}

// With Alt held while moving, the guides are the distances to the
// neighbours on each side (and to the container's edges where none is).
TEST(PointerTools, AltShowsTheSpacingToTheNeighbours) {
  Canvas c;
  const NodeId frame = c.t.add(NodeType::Frame, c.t.page, 0, 0, 500, 300);
  const NodeId a = c.t.add(NodeType::Rectangle, frame, 100, 100, 50, 50);
  c.t.add(NodeType::Rectangle, frame, 300, 80, 40, 100);
  c.open();
  c.tab().view.snap_pixel = false;
  ASSERT_EQ(c.send(R"({"x":120,"y":120,"kind":"click","cmd":true})"), "");
  ASSERT_EQ(c.tab().selection, std::vector<NodeId>{a});
  ASSERT_EQ(c.send(R"({"x":120,"y":120,"kind":"down"})"), "");
  ASSERT_EQ(c.send(R"({"x":130,"y":120,"kind":"move","alt":true,"cmd":true})"), "");
  ASSERT_EQ(c.origin(a).x, 110) << "Alt after the press moves, it doesn't copy";
  std::vector<std::string> shown;
  for (const MeasureLine& l : c.engine.overlay.guides)
    shown.push_back(fmt::format("{},{} {},{} {}", l.x0, l.y0, l.x1, l.y1, l.label.value_or("-")));
  EXPECT_EQ(shown, (std::vector<std::string>{"0,125 110,125 110", "300,125 160,125 140", "135,0 135,100 100",
                                             "135,300 135,150 150"}));
  ASSERT_EQ(c.send(R"({"x":130,"y":120,"kind":"move","cmd":true})"), "");
  EXPECT_TRUE(c.engine.overlay.guides.empty()) << "without Alt (and snapping off) no guides";
  ASSERT_EQ(c.send(R"({"x":130,"y":120,"kind":"up"})"), "");
}

TEST(PointerTools, TheRotationOriginDragsAndSnapsToTheBox) {
  Canvas c;
  const NodeId a = c.t.add(NodeType::Rectangle, c.t.page, 100, 100, 100, 50);
  c.open();
  ASSERT_EQ(c.send(R"({"x":120,"y":120})"), "");
  ASSERT_EQ(c.run("transform.rotationOrigin", R"({"on":true})"), "");
  auto origin = [&] { return rotation_origin_point(c.tab()).value_or(geom::Point{-1, -1}); };
  ASSERT_EQ(origin(), (geom::Point{150, 125}));
  // Hovering within 8 screen points of the marker shows the Move cursor.
  ASSERT_EQ(c.send(R"({"x":156,"y":125,"kind":"hover"})"), "");
  EXPECT_EQ(c.engine.overlay.cursor, Cursor{Cursor::Move{}});
  ASSERT_EQ(c.send(R"({"x":157,"y":125,"kind":"down"})"), "");
  EXPECT_TRUE(pointer_drag_active(c.engine));
  ASSERT_EQ(c.send(R"({"x":170,"y":140,"kind":"move"})"), "");
  EXPECT_EQ(origin(), (geom::Point{170, 140})) << "free";
  ASSERT_EQ(c.send(R"({"x":197,"y":103,"kind":"move"})"), "");
  EXPECT_EQ(origin(), (geom::Point{200, 100})) << "snapped to the top right corner";
  ASSERT_EQ(c.send(R"({"x":146,"y":150,"kind":"move"})"), "");
  EXPECT_EQ(origin(), (geom::Point{150, 150})) << "snapped to the bottom edge's middle";
  ASSERT_EQ(c.send(R"({"x":146,"y":150,"kind":"up"})"), "");
  EXPECT_FALSE(pointer_drag_active(c.engine));
  EXPECT_EQ(c.undo_count(), 0u) << "the origin is no document edit";
  EXPECT_EQ(c.node(a).transform.e, 100);
  // Onto the box's centre: the custom origin goes.
  ASSERT_EQ(c.send(R"({"x":150,"y":150,"kind":"drag","to":[151,126]})"), "");
  EXPECT_FALSE(rotation_origin(c.tab()).has_value());
  // A double click on the marker puts it back too.
  ASSERT_EQ(c.send(R"({"x":150,"y":125,"kind":"drag","to":[180,140]})"), "");
  ASSERT_TRUE(rotation_origin(c.tab()).has_value());
  ASSERT_EQ(c.send(R"({"x":180,"y":140,"kind":"double"})"), "");
  EXPECT_FALSE(rotation_origin(c.tab()).has_value());
  EXPECT_EQ(c.tab().selection, std::vector<NodeId>{a});
}

TEST(PointerTools, ResizingByTheHandles) {
  struct Case {
    const char* what;
    const char* drag;
    double x, y, w, h;
  };
  // A 100 × 50 rectangle at (100, 100); its bottom-right corner is (200, 150).
  const Case cases[] = {
      {"corner", R"({"x":200,"y":150,"kind":"drag","to":[260,170]})", 100, 100, 160, 70},
      {"corner with shift keeps proportions", R"({"x":200,"y":150,"kind":"drag","to":[300,160],"shift":true})",
       100, 100, 200, 100},
      {"corner with alt grows about the centre", R"({"x":200,"y":150,"kind":"drag","to":[210,160],"alt":true})",
       90, 90, 120, 70},
      {"right edge past the left edge mirrors", R"({"x":200,"y":125,"kind":"drag","to":[40,125]})", 40, 100, 60,
       50},
      {"never below 0.01", R"({"x":200,"y":125,"kind":"drag","to":[100,125]})", 100, 100, 0.01, 50},
  };
  for (const Case& k : cases) {
    Canvas c;
    const NodeId a = c.t.add(NodeType::Rectangle, c.t.page, 100, 100, 100, 50);
    c.open();
    c.tab().view.snap_objects = false;
    c.tab().selection = {a};
    ASSERT_EQ(c.send(k.drag), "") << k.what;
    const std::optional<geom::Bounds> b = doc::world_bounds(c.doc(), a);
    ASSERT_TRUE(b) << k.what;
    EXPECT_NEAR(b->x0, k.x, 1e-9) << k.what;
    EXPECT_NEAR(b->y0, k.y, 1e-9) << k.what;
    EXPECT_NEAR(c.node(a).width, k.w, 1e-9) << k.what;
    EXPECT_NEAR(c.node(a).height, k.h, 1e-9) << k.what;
    EXPECT_EQ(c.last_undo_title(), "Resize") << k.what;
    EXPECT_EQ(c.undo_count(), 1u) << k.what;
  }
}

// A resize builds its snap targets on its first move and keeps them; on a
// page of many layers they come from the page's box index. Each move must
// snap as on a page holding only the layers near it.
TEST(PointerTools, ResizingSnapsEveryMoveAsOnASmallPage) {
  auto resize = [](bool crowded) {
    Canvas c;
    const NodeId a = c.t.add(NodeType::Rectangle, c.t.page, 100, 100, 100, 50);
    c.t.add(NodeType::Rectangle, c.t.page, 300, 400, 50, 50);  // its left edge at x = 300
    for (int i = 0; crowded && i < 300; ++i)
      c.t.add(NodeType::Rectangle, c.t.page, 5000 + i % 20 * 30.0, 5000 + i / 20 * 30.0, 20, 20);
    c.open();
    c.tab().view.snap_pixel = false;
    c.tab().selection = {a};
    std::vector<std::pair<double, double>> sizes;
    EXPECT_EQ(c.send(R"({"x":200,"y":150,"kind":"down"})"), "");
    for (const char* move : {R"({"x":230,"y":160,"kind":"move"})", R"({"x":298,"y":170,"kind":"move"})",
                             R"({"x":250,"y":170,"kind":"move"})"}) {
      EXPECT_EQ(c.send(move), "");
      sizes.emplace_back(c.node(a).width, c.node(a).height);
    }
    EXPECT_EQ(c.send(R"({"x":250,"y":170,"kind":"up"})"), "");
    return sizes;
  };
  const auto small = resize(false), crowded = resize(true);
  EXPECT_EQ(crowded, small);
  ASSERT_EQ(crowded.size(), 3u);
  EXPECT_EQ(crowded[1], (std::pair<double, double>{200, 70})) << "the corner snapped to x = 300";
  EXPECT_EQ(crowded[2], (std::pair<double, double>{150, 70}));
}

TEST(PointerTools, ResizingSeveralLayersScalesTheirPlaces) {
  Canvas c;
  const NodeId a = c.t.add(NodeType::Rectangle, c.t.page, 0, 0, 50, 50);
  const NodeId b = c.t.add(NodeType::Rectangle, c.t.page, 150, 50, 50, 50);
  c.open();
  c.tab().view.snap_objects = false;
  c.tab().selection = {a, b};
  // The box is (0, 0)–(200, 100); its right edge doubles it in width.
  ASSERT_EQ(c.send(R"({"x":200,"y":50,"kind":"drag","to":[400,50]})"), "");
  EXPECT_NEAR(c.node(a).width, 100, 1e-9);
  EXPECT_NEAR(c.node(b).width, 100, 1e-9);
  EXPECT_NEAR(c.origin(b).x, 300, 1e-9);
  EXPECT_NEAR(c.node(b).height, 50, 1e-9);
}

TEST(PointerTools, TheScaleToolScalesAboutItsAnchor) {
  struct Case {
    const char* what;
    const char* anchor;
    const char* drag;
    double x, y, w, h;
  };
  // A 100 × 50 rectangle at (0, 0); its right edge handle is (100, 25).
  const Case cases[] = {
      {"about the top-left anchor", "tl", R"({"x":100,"y":25,"kind":"drag","to":[200,25]})", 0, 0, 200, 100},
      {"an anchor on the dragged edge pivots on the opposite edge", "r",
       R"({"x":100,"y":25,"kind":"drag","to":[150,25]})", 0, -12.5, 150, 75},
      {"past a middle anchor the factor turns negative", "c", R"({"x":100,"y":25,"kind":"drag","to":[25,25]})", 25,
       12.5, 50, 25},
      {"a factor of 5000 is held at 1000", "l", R"({"x":100,"y":25,"kind":"drag","to":[500000,25]})", 0, -24975,
       100000, 50000},
  };
  for (const Case& k : cases) {
    Canvas c;
    const NodeId a = c.t.add(NodeType::Rectangle, c.t.page, 0, 0, 100, 50);
    c.open();
    c.tab().view.snap_objects = false;
    c.tab().selection = {a};
    ASSERT_EQ(c.run("tool.set", R"({"tool":"scale"})"), "") << k.what;
    ASSERT_EQ(c.run("tool.scaleAnchor", std::string(R"({"anchor":")") + k.anchor + "\"}"), "") << k.what;
    ASSERT_EQ(c.send(k.drag), "") << k.what;
    const std::optional<geom::Bounds> b = doc::world_bounds(c.doc(), a);
    ASSERT_TRUE(b) << k.what;
    EXPECT_NEAR(b->x0, k.x, 1e-6) << k.what;
    EXPECT_NEAR(b->y0, k.y, 1e-6) << k.what;
    EXPECT_NEAR(c.node(a).width, k.w, 1e-6) << k.what;
    EXPECT_NEAR(c.node(a).height, k.h, 1e-6) << k.what;
    EXPECT_EQ(c.last_undo_title(), "Scale") << k.what;
  }
}

TEST(PointerTools, RotatingWithShiftTakesStepsOf15Degrees) {
  Canvas c;
  const NodeId a = c.t.add(NodeType::Rectangle, c.t.page, 0, 0, 100, 100);
  c.open();
  c.tab().selection = {a};
  // Just outside the bottom-right corner is the rotation zone; the centre
  // is (50, 50), so the press lies at 45 degrees.
  ASSERT_EQ(c.send(R"({"x":108,"y":108,"kind":"down"})"), "");
  ASSERT_EQ(c.send(R"({"x":50,"y":150,"kind":"move","shift":true})"), "");  // 90°: turned by 45
  const geom::Transform w = doc::world_transform(c.doc(), a);
  EXPECT_NEAR(std::atan2(w.b, w.a) * 180 / std::numbers::pi, 45, 1e-9);
  ASSERT_EQ(c.send(R"({"x":50,"y":150,"kind":"up"})"), "");
  EXPECT_EQ(c.last_undo_title(), "Rotate");
}

TEST(PointerTools, MarqueeSelectsWhatItTouches) {
  Canvas c;
  const NodeId a = c.t.add(NodeType::Rectangle, c.t.page, 100, 100, 50, 50);
  const NodeId b = c.t.add(NodeType::Rectangle, c.t.page, 200, 100, 50, 50);
  c.t.add(NodeType::Rectangle, c.t.page, 500, 500, 50, 50);
  c.open();
  ASSERT_EQ(c.send(R"({"x":50,"y":50,"kind":"down"})"), "");
  ASSERT_EQ(c.send(R"({"x":220,"y":120,"kind":"move"})"), "");
  EXPECT_EQ(c.tab().selection, (std::vector<NodeId>{a, b}));
  ASSERT_TRUE(c.engine.overlay.marquee.has_value());
  EXPECT_EQ(*c.engine.overlay.marquee, (Quad{50, 50, 220, 120}));
  ASSERT_EQ(c.send(R"({"x":220,"y":120,"kind":"up"})"), "");
  EXPECT_FALSE(c.engine.overlay.marquee.has_value());
  EXPECT_EQ(c.undo_count(), 0u);
}

TEST(PointerTools, ShapeToolsDrawAndClick) {
  struct Case {
    const char* tool;
    const char* request;
    NodeType type;
    std::string name;
    double x, y, w, h;
  };
  const Case cases[] = {
      {"rectangle", R"({"x":100,"y":100,"kind":"drag","to":[40,160]})", NodeType::Rectangle, "Rectangle", 40, 100,
       60, 60},
      {"rectangle", R"({"x":0,"y":0,"kind":"drag","to":[30,-50],"shift":true})", NodeType::Rectangle, "Rectangle",
       0, -50, 50, 50},
      {"ellipse", R"({"x":100,"y":100,"kind":"drag","to":[130,120],"alt":true})", NodeType::Ellipse, "Ellipse", 70,
       80, 60, 40},
      {"ellipse", R"({"x":100,"y":100,"kind":"drag","to":[101,101]})", NodeType::Ellipse, "Ellipse", 100, 100, 100,
       100},
      {"rectangle", R"({"x":10,"y":20})", NodeType::Rectangle, "Rectangle", 10, 20, 100, 100},
      {"line", R"({"x":10,"y":20})", NodeType::Line, "Line", 10, 20, 100, 0},
      {"section", R"({"x":10,"y":20})", NodeType::Section, "Section 1", 10, 20, 400, 300},
      {"frame", R"({"x":10,"y":20,"kind":"drag","to":[60,70]})", NodeType::Frame, "Frame 8", 10, 20, 50, 50},
  };
  for (const Case& k : cases) {
    Canvas c;
    c.t.add(NodeType::Frame, c.t.page, 2000, 0, 10, 10, "Frame 1");
    c.t.add(NodeType::Frame, c.t.page, 3000, 0, 10, 10, "Frame 7");
    c.t.add(NodeType::Frame, c.t.page, 4000, 0, 10, 10, "Frame x");
    c.open();
    c.tab().view.snap_objects = false;
    c.tab().view.snap_pixel = false;
    ASSERT_EQ(c.run("tool.set", std::string(R"({"tool":")") + k.tool + "\"}"), "") << k.tool;
    ASSERT_EQ(c.send(k.request), "") << k.tool << " " << k.request;
    ASSERT_EQ(c.tab().selection.size(), 1u) << k.request;
    const NodeId made = c.tab().selection.front();
    const doc::Node& n = c.node(made);
    EXPECT_EQ(n.type(), k.type) << k.request;
    EXPECT_EQ(n.name, k.name) << k.request;
    EXPECT_NEAR(c.origin(made).x, k.x, 1e-9) << k.request;
    EXPECT_NEAR(c.origin(made).y, k.y, 1e-9) << k.request;
    EXPECT_NEAR(n.width, k.w, 1e-9) << k.request;
    EXPECT_NEAR(n.height, k.h, 1e-9) << k.request;
    EXPECT_EQ(c.undo_count(), 1u) << k.request;
    EXPECT_EQ(c.engine.tool, Tool::Move) << k.request;
  }
}

// The presses of the drawing tools and the marquee on a page crowded
// enough for its box index (three hundred squares far off, out of every
// search's reach) do what they do on the same page without the squares,
// where every search is plain: the container a press draws into (a
// section only into a section), the snapping of the first drawing step, a
// click's default size, the frame that takes the layers it is drawn
// around, the pen's points and their snapping, and what a marquee selects,
// plain and deep.
TEST(PointerTools, PressesOnACrowdedPageDoWhatTheyDoOnASmallOne) {
  struct Case {
    const char* what;
    const char* tool;
    std::vector<const char*> requests;
  };
  const Case cases[] = {
      {"a rectangle drawn in a frame, snapped to a neighbour and the frame's middle", "rectangle",
       {R"({"x":350,"y":150,"kind":"drag","to":[647,247]})"}},
      {"a click of the ellipse tool in the frame", "ellipse", {R"({"x":320,"y":120})"}},
      {"a section over a frame goes onto the page", "section", {R"({"x":350,"y":150,"kind":"drag","to":[500,300]})"}},
      {"a section in a section", "section", {R"({"x":1010,"y":110,"kind":"drag","to":[1100,200]})"}},
      {"a frame drawn around two layers", "frame", {R"({"x":80,"y":430,"kind":"drag","to":[300,520]})"}},
      {"the pen's points in the frame, the second snapped", "pen", {R"({"x":330,"y":130})", R"({"x":447,"y":248})"}},
      {"a marquee over two layers", "move", {R"({"x":80,"y":430,"kind":"drag","to":[300,520]})"}},
      {"a marquee inside the frame", "move", {R"({"x":305,"y":105,"kind":"drag","to":[370,370]})"}},
      {"a deep marquee", "move", {R"({"x":290,"y":90,"kind":"drag","to":[420,520],"cmd":true})"}},
  };
  // The layers made by the gestures are named "new": their ids differ on
  // the two pages.
  const auto outcome = [](Canvas& c, NodeId first_new) {
    const auto name = [&](std::optional<NodeId> id) {
      return !id ? std::string("none") : *id >= first_new ? std::string("new") : std::to_string(*id);
    };
    std::string out;
    for (NodeId id : c.tab().selection) {
      const doc::Node& n = c.node(id);
      out += fmt::format("{} {} in {} at {},{} {}x{};", name(id), n.name, name(n.parent), c.origin(id).x,
                         c.origin(id).y, n.width, n.height);
    }
    const doc::Node& page = c.node(c.t.page);
    for (std::size_t i = 0; i < page.children.size(); ++i) {
      const doc::Node& top = c.node(page.children[i]);
      if (top.children.empty()) continue;
      out += " " + name(top.id) + " holds";
      for (NodeId child : top.children) out += " " + name(child);
    }
    return out;
  };
  for (const Case& k : cases) {
    std::string seen[2];
    for (const bool crowded : {false, true}) {
      Canvas c;
      const NodeId board = c.t.add(NodeType::Frame, c.t.page, 300, 100, 300, 300, "Board");
      c.t.add(NodeType::Rectangle, board, 20, 20, 40, 40);
      c.t.add(NodeType::Rectangle, c.t.page, 650, 450, 60, 40);
      c.t.add(NodeType::Rectangle, c.t.page, 100, 450, 40, 40);
      c.t.add(NodeType::Rectangle, c.t.page, 200, 450, 40, 40);
      NodeId last = c.t.add(NodeType::Section, c.t.page, 1000, 100, 300, 300);
      for (int i = 0; crowded && i < 300; ++i)
        last = c.t.add(NodeType::Rectangle, c.t.page, -20000 + 30 * (i % 20), -20000 + 30 * (i / 20), 20, 20);
      c.open();
      c.tab().view.snap_pixel = false;
      ASSERT_EQ(c.run("tool.set", fmt::format(R"({{"tool":"{}"}})", k.tool)), "") << k.what;
      for (const char* request : k.requests) ASSERT_EQ(c.send(request), "") << k.what << ": " << request;
      if (crowded) {
        const std::vector<std::pair<NodeId, const doc::Document*>> kept =
            pointer_state(c.engine).box_indexes.cache->kept();
        EXPECT_TRUE(std::any_of(kept.begin(), kept.end(), [&](const auto& e) { return e.first == c.t.page; }))
            << k.what << ": the press went by the page's index";
      }
      seen[crowded] = outcome(c, last + 1);
    }
    EXPECT_EQ(seen[1], seen[0]) << k.what;
    EXPECT_NE(seen[0], "") << k.what << ": the gesture did something";
  }
}

TEST(PointerTools, AFrameDrawnAroundLayersTakesThemIn) {
  Canvas c;
  const NodeId a = c.t.add(NodeType::Rectangle, c.t.page, 100, 100, 50, 50);
  const NodeId outside = c.t.add(NodeType::Rectangle, c.t.page, 500, 100, 50, 50);
  c.open();
  c.engine.prefs.keep_tool = true;
  ASSERT_EQ(c.run("tool.set", R"({"tool":"frame"})"), "");
  ASSERT_EQ(c.send(R"({"x":50,"y":50,"kind":"drag","to":[300,300],"cmd":true})"), "");
  const NodeId frame = c.tab().selection.front();
  EXPECT_EQ(c.node(a).parent, frame);
  EXPECT_EQ(c.node(outside).parent, c.t.page);
  EXPECT_EQ(c.engine.tool, Tool::Frame) << "keep_tool keeps the tool";
  EXPECT_EQ(c.undo_count(), 1u);
}

TEST(PointerTools, ToolPlaceCentresTheDefaultShape) {
  Canvas c;
  c.open();
  EXPECT_EQ(c.run("tool.place", R"({"tool":"move"})"),
            "command `tool.place` is not available right now: choose a shape or frame tool first");
  ASSERT_EQ(c.run("tool.place", R"({"tool":"section","x":500,"y":400})"), "");
  const NodeId section = c.tab().selection.front();
  EXPECT_EQ(c.node(section).type(), NodeType::Section);
  EXPECT_EQ(c.origin(section).x, 300);
  EXPECT_EQ(c.origin(section).y, 250);
  EXPECT_EQ(c.node(section).width, 400);
  EXPECT_EQ(c.undo_count(), 1u);
  EXPECT_EQ(c.last_undo_title(), "Section");
  ASSERT_EQ(c.run("tool.set", R"({"tool":"star"})"), "");
  ASSERT_EQ(c.send(R"({"x":1000,"y":1000,"kind":"down"})"), "");
  EXPECT_EQ(c.run("tool.place", "{}"), "command `tool.place` is not available right now: finish the drag first");
}

TEST(PointerTools, HandPansAndPointerEventsNeedADocument) {
  Canvas c;
  c.open();
  ASSERT_EQ(c.run("tool.set", R"({"tool":"hand"})"), "");
  ASSERT_EQ(c.send(R"({"x":100,"y":100,"kind":"drag","to":[130,90]})"), "");
  EXPECT_EQ(c.tab().view.center_x, -30);
  EXPECT_EQ(c.tab().view.center_y, 10);
  EXPECT_EQ(c.engine.overlay.cursor, Cursor{Cursor::Grab{}});
  Engine none;
  EXPECT_EQ(handle_pointer(none, PointerEvent{.kind = PointerKind::Down}).error().to_string(), "no open document");
}

TEST(PointerTools, DoubleClicksEditTextAndPressesPlaceTheCaret) {
  Canvas c;
  const NodeId text = c.t.add(NodeType::Text, c.t.page, 100, 100, 300, 40);
  c.t.edit(text).as<doc::NodeKind::Text>()->characters = "Hello world";
  c.open();
  ASSERT_EQ(c.send(R"({"x":105,"y":110,"kind":"double"})"), "");
  ASSERT_TRUE(c.tab().edit.text_edit.has_value());
  EXPECT_EQ(c.tab().edit.text_edit->node, text);
  EXPECT_EQ(c.tab().edit.text_edit->anchor, 0u) << "a first double click selects everything";
  EXPECT_EQ(c.tab().edit.text_edit->caret, 11u);
  ASSERT_EQ(c.send(R"({"x":105,"y":110,"kind":"double"})"), "");
  EXPECT_EQ(std::min(c.tab().edit.text_edit->anchor, c.tab().edit.text_edit->caret), 0u) << "then the word";
  EXPECT_EQ(std::max(c.tab().edit.text_edit->anchor, c.tab().edit.text_edit->caret), 5u);
  // A press in the edited text puts the caret there; a drag extends it.
  ASSERT_EQ(c.send(R"({"x":100,"y":110,"kind":"down"})"), "");
  EXPECT_EQ(c.tab().edit.text_edit->caret, 0u);
  EXPECT_EQ(c.tab().edit.text_edit->anchor, 0u);
  ASSERT_EQ(c.send(R"({"x":399,"y":110,"kind":"move"})"), "");
  ASSERT_EQ(c.send(R"({"x":399,"y":110,"kind":"up"})"), "");
  EXPECT_EQ(c.tab().edit.text_edit->anchor, 0u);
  EXPECT_EQ(c.tab().edit.text_edit->caret, 11u);
  // A press well outside ends the edit.
  ASSERT_EQ(c.send(R"({"x":900,"y":900})"), "");
  EXPECT_FALSE(c.tab().edit.text_edit.has_value());
}

TEST(PointerTools, RepeatsAreDroppedOnlyWhenEveryFieldMatches) {
  Canvas c;
  const NodeId a = c.t.add(NodeType::Rectangle, c.t.page, 100, 100, 50, 50);
  c.open();
  ASSERT_EQ(c.send(R"({"x":120,"y":120,"kind":"down"})"), "");
  PointerEvent move{.x = 150, .y = 150, .sx = 150, .sy = 150, .kind = PointerKind::Move};
  ASSERT_TRUE(handle_pointer(c.engine, move));
  ASSERT_TRUE(pointer_state(c.engine).last_pointer.has_value());
  move.pressure = 0.5f;
  ASSERT_TRUE(handle_pointer(c.engine, move));
  EXPECT_EQ(pointer_state(c.engine).last_pointer->pressure, 0.5f) << "a newly present pressure is no repeat";
  move.x = NAN;
  ASSERT_TRUE(handle_pointer(c.engine, move));
  ASSERT_TRUE(handle_pointer(c.engine, move));
  EXPECT_TRUE(std::isnan(pointer_state(c.engine).last_pointer->x)) << "a NaN never repeats";
  (void)a;
}

// A half ellipse, 200 × 200 at the origin, from 0° through 180° (the lower
// half on screen): its sweep handle lies 10 screen points inside the outline
// at (10, 100), its start handle at (190, 100) and its ratio handle at the
// centre.
struct HalfEllipse : Canvas {
  NodeId id = 0;
  HalfEllipse() {
    id = t.add(NodeType::Ellipse, t.page, 0, 0, 200, 200);
    t.edit(id).as<doc::NodeKind::Ellipse>()->sweep = std::numbers::pi;
    open();
    tab().selection = {id};
  }
  const doc::NodeKind::Ellipse& arc() { return *node(id).as<doc::NodeKind::Ellipse>(); }
  // The page point at `degrees` on the outline.
  static std::string on_outline(double degrees, const char* more = "") {
    const double a = degrees * std::numbers::pi / 180;
    return fmt::format(R"({{"x":{},"y":{},"kind":"move"{}}})", 100 + 100 * std::cos(a), 100 + 100 * std::sin(a),
                       more);
  }
};

TEST(PointerTools, DraggingAnArcHandleIsOneArcStep) {
  HalfEllipse c;
  ASSERT_TRUE(overlay_arc_handles(c.engine).has_value());
  ASSERT_EQ(c.send(R"({"x":10,"y":106,"kind":"down"})"), "");
  ASSERT_TRUE(std::holds_alternative<ArcHandleDrag>(pointer_state(c.engine).drag)) << "6 screen points away";
  EXPECT_EQ(std::get<ArcHandleDrag>(pointer_state(c.engine).drag).handle, ArcHandle::Sweep);
  ASSERT_TRUE(c.engine.overlay.arc.has_value());
  EXPECT_EQ(c.engine.overlay.arc->label, "Sweep 50%");
  EXPECT_NEAR(c.engine.overlay.arc->at.x, 10, 1e-9);
  EXPECT_NEAR(c.engine.overlay.arc->at.y, 100, 1e-9);

  ASSERT_EQ(c.send(c.on_outline(90)), "");
  EXPECT_NEAR(c.arc().sweep, std::numbers::pi / 2, 1e-12);
  EXPECT_EQ(c.engine.overlay.arc->label, "Sweep 25%");
  EXPECT_EQ(c.engine.overlay.arc_hover, ArcHandle::Sweep);
  EXPECT_TRUE(overlay_arc_handles(c.engine).has_value()) << "the handles stay while one of them is dragged";
  // Shift snaps to 15°: 50° and 48° both give 45°, and the second step,
  // changing nothing, costs no redraw.
  ASSERT_EQ(c.send(c.on_outline(50, R"(,"shift":true)")), "");
  EXPECT_NEAR(c.arc().sweep, std::numbers::pi / 4, 1e-12);
  const std::uint64_t counter = c.tab().change_counter;
  ASSERT_EQ(c.send(c.on_outline(48, R"(,"shift":true)")), "");
  EXPECT_EQ(c.tab().change_counter, counter);
  ASSERT_EQ(c.send(R"({"x":0,"y":0,"kind":"up"})"), "");
  EXPECT_FALSE(pointer_drag_active(c.engine));
  EXPECT_FALSE(c.engine.overlay.arc.has_value());
  EXPECT_EQ(c.undo_count(), 1u);
  EXPECT_EQ(c.last_undo_title(), "Arc");
  EXPECT_NEAR(c.arc().sweep, std::numbers::pi / 4, 1e-12);
  ASSERT_TRUE(undo(c.engine).value_or(false));
  EXPECT_EQ(c.arc().sweep, std::numbers::pi);

  // Dragged back onto its start, the sweep closes the ellipse.
  ASSERT_EQ(c.send(R"({"x":10,"y":100,"kind":"down"})"), "");
  ASSERT_EQ(c.send(c.on_outline(-2)), "");
  EXPECT_EQ(c.arc().sweep, 2 * std::numbers::pi);
  ASSERT_EQ(c.send(R"({"x":0,"y":0,"kind":"up"})"), "");
  EXPECT_EQ(c.last_undo_title(), "Arc");
}

TEST(PointerTools, ArcHandlePressesTakeTheNearestWithinReach) {
  struct Case {
    const char* what;
    const char* tool;
    const char* press;
    std::optional<ArcHandle> handle;
  };
  const Case cases[] = {
      {"the start handle", "move", R"({"x":190,"y":95,"kind":"down"})", ArcHandle::Start},
      {"the ratio handle", "move", R"({"x":103,"y":100,"kind":"down"})", ArcHandle::Ratio},
      {"8 screen points is too far", "move", R"({"x":10,"y":108,"kind":"down"})", std::nullopt},
      {"the Scale tool takes none", "scale", R"({"x":10,"y":100,"kind":"down"})", std::nullopt},
  };
  for (const Case& k : cases) {
    HalfEllipse c;
    ASSERT_EQ(c.run("tool.set", fmt::format(R"({{"tool":"{}"}})", k.tool)), "") << k.what;
    c.tab().selection = {c.id};
    ASSERT_EQ(c.send(k.press), "") << k.what;
    const auto* arc = std::get_if<ArcHandleDrag>(&pointer_state(c.engine).drag);
    EXPECT_EQ(arc ? std::optional(arc->handle) : std::nullopt, k.handle) << k.what;
  }
  // At zoom 0.5 the sweep handle lies 20 page units inside the outline (10
  // screen points) and reaches 14 page units.
  HalfEllipse far;
  far.tab().view.zoom = 0.5;
  ASSERT_EQ(far.send(R"({"x":20,"y":104,"kind":"down"})"), "");
  EXPECT_TRUE(std::holds_alternative<ArcHandleDrag>(pointer_state(far.engine).drag))
      << "2 screen points from the handle at (20, 100)";
}

// A double click on a selected shape opens vector edit mode on it, first,
// with the rest of the selection when all of it can be edited as vectors.
TEST(PointerTools, DoubleClickingASelectedShapeEditsItAsAVector) {
  struct Case {
    const char* what;
    bool with_ellipse;
    bool with_frame;
    std::vector<NodeId> others;
  };
  // The rectangle is 2, the ellipse 3 and the frame 4.
  const Case cases[] = {
      {"the shape alone", false, false, {}},
      {"the rest of an editable selection", true, false, {3}},
      {"not a selection that holds a frame", true, true, {}},
  };
  for (const Case& k : cases) {
    Canvas c;
    const NodeId rect = c.t.add(NodeType::Rectangle, c.t.page, 100, 100, 50, 50);
    const NodeId ellipse = c.t.add(NodeType::Ellipse, c.t.page, 300, 100, 50, 50);
    const NodeId frame = c.t.add(NodeType::Frame, c.t.page, 500, 100, 50, 50);
    ASSERT_EQ(ellipse, 3u);
    c.open();
    std::vector<NodeId> selection{rect};
    if (k.with_ellipse) selection.push_back(ellipse);
    if (k.with_frame) selection.push_back(frame);
    c.tab().selection = selection;
    const std::uint64_t undo_before = c.undo_count();
    ASSERT_EQ(c.send(R"({"x":125,"y":125,"kind":"double"})"), "") << k.what;
    ASSERT_TRUE(c.tab().edit.vector_edit.has_value()) << k.what;
    const VectorEditSession& s = *c.tab().edit.vector_edit;
    EXPECT_EQ(s.id, rect) << k.what;
    std::vector<NodeId> others;
    for (const EditedLayer& l : s.others) others.push_back(l.id);
    EXPECT_EQ(others, k.others) << k.what;
    EXPECT_TRUE(c.node(rect).is(NodeType::Vector)) << k.what;
    EXPECT_EQ(c.undo_count(), undo_before + 1) << k.what;
    EXPECT_EQ(c.last_undo_title(), "Edit vector") << k.what;
  }
  // On a shape that is not selected the double click selects it.
  Canvas c;
  const NodeId rect = c.t.add(NodeType::Rectangle, c.t.page, 100, 100, 50, 50);
  c.open();
  ASSERT_EQ(c.send(R"({"x":125,"y":125,"kind":"double"})"), "");
  EXPECT_FALSE(c.tab().edit.vector_edit.has_value());
  EXPECT_EQ(c.tab().selection, std::vector<NodeId>{rect});
}

// What a click picks: outline mode counts only outlines (hidden layers when
// they are drawn, box borders when those are), and a dev-mode focus on the
// page keeps the pick inside it.
TEST(PointerTools, LayerAtPointFollowsOutlinesAndTheFocus) {
  Canvas c;
  const NodeId rect = c.t.add(NodeType::Rectangle, c.t.page, 0, 0, 100, 100);
  const NodeId hidden = c.t.add(NodeType::Rectangle, c.t.page, 200, 0, 100, 100);
  c.t.edit(hidden).visible = false;
  const NodeId frame = c.t.add(NodeType::Frame, c.t.page, 400, 0, 200, 200);
  const NodeId child = c.t.add(NodeType::Rectangle, frame, 50, 50, 50, 50);
  const NodeId ellipse = c.t.add(NodeType::Ellipse, c.t.page, 800, 0, 100, 100);
  c.open();
  struct Case {
    const char* what;
    bool outlines;
    bool outline_hidden;
    bool outline_bounds;
    std::optional<NodeId> focus;
    geom::Point at;
    std::optional<NodeId> want;
  };
  const Case cases[] = {
      {"a fill", false, false, false, std::nullopt, {50, 50}, rect},
      {"a hidden layer", false, false, false, std::nullopt, {201, 50}, std::nullopt},
      {"outlines: not the fill", true, false, false, std::nullopt, {50, 50}, std::nullopt},
      {"outlines: the outline", true, false, false, std::nullopt, {1, 50}, rect},
      {"outlines: a hidden outline", true, false, false, std::nullopt, {201, 50}, std::nullopt},
      {"outlines of hidden layers", true, true, false, std::nullopt, {201, 50}, hidden},
      {"outlines: a box corner off the ellipse", true, false, false, std::nullopt, {801, 1}, std::nullopt},
      {"outlines with box borders", true, false, true, std::nullopt, {801, 1}, ellipse},
      {"focus: outside it", false, false, false, frame, {50, 50}, std::nullopt},
      {"focus: inside it", false, false, false, frame, {475, 75}, child},
      {"focus: its own box", false, false, false, frame, {420, 20}, frame},
      {"focus and outlines: the child's fill is not hit", true, false, false, frame, {475, 75}, frame},
      {"focus and outlines: the child's outline", true, false, false, frame, {451, 75}, child},
      {"a focus that is gone is ignored", false, false, false, 9999, {50, 50}, rect},
  };
  for (const Case& k : cases) {
    c.tab().view.outlines = k.outlines;
    c.tab().view.outline_hidden = k.outline_hidden;
    c.tab().view.outline_bounds = k.outline_bounds;
    c.tab().edit.dev_focus = k.focus;
    EXPECT_EQ(layer_at_point(c.engine, k.at, 2), k.want) << k.what;
  }
}

}  // namespace
}  // namespace sketvane::engine
