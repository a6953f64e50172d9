// The windowed editor: gives the updater its chance, reads the command
// line, builds the engine, opens files, reads the preferences, reopens the
// unsaved work of instances that died, starts the control server when asked
// and runs the window loop until the window closes.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <fmt/core.h>
#include <fmt/format.h>

#include "base/log.hpp"
#include "engine/collab/url_protocol_sync.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"
#include "platform/allocator_settings.hpp"
#include "platform/url_protocol.hpp"
#include "program/engine_services.hpp"
#include "sketvane/app_icon.hpp"
#include "sketvane/command_line.hpp"
#include "sketvane/desktop_access.hpp"
#include "sketvane/editor_host.hpp"
#include "sketvane/host_services.hpp"
#include "sketvane/prefs.hpp"
#include "sketvane/recovery.hpp"
#include "sketvane/startup.hpp"
#include "sketvane/startup_threads.hpp"
#include "sketvane/termination.hpp"
#include "sketvane/updater_gate.hpp"
#include "ui/editor_app.hpp"
#include "ui/editor_services.hpp"
#include "ui/home/join_code.hpp"
#include "ui/translate.hpp"
#include "ui/window_shell.hpp"

#ifndef SKETVANE_SOURCE_REVISION
#define SKETVANE_SOURCE_REVISION "0000000000000000000000000000000000000000"
#endif

