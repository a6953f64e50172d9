/*
 * Checks the starting state of a new document for a normal and an empty name, then inserts a layer
 * to see which id it gets.
 */
#include "engine/core/default_document.hpp"

#include <gtest/gtest.h>

#include "doc/tree/tree.hpp"

namespace sketvane::engine {
namespace {

TEST(DefaultDocument, OnePageThatIsCurrentAndTheNextIdIsTwo) {
  for (const std::string name : {"Untitled", ""}) {
    doc::Document d = default_document(name);
    EXPECT_EQ(d.name, name);
    ASSERT_EQ(d.pages, std::vector<doc::NodeId>{1});
    EXPECT_EQ(d.current_page, std::optional<doc::NodeId>(1));
    ASSERT_NE(d.node(1), nullptr);
    EXPECT_EQ(d.node(1)->name, "Page 1");
    EXPECT_EQ(d.nodes().size(), 1u);
    EXPECT_EQ(d.id_client, 0u);
    EXPECT_TRUE(d.styles.empty());
    EXPECT_TRUE(d.variables.collections.empty());
    // Comes after the count of one node, which it would raise to two; the page holds id 1, so the
    // rectangle must get 2.
    auto id = doc::insert_new_node(d, 1, doc::NodeKind::of_type(doc::NodeType::Rectangle), "R", 0, 0, 1, 1);
    ASSERT_TRUE(id.has_value());
    EXPECT_EQ(*id, 2u);
  }
}

}  // namespace
}  // namespace sketvane::engine
