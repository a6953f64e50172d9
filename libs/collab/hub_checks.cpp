/*
 * Applies batches of operations to the hub's document, refusing those that break its limits,
 * sequence or id ownership. A batch is worked out on a copy, and the document, sequence number and
 * sets of deleted ids are replaced only after the last check, so a refused batch changes nothing.
 * For a refused batch, refusal_fixes builds the operations that lead back to the hub's state,
 * using restore_op, which undo shares. Accepted batches are kept by history_push within three
 * limits that rest on the size estimates. A whole document is written as operations by
 * snapshot_operations.
 */
#include "collab/hub_checks.hpp"

#include <algorithm>
#include <charconv>
#include <limits>
#include <map>
#include <set>
#include <utility>

#include <fmt/format.h>

#include "base/overloaded.hpp"
#include "collab/apply.hpp"
#include "collab/entry_diff.hpp"
#include "collab/field_compare.hpp"
#include "collab/history.hpp"
#include "doc/tree/tree.hpp"

namespace sketvane::collab {

namespace {

constexpr std::uint64_t kMax64 = std::numeric_limits<std::uint64_t>::max();

// Stops at the largest value instead of wrapping round, so a huge size can't pass for a small one.
// The test subtracts first because the sum itself could overflow.
std::uint64_t sat_add(std::uint64_t a, std::uint64_t b) { return a > kMax64 - b ? kMax64 : a + b; }
// Stops at 0. After a sum has been capped, the parts taken off again may add up to more than the
// total.
std::uint64_t sat_sub(std::uint64_t a, std::uint64_t b) { return a > b ? a - b : 0; }

// The upper 32 bits of an id name the client it belongs to. The ids of client 3 start at 3 times
// 2^32, which is 12884901888.
std::uint32_t high_bits(std::uint64_t id) { return static_cast<std::uint32_t>(id >> 32); }

// Gives 0 when no owner can be read: another prefix, no digits, or any other character among them.
// S:12884901888 gives 3, and S:1 gives 0 because its upper half is empty.
std::uint32_t text_id_owner(std::string_view id, std::string_view prefix) {
  if (!id.starts_with(prefix)) return 0;
  const std::string_view digits = id.substr(prefix.size());
  if (digits.empty()) return 0;
  if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) return 0;
  std::uint64_t number = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  // A number too large for 64 bits is reported as an error by from_chars and counts as having no
  // owner.
  if (ec != std::errc{} || end != digits.data() + digits.size()) return 0;
  return high_bits(number);
}

// Snapshots and images are left out because their keys name no client; entry_owner gives 0 for
// both.
bool is_checked_entry(const EntryKey& key) {
  return std::holds_alternative<EntryKey::Style>(key.value) || std::holds_alternative<EntryKey::Comment>(key.value) ||
         std::holds_alternative<EntryKey::Collection>(key.value) ||
         std::holds_alternative<EntryKey::Variable>(key.value);
}

// A list and its order are treated as one, so a refused change to StyleOrder is answered with the
// whole of Styles. Other fields give nothing and stand for themselves.
std::optional<DocField> whole_list_of(DocField field) {
  switch (field) {
    case DocField::Styles:
    case DocField::StyleOrder:
      return DocField::Styles;
    case DocField::Comments:
    case DocField::CommentOrder:
      return DocField::Comments;
    case DocField::Collections:
    case DocField::CollectionOrder:
      return DocField::Collections;
    case DocField::Variables:
    case DocField::VariableOrder:
      return DocField::Variables;
    default:
      return std::nullopt;
  }
}

bool is_whole_list(DocField field) {
  return field == DocField::Styles || field == DocField::Comments || field == DocField::Collections ||
         field == DocField::Variables;
}

// Several operations can ask for the same fix. Changes to Styles and StyleOrder in one batch both
// lead to Styles, which is then sent once.
void append_unique(std::vector<RecordOp>& ops, RecordOp op) {
  if (std::find(ops.begin(), ops.end(), op) == ops.end()) ops.push_back(std::move(op));
}

}  // namespace

std::uint32_t entry_owner(const EntryKey& entry) {
  return std::visit(base::Overloaded{
                        [](const EntryKey::Style& k) { return text_id_owner(k.id, "S:"); },
                        [](const EntryKey::Comment& k) { return high_bits(k.id); },
                        [](const EntryKey::Collection& k) { return text_id_owner(k.id, "VariableCollectionId:"); },
                        [](const EntryKey::Variable& k) { return text_id_owner(k.id, "VariableID:"); },
                        [](const EntryKey::DevSnapshot&) { return std::uint32_t{0}; },
                        [](const EntryKey::Image&) { return std::uint32_t{0}; },
                    },
                    entry.value);
}

