#pragma once

// Files in windows: which window a tab opens in, the window requests that
// commands queue, focusing, closing and promoting windows, keeping the
// engine's active tab inside the window being drawn, and the frame of one
// extra window. Everything runs on the UI thread with the application
// borrowed from its slot.

#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "base/json/value.hpp"
#include "ui/editor_app.hpp"

namespace sketvane::ui {

inline constexpr std::string_view kScreenReaderMessage =
    "With a screen reader running, files open as tabs in the main window";

// The text that keeps files as tabs, when this build or this session
// cannot open further windows; none when it can.
std::optional<std::string_view> one_window_message(const EditorApp& app);
// True when the program cannot open further operating-system windows.
bool one_window_mode(const EditorApp& app);

// What to open in a new window: a tab by index, a file by path, or a new
// file.
struct NewFile {};
using WindowTarget = std::variant<std::size_t, std::string, NewFile>;
using Position = std::array<float, 2>;

// Opens the target in a new window: the new window's id, or a text (an
// error, or the message that keeps files as tabs).
std::expected<std::uint64_t, std::string> route_file_command(EditorApp& app, const WindowTarget& target,
                                                             std::optional<Position> position);

// {"focused": id}, or "no window " and the id.
std::expected<base::json::Value, std::string> focus_window(EditorApp& app, std::uint64_t id);

// Acts on the queued "window.new", "window.fullscreen" and "window.focus"
// requests, in order; failures become the notice.
void process_window_requests(EditorApp& app);

// Exchanges the state of the window being drawn with a window's own.
void swap_window_state(EditorApp& app, WindowState& state);

// Makes the engine's active tab one that the window being drawn holds:
// the preferred one when it holds it, else the active one when it holds
// it, else its first.
void select_window_tab(EditorApp& app, std::optional<std::uint64_t> preferred_tab);

// After a window's frame: when the active tab belongs to another window
// and no tab closed, that window shows it, is focused and repaints.
void follow_active_tab(EditorApp& app, std::size_t tab_count_before);

// The queued closings, the promotion of the first extra window when the
// main one closes, and the upkeep of the window list; the main window's
// frame runs it before drawing.
void process_window_closes(EditorApp& app, FrameContext& frame);

// Asks every window but the one being drawn for a frame.
void repaint_other_windows(EditorApp& app);

// Hands the extra windows to the window system once per main frame.
void show_extra_windows(EditorApp& app);

// What an extra window's frame draws; the editor frame unless a test says
// otherwise.
using WindowBody = std::function<void(EditorApp&, FrameContext&)>;

// The frame of one extra window through the UI thread's application slot.
// False when the slot is borrowed or empty; true otherwise, also when the
// window no longer exists (then nothing is drawn).
bool window_ui(std::uint64_t window_id, FrameContext& frame, const WindowBody& body = {});

// What the window shell calls for each frame of an extra window: the
// window's frame, and a warning when the application could not be reached.
void extra_window_callback(std::uint64_t window_id, FrameContext& frame);

}  // namespace sketvane::ui
