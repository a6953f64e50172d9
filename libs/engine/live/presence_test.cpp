// Presence in a live session through the real dispatcher, between engines
// in one in-memory room that runs the hub's own rules: following a
// participant's view and every way out of it, the pointer, cursor chat and
// spotlight.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include "base/json/reader.hpp"
#include "base/json/writer.hpp"
#include "engine/collab/follow.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/registry.hpp"
#include "engine/live/live.hpp"
#include "engine/live/memory_hub_test_support.hpp"
#include "engine/live/presence.hpp"

namespace sketvane::engine {
namespace {

using json::Value;
using testing::MemoryMember;
using testing::MemoryRoom;

// Comparing parsed values instead of text keeps spacing out of the comparison. `value()` throws
// when the text doesn't parse, so a broken literal fails its test.
Value parsed(const std::string& text) { return json::parse(text).value(); }
// A success has no error to read, so it becomes "<ok>". A command that should have been refused
// but ran then shows up as a plain text mismatch.
std::string error_of(const CommandResult& r) { return r ? std::string("<ok>") : r.error().to_string(); }
// The numbers of a JSON array, whatever kind each was written as.
std::vector<double> numbers(const Value* array) {
  // A null pointer or a value that isn't an array gives an empty vector, which is how the cursor
  // test writes a hidden cursor. An element that isn't a number becomes -12345, so the length
  // stays right and the comparison fails at that element.
  std::vector<double> out;
  if (!array || !array->is_array()) return out;
  for (const Value& v : array->as_array()) out.push_back(v.number_as_f64().value_or(-12345));
  return out;
}

// A host with a two-page file and a guest who joined it; both live, with
// the host's signals relayed.
struct Presence : ::testing::Test {
  // Must stay above the two members: fields are initialised in the order they are declared, and
  // both `host` and `guest` are built from this room.
  std::shared_ptr<MemoryRoom> room = std::make_shared<MemoryRoom>();
  MemoryMember host{room, true};
  MemoryMember guest{room, false};
  NodeId first_page = 0;
  NodeId second_page = 0;

