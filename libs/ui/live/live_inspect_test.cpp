/*
 * Checks the inspection JSON by setting the application's state directly and comparing single
 * members as serialised text. The fixture supplies an application with an active document; no
 * connection is made, since the sessions are plain values put into the engine. The final test is
 * apart from this: it checks the ranking of repaint causes from a map alone.
 */
#include "ui/live/live_inspect.hpp"

#include <gtest/gtest.h>

#include "base/json/writer.hpp"
#include "ui/runner_test_support.hpp"
#include "ui/ui_inspect.hpp"

namespace sketvane::ui {
namespace {

namespace json = base::json;
using testing::AppFixture;

using LiveInspect = AppFixture;

// Gives the member's JSON text, so a string comes back with its quotes. A missing member gives a
// marker that no JSON text equals, which keeps it distinct from a member that is null.
std::string member(const json::Value& v, std::string_view key) {
  const json::Value* m = v.find(key);
  return m ? json::to_string(*m) : "<absent>";
}

TEST_F(LiveInspect, WithoutASessionEverythingIsOff) {
  const json::Value live = live_state_json(*app);
  const std::pair<const char*, const char*> expected[] = {
      {"session", "null"}, {"sessions", "0"},      {"state", R"("off")"}, {"role", "null"},
      {"peers", "0"},      {"following", "null"},  {"chats", "{}"},       {"chatBox", "null"},
      {"cursorsShown", "[]"}, {"code", "null"},    {"share", "null"},     {"chat", R"("")"},
      {"spotlighting", "false"}, {"joinDialog", "false"}, {"readOnly", "null"},
  };
  for (const auto& [k, v] : expected) EXPECT_EQ(member(live, k), v) << k;
  EXPECT_EQ(member(ui_state_json(*app), "live"), "<absent>") << "the source is the program's to install";
}

TEST_F(LiveInspect, ASharedSessionWithItsPeopleChatsAndBox) {
  engine::LiveSession s;
  s.id = 12;
  // Ties the session to the active document, the one whose session live_state_json reports.
  s.home_tab = s.edit_tab = app->engine.active_tab()->id;
  s.status.kind = engine::SessionStatus::Kind::Live;
  // The guest flag is left at its default, which the expected role of host relies on.
  s.connection.emplace();
  s.connection->name = "Grace";
  s.connection->color = "#14AE5C";
  s.connection->client_id = 1;
  s.peers[2] = collab::Peer{.client_id = 2, .name = "Ada", .color = "#9747FF"};
  s.peers[10] = collab::Peer{.client_id = 10, .name = "Alan", .color = "#F24822"};
  // Given in descending order, like the cursor positions below, so the expected output shows that
  // the order comes from the containers and not from insertion.
  s.peer_chats = {{10, "hi"}, {2, "yo"}};
  s.following = 10;
  s.signals = true;
  s.chat = "brb";
  engine::Shared links;
  links.edit.link = "e";
  links.edit.code = "ABCDEFGHIJKLMNOPQRST";
  links.view.emplace();
  links.view->link = "v";
  links.view->code = "XYZXYZXYZ";
  s.share.emplace();
  s.share->links = links;
  s.share->access = collab::Access::View;
  // The map holds a copy, so later changes must go through the stored session and not through `s`.
  app->engine.live.sessions.emplace(s.id, s);
  app->live_overlay.cursor_positions = {{10, {1, 2}}, {2, {3, 4}}};
  app->live_overlay.chat_box = CursorChatBox{.started = 1.0, .text = "typ", .editing = true};
  json::Value live = live_state_json(*app);
  const std::pair<const char*, const char*> expected[] = {
      {"session", "12"},
      {"sessions", "1"},
      {"state", R"("live")"},
      {"role", R"("host")"},
      {"peers", "2"},
      {"following", "10"},
      {"signals", "true"},
      {"chat", R"("brb")"},
      {"chats", R"({"10":"hi","2":"yo"})"},  // keys in byte order, as every object
      {"chatBox", R"({"editing":true,"text":"typ"})"},
      {"cursorsShown", "[2,10]"},
      {"code", R"("XYZ-XYZ-XYZ")"},  // the view code, for view access
      {"share", R"({"access":"view","shared":true,"via":"online"})"},
  };
  for (const auto& [k, v] : expected) EXPECT_EQ(member(live, k), v) << k;

  // View access with only an edit code: no code.
  auto& stored = app->engine.live.sessions.at(12);
  // The edit link and its code remain, so a null here proves that view access does not fall back
  // to them.
  stored.share->links->view.reset();
  EXPECT_EQ(member(live_state_json(*app), "code"), "null");
  // The same links now yield the edit code. Its 20 letters are grouped in fives, where the 9 of
  // the view code were grouped in threes.
  stored.share->access = collab::Access::Edit;
  stored.share->local = true;
  // The JSON is a snapshot, so it has to be built again to show the changed sharing.
  live = live_state_json(*app);
  EXPECT_EQ(member(live, "code"), R"("ABCDE-FGHIJ-KLMNO-PQRST")");
  EXPECT_EQ(member(live, "share"), R"({"access":"edit","shared":true,"via":"local"})");
  // The sharing itself stays, with edit access, and only its links go.
  stored.share->links.reset();
  EXPECT_EQ(member(live_state_json(*app), "code"), "null") << "a sharing without its credentials";
}

TEST_F(LiveInspect, TheSharePopoversChoicesAndItsReportForm) {
  const std::pair<const char*, const char*> closed[] = {{"local", "false"}, {"advanced", "false"}, {"report", "null"}};
  for (const auto& [k, v] : closed) EXPECT_EQ(member(live_state_json(*app), k), v) << k;
  app->share_popover.local = true;
  app->share_popover.advanced = true;
  // Empty but present: the form counts as open and must read as an empty string, not as null.
  app->share_popover.report_text = "";
  const std::pair<const char*, const char*> open[] = {{"local", "true"}, {"advanced", "true"}, {"report", R"("")"}};
  for (const auto& [k, v] : open) EXPECT_EQ(member(live_state_json(*app), k), v) << k << ": an open form, empty";
}

TEST(RepaintCauses, TheTwelveMostFrequentWithTiesInFileAndLineOrder) {
  std::map<RepaintCause, std::uint64_t> causes;
  for (std::uint32_t i = 0; i < 20; ++i) causes[{"a.cpp", i}] = i % 4;
  causes[{"b.cpp", 7}] = 9;
  const json::Value list = repaint_causes_json(causes);
  ASSERT_EQ(list.as_array().size(), 12u);
  EXPECT_EQ(json::to_string(list.as_array()[0]), R"({"at":"b.cpp:7","count":9})");
  std::string order;
  for (std::size_t i = 1; i < 12; ++i) order += std::string(list.as_array()[i].find("at")->as_string()) + " ";
  // Within a tie lines go by number and not as text: 7 comes before 11.
  EXPECT_EQ(order,
            "a.cpp:3 a.cpp:7 a.cpp:11 a.cpp:15 a.cpp:19 a.cpp:2 a.cpp:6 a.cpp:10 a.cpp:14 a.cpp:18 a.cpp:1 ");
  EXPECT_EQ(json::to_string(repaint_causes_json({})), "[]");
}

}  // namespace
}  // namespace sketvane::ui
