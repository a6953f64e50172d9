#pragma once

// The geometry of vectors, stars and polygons in the REST form: outline
// paths from path command blobs, and for a vector its editable network
// with the caps of its open ends.

#include <map>
#include <span>
#include <string_view>
#include <utility>

#include "base/json/value.hpp"
#include "format/fig/map/fig_blobs.hpp"
#include "format/fig/map/fig_context.hpp"
#include "format/fig/map/fig_readers.hpp"

namespace sketvane::format {

inline constexpr std::string_view kFigDamagedGeometry = "damaged vector geometry was skipped";
inline constexpr std::string_view kFigGeometryBudget =
    "vector geometry past 16,000,000 path commands in one file was skipped";
inline constexpr std::string_view kFigDamagedNetwork = "damaged vector networks import as outlines";
inline constexpr std::string_view kFigNetworkBudgetWarning =
    "vector networks past 4,000,000 points, segments and regions in one file import as outlines";
inline constexpr std::string_view kFigEmptyVector = "vectors without geometry are empty";
inline constexpr std::string_view kFigRegionFills = "filled areas of a vector with their own fill use the layer's fill";
inline constexpr std::string_view kFigPointJoins = "points with their own stroke join use the layer's";

// Style id to its override entry of a styleOverrideTable; a later entry of
// the same id wins.
using FigStyleOverrides = std::map<std::uint64_t, const FigValue*>;
FigStyleOverrides style_overrides(const FigValue* table);

base::json::Value network_vertices_json(std::span<const FigNetworkVertex> vertices, double sx, double sy,
                                        const FigStyleOverrides& overrides);
base::json::Value network_segments_json(std::span<const FigNetworkSegment> segments, double sx, double sy);
base::json::Value network_regions_json(std::span<const FigNetworkRegion> regions);

// {"x": a·x + c·y + e, "y": b·x + d·y + f} per point, a coordinate that is
// not finite as null.
base::json::Value transformed_points_json(std::span<const std::pair<double, double>> points, const FigTransform& t);

// Writes "vectorNetwork" (and the caps of its open ends) for a "VECTOR";
// whether it did.
bool map_vector_network(FigContext& context, base::json::Object& layer, FigStack stack);

// "fillGeometry", "strokeGeometry", then the network for a "VECTOR" or
// "pointCount" and "innerRadius" for the other kinds.
void map_vector_geometry(FigContext& context, base::json::Object& layer, FigStack stack);

}  // namespace sketvane::format