  // The second page is added before hosting, so it is already in the document the guest joins.
  // Page 0 is then selected by index, so the host starts on `first_page` wherever `page.add` left
  // it. The assertions at the end are fatal ones: when one fails, gtest skips the test's body, and
  // the helpers below can dereference the tab and connection without checks.
  void SetUp() override {
    host.engine.prefs.user_name = "Ada";
    host.ok("page.add", R"({"name": "Second"})");
    first_page = host.tab().document->pages.at(0);
    second_page = host.tab().document->pages.at(1);
    host.ok("page.select", R"({"index": 0})");
    host.ok("collab.host", R"({"port": 0, "bind": "local"})");
    host.frame();
    guest.ok("collab.join", R"({"link": "sketvane://join?host=127.0.0.1:47900&file=local&token=local-00000000001"})");
    frames();
    ASSERT_TRUE(guest.engine.active_tab());
    ASSERT_TRUE(session(guest).history);
    ASSERT_TRUE(session(guest).signals);
    ASSERT_TRUE(session(host).signals);
  }
  // The host steps first in a round, so what it sends can be read by the guest in the same round,
  // while what the guest sends waits for the host's next step. Three rounds leave room for a
  // message from either side and the reaction to it.
  void frames() {
    for (int i = 0; i < 3; ++i) {
      host.frame();
      guest.frame();
    }
  }
  // Both engines number their sessions separately, and the first one is 1 in each. `at` throws
  // when that session is gone, so a test that still needs the record stops there.
  static LiveSession& session(MemoryMember& m) { return m.engine.live.sessions.at(1); }
  // Read from the connection rather than written into the tests as a number, and valid only while
  // the session has a connection.
  std::uint32_t host_client() { return session(host).connection->client_id; }
  std::uint32_t guest_client() { return session(guest).connection->client_id; }
  OpenDoc& guest_tab() { return *guest.engine.active_tab(); }
  // The host's view as its presence shows it; its page the first.
  void host_view(const std::string& args) {
    // The view travels with the presence, which goes out in the per-frame step, so setting it
    // isn't enough: the frames carry it to the guest and let a follower act on it.
    host.ok("view.set", args.c_str());
    frames();
  }
  // Goes through everything this member has sent since the start of the test and picks out the
  // signals in sending order. The list is never reset, so callers compare its length with one
  // taken earlier or look at its end.
  std::vector<collab::Signal> signals_sent(MemoryMember& m) {
    std::vector<collab::Signal> out;
    for (const auto& message : m.net->sent)
      if (const auto* s = std::get_if<collab::ClientMessage::SignalMessage>(&message.value)) out.push_back(s->signal);
    return out;
  }
};

TEST_F(Presence, FollowTakesOverTheViewAndItsArgumentsAreChecked) {
  // Set before anyone follows, so that the guest already knows this view when the command runs.
  // The checks after the command run without a frame in between, which shows that following takes
  // the view over at once.
  host_view(R"({"zoom": 2, "cx": 100, "cy": 50})");
  const std::string me = std::to_string(host_client());
  EXPECT_EQ(guest.ok("collab.follow", ("{\"client\": " + me + "}").c_str()), parsed("{\"follow\": " + me + "}"));
  EXPECT_EQ(guest_tab().view.center_x, 100);
  EXPECT_EQ(guest_tab().view.center_y, 50);
  // The zoom isn't copied but fitted to the host's viewport; it comes out as the host's own 2
  // because the one view fits the other exactly.
  EXPECT_EQ(guest_tab().view.zoom, 2);

  // The followed view moves, the follower's with it.
  host_view(R"({"cx": 300, "cy": -20})");
  // Following has itself moved the guest's view here. That move must not count as the user's own,
  // or the first change of the host's view would end the following.
  EXPECT_EQ(session(guest).following, host_client());
  EXPECT_EQ(guest_tab().view.center_x, 300);
  EXPECT_EQ(guest_tab().view.center_y, -20);

  // A page switch of the followed participant takes the follower along
  // and clears the selection there.
  guest_tab().selection = {first_page};
  host.ok("page.select", R"({"index": 1})");
  frames();
  EXPECT_EQ(guest_tab().page, second_page);
  EXPECT_TRUE(guest_tab().selection.empty());
  EXPECT_EQ(session(guest).following, host_client());

  struct Case {
    const char* args;
    const char* error;
  };
  // An id has to be a whole number that fits 32 bits: 4294967296 is 2^32, one more than the
  // largest, and -1 must not wrap round to 4294967295. `1e0` equals 1 but is written as a
  // floating-point number, and is refused too. 9 is a well-formed id, so it gets past that check
  // and fails on the list of peers, with another message.
  const Case cases[] = {
      {R"({"client": 3.5})", "invalid parameters for `collab.follow`: `client` must be a client id"},
      {R"({"client": 4294967296})", "invalid parameters for `collab.follow`: `client` must be a client id"},
      {R"({"client": -1})", "invalid parameters for `collab.follow`: `client` must be a client id"},
      {R"({"client": "1"})", "invalid parameters for `collab.follow`: `client` must be a client id"},
      {R"({"client": true})", "invalid parameters for `collab.follow`: `client` must be a client id"},
      {R"({"client": 1e0})", "invalid parameters for `collab.follow`: `client` must be a client id"},
      {R"({"client": 9})", "invalid parameters for `collab.follow`: nobody with client id 9 is in the session"},
  };
  // The guest is following the host when the loop starts, so a refusal that cleared or replaced
  // the followed id would show in the second check.
  for (const Case& c : cases) {
    EXPECT_EQ(error_of(guest.run("collab.follow", c.args)), c.error) << c.args;
    EXPECT_EQ(session(guest).following, host_client()) << c.args << ": a refusal changes nothing";
  }
  // Leaving `client` out and giving null mean the same. Following is started anew in each pass, so
  // that the second form also has something to stop.
  for (const char* stop : {R"({})", R"({"client": null})"}) {
    EXPECT_EQ(guest.ok("collab.follow", ("{\"client\": " + me + "}").c_str()), parsed("{\"follow\": " + me + "}"));
    EXPECT_EQ(guest.ok("collab.follow", stop), parsed(R"({"follow": null})")) << stop;
    EXPECT_FALSE(session(guest).followed_view.has_value()) << stop;
  }
}

// Every way out of following ends in the same state: nobody followed and
// no view recorded, so a later frame doesn't pull the view back.
TEST_F(Presence, EveryWayOutOfFollowingForgetsTheView) {
  host_view(R"({"zoom": 1, "cx": 0, "cy": 0})");
  struct Case {
    const char* name;
    std::function<void()> act;
    bool still_following;
  };
  // Some rows change the tab directly, which is noticed only when the next frame compares the view
  // with the recorded one; others go through a function or command that ends the following itself.
  // The tiny zoom turns 1 into 1.000000000001, a relative change of 1e-12 and so a thousandth of
  // the billionth that is tolerated, while the zoom step changes it by half.
  const Case cases[] = {
      {"a move below a billionth of the scale", [&] { guest_tab().view.center_x *= 1 + 1e-12; }, true},
      {"a zoom below a billionth", [&] { guest_tab().view.zoom *= 1 + 1e-12; }, true},
      {"a move by a point", [&] { guest_tab().view.center_x += 1; }, false},
      {"a zoom step", [&] { guest_tab().view.zoom *= 1.5; }, false},
      {"a page switch", [&] { guest_tab().page = second_page; }, false},
      {"Escape", [&] { EXPECT_TRUE(stop_following(guest.engine.live, guest_tab().id)); }, false},
      {"following nobody", [&] { guest.ok("collab.follow"); }, false},
      {"spotlighting oneself", [&] { guest.ok("collab.spotlight", R"({"on": true})"); }, false},
  };
  for (const Case& c : cases) {
    // Undoes what an earlier row may have left behind: a running spotlight or the second page.
    // Both have to be back in place before following starts, since either would end it.
    guest.ok("collab.spotlight", R"({"on": false})");
    guest_tab().page = first_page;
    ASSERT_TRUE(follow_peer(guest.engine, host_client()).has_value()) << c.name;
    guest.frame();
    // Without a recorded view at this point, the later check that it was forgotten would pass for
    // nothing.
    ASSERT_TRUE(session(guest).followed_view.has_value()) << c.name;
    c.act();
    guest.frame();
    EXPECT_EQ(session(guest).following.has_value(), c.still_following) << c.name;
    EXPECT_EQ(session(guest).followed_view.has_value(), c.still_following) << c.name;
  }

  // The followed participant leaving ends it too.
  ASSERT_TRUE(follow_peer(guest.engine, host_client()).has_value());
  // Counted before the host leaves, so the check after it shows that the guest has heard of the
  // leaving, and the following didn't end for some other reason.
  const std::size_t peers_before = session(guest).peers.size();
  host.ok("collab.leave");
  frames();
  EXPECT_EQ(session(guest).peers.size(), peers_before - 1);
  EXPECT_FALSE(session(guest).following.has_value());
  EXPECT_FALSE(session(guest).followed_view.has_value());
}

// The followed viewport fits into the follower's view, its zoom held to
// 0.02 to 256.
TEST_F(Presence, TheFollowZoomFitsTheViewport) {
  ASSERT_TRUE(follow_peer(guest.engine, host_client()).has_value());
  guest_tab().view.view_width = 1000;
  guest_tab().view.view_height = 800;
  struct Case {
    double width, height, zoom;
  };
  // The zoom is the smaller of 1000 / width and 800 / height, then held to the limits. 10,000 by
  // 10,000 gives 0.1 and 0.08, so 0.08; 1 by 1 gives 800, held to 256; 100 by 200 gives 10 and 4,
  // so 4; a million square gives 0.0008, raised to 0.02.
  for (const Case c : {Case{10'000, 10'000, 0.08}, Case{1, 1, 256}, Case{100, 200, 4}, Case{1e6, 1e6, 0.02}}) {
    collab::Presence p;
    // Starting half a width left of zero puts the centre at x 0 for any width, and at half the
    // height in y: for 100 by 200 that is (0, 100).
    p.viewport = collab::Presence::Viewport{.page = first_page, .x = -c.width / 2, .y = 0, .width = c.width, .height = c.height};
    // The presence is handed to the session as a network event and applied directly, without the
    // hub or a frame, so the host's real view can't replace it in between.
    apply_session_event(guest.engine, 1, NetEvent{NetEvent::Presence{host_client(), p}});
    apply_followed_view(guest.engine, 1);
    EXPECT_DOUBLE_EQ(guest_tab().view.zoom, c.zoom) << c.width << " by " << c.height;
    EXPECT_DOUBLE_EQ(guest_tab().view.center_x, 0);
    EXPECT_DOUBLE_EQ(guest_tab().view.center_y, c.height / 2);
    ASSERT_TRUE(session(guest).followed_view.has_value());
    // The record holds the zoom after the limits. With 800 recorded and 256 in the view, the next
    // comparison would take the difference for a move by the user.
    EXPECT_EQ(session(guest).followed_view->zoom, guest_tab().view.zoom);
  }
  // A viewport whose centre lies beyond the largest number leaves the view
  // as it was.
  const ViewState before = guest_tab().view;
  collab::Presence edge;
  // The centre would be 1.7e308 plus half of 1.7e308, about 2.55e308. The largest double is near
  // 1.8e308, so the sum is infinity, which must not reach the view.
  edge.viewport = collab::Presence::Viewport{.page = first_page, .x = 1.7e308, .y = 0, .width = 1.7e308, .height = 1};
  apply_session_event(guest.engine, 1, NetEvent{NetEvent::Presence{host_client(), edge}});
  apply_followed_view(guest.engine, 1);
  EXPECT_EQ(guest_tab().view.center_x, before.center_x);
  EXPECT_EQ(guest_tab().view.zoom, before.zoom);
}

TEST_F(Presence, TheCursorGoesOutAtOnce) {
  constexpr const char* kOne =
      "invalid parameters for `collab.cursor`: give both `x` and `y` (page coordinates), or neither to hide the cursor";
  struct Case {
    const char* args;
    std::vector<double> cursor;  // empty: hidden
    const char* error;
  };
  // Numbers may come as text, with or without a unit: "10px" is 10 and "-3" is -3. A word or a
  // boolean isn't a number, and one coordinate alone is refused with the same message. Null counts
  // as left out, so two nulls hide the cursor just as no arguments do.
  const Case cases[] = {
      {R"({"x": 10})", {}, kOne},
      {R"({"x": "10px", "y": 20})", {10, 20}, nullptr},
      {R"({"x": 1.5, "y": "-3"})", {1.5, -3}, nullptr},
      {R"({"x": "ten", "y": 20})", {}, kOne},
      {R"({"x": true, "y": 20})", {}, kOne},
      {R"({})", {}, nullptr},
      {R"({"x": null, "y": null})", {}, nullptr},
  };
  for (const Case& c : cases) {
    auto r = host.run("collab.cursor", c.args);
    if (c.error) {
      EXPECT_EQ(error_of(r), c.error) << c.args;
      continue;
    }
    ASSERT_TRUE(r.has_value()) << c.args << ": " << error_of(r);
    const Value* cursor = r->find("cursor");
    ASSERT_NE(cursor, nullptr);
    // An empty vector in the table stands for a hidden cursor: null in the answer, and no cursor
    // in the presence that was sent.
    EXPECT_EQ(cursor->is_null(), c.cursor.empty()) << c.args;
    EXPECT_EQ(numbers(cursor), c.cursor) << c.args;
    // Sent before the command answered, without waiting for a frame.
    ASSERT_FALSE(host.net->presences.empty());
    const auto& sent = host.net->presences.back().cursor;
    EXPECT_EQ(sent.has_value(), !c.cursor.empty()) << c.args;
    if (sent) {
      EXPECT_EQ((std::vector<double>{sent->x, sent->y}), c.cursor) << c.args;
      // The command takes no page; the cursor belongs to the page the host has open.
      EXPECT_EQ(sent->page, first_page);
    }
  }
  host.ok("collab.cursor", R"({"x": 4, "y": 5})");
  // A frame of the guest alone is enough, because the command has already sent the cursor without
  // waiting for the host's next frame.
  guest.frame();
  const Value status = guest.ok("collab.peers");
  const Value* peers = status.find("peers");
  // One entry, since the list holds the others and not the guest who asks.
  ASSERT_TRUE(peers && peers->as_array().size() == 1);
  // The cursor in a peer's presence starts with its page, so it has three numbers where the
  // command's own answer has two.
  EXPECT_EQ(numbers(peers->as_array()[0].find("presence")->find("cursor")),
            (std::vector<double>{static_cast<double>(first_page), 4, 5}));
}

TEST_F(Presence, CursorChatIsCleanedSentOnceAndSeenByTheOthers) {
  const std::string letters150(150, 'a');
  const std::string bytes1021(1021, 'b');
  struct Case {
    std::string text;
    std::string stored;
    bool sends;
  };
  // The rows build on each other: a row sends a signal only if its cleaned text differs from what
  // the row before it stored. White space alone therefore sends once, clearing "a b c", and the
  // empty text after it sends nothing. The literal with `\x7f` is split because the `c` after it
  // would otherwise be read as a further hex digit.
  const std::vector<Case> cases = {
      {"hello", "hello", true},
      {"hello", "hello", false},  // the same text again sends nothing
      {letters150, std::string(100, 'a'), true},
      {"a\tb\x7f" "c", "a b c", true},
      {" \t \t", "", true},
      {"", "", false},  // already empty
      {"back", "back", true},
      {bytes1021, "", true},  // too long to be a signal: cleared
  };
  for (const Case& c : cases) {
    const std::size_t before = signals_sent(host).size();
    // Building the arguments with the JSON writer escapes the tab and other control characters, so
    // they reach the command as text.
    const Value answer = host.ok("collab.cursorChat", ("{\"text\": " + json::to_string(Value(c.text)) + "}").c_str());
    EXPECT_EQ(answer, Value(json::Object{{"chat", Value(c.stored)}})) << c.text.substr(0, 20);
    EXPECT_EQ(session(host).chat, c.stored);
    const std::vector<collab::Signal> sent = signals_sent(host);
    ASSERT_EQ(sent.size(), before + (c.sends ? 1 : 0)) << c.text.substr(0, 20);
    if (c.sends) { EXPECT_EQ(sent.back(), (collab::Signal{"chat", c.stored})); }
  }
  host.ok("collab.cursorChat", R"({"text": "see here"})");
  guest.frame();
  // The whole map is compared, so this also shows that the guest holds no entry for itself.
  EXPECT_EQ(session(guest).peer_chats, (std::map<std::uint32_t, std::string>{{host_client(), "see here"}}));

  EXPECT_EQ(error_of(host.run("collab.cursorChat", R"({"text": 5})")),
            "invalid parameters for `collab.cursorChat`: `text` must be a string (empty closes the chat)");
  // Without a text the chat box opens, with the current text.
  host.engine.ui_requests.clear();
  EXPECT_EQ(host.ok("collab.cursorChat"), parsed(R"({"chat": "see here", "open": true})"));
  ASSERT_EQ(host.engine.ui_requests.size(), 1u);
  EXPECT_EQ(host.engine.ui_requests[0].name, "dialog.cursorChat");

  // A host that relays no signals: refused, nothing sent, nothing opened.
  session(host).signals = false;
  host.engine.ui_requests.clear();
  // Counted after the earlier rows and compared at the end, so that neither the refused text nor
  // the request to open the box may send anything. The stored text survives the refusal and is
  // still in the answer.
  const std::size_t before = signals_sent(host).size();
  EXPECT_EQ(error_of(host.run("collab.cursorChat", R"({"text": "x"})")),
            "command `collab.cursorChat` is not available right now: the session's host runs an older version "
            "without cursor chat and spotlight");
  EXPECT_EQ(host.ok("collab.cursorChat"), parsed(R"({"chat": "see here", "open": false})"));
  EXPECT_TRUE(host.engine.ui_requests.empty());
  EXPECT_EQ(signals_sent(host).size(), before);
}

TEST_F(Presence, SpotlightTogglesAndTheOthersFollow) {
  host_view(R"({"zoom": 0.5, "cx": 40, "cy": 30})");
  // Without `on` the command turns the current state round: here from off to on, further down from
  // on to off.
  EXPECT_EQ(host.ok("collab.spotlight"), parsed(R"({"spotlighting": true})"));
  frames();
  // The guest has run no command: the signal alone makes it follow, and the notice tells its user
  // why the view moved.
  EXPECT_EQ(session(guest).spotlight, host_client());
  EXPECT_EQ(session(guest).following, host_client());
  EXPECT_EQ(guest.engine.notice, "Ada is spotlighting: you follow their view (move it to stop)");
  EXPECT_EQ(guest_tab().view.center_x, 40);

  // A second participant's spotlight takes over: the first stops
  // spotlighting and follows instead.
  EXPECT_EQ(guest.ok("collab.spotlight", R"({"on": true})"), parsed(R"({"spotlighting": true})"));
  frames();
  EXPECT_FALSE(session(host).spotlighting);
  EXPECT_EQ(session(host).following, guest_client());
  EXPECT_FALSE(session(guest).following.has_value()) << "spotlighting ends one's own following";
  EXPECT_EQ(guest.ok("collab.spotlight"), parsed(R"({"spotlighting": false})"));
  frames();
  EXPECT_FALSE(session(host).following.has_value()) << "the spotlight's end ends following it";

  EXPECT_EQ(error_of(host.run("collab.spotlight", R"({"on": "yes"})")),
            "invalid parameters for `collab.spotlight`: `on` must be true or false");
  // Against a host without signals it can't start, but it can always end.
  host.ok("collab.spotlight", R"({"on": true})");
  session(host).signals = false;
  // With `signals` off, the direction of the toggle decides. The first call finds the spotlight on
  // and stops it, which is allowed; the second would start it and is refused. So the last two
  // signals sent are on and off, with nothing from the refused call after them.
  EXPECT_EQ(host.ok("collab.spotlight"), parsed(R"({"spotlighting": false})"));
  EXPECT_EQ(error_of(host.run("collab.spotlight")),
            "command `collab.spotlight` is not available right now: the session's host runs an older version "
            "without cursor chat and spotlight");
  EXPECT_FALSE(session(host).spotlighting);
  const std::vector<collab::Signal> sent = signals_sent(host);
  ASSERT_GE(sent.size(), 2u);
  EXPECT_EQ(sent[sent.size() - 2], collab::spotlight_signal(true));
  EXPECT_EQ(sent.back(), collab::spotlight_signal(false));
}

// Outside a live session the presence commands change nothing: they
// answer null or the empty text, and what needs a session says so.
TEST(PresenceOutsideASession, AnswersWithoutASession) {
  // One engine without any tab and one with a document that isn't shared: both must give the same
  // answers, so a missing tab isn't reported differently from a missing session.
  Engine none;
  Engine open = Engine::from_document(doc::Document("F"));
  struct Case {
    const char* command;
    const char* args;
    const char* answer;  // or the error
  };
  // Clearing is possible without a session, setting isn't. Two spaces are cleaned to the empty
  // text before the check and so are answered like "", while "hi" is refused. In the same way `on`
  // false succeeds, but the bare toggle would start a spotlight and is refused.
  const Case cases[] = {
      {"collab.follow", R"({})", R"({"follow": null})"},
      {"collab.follow", R"({"client": 9})", "invalid parameters for `collab.follow`: nobody with client id 9 is in the session"},
      {"collab.cursor", R"({"x": 1, "y": 2})", R"({"cursor": null})"},
      {"collab.cursorChat", R"({"text": ""})", R"({"chat": ""})"},
      {"collab.cursorChat", R"({"text": "  "})", R"({"chat": ""})"},
      {"collab.cursorChat", R"({"text": "hi"})",
       "command `collab.cursorChat` is not available right now: cursor chat and spotlight need a live session"},
      {"collab.cursorChat", R"({})", R"({"chat": "", "open": false})"},
      {"collab.spotlight", R"({})",
       "command `collab.spotlight` is not available right now: cursor chat and spotlight need a live session"},
      {"collab.spotlight", R"({"on": false})", R"({"spotlighting": false})"},
  };
  for (Engine* e : {&none, &open}) {
    for (const Case& c : cases) {
      auto r = execute_command(*e, c.command, json::parse(c.args).value());
      // `answer` holds JSON for a success and plain text for an error. A success where an error
      // was expected fails as well, because `parsed` throws on text that isn't JSON.
      if (r) EXPECT_EQ(*r, parsed(c.answer)) << c.command << " " << c.args;
      else EXPECT_EQ(r.error().to_string(), c.answer) << c.command << " " << c.args;
    }
    EXPECT_TRUE(e->live.sessions.empty());
    EXPECT_TRUE(e->ui_requests.empty());
  }
}

// The four presence entries close the collaboration list, with their
// labels and help as agents read them; none edits the document, and
// plugins can't call any of them.
TEST(PresenceCommands, EntriesOfTheCommandTable) {
  struct Row {
    const char* id;
    const char* label;
    const char* help;
  };
  const Row rows[] = {
      {"collab.follow", "Follow", "{client? (a peer's id; omit to stop following)} → {follow}"},
      {"collab.cursor", "Show cursor at",
       "{x?, y? (page coordinates on the current page; omit both to hide)} → {cursor} (agents; in the app the "
       "pointer drives it): your pointer in the open file's session (null when the file isn't in one)"},
      {"collab.cursorChat", "Cursor chat",
       "{text? (shown next to your cursor for everyone, at most 100 characters; empty closes it; omit to open the "
       "chat box in the app)} → {chat} (or {open}); others see it fade after 5 s without changes"},
      {"collab.spotlight", "Spotlight me",
       "{on? (default: toggle)} → {spotlighting}: everyone in the session follows your view and page until they "
       "move theirs"},
  };
  const auto& entries = command_registry().entries();
  // The position of `collab.peers` is the anchor: the four rows must come right after it, in this
  // order.
  const auto peers = std::find_if(entries.begin(), entries.end(), [](const CommandEntry& e) { return e.id == "collab.peers"; });
  ASSERT_NE(peers, entries.end());
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    // Fatal, because the next line dereferences that position, which must not lie past the end of
    // the table.
    ASSERT_LT(static_cast<std::size_t>(peers + 1 + i - entries.begin()), entries.size());
    const CommandEntry& e = *(peers + 1 + static_cast<std::ptrdiff_t>(i));
    EXPECT_EQ(e.id, rows[i].id);
    EXPECT_EQ(e.label, rows[i].label) << rows[i].id;
    EXPECT_EQ(e.params_help, rows[i].help) << rows[i].id;
    EXPECT_FALSE(e.edits_document) << rows[i].id;
    EXPECT_TRUE(e.reaches_outside) << rows[i].id;
    // Counted over the whole table, so that a second entry with the same id anywhere else is
    // noticed.
    EXPECT_EQ(std::count_if(entries.begin(), entries.end(), [&](const CommandEntry& c) { return c.id == rows[i].id; }), 1)
        << rows[i].id;
  }
}

}  // namespace
}  // namespace sketvane::engine
