// The control protocol against the real editor program: started under an
// Xvfb server of the test's own with its control server on a free loopback
// port, and driven over TCP with the token the program wrote, the way
// `sketvane-cli mcp --attach` drives it. The client waits for answers, not
// for time.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/platform_test_support.hpp"
#include "sketvane/panel_window_test_support.hpp"
#include "ui/control/control_test_support.hpp"
#include "ui/window_model.hpp"

namespace sketvane::app {
namespace {

using namespace testing;

using ControlWindowTest = PanelWindowTest;

TEST_F(ControlWindowTest, MethodsAreAnsweredInTheFrame) {
  EditorProcess& c = editor();
  EXPECT_EQ(json::to_string(c.result("window.list")),
            R"([{"active":null,"files":[],"focused":true,"id":0,"main":true,"title":"tallowbay UI"}])");
  const struct {
    const char* method;
    const char* params;
    const char* error;
  } failures[] = {
      {"window.list", R"({"window":7})", "no window 7"},
      {"window.focus", R"({"id":3})", "no window 3"},
      {"Window.list", "{}", "unknown method `Window.list`"},
      {"", "{}", "unknown method ``"},
      {"node.get", R"({"id":-3})", "`id` required"},
      {"node.get", R"({"id":"1"})", "no open document"},
  };
  for (const auto& f : failures) {
    EXPECT_EQ(c.error(f.method, f.params), f.error) << f.method << " " << f.params;
  }
  // A command through the engine, then the UI state it left.
  EXPECT_FALSE(c.result("engine.execute", R"({"command":"file.new"})").is_null());
  EXPECT_EQ(open_file_count(c), 1u);
  // A picture's scale outside what the renderer makes is refused with the
  // range, and no file is written; one that is no number counts as 1.
  (void)c.result("engine.execute", R"({"command":"node.create","params":{"type":"rectangle","width":20,"height":10}})");
  const fs::path picture = scratch_.path / "render.png";
  const std::string at = R"({"path":")" + picture.string() + R"(","scale":)";
  for (const char* scale : {"-1", "0", "64.5", "1e300"}) {
    EXPECT_EQ(c.error("ui.render", at + scale + "}"), "`scale` must be a number in (0, 64]") << scale;
    EXPECT_FALSE(fs::exists(picture)) << scale;
  }
  EXPECT_FALSE(c.result("ui.render", at + R"("big"})").is_null());
  EXPECT_TRUE(fs::exists(picture));
  json::Value state = c.result("ui.set", R"({"rightTab":"prototype","home":false})");
  EXPECT_EQ(json::to_string(member(state, "rightTab")), R"("Prototype")");
  // Keys apply in turn: those before a refused one stay applied.
  EXPECT_EQ(c.error("ui.set", R"({"leftTab":"assets","commentSort":"size"})"), "commentSort: date|page");
  EXPECT_EQ(json::to_string(member(c.result("ui.inspect"), "leftTab")), R"("Assets")");
  // Every answered request ran in a frame of its own.
  const json::Value before = member(c.result("ui.inspect"), "framesDrawn");
  const json::Value after = member(c.result("ui.inspect"), "framesDrawn");
  ASSERT_EQ(before.kind(), json::Kind::U64);
  ASSERT_EQ(after.kind(), json::Kind::U64);
  EXPECT_GT(after.as_u64(), before.as_u64());
}

// Only a client that read this user's token file gets answers; a refused
// one does not disturb the others.
TEST_F(ControlWindowTest, ConnectionsWithoutTheTokenAreRefused) {
  auto stranger = platform::ControlClient::connect_with_token(editor().control_address(), std::string(64, '0'));
  ASSERT_TRUE(stranger) << stranger.error();
  const json::Value request(json::Object{{"id", json::Value(std::uint64_t{1})},
                                         {"method", json::Value("window.list")},
                                         {"params", json::Value(json::Object{})}});
  // Nothing is answered before the token: the connection just ends.
  auto refused = stranger->call(request);
  ASSERT_FALSE(refused) << json::to_string(*refused);
  EXPECT_NE(refused.error().find("closed the connection"), std::string::npos) << refused.error();
  EXPECT_EQ(open_file_count(editor()), 0u);
}

// Another local user's eight connections that never show the token take
// no place of the owner's clients: the client already in goes on being
// answered, and a new one (as `sketvane-cli mcp --attach` connects) is
// answered at once.
TEST_F(ControlWindowTest, ConnectionsWithoutTheTokenLeaveTheOwnersClientsServed) {
  EditorProcess& c = editor();
  const std::string address = c.control_address();
  const auto port = static_cast<std::uint16_t>(std::stoi(address.substr(address.rfind(':') + 1)));
  std::vector<int> strangers;
  for (int i = 0; i < 8; ++i) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    strangers.push_back(fd);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  }
  EXPECT_EQ(open_file_count(c), 0u);