namespace {

namespace fs = std::filesystem;
namespace json = sketvane::base::json;
using namespace sketvane;

std::optional<fs::path> own_program_path() {
  std::error_code ec;
  fs::path p = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return std::nullopt;
  return p;
}

int run(int argc, char** argv) {
  const platform::Environment& env = platform::Environment::system();
  // 1. The updater first; the log does not exist yet.
  if (!app::updater_allows_start(app::updater_candidates(own_program_path(), env.variable("ProgramFiles")))) {
    return 0;
  }
  // 2. Log.
  base::init_logging();
  auto log = base::logger("sketvane");
  // 3. Version and help.
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  if (app::wants_version(args)) {
    fmt::print("{}\n", app::version_line(SKETVANE_SOURCE_REVISION));
    return 0;
  }
  if (app::wants_help(args)) {
    fmt::print("{}", app::usage_text());
    return 0;
  }
  // 4. Command line.
  app::CommandLine line = app::parse_command_line(args);
  std::optional<std::uint16_t> port = app::effective_control_port(line, env.variable("SKETVANE_CONTROL_PORT"));
  // Without a display the editor could do nothing but it would still
  // register the invite-link scheme and write its folders: it stops first.
  if (auto display = ui::probe_display(); !display) {
    if (display.error().empty()) {
      fmt::print(stderr, "sketvane: no display found (set DISPLAY, or use sketvane-cli, which needs none)\n");
    } else {
      fmt::print(stderr, "sketvane: {}\n", display.error());
    }
    return 1;
  }
  // 5. Fonts.
  auto ui_context = std::make_shared<app::UiContextSlot>();
  if (auto started = app::start_font_warmup(ui_context); !started) {
    // "failed to spawn thread" and the system's error.
    fmt::print(stderr, "{}\n", started.error());
    return 1;
  }
  // 6. Engine, with the plugin sandbox and the network services, which wake the window when a
  // result is ready.
  auto wake_ui = [ui_context] {
    std::lock_guard lock(ui_context->mutex);
    if (ui_context->request_repaint) ui_context->request_repaint();
  };
  engine::Engine engine(program::engine_services(wake_ui));
  // 7. Files from the command line.
  for (const auto& path : line.paths) {
    auto opened = engine::execute_command(engine, "file.open", json::Value(json::Object{{"path", json::Value(path)}}));
    if (!opened) log->error("{}: {}", path, opened.error().to_string());
  }
  // 8. Folders.
  std::optional<fs::path> data_folder = app::app_data_dir(env);
  std::optional<fs::path> recovery_folder;
  if (data_folder) recovery_folder = *data_folder / "Recovery";
  // 9. Host services and preferences.
  auto recovery_writer = std::make_shared<app::RecoverySlot>();
  app::SecretCodec codec = app::user_secret_codec(env);
  auto host = std::make_shared<app::AppServices>(app::AppServices::load(env, codec, recovery_writer));
  if (host->startup_prefs()) engine.prefs = *host->startup_prefs();
  // 10. Crash recovery.
  auto recovery = std::make_shared<app::RecoveryStateSlot>();
  // Without a folder of its own the scan's copies stay here, and on disk,
  // until the end.
  app::RecoveryScan scan;
  // Why this instance can keep no copies, for the notice.
  std::optional<std::string> no_recovery;
  if (recovery_folder) {
    scan = app::scan_recovery_folder(*recovery_folder, engine);
    auto state = app::set_up_instance_folder(*recovery_folder, static_cast<std::uint64_t>(::getpid()), scan);
    if (state) {
      std::lock_guard lock(recovery->mutex);
      recovery->state = std::move(*state);
    } else {
      log->error("recovery: can't keep copies of unsaved changes in this session: {}", state.error());
      no_recovery = state.error();
    }
  }
  const std::size_t recovered = scan.reopened;
  if (recovery_folder && !scan.unreadable.empty()) {
    log->warn("recovery: {} unsaved copies couldn't be reopened; they are kept in {}", scan.unreadable.size(),
              recovery_folder->string());
  }
  {
    std::lock_guard lock(recovery_writer->mutex);
    recovery_writer->write = [recovery](engine::Engine& e) {
      std::lock_guard state_lock(recovery->mutex);
      if (recovery->state) app::start_recovery_writer(*recovery->state, e, true);
    };
  }
  // 11. Plugins folder.
  if (data_folder) engine.plugins_folder = (*data_folder / "Plugins").string();
  // 12. Invite-link scheme.
  engine.url_protocol = platform::new_url_protocol_registrar(env);
  engine::sync_url_protocol(engine);
  // 13. First document: a returning user (the preferences were read), or
  // an invite link to join into, starts on a new file. A first start shows
  // the home screen.
  if ((host->startup_prefs() || line.invite_link) && engine.tabs.empty()) {
    (void)engine::execute_command(engine, "file.new", json::Value(json::Object{}));
  }
  // 14. Editor.
  ui::HostHooks hooks{
      .save_prefs = [host](const engine::Prefs& prefs) { host->save_prefs(prefs); },
      .write_recovery = [host](engine::Engine& e) { host->write_recovery(e); },
      .system_reduce_motion = [host] { return host->system_reduce_motion(); },
      .system_languages = [host] { return host->system_languages(); },
      // Only web addresses reach the desktop's opener; anything else is
      // refused and logged.
      .open_url =
          [host](std::string_view url) {
            if (auto opened = host->open_url(url); !opened) base::logger("sketvane")->warn("open link: {}", opened.error());
          },
      .gamepad_buttons = [host] { return static_cast<std::uint32_t>(host->gamepad_buttons()); },
      .wake = wake_ui,
      .show_in_folder = [host](std::string_view path) { host->show_in_folder(std::filesystem::path(path)); },
  };
  auto editor = std::make_unique<ui::EditorApp>(std::move(engine), std::move(hooks));
  ui::install_editor_services(*editor);
  // 15. Recovered-files notice, with what the start has to say about the
  // settings file: one notice shows at a time, so they share it. It is
  // worded in the interface language, chosen here rather than on the first
  // frame.
  editor->apply_language_pref();
  std::vector<std::string> notices;
  if (recovered > 0) {
    notices.push_back(
        ui::tr_plural("Recovered {n} unsaved files after the app quit unexpectedly: save them to keep them", recovered));
  }
  if (recovery_folder) {
    if (std::optional<std::string> unreadable = app::unreadable_copies_notice(scan, *recovery_folder))
      notices.push_back(std::move(*unreadable));
  }
  if (no_recovery) notices.push_back(app::no_recovery_notice(*no_recovery));
  if (std::optional<std::string> prefs = host->prefs_notice()) notices.push_back(std::move(*prefs));
  if (!notices.empty()) editor->set_notice(fmt::format("{}", fmt::join(notices, "\n")));
  // 16. Invite link.
  if (line.invite_link) {
    ui::join_submit(*editor, *line.invite_link);
  }
  // 17. Control server.
  auto queue = std::make_shared<app::ControlQueue>();
  std::unique_ptr<app::ControlServer> server;
  if (port) server = app::start_control_listener(*port, queue, ui_context, env, stderr);
  // 18. Window. SIGTERM ends it without a question, before the window
  // system can make the signal a close of the window.
  auto termination = app::TerminationWatch::install(wake_ui);
  if (!termination) log->warn("the editor won't end on SIGTERM by itself: {}", termination.error());
  std::function<bool()> terminating;
  if (termination) terminating = [] { return app::TerminationWatch::requested(); };
  ui::WindowOptions options;
  if (auto icon = app::app_icon()) {
    options.icon_rgba = std::move(icon->rgba);
    options.icon_width = static_cast<int>(icon->width);
    options.icon_height = static_cast<int>(icon->height);
  }
#if defined(SKETVANE_TEST_HOOKS)
  // The window tests' slow display: how long each frame lasts at least.
  if (auto ms = env.variable("SKETVANE_TEST_FRAME_MS"))
    options.least_frame_seconds = std::strtod(ms->c_str(), nullptr) / 1000.0;
#endif
  editor->ui.title_bar_mode = 1;
  ui::install_app(std::move(editor));
  auto loop = ui::run_window_loop(options, [&](ui::WakeUp wake) {
    // The window system is up: the host reaches its clipboard and
    // controllers from now on.
    host->set_desktop(app::with_window_layer(host->desktop()));
    return std::make_unique<app::EditorHost>(queue, ui_context, recovery, std::move(wake), env, host, terminating);
  });
  // 19. End.
  scan = {};
  {
    // The server's threads must not reach the window after it is gone.
    std::lock_guard lock(ui_context->mutex);
    ui_context->request_repaint = nullptr;
  }
  ui::uninstall_app();
  if (!loop) {
    fmt::print(stderr, "Error: {}\n", loop.error());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  sketvane::platform::keep_freed_memory();
  return run(argc, argv);
}
