#pragma once

// The variants of a component set are its children, and the property
// values a variant stands for are written in its name alone ("Size=Small,
// State=Hover"). These queries read the names every time; there is no
// other table of variants.

#include <cstddef>
#include <expected>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/json/value.hpp"
#include "doc/tree/document.hpp"
#include "doc/values/component_records.hpp"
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

// The room kept around variants: a new set is their bounds grown by this on
// every side, and a growing set keeps it to the right of and below them.
inline constexpr double kVariantSetMargin = 20;

// The names of `variant_properties`, in its order.
std::vector<std::string> variant_property_names(const doc::Document& document, NodeId set);

// How many wanted pairs the variant's name carries with exactly the same
// value. None when the variant is missing.
std::optional<std::size_t> variant_match_count(const doc::Document& document, const VariantValues& wanted,
                                               NodeId variant);

// The top-left main component of the set: the smallest (x + y, y, x) of the
// component children's positions, the earlier child on a tie or a NaN.
// None when the set is missing or has no component child.
std::optional<NodeId> default_variant(const doc::Document& document, NodeId set);

// "Size=Small, State=Hover": the properties of the order first, in that
// order, then the others by name. Empty values give an empty name.
std::string variant_name(const VariantValues& values, std::span<const std::string> order);

// The values of each listed child present in the document; equal ones
// count once.
std::set<VariantValues> existing_variant_values(const doc::Document& document, std::span<const NodeId> children);

// Widens and heightens the set so that it holds its variants with the
// margin to their right and below; it never shrinks and never moves.
void grow_set_to_fit(doc::Document& document, NodeId set);

// Wraps the layers, in the given order, in a new component set inserted
// just above the last of them, the margin around their page bounds; they
// keep their page positions. Errors name "component.combineVariants".
[[nodiscard]] std::expected<NodeId, CommandError> make_component_set(doc::Document& document,
                                                                     std::span<const NodeId> ids);

// The name trimmed, or the invalid-parameters error of the command when it
// is empty, longer than 200 characters or holds "," or "=".
[[nodiscard]] std::expected<std::string, CommandError> check_property_name(std::string_view command,
                                                                           std::string_view name);

// The value a property of the definition takes for the JSON value: a
// boolean, a string, or the id of a main component (a set stands for its
// default variant). Slots take no value.
[[nodiscard]] std::expected<json::Value, CommandError> prop_value_from_json(std::string_view command,
                                                                            const doc::Document& document,
                                                                            std::string_view name,
                                                                            const doc::PropDef& definition,
                                                                            const json::Value& value);

// The values as messages list them: ["Small", "Large"], each a JSON string.
std::string variant_options_text(std::span<const std::string> options);

// The groups of the set's component children whose variant values are
// equal, each in child order; only groups of two or more, ordered by their
// values.
std::vector<std::vector<NodeId>> variant_conflicts(const doc::Document& document, NodeId set);

}  // namespace sketvane::engine
