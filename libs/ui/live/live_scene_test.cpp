// The live session's panels drawn in a real window with the editor's
// fonts: the people strip and its list, clicks on avatars and on the own
// avatar's menu, the spotlight banner, the follow frame with the others'
// pointers and a chat bubble, and the user's cursor chat field typed into
// with the toolkit's own input. The session is a record the test writes;
// following and spotlighting are stand-in commands that note their
// arguments, the chat is the engine's own.

#include <gtest/gtest.h>
#include <imgui.h>

#include <string>
#include <vector>

#include "base/json/writer.hpp"
#include "collab/history.hpp"
#include "engine/core/registry.hpp"
#include "ui/a11y/a11y_state.hpp"
#include "ui/editor_app.hpp"
#include "ui/live/cursor_chat.hpp"
#include "ui/live/people_panel.hpp"
#include "ui/live/peer_cursors.hpp"
#include "ui/runner_test_support.hpp"
#include "ui/scene_test_support.hpp"
#include "ui/widget_memory.hpp"

namespace sketvane::ui {
namespace {

namespace json = base::json;
using testing::AppFixture;
using testing::Object;
using testing::Value;

// The handlers below are plain functions with no state of their own, so all of them write to this
// one list for the whole process. SetUp empties it, or calls of one test would show up in the
// next.
std::vector<std::string>& ran() {
  static std::vector<std::string> calls;
  return calls;
}

// A string literal cannot be a template argument for a pointer, which is why the ids are named
// arrays. Each id makes its own handler; it notes the id, a space and the arguments as JSON, then
// succeeds with an empty object.
template <const char* Id>
engine::CommandResult note(engine::Engine&, const Value& args) {
  ran().push_back(std::string(Id) + " " + json::to_string(args));
  return Value(Object{});
}
constexpr char kFollow[] = "collab.follow";
constexpr char kSpotlight[] = "collab.spotlight";

const engine::CommandRegistry& noting_registry() {
  static const engine::CommandRegistry r = [] {
    engine::CommandRegistry r = engine::build_command_registry();
    r.add({.id = kFollow, .label = "Follow", .handler = note<kFollow>});
    r.add({.id = kSpotlight, .label = "Spotlight", .handler = note<kSpotlight>});
    return r;
  }();
  return r;
}

// The slot of KeysDown that stands for Escape in the last test. The key map and the press must use
// the same slot.
constexpr int kEscapeKey = 41;

struct LiveScene : AppFixture {
  // Points at the entry in the app's session table, so a test can change the session between two
  // draws and the panels see it.
  engine::LiveSession* session = nullptr;

  void SetUp() override {
    AppFixture::SetUp();
    app->engine.commands = &noting_registry();
    ran().clear();
    engine::LiveSession s;
    s.id = 21;
    s.home_tab = s.edit_tab = app->engine.active_tab()->id;
    s.status.kind = engine::SessionStatus::Kind::Live;
    s.signals = true;
    s.connection.emplace();
    s.connection->name = "Grace Hopper";
    s.connection->color = "#14AE5C";
    // The user is client 1 and is not among the peers. Client numbers are not list positions: the
    // third person below is client 5.
    s.connection->client_id = 1;
    const std::pair<std::uint32_t, const char*> people[] = {{2, "Ada Byron"}, {3, "Alan Turing"}, {5, "Edsger D"}};
    const char* colours[] = {"#9747FF", "#F24822", "#FFCD29"};
    for (std::size_t i = 0; i < 3; ++i)
      s.peers[people[i].first] = collab::Peer{.client_id = people[i].first, .name = people[i].second,
                                              .color = colours[i]};
    // The address is taken from the table after the move, since the local record ends with SetUp.
    session = &app->engine.live.sessions.emplace(s.id, std::move(s)).first->second;
    // The page at zoom 1 on a canvas of 480 × 320 from the window's corner.
    app->canvas.canvas_rect = Rect{0, 0, 480, 320};
    // With the centre at half of 480 × 320 and zoom 1, page and window coordinates are the same:
    // page point (150, 120) is drawn at pixel (150, 120).
    engine::ViewState& view = app->engine.active_tab()->view;
    view.view_width = 480;
    view.view_height = 320;
    view.center_x = 240;
    view.center_y = 160;
    view.zoom = 1;
  }

