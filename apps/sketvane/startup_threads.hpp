#pragma once

// The editor's short-lived start-up threads: the unnamed thread that builds
// the process-wide font database and then asks the window to repaint, and
// the unnamed thread that reads the desktop's animation setting.

#include <atomic>
#include <expected>
#include <functional>
#include <memory>
#include <string>

#include "sketvane/control_server.hpp"

namespace sketvane::app {

// Text laid out before the fonts were ready is laid out again by the
// repaint. Does nothing more when the window has not drawn yet: its first
// frame uses the finished database.
void warm_fonts_then_repaint(const std::shared_ptr<UiContextSlot>& slot,
                             const std::function<void()>& build_fonts);

// Starts `warm_fonts_then_repaint` with the process-wide font database on a
// detached unnamed thread. The error is "failed to spawn thread" and the
// system's text; the start-up then ends.
[[nodiscard]] std::expected<void, std::string> start_font_warmup(std::shared_ptr<UiContextSlot> slot);

// The desktop's answer to "are animations off?", or why it can't be told.
using AnimationSettingReader = std::function<std::expected<bool, std::string>()>;

// Stores the desktop's answer, `read()`, into the flag once. When it can't
// be read the flag stays false and an info line "reduce motion: can't read
// the animation setting: " and the reason is logged.
void animation_setting_job(const std::shared_ptr<std::atomic<bool>>& flag, const AnimationSettingReader& read);

// Starts `animation_setting_job` on a detached unnamed thread; until it
// has run the flag reads false. The error as above; the flag then stays
// false.
[[nodiscard]] std::expected<void, std::string> start_animation_setting_job(std::shared_ptr<std::atomic<bool>> flag,
                                                                           AnimationSettingReader read);

}  // namespace sketvane::app