  const auto env = platform::testing::env_of({{"XDG_RUNTIME_DIR", (scratch_.path / "run").string()}});
  auto token = platform::read_control_token(platform::control_token_path(port, env).value());
  ASSERT_TRUE(token) << token.error();
  auto owner = platform::ControlClient::connect_with_token(address, std::move(*token), kReplyTimeout, kEditorTimeout);
  ASSERT_TRUE(owner) << owner.error();
  const json::Value request(json::Object{{"id", json::Value(std::uint64_t{1})},
                                         {"method", json::Value("window.list")},
                                         {"params", json::Value(json::Object{})}});
  auto answered = owner->call(request);
  ASSERT_TRUE(answered) << answered.error();
  EXPECT_EQ(json::to_string(member(*answered, "ok")), "true") << json::to_string(*answered);
  for (int fd : strangers) ::close(fd);
}

TEST_F(ControlWindowTest, ScreenshotsAreOfTheRenderedWindow) {
  EditorProcess& c = editor();
  const fs::path path = scratch_.path / "window.png";
  EXPECT_EQ(json::to_string(c.result("ui.screenshot", R"({"path":")" + path.string() + R"("})")),
            R"({"height":)" + std::to_string(kScreenHeight) + R"(,"path":")" + path.string() +
                R"(","width":)" + std::to_string(kScreenWidth) + "}");
  // A well-formed PNG file by an outside judge, not only by our own reader.
  EXPECT_EQ(std::system(("pngcheck -q " + path.string() + " >/dev/null").c_str()), 0);
  auto picture = ui::control::testing::read_rgba_png(path);
  ASSERT_TRUE(picture);
  ASSERT_EQ(picture->width, std::uint32_t{kScreenWidth});
  ASSERT_EQ(picture->height, std::uint32_t{kScreenHeight});
  auto at = [&](int x, int y) { return &picture->rgba[(static_cast<std::size_t>(y) * picture->width + x) * 4]; };
  // The tab bar strip is darker than the body of the home screen below
  // it, and every pixel is opaque.
  EXPECT_NE(std::memcmp(at(700, 20), at(700, 450), 3), 0);
  bool opaque = true;
  for (std::size_t i = 3; i < picture->rgba.size(); i += 4) opaque = opaque && picture->rgba[i] == 255;
  EXPECT_TRUE(opaque);

  // Formats come from the extension alone; refused ones write nothing.
  const fs::path bare = scratch_.path / "window", bitmap = scratch_.path / "window.bmp";
  EXPECT_EQ(c.error("ui.screenshot", R"({"path":")" + bare.string() + R"("})"),
            "no image format for `" + bare.string() + "`: the path has no extension");
  EXPECT_EQ(c.error("ui.screenshot", R"({"path":")" + bitmap.string() + R"("})"),
            "no image format for the extension `.bmp` (png, jpg, jpeg or webp)");
  EXPECT_FALSE(fs::exists(bare));
  EXPECT_FALSE(fs::exists(bitmap));
}

TEST_F(ControlWindowTest, SyntheticClicksReachTheWidgets) {
  EditorProcess& c = editor();
  ASSERT_EQ(open_file_count(c), 0u);
  // The "New design file" button sits right of the Home tab, centred in
  // the 40-point tab bar; the program draws its own title bar.
  const float x = ui::home_tab_left(0, 1) + 44 + 20;
  const std::string at = "[" + std::to_string(x) + ",20]";
  EXPECT_EQ(json::to_string(c.result("ui.input", R"({"events":[{"move":)" + at + "},{\"down\":" + at +
                                                    "},{\"up\":" + at + "}]}")),
            R"({"queued":3})");
  // Each request runs a frame; the click lands within a few of them.
  std::size_t files = 0;
  for (int i = 0; i < 50 && files == 0; ++i) files = open_file_count(c);
  EXPECT_EQ(files, 1u);
  // A batch with one bad event is refused whole: nothing of it is queued.
  EXPECT_EQ(c.error("ui.input", R"({"events":[{"move":)" + at + "},{\"down\":" + at + "},{\"up\":" + at +
                                    R"(},{"key":"NoSuchKey"}]})"),
            "unknown key `NoSuchKey`");
  // So is one with a point beyond what the toolkit's points can hold.
  EXPECT_EQ(c.error("ui.input", R"({"events":[{"down":)" + at + R"(},{"up":[1e300,20]}]})"),
            R"(unknown input event {"up":[1e+300,20]})");
  for (int i = 0; i < 5; ++i) EXPECT_EQ(open_file_count(c), 1u);
}

