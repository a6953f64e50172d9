// A guest's shared history fed by a hub that may lie: the input is a script
// of local edits, undo and redo, dropped connections, and hub messages
// (confirmations with any sequence, author and batch id, refusals, welcomes
// with snapshots or deltas, presence and peers), each field taken from the
// next bytes. Whatever arrives, the history answers or fails cleanly and
// keeps its queue sound: batch ids grow from front to back, sent batches
// come before unsent ones, and nothing is sent while disconnected.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "collab/history.hpp"
#include "collab/hub_checks.hpp"
#include "doc/tree/tree.hpp"
#include "fuzz_bytes.hpp"
#include "fuzz_check.hpp"

namespace collab = sketvane::collab;
namespace doc = sketvane::doc;
using sketvane::base::json::Value;

namespace {

using Reader = FuzzBytes;

// The guest under test joins with these two values. The welcomes and confirmations drawn later
// either repeat them or differ from them, as from another session or another author.
constexpr std::uint32_t kClient = 2;
constexpr std::uint64_t kSession = 9;

// Later snapshot welcomes start from this same document, so a snapshot can hold the layers the
// guest already has.
doc::Document start_document() {
  doc::Document d("fuzz");
  (void)doc::insert_new_node(d, 1, doc::NodeKind::of_type(doc::NodeType::Frame), "f", 0, 0, 10, 10);
  (void)doc::insert_new_node(d, 1, doc::NodeKind::of_type(doc::NodeType::Rectangle), "r", 0, 0, 10, 10);
  return d;
}

collab::RecordOp make_op(Reader& r) {
  // The high half is 0 to 2 and the low half 0 to 5. With at most 18 ids, the operations of one
  // script keep meeting on the same nodes, and some name nodes that do not exist.
  const std::uint64_t id = (static_cast<std::uint64_t>(r.byte() % 3) << 32) | (r.byte() % 6);
  switch (r.byte() % 6) {
    case 0:
      // The value is a text whichever field is drawn, so a field that wants another type gets one
      // it has to refuse or survive.
      return {collab::RecordOp::Set{id, static_cast<collab::NodeField>(r.byte() % 44), Value(r.text())}};
    case 1:
      return {collab::RecordOp::Delete{id}};
    case 2: {
      sketvane::base::json::Object object;
      object.insert(sketvane::base::json::Key("type"), Value(r.byte() % 2 ? "rectangle" : "frame"));
      Value kind(std::move(object));
      return {collab::RecordOp::Create{
          id, std::move(kind), static_cast<std::uint64_t>(1 + r.byte() % 3), r.text(), {}}};
    }
    case 3:
      return {collab::RecordOp::SetDoc{static_cast<collab::DocField>(r.byte() % 15), Value(r.text())}};
    case 4:
      return {collab::RecordOp::Put{{collab::EntryKey::Comment{r.byte()}}, Value(r.text())}};
    default:
      return {collab::RecordOp::Remove{{collab::EntryKey::Style{r.text()}}}};
  }
}

std::vector<collab::RecordOp> make_ops(Reader& r) {
  std::vector<collab::RecordOp> ops;
  // Gives zero to four operations. The count is drawn once, before the first operation, and an
  // exhausted input gives an empty list.
  for (std::size_t i = r.byte() % 5; i > 0; --i) ops.push_back(make_op(r));
  return ops;
}

collab::ServerMessage welcome(Reader& r, const collab::History& h) {
  collab::ServerMessage::Welcome w;
  w.session = r.byte() % 4 == 0 ? kSession + 1 : kSession;
  w.client_id = r.byte() % 4 == 0 ? kClient + 1 : kClient;
  // The sequence is level with the guest's or one or two ahead, never behind it.
  w.seq = h.seq + r.byte() % 3;
  w.processed.last_batch = r.byte() % 16;
  for (std::size_t i = r.byte() % 3; i > 0; --i) w.processed.refused.push_back(r.byte() % 16);
  if (r.byte() % 2 == 0) {
    collab::CatchUp::Delta delta;
    // The delta fills the gap without holes: with the guest at 7 and a drawn 2, the welcome says 9
    // and carries batches 8 and 9. With a drawn 0 it carries none.
    for (std::uint64_t s = h.seq + 1; s <= w.seq; ++s) {
      delta.batches.push_back(
          collab::Accepted{s, static_cast<std::uint32_t>(r.byte() % 3), r.byte() % 16u, make_ops(r)});
    }
    w.catch_up.value = std::move(delta);
  } else {
    doc::Document d = start_document();
    if (r.byte() % 2 == 0) d.name = r.text();
    auto ops = collab::snapshot_operations(collab::keyed_document(std::move(d)));
    // One snapshot in eight ends with a drawn operation that need not fit the document before it.
    if (ops && r.byte() % 8 == 0) ops->push_back(make_op(r));
    w.catch_up.value = collab::CatchUp::Snapshot{ops ? std::move(*ops) : std::vector<collab::RecordOp>{}};
  }
  return collab::ServerMessage{std::move(w)};
}

void local_edit(Reader& r, collab::History& h) {
  // The edit is made on a copy. The history still holds the old document when it is handed the new
  // one, and so can tell what changed.
  doc::Document d = h.current.document;
  std::vector<doc::NodeId> layers;
  d.nodes().for_each([&](const doc::NodeId& id, const doc::NodeRef& n) {
    // A node without a parent is left out, so the steps below do not remove, rename or move a
    // root.
    if (n->parent) layers.push_back(id);
  });
  const std::uint8_t what = r.byte() % 4;
  // The empty test also guards the remainder by layers.size() below, which would otherwise divide
  // by zero.
  if (what == 0 || layers.empty()) {
    (void)doc::insert_new_node(d, 1, doc::NodeKind::of_type(doc::NodeType::Rectangle), r.text(), 0, 0, 5, 5);
  } else {
    const doc::NodeId id = layers[r.byte() % layers.size()];
    if (what == 1) (void)doc::remove_node(d, id);
    if (what == 2) d.get_node_mut(id)->name = r.text();
    // The drawn target may be the layer itself or one of its descendants, so a refused move is an
    // expected outcome and its result is dropped.
    if (what == 3) (void)doc::reparent_node(d, id, layers[r.byte() % layers.size()], 0);
  }
  std::optional<std::string> label;
  if (r.byte() % 2 == 0) label = "Edit";
  auto out = collab::history_record_local(h, d, label);
  // An edit made while disconnected may be queued, but must not hand back anything to send.
  if (out && *out) SKETVANE_FUZZ_CHECK(h.joined);
}

void check(const collab::History& h, std::size_t sent_count) {
  for (std::size_t i = 1; i < h.pending.size(); ++i) {
    // Growth is strict: ids 3, 5, 9 pass, while 3, 3 trap.
    SKETVANE_FUZZ_CHECK(h.pending[i - 1].batch_id < h.pending[i].batch_id);
    SKETVANE_FUZZ_CHECK(h.pending[i - 1].sent || !h.pending[i].sent);
  }
  if (!h.joined) SKETVANE_FUZZ_CHECK(sent_count == 0);
  // Undo and redo share one limit; it does not apply to each list alone.
  SKETVANE_FUZZ_CHECK(h.undo.size() + h.redo.size() <= h.undo_limit);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Reader r{std::string_view(reinterpret_cast<const char*>(data), size)};
  collab::ServerMessage::Welcome first;
  first.session = kSession;
  first.client_id = kClient;
  auto ops = collab::snapshot_operations(collab::keyed_document(start_document()));
  // The first welcome is an honest one, so a failure here or in building the history is a broken
  // rule and not a refused input.
  SKETVANE_FUZZ_CHECK(ops.has_value());
  first.catch_up.value = collab::CatchUp::Snapshot{std::move(*ops)};
  auto made = collab::history_from_welcome(collab::ServerMessage{std::move(first)});
  SKETVANE_FUZZ_CHECK(made.has_value());
  collab::History h = std::move(*made);
  const collab::CommitHook hook{
      [](collab::KeyedDocument& d, const collab::KeyedDocument&, const std::set<doc::NodeId>&) {
        // The hook changes the document on its own, but within a bound: "fuzz" gains a dot per
        // call and stops at 40 bytes after 36 of them. An empty name stays empty.
        if (!d.document.name.empty() && d.document.name.size() < 40) d.document.name += ".";
      }};

  // An input that runs out inside a step finishes that step on zeros, and the loop then ends.
  for (int step = 0; step < 120 && !r.in.empty(); ++step) {
    const bool joined = h.joined;
    std::size_t sent = 0;
    switch (r.byte() % 8) {
      case 0:
      case 1:
        local_edit(r, h);
        break;
      case 2: {
        auto out = collab::history_undo_redo(h, r.byte() % 2 == 0, hook);
        if (out) sent = out->size();
        break;
      }
      case 3: {
        collab::Accepted a;
        // Seven times in eight this is the next sequence. Otherwise, with the guest at 10, it is
        // 10, 11 or 12: a repeat, the right one or a gap.
        a.seq = h.seq + (r.byte() % 8 == 0 ? r.byte() % 3 : 1);
        a.author = r.byte() % 2 ? kClient : 1;
        // Mostly answers the front of the queue, so that confirmations often match. The rest name
        // an id from 0 to 15, which may belong to no batch.
        a.batch_id = !h.pending.empty() && r.byte() % 4 != 0 ? h.pending.front().batch_id : r.byte() % 16u;
        a.changes = make_ops(r);
        auto out = collab::history_receive(
            h, collab::ServerMessage{collab::ServerMessage::Changes{std::move(a)}}, hook);
        if (out) sent = out->size();
        break;
      }
      case 4: {
        const std::uint64_t id =
            !h.pending.empty() && r.byte() % 4 != 0 ? h.pending.front().batch_id : r.byte() % 16u;
        auto out = collab::history_receive(
            h, collab::ServerMessage{collab::ServerMessage::Reject{id, r.text(), make_ops(r)}}, hook);
        if (out) sent = out->size();
        break;
      }
      case 5: {
        // Half of the welcomes follow a dropped connection; the others arrive in whatever state
        // the guest is in, even while it is joined.
        if (r.byte() % 2 == 0) h.joined = false;
        auto out = collab::history_receive(h, welcome(r, h), hook);
        if (out) sent = out->size();
        break;
      }
      case 6:
        h.joined = false;
        break;
      default: {
        const std::uint32_t who = r.byte() % 4;
        // A starting value only: each branch below replaces it.
        collab::ServerMessage m{collab::ServerMessage::Pong{}};
        switch (r.byte() % 4) {
          case 0:
            m.value = collab::ServerMessage::PeerJoined{{who, r.text(), r.text()}};
            break;
          case 1:
            m.value = collab::ServerMessage::PeerLeft{who};
            break;
          case 2:
            m.value = collab::ServerMessage::PresenceOf{who, {.selection = std::vector<collab::NodeId>{r.byte()}}};
            break;
          default:
            m.value = collab::ServerMessage::Refused{r.text()};
            break;
        }
        auto out = collab::history_receive(h, m, hook);
        // News about peers and a refusal give the guest nothing to send.
        if (out) SKETVANE_FUZZ_CHECK(out->empty());
        break;
      }
    }
    (void)joined;
    // The state after the step decides: a guest that ends it joined may have sent batches, one
    // that ends it disconnected must have sent none.
    check(h, h.joined ? 0 : sent);
    for (const auto& notice : h.notices) SKETVANE_FUZZ_CHECK(!collab::history_notice_text(notice).empty());
  }
  return 0;
}
