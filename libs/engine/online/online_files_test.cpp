/*
 * Checks the list of online files and its effect on live sessions, mostly on an `Engine` each test
 * fills in memory. `record`, `links` and `online_session` make the inputs; a test puts them in
 * `engine.prefs.online_files` and `engine.live.sessions`, calls one of the functions, then reads
 * back the list, the sessions and `prefs_changed`. A test that looks for a second change resets
 * that flag first, since it would otherwise still be set from the step before. One server is
 * spelled in several ways, with and without port, final slash or capitals, so comparing addresses
 * as plain text would fail here.
 */
#include "engine/online/online_files.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "collab/history.hpp"
#include "engine/collab/collab_ops.hpp"

namespace sketvane::engine {
namespace {

// The owner token and edit link are ones `check_online_file` accepts, so a test can spoil a single
// field and know that this field caused the refusal. The link names file `f` whatever `file` is,
// and such records are kept: the check does not hold one against the other.
OnlineFile record(std::string server, std::string file, std::string name = "Poster") {
  OnlineFile r;
  r.server = std::move(server);
  r.file = std::move(file);
  r.name = std::move(name);
  r.owner = "owner-token";
  r.edit = "sketvane://join?server=wss://s.example/&file=f&token=t";
  return r;
}

// The id goes into the link as well, so two calls with the same id compare equal and calls with
// different ids do not.
Shared links(std::string id) {
  return Shared{.edit = {.id = id, .link = "wss://s.example/?file=f&token=" + id, .code = "K7M2QX9TD"},
                .view = std::nullopt};
}

// A session that has the user's own file `file` on `server` open.
LiveSession online_session(SessionId id, std::string server, std::string file, SessionStatus::Kind kind) {
  LiveSession s;
  s.id = id;
  s.status.kind = kind;
  // The address is moved into the session before the lines below copy it from `s.server_address`;
  // `server` must not be read after this.
  s.server_address = std::move(server);
  s.published = PublishReply{.expires = {}, .server = s.server_address, .file = std::move(file), .name = "Poster",
                             .edit_link = "wss://e", .view_link = "", .owner_token = {}};
  // The share exists but holds no links, so a test can tell whether `record_share_links` filled
  // it. Without a share there would be nothing to fill.
  s.share = ShareState{.server = s.server_address, .links = std::nullopt, .local = false, .access = {}};
  return s;
}

TEST(OnlineFiles, ServersCompareAndShowByTheirAddress) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  };
  const Case cases[] = {
      {"wss://s.example", "wss://s.example:443", true},
      {"WSS://S.example:443/", "wss://s.example", true},
      {"ws://s.example", "ws://s.example:80", true},
      {"ws://s.example", "ws://s.example/", true},
      {"wss://s.example/?key=abc", "wss://s.example", true},
      {"ws://s.example", "ws://s.example:443", false},
      {"wss://s.example", "wss://s.example:80", false},
      {"wss://s.example", "wss://t.example", false},
  };
  for (const Case& c : cases) EXPECT_EQ(same_server(c.a, c.b), c.same) << c.a << " / " << c.b;

  const std::pair<const char*, const char*> shown[] = {
      {"ws://h.example:9000///", "h.example:9000"},
      {"wss://h.example:8443/team/?key=k", "h.example:8443/team"},
      {"h.example//?x", "h.example"},
      {"", ""},
  };
  for (const auto& [address, text] : shown) EXPECT_EQ(server_address_text(address), text) << address;
}