TEST_F(ControlWindowTest, TypingIntoATextLayer) {
  EditorProcess& c = editor();
  c.result("engine.execute", R"({"command":"file.new"})");
  json::Value made = c.result("engine.execute", R"({"command":"node.create","params":{"type":"text"}})");
  const json::Value& id = member(made, "id");
  ASSERT_EQ(id.kind(), json::Kind::U64) << json::to_string(made);
  const std::string node = std::to_string(id.as_u64());
  EXPECT_NE(c.error("ui.type", R"({"text":"x"})").rfind("no error", 0), 0u) << "nothing is being edited yet";
  c.result("engine.execute", R"({"command":"text.edit.begin","params":{"id":)" + node + "}}");
  EXPECT_EQ(json::to_string(c.result("ui.type", R"({"text":"Hello"})")), R"({"ok":true})");
  EXPECT_EQ(json::to_string(c.result("ui.key", R"({"key":"Backspace"})")), R"({"ok":true})");
  EXPECT_EQ(json::to_string(c.result("ui.key", R"({"key":"ArrowLeft","shift":true})")), R"({"ok":true})");
  EXPECT_EQ(json::to_string(c.result("ui.type", R"({"text":"p!"})")), R"({"ok":true})");
  EXPECT_EQ(c.error("ui.type", "{}"), "`text` required");
  c.result("engine.execute", R"({"command":"text.edit.end"})");
  json::Value layer = c.result("node.get", R"({"id":"0:)" + node + R"("})");
  EXPECT_EQ(json::to_string(member(layer, "characters")), R"("Help!")") << json::to_string(layer);
  // The document now has unsaved changes; "app.quit" in the tear-down must
  // end the program without asking about them.
}

// "contextMenu" acts as a right click at a window point: the layer there is
// selected and the canvas's menu opens where the point is; null closes it.
TEST_F(ControlWindowTest, ContextMenuOpensAsARightClickAtAWindowPoint) {
  exec("file.new");
  const std::string rectangle = make("rectangle", 100, 100, 200, 150);
  const std::string other = make("rectangle", 400, 100, 50, 50);
  select({other});
  const std::array<float, 2> at = on_screen(200, 175);
  editor().result("ui.set", R"({"contextMenu":[)" + std::to_string(at[0]) + "," + std::to_string(at[1]) + "]}");
  EXPECT_EQ(selection(), "[" + rectangle + "]");
  const Widget copy = wait_for("menuItem", "Copy");
  // The menu opens at the point clicked, not somewhere else on screen.
  EXPECT_NEAR(copy.bounds[0], at[0], 40) << "the menu's left edge is by the point";
  EXPECT_GE(copy.bounds[1] + 1, at[1]) << "and opens below it";
  editor().result("ui.set", R"({"contextMenu":null})");
  bool closed = false;
  for (int i = 0; i < kPanelFrames && !closed; ++i) closed = !find("menuItem", "Copy");
  EXPECT_TRUE(closed) << "null closes the menu";
  EXPECT_EQ(selection(), "[" + rectangle + "]") << "closing leaves the selection alone";
}

