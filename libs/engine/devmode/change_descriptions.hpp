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
#include <vector>

#include "base/json/value.hpp"
#include "doc/tree/document.hpp"
#include "engine/core/core_types.hpp"
#include "engine/json/layer_changes.hpp"
#include "engine/json/review_json.hpp"

namespace sketvane::engine {

// The changes of the layer from `before` to `after`: the layer-level facts
// (parent or order, name, visibility, blend, clipping, text, component and
// its properties, type) first, then the inspect rows section by section.
// Empty when either document lacks the layer; only the order is looked at
// when both versions share the layer's record.
std::vector<PropertyChange> describe_changes(const doc::Document& before, const doc::Document& after, NodeId id);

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