TEST(OnlineFiles, RecordsAreRefusedOrCleaned) {
  struct Case {
    const char* what;
    OnlineFile in;
    bool kept;
  };
  OnlineFile query = record("wss://s.example/team/?key=secret", "f1");
  OnlineFile http = record("https://s.example/", "f1");
  // 65 and 64 characters stand on either side of the limit for a file id, so an off-by-one in the
  // check shows in one of the two.
  OnlineFile long_id = record("wss://s.example/", std::string(65, 'a'));
  OnlineFile longest_id = record("wss://s.example/", std::string(64, 'a'));
  OnlineFile dotted = record("wss://s.example/", "f.1");
  OnlineFile blank_owner = record("wss://s.example/", "f1");
  blank_owner.owner = "owner token";
  OnlineFile no_owner = record("wss://s.example/", "f1");
  no_owner.owner.clear();
  // `no-scheme` holds no blank and no control character and is refused all the same, so an edit
  // link has to meet more than the rule for owner tokens.
  OnlineFile plain_edit = record("wss://s.example/", "f1");
  plain_edit.edit = "no-scheme";
  const Case cases[] = {
      {"query", query, true},        {"http", http, false},         {"65", long_id, false},
      {"64", longest_id, true},      {"dot", dotted, false},        {"blank owner", blank_owner, false},
      {"no owner", no_owner, false}, {"edit link", plain_edit, false},
  };
  for (const Case& c : cases) EXPECT_EQ(check_online_file(c.in).has_value(), c.kept) << c.what;

  // Only the query is cut; the path and its final slash are stored as given, because comparing
  // servers copes with the slash.
  EXPECT_EQ(check_online_file(query)->server, "wss://s.example/team/");

  // The name mixes both treatments: blanks at the ends are trimmed, while the bell and the C1
  // control are taken out wherever they stand, with no space left in their place, which joins `Po`
  // and `ster`.
  OnlineFile messy = record(" wss://s.example/ ", "f1", " \t  Po\u0007ster\u0085  ");
  messy.view = "wss://s.example/?file=f1&token=a b";
  // The code arrives in lower case with hyphens and is kept as `K7M2QX9TD`, so codes typed in
  // either form end up equal in the record.
  messy.shared = Shared{.edit = {.id = "e1", .link = "wss://l", .code = "k7m-2qx-9td"},
                        .view = SharedLink{.id = "v\x01", .link = "wss://v", .code = std::nullopt}};
  auto clean = check_online_file(messy);
  ASSERT_TRUE(clean);
  EXPECT_EQ(clean->server, "wss://s.example/");
  EXPECT_EQ(clean->name, "Poster");
  EXPECT_EQ(clean->view, "");  // a view link with a blank is dropped, the record kept
  ASSERT_TRUE(clean->shared);
  EXPECT_EQ(clean->shared->edit.code, "K7M2QX9TD");
  EXPECT_FALSE(clean->shared->view);  // a link id with a control character
}

TEST(OnlineFiles, TokenTexts) {
  EXPECT_TRUE(is_token_text("abc", 3));
  EXPECT_FALSE(is_token_text("abcd", 3));
  EXPECT_FALSE(is_token_text("", 3));
  // The limit of 9 is well above the four bytes of this text, so the white space alone causes the
  // refusal; the same holds for the next two lines.
  EXPECT_FALSE(is_token_text("a\u00A0b", 9));  // no-break space is white space
  EXPECT_FALSE(is_token_text("a\x85" "b", 9));  // broken UTF-8
  EXPECT_FALSE(is_token_text("a\u0085b", 9));  // C1 control
  EXPECT_TRUE(is_token_text("\u00e9t\u00e9", 9));
  EXPECT_EQ(address_without_query("  wss://h/p?key=1"), "wss://h/p");
  // The no-break space is trimmed like an ordinary one, in line with what counts as white space
  // for a token text.
  EXPECT_EQ(address_without_query(" wss://h/p \u00A0"), "wss://h/p");
}

