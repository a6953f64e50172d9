// A hub driven by peers: the input is a script of joins, leaves, batches,
// signals, acknowledgements and presence from a few clients, each field
// taken from the next bytes. Whatever the peers send, the hub answers or
// refuses cleanly and keeps its record sound: the confirmed sequence counts
// the accepted batches, the history stays within its budgets, nobody is
// seen ahead of the hub, and the room never holds more than its limit.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "collab/hub_checks.hpp"
#include "collab/hub_messages.hpp"
#include "doc/tree/tree.hpp"
#include "fuzz_bytes.hpp"
#include "fuzz_check.hpp"

namespace collab = sketvane::collab;

namespace {

using Reader = FuzzBytes;

// Builds a hub with one frame and limits so low that a script of at most 200 steps can run into
// them.
collab::HubDocument make_hub() {
  sketvane::doc::Document d("fuzz");
  (void)sketvane::doc::insert_new_node(d, 1, sketvane::doc::NodeKind::of_type(sketvane::doc::NodeType::Frame), "f",
                                       0, 0, 10, 10);
  collab::HubDocument hub;
  hub.document = collab::keyed_document(std::move(d));
  hub.token = "tok";
  // The resume records in the script name session 5 as well. Change both together, or each resume
  // would point to another session.
  hub.session = 5;
  hub.max_clients = 3;
  hub.max_name_chars = 8;
  // The script draws 0 to 7 changes for a batch, so 7 goes over this limit and 0 gives an empty
  // batch.
  hub.max_batch_changes = 6;
  hub.max_layers = 12;
  hub.history_max_batches = 4;
  hub.history_max_changes = 10;
  hub.history_max_bytes = 600;
  hub.journal.emplace();
  return hub;
}

collab::RecordOp make_op(Reader& r, std::uint32_t client) {
  const std::uint8_t kind = r.byte() % 6;
  // The high half is 0 to 2 and the low half 0 to 7. A high half of 1 with a low half of 3 gives
  // 4294967299. With only 24 possible ids, operations often meet on the same one.
  const std::uint64_t id = (static_cast<std::uint64_t>(r.byte() % 3) << 32) | (r.byte() % 8);
  switch (kind) {
    case 0:
      return {collab::RecordOp::Set{id, static_cast<collab::NodeField>(r.byte() % 44), sketvane::base::json::Value(r.text())}};
    case 1:
      return {collab::RecordOp::Delete{id}};
    case 2:
      return {collab::RecordOp::Create{id, sketvane::base::json::Value(r.text()), r.byte() % 2 ? std::optional<std::uint64_t>(1) : std::nullopt,
                                       r.text(), {}}};
    case 3:
      return {collab::RecordOp::SetDoc{static_cast<collab::DocField>(r.byte() % 15), sketvane::base::json::Value(r.text())}};
    case 4:
      // The style key carries the client number in its high half, so two clients never write the
      // same style here: client 1 with byte 5 gives "S:4294967301".
      return {collab::RecordOp::Put{{collab::EntryKey::Style{"S:" + std::to_string((std::uint64_t{client} << 32) + r.byte())}},
                                    sketvane::base::json::Value(r.text())}};
    default:
      return {collab::RecordOp::Remove{{collab::EntryKey::Comment{r.byte()}}}};
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Reader r{std::string_view(reinterpret_cast<const char*>(data), size), 40};
  collab::HubDocument hub = make_hub();
  std::uint64_t accepted = 0;
  collab::ConnectionId next_connection = 1;
  for (int step = 0; step < 200 && !r.in.empty(); ++step) {
    const std::uint8_t what = r.byte() % 8;
    const std::uint32_t client = r.byte() % 5;
    const std::uint64_t seq_before = hub.seq;
    // Stays empty for a join, so a join adds nothing to the accepted count, and the check of
    // hub.seq after the step also shows that the join did not move the sequence.
    std::vector<collab::HubEvent> events;
    if (what == 0 || what == 1) {
      collab::ClientMessage::Hello hello;
      hello.protocol = r.byte() % 4 == 0 ? 3 : 2;
      hello.token = r.byte() % 4 == 0 ? r.text() : "tok";
      hello.name = r.text();
      hello.color = r.text();
      hello.client = r.text();
      if (what == 1) hello.resume = collab::ResumeRecord{5, client, r.byte()};
      // The connection id goes up even when the join is refused, so no two attempts share one.
      auto joined = collab::hub_join(hub, hello, r.byte() % 2 == 0, next_connection++);
      if (!joined) {
        SKETVANE_FUZZ_CHECK(!joined.error().empty());
        SKETVANE_FUZZ_CHECK(hub.seq == seq_before);
      }
    } else if (what == 2) {
      // The connection is any id from 0 up to the last one handed out, so a leave often names one
      // that is not the client's own. The counter starts at 1, which keeps the remainder defined
      // before the first join.
      events = collab::hub_leave(hub, client, r.byte() % next_connection);
    } else if (what == 3 || what == 4) {
      collab::ClientMessage::Batch batch;
      // A base of 0 to 7 may lie behind or ahead of the hub's sequence, and with only 16 batch ids
      // the same id soon comes twice.
      batch.base = r.byte() % 8;
      batch.batch_id = r.byte() % 16;
      const std::size_t count = r.byte() % 8;
      for (std::size_t i = 0; i < count; ++i) batch.ops.push_back(make_op(r, client));
      events = collab::hub_handle_message(hub, client, collab::ClientMessage{std::move(batch)});
    } else if (what == 5) {
      collab::Signal signal{r.byte() % 2 ? "chat" : r.byte() % 2 ? "spotlight" : "ready", r.text()};
      events = collab::hub_handle_message(hub, client, collab::ClientMessage{collab::ClientMessage::SignalMessage{signal}});
      for (const auto& e : events) {
        // A relayed signal must come out of sanitize_signal unchanged, which shows that the hub
        // had cleaned it before sending. Chat is left out of this rule.
        if (const auto* s = std::get_if<collab::ServerMessage::SignalFrom>(&e.message.value))
          SKETVANE_FUZZ_CHECK(collab::sanitize_signal(s->signal) == s->signal || s->signal.kind == "chat");
      }
    } else if (what == 6) {
      // The acknowledged number may be up to 255, often far ahead of the hub. The check on
      // hub.seen below holds only if the hub does not take such a number as it is.
      events = collab::hub_handle_message(hub, client, collab::ClientMessage{collab::ClientMessage::Ack{r.byte()}});
    } else {
      events = collab::hub_handle_message(
          hub, client, collab::ClientMessage{collab::ClientMessage::PresenceUpdate{{.cursor = collab::Presence::Cursor{r.byte(), 1, 2}}}});
    }
    // The count matches hub.seq only if a batch that raises the sequence by one gives exactly one
    // Changes event, and a refused batch gives none.
    for (const auto& e : events) {
      if (std::holds_alternative<collab::ServerMessage::Changes>(e.message.value)) ++accepted;
    }
    SKETVANE_FUZZ_CHECK(hub.seq == accepted);
    SKETVANE_FUZZ_CHECK(hub.peers.size() <= hub.max_clients);
    SKETVANE_FUZZ_CHECK(hub.history.size() <= hub.history_max_batches);
    SKETVANE_FUZZ_CHECK(hub.history_changes <= hub.history_max_changes);
    SKETVANE_FUZZ_CHECK(hub.history_bytes <= hub.history_max_bytes);
    SKETVANE_FUZZ_CHECK(hub.document.document.nodes().size() <= hub.max_layers);
    for (const auto& [id, seen] : hub.seen) SKETVANE_FUZZ_CHECK(seen <= hub.seq);
    for (const auto& [id, processed] : hub.clients) SKETVANE_FUZZ_CHECK(processed.refused.size() <= collab::kMaxRefusedIds);
    for (const auto& [id, peer] : hub.peers) SKETVANE_FUZZ_CHECK(hub.connections.contains(id));
  }
  return 0;
}
