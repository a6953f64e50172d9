#include "doc/tree/tree.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <fmt/format.h>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "base/prefetch.hpp"
#include "doc/prototype/prototype.hpp"
#include "doc/tree/geometry.hpp"

namespace sketvane::doc {

namespace {

std::size_t clamp_index(std::optional<std::size_t> position, std::size_t size) {
  return position ? std::min(*position, size) : size;
}

void erase_all(std::vector<NodeId>& list, NodeId id) { std::erase(list, id); }
void erase_all(ChildList& list, NodeId id) { list.erase_value(id); }

// Checks a target parent, given its record (null when there is none): it
// must exist and be able to hold children.
std::expected<void, DocError> check_container(const Node* p, NodeId parent) {
  if (!p) return std::unexpected(DocError::no_such_node(parent));
  if (!is_container(p->type())) return std::unexpected(DocError::cant_contain_children(parent));
  return {};
}
std::expected<void, DocError> check_container(const Document& doc, NodeId parent) {
  return check_container(doc.node(parent), parent);
}

DocError pages_cant_move() { return DocError::other("pages can't be moved into nodes"); }
DocError sections_cant_go_there() {
  return DocError::other("sections go on the page or in other sections, not in frames or groups");
}
DocError too_deep() {
  return DocError::other(fmt::format("layers can't be nested more than {} levels deep", kMaxLayerDepth));
}

// What putting a layer under `parent` would do to the tree.
enum class Placement { Fits, Cycle, TooDeep };

// Walks up from the parent (the parent first) comparing each id with the
// node. A chain that does not end within the depth limit is never taken for
// "no cycle": the node might lie above the part walked, and linking it under
// its own descendant would cut the whole branch off the page.
// `parent_record` is the parent's record when the caller has found it;
// `height` the levels the placed layer's subtree reaches below it, which
// must fit under the limit too.
Placement placement_under(const Document& doc, std::optional<NodeId> node, NodeId parent,
                          const Node* parent_record = nullptr, std::size_t height = 0) {
  NodeId cur = parent;
  // `depth` counts the parent links between the parent and `cur`.
  for (std::size_t depth = 0;; ++depth) {
    if (node && cur == *node) return Placement::Cycle;
    const Node* n = depth == 0 && parent_record ? parent_record : doc.node(cur);
    // The chain ends here: the parent sits `depth` levels below its top and
    // the layer would go one level below the parent, its deepest descendant
    // `height` levels further.
    if (!n || !n->parent) return depth + height < kMaxLayerDepth ? Placement::Fits : Placement::TooDeep;
    if (depth + 1 >= kMaxLayerDepth) return Placement::TooDeep;
    cur = *n->parent;
  }
}

// The parent links from the node up to the top of its chain (0 for a page),
// counting no more than the ancestor limit.
std::size_t links_to_top(const Document& doc, NodeId id) {
  std::size_t links = 0;
  for (const Node* n = doc.node(id); n && n->parent && links < kMaxAncestors; n = doc.node(*n->parent)) ++links;
  return links;
}

// The levels the records' tree reaches below `root` (0 for a leaf),
// counting no further than the depth limit. `children(id, visit)` calls
// visit with each child of a record; the walk keeps to the subtree id limit.
template <class Children>
std::size_t tree_height(NodeId root, Children&& children) {
  std::size_t height = 0;
  std::size_t visited = 0;
  std::vector<std::pair<NodeId, std::size_t>> stack{{root, 0}};
  while (!stack.empty() && height <= kMaxLayerDepth && visited++ < kMaxSubtreeIds) {
    const auto [id, level] = stack.back();
    stack.pop_back();
    height = std::max(height, level);
    children(id, [&](NodeId child) { stack.emplace_back(child, level + 1); });
  }
  return height;
}

// The levels that the subtree of a layer moved under `new_parent` adds below
// it, when the move puts it deeper than it is. A move up or across keeps
// every layer of the subtree as deep as it was or less, so only a move down
// walks the subtree.
std::size_t moved_height(const Document& doc, const Node& node, NodeId new_parent) {
  if (node.parent == new_parent || node.children.empty()) return 0;
  if (links_to_top(doc, new_parent) + 1 <= links_to_top(doc, node.id)) return 0;
  return tree_height(node.id, [&](NodeId id, auto&& visit) {
    if (const Node* n = doc.node(id))
      for (NodeId child : n->children) visit(child);
  });
}

// The rules on what may go where that every edit placing a layer shares:
// pages never go under a layer, and sections only on pages or in sections.
std::expected<void, DocError> check_kind_fits(const Document& doc, const Node& node, NodeId parent) {
  if (node.is(NodeType::Page)) return std::unexpected(pages_cant_move());
  if (node.is(NodeType::Section) && !accepts_section(doc, parent)) {
    return std::unexpected(sections_cant_go_there());
  }
  return {};
}

void rewrite_action_targets(std::vector<Action>& actions, const std::map<NodeId, NodeId>& id_map) {
  auto remap = [&](NodeId& dest) {
    if (auto it = id_map.find(dest); it != id_map.end()) dest = it->second;
  };
  visit_entries(actions, [&](Action& action) {
    std::visit(
        [&](auto& a) {
          using A = std::decay_t<decltype(a)>;
          if constexpr (std::is_same_v<A, Action::Navigate> || std::is_same_v<A, Action::ScrollTo> ||
                        std::is_same_v<A, Action::OpenOverlay> || std::is_same_v<A, Action::SwapOverlay> ||
                        std::is_same_v<A, Action::ChangeTo>) {
            remap(a.dest);
          }
        },
        action.value);
  });
}

void rewrite_pattern_sources(std::vector<Paint>& paints, const std::map<NodeId, NodeId>& id_map) {
  for (Paint& p : paints) {
    if (auto* pattern = std::get_if<PatternPaint>(&p.kind)) {
      if (auto it = id_map.find(pattern->source); it != id_map.end()) pattern->source = it->second;
    }
  }
}

Node new_page_record(NodeId id, std::string_view name) {
  return Node::make(id, NodeKind{default_page_settings()}, name, 0, 0);
}

}  // namespace

NodeKind::Page default_page_settings() { return NodeKind::Page{}; }

// ---- queries ----

std::vector<NodeId> subtree_ids(const Document& doc, NodeId id) {
  std::vector<NodeId> out;
  std::vector<NodeId> stack{id};
  while (!stack.empty()) {
    if (out.size() > kMaxSubtreeIds) break;
    const NodeId cur = stack.back();
    stack.pop_back();
    const Node* n = doc.node(cur);
    if (!n) continue;
    out.push_back(cur);
    stack.insert(stack.end(), n->children.rbegin(), n->children.rend());
  }
  return out;
}

std::vector<NodeId> ancestor_ids(const Document& doc, NodeId id) {
  std::vector<NodeId> out;
  const Node* n = doc.node(id);
  if (!n || !n->parent) return out;
  out.push_back(*n->parent);
  while (out.size() < kMaxAncestors + 1) {
    const Node* a = doc.node(out.back());
    if (!a || !a->parent) break;
    out.push_back(*a->parent);
  }
  return out;
}

std::optional<NodeId> page_of(const Document& doc, NodeId id) {
  NodeId cur = id;
  for (std::size_t i = 0; i < kMaxAncestors; ++i) {
    const Node* n = doc.node(cur);
    if (!n) return std::nullopt;
    if (n->is(NodeType::Page)) return cur;
    if (!n->parent) return std::nullopt;
    cur = *n->parent;
  }
  return std::nullopt;
}

std::optional<NodeId> top_level_frame(const Document& doc, NodeId id) {
  std::vector<NodeId> chain{id};
  const std::vector<NodeId> ancestors = ancestor_ids(doc, id);
  chain.insert(chain.end(), ancestors.begin(), ancestors.end());
  std::optional<std::size_t> page_at;
  for (std::size_t i = 0; i < chain.size(); ++i) {
    const Node* n = doc.node(chain[i]);
    if (n && n->is(NodeType::Page)) {
      page_at = i;
      break;
    }
  }
  if (!page_at || *page_at == 0) return std::nullopt;
  for (std::size_t i = *page_at; i-- > 0;) {
    const Node* n = doc.node(chain[i]);
    if (!n) return std::nullopt;
    if (n->is(NodeType::Section)) continue;
    if (is_frame_like(n->type())) return chain[i];
    return std::nullopt;
  }
  return std::nullopt;
}

std::optional<std::size_t> child_index(const Document& doc, NodeId id) {
  const Node* n = doc.node(id);
  if (!n || !n->parent) return std::nullopt;
  const Node* p = doc.node(*n->parent);
  if (!p) return std::nullopt;
  const std::size_t i = p->children.index_of(id);
  if (i == ChildList::npos) return std::nullopt;
  return i;
}

bool is_ancestor_or_self(const Document& doc, NodeId ancestor, NodeId node) {
  NodeId cur = node;
  for (std::size_t steps = 0; steps <= kMaxAncestors; ++steps) {
    if (cur == ancestor) return true;
    const Node* n = doc.node(cur);
    if (!n || !n->parent) return false;
    cur = *n->parent;
  }
  return false;
}

std::optional<NodeId> hidden_store_page(const Document& doc) {
  const std::optional<NodeId> store = doc.libraries->store;
  if (!store) return std::nullopt;
  const Node* s = doc.node(*store);
  if (!s || !s->is(NodeType::Page) || s->parent) return std::nullopt;
  if (std::find(doc.pages.begin(), doc.pages.end(), *store) != doc.pages.end()) return std::nullopt;
  return store;
}

bool in_library_components_page(const Document& doc, NodeId id) {
  const std::optional<NodeId> store = hidden_store_page(doc);
  if (!store) return false;
  NodeId cur = id;
  for (std::size_t i = 0; i < kMaxAncestors; ++i) {
    const Node* n = doc.node(cur);
    if (!n) return false;
    if (n->is(NodeType::Page)) return cur == *store;
    if (!n->parent) return false;
    cur = *n->parent;
  }
  return false;
}

std::optional<NodeId> containing_frame(const Document& doc, NodeId id) {
  for (NodeId a : ancestor_ids(doc, id)) {
    const Node* n = doc.node(a);
    if (!n) continue;
    const NodeType t = n->type();
    if (t == NodeType::Frame || t == NodeType::Section || t == NodeType::Component ||
        t == NodeType::ComponentSet || t == NodeType::Instance) {
      return a;
    }
  }
  return std::nullopt;
}

bool accepts_section(const Document& doc, NodeId id) {
  const Node* n = doc.node(id);
  return n && (n->is(NodeType::Page) || n->is(NodeType::Section));
}

bool is_divider_page(const Document& doc, NodeId id) {
  const Node* n = doc.node(id);
  return n && n->is(NodeType::Page) && n->children.empty() && !n->name.empty() && n->name.front() == '-';
}

ModeSelection effective_modes(const Document& doc, NodeId id) {
  std::vector<NodeId> chain{id};
  const std::vector<NodeId> ancestors = ancestor_ids(doc, id);
  chain.insert(chain.end(), ancestors.begin(), ancestors.end());
  ModeSelection out;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    const Node* n = doc.node(*it);
    if (!n) continue;
    for (const auto& [collection, mode] : n->rare().var_modes) out.insert_or_assign(collection, mode);
  }
  return out;
}

