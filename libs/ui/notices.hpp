#pragma once

// The window's one notice: a short text at the bottom of the window for
// three seconds from its first display. A new notice replaces the old one at
// once and starts its time again; a notice has no buttons.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace sketvane::ui {

struct Notice {
  // New until the notice area first draws it; Shown from then on. No
  // notice at all is an empty optional.
  enum class State : std::uint8_t { New, Shown };
  std::string text;
  State state = State::New;
  double shown_at = 0.0;
};

inline constexpr double kNoticeSeconds = 3.0;
// The notice's bottom edge sits this far above the screen's bottom.
inline constexpr float kNoticeLift = 96.0f;
// The size of the notice's text, as `toast_text` draws it.
inline constexpr float kNoticeFontSize = 12.0f;
inline constexpr float kNoticeMarginX = 14.0f;
inline constexpr float kNoticeMarginY = 10.0f;
inline constexpr float kNoticeRounding = 8.0f;
// A notice of one line: its margins above and below its text.
inline constexpr float kNoticeLineHeight = 2 * kNoticeMarginY + kNoticeFontSize;

// Moves the notice on by one frame at input time `now`: a new notice is
// stamped as shown, an expired one is dropped. Gives the seconds it has left
// when it is still to be drawn.
std::optional<double> advance_notice(std::optional<Notice>& notice, double now);

// Draws the notice of the current frame (toolkit area "toast", foreground)
// over the screen rectangle, and asks for a repaint when it is due to end.
void notice_area(std::optional<Notice>& notice, double now, float screen_x, float screen_y, float screen_w,
                 float screen_h, const std::function<void(double seconds)>& request_repaint);

}  // namespace sketvane::ui
