/*
 * Checks the state of an open tab: opening a document and fitting its view, keeping and pruning
 * the selection, edit sessions, version previews, dark page backgrounds, live session lookup and
 * default preferences. Plain TEST cases build their own documents, while the EngineTest cases
 * start from the fixture's tab with the rectangles a and b on page 1. The larger selection tests
 * compare the engine with a simple reference, either a lambda that looks each id up or a second
 * engine taking the plain path. Several tests change the document or the page directly and then
 * call set_selection or prune_selection, which bring the tab back in line with its document.
 */
#include "engine/core/engine.hpp"
#include "engine/core/sibling_selection.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <vector>

#include "doc/tree/tree.hpp"
#include "engine/core/engine_test_fixture.hpp"

namespace sketvane::engine {
namespace {

using testing::EngineFixture;

// The rectangle's corner sits at the origin, so the expected view centre is simply w/2, h/2. Node
// 1 is the page a new document starts with.
doc::Document with_content(double w, double h) {
  doc::Document d("D");
  (void)doc::insert_new_node(d, 1, doc::NodeKind::of_type(doc::NodeType::Rectangle), "r", 0, 0, w, h);
  return d;
}

TEST(OpenDocument, RepairsAndPicksThePage) {
  doc::Document empty("E");
  empty.pages.clear();
  OpenDoc t = open_document(std::move(empty));
  // This has to be an ASSERT: front() on an empty list below would be undefined behaviour.
  ASSERT_EQ(t.document->pages.size(), 1u);
  EXPECT_EQ(t.page, t.document->pages.front());
  EXPECT_EQ(t.document->node(*t.page)->name, "Page 1");

  doc::Document d("D");
  // The second page makes the fallback visible: 12345 names no node, and the tab must then show
  // page 1, not the page added last.
  auto second = doc::add_page(d, "Two").value();
  d.current_page = 12345;
  OpenDoc u = open_document(std::move(d), "/tmp/x.sketvane");
  EXPECT_EQ(u.page, NodeId{1});
  EXPECT_NE(u.page, second);
  EXPECT_EQ(u.path, "/tmp/x.sketvane");
  // Right after opening, both handles refer to one record, and the tab reports nothing unsaved.
  EXPECT_TRUE(u.document.same_record(u.saved));
  EXPECT_FALSE(u.unsaved());
  EXPECT_EQ(u.change_counter, 1u);
  EXPECT_EQ(u.undo_limit, 1000u);
  EXPECT_GT(u.id, t.id);  // ids come from one counter and never repeat
}

TEST(OpenDocument, FitsTheViewToThePage) {
  struct Case {
    double w, h, zoom, cx, cy;
  };
  // The centre is half the layer's size. A width of 10000 at zoom 0.1072 covers 1072 units of the
  // view. The 2 by 2 layer would allow a far larger zoom but stops at 1, and 1e7 would need about
  // 0.0001 but stops at 0.02.
  const Case cases[] = {
      {0, 0, 1, 500, 300},  // no layer: see below
      {10000, 100, 0.1072, 5000, 50},
      {2, 2, 1, 1, 1},
      {1e7, 1e7, 0.02, 5e6, 5e6},
  };
  for (const auto& c : cases) {
    // A width of 0 stands for a document with no layer at all, not for a rectangle of zero width;
    // its expected centre is the fixed 500, 300.
    OpenDoc t = c.w == 0 ? open_document(doc::Document("E")) : open_document(with_content(c.w, c.h));
    EXPECT_NEAR(t.view.zoom, c.zoom, 1e-12) << c.w;
    EXPECT_DOUBLE_EQ(t.view.center_x, c.cx) << c.w;
    EXPECT_DOUBLE_EQ(t.view.center_y, c.cy) << c.w;
  }
}

TEST(OpenDocument, LayersWithoutFiniteGeometryLeaveAUsableView) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* what;
    double x, w, h;
  };
  const Case cases[] = {
      {"NaN width", 0, nan, 100},
      {"NaN height", 0, 100, nan},
      {"NaN position", nan, 100, 100},
      {"infinite width", 0, inf, 100},
  };
  for (const auto& c : cases) {
    doc::Document d("D");
    auto id = doc::insert_new_node(d, 1, doc::NodeKind::of_type(doc::NodeType::Rectangle), "r", 0, 0, 10, 10);
    ASSERT_TRUE(id.has_value());
    // The layer goes in with finite geometry and the bad values are then written into the node, so
    // the test exercises the opening of the document and not the insertion.
    doc::Node* n = d.get_node_mut(*id);
    n->transform.e = c.x;
    n->width = c.w;
    n->height = c.h;
    OpenDoc t = open_document(std::move(d));
    EXPECT_TRUE(std::isfinite(t.view.zoom)) << c.what;
    // These are the same zoom limits that the fitting test reaches with finite layers, 0.02 at the
    // bottom and 1 at the top.
    EXPECT_GE(t.view.zoom, 0.02) << c.what;
    EXPECT_LE(t.view.zoom, 1) << c.what;
    EXPECT_TRUE(std::isfinite(t.view.center_x) && std::isfinite(t.view.center_y)) << c.what;
  }
}

