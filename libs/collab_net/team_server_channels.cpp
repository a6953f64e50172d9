/*
 * Runs short exchanges with a team server, each over a connection opened for that call. An
 * exchange connects, sends a hello that names what it wants, waits for the opening answer, and
 * then sends its requests, if it has them, one at a time. Messages go out through
 * send_client_message and come back through await_answer, which turns a refusal, a closed
 * connection or an answer of the wrong kind into an error text. The channel is a local of the
 * call: close_server_channel ends it after success, and an early return just lets it go out of
 * scope. Nothing is kept here between calls.
 */
#include "collab_net/team_server_channels.hpp"

#include <array>
#include <type_traits>
#include <utility>
#include <variant>

#include "base/quote_input.hpp"
#include "collab/wire_debug.hpp"

namespace sketvane::collab_net {

namespace {

using collab::ClientMessage;
using collab::ServerMessage;

// Which variant of the server's messages answers each kind of channel.
bool is_kind(const ServerMessage& m, AnswerKind kind) {
  // There is no default case, so a compiler that warns about unhandled enumerators points here
  // when AnswerKind grows.
  switch (kind) {
    case AnswerKind::Admin:
      return std::holds_alternative<ServerMessage::Admin>(m.value);
    case AnswerKind::Library:
      return std::holds_alternative<ServerMessage::Library>(m.value);
    case AnswerKind::Plugins:
      return std::holds_alternative<ServerMessage::Plugins>(m.value);
    case AnswerKind::Hosting:
      return std::holds_alternative<ServerMessage::Hosting>(m.value);
    case AnswerKind::Resolved:
      return std::holds_alternative<ServerMessage::Resolved>(m.value);
  }
  // Reached only for a value outside the cases above; it matches no message, so await_answer
  // reports an unexpected answer.
  return false;
}

// An answer the exchange did not expect, for an error text. The server
// chose its contents, so the text stays short whatever it holds: a variant
// without fields is its name, `Failed` shows its reason escaped and cut,
// and any other shows its name and an ellipsis for its fields.
constexpr std::array kServerAnswerNames = {"Ready", "Published", "Files",   "Links",   "Link",
                                           "Done",  "Failed",    "Hosted",  "Listing", "Reports",
                                           "Blocked", "Code",    "Owned"};
// In the order of the alternatives in PluginAnswer's variant, since answer_text looks names up by
// index: index 0 reads `Ready`, index 5 `Failed`.
constexpr std::array kPluginAnswerNames = {"Ready", "List", "Bundle", "Published", "Removed", "Failed"};

// Works for an answer type that holds its variant in `value` and has a nested `Failed` with a
// `reason`; the server and plugin answers share it, each with its own table of names.
template <class Answer, std::size_t N>
std::string answer_text(const Answer& answer, const std::array<const char*, N>& names) {
  // Catches an alternative added or removed without its name, but only by count: two alternatives
  // that swap places still compile and would then show each other's names.
  static_assert(std::variant_size_v<decltype(answer.value)> == N);
  // The index picks the name: a ServerAnswer holding its seventh alternative has index 6 and reads
  // `Failed`.
  std::string out = names[answer.value.index()];
  // Tested before the general case because the reason is the one field worth showing; otherwise a
  // failure would read as a name and an ellipsis.
  if (const auto* failed = std::get_if<typename Answer::Failed>(&answer.value))
    return out + " { reason: " + base::quote_input_json(failed->reason) + " }";
  // The visitor receives a const reference, so the type is decayed before it is asked whether it
  // has no data members.
  const bool unit = std::visit([](const auto& v) { return std::is_empty_v<std::decay_t<decltype(v)>>; }, answer.value);
  return unit ? out : out + " { \u2026 }";
}

std::string shown(const collab::ServerAnswer& answer) { return answer_text(answer, kServerAnswerNames); }
std::string shown(const collab::PluginAnswer& answer) { return answer_text(answer, kPluginAnswerNames); }
// A library answer's one text form: an archive by its size.
std::string shown(const collab::LibraryAnswer& answer) { return collab::debug_text(answer); }

// Sends the hello and waits for the channel's opening answer.
std::expected<ServerMessage, std::string> open_with(ServerChannel& channel, const ClientMessage& hello,
                                                    AnswerKind kind, const NetLimits& limits) {
  // A hello that could not be sent ends the exchange here, rather than waiting a whole read
  // time-out for an answer that can't come.
  if (auto sent = send_client_message(channel, hello); !sent) return std::unexpected(std::move(sent.error()));
  return await_answer(channel, kind, limits);
}

// The channel's one request and its answer; the channel is closed after a
// good answer and dropped after a failure.
std::expected<ServerMessage, std::string> last_request(ServerChannel channel, const ClientMessage& request,
                                                       AnswerKind kind, const NetLimits& limits) {
  // The channel was taken by value, so returning here also destroys it; the caller has nothing
  // left to close.
  if (auto sent = send_client_message(channel, request); !sent) return std::unexpected(std::move(sent.error()));
  auto answer = await_answer(channel, kind, limits);
  // Only whether an answer of the right kind arrived counts here. One that carries a `Failed` is
  // still an answer: the channel is closed in order and the failure goes to the caller as a value.
  if (answer) close_server_channel(std::move(channel));
  return answer;
}

// The Admin requests in order, each after the answer to the one before.
std::expected<std::vector<collab::ServerAnswer>, std::string> admin_requests(
    ServerChannel& channel, const std::vector<collab::AdminRequest>& requests, const NetLimits& limits) {
  std::vector<collab::ServerAnswer> answers;
  answers.reserve(requests.size());
  // Sending the next request only after the last answer keeps answers matched to requests by
  // position: answers[i] belongs to requests[i]. An empty list sends nothing and gives an empty
  // result.
  for (const collab::AdminRequest& request : requests) {
    if (auto sent = send_client_message(channel, ClientMessage{ClientMessage::Admin{request}}); !sent)
      return std::unexpected(std::move(sent.error()));
    // Each wait has a deadline of its own. With three requests after the hello there are four
    // waits, so the whole exchange may take up to four read time-outs besides connecting.
    auto answer = await_answer(channel, AnswerKind::Admin, limits);
    // An error midway drops the answers collected so far, although the server has already answered
    // those requests; a caller can't take an error to mean that nothing was done.
    if (!answer) return std::unexpected(std::move(answer.error()));
    // A `Failed` answer is stored like the others and the requests after it are still sent, so
    // callers have to look at each answer.
    answers.push_back(std::move(std::get<ServerMessage::Admin>(answer->value).answer));
  }
  return answers;
}

}  // namespace

// Encodes the message before touching the channel: one that can't be framed gives an error and
// sends nothing.
std::expected<void, std::string> send_client_message(ServerChannel& channel, const ClientMessage& message) {
  auto frame = collab::frame_client_message(message);
  if (!frame) return std::unexpected(frame.error().to_string());
  return channel.send(*frame);
}

// Returns the first message that is neither a Pong nor an error, provided it is of the wanted
// kind. After an error the channel may still have an answer on its way, so the callers here give
// it up instead of reading on.
std::expected<ServerMessage, std::string> await_answer(ServerChannel& channel, AnswerKind kind,
                                                       const NetLimits& limits) {
  // Pings and Pongs don't extend the wait: a server that sends nothing but
  // them gets one read time-out in all.
  const auto deadline = std::chrono::steady_clock::now() + channel.read_timeout();
  // Only a Pong leads to another round; the other paths return.
  for (;;) {
    auto incoming = channel.read(deadline);
    if (!incoming) return std::unexpected(std::move(incoming.error()));
    // Answers come as binary frames. A text frame or a close ends the wait, and a close reason is
    // quoted because the server chose its words.
    switch (incoming->kind) {
      case Incoming::Kind::Text:
        return std::unexpected(std::string("the server sent a text message"));
      case Incoming::Kind::Close:
        if (incoming->reason.empty()) return std::unexpected(std::string("the server closed the connection"));
        return std::unexpected("the server closed the connection: " + base::quote_input(incoming->reason));
      case Incoming::Kind::Binary:
        break;
    }
    // The bytes come from the other side, so decoding is bounded by a message size and by a
    // separate decode budget, both from the caller's limits.
    auto message = collab::decode_server_message(incoming->bytes, limits.guest_max_message_bytes,
                                                 limits.decode_budget_bytes);
    if (!message)
      return std::unexpected("the server sent a message this version can't read (" + message.error().to_string() +
                             ")");
    // Looping keeps the deadline computed before the loop. With a 10 second time-out and Pongs at
    // 4 and 8 seconds, the next read has 2 seconds left, not 10.
    if (std::holds_alternative<ServerMessage::Pong>(message->value)) continue;
    // Checked before the kind, since a refusal can answer a hello of whatever kind; after it, the
    // reason would be lost behind the general text below.
    if (const auto* refused = std::get_if<ServerMessage::Refused>(&message->value))
      return std::unexpected("the server refused: " + base::quote_input(refused->reason));
    if (is_kind(*message, kind)) return std::move(*message);
    return std::unexpected(std::string("the server sent something other than an answer"));
  }
}

// Opens with a file and its owner token instead of the server's key. The Hosting message is itself
// the opening answer, so there is no separate Ready to check, and its details are returned beside
// the answers.
std::expected<ServerExchange, std::string> server_exchange(const ServerAddress& server, const std::string& file,
                                                           const std::string& owner,
                                                           const std::vector<collab::AdminRequest>& requests,
                                                           const NetLimits& limits,
                                                           std::chrono::milliseconds connect_timeout,
                                                           std::shared_ptr<StopRequest> stop) {
  auto channel = connect_server_channel(server, limits, connect_timeout, std::move(stop));
  if (!channel) return std::unexpected(std::move(channel.error()));
  const ClientMessage hello{ClientMessage::PublishHello{
      .protocol = kProtocolNumber, .client = std::string(kClientText), .file = file, .token = owner}};
  auto opened = open_with(*channel, hello, AnswerKind::Hosting, limits);
  if (!opened) {
    // An older server reads no PublishHello and says so in its refusal.
    if (opened.error().find("couldn't be read") != std::string::npos)
      return std::unexpected(address_text(server) +
                             " takes files only with its key (it is older than this app): add ?key=\u2026 to the "
                             "address");
    return std::unexpected(std::move(opened.error()));
  }
  // Taken before the requests run, but handed out only if they all get answers: an error in
  // admin_requests returns neither the host details nor the answers.
  ServerExchange out{.host = std::move(std::get<ServerMessage::Hosting>(opened->value).info), .answers = {}};
  auto answers = admin_requests(*channel, requests, limits);
  if (!answers) return std::unexpected(std::move(answers.error()));
  out.answers = std::move(*answers);
  close_server_channel(std::move(*channel));
  return out;
}

std::expected<std::vector<collab::ServerAnswer>, std::string> manage_exchange(
    const ServerAddress& server, const std::string& key, const std::vector<collab::AdminRequest>& requests,
    const NetLimits& limits, std::chrono::milliseconds connect_timeout, std::shared_ptr<StopRequest> stop) {
  auto channel = connect_server_channel(server, limits, connect_timeout, std::move(stop));
  if (!channel) return std::unexpected(std::move(channel.error()));
  const ClientMessage hello{ClientMessage::ManageHello{
      .protocol = kProtocolNumber, .key = key, .version = std::string(kVersionText)}};
  auto opened = open_with(*channel, hello, AnswerKind::Admin, limits);
  if (!opened) return std::unexpected(std::move(opened.error()));
  const collab::ServerAnswer& first = std::get<ServerMessage::Admin>(opened->value).answer;
  // The kind alone is not enough: a `Failed` is an Admin message too and passes await_answer, so
  // the opening answer must be Ready before requests are sent.
  if (!std::holds_alternative<collab::ServerAnswer::Ready>(first.value))
    return std::unexpected("the server answered " + shown(first) + " instead of letting this connection manage files");
  auto answers = admin_requests(*channel, requests, limits);
  if (!answers) return std::unexpected(std::move(answers.error()));
  close_server_channel(std::move(*channel));
  return answers;
}

std::expected<std::vector<collab::ServerAnswer>, std::string> run_admin_requests(
    const ServerAddress& server, const std::optional<std::string>& key, const std::string& file,
    const std::string& owner, const std::vector<collab::AdminRequest>& requests, const NetLimits& limits,
    std::chrono::milliseconds connect_timeout, std::shared_ptr<StopRequest> stop) {
  // A key decides the way in: with one, `file` and `owner` go unused; without one, they form the
  // hello. Only one branch runs, so moving `stop` in both is fine.
  if (key) return manage_exchange(server, *key, requests, limits, connect_timeout, std::move(stop));
  auto exchanged = server_exchange(server, file, owner, requests, limits, connect_timeout, std::move(stop));
  if (!exchanged) return std::unexpected(std::move(exchanged.error()));
  // The host details are dropped here, so both ways give the same result; a caller that needs them
  // uses server_exchange.
  return std::move(exchanged->answers);
}

std::expected<collab::LibraryAnswer, std::string> open_library_channel(std::string_view link,
                                                                       const collab::LibraryRequest& request,
                                                                       const NetLimits& limits,
                                                                       std::chrono::milliseconds connect_timeout) {
  // The link gives the server, the file and the token, so a malformed one fails before a
  // connection is made.
  auto invite = parse_file_invite_link(link);
  if (!invite) return std::unexpected(std::move(invite.error()));
  auto channel = connect_server_channel(invite->server, limits, connect_timeout);
  if (!channel) return std::unexpected(std::move(channel.error()));
  const ClientMessage hello{ClientMessage::LibraryHello{.protocol = kProtocolNumber,
                                                        .file = invite->file,
                                                        .token = invite->token,
                                                        .version = std::string(kVersionText)}};
  auto opened = open_with(*channel, hello, AnswerKind::Library, limits);
  if (!opened) return std::unexpected(std::move(opened.error()));
  const collab::LibraryAnswer& first = std::get<ServerMessage::Library>(opened->value).answer;
  if (!std::holds_alternative<collab::LibraryAnswer::Ready>(first.value))
    return std::unexpected("the server answered " + shown(first) + " instead of opening the library");
  // The channel moves into last_request, which ends it in either case, so this connection serves
  // one request; another needs a new call.
  auto answer = last_request(std::move(*channel), {ClientMessage::Library{request}}, AnswerKind::Library, limits);
  if (!answer) return std::unexpected(std::move(answer.error()));
  return std::move(std::get<ServerMessage::Library>(answer->value).answer);
}

std::expected<collab::PluginAnswer, std::string> plugin_directory_exchange(const ServerAddress& server,
                                                                           const std::string& key,
                                                                           const collab::PluginRequest& request,
                                                                           const NetLimits& limits,
                                                                           std::chrono::milliseconds connect_timeout) {
  auto channel = connect_server_channel(server, limits, connect_timeout);
  if (!channel) return std::unexpected(std::move(channel.error()));
  const ClientMessage hello{ClientMessage::PluginsHello{
      .protocol = kProtocolNumber, .key = key, .version = std::string(kVersionText)}};
  auto opened = open_with(*channel, hello, AnswerKind::Plugins, limits);
  if (!opened) {
    // The test is on the server's own wording as carried in the error text, so rewording or
    // cutting refusals in await_answer can break it. Other errors pass through unchanged.
    if (opened.error().find("couldn't be read") != std::string::npos)
      return std::unexpected(address_text(server) + " has no plugin directory (update the server)");
    return std::unexpected(std::move(opened.error()));
  }
  const collab::PluginAnswer& first = std::get<ServerMessage::Plugins>(opened->value).answer;
  if (!std::holds_alternative<collab::PluginAnswer::Ready>(first.value))
    return std::unexpected("the server answered " + shown(first) + " instead of opening its plugin directory");
  auto answer = last_request(std::move(*channel), {ClientMessage::Plugins{request}}, AnswerKind::Plugins, limits);
  if (!answer) return std::unexpected(std::move(answer.error()));
  return std::move(std::get<ServerMessage::Plugins>(answer->value).answer);
}

std::expected<ResolvedCode, std::string> resolve_join_code(const ServerAddress& server, const std::string& code,
                                                           const NetLimits& limits,
                                                           std::chrono::milliseconds connect_timeout,
                                                           std::shared_ptr<StopRequest> stop) {
  auto channel = connect_server_channel(server, limits, connect_timeout, std::move(stop));
  if (!channel) return std::unexpected(std::move(channel.error()));
  const ClientMessage hello{
      ClientMessage::ResolveCode{.protocol = kProtocolNumber, .client = std::string(kClientText), .code = code}};
  // The hello is the whole request here: the code travels in it, and the opening answer already
  // holds the file and token.
  auto answer = open_with(*channel, hello, AnswerKind::Resolved, limits);
  if (!answer) return std::unexpected(std::move(answer.error()));
  // Refers into `answer`, not into the channel, so it stays valid after the close; it is not const
  // so that both strings can be moved out.
  auto& resolved = std::get<ServerMessage::Resolved>(answer->value);
  close_server_channel(std::move(*channel));
  return ResolvedCode{.file = std::move(resolved.file), .token = std::move(resolved.token)};
}

}  // namespace sketvane::collab_net
