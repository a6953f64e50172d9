#pragma once

// The editor application: the engine with its documents, the state of the
// window being drawn, and the per-frame loop. It lives in the UI thread's
// application slot; the window shell's hooks borrow it from there, one
// borrower at a time.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/engine.hpp"
#include "ui/window_model.hpp"

namespace sketvane::ui {

// What the application shell above gives the editor.
struct HostHooks {
  std::function<void(const engine::Prefs&)> save_prefs;
  // Brings the recovery copies of changed tabs up to date at once.
  std::function<void(engine::Engine&)> write_recovery;
  std::function<bool()> system_reduce_motion;
};

// What the window shell does for the frame being drawn.
struct FrameContext {
  double time = 0.0;  // the input clock, seconds
  bool system_dark = false;
  bool alt_held = false;
  bool maximized = false;
  bool close_requested = false;  // the system asked to close the window
  Rect window_rect;              // screen points
  std::function<void(double seconds)> request_repaint;
  std::function<void()> close_window;
  std::function<void()> minimize;
  std::function<void()> toggle_maximize;
  std::function<void(std::string_view title)> set_title;
};

struct Notice {
  enum class State : std::uint8_t { New, Shown };
  std::string text;
  State state = State::New;
  double shown_at = 0.0;
};

struct UiState {
  // 0 the system's title bar, 1 the window draws its own buttons and
  // resize edges, 2 the system's buttons over the bar's left end.
  int title_bar_mode = 0;
  int left_tab = 0;
  int right_tab = 0;
  bool left_collapsed = false;
  bool dark = false;
  bool icon_gallery_open = false;
};

inline constexpr double kNoticeSeconds = 6.0;
inline constexpr double kAutosaveSeconds = 1800.0;

class EditorApp {
 public:
  EditorApp(engine::Engine engine, HostHooks host);

  // One frame of the main window, inside the shell's panic guard. Draws
  // with the toolkit's current context.
  void update(FrameContext& frame);
  // The notice at the bottom of the window; a new one replaces the old.
  void set_notice(std::string text);
  // Runs a command for the interface; a failure becomes the notice.
  void run_command(std::string_view id, const base::json::Value& args);
  // The title of the main window for the tab it shows.
  std::string main_window_title() const;
  // The names of the unsaved documents of the main window, in tab order.
  std::vector<std::string> unsaved_names() const;
  // The system asked to close the main window.
  void on_window_close_request(FrameContext& frame);
  // Acts on the windows whose closing was decided.
  void process_window_closes(FrameContext& frame);

  engine::Engine engine;
  HostHooks host;
  UiState ui;
  std::optional<Notice> notice;
  std::optional<std::string> last_error;
  std::vector<ExtraWindow> extra_windows;
  std::vector<std::optional<std::uint64_t>> close_queue;
  std::optional<std::uint64_t> current_window;
  std::optional<std::uint64_t> focused_window;
  bool unsaved_dialog_open = false;
  bool quit_confirmed = false;
  bool home_visible = false;
  bool window_ready = false;
  std::array<float, 2> panel_widths{240.0f, 240.0f};
  double next_autosave = 0.0;
  double frame_ms = 0.0;
  std::uint64_t frames_drawn = 0;

 private:
  void editor_frame(FrameContext& frame);
};

// ---- the UI thread's application slot

// Places the application in the slot, dropping any previous one.
void install_app(std::unique_ptr<EditorApp> app);
// Empties the slot (at the end of the UI thread).
void uninstall_app();

// An exclusive borrow of the slot; none when it is empty or borrowed.
class AppBorrow {
 public:
  static std::optional<AppBorrow> take();
  AppBorrow(AppBorrow&& o) noexcept : app_(o.app_) { o.app_ = nullptr; }
  AppBorrow& operator=(AppBorrow&&) = delete;
  ~AppBorrow();
  EditorApp& app() const { return *app_; }

 private:
  explicit AppBorrow(EditorApp* app) : app_(app) {}
  EditorApp* app_;
};

// The text of a caught panic: the exception's text, else "panic".
std::string panic_message(std::exception_ptr panic);

// Runs `body`; a panic is logged ("UI panic: " and its text, target
// sketvane_ui::windows), becomes the notice "Internal error (please
// report): " and its text, asks for a repaint and writes the recovery
// copies at once. The frame then ends normally. True when nothing panicked.
bool run_guarded(EditorApp& app, FrameContext& frame, const std::function<void()>& body);

}  // namespace sketvane::ui
