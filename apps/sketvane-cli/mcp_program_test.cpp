// The MCP server as agents start it: the real `sketvane-cli mcp` with its
// standard input and output, checked line by line.

#include <gtest/gtest.h>

#include <cstdlib>

#include <filesystem>
#include <fstream>

#include "base/base64.hpp"
#include "base/json/reader.hpp"
#include "base/json/writer.hpp"
#include "base/test_paths.hpp"
#include "cli_test_program.hpp"
#include "mcp.hpp"

namespace sketvane::cli {
namespace {

namespace fs = std::filesystem;
namespace json = base::json;
using testing::lines_of;
using testing::ProgramRun;
using testing::read_file;

// Every line on standard output is one JSON-RPC message.
void expect_only_protocol_lines(const std::string& out) {
  ASSERT_TRUE(out.empty() || out.ends_with('\n'));
  for (const std::string& line : lines_of(out)) {
    auto message = json::parse(line);
    ASSERT_TRUE(message.has_value()) << line;
    const auto is_response = [](const json::Value& m) {
      return m.is_object() && m.find("jsonrpc") && m.find("id") && (m.find("result") || m.find("error"));
    };
    if (message->is_array()) {
      for (const json::Value& m : message->as_array()) EXPECT_TRUE(is_response(m)) << line;
    } else {
      EXPECT_TRUE(is_response(*message)) << line;
    }
  }
}

class McpProgramTest : public testing::ScratchTest {
 public:
  ProgramRun serve(const std::string& input, const std::vector<std::string>& extra = {}) {
    const std::string in = path(".stdin");
    std::ofstream(in, std::ios::binary) << input;
    std::vector<std::string> args{"mcp"};
    args.insert(args.end(), extra.begin(), extra.end());
    return testing::run_program(dir_, args, -1, in);
  }
};

// A session file: "> " lines are sent (">" alone sends an empty line, ">!"
// a last line without its line feed), "< " lines are the expected output
// in order, "# " lines are comments. Returns how many sessions ran.
std::size_t run_sessions_in(McpProgramTest& test, const fs::path& folder) {
  // The engine clock is pinned, so that the times a session prints (comment
  // messages) are the same on every run.
  EXPECT_EQ(setenv("SKETVANE_CLOCK", "1767225600", 1), 0);
  struct Unpin {
    ~Unpin() { unsetenv("SKETVANE_CLOCK"); }
  } unpin;
  std::size_t sessions = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() != ".session") continue;
    ++sessions;
    SCOPED_TRACE(entry.path().filename().string());
    std::string input, expected;
    for (const std::string& line : lines_of(read_file(entry.path().string()))) {
      if (line.starts_with("> ")) {
        input += line.substr(2) + "\n";
      } else if (line == ">") {
        input += "\n";
      } else if (line.starts_with(">!")) {
        input += line.substr(2);
      } else if (line.starts_with("< ")) {
        expected += line.substr(2) + "\n";
      } else {
        EXPECT_TRUE(line.empty() || line.starts_with("#")) << line;
      }
    }
    const ProgramRun run = test.serve(input);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "sketvane MCP server (headless (in-process engine session; no window)) on stdio\n");
    const auto got = lines_of(run.out);
    const auto want = lines_of(expected);
    for (std::size_t i = 0; i < std::max(got.size(), want.size()); ++i) {
      EXPECT_EQ(i < got.size() ? got[i] : "<missing>", i < want.size() ? want[i] : "<none>") << "line " << i + 1;
    }
    expect_only_protocol_lines(run.out);
  }
  return sessions;
}

TEST_F(McpProgramTest, ScriptedSessions) {
  // Sessions open the command scripts' REST API file fixtures by their names.
  for (const char* fixture : {"rest_design.json", "rest_design_system.json"})
    fs::copy_file(fs::path(SKETVANE_TEST_DATA_DIR) / ".." / "scripts" / "fixtures" / fixture, path(fixture),
                  fs::copy_options::overwrite_existing);
  EXPECT_GE(run_sessions_in(*this, fs::path(SKETVANE_TEST_DATA_DIR) / ".." / "mcp" / "sessions"), 2u);
}