  // The strip in a panel's top bar, `width` points of it free.
  void strip(float width) {
    // The window is pinned to the corner so that the fixed click positions in the tests are also
    // positions in the strip.
    ImGui::SetNextWindowPos({0, 0});
    ImGui::SetNextWindowSize({width + 60, 300});
    ImGui::Begin("bar", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
    people_panel(*app, Rect{0, 0, width, 48});
    ImGui::End();
  }
  // The button is down in the press frame only and the pointer rests on the spot throughout. The
  // release comes one frame later, so a draw has to run past the press frame for the click to
  // count.
  static testing::SceneInput click_at(float x, float y, int press_frame = 1) {
    return [x, y, press_frame](ImGuiIO& io, int frame) {
      io.MousePos = {x, y};
      io.MouseDown[0] = frame == press_frame;
    };
  }
  // The last node of that name published so far (the scene window keeps
  // every frame's nodes).
  std::optional<Rect> node_bounds(std::string_view label) {
    // A later match replaces an earlier one. A label may be left over from an older frame, so a
    // test that asks whether something is still shown calls a11y_begin_frame before it draws.
    std::optional<Rect> found;
    for (const A11yNode& n : a11y_nodes(widget_memory(ImGui::GetCurrentContext())))
      if (n.label == label) found = n.bounds;
    return found;
  }
};

TEST_F(LiveScene, TheStripShowsWhatFitsAndClicksFollowOrStop) {
  auto window = testing::SceneWindow::open(360, 240, false);
  ASSERT_TRUE(window) << window.error();
  std::vector<std::string> labels;
  (void)(*window)->draw([&](int) {
    strip(100);
    // Without this the list would repeat labels, as each frame copies all the nodes gathered so
    // far.
    labels.clear();
    for (const A11yNode& n : a11y_nodes(widget_memory(ImGui::GetCurrentContext()))) labels.push_back(n.label);
  });
  // Two slots for three people: Ada's avatar and "+2".
  EXPECT_NE(std::ranges::find(labels, "Follow Ada Byron"), labels.end());
  EXPECT_EQ(std::ranges::find(labels, "Follow Alan Turing"), labels.end());
  EXPECT_NE(std::ranges::find(labels, "You"), labels.end()) << "the own avatar is a button while live";

  // Ada's avatar is centred at (14 + 20, 24).
  (void)(*window)->draw([&](int) { strip(100); }, 4, click_at(34, 24));
  // The same click on a person already followed must stop, which is collab.follow with no client.
  session->following = 2;
  (void)(*window)->draw([&](int) { strip(100); }, 4, click_at(34, 24));
  EXPECT_EQ(ran(), (std::vector<std::string>{R"(collab.follow {"client":2})", "collab.follow {}"}));

  // The list, its rows clicked: another person starts following them.
  ran().clear();
  // The own avatar is centred at 14 and the three others 20 apart at 34, 54 and 74. The click 22
  // further on, at x = 96, opens the list.
  const auto list_open = (*window)->draw([&](int) { strip(240); }, 5, click_at(14 + 20 * 3 + 22, 24));
  // The comparison returns a value only when the picture differs from the stored one.
  EXPECT_FALSE(testing::compare_with_reference(list_open, "live_people_list").has_value());
  std::optional<Rect> row, own;
  (void)(*window)->draw([&](int) {
    // The rows' places are known only once they are drawn, so a draw without input reads them
    // before the clicks.
    strip(240);
    row = node_bounds("Alan Turing");
    own = node_bounds("Grace Hopper (you)");
  }, 2);
  ASSERT_TRUE(row && own);
  // The user's own row changes nothing and leaves the list open.
  (void)(*window)->draw([&](int) { strip(240); }, 4, click_at(own->min_x + 20, (own->min_y + own->max_y) / 2));
  EXPECT_TRUE(ran().empty());
  bool still_open = false;
  (void)(*window)->draw([&](int) {
    // Drops the nodes of earlier frames; otherwise the row found above would make a closed list
    // look open.
    a11y_begin_frame(widget_memory(ImGui::GetCurrentContext()), false);
    strip(240);
    still_open = node_bounds("Alan Turing").has_value();
  }, 2);
  EXPECT_TRUE(still_open);
  (void)(*window)->draw([&](int) { strip(240); }, 4, click_at(row->min_x + 20, (row->min_y + row->max_y) / 2));
  EXPECT_EQ(ran(), (std::vector<std::string>{R"(collab.follow {"client":3})"}));
}

TEST_F(LiveScene, TheOwnAvatarOffersTheSpotlightOnlyWhileLive) {
  auto window = testing::SceneWindow::open(360, 240, false);
  ASSERT_TRUE(window) << window.error();
  // A click on the own avatar opens its menu; a click on the entry runs it.
  (void)(*window)->draw([&](int) { strip(240); }, 4, click_at(14, 24));
  std::optional<Rect> entry;
  (void)(*window)->draw([&](int) {
    strip(240);
    entry = node_bounds("Spotlight me");
  }, 2);
  ASSERT_TRUE(entry);
  (void)(*window)->draw([&](int) { strip(240); }, 4, click_at(entry->min_x + 20, (entry->min_y + entry->max_y) / 2));
  EXPECT_EQ(ran(), (std::vector<std::string>{R"(collab.spotlight {"on":true})"}));

  session->status.kind = engine::SessionStatus::Kind::Connecting;
  // Starts as true so that the check below can pass only if a frame was drawn without the button.
  bool me = true;
  (void)(*window)->draw([&](int) {
    a11y_begin_frame(widget_memory(ImGui::GetCurrentContext()), false);
    strip(240);
    me = node_bounds("You").has_value();
  }, 2);
  EXPECT_FALSE(me) << "not clickable outside a live session";
}

TEST_F(LiveScene, TheSpotlightBannerStopsOrFollowsAgain) {
  auto window = testing::SceneWindow::open(480, 320, false);
  ASSERT_TRUE(window) << window.error();
  // The user's own spotlight: the banner offers Stop.
  session->spotlighting = true;
  const auto spotlighting = (*window)->draw([&](int) { spotlight_banner(*app, app->canvas.canvas_rect); }, 3);
  EXPECT_FALSE(testing::compare_with_reference(spotlighting, "live_spotlight_banner").has_value());
  std::optional<Rect> stop;
  (void)(*window)->draw([&](int) {
    spotlight_banner(*app, app->canvas.canvas_rect);
    stop = node_bounds("Stop");
  }, 2);
  ASSERT_TRUE(stop);
  (void)(*window)->draw([&](int) { spotlight_banner(*app, app->canvas.canvas_rect); }, 4,
                        click_at((stop->min_x + stop->max_x) / 2, (stop->min_y + stop->max_y) / 2));
  // Now client 5 holds the spotlight and the user does not follow, so the banner offers Follow for
  // that client.
  session->spotlighting = false;
  session->spotlight = 5;
  std::optional<Rect> follow;
  (void)(*window)->draw([&](int) {
    spotlight_banner(*app, app->canvas.canvas_rect);
    follow = node_bounds("Follow");
  }, 2);
  ASSERT_TRUE(follow);
  (void)(*window)->draw([&](int) { spotlight_banner(*app, app->canvas.canvas_rect); }, 4,
                        click_at((follow->min_x + follow->max_x) / 2, (follow->min_y + follow->max_y) / 2));
  // The list is not emptied between the two clicks, so this also checks their order.
  EXPECT_EQ(ran(), (std::vector<std::string>{R"(collab.spotlight {"on":false})", R"(collab.follow {"client":5})"}));
}

TEST_F(LiveScene, AFollowedViewWithPointersAndABubble) {
  auto window = testing::SceneWindow::open(480, 320, false);
  ASSERT_TRUE(window) << window.error();
  // Falls back to 0 just as follow_view does, so the page numbers below match the page it draws.
  const doc::NodeId page = app->engine.active_tab()->page.value_or(0);
  // Outlines are drawn only for layers found in the document, so the selection needs a real one.
  // This rectangle spans (60, 80) to (180, 150).
  auto made = app->run_command("node.create", Value(Object{{"type", Value("rectangle")}, {"x", Value(60)},
                                                           {"y", Value(80)}, {"width", Value(120)},
                                                           {"height", Value(70)}}));
  ASSERT_TRUE(made);
  collab::Presence ada;
  ada.cursor = collab::Presence::Cursor{.page = page, .x = 150, .y = 120};
  ada.viewport = collab::Presence::Viewport{.page = page, .x = 0, .y = 0, .width = 480, .height = 320};
  ada.selection = std::vector<doc::NodeId>{made->find("id")->as_u64()};
  session->presence[2] = ada;
  collab::Presence alan;
  alan.cursor = collab::Presence::Cursor{.page = page, .x = 300, .y = 200};
  session->presence[3] = alan;
  // Only client 3 has a chat text, so the picture shows one bubble and, for client 2, one name
  // tag.
  session->peer_chats[3] = "Shall we make the header taller?";
  session->following = 2;
  // The document is synced through the session's history, so outlines show.
  session->history = std::make_shared<collab::History>();
  double now = 50.0;
  std::vector<double> repaints;
  const auto picture = (*window)->draw(
      [&](int) {
        FrameContext frame;
        // Three frames give the times 50.016, 50.032 and 50.048. The chat is first seen in the
        // first of them, so its age in the last is 0.032.
        frame.time = now += 0.016;
        frame.request_repaint = [&](double s) { repaints.push_back(s); };
        // The background list is enough, as follow_view draws with a painter and needs no window.
        follow_view(*app, ImGui::GetBackgroundDrawList(), frame);
      },
      3);
  EXPECT_FALSE(testing::compare_with_reference(picture, "live_followed_view").has_value());
  EXPECT_EQ(app->live_overlay.cursor_positions.size(), 2u);
  ASSERT_FALSE(repaints.empty());
  // A pointer seen for the first time starts on its target, so nothing glides and no repaint at
  // once is asked for. What is left is the bubble's hold: 5 − 0.032 = 4.968 seconds.
  EXPECT_NEAR(repaints.back(), 5.0 - 0.032, 1e-6) << "the bubble's next change, nothing sooner";
}

TEST_F(LiveScene, TheCursorChatFieldSendsEveryChangeAndEscapeWithdrawsIt) {
  auto window = testing::SceneWindow::open(480, 320, false);
  ASSERT_TRUE(window) << window.error();
  open_cursor_chat(*app);
  double now = 10.0;
  std::optional<Rect> field;
  // The clock is captured by reference and runs on through all three draws of this test, so the
  // box never sees time go back.
  const auto frame_of = [&](int) {
    FrameContext frame;
    frame.time = now += 0.016;
    cursor_chat(*app, frame);
    field = node_bounds("Cursor chat");
  };
  // No pointer in the session: the field sits by the canvas centre.
  const auto typed = (*window)->draw(frame_of, 6, [](ImGuiIO& io, int frame) {
    // The text comes a few frames in, when the field has been drawn and can hold the keyboard.
    if (frame == 3) io.AddInputCharactersUTF8("hello");
  });
  ASSERT_TRUE(field);
  // The field is expected at 262: the centre at 240, then 12 and 10, the same offsets chat_bubble
  // uses for its box and its text.
  EXPECT_NEAR(field->min_x, 240 + 12 + 10, 1.0);
  EXPECT_NEAR(field->max_x - field->min_x, 110, 1.0) << "a short text keeps the least width";
  EXPECT_EQ(session->chat, "hello") << "each change goes to the session";
  EXPECT_FALSE(testing::compare_with_reference(typed, "live_cursor_chat").has_value());

  // A hundred characters at most; the field stops growing at 220.
  (void)(*window)->draw(frame_of, 3, [](ImGuiIO& io, int frame) {
    if (frame == 1) io.AddInputCharactersUTF8(std::string(120, 'w').c_str());
  });
  ASSERT_TRUE(app->live_overlay.chat_box);
  // Five letters are there already, so 95 of the 120 typed fit and the other 25 are dropped.
  EXPECT_EQ(app->live_overlay.chat_box->text, "hello" + std::string(95, 'w'));
  ASSERT_TRUE(field);
  EXPECT_NEAR(field->max_x - field->min_x, 220, 1.0);

  // The session must hold the shortened text, not what was typed.
  EXPECT_EQ(session->chat, app->live_overlay.chat_box->text);
  (void)(*window)->draw(frame_of, 4, [](ImGuiIO& io, int frame) {
    // ImGui looks Escape up through this map, so it is set along with the key state. The key is
    // down for one frame only, which makes a single press.
    io.KeyMap[ImGuiKey_Escape] = kEscapeKey;
    io.KeysDown[kEscapeKey] = frame == 1;
  });
  EXPECT_FALSE(app->live_overlay.chat_box);
  EXPECT_EQ(session->chat, "") << "Escape withdraws the line";
}

}  // namespace
}  // namespace sketvane::ui
