/*
 * Pins the exact JSON text of the row builders. Rows come from small literals or a tiny document,
 * go through one writing helper and are compared as whole strings. Key order, null against "" and
 * the skipping of unknown ids are therefore checked together, and a change in the writer's
 * formatting would fail here too.
 */
#include "engine/support/result_rows.hpp"

#include <gtest/gtest.h>

#include "base/json/writer.hpp"
#include "doc/tree/document_test_fixture.hpp"

namespace sketvane::engine {
namespace {
namespace json = base::json;
using doc::NodeType;

std::string text(const json::Array& rows) { return json::to_string(json::Value(rows)); }

TEST(ResultRows, LibraryRows) {
  const NameRow names[] = {{"S:1", "Red"}};
  EXPECT_EQ(text(name_rows(names)), R"([{"id":"S:1","name":"Red"}])");

  // The first record lacks a local id and the second a name, so both null cases show.
  const RecordUpdateRow records[] = {{"", "k1", "Blue"}, {"V:3", "k2", std::nullopt}};
  EXPECT_EQ(text(record_update_rows(records)),
            R"([{"id":null,"key":"k1","name":"Blue"},{"id":"V:3","key":"k2","name":null}])");

  const ComponentUpdateRow components[] = {{12, 4, "Button"}, {13, 9, std::nullopt}};
  EXPECT_EQ(text(component_update_rows(components)),
            R"([{"id":12,"key":4,"name":"Button"},{"id":13,"key":9,"name":""}])");

  const ShareLinkRow links[] = {{"L1", true, "Team", 1700000000}, {"L2", false, "", 5}};
  EXPECT_EQ(text(share_link_rows(links)),
            R"([{"access":"view","created":1700000000,"id":"L1","label":"Team"},)"
            R"({"access":"edit","created":5,"id":"L2","label":""}])");
}

TEST(ResultRows, LayerRowsSkipMissingIds) {
  doc::testing::TestDoc t;
  const NodeId frame = t.add(NodeType::Frame, t.page, 0, 0, 10, 10, "Card");
  const NodeId label = t.add(NodeType::Text, frame, 0, 0, 10, 10, "Label");
  // The child is listed before its parent to prove that input order is kept, not tree order; 999
  // names no layer and leaves no row.
  const NodeId ids[] = {label, 999, frame};
  EXPECT_EQ(text(exposed_rows(t.doc, ids)), R"([{"id":3,"name":"Label"},{"id":2,"name":"Card"}])");

  const std::pair<NodeId, std::uint64_t> hits[] = {{label, 2}, {999, 1}, {frame, 1}};
  EXPECT_EQ(text(layer_at_rows(t.doc, hits)),
            R"([{"depth":2,"id":3,"name":"Label","type":"TEXT"},{"depth":1,"id":2,"name":"Card","type":"FRAME"}])");
}

// PAGE and SLICE are the two ends of the name table, so an entry lost in between shows up at
// SLICE.
TEST(ResultRows, KindNames) {
  EXPECT_EQ(node_type_upper_name(NodeType::BooleanOp), "BOOLEAN_OPERATION");
  EXPECT_EQ(node_type_upper_name(NodeType::ComponentSet), "COMPONENT_SET");
  EXPECT_EQ(node_type_upper_name(NodeType::Page), "PAGE");
  EXPECT_EQ(node_type_upper_name(NodeType::Slice), "SLICE");
}

}  // namespace
}  // namespace sketvane::engine