void sections_in(const Document& doc, NodeId id, std::size_t depth, std::vector<NodeId>& out) {
  if (depth >= kMaxSectionDepth) return;
  const Node* n = doc.node(id);
  if (!n) return;
  for (NodeId child : n->children) {
    const Node* c = doc.node(child);
    if (!c || !c->is(NodeType::Section)) continue;
    out.push_back(child);
    sections_in(doc, child, depth + 1, out);
  }
}

// ---- edits ----

namespace {

// As insert_node; `id_is_free` when the caller has just taken the record's
// id as one no record holds, so that it need not be looked up again, and
// `parent_depth` the number of layers above the parent when the caller
// knows it. The parent is looked up once for all the checks.
std::expected<NodeId, DocError> insert_record(Document& doc, Node record, NodeId parent,
                                              std::optional<std::size_t> position, bool id_is_free,
                                              std::optional<std::size_t> parent_depth = std::nullopt) {
  const Node* target = doc.node(parent);
  if (auto ok = check_container(target, parent); !ok) return std::unexpected(ok.error());
  if (auto ok = check_kind_fits(doc, record, parent); !ok) return std::unexpected(ok.error());
  const NodeId id = record.id;
  if (!id_is_free && doc.node(id)) return std::unexpected(DocError::already_exists(id));
  const Placement placement = parent_depth ? (*parent_depth < kMaxLayerDepth ? Placement::Fits : Placement::TooDeep)
                                           : placement_under(doc, std::nullopt, parent, target);
  // A depth the caller got wrong would let a layer past the limit, or
  // refuse one within it: the debug build walks up to compare.
  assert(!parent_depth || placement == placement_under(doc, std::nullopt, parent, target));
  if (placement == Placement::TooDeep) return std::unexpected(too_deep());
  doc.raise_next_id_past(id);
  record.parent = parent;
  doc.put_node(NodeRef(std::move(record)), true);
  Node* p = *doc.node_mut(parent);
  p->children.insert(p->children.begin() + static_cast<std::ptrdiff_t>(clamp_index(position, p->children.size())),
                     id);
  return id;
}

}  // namespace

