/*
 * Supplies two ways to test a history: alone, fed with hand-built messages, or in a Room against
 * the real hub. For the first, history_of makes the start, local_edit records changes and accepted
 * builds the confirmations to feed back. In a Room, edits and undos only fill queues, so a test
 * can arrange conflicts and drops while batches are under way and then call deliver. An ASSERT
 * inside a helper leaves only that helper; the calling test goes on.
 */
#pragma once

// Builders for the shared history's tests: welcomes, accepted batches, and a
// small room (a real hub with guests whose messages are delivered on
// demand, in order per connection).

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "collab/history.hpp"
#include "collab/hub_checks.hpp"
#include "collab/hub_messages.hpp"
#include "collab/hub_test_support_p.hpp"
#include "collab/test_support_p.hpp"

namespace sketvane::collab::testing {

// Shared by the built welcomes and the Room's hub, so that they name the same session unless a
// test passes another.
inline constexpr std::uint64_t kSession = 77;

// Sends the document as snapshot operations, the form a joining guest rebuilds it from. If the
// snapshot fails, the test is marked failed and the welcome carries no operations.
inline ServerMessage welcome(const doc::Document& d, std::uint32_t client, std::uint64_t seq = 0,
                             Processed processed = {}, std::uint64_t session = kSession) {
  auto ops = snapshot_operations(keyed_document(d));
  EXPECT_TRUE(ops.has_value());
  return ServerMessage{
      ServerMessage::Welcome{session,
                             client,
                             seq,
                             CatchUp{CatchUp::Snapshot{ops.value_or(std::vector<RecordOp>{})}},
                             std::move(processed),
                             {},
                             Access::Edit}};
}

// The batches are not checked against `seq`; the caller must make the two fit.
inline ServerMessage delta_welcome(std::uint32_t client, std::uint64_t seq, std::vector<Accepted> batches,
                                   Processed processed = {}) {
  return ServerMessage{ServerMessage::Welcome{kSession,
                                              client,
                                              seq,
                                              CatchUp{CatchUp::Delta{std::move(batches)}},
                                              std::move(processed),
                                              {},
                                              Access::Edit}};
}

// Page 1 holding rectangle 2 (name "r").
inline doc::Document small_document() {
  doc::Document d("shared");
  add(d, 1, doc::NodeType::Rectangle, "r");
  return d;
}

// Client 5 is the default, so tests use author 5 for the history's own batches and another number
// for somebody else's.
inline History history_of(const doc::Document& d, std::uint32_t client = 5, std::uint64_t seq = 0) {
  auto h = history_from_welcome(welcome(d, client, seq));
  EXPECT_TRUE(h.has_value()) << (h ? "" : h.error().to_string());
  if (h) return std::move(*h);
  // ASSERT cannot be used in a function that returns a value, so after a failed expectation an
  // empty history is returned and the test continues.
  History none;
  return none;
}

// Applies `change` to a copy of the history's current document and records
// it; returns the message.
inline std::optional<ClientMessage> local_edit(History& h, const std::function<void(doc::Document&)>& change,
                                               std::optional<std::string> label = "Edit") {
  // An empty result means that nothing changed, that the history is not joined so the batch waits
  // in pending, or that recording failed, which also fails the test.
  doc::Document d = h.current.document;
  change(d);
  auto out = history_record_local(h, d, std::move(label));
  EXPECT_TRUE(out.has_value()) << (out ? "" : out.error().to_string());
  return out ? std::move(*out) : std::nullopt;
}

inline std::function<void(doc::Document&)> rename(NodeId id, std::string name) {
  // Captures copies, so the function can be kept and called after the arguments are gone.
  return [id, name](doc::Document& d) { edit(d, id).name = name; };
}

// To stand for the history's own confirmation, author and batch id must match its client number
// and the batch at the front of pending.
inline Accepted accepted(std::uint64_t seq, std::uint32_t author, std::uint64_t batch_id,
                         std::vector<RecordOp> ops) {
  return Accepted{seq, author, batch_id, std::move(ops)};
}

inline RecordOp set_field(NodeId id, NodeField field, base::json::Value value) {
  return RecordOp{RecordOp::Set{id, field, std::move(value)}};
}

inline std::string name_of(const KeyedDocument& k, NodeId id) {
  const doc::Node* n = k.document.node(id);
  // Tells a missing node apart from one with an empty name.
  return n != nullptr ? n->name : "<none>";
}

inline std::vector<std::string> notice_texts(const History& h) {
  std::vector<std::string> out;
  for (const auto& n : h.notices) out.push_back(history_notice_text(n));
  return out;
}

// A real hub with guests; messages wait in per-connection queues until
// delivered.
struct Room {
  HubDocument hub;
  struct Guest {
    // Empty until the first welcome; afterwards it stays through drops, and connect takes its
    // presence as the sign to resume.
    std::optional<History> history;
    std::uint32_t client = 0;
    bool online = false;
    ConnectionId connection = 0;
    std::deque<ServerMessage> inbox;
    std::deque<ClientMessage> outbox;
  };
  std::vector<Guest> guests;
  ConnectionId next_connection = 0;
  CommitHook hook;