// Sessions that carry plugins are written at build time from
// tests/mcp/plugin_sessions, with the modules in Base64, into the folder
// "plugin-sessions" beside the console program.
TEST_F(McpProgramTest, AgentsImportAndRunPlugins) {
  EXPECT_GE(run_sessions_in(*this, fs::path(SKETVANE_CLI_PATH).parent_path() / "plugin-sessions"), 1u);
}

TEST_F(McpProgramTest, AnEmptyInputEndsAtOnce) {
  const ProgramRun run = serve("");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "sketvane MCP server (headless (in-process engine session; no window)) on stdio\n");
}

TEST_F(McpProgramTest, AttachValues) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err_start;
  };
  const std::string reach = "error: can't reach the tallowbay UI app at ";
  const std::string port = "error: --attach needs a port number, got `";
  const Case cases[] = {
      {{"--attach", "65536"}, 2, port + "65536`\n\n"},
      {{"--attach", "-1"}, 2, port + "-1`\n\n"},
      {{"--attach", "abc"}, 2, port + "abc`\n\n"},
      {{"--attach="}, 2, port + "`\n\n"},
      {{"--attach", "4100"}, 1, reach + "127.0.0.1:4100: "},
      {{"--attach", "004100"}, 1, reach + "127.0.0.1:4100: "},
      {{"--attach", "+4100"}, 1, reach + "127.0.0.1:4100: "},
      {{"--attach", "localhost:4100"}, 1, reach + "localhost:4100: "},
      // The token would cross the network in the clear: refused before any
      // connection is tried.
      {{"--attach", "192.168.1.20:4100"}, 1,
       reach + "192.168.1.20:4100: 192.168.1.20 is not a loopback address: the control port listens on this "
               "machine only, and its token is never sent over a network (start it with `sketvane --control PORT`)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    // Nothing listens for these runs: the token folder is a fresh one.
    const ProgramRun run = serve(R"({"id":1,"method":"ping"})" "\n", c.args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(run.err.starts_with(c.err_start)) << run.err;
    if (c.status == 1) {
      EXPECT_TRUE(run.err.ends_with(" (start it with `sketvane --control PORT`)\n")) << run.err;
    }
  }
  EXPECT_EQ(attach_address("7400"), "127.0.0.1:7400");
  EXPECT_EQ(attach_address("[::1]:7400"), "[::1]:7400");
}

// A tool call that changes the document: a file made with `run` is opened,
// saved elsewhere, and the saved file holds the same layers.
TEST_F(McpProgramTest, OpenAndSaveChangeTheDocument) {
  std::ofstream(path("make.jsonl"))
      << R"({"command":"node.create","params":{"type":"rectangle","name":"Card","width":40,"height":30}})" "\n";
  ASSERT_EQ(testing::run_program(dir_, {"run", "make.jsonl", "--out", "a.sketvane"}).status, 0);

  const std::string input =
      R"({"id":1,"method":"tools/call","params":{"name":"open_file","arguments":{"path":")" + path("a.sketvane") +
      R"("}}})" "\n" R"({"id":2,"method":"tools/call","params":{"name":"save_file","arguments":{"path":")" +
      path("b.sketvane") + R"("}}})" "\n" R"({"id":3,"method":"tools/call","params":{"name":"inspect_ui"}})" "\n";
  const ProgramRun run = serve(input);
  ASSERT_EQ(run.status, 0) << run.err;
  expect_only_protocol_lines(run.out);
  const auto lines = lines_of(run.out);
  ASSERT_EQ(lines.size(), 3u) << run.out;
  for (const std::string& line : lines) {
    auto answer = json::parse(line);
    ASSERT_TRUE(answer.has_value());
    EXPECT_FALSE(answer->find("result")->find("isError")->as_bool()) << line;
  }
  auto opened = json::parse(json::parse(lines[0])->find("result")->find("content")->as_array()[0].find("text")->as_string());
  ASSERT_TRUE(opened.has_value());
  EXPECT_NE(json::to_string(*opened->find("document")).find("\"Card\""), std::string::npos);
  auto state = json::parse(json::parse(lines[2])->find("result")->find("content")->as_array()[0].find("text")->as_string());
  ASSERT_TRUE(state.has_value());
  EXPECT_EQ(state->find("state")->find("path")->as_string(), path("b.sketvane"));
  EXPECT_FALSE(state->find("state")->find("dirty")->as_bool());

  const ProgramRun info = testing::run_program(dir_, {"info", "b.sketvane", "--json"});
  ASSERT_EQ(info.status, 0) << info.err;
  EXPECT_NE(info.out.find("\"topLevel\": 1"), std::string::npos) << info.out;
}

