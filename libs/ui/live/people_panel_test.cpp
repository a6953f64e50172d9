/*
 * Checks the decisions behind the people strip and the spotlight banner without a window or a
 * running app. Sessions are filled in by hand with just the fields a function reads, and tests
 * that go through several states change one session step by step, so the order of those steps
 * matters.
 */
#include "ui/live/people_panel.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "base/json/writer.hpp"
#include "ui/comments/person_avatar.hpp"

namespace sketvane::ui {
namespace {

namespace json = base::json;

TEST(PeoplePanel, SlotsAndTheOverflowBadge) {
  // From 42 points down the formula gives 0 or less and the floor of one place applies. 101.9 and
  // 102 lie on either side of the step from 2 to 3.
  const struct {
    float width;
    std::size_t slots;
  } widths[] = {{100, 2}, {101.9f, 2}, {102, 3}, {62, 1}, {42, 1}, {20, 1}, {-5, 1},
                {std::numeric_limits<float>::quiet_NaN(), 1}, {std::numeric_limits<float>::infinity(), 1'000'000}};
  for (const auto& w : widths) EXPECT_EQ(people_slots(w.width), w.slots) << w.width;
  // Shown and hidden add up to the number of people in each row, and no row hides exactly one.
  const struct {
    std::size_t peers, slots;
    StripCount count;
  } strips[] = {
      {2, 2, {2, 0}},  // both show
      {3, 2, {1, 2}},  // one avatar and "+2"
      {1, 1, {1, 0}},
      {2, 1, {0, 2}},  // only the badge
      {0, 3, {0, 0}},
      {9, 4, {3, 6}},
  };
  for (const auto& s : strips) EXPECT_EQ(strip_count(s.peers, s.slots), s.count) << s.peers << " in " << s.slots;
}

TEST(PeoplePanel, ClickingTheFollowedPersonStopsFollowing) {
  // The written JSON is compared, so the member's name and the number's form are pinned as the
  // command receives them.
  EXPECT_EQ(json::to_string(follow_arguments(5, 5)), "{}");
  EXPECT_EQ(json::to_string(follow_arguments(5, 3)), R"({"client":5})");
  EXPECT_EQ(json::to_string(follow_arguments(5, std::nullopt)), R"({"client":5})");
}

TEST(PeoplePanel, OwnNameAndColourFallBackOutsideASession) {
  engine::LiveSession none;
  engine::Prefs prefs;
  prefs.user_name = "  Grace ";
  EXPECT_EQ(own_person_name(none, prefs), "  Grace ") << "the preference as stored";
  EXPECT_EQ(own_person_colour(none), hex(0x14AE5C));
  engine::LiveSession live;
  live.connection.emplace();
  live.connection->name = "Grace H";
  live.connection->color = "#FFCD29";
  EXPECT_EQ(own_person_name(live, prefs), "Grace H");
  EXPECT_EQ(own_person_colour(live), hex(0xFFCD29));
  // The connection stays while its name is emptied: the name falls back to the preference, but the
  // colour is still read from the connection. Without its # the text cannot be parsed and gives
  // the default person colour, not the green used outside a session.
  live.connection->name.clear();
  live.connection->color = "FFCD29";
  EXPECT_EQ(own_person_name(live, prefs), "  Grace ");
  EXPECT_EQ(own_person_colour(live), kDefaultPersonColor) << "an unreadable colour text";
}

TEST(PeoplePanel, TheListSaysWhyNobodyIsThere) {
  using Kind = engine::SessionStatus::Kind;
  // Only these two states mean that there is no session; while connecting, the list already speaks
  // of nobody else being there.
  EXPECT_EQ(people_list_note(Kind::Off), "Not in a live session");
  EXPECT_EQ(people_list_note(Kind::Failed), "Not in a live session");
  EXPECT_EQ(people_list_note(Kind::Connecting), "Nobody else is here yet");
  EXPECT_EQ(people_list_note(Kind::Live), "Nobody else is here yet");
}

TEST(PeoplePanel, TheSpotlightBannerOffersStopOrFollow) {
  engine::LiveSession s;
  s.peers[3] = collab::Peer{.client_id = 3, .name = "Ada", .color = "#0D99FF"};
  EXPECT_FALSE(spotlight_banner_model(s)) << "nobody spotlights";
  // Only the flag is set, with no spotlight from anybody, and it is enough for the Stop banner.
  s.spotlighting = true;
  auto b = spotlight_banner_model(s);
  ASSERT_TRUE(b);
  EXPECT_EQ(b->message, "You're spotlighting: everyone follows your view");
  EXPECT_EQ(b->action, "Stop");
  EXPECT_FALSE(b->follow);
  s.spotlighting = false;
  s.spotlight = 3;
  s.following = 3;
  EXPECT_FALSE(spotlight_banner_model(s)) << "following the person who spotlights";
  // Leaving the followed person brings the offer back, with the client that the button is to
  // follow.
  s.following.reset();
  b = spotlight_banner_model(s);
  ASSERT_TRUE(b);
  EXPECT_EQ(b->message, "Ada is spotlighting");
  EXPECT_EQ(b->action, "Follow");
  EXPECT_EQ(b->follow, 3u);
  s.spotlight = 8;
  EXPECT_FALSE(spotlight_banner_model(s)) << "a spotlighting client who is not among the peers";
}

}  // namespace
}  // namespace sketvane::ui
