#pragma once

// Opening a design file given as REST API file JSON: the whole-file
// response (a tree under "document" whose root is of the type "DOCUMENT")
// or the nodes response ("nodes": id -> {"document": node}). The mapping
// takes any parsed tree, also one built in memory that never passed the
// text reader's depth budget, so every walk here is bounded on its own.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/json/value.hpp"
#include "doc/tree/document.hpp"
#include "format/file_error.hpp"
#include "format/rest/rest_context.hpp"
#include "geom/transform.hpp"

namespace sketvane::format {

// Layers below this depth (0 at the top) are skipped with their subtree.
inline constexpr std::uint64_t kRestDepthLimit = 256;
// Layers one import makes at most.
inline constexpr std::uint64_t kRestLayerLimit = 200'000;
// The parent layout value of a parent without auto layout.
inline constexpr std::uint8_t kNoParentLayout = 255;

struct RestImport {
  doc::Document document;
  std::vector<std::string> warnings;
};

// How the pages are built: side by side on the task scheduler, each page's
// top-level layers in runs whose trees hold about `run` layers, or one
// after another (the document is the same, which tests compare).
struct RestPageBuild {
  bool side_by_side = true;
  std::size_t run = 2048;
};

// Whether the value has one of the two shapes.
bool looks_like_rest_file(const base::json::Value& value);

// The document of a parsed REST tree with its warnings; fails only when the
// tree has no roots ("not a REST API file JSON (no `document`)"). `paths`
// gives the geometry of entries without path text, `paints` the paints of
// entries that name one, `transforms` the transforms of layers that name one.
[[nodiscard]] std::expected<RestImport, FileError> map_rest_document(const base::json::Value& value,
                                                                     const base::json::Value* variables,
                                                                     const RestImageSource& images,
                                                                     const RestGeometryLimits& geometry = {},
                                                                     const RestPathSource& paths = {},
                                                                     const RestPaintSource& paints = {},
                                                                     const RestTransformSource& transforms = {},
                                                                     const RestPageBuild& build = {});

// What bytes of any kind give: none when they are not REST API file JSON
// (the caller tries the next format); a FileError ("REST API file JSON: "
// and the reader's message) for a broken text that holds the quoted word
// DOCUMENT; else the document.
[[nodiscard]] std::optional<std::expected<RestImport, FileError>> import_rest_file(
    std::span<const std::uint8_t> bytes, const base::json::Value* variables, const RestImageSource& images);

// A new document of that name with its one page "Page 1", current.
doc::Document new_document_named(std::string_view name);

// Page-space transforms a layer is placed against: its parent's and that
// of the nearest enclosing frame (groups are transparent).
struct LayerFrames {
  geom::Transform parent_world;
  geom::Transform frame_world;
};

// Where a step of a build of pages side by side builds the children of its
// large layers: runs of them apart, side by side with the step, whose
// layers then take the places and ids that building them in turn gives.
class RestChildRuns {
 public:
  // Takes over the children of the layer just made (`id`), which get the
  // frames, the parent layout mode and the depth given, and fits the layer
  // to them once they are all in when `fit` (a group); false when they are
  // to be built here, in turn.
  virtual bool take_children(RestImportContext& context, const base::json::Value& layer, doc::NodeId id,
                             const LayerFrames& frames, std::uint8_t layout_mode, std::uint64_t depth,
                             bool fit) = 0;

 protected:
  ~RestChildRuns() = default;
};

// One "CANVAS" node as a page with its layers.
void map_rest_page(RestImportContext& context, const base::json::Value& canvas);
// The same in two steps: the page with its settings and starting points
// (none when it can't be added), then its layers, which may come in runs.
std::optional<doc::NodeId> map_rest_page_settings(RestImportContext& context,
                                                  const base::json::Value& canvas);
void map_rest_page_children(RestImportContext& context, std::span<const base::json::Value> children,
                            doc::NodeId page);

// One layer and its subtree under `parent`.
void map_rest_layer_tree(RestImportContext& context, const base::json::Value& layer, doc::NodeId parent,
                         const LayerFrames& frames, std::uint8_t parent_layout_mode, std::uint64_t depth,
                         bool place_by_bounds);
// The document mapper's name for the same mapping.
inline void map_rest_node(RestImportContext& context, const base::json::Value& layer, doc::NodeId parent,
                          const LayerFrames& frames, std::uint8_t parent_layout_mode, std::uint64_t depth,
                          bool place_by_bounds) {
  map_rest_layer_tree(context, layer, parent, frames, parent_layout_mode, depth, place_by_bounds);
}

// The layer's properties onto a node not yet inserted.
void map_rest_layer(RestImportContext& context, doc::Node& node, const base::json::Value& layer,
                    std::uint8_t parent_layout_mode);

// "pointCount" when it is a finite number of at least 3: clamped to 1000
// and truncated.
std::optional<std::uint32_t> rest_point_count(const base::json::Value& layer);
// The same of the "pointCount" member itself (none when it is missing).
std::optional<std::uint32_t> rest_point_count_value(const base::json::Value* point_count);

}  // namespace sketvane::format
