/*
 * Connects several engines through one hub in the same process, with no sockets or threads. What
 * an engine sends changes the room's hub at once; the resulting events pass through `deliver` and
 * `route` into the receiving members' queues and stay there until `take_results` drains them.
 * Holding the room therefore delays only the events, not the hub's state. The services share
 * ownership of the room, while the room points back at them with plain pointers that a leaving or
 * destroyed service removes. One member has to host before a join can produce events.
 */
#pragma once

// Network services for tests of live sessions in one process: a room holds
// the hub's shared history in memory and runs the hub's own rules
// (`hub_join`, `hub_handle_message`, `hub_leave`); each engine gets a
// `MemoryNet` that hosts or joins the room and receives what the hub sends
// its client. Delivery waits while the room is held, so a test decides when
// messages arrive; what each engine sent is recorded. A `MemoryMember` is
// one participant: an engine with such services, run as the editor runs it.

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/json/reader.hpp"
#include "collab/hub_messages.hpp"
#include "collab/hub_start.hpp"
#include "doc/tree/record_ids.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/server_request.hpp"
#include "engine/core/server_requests.hpp"
#include "engine/live/live.hpp"

namespace sketvane::engine::testing {

struct MemoryNet;

struct MemoryRoom {
  collab::HubDocument hub;
  // Keyed by the client number the hub gave. The pointers do not own, so a service must be gone
  // from here before it is destroyed.
  std::map<std::uint32_t, MemoryNet*> members;
  // While held, events wait in `held` in the order the hub made them.
  bool hold = false;
  std::vector<collab::HubEvent> held;
  bool open = false;

  void deliver(const std::vector<collab::HubEvent>& events);
  void route(const collab::HubEvent& event);
  // Clears `hold` and empties `held` before routing, so the waiting events go out once, in their
  // order, and later ones pass straight through. Routing only fills the members' queues; no engine
  // reacts until it takes its results.
  void release() {
    hold = false;
    std::vector<collab::HubEvent> waiting = std::exchange(held, {});
    for (const collab::HubEvent& e : waiting) route(e);
  }
};

struct MemoryNet : NetServices {
  explicit MemoryNet(std::shared_ptr<MemoryRoom> r) : room(std::move(r)) {}
  ~MemoryNet() override {
    // Removes the pointer by value, whatever number it is stored under, so `route` cannot reach a
    // destroyed service. The hub is not told: the others see no departure unless `stop_session`
    // ran first.
    if (room) std::erase_if(room->members, [&](const auto& m) { return m.second == this; });
  }

  std::shared_ptr<MemoryRoom> room;
  // Empty until a host or join is accepted and again after `stop_session`. Calls that carry
  // another id are ignored, apart from the record of stopped ids.
  std::optional<SessionId> session;
  std::uint32_t client = 0;
  // The hub's connection number of this member's join.
  collab::ConnectionId connection = 0;
  std::deque<NetEvent> queue;
  std::vector<collab::ClientMessage> sent;
  std::vector<collab::Presence> presences;
  std::vector<SessionId> stopped;
  std::vector<std::string> invites;
  std::vector<std::string> names;
  std::vector<HostRequest> hosted;
  // A refusal text makes the next host or join fail with it.
  std::optional<std::string> refuse;

  bool can_host() const override { return true; }

  std::expected<SessionRecord, std::string> host(SessionId id, HostRequest request) override {
    // The exchange uses the refusal up, so a second attempt goes through. A refused host leaves no
    // trace in `hosted`, whereas `join` notes the invite and name before it refuses.
    if (refuse) return std::unexpected(*std::exchange(refuse, std::nullopt));
    hosted.push_back(request);
    collab::HubDocument fresh;
    const std::uint32_t highest = doc::max_client_number(*request.document);
    // Numbering starts above the highest client number found in the document, so a new member
    // cannot share a number with one already used there. With a highest of 4, `next_client` is 5.
    fresh.next_client = highest + 1;
    fresh.session = 77;
    // The hub works on its own copy, so later edits reach the host's document only as messages.
    // `request.document` must not be null.
    fresh.document = collab::keyed_document(doc::Document(*request.document));
    room->hub = std::move(fresh);
    room->open = true;
    session = id;
    // The hub has to be in place and `session` set by now: joining already queues events for the
    // host, and `take_results` labels them with that id.
    auto joined = join_room(request.host_name, false);
    SessionRecord record{.name = request.host_name,
                         .color = "#0D99FF",
                         .document_name = request.document->name,
                         .pages = {},
                         .invite_link = "sketvane://join?host=127.0.0.1:47900&file=local&token=local-00000000001",
                         .ws_link = "ws://127.0.0.1:47900/?file=k&token=t",
                         .server_text = "127.0.0.1:47900",
                         .client_id = joined,
                         .guest = false,
                         .remote = false,
                         .access = collab::Access::Edit};
    for (NodeId page : request.document->pages) {
      const doc::Node* n = request.document->node(page);
      // A page id without a node still gets an entry, with an empty name, so the list keeps the
      // document's page count and order.
      record.pages.emplace_back(n ? n->name : std::string(), page);
    }
    return record;
  }

