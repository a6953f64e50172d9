/*
 * Exercises the editor's remote control methods by name, comparing the JSON answer or error text
 * and the editor state they leave behind. Control takes two routes: call() dispatches a method at
 * once, while hold() queues a request that run_frame() serves, which suits methods whose answer
 * can arrive some frames later, such as screenshots and input. Both routes work on one app,
 * control state, service table and frame kept in the ControlTest fixture, so within a test a call
 * sees what earlier ones left. Services start out unset, and a test installs those it needs before
 * the call. The plain tests cover the converters that need no editor: pixels, pointer events and
 * input events.
 */
#include <gtest/gtest.h>
#include <imgui.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/json/reader.hpp"
#include "base/json/writer.hpp"
#include "doc/prototype/key_trigger.hpp"
#include "doc/tree/tree.hpp"
#include "engine/devmode/inspect_document.hpp"
#include "engine/devmode/node_json.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/registry.hpp"
#include "ui/control/control_frame.hpp"
#include "ui/control/control_test_support.hpp"
#include "ui/control/control_methods.hpp"
#include "ui/control/synthetic_input.hpp"
#include "ui/control/ui_settings.hpp"
#include "ui/editor_app.hpp"
#include "ui/editor_services.hpp"
#include "ui/prototype/proto_panel.hpp"
#include "ui/ui_inspect.hpp"

namespace sketvane::ui::control {
namespace {

namespace fs = std::filesystem;

// Malformed text is recorded as a non-fatal failure that shows the text, and the caller goes on
// with a default value, so a typing mistake in a table is reported without ending the test.
json::Value parse(std::string_view text) {
  auto v = json::parse(text);
  EXPECT_TRUE(v.has_value()) << text;
  return v ? *v : json::Value();
}

// Folds success and failure into one string, so a test can compare either with a single check and
// a failing check prints the whole answer. The comparison is of exact text: the expected objects
// in these tests list their keys alphabetically.
std::string text_of(const Outcome& o) { return o ? json::to_string(*o) : "error: " + o.error(); }

// Answers with its own arguments, so a test sees what a method passed on.
engine::CommandResult echo(engine::Engine&, const json::Value& args) { return args; }

// Queues the UI requests it is given: {"requests": [[name, args], ...]}.
engine::CommandResult queue_requests(engine::Engine& e, const json::Value& args) {
  // Without "requests" nothing is queued and the command still succeeds. Each entry must be an
  // array with the name first and the arguments second, as the elements are read without a check.
  if (const json::Value* list = args.find("requests")) {
    for (const json::Value& r : list->as_array()) engine::request_ui(e, r.as_array()[0].as_string(), r.as_array()[1]);
  }
  return engine::ok_result();
}

// Built on first use and shared by the engines of all tests in the process. The engines hold a
// plain pointer to it, so it has to outlive them, which a function-level static does.
const engine::CommandRegistry& test_registry() {
  static const engine::CommandRegistry registry = [] {
    engine::CommandRegistry r = engine::build_command_registry();
    // The echo commands turn the arguments a control method builds into that method's answer. The
    // render and arrow-key tests read them there, and no file is exported or layer moved.
    r.add({.id = "file.export", .label = "Export", .params_help = "{}", .handler = echo});
    r.add({.id = "transform.nudge", .label = "Nudge", .params_help = "{}", .handler = echo});
    r.add({.id = "transform.nudgeSize", .label = "Nudge size", .params_help = "{}", .handler = echo});
    r.add({.id = "test.queue", .label = "Queue", .params_help = "{}", .handler = queue_requests});
    return r;
  }();
  return registry;
}

// An editor with one new document, a toolkit context of its own (no
// window), and a frame whose repaints and window closing are counted.
class ControlTest : public ::testing::Test {
 protected:
  // The toolkit context comes first, since the next line reads its IO. The checks here are EXPECT
  // because the fatal ASSERT forms return from the function and cannot be used in a constructor.
  ControlTest() {
    context_ = ImGui::CreateContext();
    // With no window to report a size, the display size is set by hand.
    ImGui::GetIO().DisplaySize = ImVec2(800, 600);
    engine::Engine e;
    // The registry has to be in place before the engine is moved into the app and before
    // "file.new" runs, because commands are looked up in it.
    e.commands = &test_registry();
    app_ = std::make_unique<EditorApp>(std::move(e), HostHooks{});
    EXPECT_TRUE(engine::execute_command(app_->engine, "file.new", json::Value(json::Object{})));
    // Both hooks capture this. They are stored in a member of the same fixture, so they do not
    // outlive the counters they write to.
    frame_.request_repaint = [this](double) { ++repaints_; };
    frame_.close_window = [this] { closed_ = true; };
  }
  ~ControlTest() override {
    // The app is destroyed while its toolkit context still exists, then the widget memory kept for
    // that context is forgotten, and the context itself goes last because the step before it still
    // needs the pointer.
    app_.reset();
    forget_widget_memory(context_);
    ImGui::DestroyContext(context_);
  }

  // Runs a method immediately, passing by the queue and the frame step. The context is put
  // together anew for each call, so a service or frame time changed between two calls counts from
  // the next one.
  Outcome call(std::string_view method, std::string_view params = "{}") {
    ControlContext ctx{frame_, state_, services_, frame_.time};
    return dispatch_control_method(*app_, ctx, method, parse(params));
  }

  // Queues a request as the shell hands it over; its answer lands in the
  // returned slot.
  std::shared_ptr<std::optional<Outcome>> hold(std::string method, std::string_view params = "{}") {
    // The slot is shared by the test and the callback. An empty outer optional means no answer
    // yet, and a filled one holds the Outcome, so answer->has_value() asks whether it was answered
    // and **answer whether it succeeded.
    auto answer = std::make_shared<std::optional<Outcome>>();
    ControlCall c;
    c.method = std::move(method);
    c.params = parse(params);
    c.answer = [answer](Outcome o) { *answer = std::move(o); };
    // Requests are appended, so the latest one is at state_.held.back() until a frame takes it.
    state_.held.push_back(std::move(c));
    return answer;
  }

  // Serves the queued requests once. Time moves only by the argument, so a test can cross a
  // sixty-second limit at no cost or run several frames at the same moment.
  void run_frame(double time) {
    frame_.time = time;
    process_control_requests(*app_, state_, frame_, services_);
  }

