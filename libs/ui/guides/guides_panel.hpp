#pragma once

// Ruler guides under the pointer: a guide dragged out of the top or left
// ruler, a guide on the canvas picked (move tool only), moved, duplicated
// with Alt held, removed by dropping it back onto a ruler, and right-
// clicked for the canvas context menu. The drag lives in the canvas
// widget's memory ("guide_drag", with its preview under "guide_preview")
// and reaches the document only on the release, as one command; Escape,
// or a release the panel never saw, ends it with none.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "base/json/value.hpp"
#include "doc/tree/document.hpp"
#include "engine/core/engine.hpp"
#include "ui/widget_memory.hpp"
#include "ui/window_model.hpp"

namespace sketvane::ui {

class EditorApp;

inline constexpr float kRulerThickness = 20.0f;
inline constexpr float kGuideHitTolerance = 3.0f;

enum class GuideKind : std::uint8_t { None, Page, Frame };

// One guide as the canvas sees it. A vertical guide is x = offset in its
// owner's coordinates (the page's, or the frame's own box), a horizontal
// one y = offset; a frame guide carries its two ends on the page.
struct GuideRef {
  GuideKind kind = GuideKind::None;
  std::array<double, 4> line{};  // x0, y0, x1, y1 on the page (frame guides)
  doc::NodeId owner = 0;
  std::int64_t index = -1;  // −1 for a guide not made yet
  double offset = 0;
  bool vertical = false;
  friend bool operator==(const GuideRef&, const GuideRef&) = default;
};

// The drag in progress: a new guide out of a ruler, or an existing one.
struct GuideDrag {
  bool is_new = true;
  std::optional<doc::NodeId> measuring_frame;
  doc::NodeId owner = 0;
  std::int64_t index = -1;
  bool vertical = false;
  bool duplicate = false;
};

// The guides of the active tab's current page: the page's own, then those
// of each visible frame-like layer that `frames_in_order` lists, whose line
// maps onto the page. Kept per document snapshot and page, so hovering a
// large page does not walk it every frame.
std::shared_ptr<const std::vector<GuideRef>> collect_guides(const engine::Engine& engine, WidgetMemory& memory);
std::vector<GuideRef> collect_guides_uncached(const doc::Document& document, doc::NodeId page);

// Page ↔ screen under the tab's view (zoom taken as at least 1e-9).
std::array<float, 2> page_to_screen(const engine::ViewState& view, const Rect& canvas, double x, double y);
std::array<double, 2> screen_to_page(const engine::ViewState& view, const Rect& canvas, float x, float y);

// The guide's segment on the screen: across the canvas for a page guide,
// between its ends for a frame guide.
std::array<float, 4> guide_screen_segment(const engine::ViewState& view, const Rect& canvas, const GuideRef& guide);

// The last listed guide within 3 points of the screen point.
std::optional<GuideRef> guide_at_point(const engine::ViewState& view, const Rect& canvas,
                                       const std::vector<GuideRef>& guides, float x, float y);

enum class GuideCursor : std::uint8_t { ResizeVertical, ResizeNeSw, ResizeHorizontal, ResizeNwSe };
// From the angle of the guide's screen segment, folded into 0..180°.
GuideCursor guide_hover_cursor(const std::array<float, 4>& segment);

// The frame-like layer that a vertical (or horizontal) guide's local axis
// follows: unchanged when the owner's transform keeps the local y axis
// mostly vertical on the page, else turned.
bool frame_guide_axis(const doc::Document& document, doc::NodeId frame, bool vertical);
// The guide's ends on the page; none for a missing owner, a page or a
// coordinate that is not finite.
std::optional<std::array<double, 4>> frame_guide_line(const doc::Document& document, doc::NodeId owner,
                                                      bool vertical, double offset);
// The offset in the owner's coordinates of a page point; none when it is
// not finite.
std::optional<double> frame_guide_offset(const doc::Document& document, doc::NodeId owner, bool vertical, double x,
                                         double y);

// The outermost frame-like ancestor directly on the page (sections in
// between passed over) of the first selected layer.
std::optional<doc::NodeId> selection_top_frame(const engine::OpenDoc& tab);

// One frame's pointer as the panel reads it.
struct GuidePointer {
  float x = 0, y = 0;
  bool pressed = false;   // primary button went down this frame
  bool released = false;  // primary button went up this frame
  bool down = false;      // primary button held
  bool alt = false;
  bool secondary_click = false;
  bool escape = false;  // Escape was pressed this frame
};

struct GuidePanelResult {
  bool taken = false;
  std::optional<GuideCursor> cursor;
  bool repaint = false;
  // Open the canvas context menu at the pointer (a guide was right-clicked).
  bool context_menu = false;
};

// The pointer over the canvas rectangle; runs "guide.select", "guide.add",
// "guide.move" and "guide.remove" through the command runner.
GuidePanelResult guides_panel(EditorApp& app, WidgetMemory& memory, const Rect& canvas, const GuidePointer& pointer);

// The distances that a drag shows with Alt held: from the preview guide,
// taken onto the page while it stays parallel to a page axis, to the edges
// around it in the drag's measuring frame (else the frame the preview
// belongs to); none without a preview or such a frame.
std::vector<engine::MeasureLine> drag_distance_lines(const doc::Document& document, const GuideDrag& drag,
                                                     const std::optional<GuideRef>& preview);

// The drag and its preview for the canvas drawing, while one is under way.
std::optional<GuideDrag> guide_drag(const WidgetMemory& memory);
std::optional<GuideRef> guide_preview(const WidgetMemory& memory);

}  // namespace sketvane::ui