  std::expected<void, std::string> join(SessionId id, std::string invite, std::string name,
                                        std::optional<collab::ResumeRecord>) override {
    invites.push_back(invite);
    names.push_back(name);
    if (refuse) return std::unexpected(*std::exchange(refuse, std::nullopt));
    session = id;
    // Joining a room nobody has hosted succeeds but queues nothing, which leaves the engine
    // waiting as it would on a slow connection.
    if (!room->open) return {};
    // The invite text alone decides the access: one that contains "view" anywhere joins as a
    // viewer, any other as an editor.
    const bool view = invite.find("view") != std::string::npos;
    SessionRecord record{.name = name, .color = "#9747FF", .document_name = {}, .pages = {},
                         .invite_link = invite, .ws_link = {}, .server_text = "127.0.0.1:47900",
                         .client_id = 0, .guest = true, .remote = false,
                         .access = view ? collab::Access::View : collab::Access::Edit};
    // The connection's report comes before the hub's welcome.
    queue.push_back(NetEvent{NetEvent::Joined{record, {}}});
    // `join_room` may append the welcome behind this entry, so its position is kept and the client
    // number and peers are filled in afterwards, before the engine can take the queue.
    const std::size_t at = queue.size() - 1;
    const std::uint32_t me = join_room(name, view);
    std::get<NetEvent::Joined>(queue[at].value).record.client_id = me;
    // Peers are read from the hub itself rather than from events, so the list is complete even
    // while the room is held.
    for (const auto& [c, p] : room->hub.peers)
      if (c != me) std::get<NetEvent::Joined>(queue[at].value).peers.push_back(p);
    return {};
  }

  std::uint32_t join_room(const std::string& name, bool view) {
    collab::ClientMessage::Hello hello;
    hello.protocol = collab::kHubProtocol;
    hello.name = name.empty() ? "Guest" : name;
    hello.color = "#0D99FF";
    hello.client = "test signals";
    connection = room->members.size() + 1;
    auto joined = collab::hub_join(room->hub, hello, view, connection);
    // Zero stands for a refused join; the member is then not entered in the room and receives
    // nothing.
    if (!joined) return 0;
    client = joined->client;
    // Number and membership must be set before delivery: `route` looks only at `members`, so the
    // newcomer would miss its own events, and `receive` needs `client` to recognise the member's
    // own arrival.
    room->members[client] = this;
    room->deliver(joined->events);
    return client;
  }

  void stop_session(SessionId id) override {
    // Noted before the id is compared, so a test also sees stops for sessions this service does
    // not have.
    stopped.push_back(id);
    if (session != id) return;
    session.reset();
    // Erasing first keeps the leaver from receiving the events of its own departure. When nothing
    // was erased, as after joining a closed room, the hub is not called.
    if (room->members.erase(client)) room->deliver(collab::hub_leave(room->hub, client, connection));
  }
  // Recorded, and handed to the hub, which passes it on to the others.
  void send_presence(SessionId id, const collab::Presence& p) override {
    // An empty `session` differs from any id, so nothing goes out before a join or after a stop.
    // Presence is kept in `presences` and does not appear in `sent`.
    if (session != id) return;
    presences.push_back(p);
    room->deliver(collab::hub_handle_message(room->hub, client,
                                             collab::ClientMessage{collab::ClientMessage::PresenceUpdate{p}}));
  }
  void send_to_session(SessionId id, collab::ClientMessage message) override {
    if (session != id) return;
    // Recorded before the hub judges it, so `sent` also holds messages the hub then rejects.
    sent.push_back(message);
    room->deliver(collab::hub_handle_message(room->hub, client, message));
  }
  ServerReply run_request(ServerRequest) override { return std::unexpected(std::string("no server here")); }
  bool spawn_request(std::uint64_t, ServerRequest) override { return false; }
  void fetch_team_libraries(std::vector<TeamLibraryFetch>) override {}
  NetResults take_results() override {
    NetResults out;
    // Events carry the session id held now, not the one at the time they were queued; after a
    // stop, what is left goes out under id 0.
    for (NetEvent& e : queue) out.emplace_back(session.value_or(0), std::move(e));
    queue.clear();
    return out;
  }

