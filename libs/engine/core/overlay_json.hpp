#pragma once

// The tool overlay: everything the canvas draws over the document for the
// current tool and gesture, and its JSON form for control clients and
// agents ("overlay" of the ui.inspect tool state, with "arcHandles" and
// "shapeHandles" beside it; the "lines" of measure.distances and
// measure.padding). Written only; objects keep their keys in byte order,
// floats that are not finite are null, a point is [x, y], and an empty list
// is [] (never null).
//
// A quad is two corner points [x0, y0, x1, y1] (a box or a line from the
// first to the second); the brush is [centre x, centre y, radius]. Cursor
// angles are in degrees.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/json/value.hpp"
#include "engine/core/core_types.hpp"
#include "geom/point.hpp"

namespace sketvane::engine {

using Quad = std::array<double, 4>;

// A line of a snapping guide or a measurement, with its distance text.
struct MeasureLine {
  double x0 = 0;
  double y0 = 0;
  double x1 = 0;
  double y1 = 0;
  std::optional<std::string> label;
  bool dashed = false;
  friend bool operator==(const MeasureLine&, const MeasureLine&) = default;
};

// The pen cursor's badge.
enum class PenCursor : std::uint8_t { New, Close, Add, Bend };

struct Cursor {
  struct Default {
    friend bool operator==(Default, Default) = default;
  };
  struct Crosshair {
    friend bool operator==(Crosshair, Crosshair) = default;
  };
  struct Move {
    friend bool operator==(Move, Move) = default;
  };
  struct Resize {
    double angle = 0;
    friend bool operator==(const Resize&, const Resize&) = default;
  };
  struct Rotate {
    double angle = 0;
    friend bool operator==(const Rotate&, const Rotate&) = default;
  };
  struct Grab {
    friend bool operator==(Grab, Grab) = default;
  };
  struct Grabbing {
    friend bool operator==(Grabbing, Grabbing) = default;
  };
  struct Text {
    friend bool operator==(Text, Text) = default;
  };
  struct Pen {
    PenCursor badge = PenCursor::New;
    friend bool operator==(const Pen&, const Pen&) = default;
  };
  struct Copy {
    friend bool operator==(Copy, Copy) = default;
  };
  struct Pointer {
    friend bool operator==(Pointer, Pointer) = default;
  };
  struct Eyedropper {
    friend bool operator==(Eyedropper, Eyedropper) = default;
  };
  struct Comment {
    friend bool operator==(Comment, Comment) = default;
  };
  struct NotAllowed {
    friend bool operator==(NotAllowed, NotAllowed) = default;
  };
  std::variant<Default, Crosshair, Move, Resize, Rotate, Grab, Grabbing, Text, Pen, Copy, Pointer, Eyedropper,
               Comment, NotAllowed>
      value;
  friend bool operator==(const Cursor&, const Cursor&) = default;
};

// What the pointer is over in vector edit mode.
struct VectorHover {
  struct Vertex {
    std::uint64_t index = 0;
    friend bool operator==(const Vertex&, const Vertex&) = default;
  };
  struct Handle {
    std::uint64_t seg = 0;
    bool start = false;
    friend bool operator==(const Handle&, const Handle&) = default;
  };
  struct Segment {
    std::uint64_t seg = 0;
    double t = 0;
    friend bool operator==(const Segment&, const Segment&) = default;
  };
  std::variant<Vertex, Handle, Segment> value;
  friend bool operator==(const VectorHover&, const VectorHover&) = default;
};

enum class HandleSide : std::uint8_t { Left, Right };

// What the width tool's pointer is over.
struct WidthHover {
  struct Point {
    std::uint64_t index = 0;
    friend bool operator==(const Point&, const Point&) = default;
  };
  struct Handle {
    std::uint64_t index = 0;
    HandleSide side = HandleSide::Left;
    friend bool operator==(const Handle&, const Handle&) = default;
  };
  struct Path {
    double t = 0;
    HandleSide side = HandleSide::Left;
    friend bool operator==(const Path&, const Path&) = default;
  };
  std::variant<Point, Handle, Path> value;
  friend bool operator==(const WidthHover&, const WidthHover&) = default;
};

// A handle of a selected shape: its ratio, or the radius of one corner.
struct ShapeHandle {
  struct Ratio {
    friend bool operator==(Ratio, Ratio) = default;
  };
  struct Radius {
    std::uint64_t corner = 0;
    friend bool operator==(const Radius&, const Radius&) = default;
  };
  std::variant<Ratio, Radius> value;
  friend bool operator==(const ShapeHandle&, const ShapeHandle&) = default;
};


// The arc handles of the ellipse in hand.
struct ArcHandles {
  NodeId id = 0;
  geom::Point sweep;
  std::optional<geom::Point> start;
  std::optional<geom::Point> ratio;
  friend bool operator==(const ArcHandles&, const ArcHandles&) = default;
};

struct ArcDragHint {
  ArcHandle handle = ArcHandle::Sweep;
  std::string label;
  geom::Point at;
  friend bool operator==(const ArcDragHint&, const ArcDragHint&) = default;
};

struct ShapeDragHint {
  ShapeHandle handle;
  double value = 0;
  geom::Point at;
  friend bool operator==(const ShapeDragHint&, const ShapeDragHint&) = default;
};

struct ScaleHint {
  double factor = 1;
  geom::Point pivot;
  friend bool operator==(const ScaleHint&, const ScaleHint&) = default;
};

struct ToolOverlay {
  std::optional<Quad> marquee;
  std::vector<MeasureLine> guides;
  Cursor cursor;
  std::vector<geom::Point> pen;
  std::optional<Quad> rubber;
  std::optional<NodeId> drop_target;
  std::optional<Quad> insert_line;
  std::optional<NodeId> swap_target;
  std::optional<Quad> drop_cell;
  std::optional<VectorHover> vector_hover;
  std::optional<NodeId> vector_hover_on;
  std::optional<WidthHover> width_hover;
  std::vector<geom::Point> lasso;
  std::optional<std::array<double, 3>> brush;
  std::vector<std::vector<geom::Point>> face;
  std::vector<std::uint64_t> builder_regions;
  bool builder_remove = false;
  std::optional<Quad> measure_box;
  std::optional<ScaleHint> scale;
  std::optional<ArcHandle> arc_hover;
  std::optional<ArcDragHint> arc;
  std::optional<ShapeHandle> shape_hover;
  std::optional<ShapeDragHint> shape;
  friend bool operator==(const ToolOverlay&, const ToolOverlay&) = default;
};

// All 23 keys, written whether set or not.
base::json::Value tool_overlay_to_value(const ToolOverlay& overlay);
// {"x0", "y0", "x1", "y1", "label", "dashed"}; no label is null.
base::json::Value measure_line_to_value(const MeasureLine& line);
// "Default", ..., or {"Resize": angle}, {"Rotate": angle}, {"Pen": badge}.
base::json::Value cursor_to_value(const Cursor& cursor);
// "New", "Close", "Add" or "Bend".
base::json::Value pen_cursor_to_value(PenCursor badge);
// {"kind": "vertex" | "handle" | "segment", ...}.
base::json::Value vector_hover_to_value(const VectorHover& hover);
// {"kind": "point" | "handle" | "path", ...}.
base::json::Value width_hover_to_value(const WidthHover& hover);
// {"kind": "ratio"} or {"kind": "radius", "corner"}.
base::json::Value shape_handle_to_value(const ShapeHandle& handle);
// "sweep", "start" or "ratio".
base::json::Value arc_handle_to_value(ArcHandle handle);
// {"id", "sweep", "start", "ratio"}; a handle not shown is null.
base::json::Value arc_handles_to_value(const ArcHandles& handles);

}  // namespace sketvane::engine
