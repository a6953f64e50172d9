// The tools' edge cases as data: each case under tests/mcp/tools names a
// tool and its arguments, the backend calls it must make in order, and its
// outcome. The backend answers from a fixed script (below), so a case shows
// exactly what a tool sends and how it reads the answers.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/base64.hpp"
#include "base/json/reader.hpp"
#include "base/json/writer.hpp"
#include "base/test_paths.hpp"
#include "mcp/mcp_test_support.hpp"
#include "mcp/tools.hpp"

namespace sketvane::mcp::tools {
namespace {

namespace fs = std::filesystem;
using json::Object;
using json::Value;
using mcp::testing::FakeBackend;

// A PNG signature and header of a 3 by 2 picture.
const Bytes kPng = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                    0, 0, 0, 3, 0, 0, 0, 2, 8, 6, 0, 0, 0, 0, 0, 0, 0};

// A text that does not parse is reported with its content and replaced by a null value, so the
// remaining cases still run.
Value parsed(std::string_view text) {
  auto v = json::parse(text);
  EXPECT_TRUE(v.has_value()) << text;
  return v ? *v : Value();
}

// Takes arbitrary bytes, not only text; the SVG answer below relies on that.
std::string b64(std::string_view text) {
  return base::base64_encode(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// The scripted answers.
CallResult answer(std::string_view method, const Value& params) {
  // Both "command" and "params" have to be present in every execute call, as the script reads them
  // without checking.
  if (method == "engine.execute") {
    const std::string_view command = params.find("command")->as_string();
    const Value& args = *params.find("params");
    if (command == "fail.me") return std::unexpected("engine says no");
    if (command == "node.create") return parsed(R"~({"id":42})~");
    if (command == "text.edit.begin" && args.find("id")->as_u64() == 404) {
      return std::unexpected("invalid parameters for `text.edit.begin`: no such node 404");
    }
    if (command == "file.export") {
      // An export to a path answers with the path alone; only exports without one carry data.
      if (const Value* path = args.find("path")) return Value(Object{{"path", *path}});
      const Value* format = args.find("format");
      const std::string f(format ? format->as_string() : "png");
      // The picture comes as a data URL, while the formats below come as bare base64, so a tool
      // has to cope with both forms.
      if (f == "png") return Value(Object{{"data", Value("data:image/png;base64," + base::base64_encode(kPng))}, {"format", Value("png")}});
      // The byte FF makes this SVG invalid as UTF-8, which matters to a tool that returns it as
      // text.
      if (f == "svg") return Value(Object{{"data", Value(b64("<svg>\xFF</svg>"))}, {"format", Value("svg")}});
      if (f == "pdf") return Value(Object{{"data", Value(b64("%PDF-1.7"))}, {"format", Value("pdf")}, {"warnings", parsed("[\"w\"]")}});
      // No "format" member in this answer, unlike its neighbours.
      if (f == "webp") return Value(Object{{"data", Value(b64("RIFF"))}});
      // "@@" is not base64, so decoding it has to fail.
      if (f == "fig") return Value(Object{{"data", Value("@@")}, {"format", Value("fig")}});
      return Value(Object{{"data", Value(b64("jj"))}, {"format", Value(f)}});
    }
    if (command == "command.batch") return parsed(R"~([{"ok":true}])~");
    // A file a tab holds (doc.list below) is switched to: the index alone.
    if (command == "file.open") {
      const std::string_view path = args.find("path")->as_string();
      // The indexes of these two files agree with their places in the doc.list answer below and
      // must be changed together with it.
      if (path == "open.sketvane") return parsed(R"~({"index":1})~");
      if (path == "clean.sketvane") return parsed(R"~({"index":0})~");
      // Any other path counts as newly opened: index 3 follows the three tabs listed below, and
      // "repairs" is present.
      return parsed(R"~({"index":3,"repairs":[]})~");
    }
    if (command == "doc.list") {
      // One tab that is active and unchanged, one with unsaved changes, and one that has no path
      // yet.
      return parsed(R"~([{"active":true,"dirty":false,"index":0,"name":"Clean","path":"clean.sketvane"},
                         {"active":false,"dirty":true,"index":1,"name":"Open","path":"open.sketvane"},
                         {"active":false,"dirty":false,"index":2,"name":"Untitled","path":null}])~");
    }
    return parsed(R"~({"ok":true})~");
  }
  if (method == "node.get") {
    // Two ways for a node to be missing: 404 answers null, 500 fails with a text. Ids without a
    // branch of their own get a node without bounds.
    const std::uint64_t id = params.find("id")->as_u64();
    if (id == 404) return Value();
    if (id == 500) return std::unexpected("no such node 500");
    if (id == 1) return parsed(R"~({"absoluteBounds":{"height":1000,"width":1000,"x":0,"y":0},"id":1})~");
    // The width is written as 1000.0 while the other sizes are integers, so bounds must be read as
    // either. Node 2 ends at x 4000, which makes nodes 1 and 2 together 4000 wide and 1000 high.
    if (id == 2) return parsed(R"~({"absoluteBounds":{"height":1000,"width":1000.0,"x":3000,"y":0},"id":2})~");
    return Value(Object{{"id", Value(id)}});
  }
  if (method == "document.inspect") {
    // The selection holds a text between two ids, so a reader of it meets an element that is no
    // id.
    return parsed(R"~({"currentPage":9,"pages":[{"children":[{"id":1},{"id":2}],"id":9}],"selection":[5,"x",6]})~");
  }
  if (method == "engine.commands") {
    // The entries differ in shape: members that are null, members left out, a label with letters
    // outside ASCII, and an element that is not an object at all.
    return parsed(R"~([{"id":"layout.add","label":"Add auto layout","menu":"Object","params":"{ids?}","shortcut":"Shift+A","undoable":true},
                      {"id":"view.fit","label":"Zoom to fit","menu":null,"params":"","shortcut":null,"undoable":false},
                      "stray",
                      {"id":"align.left","label":"Align left ΣΑΣ","params":"{ids?}","undoable":true}])~");
  }
  if (method == "ui.type" && params.find("text")->as_string() == "FAIL") return std::unexpected("typing failed");
  if (method == "ui.render" || method == "ui.screenshot") {
    // The picture is handed over through the file named in the call, not in the answer. The
    // temporary stream closes at the end of this statement, so the file is complete before the
    // tool reads it.
    std::ofstream(std::string(params.find("path")->as_string()), std::ios::binary)
        .write(reinterpret_cast<const char*>(kPng.data()), static_cast<std::streamsize>(kPng.size()));
    return parsed("{}");
  }
  return parsed(R"~({"ok":true})~");
}

// A call as the case files write it; a picture path, fresh every run, is
// shown as "*".
std::string shown_call(const std::pair<std::string, Value>& call) {
  // Changes a copy, so the backend's log keeps the real path. Paths of other methods, such as an
  // export's, are shown as sent.
  Value params = call.second;
  if (params.is_object() && params.find("path") && (call.first == "ui.render" || call.first == "ui.screenshot")) {
    params.mut_object().insert("path", Value("*"));
  }
  return call.first + " " + json::to_string(params);
}

// The outcome as the case files write it: "error <text>", "text <text>",
// "image <mime type> <facts>", or the compact form of a JSON result.
std::string shown_outcome(const ToolResult& r) {
  // `at` throws on a result without content, which fails the test instead of reading past the end.
  const Value& first = r.content.at(0);
  if (first.find("type")->as_string() == "image") {
    // An image result has a second element whose text holds the facts.
    return "image " + std::string(first.find("mimeType")->as_string()) + " " +
           std::string(r.content.at(1).find("text")->as_string());
  }
  const std::string text(first.find("text")->as_string());
  if (r.is_error) return "error " + text;
  // Only text with a line break is tried as JSON and shown in compact form. A one-line answer such
  // as "42" would parse too, but is shown as "text 42".
  if (auto v = json::parse(text); v && text.find('\n') != std::string::npos) return json::to_string(*v);
  std::string escaped;
  // Line breaks are written as a backslash and an n, because an outcome has to fit on one line of
  // a case file.
  for (char c : text) escaped += c == '\n' ? std::string("\\n") : std::string(1, c);
  return "text " + escaped;
}

struct Case {
  // File name and line number of the "tool" line, used as the trace text of a failure.
  std::string where;
  std::string tool;
  // Kept as JSON text and parsed only when the case runs.
  std::string arguments;
  std::vector<std::string> calls;
  std::string outcome;
  // "window" cases run on a backend without a window.
  bool windowless = false;
};

// A "call" or "=>" line belongs to the latest tool line, so a tool line has to come before them.
// Empty lines and lines starting with "#" are skipped but still counted, which keeps the reported
// line numbers right.
std::vector<Case> read_cases(const fs::path& file) {
  std::vector<Case> cases;
  std::ifstream in(file);
  std::string line;
  std::size_t number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (line.empty() || line.starts_with("#")) continue;
    const std::size_t space = line.find(' ');
    const std::string word = line.substr(0, space);
    const std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
    if (word == "tool" || word == "headless-tool") {
      Case c;
      c.where = file.filename().string() + ":" + std::to_string(number);
      // Only the first space splits: `get_node {"id": 3}` gives the tool "get_node" and keeps the
      // space inside the arguments. Without a space the arguments are an empty object.
      const std::size_t gap = rest.find(' ');
      c.tool = rest.substr(0, gap);
      c.arguments = gap == std::string::npos ? "{}" : rest.substr(gap + 1);
      c.windowless = word == "headless-tool";
      cases.push_back(std::move(c));
    } else if (word == "call") {
      cases.back().calls.push_back(rest);
    } else if (word == "=>") {
      cases.back().outcome = rest;
    } else {
      // An unknown word fails the test but does not stop the reading, so every such line is
      // reported.
      ADD_FAILURE() << file << ":" << number << ": " << line;
    }
  }
  return cases;
}

