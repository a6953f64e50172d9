#include "engine/devmode/dev_resources_p.hpp"

#include "engine/components/component_rules.hpp"

namespace sketvane::engine {

namespace {

void inherited(const doc::Node& from, std::vector<DevResourceEntry>& out) {
  for (const auto& r : from.rare().dev_resources) out.push_back({r.name, r.url, std::nullopt, from.id});
}

}  // namespace

std::vector<DevResourceEntry> dev_resources_of(const doc::Document& document, NodeId id) {
  std::vector<DevResourceEntry> out;
  const doc::Node* node = document.node(id);
  if (node == nullptr) return out;
  const std::vector<NodeId> chain = instance_scope_chain(document, id);
  for (std::size_t i = 1; i < chain.size(); ++i) {
    const doc::Node* above = document.node(chain[i]);
    if (above == nullptr || !above->is(doc::NodeType::Instance)) continue;
    const NodeId from = node->cold().source.value_or(node->id);
    for (const auto& r : node->rare().dev_resources) out.push_back({r.name, r.url, std::nullopt, from});
    return out;
  }
  const auto& own = node->rare().dev_resources;
  for (std::size_t i = 0; i < own.size(); ++i) out.push_back({own[i].name, own[i].url, i, std::nullopt});
  const auto* instance = node->as<doc::NodeKind::Instance>();
  if (instance == nullptr) return out;
  const doc::Node* main = document.node(instance->component);
  if (main == nullptr) return out;
  inherited(*main, out);
  const doc::Node* set = main->parent ? document.node(*main->parent) : nullptr;
  if (set != nullptr && set->is(doc::NodeType::ComponentSet)) inherited(*set, out);
  return out;
}

}  // namespace sketvane::engine
