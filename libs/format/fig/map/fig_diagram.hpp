#pragma once

// Diagram layers: the outline child that keeps a shape with text looking
// like its shape, and connectors drawn as one straight line between their
// two ends when the file saved no path for them.

#include <optional>
#include <string_view>
#include <utility>

#include "base/json/value.hpp"
#include "format/fig/map/fig_context.hpp"
#include "format/fig/map/fig_readers.hpp"

namespace sketvane::format {

inline constexpr std::string_view kFigConnectorLabels = "connector labels were skipped";
inline constexpr std::string_view kFigUnplacedConnectors = "connectors whose ends can't be placed are empty";
inline constexpr std::string_view kFigBentConnectors =
    "elbowed and curved connectors without a saved path import as straight lines";

// A "VECTOR" child with the shape's outline, taking over the frame's fills
// and strokes, for shapes other than squares and rounded rectangles; none
// (and the frame's paints untouched) when the outline can't be read or the
// layer limit is reached. Counts the child as a layer.
std::optional<base::json::Value> shape_with_text_outline(FigContext& context, base::json::Object& frame, FigStack stack,
                                                         std::string_view fig_type, std::string_view frame_id);

// Where one end ("connectorStart" or "connectorEnd") lies in the space of
// the connector's parent: on a sibling layer by its relative position, or
// at its free position.
std::optional<std::pair<double, double>> connector_end_position(FigStack stack, const FigContext& context,
                                                                const std::optional<std::string>& parent_id,
                                                                std::string_view name);

// The caps of both ends and, without a saved path, the straight line
// between the ends.
void map_connector(FigContext& context, base::json::Object& layer, FigStack stack, const FigTransform& offset);

}  // namespace sketvane::format
