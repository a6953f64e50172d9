/*
 * Checks both filters against tables of cases. One small document holds a layer for each parent
 * situation, and a tied session is compared with server addresses and file ids that differ in
 * spelling, port, scheme or case.
 */
#include "engine/collab/filters.hpp"

#include <gtest/gtest.h>

#include "doc/tree/document_test_fixture.hpp"
#include "engine/core/core_types.hpp"

namespace sketvane::engine {
namespace {
using doc::NodeType;

TEST(Filters, ListedComponents) {
  doc::testing::TestDoc t;
  const NodeId set = t.add(NodeType::ComponentSet, t.page);
  const NodeId variant = t.add(NodeType::Component, set);
  const NodeId lone = t.add(NodeType::Component, t.page);
  const NodeId instance = t.add(NodeType::Instance, t.page);
  // The instance points to a listed component and is still not listed itself: the layer's own type
  // decides.
  t.edit(instance).as<doc::NodeKind::Instance>()->component = lone;
  const NodeId frame = t.add(NodeType::Frame, t.page);
  const NodeId in_frame = t.add(NodeType::Component, frame);
  // A component whose recorded parent no longer exists.
  const NodeId orphan = t.add(NodeType::Component, t.page);
  t.edit(orphan).parent = 777;
  // A component that names no parent at all.
  doc::Node loose = doc::Node::make(900, doc::NodeKind::of_type(NodeType::Component), "loose", 1, 1);
  // The id 900 is set by hand, so the table below can name this layer by number.
  t.doc.put_node(doc::NodeRef(std::move(loose)), false);

  const struct {
    NodeId id;
    bool listed;
  } cases[] = {
      {set, true}, {variant, false}, {lone, true},     {instance, false},
      {frame, false}, {in_frame, true}, {orphan, true}, {900, true}, {t.page, false},
  };
  for (const auto& k : cases) EXPECT_EQ(is_listed_component(t.doc, t.get(k.id)), k.listed) << k.id;
}

TEST(Filters, SessionsOfFile) {
  // The stored address has capitals, a port and a trailing slash, so the first case matches only
  // if the session's side is folded too.
  const SessionAddress tied{"wss://Team.Example:443/", "file-1"};
  const struct {
    std::optional<SessionAddress> session;
    std::string server;
    std::string file;
    bool matches;
  } cases[] = {
      {tied, "wss://team.example", "file-1", true},
      // Only what the address key removes or folds may differ.
      {tied, "  WSS://TEAM.EXAMPLE/?x=1", "file-1", true},
      {tied, "wss://team.example:8443", "file-1", false},
      {tied, "ws://team.example", "file-1", false},
      // File ids compare byte for byte.
      {tied, "wss://team.example", "FILE-1", false},
      {tied, "wss://team.example", "file-1 ", false},
      {std::nullopt, "wss://team.example", "file-1", false},
      {std::nullopt, "", "", false},
  };
  // The last case shows that an absent session does not match even an empty server and file id.
  for (const auto& k : cases)
    EXPECT_EQ(is_session_of_file(k.session, k.server, k.file), k.matches) << k.server << " " << k.file;
}

}  // namespace
}  // namespace sketvane::engine
