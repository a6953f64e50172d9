// The editor's file dialogs, its home tab, its export notices and Shift+A
// under a real mouse and keyboard: every gesture reaches the editor (and
// the dialog program) through the X server as input devices give it
// (XTEST). The file dialog is the one set-up installs where the test must
// see it run beside the window, and a stand-in on the search path where it
// only has to answer.

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "sketvane/real_input_test_support.hpp"
#include "ui/file_actions.hpp"

namespace sketvane::app {
namespace {

using namespace testing;

// Waits until `holds()`, looking again every 50 ms, at most the editor
// time-out; the dialog program is another process, which no frame of the
// editor's can be asked to wait for.
template <class Condition>
bool eventually(Condition holds) {
  const auto deadline = std::chrono::steady_clock::now() + kEditorTimeout;
  while (std::chrono::steady_clock::now() < deadline) {
    if (holds()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return holds();
}

ChildProcess wait_for_dialog(pid_t editor, pid_t other = -1) {
  std::optional<ChildProcess> found;
  eventually([&] { return (found = child_named(editor, "zenity", other)).has_value(); });
  return found.value_or(ChildProcess{});
}

bool process_gone(pid_t pid) {
  std::ifstream in(fs::path("/proc") / std::to_string(pid) / "stat");
  if (!in) return true;
  std::string id, comm, state;
  in >> id >> comm >> state;
  return state.empty() || state == "Z" || state == "X";
}

class RealInputDialogTest : public RealInputWindowTest {
 protected:
  // Each test starts the editor itself, with the dialog program it needs.
  void SetUp() override { ASSERT_FALSE(xvfb_.display().empty()) << "Xvfb did not start"; }

  // The editor with the dialog program that set-up installs.
  void start() {
    const char* path = std::getenv("PATH");
    ASSERT_TRUE(ui::program_on_path("zenity", path ? path : "")) << "set-up installs the file dialog program";
    auto started = EditorProcess::start(xvfb_.display(), scratch_.path, {});
    ASSERT_TRUE(started) << started.error();
    editor_ = std::move(*started);
    take_hand();
  }
  // The editor with a stand-in dialog program that prints `answer`.
  void start_answering(const std::string& answer) {
    start_with_dialog_program("#!/bin/sh\nprintf '%s\\n' '" + answer + "'\n");
    take_hand();
  }
  void take_hand() {
    if (HasFatalFailure()) return;
    hand_ = std::make_unique<RealInput>(xvfb_.display(), editor_->pid());
    ASSERT_TRUE(hand_->problem().empty()) << hand_->problem();
  }
  std::string document_name() { return json::to_string(member(status(), "document")); }

  // A saved file named `name` in the scratch folder, not open.
  fs::path saved_file(const std::string& name) {
    const fs::path file = scratch_.path / (name + ".sketvane");
    exec("file.new");
    exec("file.rename", R"({"name":")" + name + R"("})");
    make("rectangle", 0, 0, 40, 40);
    exec("file.save", R"({"path":")" + file.string() + R"("})");
    exec("file.close", R"({"force":true})");
    EXPECT_TRUE(fs::exists(file));
    return file;
  }

  // Ctrl+O with the pointer over the canvas, and the dialog it starts.
  ChildProcess open_with_keys(pid_t other = -1) {
    hand().move({700, 450});
    hand().key("o", {.ctrl = true});
    ChildProcess dialog = wait_for_dialog(editor().pid(), other);
    EXPECT_GT(dialog.pid, 0) << "no file dialog was started: " << editor().log();
    return dialog;
  }

  // Waits until the dialog's window shows, belongs to the editor's window
  // and has the keyboard.
  void wait_for_linked(pid_t dialog) {
    std::uint64_t w = 0;
    const bool linked = eventually([&] {
      w = hand().shown_window_of(dialog);
      return w != 0 && hand().transient_for(w) == hand().window() && hand().keyboard_focus() == w;
    });
    EXPECT_TRUE(linked) << "dialog window " << w << ", transient for " << (w ? hand().transient_for(w) : 0)
                        << ", editor " << hand().window() << ", keyboard " << hand().keyboard_focus();
  }
};

bool contains(const std::vector<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

// While the open dialog is up the window goes on: the control connection
// answers, a layer made through it is drawn, and the dialog is the editor
// window's, over it with the keyboard; the path typed into it and Enter
// open the file.
TEST_F(RealInputDialogTest, TheWindowGoesOnWhileTheOpenDialogIsUpAndTakesItsAnswer) {
  start();
  const fs::path file = saved_file("Other");
  exec("file.new");
  exec("file.rename", R"({"name":"Current"})");
  exec("view.set", R"({"zoom":1,"cx":400,"cy":300})");
  ASSERT_EQ(open_file_count(editor()), 1u);

  const ChildProcess dialog = open_with_keys();
  ASSERT_GT(dialog.pid, 0);
  EXPECT_TRUE(contains(dialog.args, "--file-selection"));
  EXPECT_TRUE(contains(dialog.args, "--attach=" + std::to_string(hand().window())))
      << "the dialog is told the editor's window";

  // The dialog is still up: the editor answers and draws.
  const std::string red = make("rectangle", 300, 200, 200, 150);
  set_props(red, R"({"fills":["#FF0000"]})");
  ASSERT_FALSE(process_gone(dialog.pid)) << "the dialog closed by itself";
  // The canvas picture is rendered beside the frames: a few screenshots
  // may come before it.
  const auto centre = on_screen(400, 275);
  auto red_shown = [&](int i) {
    const Image shown = screenshot("while-open-" + std::to_string(i));
    const std::size_t at =
        (std::size_t(std::lround(centre[1])) * std::size_t(shown.width) + std::size_t(std::lround(centre[0]))) * 3;
    return at + 2 < shown.rgb.size() && shown.rgb[at] > 200 && shown.rgb[at + 1] < 60 && shown.rgb[at + 2] < 60;
  };
  bool drawn = false;
  for (int i = 0; i < 50 && !drawn; ++i) drawn = red_shown(i);
  EXPECT_TRUE(drawn) << "the new layer is drawn while the dialog is open";
  EXPECT_EQ(document_name(), R"("Current")");

  wait_for_linked(dialog.pid);

  // A hand types the path into the dialog. The file chooser takes keys
  // only once it has read the folder it shows, which a busy machine can
  // delay past the moment its window has the keyboard; what it typed too
  // early is lost, so the hand types the path again (all of it, over what
  // the location field holds) until the dialog takes it.
  bool answered = false;
  for (int attempt = 0; attempt < 6 && !answered; ++attempt) {
    // Keys go to the dialog only while its window is up.
    if (attempt > 0 && hand().shown_window_of(dialog.pid) == 0) {
      answered = eventually([&] { return process_gone(dialog.pid); });
      break;
    }
    if (attempt > 0) hand().key("a", Held{.ctrl = true});
    hand().type(file.string());
    hand().key("Return");
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!(answered = process_gone(dialog.pid)) && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_TRUE(answered) << "the dialog took the answer";
  EXPECT_EQ(wait_text([&] { return document_name(); }, R"("Other")"), R"("Other")");
  EXPECT_EQ(open_file_count(editor()), 2u);
}

// A cancelled dialog changes nothing and says nothing; a second dialog
// asked for while one is up is refused with a notice; a dialog whose
// program dies says so, and the next one opens as usual.
TEST_F(RealInputDialogTest, ACancelOrADyingDialogChangesNothing) {
  start();
  exec("file.new");
  exec("file.rename", R"({"name":"Kept"})");
  make("rectangle", 100, 100, 50, 50);
  const std::uint64_t steps = undo_depth();
  const ChildProcess first = open_with_keys();
  ASSERT_GT(first.pid, 0);
  wait_for_linked(first.pid);
  hand().key("Escape");
  EXPECT_TRUE(eventually([&] { return process_gone(first.pid); })) << "Escape cancels the dialog";
  EXPECT_EQ(open_file_count(editor()), 1u);
  EXPECT_EQ(document_name(), R"("Kept")");
  EXPECT_EQ(undo_depth(), steps);

  const ChildProcess second = open_with_keys(first.pid);
  ASSERT_GT(second.pid, 0);
  // The keyboard is the dialog's now: the second Open comes through the
  // control connection.
  wait_for_linked(second.pid);
  input(R"({"key":"O","cmd":true})");
  expect_notice("A file dialog is already open");
  EXPECT_TRUE(child_named(editor().pid(), "zenity", second.pid) == std::nullopt) << "no second dialog was started";
  ::kill(second.pid, SIGKILL);
  expect_notice("The file dialog ended unexpectedly; nothing was chosen");
  EXPECT_EQ(open_file_count(editor()), 1u);
  EXPECT_EQ(document_name(), R"("Kept")");
  EXPECT_EQ(undo_depth(), steps);

  const ChildProcess third = open_with_keys(second.pid);
  ASSERT_GT(third.pid, 0) << "a dialog opens again after one died";
  ::kill(third.pid, SIGTERM);
  EXPECT_TRUE(eventually([&] { return process_gone(third.pid); }));
}

// The home tab, the window's first, starts a file: its "New design file"
// card makes one and its "Open file" card opens one through the dialog.
TEST_F(RealInputDialogTest, TheHomeTabOffersNewFileAndOpen) {
  const fs::path file = scratch_.path / "Plan.sketvane";
  start_answering(file.string());
  ASSERT_EQ(open_file_count(editor()), 0u) << "a first start opens no file";
  hand().click(wait_steady("button", "New design file").centre());
  EXPECT_TRUE(eventually([&] { return open_file_count(editor()) == 1; })) << "the card makes a file";
  exec("file.rename", R"({"name":"Plan"})");
  exec("file.save", R"({"path":")" + file.string() + R"("})");
  exec("file.close");
  ASSERT_EQ(open_file_count(editor()), 0u);

  hand().click(wait_steady("button", "Open file").centre());
  EXPECT_EQ(wait_text([&] { return document_name(); }, R"("Plan")"), R"("Plan")") << "the card opens the file";
  EXPECT_EQ(open_file_count(editor()), 1u);
  // The home tab shows the cards again over an open file.
  hand().click({30, 20});
  (void)wait_steady("button", "Open file");
}

// An export says what it wrote: one file by its name, several by their
// count; the files land where the dialogs answered.
TEST_F(RealInputDialogTest, AnExportSaysWhatItWrote) {
  const fs::path out = scratch_.path / "out";
  fs::create_directories(out);
  // The stand-in answers a folder dialog with the folder, a save dialog
  // with a file in it.
  start_with_dialog_program("#!/bin/sh\nfor a in \"$@\"; do [ \"$a\" = --directory ] && { printf '%s\\n' '" +
                            out.string() + "'; exit 0; }; done\nprintf '%s\\n' '" + (out / "card.png").string() +
                            "'\n");
  take_hand();
  exec("file.new");
  const std::string frame = make("frame", 40, 40, 200, 100, R"(,"name":"Card")");
  select({frame});
  auto exports = [&] {
    const json::Value list = member(node(frame), "exports");
    return list.is_array() ? list.as_array().size() : 0;
  };
  auto scrolled_to = [&](std::string_view label) {
    Widget button = wait_steady("button", label);
    for (int turn = 0; turn < 40 && button.bounds[3] > kScreenHeight - 40; ++turn) {
      hand().move({1300, 600});
      hand().wheel(-1);
      button = wait_steady("button", label);
    }
    return button;
  };

  hand().click(scrolled_to("Add export setting").centre());
  EXPECT_TRUE(eventually([&] { return exports() == 1; }));
  hand().click(scrolled_to("Export Card").centre());
  expect_notice("Exported card.png");
  EXPECT_TRUE(fs::exists(out / "card.png"));

  hand().click(scrolled_to("Add export setting").centre());
  EXPECT_TRUE(eventually([&] { return exports() == 2; }));
  hand().click(scrolled_to("Export Card").centre());
  expect_notice("Exported 2 files");
}

// Save as on a file never saved names the document after the file and is
// no undo step: Ctrl+Z right after it takes back the last design change,
// and the name stays. "Export layers" from the actions palette asks for a
// folder and writes the selection's exports there, as the Design tab's
// button does; with no export settings it says so in words.
TEST_F(RealInputDialogTest, SaveAsIsNoStepAndThePalettesExportLayersWrites) {
  const fs::path out = scratch_.path / "out";
  fs::create_directories(out);
  const fs::path plan = scratch_.path / "plan.sketvane";
  start_with_dialog_program("#!/bin/sh\nfor a in \"$@\"; do [ \"$a\" = --directory ] && { printf '%s\\n' '" +
                            out.string() + "'; exit 0; }; done\nprintf '%s\\n' '" + plan.string() + "'\n");
  take_hand();
  exec("file.new");
  const std::string card = make("frame", 40, 40, 200, 100, R"(,"name":"Card")");
  const std::string badge = make("frame", 300, 40, 100, 100, R"(,"name":"Badge")");
  const std::size_t steps = undo_steps();
  hand().move({700, 450});
  hand().key("s", {.ctrl = true});
  EXPECT_TRUE(eventually([&] { return fs::exists(plan); })) << editor().log();
  EXPECT_TRUE(wait_until([&] { return document_name() == R"("plan")"; })) << document_name();
  EXPECT_EQ(undo_steps(), steps) << "saving is no edit: " << ::testing::PrintToString(undo_titles());
  hand().key("z", {.ctrl = true});
  EXPECT_TRUE(wait_until([&] { return undo_steps() + 1 == steps; }));
  EXPECT_EQ(json::to_string(member(exec("select.byName", R"({"query":"Badge"})"), "selection")), "[]")
      << "Ctrl+Z took back the last layer made, " << badge;
  EXPECT_EQ(document_name(), R"("plan")") << "the name stays";

  // Searched for in the palette, the action is the first row, which Return
  // runs.
  auto from_palette = [&](std::string_view search, const std::string& label) {
    hand().move({700, 450});
    hand().key("k", {.ctrl = true});
    ASSERT_TRUE(wait_until([&] { return json::to_string(member(inspect(), "palette")) == "true"; }));
    hand().type(search);
    ASSERT_TRUE(wait_until([&] {
      const json::Value nodes = a11y();
      if (!nodes.is_array()) return false;
      for (const json::Value& n : nodes.as_array()) {
        if (json::to_string(member(n, "role")) == R"("menuItem")") return member(n, "label").if_string() == std::optional<std::string_view>(label);
      }
      return false;
    })) << "the first row is " << label;
    hand().key("Return");
    ASSERT_TRUE(wait_until([&] { return json::to_string(member(inspect(), "palette")) != "true"; }));
  };
  exec("export.add", R"({"ids":[)" + card + "]}");
  const std::string tag = make("frame", 300, 40, 100, 100, R"(,"name":"Tag")");
  exec("export.add", R"({"ids":[)" + tag + "]}");
  select({card, tag});
  from_palette("export layers", "Export layers");
  expect_notice("Exported 2 files");
  EXPECT_TRUE(fs::exists(out / "Card.png"));
  EXPECT_TRUE(fs::exists(out / "Tag.png"));

  select({make("rectangle", 500, 40, 40, 40)});
  from_palette("export layers", "Export layers");
  expect_notice("Nothing to export: no export settings. Add export settings in the Design tab.");
}

// A dialog that sizes and centres itself is reported to control clients
// only where it is drawn: the export dialog's "PNG @2x" row, clicked with
// a real mouse at the first place "ui.inspect" gives for it, is hit and
// writes the picture.
TEST_F(RealInputDialogTest, TheExportDialogsRowsAreReportedWhereTheyAreDrawn) {
  const fs::path png = scratch_.path / "card.png";
  start_answering(png.string());
  exec("file.new");
  select({make("frame", 40, 40, 200, 100, R"(,"name":"Card")")});
  hand().move({700, 450});
  hand().key("E", {.shift = true, .ctrl = true});
  std::optional<Box> row;
  for (int i = 0; i < kPanelFrames && !row; ++i) row = find("button", "PNG @2x");
  ASSERT_TRUE(row) << "the export shortcut opens the dialog";
  hand().click(row->centre());
  EXPECT_TRUE(eventually([&] { return fs::exists(png); }))
      << "the click at " << row->cx() << "," << row->cy() << " chose the row; now it is at "
      << at(wait_steady("button", "PNG @2x").centre());
}

// Shift+A on a layer that fills the width of its stack wraps it in a new
// auto-layout frame that hugs it, as every frame that gets an auto layout
// does.
TEST_F(RealInputDialogTest, ShiftAOnALayerThatFillsItsStackWrapsItInAHuggingFrame) {
  start();
  exec("file.new");
  exec("view.set", R"({"zoom":1,"cx":400,"cy":300})");
  const std::string stack = make("frame", 100, 100, 390, 400, R"(,"name":"Stack")");
  const std::string field = make("rectangle", 24, 24, 200, 48, R"(,"name":"Field","parent":)" + stack);
  exec("layout.add", R"({"ids":[)" + stack + R"(],"direction":"vertical"})");
  set_props(stack, R"({"sizingH":"fixed","sizingV":"fixed","width":390,"height":400})");
  set_props(field, R"({"sizingH":"fill"})");
  const double width = box(field)[2];
  select({field});

  hand().move(on_screen(700, 600));
  hand().key("a", {.shift = true});
  std::string wrapper;
  // The stack's one child is then the new frame.
  ASSERT_TRUE(eventually([&] {
    const json::Value kids = prop(stack, "children");
    if (!kids.is_array() || kids.as_array().size() != 1) return false;
    const json::Value& kid = kids.as_array()[0];
    wrapper = json::to_string(kid.is_object() ? member(kid, "id") : kid);
    return wrapper != field;
  })) << json::to_string(node(stack));
  EXPECT_EQ(json::to_string(member(node(wrapper), "sizing")), R"({"horizontal":"hug","vertical":"hug"})");
  EXPECT_EQ(box(wrapper)[2], width) << json::to_string(node(wrapper));

  set_props(stack, R"({"width":490})");
  EXPECT_EQ(box(wrapper)[2], width) << "the wrapping frame hugs, not fills: " << json::to_string(node(wrapper));
}

}  // namespace
}  // namespace sketvane::app
