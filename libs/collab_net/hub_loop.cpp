#include <algorithm>
#include <utility>

#include "base/log.hpp"
#include "base/overloaded.hpp"
#include "base/utf8.hpp"
#include "collab/hub_messages.hpp"
#include "collab/wire_codec.hpp"
#include "collab_net/hub.hpp"
#include "collab_net/hub_state_p.hpp"

namespace sketvane::collab_net::hub_detail {

namespace {

auto hub_log() { return base::logger("sketvane_collab_net::hub"); }

std::optional<Clock::time_point> presence_deadline(const HubState& state) {
  std::optional<Clock::time_point> earliest;
  for (const auto& [key, session] : state.sessions) {
    const auto due = earliest_due(session.presence_throttles);
    if (due && (!earliest || *due < *earliest)) earliest = due;
  }
  return earliest;
}

void subtract_pending(HubState& state, std::uint64_t size) { state.pending_bytes->fetch_sub(size); }

// Gives false when the command ends the hub.
bool handle(HubState& state, HubCommand command) {
  return std::visit(
      base::Overloaded{
          [&](HubCommand::NewConnection& c) {
            subtract_pending(state, c.size);
            admit_connection(state, std::move(c));
            return true;
          },
          [&](HubCommand::ConnectionMessage& c) {
            subtract_pending(state, c.size);
            auto found = state.connections.find(c.connection_id);
            if (found == state.connections.end()) return true;
            if (std::holds_alternative<HubConnection::Guest>(found->second.kind)) {
              guest_message(state, c.connection_id, c.message);
            } else {
              request_connection_message(state, c.connection_id, c.message);
            }
            return true;
          },
          [&](HubCommand::ConnectionClosed& c) {
            remove_connection(state, c.connection_id, c.why);
            return true;
          },
          [&](HubCommand::HostPresence& c) {
            host_presence(state, std::move(c.presence));
            return true;
          },
          [&](HubCommand::HostMessage& c) {
            host_message(state, std::move(c.message));
            return true;
          },
          [&](HubCommand::Stop&) { return false; },
      },
      command.value);
}

void end_hub(HubState& state) {
  flush_outbox(state);
  for (auto& [id, connection] : state.connections) {
    const PushResult pushed =
        connection.writer.queue.try_push(WriterItem{CloseRequest{CloseFrame{1001, "The host ended the session"}}});
    if (pushed != PushResult::Ok) shutdown_both(connection.socket.get());
  }
  state.connections.clear();
}

std::vector<std::uint32_t> recipients(const HubSession& session, const collab::HubEvent& event) {
  std::vector<std::uint32_t> out;
  if (event.target == collab::HubTarget::ToClient) {
    out.push_back(event.client);
    return out;
  }
  for (const auto& [client, peer] : session.history.peers) {
    if (event.target == collab::HubTarget::ToOthers && client == event.client) continue;
    out.push_back(client);
  }
  return out;
}

}  // namespace

void presence_step(HubState& state) {
  const Clock::time_point now = state.now();
  for (auto& [key, session] : state.sessions) {
    for (auto& [client, presence] : take_due_all(session.presence_throttles, now)) {
      const collab::ClientMessage message{collab::ClientMessage::PresenceUpdate{std::move(presence)}};
      for (auto& event : collab::hub_handle_message(session.history, client, message)) {
        state.outbox.push_back(OutboxItem{std::move(event), key});
      }
    }
  }
}

std::optional<FrameBytes> encode_frame(const collab::ServerMessage& message) {
  auto framed = collab::frame_server_message(message);
  if (!framed) {
    hub_log()->warn("live session: can't encode a message: {}", framed.error().to_string());
    return std::nullopt;
  }
  return std::make_shared<const std::vector<std::uint8_t>>(std::move(*framed));
}

HubDriver::HubDriver(std::shared_ptr<HubState> state, HubReceiver receiver)
    : state_(std::move(state)), receiver_(std::move(receiver)) {}

void HubDriver::end_locked() {
  end_hub(*state_);
  // What still waits is let go, later senders are refused, and a sleeping
  // "live-hub" wakes to end.
  receiver_.close();
  state_.reset();
}

void HubDriver::pass_locked() {
  std::size_t handled = 0;
  bool running = true;
  while (running && handled < kPassCommands) {
    auto next = receiver_.try_pop();
    if (!next) break;
    running = handle(*state_, std::move(*next));
    ++handled;
  }
  if (!running) return end_locked();
  if (state_->on_pass && handled > 0) state_->on_pass(handled);
  presence_step(*state_);
  flush_outbox(*state_);
}

void HubDriver::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    // A connection thread may have met the stop, even before this thread
    // first got the lock.
    if (!state_) return;
    pass_locked();
    if (!state_) return;
    hub_wakes_at_ = presence_deadline(*state_);
    const auto until = hub_wakes_at_ ? std::optional<Clock::time_point>(std::max(*hub_wakes_at_, state_->now()))
                                     : std::nullopt;
    lock.unlock();
    const auto status = receiver_.wait(until);
    lock.lock();
    if (status == HubReceiver::Status::Closed && state_) return end_locked();
  }
}