std::expected<NodeId, DocError> insert_node(Document& doc, Node record, NodeId parent,
                                            std::optional<std::size_t> position) {
  return insert_record(doc, std::move(record), parent, position, false);
}

std::expected<NodeId, DocError> insert_node_below(Document& doc, Node record, NodeId parent, std::size_t parent_depth,
                                                  std::optional<std::size_t> position) {
  return insert_record(doc, std::move(record), parent, position, false, parent_depth);
}

std::expected<NodeId, DocError> insert_new_node(Document& doc, NodeId parent, NodeKind kind, std::string_view name,
                                                double x, double y, double width, double height) {
  auto id = doc.new_node_id();
  if (!id) return id;
  Node record = Node::make(*id, std::move(kind), name, width, height);
  record.transform = geom::Transform{1, 0, 0, 1, x, y};
  // new_node_id gives an id that no record holds.
  return insert_record(doc, std::move(record), parent, std::nullopt, true);
}

std::expected<NodeId, DocError> add_page(Document& doc, std::string_view name) {
  auto id = doc.new_node_id();
  if (!id) return id;
  doc.put_node(NodeRef(new_page_record(*id, name)), true);
  doc.pages.push_back(*id);
  return id;
}

std::expected<NodeId, DocError> insert_page(Document& doc, Node record) {
  const NodeId id = record.id;
  if (!record.is(NodeType::Page)) return std::unexpected(DocError::other(fmt::format("{} is not a page", id)));
  if (doc.node(id)) return std::unexpected(DocError::already_exists(id));
  doc.raise_next_id_past(id);
  record.parent.reset();
  record.children.clear();
  doc.put_node(NodeRef(std::move(record)), true);
  doc.pages.push_back(id);
  return id;
}

