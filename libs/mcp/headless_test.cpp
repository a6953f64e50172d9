#include "mcp/headless.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "base/base64.hpp"
#include "base/json/reader.hpp"
#include "base/json/writer.hpp"
#include "collab_net/net_services.hpp"

namespace sketvane::mcp {
namespace {

namespace fs = std::filesystem;
using json::Object;
using json::Value;

HeadlessBackend untitled() {
  return HeadlessBackend(engine::Engine::from_document(doc::Document("Untitled"), collab_net::program_engine_services()));
}

Value params(std::string_view text) {
  auto v = json::parse(text);
  EXPECT_TRUE(v.has_value()) << text;
  return *v;
}

std::string outcome(const CallResult& r) { return r ? json::to_string(*r) : "error: " + r.error(); }

doc::NodeId make_rectangle(HeadlessBackend& backend, double width, double height) {
  auto made = backend.call("engine.execute", Value(Object{{"command", Value("node.create")},
                                                          {"params", Value(Object{{"type", Value("rectangle")},
                                                                                  {"width", Value::f64_or_null(width)},
                                                                                  {"height", Value::f64_or_null(height)}})}}));
  EXPECT_TRUE(made.has_value()) << outcome(made);
  return made->find("id")->as_u64();
}

TEST(McpHeadless, MethodTable) {
  HeadlessBackend backend = untitled();
  EXPECT_EQ(backend.describe(), "headless (in-process engine session; no window)");
  EXPECT_FALSE(backend.has_window());
  EXPECT_EQ(outcome(backend.call("engine.execute", params(R"({"command":5})"))), "error: `command` required");
  EXPECT_EQ(outcome(backend.call("engine.execute", params(R"({"command":"no.such"})"))),
            "error: unknown command `no.such`");
  // A request left for the user interface is dropped: there is none.
  EXPECT_TRUE(backend.call("engine.execute", params(R"({"command":"layers.collapseAll","params":null})")).has_value());
  EXPECT_TRUE(backend.engine().ui_requests.empty());
  EXPECT_EQ(outcome(backend.call("app.quit", Value())), R"({"ok":true})");
  EXPECT_EQ(outcome(backend.call("ui.nothing", Value())), "error: unknown method `ui.nothing`");

  const doc::NodeId id = make_rectangle(backend, 40, 30);
  const auto node = [&](std::string_view text) { return outcome(backend.call("node.get", params(text))); };
  const std::string by_number = node(R"({"id":)" + std::to_string(id) + "}");
  EXPECT_NE(by_number.find("\"absoluteBounds\""), std::string::npos) << by_number;
  EXPECT_EQ(node(R"({"id":"0:)" + std::to_string(id) + "\"}"), by_number);
  EXPECT_EQ(node(R"({"id":-3})"), "error: `id` required (a node id)");
  EXPECT_EQ(node(R"({"id":"x"})"), "error: `id` required (a node id)");
  EXPECT_EQ(node(R"({"id":999})"), "error: no such node 999");

  auto inspected = backend.call("document.inspect", params(R"({"depth":0})"));
  ASSERT_TRUE(inspected.has_value());
  EXPECT_EQ(json::to_string(*inspected->find("selection")), "[" + std::to_string(id) + "]");

