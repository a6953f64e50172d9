#pragma once

// The editor's one object for what it asks of the host system: the data
// folder and the preferences read at start, the system's languages and
// reduce-motion setting, saving the preferences, opening web addresses and
// showing files in the file manager, the dialogs, clipboard and game
// controllers of the window layer, and the recovery copies.

#include <array>
#include <atomic>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/prefs_defaults.hpp"
#include "platform/folders.hpp"
#include "sketvane/online_files.hpp"
#include "sketvane/prefs.hpp"
#include "sketvane/record_reader.hpp"

namespace sketvane::engine {
class Engine;
}  // namespace sketvane::engine

namespace sketvane::app {

// One bit per game-controller button, from bit 0: A, B, X, Y, LB, RB, LT,
// RT, View, Menu, LS, RS, Up, Down, Left, Right.
using GamepadButtons = std::uint16_t;

// What one controller reports: the buttons other than the triggers (their
// bits 6 and 7 are ignored) and the two trigger values.
struct GamepadReading {
  GamepadButtons buttons = 0;
  double left_trigger = 0.0;
  double right_trigger = 0.0;
};

// The buttons pressed on any of the controllers; a trigger counts when its
// value is above 0.5.
GamepadButtons combine_gamepads(std::span<const GamepadReading> readings);

// An RGBA image, 4 bytes per pixel, rows from the top.
struct ClipboardImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels;
};

// Clipboard images larger than this many pixels are refused.
inline constexpr std::uint64_t kMaxClipboardPixels = 100'000'000;

// The image when both sides are above 0, it has at most 100,000,000 pixels
// and exactly width x height x 4 bytes; none otherwise.
std::optional<ClipboardImage> checked_clipboard_image(std::uint64_t width, std::uint64_t height,
                                                      std::vector<std::uint8_t> pixels);

// The web addresses handed to the desktop's opener: http, https and mailto
// only, so that no page or plugin can make the desktop run a local file or
// a custom handler; and never one that the opener would read as an option.
bool is_openable_url(std::string_view url);

// What the window layer hands the host services once it exists: the
// system's dialogs, the clipboard and the game controllers. An operation
// left empty answers as the system does when it cannot: no path, no
// clipboard content, no controller.
struct DesktopAccess {
  std::function<std::optional<std::string>(std::string_view title, std::span<const std::string> extensions)>
      open_file_dialog;
  std::function<std::optional<std::string>(std::string_view title, std::string_view suggested_name,
                                           std::span<const std::string> extensions)>
      save_file_dialog;
  std::function<std::optional<std::string>(std::string_view title)> pick_folder;
  std::function<void(std::string_view text)> set_clipboard_text;
  std::function<std::optional<std::string>()> clipboard_text;
  std::function<void(const ClipboardImage& image)> set_clipboard_image;
  // The clipboard's image as the system gives it: its sides and RGBA bytes.
  struct RawImage {
    std::uint64_t width = 0;
    std::uint64_t height = 0;
    std::vector<std::uint8_t> pixels;
  };
  std::function<std::optional<RawImage>()> clipboard_image;
  // One reading per connected controller; a controller whose reading fails
  // is left out.
  std::function<std::vector<GamepadReading>()> gamepads;
};

// This instance's recovery writer, set once the start-up has made and
// locked its recovery folder; shared with the start-up.
struct RecoverySlot {
  std::mutex mutex;
  std::function<void(engine::Engine&)> write;
};

class AppServices {
 public:
  // Reads the preferences from the data folder (none when it is unknown or
  // the file does not read) and the system languages (none, with an info
  // line in the log, when they can't be read), and starts the unnamed
  // thread that reads the animation setting. Nothing here stops the
  // start-up: without that thread reduce motion stays off.
  [[nodiscard]] static AppServices load(const platform::Environment& env, SecretCodec codec,
                                        std::shared_ptr<RecoverySlot> recovery = {});

  // The window layer's dialogs, clipboard and controllers, in place of
  // what the object has (`load` gives it the desktop's dialogs).
  void set_desktop(DesktopAccess desktop) { desktop_ = std::move(desktop); }
  const DesktopAccess& desktop() const noexcept { return desktop_; }

  std::optional<std::string> open_file_dialog(std::string_view title, std::span<const std::string> extensions) const;
  std::optional<std::string> save_file_dialog(std::string_view title, std::string_view suggested_name,
                                              std::span<const std::string> extensions) const;
  std::optional<std::string> pick_folder(std::string_view title) const;
  void set_clipboard_text(std::string_view text) const;
  std::optional<std::string> clipboard_text() const;
  // An image whose byte count is not width x height x 4 is not put there.
  void set_clipboard_image(std::uint32_t width, std::uint32_t height, std::vector<std::uint8_t> pixels) const;
  // None unless the image passes `checked_clipboard_image`.
  std::optional<ClipboardImage> clipboard_image() const;
  // The buttons pressed on any controller; 0 without any.
  GamepadButtons gamepad_buttons() const;

