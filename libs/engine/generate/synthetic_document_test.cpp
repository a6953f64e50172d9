#include "engine/generate/synthetic_document.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace sketvane::engine {
namespace {

using doc::NodeId;
using doc::NodeType;

// What the generator lists, found again by walking the finished document:
// the screens are the page's frames after the Button, and a screen's small
// layers are its own texts, ellipses and rectangles (its header and card
// hold theirs, its instances are the Button's).
struct Walked {
  std::vector<NodeId> screens;
  std::vector<NodeId> small_layers;
};
Walked walk(const doc::Document& d, NodeId page) {
  Walked out;
  const doc::Node* p = d.node(page);
  if (p == nullptr) return out;
  for (std::size_t i = 1; i < p->children.size(); ++i) {
    const NodeId screen = p->children[i];
    out.screens.push_back(screen);
    for (const NodeId child : d.node(screen)->children) {
      const NodeType type = d.node(child)->kind.type();
      if (type == NodeType::Text || type == NodeType::Ellipse || type == NodeType::Rectangle)
        out.small_layers.push_back(child);
    }
  }
  return out;
}

TEST(SyntheticDocument, ListsTheScreensAndSmallLayersAWalkOfItFinds) {
  const struct {
    std::uint64_t layers;
    std::size_t screens;
    std::size_t small_layers;
  } rows[] = {
      {10, 1, 2},    {11, 1, 0},   {13, 1, 0},    {24, 1, 2},        {25, 1, 3},
      {53, 1, 31},   {54, 2, 31},  {103, 2, 62},  {1000, 20, 19 * 31 + 28}, {10'000, 200, 199 * 31 + 28},
  };
  for (const auto& row : rows) {
    auto made = synthetic_document(row.layers);
    ASSERT_TRUE(made.has_value()) << made.error();
    const doc::Node* page = made->document.node(made->page);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(made->document.current_page, made->page);
    ASSERT_FALSE(page->children.empty());
    EXPECT_EQ(made->button, page->children[0]);
    EXPECT_EQ(made->document.node(made->button)->kind.type(), NodeType::Component);
    const Walked walked = walk(made->document, made->page);
    EXPECT_EQ(made->screens, walked.screens) << row.layers;
    EXPECT_EQ(made->small_layers, walked.small_layers) << row.layers;
    EXPECT_EQ(made->screens.size(), row.screens) << row.layers;
    EXPECT_EQ(made->small_layers.size(), row.small_layers) << row.layers;
  }
}

}  // namespace
}  // namespace sketvane::engine