std::expected<NodeId, DocError> library_components_page(Document& doc) {
  if (const std::optional<NodeId> store = doc.libraries->store) {
    const Node* s = doc.node(*store);
    const bool listed = std::find(doc.pages.begin(), doc.pages.end(), *store) != doc.pages.end();
    if (s && s->is(NodeType::Page) && !s->parent && (!listed || doc.pages.empty())) return *store;
  }
  auto id = doc.new_node_id();
  if (!id) return id;
  doc.put_node(NodeRef(new_page_record(*id, "Library components")), true);
  doc.libraries.make_mut().store = *id;
  return id;
}

std::expected<void, DocError> remove_node(Document& doc, NodeId id) {
  // A layer without children that is not a page is its whole subtree, and
  // nothing else needs asking before it goes: it is found and removed in
  // one walk down the layer map, and its parent's list changes after. The
  // record is read (its kind, its parent, its children) from lines of its
  // own; in a document larger than the caches each is a miss to memory,
  // asked for together so that they overlap instead of following one
  // another.
  bool found = false;
  std::optional<NodeId> parent_of_leaf;
  const bool removed = doc.erase_node_if(
      id,
      [&](const Node& n) {
        base::prefetch_bytes(&n, sizeof(Node));
        found = true;
        if (n.is(NodeType::Page) || !n.children.empty()) return false;
        parent_of_leaf = n.parent;
        return true;
      },
      true);
  if (!found) return std::unexpected(DocError::no_such_node(id));
  if (removed) {
    // A parent that is the layer itself went with it.
    if (parent_of_leaf) {
      if (Node* p = doc.get_node_mut(*parent_of_leaf)) erase_all(p->children, id);
    }
    return {};
  }
  const Node* n = doc.node(id);
  if (n->is(NodeType::Page)) {
    if (doc.pages.size() < 2) return std::unexpected(DocError::other("a file needs at least one page"));
    erase_all(doc.pages, id);
    if (doc.current_page == id) {
      doc.current_page = doc.pages.empty() ? std::nullopt : std::optional<NodeId>(doc.pages.front());
    }
  }
  // A page without children is its whole subtree: it goes without the
  // walk that would look it up again. Asked before its parent's list
  // changes, which would be its own if it were listed under itself.
  const bool alone = n->children.empty();
  if (const std::optional<NodeId> parent = n->parent) {
    if (Node* p = doc.get_node_mut(*parent)) erase_all(p->children, id);
  }
  if (alone) {
    doc.erase_node(id, true);
    return {};
  }
  for (NodeId gone : subtree_ids(doc, id)) doc.erase_node(gone, true);
  return {};
}

