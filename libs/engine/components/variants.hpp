#pragma once

// The variants of a component set are its children, and the property
// values a variant stands for are written in its name alone ("Size=Small,
// State=Hover"). These queries read the names every time; there is no
// other table of variants.

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "doc/tree/document.hpp"
#include "engine/core/core_types.hpp"

namespace sketvane::engine {

// Property name -> value text, ordered by property name.
using VariantValues = std::map<std::string, std::string, std::less<>>;

// The name split at every ","; each part at its first "=" into property and
// value, both trimmed of white space. Parts without "=" are skipped; a
// property named twice keeps its later value.
VariantValues parse_variant_values(std::string_view name);

// A variant property of a set and its values.
struct VariantProperty {
  std::string name;
  std::vector<std::string> values;
  friend bool operator==(const VariantProperty&, const VariantProperty&) = default;
};

// The properties of the set's variants in the order first met going through
// the children in order, each with its values in the order first met,
// without repeats. Empty when the set is missing.
std::vector<VariantProperty> variant_properties(const doc::Document& document, NodeId set);

// The set's child whose values hold every wanted pair (the first such in
// child order; with no wanted pairs, the first child), else the child that
// holds the most of them (the later one on a tie). None when the set is
// missing or has no children in the document.
std::optional<NodeId> find_variant(const doc::Document& document, NodeId set, const VariantValues& wanted);

}  // namespace sketvane::engine
