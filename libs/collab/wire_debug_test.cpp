/*
 * Checks the text form against exact expected strings, one row for each shape: named fields, a
 * single value, a bare tuple and a name alone, also nested in each other. The rows call only the
 * public `debug_text` overloads, so they cover the field lists and node id masks along with the
 * writer. A change to a record's fields, their order or their names shows up here as a differing
 * text.
 */
#include "collab/wire_debug.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/json/reader.hpp"

namespace sketvane::collab {
namespace {

TEST(WireDebugText, Forms) {
  // Twenty items are four more than `kDebugListedItems`, so the Blocked row ends in "… 4 more"
  // after item "15".
  std::vector<std::string> many;
  for (int i = 0; i < 20; ++i) many.push_back(std::to_string(i));
  struct Case {
    std::string text;
    std::string expected;
  };
  // The Presence row tells node ids from other numbers: client_id 3 stays plain, while page 1 and
  // the selected 4 become NodeId(1) and NodeId(4). In the Changes row the number 0.5 is quoted
  // because a document value is shown as its JSON text.
  const Case cases[] = {
      {debug_text(ServerAnswer{ServerAnswer::Failed{""}}), R"(Failed { reason: "" })"},
      {debug_text(ServerAnswer{ServerAnswer::Failed{"no \"such\" link\n"}}), R"(Failed { reason: "no \"such\" link\n" })"},
      {debug_text(ServerMessage{ServerMessage::Refused{"wrong session token"}}), R"(Refused { reason: "wrong session token" })"},
      {debug_text(ServerMessage{ServerMessage::Admin{{ServerAnswer::Ready{}}}}), "Admin(Ready)"},
      {debug_text(ServerMessage{ServerMessage::Library{{LibraryAnswer::Ready{Access::View}}}}),
       "Library(Ready { access: View })"},
      {debug_text(PluginAnswer{PluginAnswer::Ready{false}}), "Ready { publisher: false }"},
      {debug_text(ServerAnswer{ServerAnswer::Owned{{OwnedFile{"d", {"l"}, std::nullopt}, std::nullopt}}}),
       R"(Owned([Some(OwnedFile { name: "d", links: ["l"], expires: None }), None]))"},
      {debug_text(LibraryAnswer{LibraryAnswer::Usage{{FileUsage{Usage{"f", {{300, 2}}}, 5}}}}),
       R"(Usage([FileUsage { usage: Usage { file: "f", components: [(300, 2)] }, updated: 5 }]))"},
      // An archive is its size; a long list its first items and a count.
      {debug_text(LibraryAnswer{LibraryAnswer::Library{3, std::vector<std::uint8_t>(3000, 7)}}),
       "Library { version: 3, archive: <3000 bytes> }"},
      {debug_text(ServerAnswer{ServerAnswer::Blocked{many}}),
       R"(Blocked(["0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14", "15", … 4 more]))"},
      {debug_text(ServerMessage{ServerMessage::Hosting{HostInfo{true, "Team", "t", 60, 64, 9}}}),
       R"(Hosting(HostInfo { open: true, operator: "Team", terms: "t", idle_secs: 60, max_file_mb: 64, expires: Some(9) }))"},
      {debug_text(ServerMessage{ServerMessage::PresenceOf{
           3, Presence{Presence::Cursor{1, 2.5, -3}, std::vector<NodeId>{4}, std::nullopt, std::nullopt}}}),
       "Presence { client_id: 3, presence: Presence { cursor: Some((NodeId(1), 2.5, -3.0)), selection: "
       "Some([NodeId(4)]), viewport: None, editing_text: None } }"},
      {debug_text(ServerMessage{ServerMessage::Changes{
           Accepted{1, 2, 3,
                    {{RecordOp::Set{9, NodeField::Opacity, base::json::parse("0.5").value()}},
                     {RecordOp::Remove{{EntryKey::DevSnapshot{7}}}}}}}}),
       R"(Changes(Accepted { seq: 1, author: 2, batch_id: 3, changes: [Set { id: NodeId(9), prop: Opacity, )"
       R"(value: "0.5" }, Remove { entry: DevSnapshot(NodeId(7)) }] }))"},
      {debug_text(ServerMessage{ServerMessage::Pong{}}), "Pong"},
  };
  // EXPECT_EQ goes on after a mismatch, so one run reports each failing row, and the printed texts
  // tell which row it was.
  for (const Case& c : cases) EXPECT_EQ(c.text, c.expected);
}

}  // namespace
}  // namespace sketvane::collab