PushResult HubDriver::push(HubSender& sender, HubCommand command) {
  const PushResult pushed = sender.try_push_unannounced(std::move(command));
  if (pushed == PushResult::Ok) help();
  return pushed;
}

void HubDriver::help() {
  // Enough for what the other connections queue meanwhile at any usual
  // rate; past that, this thread's own socket waits too long.
  constexpr int kPasses = 4;
  for (int pass = 0; pass < kPasses; ++pass) {
    // A failed try means another thread holds the lock (the system's
    // mutexes fail no other way), and every holder looks at the queue
    // again once it lets go: "live-hub" in its wait, a connection thread
    // below. So nothing queued is left waiting unseen.
    std::unique_lock lock(mutex_, std::try_to_lock);
    if (!lock.owns_lock() || !state_) return;
    pass_locked();
    if (!state_) return;
    // A presence held back in this pass may come due before "live-hub"
    // would wake.
    const auto due = presence_deadline(*state_);
    if (due && (!hub_wakes_at_ || *due < *hub_wakes_at_)) {
      hub_wakes_at_ = due;
      receiver_.wake();
    }
    lock.unlock();
    if (!receiver_.has_items()) return;
  }
  receiver_.wake();
}

PushResult push_to_hub(ConnectionShared& shared, HubCommand command) {
  if (!shared.driver) return shared.hub.try_push(std::move(command));
  return shared.driver->push(shared.hub, std::move(command));
}

void flush_outbox(HubState& state) {
  while (!state.outbox.empty()) {
    std::vector<OutboxItem> items = std::exchange(state.outbox, {});
    std::vector<std::uint64_t> drop;
    // A refusal ends the guest's participation: its connection is closed
    // after the Refused, as every refused connection is.
    std::vector<std::uint64_t> refused;
    // A host whose user interface takes its events gets each item as its
    // turn among the recipients comes, so that a frame that runs meanwhile
    // shows the change, but the inbox's wake-up for a confirmation or a
    // rejection is called once the round's frames are queued: the guests
    // waiting for their confirmations should not wait for it. One whose
    // inbox is full, its interface not taking them, gets the round's copies
    // only then: each copy drops the oldest event with a warning, which no
    // guest should wait for either. Either way the host gets every item in
    // order.
    std::optional<bool> host_later;
    const Inbox* host_to_wake = nullptr;
    std::size_t host_wakes = 0;
    struct ForHost {
      const Inbox* inbox;
      std::uint32_t client;
      collab::ServerMessage* message;
    };
    std::vector<ForHost> for_host;
    for (OutboxItem& item : items) {
      auto session_it = state.sessions.find(item.session_key);
      if (session_it == state.sessions.end()) continue;
      HubSession& session = session_it->second;
      std::optional<FrameBytes> frame;
      bool encode_failed = false;
      ChargeRecord record;
      record.address_exempt = std::holds_alternative<collab::ServerMessage::Welcome>(item.event.message.value);
      for (const std::uint32_t client : recipients(session, item.event)) {
        if (session.host_inbox && client == session.host_client_id) {
          if (!host_later) host_later = session.host_inbox->full();
          if (*host_later) {
            for_host.push_back(ForHost{&*session.host_inbox, client, &item.event.message});
          } else if (deliver_to_host_without_waking(*session.host_inbox, client, item.event.message)) {
            host_to_wake = &*session.host_inbox;
            ++host_wakes;
          }
          continue;
        }
        auto mapped = session.clients.find(client);
        if (mapped == session.clients.end()) continue;
        if (std::find(refused.begin(), refused.end(), mapped->second) != refused.end()) continue;
        if (const auto* refusal = std::get_if<collab::ServerMessage::Refused>(&item.event.message.value)) {
          auto connection = state.connections.find(mapped->second);
          if (connection == state.connections.end()) continue;
          refuse_connection(connection->second.writer, refusal->reason);
          refused.push_back(mapped->second);
          continue;
        }
        if (!frame && !encode_failed) {
          frame = encode_frame(item.event.message);
          encode_failed = !frame;
          if (frame) ++state.frames_encoded;
        }
        if (encode_failed) continue;
        if (std::find(drop.begin(), drop.end(), mapped->second) != drop.end()) continue;
        if (!queue_frame(state, mapped->second, *frame, record, drop)) drop.push_back(mapped->second);
      }
    }
    // Each of these items has gone to every other recipient: its message
    // moves.
    for (const ForHost& copy : for_host) deliver_to_host(*copy.inbox, copy.client, std::move(*copy.message));
    for (std::size_t i = 0; i < host_wakes; ++i) host_to_wake->wake();
    // The writer sends what it holds, then the close; only the tables let
    // go of the connection here.
    for (const std::uint64_t id : refused) remove_connection(state, id);
    drop_connections(state, drop);
  }
}

