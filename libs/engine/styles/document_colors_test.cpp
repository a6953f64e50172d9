#include "engine/styles/document_colors.hpp"

#include <gtest/gtest.h>

#include "doc/tree/document.hpp"
#include "doc/tree/tree.hpp"

namespace sketvane::engine {
namespace {

doc::Paint solid(doc::Color c, float opacity = 1, bool visible = true) {
  return doc::Paint{.kind = doc::SolidPaint{c}, .opacity = opacity, .visible = visible};
}

struct Page {
  doc::Document document{"Colours"};
  NodeId add(std::vector<doc::Paint> fills, std::vector<doc::Paint> strokes = {},
             std::optional<NodeId> parent = std::nullopt) {
    auto id = doc::insert_new_node(document, parent.value_or(document.pages.front()),
                                   doc::NodeKind::of_type(doc::NodeType::Frame), "f", 0, 0, 10, 10);
    doc::Node* n = *document.node_mut(*id);
    n->fills = doc::SharedList<doc::Paint>(std::move(fills));
    n->strokes = doc::SharedList<doc::Paint>(std::move(strokes));
    return *id;
  }
};

std::vector<std::pair<std::string, std::uint64_t>> listed(const doc::Document& d, NodeId root) {
  std::vector<std::pair<std::string, std::uint64_t>> out;
  for (const DocumentColorEntry& e : document_colors(d, root)) out.emplace_back(e.color.to_hex(), e.count);
  return out;
}

TEST(DocumentColors, CountsVisibleSolidsMostUsedFirst) {
  Page p;
  const doc::Color red{1, 0, 0, 1}, blue{0, 0, 1, 1}, green{0, 1, 0, 1};
  const NodeId frame = p.add({solid(blue)}, {solid(red)});
  p.add({solid(red), solid(green, 1, false)}, {}, frame);
  p.add({solid(blue), doc::Paint{.kind = doc::Gradient{}}}, {}, frame);
  p.add({solid(green)});
  const auto got = listed(p.document, p.document.pages.front());
  // Blue and red twice, ordered by their hex text; the hidden green and
  // the gradient count nothing.
  EXPECT_EQ(got, (std::vector<std::pair<std::string, std::uint64_t>>{{"#0000FF", 2}, {"#FF0000", 2}, {"#00FF00", 1}}));
  EXPECT_EQ(listed(p.document, frame).size(), 2u) << "a layer's own subtree";
  EXPECT_TRUE(listed(p.document, 9999).empty());
}

// The opacity counts twice: half a colour at half opacity is 1/8, and the
// same red at another alpha is another entry, the lower alpha first.
TEST(DocumentColors, AlphaFoldsTheOpacityInTwice) {
  Page p;
  p.add({solid({1, 0, 0, 0.5f}, 0.5f)});
  p.add({solid({1, 0, 0, 1})});
  const std::vector<DocumentColorEntry> got = document_colors(p.document, p.document.pages.front());
  ASSERT_EQ(got.size(), 2u);
  EXPECT_FLOAT_EQ(got[0].color.a, 0.125f);
  EXPECT_EQ(got[1].color.a, 1.0f);
}

}  // namespace
}  // namespace sketvane::engine
