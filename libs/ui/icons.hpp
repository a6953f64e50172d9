#pragma once

// The editor's icons, drawn with code on a 16 x 16 grid: fitted into a
// rectangle with pixel snapping so that 1-pixel strokes stay sharp.

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "ui/theme.hpp"
#include "ui/window_model.hpp"

struct ImDrawList;

namespace sketvane::ui {

// clang-format off
#define SKETVANE_ICONS(X) \
  X(Move) X(Scale) X(Hand) X(Frame) X(Section) X(Slice) X(Rectangle) X(Line) X(Arrow) X(Ellipse) X(Polygon) \
  X(Star) X(Image) X(Pen) X(Pencil) X(Text) X(Comment) X(Actions) X(Chevron) X(ChevronRight) X(ChevronLeft) \
  X(ChevronUp) X(Plus) X(Minus) X(Eye) X(EyeOff) X(Lock) X(Unlock) X(Component) X(Instance) X(ComponentSet) \
  X(Group) X(Vector) X(Bend) X(PaintBucket) X(Lasso) X(Cut) X(Boolean) X(Page) X(Check) X(Close) \
  X(WinMinimize) X(WinMaximize) X(WinRestore) X(Search) X(Grid) X(AlignLeft) X(AlignHCenter) X(AlignRight) \
  X(AlignTop) X(AlignVCenter) X(AlignBottom) X(DistributeH) X(DistributeV) X(Rotate) X(FlipH) X(FlipV) \
  X(CornerRadius) X(IndependentCorners) X(LinkOn) X(LinkOff) X(LayoutH) X(LayoutV) X(LayoutWrap) X(LayoutGrid) \
  X(AutoLayout) X(ClipContent) X(Effects) X(Styles) X(Menu) X(Play) X(Home) X(Bell) X(Panels) X(Help) X(Dots) \
  X(Mask) X(TextAlignLeft) X(TextAlignCenter) X(TextAlignRight) X(TextAlignJustify) X(TextTop) X(TextMiddle) \
  X(TextBottom) X(Eyedropper) X(Code) X(Assets) X(Library) X(Layers) X(Opacity) X(Blend) X(Export) \
  X(StrokeIcon) X(Fill) X(Sun) X(Moon) X(Undo) X(Redo) X(Union) X(Subtract) X(Intersect) X(Exclude) X(Hug) \
  X(FillContainer) X(Fixed) X(PaddingH) X(PaddingV) X(Gap) X(Reset) X(Detach) X(Variable) X(Clock) X(Eraser) \
  X(VariableWidth) X(ShapeBuilder) X(ShapeBuilderRemove) X(Swap) X(Link) X(Prototype) X(Preview) X(Section2) \
  X(Logo) X(AbsolutePosition) X(Slot) X(Adjust) X(ViewList) X(ViewGrid) X(Reaction) X(DragHandle) X(ArcStart) \
  X(ArcSweep) X(ArcRatio) X(GamutWarning) X(Online) X(LiveShared) X(LivePrivate)
// clang-format on

#define SKETVANE_ICON_ENUM(name) name,
enum class Icon : std::uint8_t { SKETVANE_ICONS(SKETVANE_ICON_ENUM) };
#undef SKETVANE_ICON_ENUM

inline constexpr std::size_t kIconCount = 136;

std::string_view icon_name(Icon icon);

struct Point {
  float x = 0, y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

// Where the drawn shapes go; the toolkit's painter in the editor, a
// recorder in tests.
class IconSink {
 public:
  virtual ~IconSink() = default;
  virtual void polyline(const std::vector<Point>& points, bool closed, float width, Rgba colour) = 0;
  virtual void convex_fill(const std::vector<Point>& points, Rgba colour) = 0;
  virtual void triangles(const std::vector<Point>& corners, Rgba colour) = 0;
  virtual void rect(Point min, Point max, float radius, float width, Rgba colour) = 0;
  virtual void solid_rect(Point min, Point max, float radius, Rgba colour) = 0;
};

struct IconPen {
  IconSink* sink = nullptr;
  float origin_x = 0, origin_y = 0;
  float stroke_width = 1;
  Rgba stroke_color = 0;
  float scale = 1;
  float pixel = 1;
  Rgba fill_color = 0;
};

// The grid fitted into `rect` at `pixels_per_point`.
IconPen fit_icon(const Rect& rect, float pixels_per_point, Rgba colour, IconSink* sink);

// A screen coordinate moved to a pixel centre for the pen's stroke width
// (odd widths) or a pixel boundary (even widths).
float snap_to_pixel_centre(const IconPen& pen, float c);

// Segments of an arc of radius r (grid units) over the angle span.
int arc_segments(float r, float a0, float a1);

// Triangles of a simple polygon by ear clipping, as index triples; empty
// when no ear is found. The polygon's orientation does not matter.
std::vector<std::array<std::size_t, 3>> ear_clip(const std::vector<Point>& polygon);
bool is_convex(const std::vector<Point>& polygon);

// True when the icon has a drawing of its own (every value of the
// enumeration has); anything else would show a plain square outline.
bool icon_has_drawing(Icon icon);

void draw_icon(const IconPen& pen, Icon icon);

// The icon fitted into `rect` in one colour, on the toolkit's draw list.
void paint_icon(ImDrawList* draw_list, const Rect& rect, Icon icon, Rgba colour, float pixels_per_point);

}  // namespace sketvane::ui
