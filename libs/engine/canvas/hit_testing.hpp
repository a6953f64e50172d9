#pragma once

// What the canvas tools ask of the layers under the pointer, besides the
// drop container (`node_at_point`, beside the selection routines): the open
// end of a path the pen can continue, the frame whose name label is under
// the pointer, the plugin widget click target under the pointer, and the
// two filters a marquee applies to its hits.

#include <array>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "doc/tree/document.hpp"
#include "engine/core/core_types.hpp"
#include "geom/bounds.hpp"
#include "geom/point.hpp"

namespace sketvane::engine {

// Whether a layer shuts its content off from drops: an instance always;
// inside an instance, anything but slot content.
bool content_is_closed(const doc::Document& document, NodeId id, bool inside_instance);

// Frames, sections, components, component sets and instances.
bool is_frame_like(const doc::Node& layer);

// The first vector layer of the list with an end point (a vertex that one
// segment meets) within the radius of the page point, and that vertex.
std::optional<std::pair<NodeId, std::uint64_t>> open_end_at(const doc::Document& document,
                                                            std::span<const NodeId> ids, double x, double y,
                                                            double radius);

// The layer of the last-drawn label holding the point whose layer lies on
// the page and is visible and unlocked.
std::optional<NodeId> frame_label_at(const doc::Document& document, NodeId page, std::span<const NameLabel> labels,
                                     double x, double y);

// The widget a layer belongs to: the layer itself or its nearest ancestor
// that is a frame carrying the widget key in its plugin data (the key on
// any other kind of layer makes no widget).
std::optional<NodeId> find_widget_node(const doc::Document& document, NodeId layer);
// The target name of the last of the layers whose page bounds hold the
// point (left and top edges inside, right and bottom outside) and that is
// visible with a widget click target in its plugin data; that name is what
// a click hands the plugin.
std::optional<std::string> widget_target_at(const doc::Document& document, std::span<const NodeId> layers,
                                            geom::Point point);
// A widget click target under the point that `layer` (the layer picked
// there) offers: its widget's target among the widget and its descendants.
struct WidgetTarget {
  NodeId widget = 0;
  std::string target;
  friend bool operator==(const WidgetTarget&, const WidgetTarget&) = default;
};
std::optional<WidgetTarget> widget_target_under(const doc::Document& document, geom::Point point, NodeId layer);

// Keeps the ids that lie strictly below the ancestor, in order.
void retain_descendants(std::vector<NodeId>& ids, NodeId ancestor, const doc::Document& document);
// Drops the frame-like layers whose page bounds the rectangle does not hold
// wholly (half-open on both axes); other ids stay.
void drop_unenclosed_frames(std::vector<NodeId>& ids, const doc::Document& document, const geom::Bounds& rect);

}  // namespace sketvane::engine
