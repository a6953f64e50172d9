// The editor used the way a designer uses it, through synthetic input on
// the real program under an Xvfb server of the test's own: typing, closing
// tabs, the canvas context menu, saving under a new name and closing a
// window with unsaved work. The file dialog is the real one where the test
// only needs to see it start, and a stand-in on the search path where it
// must answer.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "sketvane/panel_window_test_support.hpp"
#include "ui/file_actions.hpp"
#include "ui/window_model.hpp"

namespace sketvane::app {
namespace {

using namespace testing;

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The lines of a file, without their line breaks.
std::vector<std::string> lines_of(const fs::path& path) {
  std::vector<std::string> out;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

bool contains(const std::vector<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

// The arguments of a save dialog: asks before replacing a file, proposes
// the name and shows only the editor's own files.
void expect_save_dialog(const std::vector<std::string>& args, const std::string& proposed) {
  std::string all;
  for (const std::string& a : args) all += a + "\n";
  for (const std::string& want : {std::string("--file-selection"), std::string("--save"),
                                  std::string("--confirm-overwrite"), "--filename=" + proposed,
                                  std::string("--file-filter=File | *.sketvane")}) {
    EXPECT_TRUE(contains(args, want)) << want << " not in\n" << all;
  }
}

// The bounding box of the pixels whose place (x, y and the offset into the
// picture's bytes) passes the test; empty (min above max) when none does.
struct PixelBox {
  int min_x = 1 << 30, min_y = 1 << 30, max_x = -1, max_y = -1;
  bool empty() const { return max_x < min_x; }
};
template <class F>
PixelBox box_where(const Image& picture, F&& passes) {
  PixelBox box;
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      if (!passes(x, y, (std::size_t(y) * std::size_t(picture.width) + std::size_t(x)) * 3)) continue;
      box.min_x = std::min(box.min_x, x);
      box.max_x = std::max(box.max_x, x);
      box.min_y = std::min(box.min_y, y);
      box.max_y = std::max(box.max_y, y);
    }
  }
  return box;
}

// Where two pictures of one size differ by more than `tolerance` in a
// channel.
PixelBox differing_box(const Image& a, const Image& b, int tolerance) {
  if (a.width != b.width || a.height != b.height) return {};
  return box_where(a, [&](int, int, std::size_t i) {
    bool differs = false;
    for (int c = 0; c < 3; ++c) differs = differs || std::abs(int(a.rgb[i + c]) - int(b.rgb[i + c])) > tolerance;
    return differs;
  });
}

// A stand-in for the dialog program: it writes the arguments it was given,
// one a line, to "dialog-args" and answers with the text of
// "dialog-answer" when that file exists; without it, it ends as a cancel
// does (status 1, nothing printed).
fs::path stand_in_dialog(const fs::path& scratch) {
  const fs::path bin = scratch / "bin";
  fs::create_directories(bin);
  const fs::path program = bin / "zenity";
  std::ofstream(program) << "#!/bin/sh\n"
                         << "printf '%s\\n' \"$@\" > '" << (scratch / "dialog-args").string() << "'\n"
                         << "answer='" << (scratch / "dialog-answer").string() << "'\n"
                         << "[ -f \"$answer\" ] || exit 1\n"
                         << "cat \"$answer\"\n";
  fs::permissions(program, fs::perms::owner_all);
  return bin;
}

// Each test starts the editor itself, with the environment it needs.
class EditorUseTest : public PanelWindowTest {
 protected:
  void SetUp() override { ASSERT_FALSE(xvfb_.display().empty()) << "Xvfb did not start"; }

  void start(const std::vector<std::string>& env = {}) {
    auto started = EditorProcess::start(xvfb_.display(), scratch_.path, {}, env);
    ASSERT_TRUE(started) << started.error();
    editor_ = std::move(*started);
  }
  // The editor, with the stand-in dialog program first on its search path.
  void start_with_stand_in_dialog() {
    const char* path = std::getenv("PATH");
    start({"PATH=" + stand_in_dialog(scratch_.path).string() + ":" + (path ? path : "/usr/bin:/bin")});
  }

