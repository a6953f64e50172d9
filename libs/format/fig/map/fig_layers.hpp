#pragma once

// One layer of the decoded message, and everything below it, as a layer
// object of the REST-form tree: its id, its REST type (with the kinds the
// import cannot keep substituted and warned about), its common fields and
// its children. Mapping never fails: whatever cannot be mapped is left out,
// at most with a loss warning.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json/value.hpp"
#include "format/fig/map/fig_context.hpp"
#include "format/fig/map/fig_instances.hpp"
#include "format/fig/map/fig_readers.hpp"

namespace sketvane::format {

// Layers nest at most this far below a page's top-level layers (0).
inline constexpr std::uint64_t kFigLayerDepthLimit = 256;
// Layer objects one import creates at most.
inline constexpr std::uint64_t kFigLayerLimit = 200'000;
inline constexpr std::string_view kFigLayerListedTwice =
    "layers listed under more than one parent or inside themselves were imported once";

// {"x", "y"} when the value is an object whose first "x" and "y" are finite
// numbers.
std::optional<base::json::Value> vector_from_fields(const FigValue& value);
// [[a, c, e], [b, d, f]], a number that is not finite written as null.
base::json::Value transform_to_rest(const FigTransform& t);
// A layer's "relativeTransform": the rows of transform_to_rest, or, where
// the context asks for given values, the transform the REST reader reads
// from them, kept in the context and named by its place.
base::json::Value given_or_rest_transform(FigContext& context, const FigTransform& t);

// The fields every layer kind shares: visibility, lock, mask, opacity,
// blend, size and the transform (offset × own) under "relativeTransform",
// then its paints, effects and grids, stroke, corners, constraints and
// clipping, auto layout, its place in the parent's layout, exports,
// scrolling, overlays and bound variables.
void map_fig_node(FigContext& context, base::json::Object& layer, FigStack stack, std::string_view type,
                  const FigTransform& offset, std::optional<FigStack> parent);

// The child guid texts listed under the key, in stored order.
std::vector<std::string> child_keys_of(const FigContext& context, std::string_view key);

// Whether map_fig_layers maps a layer outside instances with its own child
// list below it, each child mapped alone with the layer as its parent:
// every kind but instances and the kinds it does not map.
bool fig_maps_own_children(const FigValue& node);
// The offset map_fig_layers gives the children of such a layer that it
// maps with `offset`.
FigTransform fig_children_offset(const FigValue& node, const FigTransform& offset);

// The layer of that guid text with its subtree, or none (not a node, not
// mapped, or past a limit). Inside an instance the scope supplies the
// layer's overrides, its id and the property values assigned to it.
std::optional<base::json::Value> map_fig_layers(FigContext& context, std::string_view key,
                                                const FigInstanceScope* scope, const FigTransform& offset,
                                                std::optional<FigStack> parent, std::uint64_t depth);

}  // namespace sketvane::format