TEST(OnlineFiles, LookupByIdNamesTheServerWhenItMust) {
  const std::vector<OnlineFile> list = {record("wss://a.example/", "f1"), record("wss://b.example/", "f1"),
                                        record("wss://b.example/", "f2")};
  const std::string several =
      "invalid parameters for `collab.openFile`: files on several servers have that id: say which with `server`";
  const std::string none =
      "invalid parameters for `collab.openFile`: no online file with that id is recorded on this computer "
      "(`collab.files` lists them)";
  auto ambiguous = online_file_by_id(list, "collab.openFile", "f1", std::nullopt);
  ASSERT_FALSE(ambiguous);
  EXPECT_EQ(ambiguous.error().to_string(), several);
  // The result is the index in the whole list, not among the matches: `f1` on server b is 1. The
  // server is matched by meaning, so capitals and the default port make no difference.
  EXPECT_EQ(online_file_by_id(list, "collab.openFile", "f1", "WSS://B.example:443/"), 1u);
  EXPECT_EQ(online_file_by_id(list, "collab.openFile", "f2", std::nullopt), 2u);
  EXPECT_EQ(online_file_by_id(list, "collab.openFile", "f3", std::nullopt).error().to_string(), none);
  EXPECT_EQ(online_file_by_id({}, "collab.openFile", "f1", std::nullopt).error().to_string(), none);
  // Two records of one file on one server: still "several".
  const std::vector<OnlineFile> twice = {record("wss://a.example/", "f1"), record("wss://a.example:443", "f1")};
  // Naming the server does not help when both records are on it; the lookup reports an error
  // rather than picking the first.
  EXPECT_EQ(online_file_by_id(twice, "collab.openFile", "f1", "wss://a.example").error().to_string(), several);
}

TEST(OnlineFiles, RecordingLinksChangesTheRecordAndItsSessionsOnce) {
  Engine engine;
  engine.prefs.online_files = {record("wss://s.example/", "f1"), record("wss://s.example/", "f2")};
  engine.live.sessions.emplace(3, online_session(3, "wss://s.example:443", "f1", SessionStatus::Kind::Live));
  engine.live.sessions.emplace(4, online_session(4, "wss://s.example", "f2", SessionStatus::Kind::Live));

  // Session 3 has the same file under an address with a port and the record has one with a slash;
  // both must get the links. Session 4 and the second record share the server but not the file,
  // and must stay without.
  record_share_links(engine, "WSS://s.example", "f1", links("e1"));
  EXPECT_TRUE(engine.prefs_changed);
  EXPECT_EQ(engine.prefs.online_files[0].shared, links("e1"));
  EXPECT_EQ(engine.live.sessions.at(3).share->links, links("e1"));
  EXPECT_FALSE(engine.live.sessions.at(4).share->links);
  EXPECT_FALSE(engine.prefs.online_files[1].shared);

  // The first call left the flag set, so it has to be cleared before the next calls can show that
  // they leave it alone.
  engine.prefs_changed = false;
  record_share_links(engine, "wss://s.example", "f1", links("e1"));
  EXPECT_FALSE(engine.prefs_changed);  // the same links again change nothing
  record_share_links(engine, "wss://s.example", "missing", links("e1"));
  EXPECT_FALSE(engine.prefs_changed);
  // Passing no links means the file is no longer shared: the links go from the record and from its
  // session, and that counts as a change.
  record_share_links(engine, "wss://s.example", "f1", std::nullopt);
  EXPECT_TRUE(engine.prefs_changed);
  EXPECT_FALSE(engine.prefs.online_files[0].shared);
  EXPECT_FALSE(engine.live.sessions.at(3).share->links);
}

