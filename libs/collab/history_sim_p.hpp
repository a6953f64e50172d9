/*
 * Runs hub and guest histories through one random schedule and then compares their documents as
 * snapshot operations. Each step picks a guest and either changes its history or moves one
 * message. What a history call returns goes into that guest's outbox, and the hub's answers come
 * back as events that route copies into the inboxes of connected guests. The whole schedule draws
 * from one generator, so adding, removing or reordering a pick call changes what a seed replays.
 * The first failure is kept and ends the run, skipping whatever part of draining and comparing is
 * left.
 */
#pragma once

// A deterministic live session in memory: one hub and N guests that make
// random edits, undo and redo, lose their connection and come back. Every
// connection is two first-in first-out queues (hub to guest, guest to hub),
// so messages are delayed and interleaved across connections but never
// reordered within one, as a stream connection delivers them; a dropped
// connection loses whatever was still in its queues. Used by the tests and
// the benchmark; no network, no clock.

#include <cmath>
#include <cstdint>
#include <deque>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "collab/history.hpp"
#include "collab/hub_checks.hpp"
#include "collab/hub_messages.hpp"
#include "collab/hub_record.hpp"
#include "doc/tree/document_generator.hpp"
#include "doc/tree/tree.hpp"

namespace sketvane::collab::sim {

struct SimOptions {
  std::uint64_t seed = 1;
  std::size_t guests = 3;
  std::size_t steps = 200;
  std::size_t layers = 16;
  // How much of each generated layer leaves its defaults (0..1).
  double richness = 0.5;
  // Layers only: no variables, components, prototyping, dev records or
  // libraries (their copies dominate small sessions).
  bool plain = false;
  // Out of 100 steps, roughly: edits, undo/redo, drops and rejoins; the
  // rest deliver messages.
  unsigned edit_weight = 30;
  // The weights add up in the order edit, undo, drop, rejoin and are compared with a roll of
  // 0..99. With the defaults 0-29 edits, 30-37 undoes or redoes, 38-40 drops, 41-46 rejoins and
  // 47-99 delivers. If the sum reaches 100, messages move only while the session settles.
  unsigned undo_weight = 8;
  unsigned drop_weight = 3;
  unsigned rejoin_weight = 6;
  // The guests' commit step clamps the width of every changed layer to 250,
  // so documents the history builds get follow-up batches.
  bool clamping_commit = true;
};

// `history` is empty until the first welcome is delivered and survives a drop, so offline edits
// and the position to resume from are kept.
struct SimGuest {
  std::optional<History> history;
  std::uint32_t client = 0;
  bool connected = false;
  ConnectionId connection = 0;
  std::deque<ServerMessage> inbox;   // hub to guest
  std::deque<ClientMessage> outbox;  // guest to hub
};

// Edits and undos count attempts, including those that end up changing nothing. Accepted and
// rejected are counted when the hub's answer is queued, not when the guest reads it.
struct SimStats {
  std::uint64_t edits = 0;
  std::uint64_t undos = 0;
  std::uint64_t drops = 0;
  std::uint64_t rejoins = 0;
  std::uint64_t delivered = 0;
  std::uint64_t accepted = 0;
  std::uint64_t rejected = 0;
  std::uint64_t follow_ups = 0;  // follow-up batches the hub accepted
};

// One session from a seed. `failure()` is the first broken rule, as text;
// empty while everything holds.
class Simulation {
 public:
  // When this returns the guests have joined but none has a history yet, because each welcome
  // still waits in an inbox. A refused join sets `failure_`, and run then does no steps.
  explicit Simulation(SimOptions options)
      : options_(options), rng_(options.seed * 0x9E3779B97F4A7C15ull + 1) {
    doc::GeneratorOptions g;
    g.seed = options.seed;
    g.layers = options.layers;
    g.pages = 2;
    g.max_depth = 3;
    g.richness = options.richness;
    if (options.plain) {
      g.variables = false;
      g.components = false;
      g.prototyping = false;
      g.dev = false;
      g.libraries = false;
    }
    // Placeholder image bytes cannot travel (an applied image reads its size
    // from its own header).
    g.images = false;
    hub_.document = keyed_document(doc::generate_document(g));
    hub_.token = "secret";
    hub_.session = 1000 + options.seed;
    hub_.next_client = 1;
    hub_.history_max_batches = 16;  // small, so that some rejoins need a snapshot
    if (options.clamping_commit) {
      hook_.commit = [](KeyedDocument& d, const KeyedDocument&, const std::set<NodeId>& changed) {
        for (const NodeId id : changed) {
          // Reads the node first and asks for a mutable one only when the width is over 250, so
          // layers within the limit are left untouched. Random edits pick widths of 1 to 300, so
          // 251 to 300 trigger it.
          const doc::Node* n = d.document.node(id);
          if (n != nullptr && n->parent && n->width > 250) d.document.get_node_mut(id)->width = 250;
        }
      };
    }
    // The vector gets its final size before anybody connects, since connect and route hold
    // references into it.
    guests_.resize(options.guests);
    for (std::size_t i = 0; i < guests_.size(); ++i) connect(i, false);
  }

