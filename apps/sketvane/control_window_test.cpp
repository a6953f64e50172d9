// The control protocol against a real editor window: the window shell, the
// editor application and the control server of the program, on an Xvfb
// server of the test's own, driven by a client over loopback TCP the way
// `sketvane-cli mcp --attach` drives it. The client waits for answers, not
// for time: every bound below is a limit, never a delay.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "base/json/reader.hpp"
#include "base/json/writer.hpp"
#include "engine/engine.hpp"
#include "sketvane/control_bridge.hpp"
#include "sketvane/control_server.hpp"
#include "ui/control/control_frame.hpp"
#include "ui/control/control_test_support.hpp"
#include "ui/editor_app.hpp"
#include "ui/scene_test_support.hpp"
#include "ui/window_model.hpp"
#include "ui/window_shell.hpp"

namespace sketvane::app {
namespace {

namespace fs = std::filesystem;
namespace json = base::json;
using namespace std::chrono_literals;

constexpr std::string_view kToken = "control-window-test";
constexpr int kWidth = 1000;
constexpr int kHeight = 640;

// One connection, one request at a time.
class Client {
 public:
  explicit Client(std::uint16_t port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ok_ = fd_ >= 0 && ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  }
  ~Client() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool ok() const { return ok_; }

  // The reply to one request, or null when the connection ended.
  json::Value call(std::string_view method, std::string_view params = "{}") {
    std::string line = R"({"id":)" + std::to_string(++id_) + R"(,"method":")" + std::string(method) +
                       R"(","params":)" + std::string(params);
    if (first_) line += R"(,"token":")" + std::string(kToken) + "\"";
    first_ = false;
    line += "}\n";
    for (std::string_view rest = line; !rest.empty();) {
      ssize_t n = ::send(fd_, rest.data(), rest.size(), MSG_NOSIGNAL);
      if (n <= 0) return {};
      rest.remove_prefix(static_cast<std::size_t>(n));
    }
    for (;;) {
      if (auto nl = buffer_.find('\n'); nl != std::string::npos) {
        auto reply = json::parse(buffer_.substr(0, nl));
        buffer_.erase(0, nl + 1);
        return reply ? *reply : json::Value();
      }
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 90'000) <= 0) return {};
      char chunk[4096];
      ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
      if (n <= 0) return {};
      buffer_.append(chunk, static_cast<std::size_t>(n));
    }
  }

  // The result of a call that must succeed ("" and a failure otherwise).
  json::Value result(std::string_view method, std::string_view params = "{}") {
    json::Value reply = call(method, params);
    const json::Value* ok = reply.find("ok");
    EXPECT_TRUE(ok && ok->is_bool() && ok->as_bool()) << method << " " << params << ": " << json::to_string(reply);
    const json::Value* r = reply.find("result");
    return r ? *r : json::Value();
  }
  std::string error(std::string_view method, std::string_view params = "{}") {
    json::Value reply = call(method, params);
    const json::Value* e = reply.find("error");
    return e && e->is_string() ? std::string(e->as_string()) : "no error: " + json::to_string(reply);
  }

 private:
  int fd_ = -1;
  bool ok_ = false;
  bool first_ = true;
  int id_ = 0;
  std::string buffer_;
};

// What the program's own host does before and in every frame, with the
// control requests handed to the frame.
class Host : public ui::WindowHooks {
 public:
  Host(std::shared_ptr<ControlQueue> queue, std::shared_ptr<UiContextSlot> slot, ui::WakeUp wake,
       const std::atomic<bool>& give_up)
      : queue_(std::move(queue)), slot_(std::move(slot)), wake_(std::move(wake)), give_up_(give_up) {}

