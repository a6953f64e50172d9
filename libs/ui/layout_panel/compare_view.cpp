/*
 * Fits two pictures into a rectangle and draws them either in separate panes or on top of each
 * other with a movable split. Sizes, fits, layout and the split's value come from plain functions
 * without ImGui state, so a caller can work out where things stand without drawing. The drawing
 * function takes that layout, lets the pointer change the caller's split, and only then paints, so
 * that the picture matches the new split in the same frame.
 */
#include "ui/layout_panel/compare_view.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

#include "ui/text_faces.hpp"
#include "ui/ui_fonts.hpp"
#include "ui/widget_memory.hpp"
#include "ui/widgets/buttons.hpp"

namespace sketvane::ui {

namespace {

constexpr float kCaptionSize = 11.0f;

void draw_side(ImDrawList* dl, const CompareSide& side, const CompareFit& fit) {
  // Without a texture only the picture is left out; the caption is drawn by separate calls.
  if (side.texture == 0) return;
  dl->AddImage(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(side.texture)), {fit.origin.x, fit.origin.y},
               {fit.origin.x + fit.size.x, fit.origin.y + fit.size.y});
}

// The caption centred on y, its left (or right) end at x.
void caption(ImDrawList* dl, const CompareStyle& style, std::string_view text, float x, float cy, bool right) {
  const KitFont font = semibold_font(kCaptionSize);
  // Falls back to ImGui's current font when there is no semibold one. Measuring and drawing use
  // the same face, so right-aligned text ends at x.
  ImFont* face = face_for_size(font.font ? font.font : ImGui::GetFont(), kCaptionSize);
  const ImVec2 s = face->CalcTextSizeA(kCaptionSize, FLT_MAX, 0.0f, text.data(), text.data() + text.size());
  dl->AddText(face, kCaptionSize, {IM_FLOOR((right ? x - s.x : x) + 0.5f), IM_FLOOR(cy - s.y / 2 + 0.5f)},
              style.caption, text.data(), text.data() + text.size());
}

}  // namespace

Point compare_side_size(const CompareSide& side) {
  const auto axis = [](double lo, double hi) {
    const double d = hi - lo;
    // An inverted range falls to 1e-6 through max, a NaN or infinite one through the isfinite
    // test. The result is thus above zero, which compare_fit relies on when it divides by it.
    return static_cast<float>(std::isfinite(d) ? std::max(d, 1e-6) : 1e-6);
  };
  return {axis(side.min_x, side.max_x), axis(side.min_y, side.max_y)};
}

CompareFit compare_fit(Point size, const Rect& box) {
  const float bw = box.max_x - box.min_x, bh = box.max_y - box.min_y;
  // The tighter axis decides: 800 × 200 in a 400 × 400 box gives min(0.5, 2) = 0.5, drawn 400 ×
  // 100 from (0, 150).
  float k = std::min(bw / size.x, bh / size.y);
  // Tested before the clamp, which would let a NaN through. A box with negative width or height
  // gives a negative scale, which the clamp raises to 0.001.
  if (!std::isfinite(k)) k = 0.001f;
  k = std::clamp(k, 0.001f, 2.0f);
  const Point drawn{size.x * k, size.y * k};
  return {{(box.min_x + box.max_x) / 2 - drawn.x / 2, (box.min_y + box.max_y) / 2 - drawn.y / 2}, k, drawn};
}