  const std::string& failure() const { return failure_; }
  const SimStats& stats() const { return stats_; }
  const HubDocument& hub() const { return hub_; }
  const std::vector<SimGuest>& guests() const { return guests_; }

  void run() {
    for (std::size_t s = 0; s < options_.steps && failure_.empty(); ++s) step();
    if (failure_.empty()) settle();
    if (failure_.empty()) check_converged();
  }

  // Needs at least one guest, because the picked index is used directly. The chosen action may do
  // nothing, for example a rejoin of a connected guest, so the weights are upper bounds.
  void step() {
    const unsigned roll = pick(100);
    const std::size_t g = pick(guests_.size());
    unsigned edge = options_.edit_weight;
    if (roll < edge) return edit(g);
    // Each test adds its weight to `edge` as it compares, so the branches depend on this order.
    if (roll < (edge += options_.undo_weight)) return undo_redo(g);
    if (roll < (edge += options_.drop_weight)) return drop(g);
    if (roll < (edge += options_.rejoin_weight)) return rejoin(g);
    if (pick(2) == 0) {
      (void)deliver_to_hub(g);
      return;
    }
    deliver_to_guest(g);
  }

  // Everybody back online, every queue drained.
  void settle() {
    // Rejoining comes first because delivery ignores disconnected guests. It works for each of
    // them, since drop never disconnects a guest without a history.
    for (std::size_t i = 0; i < guests_.size(); ++i) {
      if (!guests_[i].connected) rejoin(i);
    }
    // A round moves at most one message each way per guest. Delivering can create new messages,
    // such as a follow-up batch, so only a round that moves nothing ends the loop. The limit turns
    // an endless exchange into a failure.
    for (int round = 0; round < 100000 && failure_.empty(); ++round) {
      bool moved = false;
      for (std::size_t i = 0; i < guests_.size(); ++i) {
        if (deliver_to_hub(i)) moved = true;
        if (!guests_[i].inbox.empty()) {
          deliver_to_guest(i);
          moved = true;
        }
      }
      if (!moved) return;
    }
    if (failure_.empty()) failure_ = "the session did not settle";
  }

  // Expects settle to have run, so that every guest has a history. Pending batches and sequence
  // numbers are checked before the documents, because a guest that is merely behind would differ
  // too and deserves the more precise message.
  void check_converged() {
    auto expected = snapshot_operations(hub_.document);
    if (!expected) return fail(fmt::format("hub snapshot: {}", expected.error().to_string()));
    for (std::size_t i = 0; i < guests_.size(); ++i) {
      const History& h = *guests_[i].history;
      if (!h.pending.empty()) return fail(fmt::format("guest {} still has {} pending", i, h.pending.size()));
      if (h.seq != hub_.seq) return fail(fmt::format("guest {} at seq {}, hub at {}", i, h.seq, hub_.seq));
      // With nothing pending, `current` has no local batches on top of `confirmed`, so both must
      // match the hub.
      for (const KeyedDocument* d : {&h.confirmed, &h.current}) {
        auto got = snapshot_operations(*d);
        if (!got) return fail(fmt::format("guest {} snapshot: {}", i, got.error().to_string()));
        if (*got != *expected) return fail(fmt::format("guest {} differs from the hub", i));
      }
    }
  }

 private:
  // Gives 0..n-1, or 0 without drawing when n is 0. The plain remainder repeats across standard
  // libraries, which the standard distributions do not promise.
  unsigned pick(std::size_t n) { return n == 0 ? 0 : static_cast<unsigned>(rng_() % n); }

  void fail(std::string text) {
    if (failure_.empty()) failure_ = fmt::format("seed {}: {}", options_.seed, std::move(text));
  }