TEST(OnlineFiles, RenamingCleansTheNameAndRemovingDropsTheRecord) {
  // A name of blanks only is stored as an empty name and the record stays. Dropping the record
  // takes `std::nullopt`, as further down, so an empty name and no name must not be treated alike.
  const std::pair<std::string, std::string> names[] = {
      {" \t New\u0007 name  ", "New name"},
      {std::string(300, 'x'), std::string(256, 'x')},
      {"    ", ""},
  };
  for (const auto& [given, stored] : names) {
    Engine engine;
    engine.prefs.online_files = {record("wss://s.example/", "f1")};
    update_online_file(engine, "wss://s.example:443", "f1", given);
    EXPECT_EQ(engine.prefs.online_files[0].name, stored) << given;
    EXPECT_TRUE(engine.prefs_changed);
  }
  Engine engine;
  engine.prefs.online_files = {record("wss://s.example/", "f1"), record("wss://s.example/", "f2")};
  // The file id matches but the server does not, so neither the list nor the flag may change.
  update_online_file(engine, "wss://other.example", "f1", std::nullopt);
  EXPECT_EQ(engine.prefs.online_files.size(), 2u);
  EXPECT_FALSE(engine.prefs_changed);
  update_online_file(engine, "wss://s.example", "f1", std::nullopt);
  ASSERT_EQ(engine.prefs.online_files.size(), 1u);
  EXPECT_EQ(engine.prefs.online_files[0].file, "f2");
  EXPECT_TRUE(engine.prefs_changed);
}

TEST(OnlineFiles, PublishingRecordsTheFileAtTheFront) {
  const PublishReply published{.expires = 5000, .server = "wss://s.example/", .file = "f1", .name = " Poster ",
                               .edit_link = "wss://s.example/?file=f1&token=e", .view_link = "",
                               .owner_token = "owner-1"};
  Engine engine;
  engine.prefs.online_files = {record("wss://s.example/", "other")};
  ASSERT_TRUE(record_published_file(engine, "wss://s.example/?key=k", published, 100));
  // The second publish spells the server differently and still replaces the first record, which
  // leaves two entries with `other`. The times 100 and 200 tell them apart: a record updated only
  // in part would keep 100 in `created`.
  ASSERT_TRUE(record_published_file(engine, "wss://s.example:443", published, 200));
  ASSERT_EQ(engine.prefs.online_files.size(), 2u);
  const OnlineFile& front = engine.prefs.online_files[0];
  // The stored address is the one passed to the call, not the one in the reply, which ends in a
  // slash and has no port.
  EXPECT_EQ(front.server, "wss://s.example:443");
  EXPECT_EQ(front.file, "f1");
  EXPECT_EQ(front.name, "Poster");
  EXPECT_EQ(front.owner, "owner-1");
  EXPECT_EQ(front.created, 200u);
  EXPECT_EQ(front.opened, 200u);
  EXPECT_EQ(front.expires, 5000u);
  EXPECT_EQ(front.state, OnlineState::Online);
  EXPECT_TRUE(engine.prefs_changed);

  PublishReply keyed = published;
  // Without an owner token the call returns false, and it must do so before it touches the list or
  // the flag.
  keyed.owner_token.reset();
  Engine without;
  EXPECT_FALSE(record_published_file(without, "wss://s.example/", keyed, 1));
  EXPECT_TRUE(without.prefs.online_files.empty());
  EXPECT_FALSE(without.prefs_changed);

  // The ids `g0` onwards differ from `f1`, so no earlier record is replaced and the new one needs
  // a place of its own: 199 + 1 just fits, 200 + 1 is one too many.
  for (const std::size_t before : {std::size_t{199}, std::size_t{200}}) {
    Engine full;
    for (std::size_t i = 0; i < before; ++i)
      full.prefs.online_files.push_back(record("wss://s.example/", "g" + std::to_string(i)));
    ASSERT_TRUE(record_published_file(full, "wss://s.example/", published, 1));
    // 199 and the new one all stay; of 200, the oldest ("g199") goes.
    ASSERT_EQ(full.prefs.online_files.size(), 200u) << before;
    EXPECT_EQ(full.prefs.online_files.front().file, "f1");
    EXPECT_EQ(full.prefs.online_files.back().file, "g198") << before;
  }
}

