// The editor's window as people see it: the real program under its own
// Xvfb server, captured with xwd and compared with a reference picture.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <png.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <optional>
#include <thread>

#include "platform/platform_test_support.hpp"
#include "sketvane/prefs.hpp"
#include "sketvane/recovery_copy.hpp"

extern char** environ;

namespace sketvane::app {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kWidth = 1440;
constexpr int kHeight = 900;
// Pixels whose channels all lie within 8 of the reference count as equal;
// up to 0.5 % may differ otherwise (anti-aliased edges of text and icons
// vary between software rasteriser versions).
constexpr int kChannelTolerance = 8;
constexpr double kDifferingShare = 0.005;
// A scene is given this long to appear; it is a bound, not a delay.
constexpr auto kSceneTimeout = std::chrono::seconds(60);

struct Image {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;  // 3 bytes per pixel, rows from the top
};

std::vector<std::string> environment_with(const std::vector<std::string>& extra) {
  std::vector<std::string> out;
  for (char** e = environ; *e; ++e) {
    std::string_view var(*e);
    bool replaced = false;
    for (const auto& x : extra) replaced = replaced || var.substr(0, var.find('=')) == x.substr(0, x.find('='));
    if (!replaced) out.emplace_back(var);
  }
  out.insert(out.end(), extra.begin(), extra.end());
  return out;
}

pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
            const posix_spawn_file_actions_t* actions = nullptr) {
  std::vector<char*> a, e;
  for (const auto& s : argv) a.push_back(const_cast<char*>(s.c_str()));
  a.push_back(nullptr);
  for (const auto& s : env) e.push_back(const_cast<char*>(s.c_str()));
  e.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawnp(&pid, a[0], actions, nullptr, a.data(), e.data()) != 0) return -1;
  return pid;
}

void stop(pid_t pid, int signal = SIGTERM) {
  if (pid <= 0) return;
  ::kill(pid, signal);
  int status = 0;
  ::waitpid(pid, &status, 0);
}

// An Xvfb server of its own; -displayfd picks a free display and tells us
// which once it accepts connections.
class Xvfb {
 public:
  Xvfb() {
    int fds[2];
    if (::pipe(fds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    pid_ = spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                  std::to_string(kWidth) + "x" + std::to_string(kHeight) + "x24", "-nolisten", "tcp"},
                 environment_with({}), &actions);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    std::string number;
    char c = 0;
    while (::read(fds[0], &c, 1) == 1 && c != '\n') number.push_back(c);
    ::close(fds[0]);
    if (!number.empty()) display_ = ":" + number;
  }
  ~Xvfb() { stop(pid_); }
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

std::uint32_t be32(const std::vector<std::uint8_t>& d, std::size_t at) {
  return std::uint32_t{d[at]} << 24 | std::uint32_t{d[at + 1]} << 16 | std::uint32_t{d[at + 2]} << 8 | d[at + 3];
}

// The whole screen through xwd, in its 32-bit TrueColor form.
std::optional<Image> capture(const std::string& display, const fs::path& scratch) {
  fs::path out = scratch / "screen.xwd";
  pid_t pid = spawn({"xwd", "-root", "-silent", "-out", out.string()}, environment_with({"DISPLAY=" + display}));
  int status = 0;
  if (pid <= 0 || ::waitpid(pid, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return std::nullopt;
  }
  std::ifstream in(out, std::ios::binary);
  std::vector<std::uint8_t> d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (d.size() < 100) return std::nullopt;
  const std::uint32_t header = be32(d, 0), width = be32(d, 16), height = be32(d, 20), byte_order = be32(d, 28);
  const std::uint32_t bpp = be32(d, 44), stride = be32(d, 48), ncolors = be32(d, 76);
  const std::size_t data = header + std::size_t{ncolors} * 12;
  if (bpp != 32 || d.size() < data + std::size_t{stride} * height) return std::nullopt;
  Image img{static_cast<int>(width), static_cast<int>(height), {}};
  img.rgb.reserve(std::size_t{width} * height * 3);
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      const std::uint8_t* p = &d[data + std::size_t{y} * stride + std::size_t{x} * 4];
      if (byte_order == 0) {  // least significant byte first: B, G, R, X
        img.rgb.insert(img.rgb.end(), {p[2], p[1], p[0]});
      } else {
        img.rgb.insert(img.rgb.end(), {p[1], p[2], p[3]});
      }
    }
  }
  return img;
}

