#include "sketvane/host_services.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>

#include <fmt/core.h>

#include "base/log.hpp"
#include "base/quote_input.hpp"
#include "base/thread.hpp"
#include "platform/file_dialogs.hpp"
#include "platform/system_settings.hpp"
#include "sketvane/prefs.hpp"
#include "sketvane/startup_threads.hpp"
#include "ui/translate.hpp"

extern char** environ;

namespace sketvane::app {

namespace fs = std::filesystem;

namespace {

constexpr GamepadButtons kLeftTriggerBit = 1u << 6;
constexpr GamepadButtons kRightTriggerBit = 1u << 7;

}  // namespace

GamepadButtons combine_gamepads(std::span<const GamepadReading> readings) {
  GamepadButtons mask = 0;
  for (const auto& r : readings) {
    GamepadButtons b = r.buttons & static_cast<GamepadButtons>(~(kLeftTriggerBit | kRightTriggerBit));
    if (r.left_trigger > 0.5) b |= kLeftTriggerBit;
    if (r.right_trigger > 0.5) b |= kRightTriggerBit;
    mask |= b;
  }
  return mask;
}

std::optional<ClipboardImage> checked_clipboard_image(std::uint64_t width, std::uint64_t height,
                                                      std::vector<std::uint8_t> pixels) {
  constexpr std::uint64_t kMax32 = 0xFFFFFFFFu;
  if (width == 0 || height == 0 || width > kMax32 || height > kMax32) return std::nullopt;
  // Both fit in 32 bits, so the product fits in 64.
  if (width * height > kMaxClipboardPixels) return std::nullopt;
  if (pixels.size() != width * height * 4) return std::nullopt;
  return ClipboardImage{static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), std::move(pixels)};
}

bool is_openable_url(std::string_view url) {
  auto starts = [&](std::string_view scheme) {
    if (url.size() < scheme.size()) return false;
    for (std::size_t i = 0; i < scheme.size(); ++i) {
      char c = url[i];
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      if (c != scheme[i]) return false;
    }
    return true;
  };
  if (!(starts("http://") || starts("https://") || starts("mailto:"))) return false;
  for (unsigned char c : url) {
    if (c < 0x20 || c == 0x7F) return false;
  }
  return true;
}

namespace {

// Starts `program` with `args`, each one argument whatever it holds (no
// shell reads them); with `quiet` its output goes nowhere. The child, or the
// system's error when it could not start.
std::expected<pid_t, std::string> start_program(const std::string& program, const std::vector<std::string>& args,
                                                bool quiet) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (quiet) {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  }
  pid_t pid = 0;
  const int err = ::posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (err != 0) return std::unexpected(std::string(std::strerror(err)));
  return pid;
}

// Waits until the child has ended, which releases what the system keeps of
// it: its exit status, 128 and the signal when a signal ended it, -1 when
// it can't be waited for.
int wait_for(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

// The body of "sketvane-reveal" for a program whose answer nobody needs.
void reveal_wait_job(pid_t pid) { (void)wait_for(pid); }

}  // namespace

std::expected<void, std::string> spawn_and_reap(const std::string& program, const std::vector<std::string>& args) {
  const auto started = start_program(program, args, false);
  if (!started) return std::unexpected(started.error());
  const pid_t pid = *started;
  try {
    base::start_named_thread("sketvane-reveal", [pid] { reveal_wait_job(pid); }).detach();
  } catch (const std::system_error&) {
    // Not waiting leaves a finished child behind until the program ends;
    // nothing else is lost.
  }
  return {};
}

