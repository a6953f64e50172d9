#include "engine/library/copy_edit_rule.hpp"

#include <algorithm>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "doc/tree/tree.hpp"
#include "doc/tree/walk_limits.hpp"
#include "engine/library/library_rules.hpp"
#include "engine/library/variable_edits.hpp"

namespace sketvane::engine {

namespace {

// The first item of a list under each id.
template <class T>
using ById = std::unordered_map<std::string_view, const T*>;

template <class List>
ById<typename List::value_type> index_by_id(const List& items) {
  ById<typename List::value_type> out;
  out.reserve(items.size());
  for (const auto& item : items) out.try_emplace(item.id, &item);
  return out;
}

// Absent on both sides, or present on both and equal in every field.
template <class T>
bool same_on_both_sides(const ById<T>& before, const ById<T>& after, std::string_view id) {
  const auto was = before.find(id);
  const auto is = after.find(id);
  if ((was == before.end()) != (is == after.end())) return false;
  return was == before.end() || *was->second == *is->second;
}

template <class List>
bool copies_unchanged(std::span<const doc::ImportedRecord> records, const List& before, const List& after) {
  if (records.empty()) return true;
  const auto was = index_by_id(before);
  const auto is = index_by_id(after);
  return std::all_of(records.begin(), records.end(),
                     [&](const doc::ImportedRecord& r) { return same_on_both_sides(was, is, r.local); });
}

std::unordered_set<std::string_view> locals_of(std::span<const doc::ImportedRecord> records) {
  std::unordered_set<std::string_view> out;
  out.reserve(records.size());
  for (const doc::ImportedRecord& r : records) out.insert(r.local);
  return out;
}

bool variable_copies_unchanged(const doc::Libraries& libraries, const doc::Variables& before,
                               const doc::Variables& after) {
  if (libraries.variables.empty() && libraries.collections.empty()) return true;
  // Lists that neither side wrote are the very same shared lists.
  if (before.collections == after.collections && before.variables == after.variables) return true;
  if (!copies_unchanged(libraries.variables, before.variables.items(), after.variables.items())) return false;
  if (!copies_unchanged(libraries.collections, before.collections.get(), after.collections.get())) return false;
  if (libraries.collections.empty()) return true;
  // A copied collection holds the library's variables and no others.
  const auto copied_collections = locals_of(libraries.collections);
  const auto copied_variables = locals_of(libraries.variables);
  return std::none_of(after.variables.begin(), after.variables.end(), [&](const doc::Variable& v) {
    return copied_collections.contains(v.collection) && !copied_variables.contains(v.id);
  });
}

// Style copies are held to the same rule as variable copies: the refusal
// names styles, and a copy edited here would no longer match its library
// without any record saying so.
bool style_copies_unchanged(const doc::Libraries& libraries, const doc::SharedList<doc::Style>& before,
                            const doc::SharedList<doc::Style>& after) {
  if (libraries.styles.empty() || before == after) return true;
  return copies_unchanged(libraries.styles, before.get(), after.get());
}

// Up to this many changed layers are each walked to their page on their
// own, which costs no allocation; more share one record of what the walks
// found, as a large edit's layers share their ancestors.
constexpr std::size_t kPlainWalks = 32;

// The first page upwards from the layer, itself included, as PageOfLayers
// finds it, without keeping what the walk passed.
std::optional<NodeId> page_walk(const doc::Document& document, NodeId id) {
  NodeId at = id;
  for (std::size_t steps = 0; steps < doc::kMaxAncestors; ++steps) {
    const doc::Node* n = document.node(at);
    if (!n) return std::nullopt;
    if (n->is(doc::NodeType::Page)) return at;
    if (!n->parent) return std::nullopt;
    at = *n->parent;
  }
  return std::nullopt;
}

// Whether a layer the command wrote lies, before or after it, on the store
// page (the store page itself included). A layer whose record both sides
// still share was not written by this command, whatever an earlier,
// uncommitted edit left in the changed set.
bool touches_store_page(const doc::Document& before, const doc::Document& after) {
  if (after.changed.empty()) return false;
  std::optional<NodeId> store = doc::hidden_store_page(after);
  if (!store) store = doc::hidden_store_page(before);
  if (!store) return false;
  const std::vector<NodeId> changed = after.changed.sorted();
  // Where the layer lies after the command, then, unless it kept its
  // parent, where it lay before: an ancestor that moved was written too,
  // and is walked itself.
  const auto on_store_page = [&](NodeId id, auto&& page_before, auto&& page_after) {
    const doc::NodeRef* was = before.node_ref(id);
    const doc::NodeRef* is = after.node_ref(id);
    if (was && is && was->same_record(*is)) return false;
    if (page_after(id) == store) return true;
    if (was && is && (*was)->parent == (*is)->parent) return false;
    return page_before(id) == store;
  };
  if (changed.size() <= kPlainWalks) {
    const auto walk_before = [&](NodeId id) { return page_walk(before, id); };
    const auto walk_after = [&](NodeId id) { return page_walk(after, id); };
    return std::any_of(changed.begin(), changed.end(),
                       [&](NodeId id) { return on_store_page(id, walk_before, walk_after); });
  }
  PageOfLayers pages_before(before);
  PageOfLayers pages_after(after);
  const auto walk_before = [&](NodeId id) { return pages_before.page_of(id); };
  const auto walk_after = [&](NodeId id) { return pages_after.page_of(id); };
  return std::any_of(changed.begin(), changed.end(),
                     [&](NodeId id) { return on_store_page(id, walk_before, walk_after); });
}

}  // namespace

bool may_edit_library_copies(std::string_view command) {
  return command.starts_with("library.") || command.starts_with("edit.paste") || command == "file.import";
}

std::optional<std::string> check_library_copy_edits(std::string_view command, const doc::Document& before,
                                                    const doc::Document& after) {
  if (may_edit_library_copies(command)) return std::nullopt;
  const doc::Libraries& libraries = *before.libraries;
  if (after.libraries.same_record(before.libraries)) {
    if (!variable_copies_unchanged(libraries, before.variables, after.variables) ||
        !style_copies_unchanged(libraries, before.styles, after.styles))
      return std::string(kLibraryCopyRefusal);
  }
  if (touches_store_page(before, after)) return std::string(kLibraryCopyRefusal);
  return std::nullopt;
}

std::optional<std::string> library_copy_rule(const doc::Document& before, const doc::Document& after,
                                             std::string_view rule_id) {
  return check_library_copy_edits(rule_id, before, after);
}

}  // namespace sketvane::engine