  // Hands the engine to the recovery writer, under its lock; nothing before
  // the start-up has set one.
  void write_recovery(engine::Engine& engine) const;

  const std::optional<std::filesystem::path>& data_folder() const noexcept { return data_folder_; }
  const std::optional<engine::Prefs>& startup_prefs() const noexcept { return startup_prefs_; }

  // The preferred languages joined by ",", as read at start.
  std::optional<std::string> system_languages() const { return system_languages_; }

  // False until the reading thread has stored the system's answer.
  bool system_reduce_motion() const noexcept { return reduce_motion_flag_->load(); }

  // Writes "state.json" in the data folder; does nothing without one. The
  // writer logs its own failures.
  void save_prefs(const engine::Prefs& prefs) const;
  // The exit hook's save, to the data folder worked out again from `env`.
  void save_prefs_at_exit(const engine::Prefs& prefs, const platform::Environment& env) const;

  // Said once in the editor after the start: the settings file was not read
  // whole and where the old one is kept (or that it could not be kept, and
  // so is not written over in this run). Worded in the interface language
  // when asked, so that the start asks once it has chosen the language.
  std::optional<std::string> prefs_notice() const;

  // Opens the address in the user's browser.
  [[nodiscard]] std::expected<void, std::string> open_url(std::string_view url) const;

  // Shows the file in the file manager without waiting for it; a program
  // that can't start is logged as the warning "show in folder: " and why.
  void show_in_folder(const std::filesystem::path& path) const;

  // For tests: a services object over a given folder and flag.
  AppServices(std::optional<std::filesystem::path> data_folder, std::optional<engine::Prefs> prefs,
              std::optional<std::string> languages, std::shared_ptr<std::atomic<bool>> reduce_motion,
              SecretCodec codec, std::shared_ptr<RecoverySlot> recovery = {})
      : data_folder_(std::move(data_folder)),
        startup_prefs_(std::move(prefs)),
        system_languages_(std::move(languages)),
        reduce_motion_flag_(std::move(reduce_motion)),
        recovery_slot_(recovery ? std::move(recovery) : std::make_shared<RecoverySlot>()),
        codec_(std::move(codec)) {}

 private:
  std::optional<std::filesystem::path> data_folder_;
  std::optional<engine::Prefs> startup_prefs_;
  std::optional<std::string> system_languages_;
  std::shared_ptr<std::atomic<bool>> reduce_motion_flag_;
  std::shared_ptr<RecoverySlot> recovery_slot_;
  DesktopAccess desktop_;
  SecretCodec codec_;
  // Logs what did not read, keeps the file as "state.json.bad" and notes
  // what the notice says.
  void keep_unread_prefs(const std::vector<SkippedField>& unread);

  // What the notice says: the fields that did not read, and why the file
  // could not be kept aside when it could not.
  std::optional<std::vector<SkippedField>> unread_prefs_;
  std::optional<std::string> unkept_prefs_error_;
  // The settings file did not read whole and could not be kept aside: no
  // save of this run writes over it.
  bool keep_prefs_file_ = false;
  // The plugin files as the load found them and each save left them.
  std::shared_ptr<PluginFiles> plugin_files_ = std::make_shared<PluginFiles>();
};

// Saves to the data folder worked out again from the environment; does
// nothing without one (the exit hook's save). With `files`, the plugin
// entries it holds are not written again.
void save_prefs_to_data_folder(const engine::Prefs& prefs, const platform::Environment& env,
                               const SecretCodec& codec, PluginFiles* files = nullptr);

// Starts `program` with `args` (no shell) and a detached thread named
// "sketvane-reveal" that waits for it to end. The error is the system's.
[[nodiscard]] std::expected<void, std::string> spawn_and_reap(const std::string& program,
                                                              const std::vector<std::string>& args);

// The "file://" address of an absolute path, every byte but letters,
// digits, "-", ".", "_", "~" and "/" percent-encoded (so that no list
// separator or quote of a command line reaches the file manager).
std::string file_uri(const std::filesystem::path& path);

// The programs a reveal starts: the session bus's call, then the opener of
// the folder when that call fails. Tests give their own, and learn from
// `ended` (run by the waiting thread once the last program it waits for
// has ended) that the reveal is over.
struct RevealPrograms {
  std::string bus_call = "dbus-send";
  std::string opener = "xdg-open";
  std::function<void()> ended;
};
// The arguments of the bus call that asks the file manager to show `path`
// selected in its folder (ShowItems of org.freedesktop.FileManager1).
std::vector<std::string> show_items_arguments(const std::filesystem::path& path);
// Shows the file selected by the session's file manager; where no file
// manager answers on the bus (none running, no bus, no caller program), opens
// the folder that holds it instead. Starts the bus call (or, without a
// caller program, the opener) and returns at once: a thread named
// "sketvane-reveal" waits for the answer and, when none came, opens the
// folder. The error is the system's when neither program could start.
[[nodiscard]] std::expected<void, std::string> reveal_in_file_manager(const std::filesystem::path& path,
                                                                      const RevealPrograms& programs = {});

}  // namespace sketvane::app