  // The batches this engine sent, in order.
  std::vector<collab::ClientMessage::Batch> batches() const {
    std::vector<collab::ClientMessage::Batch> out;
    for (const auto& m : sent)
      if (const auto* b = std::get_if<collab::ClientMessage::Batch>(&m.value)) out.push_back(*b);
    return out;
  }

  // Turns a hub message into the event the engine expects from its network. Welcome, changes and
  // reject travel whole, the others are unpacked. A message type with no branch here is dropped
  // silently, so a new one needs its own branch before tests can see it.
  void receive(const collab::ServerMessage& message) {
    using collab::ServerMessage;
    std::visit(
        [&](const auto& v) {
          using T = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<T, ServerMessage::Welcome> || std::is_same_v<T, ServerMessage::Changes> ||
                        std::is_same_v<T, ServerMessage::Reject>) {
            queue.push_back(NetEvent{NetEvent::Message{message}});
          } else if constexpr (std::is_same_v<T, ServerMessage::PresenceOf>) {
            queue.push_back(NetEvent{NetEvent::Presence{v.client_id, v.presence}});
          } else if constexpr (std::is_same_v<T, ServerMessage::PeerJoined>) {
            // The member's own arrival is filtered out, so an engine does not list itself among
            // its peers.
            if (v.peer.client_id != client) queue.push_back(NetEvent{NetEvent::PeerJoined{v.peer}});
          } else if constexpr (std::is_same_v<T, ServerMessage::PeerLeft>) {
            queue.push_back(NetEvent{NetEvent::PeerLeft{v.client_id}});
          } else if constexpr (std::is_same_v<T, ServerMessage::SignalFrom>) {
            queue.push_back(NetEvent{NetEvent::Signal{v.client_id, v.signal}});
          }
        },
        message.value);
  }
};

inline void MemoryRoom::route(const collab::HubEvent& e) {
  for (const auto& [c, member] : members) {
    // For an event aimed at client 2 among members 1, 2 and 3, `ToClient` reaches only 2. A target
    // that is neither `ToAll` nor `ToClient` makes the left side false, so it reaches 1 and 3.
    const bool to = e.target == collab::HubTarget::ToAll || (e.target == collab::HubTarget::ToClient) == (c == e.client);
    if (to) member->receive(e.message);
  }
}

inline void MemoryRoom::deliver(const std::vector<collab::HubEvent>& events) {
  for (const collab::HubEvent& e : events) {
    if (hold) held.push_back(e);
    else route(e);
  }
}

// One participant: an engine with its own network services in the room.
struct MemoryMember {
  // Must stay declared before `engine`: members are initialised in this order, and the engine's
  // services are built from `net`. It also lets a test inspect the service the engine uses.
  std::shared_ptr<MemoryNet> net;
  Engine engine;

  MemoryMember(std::shared_ptr<MemoryRoom> room, bool with_file)
      : net(std::make_shared<MemoryNet>(std::move(room))), engine(services(net)) {
    if (with_file) add_tab(engine, open_document(doc::Document("Shared")));
  }
  static EngineServices services(const std::shared_ptr<MemoryNet>& net) {
    EngineServices s;
    s.net = net;
    s.live = live_hooks();
    return s;
  }
  CommandResult run(std::string_view id, const char* params = "{}") {
    // `params` has to be valid JSON, because the parse result is unwrapped at once.
    return execute_command(engine, id, base::json::parse(params).value());
  }
  base::json::Value ok(std::string_view id, const char* params = "{}") {
    auto r = run(id, params);
    // A failed expectation marks the test as failed but does not end it; the caller goes on with a
    // default value.
    EXPECT_TRUE(r.has_value()) << id << ": " << (r ? "" : r.error().to_string());
    return r ? *r : base::json::Value();
  }
  // What the editor does each frame before drawing.
  void frame() {
    (void)apply_background_results(engine);
    live_tick(engine);
  }
  // Needs an active tab, so a member created without a file must have opened or joined one first.
  const OpenDoc& tab() const { return *engine.active_tab(); }
  // A set, so two nodes with the same name count once and their order is lost; pages are left out.
  std::set<std::string> names() const {
    std::set<std::string> out;
    for (const auto& [id, node] : tab().document->nodes())
      if (node->type() != doc::NodeType::Page) out.insert(node->name);
    return out;
  }
};

}  // namespace sketvane::engine::testing
