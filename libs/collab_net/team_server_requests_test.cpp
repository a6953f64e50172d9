#include "collab_net/team_server_requests.hpp"

#include <gtest/gtest.h>

#include <spdlog/sinks/ostream_sink.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/log.hpp"
#include "collab_net/team_server_test_support.hpp"

namespace sketvane::collab_net {
namespace {

using collab::ClientMessage;
using collab::ServerMessage;
using engine::ServerAnswer;
using engine::ServerRequest;
using testing::FakeTeamServer;
using SA = collab::ServerAnswer;
using Messages = std::vector<ServerMessage>;

// Everything the network module logs, down to debug, while it lives.
struct CapturedLog {
  // The sink writes into `text` by reference. Members are built in the order they are declared, so
  // `text` has to stay declared ahead of `sink`, whatever the order here.
  CapturedLog() : sink(std::make_shared<spdlog::sinks::ostream_sink_mt>(text)) {
    // Only the message itself is written, without time, level or logger name, so a search of the
    // text sees just what the code logged.
    sink->set_pattern("%v");
    base::detail::init_logging_with_sink("warn,sketvane_collab_net=debug", sink);
  }
  ~CapturedLog() { base::detail::init_logging_with_sink("warn", sink); }
  std::string str() const { return text.str(); }
  std::ostringstream text;
  std::shared_ptr<spdlog::sinks::ostream_sink_mt> sink;
};

// The kinds of the messages the server received, by connection.
std::vector<std::pair<int, std::size_t>> kinds(const FakeTeamServer& server) {
  // Entries come in the order the server received the messages. Connections are numbered from 0,
  // so the first request's hello is {0, its kind}.
  std::vector<std::pair<int, std::size_t>> out;
  for (const auto& [connection, message] : server.messages()) out.emplace_back(connection, message.value.index());
  return out;
}
template <class M>
std::size_t kind_of() {
  // Takes the index from a default-made message instead of a written number, so the expectations
  // still hold when kinds are added to the variant or reordered. M has to be
  // default-constructible.
  return ClientMessage{M{}}.value.index();
}

// The key in the query is what lets a request open a file-management channel. `bare` gives the
// same server without it.
std::string keyed(const FakeTeamServer& server) { return server.address(); }
std::string bare(const FakeTeamServer& server) { return server.sockets().url(); }

std::string invite(const FakeTeamServer& server, const std::string& file, std::string_view token) {
  return "sketvane://join?host=127.0.0.1:" + std::to_string(server.port()) + "&file=" + file +
         "&token=" + std::string(token);
}

// A server asked about itself says who runs it on one server channel, with
// no management request; asked to make a link, its answer names the
// link's invite instead of the bare token.
TEST(TeamServerRequests, AskingAServerAboutItselfAndAFile) {
  FakeTeamServer server;
  const std::string file = server.keep_document(doc::Document("Kept"));
  auto about = run_server_request({ServerRequest::Ask{.server = bare(server), .file = {}, .owner = {}, .request = {}}}, {});
  ASSERT_TRUE(about.has_value()) << about.error();
  const engine::AskReply& reply = std::get<ServerAnswer::Asked>(about->value).reply;
  EXPECT_EQ(reply.host.operator_name, "stand-in");
  EXPECT_EQ(reply.answer, std::nullopt);
  // The whole list is compared, so a management request or a second connection would fail here
  // too.
  EXPECT_EQ(kinds(server), (std::vector<std::pair<int, std::size_t>>{{0, kind_of<ClientMessage::PublishHello>()}}));

  auto made = run_server_request(
      {ServerRequest::Ask{.server = bare(server),
                          .file = file,
                          .owner = std::string(FakeTeamServer::kOwner),
                          .request = collab::AdminRequest{collab::AdminRequest::MakeLink{
                              .file = file, .access = collab::Access::Edit, .label = "mine"}}}},
      {});
  ASSERT_TRUE(made.has_value()) << made.error();
  const auto& answer = std::get<ServerAnswer::Asked>(made->value).reply.answer;
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(std::get<SA::Link>(answer->value).link.token, invite(server, file, FakeTeamServer::kToken));
  // `messages()` returns a copy. It is kept in a local because `hello` refers into it and would
  // dangle if taken from the temporary.
  const auto messages = server.messages();
  // Message 0 is the hello of the first request, which sent nothing else, so message 1 is the
  // hello of this one.
  const auto& hello = std::get<ClientMessage::PublishHello>(messages.at(1).second.value);
  EXPECT_EQ(hello.file, file);
  EXPECT_EQ(hello.token, FakeTeamServer::kOwner);
}

// Keeping a document: with the key on a file-management channel, without
// one on a server channel that asks about no file and hears who runs the
// server; what the server answers instead ends it with its words.
TEST(TeamServerRequests, PublishingKeepsTheDocumentAndNamesItsLinks) {
  FakeTeamServer server;
  const auto address = parse_server_address(keyed(server)).value();
  const doc::Document document("Plan");
  // Called directly rather than through `run_server_request`, so that the invite and the host
  // information can be checked beside the reply.
  auto managed = publish_document(address, std::string(FakeTeamServer::kKey), "Plan", document, {}, kServerConnectTimeout);
  ASSERT_TRUE(managed.has_value()) << managed.error();
  EXPECT_EQ(managed->reply.name, "Plan");
  EXPECT_EQ(managed->reply.server, "127.0.0.1:" + std::to_string(server.port()));
  EXPECT_EQ(managed->reply.edit_link, invite(server, managed->reply.file, FakeTeamServer::kToken));
  EXPECT_EQ(managed->reply.view_link, invite(server, managed->reply.file, FakeTeamServer::kViewToken));
  EXPECT_EQ(managed->reply.owner_token, std::nullopt);
  EXPECT_EQ(managed->host, std::nullopt);
  EXPECT_EQ(managed->invite.file, managed->reply.file);
  // The address this file was published to has the key in its query. An empty query shows that the
  // key doesn't travel on in the invite.
  EXPECT_TRUE(managed->invite.server.query.empty());

  // The address still has ?key= in it. The missing `key` argument alone selects the server
  // channel.
  auto open = publish_document(address, std::nullopt, "Plan", document, {}, kServerConnectTimeout);
  ASSERT_TRUE(open.has_value()) << open.error();
  EXPECT_EQ(open->reply.owner_token, std::string(FakeTeamServer::kOwner));
  ASSERT_TRUE(open->host.has_value());
  EXPECT_EQ(open->host->operator_name, "stand-in");
  const auto messages = server.messages();
  // The keyed call sent two messages, its hello and the publication, so index 2 is the hello of
  // the call without a key.
  const auto& hello = std::get<ClientMessage::PublishHello>(messages.at(2).second.value);
  EXPECT_EQ(hello.file, "");
  EXPECT_EQ(hello.token, "");
  EXPECT_EQ(server.kept_files().size(), 2u);

  struct Case {
    std::string what;
    // Has to be set in every case, because the script below dereferences it unchecked.
    std::optional<SA> answer;
    std::string error;
  };
  // A failure's reason is passed on word for word. Done is a valid answer that names no file, so
  // it ends in the module's own words.
  const std::vector<Case> cases = {
      {"failed", SA{SA::Failed{.reason = "the server is full"}}, "the server is full"},
      {"another answer", SA{SA::Done{}}, std::string(kNowhere)},
  };
  for (const Case& c : cases) {
    FakeTeamServer scripted([&](int, const ClientMessage& m) -> std::optional<Messages> {
      if (!std::holds_alternative<ClientMessage::Admin>(m.value)) return std::nullopt;
      return Messages{ServerMessage{ServerMessage::Admin{*c.answer}}};
    });
    auto failed = publish_document(parse_server_address(keyed(scripted)).value(), std::string(FakeTeamServer::kKey),
                                   "Plan", document, {}, kServerConnectTimeout);
    ASSERT_FALSE(failed.has_value()) << c.what;
    EXPECT_EQ(failed.error(), c.error) << c.what;
  }
}

// Sharing drops the links it is given, passing over those the server no
// longer knows, and makes an edit and a view link with their join codes;
// neither the key nor the owner token reaches the log.
TEST(TeamServerRequests, SharingMakesTwoLinksWithTheirCodes) {
  // Set up before the server, and so destroyed after it: the capture stays in place for as long as
  // the server runs.
  CapturedLog log;
  FakeTeamServer server;
  const std::string file = server.keep_document(doc::Document("Kept"));
  // A file put there by `keep_document` starts without links, so both drops get "no such link" and
  // the sharing has to carry on to the new ones. `owner` may stay empty because the key opens the
  // channel.
  auto shared = run_server_request({ServerRequest::Share{.server = keyed(server),
                                                         .file = file,
                                                         .owner = {},
                                                         .drop = {"gone1", "gone2"},
                                                         .make_links = true}},
                                   {});
  ASSERT_TRUE(shared.has_value()) << shared.error();
  const auto& links = std::get<ServerAnswer::Shared>(shared->value).links;
  ASSERT_TRUE(links.has_value());
  EXPECT_EQ(links->edit.link, invite(server, file, FakeTeamServer::kToken));
  EXPECT_EQ(links->view.link, invite(server, file, FakeTeamServer::kViewToken));
  ASSERT_TRUE(links->edit.code && links->view.code);
  EXPECT_TRUE(links->edit.code->starts_with("EDITCODE"));
  EXPECT_TRUE(links->view.code->starts_with("VIEWCODE"));
  std::vector<std::string> labels;
  const auto messages = server.messages();
  for (const auto& [connection, message] : messages)
    if (const auto* admin = std::get_if<ClientMessage::Admin>(&message.value))
      if (const auto* make = std::get_if<collab::AdminRequest::MakeLink>(&admin->request.value))
        labels.push_back(make->label);
  EXPECT_EQ(labels, (std::vector<std::string>{"Shared (edit)", "Shared (view)"}));

  // Without the key, as the file's owner on a server channel; with neither
  // links to drop nor links to make, one exchange asks nothing.
  auto owned = run_server_request(
      {ServerRequest::Share{.server = bare(server), .file = file, .owner = std::string(FakeTeamServer::kOwner),
                            .drop = {}, .make_links = true}},
      {});
  ASSERT_TRUE(owned.has_value()) << owned.error();
  EXPECT_TRUE(std::get<ServerAnswer::Shared>(owned->value).links.has_value());
  // Both counts are taken just before the call, so the checks after it see this one exchange: one
  // more connection and one more message, the hello.
  const std::size_t before = server.messages().size();
  const int connections = server.connections();
  auto nothing = run_server_request(
      {ServerRequest::Share{.server = bare(server), .file = file, .owner = {}, .drop = {}, .make_links = false}}, {});
  ASSERT_TRUE(nothing.has_value()) << nothing.error();
  EXPECT_EQ(std::get<ServerAnswer::Shared>(nothing->value).links, std::nullopt);
  EXPECT_EQ(server.connections(), connections + 1);
  EXPECT_EQ(server.messages().size(), before + 1);

  // Checked last, after a sharing with the key and one with the owner token, so both secrets have
  // been in use while the log was captured.
  EXPECT_EQ(log.str().find(FakeTeamServer::kKey), std::string::npos) << log.str();
  EXPECT_EQ(log.str().find(FakeTeamServer::kOwner), std::string::npos) << log.str();
}

// What a server does to the links and codes it is asked for, and what
// sharing then gives.
TEST(TeamServerRequests, SharingWhenTheServerFallsShort) {
  struct Case {
    std::string what;
    // Answers to each MakeLink, then to each MakeCode, in order; none lets
    // the stand-in answer.
    std::vector<std::optional<SA>> links;
    std::vector<std::optional<SA>> codes;
    // Answers a code request with a refusal of the connection in place of a failed answer, which
    // takes a different path in the module.
    bool refuse_codes = false;
    std::string error;    // empty: links come back
    // Read only when links come back; the cases that end in an error leave the loop before it.
    bool with_codes = true;
    std::string logged;   // a line the log must hold
  };
  // Links are required and codes are extras. Without both links the sharing fails, while without
  // codes the links still come back. Of the two ways to lose the codes, only the refused exchange
  // is expected to log a line.
  const std::vector<Case> cases = {
      {"one link only", {std::nullopt, SA{SA::Done{}}}, {}, false, std::string(kNoLinks), false, ""},
      {"a failed link", {SA{SA::Failed{.reason = "links are off"}}}, {}, false, "links are off", false, ""},
      {"failed codes", {}, {SA{SA::Failed{.reason = "no codes"}}, SA{SA::Failed{.reason = "no codes"}}}, false, "", false, ""},
      {"a refused code exchange", {}, {}, true, "", false, "live session: no join codes from 127.0.0.1:"},
  };
  for (const Case& c : cases) {
    CapturedLog log;
    // The counters start afresh for each case and are declared before the server, whose threads
    // change them through the script.
    std::size_t link_at = 0;
    std::size_t code_at = 0;
    FakeTeamServer server([&](int, const ClientMessage& m) -> std::optional<Messages> {
      const auto* admin = std::get_if<ClientMessage::Admin>(&m.value);
      if (!admin) return std::nullopt;
      const auto pick = [](const std::vector<std::optional<SA>>& list, std::size_t& at) -> std::optional<Messages> {
        const std::size_t i = at++;
        if (i >= list.size() || !list[i]) return std::nullopt;
        return Messages{ServerMessage{ServerMessage::Admin{*list[i]}}};
      };
      if (std::holds_alternative<collab::AdminRequest::MakeLink>(admin->request.value)) return pick(c.links, link_at);
      if (!std::holds_alternative<collab::AdminRequest::MakeCode>(admin->request.value)) return std::nullopt;
      if (c.refuse_codes) return Messages{ServerMessage{ServerMessage::Refused{"codes are off"}}};
      return pick(c.codes, code_at);
    });
    const std::string file = server.keep_document(doc::Document("Kept"));
    auto shared = run_server_request(
        {ServerRequest::Share{.server = keyed(server), .file = file, .owner = {}, .drop = {}, .make_links = true}}, {});
    if (!c.error.empty()) {
      ASSERT_FALSE(shared.has_value()) << c.what;
      EXPECT_EQ(shared.error(), c.error) << c.what;
      continue;
    }
    ASSERT_TRUE(shared.has_value()) << c.what << ": " << shared.error();
    const auto& links = std::get<ServerAnswer::Shared>(shared->value).links;
    ASSERT_TRUE(links.has_value()) << c.what;
    EXPECT_EQ(links->edit.code.has_value(), c.with_codes) << c.what;
    EXPECT_EQ(links->view.code.has_value(), c.with_codes) << c.what;
    // An empty `logged` demands that the line is absent, not merely that nothing is checked. The
    // expected text stops before the port, which is known only once the server runs.
    if (c.logged.empty()) EXPECT_EQ(log.str().find("no join codes"), std::string::npos) << c.what;
    else EXPECT_NE(log.str().find(c.logged), std::string::npos) << c.what << ": " << log.str();
    EXPECT_EQ(log.str().find(FakeTeamServer::kKey), std::string::npos) << c.what;
  }
}

// Requests that can't start say why before any connection is made.
TEST(TeamServerRequests, WhatIsRefusedBeforeConnecting) {
  FakeTeamServer server;
  const std::string unkeyed = bare(server);
  struct Case {
    ServerRequest request;
    std::string error;
  };
  const auto document = std::make_shared<const doc::Document>("Plan");
  // An empty key counts as no key. Unlike `publish_document`, a Publish request doesn't fall back
  // to a server channel without one. The address errors are taken from the parser itself, so its
  // wording isn't repeated here.
  const std::vector<Case> cases = {
      {{ServerRequest::Publish{.server = unkeyed, .name = "Plan", .note = {}, .key = std::nullopt, .document = document}},
       std::string(kNeedsServerKey)},
      {{ServerRequest::Publish{.server = unkeyed, .name = "Plan", .note = {}, .key = "", .document = document}},
       std::string(kNeedsServerKey)},
      {{ServerRequest::Share{.server = "no address", .file = "f", .owner = {}, .drop = {}, .make_links = true}},
       parse_server_address("no address").error()},
      {{ServerRequest::Ask{.server = "no address", .file = {}, .owner = {}, .request = {}}},
       parse_server_address("no address").error()},
  };
  for (const Case& c : cases) {
    auto reply = run_server_request(c.request, {});
    ASSERT_FALSE(reply.has_value()) << c.error;
    EXPECT_EQ(reply.error(), c.error);
  }
  // The two Publish cases name this running server, so a zero count shows that they were turned
  // down before connecting.
  EXPECT_EQ(server.connections(), 0);
}


// What the stand-in can be made to do in place of its answer about
// itself, and the words a request then ends with.
TEST(TeamServerRequests, EveryWayAServerFailsHasItsWords) {
  using testing::Frame;
  using testing::Reply;
  namespace opcode = testing::opcode;
  const auto close = [](std::string reason) {
    // In a WebSocket close frame a two-byte status code comes before the reason.
    std::vector<std::uint8_t> payload = {0x03, 0xE8};
    payload.insert(payload.end(), reason.begin(), reason.end());
    // A close without a reason is sent with no payload at all, so the status code goes too.
    if (reason.empty()) payload.clear();
    return Frame{.opcode = opcode::kClose, .payload = payload, .announced = {}};
  };
  const auto message = [](const ServerMessage& m) {
    return Frame{.opcode = opcode::kBinary, .payload = collab::frame_server_message(m).value(), .announced = {}};
  };
  struct Case {
    std::string what;
    Reply reply;
    std::string error;  // "{a}" stands for the address text
  };
  // The refusal "that message couldn't be read" is read as a sign of an older server and replaced
  // by advice about the key; other refusals keep their reason. A Pong is skipped and reading goes
  // on to the next message. In the silent case the connection stays open, so only the read timeout
  // can end it.
  const std::vector<Case> cases = {
      {"a close with a reason", {.frames = {close("going down")}, .then = Reply::Then::End}, "the server closed the connection: going down"},
      {"a close without one", {.frames = {close("")}, .then = Reply::Then::End}, "the server closed the connection"},
      {"a text message", {.frames = {{.opcode = opcode::kText, .payload = {'n', 'o'}, .announced = {}}}}, "the server sent a text message"},
      {"an older server", {.frames = {message({ServerMessage::Refused{"that message couldn't be read"}})}},
       "{a} takes files only with its key (it is older than this app): add ?key=\u2026 to the address"},
      {"a Pong first", {.frames = {message({ServerMessage::Pong{}}), message({ServerMessage::Refused{"closed today"}})}},
       "the server refused: closed today"},
      {"silence", {.frames = {}, .then = Reply::Then::Hold}, "no answer from the server (timed out)"},
  };
  // Keeps the silent case down to about a second of waiting.
  NetLimits limits;
  limits.read_timeout = std::chrono::seconds(1);
  for (const Case& c : cases) {
    FakeTeamServer server(FakeTeamServer::FrameScript([&](int, const ClientMessage&) -> std::optional<Reply> { return c.reply; }));
    auto reply = run_server_request({ServerRequest::Ask{.server = bare(server), .file = {}, .owner = {}, .request = {}}}, limits);
    ASSERT_FALSE(reply.has_value()) << c.what;
    std::string want = c.error;
    // The address holds the server's port, so it can be filled in only after the server has
    // started. The 3 is the length of "{a}".
    if (auto at = want.find("{a}"); at != std::string::npos)
      want.replace(at, 3, address_text(parse_server_address(bare(server)).value()));
    EXPECT_EQ(reply.error(), want) << c.what;
  }
}

}  // namespace
}  // namespace sketvane::collab_net