using EngineTest = EngineFixture;

TEST_F(EngineTest, SelectionKeepsOnlyLayersOfTheCurrentPageOnce) {
  doc::Document& d = tab().document.make_mut();
  NodeId p2 = doc::add_page(d, "P2").value();
  NodeId other = doc::insert_new_node(d, p2, doc::NodeKind::of_type(doc::NodeType::Frame), "F", 0, 0, 1, 1).value();
  const auto counter = tab().change_counter;
  // 999 is missing, 1 is the page itself, other lies on P2 and the last b is a repeat. What stays
  // is b, a: the order of the list given, not the order in the document.
  set_selection(engine, {b, 999, 1, other, a, b});
  EXPECT_EQ(tab().selection, (std::vector<NodeId>{b, a}));
  // One call counts as one change, however many ids it drops.
  EXPECT_EQ(tab().change_counter, counter + 1);

  Engine none;
  set_selection(none, {1});  // not an error
  EXPECT_TRUE(current_selection(none).empty());
  auto t = active_tab_mut(none);
  ASSERT_FALSE(t.has_value());
  EXPECT_EQ(t.error().to_string(), "no open document");
  // With no tabs, an active value of 3 refers to nothing, and the lookup must return an error
  // instead of a document.
  none.active = 3;
  EXPECT_FALSE(active_doc_mut(none).has_value());
}