std::expected<void, DocError> move_node(Document& doc, NodeId id, NodeId new_parent,
                                        std::optional<std::size_t> position) {
  const Node* target = doc.node(new_parent);
  const Node* n = doc.node(id);
  const std::size_t height = n ? moved_height(doc, *n, new_parent) : 0;
  const Placement placement = placement_under(doc, id, new_parent, target, height);
  if (placement == Placement::Cycle) return std::unexpected(DocError::would_create_cycle(id, new_parent));
  if (auto ok = check_container(target, new_parent); !ok) return std::unexpected(ok.error());
  if (!n) return std::unexpected(DocError::no_such_node(id));
  if (auto ok = check_kind_fits(doc, *n, new_parent); !ok) return std::unexpected(ok.error());
  if (placement == Placement::TooDeep) return std::unexpected(too_deep());

  const geom::Transform m = world_transform(doc, id);
  const std::optional<NodeId> old_parent = n->parent;
  std::optional<std::size_t> old_index;
  if (old_parent) {
    if (const Node* op = doc.node(*old_parent)) {
      if (const std::size_t i = op->children.index_of(id); i != ChildList::npos) old_index = i;
    }
    if (Node* op = doc.get_node_mut(*old_parent)) erase_all(op->children, id);
  }
  const geom::Transform p = world_transform(doc, new_parent);

  Node* np = *doc.node_mut(new_parent);
  std::size_t index = np->children.size();
  if (position) {
    index = *position;
    if (old_parent && *old_parent == new_parent && old_index && *old_index < index) --index;
  }
  index = std::min(index, np->children.size());
  np->children.insert(np->children.begin() + static_cast<std::ptrdiff_t>(index), id);

  Node* moved = *doc.node_mut(id);
  moved->parent = new_parent;
  // Keeps the page placement; when the new parent's placement cannot be
  // inverted, or the re-expressed transform would overflow, the old local
  // transform is kept rather than one with NaNs or infinities.
  if (geom::is_invertible(p)) {
    const geom::Transform local = geom::affine_mul(geom::affine_inverse(p), m);
    if (local.is_finite()) moved->transform = local;
  }
  return {};
}

