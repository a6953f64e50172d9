#include "doc/tree/normalize.hpp"

#include <algorithm>
#include <fmt/format.h>
#include <set>
#include <span>
#include <unordered_set>

#include "doc/variables/style.hpp"
#include "doc/variables/text_styles.hpp"
#include "doc/text/text.hpp"
#include "doc/tree/tree.hpp"

namespace sketvane::doc {

namespace {

// The records reachable from the parentless pages through children that
// name the node they are reached from as parent.
std::unordered_set<NodeId> reachable_from_pages(const Document& doc) {
  std::unordered_set<NodeId> seen;
  std::vector<NodeId> stack;
  for (const auto& [id, rec] : doc.nodes()) {
    if (rec->is(NodeType::Page) && !rec->parent) {
      seen.insert(id);
      stack.push_back(id);
    }
  }
  while (!stack.empty()) {
    const NodeId id = stack.back();
    stack.pop_back();
    const Node* n = doc.node(id);
    for (NodeId child : n->children) {
      const Node* c = doc.node(child);
      if (!c || c->parent != id || seen.contains(child)) continue;
      seen.insert(child);
      stack.push_back(child);
    }
  }
  return seen;
}

bool contains(const std::vector<NodeId>& list, NodeId id) {
  return std::find(list.begin(), list.end(), id) != list.end();
}

bool spans_carry_style_id(const TextData& text) {
  for (const StyleSpan& span : style_spans(text)) {
    if (span.style && span.style->style_id) return true;
  }
  return false;
}

}  // namespace

void Document::normalize() {
  // 1. Ids agree with their keys; pages have no parent.
  std::vector<NodeRef> fixes;
  for (const auto& [id, rec] : nodes_) {
    if (rec->id == id && !(rec->is(NodeType::Page) && rec->parent)) continue;
    NodeRef fixed = rec;
    Node& n = fixed.make_mut();
    n.id = id;
    if (n.is(NodeType::Page)) n.parent.reset();
    fixes.push_back(std::move(fixed));
  }
  for (NodeRef& f : fixes) put_node(std::move(f), false);
  fixes.clear();

  // 2-3. Children lists keep each child once, and only children that name
  // this node as their parent.
  for (const auto& [id, rec] : nodes_) {
    std::vector<NodeId> kept;
    std::set<NodeId> seen;
    for (NodeId child : rec->children) {
      const Node* c = node(child);
      if (!c || c->parent != id || !seen.insert(child).second) continue;
      kept.push_back(child);
    }
    if (kept == rec->children) continue;
    NodeRef fixed = rec;
    fixed.make_mut().children = std::move(kept);
    fixes.push_back(std::move(fixed));
  }
  for (NodeRef& f : fixes) put_node(std::move(f), false);

  // 4. Whatever the pages do not reach goes: detached layers, broken parent
  // chains and cycles.
  const std::unordered_set<NodeId> keep = reachable_from_pages(*this);
  std::vector<NodeId> gone;
  for (const auto& [id, rec] : nodes_) {
    if (!keep.contains(id)) gone.push_back(id);
  }
  for (NodeId id : gone) erase_node(id, false);

  // 5. Dev snapshots only of layers still marked ready and changed.
  std::erase_if(dev_snapshots, [&](const auto& entry) {
    const auto& [layer, snapshot] = entry;
    const Node* n = node(layer);
    return !n || n->rare().dev_status != DevStatus::ReadyForDev || !n->rare().dev_changed || !snapshot ||
           snapshot->nodes.empty() || !snapshot->nodes.front() || snapshot->nodes.front()->id != layer;
  });

  // 6. The library store must be a page.
  if (const std::optional<NodeId> store = libraries->store) {
    const Node* s = node(*store);
    if (!s || !s->is(NodeType::Page)) libraries.make_mut().store.reset();
  }
  const std::optional<NodeId> store = libraries->store;

  // 7-8. The page list holds every page but the store, listed ones first.
  std::erase_if(pages, [&](NodeId id) {
    const Node* n = node(id);
    return !n || !n->is(NodeType::Page) || id == store;
  });
  const std::unordered_set<NodeId> listed(pages.begin(), pages.end());
  std::vector<NodeId> missing;
  for (const auto& [id, rec] : nodes_) {
    if (rec->is(NodeType::Page) && id != store && !listed.contains(id)) missing.push_back(id);
  }
  pages.insert(pages.end(), missing.begin(), missing.end());

  // 9. A file always has a page.
  if (pages.empty()) {
    if (auto page = add_page(*this, "Page 1")) current_page = *page;
  }

  // 10. New ids lie above every id in use.
  next_free_id(id_client);

  // 11.
  if (!current_page || !contains(pages, *current_page)) {
    current_page = pages.empty() ? std::nullopt : std::optional<NodeId>(pages.front());
  }

  // 12.
  normalize_texts();
}

void Document::normalize_texts() {
  const TextStyleTable text_styles = text_style_table(*this);
  std::vector<NodeRef> fixes;
  for (const auto& [id, rec] : nodes_) {
    const auto* text = rec->as<NodeKind::Text>();
    if (!text || !rec->rare().styles.text || spans_carry_style_id(*text)) continue;
    NodeRef fixed = rec;
    Node& n = fixed.make_mut();
    auto& data = *n.as<NodeKind::Text>();
    const std::string link = *n.rare().styles.text;
    if (auto it = text_styles.find(link); it != text_styles.end()) data.bind_matching_styles(it->second, link);
    const CommonStyleId common = data.common_style_id();
    if (const auto* one = std::get_if<CommonStyleId::Id>(&common.value)) {
      n.rare_mut().styles.text = one->id;
    } else {
      n.rare_mut().styles.text.reset();
    }
    if (n == *rec) continue;
    fixes.push_back(std::move(fixed));
  }
  for (NodeRef& f : fixes) put_node(std::move(f), false);
}

bool tree_is_sound(const Document& doc) {
  TreeCheck check;
  for (const auto& [key, rec] : doc.nodes()) check.add(key, *rec);
  return check.sound(doc.pages, doc.libraries->store);
}

void TreeCheck::add(NodeId key, const Node& n) {
  if (broken_) return;
  if (n.id != key || children_.size() + n.children.size() >= UINT32_MAX) {
    broken_ = true;
    return;
  }
  if (!recs_.empty() && key <= recs_.back().id) ascending_ = false;
  recs_.push_back(Rec{.id = key,
                      .parent = n.parent.value_or(0),
                      .children_at = static_cast<std::uint32_t>(children_.size()),
                      .children = static_cast<std::uint32_t>(n.children.size()),
                      .has_parent = n.parent.has_value(),
                      .page = n.is(NodeType::Page)});
  n.children.for_each_run([&](std::span<const NodeId> run) { children_.insert(children_.end(), run.begin(), run.end()); });
}

bool TreeCheck::sound(const std::vector<NodeId>& pages, std::optional<NodeId> store) {
  if (broken_) return false;
  // The records in id order, each found again by its id through a table
  // when the ids are dense (as ids handed out one after another are) or by
  // a binary search otherwise: no hash sets, no map lookups.
  if (!ascending_) {
    std::stable_sort(recs_.begin(), recs_.end(), [](const Rec& a, const Rec& b) { return a.id < b.id; });
    for (std::size_t i = 1; i < recs_.size(); ++i) {
      if (recs_[i].id == recs_[i - 1].id) return false;
    }
  }
  const std::size_t count = recs_.size();
  if (count == 0) return true;
  constexpr std::size_t npos = static_cast<std::size_t>(-1);
  const NodeId lowest = recs_.front().id;
  const NodeId span = recs_.back().id - lowest;
  std::vector<std::uint32_t> dense;
  if (span < 4 * static_cast<std::uint64_t>(count) && count < UINT32_MAX) {
    dense.assign(static_cast<std::size_t>(span) + 1, UINT32_MAX);
    for (std::size_t i = 0; i < count; ++i) dense[static_cast<std::size_t>(recs_[i].id - lowest)] = static_cast<std::uint32_t>(i);
  }
  const auto find = [&](NodeId id) -> std::size_t {
    if (!dense.empty()) {
      if (id < lowest || id - lowest >= dense.size()) return npos;
      const std::uint32_t at = dense[static_cast<std::size_t>(id - lowest)];
      return at == UINT32_MAX ? npos : at;
    }
    const auto it = std::lower_bound(recs_.begin(), recs_.end(), id, [](const Rec& r, NodeId v) { return r.id < v; });
    return it != recs_.end() && it->id == id ? static_cast<std::size_t>(it - recs_.begin()) : npos;
  };
  const auto children = [&](const Rec& r) {
    return std::span<const NodeId>(children_.data() + r.children_at, r.children);
  };

  // Pages have no parent and every other layer has one; each child listed
  // once, by the layer it names as parent; every layer with a parent listed.
  std::vector<std::uint8_t> listed(count, 0);
  for (const Rec& r : recs_) {
    if (r.page == r.has_parent) return false;
    for (NodeId child : children(r)) {
      const std::size_t at = find(child);
      if (at == npos || !recs_[at].has_parent || recs_[at].parent != r.id || listed[at]) return false;
      listed[at] = 1;
    }
  }
  for (std::size_t i = 0; i < count; ++i) {
    if (recs_[i].has_parent && !listed[i]) return false;
  }

  // The page list holds pages only, and every page but the library store.
  std::vector<std::uint8_t> in_list(count, 0);
  for (NodeId page : pages) {
    const std::size_t at = find(page);
    if (at == npos) continue;
    if (!recs_[at].page) return false;
    in_list[at] = 1;
  }
  for (std::size_t i = 0; i < count; ++i) {
    if (recs_[i].page && !in_list[i] && store != recs_[i].id) return false;
  }

  // With the links above consistent each layer is met once going down from
  // the pages; a cycle of layers naming each other is never met.
  std::vector<std::size_t> stack;
  std::size_t reached = 0;
  for (std::size_t i = 0; i < count; ++i) {
    if (recs_[i].page) stack.push_back(i);
  }
  while (!stack.empty()) {
    const Rec& r = recs_[stack.back()];
    stack.pop_back();
    ++reached;
    for (NodeId child : children(r)) stack.push_back(find(child));
  }
  return reached == count;
}

std::vector<std::string> validate_tree(const Document& doc) {
  if (tree_is_sound(doc)) return {};
  return detail::validate_tree_reference(doc);
}

std::vector<std::string> detail::validate_tree_reference(const Document& doc) {
  std::vector<std::string> out;
  const std::optional<NodeId> store = doc.libraries->store;
  // Looked up once per record below: searching the lists each time would
  // make a page with many layers (or a file with many pages) quadratic.
  const std::unordered_set<NodeId> page_list(doc.pages.begin(), doc.pages.end());
  std::unordered_set<NodeId> listed_by_parent;
  for (const auto& [key, rec] : doc.nodes()) {
    for (NodeId child : rec->children) {
      const Node* c = doc.node(child);
      if (c && c->parent == key) listed_by_parent.insert(child);
    }
  }
  for (const auto& [key, rec] : doc.nodes()) {
    const Node& n = *rec;
    if (n.id != key) out.push_back(fmt::format("node key {} has id {}", key, n.id));
    std::set<NodeId> seen;
    for (NodeId child : n.children) {
      if (!seen.insert(child).second) out.push_back(fmt::format("child {} listed twice in {}", child, key));
      const Node* c = doc.node(child);
      if (!c) {
        out.push_back(fmt::format("child {} of {} missing", child, key));
      } else if (c->parent != key) {
        out.push_back(fmt::format("child {} of {} has another parent", child, key));
      }
    }
    if (n.parent && !listed_by_parent.contains(key)) {
      out.push_back(fmt::format("{} not listed in parent {}", key, *n.parent));
    }
    const bool listed = page_list.contains(key);
    const bool page = n.is(NodeType::Page);
    if ((listed && !page) || (page && !listed && store != key)) {
      out.push_back(fmt::format("page list mismatch for {}", key));
    }
    if (page && n.parent) out.push_back(fmt::format("page {} has a parent", key));
  }
  const std::unordered_set<NodeId> reached = reachable_from_pages(doc);
  for (const auto& [key, rec] : doc.nodes()) {
    if (!reached.contains(key)) out.push_back(fmt::format("{} is not under a page (cycle or detached)", key));
  }
  return out;
}

std::optional<std::vector<NodeId>> changed_node_ids(const NodeMap& a, const NodeMap& b, std::uint64_t limit) {
  std::vector<NodeId> out;
  if (a.shares_root_with(b)) return out;
  bool over = false;
  // The map's walk skips shared subtrees and reports a key held by both only
  // when the records differ (same record, or equal field by field).
  a.diff(b, [&](const NodeId& id, const NodeRef*, const NodeRef*) {
    if (out.size() >= limit) {
      over = true;
      return false;
    }
    out.push_back(id);
    return true;
  });
  if (over) return std::nullopt;
  return out;
}

bool node_content_eq(const Node& a, const Node& b) {
  if (a == b) return true;
  auto strip = [](const Node& n) {
    Node c = n;
    if (const NodeRare& r = c.rare();
        r.dev_status != DevStatus::None || r.dev_changed || !r.dev_note.empty()) {
      NodeRare& w = c.rare_mut();
      w.dev_status = DevStatus::None;
      w.dev_changed = false;
      w.dev_note.clear();
    }
    if (auto* section = c.as<NodeKind::Section>()) section->contents_hidden = false;
    return c;
  };
  return strip(a) == strip(b);
}

bool store_node_if_changed(Document& doc, NodeRef record, bool keep_changed) {
  const NodeId id = record->id;
  const NodeRef* stored = doc.node_ref(id);
  if (!stored) return false;
  if (stored->same_record(record) || stored->get() == record.get()) return false;
  doc.put_node(std::move(record), false);
  if (!keep_changed) doc.changed.erase(id);
  return true;
}

}  // namespace sketvane::doc