CompareLayout compare_layout(const Rect& rect, Point first, Point second, bool overlaid, float split) {
  CompareLayout out;
  out.picture = {rect.min_x + 24, rect.min_y + 42, rect.max_x - 24, rect.max_y - 20};
  if (overlaid) {
    // The larger extent is taken per axis, so 100 × 300 and 200 × 100 are fitted as 200 × 300.
    // Sharing one fit lets a single split_x cut both pictures at the same place. The panes keep
    // their defaults in this mode.
    out.first = out.second = compare_fit({std::max(first.x, second.x), std::max(first.y, second.y)}, out.picture);
    out.split_x = out.first.origin.x + std::clamp(split, 0.0f, 1.0f) * out.first.size.x;
    return out;
  }
  // The 24 is the gap between the panes. A rect 548 wide from 0 leaves a picture of 500 and panes
  // of 238: 24 to 262 and 286 to 524.
  const float pane = (out.picture.max_x - out.picture.min_x - 24) / 2;
  out.left_pane = {rect.min_x + 24, out.picture.min_y, rect.min_x + 24 + pane, out.picture.max_y};
  out.right_pane = {rect.min_x + 48 + pane, out.picture.min_y, rect.max_x - 24, out.picture.max_y};
  out.first = compare_fit(first, out.left_pane);
  out.second = compare_fit(second, out.right_pane);
  return out;
}

float compare_split_at(const CompareFit& fit, float x) {
  // Dividing by at least 1 keeps the split from jumping between its ends, or dividing by zero,
  // when the drawn picture is narrower than one unit.
  const float s = (x - fit.origin.x) / std::max(fit.size.x, 1.0f);
  return std::isfinite(s) ? std::clamp(s, 0.0f, 1.0f) : 0.0f;
}

void compare_view(const CompareStyle& style, const Rect& rect, const CompareSide& first, const CompareSide& second,
                  bool overlaid, float& split) {
  ImDrawList* dl = ImGui::GetWindowDrawList();
  dl->AddRectFilled({rect.min_x, rect.min_y}, {rect.max_x, rect.max_y}, style.background);
  const float caption_y = rect.min_y + 28;
  CompareLayout layout = compare_layout(rect, compare_side_size(first), compare_side_size(second), overlaid, split);
  if (!overlaid) {
    caption(dl, style, first.caption, layout.first.origin.x, caption_y, false);
    draw_side(dl, first, layout.first);
    caption(dl, style, second.caption, layout.second.origin.x, caption_y, false);
    draw_side(dl, second, layout.second);
    return;
  }
  const CompareFit& fit = layout.first;
  const Rect target{fit.origin.x, fit.origin.y, fit.origin.x + fit.size.x, fit.origin.y + fit.size.y};
  // The split follows the pointer from the press on and while dragged.
  const ItemResponse r = sense_area(target, widget_id("compare_split"));
  // Refers to the item submitted last, so it has to follow sense_area directly. It stays true
  // while the button is held outside the target, and compare_split_at then holds the split at 0 or
  // 1.
  const bool dragged = ImGui::IsItemActive();
  if (r.hovered || dragged) ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeEW);
  if (dragged || r.clicked) {
    split = compare_split_at(fit, ImGui::GetIO().MousePos.x);
    // The layout was computed with the old split; without this the line and the clip would trail
    // the pointer by a frame.
    layout.split_x = fit.origin.x + split * fit.size.x;
  }
  // The second picture is painted whole and the first over it, clipped to the left of the split.
  // At split 0 only the second shows, at 1 the first covers the shared area.
  draw_side(dl, second, fit);
  dl->PushClipRect({rect.min_x, rect.min_y}, {layout.split_x, rect.max_y}, true);
  draw_side(dl, first, fit);
  dl->PopClipRect();
  caption(dl, style, first.caption, fit.origin.x, caption_y, false);
  caption(dl, style, second.caption, fit.origin.x + fit.size.x, caption_y, true);
  dl->AddLine({layout.split_x, fit.origin.y}, {layout.split_x, fit.origin.y + fit.size.y}, kCompareAccent, 2.0f);
  const ImVec2 handle{layout.split_x, fit.origin.y + fit.size.y / 2};
  dl->AddCircleFilled(handle, 10.0f, kCompareAccent, 24);
  paint_icon(dl, {handle.x - 6, handle.y - 6, handle.x + 6, handle.y + 6}, Icon::DistributeH, rgba(255, 255, 255),
             ImGui::GetIO().DisplayFramebufferScale.x);
}

}  // namespace sketvane::ui