class WindowlessBackend final : public McpBackend {
 public:
  CallResult call(std::string_view method, Value params) override {
    // Logged before the answer is made, so calls that fail are on record as well.
    calls.emplace_back(std::string(method), params);
    return answer(method, params);
  }
  bool has_window() const override { return false; }
  std::string describe() const override { return "windowless"; }
  std::vector<std::pair<std::string, Value>> calls;
};

TEST(McpToolCases, EveryCaseFile) {
  const fs::path folder = fs::path(SKETVANE_TEST_DATA_DIR) / ".." / "mcp" / "tools";
  std::size_t files = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() != ".cases") continue;
    ++files;
    for (const Case& c : read_cases(entry.path())) {
      SCOPED_TRACE(c.where);
      // New backends for each case, so the call logs start empty and no case sees another's calls.
      FakeBackend windowed(answer);
      WindowlessBackend windowless;
      // The cast gives both branches the base type; the two backend classes have no common type
      // otherwise.
      McpBackend& backend = c.windowless ? static_cast<McpBackend&>(windowless) : windowed;
      const ToolResult result = call(backend, c.tool, parsed(c.arguments));
      EXPECT_EQ(shown_outcome(result), c.outcome);
      const auto& calls = c.windowless ? windowless.calls : windowed.calls;
      std::vector<std::string> got;
      for (const auto& made : calls) got.push_back(shown_call(made));
      // Compares the whole sequence, so a missing, extra or reordered call fails even when the
      // outcome is right.
      EXPECT_EQ(got, c.calls);
    }
  }
  // Guards against a folder with too few case files, where the loop would pass having checked
  // little or nothing.
  EXPECT_GE(files, 4u);
}

