#pragma once

// Control requests inside a window's frame: early in every editor frame the
// window answers the held requests that name it, hands the others on to
// their window, and drives "ui.screenshot", which waits for a rendered
// picture of the window. Everything runs on the UI thread.

#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "ui/control/control_methods.hpp"
#include "ui/control/control_state.hpp"

namespace sketvane::ui {
class EditorApp;
struct FrameContext;
}  // namespace sketvane::ui

namespace sketvane::ui::control {

inline constexpr double kScreenshotTimeoutSeconds = 60.0;
inline constexpr std::string_view kDefaultScreenshotPath = "sketvane-screenshot.png";

// Answers this window's held requests; called first in every editor frame.
// The frame's time is the toolkit's input time. The first call in each
// window's toolkit context also hooks that context's frames, so that
// synthetic input reaches the window it was sent to before its next frame
// and a requested picture is taken once that window's frame is rendered.
void process_control_requests(EditorApp& app, ControlState& state, FrameContext& frame,
                              const ControlServices& services);

// The window a request names: its params' "window" when that is a JSON
// integer of 0 or more, else the focused window (0 for the main one).
std::uint64_t target_window(const json::Value& params, std::optional<std::uint64_t> focused_window);

// The pending screenshots of the window being drawn, kept in its widget
// memory under "pending_shots".
std::shared_ptr<PendingShots> pending_shots();

// A copy with straight alpha: each colour channel of a pixel with
// 0 < alpha < 255 becomes channel × (255 / alpha) + 0.5, clamped to 0..255
// and truncated; other pixels are copied unchanged.
std::vector<std::uint8_t> straight_alpha(std::span<const std::uint8_t> premultiplied);

// Writes an 8-bit RGBA picture in the format of the path's extension
// (".png", ".jpg", ".jpeg", ".webp"); the error is the codec's text.
[[nodiscard]] std::expected<void, std::string> write_screenshot(const std::string& path, std::uint32_t width,
                                                                std::uint32_t height,
                                                                std::span<const std::uint8_t> straight_rgba);

// Answers the record when the picture is of its window (true: the record
// is done and goes); keeps it otherwise.
bool deliver_screenshot(PendingScreenshot& shot, const ScreenshotEvent& picture);

// Renders the toolkit's finished draw data of this frame again into an
// off-screen buffer and reads it back (premultiplied RGBA, rows from the
// top); the error says why the picture could not be taken.
[[nodiscard]] std::expected<ScreenshotEvent, std::string> capture_rendered_frame(std::uint64_t window);

}  // namespace sketvane::ui::control
