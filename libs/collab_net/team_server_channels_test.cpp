/*
 * Runs the channel functions against servers inside the test process and checks both what they
 * return and what they sent. Two kinds of server are used: WebSocketTestServer answers with raw
 * frames, for the wait itself, and FakeTeamServer answers with decoded messages. A FakeTeamServer
 * handler returns the messages to send, or nullopt to leave the answer to the fake's own
 * behaviour, so a test scripts just the step it is about. The fake also records messages and
 * counts connections, which lets the tests check the hellos, their order and that each exchange
 * connects afresh. Error texts are compared whole, so a change of wording in the client has to be
 * made here too.
 */
#include "collab_net/team_server_channels.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "collab_net/team_server_test_support.hpp"
#include "collab_net/websocket_test_server.hpp"

namespace sketvane::collab_net {
namespace {

using collab::ClientMessage;
using collab::ServerMessage;
using testing::FakeTeamServer;
using testing::Frame;
using testing::Reply;
using testing::WebSocketTestServer;
namespace opcode = testing::opcode;
using Bytes = std::vector<std::uint8_t>;
using Messages = std::vector<ServerMessage>;

// Two seconds for the handshake, for a write and for the wait for an answer, so that a step that
// hangs fails its test soon. The message limit of 1 << 20 is 1,048,576 bytes, the same figure the
// scripted handler below decodes with.
NetLimits quick() {
  NetLimits limits;
  limits.handshake_timeout = limits.write_timeout = limits.read_timeout = std::chrono::milliseconds(2000);
  limits.guest_max_message_bytes = 1 << 20;
  return limits;
}
constexpr std::chrono::milliseconds kConnect{2000};

// Encodes a message as the binary frame a server would send. A message that can't be encoded makes
// value() throw, which fails the test at once instead of sending an odd frame.
Frame frame_of(const ServerMessage& m) {
  return {.opcode = opcode::kBinary, .payload = collab::frame_server_message(m).value(), .announced = {}};
}
// These three wrap an answer in the server message that carries it, so that the scripts below name
// just the part that matters.
ServerMessage library(collab::LibraryAnswer a) { return {ServerMessage::Library{std::move(a)}}; }
ServerMessage admin(collab::ServerAnswer a) { return {ServerMessage::Admin{std::move(a)}}; }
ServerMessage refused(std::string reason) { return {ServerMessage::Refused{std::move(reason)}}; }
// The answer that opens a library channel. The client sends its request after it, so a script that
// leaves it out never gets as far as the request.
const collab::LibraryAnswer kReady{collab::LibraryAnswer::Ready{.access = collab::Access::View}};
const collab::LibraryRequest kFetch{collab::LibraryRequest::Fetch{.have = std::nullopt, .usage = std::nullopt}};

// The wait for an answer, frame by frame as a server might send them to a
// library hello: what is passed over, and the text of what ends it.
TEST(TeamServerChannels, TheWaitForAnAnswerPassesOverPingsAndPongs) {
  // One script for the server and the outcome the client must report for it.
  struct Case {
    std::vector<Frame> frames;  // after the hello
    std::string error;          // empty: the library answer comes through
  };
  const Frame ready = frame_of(library(kReady));
  // The first row puts a ping and a Pong before the answer, and both must be skipped. In the
  // refusal the line break comes out as a visible \n while the quotation marks stay as they are.
  // Hosting is a valid message but belongs to another kind of channel. A close payload starts with
  // a two-byte status, here 0x03E8 = 1000, and the text after it is added to the error; without a
  // payload there is no colon. In the last row the first byte, 2, is taken as the wire version.
  const std::vector<Case> cases = {
      {{{.opcode = opcode::kPing, .payload = {1}, .announced = {}}, frame_of({ServerMessage::Pong{}}), ready}, ""},
      {{frame_of(refused("wrong \"token\"\n"))}, "the server refused: wrong \"token\"\\n"},
      {{frame_of({ServerMessage::Hosting{}})}, "the server sent something other than an answer"},
      {{{.opcode = opcode::kText, .payload = {'h', 'i'}, .announced = {}}}, "the server sent a text message"},
      {{{.opcode = opcode::kClose, .payload = {}, .announced = {}}}, "the server closed the connection"},
      {{{.opcode = opcode::kClose, .payload = {0x03, 0xE8, 'b', 'y', 'e'}, .announced = {}}},
       "the server closed the connection: bye"},
      {{{.opcode = opcode::kBinary, .payload = {2, 7}, .announced = {}}},
       "the server sent a message this version can't read (can't decode: wire version 2, expected 1)"},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    // A fresh server for each row, so a connection that one script broke off can't affect the
    // next. Its handler is called for every message the client sends, the hello first.
    WebSocketTestServer server([&, i](int, const Bytes& message) {
      auto decoded = collab::decode_client_message(message, 1 << 20);
      // The scripted frames answer the hello alone. The request that follows takes the other
      // branch.
      if (decoded && std::holds_alternative<ClientMessage::LibraryHello>(decoded->value))
        return Reply{.frames = cases[i].frames, .then = Reply::Then::Read};
      // Reached when the script opened the channel and the client sent its request. Empty differs
      // from Ready, so getting Empty back shows that the client waited twice and returned the
      // second answer, not the first.
      return Reply{.frames = {frame_of(library({collab::LibraryAnswer::Empty{}}))}, .then = Reply::Then::Read};
    });
    // The link supplies both fields of the library hello: the file f and the token.
    const std::string link = server.url() + "?file=f&token=" + std::string(FakeTeamServer::kToken);
    auto answer = open_library_channel(link, kFetch, quick(), kConnect);
    if (cases[i].error.empty()) {
      ASSERT_TRUE(answer.has_value()) << i << ": " << answer.error();
      EXPECT_TRUE(std::holds_alternative<collab::LibraryAnswer::Empty>(answer->value)) << i;
    } else {
      // ASSERT stops the test here, since reading error() from a result that holds a value isn't
      // allowed.
      ASSERT_FALSE(answer.has_value()) << i;
      EXPECT_EQ(answer.error(), cases[i].error) << i;
    }
  }
}

// A server that keeps sending Pongs doesn't keep the client waiting: the
// whole wait is one read time-out, and the answer after forty Pongs, each
// well within a read's time-out of the one before, comes too late.
TEST(TeamServerChannels, PongsDoNotExtendTheWait) {
  // Forty Pongs at 50 ms apart put the answer about 2000 ms after the hello.
  std::vector<Frame> trickle(40, frame_of({ServerMessage::Pong{}}));
  trickle.push_back(frame_of(library(kReady)));
  WebSocketTestServer server([&](int, const Bytes&) {
    return Reply{.frames = trickle, .then = Reply::Then::Read, .pace = std::chrono::milliseconds(50)};
  });
  NetLimits limits = quick();
  // The figure has to lie between the 50 ms pace and the 2000 ms total. A time-out that began anew
  // with each frame would never run out at 50 ms and the answer would get through; one counted
  // over the whole wait ends after about twelve Pongs.
  limits.read_timeout = std::chrono::milliseconds(600);
  const std::string link = server.url() + "?file=f&token=" + std::string(FakeTeamServer::kToken);
  auto answer = open_library_channel(link, kFetch, limits, kConnect);
  ASSERT_FALSE(answer.has_value());
  EXPECT_EQ(answer.error(), "no answer from the server (timed out)");
}

// Each hello carries what its kind of channel needs, and the channel opens
// with its own answer.
TEST(TeamServerChannels, EachHelloCarriesWhatItsChannelNeeds) {
  FakeTeamServer server;
  const ServerAddress address = *parse_server_address(server.address());

  // With no requests the exchange is the hello and its Hosting answer, so the host's details come
  // back and the list of answers is empty.
  auto exchanged = server_exchange(address, "", "", {}, quick(), kConnect);
  ASSERT_TRUE(exchanged.has_value()) << exchanged.error();
  EXPECT_EQ(exchanged->host.operator_name, "stand-in");
  EXPECT_TRUE(exchanged->answers.empty());

  // Ready opens the channel but isn't counted among the answers, hence an empty list here as well.
  auto managed = manage_exchange(address, std::string(FakeTeamServer::kKey), {}, quick(), kConnect);
  ASSERT_TRUE(managed.has_value()) << managed.error();
  EXPECT_TRUE(managed->empty());

  // The file name lib9 is looked for again in the recorded hello below.
  auto fetched = open_library_channel(server.library_link("lib9"), kFetch, quick(), kConnect);
  ASSERT_TRUE(fetched.has_value()) << fetched.error();
  EXPECT_TRUE(std::holds_alternative<collab::LibraryAnswer::Empty>(fetched->value));

  auto plugins = plugin_directory_exchange(address, "", {collab::PluginRequest::List{.query = "grid"}}, quick(), kConnect);
  ASSERT_TRUE(plugins.has_value()) << plugins.error();

  const auto got = server.messages();
  // One hello each for the server and file-management channels, which had no requests, then a
  // hello and a request each for the library and the plugin directory: 1 + 1 + 2 + 2 = 6. The
  // indexes below rely on the exchanges having run in this order.
  ASSERT_EQ(got.size(), 6u);
  // The second part of a record is the decoded message; std::get throws if it is of another kind,
  // so each of these lines also checks the kind of hello.
  const auto& publish = std::get<ClientMessage::PublishHello>(got[0].second.value);
  EXPECT_EQ(publish.protocol, 2u);
  EXPECT_EQ(publish.client, "0.6.3 signals hosting");
  EXPECT_EQ(publish.file, "");
  EXPECT_EQ(publish.token, "");
  const auto& manage = std::get<ClientMessage::ManageHello>(got[1].second.value);
  EXPECT_EQ(manage.protocol, 2u);
  EXPECT_EQ(manage.key, FakeTeamServer::kKey);
  EXPECT_EQ(manage.version, "0.6.3");
  const auto& lib = std::get<ClientMessage::LibraryHello>(got[2].second.value);
  EXPECT_EQ(lib.file, "lib9");
  EXPECT_EQ(lib.token, FakeTeamServer::kToken);
  EXPECT_EQ(lib.version, "0.6.3");
  EXPECT_TRUE(std::holds_alternative<ClientMessage::Library>(got[3].second.value));
  const auto& directory = std::get<ClientMessage::PluginsHello>(got[4].second.value);
  EXPECT_EQ(directory.key, "");
  // Each exchange had a connection of its own.
  EXPECT_EQ(server.connections(), 4);
}

// What a server can answer instead of opening the channel, by kind.
TEST(TeamServerChannels, ChannelsThatDoNotOpenSayWhy) {
  // Answers every hello used here with something that doesn't open its channel: a plain refusal
  // for the server and plugin-directory channels, and for the other two an answer of the right
  // family that isn't Ready.
  FakeTeamServer older([](int, const ClientMessage& m) -> std::optional<Messages> {
    if (std::holds_alternative<ClientMessage::PublishHello>(m.value) ||
        std::holds_alternative<ClientMessage::PluginsHello>(m.value))
      return Messages{refused("that message couldn't be read")};
    if (std::holds_alternative<ClientMessage::ManageHello>(m.value))
      return Messages{admin({collab::ServerAnswer::Failed{.reason = "no \"keys\" here"}})};
    if (std::holds_alternative<ClientMessage::LibraryHello>(m.value))
      return Messages{library({collab::LibraryAnswer::Published{.version = 3}})};
    return std::nullopt;
  });
  const ServerAddress address = *parse_server_address(older.address());
  // The same server under a path, to show how the error names an address: with a path the text has
  // the scheme and a closing slash, without one just host and port.
  const ServerAddress pathed = *parse_server_address("ws://127.0.0.1:" + std::to_string(older.port()) + "/team");
  // A refusal of this hello is reported as a missing key, and the server's own reason is left out.
  EXPECT_EQ(server_exchange(address, "", "", {}, quick(), kConnect).error(),
            "127.0.0.1:" + std::to_string(older.port()) +
                " takes files only with its key (it is older than this app): add ?key=\u2026 to the address");
  EXPECT_EQ(plugin_directory_exchange(pathed, "", {collab::PluginRequest::List{}}, quick(), kConnect).error(),
            "ws://127.0.0.1:" + std::to_string(older.port()) +
                "/team/ has no plugin directory (update the server)");
  // An answer that isn't Ready is quoted in the error with its fields, and the quotation marks
  // inside its reason are escaped.
  EXPECT_EQ(manage_exchange(address, "k", {}, quick(), kConnect).error(),
            "the server answered Failed { reason: \"no \\\"keys\\\" here\" } instead of letting this connection "
            "manage files");
  EXPECT_EQ(open_library_channel(older.library_link(), kFetch, quick(), kConnect).error(),
            "the server answered Published { version: 3 } instead of opening the library");

  // A join-code link names no file: nothing is asked of any server.
  const int before = older.connections();
  // The link is turned down before connecting, which the unchanged connection count confirms.
  EXPECT_EQ(open_library_channel("ws://127.0.0.1:" + std::to_string(older.port()) + "/?code=abcdefghj", kFetch,
                                 quick(), kConnect)
                .error(),
            "that names a join code, not a file: join with it first");
  EXPECT_EQ(older.connections(), before);
}

// Requests go one at a time, each after the answer to the one before; a
// refusal of a later request is a plain refusal, and a failed answer is an
// answer.
TEST(TeamServerChannels, RequestsFollowTheirAnswersInOrder) {
  // Counts Admin requests over both runs below. The first run uses up 1 and 2 and gets C1 and C2;
  // the first request of the second run is number 3 and is refused. Swapping the runs or adding a
  // request to the first would move the refusal.
  int admins = 0;
  FakeTeamServer server([&](int, const ClientMessage& m) -> std::optional<Messages> {
    // Hellos are left to the fake, which opens the channel.
    if (!std::holds_alternative<ClientMessage::Admin>(m.value)) return std::nullopt;
    if (++admins == 3) return Messages{refused("that message couldn't be read")};
    return Messages{admin({collab::ServerAnswer::Code{.code = "C" + std::to_string(admins)}})};
  });
  const ServerAddress address = *parse_server_address(server.address());
  const std::vector<collab::AdminRequest> two = {{collab::AdminRequest::MakeCode{.file = "f", .token = "a"}},
                                                 {collab::AdminRequest::MakeCode{.file = "f", .token = "b"}}};
  // Without a key this is a server channel, and the file and its owner token travel in the hello,
  // as checked below.
  auto answers = run_admin_requests(address, std::nullopt, "f", "owner", two, quick(), kConnect);
  ASSERT_TRUE(answers.has_value()) << answers.error();
  ASSERT_EQ(answers->size(), 2u);
  EXPECT_EQ(std::get<collab::ServerAnswer::Code>((*answers)[0].value).code, "C1");
  EXPECT_EQ(std::get<collab::ServerAnswer::Code>((*answers)[1].value).code, "C2");
  const auto sent = server.messages();
  const auto& hello = std::get<ClientMessage::PublishHello>(sent[0].second.value);
  EXPECT_EQ(hello.file, "f");
  EXPECT_EQ(hello.token, "owner");

  // With the key the same requests go on a file-management channel; the
  // third request's refusal ends the exchange without the key hint.
  auto refusal = run_admin_requests(address, std::string(FakeTeamServer::kKey), "f", "owner", two, quick(), kConnect);
  ASSERT_FALSE(refusal.has_value());
  // The reason is the same text as in the test above, where it met a hello and became the key
  // hint. After the channel has opened it is passed on as it came.
  EXPECT_EQ(refusal.error(), "the server refused: that message couldn't be read");

  // Opens the library as usual and fails the request itself, so that Failed arrives as the second
  // answer.
  FakeTeamServer failing([](int, const ClientMessage& m) -> std::optional<Messages> {
    if (std::holds_alternative<ClientMessage::Library>(m.value))
      return Messages{library({collab::LibraryAnswer::Failed{.reason = "gone"}})};
    return std::nullopt;
  });
  auto failed = open_library_channel(failing.library_link(), kFetch, quick(), kConnect);
  ASSERT_TRUE(failed.has_value()) << failed.error();
  EXPECT_EQ(std::get<collab::LibraryAnswer::Failed>(failed->value).reason, "gone");
}

// ResolveCode is hello and request in one: the server's first answer already holds the result.
TEST(TeamServerChannels, AJoinCodeResolvesToItsFileAndToken) {
  FakeTeamServer server([](int, const ClientMessage& m) -> std::optional<Messages> {
    const auto* code = std::get_if<ClientMessage::ResolveCode>(&m.value);
    if (!code) return std::nullopt;
    // The file name is built from the code received, so f-ABC in the result shows that the code
    // reached the server unchanged.
    return Messages{{ServerMessage::Resolved{.file = "f-" + code->code, .token = "t"}}};
  });
  auto resolved = resolve_join_code(*parse_server_address(server.address()), "ABC", quick(), kConnect);
  ASSERT_TRUE(resolved.has_value()) << resolved.error();
  EXPECT_EQ(resolved->file, "f-ABC");
  EXPECT_EQ(resolved->token, "t");
  const auto sent = server.messages();
  const auto& hello = std::get<ClientMessage::ResolveCode>(sent[0].second.value);
  EXPECT_EQ(hello.client, "0.6.3 signals hosting");
  EXPECT_EQ(hello.protocol, 2u);
}

}  // namespace
}  // namespace sketvane::collab_net
