#pragma once

// One layer as the JSON object that outside agents and tools read: identity,
// geometry relative to the nearest frame and on the page, appearance, layout,
// hand-off data, prototype interactions, styles and variables, component
// data, the kind's own fields and, to a requested depth, the children in the
// same form. It only reads the document and cannot fail.
//
// Objects list their keys in byte order. Measures are floats (rounded to
// hundredths where they are positions and sizes); ids and counts are
// integers. A number that is not finite is written as null.

#include <cstdint>
#include <span>

#include "base/json/value.hpp"
#include "doc/paint/paint.hpp"
#include "doc/tree/document.hpp"
#include "doc/values/component_records.hpp"

namespace sketvane::engine {

// The layer `id` with `depth` levels of children; null when no layer has
// that id. Depth 0 summarises the children as "childCount". Works without
// recursion, so any depth and any tree height are safe.
base::json::Value node_json(const doc::Document& document, doc::NodeId id, std::uint64_t depth);

// Solid paints in their short form ({"color": "#RRGGBB[AA]", "type":
// "solid"} plus "opacity", "blend", "visible" only where they differ from
// the defaults); other paints in their full form.
base::json::Value paints_json(std::span<const doc::Paint> paints);

// All five style roles, each the applied style's id or null.
base::json::Value style_refs_to_value_in_engine(const doc::StyleRefs& refs);

}  // namespace sketvane::engine