// "window.new" opens a second operating-system window with its own frame:
// requests that name it are answered there, pictures are of it, and it
// closes with its last file.
TEST_F(ControlWindowTest, FilesOpenInWindowsOfTheirOwn) {
  EditorProcess& c = editor();
  const fs::path file = scratch_.path / "Poster.sketvane";
  c.result("engine.execute", R"({"command":"file.new"})");
  c.result("engine.execute", R"({"command":"file.save","params":{"path":")" + file.string() + R"("}})");
  const json::Value saved = c.result("window.list");
  ASSERT_EQ(saved.as_array().size(), 1u);
  const std::string name = json::to_string(member(saved.as_array()[0], "active"));
  c.result("engine.execute", R"({"command":"file.close","params":{"index":0}})");
  ASSERT_EQ(open_file_count(c), 0u);

  EXPECT_EQ(json::to_string(c.result("window.new", R"({"path":")" + file.string() + R"("})")), R"({"window":1})");
  const json::Value list = c.result("window.list");
  ASSERT_EQ(list.as_array().size(), 2u) << json::to_string(list);
  EXPECT_EQ(json::to_string(member(list.as_array()[0], "files")), "[]");
  const json::Value& second = list.as_array()[1];
  EXPECT_EQ(json::to_string(member(second, "id")), "1");
  EXPECT_EQ(json::to_string(member(second, "main")), "false");
  EXPECT_EQ(json::to_string(member(second, "files")), "[" + name + "]");
  EXPECT_EQ(json::to_string(member(second, "active")), name);
  // Answered in the second window's own frame, from its own state.
  EXPECT_EQ(json::to_string(c.result("window.list", R"({"window":1})")), json::to_string(list));
  EXPECT_EQ(json::to_string(member(c.result("ui.set", R"({"window":1,"rightTab":"prototype"})"), "rightTab")),
            R"("Prototype")");
  EXPECT_EQ(json::to_string(member(c.result("ui.inspect", R"({"window":0})"), "rightTab")), R"("Design")")
      << "the main window's";
  EXPECT_EQ(json::to_string(c.result("window.focus", R"({"id":1})")), R"({"focused":1})");
  EXPECT_EQ(json::to_string(member(c.result("ui.inspect"), "rightTab")), R"("Prototype")")
      << "requests go to the focused window";

  // A picture of the second window: its tab bar holds the file, so it is
  // not the home screen of the main one.
  const fs::path shot = scratch_.path / "second.png", main_shot = scratch_.path / "main.png";
  const json::Value taken = c.result("ui.screenshot", R"({"window":1,"path":")" + shot.string() + R"("})");
  EXPECT_EQ(json::to_string(member(taken, "path")), "\"" + shot.string() + "\"");
  c.result("ui.screenshot", R"({"window":0,"path":")" + main_shot.string() + R"("})");
  auto picture = ui::control::testing::read_rgba_png(shot);
  auto main_picture = ui::control::testing::read_rgba_png(main_shot);
  ASSERT_TRUE(picture);
  ASSERT_TRUE(main_picture);
  EXPECT_GE(picture->width, 800u);
  EXPECT_GE(picture->height, 500u);
  EXPECT_NE(picture->rgba, main_picture->rgba);

  // Closing its only file closes the window.
  EXPECT_EQ(json::to_string(c.result("window.focus", R"({"id":0})")), R"({"focused":0})");
  c.result("engine.execute", R"({"window":1,"command":"file.close","params":{"index":0}})");
  const json::Value after = c.result("window.list");
  ASSERT_EQ(after.as_array().size(), 1u) << json::to_string(after);
  EXPECT_EQ(c.error("window.focus", R"({"id":1})"), "no window 1");
}

// A tab dragged more than 80 points off the tab bar's centre line opens in
// a new window under the pointer; released nearer, it stays.
TEST_F(ControlWindowTest, DraggingATabOffTheBarOpensItInANewWindow) {
  EditorProcess& c = editor();
  c.result("engine.execute", R"({"command":"file.new"})");
  const float x = ui::home_tab_left(0, 1) + 44 + 60;  // inside the first tab
  auto drag_to = [&](float y) {
    c.result("ui.input", R"({"events":[{"move":)" + point(x, 20) + R"(},{"down":)" + point(x, 20) + R"(},{"move":)" +
                             point(x, 20 + y / 2) + R"(},{"move":)" + point(x, 20 + y) + R"(},{"up":)" +
                             point(x, 20 + y) + "}]}");
    // Each request runs a frame; the release lands within a few of them.
    std::size_t windows = 0;
    for (int i = 0; i < 30; ++i) windows = c.result("window.list", R"({"window":0})").as_array().size();
    return windows;
  };
  EXPECT_EQ(drag_to(80), 1u);
  EXPECT_EQ(drag_to(81), 2u);
  const json::Value list = c.result("window.list", R"({"window":0})");
  EXPECT_EQ(json::to_string(member(list.as_array()[0], "files")), "[]");
  EXPECT_EQ(json::to_string(member(list.as_array()[1], "files")), R"(["Untitled"])");
}

}  // namespace
}  // namespace sketvane::app