// An agent's session: tool calls sent in order to one server process, each
// answer read back as its result object.
class McpAgentTest : public McpProgramTest {
 protected:
  struct Call {
    std::string tool;
    std::string arguments;
  };

  // The results in order; the process has ended when this returns.
  std::vector<json::Value> tools(const std::vector<Call>& calls) {
    std::string input;
    for (std::size_t i = 0; i < calls.size(); ++i) {
      // One line per request: the arguments may be written over several.
      std::string arguments;
      for (char c : calls[i].arguments)
        if (c != '\n') arguments += c;
      input += R"({"jsonrpc":"2.0","id":)" + std::to_string(i + 1) + R"(,"method":"tools/call","params":{"name":")" +
               calls[i].tool + R"(","arguments":)" + arguments + "}}\n";
    }
    const ProgramRun run = serve(input);
    EXPECT_EQ(run.status, 0) << run.err;
    expect_only_protocol_lines(run.out);
    std::vector<json::Value> results;
    for (const std::string& line : lines_of(run.out)) {
      auto answer = json::parse(line);
      const json::Value* result = answer ? answer->find("result") : nullptr;
      results.push_back(result ? *result : json::Value());
    }
    EXPECT_EQ(results.size(), calls.size()) << run.out;
    results.resize(calls.size());
    return results;
  }

  static bool is_error(const json::Value& result) {
    const json::Value* flag = result.find("isError");
    return !flag || flag->as_bool();
  }
  static std::string text(const json::Value& result) {
    const json::Value* content = result.find("content");
    if (!content || content->as_array().empty()) return "<no content>";
    const json::Value* t = content->as_array().back().find("text");
    return t ? std::string(t->as_string()) : "<no text>";
  }
  static json::Value value(const json::Value& result) {
    auto v = json::parse(text(result));
    EXPECT_TRUE(v.has_value()) << text(result);
    return v ? *v : json::Value();
  }

  // A layer count and names of a saved file, through the console program.
  std::string info(const std::string& file) {
    const ProgramRun run = testing::run_program(dir_, {"info", file, "--json"});
    EXPECT_EQ(run.status, 0) << run.err;
    return run.out;
  }

  // Runs an outside checker in the scratch folder; its exit status.
  int check_with(const std::string& command) { return std::system(("cd '" + dir_ + "' && " + command + " >/dev/null 2>&1").c_str()); }
};

