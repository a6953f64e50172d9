#include "engine/library/library_rules.hpp"

#include "base/overloaded.hpp"
#include "doc/tree/tree.hpp"
#include "doc/tree/walk_limits.hpp"
#include "engine/components/component_rules.hpp"

namespace sketvane::engine {

std::optional<NodeId> PageOfLayers::page_of(NodeId id) {
  if (const auto it = found_.find(id); it != found_.end()) return it->second.page;
  path_.clear();
  // Every layer on the path learns what the walk found at index `at_index`,
  // at its own distance; a page beyond the limit from a layer is none for it.
  auto settle = [&](std::size_t at_index, Found end) {
    for (std::size_t j = 0; j < path_.size(); ++j) {
      const std::size_t distance = at_index - j + end.distance;
      const bool within = end.page && distance < doc::kMaxAncestors;
      found_[path_[j]] = Found{within ? end.page : std::nullopt, distance};
    }
  };
  NodeId at = id;
  while (true) {
    if (path_.size() == doc::kMaxAncestors) {
      // Only the first layer is known to find nothing: the others may reach
      // a page within their own limit.
      found_[id] = Found{};
      return std::nullopt;
    }
    if (const auto it = found_.find(at); it != found_.end()) {
      settle(path_.size(), it->second);
      break;
    }
    const doc::Node* n = document_.node(at);
    if (!n) {
      settle(path_.size(), Found{});
      break;
    }
    path_.push_back(at);
    if (n->is(doc::NodeType::Page)) {
      settle(path_.size() - 1, Found{at, 0});
      break;
    }
    if (!n->parent) {
      settle(path_.size() - 1, Found{});
      break;
    }
    at = *n->parent;
  }
  return found_[id].page;
}

std::vector<NodeId> nodes_off_page(const doc::Document& document, std::optional<NodeId> excluded_page) {
  std::vector<NodeId> out;
  out.reserve(document.nodes().size());
  PageOfLayers pages(document);
  for (const auto& [id, n] : document.nodes()) {
    if (!pages.on_page(id, excluded_page)) out.push_back(id);
  }
  return out;
}

bool is_top_level_instance(const doc::Document& document, const doc::Node& layer) {
  if (!layer.is(doc::NodeType::Instance)) return false;
  // The walk of `instance_scope_chain`, stopped at the first instance above.
  const doc::Node* n = &layer;
  for (std::size_t length = 1; n->parent && length < doc::kMaxAncestors; ++length) {
    const doc::Node* parent = document.node(*n->parent);
    if (!parent || parent->rare().overrides.contains("slot")) return true;
    if (parent->is(doc::NodeType::Instance)) return false;
    n = parent;
  }
  return true;
}

namespace {

// The first top-level instance off the excluded page whose main component
// passes the test.
template <class Test>
std::optional<NodeId> first_top_level_instance(const doc::Document& document, std::optional<NodeId> excluded_page,
                                               Test test) {
  PageOfLayers pages(document);
  for (const auto& [id, record] : document.nodes()) {
    const doc::Node& n = *record;
    const auto* instance = n.as<doc::NodeKind::Instance>();
    if (!instance || !test(instance->component)) continue;
    if (!is_top_level_instance(document, n) || pages.on_page(id, excluded_page)) continue;
    return id;
  }
  return std::nullopt;
}

template <class Test>
std::optional<NodeId> first_layer(const doc::Document& document, Test test) {
  for (const auto& [id, n] : document.nodes()) {
    if (test(*n)) return id;
  }
  return std::nullopt;
}

}  // namespace

bool uses_components_of(const doc::Document& document, std::optional<NodeId> excluded_page,
                        const doc::Document& other) {
  return first_top_level_instance(document, excluded_page,
                                  [&](NodeId main) { return inside_component(other, main); })
      .has_value();
}

std::optional<NodeId> find_instance_of(const doc::Document& document, std::optional<NodeId> excluded_page,
                                       const std::set<NodeId>& component_ids) {
  if (component_ids.empty()) return std::nullopt;
  return first_top_level_instance(document, excluded_page,
                                  [&](NodeId main) { return component_ids.contains(main); });
}

std::optional<NodeId> find_mode_user(const doc::Document& document, std::string_view collection,
                                     std::string_view mode) {
  return first_layer(document, [&](const doc::Node& n) {
    const auto& modes = n.rare().var_modes;
    const auto it = modes.find(collection);
    return it != modes.end() && it->second == mode;
  });
}

std::optional<NodeId> find_collection_user(const doc::Document& document, std::string_view collection) {
  return first_layer(document, [&](const doc::Node& n) { return n.rare().var_modes.contains(collection); });
}

ModeValues values_with_overrides(const doc::VariableValues& values, const doc::VariableValues& overrides) {
  ModeValues out;
  out.reserve(values.size());
  for (const auto& [mode, value] : values) {
    const auto o = overrides.find(mode);
    out.emplace_back(mode, o != overrides.end() ? o->second : value);
  }
  return out;
}

ModeValues inherited_values(const doc::VariableValues& values, const doc::VariableValues& overrides,
                            const std::set<std::string, std::less<>>& modes) {
  ModeValues out;
  out.reserve(values.size());
  for (const auto& [mode, value] : values) {
    const auto o = overrides.find(mode);
    const bool take = o != overrides.end() && modes.contains(mode);
    out.emplace_back(mode, take ? o->second : value);
  }
  return out;
}

std::optional<std::pair<std::string, std::string>> match_by_name(const NameRow& copied,
                                                                 std::span<const NameRow> published) {
  for (const NameRow& item : published) {
    if (item.name == copied.name) return std::pair{copied.id, item.id};
  }
  return std::nullopt;
}

std::optional<std::pair<std::string, std::string>> match_collection(const doc::ImportedRecord& record,
                                                                    const doc::Document& document,
                                                                    const doc::PublishedLibrary& library) {
  const doc::Collection* local = doc::collection_by_id_or_name(document.variables.collections, record.local);
  if (!local || !library.document) return std::nullopt;
  const auto& listed = library.manifest.collections;
  for (const doc::Collection& c : library.document->variables.collections) {
    if (c.name != local->name) continue;
    const bool published = std::any_of(listed.begin(), listed.end(), [&](const doc::LibraryCollection& l) {
      return l.id == c.id && l.published;
    });
    if (published) return std::pair{local->id, c.id};
  }
  return std::nullopt;
}

doc::ModeSelection remap_var_modes(const doc::ModeSelection& var_modes, const ModeRemap& table) {
  doc::ModeSelection out = var_modes;
  for (auto& [collection, mode] : out) {
    const auto modes = table.find(collection);
    if (modes == table.end()) continue;
    const auto to = modes->second.find(mode);
    if (to != modes->second.end()) mode = to->second;
  }
  return out;
}

bool new_in_extended_collection(const doc::LibraryVariable& variable,
                                const std::set<std::string, std::less<>>& extended_collections,
                                std::span<const doc::Variable> locals) {
  if (!extended_collections.contains(variable.collection)) return false;
  return std::none_of(locals.begin(), locals.end(), [&](const doc::Variable& l) {
    return l.id == variable.id || l.name == variable.name;
  });
}

bool differs_from_published(const doc::Document& document, const doc::Document& published, NodeId id) {
  const std::vector<NodeId> ours = doc::subtree_ids(document, id);
  const std::vector<NodeId> theirs = doc::subtree_ids(published, id);
  if (ours != theirs || ours.empty()) return true;
  for (std::size_t i = 0; i < ours.size(); ++i) {
    const doc::Node* a = document.node(ours[i]);
    const doc::Node* b = published.node(theirs[i]);
    if (!a || !b) return true;
    if (i > 0) {
      if (!(*a == *b)) return true;
      continue;
    }
    doc::Node root = *b;
    root.transform = a->transform;
    root.parent = a->parent;
    if (!(root == *a)) return true;
  }
  return false;
}

std::optional<ComponentChangeRow> component_change_row(const doc::Document& document,
                                                       const doc::PublishedLibrary* published, NodeId id,
                                                       const std::set<NodeId>& ids) {
  const doc::Node* n = document.node(id);
  if (!n) return std::nullopt;
  ComponentChangeRow row{.id = id,
                         .name = n->name,
                         .set = n->is(doc::NodeType::ComponentSet),
                         .selected = ids.contains(id),
                         .changed = false};
  if (!published || !published->document) return row;
  const auto& listed = published->manifest.components;
  if (std::none_of(listed.begin(), listed.end(), [&](const doc::LibraryAsset& a) { return a.id == id; })) return row;
  row.changed = differs_from_published(document, *published->document, id);
  return row;
}

namespace {

template <class Copied>
bool keep_action_in(const doc::Action& action, const Copied& copied) {
  using A = doc::Action;
  return std::visit(base::Overloaded{
                        [&](const A::Navigate& a) { return copied.contains(a.dest); },
                        [&](const A::ScrollTo& a) { return copied.contains(a.dest); },
                        [&](const A::OpenOverlay& a) { return copied.contains(a.dest); },
                        [&](const A::SwapOverlay& a) { return copied.contains(a.dest); },
                        [&](const A::ChangeTo& a) { return copied.contains(a.dest); },
                        [](const A::Back&) { return true; },
                        [](const A::CloseOverlay&) { return true; },
                        [](const A::OpenUrl&) { return true; },
                        [](const A::SetVariable&) { return false; },
                        [](const A::SetVariableMode&) { return false; },
                        [](const A::Conditional&) { return false; },
                    },
                    action.value);
}

}  // namespace

bool keep_action(const doc::Action& action, const std::set<NodeId>& copied) {
  return keep_action_in(action, copied);
}
bool keep_action(const doc::Action& action, const std::map<NodeId, NodeId>& copied) {
  return keep_action_in(action, copied);
}

}  // namespace sketvane::engine