TEST(OnlineFiles, SessionsOfAFileAreFoundAndStopped) {
  Engine engine;
  const OnlineFile f1 = record("wss://s.example/", "f1");
  // Session 2 has the lowest id but has failed, so a search that ignored the status would return
  // it instead of 5. Session 7 has the same file id on another server and must be left alone by
  // both calls.
  engine.live.sessions.emplace(2, online_session(2, "wss://s.example", "f1", SessionStatus::Kind::Failed));
  engine.live.sessions.emplace(5, online_session(5, "wss://s.example:443/", "f1", SessionStatus::Kind::Reconnecting));
  engine.live.sessions.emplace(6, online_session(6, "wss://s.example", "f1", SessionStatus::Kind::Live));
  engine.live.sessions.emplace(7, online_session(7, "wss://t.example", "f1", SessionStatus::Kind::Live));
  const LiveSession* found = session_of_online_file(engine, f1);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->id, 5u);  // the failed one is not open

  // Stopping looks at server and file but not at status, so the failed session goes too. `found`
  // pointed to a session that is now removed and must not be used after this.
  stop_online_file_sessions(engine, "wss://s.example", "f1");
  ASSERT_EQ(engine.live.sessions.size(), 1u);
  EXPECT_TRUE(engine.live.sessions.contains(7));
  EXPECT_EQ(session_of_online_file(engine, f1), nullptr);
}

TEST(OnlineFiles, RecoveryNotesOnlyForLiveFilesRecordedHere) {
  Engine engine;
  engine.prefs.online_files = {record("wss://s.example/", "f1")};
  // The three numbers differ from each other, so a note that swapped two of them would not compare
  // equal below. The cases share this one history.
  auto history = std::make_shared<collab::History>();
  history->session = 1004;
  history->client = 3;
  history->seq = 17;
  struct Case {
    const char* what;
    SessionStatus::Kind kind;
    bool with_history;
    bool published;
    bool local;
    bool note;
  };
  // Each refused case lacks something a note needs: an open connection, a history or a published
  // file. Reconnecting still counts, since a crash can happen while the connection is down.
  const Case cases[] = {
      {"live", SessionStatus::Kind::Live, true, true, false, true},
      {"reconnecting", SessionStatus::Kind::Reconnecting, true, true, false, true},
      {"connecting", SessionStatus::Kind::Connecting, false, true, false, false},
      {"failed", SessionStatus::Kind::Failed, true, true, false, false},
      {"no history", SessionStatus::Kind::Live, false, true, false, false},
      {"hosted here", SessionStatus::Kind::Live, true, false, true, false},
  };
  for (const Case& c : cases) {
    LiveSession s = online_session(9, "wss://s.example:443/?key=k", "f1", c.kind);
    s.edit_tab = 41;
    s.home_tab = 41;
    if (c.with_history) s.history = history;
    if (!c.published) s.published.reset();
    if (c.local) s.share->local = true;
    // The map keeps an existing entry when `emplace` gets the same key, so without clearing it the
    // session of the first case would serve all the others.
    engine.live.sessions.clear();
    engine.live.sessions.emplace(9, std::move(s));
    const auto note = recovery_note_for_tab(engine, 41);
    EXPECT_EQ(note.has_value(), c.note) << c.what;
    if (note) {
      // The address is the session's own, with its port and slash but without the `?key=k` part;
      // the record's spelling serves only to find the file.
      EXPECT_EQ(*note, (RecoveryNote{.server = "wss://s.example:443/", .file = "f1", .session = 1004, .client = 3,
                                     .seq = 17}))
          << c.what;
      EXPECT_EQ(recovery_note_text(*note), "wss://s.example:443/\nf1\n1004 3 17\n");
    }
  }
  // A file no longer recorded here has no note.
  engine.prefs.online_files.clear();
  // This session matches the `live` case that gave a note; only the record is gone, so its absence
  // alone accounts for the result.
  LiveSession s = online_session(9, "wss://s.example", "f1", SessionStatus::Kind::Live);
  s.edit_tab = 41;
  s.history = history;
  engine.live.sessions.clear();
  engine.live.sessions.emplace(9, std::move(s));
  EXPECT_FALSE(recovery_note_for_tab(engine, 41));
}

}  // namespace
}  // namespace sketvane::engine