std::optional<Image> read_png(const fs::path& path) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path.c_str())) return std::nullopt;
  png.format = PNG_FORMAT_RGB;
  Image img{static_cast<int>(png.width), static_cast<int>(png.height), {}};
  img.rgb.resize(PNG_IMAGE_SIZE(png));
  if (!png_image_finish_read(&png, nullptr, img.rgb.data(), 0, nullptr)) return std::nullopt;
  return img;
}

bool write_png(const fs::path& path, const Image& img) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(img.width);
  png.height = static_cast<png_uint_32>(img.height);
  png.format = PNG_FORMAT_RGB;
  return png_image_write_to_file(&png, path.c_str(), 0, img.rgb.data(), 0, nullptr) != 0;
}

// The share of pixels outside the tolerance, over the rows [0, rows).
double differing_share(const Image& a, const Image& b, int rows) {
  if (a.width != b.width || a.height != b.height) return 1.0;
  std::size_t differ = 0, total = std::size_t(a.width) * std::size_t(rows);
  for (std::size_t i = 0; i < total; ++i) {
    for (int ch = 0; ch < 3; ++ch) {
      if (std::abs(int(a.rgb[i * 3 + ch]) - int(b.rgb[i * 3 + ch])) > kChannelTolerance) {
        ++differ;
        break;
      }
    }
  }
  return double(differ) / double(total);
}

class EditorWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(xvfb_.display().empty()) << "Xvfb did not start";
    fs::create_directories(config_ / std::string(kAppFolderName));
  }
  // Killed, not asked: asked to quit, the editor would wait in its
  // unsaved-changes question.
  void TearDown() override { stop(editor_, SIGKILL); }

  void start_editor(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {SKETVANE_EDITOR_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, stderr_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    editor_ = spawn(argv, environment_with({"DISPLAY=" + xvfb_.display(), "HOME=" + scratch_.path.string(),
                                            "XDG_CONFIG_HOME=" + config_.string(),
                                            "XDG_DATA_HOME=" + (scratch_.path / "data").string(),
                                            "SKETVANE_NO_SYSTEM_FONTS=1", "LIBGL_ALWAYS_SOFTWARE=1",
                                            "ASAN_OPTIONS=detect_leaks=0"}),
                    &actions);
    posix_spawn_file_actions_destroy(&actions);
    ASSERT_GT(editor_, 0);
  }

  // Waits until the screen matches the reference in its top `rows` rows;
  // with SKETVANE_UPDATE_UI_REFERENCES set, writes the first steady screen
  // as the new reference instead.
  void expect_scene(const std::string& name, int rows) {
    const fs::path reference = fs::path(SKETVANE_TEST_DATA_DIR) / "ui" / (name + ".png");
    const bool update = std::getenv("SKETVANE_UPDATE_UI_REFERENCES") != nullptr;
    std::optional<Image> expected = update ? std::nullopt : read_png(reference);
    ASSERT_TRUE(update || expected) << "no reference " << reference;
    std::optional<Image> last, previous;
    double share = 1.0;
    const auto deadline = Clock::now() + kSceneTimeout;
    while (Clock::now() < deadline) {
      int status = 0;
      ASSERT_EQ(::waitpid(editor_, &status, WNOHANG), 0) << "the editor ended";
      previous = std::move(last);
      last = capture(xvfb_.display(), scratch_.path);
      if (update && last && previous && last->rgb == previous->rgb &&
          differing_share(*last, Image{last->width, last->height, std::vector<std::uint8_t>(last->rgb.size())},
                          rows) > 0.5) {
        ASSERT_TRUE(write_png(reference, *last));
        return;
      }
      if (expected && last && (share = differing_share(*last, *expected, rows)) <= kDifferingShare) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // The last screen beside the test, for a look at what went wrong.
    if (last) write_png(fs::current_path() / (name + "-actual.png"), *last);
    FAIL() << name << ": " << share * 100 << " % of pixels differ";
  }

  Xvfb xvfb_;
  platform::testing::ScratchDir scratch_;
  fs::path config_ = scratch_.path / "config";
  fs::path stderr_path_ = scratch_.path / "stderr.txt";
  pid_t editor_ = -1;
};

// Unsaved work of a dead instance comes back as a tab with unsaved changes;
// its folder goes.
TEST_F(EditorWindowTest, RecoveredDocumentInItsTab) {
  const fs::path dead = config_ / std::string(kAppFolderName) / "Recovery" / "999999";
  fs::create_directories(dead);
  ASSERT_TRUE(write_recovery_copy(dead / "5.sketvane", doc::Document("Plan")));
  start_editor({});
  // The bottom band holds the recovered-files notice, which goes after a
  // few seconds: the comparison stops above it.
  expect_scene("editor_recovered_tab", kHeight - 120);
  EXPECT_FALSE(fs::exists(dead));
}

// Files from the command line open in order; one that cannot be opened is
// logged and the next still opens. With a file open no new one is made,
// although the preferences were read.
TEST_F(EditorWindowTest, CommandLineFilesOpenPastAFailure) {
  std::ofstream(config_ / std::string(kAppFolderName) / "state.json") << R"({"prefs":{}})";
  const fs::path file = scratch_.path / "Board.sketvane";
  ASSERT_TRUE(write_recovery_copy(file, doc::Document("Board")));
  const fs::path missing = scratch_.path / "missing.sketvane";
  start_editor({missing.string(), "file://" + file.string()});
  expect_scene("editor_opened_file", kHeight);
  std::ifstream err(stderr_path_);
  std::string log((std::istreambuf_iterator<char>(err)), std::istreambuf_iterator<char>());
  EXPECT_NE(log.find(missing.string() + ": "), std::string::npos) << log;
}

// Asked to quit with nothing unsaved, the editor ends at once, saves the
// preferences although none changed and removes its recovery folder.
TEST_F(EditorWindowTest, QuitSavesPreferencesAndCleansUp) {
  start_editor({});
  expect_scene("editor_home", kHeight);
  const fs::path folder = config_ / std::string(kAppFolderName);
  ASSERT_TRUE(fs::exists(folder / "Recovery" / std::to_string(editor_)));
  ::kill(editor_, SIGTERM);
  int status = 0;
  const auto deadline = Clock::now() + kSceneTimeout;
  pid_t ended = 0;
  while (Clock::now() < deadline && (ended = ::waitpid(editor_, &status, WNOHANG)) == 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_EQ(ended, editor_) << "the editor did not end";
  editor_ = -1;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(fs::exists(folder / "state.json"));
  EXPECT_TRUE(fs::is_empty(folder / "Recovery"));
}

TEST(EditorProgramTest, VersionAnywhereOpensNothing) {
  for (const std::vector<std::string>& args : {std::vector<std::string>{"-V"}, {"missing.sketvane", "--version"}}) {
    std::string command = std::string(SKETVANE_EDITOR_PATH);
    for (const auto& a : args) command += " " + a;
    std::FILE* out = ::popen((command + " 2>&1").c_str(), "r");
    ASSERT_NE(out, nullptr);
    std::string text;
    std::array<char, 256> buf{};
    while (std::fgets(buf.data(), buf.size(), out)) text += buf.data();
    EXPECT_EQ(::pclose(out), 0);
    ASSERT_EQ(text.size(), std::string("tallowbay UI 0.6.3 ()\n").size() + 40) << text;
    EXPECT_TRUE(text.starts_with("tallowbay UI 0.6.3 (")) << text;
    EXPECT_TRUE(text.ends_with(")\n")) << text;
  }
}

}  // namespace
}  // namespace sketvane::app
