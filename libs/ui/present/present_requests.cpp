/*
 * Maps scale names to modes, draws the toast's text and draws the toolbar panel with its
 * accessibility description. The pieces share no state; toast_text takes its width from
 * toast_wrap_width.
 */
#include "ui/present/present_requests.hpp"

#include <imgui.h>

#include <cfloat>

#include "ui/notices.hpp"
#include "ui/text_faces.hpp"
#include "ui/translate.hpp"

namespace sketvane::ui {

namespace {

constexpr float kToastMargin = 64.0f;
constexpr float kToastMinWrap = 120.0f;
constexpr float kToastMaxWrap = 480.0f;

}  // namespace

std::optional<std::uint8_t> present_scale_from_name(std::string_view name) {
  // The index is the result, so the order has to match zoom_mode_name, which maps the modes back.
  constexpr std::string_view kNames[] = {"fit", "fitWidth", "fill", "actual"};
  for (std::uint8_t i = 0; i < std::size(kNames); ++i) {
    if (name == kNames[i]) return i;
  }
  return std::nullopt;
}

float toast_wrap_width(float screen_width) {
  // A 400 wide screen gives 336; 150 would give 86 and is raised to 120; 2000 would give 1936 and
  // is cut to 480.
  const float wrap = screen_width - kToastMargin;
  if (!(wrap > kToastMinWrap)) return kToastMinWrap;  // NaN too
  return wrap < kToastMaxWrap ? wrap : kToastMaxWrap;
}

void toast_text(std::string_view message, const Rect& screen) {
  const float wrap = toast_wrap_width(screen.max_x - screen.min_x);
  ImFont* font = ImGui::GetFont();
  const char* begin = message.data();
  const char* end = message.data() + message.size();
  const ImVec2 size = font->CalcTextSizeA(kNoticeFontSize, FLT_MAX, wrap, begin, end);
  const ImVec2 at = ImGui::GetCursorScreenPos();
  // Text added to the draw list does not move the layout cursor, so the dummy item reserves its
  // space. The position is read before that.
  ImGui::Dummy(size);
  if (!message.empty()) {
    ImGui::GetWindowDrawList()->AddText(face_for_size(font, kNoticeFontSize), kNoticeFontSize, at,
                                        IM_COL32(255, 255, 255, 255), begin, end, wrap);
  }
}

ToolbarFocus toolbar_panel_contents(const ToolbarInputs& inputs, ToolbarUi ui, const UiTokens& tokens,
                                    const ToolbarHooks& hooks, const DescribeToolbar& describe) {
  const ToolbarFocus focus = tools_toolbar(inputs, ui, tokens, hooks);
  // The bar's place depends on what it shows, so it is known only once drawn.
  if (describe && focus.toolbar_rect) describe(*focus.toolbar_rect, tr("Tools"));
  return focus;
}

}  // namespace sketvane::ui