  ImGuiContext* context_ = nullptr;
  std::unique_ptr<EditorApp> app_;
  ControlState state_;
  // Left empty at first: a method that needs an unset service answers with an "isn't available
  // yet" error, which several tests check before they install one.
  ControlServices services_;
  FrameContext frame_;
  int repaints_ = 0;
  bool closed_ = false;
};

// ---- requests in the frame

TEST_F(ControlTest, RequestsGoToTheWindowTheyName) {
  struct Case {
    std::string_view params;
    std::string_view answer;
  };
  // Window 0 is the main one and there is no window 7. A window number has to be a whole,
  // non-negative number to count; every other form falls back instead of failing.
  const Case cases[] = {
      {R"({})", "answered"},
      {R"({"window":0})", "answered"},
      {R"({"window":7})", "error: no window 7"},
      // Any other form counts as absent: the focused window, the main one.
      {R"({"window":-1})", "answered"},
      {R"({"window":1.5})", "answered"},
      {R"({"window":"7"})", "answered"},
  };
  for (const Case& c : cases) {
    auto answer = hold("window.list", c.params);
    run_frame(1);
    ASSERT_TRUE(answer->has_value()) << c.params;
    // What the window list contains does not matter here, so a success is reduced to the word
    // "answered" while an error keeps its full text.
    EXPECT_EQ(**answer ? "answered" : "error: " + (*answer)->error(), c.answer) << c.params;
  }
  // The request for the unknown window leaves the queue too: it is refused at once and does not
  // wait for such a window to appear.
  EXPECT_TRUE(state_.held.empty());
}

TEST_F(ControlTest, AbandonedRequestIsDroppedWithoutRunning) {
  auto answer = hold("app.quit");
  // The caller raises this flag when it no longer waits. It is set before the frame runs, so the
  // frame must look at it before running the method: app.quit would otherwise set both flags
  // checked below.
  state_.held.back().abandoned->store(true);
  run_frame(1);
  EXPECT_FALSE(answer->has_value());
  EXPECT_FALSE(app_->quit_confirmed);
  EXPECT_FALSE(closed_);
}

TEST_F(ControlTest, QuitClosesTheMainWindowWhateverIsUnsaved) {
  // Adding a page gives the document an unsaved change. The next line asserts that, since quitting
  // with nothing to save would prove little.
  ASSERT_TRUE(engine::execute_command(app_->engine, "page.add", json::Value(json::Object{})));
  ASSERT_TRUE(app_->engine.active_tab()->unsaved());
  EXPECT_EQ(text_of(call("app.quit")), R"({"ok":true})");
  // Quitting has two parts: the confirmation is marked as given, and the frame's close hook is
  // called.
  EXPECT_TRUE(app_->quit_confirmed);
  EXPECT_TRUE(closed_);
}


// Adds a directory of its own for the image files, removed with its contents after each test.
class ScreenshotTest : public ControlTest {
 protected:
  ScreenshotTest() {
    // The process id keeps test programs running at the same time apart. Tests within one process
    // share the name, one after the other, since the destructor removes the directory each time.
    dir_ = fs::temp_directory_path() / ("sketvane_shot_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  ~ScreenshotTest() override { fs::remove_all(dir_); }
  // The size is not compared with the buffer, so a test can build a picture whose dimensions and
  // bytes disagree. The window keeps its default unless the test sets it.
  ScreenshotEvent picture(std::uint32_t w, std::uint32_t h, std::vector<std::uint8_t> rgba) {
    ScreenshotEvent e;
    e.width = w;
    e.height = h;
    e.rgba = std::move(rgba);
    return e;
  }
  fs::path dir_;
};

TEST_F(ScreenshotTest, PictureOfTheNextFrameIsWrittenStraight) {
  const fs::path path = dir_ / "shot.png";
  // A screenshot needs two frames. The first notes which window to capture and keeps the request
  // waiting, and a later one finds the delivered picture in state_.screenshots, writes the file
  // and answers.
  auto answer = hold("ui.screenshot", R"({"path":")" + path.string() + R"("})");
  run_frame(1);
  EXPECT_FALSE(answer->has_value()) << "answered only when the picture arrives";
  // The list holds window ids, and 0 is the main window.
  EXPECT_EQ(state_.capture_requests, std::vector<std::uint64_t>{0});
  EXPECT_GT(repaints_, 0) << "frames keep coming while the picture is awaited";
  // The toolkit delivers premultiplied pixels; the file has straight alpha.
  state_.capture_requests.clear();
  // Two pixels of four bytes each. The first has alpha 128, so 100 becomes 100 × 255 / 128, about
  // 199, and 50 becomes about 100. The second is opaque and keeps its values.
  state_.screenshots.push_back(picture(2, 1, {100, 50, 0, 128, 10, 20, 30, 255}));
  run_frame(1.1);
  ASSERT_TRUE(answer->has_value());
  EXPECT_EQ(text_of(**answer), R"({"height":1,"path":")" + path.string() + R"(","width":2})");
  // The file is decoded again, so the check covers the pixels on disk and not just the answer.
  auto written = testing::read_rgba_png(path);
  ASSERT_TRUE(written);
  EXPECT_EQ(written->width, 2u);
  EXPECT_EQ(written->height, 1u);
  EXPECT_EQ(written->rgba, (std::vector<std::uint8_t>{199, 100, 0, 128, 10, 20, 30, 255}));
}

TEST_F(ScreenshotTest, FailuresAreAnsweredWithTheirReason) {
  struct Case {
    std::string path;
    ScreenshotEvent shot;
    std::string error;
  };
  // The first picture claims 2 × 2 pixels, which takes 16 bytes, and has 4. The second is about
  // overflow: in 32-bit arithmetic 0xFFFFFFFF × 0xFFFFFFFF × 4 wraps round to 4, exactly the
  // length of the buffer, so a size check made that way would accept it. The last two have good
  // pixels and fail on the file name alone.
  const std::vector<Case> cases = {
      {(dir_ / "short.png").string(), picture(2, 2, {1, 2, 3, 4}), "bad screenshot buffer"},
      {(dir_ / "huge.png").string(), picture(0xFFFFFFFFu, 0xFFFFFFFFu, {1, 2, 3, 4}), "bad screenshot buffer"},
      {(dir_ / "noext").string(), picture(1, 1, {0, 0, 0, 255}),
       "no image format for `" + (dir_ / "noext").string() + "`: the path has no extension"},
      {(dir_ / "a.gif").string(), picture(1, 1, {0, 0, 0, 255}),
       "no image format for the extension `.gif` (png, jpg, jpeg or webp)"},
  };
  for (const Case& c : cases) {
    auto answer = hold("ui.screenshot", R"({"path":")" + c.path + R"("})");
    // This frame registers the request. The picture is delivered after it and picked up by the
    // second frame, both at the same time, so no time limit plays a part.
    run_frame(1);
    state_.screenshots.push_back(c.shot);
    run_frame(1);
    ASSERT_TRUE(answer->has_value()) << c.path;
    EXPECT_EQ(text_of(**answer), "error: " + c.error);
    // A refused picture leaves no file behind, not even an empty one.
    EXPECT_FALSE(fs::exists(c.path));
  }
  // A missing folder is the file system's refusal, and nothing is left.
  auto answer = hold("ui.screenshot", R"({"path":")" + (dir_ / "no" / "x.png").string() + R"("})");
  run_frame(1);
  state_.screenshots.push_back(picture(1, 1, {0, 0, 0, 255}));
  run_frame(1);
  ASSERT_TRUE(answer->has_value());
  // Only the failure is checked here, since the wording comes from the system.
  EXPECT_FALSE(**answer);
  EXPECT_FALSE(fs::exists(dir_ / "no"));
}

TEST_F(ScreenshotTest, OtherFormatsAndTheDefaultName) {
  // The extension is in capitals on purpose: the format is chosen without regard to case.
  const fs::path jpg = dir_ / "shot.JPG";
  auto answer = hold("ui.screenshot", R"({"path":")" + jpg.string() + R"("})");
  run_frame(1);
  state_.screenshots.push_back(picture(1, 1, {255, 0, 0, 255}));
  run_frame(1);
  ASSERT_TRUE(answer->has_value() && **answer);
  std::FILE* f = std::fopen(jpg.c_str(), "rb");
  ASSERT_TRUE(f);
  unsigned char head[2] = {};
  EXPECT_EQ(std::fread(head, 1, 2, f), 2u);
  std::fclose(f);
  // A JPEG file starts with the bytes FF D8, which shows that the content is in the named format
  // and not PNG data under another name.
  EXPECT_EQ(head[0], 0xFF);
  EXPECT_EQ(head[1], 0xD8);

  // The default file name is relative, so the working directory is moved to the temporary one for
  // the length of the request.
  const fs::path cwd = fs::current_path();
  fs::current_path(dir_);
  // A path that is not a string counts as not given, which selects the default name.
  auto plain = hold("ui.screenshot", R"({"path":7})");
  run_frame(1);
  // 3 × 2 pixels × 4 bytes = 24 bytes.
  state_.screenshots.push_back(picture(3, 2, std::vector<std::uint8_t>(24, 255)));
  run_frame(1);
  // Restored before the first ASSERT. A fatal check returns from the test, and the process would
  // be left in a directory that the fixture is about to remove.
  fs::current_path(cwd);
  ASSERT_TRUE(plain->has_value());
  EXPECT_EQ(text_of(**plain), R"({"height":2,"path":"sketvane-screenshot.png","width":3})");
  EXPECT_TRUE(fs::exists(dir_ / "sketvane-screenshot.png"));
}

TEST_F(ScreenshotTest, NoPictureWithinSixtySecondsOfInputTime) {
  auto answer = hold("ui.screenshot", R"({"path":"never.png"})");
  // The wait counts from the frame that first serves the request, at 100. At 159.9 it has lasted
  // 59.9 seconds and goes on; at 160 the full sixty are reached and the request fails, so the
  // limit itself is already too late.
  run_frame(100);
  run_frame(159.9);
  EXPECT_FALSE(answer->has_value());
  run_frame(160);
  ASSERT_TRUE(answer->has_value());
  EXPECT_EQ(text_of(**answer), "error: the window didn't deliver a screenshot (is it visible?)");
  // A picture of another window does not answer this one's request.
  auto other = hold("ui.screenshot", R"({"path":"x.png"})");
  run_frame(200);
  ScreenshotEvent e = picture(1, 1, {0, 0, 0, 255});
  // The waiting request is for the main window, so a picture marked with window 4 must leave it
  // unanswered.
  e.window = 4;
  state_.screenshots.push_back(e);
  run_frame(200);
  EXPECT_FALSE(other->has_value());
}

// Each colour becomes value × 255 / alpha + 0.5, cut to a whole number and held to 255; the alpha
// byte stays as it is. With alpha 128, 100 gives 199.7 and so 199, and 50 gives 100.1 and so 100.
// With alpha 1, 255 would give 65025 and is clamped. Alpha 0 offers nothing to divide by, so that
// pixel passes through.
TEST(StraightAlphaTest, ColoursAreDividedByAlpha) {
  const std::vector<std::uint8_t> in = {100, 50, 0, 128,  // the usual case
                                        255, 255, 255, 1,  // clamped at 255
                                        9, 8, 7, 0,        // transparent: as is
                                        9, 8, 7, 255,      // opaque: as is
                                        1, 0, 2, 3};       // 1 × 85 + 0.5 = 85.5
  EXPECT_EQ(straight_alpha(in), (std::vector<std::uint8_t>{199, 100, 0, 128, 255, 255, 255, 1, 9, 8, 7, 0, 9, 8, 7,
                                                           255, 85, 0, 170, 3}));
}

// ---- the method table

TEST_F(ControlTest, ParameterErrorsName) {
  struct Case {
    std::string_view method, params, error;
  };
  // Method names are case-sensitive. A node id may be a number or a text ending in one, whereas
  // window.focus takes a number alone, so "1" is refused there. 2.0 is refused although its value
  // is whole, because it is written as a fraction. The fixture has a single open file, so index 5
  // names none.
  const Case cases[] = {
      {"App.quit", "{}", "unknown method `App.quit`"},
      {"", "{}", "unknown method ``"},
      {"node.get", R"({"id":-3})", "`id` required"},
      {"node.get", R"({"id":"x:y"})", "`id` required"},
      {"node.get", R"({"id":2.0})", "`id` required"},
      {"window.focus", R"({"id":"1"})", "`id` required"},
      {"window.focus", R"({"id":3})", "no window 3"},
      {"ui.menu.invoke", R"({})", "`id` required"},
      {"engine.execute", R"({"command":5})", "`command` required"},
      {"ui.render", R"({"scale":2})", "`path` required"},
      {"ui.type", R"({"text":null})", "`text` required"},
      {"ui.key", R"({})", "`key` required"},
      {"window.new", R"({"index":5})", "no open file 5"},
  };
  for (const Case& c : cases) {
    Outcome o = call(c.method, c.params);
    ASSERT_FALSE(o) << c.method << " " << c.params;
    EXPECT_EQ(o.error(), c.error) << c.method << " " << c.params;
  }
}

TEST_F(ControlTest, NodeGetReadsTheIdAfterTheLastColon) {
  // This refers into the tab list that is cleared further down, so the page id and the expected
  // text are taken from it beforehand.
  const engine::OpenDoc& tab = *app_->engine.active_tab();
  const doc::NodeId page = *tab.page;
  const std::string expected = json::to_string(engine::node_json(*tab.document, page, 1));
  // In "12:<page>" the part before the colon plays no role: the answer equals the one for the bare
  // number below.
  EXPECT_EQ(text_of(call("node.get", R"({"id":"12:)" + std::to_string(page) + R"("})")), expected);
  EXPECT_EQ(text_of(call("node.get", R"({"id":)" + std::to_string(page) + "}")), expected);
  app_->engine.tabs.clear();
  EXPECT_EQ(text_of(call("node.get", R"({"id":1})")), "error: no open document");
}

// Depths other than a plain whole number, and flags other than booleans,
// fall back to their defaults (8 and only the current page).
TEST_F(ControlTest, DocumentInspectReadsDepthAndAllPages) {
  // A reference, so the expected text is worked out from the same live engine that the method
  // reads.
  const engine::Engine& e = app_->engine;
  struct Case {
    std::string_view params;
    std::uint64_t depth;
    bool all_pages;
  };
  // Depth 0 is a real value and not a sign for "not given". 1e1 equals 10 but is not written as a
  // plain whole number, so it falls back to 8 as 2.5 does.
  for (const Case& c : {Case{"{}", 8, false}, Case{R"({"depth":0,"allPages":true})", 0, true},
                        Case{R"({"depth":-1,"allPages":"true"})", 8, false}, Case{R"({"depth":2.5})", 8, false},
                        Case{R"({"depth":"3"})", 8, false}, Case{R"({"depth":1e1})", 8, false}}) {
    EXPECT_EQ(text_of(call("document.inspect", c.params)),
              json::to_string(engine::inspect_document(e, c.depth, c.all_pages)))
        << c.params;
  }
  app_->engine.tabs.clear();
  // With no document open this method still succeeds and reports a count of 0, unlike node.get,
  // which fails.
  EXPECT_EQ(text_of(call("document.inspect")), R"({"documents":0})");
}

TEST_F(ControlTest, RemoteCommandsOpenNoDialog) {
  // The test command leaves two UI requests in the engine. The one for a dialog must be discarded
  // and the one for a panel carried out before the method answers.
  Outcome o = call("engine.execute",
                   R"({"command":"test.queue","params":{"requests":[["dialog.about",{}],["panel.prototype",{}]]}})");
  EXPECT_EQ(text_of(o), R"({"ok":true})");
  EXPECT_FALSE(app_->ui.about_open);
  EXPECT_EQ(app_->ui.right_tab, kRightTabPrototype);
  // The discarded request has to leave the queue as well, or it would still be pending and could
  // open the dialog later.
  EXPECT_TRUE(app_->engine.ui_requests.empty());
  EXPECT_EQ(text_of(call("engine.execute", R"({"command":"no.such"})")), "error: unknown command `no.such`");
}

TEST_F(ControlTest, CommandListCarriesMenuAndShortcut) {
  // Names a menu for one command only, so the test sees both forms: the text, and null for a
  // command that is in no menu.
  services_.menu_of_command = [](std::string_view id) -> std::optional<std::string> {
    if (id == "edit.undo") return "Edit";
    return std::nullopt;
  };
  // Kept in a variable because undo and queue point at entries inside it, which have to live until
  // the end of the test.
  json::Value list = *call("engine.commands");
  const json::Value* undo = nullptr;
  const json::Value* queue = nullptr;
  for (const json::Value& entry : list.as_array()) {
    // Every entry has the same six members. What a command lacks is given as null and not left
    // out, so a caller can read the keys without testing for them.
    EXPECT_EQ(entry.as_object().size(), 6u);
    if (entry.find("id")->as_string() == "edit.undo") undo = &entry;
    if (entry.find("id")->as_string() == "test.queue") queue = &entry;
  }
  // Fatal, because both pointers are dereferenced next.
  ASSERT_TRUE(undo && queue);
  EXPECT_EQ(json::to_string(*undo),
            R"({"id":"edit.undo","label":"Undo","menu":"Edit","params":"{}","shortcut":"Cmd+Z","undoable":false})");
  EXPECT_EQ(json::to_string(*queue),
            R"({"id":"test.queue","label":"Queue","menu":null,"params":"{}","shortcut":null,"undoable":false})");
}

TEST_F(ControlTest, RenderExportsPngWithTheGivenIds) {
  // The echoed arguments show what the method passes to the export: the format is set to png, and
  // without "ids" there is no such key at all.
  EXPECT_EQ(text_of(call("ui.render", R"({"path":"a.png","scale":2})")),
            R"({"format":"png","path":"a.png","scale":2.0})");
  // Ids follow the rule of node.get: "1:5" gives 5 and 7 stays 7. The entries that are no id (-1,
  // "zz", 2.5, null) are skipped without an error. The scale, not given here, becomes 1.0.
  EXPECT_EQ(text_of(call("ui.render", R"({"path":"a.png","ids":["1:5",7,-1,"zz",2.5,null]})")),
            R"({"format":"png","ids":[5,7],"path":"a.png","scale":1.0})");
}

TEST_F(ControlTest, MenuItemsReportTheirOwnFailure) {
  EXPECT_EQ(text_of(call("ui.menu.invoke", R"({"id":"edit.undo"})")),
            "error: ui.menu.invoke isn't available yet: this build has no menus");
  // The menu runner returns nothing and reports a failure through last_error, so the method has to
  // read that field after the run.
  services_.run_menu_command = [](EditorApp& app, std::string_view id) { app.last_error = "failed " + std::string(id); };
  EXPECT_EQ(text_of(call("ui.menu.invoke", R"({"id":"x.y"})")), "error: failed x.y");
  // This runner leaves last_error alone, while the field still holds "failed x.y" from the call
  // before. The answer is null only if the method clears it before running the item.
  services_.run_menu_command = [](EditorApp&, std::string_view) {};
  EXPECT_EQ(text_of(call("ui.menu.invoke", R"({"id":"x.y"})")), R"({"lastError":null,"ok":true})")
      << "an earlier failure is not this item's";
}

TEST_F(ControlTest, WindowsInAOneWindowBuild) {
  EXPECT_EQ(text_of(call("window.focus", R"({"id":0})")), R"({"focused":0})");
  // Noted before the calls, since the answer of window.new and its effect differ: it reports an
  // error and still adds a tab.
  const std::size_t tabs = app_->engine.tabs.size();
  EXPECT_EQ(text_of(call("window.new")), "error: " + std::string(kOneWindowMessage));
  EXPECT_EQ(app_->engine.tabs.size(), tabs + 1) << "the file opens as a tab";
  // rfind with position 0 matches only at the start, so this tests for the "error: " prefix and
  // leaves the reason open.
  EXPECT_EQ(text_of(call("window.new", R"({"path":"/no/such/file.sketvane"})")).rfind("error: ", 0), 0u);
  // A file that cannot be opened adds no tab: the count is still that of the call before.
  EXPECT_EQ(app_->engine.tabs.size(), tabs + 1);
  json::Value list = *call("window.list");
  ASSERT_EQ(list.as_array().size(), 1u);
  EXPECT_EQ(json::to_string(*list.as_array()[0].find("main")), "true");
}

TEST_F(ControlTest, InspectFillsTheFocusedControl) {
  // The two halves of the focus come from different places: the region from the app's inspect
  // sources and the control's label from the service. The method has to merge them into one
  // object.
  app_->inspect_sources.focus = [](const EditorApp&) { return json::Value(json::Object{{"region", "canvas"}}); };
  services_.focused_label = [](EditorApp&) { return std::string("Canvas"); };
  json::Value state = *call("ui.inspect");
  EXPECT_EQ(json::to_string(*state.find("focus")), R"({"control":"Canvas","region":"canvas"})");
}

// Every listed method is one the dispatcher knows.
TEST_F(ControlTest, EveryListedMethodIsDispatched) {
  // Most methods fail on empty parameters, which is fine here: any error other than "unknown
  // method" shows that the dispatcher found the name. All calls share one app, so the effects of
  // the earlier ones are still there for the later ones.
  for (std::string_view method : control_method_names()) {
    if (method == "ui.screenshot") continue;  // taken by the frame's request step
    const Outcome o = call(method);
    // The success test comes first because an Outcome has an error to read only when it failed.
    EXPECT_TRUE(o || !o.error().starts_with("unknown method")) << method;
  }
}

// The services the program installs reach the real menu actions, the
// shortcut runner and the opacity digits, and name the menu of a command.
TEST_F(ControlTest, InstalledServicesServeMenusShortcutsAndDigits) {
  // Replaces the empty services of the fixture with the real ones, so the calls below reach the
  // editor's own actions.
  services_ = editor_control_services();
  ASSERT_TRUE(engine::execute_command(app_->engine, "node.create",
                                      parse(R"({"type":"rectangle","width":10,"height":10})")));
  // Relies on a newly created node being the selection; at() throws if nothing is selected.
  const doc::NodeId rect = engine::current_selection(app_->engine).at(0);
  // A digit key sets the opacity of the selection in tenths, so 5 gives 0.5.
  EXPECT_EQ(text_of(call("ui.key", R"({"key":"5"})")), R"({"opacity":true})");
  EXPECT_FLOAT_EQ(app_->engine.active_tab()->document->node(rect)->opacity, 0.5f);
  EXPECT_EQ(text_of(call("ui.menu.invoke", R"({"id":"select.none"})")), R"({"lastError":null,"ok":true})");
  EXPECT_TRUE(engine::current_selection(app_->engine).empty());
  // Selects the rectangle again. The menu item above emptied the selection, and Escape would have
  // nothing to clear.
  ASSERT_TRUE(engine::execute_command(app_->engine, "select.all", json::Value(json::Object{})));
  EXPECT_EQ(text_of(call("ui.key", R"({"key":"Escape"})")), R"({"command":"select.none"})");
  EXPECT_TRUE(engine::current_selection(app_->engine).empty());
  const json::Value list = *call("engine.commands");
  std::string menu;
  for (const json::Value& entry : list.as_array()) {
    if (entry.find("id")->as_string() == "file.new") menu = json::to_string(*entry.find("menu"));
  }
  EXPECT_EQ(menu, R"("File")");
  EXPECT_TRUE(services_.not_mac()) << "this toolkit is not a Mac's";
  EXPECT_EQ(services_.focused_label(*app_), "") << "no widget has the keyboard";
}

// ---- ui.set

TEST_F(ControlTest, SettingsApplyInTheirOrderAndStopAtAFailure) {
  // 150 + 60 = 210 characters, of which the first 200 remain: all 150 of the first letter and 50
  // of the second.
  const std::string long_filter = R"({"layerFilter":")" + std::string(150, 'a') + std::string(60, 'x') + R"("})";
  // 199 letters and two é make 201 characters. An é takes two bytes in UTF-8, so a cut after 200
  // bytes would fall in the middle of the first one, while a cut after 200 characters keeps it
  // whole.
  const std::string accented_filter = R"({"layerFilter":")" + std::string(199, 'a') + "\u00e9\u00e9" + R"("})";
  struct Case {
    std::string_view params;
    std::string_view outcome;  // "ok" or the error
    std::function<void(const EditorApp&)> check;
  };
  // The cases run in order on one app and build on each other, so moving one can change what later
  // ones see. "rightTab":3 is checked against the tab set just before, the sort order case expects
  // the sort key of its predecessor, and the reply draft goes to thread 9, opened one case
  // earlier. A failing member does not undo those before it: "leftTab" takes effect although
  // "commentSort" in the same call is refused.
  const Case cases[] = {
      {R"({"rightTab":"nonsense"})", "ok", [](const EditorApp& a) { EXPECT_EQ(a.ui.right_tab, kRightTabDesign); }},
      {R"({"rightTab":"inspect"})", "ok", [](const EditorApp& a) { EXPECT_EQ(a.ui.right_tab, kRightTabInspect); }},
      {R"({"rightTab":3})", "ok", [](const EditorApp& a) { EXPECT_EQ(a.ui.right_tab, kRightTabInspect); }},
      {R"({"commentFilter":"mine","showResolvedComments":true})", "ok",
       [](const EditorApp& a) { EXPECT_EQ(a.ui.comments.filter, CommentFilter::Mine); }},
      {R"({"devCompareMode":"overlay"})", "ok", [](const EditorApp& a) { EXPECT_FALSE(a.ui.dev_compare); }},
      {R"({"devCompare":"3:12","devCompareMode":"overlay","devCompareSplit":7})", "ok",
       [](const EditorApp& a) {
         // Fatal because the pointer-like value is read below. "3:12" names layer 12, the part
         // after the colon, and the split of 7 is held to 1.
         ASSERT_TRUE(a.ui.dev_compare);
         EXPECT_EQ(a.ui.dev_compare->layer, 12u);
         EXPECT_EQ(a.ui.dev_compare->mode, 1);
         EXPECT_EQ(a.ui.dev_compare->split, 1.0f);
       }},
      {R"({"devCompareMode":"stacked"})", "devCompareMode: sideBySide|overlay", {}},
      {R"({"homeRecentsSort":"created"})", "ok", [](const EditorApp& a) {
         EXPECT_EQ(a.engine.prefs.home_sort, "created");
         EXPECT_EQ(a.engine.prefs.home_order, "desc");
       }},
      {R"({"homeRecentsOrder":"asc"})", "ok", [](const EditorApp& a) {
         EXPECT_EQ(a.engine.prefs.home_sort, "created");
         EXPECT_EQ(a.engine.prefs.home_order, "asc");
       }},
      {R"({"leftTab":"assets","commentSort":"size"})", "commentSort: date|page",
       [](const EditorApp& a) { EXPECT_EQ(a.ui.left_tab, kLeftTabAssets); }},
      {R"({"commentSort":" PAGE "})", "ok", [](const EditorApp& a) { EXPECT_EQ(a.ui.comments.sort, CommentSort::Page); }},
      {R"({"layerFilter":"Rect"})", "ok", [](const EditorApp& a) {
         // A filter given from outside also opens the search field, so that the user sees why
         // layers are hidden.
         EXPECT_EQ(a.ui.layer_search, "Rect");
         EXPECT_TRUE(a.ui.layer_search_open);
       }},
      // The first 200 characters, counted as characters, not bytes.
      {long_filter, "ok",
       [](const EditorApp& a) { EXPECT_EQ(a.ui.layer_search, std::string(150, 'a') + std::string(50, 'x')); }},
      {accented_filter, "ok",
       [](const EditorApp& a) { EXPECT_EQ(a.ui.layer_search, std::string(199, 'a') + "\u00e9"); }},
      {R"({"layerFilter":5})", "ok", [](const EditorApp& a) { EXPECT_TRUE(a.ui.layer_search.empty()); }},
      {R"({"focusRegion":"Canvas"})", "ok", [](const EditorApp& a) {
         ASSERT_TRUE(a.ui.focus_request);
         EXPECT_EQ(a.ui.focus_request->region, 2);
       }},
      {R"({"focusRegion":"nowhere"})", "unknown region `nowhere`", {}},
      {R"({"commentDraft":{"x":4,"y":5}})", "ok", [](const EditorApp& a) {
         ASSERT_TRUE(a.ui.comments.new_comment);
         EXPECT_EQ(a.ui.comments.new_comment->y, 5);
       }},
      {R"({"commentOpen":9})", "ok", [](const EditorApp& a) {
         EXPECT_EQ(a.ui.comments.open_thread, 9u);
         EXPECT_FALSE(a.ui.comments.new_comment) << "opening a thread closes the composer";
       }},
      // A reply draft replaces the text and asks the reply box for the
      // keyboard with the caret after the last character.
      {R"({"commentReply":"h\u00e9 @"})", "ok", [](const EditorApp& a) {
         // Four characters: h, é, a space and @. The caret is counted in characters, so it is 4
         // although the text has five bytes. The field id is formed with 9, the thread that is
         // still open.
         EXPECT_EQ(a.ui.comments.reply_draft, "h\u00e9 @");
         ASSERT_TRUE(a.ui.comments.caret_request);
         EXPECT_EQ(a.ui.comments.caret_request->field, comment_field_id("comment_reply", 9));
         EXPECT_EQ(a.ui.comments.caret_request->caret, 4u);
       }},
      {R"({"commentEdit":0})", "commentEdit: no such message", {}},
      {R"({"commentOpen":"x","commentEdit":0})", "ok", [](const EditorApp& a) {
         // The same commentEdit of 0 was refused one case earlier, while thread 9 was open. Here
         // commentOpen is applied first and closes the thread, and with none open the edit is
         // passed over.
         EXPECT_FALSE(a.ui.comments.open_thread);
         EXPECT_FALSE(a.ui.comments.edit_draft);
       }},
      {R"({"protoEditor":[1,"a"]})", "protoEditor: [layer id, interaction index]", {}},
      // The interaction editor opens for [layer, index] (index 0 when left
      // out) and closes for null.
      {R"({"protoEditor":[7,2]})", "ok", [](const EditorApp&) {
         // The editor's target is kept in the widget memory of the toolkit context and not in the
         // app, so it is looked up through the current context.
         EXPECT_EQ(interaction_editor_target(widget_memory(ImGui::GetCurrentContext())),
                   (InteractionEditorTarget{7, 2}));
       }},
      {R"({"protoEditor":[9]})", "ok", [](const EditorApp&) {
         EXPECT_EQ(interaction_editor_target(widget_memory(ImGui::GetCurrentContext())),
                   (InteractionEditorTarget{9, 0}));
       }},
      {R"({"protoEditor":null})", "ok", [](const EditorApp&) {
         EXPECT_FALSE(interaction_editor_target(widget_memory(ImGui::GetCurrentContext())));
       }},
      {R"({"pluginForm":{"command":"x"}})", "pluginForm: {id, command?}", {}},
      // A plugin that isn't installed: the engine's refusal is the answer.
      {R"({"pluginForm":{"id":"nobody","command":"x"}})",
       "pluginForm: invalid parameters for `plugin.run`: no plugin `nobody` is installed", {}},
      {R"({"presentScroll":[0,5000]})", "nothing is presented", {}},
      // The colour profile dialog opens with the profile given, in any case.
      {R"({"colorProfileDialog":"DISPLAYP3"})", "ok",
       [](const EditorApp& a) { EXPECT_EQ(a.ui.colour_profile_choice, doc::ColorProfile::DisplayP3); }},
      {R"({"colorProfileDialog":"p3"})", "ok",
       [](const EditorApp& a) { EXPECT_EQ(a.ui.colour_profile_choice, doc::ColorProfile::DisplayP3); }},
      {R"({"colorProfileDialog":"srgb"})", "ok",
       [](const EditorApp& a) { EXPECT_EQ(a.ui.colour_profile_choice, doc::ColorProfile::Srgb); }},
      {R"({"pluginsWindow":true})", "ok", [](const EditorApp& a) { EXPECT_TRUE(a.ui.plugins_open); }},
      {R"({"pluginsWindow":false})", "ok", [](const EditorApp& a) { EXPECT_FALSE(a.ui.plugins_open); }},
      {R"({"pluginsTab":"browse"})", "ok", [](const EditorApp& a) { EXPECT_TRUE(a.ui.plugins_browse_tab); }},
      {R"({"pluginsTab":"Browse"})", "ok", [](const EditorApp& a) { EXPECT_FALSE(a.ui.plugins_browse_tab); }},
      {R"({"pluginConfirm":"lorem"})", "ok", [](const EditorApp& a) { EXPECT_EQ(a.ui.pending_install_id, "lorem"); }},
      {R"({"pluginConfirm":null})", "ok", [](const EditorApp& a) { EXPECT_FALSE(a.ui.pending_install_id); }},
      {R"({"colorProfileDialog":1})", "ok", [](const EditorApp& a) { EXPECT_FALSE(a.ui.colour_profile_choice); }},
      // The export preview's flag: booleans set it, anything else leaves it.
      {R"({"exportPreview":true})", "ok", [](const EditorApp& a) { EXPECT_TRUE(a.ui.export_preview); }},
      {R"({"exportPreview":"no"})", "ok", [](const EditorApp& a) { EXPECT_TRUE(a.ui.export_preview); }},
      {R"({"exportPreview":false})", "ok", [](const EditorApp& a) { EXPECT_FALSE(a.ui.export_preview); }},
      {R"({"annotationFilter":" NONE "})", "ok",
       [](const EditorApp& a) {
         EXPECT_EQ(a.ui.dev_mode.canvas_annotation_filter,
                   dev_mode::CanvasAnnotationFilter(dev_mode::ShowUncategorised{}));
       }},
      {R"({"annotationFilter":"zzz"})", "annotationFilter: all|none|a category id or name", {}},
      {R"({"palette":true,"mainMenu":"File"})", "ok", [](const EditorApp& a) {
         EXPECT_EQ(a.ui.palette, std::string());
         EXPECT_TRUE(a.ui.main_menu_open);
       }},
      // The picker edits the selection's paint; the index is capped.
      {R"({"colorPicker":{"fills":false,"index":4000}})", "ok", [](const EditorApp& a) {
         // The variant is read with std::get, which throws if the target is of another kind, so
         // this also checks that the picker edits layer paints.
         ASSERT_TRUE(a.ui.color_target);
         const auto& t = std::get<ColorTarget::LayerPaint>(a.ui.color_target->value);
         EXPECT_FALSE(t.fill);
         EXPECT_EQ(t.index, 1000u);
         EXPECT_EQ(t.ids, engine::current_selection(a.engine));
       }},
      {R"({"colorPicker":{"index":-1}})", "ok", [](const EditorApp& a) {
         // A negative index becomes 0, and leaving out "fills" means the fills.
         ASSERT_TRUE(a.ui.color_target);
         const auto& t = std::get<ColorTarget::LayerPaint>(a.ui.color_target->value);
         EXPECT_TRUE(t.fill);
         EXPECT_EQ(t.index, 0u);
       }},
      {R"({"colorPicker":null})", "ok", [](const EditorApp& a) { EXPECT_FALSE(a.ui.color_target); }},
  };
  for (const Case& c : cases) {
    // Each case is a separate call on the same app.
    Outcome o = call("ui.set", c.params);
    if (c.outcome == "ok") {
      // Fatal, since later cases depend on this one having worked. The message is put together
      // only when the check fails, so error() is not read on a success.
      ASSERT_TRUE(o) << c.params << ": " << o.error();
      EXPECT_EQ(json::to_string(*o), json::to_string(ui_state_json(*app_))) << "the answer is the state after";
    } else {
      ASSERT_FALSE(o) << c.params;
      EXPECT_EQ(o.error(), c.outcome) << c.params;
    }
    // Runs after a refusal as well, which is how a case checks what a partly applied call left. A
    // fatal check inside it returns from that function only, and the loop goes on.
    if (c.check) c.check(*app_);
  }
}

TEST_F(ControlTest, ReviewPicksNeedAnOpenReviewAndKnownSides) {
  EXPECT_TRUE(call("ui.set", R"({"branchReviewPicks":{"a":"oops"}})")) << "no review is open: passed over";
  // From here a review is open, so the picks are checked and no longer passed over.
  app_->branch_review = fresh_branch_review("b1", 0);
  // The members are taken in order: "a" is valid and stored, "both" for "b" is no side and ends
  // the call, and "c" is not reached although its value is valid.
  Outcome o = call("ui.set", R"({"branchReviewPicks":{"a":"main","b":"both","c":"branch"}})");
  EXPECT_EQ(text_of(o), "error: branchReviewPicks: \"branch\" or \"main\"");
  EXPECT_EQ(json::to_string(resolutions_json(app_->branch_review->picks)), R"({"a":"main"})")
      << "members before it keep their pick";
}

// The first two elements are the offset, anything else counting as 0; an
// offset past the range stops at its end.
TEST_F(ControlTest, PresentScrollGoesThroughTheShownFramesRange) {
  doc::Document d;
  const doc::NodeId list = *doc::insert_new_node(d, 1, doc::NodeKind::Frame{}, "List", 0, 0, 100, 100);
  // The content is 700 high in a frame of 100, which leaves 700 - 100 = 600 to scroll. Overflow is
  // set to vertical only, so the horizontal range stays 0.
  ASSERT_TRUE(doc::insert_new_node(d, list, doc::NodeKind::Rectangle{}, "Tall", 0, 0, 100, 700));
  d.get_node_mut(list)->rare_mut().overflow = doc::Overflow::Vertical;
  app_->ui.presenting = present_new(list);
  Outcome o = call("ui.set", R"({"presentScroll":[0,5000]})");
  ASSERT_TRUE(o) << "no version of the document yet: nothing to scroll, and nothing refused";
  EXPECT_TRUE(app_->ui.presenting->scroll_offsets.empty());
  // The presenter receives a copy of the document, so it is independent of d. From now on there is
  // a range to hold the offset to.
  present_set_document(*app_->ui.presenting, std::make_shared<const doc::Document>(d), 0);
  struct Case {
    std::string_view value;
    std::string_view scroll;
  };
  const Case cases[] = {
      {"[0,5000]", "[0.0,600.0]"}, {"[-50,1e9]", "[0.0,600.0]"}, {R"(["a"])", "[0.0,0.0]"},
      {"[0,250,9]", "[0.0,250.0]"}, {R"([0,"x"])", "[0.0,0.0]"},  {"[0,120]", "[0.0,120.0]"},
      {"[]", "[0.0,0.0]"},
  };
  // The offset is absolute and not added to the last one: after 600 the next case gives 0. The
  // range is checked on every round too, as setting an offset must not alter it.
  for (const Case& c : cases) {
    o = call("ui.set", R"({"presentScroll":)" + std::string(c.value) + "}");
    ASSERT_TRUE(o) << c.value << ": " << o.error();
    EXPECT_EQ(json::to_string(*o->find("presenter")->find("scroll")), c.scroll) << c.value;
    EXPECT_EQ(json::to_string(*o->find("presenter")->find("scrollRange")), "[0.0,600.0]");
  }
  EXPECT_EQ(app_->ui.presenting->scroll_offsets[list], (ScrollPair{0, 0}));
}

// ---- ui.pointer

std::string events_text(const std::vector<PointerEvent>& events) {
  // The kind is printed as the number of its enum value, so reordering the enum changes the
  // expected strings. In the table below 0 is the press, 1 a move, 2 the release, 3 a hover and 4
  // a double click. Coordinates lose their fraction.
  std::string out;
  for (const PointerEvent& e : events) {
    out += std::to_string(static_cast<int>(e.kind)) + "@" + std::to_string(static_cast<int>(e.x)) + "," +
           std::to_string(static_cast<int>(e.y));
    // The pressure is printed as a whole percentage. Adding 0.5 rounds it, so that a float lying
    // just under its value does not come out one lower. An event without pressure prints no p
    // part, which tells "none" from 0.
    if (e.pressure) out += "p" + std::to_string(static_cast<int>(*e.pressure * 100 + 0.5f));
    out += " ";
  }
  return out;
}

TEST(PointerEventsTest, KindsPositionsAndPressure) {
  // A simple conversion with its own result for each axis: the screen point (10, 20) becomes (10 /
  // 2, 20 / 2 + 100) = (5, 110).
  ScreenToPage to_page = [](double sx, double sy) { return std::array<double, 2>{sx / 2, sy / 2 + 100}; };
  struct Case {
    std::string_view params;
    std::string_view events;  // kind@x,y[pPressure%] ...
  };
  // Page coordinates win when both kinds are given, and no kind means a press and a release. Steps
  // of 0 count as 1. Pressure is held to 0 to 1, and in a drag it moves evenly: from 0.2 to 1 in 4
  // steps adds 0.2 per move. With only "pressureTo" there is no start to move from, so the release
  // alone carries it.
  const Case cases[] = {
      {R"({"x":1,"y":2})", "0@1,2 2@1,2 "},
      {R"({"sx":10,"sy":20})", "0@5,110 2@5,110 "},
      {R"({"x":1,"y":2,"sx":10,"sy":20,"kind":"down"})", "0@1,2 "},
      {R"({"x":1,"y":2,"kind":"hover","pressure":3})", "3@1,2p100 "},
      {R"({"x":1,"y":2,"kind":"double","pressure":-1})", "4@1,2p0 "},
      {R"({"x":0,"y":0,"kind":"drag","to":[10,20],"steps":0})", "0@0,0 1@10,20 2@10,20 "},
      {R"({"x":0,"y":0,"kind":"drag","to":[8,0],"steps":4,"pressure":0.2,"pressureTo":1})",
       "0@0,0p20 1@2,0p40 1@4,0p60 1@6,0p80 1@8,0p100 2@8,0p100 "},
      {R"({"x":0,"y":0,"kind":"drag","to":[8,0],"steps":2,"pressureTo":1})", "0@0,0 1@4,0 1@8,0 2@8,0p100 "},
      {R"({"y":2})", "pass x, y (page) or sx, sy (screen)"},
      {R"({"x":1,"y":2,"kind":"tap"})", "unknown pointer kind `tap`"},
      {R"({"x":1,"y":2,"kind":"drag","to":{"x":1}})", "drag needs `to: [x, y]`"},
      {R"({"x":1,"y":2,"kind":"drag","to":[1]})", "bad `to`"},
  };
  for (const Case& c : cases) {
    auto events = pointer_events_for(parse(c.params), 2.0, to_page);
    EXPECT_EQ(events ? events_text(*events) : events.error(), c.events) << c.params;
  }
  auto many = pointer_events_for(parse(R"({"x":0,"y":0,"kind":"drag","to":[1,1],"steps":1000})"), 1, to_page);
  ASSERT_TRUE(many);
  // 1000 steps are cut to 200; with the press and the release that makes 202 events.
  EXPECT_EQ(many->size(), 202u);
  auto plain = pointer_events_for(parse(R"({"x":0,"y":0,"kind":"drag","to":[1,1]})"), 1, to_page);
  EXPECT_EQ(plain->size(), 10u) << "8 steps when none are given";
  auto mods = pointer_events_for(parse(R"({"x":3,"y":4,"shift":true,"cmd":true})"), 2.0, to_page);
  EXPECT_TRUE((*mods)[0].shift && (*mods)[0].cmd && !(*mods)[0].alt && !(*mods)[0].ctrl);
  // The scale of 2.0 passed in turns the page position 3 into 6.
  EXPECT_EQ((*mods)[0].sx, 6.0);
  // Without a conversion function, screen coordinates are refused rather than taken as page
  // coordinates.
  EXPECT_EQ(pointer_events_for(parse(R"({"sx":1,"sy":1})"), 1, {}).error(),
            "sx, sy need the canvas to convert them to the page, and it isn't available yet");
}

TEST_F(ControlTest, PointerEventsGoThroughTheToolsUntilOneFails) {
  EXPECT_EQ(text_of(call("ui.pointer", R"({"x":1,"y":1})")),
            "error: ui.pointer isn't available yet: the canvas tools aren't in this build");
  std::vector<PointerEvent> seen;
  services_.handle_pointer = [&](EditorApp&, const PointerEvent& e) -> std::expected<void, std::string> {
    seen.push_back(e);
    // The drag from 0 to 10 in 4 steps moves to 2.5, 5, 7.5 and 10. The third move is the first
    // one past 5, so the handler sees the press and three moves; neither the last move nor the
    // release is sent.
    if (e.kind == PointerKind::Move && e.x > 5) return std::unexpected(std::string("refused"));
    return {};
  };
  EXPECT_EQ(text_of(call("ui.pointer", R"({"x":1,"y":1})")), R"({"selection":[],"tool":"move"})");
  seen.clear();
  EXPECT_EQ(text_of(call("ui.pointer", R"({"x":0,"y":0,"kind":"drag","to":[10,0],"steps":4})")), "error: refused");
  EXPECT_EQ(seen.size(), 4u) << "the press, two moves and the refused one";
}

TEST_F(ControlTest, WindowPointsGoThroughTheActiveView) {
  std::vector<PointerEvent> seen;
  services_.handle_pointer = [&](EditorApp&, const PointerEvent& e) -> std::expected<void, std::string> {
    seen.push_back(e);
    return {};
  };
  EXPECT_EQ(text_of(call("ui.pointer", R"({"sx":300,"sy":250})")),
            "error: sx, sy need the canvas to convert them to the page, and it isn't available yet")
      << "no canvas laid out yet";
  // A reference into the active tab, so the values set here are the ones the next call converts
  // with.
  engine::ViewState& view = app_->engine.active_tab()->view;
  view.center_x = 0;
  view.center_y = 0;
  view.zoom = 2;
  view.view_width = 800;
  view.view_height = 600;
  // 800 wide and 600 high like the view, with its corner at (100, 50), so that an offset left out
  // of the conversion would show in the result.
  app_->canvas_rect = Rect{100, 50, 900, 650};
  ASSERT_TRUE(call("ui.pointer", R"({"sx":300,"sy":250,"kind":"down"})"));
  ASSERT_EQ(seen.size(), 1u);
  // (point - canvas corner) / zoom + centre - view size / (2 zoom)
  EXPECT_EQ(seen[0].x, -100.0);
  // For x: (300 - 100) / 2 + 0 - 800 / 4 = -100. For y: (250 - 50) / 2 + 0 - 600 / 4 = -50.
  EXPECT_EQ(seen[0].y, -50.0);
  // sx in the event is the page position times the zoom, -100 × 2 = -200, and not the window
  // coordinate 300 that was sent.
  EXPECT_EQ(seen[0].sx, -200.0);
  EXPECT_EQ(seen[0].zoom, 2.0);
}

// ---- ui.key

TEST_F(ControlTest, KeysFollowTheEditorsRules) {
  std::vector<std::string> shortcuts;
  services_.run_shortcut_command = [&](EditorApp&, std::string_view id) { shortcuts.emplace_back(id); };
  struct Case {
    std::string_view params, answer;
  };
  // The first two answers are echoed command arguments: an arrow key moves the selection, by the
  // big step with Shift, and with Ctrl it changes the size instead. "ArrowLeft" and "Down" are
  // both accepted spellings. "Nope" is no key at all, while F9 is a key with nothing bound to it.
  const Case cases[] = {
      {R"({"key":"ArrowLeft","shift":true})", R"({"big":true,"dx":-1,"dy":0})"},
      {R"({"key":"Down","ctrl":true})", R"({"big":false,"dh":1,"dw":0})"},
      {R"({"key":"z","cmd":true})", R"({"command":"edit.undo"})"},
      {R"({"key":"Nope"})", "error: unknown key `Nope`"},
      {R"({"key":"F9"})", "error: no shortcut `F9`"},
      {R"({"key":"5"})", "error: number keys for opacity aren't available yet"},
  };
  for (const Case& c : cases) EXPECT_EQ(text_of(call("ui.key", c.params)), c.answer) << c.params;
  // Only the undo went through the shortcut runner; the arrow keys reach their commands another
  // way.
  EXPECT_EQ(shortcuts, std::vector<std::string>{"edit.undo"});
}

TEST_F(ControlTest, CommentToolStepsThroughCommentsWithoutModifiers) {
  app_->engine.tool = engine::Tool::Comment;
  std::vector<int> steps;
  services_.comment_navigation = [&](EditorApp&, int d) {
    steps.push_back(d);
    // Finds a comment going forward and none going back, so the answers show both an id and null.
    return d > 0 ? json::Value(json::Object{{"id", json::Value(42)}}) : json::Value();
  };
  EXPECT_EQ(text_of(call("ui.key", R"({"key":"Down"})")), R"({"comment":42})");
  EXPECT_EQ(text_of(call("ui.key", R"({"key":"ArrowUp"})")), R"({"comment":null})");
  // With Shift the arrow is a nudge even though the comment tool is active. The list of steps
  // below confirms that the navigation was not asked a third time.
  EXPECT_EQ(text_of(call("ui.key", R"({"key":"Down","shift":true})")), R"({"big":true,"dx":0,"dy":1})");
  EXPECT_EQ(steps, (std::vector<int>{1, -1}));
}

// ---- ui.input

TEST(InputEventsTest, ElementsBecomeToolkitEvents) {
  using K = SyntheticEvent::Kind;
  // Eight elements become eleven events: "down" and "up" each give a move followed by a button
  // change, "key" gives a press and a release, and the other elements give one event each.
  auto parsed = parse_input_events(parse(
      R"({"events":[{"down":[1,2],"cmd":true,"button":"secondary"},{"up":[3,4]},{"key":"a","shift":true},)"
      R"({"text":"hé"},{"scroll":[0,-30]},{"leave":true},{"hold":{"alt":true}},{"hold":3}]})"));
  ASSERT_TRUE(parsed) << parsed.error();
  std::vector<K> kinds;
  for (const SyntheticEvent& e : parsed->events) kinds.push_back(e.kind);
  EXPECT_EQ(kinds, (std::vector<K>{K::PointerMoved, K::PointerButton, K::PointerMoved, K::PointerButton, K::Key, K::Key,
                                   K::Text, K::Wheel, K::PointerGone, K::ModifiersChanged, K::ModifiersChanged}));
  EXPECT_EQ(parsed->read, 8u);
  // Event 0 is the move to the point, so the button change is event 1.
  const SyntheticEvent& press = parsed->events[1];
  EXPECT_TRUE(press.pressed);
  EXPECT_EQ(press.button, 1);
  // "cmd" sets both ctrl and command but not mac_cmd, the combination of a keyboard that is not a
  // Mac's.
  EXPECT_EQ(press.modifiers, (InputModifiers{.alt = false, .ctrl = true, .shift = false, .mac_cmd = false, .command = true}));
  EXPECT_FALSE(parsed->events[3].pressed);
  EXPECT_TRUE(parsed->events[4].pressed && !parsed->events[5].pressed && parsed->events[4].modifiers.shift);
  EXPECT_TRUE(parsed->events[9].modifiers.alt);
  // A "hold" that is not an object releases all modifiers.
  EXPECT_EQ(parsed->events[10].modifiers, InputModifiers{});
}

TEST(InputEventsTest, BadElementsStopTheMethod) {
  // The list is built from the table of names, so the expected message follows when the table
  // changes.
  std::string names;
  for (std::string_view n : doc::kGamepadButtonNames) names += (names.empty() ? "" : ", ") + std::string(n);
  struct Case {
    std::string_view params, error;
  };
  // The last case shows how the forms are tried: "move" has one number instead of two and does not
  // match, so the element is read as a key, and that error is reported. "leave" counts only when
  // it is true.
  const std::vector<Case> cases = {
      {R"({})", "`events` required: [{move|down|up: [x, y]} | {key, shift?, alt?, cmd?} | {text} | {leave: true}]"},
      {R"({"events":[{"move":[1,1]},{"nothing":1}]})", R"(unknown input event {"nothing":1})"},
      {R"({"events":[{"leave":false}]})", R"(unknown input event {"leave":false})"},
      {R"({"events":[7]})", "unknown input event 7"},
      {R"({"events":[{"move":[1],"key":"Nope"}]})", "unknown key `Nope`"},
  };
  for (const Case& c : cases) {
    auto parsed = parse_input_events(parse(c.params));
    ASSERT_FALSE(parsed) << c.params;
    EXPECT_EQ(parsed.error(), c.error);
  }
  // Points beyond the toolkit's single-precision range fit no form.
  for (std::string_view element : {R"({"move":[1e300,0]})", R"({"down":[0,-1e39]})", R"({"scroll":[1e39,0]})"}) {
    auto parsed = parse_input_events(parse(std::string(R"({"events":[)") + std::string(element) + "]}"));
    ASSERT_FALSE(parsed) << element;
    EXPECT_EQ(parsed.error().rfind("unknown input event {", 0), 0u) << parsed.error();
  }
  auto bad_pad = parse_input_events(parse(R"({"events":[{"gamepad":"Gamepad Q"}]})"));
  EXPECT_EQ(bad_pad.error(), "unknown controller button \"Gamepad Q\" (an index 0-16 or one of " + names + ")");
  // A button can be given by its short name, its index or its full name, with case and outer
  // spaces ignored. All three come out as the one full name.
  for (std::string_view pad : {R"("a")", "0", R"(" gamepad a ")"}) {
    auto parsed = parse_input_events(parse(std::string(R"({"events":[{"gamepad":)") + std::string(pad) + "}]}"));
    ASSERT_TRUE(parsed) << pad;
    // Buttons are collected apart from the toolkit's events, as they go to the prototype player.
    EXPECT_EQ(parsed->gamepad_buttons, std::vector<std::string>{"Gamepad A"});
  }
}

TEST_F(ControlTest, InputQueuesAtMost256AndNothingOnAFailure) {
  std::string many = R"({"events":[)";
  // Builds 300 elements, more than the limit of 256; the comma goes before every element but the
  // first.
  for (int i = 0; i < 300; ++i) many += std::string(i ? "," : "") + R"({"move":[1,1]})";
  many += "]}";
  // The elements past the limit are dropped without an error, and the answer tells the caller how
  // many were taken.
  EXPECT_EQ(text_of(call("ui.input", many)), R"({"queued":256})");
  EXPECT_EQ(state_.synthetic_input.size(), 256u);
  state_.synthetic_input.clear();
  // The first element is valid, but the list is read in full before anything is queued, so the bad
  // second one keeps both out.
  EXPECT_FALSE(call("ui.input", R"({"events":[{"move":[1,1]},{}]})"));
  // The same holds when the elements are fine and no prototype is there to take the button: the
  // move is not queued either.
  EXPECT_EQ(text_of(call("ui.input", R"({"events":[{"move":[1,1]},{"gamepad":"a"}]})")),
            "error: controller buttons go to a prototype that is playing: run proto.present or proto.preview");
  EXPECT_TRUE(state_.synthetic_input.empty());
}

// While a prototype plays, controller buttons go to its key queue, in
// order, with the rest of the events queued as usual.
TEST_F(ControlTest, ControllerButtonsReachThePlayingPrototype) {
  app_->ui.presenting = present_new(0);
  // The count is of elements read, buttons included, so it is 3 although the toolkit's queue
  // receives one event.
  EXPECT_EQ(text_of(call("ui.input", R"({"events":[{"gamepad":"a"},{"move":[1,1]},{"gamepad":16}]})")),
            R"({"queued":3})");
  EXPECT_EQ(app_->ui.presenting->key_queue, (std::vector<std::string>{"Gamepad A", "Gamepad Home"}));
  EXPECT_EQ(state_.synthetic_input.size(), 1u);
  // The presentation ends and the preview starts, so the button has one place to go.
  app_->ui.presenting.reset();
  app_->ui.preview = PreviewPane{};
  ASSERT_TRUE(call("ui.input", R"({"events":[{"gamepad":"Y"}]})"));
  EXPECT_EQ(app_->ui.preview->player.key_queue, std::vector<std::string>{"Gamepad Y"}) << "else the preview's";
}

// Queued events reach the toolkit as the window shell gives it the
// device's: a button changes only at a place a frame was already drawn
// with, and every button or key change and every text ends its frame.
TEST_F(ControlTest, SyntheticInputTricklesAcrossFrames) {
  ImGuiIO& io = ImGui::GetIO();
  auto parsed = parse_input_events(
      parse(R"({"events":[{"down":[10,20]},{"up":[10,20]},{"move":[30,40]},{"key":"Enter"},{"text":"x"},)"
            R"({"move":[50,50]},{"move":[60,60]},{"down":[60,60]},{"move":[70,70]},{"up":[80,80]}]})"));
  ASSERT_TRUE(parsed);
  state_.synthetic_input = parsed->events;
  const int enter = *toolkit_key("Enter");
  // What the toolkit should see after one feeding: the pointer's x, the main button, the Enter
  // key, and how many queued events were used up.
  struct Frame {
    float x;
    bool down;
    bool enter;
    std::size_t given;
  };
  // down and up are each a move and a button change.
  const Frame frames[] = {
      {10, false, false, 1},  // the pointer at the press, drawn first
      {10, true, false, 1},   // the press
      {10, false, false, 2},  // the release
      {30, false, true, 2},   // the move joins the key's frame
      {30, false, false, 1},  // the key's release
      {30, false, false, 1},  // the text, which ends its frame as a key does
      {60, false, false, 3},  // the moves, to the press's place
      {60, true, false, 1},   // the press there
      {80, true, false, 2},   // the moves of the drag; the release waits
      {80, false, false, 1},
  };
  // The device says the pointer is elsewhere; synthetic input holds it.
  for (std::size_t i = 0; i < std::size(frames); ++i) {
    io.MousePos = ImVec2(500, 500);
    io.MouseDown[0] = false;
    // One call stands for one frame. It takes events from the front of the queue up to the point
    // where the frame has to end and returns their number. The device state is set again before
    // it, as the shell would do, so what is read afterwards was put there by the feed.
    const std::size_t given = feed_synthetic_input(io, state_.synthetic_input, state_.hold);
    EXPECT_EQ(io.MousePos.x, frames[i].x) << "frame " << i;
    EXPECT_EQ(io.MouseDown[0], frames[i].down) << "frame " << i;
    EXPECT_EQ(io.KeysDown[enter], frames[i].enter) << "frame " << i;
    EXPECT_EQ(given, frames[i].given) << "frame " << i;
  }
  // The counts in the table add up to 15, the number of events the ten elements produce, so
  // nothing was lost or given twice.
  EXPECT_TRUE(state_.synthetic_input.empty());
  // A real pointer move gives the pointer back.
  io.MousePos = ImVec2(7, 7);
  // The device's pointer was at 500 in the frames before and is now at 7. That change is taken as
  // a real move, so the position is left alone and the hold ends.
  EXPECT_EQ(feed_synthetic_input(io, state_.synthetic_input, state_.hold), 0u);
  EXPECT_EQ(io.MousePos.x, 7);
  EXPECT_FALSE(state_.hold.pointer_active);
  // So does a real press where the real pointer rests, without a move.
  state_.synthetic_input = parse_input_events(parse(R"({"events":[{"move":[30,40]}]})"))->events;
  io.MousePos = ImVec2(7, 7);
  io.MouseDown[0] = false;
  feed_synthetic_input(io, state_.synthetic_input, state_.hold);
  EXPECT_EQ(io.MousePos.x, 30);
  // The same place as in the frame before, so there is no move to notice and the button alone has
  // to end the hold.
  io.MousePos = ImVec2(7, 7);
  io.MouseDown[0] = true;
  feed_synthetic_input(io, state_.synthetic_input, state_.hold);
  EXPECT_EQ(io.MousePos.x, 7);
  EXPECT_TRUE(io.MouseDown[0]) << "the press is the device's";
  EXPECT_FALSE(state_.hold.pointer_active);
  io.MouseDown[0] = false;
}

// A "ui.input" request is answered once the toolkit was given all of its
// events and a frame was drawn after the last one, so that the caller's
// next question sees what they did. Input for another window waits until
// the queue is given out, and input whose window went away is dropped with
// its request answered.
TEST_F(ControlTest, InputIsAnsweredOnceTheWindowActedOnIt) {
  ImGuiIO& io = ImGui::GetIO();
  // Each frame the window's hook feeds the toolkit, then the requests run.
  auto frame = [&] {
    io.MousePos = ImVec2(500, 500);
    io.MouseDown[0] = false;
    // The total of events given so far, kept by the feeding side. A request is compared with it to
    // learn whether its own events have gone out.
    state_.input_fed += feed_synthetic_input(io, state_.synthetic_input, state_.hold);
    run_frame(1);
  };
  auto click = hold("ui.input", R"({"events":[{"down":[10,20]},{"up":[10,20]}]})");
  // Takes the request and queues its events, but feeds nothing, so it cannot be answered yet.
  run_frame(1);
  EXPECT_FALSE(click->has_value()) << "nothing was given yet";
  ExtraWindow other;
  other.id = 3;
  app_->extra_windows.push_back(other);
  auto elsewhere = hold("ui.input", R"({"window":3,"events":[{"move":[5,5]}]})");
  // Makes the next frame that of window 3, which then meets the request addressed to it while the
  // main window's events are still queued.
  app_->current_window = 3;
  run_frame(1);
  app_->current_window.reset();
  EXPECT_FALSE(elsewhere->has_value());
  // The four are the click's own: a move and a button change for the press, and the same for the
  // release.
  EXPECT_EQ(state_.synthetic_input.size(), 4u) << "the other window's move waits";
  // The pointer drawn there, the press, the release, a frame after it.
  for (int i = 0; i < 3; ++i) {
    frame();
    EXPECT_FALSE(click->has_value()) << "frame " << i;
  }
  // The third frame gave the release. This one has nothing left to give and marks that a frame was
  // drawn after the last event, so the answer comes now.
  frame();
  ASSERT_TRUE(click->has_value());
  // Counts the two elements of the request, not the four events they became.
  EXPECT_EQ(text_of(**click), R"({"queued":2})");

  // Now the other window takes its input; it closes before the move.
  app_->current_window = 3;
  run_frame(1);
  // The queue belongs to one window at a time. It was empty, so window 3 could take it over for
  // its waiting move.
  EXPECT_EQ(state_.input_window, 3u);
  EXPECT_EQ(state_.synthetic_input.size(), 1u);
  // The window goes away before its event was fed, so no later frame of its own can give it out.
  app_->extra_windows.clear();
  app_->current_window.reset();
  run_frame(1);
  ASSERT_TRUE(elsewhere->has_value());
  EXPECT_EQ(text_of(**elsewhere), R"({"queued":1})");
  EXPECT_TRUE(state_.synthetic_input.empty());
  // Dropped events are counted as fed. If the two totals stayed apart, requests queued later would
  // wait for events that are gone.
  EXPECT_EQ(state_.input_fed, state_.input_queued);
}

}  // namespace
}  // namespace sketvane::ui::control