AppServices AppServices::load(const platform::Environment& env, SecretCodec codec,
                              std::shared_ptr<RecoverySlot> recovery) {
  auto folder = app_data_dir(env);
  std::optional<engine::Prefs> prefs;
  std::vector<SkippedField> unread;
  auto plugin_files = std::make_shared<PluginFiles>();
  if (folder) prefs = load_prefs_from(*folder, codec, &unread, plugin_files.get());
  std::optional<std::string> languages;
  if (auto read = platform::read_system_languages(env)) {
    languages = std::move(*read);
  } else {
    base::logger("sketvane::services")->info("language: can't read the system languages: {}", read.error());
  }
  auto flag = std::make_shared<std::atomic<bool>>(false);
  // The environment may be a test's; the thread reads a copy of it. When
  // no thread can be started the flag stays false: the editor animates as
  // it does by default.
  (void)start_animation_setting_job(flag, [env_copy = env] { return platform::read_animation_setting(env_copy); });
  AppServices services(std::move(folder), std::move(prefs), std::move(languages), std::move(flag), std::move(codec),
                       std::move(recovery));
  for (const UnreadPluginFile& u : plugin_files->unread) {
    base::logger("sketvane::services")
        ->warn("preferences: couldn't read the plugin `{}`: {}; it is not installed in this run, and its entry is kept",
               base::quote_input(u.id), u.error);
  }
  services.plugin_files_ = std::move(plugin_files);
  if (!unread.empty()) services.keep_unread_prefs(unread);
  // The desktop's own dialogs; the window layer adds the clipboard and the
  // controllers.
  const platform::FileDialogs dialogs;
  services.desktop_.open_file_dialog = [dialogs](std::string_view title, std::span<const std::string> extensions) {
    return dialogs.open_file(title, extensions);
  };
  services.desktop_.save_file_dialog = [dialogs](std::string_view title, std::string_view name,
                                                 std::span<const std::string> extensions) {
    return dialogs.save_file(title, name, extensions);
  };
  services.desktop_.pick_folder = [dialogs](std::string_view title) { return dialogs.pick_folder(title); };
  return services;
}

std::optional<std::string> AppServices::open_file_dialog(std::string_view title,
                                                         std::span<const std::string> extensions) const {
  if (!desktop_.open_file_dialog) return std::nullopt;
  return desktop_.open_file_dialog(title, extensions);
}

std::optional<std::string> AppServices::save_file_dialog(std::string_view title, std::string_view suggested_name,
                                                         std::span<const std::string> extensions) const {
  if (!desktop_.save_file_dialog) return std::nullopt;
  return desktop_.save_file_dialog(title, suggested_name, extensions);
}

std::optional<std::string> AppServices::pick_folder(std::string_view title) const {
  if (!desktop_.pick_folder) return std::nullopt;
  return desktop_.pick_folder(title);
}

void AppServices::set_clipboard_text(std::string_view text) const {
  if (desktop_.set_clipboard_text) desktop_.set_clipboard_text(text);
}

std::optional<std::string> AppServices::clipboard_text() const {
  if (!desktop_.clipboard_text) return std::nullopt;
  return desktop_.clipboard_text();
}

void AppServices::set_clipboard_image(std::uint32_t width, std::uint32_t height,
                                      std::vector<std::uint8_t> pixels) const {
  if (!desktop_.set_clipboard_image) return;
  auto image = checked_clipboard_image(width, height, std::move(pixels));
  if (image) desktop_.set_clipboard_image(*image);
}

std::optional<ClipboardImage> AppServices::clipboard_image() const {
  if (!desktop_.clipboard_image) return std::nullopt;
  auto raw = desktop_.clipboard_image();
  if (!raw) return std::nullopt;
  return checked_clipboard_image(raw->width, raw->height, std::move(raw->pixels));
}

GamepadButtons AppServices::gamepad_buttons() const {
  if (!desktop_.gamepads) return 0;
  const auto readings = desktop_.gamepads();
  return combine_gamepads(readings);
}

void AppServices::write_recovery(engine::Engine& engine) const {
  std::lock_guard lock(recovery_slot_->mutex);
  if (recovery_slot_->write) recovery_slot_->write(engine);
}

void save_prefs_to_data_folder(const engine::Prefs& prefs, const platform::Environment& env,
                               const SecretCodec& codec, PluginFiles* files) {
  if (auto folder = app_data_dir(env)) (void)save_prefs(*folder, prefs, codec, files);
}

void AppServices::keep_unread_prefs(const std::vector<SkippedField>& unread) {
  auto log = base::logger("sketvane::services");
  const fs::path file = *data_folder_ / kPrefsFileName;
  for (const auto& u : unread) {
    if (u.key.empty()) {
      log->warn("preferences: couldn't read {}: {}; every setting has its default", file.string(), u.error);
    } else {
      log->warn("preferences: couldn't read `{}` in {}: {}; it has its default", u.key, file.string(), u.error);
    }
  }
  // Kept before any save can write over it; a save then writes only what
  // did read.
  const fs::path kept = *data_folder_ / kUnreadPrefsFileName;
  if (auto k = keep_unread_prefs_file(*data_folder_); !k) {
    log->warn("preferences: couldn't keep {} as {}: {}; it is not written over", file.string(), kept.string(),
              k.error());
    keep_prefs_file_ = true;
    unkept_prefs_error_ = k.error();
    return;
  }
  log->warn("preferences: kept the file as it was as {}", kept.string());
  unread_prefs_ = unread;
}