bool queue_frame(HubState& state, std::uint64_t connection_id, const FrameBytes& frame, ChargeRecord& record,
                 std::vector<std::uint64_t>& shed) {
  auto found = state.connections.find(connection_id);
  if (found == state.connections.end()) return true;
  switch (try_queue(found->second.writer, frame, record, false)) {
    case QueueOutcome::Queued:
      return true;
    case QueueOutcome::Closed:
      return false;
    case QueueOutcome::CannotKeepUp:
      hub_log()->info("live session: connection {} can't keep up; disconnecting it", connection_id);
      return false;
    case QueueOutcome::OverHub:
      break;
  }
  const HubConnection* biggest = nullptr;
  std::uint64_t biggest_id = 0;
  for (const auto& [id, connection] : state.connections) {
    if (std::find(shed.begin(), shed.end(), id) != shed.end()) continue;
    if (biggest == nullptr || connection.writer.connection_queued->load() > biggest->writer.connection_queued->load()) {
      biggest = &connection;
      biggest_id = id;
    }
  }
  if (biggest != nullptr && biggest_id != connection_id && biggest->writer.connection_queued->load() > 0) {
    hub_log()->info("event=shed conn={} ip={} reason=queued_bytes", biggest_id, biggest->address.to_string());
    shed.push_back(biggest_id);
    return try_queue(found->second.writer, frame, record, true) == QueueOutcome::Queued;
  }
  hub_log()->info("live session: connection {} holds the most queued bytes; disconnecting it", connection_id);
  return false;
}

void send_to_connection(HubState& state, std::uint64_t connection_id, const collab::ServerMessage& message) {
  if (!state.connections.contains(connection_id)) return;
  std::vector<std::uint64_t> drop;
  auto frame = encode_frame(message);
  ChargeRecord record;
  if (frame) ++state.frames_encoded;
  if (!frame || !queue_frame(state, connection_id, *frame, record, drop)) drop.push_back(connection_id);
  drop_connections(state, drop);
}

void refuse_connection(WriterHandle& writer, const std::string& reason) {
  if (auto frame = encode_frame(collab::ServerMessage{collab::ServerMessage::Refused{reason}})) {
    (void)writer.queue.try_push(WriterItem{FrameItem(*frame, nullptr, 0, nullptr, nullptr)});
  }
  // A close reason holds at most 123 bytes; it is cut where a character ends.
  const std::string cut = reason.substr(0, base::utf8::floor_char_boundary(reason, 123));
  (void)writer.queue.try_push(WriterItem{CloseRequest{CloseFrame{1008, cut}}});
}

void remove_connection(HubState& state, std::uint64_t connection_id, std::string_view why) {
  auto found = state.connections.find(connection_id);
  if (found == state.connections.end()) return;
  HubConnection connection = std::move(found->second);
  state.connections.erase(found);
  const auto* guest = std::get_if<HubConnection::Guest>(&connection.kind);
  if (guest == nullptr) return;
  auto session_it = state.sessions.find(guest->session_key);
  if (session_it == state.sessions.end()) return;
  HubSession& session = session_it->second;
  auto mapped = session.clients.find(guest->client_id);
  if (mapped != session.clients.end() && mapped->second == connection_id) session.clients.erase(mapped);
  session.presence_throttles.erase(guest->client_id);
  session.last_presences.erase(guest->client_id);
  // Ahead of the leaving itself, which the outbox hands on later.
  if (!why.empty() && session.host_inbox)
    session.host_inbox->push(engine::NetEvent{engine::NetEvent::PeerLeaving{guest->client_id, std::string(why)}});
  for (auto& event : collab::hub_leave(session.history, guest->client_id, connection_id)) {
    state.outbox.push_back(OutboxItem{std::move(event), session.key});
  }
}

void drop_connections(HubState& state, const std::vector<std::uint64_t>& ids) {
  for (const std::uint64_t id : ids) {
    auto found = state.connections.find(id);
    if (found != state.connections.end()) {
      shutdown_both(found->second.socket.get());
      // Its writer would discard these only once it notices the shut
      // socket; until then their bytes would still count against the hub's
      // budget and could shed a connection that keeps up.
      found->second.writer.queue.clear();
    }
    remove_connection(state, id);
  }
}

}  // namespace sketvane::collab_net::hub_detail
