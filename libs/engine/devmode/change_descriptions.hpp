#pragma once

// What changed on one layer between two versions of a document, property
// by property, in the words the dev-mode Inspect panel uses: the branch
// review and the dev-mode comparison both describe a changed layer this
// way. Each record holds a before text, an after text and the sentence
// "<property> <before> → <after>".

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/json/value.hpp"
#include "doc/tree/document.hpp"
#include "engine/core/core_types.hpp"
#include "engine/json/layer_changes.hpp"
#include "engine/json/review_json.hpp"

namespace sketvane::engine {

// The places of one parent's children among those it has in both versions
// (counted from the top of the layers list), kept from one call to the
// next: a walk that describes every child of a parent whose child list
// changed counts the list once rather than once per child. Meant for one
// comparison of two versions.
struct SiblingPlaces {
  struct Counted {
    // The parent's records in the two versions the places were counted for.
    doc::NodeRef before;
    doc::NodeRef after;
    // By child: its place before and after.
    std::unordered_map<NodeId, std::pair<std::size_t, std::size_t>> places;
  };
  // By parent.
  std::unordered_map<NodeId, Counted> parents;
};

// The changes of the layer from `before` to `after`: the layer-level facts
// (parent or order, name, visibility, blend, clipping, text, component and
// its properties, type) first, then the inspect rows section by section.
// Empty when either document lacks the layer; only the order is looked at
// when both versions share the layer's record. With `places`, the order
// comes from (and is counted into) them.
std::vector<PropertyChange> describe_changes(const doc::Document& before, const doc::Document& after, NodeId id,
                                             SiblingPlaces* places = nullptr);

// `describe_changes` with sibling places of its own, for one comparison of
// two versions (the layer comparison asks it for every layer it passes).
DescribeChanges comparison_describer();

// Appends a "Layer" record when the texts differ.
void push_layer_change(std::vector<PropertyChange>& list, std::string property, std::string before,
                       std::string after);

// A row's value, with its token in parentheses when the other side's row
// lacks that token; a missing row reads as the label's neutral value ("0"
// for a radius or paragraph spacing, "100%" opacity, "0°" rotation, else
// "none").
std::string inspect_row_text(std::string_view label, const InspectRow* row, const InspectRow* other);

// One record per label whose texts differ, labels in the order of the
// after side and then the before side's others; "Content" is left out.
void compare_section_rows(std::string_view title, const std::vector<InspectRow>& before,
                          const std::vector<InspectRow>& after, std::vector<PropertyChange>& list);

// The first 60 characters in typographic quotes, with "…" when cut.
std::string quoted_text_excerpt(std::string_view characters);

// A component property's value: a text as it is, any other value as
// compact JSON, "default" when unset.
std::string component_prop_text(std::string_view key, const std::map<std::string, base::json::Value, std::less<>>* values);

}  // namespace sketvane::engine
