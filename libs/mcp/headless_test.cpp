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

}  // namespace
}  // namespace sketvane::mcp