std::expected<void, DocError> reparent_node(Document& doc, NodeId id, NodeId new_parent, std::size_t index) {
  const Node* n = doc.node(id);
  if (!n) return std::unexpected(DocError::no_such_node(id));
  if (n->is(NodeType::Page)) return std::unexpected(pages_cant_move());
  const Node* target = doc.node(new_parent);
  if (auto ok = check_container(target, new_parent); !ok) return std::unexpected(ok.error());
  // The same kind rule as inserting and moving: a record operation from a
  // peer must not make a tree that no later read of the file accepts.
  if (n->is(NodeType::Section) && !accepts_section(doc, new_parent)) return std::unexpected(sections_cant_go_there());
  switch (placement_under(doc, id, new_parent, target, moved_height(doc, *n, new_parent))) {
    case Placement::Fits: break;
    case Placement::Cycle: return std::unexpected(DocError::would_create_cycle(id, new_parent));
    case Placement::TooDeep: return std::unexpected(too_deep());
  }
  if (const std::optional<NodeId> old_parent = n->parent) {
    if (Node* op = doc.get_node_mut(*old_parent)) erase_all(op->children, id);
  }
  Node* np = *doc.node_mut(new_parent);
  np->children.insert(np->children.begin() + static_cast<std::ptrdiff_t>(std::min(index, np->children.size())), id);
  (*doc.node_mut(id))->parent = new_parent;
  return {};
}

std::expected<void, DocError> reorder_node(Document& doc, NodeId id, std::size_t index) {
  const Node* n = doc.node(id);
  if (!n) return std::unexpected(DocError::no_such_node(id));
  if (!n->parent) return std::unexpected(DocError::other("page"));
  const NodeId parent = *n->parent;
  Node* p = doc.get_node_mut(parent);
  if (!p) return std::unexpected(DocError::no_such_node(parent));
  erase_all(p->children, id);
  p->children.insert(p->children.begin() + static_cast<std::ptrdiff_t>(std::min(index, p->children.size())), id);
  return {};
}

namespace {

// The records a copy takes (those the map names) must form one tree under the
// root: each once, none a page, and each reached from the root through
// children that name their parent back. Any other record would be stored
// with its parent cleared or pointing at a record that does not list it, a
// layer on no page that the next clean-up deletes.
std::expected<void, DocError> check_copied_set(std::span<const Node> records, const std::map<NodeId, NodeId>& id_map,
                                               NodeId root) {
  std::unordered_map<NodeId, const Node*> copied;
  for (const Node& rec : records) {
    if (!id_map.contains(rec.id)) continue;
    if (rec.is(NodeType::Page)) return std::unexpected(DocError::other("pages can't be copied into nodes"));
    if (!copied.emplace(rec.id, &rec).second) {
      return std::unexpected(DocError::other(fmt::format("node {} is given twice in the copy", rec.id)));
    }
  }
  std::unordered_set<NodeId> reached{root};
  std::vector<NodeId> stack{root};
  while (!stack.empty()) {
    const Node& rec = *copied.at(stack.back());
    stack.pop_back();
    for (NodeId child : rec.children) {
      auto c = copied.find(child);
      if (c == copied.end() || c->second->parent != rec.id || !reached.insert(child).second) continue;
      stack.push_back(child);
    }
  }
  if (reached.size() == copied.size()) return {};
  for (const Node& rec : records) {
    if (copied.contains(rec.id) && !reached.contains(rec.id)) {
      return std::unexpected(
          DocError::other(fmt::format("node {} is not in the copied tree under {}", rec.id, root)));
    }
  }
  return {};
}

}  // namespace

