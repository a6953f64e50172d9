// The MCP server as agents start it: the real `sketvane-cli mcp` with its
// standard input and output, checked line by line.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/json/reader.hpp"
#include "base/json/writer.hpp"
#include "cli_test_program.hpp"
#include "mcp.hpp"

namespace sketvane::cli {
namespace {

namespace fs = std::filesystem;
namespace json = base::json;
using testing::ProgramRun;
using testing::read_file;

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    auto end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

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
 protected:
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
// in order, "# " lines are comments.
TEST_F(McpProgramTest, ScriptedSessions) {
  const fs::path folder = fs::path(SKETVANE_TEST_DATA_DIR) / ".." / "mcp" / "sessions";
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
        ASSERT_TRUE(line.empty() || line.starts_with("#")) << line;
      }
    }
    const ProgramRun run = serve(input);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "sketvane MCP server (headless (in-process engine session; no window)) on stdio\n");
    const auto got = lines_of(run.out);
    const auto want = lines_of(expected);
    for (std::size_t i = 0; i < std::max(got.size(), want.size()); ++i) {
      EXPECT_EQ(i < got.size() ? got[i] : "<missing>", i < want.size() ? want[i] : "<none>") << "line " << i + 1;
    }
    expect_only_protocol_lines(run.out);
  }
  EXPECT_GE(sessions, 2u);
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

}  // namespace
}  // namespace sketvane::cli
