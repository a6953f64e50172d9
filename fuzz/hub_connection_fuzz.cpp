// The hub's readers of what guests send: the request line of the health
// probe, a proxy's X-Forwarded-For value, and any sequence of first and
// later messages on any number of connections, through admission, session
// traffic and delivery. Whatever arrives, every table stays consistent:
// each guest connection's client is a peer mapped to it, and a dropped
// connection leaves nothing behind.

#include <cstddef>
#include <cstdint>
#include <map>
#include <span>

#include "collab/hub_messages.hpp"
#include "collab/wire_codec.hpp"
#include "collab_net/hub.hpp"
#include "collab_net/hub_state_p.hpp"
#include "fuzz_bytes.hpp"
#include "fuzz_check.hpp"

using namespace sketvane;
using namespace sketvane::collab_net::hub_detail;

namespace {

// One text is tried first as a wire message. When the decoder refuses it, the same text becomes
// the name of a Hello, so bytes that decode to nothing still act on the hub.
collab::ClientMessage message_from(FuzzBytes& in, const HubState& state) {
  const std::string bytes = in.text();
  auto decoded = collab::decode_client_message(
      std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), 1u << 16, 1u << 20);
  if (decoded) return *decoded;
  // Mostly a join that passes the invite, so later steps reach the session.
  collab::ClientMessage::Hello hello;
  hello.protocol = in.byte() % 8 == 0 ? 3 : 2;
  hello.file = state.session_id;
  // One byte value in eight gives the wrong token, so a join is mostly let past this check but its
  // refusal also gets tried. A byte of 16 gives "wrong", and 17 gives the real token.
  hello.token = in.byte() % 8 == 0 ? "wrong" : state.token;
  hello.name = bytes;
  hello.client = in.byte() % 2 ? "1 signals" : "1";
  if (in.byte() % 4 == 0) hello.resume = collab::ResumeRecord{in.byte(), in.byte(), in.byte()};
  return collab::ClientMessage{hello};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzBytes in{std::string_view(reinterpret_cast<const char*>(data), size)};
  in.max_text = 64;
  (void)is_health_probe_line(in.text());
  (void)forwarded_address(in.text());

  HubState state;
  state.session_id = "k";
  state.token = "t";
  state.host_session_key = "k";
  HubSession session;
  session.key = "k";
  session.history = collab_net::start_hub_history(doc::Document("f"), {});
  // The loop below draws connection ids 1 to 8, more than this limit, so a run can try to join a
  // full session.
  session.history.max_clients = 6;
  collab::ClientMessage::Hello host;
  host.protocol = 2;
  host.file = "k";
  host.name = "Host";
  host.client = "0.6.3 signals hosting";
  // The host joins directly, without admit_connection, on connection 0, an id the loop never
  // draws. The result is read without a test, so the settings above must be ones hub_join accepts.
  session.host_client_id = collab::hub_join(session.history, host, false, 0)->client;
  session.host_inbox = collab_net::Inbox();
  state.sessions.emplace("k", std::move(session));

  std::map<std::uint64_t, Receiver<WriterItem>> receivers;
  // These two counters are shared by all the writers, while each writer also gets one of its own.
  // The last check reads both.
  Counter address = new_counter();
  Counter hub = new_counter();
  for (int step = 0; step < 64 && !in.in.empty(); ++step) {
    const std::uint8_t op = in.byte();
    const std::uint64_t id = 1 + in.byte() % 8;
    switch (op % 5) {
      case 0: {
        auto [sender, receiver] = make_channel<WriterItem>(1 + in.byte() % 8);
        // A reused id replaces the receiver before the new connection is admitted, so an earlier
        // connection under that id may still be in the state with nobody left to read its channel.
        receivers.insert_or_assign(id, std::move(receiver));
        WriterHandle writer{std::move(sender), new_counter(), address, hub, 1u << 14, 1u << 15, 1u << 16};
        admit_connection(state, HubCommand::NewConnection{std::move(writer), message_from(in, state), Fd(), id, 0,
                                                          boost::asio::ip::make_address("127.0.0.1")});
        break;
      }
      case 1: {
        // The message is read before the lookup, so the step uses up its input bytes even when no
        // connection has this id.
        collab::ClientMessage message = message_from(in, state);
        auto found = state.connections.find(id);
        if (found == state.connections.end()) break;
        if (std::holds_alternative<HubConnection::Guest>(found->second.kind)) {
          guest_message(state, id, message);
        } else {
          request_connection_message(state, id, message);
        }
        break;
      }
      case 2:
        remove_connection(state, id);
        break;
      case 3:
        host_message(state, message_from(in, state));
        break;
      default:
        presence_step(state);
        break;
    }
    flush_outbox(state);
    // Only an odd byte empties the queue, and only the one of this step's id. Otherwise items stay
    // in a channel of 1 to 8 places, as with a guest that reads slowly.
    if (in.byte() % 2) {
      auto r = receivers.find(id);
      if (r != receivers.end()) {
        while (r->second.try_pop()) {
        }
      }
    }
    const HubSession& s = state.sessions.at("k");
    for (const auto& [conn_id, connection] : state.connections) {
      const auto* guest = std::get_if<HubConnection::Guest>(&connection.kind);
      if (guest == nullptr) continue;
      SKETVANE_FUZZ_CHECK(s.history.peers.contains(guest->client_id));
      SKETVANE_FUZZ_CHECK(s.clients.contains(guest->client_id) && s.clients.at(guest->client_id) == conn_id);
    }
    // The loop above goes from guest to client; this one goes back, and catches a client entry
    // that outlived its connection.
    for (const auto& [client, conn_id] : s.clients) SKETVANE_FUZZ_CHECK(state.connections.contains(conn_id));
  }
  // The writers and the queued items must both be gone before the counters are read, since either
  // may still hold bytes that are counted.
  state.connections.clear();
  receivers.clear();
  SKETVANE_FUZZ_CHECK(address->load() == 0 && hub->load() == 0);
  return 0;
}
