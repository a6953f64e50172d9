#pragma once

// The five kinds of team-server connection. The first message a client
// sends (its hello) fixes the kind; the server opens the channel with one
// answer, and requests follow one at a time, each after the answer to the
// one before:
//
//   server channel           PublishHello  → Hosting       then Admin requests
//   file-management channel  ManageHello   → Admin(Ready)  then Admin requests
//   library channel          LibraryHello  → Library(Ready) then one request
//   plugin-directory channel PluginsHello  → Plugins(Ready) then one request
//   join-code channel        ResolveCode   → Resolved
//
// Every exchange opens a fresh connection and closes it at the end; a
// failed step drops the connection at once.

#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "collab/wire_codec.hpp"
#include "collab_net/server_address.hpp"
#include "collab_net/server_channel.hpp"

namespace sketvane::collab_net {

// Every hello carries it.
inline constexpr std::uint32_t kProtocolNumber = 2;
// The program's version, carried by the file-management, library and
// plugin-directory hellos.
inline constexpr std::string_view kVersionText = "0.6.3";
// The version and the optional message kinds this program understands.
inline constexpr std::string_view kClientText = "0.6.3 signals hosting";

// The server message that answers a request on each kind of channel.
enum class AnswerKind : std::uint8_t { Admin, Library, Plugins, Hosting, Resolved };

[[nodiscard]] std::expected<void, std::string> send_client_message(ServerChannel& channel,
                                                                   const collab::ClientMessage& message);

// Reads until the awaited kind of message comes, for one read time-out in
// all: pings, pongs and `Pong` are passed over without extending it; a refusal, a close, a text or any other message ends
// the wait with its error text. Each message is decoded within the limits'
// size and memory budget.
[[nodiscard]] std::expected<collab::ServerMessage, std::string> await_answer(ServerChannel& channel,
                                                                             AnswerKind kind,
                                                                             const NetLimits& limits);

struct ServerExchange {
  collab::HostInfo host;
  std::vector<collab::ServerAnswer> answers;
};

// Empty `file` and `owner` when the exchange is about no particular file.
// In these three, a `stop` request ends the exchange wherever it waits.
[[nodiscard]] std::expected<ServerExchange, std::string> server_exchange(
    const ServerAddress& server, const std::string& file, const std::string& owner,
    const std::vector<collab::AdminRequest>& requests, const NetLimits& limits,
    std::chrono::milliseconds connect_timeout, std::shared_ptr<StopRequest> stop = nullptr);

[[nodiscard]] std::expected<std::vector<collab::ServerAnswer>, std::string> manage_exchange(
    const ServerAddress& server, const std::string& key, const std::vector<collab::AdminRequest>& requests,
    const NetLimits& limits, std::chrono::milliseconds connect_timeout, std::shared_ptr<StopRequest> stop = nullptr);

// With a key, on a file-management channel; without one, on a server
// channel.
[[nodiscard]] std::expected<std::vector<collab::ServerAnswer>, std::string> run_admin_requests(
    const ServerAddress& server, const std::optional<std::string>& key, const std::string& file,
    const std::string& owner, const std::vector<collab::AdminRequest>& requests, const NetLimits& limits,
    std::chrono::milliseconds connect_timeout, std::shared_ptr<StopRequest> stop = nullptr);

// `link` is the library's invite link. A `Failed` answer is an answer, not
// an error.
[[nodiscard]] std::expected<collab::LibraryAnswer, std::string> open_library_channel(
    std::string_view link, const collab::LibraryRequest& request, const NetLimits& limits,
    std::chrono::milliseconds connect_timeout);

[[nodiscard]] std::expected<collab::PluginAnswer, std::string> plugin_directory_exchange(
    const ServerAddress& server, const std::string& key, const collab::PluginRequest& request,
    const NetLimits& limits, std::chrono::milliseconds connect_timeout);

struct ResolvedCode {
  std::string file;
  std::string token;
};

// A `stop` request ends the exchange wherever it waits.
[[nodiscard]] std::expected<ResolvedCode, std::string> resolve_join_code(
    const ServerAddress& server, const std::string& code, const NetLimits& limits,
    std::chrono::milliseconds connect_timeout, std::shared_ptr<StopRequest> stop = nullptr);

}  // namespace sketvane::collab_net