// The selection kept against the plain rule, for lists short and long,
// with repeats, missing ids, ids far apart, pages and layers of another
// page or nested in frames: each listed layer of the current page (not a
// page itself) once, at its first place.
TEST_F(EngineTest, SelectionKeptAgreesWithThePlainRuleOnRandomLists) {
  doc::Document& d = tab().document.make_mut();
  const NodeId page = *tab().page;
  const NodeId p2 = doc::add_page(d, "P2").value();
  // The pool starts with five ids that must never be kept: two pages, a missing id and two ids
  // near 2^60 that no node has. The layers follow in the order they are made, so neighbours in the
  // pool are mostly close relatives in the tree.
  std::vector<NodeId> pool{page, p2, 999'999, NodeId{1} << 60, (NodeId{1} << 60) + 7};
  auto add = [&](NodeId parent, doc::NodeType type) {
    const NodeId id = doc::insert_new_node(d, parent, doc::NodeKind::of_type(type), "L", 0, 0, 1, 1).value();
    pool.push_back(id);
    return id;
  };
  for (const NodeId on : {page, p2}) {
    for (int i = 0; i < 40; ++i) {
      const NodeId frame = add(on, doc::NodeType::Frame);
      const NodeId inner = add(frame, doc::NodeType::Frame);
      // Odd rounds put the rectangles one frame deep and even rounds two, so finding a layer's
      // page takes a walk of differing length.
      for (int j = 0; j < 3; ++j) add(i % 2 ? frame : inner, doc::NodeType::Rectangle);
    }
  }
  pool.push_back(a);
  pool.push_back(b);
  // The variable shares its name with the namespace. Before a :: the lookup ignores variables, so
  // doc::Node below still means the namespace.
  const doc::Document& doc = d;
  auto plain = [&](const std::vector<NodeId>& ids) {
    std::vector<NodeId> out;
    std::set<NodeId> seen;
    for (const NodeId id : ids) {
      const doc::Node* n = doc.node(id);
      // Pages are ruled out by their type, since the current page itself must not be selected.
      if (!n || n->is(doc::NodeType::Page) || doc::page_of(doc, id) != page) continue;
      if (seen.insert(id).second) out.push_back(id);
    }
    return out;
  };
  // The fixed seed makes each run draw the same lists, so the length and round in a failure
  // message are enough to repeat it.
  std::mt19937_64 random(203);
  // The pool holds 407 ids, so a list of 3000 has at least 2593 repeats, while the short lengths
  // often have none.
  for (const std::size_t length : {0, 1, 5, 31, 32, 33, 200, 3000}) {
    for (int round = 0; round < 20; ++round) {
      std::vector<NodeId> ids;
      // Runs of neighbours, as a whole container's children come, and
      // single picks from anywhere; every other round without the far ids,
      // so that long lists are also ids close together.
      const bool near = round % 2 == 0;
      while (ids.size() < length) {
        const std::size_t at = random() % pool.size();
        // The run is cut at the end of the pool: with at = 405 no more than 2 ids can follow,
        // whatever length was drawn.
        const std::size_t run = std::min<std::size_t>(random() % 6 + 1, pool.size() - at);
        for (std::size_t k = 0; k < run && ids.size() < length; ++k) {
          if (!near || pool[at + k] < (NodeId{1} << 60)) ids.push_back(pool[at + k]);
        }
      }
      set_selection(engine, ids);
      ASSERT_EQ(tab().selection, plain(ids)) << "length " << length << ", round " << round;
    }
  }
  // A long list of ids close together with one far away: the far one is
  // neither lost nor doubled.
  std::vector<NodeId> spread(pool.begin() + 5, pool.end());
  spread.insert(spread.end(), pool.begin(), pool.end());
  set_selection(engine, spread);
  EXPECT_EQ(tab().selection, plain(spread));
}

// A long selection that gains ids at its end, as adding to a selection of
// everything does, is kept as the plain rule keeps it: the added repeats,
// missing ids, pages and layers of another page go, and a layer of the
// kept part that the snapshot lost since, even edited in place, or a page
// change, is not taken on trust.
TEST_F(EngineTest, LongSelectionGrownAtItsEndIsKeptByThePlainRule) {
  doc::Document& d = tab().document.make_mut();
  const NodeId page = *tab().page;
  const NodeId p2 = doc::add_page(d, "P2").value();
  // Frames on the page, each holding rectangles: runs of siblings.
  std::vector<NodeId> on_page;
  NodeId frame = page;
  for (int i = 0; i < 1500; ++i) {
    // Each hundredth node is a frame, giving 15 frames with 99 rectangles each. The first node is
    // a frame, so the page never becomes the parent of a rectangle.
    const bool new_frame = i % 100 == 0;
    const NodeId id = doc::insert_new_node(d, new_frame ? page : frame,
                                           doc::NodeKind::of_type(new_frame ? doc::NodeType::Frame
                                                                            : doc::NodeType::Rectangle),
                                           "L", 0, 0, 1, 1)
                          .value();
    if (new_frame) frame = id;
    on_page.push_back(id);
  }
  const NodeId elsewhere =
      doc::insert_new_node(d, p2, doc::NodeKind::of_type(doc::NodeType::Rectangle), "X", 0, 0, 1, 1).value();
  // Reads the tab's document and page anew on each call, so it follows the removal and the page
  // change further down. A captured snapshot or page id would give outdated expectations.
  auto plain = [&](const std::vector<NodeId>& ids) {
    const doc::Document& now = *tab().document;
    std::vector<NodeId> out;
    std::set<NodeId> seen;
    for (const NodeId id : ids) {
      const doc::Node* n = now.node(id);
      if (!n || n->is(doc::NodeType::Page) || doc::page_of(now, id) != tab().page) continue;
      if (seen.insert(id).second) out.push_back(id);
    }
    return out;
  };
  const std::vector<NodeId> first(on_page.begin(), on_page.begin() + 1200);
  set_selection(engine, first);
  ASSERT_EQ(tab().selection, first);
  struct Case {
    const char* what;
    std::vector<NodeId> added;
  };
  const Case cases[] = {
      {"a new layer", {on_page[1300]}},
      {"a repeat of a kept layer", {on_page[5], on_page[1301]}},
      {"a repeat among the added", {on_page[1302], on_page[1302]}},
      {"a missing id, a page, a layer of another page", {999'999, page, p2, elsewhere, on_page[1303]}},
      {"nothing", {}},
  };
  for (const Case& c : cases) {
    // Each case grows what the one before it left, so the list goes from 1200 to 1204 layers over
    // the table. Reordering the rows changes the lists they test.
    std::vector<NodeId> grown = tab().selection;
    const std::vector<NodeId> expected = plain([&] {
      std::vector<NodeId> all = grown;
      all.insert(all.end(), c.added.begin(), c.added.end());
      return all;
    }());
    grown.insert(grown.end(), c.added.begin(), c.added.end());
    set_selection(engine, grown);
    EXPECT_EQ(tab().selection, expected) << c.what;
  }
  // A kept layer removed from the snapshot in place, then one more added.
  ASSERT_TRUE(doc::remove_node(tab().document.make_mut(), on_page[7]).has_value());
  std::vector<NodeId> grown = tab().selection;
  grown.push_back(on_page[1400]);
  const std::vector<NodeId> expected = plain(grown);
  ASSERT_EQ(std::count(expected.begin(), expected.end(), on_page[7]), 0);
  set_selection(engine, grown);
  EXPECT_EQ(tab().selection, expected);
  // The same list on another page keeps nothing.
  tab().page = p2;
  grown = tab().selection;
  grown.push_back(elsewhere);
  set_selection(engine, grown);
  EXPECT_EQ(tab().selection, std::vector<NodeId>{elsewhere});
}

// The selection of a parent's children that "Select all" makes without
// looking its layers up again is the one the plain pruning keeps: siblings
// on the page, under a frame of another page or on the hidden page of
// library components, with a repeat, long and short, and in a tab without
// a page; the text edit of a layer gone ends either way.
TEST_F(EngineTest, SiblingSelectionKeepsWhatThePlainPruningKeeps) {
  doc::Document& d = tab().document.make_mut();
  const NodeId page = *tab().page;
  const NodeId p2 = doc::add_page(d, "P2").value();
  const NodeId store = doc::library_components_page(d).value();
  auto children_of = [&](NodeId parent, int count) {
    std::vector<NodeId> ids;
    for (int i = 0; i < count; ++i) {
      ids.push_back(
          doc::insert_new_node(d, parent, doc::NodeKind::of_type(doc::NodeType::Rectangle), "R", i, 0, 1, 1).value());
    }
    return ids;
  };
  const NodeId frame =
      doc::insert_new_node(d, page, doc::NodeKind::of_type(doc::NodeType::Frame), "F", 0, 0, 9, 9).value();
  const NodeId away =
      doc::insert_new_node(d, p2, doc::NodeKind::of_type(doc::NodeType::Frame), "G", 0, 0, 9, 9).value();
  const NodeId component =
      doc::insert_new_node(d, store, doc::NodeKind::of_type(doc::NodeType::Component), "C", 0, 0, 9, 9).value();
  // 1100 siblings are above the 1024 kept ids from which the tab remembers its pruned list; the
  // other runs stay far below.
  const std::vector<NodeId> long_run = children_of(page, 1100);
  const std::vector<NodeId> in_frame = children_of(frame, 3);
  const std::vector<NodeId> on_p2 = children_of(away, 3);
  const std::vector<NodeId> stored = children_of(component, 2);
  // This id was a real layer and is removed at once, so a text edit on it is stale from the start.
  const NodeId gone = children_of(frame, 1).front();
  ASSERT_TRUE(doc::remove_node(d, gone).has_value());
  struct Case {
    const char* what;
    std::vector<NodeId> ids;
    bool without_page = false;
  };
  // The repeat at the end must be dropped, leaving 1100 of the 1101 ids.
  std::vector<NodeId> repeated = long_run;
  repeated.push_back(long_run[3]);
  const Case cases[] = {
      {"a long run on the page, one repeated", repeated},
      {"a frame's children on the page", in_frame},
      {"a frame's children on another page", on_p2},
      {"a library component's children", stored},
      {"a frame's children in a tab without a page", in_frame, true},
      {"nothing", {}},
  };
  for (const Case& c : cases) {
    tab().page = c.without_page ? std::nullopt : std::optional<NodeId>(page);
    // The second engine gets a copy of the tab before either selection is made, so both paths
    // start from the same page, document and earlier selection.
    Engine plain;
    plain.tabs.push_back(tab());
    plain.active_tab()->edit.text_edit = TextEditSession{gone};
    set_selection(plain, c.ids);
    tab().edit.text_edit = TextEditSession{gone};
    const std::uint64_t counter = tab().change_counter;
    set_sibling_selection(engine, c.ids);
    const OpenDoc& want = *plain.active_tab();
    EXPECT_EQ(tab().selection, want.selection) << c.what;
    EXPECT_EQ(tab().pruned.has_value(), want.pruned.has_value()) << c.what;
    if (tab().pruned && want.pruned) {
      EXPECT_EQ(tab().pruned->ids, want.pruned->ids) << c.what;
    }
    EXPECT_FALSE(tab().edit.text_edit.has_value()) << c.what;
    EXPECT_EQ(tab().change_counter, counter + 1) << c.what;
    // The pruning after the command, as the dispatcher makes it, keeps
    // the selection and still ends a stale edit.
    const std::vector<NodeId> kept = tab().selection;
    // The stale edit is put back because the selection call has just ended the first one. Pruning
    // an unchanged selection must still look at the edit state.
    tab().edit.text_edit = TextEditSession{gone};
    prune_selection(tab());
    EXPECT_EQ(tab().selection, kept) << c.what;
    EXPECT_EQ(tab().pruned.has_value(), kept.size() >= 1024) << c.what;
    EXPECT_FALSE(tab().edit.text_edit.has_value()) << c.what;
  }
}

TEST_F(EngineTest, PruneDropsStaleEditStates) {
  set_selection(engine, {a});
  tab().edit.text_edit = TextEditSession{a};
  // The rotation refers to a as well, so removing that one layer has to clear the selection, the
  // text edit and the rotation.
  tab().edit.rotation_origin = RotationOrigin{0, 0, {a}};
  doc::Document& d = tab().document.make_mut();
  ASSERT_TRUE(doc::remove_node(d, a).has_value());
  prune_selection(tab());
  EXPECT_TRUE(tab().selection.empty());
  EXPECT_FALSE(tab().edit.text_edit.has_value());
  EXPECT_FALSE(tab().edit.rotation_origin.has_value());
}

TEST_F(EngineTest, VectorEditKeepsOnlyPartsThatStillExist) {
  doc::Document& d = tab().document.make_mut();
  NodeId vec = doc::insert_new_node(d, 1, doc::NodeKind::of_type(doc::NodeType::Vector), "V", 0, 0, 10, 10).value();
  const geom::Point pts[] = {{0, 0}, {10, 0}, {10, 10}};
  // The open path through three points has vertices 0 to 2 and segments 0 and 1.
  d.get_node_mut(vec)->as<doc::NodeKind::Vector>()->network = doc::VectorNetwork::from_points(pts, false);
  // Each list pairs a part that exists with one that does not: vertex 3 and segment 2 are just
  // past the end. The handle {2, false} goes because its number is a segment; vertex 2 would still
  // exist. The anchor also names vertex 3, and after pruning neither it nor the pen handle is
  // left.
  tab().edit.vector_edit = VectorEditSession{.anchor = 3,
                                             .pen_handle = std::pair{1.0, 2.0},
                                             .vertices = {2, 3},
                                             .segments = {1, 2},
                                             .handles = {{1, true}, {2, false}},
                                             .others = {EditedLayer{.vertices = {0}, .id = a}},
                                             .id = vec};
  prune_selection(tab());
  ASSERT_TRUE(tab().edit.vector_edit.has_value());
  const VectorEditSession& s = *tab().edit.vector_edit;
  EXPECT_EQ(s.vertices, (std::vector<std::uint64_t>{2}));
  EXPECT_EQ(s.segments, (std::vector<std::uint64_t>{1}));
  EXPECT_EQ(s.handles, (std::vector<HandleRef>{{1, true}}));
  EXPECT_FALSE(s.anchor.has_value());
  EXPECT_FALSE(s.pen_handle.has_value());
  // A layer that is not a vector leaves the other edited layers.
  EXPECT_TRUE(s.others.empty());

  // With the edited layer itself gone there are no parts left to keep, so the whole session ends.
  ASSERT_TRUE(doc::remove_node(tab().document.make_mut(), vec).has_value());
  prune_selection(tab());
  EXPECT_FALSE(tab().edit.vector_edit.has_value());
}

TEST_F(EngineTest, VersionPreviewReturnsToTheDocumentBeforeTheFirstPreview) {
  set_selection(engine, {a});
  // Holding the handle lets the test tell the very same record from an equal copy after the
  // previews.
  const DocHandle current = tab().document;
  enter_version_preview(tab(), "1", "One", 1, DocHandle(doc::Document("v1")));
  // Entering a second preview must not replace the remembered document, or leaving would lead to
  // v1.
  enter_version_preview(tab(), "2", "Two", 2, DocHandle(doc::Document("v2")));
  EXPECT_EQ(document().name, "v2");
  EXPECT_TRUE(tab().selection.empty());
  EXPECT_TRUE(exit_version_preview(tab()));
  EXPECT_TRUE(tab().document.same_record(current));
  EXPECT_EQ(tab().selection, std::vector<NodeId>{a});
  // The second exit finds no preview and reports false.
  EXPECT_FALSE(exit_version_preview(tab()));
}

TEST(DarkAppearance, DarkensOnlyUntouchedEmptyFilesOnTheFirstDarkFrame) {
  Engine e;
  add_tab(e, open_document(doc::Document("new")));
  add_tab(e, open_document(with_content(5, 5)));
  add_tab(e, open_document(doc::Document("saved"), "/tmp/a.sketvane"));
  // The return value is the appearance before the call, here Unknown because none was set yet. Tab
  // 1 has a layer and tab 2 has a path, so only tab 0 turns dark, and that does not make it
  // unsaved.
  EXPECT_EQ(set_dark_appearance(e, true), Appearance::Unknown);
  auto bg = [&](std::size_t i) {
    const doc::Document& d = *e.tabs[i].document;
    return d.node(d.pages[0])->as<doc::NodeKind::Page>()->background.r;
  };
  EXPECT_FLOAT_EQ(bg(0), 30.0f / 255.0f);
  EXPECT_FALSE(e.tabs[0].unsaved());
  EXPECT_FLOAT_EQ(bg(1), 245.0f / 255.0f);
  EXPECT_FLOAT_EQ(bg(2), 245.0f / 255.0f);

  // This empty tab comes after the first dark frame. Going to light and back to dark must leave
  // its background at 245.
  add_tab(e, open_document(doc::Document("later")));
  EXPECT_EQ(set_dark_appearance(e, false), Appearance::Dark);
  EXPECT_EQ(set_dark_appearance(e, true), Appearance::Light);
  EXPECT_FLOAT_EQ(bg(3), 245.0f / 255.0f);
}

TEST(LiveSessionOf, PrefersAttachedSessionsThenHigherIds) {
  LiveState live;
  auto add = [&](SessionId id, std::optional<TabId> home, std::optional<TabId> edit) {
    LiveSession s;
    s.id = id;
    s.kind = LiveKind::Guest;
    s.home_tab = home;
    s.edit_tab = edit;
    live.sessions[id] = s;
  };
  add(2, 5, 5);
  add(9, 5, std::nullopt);
  add(4, std::nullopt, std::nullopt);
  // Session 2 wins over 9 although its id is lower, because its edit tab is 5 while 9 has no edit
  // tab.
  EXPECT_EQ(live_session_of(live, TabId{5}), SessionId{2});
  // Session 9 has no edit tab either, but its home is tab 5. Only 4 has no home, so it is the
  // match for no tab.
  EXPECT_EQ(live_session_of(live, std::nullopt), SessionId{4});
  EXPECT_EQ(live_session_of(live, TabId{6}), std::nullopt);
  // Comparing addresses shows that the fallback is the live state's own local session and not a
  // copy.
  EXPECT_EQ(&live_session_or_local(live, TabId{6}), &live.local);
}

TEST(Prefs, DefaultsAreTheDocumentedValues) {
  Prefs p = Prefs::defaults();
  EXPECT_EQ(p.nudge_small, 1.0);
  EXPECT_EQ(p.nudge_big, 10.0);
  EXPECT_FALSE(p.keep_tool);
  EXPECT_TRUE(p.highlight_on_hover && p.number_keys_opacity && p.show_dimensions);
  EXPECT_EQ(p.theme, "light");
  EXPECT_EQ(p.panel_widths, (std::array<float, 2>{240.0f, 240.0f}));
  EXPECT_EQ(p.language, "system");
  EXPECT_EQ(p.user_name, "You");
  EXPECT_FALSE(p.invite_links.has_value());  // undecided, not declined
  EXPECT_FALSE(p.plugin_directory.has_value());
  // rfind with position 0 can match only at the start, so this tests the prefix and leaves the
  // rest of the address open.
  EXPECT_EQ(p.publish_server.rfind("wss://", 0), 0u);
  EXPECT_EQ(p.home_sort, "modified");
  EXPECT_EQ(p.home_order, "desc");
  EXPECT_EQ(Engine().prefs, p);
}

}  // namespace
}  // namespace sketvane::engine