std::string entry_label(const EntryKey& entry) {
  return std::visit(base::Overloaded{
                        [](const EntryKey::Style& k) { return "style " + k.id; },
                        [](const EntryKey::Comment& k) { return fmt::format("comment thread {}", k.id); },
                        [](const EntryKey::Collection& k) { return "variable collection " + k.id; },
                        [](const EntryKey::Variable& k) { return "variable " + k.id; },
                        [](const EntryKey::DevSnapshot& k) { return fmt::format("ready-for-dev snapshot of {}", k.id); },
                        [](const EntryKey::Image& k) { return "image " + k.hash; },
                    },
                    entry.value);
}

bool entry_exists(const doc::Document& document, const EntryKey& entry) {
  const auto by_id = [](const auto& list, const auto& id) {
    return std::any_of(list.begin(), list.end(), [&](const auto& e) { return e.id == id; });
  };
  return std::visit(base::Overloaded{
                        [&](const EntryKey::Style& k) { return by_id(document.styles, k.id); },
                        [&](const EntryKey::Comment& k) { return by_id(document.comments, k.id); },
                        [&](const EntryKey::Collection& k) { return by_id(document.variables.collections, k.id); },
                        [&](const EntryKey::Variable& k) { return by_id(document.variables.variables, k.id); },
                        [&](const EntryKey::DevSnapshot& k) { return document.dev_snapshots.contains(k.id); },
                        [&](const EntryKey::Image& k) { return document.images.contains(k.hash); },
                    },
                    entry.value);
}

// Any field other than these four gives an empty result, the order fields among them.
std::vector<EntryKey> entry_keys(const doc::Document& document, DocField list) {
  std::vector<EntryKey> keys;
  switch (list) {
    case DocField::Styles:
      for (const auto& s : document.styles) keys.push_back({EntryKey::Style{s.id}});
      break;
    case DocField::Comments:
      for (const auto& c : document.comments) keys.push_back({EntryKey::Comment{c.id}});
      break;
    case DocField::Collections:
      for (const auto& c : document.variables.collections) keys.push_back({EntryKey::Collection{c.id}});
      break;
    case DocField::Variables:
      for (const auto& v : document.variables.variables) keys.push_back({EntryKey::Variable{v.id}});
      break;
    default:
      break;
  }
  return keys;
}

