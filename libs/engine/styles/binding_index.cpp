/*
 * Keeps reverse maps from variable references and style ids to the layers that hold them, and uses
 * them to find the layers an edit of variables or styles can touch. Syncing compares the
 * document's layer map with the one last seen, takes the old record of each changed layer out and
 * puts the new one in, or starts again from every layer. Separately, two sets of variables are
 * compared to get the changed references, which are widened along alias chains. The layer queries
 * join both halves, and sync the index before they read it.
 */
#include "engine/styles/binding_index_p.hpp"

#include <algorithm>
#include <deque>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "doc/tree/normalize.hpp"

namespace sketvane::engine::detail {

namespace {

// The style references of a layer: its five links and the style ids its
// text carries, each once.
std::vector<std::string_view> style_refs_of(const doc::Node& n) {
  // The views point into the layer's own strings, so the result must not outlive the layer record.
  std::vector<std::string_view> out;
  auto put = [&](const std::optional<std::string>& ref) {
    if (ref && std::ranges::find(out, std::string_view(*ref)) == out.end()) out.emplace_back(*ref);
  };
  const doc::StyleRefs& refs = n.rare().styles;
  put(refs.fill);
  put(refs.stroke);
  put(refs.effect);
  put(refs.grid);
  put(refs.text);
  if (const auto* text = n.as<doc::NodeKind::Text>()) {
    put(text->style.style_id);
    for (const doc::StyleRun& r : text->runs) put(r.style.style_id);
  }
  return out;
}

void insert_into(std::map<std::string, std::set<NodeId>, std::less<>>& map, std::string_view key, NodeId id) {
  auto it = map.find(key);
  // The key is copied into a string only when it is new; the lookup itself works on the view.
  if (it == map.end()) it = map.emplace(std::string(key), std::set<NodeId>{}).first;
  it->second.insert(id);
}

void erase_from(std::map<std::string, std::set<NodeId>, std::less<>>& map, std::string_view key, NodeId id) {
  const auto it = map.find(key);
  if (it == map.end()) return;
  it->second.erase(id);
  // A key whose last layer goes is dropped, so the map holds only references in use. An unknown
  // key is ignored, which matters when one layer binds two properties to the same variable: the
  // first erase may already have removed the key.
  if (it->second.empty()) map.erase(it);
}

void add_all(const std::map<std::string, std::set<NodeId>, std::less<>>& map, std::string_view key,
             std::vector<NodeId>& out) {
  if (const auto it = map.find(key); it != map.end()) out.insert(out.end(), it->second.begin(), it->second.end());
}

}  // namespace

void BindingIndex::add(const doc::Node& n) {
  const auto& bound = n.rare().bound;
  if (!bound.empty()) {
    bound_.insert(n.id);
    for (const auto& [key, reference] : bound) insert_into(by_variable_, reference, n.id);
  }
  for (std::string_view ref : style_refs_of(n)) insert_into(by_style_, ref, n.id);
}

// The keys to erase are read from the record passed in, so it must be the record that was added.
// Passing the layer's newer state would leave its old references behind.
void BindingIndex::remove(const doc::Node& n) {
  const auto& bound = n.rare().bound;
  if (!bound.empty()) {
    bound_.erase(n.id);
    for (const auto& [key, reference] : bound) erase_from(by_variable_, reference, n.id);
  }
  for (std::string_view ref : style_refs_of(n)) erase_from(by_style_, ref, n.id);
}

void BindingIndex::rebuild(const doc::Document& document) {
  by_variable_.clear();
  by_style_.clear();
  bound_.clear();
  for (const auto& [id, record] : document.nodes()) add(*record);
  ++rebuilds_;
}

void BindingIndex::sync(const doc::Document& document) {
  const doc::NodeMap& now = document.nodes();
  // Past a sixteenth of the layers, reading every layer costs about as
  // much as following the changes.
  const std::uint64_t limit = std::max<std::uint64_t>(1024, now.size() / 16);
  // The limit is 1024 for a document of 10,000 layers, as a sixteenth is only 625, and 10,000 for
  // one of 160,000.
  std::optional<std::vector<NodeId>> changed;
  if (seen_) changed = doc::changed_node_ids(*seen_, now, limit);
  if (!changed) {
    rebuild(document);
  } else {
    for (NodeId id : *changed) {
      // The old record must go before the new one comes in: where both hold the same reference,
      // the reverse order would erase the entry just added. A deleted layer gets only the removal,
      // a new one only the addition.
      if (const doc::NodeRef* before = seen_->find(id)) remove(**before);
      if (const doc::Node* n = document.node(id)) add(*n);
    }
  }
  // Replaced last, since the loop above still reads the old records from it.
  seen_ = now;
}

void BindingIndex::add_bound_to(std::string_view reference, std::vector<NodeId>& out) const {
  add_all(by_variable_, reference, out);
}

void BindingIndex::add_linked_to(std::string_view reference, std::vector<NodeId>& out) const {
  add_all(by_style_, reference, out);
}

std::vector<NodeId> BindingIndex::linked_to(std::string_view reference) const {
  const auto it = by_style_.find(reference);
  if (it == by_style_.end()) return {};
  return {it->second.begin(), it->second.end()};
}

std::optional<RefSet> changed_variable_references(const doc::Variables& before, const doc::Variables& now) {
  if (before.collections != now.collections) return std::nullopt;
  std::unordered_map<std::string_view, const doc::Variable*> old_by_id;
  std::unordered_map<std::string_view, const doc::Variable*> new_by_id;
  // Variables are matched by id, so a repeated id in either list makes the comparison impossible
  // and every reference counts as changed.
  for (const doc::Variable& v : before.variables)
    if (!old_by_id.emplace(v.id, &v).second) return std::nullopt;
  for (const doc::Variable& v : now.variables)
    if (!new_by_id.emplace(v.id, &v).second) return std::nullopt;
  // The variables both lists hold must keep their order, or a reference
  // that two of them answer to could find the other one first.
  std::vector<std::string_view> kept_before;
  std::vector<std::string_view> kept_now;
  for (const doc::Variable& v : before.variables)
    if (new_by_id.contains(v.id)) kept_before.emplace_back(v.id);
  for (const doc::Variable& v : now.variables)
    if (old_by_id.contains(v.id)) kept_now.emplace_back(v.id);
  // Additions and removals alone pass: a, b, c against a, d, c keeps a, c on both sides. Swapping
  // a, b to b, a does not.
  if (kept_before != kept_now) return std::nullopt;

  RefSet refs;
  for (const doc::Variable& v : now.variables) {
    const auto it = old_by_id.find(v.id);
    if (it != old_by_id.end() && *it->second == v) continue;
    refs.insert(v.id);
    refs.insert(v.name);
    // A binding may still hold the old name. Renaming a variable with id v1 from ink to text
    // therefore adds v1, text and ink.
    if (it != old_by_id.end()) refs.insert(it->second->name);
  }
  for (const doc::Variable& v : before.variables) {
    if (new_by_id.contains(v.id)) continue;
    refs.insert(v.id);
    refs.insert(v.name);
  }
  // Following aliases in the new variables is enough: a variable whose own alias was altered or
  // removed is already among the references.
  return with_aliases(now, std::move(refs));
}

RefSet with_aliases(const doc::Variables& variables, RefSet refs) {
  std::deque<std::string> queue(refs.begin(), refs.end());
  auto mark = [&](const std::string& ref) {
    // Only a reference seen for the first time is queued, so alias cycles end. If b is an alias of
    // a, and c of b, starting from a marks b, then c.
    if (refs.insert(ref).second) queue.push_back(ref);
  };
  // A variable whose value is an alias of a changed reference changes too.
  std::unordered_map<std::string_view, std::vector<const doc::Variable*>> aliased_by;
  // Turns the aliases round, from target to the variables that point at it, so each step of the
  // walk is one lookup. A variable that aliases one target in several modes is listed several
  // times, which marking absorbs.
  for (const doc::Variable& v : variables.variables) {
    for (const auto& [mode, value] : v.values) {
      if (const auto* alias = std::get_if<doc::VariableValue::Alias>(&value.value)) aliased_by[alias->id].push_back(&v);
    }
  }
  while (!queue.empty()) {
    const std::string ref = std::move(queue.front());
    queue.pop_front();
    const auto it = aliased_by.find(ref);
    if (it == aliased_by.end()) continue;
    for (const doc::Variable* v : it->second) {
      mark(v->id);
      mark(v->name);
    }
  }
  return refs;
}

pathops::ScopeIds layers_for_variables(BindingIndex& index, const doc::Document& document,
                                       const doc::Document& before) {
  return layers_for_references(index, document, changed_variable_references(before.variables, document.variables));
}

pathops::ScopeIds layers_for_references(BindingIndex& index, const doc::Document& document,
                                        const std::optional<RefSet>& refs) {
  // The lookups below read the index as it stands, so it has to match this document first.
  index.sync(document);
  // Runs of ascending ids, one a reference and style, put in order once.
  std::vector<NodeId> out;
  if (refs) {
    for (const std::string& ref : *refs) index.add_bound_to(ref, out);
  } else {
    out.assign(index.bound_layers().begin(), index.bound_layers().end());
  }
  for (const doc::Style& style : document.styles) {
    // A style without bindings can't change with a variable, so its layers are left out even when
    // every reference counts as changed.
    if (style.bound.empty()) continue;
    const bool uses_changed =
        !refs || std::ranges::any_of(style.bound, [&](const auto& entry) { return refs->contains(entry.second); });
    if (uses_changed) index.add_linked_to(style.id, out);
  }
  return pathops::ScopeIds(std::move(out));
}

}  // namespace sketvane::engine::detail
