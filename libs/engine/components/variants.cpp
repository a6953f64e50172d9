#include "engine/components/variants.hpp"

#include <algorithm>

#include "base/utf8.hpp"

namespace sketvane::engine {

namespace {

// f(property, value) for each part of the name that holds an "=", in order.
template <class F>
void each_variant_pair(std::string_view name, F&& f) {
  std::size_t from = 0;
  while (from <= name.size()) {
    const std::size_t comma = std::min(name.find(',', from), name.size());
    const std::string_view part = name.substr(from, comma - from);
    if (const std::size_t eq = part.find('='); eq != std::string_view::npos)
      f(base::utf8::trim_white_space(part.substr(0, eq)), base::utf8::trim_white_space(part.substr(eq + 1)));
    from = comma + 1;
  }
}

std::size_t match_count(const VariantValues& values, const VariantValues& wanted) {
  std::size_t n = 0;
  for (const auto& [property, value] : wanted) {
    const auto it = values.find(property);
    if (it != values.end() && it->second == value) ++n;
  }
  return n;
}

}  // namespace

VariantValues parse_variant_values(std::string_view name) {
  VariantValues out;
  each_variant_pair(name, [&](std::string_view property, std::string_view value) {
    out.insert_or_assign(std::string(property), std::string(value));
  });
  return out;
}

std::vector<VariantProperty> variant_properties(const doc::Document& document, NodeId set) {
  std::vector<VariantProperty> out;
  const doc::Node* s = document.node(set);
  if (!s) return out;
  for (NodeId child : s->children) {
    const doc::Node* c = document.node(child);
    if (!c) continue;
    each_variant_pair(c->name, [&](std::string_view property, std::string_view value) {
      auto it = std::ranges::find(out, property, &VariantProperty::name);
      if (it == out.end()) it = out.insert(out.end(), VariantProperty{std::string(property), {}});
      if (std::ranges::find(it->values, value) == it->values.end()) it->values.emplace_back(value);
    });
  }
  return out;
}

std::optional<NodeId> find_variant(const doc::Document& document, NodeId set, const VariantValues& wanted) {
  const doc::Node* s = document.node(set);
  if (!s) return std::nullopt;
  std::optional<NodeId> closest;
  std::size_t closest_count = 0;
  for (NodeId child : s->children) {
    const doc::Node* c = document.node(child);
    if (!c) continue;
    const std::size_t count = match_count(parse_variant_values(c->name), wanted);
    if (count == wanted.size()) return child;
    if (!closest || count >= closest_count) {
      closest = child;
      closest_count = count;
    }
  }
  return closest;
}

}  // namespace sketvane::engine
