#pragma once

// What the engine keeps of the pointer between events: the drag in
// progress and the last move. The canvas tools (cmd/pointer_tools.hpp)
// write it; the tool overlay and the editor read it.

#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "doc/paint/color.hpp"
#include "doc/tree/hit_testing.hpp"
#include "engine/core/core_types.hpp"
#include "engine/core/overlay_json.hpp"
#include "engine/core/pointer_event.hpp"
#include "engine/core/tab_state.hpp"
#include "geom/point.hpp"
#include "geom/transform.hpp"

namespace sketvane::engine {

class Engine;
struct SnapTargets;
class LayerBoxIndex;
class LayerBoxCache;

// A marquee from `start`; `scope` is the top-level layer the press lay in
// (none: the page), `previous` the selection a Shift marquee toggles.
struct MarqueeDrag {
  std::optional<NodeId> scope;
  std::vector<NodeId> previous;
  geom::Point start;
  bool additive = false;
  // The box indexes at the press of the page and of the scope (none when
  // it has few children), which the steps search through while they
  // describe the document.
  std::shared_ptr<const LayerBoxIndex> page_index;
  std::shared_ptr<const LayerBoxIndex> scope_index;
};

// Moving (or, with `duplicate`, copying) the layers `ids` pressed at
// `start`; `moved` once the pointer passed the click distance.
struct MoveDrag {
  // Built at the press; shared so that a step copies the drag cheaply.
  std::shared_ptr<const SnapTargets> snap;
  std::vector<NodeId> ids;
  geom::Point start;
  bool duplicate = false;
  bool moved = false;
  // The page's box index at the press, for the drop container; none for a
  // page of few layers.
  std::shared_ptr<const LayerBoxIndex> drop_index;
};

// One layer of the box a resize started with, with its page transform.
struct BoxItem {
  NodeId id = 0;
  geom::Transform transform;
  double width = 0;
  double height = 0;
};

// The selection box at the press: its page frame (the box spans 0..width
// by 0..height in it), the handle pressed (0 corner, 1 edge; index 0..3)
// and whether one layer was selected.
struct SelectionBox {
  std::vector<BoxItem> items;
  geom::Transform frame;
  double width = 0;
  double height = 0;
  std::uint8_t handle_kind = 0;
  std::uint8_t handle_index = 0;
  bool single = false;
};

struct ResizeDrag {
  geom::Point start;
  SelectionBox box;
  bool scale_tool = false;
  bool started = false;
  // The snap targets of the box's layers in the gesture's document on the
  // page `snap_page`, built on the first move that snaps.
  std::shared_ptr<const SnapTargets> snap;
  NodeId snap_page = 0;
};

// Turning `ids` about `centre`; `start_angle` (radians) is the pointer's
// angle about it at the press.
struct RotateDrag {
  std::vector<NodeId> ids;
  geom::Point centre;
  double start_angle = 0;
};

// A shape tool drawing into `parent` from `start`; `layer` is the layer
// drawn so far (none before the first step).
struct DrawShapeDrag {
  // Built by the first step that snaps, from the press's document, page
  // and page's box index (a click never needs them); shared so that a step
  // copies the drag cheaply. Without `snap_from` nothing snaps.
  std::shared_ptr<const SnapTargets> snap;
  std::optional<NodeId> layer;
  geom::Point start;
  NodeId parent = 0;
  std::optional<DocHandle> snap_from;
  NodeId page = 0;
  std::shared_ptr<const LayerBoxIndex> page_index;
};

// The Hand tool: the press's screen point and the view centre then.
struct PanDrag {
  geom::Point screen_start;
  geom::Point centre_start;
};

// Selecting text of the layer being edited by dragging over it.
struct TextSelectDrag {
  NodeId node = 0;
};

// What one pen click does in vector edit mode, in the active layer's local
// units: a new point (`NewPoint`) at (x, y), joined from the open end `from`
// when there is one; a segment from the open end to an existing point
// (`Connect`); or a new point splitting a segment at t (`Split`), joined
// from `from` when given.
struct PenNewPoint {
  double x = 0;
  double y = 0;
  std::optional<std::uint64_t> from;
  friend bool operator==(const PenNewPoint&, const PenNewPoint&) = default;
};
struct PenExistingPoint {
  std::uint64_t from = 0;
  std::uint64_t to = 0;
  friend bool operator==(const PenExistingPoint&, const PenExistingPoint&) = default;
};
struct PenOnSegment {
  std::uint64_t segment = 0;
  double t = 0;
  std::optional<std::uint64_t> from;
  friend bool operator==(const PenOnSegment&, const PenOnSegment&) = default;
};
using PenTarget = std::variant<PenNewPoint, PenExistingPoint, PenOnSegment>;

// The points of one edited layer that a drag moves along with the active
// layer's.
struct LayerPoints {
  NodeId layer = 0;
  std::vector<std::uint64_t> points;
  friend bool operator==(const LayerPoints&, const LayerPoints&) = default;
};

// What a point drag snaps, worked out once at the press: the page positions
// of every moving point then, the moving point nearest to the press (the
// one that pixel snapping rounds), and the targets without the moving
// points.
struct PointSnapData {
  std::vector<geom::Point> positions;
  std::optional<geom::Point> reference;
  std::shared_ptr<const SnapTargets> targets;
};

// Moving points of the edited layers by the pointer's offset from `start`.
// `split` inserts a point into a segment at t first (the Alt-click that
// adds a point), `others` are the other layers' moving points, `moved` is
// set by the first step that applied, and `from_box` tells a press inside
// the box of the selected points. The shared parts are built at the press
// and only read afterwards, so the drag stays cheap to copy.
struct MovePointsDrag {
  std::optional<std::pair<std::uint64_t, double>> split;
  std::vector<std::uint64_t> points;
  std::shared_ptr<const std::vector<LayerPoints>> others;
  std::shared_ptr<const PointSnapData> snap;
  geom::Point start;
  bool moved = false;
  bool from_box = false;
};

// Another selected tangent handle that follows the dragged one: its
// segment, its end and its offset from its point at the press.
struct HandleAtPress {
  std::uint64_t segment = 0;
  bool at_start = false;
  geom::Point offset;
  friend bool operator==(const HandleAtPress&, const HandleAtPress&) = default;
};

// Dragging a tangent handle (the segment's start tangent with `at_start`);
// `grab_offset` is its offset from its point at the press, `independent`
// breaks the mirroring with the handle across the point.
struct EditHandleDrag {
  geom::Point grab_offset;
  std::uint64_t segment = 0;
  std::shared_ptr<const std::vector<HandleAtPress>> others;
  std::shared_ptr<const SnapTargets> snap;
  bool at_start = false;
  bool independent = false;
};

// Scaling the selected points by a handle of their box: the points and
// their box at the press (page frame, spanning 0..width by 0..height in
// it), the handle (0 corner, 1 edge; its index), and the point pressed,
// which a Shift click without movement toggles instead.
struct ScalePointsDrag {
  bool toggle_on_click = false;
  std::uint64_t vertex = 0;
  std::vector<std::uint64_t> vertices;
  geom::Transform frame;
  double width = 0;
  double height = 0;
  std::shared_ptr<const SnapTargets> snap;
  std::uint8_t handle_kind = 0;
  std::uint8_t handle_index = 0;
};

// Turning the selected points of vector edit mode about the centre of
// their box: the points and their box at the press (page frame, spanning
// 0..width by 0..height in it), the pointer's angle about the centre at the
// press (radians) and the angle the last step turned them by (degrees).
struct RotatePointsDrag {
  std::vector<std::uint64_t> vertices;
  geom::Transform frame;
  double width = 0;
  double height = 0;
  double start_angle = 0;
  double angle = 0;
};

// Bending a segment so that it passes through the pointer at t.
struct BendSegmentDrag {
  std::uint64_t segment = 0;
  double t = 0;
};

// Pulling smooth handles out of a point from its local position at the
// press; a click on a point that had handles takes them away instead.
struct BendVertexDrag {
  geom::Point start;
  std::uint64_t vertex = 0;
  bool moved = false;
  bool sharpen_on_click = false;
};

// A marquee over points from `start`: each edited layer's points inside
// it are added to that layer's base points.
struct PointMarqueeDrag {
  std::vector<EditedLayer> bases;
  geom::Point start;
};

// A lasso over points: its page path so far and the base points.
struct PointLassoDrag {
  std::vector<geom::Point> path;
  std::vector<EditedLayer> bases;
};

// A pen click being dragged into the new point's handle: the pen handle
// at the press, the click's target and the press's page point.
struct VectorPenDrag {
  std::optional<std::pair<double, double>> pen_tangent;
  PenTarget target;
  geom::Point start;
};

// A cut from `start`: a click splits at what was pressed, a drag cuts
// along the line at the release.
struct CutDrag {
  std::optional<VectorHover> hit;
  geom::Point start;
};

// The paint bucket's local points along the drag.
struct PaintBucketDrag {
  std::vector<geom::Point> samples;
};

// The eraser's local points along the drag and its reach in local units.
struct EraserDrag {
  std::vector<geom::Point> samples;
  double tolerance = 0;
};

// Shaping a stroke's width: mode 0 sets the width of the width point
// `index`, mode 1 that of a new point placed at `t`, mode 2 slides the
// point along the stroke. `side` (0 or 1; 2 none yet) is the side of the
// stroke that an Alt drag widens.
struct WidthDrag {
  std::uint8_t mode = 0;
  double t = 0;
  std::uint64_t index = 0;
  bool moved = false;
  std::uint8_t side = 2;
};

// The drags of vector edit mode.
using VectorDrag = std::variant<MovePointsDrag, EditHandleDrag, ScalePointsDrag, RotatePointsDrag, BendSegmentDrag,
                                BendVertexDrag, PointMarqueeDrag, PointLassoDrag, VectorPenDrag, CutDrag,
                                PaintBucketDrag, EraserDrag, WidthDrag>;

// A drag in vector edit mode.
struct VectorEditDrag {
  VectorDrag drag;
};

// An arc handle of the ellipse `node`: the arc (radians, and the hole's
// ratio) as the last step left it, which the next step continues from.
struct ArcHandleDrag {
  NodeId node = 0;
  double start = 0;
  double sweep = 0;
  double ratio = 0;
  ArcHandle handle = ArcHandle::Sweep;
};

// A corner-radius handle or a star's ratio handle of `node`.
struct CornerRadiusDrag {
  ShapeHandle handle;
  NodeId node = 0;
};

// Dragging the selection's custom rotation origin.
struct RotationOriginDrag {};

// A Pencil stroke: its page points and, one per point, the pen pressure
// (none from a mouse).
struct PencilDrag {
  std::vector<geom::Point> points;
  std::vector<std::optional<float>> pressures;
};

// Pulling out the handles of the pen point just placed; `anchor` is the
// press's page point.
struct PenHandleDrag {
  geom::Point anchor;
};

// A shape builder stroke: the regions crossed, in crossing order and each
// once, from the press at `start`; `last` is the previous step's point and
// `remove` the mode fixed at the press.
struct ShapeBuilderDrag {
  std::vector<std::uint64_t> regions;
  geom::Point start;
  geom::Point last;
  bool remove = false;
};

// The pointer drag in progress; the first alternative is none. (Also
// called the pointer drag, `PointerDrag`.)
using DragState =
    std::variant<std::monostate, MarqueeDrag, MoveDrag, ResizeDrag, RotateDrag, DrawShapeDrag, PanDrag,
                 TextSelectDrag, VectorEditDrag, ArcHandleDrag, CornerRadiusDrag, RotationOriginDrag, PencilDrag,
                 PenHandleDrag, ShapeBuilderDrag>;

// One point of the Pen tool's path: the anchor on the page and its two
// handles relative to it.
struct PenPoint {
  geom::Point anchor;
  geom::Point in;
  geom::Point out;
};

// The Pen tool's path in progress (outside vector edit mode). `layer` is
// the vector layer drawn so far (none before the second point); without
// `has_parent` the layer goes onto the tab's current page. `join_to`: the
// last point joins that earlier point; `closed`: the path closes back to
// its first point.
struct PenPath {
  std::optional<NodeId> layer;
  bool has_parent = false;
  NodeId parent = 0;
  std::optional<std::uint64_t> join_to;
  std::vector<PenPoint> points;
  bool closed = false;
};

// The snap targets of the last snapped pointer gesture and what they were
// built from: the document instance (not its content), the page, the layer
// left out and the extra point targets, compared bit for bit.
struct GestureSnapCache {
  DocHandle document;
  NodeId page = 0;
  std::optional<NodeId> layer;
  std::vector<geom::Point> extra_points;
  std::shared_ptr<const SnapTargets> targets;
};

// The box indexes the last gestures used (engine/canvas/layer_boxes.hpp),
// which the next ones are made from. A copy of the pointer state starts
// without them, so that two engines never share one.
struct KeptBoxIndexes {
  std::shared_ptr<LayerBoxCache> cache;
  KeptBoxIndexes() = default;
  KeptBoxIndexes(const KeptBoxIndexes&) {}
  KeptBoxIndexes& operator=(const KeptBoxIndexes&) {
    cache.reset();
    return *this;
  }
  KeptBoxIndexes(KeptBoxIndexes&&) noexcept = default;
  KeptBoxIndexes& operator=(KeptBoxIndexes&&) noexcept = default;
};

// What the engine keeps of the pointer between events.
struct PointerState {
  DragState drag;
  // The last move of the drag in progress, to drop exact repeats.
  std::optional<PointerEvent> last_pointer;
  // The Pen tool's path, from its first press to its end.
  std::optional<PenPath> pen;
  // Empty until a gesture first snaps.
  std::optional<GestureSnapCache> snap_cache;
  // How often the snap cache was filled, for tests of its reuse.
  std::uint64_t snap_cache_fills = 0;
  KeptBoxIndexes box_indexes;
  // The outlines of the long vectors the last picks tried, for the next.
  doc::KeptOutlines hit_outlines;
  // The layer a click at the hovering pointer would pick, and its tab;
  // the canvas outlines it.
  std::optional<std::pair<TabId, NodeId>> hovered;
  // The colours picked from the canvas, newest first, at most 16, no two
  // equal; the colour picker offers them.
  std::vector<doc::Color> recent_colors;
  // The frame names the canvas drew last, in drawing order (topmost last):
  // hovering and pressing a name aims at its frame.
  std::vector<NameLabel> name_labels;
  // The right panel shows the Inspect tab, where hovering measures without
  // Alt; the editor sets it every frame.
  bool inspect_mode = false;
};

// The engine's pointer state, made on first use.
PointerState& pointer_state(Engine& engine);
// A drag is in progress.
bool pointer_drag_active(const Engine& engine);
// The hovered layer of the active tab, if any.
std::optional<NodeId> hovered_layer(const Engine& engine);
// The Pen tool is drawing a path (between its presses no drag is active).
bool pen_path_active(const Engine& engine);

// Ends the Pen tool's path and the drag in progress: a gesture still open
// is kept as one undo step.
[[nodiscard]] std::expected<void, CommandError> end_pointer_drag(Engine& engine);

}  // namespace sketvane::engine
