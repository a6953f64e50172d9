// The share popover's choices, worked out from session records as the
// engine keeps them: the status line and the section for every state, the
// code and link on show, the names line, the server texts and the removal
// rule.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/json/writer.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/live_state.hpp"
#include "ui/live/server_file_sections.hpp"
#include "ui/live/session_codes.hpp"
#include "ui/live/share_popover.hpp"
#include "ui/live/share_rows.hpp"

namespace sketvane::ui {
namespace {

using engine::LiveSession;
using Kind = engine::SessionStatus::Kind;

// The name is fixed to Ada, which is where "Ada (you)" in the names test comes from. A guest with
// file_name left empty expects the status "Joined"; with "Plan" it expects "Joined Plan".
engine::SessionRecord own(bool guest, std::string file_name = {}) {
  engine::SessionRecord r;
  r.name = "Ada";
  r.guest = guest;
  r.document_name = std::move(file_name);
  return r;
}

// With shared false the links stay empty: a share record exists but holds no credentials, a state
// the tables below treat apart from a shared file. With shared true there is an edit credential
// and no view credential, whatever access is passed.
engine::ShareState sharing(bool local, bool shared, collab::Access access = collab::Access::Edit) {
  engine::ShareState s;
  s.server = "https://team.example/?key=k";
  s.local = local;
  s.access = access;
  if (shared) s.links = engine::Shared{.edit = {.id = "e", .link = "sketvane://join?e", .code = "ABCDEFGHJ"}};
  return s;
}

// The callback runs last, so it can add to a status whose kind is already set, as the attempt and
// reason rows do. Left out, it is an empty std::function, which tests false and is skipped;
// calling it would throw.
LiveSession with(Kind kind, const std::function<void(LiveSession&)>& more = {}) {
  LiveSession s;
  s.id = 3;
  s.status.kind = kind;
  if (more) more(s);
  return s;
}

// Map key and client_id must agree, and both start at 2: three peers get 2, 3 and 4, named P0, P1
// and P2. The user's own record is not added here, so a count of 1 means one person besides the
// user.
void peers(LiveSession& s, std::size_t n) {
  for (std::uint32_t i = 0; i < n; ++i) s.peers[i + 2] = collab::Peer{.client_id = i + 2, .name = "P" + std::to_string(i)};
}

// The kind decides first: Off gives no line even with a share record left. The bound flag tells
// two rows apart, where a connecting session has neither role nor share: true reads "Publishing…",
// false "Joining…". The attempt 4294967295 is the largest 32-bit unsigned value and would print as
// -1 if it passed through a signed int.
TEST(SharePopover, StatusLineFollowsTheStateTable) {
  const auto secondary = [](std::string t) { return ShareStatusLine{std::move(t), ShareTone::Secondary}; };
  const auto success = [](std::string t) { return ShareStatusLine{std::move(t), ShareTone::Success}; };
  const struct {
    const char* name;
    LiveSession session;
    bool bound;
    // nullopt stands for no status line at all, which is not the same as a line with empty text.
    std::optional<ShareStatusLine> line;
  } cases[] = {
      {"off", with(Kind::Off), false, std::nullopt},
      {"off with a sharing record left", with(Kind::Off, [](LiveSession& s) { s.share = sharing(false, true); }), true,
       std::nullopt},
      {"publishing: no role, bound", with(Kind::Connecting), true, secondary("Publishing…")},
      {"joining: no role, not bound", with(Kind::Connecting), false, secondary("Joining…")},
      {"joining with a role", with(Kind::Connecting, [](LiveSession& s) { s.connection = own(true); }), true,
       secondary("Joining…")},
      {"starting to share", with(Kind::Connecting, [](LiveSession& s) { s.share = sharing(false, false); }), true,
       secondary("Starting to share…")},
      {"not shared", with(Kind::Live, [](LiveSession& s) { s.share = sharing(false, false); }), true,
       secondary("Not shared")},
      {"online, nobody", with(Kind::Live, [](LiveSession& s) { s.share = sharing(false, true); }), true,
       success("Sharing online · nobody else here yet")},
      {"online, one peer",
       with(Kind::Live,
            [](LiveSession& s) {
              // One peer is the count that needs the singular "person"; zero has wording of its
              // own and three takes "people".
              s.share = sharing(false, true);
              peers(s, 1);
            }),
       true, success("Sharing online · 1 person joined")},
      {"local, three peers",
       with(Kind::Live,
            [](LiveSession& s) {
              // The local flag alone turns "Sharing online" into "Sharing on your network"; the
              // count is worded the same way for both.
              s.share = sharing(true, true);
              peers(s, 3);
            }),
       true, success("Sharing on your network · 3 people joined")},
      {"hosting", with(Kind::Live, [](LiveSession& s) { s.connection = own(false); }), true,
       success("Live · nobody else here yet")},
      {"published, no role",
       with(Kind::Live, [](LiveSession& s) { s.published = engine::PublishReply{.file = "f"}; }), true,
       success("Published · nobody else here yet")},
      {"guest with a file name", with(Kind::Live, [](LiveSession& s) { s.connection = own(true, "Plan"); }), true,
       success("Joined Plan")},
      {"guest without one", with(Kind::Live, [](LiveSession& s) { s.connection = own(true); }), true,
       success("Joined")},
      {"reconnecting keeps the attempt",
       with(Kind::Reconnecting, [](LiveSession& s) { s.status.attempt = 4294967295u; }), true,
       secondary("Connection lost, reconnecting (attempt 4294967295)…")},
      {"failed: the reason as given, in red",
       with(Kind::Failed,
            [](LiveSession& s) {
              // The share record set beside it would read "Sharing online" in a live session.
              // After a failure the reason has to win, word for word.
              s.status.reason = "the hub closed: bad token";
              s.share = sharing(false, true);
            }),
       true, ShareStatusLine{"the hub closed: bad token", ShareTone::Danger}},
  };
  // The row's name goes into the failure message, because a shared line number would not tell
  // which row broke.
  for (const auto& c : cases) EXPECT_EQ(share_status_line(c.session, c.bound), c.line) << c.name;
}

// The same record can lead to different sections depending on the kind. A share without
// credentials is PrivateServerFile while live but SharedFile while connecting, and a host's
// session is LocalSession while live but ServerSession while reconnecting. A failed session goes
// back to StartSharing although its share record is still there.
TEST(SharePopover, SectionFollowsTheStateTable) {
  const struct {
    const char* name;
    LiveSession session;
    ShareSection section;
    const char* title;
  } cases[] = {
      {"off", with(Kind::Off), ShareSection::StartSharing, "Share this file"},
      {"failed with a sharing record left", with(Kind::Failed, [](LiveSession& s) { s.share = sharing(false, true); }),
       ShareSection::StartSharing, "Share this file"},
      {"live, sharing without credentials", with(Kind::Live, [](LiveSession& s) { s.share = sharing(false, false); }),
       ShareSection::PrivateServerFile, "Live session"},
      {"connecting, sharing without credentials",
       with(Kind::Connecting, [](LiveSession& s) { s.share = sharing(false, false); }), ShareSection::SharedFile,
       "Live session"},
      {"live and shared", with(Kind::Live, [](LiveSession& s) { s.share = sharing(true, true); }),
       ShareSection::SharedFile, "Live session"},
      {"reconnecting and shared", with(Kind::Reconnecting, [](LiveSession& s) { s.share = sharing(true, true); }),
       ShareSection::SharedFile, "Live session"},
      {"hosting, live", with(Kind::Live, [](LiveSession& s) { s.connection = own(false); }),
       ShareSection::LocalSession, "Live session"},
      {"hosting, reconnecting", with(Kind::Reconnecting, [](LiveSession& s) { s.connection = own(false); }),
       ShareSection::ServerSession, "Live session"},
      {"guest", with(Kind::Live, [](LiveSession& s) { s.connection = own(true); }), ShareSection::ServerSession,
       "Live session"},
      {"joining", with(Kind::Connecting), ShareSection::ServerSession, "Live session"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(share_section(c.session), c.section) << c.name;
    // The title has two values here: StartSharing rows expect "Share this file" and the other
    // sections "Live session".
    EXPECT_EQ(share_title(c.session), c.title) << c.name;
  }
}

TEST(SharePopover, CodeAndLinkOfTheChosenCredential) {
  const struct {
    const char* name;
    std::optional<std::string> edit_code;
    std::optional<engine::SharedLink> view;
    collab::Access access;
    std::optional<std::string> code;
    // A missing link is an empty string, while a missing code is nullopt, so the two need
    // different checks.
    std::string link;
  } cases[] = {
      {"a server's code in threes", "ABCDEFGHJ", std::nullopt, collab::Access::Edit, "ABC-DEF-GHJ", "edit-link"},
      {"ten characters in fives", "ABCDEFGHJK", std::nullopt, collab::Access::Edit, "ABCDE-FGHJK", "edit-link"},
      {"a local code in fives", "ABCDEFGHJKMNPQRSTVWX", std::nullopt, collab::Access::Edit,
       "ABCDE-FGHJK-MNPQR-STVWX", "edit-link"},
      {"view access takes the view code", "ABCDEFGHJ", engine::SharedLink{"v", "view-link", "KMNPQRSTV"},
       collab::Access::View, "KMN-PQR-STV", "view-link"},
      {"view access without a view credential", "ABCDEFGHJ", std::nullopt, collab::Access::View, std::nullopt, ""},
      {"a credential without a code", std::nullopt, std::nullopt, collab::Access::Edit, std::nullopt, "edit-link"},
  };
  for (const auto& c : cases) {
    // The local flag keeps its default in each row, so the grouping has to follow from the code
    // itself: 9 characters make three threes, 10 make two fives and 20 make four fives.
    engine::ShareState s;
    s.access = c.access;
    // An edit credential is present in each row, with or without a code. View access without a
    // view credential must therefore come out empty and not fall back to the edit link, which
    // would grant more than was chosen.
    s.links = engine::Shared{.edit = {.id = "e", .link = "edit-link", .code = c.edit_code}, .view = c.view};
    EXPECT_EQ(shown_join_code(s), c.code) << c.name;
    EXPECT_EQ(shared_link(s), c.link) << c.name;
  }
  EXPECT_EQ(shared_link(engine::ShareState{}), "") << "no credentials at all";
}

TEST(SharePopover, NamesLineAndCodeNote) {
  LiveSession s = with(Kind::Live, [](LiveSession& r) { r.connection = own(false); });
  EXPECT_EQ(here_names(s), "Ada (you)");
  // Client 9 goes in before client 4, so listing by insertion would put Zed ahead of Bo.
  s.peers[9] = collab::Peer{.client_id = 9, .name = "Zed"};
  s.peers[4] = collab::Peer{.client_id = 4, .name = "Bo"};
  EXPECT_EQ(here_names(s), "Ada (you), Bo, Zed") << "peers in client order";
  s.connection.reset();
  EXPECT_EQ(here_names(s), " (you), Bo, Zed") << "no own fields: the name is empty";

  // View is passed here, yet the edit wording is expected: on a local share the note does not
  // follow the access setting. The online notes below do.
  EXPECT_EQ(join_code_note(sharing(true, true, collab::Access::View)),
            "Anyone on your network with this code can edit the file, while this app stays open.");
  EXPECT_EQ(join_code_note(sharing(false, true)), "Anyone with this code can edit the file.");
  EXPECT_EQ(join_code_note(sharing(false, true, collab::Access::View)),
            "Anyone with this code can look at the file, not change it.");
}

TEST(SharePopover, ServerTextsDatesAndHoverTexts) {
  const struct {
    const char* in;
    const char* out;
  } addresses[] = {
      {"https://team.example", "team.example"},
      {"https://team.example///", "team.example"},
      {"wss://team.example:8443/files/", "team.example:8443/files"},
      {"team.example/", "team.example"},
      {"a://b://c", "b://c"},
      {"", ""},
  };
  for (const auto& a : addresses) EXPECT_EQ(short_server_address(a.in), a.out) << a.in;
  // Unlike short_server_address, server_text also drops the query, and with it the key.
  EXPECT_EQ(server_text("https://team.example/?key=secret&x=1"), "team.example") << "the query never shows";
  EXPECT_EQ(server_text("team.example:80"), "team.example:80");

  EXPECT_EQ(utc_minute_text(0), "1970-01-01 00:00 UTC");
  EXPECT_EQ(utc_minute_text(59), "1970-01-01 00:00 UTC") << "seconds never show";
  // 951782400 is midnight on 29 February 2000, a leap day in a century year; 3 hours and 7 minutes
  // are added to check the clock part too.
  EXPECT_EQ(utc_minute_text(951782400 + 3 * 3600 + 7 * 60), "2000-02-29 03:07 UTC");
  // One second before 2100, and above the signed 32-bit limit of 2147483647, so a narrower time
  // type would break this line.
  EXPECT_EQ(utc_minute_text(4102444799), "2099-12-31 23:59 UTC");

  EXPECT_EQ(copy_hover_text("Edit link"), "Copy the edit link");
  EXPECT_EQ(copy_hover_text("WebSocket URL"), "Copy the websocket url");
}

TEST(SharePopover, PagesLineShowsTheFirstEight) {
  std::vector<std::string> names;
  for (int i = 1; i <= 12; ++i) names.push_back("Page " + std::to_string(i));
  // Pages 9 to 12 are dropped without an ellipsis or a count.
  EXPECT_EQ(pages_line(names), "Pages: Page 1, Page 2, Page 3, Page 4, Page 5, Page 6, Page 7, Page 8");
  EXPECT_EQ(pages_line({"Only"}), "Pages: Only");
}

// The steps build on one another: each adds one record and checks the answer again, so their order
// matters.
TEST(SharePopover, RemovalNeedsTheOwnerKeyOrTheRecordedOnlineFile) {
  engine::Engine e;
  LiveSession s = with(Kind::Live, [](LiveSession& r) {
    r.share = sharing(false, false);
    r.share->server = "wss://team.example:443/?key=k";
  });
  EXPECT_FALSE(may_remove_from_server(e, s)) << "no published record";
  s.published = engine::PublishReply{.server = "wss://team.example", .file = "f1"};
  EXPECT_FALSE(may_remove_from_server(e, s)) << "no owner key and no recorded file";
  e.prefs.online_files.push_back(engine::OnlineFile{.server = "wss://team.example/", .file = "f2"});
  EXPECT_FALSE(may_remove_from_server(e, s)) << "another file on that server";
  // The list now holds the right server with f2 and the right file on another server. The answer
  // stays false, so server and file must match within a single entry.
  e.prefs.online_files.push_back(engine::OnlineFile{.server = "wss://other.example", .file = "f1"});
  EXPECT_FALSE(may_remove_from_server(e, s)) << "the file id on another server";
  // This address differs from the share's in scheme case, port and query and must still match,
  // since 443 is the default port for wss.
  e.prefs.online_files.push_back(engine::OnlineFile{.server = "WSS://team.example/", .file = "f1"});
  EXPECT_TRUE(may_remove_from_server(e, s)) << "the same server, its default port dropped";
  // The server comes from the share record, query included, and not from the shorter address in
  // published. The comparison is on text, so key order counts as well.
  EXPECT_EQ(base::json::to_string(remove_from_server_args(s)),
            R"({"action":"remove","file":"f1","server":"wss://team.example:443/?key=k"})")
      << "the whole address goes, no owner without one";

  // With the recorded files gone, the owner token alone has to allow the removal, and it then
  // appears in the arguments as "owner".
  e.prefs.online_files.clear();
  s.published->owner_token = "owner-key";
  EXPECT_TRUE(may_remove_from_server(e, s));
  EXPECT_EQ(base::json::to_string(remove_from_server_args(s)),
            R"({"action":"remove","file":"f1","owner":"owner-key","server":"wss://team.example:443/?key=k"})");
}

}  // namespace
}  // namespace sketvane::ui