// Commands run by id, several as one undo step, and a batch whose step
// fails leaves the document as it was.
TEST_F(McpAgentTest, CommandToolsChangeTheDocument) {
  const auto r = tools({
      {"list_commands", R"({"filter":"AUTO LAYOUT"})"},
      {"run_command", R"({"command":"node.create","params":{"type":"rectangle","name":"Base","width":10,"height":10}})"},
      {"batch", R"({"label":"Five","commands":[
          {"command":"node.create","params":{"type":"rectangle","name":"B1","width":10,"height":10}},
          {"command":"node.create","params":{"type":"rectangle","name":"B2","width":10,"height":10}},
          {"command":"node.create","params":{"type":"ellipse","name":"B3","width":10,"height":10}},
          {"command":"node.set","params":{"props":{"fills":[{"type":"solid","color":"#ff0000"}]}}},
          {"command":"node.set","params":{"props":{"name":"B3 red"}}}]})"},
      {"inspect_document", R"({"depth":1})"},
      {"undo", "{}"},
      {"inspect_document", R"({"depth":1})"},
      {"batch", R"({"commands":[{"command":"node.create","params":{"type":"rectangle","name":"Lost"}},
                                {"command":"node.set","params":{"ids":[999999],"props":{"name":"x"}}}]})"},
      {"batch", R"({"commands":[{"command":"node.create","params":{"type":"rectangle","name":"Never"}},{"params":{}}]})"},
      {"run_command", R"({"command":"file.save","params":{"path":"commands.sketvane"}})"},
  });
  EXPECT_FALSE(is_error(r[0]));
  EXPECT_NE(text(r[0]).find("layout.add"), std::string::npos) << text(r[0]);
  EXPECT_FALSE(is_error(r[1])) << text(r[1]);
  ASSERT_FALSE(is_error(r[2])) << text(r[2]);
  EXPECT_EQ(value(r[2]).as_array().size(), 5u);
  const std::string after_batch = json::to_string(value(r[3]));
  EXPECT_NE(after_batch.find("\"B3 red\""), std::string::npos) << after_batch;
  EXPECT_EQ(json::to_string(value(r[4])), R"({"undone":true})");
  const std::string after_undo = json::to_string(value(r[5]));
  EXPECT_NE(after_undo.find("\"Base\""), std::string::npos);
  for (std::string_view name : {"\"B1\"", "\"B2\"", "\"B3 red\"", "\"B3\""})
    EXPECT_EQ(after_undo.find(name), std::string::npos) << name << " " << after_undo;
  // The failing step's own error, and nothing of the batch kept.
  EXPECT_TRUE(is_error(r[6]));
  EXPECT_NE(text(r[6]).find("999999"), std::string::npos) << text(r[6]);
  EXPECT_EQ(text(r[6]).find("step"), std::string::npos) << text(r[6]);
  EXPECT_TRUE(is_error(r[7]));
  EXPECT_EQ(text(r[7]), "step 1: `command` must be a string");
  ASSERT_FALSE(is_error(r[8])) << text(r[8]);
  const std::string saved = info("commands.sketvane");
  EXPECT_NE(saved.find("\"topLevel\": 1"), std::string::npos) << saved;
}