std::expected<void, CollabError> hub_apply_batch(HubDocument& hub, std::uint32_t author, std::uint64_t base_seq,
                                                 std::span<const RecordOp> changes) {
  if (changes.size() > hub.max_batch_changes) {
    return std::unexpected(CollabError{CollabError::Other{too_many_changes_text(changes.size(), hub.max_batch_changes)}});
  }
  // Only a number ahead of the hub is refused. At sequence 7, a batch based on 7 or 3 goes on and
  // one based on 8 does not.
  if (base_seq > hub.seq) {
    return std::unexpected(CollabError{
        CollabError::Protocol{fmt::format("based on sequence {}, but the server is at {}", base_seq, hub.seq)}});
  }
  // This refers into the hub itself, so it must not be read once the hub's document has been
  // replaced further down.
  const doc::Document& before = hub.document.document;
  for (const auto& op : changes) {
    const auto* create = std::get_if<RecordOp::Create>(&op.value);
    if (create == nullptr) continue;
    // A deleted id may be created again by any client, which undoing a delete needs when the layer
    // came from someone else. An id still in use is left for apply_operations to judge.
    if (before.node(create->id) != nullptr || hub.deleted_nodes.contains(create->id) ||
        high_bits(create->id) == author) {
      continue;
    }
    return std::unexpected(
        CollabError{CollabError::Other{fmt::format("new node {} isn't in client {}'s id space", create->id, author)}});
  }

  KeyedDocument result = hub.document;
  auto report = apply_operations(result, changes, false);
  if (!report) return std::unexpected(std::move(report.error()));

  // Counted on the result, so a batch that goes over the limit on the way and deletes enough again
  // still passes. Exactly max_layers is allowed.
  if (result.document.nodes().size() > hub.max_layers) {
    return std::unexpected(CollabError{CollabError::Other{fmt::format("more than {} layers", hub.max_layers)}});
  }

  // A set, so an entry named by several operations is looked at once, by its state before and
  // after the whole batch.
  std::set<EntryKey> candidates;
  for (const auto& op : changes) {
    if (const auto* put = std::get_if<RecordOp::Put>(&op.value)) {
      if (is_checked_entry(put->entry)) candidates.insert(put->entry);
    } else if (const auto* remove = std::get_if<RecordOp::Remove>(&op.value)) {
      if (is_checked_entry(remove->entry)) candidates.insert(remove->entry);
    } else if (const auto* set_doc = std::get_if<RecordOp::SetDoc>(&op.value)) {
      if (!is_whole_list(set_doc->prop)) continue;
      // A new list can add or drop entries without naming them one by one, so the keys of both the
      // old and the new list are needed.
      for (auto& k : entry_keys(before, set_doc->prop)) candidates.insert(std::move(k));
      for (auto& k : entry_keys(result.document, set_doc->prop)) candidates.insert(std::move(k));
    }
  }
  std::vector<std::pair<EntryKey, bool>> kept;
  for (const auto& key : candidates) {
    const bool was = entry_exists(before, key);
    const bool is = entry_exists(result.document, key);
    // Only the net effect matters. An entry changed in place, or put and removed again within the
    // batch, needs no ownership check and no change to the deleted set.
    if (was == is) continue;
    if (is && !hub.deleted_entries.contains(key)) {
      const std::uint32_t owner = entry_owner(key);
      // With author 2, a new style S:12884901888 belongs to client 3 and is refused if the hub
      // knows that client. An owner missing from hub.clients does not block the entry, and neither
      // does an id found in deleted_entries.
      if (owner != author && hub.clients.contains(owner)) {
        return std::unexpected(CollabError{CollabError::Other{fmt::format(
            "new {} isn't in client {}'s id space (it is client {}'s)", entry_label(key), author, owner)}});
      }
    }
    kept.emplace_back(key, is);
  }

  // Created ids are cleared before the deleted ones are added, so an id found in both ends up
  // marked as deleted.
  for (const auto& op : changes) {
    if (const auto* create = std::get_if<RecordOp::Create>(&op.value)) hub.deleted_nodes.erase(create->id);
  }
  hub.deleted_nodes.insert(report->deleted.begin(), report->deleted.end());
  for (auto& [key, exists] : kept) {
    if (exists) {
      hub.deleted_entries.erase(key);
    } else {
      hub.deleted_entries.insert(std::move(key));
    }
  }
  hub.document = std::move(result);
  // Every accepted batch takes one number, even one without changes.
  ++hub.seq;
  return {};
}

// A rough measure, not the encoded length: strings count their length plus 2, lists and objects 2,
// each key its length plus 3, and anything else 8. An object whose key a holds a list of 1 and xy
// gives 2 + 4 + 2 + 8 + 4 = 20.
std::uint64_t estimated_value_size(const base::json::Value& value) {
  // An explicit stack: values from peers may nest deeply.
  std::uint64_t total = 0;
  std::vector<const base::json::Value*> stack{&value};
  while (!stack.empty()) {
    const base::json::Value* v = stack.back();
    stack.pop_back();
    if (v->is_string()) {
      total = sat_add(total, sat_add(v->as_string().size(), 2));
    } else if (auto array = v->if_array()) {
      total = sat_add(total, 2);
      for (const auto& e : *array) stack.push_back(&e);
    } else if (auto object = v->if_object()) {
      total = sat_add(total, 2);
      for (const auto& m : *object) {
        total = sat_add(total, sat_add(m.key.size(), 3));
        stack.push_back(&m.value);
      }
    } else {
      total = sat_add(total, 8);
    }
  }
  return total;
}

// Adds a fixed allowance for each kind of operation to the size of its values. Setting a name to
// twice counts 32 + 7 = 39.
std::uint64_t estimated_op_size(const RecordOp& op) {
  return std::visit(base::Overloaded{
                        [](const RecordOp::Create& c) {
                          std::uint64_t n = sat_add(64, c.position.size());
                          n = sat_add(n, estimated_value_size(c.kind));
                          for (const auto& [field, value] : c.props) {
                            n = sat_add(n, sat_add(16, estimated_value_size(value)));
                          }
                          return n;
                        },
                        [](const RecordOp::Set& s) { return sat_add(32, estimated_value_size(s.value)); },
                        [](const RecordOp::Delete&) { return std::uint64_t{16}; },
                        [](const RecordOp::SetDoc& s) { return sat_add(32, estimated_value_size(s.value)); },
                        [](const RecordOp::Put& p) { return sat_add(64, estimated_value_size(p.value)); },
                        [](const RecordOp::Remove&) { return std::uint64_t{64}; },
                    },
                    op.value);
}