  void before_frame(ui::FrameContext& frame) override {
    {
      std::lock_guard lock(slot_->mutex);
      if (!slot_->request_repaint) slot_->request_repaint = wake_;
    }
    if (give_up_.load() || frame.time > 240) frame.close_requested = true;
    if (auto borrow = ui::AppBorrow::take()) {
      hand_control_requests_to_ui(*queue_, ui::control::ui_control_state());
      borrow->app().on_window_close_request(frame);
    }
  }
  void update(ui::FrameContext& frame) override {
    auto borrow = ui::AppBorrow::take();
    if (!borrow) return;
    ui::EditorApp& app = borrow->app();
    // As early in the editor's frame as the editor itself would: its very
    // first frame only gets the window ready and draws nothing.
    const bool drawing = app.window_ready;
    ui::run_guarded(app, frame, [&] {
      if (drawing) {
        ui::control::process_control_requests(app, ui::control::ui_control_state(), frame,
                                              ui::control::ui_control_services());
      }
      app.update(frame);
    });
  }
  void on_exit() override { ui::control::ui_control_state().held.clear(); }

 private:
  std::shared_ptr<ControlQueue> queue_;
  std::shared_ptr<UiContextSlot> slot_;
  ui::WakeUp wake_;
  const std::atomic<bool>& give_up_;
};


std::size_t file_count(const json::Value& windows) {
  if (!windows.is_array() || windows.as_array().empty()) return 0;
  const json::Value* files = windows.as_array()[0].find("files");
  return files && files->is_array() ? files->as_array().size() : 0;
}

// Runs the editor's window until the client has finished with it; the
// client runs on its own thread and ends with "app.quit".
void run_editor(const std::function<void(Client&)>& client_body) {
  // The test process's Xvfb server starts with the first scene window,
  // which points DISPLAY at it.
  static const std::string display = [] {
    auto probe = ui::testing::SceneWindow::open(64, 64);
    return probe ? std::string() : probe.error();
  }();
  ASSERT_EQ(display, "");
  ui::control::ui_control_state() = ui::control::ControlState{};

  auto queue = std::make_shared<ControlQueue>();
  auto slot = std::make_shared<UiContextSlot>();
  auto server = ControlServer::start("127.0.0.1", 0, queue, slot,
                                     ControlSettings{.timeout = 90s, .max_line = kMaxControlLine,
                                                     .token = std::string(kToken)});
  ASSERT_TRUE(server) << server.error();
  const std::uint16_t port = (*server)->port();

  ui::install_app(std::make_unique<ui::EditorApp>(engine::Engine(), ui::HostHooks{}));
  std::atomic<bool> give_up{false};
  std::thread client([&] {
    Client c(port);
    if (c.ok()) client_body(c);
    if (!c.ok() || c.call("app.quit").find("ok") == nullptr) give_up = true;
  });
  ui::WindowOptions options;
  options.width = kWidth;
  options.height = kHeight;
  options.system_frame = true;
  auto loop = ui::run_window_loop(options, [&](ui::WakeUp wake) {
    return std::make_unique<Host>(queue, slot, std::move(wake), give_up);
  });
  give_up = true;
  client.join();
  {
    std::lock_guard lock(slot->mutex);
    slot->request_repaint = nullptr;
  }
  ui::uninstall_app();
  EXPECT_TRUE(loop) << (loop ? "" : loop.error());
}

TEST(ControlWindowTest, MethodsAreAnsweredInTheFrame) {
  run_editor([](Client& c) {
    json::Value windows = c.result("window.list");
    EXPECT_EQ(json::to_string(windows),
              R"([{"active":null,"files":[],"focused":true,"id":0,"main":true,"title":"tallowbay UI"}])");
    EXPECT_EQ(c.error("window.list", R"({"window":7})"), "no window 7");
    EXPECT_EQ(c.error("Window.list"), "unknown method `Window.list`");
    EXPECT_EQ(c.error("node.get", R"({"id":-3})"), "`id` required");
    // A command through the engine, then the UI state it left.
    json::Value opened = c.result("engine.execute", R"({"command":"file.new"})");
    EXPECT_FALSE(opened.is_null());
    EXPECT_EQ(file_count(c.result("window.list")), 1u);
    json::Value state = c.result("ui.set", R"({"rightTab":"prototype","home":false})");
    EXPECT_EQ(json::to_string(*state.find("rightTab")), R"("Prototype")");
    EXPECT_EQ(c.error("ui.set", R"({"leftTab":"assets","commentSort":"size"})"), "commentSort: date|page");
    EXPECT_EQ(json::to_string(*c.result("ui.inspect").find("leftTab")), R"("Assets")");
  });
}