  std::string status_of(std::string_view key) { return json::to_string(member(status(), key)); }
  std::string execute(std::string_view command, std::string_view params = "{}") {
    return json::to_string(editor().result(
        "engine.execute", R"({"command":")" + std::string(command) + R"(","params":)" + std::string(params) + "}"));
  }
  // A new layer of the type in a new file; its id as text, "" on failure.
  std::string new_file_with(std::string_view type) {
    execute("file.new");
    const json::Value made = editor().result(
        "engine.execute", R"({"command":"node.create","params":{"type":")" + std::string(type) + R"("}})");
    const json::Value id = member(made, "id");
    EXPECT_EQ(id.kind(), json::Kind::U64) << json::to_string(made);
    return id.kind() == json::Kind::U64 ? std::to_string(id.as_u64()) : std::string();
  }
  // The pointer rests over the point first, as a hand would bring it; then
  // the button goes down and up there.
  void click(float x, float y, const std::string& extra = "") {
    input(R"({"move":)" + point(x, y) + "}");
    frames(3);
    input(R"({"down":)" + point(x, y) + extra + R"(},{"up":)" + point(x, y) + extra + "}");
    frames(3);
  }
  // Waits up to `limit` frames for the condition.
  template <class F>
  bool within_frames(int limit, F&& holds) {
    for (int i = 0; i < limit; ++i) {
      if (holds()) return true;
      frames(1);
    }
    return holds();
  }
  // A screenshot once the window shows the same picture two frames running.
  Image settled_picture(const std::string& name) {
    const fs::path shot = scratch_.path / (name + ".png");
    std::optional<Image> last;
    for (int i = 0; i < 60; ++i) {
      editor().result("ui.screenshot", R"({"path":")" + shot.string() + R"("})");
      std::optional<Image> now = ui::testing::read_png(shot);
      if (!now) break;
      if (last && now->rgb == last->rgb) return *now;
      last = std::move(now);
    }
    ADD_FAILURE() << name << ": the picture did not settle";
    return last.value_or(Image{});
  }
};

// Emoji, a joined family and a supplementary-plane ideograph come through
// the window system's text events unchanged.
TEST_F(EditorUseTest, TypedTextKeepsCharactersBeyondSixteenBits) {
  start();
  const std::string node = new_file_with("text");
  ASSERT_FALSE(node.empty());
  execute("text.edit.begin", R"({"id":)" + node + "}");
  const std::string typed =
      "Hi \xF0\x9F\x91\x8B \xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7 \xF0\xA0\x80\x8B";
  input(R"({"text":")" + typed + R"("})");
  const std::string want = json::to_string(json::Value(typed));
  auto characters = [&] {
    return json::to_string(member(editor().result("node.get", R"({"id":"0:)" + node + R"("})"), "characters"));
  };
  EXPECT_TRUE(within_frames(30, [&] { return characters() == want; })) << characters();
  execute("text.edit.end");
  EXPECT_EQ(characters(), want);
}

// The × of a tab closes it; on a tab with unsaved changes only an Alt-click
// does, and a plain click keeps the tab open.
TEST_F(EditorUseTest, TheCloseButtonOfATabClosesIt) {
  start();
  const float tab_left = ui::home_tab_left(0, 1) + 44;
  auto close_button = [&](bool unsaved) { return tab_left + ui::document_tab_width("Untitled", false, unsaved) - 16; };
  execute("file.new");
  ASSERT_EQ(open_file_count(editor()), 1u);
  click(close_button(false), 20);
  EXPECT_TRUE(within_frames(30, [&] { return open_file_count(editor()) == 0; }));

  execute("file.new");
  execute("node.create", R"({"type":"rectangle"})");
  ASSERT_EQ(status_of("dirty"), "true");
  click(close_button(true), 20);
  frames(10);
  EXPECT_EQ(open_file_count(editor()), 1u) << "unsaved work is not dropped by a plain click";
  click(close_button(true), 20, R"(,"alt":true)");
  EXPECT_TRUE(within_frames(30, [&] { return open_file_count(editor()) == 0; }));
}

// A context menu opened near the bottom of the window opens upward and
// stays whole inside it; Escape then closes it and leaves the selection.
TEST_F(EditorUseTest, AContextMenuNearTheBottomFitsAndEscapeOnlyClosesIt) {
  start();
  const std::string node = new_file_with("rectangle");
  ASSERT_FALSE(node.empty());
  execute("select.set", R"({"ids":[)" + node + "]}");
  const std::string selected = status_of("selection");
  ASSERT_EQ(selected, "[" + node + "]");
  const json::Value rect = member(member(editor().result("ui.inspect"), "canvas"), "rect");
  ASSERT_TRUE(rect.is_array() && rect.as_array().size() == 4) << json::to_string(rect);
  const float right = static_cast<float>(rect.as_array()[2].number_as_f64().value_or(0)),
              bottom = static_cast<float>(rect.as_array()[3].number_as_f64().value_or(0));
  // Empty canvas near its bottom edge, beside the tools toolbar and left of
  // the right panel.
  const float x = right - 60, y = bottom - 30;
  input(R"({"move":)" + point(x, y) + "}");
  const Image before = settled_picture("before");
  input(R"({"down":)" + point(x, y) + R"(,"button":"secondary"},{"up":)" + point(x, y) + R"(,"button":"secondary"})");
  frames(5);
  const Image open = settled_picture("open");
  const PixelBox menu = differing_box(before, open, 40);
  ASSERT_FALSE(menu.empty()) << "no context menu appeared at " << x << ", " << y << " in " << json::to_string(rect);
  EXPECT_LT(menu.max_y, kScreenHeight - 1) << "the menu runs off the bottom of the window";
  EXPECT_LE(menu.max_y, y + 32) << "the menu opens upward from the pointer";
  EXPECT_GT(menu.max_y - menu.min_y, 200) << "the whole menu is drawn";

  input(R"({"key":"Escape"})");
  frames(5);
  EXPECT_EQ(status_of("selection"), selected);
  const Image closed = settled_picture("closed");
  EXPECT_TRUE(differing_box(before, closed, 40).empty()) << "the menu closed";
}

// Save as asks the dialog with a filter, an overwrite question and the
// document's name; the tab and the window then carry the file's name, and
// the next Save as starts at that file. A cancelled dialog changes nothing.
TEST_F(EditorUseTest, SaveAsNamesTheTabAfterTheFile) {
  start_with_stand_in_dialog();
  execute("file.new");
  const fs::path chosen = scratch_.path / "signin";
  std::ofstream(scratch_.path / "dialog-answer") << chosen.string() << "\n";
  const std::string save_as = R"({"key":"S","shift":true,"cmd":true})";
  input(save_as);
  const fs::path file = scratch_.path / "signin.sketvane";
  const std::string want_path = json::to_string(json::Value(file.string()));
  ASSERT_TRUE(within_frames(30, [&] { return status_of("path") == want_path; })) << status_of("path");
  expect_save_dialog(lines_of(scratch_.path / "dialog-args"), "Untitled.sketvane");
  EXPECT_EQ(status_of("document"), R"("signin")");
  EXPECT_EQ(status_of("dirty"), "false");
  const json::Value windows = editor().result("window.list");
  ASSERT_EQ(windows.as_array().size(), 1u);
  EXPECT_EQ(json::to_string(member(windows.as_array()[0], "title")), "\"signin \u2013 tallowbay UI\"");
  ASSERT_TRUE(fs::exists(file));
  const std::string saved = read_file(file);

  fs::remove(scratch_.path / "dialog-answer");
  fs::remove(scratch_.path / "dialog-args");
  input(save_as);
  ASSERT_TRUE(within_frames(30, [&] { return fs::exists(scratch_.path / "dialog-args"); }))
      << json::to_string(status());
  frames(5);
  expect_save_dialog(lines_of(scratch_.path / "dialog-args"), file.string());
  EXPECT_EQ(status_of("path"), want_path);
  EXPECT_EQ(status_of("document"), R"("signin")");
  EXPECT_EQ(read_file(file), saved);
  EXPECT_EQ(open_file_count(editor()), 1u);
}

// The dialog program that set-up installs is the one started, with the
// document's filter; ending it without an answer, as cancelling does,
// leaves the document as it was.
TEST_F(EditorUseTest, TheSystemFileDialogStartsWithTheFilterAndACancelChangesNothing) {
  const char* path = std::getenv("PATH");
  ASSERT_TRUE(ui::program_on_path("zenity", path ? path : "")) << "set-up installs the file dialog program";
  start();
  execute("file.new");
  execute("node.create", R"({"type":"rectangle"})");
  input(R"({"key":"S","shift":true,"cmd":true})");
  // The dialog is found among the editor's child processes, not asked
  // about.
  std::optional<ChildProcess> dialog;
  const auto deadline = std::chrono::steady_clock::now() + kEditorTimeout;
  while (!(dialog = child_named(editor().pid(), "zenity")) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_TRUE(dialog) << "no file dialog was started: " << editor().log();
  expect_save_dialog(dialog->args, "Untitled.sketvane");
  ::kill(dialog->pid, SIGTERM);
  EXPECT_EQ(status_of("path"), "null");
  EXPECT_EQ(status_of("dirty"), "true");
  EXPECT_EQ(open_file_count(editor()), 1u);
}

// Closing the window with unsaved work asks; its Save button saves through
// the dialog, and the window then closes, ending the program.
TEST_F(EditorUseTest, TheUnsavedChangesDialogSavesThenCloses) {
  start_with_stand_in_dialog();
  execute("file.new");
  execute("file.rename", R"({"name":"Plan"})");
  ASSERT_EQ(status_of("dirty"), "true");
  const fs::path file = scratch_.path / "Plan.sketvane";
  std::ofstream(scratch_.path / "dialog-answer") << file.string() << "\n";
  click(kScreenWidth - 23, 20);  // the window's own close button
  frames(5);
  // The dialog's one primary button is Save, in the accent blue.
  const Image shown = settled_picture("dialog");
  // The dialog sits at the middle of the window: the toolbar's chosen tool
  // is blue too, lower down.
  const PixelBox save = box_where(shown, [&](int x, int y, std::size_t i) {
    return std::abs(x - kScreenWidth / 2) < 240 && std::abs(y - kScreenHeight / 2) < 160 &&
           std::abs(shown.rgb[i] - 0x0D) < 12 && std::abs(shown.rgb[i + 1] - 0x99) < 12 &&
           std::abs(shown.rgb[i + 2] - 0xFF) < 12;
  });
  ASSERT_FALSE(save.empty()) << "no Save button on the screen";
  const float x = (save.min_x + save.max_x) / 2.0f, y = (save.min_y + save.max_y) / 2.0f;
  input(R"({"move":)" + point(x, y) + "}");
  frames(3);
  input(R"({"down":)" + point(x, y) + R"(},{"up":)" + point(x, y) + "}");
  // Frames come with requests until the program has gone.
  for (int i = 0; i < 60 && editor().call("window.list"); ++i) {
  }
  const auto ended = editor().wait_for_end();
  ASSERT_TRUE(ended) << "the window did not close after saving";
  EXPECT_TRUE(WIFEXITED(*ended) && WEXITSTATUS(*ended) == 0) << editor().log();
  EXPECT_TRUE(fs::exists(file));
  expect_save_dialog(lines_of(scratch_.path / "dialog-args"), "Plan.sketvane");
}

// Shift+A adds auto layout as the command does: on a phone screen of a
// title and three full-width rows the direction comes from the shape of
// the rows together, wider than tall, so they become a row in their order;
// the screen, and an empty frame, then hug what they hold.
TEST_F(EditorUseTest, AutoLayoutByKeyFollowsTheShapeOfTheRows) {
  start();
  execute("file.new");
  auto make = [&](const std::string& params) {
    const json::Value made =
        editor().result("engine.execute", R"({"command":"node.create","params":)" + params + "}");
    const json::Value id = member(made, "id");
    EXPECT_EQ(id.kind(), json::Kind::U64) << json::to_string(made);
    return id.kind() == json::Kind::U64 ? std::to_string(id.as_u64()) : std::string("0");
  };
  const std::string screen = make(R"({"type":"frame","x":0,"y":0,"width":390,"height":844,"select":false})");
  const std::string empty = make(R"({"type":"frame","x":500,"y":0,"width":390,"height":844,"select":false})");
  const int tops[] = {80, 136, 200, 264}, heights[] = {40, 48, 48, 48};
  std::vector<std::string> rows;
  for (int i = 0; i < 4; ++i) {
    rows.push_back(make(R"({"type":"rectangle","parent":)" + screen + R"(,"x":24,"y":)" + std::to_string(tops[i]) +
                        R"(,"width":342,"height":)" + std::to_string(heights[i]) + R"(,"select":false})"));
  }
  auto get = [&](const std::string& id, std::string_view key) {
    return json::to_string(member(editor().result("node.get", R"({"id":"0:)" + id + R"("})"), key));
  };
  auto mode = [&](const std::string& id) {
    return json::to_string(member(member(editor().result("node.get", R"({"id":"0:)" + id + R"("})"), "layout"), "mode"));
  };
  for (const std::string& frame : {screen, empty}) {
    execute("select.set", R"({"ids":[)" + frame + "]}");
    input(R"({"key":"A","shift":true})");
    EXPECT_TRUE(within_frames(30, [&] { return mode(frame) != "null"; })) << frame;
    EXPECT_EQ(get(frame, "sizing"), R"({"horizontal":"hug","vertical":"hug"})") << frame;
  }
  EXPECT_EQ(mode(screen), R"("horizontal")");
  auto x_of = [&](const std::string& id) {
    return member(editor().result("node.get", R"({"id":"0:)" + id + R"("})"), "x").number_as_f64().value_or(0);
  };
  for (int i = 1; i < 4; ++i) EXPECT_LT(x_of(rows[i - 1]), x_of(rows[i])) << i;
}

}  // namespace
}  // namespace sketvane::app