  explicit Room(doc::Document d, std::size_t count = 2) {
    hub.document = keyed_document(std::move(d));
    hub.token = "secret";
    hub.session = kSession;
    hub.next_client = 1;
    guests.resize(count);
    // All guests join before anything is delivered, and the delivery then gives each its history,
    // so a test can use h(i) right away.
    for (std::size_t i = 0; i < count; ++i) connect(i);
    deliver();
  }

  History& h(std::size_t i) { return *guests[i].history; }

  void route(const std::vector<HubEvent>& events) {
    for (const auto& e : events) {
      for (auto& g : guests) {
        // What is routed while a guest is offline never reaches its inbox; the next welcome has to
        // make up for it.
        if (!g.online) continue;
        if ((e.target == HubTarget::ToClient && g.client == e.client) || e.target == HubTarget::ToAll ||
            (e.target == HubTarget::ToOthers && g.client != e.client)) {
          g.inbox.push_back(e.message);
        }
      }
    }
  }

  void connect(std::size_t i) {
    Guest& g = guests[i];
    g.connection = ++next_connection;
    ClientMessage m = guest_hello("f", "secret", "g", "#000");
    auto& hello = std::get<ClientMessage::Hello>(m.value);
    if (g.history) hello.resume = ResumeRecord{g.history->session, g.client, g.history->seq};
    auto joined = hub_join(hub, hello, false, g.connection);
    ASSERT_TRUE(joined.has_value());
    g.client = joined->client;
    // Client number and online flag must be set before routing, or the guest's own welcome would
    // be skipped.
    g.online = true;
    route(joined->events);
  }

  // Needs a guest that already has a history. Going offline before the hub's leave events are
  // routed keeps them out of its inbox, and whatever was queued either way is lost.
  void drop(std::size_t i) {
    Guest& g = guests[i];
    g.online = false;
    g.history->joined = false;
    g.inbox.clear();
    g.outbox.clear();
    route(hub_leave(hub, g.client, g.connection));
  }

  void send(std::size_t i, std::vector<ClientMessage> messages) {
    for (auto& m : messages) guests[i].outbox.push_back(std::move(m));
  }
  void send(std::size_t i, std::optional<ClientMessage> message) {
    // Edits that changed nothing or were made offline return no message, and then nothing is
    // queued.
    if (message) guests[i].outbox.push_back(std::move(*message));
  }

  void edit(std::size_t i, const std::function<void(doc::Document&)>& change,
            std::optional<std::string> label = "Edit") {
    send(i, local_edit(h(i), change, std::move(label)));
  }

  // Runs at once on the guest's history, offline too; only the resulting messages wait for
  // deliver.
  void undo(std::size_t i, bool redo = false) {
    auto out = history_undo_redo(h(i), redo, hook);
    ASSERT_TRUE(out.has_value()) << out.error().to_string();
    send(i, std::move(*out));
  }

  // Delivers everything, guest by guest, until every queue is empty.
  void deliver() {
    // Each pass empties the outboxes into the hub and then the inboxes into the histories. Reading
    // an inbox can fill an outbox again, for example with a follow-up batch, so passes repeat
    // until one moves nothing.
    for (bool moved = true; moved;) {
      moved = false;
      for (auto& g : guests) {
        while (g.online && !g.outbox.empty()) {
          ClientMessage m = std::move(g.outbox.front());
          g.outbox.pop_front();
          route(hub_handle_message(hub, g.client, m));
          moved = true;
        }
      }
      for (auto& g : guests) {
        while (g.online && !g.inbox.empty()) {
          ServerMessage m = std::move(g.inbox.front());
          g.inbox.pop_front();
          moved = true;
          if (!g.history) {
            auto made = history_from_welcome(m);
            ASSERT_TRUE(made.has_value());
            g.history = std::move(*made);
            continue;
          }
          auto out = history_receive(*g.history, m, hook);
          ASSERT_TRUE(out.has_value()) << out.error().to_string();
          for (auto& c : *out) g.outbox.push_back(std::move(c));
        }
      }
    }
  }

  // Every guest's documents equal the hub's.
  void expect_converged() {
    // Compared as operation texts, so a failure shows which operations differ. Both documents of
    // each guest are checked, as either could be wrong alone.
    auto want = snapshot_operations(hub.document);
    ASSERT_TRUE(want.has_value());
    for (std::size_t i = 0; i < guests.size(); ++i) {
      EXPECT_TRUE(h(i).pending.empty()) << "guest " << i;
      auto confirmed = snapshot_operations(h(i).confirmed);
      auto current = snapshot_operations(h(i).current);
      ASSERT_TRUE(confirmed && current);
      EXPECT_EQ(ops_text(*confirmed), ops_text(*want)) << "guest " << i;
      EXPECT_EQ(ops_text(*current), ops_text(*want)) << "guest " << i;
    }
  }
};

}  // namespace sketvane::collab::testing
