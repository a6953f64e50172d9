// The layers list's rows from the layer tree, and the new-branch form.

#include "ui/widgets/layer_rows.hpp"

#include <gtest/gtest.h>

#include "doc/tree/tree.hpp"
#include "ui/editor_app.hpp"

namespace sketvane::ui {
namespace {

// The tests insert under this id without creating it, so a default-constructed document must
// already hold a node with it.
constexpr doc::NodeId kPage = 1;

// A failed insertion is recorded without stopping the test, and the id returned is then 0. Each
// new node ends up last among its parent's children, which the rows show as topmost.
doc::NodeId add(doc::Document& d, doc::NodeId parent, doc::NodeType type, std::string_view name = "layer") {
  auto id = doc::insert_new_node(d, parent, doc::NodeKind::of_type(type), name, 0, 0, 10, 10);
  EXPECT_TRUE(id) << name;
  return id.value_or(0);
}

// The walk starts with nothing hidden or locked, so a flag set in a row can only come from the
// tree itself.
std::vector<LayerRowEntry> rows_of(const doc::Document& d, const std::set<doc::NodeId>* expanded) {
  std::vector<LayerRowEntry> rows;
  collect_layer_rows(d, kPage, 0, false, false, expanded, rows);
  return rows;
}

TEST(CollectLayerRows, TopLayerFirstAndExpandedChildrenRightAfterTheirParent) {
  doc::Document d;
  const auto a = add(d, kPage, doc::NodeType::Frame, "a");
  const auto a1 = add(d, a, doc::NodeType::Rectangle, "a1");
  const auto a2 = add(d, a, doc::NodeType::Ellipse, "a2");
  const auto b = add(d, kPage, doc::NodeType::Rectangle, "b");
  const auto c = add(d, kPage, doc::NodeType::BooleanOp, "c");

  // Without an expanded set only the page's children appear, in reverse of insertion: a, b, c come
  // out as c, b, a.
  const auto closed = rows_of(d, nullptr);
  ASSERT_EQ(closed.size(), 3u);
  EXPECT_EQ(closed[0], (LayerRowEntry{c, 0, true, false, false}));  // a boolean group is always expandable
  EXPECT_EQ(closed[1], (LayerRowEntry{b, 0, false, false, false}));
  EXPECT_EQ(closed[2], (LayerRowEntry{a, 0, true, false, false}));

  // Expanding a2 adds no rows because it has no children; it still precedes a1, since nested
  // children are reversed too.
  const std::set<doc::NodeId> expanded{a, a2};
  const auto open = rows_of(d, &expanded);
  std::vector<std::pair<doc::NodeId, std::uint64_t>> order;
  for (const auto& r : open) order.emplace_back(r.id, r.depth);
  EXPECT_EQ(order,
            (std::vector<std::pair<doc::NodeId, std::uint64_t>>{{c, 0}, {b, 0}, {a, 0}, {a2, 1}, {a1, 1}}));

  // An id that names no node ends the walk before anything is appended.
  std::vector<LayerRowEntry> none;
  collect_layer_rows(d, 999, 0, false, false, &expanded, none);
  EXPECT_TRUE(none.empty());
}

TEST(CollectLayerRows, HiddenAndLockedAncestorsMarkTheirDescendants) {
  doc::Document d;
  const auto hidden_frame = add(d, kPage, doc::NodeType::Frame);
  const auto child = add(d, hidden_frame, doc::NodeType::Rectangle);
  const auto section = add(d, kPage, doc::NodeType::Section);
  const auto in_section = add(d, section, doc::NodeType::Rectangle);
  const auto locked = add(d, kPage, doc::NodeType::Group);
  const auto inner = add(d, locked, doc::NodeType::Frame);
  const auto deep = add(d, inner, doc::NodeType::Rectangle);
  d.node_mut(hidden_frame).value()->visible = false;
  d.node_mut(section).value()->as<doc::kinds::Section>()->contents_hidden = true;
  d.node_mut(locked).value()->locked = true;

  // All four parents must be expanded, or the rows of their children would be missing and the
  // lookups below would throw.
  const std::set<doc::NodeId> expanded{hidden_frame, section, locked, inner};
  std::map<doc::NodeId, LayerRowEntry> by_id;
  for (const auto& r : rows_of(d, &expanded)) by_id[r.id] = r;
  EXPECT_TRUE(by_id.at(child).hidden_by_ancestor);
  EXPECT_FALSE(by_id.at(hidden_frame).hidden_by_ancestor);  // pages never hide
  EXPECT_TRUE(by_id.at(in_section).hidden_by_ancestor);
  EXPECT_FALSE(by_id.at(section).hidden_by_ancestor);
  EXPECT_TRUE(by_id.at(inner).locked_by_ancestor);
  // The lock is handed down through the frame between, which is not locked itself.
  EXPECT_TRUE(by_id.at(deep).locked_by_ancestor);
  EXPECT_FALSE(by_id.at(deep).hidden_by_ancestor);
  // A layer's own lock does not mark its own row, only those beneath it.
  EXPECT_FALSE(by_id.at(locked).locked_by_ancestor);
}

TEST(CollectLayerRows, DeepTreesStopAtDepth64AndCyclesAreNotWalkedTwice) {
  doc::Document d;
  std::set<doc::NodeId> expanded;
  doc::NodeId parent = kPage;
  for (int i = 0; i < 70; ++i) {
    parent = add(d, parent, doc::NodeType::Frame);
    expanded.insert(parent);
  }
  const auto rows = rows_of(d, &expanded);
  // The 70 nested frames would have depths 0 to 69. The frame at depth 64 still gets a row but is
  // not opened, which leaves depths 0 to 64, or 65 rows.
  ASSERT_EQ(rows.size(), 65u);
  EXPECT_EQ(rows.back().depth, 64u);

  // A broken tree whose frame lists its own parent as a child.
  doc::Document broken;
  const auto a = add(broken, kPage, doc::NodeType::Frame);
  const auto b = add(broken, a, doc::NodeType::Frame);
  // Editing the child list directly closes the loop. When the walk reaches b its path holds the
  // page, a and b, so it lists a again and goes no further.
  broken.node_mut(b).value()->children.push_back(a);
  const std::set<doc::NodeId> both{a, b};
  const auto looped = rows_of(broken, &both);
  ASSERT_EQ(looped.size(), 3u);  // a, b, and a once more as b's child, not opened again
  EXPECT_EQ(looped[2].id, a);
}

}  // namespace
}  // namespace sketvane::ui