namespace {

// Worked out again when a batch leaves the history, so its changes must not be altered in between
// or the running total would drift.
std::uint64_t record_bytes(const Accepted& accepted) {
  std::uint64_t n = 0;
  for (const auto& op : accepted.changes) n = sat_add(n, estimated_op_size(op));
  return n;
}

}  // namespace

void history_push(HubDocument& hub, Accepted accepted) {
  // Both totals are taken before the move on the way into the queue empties the argument.
  hub.history_changes = sat_add(hub.history_changes, accepted.changes.size());
  hub.history_bytes = sat_add(hub.history_bytes, record_bytes(accepted));
  hub.history.push_back(std::move(accepted));
  // The oldest batches go until all three limits hold. A single batch that is over a limit by
  // itself is dropped too, which leaves the history empty.
  while (!hub.history.empty() &&
         (hub.history.size() > hub.history_max_batches || hub.history_changes > hub.history_max_changes ||
          hub.history_bytes > hub.history_max_bytes)) {
    const Accepted& oldest = hub.history.front();
    // Both totals are reduced before the pop, which ends the life of the record that oldest refers
    // to.
    hub.history_changes = sat_sub(hub.history_changes, oldest.changes.size());
    hub.history_bytes = sat_sub(hub.history_bytes, record_bytes(oldest));
    hub.history.pop_front();
  }
}

// A missing value means different things by kind of key: an entry can be absent, so it becomes a
// Remove, while layer and document fields can't be unset and give no operation.
std::optional<RecordOp> restore_op(const FieldKey& key, std::optional<base::json::Value> value) {
  return std::visit(base::Overloaded{
                        [&](const FieldKey::Field& k) -> std::optional<RecordOp> {
                          if (!value) return std::nullopt;
                          return RecordOp{RecordOp::Set{k.id, k.field, std::move(*value)}};
                        },
                        [&](const FieldKey::Doc& k) -> std::optional<RecordOp> {
                          if (!value) return std::nullopt;
                          return RecordOp{RecordOp::SetDoc{k.field, std::move(*value)}};
                        },
                        [&](const FieldKey::Entry& k) -> std::optional<RecordOp> {
                          if (!value) return RecordOp{RecordOp::Remove{k.entry}};
                          return RecordOp{RecordOp::Put{k.entry, std::move(*value)}};
                        },
                    },
                    key.value);
}

std::string reject_reason_text(const CollabError& error) {
  if (std::holds_alternative<CollabError::NoSuchNode>(error.value)) {
    return "a layer it changes was deleted by someone else";
  }
  return error.to_string();
}