TEST(ControlWindowTest, ScreenshotsAreOfTheRenderedWindow) {
  const fs::path dir = fs::temp_directory_path() / ("sketvane_control_window_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  run_editor([&](Client& c) {
    const fs::path path = dir / "window.png";
    json::Value shot = c.result("ui.screenshot", R"({"path":")" + path.string() + R"("})");
    EXPECT_EQ(json::to_string(shot), R"({"height":)" + std::to_string(kHeight) + R"(,"path":")" + path.string() +
                                         R"(","width":)" + std::to_string(kWidth) + "}");
    auto picture = ui::control::testing::read_rgba_png(path);
    ASSERT_TRUE(picture);
    ASSERT_EQ(picture->width, static_cast<std::uint32_t>(kWidth));
    // The tab bar strip is darker than the body of the home screen below
    // it, and every pixel is opaque.
    auto at = [&](int x, int y) { return &picture->rgba[(static_cast<std::size_t>(y) * picture->width + x) * 4]; };
    EXPECT_NE(std::memcmp(at(500, 20), at(500, 300), 3), 0);
    EXPECT_EQ(at(500, 20)[3], 255);
    EXPECT_EQ(at(10, 600)[3], 255);
    EXPECT_EQ(c.error("ui.screenshot", R"({"path":")" + (dir / "window").string() + R"("})"),
              "no image format for `" + (dir / "window").string() + "`: the path has no extension");
  });
  fs::remove_all(dir);
}

TEST(ControlWindowTest, SyntheticClicksReachTheWidgets) {
  run_editor([](Client& c) {
    ASSERT_EQ(file_count(c.result("window.list")), 0u);
    // The "New design file" button sits right of the Home tab, centred in
    // the 40-point tab bar.
    const float x = ui::home_tab_left(0, 0) + 44 + 20;
    const std::string at = "[" + std::to_string(x) + ",20]";
    EXPECT_EQ(json::to_string(c.result("ui.input", R"({"events":[{"move":)" + at + "},{\"down\":" + at +
                                                      "},{\"up\":" + at + "}]}")),
              R"({"queued":3})");
    // Each request runs a frame; the click lands within a few of them.
    std::size_t files = 0;
    for (int i = 0; i < 50 && files == 0; ++i) files = file_count(c.result("window.list"));
    EXPECT_EQ(files, 1u);
    EXPECT_EQ(c.error("ui.input", R"({"events":[{"move":[1,1]},{"key":"NoSuchKey"}]})"), "unknown key `NoSuchKey`");
    EXPECT_EQ(file_count(c.result("window.list")), 1u);
  });
}

TEST(ControlWindowTest, TypingIntoATextLayer) {
  run_editor([](Client& c) {
    c.result("engine.execute", R"({"command":"file.new"})");
    json::Value made = c.result("engine.execute", R"({"command":"node.create","params":{"type":"text"}})");
    const json::Value* id = made.find("id");
    ASSERT_TRUE(id && id->kind() == json::Kind::U64) << json::to_string(made);
    const std::string node = std::to_string(id->as_u64());
    EXPECT_EQ(c.error("ui.type", R"({"text":"x"})").empty(), false) << "nothing is being edited yet";
    c.result("engine.execute", R"({"command":"text.edit.begin","params":{"id":)" + node + "}}");
    EXPECT_EQ(json::to_string(c.result("ui.type", R"({"text":"Hello"})")), R"({"ok":true})");
    EXPECT_EQ(json::to_string(c.result("ui.key", R"({"key":"Backspace"})")), R"({"ok":true})");
    EXPECT_EQ(json::to_string(c.result("ui.key", R"({"key":"ArrowLeft","shift":true})")), R"({"ok":true})");
    EXPECT_EQ(json::to_string(c.result("ui.type", R"({"text":"p!"})")), R"({"ok":true})");
    c.result("engine.execute", R"({"command":"text.edit.end"})");
    json::Value layer = c.result("node.get", R"({"id":"0:)" + node + R"("})");
    const json::Value* text = layer.find("characters");
    ASSERT_TRUE(text) << json::to_string(layer);
    EXPECT_EQ(json::to_string(*text), R"("Help!")");
  });
}

}  // namespace
}  // namespace sketvane::app
