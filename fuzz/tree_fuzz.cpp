// Random tree edits on a document, driven by the input bytes: inserts of
// every layer kind, pages, moves, reparents, reorders, duplicates, copies
// with complete and partial id maps, removals and repairs. After every edit
// the tree rules must hold, and an edit that fails must leave the document
// as it was.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "doc/tree/document.hpp"
#include "doc/tree/node.hpp"
#include "doc/tree/normalize.hpp"
#include "doc/tree/tree.hpp"
#include "fuzz_check.hpp"

namespace doc = sketvane::doc;
using doc::NodeId;

namespace {

// Edits per input and layers per document, so one input stays fast.
constexpr int kMaxEdits = 64;
constexpr std::size_t kMaxNodes = 160;

// Takes bytes from the front of the input; zeros once it runs out.
class Bytes {
 public:
  Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool empty() const { return pos_ >= size_; }
  std::uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  std::uint32_t below(std::uint32_t n) { return n == 0 ? 0 : byte() % n; }
  bool flag() { return (byte() & 1) != 0; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

// SKETVANE_FUZZ_TRACE=1 prints each edit and its outcome, to read a
// crashing input.
const bool kTrace = std::getenv("SKETVANE_FUZZ_TRACE") != nullptr;

std::string position_text(std::optional<std::size_t> p) { return p ? std::to_string(*p) : "end"; }

bool traced(bool ok, const std::string& what) {
  if (kTrace) std::fprintf(stderr, "%s -> %s\n", what.c_str(), ok ? "ok" : "error");
  return ok;
}

std::vector<NodeId> all_ids(const doc::Document& d) {
  std::vector<NodeId> out;
  for (const auto& [id, rec] : d.nodes()) out.push_back(id);
  return out;
}

// Mostly an existing layer or page; now and then an id that names nothing.
NodeId pick_id(const doc::Document& d, Bytes& in) {
  const std::uint8_t b = in.byte();
  if (b >= 240) return b == 255 ? 0 : d.next_id + (b & 3);
  const std::vector<NodeId> ids = all_ids(d);
  if (ids.empty()) return 1;
  return ids[b % ids.size()];
}

std::optional<std::size_t> pick_position(Bytes& in) {
  const std::uint8_t b = in.byte();
  if (b < 64) return std::nullopt;
  if (b >= 250) return static_cast<std::size_t>(-1) - (b - 250);
  return b % 8;
}

doc::NodeType pick_type(Bytes& in) { return static_cast<doc::NodeType>(in.below(doc::kNodeTypeCount)); }

// The rules every edit keeps: each record sits under its own id; each child
// listed exists once, names its lister as parent; each parent lists the
// layer; pages have no parent and are exactly the page list (and the hidden
// library page); only containers hold children; and every layer's parent
// chain ends at a page, so there are no cycles and nothing detached.
void check_tree(const doc::Document& d) {
  const std::optional<NodeId> store = d.libraries->store;
  std::set<NodeId> listed_pages;
  for (NodeId page : d.pages) {
    SKETVANE_FUZZ_CHECK(listed_pages.insert(page).second);
    const doc::Node* n = d.node(page);
    SKETVANE_FUZZ_CHECK(n != nullptr);
    SKETVANE_FUZZ_CHECK(n->is(doc::NodeType::Page));
  }
  SKETVANE_FUZZ_CHECK(!d.pages.empty());
  std::unordered_set<NodeId> listed_children;
  for (const auto& [id, rec] : d.nodes()) {
    const doc::Node& n = *rec;
    SKETVANE_FUZZ_CHECK(n.id == id);
    if (!n.children.empty()) SKETVANE_FUZZ_CHECK(doc::is_container(n.type()));
    for (NodeId child : n.children) {
      SKETVANE_FUZZ_CHECK(listed_children.insert(child).second);
      const doc::Node* c = d.node(child);
      SKETVANE_FUZZ_CHECK(c != nullptr);
      SKETVANE_FUZZ_CHECK(c->parent == id);
    }
    if (n.is(doc::NodeType::Page)) {
      SKETVANE_FUZZ_CHECK(!n.parent.has_value());
      SKETVANE_FUZZ_CHECK(listed_pages.contains(id) || store == id);
      continue;
    }
    SKETVANE_FUZZ_CHECK(n.parent.has_value());
  }
  for (const auto& [id, rec] : d.nodes()) {
    if (rec->parent) SKETVANE_FUZZ_CHECK(listed_children.contains(id));
    // Each step goes up one level, so a chain longer than the record count
    // has a cycle.
    const doc::Node* at = rec.operator->();
    std::size_t steps = 0;
    while (at->parent) {
      SKETVANE_FUZZ_CHECK(++steps <= d.nodes().size());
      at = d.node(*at->parent);
      SKETVANE_FUZZ_CHECK(at != nullptr);
    }
    SKETVANE_FUZZ_CHECK(at->is(doc::NodeType::Page));
  }
}

// A failed edit leaves every record and the page list as they were.
void check_unchanged(const doc::Document& before, const doc::Document& after) {
  auto changed = doc::changed_node_ids(before.nodes(), after.nodes(), 1);
  SKETVANE_FUZZ_CHECK(changed.has_value() && changed->empty());
  SKETVANE_FUZZ_CHECK(before.pages == after.pages);
}

// Copies of the records of a subtree, as a clipboard holds them.
std::vector<doc::Node> subtree_records(const doc::Document& d, NodeId root) {
  std::vector<doc::Node> out;
  for (NodeId id : doc::subtree_ids(d, root)) {
    if (const doc::Node* n = d.node(id)) out.push_back(*n);
  }
  return out;
}

// One edit; returns whether it succeeded.
bool edit(doc::Document& d, Bytes& in, const doc::Document& clipboard_source) {
  switch (in.below(13)) {
    case 0: {
      const NodeId parent = pick_id(d, in);
      const doc::NodeType type = pick_type(in);
      const double w = in.below(200), h = in.below(200);
      const bool ok =
          doc::insert_new_node(d, parent, doc::NodeKind::of_type(type), "Layer", in.below(100), in.below(100), w, h)
              .has_value();
      return traced(ok, "insert_new_node parent " + std::to_string(parent) + " type " +
                            std::string(doc::node_type_name(type)));
    }
    case 1: return traced(doc::add_page(d, "Page").has_value(), "add_page");
    case 2: {
      const NodeId id = pick_id(d, in);
      return traced(doc::remove_node(d, id).has_value(), "remove_node " + std::to_string(id));
    }
    case 3: {
      const NodeId id = pick_id(d, in);
      const NodeId parent = pick_id(d, in);
      const auto pos = pick_position(in);
      return traced(doc::move_node(d, id, parent, pos).has_value(),
                    "move_node " + std::to_string(id) + " to " + std::to_string(parent) + " at " + position_text(pos));
    }
    case 4: {
      const NodeId id = pick_id(d, in);
      const NodeId parent = pick_id(d, in);
      const std::size_t pos = pick_position(in).value_or(0);
      return traced(doc::reparent_node(d, id, parent, pos).has_value(),
                    "reparent_node " + std::to_string(id) + " to " + std::to_string(parent) + " at " + position_text(pos));
    }
    case 5: {
      const NodeId id = pick_id(d, in);
      const std::size_t pos = pick_position(in).value_or(0);
      return traced(doc::reorder_node(d, id, pos).has_value(), "reorder_node " + std::to_string(id) + " to " + position_text(pos));
    }
    case 6: {
      const NodeId root = pick_id(d, in);
      const NodeId parent = pick_id(d, in);
      const auto pos = pick_position(in);
      return traced(doc::duplicate_subtree(d, root, parent, pos).has_value(),
                    "duplicate_subtree " + std::to_string(root) + " into " + std::to_string(parent) + " at " + position_text(pos));
    }
    case 7:
    case 8: {
      // Paste: records of a subtree of this document or of an earlier state
      // of it, under fresh ids; now and then an id is left out of the map
      // or mapped onto an id in use.
      const doc::Document& source = in.flag() ? d : clipboard_source;
      const NodeId root = pick_id(source, in);
      std::vector<doc::Node> records = subtree_records(source, root);
      std::map<NodeId, NodeId> id_map;
      std::set<NodeId> reserved;
      for (const doc::Node& r : records) {
        const std::uint8_t how = in.byte();
        if (how == 0 && &r != &records.front()) continue;
        if (how == 1) {
          // An id in use, which must be refused. Two records are never
          // mapped onto one new id.
          const NodeId taken = pick_id(d, in);
          if (d.node(taken) != nullptr) {
            id_map[r.id] = taken;
            continue;
          }
        }
        auto fresh = d.new_node_id(reserved);
        if (!fresh) return false;
        reserved.insert(*fresh);
        id_map[r.id] = *fresh;
      }
      const NodeId parent = pick_id(d, in);
      const auto pos = pick_position(in);
      std::string map_text;
      if (kTrace) {
        for (const auto& [from, to] : id_map) map_text += " " + std::to_string(from) + ">" + std::to_string(to);
      }
      return traced(doc::copy_subtree_into(d, records, id_map, root, parent, pos).has_value(),
                    "copy_subtree_into " + std::to_string(root) + " (" + std::to_string(records.size()) + " records," +
                        map_text + ") into " + std::to_string(parent) + " at " + position_text(pos));
    }
    case 9: {
      const doc::NodeType type = pick_type(in);
      // A free id, or now and then one in use, which must be refused.
      const NodeId id = in.flag() ? pick_id(d, in) : d.new_node_id().value_or(d.next_id);
      doc::Node record = doc::Node::make(id, doc::NodeKind::of_type(type), "Inserted", 10, 10);
      const NodeId parent = pick_id(d, in);
      const auto pos = pick_position(in);
      return traced(doc::insert_node(d, std::move(record), parent, pos).has_value(),
                    "insert_node " + std::to_string(id) + " " + std::string(doc::node_type_name(type)) + " into " +
                        std::to_string(parent) + " at " + position_text(pos));
    }
    case 10: {
      auto fresh = d.new_node_id();
      if (!fresh) return false;
      NodeId id = in.flag() ? pick_id(d, in) : *fresh;
      return traced(
          doc::insert_page(d, doc::Node::make(id, doc::NodeKind::of_type(doc::NodeType::Page), "Back", 0, 0)).has_value(),
          "insert_page " + std::to_string(id));
    }
    case 11: return traced(doc::library_components_page(d).has_value(), "library_components_page");
    default: d.normalize(); return traced(true, "normalize");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Bytes in(data, size);
  doc::Document d;
  doc::Document clipboard_source = d;
  for (int i = 0; i < kMaxEdits && !in.empty() && d.nodes().size() < kMaxNodes; ++i) {
    const doc::Document before = d;
    if (in.below(8) == 0) clipboard_source = d;
    if (!edit(d, in, clipboard_source)) check_unchanged(before, d);
    check_tree(d);
  }
  // Queries on every layer of the edited tree.
  for (NodeId id : all_ids(d)) {
    (void)doc::page_of(d, id);
    (void)doc::top_level_frame(d, id);
    (void)doc::child_index(d, id);
    (void)doc::containing_frame(d, id);
  }
  SKETVANE_FUZZ_CHECK(doc::validate_tree(d).empty());
  return 0;
}
