#pragma once

// For the tests that run the real editor program: an Xvfb server of the
// test's own, the editor spawned on it with a scratch home and its control
// server on a free loopback port, and a control client for it. Pictures
// are read, written and compared with the scene tests' helpers. Every time bound here is a limit that ends a
// wait for an event, never a delay. The bodies are in
// window_test_support.cpp, compiled once for the test program.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/json/reader.hpp"
#include "base/json/value.hpp"
#include "base/json/writer.hpp"
#include "base/pipe_child_test_support.hpp"
#include "base/test_paths.hpp"
#include "doc/tree/node.hpp"
#include "platform/control_client.hpp"
#include "platform/control_token.hpp"
#include "platform/platform_test_support.hpp"
#include "ui/scene_test_support.hpp"

namespace sketvane::app::testing {

namespace fs = std::filesystem;
namespace json = base::json;

// Asks until `done` holds, 600 times 50 ms at most (generous for a loaded
// machine); false when it never did.
inline bool poll_until(const std::function<bool()>& done) {
  for (int i = 0; i < 600; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return done();
}

// The editor's window opens at this size, and the Xvfb screen matches it.
inline constexpr int kScreenWidth = 1440;
inline constexpr int kScreenHeight = 900;
// The longest the editor may go without making any progress (using the
// processor or reading pages in) while it starts, answers or ends.
inline constexpr std::chrono::seconds kEditorTimeout{90};
// The longest a start or an end may take while the editor is still making
// progress: on a machine starved of processors or memory it moves slowly,
// and only an editor that stands still has failed.
inline constexpr std::chrono::seconds kEditorProgressLimit{600};
// The wait for one reply. The editor answers every request itself, with
// an error after its own wait for the window; this bound only ends the
// wait on an editor starved so long that not even that answer comes.
inline constexpr std::chrono::seconds kReplyTimeout{300};

// The deadline of a wait on the editor process `pid`.
inline base::testing::ProgressDeadline editor_deadline(pid_t pid) {
  return base::testing::ProgressDeadline(pid, kEditorTimeout, kEditorProgressLimit);
}
// The log target under which the editor writes every notice it sets, at
// debug level; the editors of the tests are started with it on.
inline constexpr std::string_view kNoticeLogTarget = "sketvane_ui::notice";

// This process's environment with the given "NAME=value" entries put in.
std::vector<std::string> environment_with(const std::vector<std::string>& extra);

// The new process's id, -1 when it could not be started.
pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
            const posix_spawn_file_actions_t* actions = nullptr);

// Like `spawn`, but the child is killed when this process ends, however it
// ends: a test killed at its time limit leaves no display server behind,
// and an editor on that display ends with it. `close_fd` is closed in the
// child. Call it from the thread that lives as long as the child should
// (the test's own thread): the kernel ties the child to that thread.
pid_t spawn_tied(const std::vector<std::string>& argv, const std::vector<std::string>& env, int close_fd = -1);

// Waits for the child to end, at most `limit`; its wait status, none when
// it is still running then.
std::optional<int> wait_for_exit(pid_t pid, std::chrono::milliseconds limit);

void stop(pid_t pid, int signal = SIGTERM);

// A running child process and the arguments it was started with.
struct ChildProcess {
  pid_t pid = -1;
  std::vector<std::string> args;
};

// The running child of `parent` whose program is `name`, other than
// `other`; none while there is none, or while its arguments are not there
// yet (the new name shows a moment before them as it starts).
std::optional<ChildProcess> child_named(pid_t parent, std::string_view name, pid_t other = -1);

// An Xvfb server of its own; -displayfd picks a free display and tells
// which once it accepts connections.
class Xvfb {
 public:
  Xvfb(int width = kScreenWidth, int height = kScreenHeight);
  ~Xvfb();
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

using Image = ui::testing::ScenePicture;

// The picture's top `rows` rows (all of it when it has fewer).
Image top_rows(const Image& picture, int rows);

// A loopback port that nobody listened on when asked; 0 when the system
// gave none.
std::uint16_t free_loopback_port();

// The real editor program on a display, with its control server, until the
// object goes (then it is killed if it still runs). The folders it uses
// live under `home`: "config" for its preferences and recovery copies,
// "data", and "run" for the control token.
class EditorProcess {
 public:
  // `env` holds "NAME=value" entries put into the editor's environment.
  static std::expected<std::unique_ptr<EditorProcess>, std::string> start(const std::string& display,
                                                                        const fs::path& home,
                                                                        const std::vector<std::string>& args,
                                                                        const std::vector<std::string>& env = {});

  ~EditorProcess();
  EditorProcess(const EditorProcess&) = delete;
  EditorProcess& operator=(const EditorProcess&) = delete;

  pid_t pid() const { return pid_; }
  // "127.0.0.1:<port>" of its control server.
  std::string control_address() const;

