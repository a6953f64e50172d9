/*
 * Decides by its first message whether a new connection joins the session, is kept as a library or
 * plugin request connection, or is refused with a reason, and then handles what those connections
 * and the host send. Guests and the host meet in one path: their messages become shared-history
 * events that are queued in the state's outbox, and presences take a side path that cleans and
 * throttles them first. A guest's client id is taken from its connection's record, so the
 * connection table and the session's client map have to agree. All of it changes the hub's state
 * without locking, so it has to run inside a hub pass.
 */
#include <array>
#include <cmath>
#include <utility>

#include <fmt/format.h>

#include "base/constant_time.hpp"
#include "base/log.hpp"
#include "base/overloaded.hpp"
#include "base/utf8.hpp"
#include "collab/hub_messages.hpp"
#include "collab_net/hub_state_p.hpp"

namespace sketvane::collab_net::hub_detail {

namespace {

using collab::ClientMessage;
using collab::ServerMessage;

auto hub_log() { return base::logger("sketvane_collab_net::hub"); }

// The order matters, since the first free colour is taken and the size is the divisor once none is
// free.
constexpr std::array<std::string_view, 8> kPalette = {"#0D99FF", "#9747FF", "#14AE5C", "#F24822",
                                                      "#D9730D", "#E83E8C", "#00A3A3", "#665CE0"};
// The same number as the default of HubLimits::max_name_chars; names are cut to it here, before
// the history sees them.
constexpr std::size_t kMaxGuestNameChars = 64;
// Used both for a wrong file id and for a right id whose session is gone, so the guest hears the
// same text in either case.
constexpr std::string_view kAnotherFile = "this invite is for another file or an earlier session";
constexpr std::string_view kNoFiles = "this session is hosted by an app: it has no files to manage";

// Gives the refusal's text, or none when the versions are equal. Older and newer clients are both
// turned away: with a hub protocol of 2, a client sending 3 gets "protocol 3 isn't supported (this
// server speaks 2)".
std::optional<std::string> protocol_refusal(std::uint32_t protocol) {
  if (protocol == collab::kHubProtocol) return std::nullopt;
  return fmt::format("protocol {} isn't supported (this server speaks {})", protocol, collab::kHubProtocol);
}

// Refusing: the Refused message and the close go through the writer; the
// handle and the socket are then let go, and no table holds the connection.
void refuse(HubCommand::NewConnection& c, const std::string& reason) { refuse_connection(c.writer, reason); }

// Takes the first palette colour that no peer holds, so a colour is free again once its holder has
// left the peers. With all eight in use it wraps by the number of peers: 8 peers give index 0, 9
// give index 1, and colours then repeat.
std::string pick_color(const HubSession& session) {
  const auto& peers = session.history.peers;
  for (const std::string_view color : kPalette) {
    bool used = false;
    for (const auto& [id, peer] : peers) used = used || peer.color == color;
    if (!used) return std::string(color);
  }
  return std::string(kPalette[peers.size() % kPalette.size()]);
}

// The counter moves only for a name that is blank after trimming, and it isn't set back when a
// guest leaves, so a number isn't handed out twice in a session.
std::string guest_name(HubSession& session, const std::string& asked) {
  std::string name = trimmed_name(asked, kMaxGuestNameChars);
  if (!name.empty()) return name;
  return fmt::format("Guest {}", ++session.guest_counter);
}

// Checks the invite, lets the shared history make the guest a member, and then puts the connection
// in the tables. The writer and socket are moved out of the command near the end, so a refusal has
// to come before that point.
void join(HubState& state, HubCommand::NewConnection& c, ClientMessage::Hello hello) {
  if (auto invite = check_invite(state, hello.file, hello.token); !invite) return refuse(c, invite.error());
  // The token has been compared by now, so the hello goes on to the history without it.
  hello.token.clear();
  auto session_it = state.sessions.find(hello.file);
  if (session_it == state.sessions.end()) return refuse(c, std::string(kAnotherFile));
  HubSession& session = session_it->second;
  // The host's own client never comes over the network, so a resume record
  // naming it is no member coming back: followed, it let a guest take the
  // host's place in the session and take the host out of it on leaving.
  // The guest joins as a new member instead.
  if (hello.resume && session.host_inbox && hello.resume->client_id == session.host_client_id) hello.resume.reset();
  // Whatever colour the client asked for is overwritten; the hub alone chooses it.
  hello.color = pick_color(session);
  hello.name = guest_name(session, hello.name);

  // A refusal here leaves the client map and the connection table as they were, though a number
  // given to a nameless guest stays spent.
  auto joined = collab::hub_join(session.history, hello, false, c.connection_id);
  if (!joined) return refuse(c, joined.error());
  const std::uint32_t client = joined->client;

  // Looked up before the next line but one overwrites the mapping; afterwards the connection that
  // a resuming member had before couldn't be found.
  std::optional<std::uint64_t> older;
  if (auto mapped = session.clients.find(client); mapped != session.clients.end()) older = mapped->second;
  session.clients[client] = c.connection_id;

  std::vector<collab::HubEvent> events = std::move(joined->events);
  // The newcomer also gets a PeerJoined about itself, which shows it the peer record the history
  // holds for it. It is queued after the events that the join itself made.
  if (auto peer = session.history.peers.find(client); peer != session.history.peers.end()) {
    events.push_back({collab::HubTarget::ToClient, client, ServerMessage{ServerMessage::PeerJoined{peer->second}}});
  }
  // Replays the last presence of each client that has sent one, so that the newcomer needn't wait
  // for the others to move.
  for (const auto& [other, presence] : session.last_presences) {
    events.push_back({collab::HubTarget::ToClient, client, ServerMessage{ServerMessage::PresenceOf{other, presence}}});
  }

  // A resuming member takes its place over from its older connection. That one is erased directly,
  // without a message: its client id already maps to the new connection and the member is still in
  // the session, so the others aren't told that anyone left.
  if (older && *older != c.connection_id) {
    if (auto previous = state.connections.find(*older); previous != state.connections.end()) {
      shutdown_both(previous->second.socket.get());
      state.connections.erase(previous);
    }
  }
  state.connections.emplace(c.connection_id,
                            HubConnection{std::move(c.writer), HubConnection::Guest{client, hello.file},
                                          std::move(c.socket), c.address});
  for (auto& event : events) state.outbox.push_back(OutboxItem{std::move(event), session.key});
}

// Keeps a connection that only asks questions. It gets no client id and no place in a session, so
// it takes no colour and isn't among the peers.
void register_request_connection(HubState& state, HubCommand::NewConnection& c,
                                 decltype(HubConnection::kind) kind, const ServerMessage& first_answer) {
  state.connections.emplace(c.connection_id,
                            HubConnection{std::move(c.writer), std::move(kind), std::move(c.socket), c.address});
  send_to_connection(state, c.connection_id, first_answer);
}

}  // namespace

// Trims first and cuts second, so leading spaces don't use up the limit. The cut falls on a
// character's first byte, never inside a UTF-8 sequence; a name with fewer characters has no such
// byte and is kept whole. With a limit of 64, 70 letters between spaces become the first 64
// letters.
std::string trimmed_name(std::string_view name, std::size_t max_chars) {
  const std::string_view trimmed = base::utf8::trim_white_space(name);
  return std::string(trimmed.substr(0, base::utf8::char_to_byte(trimmed, max_chars).value_or(trimmed.size())));
}

// Looks at the file before the token, so an old invite is reported as such even if its token is
// wrong too. Every accepted invite gives edit access.
std::expected<collab::Access, std::string> check_invite(const HubState& state, const std::string& file,
                                                        const std::string& token) {
  if (file != state.session_id) return std::unexpected(std::string(kAnotherFile));
  // Keep constant_time_equal here: a plain == may stop at the first differing byte, and its timing
  // would then depend on how much of the token matched.
  if (!base::constant_time_equal(state.token, token)) return std::unexpected(std::string("wrong session token"));
  return collab::Access::Edit;
}

void admit_connection(HubState& state, HubCommand::NewConnection command) {
  HubCommand::NewConnection& c = command;
  // Connection ids are never reused; should one be, the older connection
  // leaves first, with everything the tables hold for it, so that no client
  // stays mapped to a connection that is gone.
  if (auto same = state.connections.find(c.connection_id); same != state.connections.end()) {
    same->second.socket.close();
    remove_connection(state, c.connection_id);
  }
  const std::string ip = c.address.to_string();
  // The handlers that name a type win over the generic one, which catches every other first
  // message, such as a ping or a batch.
  std::visit(
      base::Overloaded{
          [&](ClientMessage::Hello& hello) { join(state, c, std::move(hello)); },
          [&](ClientMessage::LibraryHello& hello) {
            // The protocol comes before the invite, so a client that has both wrong is told about
            // its version.
            if (auto refusal = protocol_refusal(hello.protocol)) return refuse(c, *refusal);
            auto access = check_invite(state, hello.file, hello.token);
            if (!access) return refuse(c, access.error());
            register_request_connection(
                state, c, HubConnection::Library{*access, hello.file},
                ServerMessage{ServerMessage::Library{collab::LibraryAnswer{collab::LibraryAnswer::Ready{*access}}}});
          },
          [&](ClientMessage::PluginsHello& hello) {
            if (auto refusal = protocol_refusal(hello.protocol)) return refuse(c, *refusal);
            // A key asks for the management of files, which this hub doesn't have; only a hello
            // without one gets a plugin connection.
            if (!hello.key.empty()) return refuse(c, std::string(kNoFiles));
            register_request_connection(
                state, c, HubConnection::PluginDirectory{},
                ServerMessage{ServerMessage::Plugins{collab::PluginAnswer{collab::PluginAnswer::Ready{false}}}});
          },
          [&](ClientMessage::ManageHello& hello) {
            if (auto refusal = protocol_refusal(hello.protocol)) return refuse(c, *refusal);
            // The log line holds the address and a fixed reason; the key that the client sent
            // stays out of it.
            hub_log()->info("event=refused ip={} reason=server_key", ip);
            refuse(c, std::string(kNoFiles));
          },
          [&](ClientMessage::PublishHello& hello) {
            if (auto refusal = protocol_refusal(hello.protocol)) return refuse(c, *refusal);
            const std::string reason = "this session is hosted by an app: it doesn't keep files for anyone";
            hub_log()->info("event=refused ip={} reason={}", ip, reason);
            refuse(c, reason);
          },
          [&](ClientMessage::ResolveCode& hello) {
            if (auto refusal = protocol_refusal(hello.protocol)) return refuse(c, *refusal);
            const std::string reason = "this session is hosted by an app: join it with its own code or invite link";
            hub_log()->info("event=code_refused ip={} reason={}", ip, reason);
            refuse(c, reason);
          },
          [&](auto&) { refuse(c, "say hello first"); },
      },
      c.first.value);
}

// Answers pings and the one kind of request that fits the connection, always with a failure for
// the latter, and stays open after both. Anything else ends it, a plugin request on a library
// connection included.
void request_connection_message(HubState& state, std::uint64_t connection_id, const ClientMessage& message) {
  auto found = state.connections.find(connection_id);
  if (found == state.connections.end()) return;
  const bool library = std::holds_alternative<HubConnection::Library>(found->second.kind);
  if (std::holds_alternative<ClientMessage::Ping>(message.value)) {
    return send_to_connection(state, connection_id, ServerMessage{ServerMessage::Pong{}});
  }
  if (library && std::holds_alternative<ClientMessage::Library>(message.value)) {
    return send_to_connection(
        state, connection_id,
        ServerMessage{ServerMessage::Library{collab::LibraryAnswer{collab::LibraryAnswer::Failed{
            "this session is hosted by an app: team libraries live on a sketvane-server"}}}});
  }
  if (!library && std::holds_alternative<ClientMessage::Plugins>(message.value)) {
    return send_to_connection(
        state, connection_id,
        ServerMessage{ServerMessage::Plugins{collab::PluginAnswer{collab::PluginAnswer::Failed{
            "this session is hosted by an app: plugin directories live on a sketvane-server"}}}});
  }
  // The refusal needs the writer in the table's entry, so it goes out before the entry is removed;
  // the found iterator is not to be used after that.
  refuse_connection(found->second.writer, library ? "only library requests are spoken on this connection"
                                                  : "only plugin directory requests are spoken on this connection");
  remove_connection(state, connection_id);
}

// ---- Session traffic -----------------------------------------------------

void guest_message(HubState& state, std::uint64_t connection_id, const ClientMessage& message) {
  // A message may still come from a connection that has left the table, for instance one whose
  // member has resumed on another; it is dropped.
  auto found = state.connections.find(connection_id);
  if (found == state.connections.end()) return;
  // Throws if the connection isn't a guest's, so the caller has to send request connections to
  // request_connection_message instead.
  const auto& guest = std::get<HubConnection::Guest>(found->second.kind);
  // The team server keeps reports; the person hosting an app session is
  // the one to tell, and the reporting guest stays in.
  if (std::holds_alternative<ClientMessage::Report>(message.value)) {
    return send_to_connection(
        state, connection_id,
        ServerMessage{ServerMessage::Reported{"this session is hosted by an app: tell the person hosting it"}});
  }
  const std::string key = guest.session_key;
  hub_client_input(state, key, guest.client_id, message);
}

namespace {
// Finds the host's session and client id, or none when no session is hosted, it has gone, or it
// has no inbox. It returns copies, so the result doesn't depend on the table's entry.
std::optional<std::pair<std::string, std::uint32_t>> host_client(const HubState& state) {
  if (!state.host_session_key) return std::nullopt;
  auto found = state.sessions.find(*state.host_session_key);
  if (found == state.sessions.end() || !found->second.host_inbox) return std::nullopt;
  return std::pair{found->first, found->second.host_client_id};
}
}  // namespace

void host_presence(HubState& state, collab::Presence presence) {
  if (auto host = host_client(state)) hub_presence(state, host->first, host->second, std::move(presence));
}

void host_message(HubState& state, ClientMessage message) {
  // Taken out here so that the presence can be moved; hub_client_input would copy it.
  if (auto* update = std::get_if<ClientMessage::PresenceUpdate>(&message.value)) {
    return host_presence(state, std::move(update->presence));
  }
  if (auto host = host_client(state)) hub_client_input(state, host->first, host->second, message);
}

// The common way in for guests and the host. Presences are turned aside so that none reaches the
// history without being cleaned and throttled.
void hub_client_input(HubState& state, const std::string& key, std::uint32_t client, const ClientMessage& message) {
  if (const auto* update = std::get_if<ClientMessage::PresenceUpdate>(&message.value)) {
    return hub_presence(state, key, client, update->presence);
  }
  auto found = state.sessions.find(key);
  if (found == state.sessions.end()) return;
  for (auto& event : collab::hub_handle_message(found->second.history, client, message)) {
    state.outbox.push_back(OutboxItem{std::move(event), key});
  }
}

// Drops only the part that can't be used and keeps the rest: a cursor with a NaN or infinite
// coordinate, or a viewport that isn't finite or has a width or height of 0 or less. Too long a
// selection keeps its first entries.
collab::Presence clean_presence(collab::Presence presence) {
  if (presence.cursor && !(std::isfinite(presence.cursor->x) && std::isfinite(presence.cursor->y))) {
    presence.cursor.reset();
  }
  if (presence.viewport) {
    const auto& v = *presence.viewport;
    const bool usable = std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.width) &&
                        std::isfinite(v.height) && v.width > 0 && v.height > 0;
    if (!usable) presence.viewport.reset();
  }
  if (presence.selection && presence.selection->size() > kMaxPresenceSelection) {
    presence.selection->resize(kMaxPresenceSelection);
  }
  return presence;
}

void hub_presence(HubState& state, const std::string& key, std::uint32_t client, collab::Presence raw) {
  auto found = state.sessions.find(key);
  if (found == state.sessions.end()) return;
  HubSession& session = found->second;
  collab::Presence presence = clean_presence(std::move(raw));
  // Stored before the throttle has its say, so a guest who joins meanwhile gets the newest
  // presence even if the others haven't been sent it yet.
  session.last_presences[client] = presence;
  // Makes a throttle only on the client's first presence; later ones find the same throttle with
  // its timing intact.
  auto throttle = session.presence_throttles.try_emplace(client, kPresenceInterval).first;
  auto passed = throttle->second.offer(std::move(presence), state.now());
  // Nothing is queued for a presence that is held back; the hub's own thread sees to those that
  // come due.
  if (!passed) return;
  const ClientMessage message{ClientMessage::PresenceUpdate{std::move(*passed)}};
  for (auto& event : collab::hub_handle_message(session.history, client, message)) {
    state.outbox.push_back(OutboxItem{std::move(event), key});
  }
}

}  // namespace sketvane::collab_net::hub_detail