std::optional<std::string> AppServices::prefs_notice() const {
  if (!data_folder_) return std::nullopt;
  if (unkept_prefs_error_) {
    return ui::tr_fill("Some settings could not be read and {file} could not be kept aside, so settings changed now "
                       "are not saved: {error}",
                       {{"file", (*data_folder_ / kPrefsFileName).string()}, {"error", *unkept_prefs_error_}});
  }
  if (!unread_prefs_) return std::nullopt;
  return unread_prefs_notice(*unread_prefs_, *data_folder_ / kUnreadPrefsFileName);
}

void AppServices::save_prefs(const engine::Prefs& prefs) const {
  if (!data_folder_) return;
  if (keep_prefs_file_) {
    base::logger("sketvane::services")
        ->warn("preferences: not saved: {} did not read whole and could not be kept aside",
               (*data_folder_ / kPrefsFileName).string());
    return;
  }
  (void)app::save_prefs(*data_folder_, prefs, codec_, plugin_files_.get());
}

void AppServices::save_prefs_at_exit(const engine::Prefs& prefs, const platform::Environment& env) const {
  if (keep_prefs_file_) {
    save_prefs(prefs);
    return;
  }
  // What is known of the plugin files holds only in the folder it was
  // learnt in.
  const auto folder = app_data_dir(env);
  save_prefs_to_data_folder(prefs, env, codec_, folder && folder == data_folder_ ? plugin_files_.get() : nullptr);
}

std::expected<void, std::string> AppServices::open_url(std::string_view url) const {
  if (!is_openable_url(url)) return std::unexpected("not a web address: `" + std::string(url.substr(0, 200)) + "`");
  return spawn_and_reap("xdg-open", {std::string(url)});
}

std::string file_uri(const fs::path& path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out = "file://";
  for (const unsigned char c : path.string()) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                       c == '.' || c == '_' || c == '~' || c == '/';
    if (plain) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
  }
  return out;
}

std::vector<std::string> show_items_arguments(const fs::path& path) {
  return {"--session",
          "--print-reply",
          "--reply-timeout=10000",
          "--dest=org.freedesktop.FileManager1",
          "/org/freedesktop/FileManager1",
          "org.freedesktop.FileManager1.ShowItems",
          "array:string:" + file_uri(path),
          "string:"};
}

std::expected<void, std::string> reveal_in_file_manager(const fs::path& path, const RevealPrograms& programs) {
  // Absolute, so that the address names the file wherever the editor runs
  // and no name is read as an option.
  std::error_code ec;
  fs::path file = fs::absolute(path, ec);
  if (ec) file = path;
  // The folder that holds the file, as one argument whatever it holds.
  const std::string folder = file.parent_path().string();
  // The bus call first; on a desktop without a caller for it, the opener of
  // the folder at once. Either is started here, so that a program that
  // can't start is reported to the caller.
  bool asked_bus = true;
  auto started = start_program(programs.bus_call, show_items_arguments(file), true);
  if (!started) {
    asked_bus = false;
    started = start_program(programs.opener, {folder}, false);
    if (!started) return std::unexpected(started.error());
  }
  // The thread owns the started program and waits for it, however long the
  // file manager takes to answer; when none answered on the bus it opens
  // the folder and waits for that too.
  auto wait = [pid = *started, asked_bus, opener = programs.opener, folder, ended = programs.ended] {
    if (wait_for(pid) != 0 && asked_bus) {
      if (const auto opened = start_program(opener, {folder}, false)) {
        (void)wait_for(*opened);
      } else {
        base::logger("sketvane::services")->warn("show in folder: {}", opened.error());
      }
    }
    if (ended) ended();
  };
  try {
    base::start_named_thread("sketvane-reveal", std::move(wait)).detach();
  } catch (const std::system_error&) {
    // Not waiting leaves a finished child behind until the program ends;
    // the file manager was asked all the same.
  }
  return {};
}

void AppServices::show_in_folder(const fs::path& path) const {
  if (auto r = reveal_in_file_manager(path); !r)
    base::logger("sketvane::services")->warn("show in folder: {}", r.error());
}

}  // namespace sketvane::app