  // What the editor wrote to its standard output and error so far.
  std::string log() const;

  // Waits until the editor has logged the notice `text` after the notices
  // waited for before, and takes it; false when it did not within the
  // editor time-out. The notice itself shows for only three seconds, which
  // a loaded machine may let pass between two frames; its log line stays.
  bool wait_for_notice(std::string_view text);

  // The whole reply to one request, or why there is none. `params` is a
  // JSON object's text.
  std::expected<json::Value, std::string> call(std::string_view method, std::string_view params = "{}");

  // The result of a call that must succeed (null and a test failure
  // otherwise).
  json::Value result(std::string_view method, std::string_view params = "{}");

  // The error text of a call that must fail.
  std::string error(std::string_view method, std::string_view params = "{}");

  // Asks the editor to quit through the protocol; its wait status once it
  // ended, none when it did not end in time.
  std::optional<int> quit();

  // Waits for the editor to end on its own (after a signal, say).
  std::optional<int> wait_for_end();

 private:
  EditorProcess(const std::string& display, const fs::path& home, const std::vector<std::string>& args,
                const std::vector<std::string>& env, std::uint16_t port);

  // Collects the standard error until the editor closes it.
  void read_log();

  // Waits for the editor's word on its control server, then connects with
  // the token it wrote.
  std::expected<void, std::string> wait_until_listening();

  fs::path home_;
  std::uint16_t port_ = 0;
  pid_t pid_ = -1;
  int err_fd_ = -1;
  std::thread reader_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::string log_;
  bool log_ended_ = false;
  // Where the search for the next notice in the log starts.
  std::size_t notices_from_ = 0;
  std::optional<platform::ControlClient> client_;
  int id_ = 0;
};

// A member of an object reply, copied (replies are often temporaries);
// null when absent.
json::Value member(const json::Value& v, std::string_view name);

// The recovery folders under `recovery` of the instance with process id
// `pid`: each is named by the id, "-" and a random part.
std::vector<fs::path> instance_recovery_folders(const fs::path& recovery, pid_t pid);

// The number of files open in a window (the main one unless told),
// from "window.list".
std::size_t open_file_count(EditorProcess& editor, std::uint64_t window = 0);

// A page point in window points, through the active view from the
// canvas's corner as the last frame laid it out.
std::array<float, 2> page_on_screen(EditorProcess& editor, double x, double y);

// The window as "ui.screenshot" writes it to the path, read back.
Image window_picture(EditorProcess& editor, const fs::path& path);

// Pure white pixels (every channel 252 or more) within `reach` points of a
// place.
int white_near(const Image& picture, std::array<float, 2> at, int reach);

// Pixels whose channels all lie within 8 of the reference count as equal;
// up to 0.5 % may differ otherwise (anti-aliased edges of text and icons
// vary between software rasteriser versions).
inline constexpr int kChannelTolerance = 8;
inline constexpr double kDifferingShare = 0.005;
// A scene gets this many rendered frames to settle (fonts, a fading
// notice); each is a frame the editor draws on request, not a pause.
inline constexpr int kSceneFrames = 600;
// A picture that this many screenshots in a row repeat exactly has settled:
// if it still differs from the reference, waiting longer shows nothing new,
// and the scene fails at once instead of after all its frames.
inline constexpr int kSettledFrames = 20;

// Waits, one frame per question, until the editor shows `files` open
// files; then takes screenshots (into `scratch`) until one matches the
// reference "tests/data/ui/<name>.png" in its top `rows` rows. With
// SKETVANE_UPDATE_UI_REFERENCES set, the first picture that the next frame
// repeats becomes the new reference instead.
void expect_window_scene(EditorProcess& editor, const fs::path& scratch, const std::string& name, int rows,
                         std::size_t files, std::uint64_t window = 0);

// A layer's record as the document file holds it, for what node.get does
// not report (guides, overflow): the active document is saved as
// "readback.sketvane" in `folder`, which becomes the tab's file, and read
// back. None when the file does not read or lacks the layer.
std::optional<doc::Node> saved_layer(EditorProcess& editor, const fs::path& folder, std::uint64_t id);
// The ruler guides of a saved page or layer as their JSON list; null
// without the layer.
json::Value saved_guides(EditorProcess& editor, const fs::path& folder, std::uint64_t id);

// A test with the editor started on a display of its own, with a scratch
// home, no files and no preferences.
class EditorTest : public ::testing::Test {
 protected:
  EditorTest() = default;
  // A screen of another size than the window's, say a larger one that the
  // pointer can leave the window on.
  EditorTest(int screen_width, int screen_height) : xvfb_(screen_width, screen_height) {}
  void SetUp() override;

  EditorProcess& editor() { return *editor_; }

  Xvfb xvfb_;
  platform::testing::ScratchDir scratch_;
  std::unique_ptr<EditorProcess> editor_;
};

}  // namespace sketvane::app::testing
