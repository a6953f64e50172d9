// The left panel's pieces on their own: the search list, arrow-key
// navigation, layer icons, what a row click selects, the drop arguments,
// the row cache, and the panel drawn in frames of a toolkit without a
// window, driven by synthetic pointer input.

#include <gtest/gtest.h>

#include <imgui.h>

#include <algorithm>

#include <fmt/format.h>

#include "base/json/writer.hpp"
#include "doc/tree/tree.hpp"
#include "ui/a11y/a11y_state.hpp"
#include "ui/layers/layer_row.hpp"
#include "ui/layers/layer_search.hpp"
#include "ui/layers/layers_panel.hpp"
#include "ui/layers/left_panel.hpp"
#include "ui/runner_test_support.hpp"
#include "ui/toolbar/headless_ui_test_support.hpp"

namespace sketvane::ui {
namespace {

using doc::NodeId;
using doc::NodeType;
using testing::Array;
using testing::Object;
using testing::Value;

// A document built by hand: layers by kind and name under a parent.
struct Tree {
  // The document starts with one page of its own, which page() returns, and layers added without a
  // parent go there. PageRowsTest counts on it too: three added pages make four rows.
  doc::Document document{"Plan"};
  NodeId page() const { return document.pages.front(); }
  // Gives the new layer a 10 by 10 box at 0, 0. A failed insert marks the test as failed without
  // stopping it and returns 0, so the tests take the ids without a check of their own.
  NodeId add(NodeType type, std::string_view name, NodeId parent) {
    auto id = doc::insert_new_node(document, parent, doc::NodeKind::of_type(type), name, 0, 0, 10, 10);
    EXPECT_TRUE(id);
    return id ? *id : 0;
  }
  NodeId add(NodeType type, std::string_view name) { return add(type, name, page()); }
  doc::Node& edit(NodeId id) { return **document.node_mut(id); }
};

std::vector<NodeId> ids_of(const std::vector<LayerRowEntry>& rows) {
  std::vector<NodeId> out;
  for (const LayerRowEntry& r : rows) out.push_back(r.id);
  return out;
}

// A layer's kind name counts where its own name is empty: the unnamed frame matches "frame", while
// "Card", a frame as well, does not. The search also goes into layers that do not match, which is
// how "Frame inside" is found under "Card".
TEST(LayerSearchTest, FindsByNameOrKindNameFlatAndNested) {
  Tree t;
  const NodeId frame = t.add(NodeType::Frame, "");  // listed as "Frame"
  const NodeId title = t.add(NodeType::Text, "Frame title", frame);
  const NodeId other = t.add(NodeType::Rectangle, "Box");
  const NodeId hidden = t.add(NodeType::Frame, "Card");
  const NodeId inner = t.add(NodeType::Rectangle, "Frame inside", hidden);
  // Set on the parent, which the search leaves out of its results, so the flags checked on the
  // child below have to come from an ancestor that is not listed.
  t.edit(hidden).visible = false;
  t.edit(hidden).locked = true;
  std::vector<LayerRowEntry> rows;
  find_layer_by_name(t.document, t.page(), "frame", rows);
  // Topmost first; a match inside a match right after it; flat.
  EXPECT_EQ(ids_of(rows), (std::vector<NodeId>{inner, frame, title}));
  for (const LayerRowEntry& r : rows) {
    EXPECT_EQ(r.depth, 0u);
    EXPECT_FALSE(r.expandable);
  }
  EXPECT_TRUE(rows[0].hidden_by_ancestor) << "its parent is hidden, though not listed";
  EXPECT_TRUE(rows[0].locked_by_ancestor);
  EXPECT_FALSE(rows[1].hidden_by_ancestor);
  (void)other;

  rows.clear();
  find_layer_by_name(t.document, t.page(), "nothing", rows);
  EXPECT_TRUE(rows.empty());
  rows.clear();
  find_layer_by_name(t.document, 987654, "frame", rows);
  EXPECT_TRUE(rows.empty()) << "a missing parent";
}

TEST(LayerSearchTest, StopsEnteringDeeperLevelsPastTheLimit) {
  Tree t;
  // 5001 groups on the page, each holding one matching rectangle: the
  // siblings on the page are all tested, the groups past the limit are
  // not entered.
  for (int i = 0; i < 5001; ++i) {
    const NodeId g = t.add(NodeType::Group, "hit");
    t.add(NodeType::Rectangle, "hit", g);
  }
  std::vector<LayerRowEntry> rows;
  find_layer_by_name(t.document, t.page(), "hit", rows);
  EXPECT_GE(rows.size(), kLayerSearchRowLimit);
  EXPECT_LT(rows.size(), 5001u * 2);
  // Each entered group gives two rows, itself and its rectangle, so 2500 groups make 5000 rows.
  // The other 2501 groups add themselves alone: 5000 + 2501 = 7501 rows, against 10002 without a
  // limit.
  EXPECT_EQ(rows.size(), 5000u + 5001u - 2500u) << "2500 groups were entered before the limit";
}

// The icon follows the layer's kind unless a property says more: an arrow cap at the end makes a
// line an arrow, an auto layout gives a frame its direction, and an image fill turns a rectangle
// into an image.
TEST(LayerKindIconTest, IconsByKindAndRole) {
  Tree t;
  const NodeId line = t.add(NodeType::Line, "l");
  const NodeId arrow = t.add(NodeType::Line, "a");
  t.edit(arrow).stroke.mut().cap_end = doc::StrokeCap::TriangleArrow;
  const NodeId start_arrow = t.add(NodeType::Line, "s");
  t.edit(start_arrow).stroke.mut().cap_start = doc::StrokeCap::TriangleArrow;
  const NodeId auto_v = t.add(NodeType::Frame, "v");
  t.edit(auto_v).layout = doc::AutoLayout{.mode = doc::LayoutMode::Vertical};
  const NodeId image = t.add(NodeType::Rectangle, "i");
  t.edit(image).fills = {doc::Paint{.kind = doc::ImagePaint{}}};
  const NodeId boolean = t.add(NodeType::BooleanOp, "b");
  t.edit(boolean).kind = doc::NodeKind{doc::kinds::BooleanOp{doc::BoolOp::Subtract}};
  // Added first, so it is the group's first child, and its Exclude is set below to be ignored,
  // while the second child shows the icon of its Intersect.
  const NodeId first = t.add(NodeType::Rectangle, "first", boolean);
  const NodeId second = t.add(NodeType::Ellipse, "second", boolean);
  t.edit(first).bool_op = doc::BoolOp::Exclude;
  t.edit(second).bool_op = doc::BoolOp::Intersect;
  const struct {
    NodeId id;
    Icon icon;
  } cases[] = {
      {line, Icon::Line},         {arrow, Icon::Arrow},        {start_arrow, Icon::Line},
      {auto_v, Icon::LayoutV},    {image, Icon::Image},        {boolean, Icon::Subtract},
      {first, Icon::Rectangle},   // the group's first child keeps its kind
      {second, Icon::Intersect},  {t.page(), Icon::Page},      {123456, Icon::Rectangle},
  };
  for (const auto& c : cases) EXPECT_EQ(layer_kind_icon(t.document, c.id), c.icon) << c.id;
}

// ---- with an editor application

struct LayersAppTest : testing::AppFixture {
  // The layers the fixture's tests start from. With all of them open the list reads Top, Outer,
  // Inner, Leaf, Bottom, as it runs from the topmost layer down while SetUp adds from the bottom
  // up.
  Tree t;
  NodeId outer = 0, inner = 0, leaf = 0, top = 0, bottom = 0;
  void SetUp() override {
    AppFixture::SetUp();
    bottom = t.add(NodeType::Rectangle, "Bottom");
    outer = t.add(NodeType::Frame, "Outer");
    inner = t.add(NodeType::Group, "Inner", outer);
    leaf = t.add(NodeType::Rectangle, "Leaf", inner);
    top = t.add(NodeType::Ellipse, "Top");
    // The app takes the tree as it is now. What a test adds to t afterwards is not in the app
    // until the test makes a new one, as OnlyVisibleRowsAreBuilt does.
    app = make_app(t.document);
  }
  std::vector<NodeId> selection() const { return app->engine.active_tab()->selection; }
  void select(std::vector<NodeId> ids) { app->engine.active_tab()->selection = std::move(ids); }
  std::vector<NodeId> rows() const { return ids_of(panel_layer_rows(app->ui, *app->engine.active_tab())); }
};

TEST_F(LayersAppTest, ArrowKeysWalkTheListAndOpenAndCloseLayers) {
  // Nothing selected: ArrowUp takes the bottom row, ArrowDown the top one.
  EXPECT_TRUE(select_adjacent_layer(*app, LayerKey::ArrowUp, false));
  EXPECT_EQ(selection(), std::vector<NodeId>{bottom});
  select({});
  EXPECT_TRUE(select_adjacent_layer(*app, "ArrowDown", false));
  EXPECT_EQ(selection(), std::vector<NodeId>{top});
  EXPECT_FALSE(select_adjacent_layer(*app, "KeyA", false));

  // Right opens, right again goes to the topmost child; left collapses,
  // left again goes to the parent, and stops below the page.
  ASSERT_TRUE(select_adjacent_layer(*app, LayerKey::ArrowDown, false));
  EXPECT_EQ(selection(), std::vector<NodeId>{outer});
  select_adjacent_layer(*app, LayerKey::ArrowRight, false);
  EXPECT_TRUE(app->ui.expanded_layers.contains(outer));
  EXPECT_EQ(selection(), std::vector<NodeId>{outer});
  select_adjacent_layer(*app, LayerKey::ArrowRight, false);
  EXPECT_EQ(selection(), std::vector<NodeId>{inner});
  select_adjacent_layer(*app, LayerKey::ArrowLeft, false);
  EXPECT_EQ(selection(), std::vector<NodeId>{outer}) << "the group was not open: its parent";
  select_adjacent_layer(*app, LayerKey::ArrowLeft, false);
  EXPECT_FALSE(app->ui.expanded_layers.contains(outer));
  select_adjacent_layer(*app, LayerKey::ArrowLeft, false);
  EXPECT_EQ(selection(), std::vector<NodeId>{outer}) << "on the page: nothing";

  // While searching no expansion changes.
  app->ui.layer_search = "o";
  select_adjacent_layer(*app, LayerKey::ArrowRight, false);
  EXPECT_FALSE(app->ui.expanded_layers.contains(outer));
}

TEST_F(LayersAppTest, ShiftArrowsGrowRangesFromTheAnchorBothWays) {
  app->ui.expanded_layers = {outer, inner};
  ASSERT_EQ(rows(), (std::vector<NodeId>{top, outer, inner, leaf, bottom}));
  select({top});
  app->ui.layer_anchor = top;
  // Each press moves the far end of the range one row: from Top to Outer, to Inner, to Leaf. The
  // anchor stays put, so that a later press the other way can shrink the range again.
  for (int i = 0; i < 3; ++i) select_adjacent_layer(*app, LayerKey::ArrowDown, true);
  EXPECT_EQ(selection(), (std::vector<NodeId>{top, outer, inner, leaf}));
  EXPECT_EQ(app->ui.layer_anchor, top);
  // Without Shift the step starts from the range's last row, not from the anchor, and the new row
  // becomes the anchor: the Shift presses that follow grow from Bottom.
  select_adjacent_layer(*app, LayerKey::ArrowDown, false);
  EXPECT_EQ(selection(), std::vector<NodeId>{bottom}) << "the row below the last one, alone";

  // Upwards the range grows one row per press as well.
  for (int i = 0; i < 3; ++i) select_adjacent_layer(*app, LayerKey::ArrowUp, true);
  EXPECT_EQ(selection(), (std::vector<NodeId>{outer, inner, leaf, bottom}));
  EXPECT_EQ(app->ui.layer_anchor, bottom);
  select_adjacent_layer(*app, LayerKey::ArrowDown, true);
  EXPECT_EQ(selection(), (std::vector<NodeId>{inner, leaf, bottom})) << "and shrinks back";
}

TEST_F(LayersAppTest, RenameRequestsOpenTheTreeAndSkipFilteredLayers) {
  // Nothing is open yet, so Leaf has no row. The command opens both ancestors, selects the layer
  // and leaves the rename in Starting until the row is drawn and its field takes the keyboard.
  ASSERT_TRUE(app->run_command("object.rename", Value(Object{{"ids", Value(Array{Value(leaf)})}})));
  EXPECT_TRUE(app->ui.expanded_layers.contains(outer));
  EXPECT_TRUE(app->ui.expanded_layers.contains(inner));
  EXPECT_EQ(app->ui.renaming_layer, (LayerRename{leaf, LayerRename::State::Starting}));
  EXPECT_EQ(selection(), std::vector<NodeId>{leaf});
  EXPECT_EQ(app->ui.selection_seen, std::vector<NodeId>{leaf});

  app->ui.renaming_layer = {};
  app->ui.layer_search = "top";
  ASSERT_TRUE(app->run_command("object.rename", Value(Object{{"ids", Value(Array{Value(bottom)})}})));
  EXPECT_FALSE(app->ui.renaming_layer.active()) << "filtered out by the search";
}

// With both containers open the list is Top, Outer, Inner, Leaf, Bottom. A Shift range needs an
// anchor that is still selected; without one the click acts like Ctrl. A Shift range keeps the
// anchor, while the other clicks move it to the clicked row, even when Ctrl takes that row out of
// the selection.
TEST_F(LayersAppTest, RowClicksSelectInListOrderAroundTheAnchor) {
  app->ui.expanded_layers = {outer, inner};
  const std::vector<LayerRowEntry> list = panel_layer_rows(app->ui, *app->engine.active_tab());
  const RowModifiers none{}, shift{.shift = true}, ctrl{.ctrl = true}, both{.ctrl = true, .shift = true};
  const struct {
    std::vector<NodeId> selection;
    std::optional<NodeId> anchor;
    NodeId clicked;
    RowModifiers mods;
    RowClickSelection want;
  } cases[] = {
      {{top}, top, leaf, none, {{leaf}, leaf}},
      {{bottom}, bottom, outer, shift, {{outer, inner, leaf, bottom}, bottom}},  // upwards, in list order
      {{leaf}, std::nullopt, top, shift, {{leaf, top}, top}},                    // no anchor: like Ctrl
      {{leaf, top}, top, leaf, ctrl, {{top}, leaf}},                             // Ctrl removes
      {{bottom}, leaf, top, shift, {{bottom, top}, top}},                        // anchor not selected
      {{leaf, top}, top, outer, both, {{leaf, top, outer}, top}},                // added, no duplicates
  };
  for (const auto& c : cases) {
    EXPECT_EQ(row_click_selection(list, c.selection, c.anchor, c.clicked, c.mods), c.want) << c.clicked;
  }
}

TEST_F(LayersAppTest, DropsAboveIntoAndBelow) {
  const doc::Document& d = *app->engine.active_tab()->document;
  const NodeId sibling = t.add(NodeType::Rectangle, "Sibling", inner);  // not in the app's copy
  (void)sibling;
  // Drops Top on the target and writes the arguments as text, "none" when there are none. The
  // position is -1 for above the target, 0 for into it and 1 for below it.
  auto text = [&](const LayerDrop& drop) {
    auto args = layer_drop_args(d, {top}, drop);
    return args ? base::json::to_string(*args) : std::string("none");
  };
  // A drop into a layer names that layer as parent and gives no index; a drop beside a layer names
  // the target's own parent and says where among its children.
  EXPECT_EQ(text({outer, 0}), R"({"ids":[)" + std::to_string(top) + R"(],"parent":)" + std::to_string(outer) + "}");
  // Above the topmost child: one past the last child's position.
  EXPECT_EQ(text({inner, -1}), R"({"ids":[)" + std::to_string(top) + R"(],"index":1,"parent":)" +
                                   std::to_string(outer) + "}");
  // Children are kept from the bottom up, the reverse of the list. Inner is at position 0, so
  // above it is 1 and below it is 0, the place it had itself.
  EXPECT_EQ(text({inner, 1}), R"({"ids":[)" + std::to_string(top) + R"(],"index":0,"parent":)" +
                                  std::to_string(outer) + "}");
  EXPECT_EQ(text({d.pages.front(), 1}), "none") << "a page has no parent";
  EXPECT_EQ(dragged_layers(top, {leaf, top}), (std::vector<NodeId>{leaf, top}));
  EXPECT_EQ(dragged_layers(bottom, {leaf, top}), std::vector<NodeId>{bottom});
}

// A layer dropped into a clipping frame from a place wholly outside the
// frame's box is brought inside, as near its old place as fits; one that
// would still show, one already in the frame, one carried by another
// dragged layer and any drop into a frame that does not clip stay put.
TEST(LayerDropTest, ALayerHiddenByTheClipIsBroughtInsideTheFrame) {
  Tree t;
  // Sets the box in the parent's coordinates, with e and f of the transform as its offset. For
  // layers on the page this is the page position; Inside counts from Card and Carried from Group.
  auto place = [&](NodeId id, double x, double y, double w, double h) {
    doc::Node& n = t.edit(id);
    n.transform.e = x;
    n.transform.f = y;
    n.width = w;
    n.height = h;
  };
  const NodeId card = t.add(NodeType::Frame, "Card");
  // Card covers 100 to 300 on both axes, so a 40-point layer fits at offsets 0 to 160 within it.
  place(card, 100, 100, 200, 200);
  t.edit(card).clip = true;
  const NodeId open = t.add(NodeType::Frame, "Open");
  place(open, 100, 600, 200, 200);
  t.edit(open).clip = false;
  const NodeId far = t.add(NodeType::Rectangle, "Far");
  // Far starts at 500, past the right edge at 300. Its offset of 500 - 100 = 400 is cut to 160;
  // vertically 100 - 100 = 0 fits already.
  place(far, 500, 100, 40, 40);
  const NodeId below = t.add(NodeType::Rectangle, "Below");
  place(below, 150, 900, 40, 40);
  const NodeId big = t.add(NodeType::Rectangle, "Big");
  place(big, 500, 500, 300, 300);
  const NodeId edge = t.add(NodeType::Rectangle, "Edge");
  // Spans 280 to 320 across and so overlaps Card by 20 points, enough to be left where it is.
  place(edge, 280, 120, 40, 40);
  const NodeId inside = t.add(NodeType::Rectangle, "Inside", card);
  place(inside, 10, 10, 20, 20);
  const NodeId group = t.add(NodeType::Group, "Group");
  place(group, 150, 150, 10, 10);
  const NodeId carried = t.add(NodeType::Rectangle, "Carried", group);
  // The offset counts from Group, which lies inside Card. Carried itself is far outside, yet it
  // gets no move of its own, as it goes along with its dragged parent.
  place(carried, 900, 900, 10, 10);
  struct Case {
    const char* what;
    std::vector<NodeId> dragged;
    NodeId parent;
    std::string want;
  };
  auto set = [](NodeId id, int x, int y) {
    return fmt::format(R"([{{"ids":[{}],"props":{{"x":{}.0,"y":{}.0}}}}])", id, x, y);
  };
  const Case cases[] = {
      {"right of the frame: against its right edge", {far}, card, set(far, 160, 0)},
      {"below the frame: against its bottom edge", {below}, card, set(below, 50, 160)},
      {"larger than the frame: at its corner", {big}, card, set(big, 0, 0)},
      {"still partly shown", {edge}, card, "[]"},
      {"already in the frame", {inside}, card, "[]"},
      {"a frame that does not clip", {far}, open, "[]"},
      {"carried by a dragged group", {group, carried}, card, "[]"},
  };
  for (const Case& c : cases) {
    std::vector<Value> moves = clipped_drop_moves(t.document, c.dragged, c.parent);
    EXPECT_EQ(base::json::to_string(Value(Array(moves.begin(), moves.end()))), c.want) << c.what;
  }
  // The drop runs one command: the reparent alone, or a batch.
  const Value reparent(Object{{"ids", Value(Array{Value(std::uint64_t{far})})}, {"parent", Value(std::uint64_t{card})}});
  EXPECT_EQ(layer_drop_command(t.document, {far}, reparent).first, "command.batch");
  EXPECT_EQ(layer_drop_command(t.document, {edge}, reparent).first, "node.reparent");
}

TEST(LayerRowGeometryTest, VisibleRangeEdgeScrollAndDropBands) {
  // The range's end is exclusive and goes one row past what shows: 0 to 100 touches rows 0 to 2
  // and gives 4, 370 to 470 touches rows 10 to 13 and gives 15. It is cut to the row count, 12 in
  // the third case.
  EXPECT_EQ(visible_row_range(0, 100, 36, 1000), (RowRange{0, 4}));
  EXPECT_EQ(visible_row_range(370, 470, 36, 1000), (RowRange{10, 15}));
  EXPECT_EQ(visible_row_range(370, 470, 36, 12), (RowRange{10, 12}));
  EXPECT_EQ(visible_row_range(0, 100, 36, 0), (RowRange{0, 0}));
  // 10 points below the top scrolls 18 (9 a frame, halved by the list); 40 nothing.
  EXPECT_EQ(drag_edge_scroll(110, 100, 500), 18.0f);
  // The scroll is 28 less the distance to the edge, here 40, and so nothing. Past the edge it
  // stays at 28, and near the bottom it turns negative: 5 points from 500 give -23.
  EXPECT_EQ(drag_edge_scroll(140, 100, 500), 0.0f);
  EXPECT_EQ(drag_edge_scroll(50, 100, 500), 28.0f) << "at most 28";
  EXPECT_EQ(drag_edge_scroll(495, 100, 500), -23.0f);
  // A target that can take children splits its height in quarters: the first is above, the middle
  // two are into, the last is below, and 0.25 and 0.75 belong to the band that follows them. Other
  // targets are split in half at 0.5.
  const struct {
    float f;
    bool into;
    int want;
  } bands[] = {{0.2f, true, -1}, {0.25f, true, 0}, {0.5f, true, 0}, {0.74f, true, 0},
               {0.75f, true, 1}, {0.5f, false, 1}, {0.49f, false, -1}};
  for (const auto& b : bands) EXPECT_EQ(drop_position(b.f, b.into), b.want) << b.f;
}

TEST(LayerRowCacheTest, ReusedUntilWhatRowsAreMadeOfChanges) {
  Tree t;
  const NodeId frame = t.add(NodeType::Frame, "Frame");
  const NodeId rect = t.add(NodeType::Rectangle, "Rect", frame);
  WidgetMemory memory;
  ExpandedLayers expanded{frame};
  engine::DocHandle first(t.document);
  // Frame is open, so the list holds Frame and Rect. The checks below compare the returned
  // LayerRowList itself with this one, not the rows in it, because what matters is that the list
  // was reused.
  const LayerRowList a = cached_layer_rows(memory, first, t.page(), expanded.hash(), "", expanded);
  ASSERT_EQ(a->size(), 2u);

  // A new document whose edit moved a layer: the same rows.
  doc::Document moved = first.get();
  (**moved.node_mut(rect)).width = 99;
  engine::DocHandle second(moved);
  EXPECT_EQ(cached_layer_rows(memory, second, t.page(), expanded.hash(), "", expanded), a);
  // A rename matters only while searching.
  doc::Document renamed = second.get();
  (**renamed.node_mut(rect)).name = "Other";
  engine::DocHandle third(renamed);
  EXPECT_EQ(cached_layer_rows(memory, third, t.page(), expanded.hash(), "", expanded), a);
  const LayerRowList searched = cached_layer_rows(memory, third, t.page(), 0, "rect", expanded);
  EXPECT_TRUE(searched->empty());
  // Hiding a layer changes the inherited flags of the rows below it.
  doc::Document hidden = third.get();
  (**hidden.node_mut(frame)).visible = false;
  engine::DocHandle fourth(hidden);
  (void)cached_layer_rows(memory, third, t.page(), expanded.hash(), "", expanded);
  const LayerRowList b = cached_layer_rows(memory, fourth, t.page(), expanded.hash(), "", expanded);
  EXPECT_NE(b, a);
  EXPECT_TRUE((*b)[1].hidden_by_ancestor);
  // The expanded set's hash follows every change and no order.
  ExpandedLayers other;
  other.insert(rect);
  other.insert(frame);
  other.erase(rect);
  EXPECT_EQ(other.hash(), expanded.hash());
  EXPECT_NE(ExpandedLayers{}.hash(), expanded.hash());
}

// Ten points a character: 240 points hold 23 characters and the "…".
TEST(DragGhostTextTest, LongNamesKeepTheirLogicalStartInEitherDirection) {
  // Counts characters, not bytes: UTF-8 continuation bytes, which have the form 10xxxxxx, are left
  // out. A Hebrew letter and the "…" thus measure 10 points each, like a Latin letter.
  const auto ten_per_char = [](std::string_view t) {
    return 10.0f * static_cast<float>(std::count_if(t.begin(), t.end(), [](char c) { return (c & 0xC0) != 0x80; }));
  };
  const std::string hebrew = "אבגדהוזחטיכלמנסעפצקרשת";  // 22 letters
  // 240 points hold 24 characters. The long Hebrew name has 22 + 5 = 27 letters, so the first 23
  // are kept, the last of them being the first of the five added.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Short", "Short"},
      {"Navigation bar background", "Navigation bar backgrou…"},
      // Drawn right to left: the logical start sits at the right end, the
      // ellipsis at the left.
      {"אבג", "גבא"},
      {hebrew + "אבגדה", "…אתשרקצפעסנמלכיטחזוהדגבא"},
  };
  for (const auto& [label, drawn] : cases) EXPECT_EQ(ghost_text(label, ten_per_char), drawn) << label;
}

TEST(PageRowsTest, DividersAreEmptyPagesNamedWithAHyphen) {
  Tree t;
  auto page = [&](std::string_view name) {
    auto id = doc::add_page(t.document, name);
    EXPECT_TRUE(id);
    return *id;
  };
  const NodeId dash = page("-");
  const NodeId dashed = page("--- Archive");
  const NodeId full = page("-held");
  t.add(NodeType::Rectangle, "r", full);
  const std::vector<PageRow> rows = page_rows(t.document);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_FALSE(rows[0].divider);
  EXPECT_EQ(rows[1], (PageRow{dash, "-", true}));
  EXPECT_EQ(rows[2], (PageRow{dashed, "--- Archive", true}));
  EXPECT_EQ(rows[3], (PageRow{full, "-held", false})) << "a page with a layer shows its name";
}

// ---- the panel in frames

struct LayersPanelFrames : LayersAppTest {
  testing::ToolkitFrames toolkit{1200, 800};
  const Rect area{0, 0, 240, 800};
  // Returns what one frame draws, for toolkit.frame and toolkit.click to run. The closure refers
  // to the fixture, so a test that replaces app draws the new one.
  std::function<void()> draw() {
    return [this] {
      testing::begin_panel_window("root", 1200, 800);
      left_panel_header(*app, area, {});
      ImGui::End();
    };
  }
  std::vector<A11yNode> tree_items() {
    std::vector<A11yNode> out;
    for (const A11yNode& n : a11y_nodes(widget_memory(ImGui::GetCurrentContext()))) {
      if (n.role == A11yRole::TreeItem) out.push_back(n);
    }
    return out;
  }
  const A11yNode* item(std::string_view label) {
    // The nodes live in a static vector, so the returned pointer is good until the next call of
    // item().
    static std::vector<A11yNode> items;
    items = tree_items();
    auto it = std::find_if(items.begin(), items.end(), [&](const A11yNode& n) { return n.label == label; });
    return it == items.end() ? nullptr : &*it;
  }
  // Presses the middle of the row. The bounds come from an earlier frame, so one must have been
  // drawn before. Shift is held for this click and let go afterwards.
  void click(const A11yNode& n, bool shift = false) {
    ImGui::GetIO().KeyShift = shift;
    toolkit.click((n.bounds.min_x + n.bounds.max_x) / 2, (n.bounds.min_y + n.bounds.max_y) / 2, draw());
    ImGui::GetIO().KeyShift = false;
  }
};

TEST_F(LayersPanelFrames, RowsAreLaidOutAndClicksSelect) {
  app->ui.expanded_layers = {outer, inner};
  toolkit.frame(draw());
  const std::vector<A11yNode> items = tree_items();
  ASSERT_EQ(items.size(), 5u);
  const float pitch = 32 + ImGui::GetStyle().ItemSpacing.y;
  for (std::size_t i = 0; i < items.size(); ++i) {
    EXPECT_FLOAT_EQ(items[i].bounds.max_y - items[i].bounds.min_y, 32.0f);
    EXPECT_FLOAT_EQ(items[i].bounds.min_y - items[0].bounds.min_y, pitch * static_cast<float>(i));
  }
  EXPECT_EQ(items[3].label, "Leaf");
  // Levels count from 1, so Leaf, two containers deep, is at 3.
  EXPECT_EQ(items[3].level, 3u);
  EXPECT_EQ(items[1].expanded, true);
  EXPECT_EQ(items[1].description, "Frame");

  click(*item("Leaf"));
  EXPECT_EQ(selection(), std::vector<NodeId>{leaf});
  EXPECT_TRUE(app->ui.layers_have_focus);
  // The plain click before made Leaf the anchor, so Shift takes everything from Top down to it, in
  // list order.
  click(*item("Top"), true);
  EXPECT_EQ(selection(), (std::vector<NodeId>{top, outer, inner, leaf}));
  ASSERT_TRUE(item("Leaf"));
  EXPECT_EQ(item("Leaf")->selected, true);
  // Below the rows: the selection goes.
  toolkit.click(100, 780, draw());
  EXPECT_TRUE(selection().empty());
}

TEST_F(LayersPanelFrames, OnlyVisibleRowsAreBuilt) {
  for (int i = 0; i < 2000; ++i) t.add(NodeType::Rectangle, "Many");
  app = make_app(t.document);
  toolkit.frame(draw());
  toolkit.frame(draw());
  // Rows of 32 points fill the 800-point area with 25 at most, less the headers, so 40 leaves room
  // for spare rows. More than 5 shows that the new document is the one drawn.
  const std::size_t built = tree_items().size();
  EXPECT_GT(built, 5u);
  EXPECT_LT(built, 40u) << "about one list height of rows";
}

TEST_F(LayersPanelFrames, EmptyPageAndEmptySearchTexts) {
  app = make_app(doc::Document("Empty"));
  toolkit.frame(draw());
  EXPECT_TRUE(tree_items().empty());
  app->ui.layer_search = "zzz";
  app->ui.layer_search_open = true;
  toolkit.frame(draw());
  EXPECT_TRUE(tree_items().empty());
}


TEST_F(LayersPanelFrames, ThePaneIsNamedAfterTheViewThatFillsIt) {
  // Puts name and place in one string: a pane whose bounds differ from the panel's area gets a
  // suffix and so fails the comparison with its name.
  const auto pane = [this]() -> std::string {
    for (const A11yNode& n : a11y_nodes(widget_memory(ImGui::GetCurrentContext()))) {
      if (n.role == A11yRole::Pane) return n.label + (n.bounds == area ? "" : " (elsewhere)");
    }
    return "none";
  };
  toolkit.frame(draw());
  EXPECT_EQ(pane(), "Layers");
  app->ui.left_tab = 1;
  toolkit.frame(draw());
  EXPECT_EQ(pane(), "Assets");
  app->ui.version_history.open = true;
  toolkit.frame(draw());
  EXPECT_EQ(pane(), "Version history") << "the history takes the whole panel, whichever tab was chosen";
  EXPECT_EQ(a11y_role_name(A11yRole::Pane), "pane");
}

}  // namespace
}  // namespace sketvane::ui
