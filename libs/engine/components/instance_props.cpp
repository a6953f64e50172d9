// Component property values in an instance's tree. A copy may be bound at
// several levels at once: by the main component being built, and through
// its source chain by the components of the nested instances around it.
// The levels are written innermost first, so the outermost binding wins.

#include <algorithm>

#include "base/utf8.hpp"
#include "doc/text/text_edit.hpp"
#include "engine/core/args.hpp"
#include "engine/components/instance_build_p.hpp"

namespace sketvane::engine::instance_build {

PropertyScopes::PropertyScopes(NodeId instance_id, const doc::Node& instance, const doc::Node& main) {
  PropValues top = default_property_values(main);
  if (const auto* inst = instance.as<doc::NodeKind::Instance>()) {
    for (const auto& [name, value] : inst->props) {
      // Values for properties the component no longer defines, and for
      // slots, have nothing to replace.
      if (auto it = top.find(name); it != top.end()) it->second = value;
    }
  }
  const std::size_t valued = top.empty() ? 0 : 1;
  values_.emplace(instance_id, std::move(top));
  scopes_.emplace(instance_id, std::make_shared<const Levels>(Levels{{instance_id}, valued}));
}

const PropertyScopes::Scope& PropertyScopes::scope_of(NodeId copy) const {
  static const Scope kNone = std::make_shared<const Levels>();
  auto it = scopes_.find(copy);
  return it == scopes_.end() ? kNone : it->second;
}

void PropertyScopes::apply(const doc::Document& document, NodeId parent_copy, const doc::Node& source,
                           doc::Node& copy) const {
  const Levels& levels = *scope_of(parent_copy);
  const std::vector<NodeId>& scope = levels.instances;
  // Levels past the last with values bind nothing: their layers along the
  // source chain need not be looked up.
  const std::size_t needed = values_rewritten_ ? scope.size() : std::min(scope.size(), levels.valued);
  if (needed == 0) return;
  std::vector<const doc::Node*> chain{&source};
  while (chain.size() < needed && chain.back()->cold().source) {
    const doc::Node* next = document.node(*chain.back()->cold().source);
    if (!next) break;
    chain.push_back(next);
  }
  const OverrideSet& own = source.rare().overrides;
  for (std::size_t i = chain.size(); i-- > 0;) {
    auto values = values_.find(scope[i]);
    if (values == values_.end()) continue;
    for (const auto& [field, property] : chain[i]->rare().prop_refs) {
      const std::optional<OverrideGroup> group = prop_ref_group(field);
      if (!group || has_group(copy.rare().overrides, *group)) continue;
      // The main component overrode that group on the nested layer itself.
      if (i > 0 && has_group(own, *group)) continue;
      auto value = values->second.find(property);
      if (value == values->second.end()) continue;
      const base::json::Value& v = value->second;
      if (*group == OverrideGroup::Visible) {
        if (v.is_bool()) copy.visible = v.as_bool();
      } else if (*group == OverrideGroup::Characters) {
        const auto* text = std::as_const(copy).as<doc::NodeKind::Text>();
        if (!v.is_string() || !text || text->characters == v.as_string()) continue;
        doc::TextData& data = *copy.as<doc::NodeKind::Text>();
        doc::replace_text_range(data, 0, base::utf8::char_count(data.characters), v.as_string());
      } else if (*group == OverrideGroup::Component) {
        const std::optional<NodeId> id = value_as_node_id(v);
        const doc::Node* target = id ? document.node(*id) : nullptr;
        if (!target || !target->is(doc::NodeType::Component)) continue;
        const auto* inst = std::as_const(copy).as<doc::NodeKind::Instance>();
        if (inst && inst->component != *id) copy.as<doc::NodeKind::Instance>()->component = *id;
      }
    }
  }
}

void PropertyScopes::record(NodeId parent_copy, const doc::Node& copy) {
  const Scope& parent = scope_of(parent_copy);
  const auto* inst = copy.as<doc::NodeKind::Instance>();
  if (!inst) {
    scopes_.emplace(copy.id, parent);
    return;
  }
  auto own = std::make_shared<Levels>(*parent);
  own->instances.push_back(copy.id);
  if (!inst->props.empty()) own->valued = own->instances.size();
  scopes_.emplace(copy.id, std::move(own));
  auto [at, fresh] = values_.try_emplace(copy.id, inst->props.begin(), inst->props.end());
  if (!fresh) {
    at->second = PropValues(inst->props.begin(), inst->props.end());
    values_rewritten_ = true;
  }
}

}  // namespace sketvane::engine::instance_build
