// The engine's live sessions through the real dispatcher, over network
// services that run the hub's own rules in memory: hosting and joining, the
// live status, edit sync, live undo and the per-frame step.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "base/json/reader.hpp"
#include "collab/document_diff.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/server_requests.hpp"
#include "engine/core/undo.hpp"
#include "engine/live/live.hpp"
#include "engine/live/memory_hub_test_support.hpp"

namespace sketvane::engine {
namespace {

using json::Object;
using json::Value;
using testing::MemoryNet;
using testing::MemoryRoom;

// The value() call ends the test at a malformed literal, so a typing mistake in a test cannot pass
// for a refused command.
Value args(const char* text) { return json::parse(text).value(); }

using Member = testing::MemoryMember;

// A command that succeeds reads "<ok>", which matches no expected error text, so an unexpected
// success shows up as a plain string mismatch.
std::string error_of(const CommandResult& r) { return r ? std::string("<ok>") : r.error().to_string(); }

TEST(LiveHost, ArgumentsAreCheckedPortFirstThenTheDocument) {
  const std::string port = "invalid parameters for `collab.host`: `port` must be a whole number from 0 to 65535";
  const std::string bind = "invalid parameters for `collab.host`: `bind` must be \"local\", \"lan\" or an IP address";
  struct Case {
    const char* params;
    bool with_file;
    std::string error;  // empty: hosts
  };
  // The rows also fix the order of the checks: with both values wrong the port is reported, a
  // wrong bind is reported even without a file, and a missing document comes last. 65536 is one
  // above the largest 16-bit port, and null counts as not given. The bind word is trimmed but case
  // matters, so " lan " hosts and "LAN" does not.
  const Case cases[] = {
      {R"({"port": 47900.5})", true, port},
      {R"({"port": -1})", true, port},
      {R"({"port": 65536})", true, port},
      {R"({"port": "47900"})", true, port},
      {R"({"port": true})", true, port},
      {R"({"port": -1, "bind": "LAN"})", true, port},
      {R"({"bind": "LAN"})", true, bind},
      {R"({"bind": "10.0.0"})", true, bind},
      {R"({"bind": "LAN"})", false, bind},
      {R"({"port": 0})", false, "no open document"},
      {R"({"port": 0})", true, ""},
      {R"({"port": null})", true, ""},
      {R"({"bind": " lan "})", true, ""},
      {R"({"bind": "::1"})", true, ""},
      {R"({"bind": "127.0.0.1"})", true, ""},
  };
  for (const Case& c : cases) {
    // A new member and room for each row, so a session hosted by one row cannot affect the next.
    Member host(std::make_shared<MemoryRoom>(), c.with_file);
    auto r = host.run("collab.host", c.params);
    if (c.error.empty()) {
      EXPECT_TRUE(r.has_value()) << c.params << ": " << error_of(r);
    } else {
      EXPECT_EQ(error_of(r), c.error) << c.params;
      // A refused command must not leave a half-made record behind.
      EXPECT_TRUE(host.engine.live.sessions.empty());
    }
  }
  // The table tells whether hosting works; from here on the checks are about what the network
  // services were asked for, since the parsed bind choice is visible only there.
  Member lan(std::make_shared<MemoryRoom>(), true);
  lan.ok("collab.host", R"({"bind": " lan ", "port": 0})");
  ASSERT_EQ(lan.net->hosted.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<BindChoice::Lan>(lan.net->hosted[0].bind.value));
  EXPECT_EQ(lan.net->hosted[0].port, std::optional<std::uint16_t>(0));
  Member ip(std::make_shared<MemoryRoom>(), true);
  ip.ok("collab.host", R"({"bind": "::1"})");
  EXPECT_EQ(std::get<BindChoice::Address>(ip.net->hosted.at(0).bind.value).ip, "::1");
  Member local(std::make_shared<MemoryRoom>(), true);
  local.ok("collab.host");
  // Without any parameters the session is bound to this machine only.
  EXPECT_TRUE(std::holds_alternative<BindChoice::Local>(local.net->hosted.at(0).bind.value));
}

TEST(LiveHost, WithoutNetworkServicesOrWhenRefusedNoIdIsUsedUp) {
  // This engine is built without network services, unlike the Member used further down.
  Engine offline = Engine::from_document(doc::Document("F"));
  EXPECT_EQ(error_of(execute_command(offline, "collab.host", Value(Object{}))),
            "command `collab.host` is not available right now: " + std::string(kNoLiveHere));
  EXPECT_EQ(error_of(execute_command(offline, "collab.join", args(R"({"link": "ws://h:1/?file=a&token=b"})"))),
            "command `collab.join` is not available right now: " + std::string(kNoLiveHere));

  Member host(std::make_shared<MemoryRoom>(), true);
  // The refusal covers one call: it is set again before the join, and the last host succeeds
  // without it being cleared. The same kind of refusal is worded as a failed start for hosting but
  // as a wrong parameter for joining, because there the text is about the link that was given.
  host.net->refuse = "this machine has no local network address (connect to a network, or share on this machine only)";
  EXPECT_EQ(error_of(host.run("collab.host", R"({"bind": "lan"})")),
            "couldn't start the live session: this machine has no local network address (connect to a network, or "
            "share on this machine only)");
  host.net->refuse = "that's not a live session invite: no file";
  EXPECT_EQ(error_of(host.run("collab.join", R"({"link": "x?y"})")),
            "invalid parameters for `collab.join`: that's not a live session invite: no file");
  EXPECT_TRUE(host.engine.live.sessions.empty());
  // Two refused attempts leave the counter at 0, so the session hosted next gets id 1.
  EXPECT_EQ(host.engine.live.last_session_id, 0u);
  const Value status = host.ok("collab.host");
  EXPECT_EQ(*status.find("session"), Value(1));
  EXPECT_EQ(*status.find("status"), Value("live"));
  EXPECT_EQ(*status.find("role"), Value("host"));
}

TEST(LiveHost, AnnouncedName) {
  const std::string seventy(70, 'n');
  struct Case {
    std::string pref;
    std::string announced;
  };
  // The name is trimmed before it is compared with "You", which is announced as no name; the
  // comparison minds case, so "you" is kept. Control characters are removed, including the
  // two-byte U+0085. The limit counts characters and not bytes: 63 letters and one two-byte letter
  // make 64 characters in 65 bytes, and the second such letter is cut. The literals are split
  // after an escape because a hex escape would otherwise swallow the letter that follows it.
  const Case cases[] = {{"You", ""},
                        {"  You \t", ""},
                        {"you", "you"},
                        {" Ada ", "Ada"},
                        {"A\x01" "d\x7f" "a\xc2\x85!", "Ada!"},
                        {seventy, std::string(64, 'n')},
                        {std::string(63, 'e') + "\xc3\xa9\xc3\xa9", std::string(63, 'e') + "\xc3\xa9"}};
  for (const Case& c : cases) {
    Member m(std::make_shared<MemoryRoom>(), true);
    m.engine.prefs.user_name = c.pref;
    m.ok("collab.host");
    ASSERT_EQ(m.net->hosted.size(), 1u);
    EXPECT_EQ(m.net->hosted[0].host_name, c.announced) << c.pref;
  }
}

TEST(LiveJoin, CodesAndLinks) {
  struct Case {
    const char* params;
    std::string publish_server;
    std::string error;   // empty: joins
    std::string invite;  // what the network services were given
  };
  // A missing and a null parameter give the same answer, while an empty code has its own. A typed
  // code may be in lower case with spaces: "k7m 2qx 9td" becomes K7M2QX9TD, and is joined with the
  // trimmed server into one invite. A link needs no server and is passed on trimmed but otherwise
  // unchanged, which "a?b" shows.
  const Case cases[] = {
      {"{}", "wss://s", "invalid parameters for `collab.join`: give the join `code` you were told, or the invite `link`", ""},
      {R"({"code": null, "link": null})", "wss://s", "invalid parameters for `collab.join`: give the join `code` you were told, or the invite `link`", ""},
      {R"({"code": ""})", "wss://s", "invalid parameters for `collab.join`: type the join code you were given", ""},
      {R"({"code": "K7M-2QX-9TD"})", "",
       "invalid parameters for `collab.join`: that is an online join code, and online sharing is off: choose a "
       "server in Preferences (or share on the local network)",
       ""},
      {R"({"code": "k7m 2qx 9td"})", " wss://team.example ", "", "sketvane://join?server=wss://team.example&code=K7M2QX9TD"},
      {R"({"link": "  a?b  "})", "", "", "a?b"},
      {R"({"link": "ws://h:1/?file=f&token=t"})", "", "", "ws://h:1/?file=f&token=t"},
  };
  for (const Case& c : cases) {
    // These members have no file open, unlike a host, since joining does not need a document.
    Member m(std::make_shared<MemoryRoom>(), false);
    m.engine.prefs.publish_server = c.publish_server;
    auto r = m.run("collab.join", c.params);
    if (!c.error.empty()) {
      EXPECT_EQ(error_of(r), c.error) << c.params;
      // Wrong arguments are caught before the network services are asked for anything.
      EXPECT_TRUE(m.net->invites.empty());
      continue;
    }
    ASSERT_TRUE(r.has_value()) << c.params << ": " << error_of(r);
    ASSERT_EQ(m.net->invites.size(), 1u);
    EXPECT_EQ(m.net->invites[0], c.invite);
    // Joined with no file open: the join belongs to no tab while it connects.
    EXPECT_EQ(*r->find("status"), Value("connecting"));
    EXPECT_EQ(*r->find("document"), Value());
    EXPECT_EQ(*r->find("session"), Value(1));
    EXPECT_FALSE(m.engine.live.sessions.at(1).home_tab.has_value());
  }
}

TEST(LiveRecords, WhichRecordATabShows) {
  Engine e = Engine::from_document(doc::Document("F"));
  const TabId tab = e.tabs[0].id;
  // Session 7 has the tab only as its home, while session 5 also edits it. The editing session is
  // therefore shown although its id is lower.
  e.live.sessions[7] = LiveSession{.id = 7, .home_tab = tab};
  LiveSession live{.id = 5, .home_tab = tab, .edit_tab = tab};
  e.live.sessions[5] = live;
  EXPECT_EQ(live_session(e).id, 5u);
  // With both sessions editing the tab, the higher id decides.
  e.live.sessions[7].edit_tab = tab;
  EXPECT_EQ(live_session(e).id, 7u);
  // No tab active: the record started from no tab, else the empty one.
  Engine none;
  EXPECT_EQ(live_session(none).id, 0u);
  none.live.sessions[3] = LiveSession{.id = 3};
  EXPECT_EQ(live_session(none).id, 3u);
}

TEST(LiveRecords, AddingAndFailingRecords) {
  Member m(std::make_shared<MemoryRoom>(), true);
  const TabId tab = m.tab().id;
  m.ok("collab.host");
  // A join still connecting keeps the tab's hosted session ...
  add_live_session(m.engine, LiveSession{.id = 2, .home_tab = tab, .status = {.kind = SessionStatus::Kind::Connecting}});
  EXPECT_EQ(m.engine.live.sessions.size(), 2u);
  // ... and a new hosted session ends the old one.
  add_live_session(m.engine, LiveSession{.id = 3, .home_tab = tab, .edit_tab = tab, .status = {.kind = SessionStatus::Kind::Live}});
  EXPECT_EQ(m.engine.live.sessions.count(1), 0u);
  // Dropping the old record is not enough: its connection has to be stopped too, and just once.
  EXPECT_EQ(m.net->stopped, std::vector<SessionId>{1});
  fail_live_session(m.engine, 3, "it broke");
  // This reference is good only until the next record is added, because that call removes record
  // 3.
  const LiveSession& failed = m.engine.live.sessions.at(3);
  EXPECT_EQ(failed.home_tab, tab);
  // A failed session stops editing the tab but keeps it as its home, so the tab can still show the
  // reason.
  EXPECT_FALSE(failed.edit_tab.has_value());
  EXPECT_EQ(failed.status.reason, "it broke");
  EXPECT_EQ(m.engine.notice, "it broke");
  // Finished records of the tab are cleared by any new one.
  add_live_session(m.engine, LiveSession{.id = 4, .home_tab = tab, .status = {.kind = SessionStatus::Kind::Connecting}});
  EXPECT_EQ(m.engine.live.sessions.count(3), 0u);
}

TEST(LiveStatus, EveryKeyInByteOrder) {
  Member m(std::make_shared<MemoryRoom>(), true);
  const Value status = m.ok("collab.host");
  std::vector<std::string> keys;
  for (const auto& [k, v] : status.as_object()) keys.emplace_back(k);
  // The whole list is compared, so a new status key has to be added here at its sorted place. A
  // key that is the start of another comes first, as session before sessions.
  const std::vector<std::string> expected = {
      "access", "address", "attempt", "available", "canHost", "chat",   "code",     "color",   "document",
      "editing", "fileName", "follow", "hosting", "lastLeft", "link",  "me",     "name",     "network", "pages",
      "peers",  "published", "readOnly", "reason", "role",   "session", "sessions", "share",   "signals",
      "spotlight", "spotlighting", "status", "syncing", "url"};
  EXPECT_EQ(keys, expected);
  EXPECT_EQ(*status.find("canHost"), Value(true));
  EXPECT_EQ(*status.find("document"), Value(0));
  EXPECT_EQ(*status.find("fileName"), Value("Shared"));
  // No frame has run since hosting, so the welcome has not been handled and there is nothing to
  // sync with yet, although the session is already live.
  EXPECT_EQ(*status.find("syncing"), Value(false));
  // The hub's welcome gives the host its history.
  m.frame();
  const Value synced = m.ok("collab.peers");
  EXPECT_EQ(*synced.find("syncing"), Value(true));
  EXPECT_EQ(*synced.find("access"), Value("edit"));
  const Value sessions = *synced.find("sessions");
  ASSERT_EQ(sessions.as_array().size(), 1u);
  // The literal may be wrapped between JSON tokens, but not inside a string, where the line break
  // would become part of the text.
  EXPECT_EQ(sessions.as_array()[0], args(R"({"document": 0, "fileName": "Shared", "link":
      "sketvane://join?host=127.0.0.1:47900&file=local&token=local-00000000001", "peers": 0, "reason": null,
      "role": "host", "session": 1, "status": "live"})"));
}

TEST(LiveStatus, ReadOnlyFollowsTheLowerSessionAndStatusesShowTheirData) {
  Engine e = Engine::from_document(doc::Document("F"));
  const TabId tab = e.tabs[0].id;
  // Only guest is set on this record, and that is enough for the tab to count as read only.
  SessionRecord guest;
  guest.guest = true;
  e.live.sessions[2] = LiveSession{.id = 2, .home_tab = tab, .edit_tab = tab,
                                   .status = {.kind = SessionStatus::Kind::Connecting}, .connection = guest};
  // Both sessions edit the tab. The status is described by the higher id, 9, while readOnly is
  // decided by session 2, so the two answers come from different records.
  e.live.sessions[9] = LiveSession{.id = 9, .home_tab = tab, .edit_tab = tab,
                                   .status = {.kind = SessionStatus::Kind::Reconnecting, .attempt = 3}};
  Value status = live_status(e);
  EXPECT_EQ(*status.find("session"), Value(9));
  EXPECT_EQ(*status.find("readOnly"), Value(true));
  EXPECT_EQ(*status.find("status"), Value("reconnecting"));
  EXPECT_EQ(*status.find("attempt"), Value(3));
  EXPECT_EQ(*status.find("reason"), Value());
  // Changing the lower session alone turns readOnly off, which shows that session 9 has no part in
  // it.
  e.live.sessions[2].connection->guest = false;
  EXPECT_EQ(*live_status(e).find("readOnly"), Value(false));
  // The attempt belongs to reconnecting and the reason to a failure; in the other state each of
  // them is null.
  e.live.sessions[9].status = SessionStatus{.kind = SessionStatus::Kind::Failed, .reason = "gone"};
  status = live_status(e);
  EXPECT_EQ(*status.find("reason"), Value("gone"));
  EXPECT_EQ(*status.find("attempt"), Value());
}

TEST(LiveStatus, CodesHostingAndShares) {
  // Seconds are turned into days of 86400 and rounded to two decimals: 129600 gives 1.5, and
  // 100000 gives 1.157, shown as 1.16. Zero means no limit to report and becomes null.
  for (auto [secs, days] : {std::pair<std::uint64_t, Value>{0, Value()}, {129600, Value::f64_or_null(1.5)},
                            {100000, Value::f64_or_null(1.16)}}) {
    collab::HostInfo info;
    info.idle_secs = secs;
    EXPECT_EQ(*host_info_json(info).find("idleDays"), days) << secs;
  }
  Engine e = Engine::from_document(doc::Document("F"));
  const TabId tab = e.tabs[0].id;
  LiveSession s{.id = 1, .home_tab = tab, .edit_tab = tab, .status = {.kind = SessionStatus::Kind::Live}};
  // A share without links has been asked for but not answered, so shared is false and the codes
  // and links are null.
  s.share = ShareState{.server = "wss://s", .links = std::nullopt, .local = false, .access = collab::Access::View};
  e.live.sessions[1] = s;
  EXPECT_EQ(*live_status(e).find("share"), args(R"({"access": "view", "editCode": null, "editLink": null,
      "shared": false, "via": "online", "viewCode": null, "viewLink": null})"));
  // Only the edit link exists while the share's access is still View. The top-level code follows
  // the access and stays null, but the share itself already lists the edit code, nine characters
  // in groups of three.
  e.live.sessions[1].share->links = Shared{.edit = {.id = "e", .link = "L", .code = "K7M2QX9TD"}, .view = std::nullopt};
  Value status = live_status(e);
  EXPECT_EQ(*status.find("code"), Value());
  EXPECT_EQ(*status.find("share")->find("editCode"), Value("K7M-2QX-9TD"));
  // With access set to Edit the same stored link now supplies the top-level code.
  e.live.sessions[1].share->access = collab::Access::Edit;
  EXPECT_EQ(*live_status(e).find("code"), Value("K7M-2QX-9TD"));
  // A local-network code reads in groups of five, in the share and the code.
  e.live.sessions[1].share->links->edit.code = "ABCDEFGHJKMNPQRSTVWX";
  status = live_status(e);
  EXPECT_EQ(*status.find("code"), Value("ABCDE-FGHJK-MNPQR-STVWX"));
  EXPECT_EQ(*status.find("share")->find("editCode"), Value("ABCDE-FGHJK-MNPQR-STVWX"));
}

TEST(LiveEvents, NoticesNameTheFileWhenTheUserLooksElsewhere) {
  Member m(std::make_shared<MemoryRoom>(), true);
  m.ok("collab.host");
  m.frame();
  const SessionId id = 1;
  // Events are applied directly, so each notice can be read at once, without a frame or the hub in
  // between.
  auto event = [&](NetEvent e) { apply_session_event(m.engine, id, std::move(e)); };
  event(NetEvent{NetEvent::PeerJoined{collab::Peer{5, "Ada", "#fff"}}});
  EXPECT_EQ(m.engine.notice, "Ada joined");
  // Of two notices in one step the later one is shown.
  event(NetEvent{NetEvent::PeerJoined{collab::Peer{6, "Bo", "#fff"}}});
  EXPECT_EQ(m.engine.notice, "Bo joined");
  // The new tab comes to the front, and from here on the notices have to say which file they are
  // about.
  add_tab(m.engine, open_document(doc::Document("Other")));
  event(NetEvent{NetEvent::PeerLeft{5}});
  EXPECT_EQ(m.engine.notice, "Ada left Shared");
  m.engine.notice.reset();
  // Participant 5 is already gone, so a second leave must not raise the notice again.
  event(NetEvent{NetEvent::PeerLeft{5}});
  EXPECT_FALSE(m.engine.notice.has_value());
  event(NetEvent{NetEvent::Ended{"The host ended the session"}});
  EXPECT_EQ(m.engine.notice, "Shared: The host ended the session");
  // An ended session is removed altogether, unlike a failed one, whose record stays with its
  // reason.
  EXPECT_TRUE(m.engine.live.sessions.empty());
  // Results for a session without a record change nothing.
  m.engine.notice.reset();
  event(NetEvent{NetEvent::PeerJoined{collab::Peer{7, "Cy", "#fff"}}});
  EXPECT_FALSE(m.engine.notice.has_value());
}

TEST(LiveEvents, ReconnectsWelcomesAndSignals) {
  Member m(std::make_shared<MemoryRoom>(), true);
  m.ok("collab.host");
  m.frame();
  // The host's own client id is needed below, because a "ready" from this client is handled
  // differently from one sent by another.
  const std::uint32_t me = m.engine.live.sessions.at(1).connection->client_id;
  auto event = [&](NetEvent e) { apply_session_event(m.engine, 1, std::move(e)); };
  auto signal = [&](std::uint32_t from, std::string kind, std::string text) {
    event(NetEvent{NetEvent::Signal{from, collab::Signal{std::move(kind), std::move(text)}}});
  };
  // The reference stays on record 1 through the whole test; none of the events below removes that
  // record.
  const LiveSession& s = m.engine.live.sessions.at(1);
  event(NetEvent{NetEvent::PeerJoined{collab::Peer{5, "Ada", "#fff"}}});
  event(NetEvent{NetEvent::PeerJoined{collab::Peer{6, "Bo", "#fff"}}});

  // Spotlight: only "on" exactly starts it, and only its owner ends it.
  m.engine.notice.reset();
  // The text is neither trimmed nor changed in case before it is compared.
  for (const char* text : {"ON", "on "}) signal(5, "spotlight", text);
  EXPECT_FALSE(s.spotlight.has_value());
  signal(5, "spotlight", "on");
  EXPECT_EQ(s.spotlight, 5u);
  // A spotlight also sets following, so the view moves without the user choosing anyone.
  EXPECT_EQ(s.following, 5u);
  EXPECT_EQ(m.engine.notice, "Ada is spotlighting: you follow their view (move it to stop)");
  m.engine.notice.reset();
  // An empty text is how a spotlight ends, but here it comes from participant 6 while 5 holds the
  // spotlight.
  signal(6, "spotlight", "");
  EXPECT_EQ(s.spotlight, 5u);
  EXPECT_FALSE(m.engine.notice.has_value());

  // Cursor chat: from peers only; an empty text removes it.
  signal(6, "chat", "hello");
  // Client 9 never joined, so its text must not get an entry in the map.
  signal(9, "chat", "stranger");
  EXPECT_EQ(s.peer_chats, (std::map<std::uint32_t, std::string>{{6, "hello"}}));
  signal(6, "chat", "");
  EXPECT_TRUE(s.peer_chats.empty());

  // "ready": another client's changes nothing; this app's own, while it
  // spotlights, sends "spotlight" "on" once.
  m.engine.live.sessions.at(1).signals = false;
  signal(6, "ready", "");
  EXPECT_FALSE(s.signals);
  m.engine.live.sessions.at(1).spotlighting = true;
  // The count is taken right before the signal, so the check below covers this answer and no
  // earlier message.
  const std::size_t sent = m.net->sent.size();
  signal(me, "ready", "");
  EXPECT_TRUE(s.signals);
  ASSERT_EQ(m.net->sent.size(), sent + 1);
  // get_if gives null for another kind of message, which the next check turns into a clean failure
  // before the pointer is used.
  const auto* out = std::get_if<collab::ClientMessage::SignalMessage>(&m.net->sent.back().value);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out->signal, (collab::Signal{"spotlight", "on"}));

  // The spotlighting, followed participant leaves: both end.
  add_tab(m.engine, open_document(doc::Document("Other")));
  event(NetEvent{NetEvent::PeerLeft{5}});
  EXPECT_FALSE(s.spotlight.has_value());
  EXPECT_FALSE(s.following.has_value());
  EXPECT_EQ(m.engine.notice, "Ada left Shared");

  // A reconnect keeps following but not the peers; the next welcome ends
  // following when the followed client is gone, and keeps the file name
  // when it names none.
  m.engine.live.sessions.at(1).following = 6;
  event(NetEvent{NetEvent::Status{SessionState{SessionState::Reconnecting{3}}}});
  EXPECT_EQ(s.status.kind, SessionStatus::Kind::Reconnecting);
  EXPECT_EQ(s.status.attempt, 3u);
  EXPECT_TRUE(s.peers.empty());
  EXPECT_EQ(s.following, 6u);
  // The history itself survives the lost connection and is only marked as not joined, so it can be
  // used again after the next welcome.
  EXPECT_FALSE(s.history->joined);
  // The record is copied from the last welcome and stripped of its file name and pages, to stand
  // for a welcome that brings neither.
  SessionRecord record = *s.connection;
  const std::string name = record.document_name;
  record.document_name.clear();
  record.pages.clear();
  // The new peer list holds only client 7, so the followed client 6 counts as gone.
  event(NetEvent{NetEvent::Joined{record, {collab::Peer{7, "Cy", "#fff"}}}});
  EXPECT_EQ(s.status.kind, SessionStatus::Kind::Live);
  EXPECT_FALSE(s.following.has_value());
  EXPECT_EQ(s.connection->document_name, name);
  // The pages must not end up empty just because the welcome left them out.
  EXPECT_FALSE(s.connection->pages.empty());
}

// A host and a guest in one room: the joined file opens in a new tab, the
// host keeps its document, and edits and undo go both ways.
struct LiveRoom : ::testing::Test {
  // The room is declared before the two members because their initialisers use it; members are
  // initialised in the order they are declared.
  std::shared_ptr<MemoryRoom> room = std::make_shared<MemoryRoom>();
  Member host{room, true};
  Member guest{room, false};

  // The order matters: the host needs its own welcome before the guest joins, the guest's frame
  // then opens the file, and the host's last frame takes in the news of the guest's arrival.
  void SetUp() override {
    host.ok("node.create", R"({"type": "rectangle", "name": "Base", "width": 10, "height": 10})");
    // The tab is marked as saved before hosting, so a later test can tell that going live does not
    // by itself make the file unsaved.
    host.engine.tabs[0].saved = host.engine.tabs[0].document;
    ASSERT_FALSE(host.tab().unsaved());
    host.ok("collab.host", R"({"port": 0, "bind": "local"})");
    host.frame();
    guest.ok("collab.join", R"({"link": "sketvane://join?host=127.0.0.1:47900&file=local&token=local-00000000001"})");
    guest.frame();
    host.frame();
  }
  // The host runs first in a round, so what the guest sends during its own frame reaches the host
  // only in the second round.
  void frames() {
    for (int i = 0; i < 2; ++i) {
      host.frame();
      guest.frame();
    }
  }
};

TEST_F(LiveRoom, FirstWelcomeOpensTheJoinedFileAndKeepsTheHostsOwn) {
  ASSERT_EQ(guest.engine.tabs.size(), 1u);
  EXPECT_EQ(guest.engine.active, 0u);
  EXPECT_EQ(guest.engine.notice, "Joined Shared");
  EXPECT_EQ(guest.names(), std::set<std::string>{"Base"});
  const LiveSession& g = guest.engine.live.sessions.at(1);
  EXPECT_EQ(g.edit_tab, guest.tab().id);
  EXPECT_EQ(g.home_tab, guest.tab().id);
  ASSERT_TRUE(g.history);
  const LiveSession& h = host.engine.live.sessions.at(1);
  ASSERT_TRUE(h.history);
  // The rectangle made in SetUp had left an undo step in the tab; going live drops it, as undo now
  // belongs to the shared history.
  EXPECT_TRUE(host.tab().undo.empty());
  EXPECT_FALSE(host.tab().unsaved());
  // New nodes take their ids from the document's client, so it has to be the one the session's
  // history uses.
  EXPECT_EQ(host.tab().document->id_client, h.history->client);
  const Value status = guest.ok("collab.peers");
  EXPECT_EQ(*status.find("role"), Value("guest"));
  EXPECT_EQ(*status.find("status"), Value("live"));
  EXPECT_EQ(*status.find("fileName"), Value("Shared"));
  EXPECT_EQ(status.find("peers")->as_array().size(), 1u);
}

TEST_F(LiveRoom, EditsReachEveryoneAndUndoTakesBackOnlyOnesOwn) {
  guest.ok("node.create", R"({"type": "rectangle", "name": "FromGuest", "width": 5, "height": 5})");
  frames();
  EXPECT_EQ(host.names(), (std::set<std::string>{"Base", "FromGuest"}));
  host.ok("node.create", R"({"type": "ellipse", "name": "FromHost", "width": 5, "height": 5})");
  frames();
  EXPECT_EQ(guest.names(), (std::set<std::string>{"Base", "FromGuest", "FromHost"}));
  // The host's edits go through the shared history, not the tab's stack.
  EXPECT_TRUE(host.tab().undo.empty());
  EXPECT_EQ(*host.ok("edit.undo").find("undone"), Value(true));
  frames();
  EXPECT_EQ(guest.names(), (std::set<std::string>{"Base", "FromGuest"}));
  EXPECT_EQ(host.names(), guest.names());
  // Base and FromGuest are still there, but one was made before the session and the other by the
  // guest, so the host has nothing left to take back.
  EXPECT_EQ(*host.ok("edit.undo").find("undone"), Value(false));
  EXPECT_EQ(*host.ok("edit.redo").find("redone"), Value(true));
  frames();
  EXPECT_EQ(guest.names(), (std::set<std::string>{"Base", "FromGuest", "FromHost"}));
}

// An edit of more changes than one batch carries is refused before it is
// recorded, on either side, with the limit: the document stays as the
// session has it, the undo steps too, and the session stays live. It used
// to be recorded, refused by the hub and taken back on every side, with an
// answer of ok. (The hub refuses at the same limit, kMaxBatchChanges; the
// histories here are given a small one.)
TEST_F(LiveRoom, AnEditTooLargeForOneBatchIsRefusedBeforeItIsRecorded) {
  host.ok("node.create", R"({"type": "rectangle", "name": "Two", "width": 1, "height": 1})");
  host.ok("node.create", R"({"type": "rectangle", "name": "Three", "width": 1, "height": 1})");
  frames();
  for (Member* side : {&host, &guest}) {
    SCOPED_TRACE(side == &host ? "host" : "guest");
    LiveSession& s = side->engine.live.sessions.at(1);
    ASSERT_TRUE(s.history);
    // The document has at least three layers, so duplicating all of them needs more than the two
    // changes allowed here.
    s.history->max_batch_changes = 2;
    const std::size_t undo_steps = s.history->undo.size();
    // Undo steps, sent batches and layers are counted before the attempt, since a refusal must
    // leave all three as they were.
    const std::size_t sent = side->net->batches().size();
    const std::size_t layers = side->tab().document->nodes().size();
    side->ok("select.all");
    auto refused = side->run("edit.duplicate");
    ASSERT_FALSE(refused.has_value());
    const std::string text = refused.error().to_string();
    // The text is checked from both ends, which leaves out the number of changes that the edit
    // would have needed.
    EXPECT_TRUE(text.starts_with("command `edit.duplicate` is not available right now: this edit is too large for "
                                 "a live session: "))
        << text;
    EXPECT_TRUE(text.ends_with(" changes in one batch (at most 2)")) << text;
    // The notice carries the bare reason, without the part in which the dispatcher names the
    // command.
    EXPECT_EQ(side->engine.notice, text.substr(text.find("this edit")));
    EXPECT_EQ(side->tab().document->nodes().size(), layers);
    EXPECT_EQ(s.history->undo.size(), undo_steps);
    EXPECT_EQ(side->net->batches().size(), sent);
    frames();
    EXPECT_EQ(*side->ok("collab.peers").find("status"), Value("live"));
    // The normal limit is put back before the other side has its turn, as the small edit that
    // follows has to pass.
    s.history->max_batch_changes = collab::kMaxBatchChanges;
    // A small edit still goes.
    side->ok("node.create", R"({"type": "rectangle", "name": "Small", "width": 1, "height": 1})");
    frames();
    EXPECT_EQ(host.names(), guest.names());
  }
}

// A guest that left saying why (it could not take the document): the
// host's notice and status say so. The host used to read only "Guest 1
// left", and its status nothing.
TEST_F(LiveRoom, TheHostIsToldWhyAGuestLeft) {
  const std::uint32_t client = guest.engine.live.sessions.at(1).connection->client_id;
  const std::string why = "the document is larger than it takes in a live session";
  // The reason arrives in its own event ahead of the leave, and has to be remembered until the
  // participant is removed. Both events are applied to the host directly, so the guest itself does
  // not take part.
  apply_session_event(host.engine, 1, NetEvent{NetEvent::PeerLeaving{client, why}});
  apply_session_event(host.engine, 1, NetEvent{NetEvent::PeerLeft{client}});
  const Value status = host.ok("collab.peers");
  EXPECT_EQ(*status.find("status"), Value("live"));
  EXPECT_TRUE(status.find("peers")->as_array().empty());
  const Value* left = status.find("lastLeft");
  ASSERT_NE(left, nullptr);
  ASSERT_TRUE(left->is_object());
  EXPECT_EQ(*left->find("id"), Value(client));
  EXPECT_EQ(*left->find("reason"), Value(why));
  ASSERT_TRUE(host.engine.notice);
  // Only the end is compared, which leaves the name announced for the guest open.
  EXPECT_TRUE(host.engine.notice->ends_with(" left: " + why)) << *host.engine.notice;
}

TEST_F(LiveRoom, UndoAfterOthersChangedTheSameLayerPrunesTheSelection) {
  const Value made = guest.ok("node.create", R"({"type": "text", "name": "Note", "characters": "hi"})");
  const NodeId note = made.find("id")->as_u64();
  frames();
  // The joined string is a temporary; it lives until the whole call has returned, so the pointer
  // from c_str() may be used inside it but not stored.
  host.ok("node.set", (R"({"ids": [)" + std::to_string(note) + R"(], "props": {"name": "Renamed"}})").c_str());
  frames();
  EXPECT_TRUE(guest.names().contains("Renamed"));
  // The selection and the text edit are pointed at the note by hand, so that the undo which
  // removes the note leaves both without a target.
  set_selection(guest.engine, {note});
  guest.engine.tabs[0].edit.text_edit = TextEditSession{.node = note};
  // Undoing the creation removes the layer together with the host's rename, although the rename is
  // the newer change.
  EXPECT_EQ(*guest.ok("edit.undo").find("undone"), Value(true));
  EXPECT_FALSE(guest.names().contains("Renamed"));
  EXPECT_TRUE(guest.tab().selection.empty());
  EXPECT_FALSE(guest.tab().edit.text_edit.has_value());
  frames();
  EXPECT_EQ(host.names(), guest.names());
}

TEST_F(LiveRoom, ADragAndACommandBatchEachGoOutAsOneBatch) {
  const std::size_t before = guest.net->batches().size();
  ASSERT_TRUE(begin_gesture(guest.engine, "Drag").has_value());
  for (int x = 1; x <= 3; ++x) {
    // The three layers share one name on purpose: names() is a set, so they count once in the
    // total of twelve at the end.
    guest.ok("node.create", R"({"type": "rectangle", "name": "Dragged", "width": 1, "height": 1})");
    frames();
  }
  // Frames ran between the edits, so this shows that the open gesture holds the changes back and
  // not a lack of steps.
  EXPECT_EQ(guest.net->batches().size(), before);
  ASSERT_TRUE(finish_gesture(guest.engine).has_value());
  // The batch goes out as the gesture finishes, before another frame runs.
  EXPECT_EQ(guest.net->batches().size(), before + 1);

  std::string steps;
  for (int i = 0; i < 10; ++i)
    steps += std::string(i ? "," : "") + R"({"command": "node.create", "params": {"type": "rectangle", "name": "B)" +
             std::to_string(i) + R"(", "width": 1, "height": 1}})";
  guest.ok("command.batch", (R"({"label": "Ten", "commands": [)" + steps + "]}").c_str());
  frames();
  EXPECT_EQ(guest.net->batches().size(), before + 2);
  // Ten layers need at least ten operations, so all of the commands must be in this last batch.
  EXPECT_EQ(guest.net->batches().back().ops.size() >= 10, true);
  // Base, Dragged and B0 to B9.
  EXPECT_EQ(host.names().size(), 12u);
}

TEST_F(LiveRoom, ChangesReceivedDuringADragWaitAndThePendingChangeIsRebased) {
  ASSERT_TRUE(begin_gesture(guest.engine, "Drag").has_value());
  guest.ok("node.create", R"({"type": "rectangle", "name": "Dragged", "width": 1, "height": 1})");
  host.ok("node.create", R"({"type": "rectangle", "name": "Meanwhile", "width": 1, "height": 1})");
  // The host's change is delivered here, but the guest's gesture is still open, so it stays in the
  // inbox and out of the document.
  frames();
  EXPECT_FALSE(guest.names().contains("Meanwhile"));
  EXPECT_FALSE(guest.engine.live.sessions.at(1).inbox.empty());
  ASSERT_TRUE(finish_gesture(guest.engine).has_value());
  frames();
  EXPECT_EQ(guest.names(), (std::set<std::string>{"Base", "Dragged", "Meanwhile"}));
  EXPECT_EQ(host.names(), guest.names());
}

TEST_F(LiveRoom, AnInconsistentMessageFailsTheSessionAndKeepsTheTab) {
  // The hub keeps its deliveries back, so both of the host's changes can be caught on their way
  // before the guest handles any.
  room->hold = true;
  host.ok("node.create", R"({"type": "rectangle", "name": "One", "width": 1, "height": 1})");
  host.ok("node.create", R"({"type": "rectangle", "name": "Three", "width": 1, "height": 1})");
  guest.frame();
  ASSERT_EQ(room->held.size(), 2u);
  room->release();
  const DocHandle before = guest.tab().document;
  // The first change, then one the history can't take, then the third.
  NetResults results = guest.net->take_results();
  std::vector<collab::ServerMessage> changes;
  for (auto& [id, e] : results)
    if (auto* m = std::get_if<NetEvent::Message>(&e.value)) changes.push_back(m->message);
  ASSERT_EQ(changes.size(), 2u);
  LiveSession& s = guest.engine.live.sessions.at(1);
  // The first change is valid and the refusal after it is not. The guest must not be left with
  // half a step, so even the valid change may not show in the tab.
  s.inbox = {changes[0], collab::ServerMessage{collab::ServerMessage::Refused{"no such batch"}}, changes[1]};
  live_check_in_step(guest.engine, 1);
  EXPECT_EQ(guest.engine.notice, "The live session got out of step (protocol error: no such batch); join again");
  // The same record is expected, not just equal contents: the tab's document was not replaced at
  // all.
  EXPECT_TRUE(guest.tab().document.same_record(before));
  // The record is looked up again after the failure instead of going on with the earlier
  // reference.
  const LiveSession& failed = guest.engine.live.sessions.at(1);
  EXPECT_EQ(failed.status.kind, SessionStatus::Kind::Failed);
  EXPECT_FALSE(failed.history);
  EXPECT_EQ(guest.net->stopped, std::vector<SessionId>{1});
  // The document stays open, and reverting is no longer refused for the
  // session.
  EXPECT_EQ(error_of(guest.run("file.revert")).find("leave the live session"), std::string::npos);
}

TEST_F(LiveRoom, NothingChangedIsOnePointerComparison) {
  const LiveSession& s = guest.engine.live.sessions.at(1);
  // This is the precondition of the shortcut: after the join, the tab and the session share one
  // document record.
  ASSERT_TRUE(s.synced_doc && s.synced_doc->same_record(guest.tab().document));
  const std::size_t sent = guest.net->sent.size();
  live_sync_edit(guest.engine, guest.tab().id, std::nullopt);
  EXPECT_EQ(guest.net->sent.size(), sent);
}

TEST_F(LiveRoom, LeavingClosingAndStopping) {
  EXPECT_EQ(error_of(guest.run("file.revert")),
            "command `file.revert` is not available right now: leave the live session before reverting to the saved "
            "file");
  EXPECT_EQ(guest.ok("collab.leave"), args(R"({"ended": true})"));
  EXPECT_EQ(guest.engine.notice, "You left the session; your copy stays open here");
  EXPECT_EQ(guest.names(), std::set<std::string>{"Base"});
  // Leaving without a session is not an error; the answer says that nothing was ended.
  EXPECT_EQ(guest.ok("collab.leave"), args(R"({"ended": false})"));
  // Closing a live hosted tab ends its session with a notice.
  host.engine.tabs.clear();
  host.frame();
  EXPECT_TRUE(host.engine.live.sessions.empty());
  EXPECT_EQ(host.engine.notice, std::string(kFileClosedNotice));
}

TEST(LiveJoinStep, AJoinStillConnectingMovesToTheTabInFront) {
  Member m(std::make_shared<MemoryRoom>(), true);
  // The second tab is there to take over the join when the first one is closed.
  add_tab(m.engine, open_document(doc::Document("Second")));
  m.engine.active = 0;
  m.ok("collab.join", R"({"link": "ws://h:1/?file=f&token=t"})");
  const TabId first = m.engine.tabs[0].id;
  EXPECT_EQ(m.engine.live.sessions.at(1).home_tab, first);
  m.engine.tabs.erase(m.engine.tabs.begin());
  m.engine.active = 0;
  // Called directly, so that no network result is handled between closing the tab and the check.
  close_orphaned_sessions(m.engine);
  EXPECT_EQ(m.engine.live.sessions.at(1).home_tab, m.engine.tabs[0].id);
  m.engine.tabs.clear();
  close_orphaned_sessions(m.engine);
  EXPECT_FALSE(m.engine.live.sessions.at(1).home_tab.has_value());
  // A join loses no work when its tab goes, so unlike a hosted session it stays without a tab and
  // raises no notice.
  EXPECT_FALSE(m.engine.notice.has_value());
}

// A view-only link: the Pen tool gives way to Move in the joined file,
// edits are refused with the view-only reason, and a change that bypassed
// the dispatcher is thrown away at the next step.
TEST(LiveJoinStep, AViewOnlyJoin) {
  auto room = std::make_shared<MemoryRoom>();
  Member host(room, true);
  host.ok("collab.host");
  host.frame();
  Member guest(room, false);
  // The tool is chosen before the join, so the switch to Move has to come from opening the
  // view-only file.
  guest.engine.tool = Tool::Pen;
  guest.ok("collab.join", R"({"link": "ws://h:1/?file=f&token=t&view"})");
  guest.frame();
  EXPECT_EQ(guest.engine.tool, Tool::Move);
  EXPECT_EQ(*guest.ok("collab.peers").find("readOnly"), Value(true));
  EXPECT_EQ(*guest.ok("collab.peers").find("access"), Value("view"));
  EXPECT_EQ(error_of(guest.run("node.create", R"({"type": "rectangle"})")),
            "command `node.create` is not available right now: " + std::string(kViewOnlyReason));
  const DocHandle synced = guest.tab().document;
  // A changed copy gets a new record, which is how the next step notices that the tab differs from
  // what was synced.
  doc::Document changed = *synced;
  changed.name = "Changed behind the dispatcher";
  guest.engine.tabs[0].document = DocHandle(std::move(changed));
  live_tick(guest.engine);
  // The synced record itself is put back, so a following step finds nothing to do.
  EXPECT_TRUE(guest.tab().document.same_record(synced));
  EXPECT_TRUE(guest.net->batches().empty());
}

TEST(LiveJoinStep, MessagesBeforeTheWelcomeAreDropped) {
  auto room = std::make_shared<MemoryRoom>();
  Member host(room, true);
  host.ok("collab.host");
  host.frame();
  Member guest(room, false);
  guest.ok("collab.join", R"({"link": "ws://h:1/?file=f&token=t"})");
  // The same kind of message fails a session that has its history. Here it waits from before the
  // welcome, so a session that is still live at the end shows that it was dropped.
  guest.engine.live.sessions.at(1).inbox.push_back(collab::ServerMessage{collab::ServerMessage::Refused{"stale"}});
  guest.frame();
  ASSERT_TRUE(guest.engine.live.sessions.at(1).history);
  EXPECT_TRUE(guest.engine.live.sessions.at(1).inbox.empty());
  EXPECT_EQ(guest.engine.live.sessions.at(1).status.kind, SessionStatus::Kind::Live);
}

// Eight guests and the host make random edits (create, set, delete,
// reparent, type, undo, redo) while the hub's deliveries are held back and
// let go at random; afterwards every document is the same and no session
// fell out of step. The seed is fixed unless SKETVANE_LIVE_SOAK_SEED gives
// one ("random" draws one); it is printed either way.
TEST(LiveSoak, RandomEditsOfNineParticipantsConverge) {
  std::uint64_t seed = 20270101;
  if (const char* given = std::getenv("SKETVANE_LIVE_SOAK_SEED")) {
    // A text that is not a number gives seed 0.
    seed = std::string_view(given) == "random" ? std::random_device{}() : std::strtoull(given, nullptr, 10);
  }
  // Printed before any edit is made, so the seed is known even if the run stops halfway.
  std::printf("live soak seed %llu\n", static_cast<unsigned long long>(seed));
  std::mt19937_64 random(seed);
  // The remainder is used instead of a standard distribution, whose results may differ between
  // libraries for the same seed. n must be above 0.
  auto below = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };

  auto room = std::make_shared<MemoryRoom>();
  // The pointers keep each member at one address while the vector grows.
  std::vector<std::unique_ptr<Member>> members;
  members.push_back(std::make_unique<Member>(room, true));
  members[0]->ok("collab.host");
  // The host takes its own welcome before the first guest asks to join.
  members[0]->frame();
  for (int i = 0; i < 8; ++i) {
    members.push_back(std::make_unique<Member>(room, false));
    members.back()->ok("collab.join", R"({"link": "ws://h:1/?file=f&token=t"})");
    members.back()->frame();
  }
  auto all_frames = [&] {
    for (auto& m : members) m->frame();
  };
  // One more round lets the earlier members take in those who joined after them.
  all_frames();
  for (auto& m : members) ASSERT_TRUE(m->engine.live.sessions.at(1).history) << "every member joined";

  auto layer_ids = [](const Member& m) {
    std::vector<NodeId> ids;
    for (const auto& [id, node] : m.tab().document->nodes())
      if (node->type() != doc::NodeType::Page) ids.push_back(id);
    return ids;
  };
  for (int round = 0; round < 40; ++round) {
    for (std::size_t who = 0; who < members.size(); ++who) {
      Member& m = *members[who];
      // The ids are read again for each turn, since a command or a delivery may have removed
      // layers in the meantime.
      const std::vector<NodeId> ids = layer_ids(m);
      const std::string tag = std::to_string(who) + "-" + std::to_string(round);
      auto some = [&] { return std::to_string(ids[below(ids.size())]); };
      // An empty document leads to case 0, which makes a layer. That also guards some(), which
      // must not be called without ids.
      switch (ids.empty() ? 0 : below(8)) {
        case 0:
          (void)m.run("node.create", (R"({"type": "frame", "name": "F)" + tag + R"(", "width": 20, "height": 20})").c_str());
          break;
        case 1:
          (void)m.run("node.create", (R"({"type": "text", "name": "T)" + tag + R"(", "characters": "a"})").c_str());
          break;
        case 2:
          (void)m.run("node.set", (R"({"ids": [)" + some() + R"(], "props": {"x": )" + std::to_string(below(500)) +
                                   R"(, "name": "S)" + tag + R"("}})").c_str());
          break;
        case 3: (void)m.run("edit.delete", (R"({"ids": [)" + some() + "]}").c_str()); break;
        // The layer and the parent are drawn separately, so they can be the same layer or one that
        // takes no children. Results are ignored for this reason: a refused command is a normal
        // outcome here.
        case 4: (void)m.run("node.reparent", (R"({"ids": [)" + some() + R"(], "parent": )" + some() + "}").c_str()); break;
        case 5: (void)m.run("text.set", (R"({"id": )" + some() + R"(, "characters": "typed )" + tag + R"("})").c_str()); break;
        case 6: (void)m.run("edit.undo"); break;
        default: (void)m.run("edit.redo"); break;
      }
      // Members step at different times, so their edits are often made on documents that are not
      // up to date.
      if (below(4) == 0) m.frame();
    }
    // Held deliveries pile up over the rounds until a round draws the other two of three chances
    // and lets them go.
    if (below(3) == 0) room->hold = true;
    else room->release();
    if (below(2) == 0) all_frames();
  }
  // Nothing may be held back any more before the documents are compared; the six rounds then carry
  // the last batches and their answers to everyone.
  room->release();
  for (int i = 0; i < 6; ++i) all_frames();

  // The host's document is the reference, and comparing each member with it is enough to show that
  // they are all equal.
  const collab::KeyedDocument reference = collab::keyed_document(doc::Document(*members[0]->tab().document));
  // The run did edit: layers were made and batches confirmed on the way.
  EXPECT_GT(layer_ids(*members[0]).size(), 20u);
  std::size_t batches = 0;
  for (auto& m : members) batches += m->net->batches().size();
  EXPECT_GT(batches, 100u);
  for (std::size_t who = 0; who < members.size(); ++who) {
    const LiveSession& s = members[who]->engine.live.sessions.at(1);
    EXPECT_EQ(s.status.kind, SessionStatus::Kind::Live) << who << ": " << s.status.reason;
    ASSERT_TRUE(s.history) << who;
    // A change still waiting for its answer would mean that the session has not settled, even if
    // the documents happened to match.
    EXPECT_TRUE(s.history->pending.empty()) << who;
    auto diff = collab::diff_documents(reference, *members[who]->tab().document);
    // Stops here if the comparison itself failed, because the operations can only be read from a
    // result.
    ASSERT_TRUE(diff.has_value()) << who;
    EXPECT_TRUE(diff->ops.empty()) << "member " << who << " differs from the host in " << diff->ops.size()
                                   << " operations (seed " << seed << ")";
  }
}

}  // namespace
}  // namespace sketvane::engine