  // Disconnected guests are skipped, so they miss these events for good and depend on the catch-up
  // in their next welcome.
  void route(const std::vector<HubEvent>& events) {
    for (const HubEvent& e : events) {
      for (SimGuest& g : guests_) {
        if (!g.connected) continue;
        const bool to = (e.target == HubTarget::ToClient && g.client == e.client) ||
                        e.target == HubTarget::ToAll ||
                        (e.target == HubTarget::ToOthers && g.client != e.client);
        if (!to) continue;
        g.inbox.push_back(e.message);
        // Only the copy going to the client named in the event counts, so a batch sent to several
        // guests is not counted once for each.
        if (std::holds_alternative<ServerMessage::Changes>(e.message.value) && g.client == e.client) {
          ++stats_.accepted;
          count_follow_up(g, std::get<ServerMessage::Changes>(e.message.value).accepted.batch_id);
        }
        if (std::holds_alternative<ServerMessage::Reject>(e.message.value)) ++stats_.rejected;
      }
    }
  }

  // The accepted message carries no batch kind, so it is looked up in the author's pending list.
  // That works only because the confirmation has just been queued and the author has not yet taken
  // the batch out.
  void count_follow_up(const SimGuest& g, std::uint64_t batch_id) {
    if (!g.history) return;
    for (const Batch& b : g.history->pending) {
      if (b.batch_id == batch_id && b.kind == BatchKind::FollowUp) ++stats_.follow_ups;
    }
  }

  void connect(std::size_t i, bool rejoining) {
    SimGuest& g = guests_[i];
    g.connection = ++next_connection_;
    ClientMessage hello_message = guest_hello("shared", "secret", fmt::format("Guest {}", i), "#336699");
    auto& hello = std::get<ClientMessage::Hello>(hello_message.value);
    // Session, client number and last sequence tell the hub where this guest stopped.
    if (rejoining) hello.resume = ResumeRecord{g.history->session, g.client, g.history->seq};
    auto joined = hub_join(hub_, hello, false, g.connection);
    if (!joined) return fail(fmt::format("guest {} could not join: {}", i, joined.error()));
    // The client number, the connected flag and the emptied queues must all be in place before
    // route runs: it matches on the first two, and clearing the inbox afterwards would throw away
    // the welcome.
    g.client = joined->client;
    g.connected = true;
    g.inbox.clear();
    g.outbox.clear();
    route(joined->events);
  }

  void drop(std::size_t i) {
    SimGuest& g = guests_[i];
    if (!g.connected || !g.history) return;
    ++stats_.drops;
    // Cleared before the hub's leave events are routed, so the leaving guest gets none of them.
    g.connected = false;
    // Makes the history hold its batches back; otherwise an offline edit would return a message
    // and fail the run.
    g.history->joined = false;
    g.inbox.clear();
    g.outbox.clear();
    route(hub_leave(hub_, g.client, g.connection));
  }

  // Leaves `joined` false: edits made before the new welcome is delivered still wait in the
  // history.
  void rejoin(std::size_t i) {
    SimGuest& g = guests_[i];
    if (g.connected || !g.history) return;
    ++stats_.rejoins;
    connect(i, true);
  }

  bool deliver_to_hub(std::size_t i) {
    SimGuest& g = guests_[i];
    if (!g.connected || g.outbox.empty()) return false;
    ClientMessage m = std::move(g.outbox.front());
    g.outbox.pop_front();
    ++stats_.delivered;
    route(hub_handle_message(hub_, g.client, m));
    return true;
  }

  void deliver_to_guest(std::size_t i) {
    SimGuest& g = guests_[i];
    if (!g.connected || g.inbox.empty()) return;
    ServerMessage m = std::move(g.inbox.front());
    g.inbox.pop_front();
    ++stats_.delivered;
    // The first message a new guest reads has to be its welcome. After a rejoin the history
    // exists, so that welcome goes through history_receive like any other message.
    if (!g.history) {
      auto made = history_from_welcome(m);
      if (!made) return fail(fmt::format("guest {} welcome: {}", i, made.error().to_string()));
      g.history = std::move(*made);
      return;
    }
    auto out = history_receive(*g.history, m, hook_);
    if (!out) return fail(fmt::format("guest {} out of step: {}", i, out.error().to_string()));
    for (auto& message : *out) g.outbox.push_back(std::move(message));
  }

  void undo_redo(std::size_t i) {
    SimGuest& g = guests_[i];
    if (!g.history) return;
    ++stats_.undos;
    // One call in three is a redo. Offline calls are allowed but must not return messages.
    auto out = history_undo_redo(*g.history, pick(3) == 0, hook_);
    if (!out) return fail(fmt::format("guest {} undo: {}", i, out.error().to_string()));
    if (!g.connected && !out->empty()) return fail(fmt::format("guest {} sent while offline", i));
    for (auto& message : *out) g.outbox.push_back(std::move(message));
  }