  auto ui = backend.call("ui.inspect", Value());
  ASSERT_TRUE(ui.has_value());
  EXPECT_EQ(ui->find("backend")->as_string(), "headless");
  EXPECT_TRUE(ui->find("message")->is_null());
  EXPECT_TRUE(ui->find("view")->is_object());
  EXPECT_TRUE(ui->find("state")->is_object());
  EXPECT_TRUE(ui->find("tool")->is_object());
}

TEST(McpHeadless, EngineCommandsCatalogue) {
  HeadlessBackend backend = untitled();
  auto answer = backend.call("engine.commands", Value());
  ASSERT_TRUE(answer && answer->is_array());
  bool saw_fullscreen = false, saw_unmenued = false;
  for (const Value& entry : answer->as_array()) {
    EXPECT_EQ(entry.as_object().size(), 6u);
    if (entry.find("id")->as_string() == "view.fullscreen") {
      saw_fullscreen = true;
      EXPECT_EQ(entry.find("shortcut")->as_string(), "F11");
    }
    if (entry.find("id")->as_string() == "node.get") {
      saw_unmenued = true;
      EXPECT_TRUE(entry.find("menu")->is_null());
    }
  }
  EXPECT_TRUE(saw_fullscreen);
  EXPECT_TRUE(saw_unmenued);
}

TEST(McpHeadless, Pictures) {
  HeadlessBackend backend = untitled();
  const auto size_of = [](const CallResult& r) {
    if (!r) return "error: " + r.error();
    return std::to_string(r->find("width")->as_u64()) + "x" + std::to_string(r->find("height")->as_u64());
  };
  // An empty page: its default region at the capture zoom.
  EXPECT_EQ(size_of(backend.call("ui.screenshot", Value())), "1600x1230");
  EXPECT_EQ(outcome(backend.call("ui.render", Value())), "error: the current page is empty: nothing to render");

  make_rectangle(backend, 10000, 100);
  // The page is capped to 4096 pixels on its longer side.
  auto page = backend.call("ui.render", params(R"({"ids":["x",true]})"));
  EXPECT_EQ(size_of(page), "4096x41");
  auto bytes = base::base64_decode(page->find("data")->as_string());
  ASSERT_TRUE(bytes.has_value());
  EXPECT_EQ(png_size(*bytes), (std::pair<std::uint32_t, std::uint32_t>{4096, 41}));

  const doc::NodeId small = make_rectangle(backend, 20, 10);
  const std::string ids = R"("ids":[)" + std::to_string(small) + "]";
  EXPECT_EQ(size_of(backend.call("ui.render", params("{" + ids + R"(,"scale":0})"))), "20x10");
  EXPECT_EQ(size_of(backend.call("ui.render", params("{" + ids + R"(,"scale":-2})"))), "20x10");
  EXPECT_EQ(size_of(backend.call("ui.render", params("{" + ids + R"(,"scale":"2"})"))), "40x20");
  EXPECT_EQ(size_of(backend.call("ui.render", params("{" + ids + R"(,"scale":500})"))), "1280x640");
  EXPECT_EQ(outcome(backend.call("ui.render", params(R"({"ids":[999]})"))), "error: no such node 999");

  const fs::path dir = fs::temp_directory_path() / ("mcp-headless-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  auto written = backend.call("ui.render", Value(Object{{"ids", Value(json::Array{Value(small)})},
                                                        {"path", Value((dir / "r.png").string())}}));
  ASSERT_TRUE(written.has_value()) << written.error();
  EXPECT_EQ(written->find("bytes")->as_u64(), fs::file_size(dir / "r.png"));
  auto shot = backend.call("ui.screenshot", Value(Object{{"path", Value((dir / "s.png").string())}}));
  ASSERT_TRUE(shot.has_value());
  EXPECT_EQ(shot->find("bytes"), nullptr);
  EXPECT_TRUE(fs::exists(dir / "s.png"));
  const std::string missing = (dir / "no" / "r.png").string();
  EXPECT_EQ(outcome(backend.call("ui.render", Value(Object{{"path", Value(missing)}}))),
            "error: " + missing + ": No such file or directory");
  fs::remove_all(dir);

  // Through a file in the private picture folder, which is gone afterwards.
  auto by_id = backend.capture_window_by_id(7);
  ASSERT_TRUE(by_id.has_value()) << by_id.error();
  EXPECT_EQ(*by_id, *backend.capture_window());
  auto folder = backend.pictures().path();
  ASSERT_TRUE(folder.has_value());
  struct stat st {};
  ASSERT_EQ(::stat(folder->c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_TRUE(fs::is_empty(*folder));
}

// One event as "kind x,y sx,sy pressure mods".
std::string shown(const engine::PointerEvent& e) {
  const char* kinds[] = {"down", "move", "up", "hover", "double"};
  std::string out = kinds[static_cast<int>(e.kind)];
  const auto n = [](double d) { return json::to_string(Value::f64_or_null(d)); };
  out += " " + n(e.x) + "," + n(e.y) + " " + n(e.sx) + "," + n(e.sy);
  out += e.pressure ? " p" + n(static_cast<double>(*e.pressure)) : std::string(" -");
  out += std::string(e.shift ? "S" : "") + (e.alt ? "A" : "") + (e.cmd ? "C" : "") + (e.ctrl ? "K" : "");
  return out;
}

TEST(McpHeadlessInput, PointerEvents) {
  HeadlessBackend backend = untitled();
  engine::ViewState& view = backend.engine().active_tab()->view;
  view.center_x = 0, view.center_y = 0, view.zoom = 2, view.view_width = 800, view.view_height = 600;
  const auto events = [&](std::string_view text) {
    auto got = headless_pointer_events(backend.engine(), params(text));
    if (!got) return "error: " + got.error();
    std::string out;
    for (const engine::PointerEvent& e : *got) out += (out.empty() ? "" : "; ") + shown(e);
    return out;
  };
  const std::pair<std::string_view, std::string_view> cases[] = {
      {R"({"x":10,"y":20})", "down 10.0,20.0 20.0,40.0 -; up 10.0,20.0 20.0,40.0 -"},
      {R"({"sx":400,"sy":300,"kind":"hover"})", "hover 0.0,0.0 0.0,0.0 -"},
      {R"({"x":"12px","y":5,"kind":"dblclick","shift":true,"cmd":"yes","ctrl":1,"alt":0})",
       "double 12.0,5.0 24.0,10.0 -SCK"},
      {R"({"x":1})", "error: pass x, y (page coordinates) or sx, sy (screen)"},
      {R"({"x":0,"y":0,"kind":"Click"})", "error: unknown pointer kind `Click` (down|move|up|click|double|hover|drag)"},
      // The point is checked before the kind.
      {R"({"x":"a","y":0,"kind":"Click"})", "error: pass x, y (page coordinates) or sx, sy (screen)"},
      {R"({"x":0,"y":0,"kind":"drag","to":[100,0],"steps":4,"pressure":0.2,"pressureTo":1})",
       "down 0.0,0.0 0.0,0.0 p0.20000000298023224; move 25.0,0.0 50.0,0.0 p0.4000000059604645; "
       "move 50.0,0.0 100.0,0.0 p0.6000000238418579; move 75.0,0.0 150.0,0.0 p0.800000011920929; "
       "move 100.0,0.0 200.0,0.0 p1.0; up 100.0,0.0 200.0,0.0 p1.0"},
      {R"({"x":0,"y":0,"kind":"drag","to":[100,0],"steps":2,"pressureTo":1})",
       "down 0.0,0.0 0.0,0.0 -; move 50.0,0.0 100.0,0.0 -; move 100.0,0.0 200.0,0.0 -; up 100.0,0.0 200.0,0.0 p1.0"},
      {R"({"x":0,"y":0,"kind":"drag","to":[8,"4px"],"steps":0,"pressure":7})",
       "down 0.0,0.0 0.0,0.0 p1.0; move 8.0,4.0 16.0,8.0 p1.0; up 8.0,4.0 16.0,8.0 p1.0"},
      {R"({"x":0,"y":0,"kind":"drag","to":[5]})", "error: bad `to`: expected [x, y]"},
      {R"({"x":0,"y":0,"kind":"drag","to":[]})", "error: bad `to`: expected [x, y]"},
      {R"({"x":0,"y":0,"kind":"drag","to":["a",1]})", "error: bad `to`: expected [x, y]"},
      {R"({"x":0,"y":0,"kind":"drag","to":"5,5"})", "error: drag needs `to: [x, y]`"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(events(text), expected) << text;
  const auto count = [&](std::string_view text) {
    auto got = headless_pointer_events(backend.engine(), params(text));
    return got ? got->size() : 0;
  };
  EXPECT_EQ(count(R"({"x":0,"y":0,"kind":"drag","to":[1,1],"steps":1000})"), 202u);
  EXPECT_EQ(count(R"({"x":0,"y":0,"kind":"drag","to":[1,1],"steps":2.5})"), 10u);
  EXPECT_EQ(count(R"({"x":0,"y":0,"kind":"drag","to":[1,1],"steps":"3"})"), 10u);

  // The events reach the canvas tools: a drag over empty canvas with the
  // Move tool is a marquee, and the next gesture works as well.
  for (int i = 0; i < 2; ++i) {
    const std::string said = outcome(backend.call("ui.pointer", params(R"({"x":0,"y":0,"kind":"drag","to":[9,9]})")));
    EXPECT_NE(said.rfind("error", 0), 0u) << said;
  }
  HeadlessBackend closed(engine::Engine::from_document(doc::Document("x"), collab_net::program_engine_services()));
  (void)closed.call("engine.execute", params(R"({"command":"file.close"})"));
  if (!closed.engine().active_tab()) {
    EXPECT_EQ(outcome(closed.call("ui.pointer", params(R"({"sx":1,"sy":1})"))),
              "error: pass x, y (page coordinates) or sx, sy (screen)");
  }
}

TEST(McpHeadlessInput, KeysAndTyping) {
  HeadlessBackend backend = untitled();
  const auto key = [&](std::string_view text) { return outcome(backend.call("ui.key", params(text))); };
  const auto run = [&](std::string_view command, std::string_view args) {
    return outcome(backend.call("engine.execute", params(R"({"command":")" + std::string(command) + R"(","params":)" +
                                                         std::string(args) + "}")));
  };
  EXPECT_EQ(key(R"({"key":5})"), "error: `key` required");
  EXPECT_EQ(key(R"({"key":"Escape"})"), R"({"command":"select.none","tool":"move"})");
  EXPECT_EQ(key(R"({"key":"Flurb"})"), "error: unknown key `Flurb`");
  EXPECT_EQ(key(R"({"key":"5","shift":true})"), "error: no shortcut for `5` with these modifiers");
  EXPECT_EQ(outcome(backend.call("ui.type", params(R"({"text":"x"})"))),
            "error: not editing text: double-click a text layer, press Enter on it, or run text.edit.begin {id}");
  EXPECT_EQ(outcome(backend.call("ui.type", params(R"({"text":5})"))), "error: `text` required");

  // Arrows pan the view with nothing selected and nudge a selection.
  const double before = backend.engine().active_tab()->view.center_x;
  EXPECT_TRUE(backend.call("ui.key", params(R"({"key":"ArrowRight","shift":true})")).has_value());
  EXPECT_NE(backend.engine().active_tab()->view.center_x, before);
  const doc::NodeId box = make_rectangle(backend, 40, 30);
  const auto x_of = [&](doc::NodeId id) {
    return backend.call("node.get", Value(Object{{"id", Value(id)}}))->find("x")->number_as_f64().value_or(-1);
  };
  const double x0 = x_of(box);
  EXPECT_TRUE(backend.call("ui.key", params(R"({"key":"ArrowRight","shift":true})")).has_value());
  EXPECT_EQ(x_of(box), x0 + 10);
  EXPECT_TRUE(backend.call("ui.key", params(R"({"key":"5"})")).has_value());
  EXPECT_EQ(backend.call("node.get", Value(Object{{"id", Value(box)}}))->find("opacity")->number_as_f64(), 0.5);

  // Enter: the rectangle tool places its default rectangle in the middle
  // of the view and goes back to Move; a text layer opens for editing.
  ASSERT_EQ(run("tool.set", R"({"tool":"rectangle"})"), R"({"tool":"rectangle"})");
  EXPECT_EQ(key(R"({"key":"Enter"})"), R"({"command":"select.children","tool":"move"})");
  ASSERT_EQ(backend.engine().active_tab()->selection.size(), 1u);
  const doc::Node* placed = backend.engine().active_tab()->document->node(backend.engine().active_tab()->selection[0]);
  ASSERT_NE(placed, nullptr);
  EXPECT_EQ(placed->type(), doc::NodeType::Rectangle);
  EXPECT_EQ(placed->width, 100);
  const doc::NodeId placed_id = placed->id;
  const auto placed_width = [&] { return backend.engine().active_tab()->document->node(placed_id)->width; };
  // A second Enter on the placed shape opens it for vector editing.
  EXPECT_EQ(key(R"({"key":"Enter"})"), R"({"command":"select.children","tool":"move"})");
  ASSERT_TRUE(backend.engine().active_tab()->edit.vector_edit.has_value());
  // In vector edit mode the keys edit points: Shift+Right nudges the
  // selected ones, Backspace deletes them, and Enter leaves the mode.
  EXPECT_EQ(run("vector.edit.select", R"({"vertices":[1]})"), R"({"ok":true})");
  EXPECT_EQ(key(R"({"key":"ArrowRight","shift":true})"), R"({"ok":true})");
  EXPECT_EQ(placed_width(), 110);
  EXPECT_EQ(key(R"({"key":"Backspace"})"), R"({"ok":true})");
  EXPECT_EQ(key(R"({"key":"Enter"})"), R"({"ok":true})");
  EXPECT_FALSE(backend.engine().active_tab()->edit.vector_edit.has_value());
  auto text = backend.call("engine.execute", params(R"({"command":"node.create","params":{"type":"text","text":"Hi"}})"));
  ASSERT_TRUE(text.has_value()) << text.error();
  const doc::NodeId text_id = text->find("id")->as_u64();
  EXPECT_EQ(key(R"({"key":"Enter"})"), R"({"command":"select.children","tool":"move"})");
  ASSERT_TRUE(backend.engine().active_tab()->edit.text_edit.has_value());
  EXPECT_EQ(outcome(backend.call("ui.type", params(R"({"text":"a\nb"})"))), R"({"ok":true})");
  EXPECT_EQ(key(R"({"key":"ArrowLeft","ctrl":true})"), R"({"ok":true,"textEdit":true})");
  EXPECT_EQ(key(R"({"key":"End","ctrl":true,"shift":true})"), R"({"ok":true,"textEdit":true})");
  EXPECT_EQ(key(R"({"key":"ArrowLeft","alt":true})"), R"({"ok":true,"textEdit":true})");
  // Hovering leaves the text being edited as it is.
  auto pointer = backend.call("ui.pointer", params(R"({"x":0,"y":0,"kind":"hover"})"));
  EXPECT_TRUE(pointer.has_value()) << pointer.error();
  ASSERT_TRUE(backend.engine().active_tab()->edit.text_edit.has_value());
  EXPECT_EQ(run("text.edit.end", "{}"), R"({"ok":true})");
  EXPECT_EQ(backend.call("node.get", Value(Object{{"id", Value(text_id)}}))->find("characters")->as_string(), "a\nb");
}

// Escape steps out one level per press, as in the editor, and "ui.inspect"
// shows the tool state a gesture leaves between calls.
TEST(McpHeadlessInput, EscapeStepsOutOneLevelAndInspectShowsTheTool) {
  HeadlessBackend backend = untitled();
  const auto key = [&](std::string_view text) { return outcome(backend.call("ui.key", params(text))); };
  const auto click = [&](double x, double y) {
    auto done = backend.call("ui.pointer", Value(Object{{"x", Value::f64_or_null(x)}, {"y", Value::f64_or_null(y)}}));
    EXPECT_TRUE(done.has_value()) << done.error();
  };
  const auto tool_state = [&] { return *backend.call("ui.inspect", Value())->find("tool"); };
  const auto vectors = [&] {
    std::size_t n = 0;
    for (const auto& [id, node] : backend.engine().active_tab()->document->nodes())
      n += node->type() == doc::NodeType::Vector ? 1 : 0;
    return n;
  };

  EXPECT_EQ(key(R"({"key":"P"})"), R"({"command":"tool.pen","tool":"pen"})");
  click(0, 0);
  click(50, 0);
  const Value drawing = tool_state();
  EXPECT_EQ(drawing.find("tool")->as_string(), "pen");
  EXPECT_EQ(drawing.find("overlay")->find("pen")->as_array().size(), 2u) << json::to_string(drawing);
  EXPECT_TRUE(drawing.find("overlay")->find("cursor")) << json::to_string(drawing);
  // The pen path ends and is kept; the tool stays.
  EXPECT_EQ(key(R"({"key":"Escape"})"), R"({"command":"select.none","tool":"pen"})");
  EXPECT_EQ(vectors(), 1u);
  EXPECT_EQ(tool_state().find("overlay")->find("pen")->as_array().size(), 0u);
  // Enter ends a path as well.
  click(0, 100);
  click(50, 100);
  EXPECT_EQ(key(R"({"key":"Enter"})"), R"({"command":"select.children","tool":"pen"})");
  EXPECT_EQ(vectors(), 2u);
  // A press left open is a gesture in progress; Escape cancels it and
  // nothing of it stays.
  ASSERT_EQ(key(R"({"key":"R"})"), R"({"command":"tool.rectangle","tool":"rectangle"})");
  ASSERT_TRUE(backend.call("ui.pointer", params(R"({"x":200,"y":200,"kind":"down"})")).has_value());
  ASSERT_TRUE(backend.call("ui.pointer", params(R"({"x":260,"y":240,"kind":"move"})")).has_value());
  EXPECT_TRUE(tool_state().find("busy")->as_bool());
  const std::size_t layers = backend.engine().active_tab()->document->nodes().size();
  EXPECT_EQ(key(R"({"key":"Escape"})"), R"({"command":"select.none","tool":"rectangle"})");
  EXPECT_FALSE(tool_state().find("busy")->as_bool());
  EXPECT_LT(backend.engine().active_tab()->document->nodes().size(), layers);
  // Then back to the Move tool, keeping the selection; then the selection
  // goes to the parents (none for a top-level layer).
  const std::size_t selected = backend.engine().active_tab()->selection.size();
  EXPECT_EQ(key(R"({"key":"Escape"})"), R"({"command":"select.none","tool":"move"})");
  EXPECT_EQ(backend.engine().active_tab()->selection.size(), selected);
  EXPECT_EQ(key(R"({"key":"Escape"})"), R"({"command":"select.none","tool":"move"})");
  EXPECT_TRUE(backend.engine().active_tab()->selection.empty());
}

}  // namespace
}  // namespace sketvane::mcp
