#include "collab/apply.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "base/base64.hpp"
#include "base/json/typed_codec.hpp"
#include "base/overloaded.hpp"
#include "collab/position_key.hpp"
#include "doc/paint/color_json.hpp"
#include "doc/paint/paint_json_preset.hpp"
#include "doc/tree/library_json.hpp"
#include "doc/tree/node_field_apply.hpp"
#include "doc/tree/node_kind_json.hpp"
#include "doc/tree/tree.hpp"
#include "doc/values/comment_json.hpp"
#include "doc/values/dev_json.hpp"
#include "doc/values/dev_snapshot_json.hpp"
#include "doc/values/image_header.hpp"
#include "doc/values/image_json.hpp"
#include "doc/variables/style_json.hpp"
#include "doc/variables/variable_json.hpp"

namespace sketvane::collab {

namespace j = base::json;

namespace {

using doc::Node;
using doc::NodeType;

CollabError other(std::string text) { return CollabError{CollabError::Other{std::move(text)}}; }

CollabError from_doc_error(const doc::DocError& e) {
  if (const auto* missing = std::get_if<doc::DocError::NoSuchNode>(&e.value)) {
    return CollabError{CollabError::NoSuchNode{missing->id}};
  }
  return other(e.fmt());
}

CollabError no_such_node(NodeId id) { return CollabError{CollabError::NoSuchNode{id}}; }

// A value read as T; a refusal is the label, ": " and the reader's text.
template <class T>
std::expected<T, CollabError> read_as(const j::Value& value, std::string_view label) {
  auto read = j::from_value<T>(value);
  if (!read) return std::unexpected(other(fmt::format("{}: {}", label, read.error().to_string())));
  return std::move(*read);
}

std::expected<void, CollabError> check_key(std::string_view key) {
  if (auto ok = validate_position_key(key); !ok) return std::unexpected(other(ok.error().to_string()));
  return {};
}

std::string_view key_of(const PositionKeys& keys, NodeId id) {
  const std::string* key = keys.find(id);
  return key ? std::string_view(*key) : std::string_view();
}

// (key, id) order: keys byte by byte, a prefix first; equal keys by id.
bool key_before(std::string_view a_key, NodeId a, std::string_view b_key, NodeId b) {
  if (const int c = a_key.compare(b_key); c != 0) return c < 0;
  return a < b;
}

bool is_listable_page(const doc::Document& d, NodeId id) {
  const Node* n = d.node(id);
  return n && n->is(NodeType::Page) && !n->parent;
}

// ---- one call's working state ----

struct Call {
  explicit Call(KeyedDocument& t) : target(t) {}
  KeyedDocument& target;
  std::vector<NodeId> deleted;
  std::set<NodeId> page_candidates;
  bool recount = false;
  bool current_page_set = false;
  // Snapshots put by this call, checked with the layers in strict mode.
  std::set<NodeId> snapshots_put;
  // Parents whose last child this call created after all its siblings in
  // (key, id) order, with their count of children then: a create that
  // sorts after that child goes last without counting the siblings again.
  // A welcome's snapshot creates every layer after its siblings, and
  // counting them for each would cost the square of a parent's children.
  // Any other operation may move children, and forgets them all.
  struct LastChild {
    std::size_t count = 0;
    std::string key;
    NodeId id = 0;
  };
  std::map<NodeId, LastChild> last_children;
  // Parents whose children this call found in (key, id) order. Every
  // operation of a call places a child at the count of its siblings before
  // it, which in an ordered list is its place in that order, so a list
  // found ordered stays so for the rest of the call, and a new child's
  // place is found by halving instead of by counting every sibling: a
  // batch that creates a child beside each of n siblings (a duplicate of
  // all of them) costs n log n, not n squared. A failed operation, which
  // may have left a key set without its move, forgets them all.
  std::set<NodeId> ordered_parents;
};

// Whether the children stand in (key, id) order.
bool in_key_order(const PositionKeys& keys, const doc::ChildList& children) {
  std::string_view previous_key;
  NodeId previous = 0;
  bool first = true;
  for (NodeId child : children) {
    const std::string_view key = key_of(keys, child);
    if (!first && !key_before(previous_key, previous, key, child)) return false;
    previous_key = key;
    previous = child;
    first = false;
  }
  return true;
}

// The count of children before (key, id) in a list in (key, id) order.
std::size_t ordered_index(const PositionKeys& keys, const doc::ChildList& children, NodeId id,
                          std::string_view key) {
  std::size_t low = 0;
  std::size_t high = children.size();
  while (low < high) {
    const std::size_t mid = low + (high - low) / 2;
    const NodeId sibling = children[mid];
    if (key_before(key_of(keys, sibling), sibling, key, id)) {
      low = mid + 1;
    } else {
      high = mid;
    }
  }
  return low;
}

// The index of a new child `id` with `key` under `parent_id`: the number
// of siblings before it in (key, id) order, as sibling_index counts them.
// A child placed after every sibling sorts after all of them, so one that
// sorts after it does too, while nothing else changed the children.
std::size_t create_index(Call& call, NodeId parent_id, const doc::ChildList& children, NodeId id,
                         const std::string& key) {
  auto last = call.last_children.find(parent_id);
  if (last != call.last_children.end() && last->second.count == children.size() &&
      key_before(last->second.key, last->second.id, key, id)) {
    last->second = {children.size() + 1, key, id};
    return children.size();
  }
  // A new id is none of the children, so in an ordered list the count of
  // siblings before it is its place in the order.
  bool ordered = call.ordered_parents.contains(parent_id);
  if (!ordered && in_key_order(call.target.position_keys, children)) {
    call.ordered_parents.insert(parent_id);
    ordered = true;
  }
  const std::size_t index = ordered ? ordered_index(call.target.position_keys, children, id, key)
                                    : sibling_index(call.target.position_keys, children.to_vector(), id, key);
  if (index == children.size()) {
    call.last_children.insert_or_assign(parent_id, Call::LastChild{children.size() + 1, key, id});
  } else {
    call.last_children.erase(parent_id);
  }
  return index;
}

using OpResult = std::expected<void, CollabError>;

OpResult apply_create(Call& call, const RecordOp::Create& op) {
  doc::Document& d = call.target.document;
  if (auto ok = check_key(op.position); !ok) return ok;
  if (d.node(op.id)) return std::unexpected(other(fmt::format("node {} already exists", op.id)));
  auto kind = read_as<doc::NodeKind>(op.kind, "kind");
  if (!kind) return std::unexpected(std::move(kind.error()));
  Node node = Node::make(op.id, std::move(*kind), "", 0, 0);
  for (const auto& [field, value] : op.props) {
    if (field == NodeField::Kind) return std::unexpected(other("a created node's kind is its own field"));
    if (auto ok = doc::set_node_field_from_value(node, field, value); !ok) {
      return std::unexpected(other(ok.error().to_string()));
    }
  }
  const bool page = node.is(NodeType::Page);
  if (page != !op.parent.has_value()) return std::unexpected(other("pages, and only pages, have no parent"));
  if (page) {
    if (auto ok = doc::insert_page(d, std::move(node)); !ok) return std::unexpected(from_doc_error(ok.error()));
    call.page_candidates.insert(op.id);
  } else {
    const Node* parent = d.node(*op.parent);
    if (!parent) return std::unexpected(no_such_node(*op.parent));
    const std::size_t index = create_index(call, *op.parent, parent->children, op.id, op.position);
    if (auto ok = doc::insert_node(d, std::move(node), *op.parent, index); !ok) {
      return std::unexpected(from_doc_error(ok.error()));
    }
  }
  call.target.position_keys.set(op.id, op.position);
  return {};
}

OpResult set_parent(Call& call, const RecordOp::Set& op) {
  doc::Document& d = call.target.document;
  auto parent = read_as<std::optional<std::uint64_t>>(op.value, "parent");
  if (!parent) return std::unexpected(std::move(parent.error()));
  const Node* n = d.node(op.id);
  if (!n) return std::unexpected(no_such_node(op.id));
  if (n->is(NodeType::Page)) {
    if (!*parent) return {};
    return std::unexpected(other("pages, and only pages, have no parent"));
  }
  if (!*parent) return std::unexpected(other("pages, and only pages, have no parent"));
  const Node* p = d.node(**parent);
  if (!p) return std::unexpected(no_such_node(**parent));
  const std::string key(key_of(call.target.position_keys, op.id));
  const std::size_t index = sibling_index(call.target.position_keys, p->children.to_vector(), op.id, key);
  // The tree's cycle check walks at most the depth limit up from the new
  // parent and refuses the move when the chain goes on past it, so a peer
  // cannot close a cycle through a chain too long to check.
  if (auto ok = doc::reparent_node(d, op.id, **parent, index); !ok) {
    return std::unexpected(from_doc_error(ok.error()));
  }
  return {};
}

OpResult set_position(Call& call, const RecordOp::Set& op) {
  doc::Document& d = call.target.document;
  auto key = read_as<std::string>(op.value, "position");
  if (!key) return std::unexpected(std::move(key.error()));
  if (auto ok = check_key(*key); !ok) return ok;
  const Node* n = d.node(op.id);
  if (!n) return std::unexpected(no_such_node(op.id));
  call.target.position_keys.set(op.id, *key);
  if (!n->parent) {
    call.page_candidates.insert(op.id);
    return {};
  }
  const NodeId parent_id = *n->parent;
  const Node* p = d.node(parent_id);
  if (!p) return std::unexpected(no_such_node(parent_id));
  const std::size_t index = sibling_index(call.target.position_keys, p->children.to_vector(), op.id, *key);
  if (auto ok = doc::reorder_node(d, op.id, index); !ok) return std::unexpected(from_doc_error(ok.error()));
  return {};
}

OpResult apply_set(Call& call, const RecordOp::Set& op) {
  if (op.prop == NodeField::Parent) return set_parent(call, op);
  if (op.prop == NodeField::Position) return set_position(call, op);
  doc::Document& d = call.target.document;
  if (op.prop == NodeField::Kind) {
    auto kind = read_as<doc::NodeKind>(op.value, "kind");
    if (!kind) return std::unexpected(std::move(kind.error()));
    auto node = d.node_mut(op.id);
    if (!node) return std::unexpected(no_such_node(op.id));
    if (((*node)->is(NodeType::Page)) != (kind->type() == NodeType::Page)) {
      return std::unexpected(other("a node can't become or stop being a page"));
    }
    (*node)->kind = std::move(*kind);
    return {};
  }
  auto node = d.node_mut(op.id);
  if (!node) return std::unexpected(no_such_node(op.id));
  if (auto ok = doc::set_node_field_from_value(**node, op.prop, op.value); !ok) {
    return std::unexpected(other(ok.error().to_string()));
  }
  return {};
}

OpResult apply_delete(Call& call, const RecordOp::Delete& op) {
  doc::Document& d = call.target.document;
  const Node* n = d.node(op.id);
  if (!n) return {};
  const bool page = n->is(NodeType::Page);
  std::vector<NodeId> ids = doc::subtree_ids(d, op.id);
  if (auto ok = doc::remove_node(d, op.id); !ok) return std::unexpected(from_doc_error(ok.error()));
  for (NodeId id : ids) call.target.position_keys.erase(id);
  call.deleted.insert(call.deleted.end(), ids.begin(), ids.end());
  if (page) call.page_candidates.insert(op.id);
  return {};
}

void rebuild_pages(Call& call) {
  doc::Document& d = call.target.document;
  std::set<NodeId> candidates = call.page_candidates;
  candidates.insert(d.pages.begin(), d.pages.end());
  if (call.recount) {
    d.nodes().for_each([&](const NodeId& id, const doc::NodeRef& n) {
      if (!n->parent) candidates.insert(id);
    });
  }
  const std::optional<NodeId> store = d.libraries->store;
  std::vector<NodeId> pages;
  for (NodeId id : candidates) {
    if (is_listable_page(d, id) && id != store) pages.push_back(id);
  }
  const PositionKeys& keys = call.target.position_keys;
  std::stable_sort(pages.begin(), pages.end(),
                   [&](NodeId a, NodeId b) { return key_before(key_of(keys, a), a, key_of(keys, b), b); });
  d.pages = std::move(pages);
}

bool in_size_range(double v) { return v >= 0 && v <= 1e9; }
bool in_transform_range(double v) { return std::isfinite(v) && std::abs(v) <= 1e9; }

// The checks every layer touched by a strictly applied batch must pass; a
// number out of its field's range is refused here rather than trusted.
std::optional<std::string> check_node(const Node& n, bool check_children) {
  if (check_children && !n.children.empty() && !doc::is_container(n.type())) {
    return fmt::format("{} can't contain layers", n.id);
  }
  if (!in_size_range(n.width) || !in_size_range(n.height)) return fmt::format("{} has an invalid size", n.id);
  const geom::Transform& t = n.transform;
  for (double v : {t.a, t.b, t.c, t.d, t.e, t.f}) {
    if (!in_transform_range(v)) return fmt::format("{} has an invalid transform", n.id);
  }
  if (!(std::isfinite(n.opacity) && n.opacity >= 0 && n.opacity <= 1)) {
    return fmt::format("{} has an invalid opacity", n.id);
  }
  return std::nullopt;
}

OpResult final_checks(const Call& call, const std::vector<NodeId>& changed) {
  const doc::Document& d = call.target.document;
  if (d.pages.empty()) return std::unexpected(other("a file needs at least one page"));
  for (NodeId id : changed) {
    const Node* n = d.node(id);
    if (!n) continue;
    if (auto bad = check_node(*n, true)) return std::unexpected(other(std::move(*bad)));
  }
  // Snapshot records come from peers as whole layers and are drawn by the
  // dev-mode views, so they meet the same ranges.
  for (NodeId id : call.snapshots_put) {
    auto it = d.dev_snapshots.find(id);
    if (it == d.dev_snapshots.end() || !it->second) continue;
    for (const auto& record : it->second->nodes) {
      if (!record) continue;
      if (auto bad = check_node(*record, false)) {
        return std::unexpected(other(fmt::format("dev snapshot {}: {}", id, *bad)));
      }
    }
  }
  return {};
}

// ---- document entries ----

template <class T, class Id>
void put_entry(std::vector<T>& list, const Id& id, T entry) {
  auto it = std::find_if(list.begin(), list.end(), [&](const T& e) { return e.id == id; });
  if (it != list.end()) {
    *it = std::move(entry);
    return;
  }
  list.push_back(std::move(entry));
}

template <class T, class Id>
OpResult put_keyed(std::vector<T>& list, const Id& id, const j::Value& value) {
  auto entry = read_as<T>(value, "entry");
  if (!entry) return std::unexpected(std::move(entry.error()));
  if (!(entry->id == id)) return std::unexpected(other("an entry's id must match the entry it is put at"));
  put_entry(list, id, std::move(*entry));
  return {};
}

template <class T, class Id>
void remove_keyed(std::vector<T>& list, const Id& id) {
  std::erase_if(list, [&](const T& e) { return e.id == id; });
}

template <class T, class Id>
OpResult set_order(std::vector<T>& list, const j::Value& value) {
  auto order = read_as<std::vector<Id>>(value, "order");
  if (!order) return std::unexpected(std::move(order.error()));
  reorder_entries<T, Id>(list, std::span<const Id>(*order), [](const T& e) -> const auto& { return e.id; });
  return {};
}

template <class T>
OpResult set_whole(T& field, const j::Value& value, std::string_view label) {
  auto read = read_as<T>(value, label);
  if (!read) return std::unexpected(std::move(read.error()));
  field = std::move(*read);
  return {};
}

// A shared list is read as the list it holds and replaces it whole.
template <class T>
OpResult set_whole(doc::SharedList<T>& field, const j::Value& value, std::string_view label) {
  std::vector<T> list;
  if (auto r = set_whole(list, value, label); !r) return r;
  field = std::move(list);
  return {};
}

std::expected<bool, CollabError> set_doc(doc::Document& d, const RecordOp::SetDoc& op) {
  using F = DocField;
  OpResult r;
  switch (op.prop) {
    case F::Name: r = set_whole(d.name, op.value, "name"); break;
    case F::CurrentPage: r = set_whole(d.current_page, op.value, "current_page"); break;
    case F::DocumentColors: r = set_whole(d.document_colors, op.value, "document_colors"); break;
    case F::ColorProfile: {
      auto profile = doc::color_profile_from_value(op.value, "color_profile");
      if (!profile) return std::unexpected(other(profile.error().to_string()));
      d.color_profile = *profile;
      break;
    }
    case F::ImagePresets: r = set_whole(d.image_presets, op.value, "image_presets"); break;
    case F::AnnotationCategories: r = set_whole(d.annotation_categories, op.value, "annotation_categories"); break;
    case F::Libraries: {
      auto libraries = read_as<doc::Libraries>(op.value, "libraries");
      if (!libraries) return std::unexpected(std::move(libraries.error()));
      d.libraries = base::Cow<doc::Libraries>(std::move(*libraries));
      return true;
    }
    case F::Styles: r = set_whole(d.styles, op.value, "list"); break;
    case F::StyleOrder: r = set_order<doc::Style, std::string>(d.styles.mut(), op.value); break;
    case F::Comments: r = set_whole(d.comments, op.value, "list"); break;
    case F::CommentOrder: r = set_order<doc::Comment, std::uint64_t>(d.comments.mut(), op.value); break;
    case F::Collections: r = set_whole(d.variables.collections, op.value, "list"); break;
    case F::CollectionOrder: r = set_order<doc::Collection, std::string>(d.variables.collections.mut(), op.value); break;
    case F::Variables: r = set_whole(d.variables.variables, op.value, "list"); break;
    case F::VariableOrder: r = set_order<doc::Variable, std::string>(d.variables.variables.edit(), op.value); break;
    default: return std::unexpected(other("unknown document field"));
  }
  if (!r) return std::unexpected(std::move(r.error()));
  return false;
}

OpResult put_image(doc::Document& d, const std::string& key, const j::Value& value) {
  auto record = read_as<doc::ImageValueRecord>(value, "image");
  if (!record) return std::unexpected(std::move(record.error()));
  auto bytes = base::base64_decode(record->bytes);
  if (!bytes) return std::unexpected(other("image: " + bytes.error()));
  // The stored size is the one the image states itself: a peer's record
  // could claim any size, and the size decides what is allocated for it.
  const std::optional<doc::ImagePixelSize> size = doc::image_header_size(*bytes);
  if (!size) return std::unexpected(other("image: the bytes are not an image of a known format"));
  d.images.insert_or_assign(key, doc::ImageValue{size->width, size->height,
                                                 std::make_shared<const std::vector<std::uint8_t>>(std::move(*bytes))});
  return {};
}

std::expected<bool, CollabError> put(doc::Document& d, const RecordOp::Put& op, Call& call) {
  OpResult r = std::visit(
      base::Overloaded{
          [&](const EntryKey::Style& k) { return put_keyed(d.styles.mut(), k.id, op.value); },
          [&](const EntryKey::Comment& k) { return put_keyed(d.comments.mut(), k.id, op.value); },
          [&](const EntryKey::Collection& k) { return put_keyed(d.variables.collections.mut(), k.id, op.value); },
          [&](const EntryKey::Variable& k) { return put_keyed(d.variables.variables.edit(), k.id, op.value); },
          [&](const EntryKey::DevSnapshot& k) -> OpResult {
            auto snapshot = read_as<std::shared_ptr<const doc::DevSnapshot>>(op.value, "dev snapshot");
            if (!snapshot) return std::unexpected(std::move(snapshot.error()));
            d.dev_snapshots[k.id] = std::move(*snapshot);
            call.snapshots_put.insert(k.id);
            return {};
          },
          [&](const EntryKey::Image& k) { return put_image(d, k.hash, op.value); },
      },
      op.entry.value);
  if (!r) return std::unexpected(std::move(r.error()));
  return false;
}

void remove(doc::Document& d, const RecordOp::Remove& op) {
  std::visit(base::Overloaded{
                 [&](const EntryKey::Style& k) { remove_keyed(d.styles.mut(), k.id); },
                 [&](const EntryKey::Comment& k) { remove_keyed(d.comments.mut(), k.id); },
                 [&](const EntryKey::Collection& k) { remove_keyed(d.variables.collections.mut(), k.id); },
                 [&](const EntryKey::Variable& k) { remove_keyed(d.variables.variables.edit(), k.id); },
                 [&](const EntryKey::DevSnapshot& k) { d.dev_snapshots.erase(k.id); },
                 [&](const EntryKey::Image& k) { d.images.erase(k.hash); },
             },
             op.entry.value);
}

// One SetDoc, Put or Remove. True when the page list must be recounted (a
// new Libraries record). On failure the document is left as it was.
std::expected<bool, CollabError> apply_entry_op(KeyedDocument& target, const RecordOp& op, Call& call) {
  doc::Document& d = target.document;
  if (const auto* set = std::get_if<RecordOp::SetDoc>(&op.value)) {
    auto r = set_doc(d, *set);
    if (r && set->prop == DocField::CurrentPage) call.current_page_set = true;
    return r;
  }
  if (const auto* p = std::get_if<RecordOp::Put>(&op.value)) return put(d, *p, call);
  if (const auto* rm = std::get_if<RecordOp::Remove>(&op.value)) {
    remove(d, *rm);
    return false;
  }
  return std::unexpected(other("not a document entry operation"));
}

OpResult apply_one(Call& call, const RecordOp& op) {
  return std::visit(base::Overloaded{
                        [&](const RecordOp::Create& c) { return apply_create(call, c); },
                        [&](const RecordOp::Set& s) {
                          call.last_children.clear();
                          return apply_set(call, s);
                        },
                        [&](const RecordOp::Delete& del) {
                          call.last_children.clear();
                          return apply_delete(call, del);
                        },
                        [&](const auto&) -> OpResult {
                          call.last_children.clear();
                          auto recount = apply_entry_op(call.target, op, call);
                          if (!recount) return std::unexpected(std::move(recount.error()));
                          if (*recount) call.recount = true;
                          return {};
                        },
                    },
                    op.value);
}

}  // namespace

std::size_t sibling_index(const PositionKeys& position_keys, std::span<const NodeId> siblings, NodeId id,
                          std::string_view key) {
  std::size_t index = 0;
  for (NodeId sibling : siblings) {
    if (sibling == id) continue;
    if (key_before(key_of(position_keys, sibling), sibling, key, id)) ++index;
  }
  return index;
}

std::expected<ApplyReport, CollabError> apply_operations(KeyedDocument& target, std::span<const RecordOp> ops,
                                                         bool lenient) {
  target.document.changed.clear();
  Call call(target);
  std::uint64_t skipped = 0;
  for (const RecordOp& op : ops) {
    if (auto ok = apply_one(call, op); !ok) {
      if (!lenient) return std::unexpected(std::move(ok.error()));
      call.ordered_parents.clear();
      ++skipped;
    }
  }
  doc::Document& d = target.document;
  if (!call.page_candidates.empty() || call.recount) rebuild_pages(call);
  // A current page that names no page (a peer's id, or a page this call
  // removed or moved) is no current page.
  if ((call.current_page_set || !call.page_candidates.empty()) && d.current_page &&
      !is_listable_page(d, *d.current_page)) {
    d.current_page.reset();
  }
  const std::set<NodeId> changed = d.take_changed();
  ApplyReport report{std::move(call.deleted), std::vector<NodeId>(changed.begin(), changed.end()), skipped};
  if (lenient) return report;
  if (auto ok = final_checks(call, report.changed); !ok) return std::unexpected(std::move(ok.error()));
  return report;
}

}  // namespace sketvane::collab