  void edit(std::size_t i) {
    SimGuest& g = guests_[i];
    if (!g.history) return;
    ++stats_.edits;
    // The edit is made on a copy; history_record_local compares it with the history's current
    // document to find what changed.
    doc::Document d = g.history->current.document;
    random_edit(d);
    std::optional<std::string> label;
    // One edit in four has no label and so makes no undo step.
    if (pick(4) != 0) label = "Edit";
    auto out = history_record_local(*g.history, d, label);
    if (!out) return fail(fmt::format("guest {} edit: {}", i, out.error().to_string()));
    if (*out) {
      if (!g.connected) return fail(fmt::format("guest {} sent while offline", i));
      g.outbox.push_back(std::move(**out));
    }
  }

  std::vector<NodeId> layers_of(const doc::Document& d) const {
    std::vector<NodeId> out;
    d.nodes().for_each([&](const NodeId& id, const doc::NodeRef& n) {
      // Having a parent is what lets random_edit dereference the parent of a picked layer. The
      // order of the list decides which id a pick selects.
      if (n->parent) out.push_back(id);
    });
    return out;
  }

  std::vector<NodeId> containers_of(const doc::Document& d) const {
    std::vector<NodeId> out;
    d.nodes().for_each([&](const NodeId& id, const doc::NodeRef& n) {
      const doc::NodeType t = n->type();
      // Sections are not listed, so no random insert or move has one as its target.
      if (t == doc::NodeType::Frame || t == doc::NodeType::Page) out.push_back(id);
    });
    return out;
  }

  void random_edit(doc::Document& d) {
    const std::vector<NodeId> layers = layers_of(d);
    const std::vector<NodeId> containers = containers_of(d);
    const unsigned what = pick(8);
    if (what == 0 || layers.empty()) {
      if (containers.empty()) return;
      const auto type = pick(3) == 0 ? doc::NodeType::Frame : doc::NodeType::Rectangle;
      (void)doc::insert_new_node(d, containers[pick(containers.size())], doc::NodeKind::of_type(type), "new",
                                 1, 2, 30, 40);
      return;
    }
    const NodeId id = layers[pick(layers.size())];
    switch (what) {
      case 1:
        (void)doc::remove_node(d, id);
        return;
      case 2:
        if (auto* n = d.get_node_mut(id)) n->name = fmt::format("n{}", pick(1000));
        return;
      case 3:
        if (auto* n = d.get_node_mut(id)) n->width = static_cast<double>(1 + pick(300));
        return;
      case 4:
        if (auto* n = d.get_node_mut(id)) n->visible = !n->visible;
        return;
      case 5: {
        // The new index runs from 0 to the number of children inclusive: a parent with 3 children
        // gives 0 to 3.
        const NodeId parent = *d.node(id)->parent;
        (void)doc::reorder_node(d, id, pick(d.node(parent)->children.size() + 1));
        return;
      }
      case 6: {
        // Keeps the transform; a move that would put the layer's offset past
        // what a shared file accepts is not made. Sections go only on pages
        // and in sections, as the editor's moves keep them.
        const NodeId to = containers[pick(containers.size())];
        if (d.node(id)->is(doc::NodeType::Section) && !d.node(to)->is(doc::NodeType::Page)) return;
        // The transform is known only after the move, so a copy is kept to go back to.
        doc::Document saved = d;
        if (!doc::reparent_node(d, id, to, pick(3))) return;
        const auto& t = d.node(id)->transform;
        for (double v : {t.a, t.b, t.c, t.d, t.e, t.f}) {
          // Written as a negated comparison so that NaN, which compares false with everything, is
          // turned down as well.
          if (!(std::abs(v) <= 1e9)) {
            d = saved;
            return;
          }
        }
        return;
      }
      default:
        if (!d.styles.empty() && pick(2) == 0) {
          d.styles.mut()[pick(d.styles.size())].name = fmt::format("style {}", pick(100));
          return;
        }
        // Names come from a small range, so guests often write the same value, and an edit may
        // repeat the current name and record nothing.
        d.name = fmt::format("file {}", pick(100));
        return;
    }
  }

  SimOptions options_;
  std::mt19937_64 rng_;
  CommitHook hook_;
  HubDocument hub_;
  std::vector<SimGuest> guests_;
  // Incremented before use, so real connections start at 1 and 0 means a guest that never
  // connected.
  ConnectionId next_connection_ = 0;
  SimStats stats_;
  std::string failure_;
};

}  // namespace sketvane::collab::sim