// Layers made and changed through the layer and property tools, with the
// paint shorthands, as the saved file shows them.
TEST_F(McpAgentTest, LayerAndPropertyToolsBuildAScreen) {
  const auto r = tools({
      {"create_node", R"({"type":"frame","name":"Phone","width":393,"height":852,"props":{"fills":[{"type":"solid","color":"#ffffff"}]}})"},
      {"set_properties", R"({"props":{"layout":"vertical","gap":16,"padding":24}})"},
      {"create_node", R"({"type":"frame","name":"Button","width":200,"height":48,"props":{"fills":[{"type":"linearGradient","stops":["#000000","#ffffff"]}]}})"},
      {"get_node", R"({"id":"0:1","depth":0})"},
      {"select", R"({"ids":[]})"},
      {"inspect_document", R"({"depth":2,"allPages":true})"},
      {"get_node", R"({"id":999999})"},
      {"create_node", R"({"type":"blob"})"},
      {"save_file", R"({"path":"screen.sketvane"})"},
  });
  ASSERT_FALSE(is_error(r[0])) << text(r[0]);
  const json::Value phone = value(r[0]);
  const std::uint64_t phone_id = phone.find("id")->as_u64();
  EXPECT_EQ(phone.find("node")->find("name")->as_string(), "Phone");
  ASSERT_FALSE(is_error(r[1])) << text(r[1]);
  // Without ids: the selection, which is the new frame.
  const json::Value set = value(r[1]);
  ASSERT_EQ(set.find("nodes")->as_array().size(), 1u) << json::to_string(set);
  EXPECT_EQ(set.find("nodes")->as_array()[0].find("id")->as_u64(), phone_id);
  ASSERT_FALSE(is_error(r[2])) << text(r[2]);
  EXPECT_NE(json::to_string(value(r[2])).find("\"gradient\""), std::string::npos) << text(r[2]);
  EXPECT_EQ(json::to_string(value(r[4])), R"({"selection":[]})");
  EXPECT_FALSE(is_error(r[5])) << text(r[5]);
  EXPECT_TRUE(is_error(r[6]));
  EXPECT_NE(text(r[6]).find("999999"), std::string::npos) << text(r[6]);
  EXPECT_TRUE(is_error(r[7]));
  ASSERT_FALSE(is_error(r[8])) << text(r[8]);
  const std::string saved = info("screen.sketvane");
  EXPECT_NE(saved.find("\"topLevel\": 2"), std::string::npos) << saved;
}

// An agent opens every starter of the catalogue in turn: each opens as a
// new document named as the catalogue lists it, and its screenshot is a
// valid picture of its first page.
TEST_F(McpAgentTest, EveryTemplateOpensAndItsFirstPageScreenshots) {
  const std::vector<std::string> ids = {"mobile-app",    "landing-page",  "dashboard", "design-system",
                                        "wireframe-kit", "social-posts", "slides",    "icon-set"};
  std::vector<Call> calls = {{"run_command", R"({"command":"template.list","params":{}})"}};
  for (const std::string& id : ids) {
    calls.push_back({"run_command", R"({"command":"file.newFromTemplate","params":{"template":")" + id + R"("}})"});
    calls.push_back({"inspect_document", R"({"depth":0})"});
    calls.push_back({"screenshot", R"({"maxSize":256})"});
  }
  const auto r = tools(calls);
  ASSERT_FALSE(is_error(r[0])) << text(r[0]);
  const json::Value listed = value(r[0]);
  ASSERT_EQ(listed.as_array().size(), ids.size()) << text(r[0]);
  for (std::size_t i = 0; i < ids.size(); ++i) {
    SCOPED_TRACE(ids[i]);
    const json::Value& entry = listed.as_array()[i];
    EXPECT_EQ(entry.find("id")->as_string(), ids[i]);
    const json::Value& opened = r[1 + 3 * i];
    ASSERT_FALSE(is_error(opened)) << text(opened);
    const json::Value document = value(r[2 + 3 * i]);
    EXPECT_EQ(document.find("name")->as_string(), entry.find("name")->as_string());
    const json::Value& shot = r[3 + 3 * i];
    ASSERT_FALSE(is_error(shot)) << text(shot);
    EXPECT_EQ(value(shot).find("source")->as_string(), "page") << text(shot);
    auto png = base::base64_decode(shot.find("content")->as_array()[0].find("data")->as_string());
    ASSERT_TRUE(png.has_value());
    const std::string file = "template-" + ids[i] + ".png";
    std::ofstream(path(file), std::ios::binary) << std::string(png->begin(), png->end());
    EXPECT_EQ(check_with("pngcheck " + file), 0);
  }
}

// Exports and screenshots decode to files that outside tools accept.
TEST_F(McpAgentTest, ExportsAndScreenshotsAreValidFiles) {
  const auto r = tools({
      {"create_node", R"({"type":"rectangle","name":"Card","width":400,"height":100,"props":{"fills":["#3366ff"]}})"},
      {"export", R"({"format":"PNG"})"},
      {"export", R"({"format":"svg"})"},
      {"export", R"({"format":"pdf"})"},
      {"export", R"({"format":"png","path":"card.png","scale":2})"},
      {"screenshot", R"({"maxSize":100})"},
      {"screenshot", R"({"window":true,"scale":0.5})"},
      {"export", R"({"format":"gif"})"},
  });
  ASSERT_FALSE(is_error(r[0])) << text(r[0]);
  const auto bytes_of = [](const json::Value& result, std::size_t item) {
    auto b = base::base64_decode(result.find("content")->as_array()[item].find("data")->as_string());
    EXPECT_TRUE(b.has_value());
    return b ? std::string(b->begin(), b->end()) : std::string();
  };
  ASSERT_FALSE(is_error(r[1])) << text(r[1]);
  std::ofstream(path("export.png"), std::ios::binary) << bytes_of(r[1], 0);
  EXPECT_EQ(check_with("pngcheck export.png"), 0);
  EXPECT_EQ(text(r[1]), R"({"bytes":)" + std::to_string(bytes_of(r[1], 0).size()) + R"(,"format":"png","height":100,"width":400})");
  ASSERT_FALSE(is_error(r[2])) << text(r[2]);
  std::ofstream(path("export.svg")) << text(r[2]);
  EXPECT_EQ(check_with("rsvg-convert -o svg.png export.svg"), 0);
  ASSERT_FALSE(is_error(r[3])) << text(r[3]);
  auto pdf = base::base64_decode(value(r[3]).find("data")->as_string());
  ASSERT_TRUE(pdf.has_value());
  std::ofstream(path("export.pdf"), std::ios::binary) << std::string(pdf->begin(), pdf->end());
  EXPECT_EQ(check_with("qpdf --check export.pdf"), 0);
  ASSERT_FALSE(is_error(r[4])) << text(r[4]);
  EXPECT_EQ(check_with("pngcheck card.png"), 0);
  ASSERT_FALSE(is_error(r[5])) << text(r[5]);
  EXPECT_EQ(text(r[5]), R"({"height":25,"ids":[],"scale":0.25,"source":"page","width":100})");
  std::ofstream(path("shot.png"), std::ios::binary) << bytes_of(r[5], 0);
  EXPECT_EQ(check_with("pngcheck shot.png"), 0);
  // No window in the headless session: the page is rendered.
  EXPECT_EQ(text(r[6]), R"({"height":50,"ids":[],"scale":0.5,"source":"page","width":200})");
  EXPECT_EQ(text(r[7]), "unknown format `gif` (png|jpg|svg|webp|pdf|fig)");
}

// A page picture is drawn at most 4096 pixels on its longer side, and the
// answer gives the scale it was drawn at: 8192 / 10000 was asked for, and
// the answer said so of a picture drawn at 4096 / 10000.
TEST_F(McpAgentTest, APagePicturePastItsCapAnswersTheScaleUsed) {
  const auto r = tools({
      {"create_node", R"({"type":"rectangle","name":"Strip","width":10000,"height":100})"},
      {"screenshot", R"({"maxSize":8192})"},
      {"screenshot", R"({"maxSize":8192,"ids":[2]})"},
  });
  ASSERT_FALSE(is_error(r[0])) << text(r[0]);
  ASSERT_FALSE(is_error(r[1])) << text(r[1]);
  EXPECT_EQ(text(r[1]), R"({"height":41,"ids":[],"scale":0.4096,"source":"page","width":4096})");
  // Named layers have no such cap.
  ASSERT_FALSE(is_error(r[2])) << text(r[2]);
  EXPECT_EQ(text(r[2]), R"({"height":82,"ids":[2],"scale":0.8192,"source":"layers","width":8192})");
}

// Keys and typing reach the engine's shortcuts and text editing; the
// pointer draws with the tool the call names.
TEST_F(McpAgentTest, InputToolsReachTheEngine) {
  const auto r = tools({
      {"create_node", R"({"type":"text","name":"Title","text":"Hello"})"},
      {"type_text", R"({"id":"0:2","text":"Sign in"})"},
      {"key", R"({"key":"Enter"})"},
      {"type_text", R"({"text":"!"})"},
      {"key", R"({"key":"Escape"})"},
      {"key", R"({"key":"Escape"})"},
      {"inspect_document", R"({"depth":0})"},
      {"pointer", R"({"x":10,"y":10,"tool":"rectangle","kind":"drag","to":[50,50]})"},
      {"inspect_ui", "{}"},
      {"type_text", R"({"text":"x"})"},
      {"save_file", R"({"path":"typed.sketvane"})"},
  });
  ASSERT_FALSE(is_error(r[0])) << text(r[0]);
  const std::uint64_t id = value(r[0]).find("id")->as_u64();
  ASSERT_EQ(id, 2u) << "the case's ids assume the page is layer 1";
  ASSERT_FALSE(is_error(r[1])) << text(r[1]);
  EXPECT_NE(text(r[1]).find("Sign in"), std::string::npos) << text(r[1]);
  EXPECT_EQ(json::to_string(value(r[2])), R"({"command":"select.children","tool":"move"})");
  EXPECT_EQ(json::to_string(value(r[3])), R"({"ok":true})");
  EXPECT_FALSE(is_error(r[4])) << text(r[4]);
  EXPECT_FALSE(is_error(r[5])) << text(r[5]);
  // A rectangle from (10, 10) to (50, 50), selected, and the tool back to
  // Move.
  ASSERT_FALSE(is_error(r[7])) << text(r[7]);
  EXPECT_EQ(json::to_string(value(r[7])), R"({"selection":[3],"textEdit":null,"tool":"move"})");
  EXPECT_NE(text(r[8]).find("\"move\""), std::string::npos) << text(r[8]);
  EXPECT_TRUE(is_error(r[9]));
  ASSERT_FALSE(is_error(r[10])) << text(r[10]);
  const ProgramRun dump = testing::run_program(dir_, {"info", "typed.sketvane", "--json"});
  EXPECT_EQ(dump.status, 0);
  EXPECT_NE(dump.out.find(R"("topLevel": 2)"), std::string::npos) << "the text and the rectangle were saved: " << dump.out;
}

// A point whose handles were bent out to the largest numbers and which was
// then dragged there itself leaves curves whose distances overflow; the
// next press beside them is still answered, where the search for the
// nearest point on them never ended and the server stopped answering.
TEST_F(McpAgentTest, APressBesideCurvesAtTheLargestNumbersIsAnswered) {
  const auto r = tools({
      {"create_node", R"({"type":"rectangle","name":"Box","x":0,"y":0,"width":100,"height":100})"},
      {"run_command", R"({"command":"vector.edit.begin","params":{"ids":[2]}})"},
      {"run_command", R"({"command":"vector.edit.tool","params":{"tool":"bend"}})"},
      {"pointer", R"({"kind":"drag","x":0,"y":0,"to":[1e308,1e308]})"},
      {"run_command", R"({"command":"vector.edit.tool","params":{"tool":"move"}})"},
      {"pointer", R"({"kind":"drag","x":0,"y":0,"to":[1e308,1e308]})"},
      {"pointer", R"({"kind":"drag","x":50,"y":50,"to":[1e308,-1e308]})"},
      {"pointer", R"({"kind":"hover","x":50,"y":50})"},
      {"run_command", R"({"command":"vector.edit.state"})"},
  });
  for (std::size_t i = 0; i < r.size(); ++i) EXPECT_FALSE(is_error(r[i])) << i << ": " << text(r[i]);
  EXPECT_NE(text(r[8]).find("\"segments\""), std::string::npos) << text(r[8]);
}

}  // namespace
}  // namespace sketvane::cli