// Reads the hub without changing it. The fixes carry the hub's present values, not those from when
// the client made its batch, so they also fit a client that was behind.
std::expected<std::vector<RecordOp>, CollabError> refusal_fixes(const HubDocument& hub,
                                                                std::span<const RecordOp> changes) {
  const KeyedDocument& keyed = hub.document;
  const doc::Document& document = keyed.document;
  std::map<NodeId, std::set<NodeField>> marked;
  std::set<NodeId> deleted;
  std::vector<RecordOp> doc_fixes;

  for (const auto& op : changes) {
    if (const auto* c = std::get_if<RecordOp::Create>(&op.value)) {
      auto& fields = marked[c->id];
      // The hub may hold another layer under the same id, in which case any field can differ and
      // all are sent. The enum values must run from 0 without gaps for this cast.
      for (std::size_t i = 0; i < doc::kNodeFieldCount; ++i) fields.insert(static_cast<NodeField>(i));
    } else if (const auto* s = std::get_if<RecordOp::Set>(&op.value)) {
      marked[s->id].insert(s->prop);
    } else if (const auto* d = std::get_if<RecordOp::Delete>(&op.value)) {
      deleted.insert(d->id);
    } else if (const auto* sd = std::get_if<RecordOp::SetDoc>(&op.value)) {
      const DocField field = whole_list_of(sd->prop).value_or(sd->prop);
      auto value = doc_field_value(document, field);
      if (!value) return std::unexpected(std::move(value.error()));
      append_unique(doc_fixes, RecordOp{RecordOp::SetDoc{field, std::move(*value)}});
    } else {
      const EntryKey& entry = std::holds_alternative<RecordOp::Put>(op.value)
                                  ? std::get<RecordOp::Put>(op.value).entry
                                  : std::get<RecordOp::Remove>(op.value).entry;
      auto value = entry_value(document, entry);
      if (!value) return std::unexpected(std::move(value.error()));
      if (auto fix = restore_op(FieldKey{FieldKey::Entry{entry}}, std::move(*value))) {
        append_unique(doc_fixes, std::move(*fix));
      }
    }
  }

  std::vector<RecordOp> fixes;
  for (const auto& [id, fields] : marked) {
    // The hub has no such layer, so the client's copy has to go. This is how a refused create is
    // taken back.
    if (document.node(id) == nullptr) {
      fixes.push_back(RecordOp{RecordOp::Delete{id}});
      continue;
    }
    for (const NodeField field : fields) {
      const FieldKey key{FieldKey::Field{id, field}};
      auto value = record_field_value(keyed, key);
      if (!value) return std::unexpected(std::move(value.error()));
      if (auto fix = restore_op(key, std::move(*value))) fixes.push_back(std::move(*fix));
    }
  }
  // The client has removed the layer with everything below it, so the whole subtree is sent again
  // as creates. If the hub has lost the layer too, a Delete confirms that.
  for (const NodeId id : deleted) {
    if (document.node(id) == nullptr) {
      fixes.push_back(RecordOp{RecordOp::Delete{id}});
      continue;
    }
    for (const NodeId sub : doc::subtree_ids(document, id)) {
      const doc::Node* node = document.node(sub);
      if (node == nullptr) continue;
      const std::string* key = keyed.position_keys.find(sub);
      // A layer without a stored position key is sent with an empty position instead of failing
      // the whole answer.
      auto create = node_create_op(*node, key != nullptr ? *key : std::string{});
      if (!create) return std::unexpected(std::move(create.error()));
      fixes.push_back(std::move(*create));
    }
  }
  // Document values follow the layers, so that any layer they refer to is back by then.
  for (auto& op : doc_fixes) fixes.push_back(std::move(op));
  return fixes;
}

// Serves as the base of a diff. Whatever a new Document starts with is stripped, since content
// that matched the real document would be missing from the snapshot.
doc::Document empty_document() {
  doc::Document document{std::string{}};
  document.replace_nodes(doc::NodeMap{});
  document.pages.clear();
  document.current_page.reset();
  document.changed.clear();
  return document;
}

std::expected<std::vector<RecordOp>, CollabError> snapshot_operations(const KeyedDocument& keyed) {
  const doc::Document& document = keyed.document;
  std::vector<RecordOp> ops;
  ops.reserve(document.nodes().size() + 8);
  // The page that holds components brought in from libraries is kept out
  // of the page list, but the document's instances need it: it follows the
  // listed pages, and the library settings that come after keep it out of
  // the list again when the snapshot is applied.
  std::vector<NodeId> roots = document.pages;
  // The page is added only if it exists, has no parent and isn't listed already, or its layers
  // would be created twice.
  if (const std::optional<NodeId> store = document.libraries->store;
      store && document.node(*store) != nullptr && !document.node(*store)->parent &&
      std::find(roots.begin(), roots.end(), *store) == roots.end()) {
    roots.push_back(*store);
  }
  // Layers are written root by root, and a layer that hangs under none of these roots is not part
  // of the snapshot.
  for (const NodeId page : roots) {
    for (const NodeId id : doc::subtree_ids(document, page)) {
      const doc::Node* node = document.node(id);
      if (node == nullptr) continue;
      const std::string* key = keyed.position_keys.find(id);
      auto create = node_create_op(*node, key != nullptr ? *key : std::string{});
      if (!create) return std::unexpected(std::move(create.error()));
      ops.push_back(std::move(*create));
    }
  }
  // Appends to the creates already in the list, so document values are applied when the layers
  // exist.
  auto entries = diff_document_entries(empty_document(), document, ops);
  if (!entries) return std::unexpected(std::move(entries.error()));
  return ops;
}

}  // namespace sketvane::collab