std::expected<NodeId, DocError> copy_subtree_into(Document& doc, std::span<const Node> records,
                                                  const std::map<NodeId, NodeId>& id_map, NodeId root,
                                                  NodeId parent, std::optional<std::size_t> position) {
  if (auto ok = check_container(doc, parent); !ok) return std::unexpected(ok.error());
  auto root_it = id_map.find(root);
  if (root_it == id_map.end()) return std::unexpected(DocError::no_such_node(root));
  // Without the root's record the parent would list a child that no record
  // holds.
  if (std::none_of(records.begin(), records.end(), [&](const Node& rec) { return rec.id == root; })) {
    return std::unexpected(DocError::no_such_node(root));
  }
  if (auto ok = check_copied_set(records, id_map, root); !ok) return std::unexpected(ok.error());
  // The copy's deepest layer must fit under the limit, not only its root.
  std::unordered_map<NodeId, const Node*> by_id;
  for (const Node& rec : records)
    if (id_map.contains(rec.id)) by_id.emplace(rec.id, &rec);
  const std::size_t height = tree_height(root, [&](NodeId id, auto&& visit) {
    if (const auto it = by_id.find(id); it != by_id.end())
      for (NodeId child : it->second->children)
        if (by_id.contains(child)) visit(child);
  });
  if (placement_under(doc, std::nullopt, parent, nullptr, height) == Placement::TooDeep)
    return std::unexpected(too_deep());
  // A copy must never take the place of a layer already in the document, nor
  // give one new id to two copied layers (the second would overwrite the
  // first and its parent would list it twice).
  std::set<NodeId> new_ids;
  for (const Node& rec : records) {
    auto it = id_map.find(rec.id);
    if (it == id_map.end()) continue;
    if (doc.node(it->second)) return std::unexpected(DocError::already_exists(it->second));
    if (!new_ids.insert(it->second).second) {
      return std::unexpected(DocError::other(fmt::format("the copy gives id {} to two layers", it->second)));
    }
  }
  for (const Node& rec : records) {
    auto it = id_map.find(rec.id);
    if (it == id_map.end()) continue;
    Node copy = rec;
    copy.id = it->second;
    copy.children.clear();
    for (NodeId child : rec.children) {
      if (auto c = id_map.find(child); c != id_map.end()) copy.children.push_back(c->second);
    }
    if (rec.id == root) {
      copy.parent = parent;
    } else {
      copy.parent.reset();
      if (rec.parent) {
        if (auto p = id_map.find(*rec.parent); p != id_map.end()) copy.parent = p->second;
      }
    }
    if (!copy.rare().interactions.empty()) {
      for (Interaction& interaction : copy.rare_mut().interactions)
        rewrite_action_targets(interaction.actions, id_map);
    }
    if (auto* instance = copy.as<NodeKind::Instance>()) {
      if (auto c = id_map.find(instance->component); c != id_map.end()) instance->component = c->second;
    }
    if (!copy.fills.empty()) rewrite_pattern_sources(copy.fills.mut(), id_map);
    if (!copy.strokes.empty()) rewrite_pattern_sources(copy.strokes.mut(), id_map);
    doc.raise_next_id_past(copy.id);
    doc.put_node(NodeRef(std::move(copy)), true);
  }
  Node* p = *doc.node_mut(parent);
  p->children.insert(p->children.begin() + static_cast<std::ptrdiff_t>(clamp_index(position, p->children.size())),
                     root_it->second);
  return root_it->second;
}

std::expected<NodeId, DocError> duplicate_subtree(Document& doc, NodeId root, NodeId parent,
                                                  std::optional<std::size_t> position) {
  if (auto ok = check_container(doc, parent); !ok) return std::unexpected(ok.error());
  const Node* top = doc.node(root);
  if (!top) return std::unexpected(DocError::no_such_node(root));
  if (top->is(NodeType::Page)) return std::unexpected(DocError::other("pages can't be copied into nodes"));
  std::vector<Node> records;
  std::map<NodeId, NodeId> id_map;
  // The new ids are not in the map until the copy is made, so each one is
  // reserved against the next.
  std::set<NodeId> taken;
  for (NodeId id : subtree_ids(doc, root)) {
    const Node* n = doc.node(id);
    if (!n) continue;
    records.push_back(*n);
    auto fresh = doc.new_node_id(taken);
    if (!fresh) return std::unexpected(fresh.error());
    taken.insert(*fresh);
    id_map.emplace(id, *fresh);
  }
  return copy_subtree_into(doc, records, id_map, root, parent, position);
}

}  // namespace sketvane::doc