// The fit measures at most 500 layers, however many the page has; all of
// them are still rendered.
TEST(McpToolCases, ScreenshotMeasuresTheFirstFiveHundredLayers) {
  json::Array children;
  // Ids run from 1 to 600 in page order, so the layer with id 550 lies beyond the first 500.
  for (std::uint64_t id = 1; id <= 600; ++id) children.emplace_back(Object{{"id", Value(id)}});
  const Value document(Object{{"currentPage", Value(1000)},
                              {"pages", Value(json::Array{Value(Object{{"children", Value(children)}, {"id", Value(1000)}})})}});
  std::size_t measured = 0;
  std::size_t rendered = 0;
  // Only the page and its nodes are answered here. Other calls go to the common script, which also
  // writes the picture file the tool reads.
  FakeBackend backend([&](std::string_view method, const Value& params) -> CallResult {
    if (method == "document.inspect") return document;
    if (method == "node.get") {
      ++measured;
      // One layer far out: the fit would shrink the scale if it were read.
      const std::uint64_t id = params.find("id")->as_u64();
      return parsed(id == 550 ? R"({"absoluteBounds":{"x":0,"y":0,"width":100000,"height":1}})"
                              : R"({"absoluteBounds":{"x":0,"y":0,"width":100,"height":100}})");
    }
    if (method == "ui.render") rendered = params.find("ids")->as_array().size();
    return answer(method, params);
  });
  const ToolResult result = call(backend, "screenshot", Value());
  // The scale of 1.0 shows that the far layer was not measured, and the 3 by 2 size comes from the
  // scripted picture, not from the layers.
  EXPECT_EQ(shown_outcome(result), R"(image image/png {"height":2,"ids":[],"scale":1.0,"source":"page","width":3})");
  EXPECT_EQ(measured, 500u);
  EXPECT_EQ(rendered, 600u);
}

}  // namespace
}  // namespace sketvane::mcp::tools
