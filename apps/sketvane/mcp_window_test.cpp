// `sketvane-cli mcp --attach PORT` against the real editor under Xvfb: the
// agent's tool calls change the document that the editor shows, and the
// real MCP client library works the same way as with the headless backend.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <csignal>
#include <fstream>
#include <iterator>

#include "base/test_paths.hpp"
#include "sketvane/mcp_child_test_support.hpp"
#include "sketvane/window_test_support.hpp"

namespace sketvane::app::testing {
namespace {

class McpAttachedWindowTest : public EditorTest {
 protected:
  // The agent's environment: the editor's token folder.
  std::vector<std::string> agent_env() {
    return environment_with({"XDG_RUNTIME_DIR=" + (scratch_.path / "run").string()});
  }

  std::string port() const {
    const std::string address = editor_->control_address();
    return address.substr(address.rfind(':') + 1);
  }

  // A file with one layer named "Card", made by the console program.
  std::string card_file() {
    const fs::path script = scratch_.path / "card.jsonl";
    std::ofstream(script) << R"({"command":"node.create","params":{"type":"rectangle","name":"Card","width":40,"height":30}})"
                          << "\n";
    const fs::path file = scratch_.path / "card.sketvane";
    const pid_t pid = spawn({SKETVANE_CLI_PATH, "run", script.string(), "--out", file.string()}, agent_env());
    const auto status = wait_for_exit(pid, kEditorTimeout);
    EXPECT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
    return file.string();
  }
};

json::Value parsed(const std::string& line) {
  auto v = json::parse(line);
  EXPECT_TRUE(v.has_value()) << line;
  return v ? *v : json::Value();
}

// The agent's private picture folders under its runtime folder.
std::vector<fs::path> picture_folders(const fs::path& runtime) {
  std::vector<fs::path> found;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(runtime, ec))
    if (entry.path().filename().string().starts_with("sketvane-mcp-")) found.push_back(entry.path());
  return found;
}

// A signal that asks the server to stop (a supervisor's SIGTERM, Ctrl+C
// in a terminal, a closed terminal) ends it as the end of its input does,
// its private folder for the editor's pictures removed. The folder used to
// stay behind.
TEST_F(McpAttachedWindowTest, AStopSignalRemovesThePictureFolder) {
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal);
    McpChild mcp({SKETVANE_CLI_PATH, "mcp", "--attach", port()}, agent_env());
    ASSERT_TRUE(mcp.started());
    const json::Value shot = parsed(mcp.ask(
        R"({"id":1,"method":"tools/call","params":{"name":"screenshot","arguments":{"window":true}}})"));
    const json::Value* result = shot.find("result");
    ASSERT_NE(result, nullptr) << json::to_string(shot);
    EXPECT_EQ(json::to_string(*result->find("isError")), "false") << json::to_string(shot);
    ASSERT_EQ(picture_folders(scratch_.path / "run").size(), 1u) << "the window's picture came through its folder";

    const std::optional<int> status = mcp.stop_with(signal);
    ASSERT_TRUE(status) << "the server ends";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
    EXPECT_TRUE(picture_folders(scratch_.path / "run").empty());
  }
}

TEST_F(McpAttachedWindowTest, ToolCallsChangeTheEditorsDocument) {
  const std::string file = card_file();
  McpChild mcp({SKETVANE_CLI_PATH, "mcp", "--attach", port()}, agent_env());
  ASSERT_TRUE(mcp.started());

  const json::Value init = parsed(mcp.ask(R"({"id":1,"method":"initialize","params":{"protocolVersion":"2025-03-26"}})"));
  const json::Value* result = init.find("result");
  ASSERT_NE(result, nullptr) << json::to_string(init);
  EXPECT_EQ(result->find("protocolVersion")->as_string(), "2025-03-26");
  EXPECT_TRUE(result->find("instructions")->as_string().ends_with(
      " Backend: attached to the tallowbay UI app at 127.0.0.1:" + port() + "."));

  const json::Value opened = parsed(mcp.ask(R"({"id":2,"method":"tools/call","params":{"name":"open_file","arguments":{"path":")" +
                                            file + R"("}}})"));
  ASSERT_NE(opened.find("result"), nullptr) << json::to_string(opened);
  EXPECT_FALSE(opened.find("result")->find("isError")->as_bool()) << json::to_string(opened);

  // The editor shows the file: its document holds the card.
  const json::Value inspected = editor().result("document.inspect", R"({"depth":2})");
  EXPECT_NE(json::to_string(inspected).find("\"Card\""), std::string::npos) << json::to_string(inspected);

  const json::Value ui = parsed(mcp.ask(R"({"id":3,"method":"tools/call","params":{"name":"inspect_ui"}})"));
  EXPECT_FALSE(ui.find("result")->find("isError")->as_bool()) << json::to_string(ui);

  const auto status = mcp.wait();
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
}

// The real MCP client library, attached: the same session script as the
// headless run, against this editor, and the layer tree it leaves is the
// one the headless run leaves.
TEST_F(McpAttachedWindowTest, TheClientLibrarySessionPassesAttached) {
  const fs::path client = SKETVANE_MCP_CLIENT_DIR;
  ASSERT_TRUE(fs::exists(client / "node_modules")) << "run scripts/setup.sh to install the MCP client library";
  const auto session = [&](const fs::path& scratch, std::vector<std::string> extra) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, client.c_str());
    std::vector<std::string> argv{"node", (client / "sdk_session.mjs").string(), SKETVANE_CLI_PATH, scratch.string()};
    argv.insert(argv.end(), extra.begin(), extra.end());
    const pid_t p = spawn(argv, agent_env(), &actions);
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_GT(p, 0);
    return wait_for_exit(p, std::chrono::seconds(240));  // node, the client and the editor on a busy machine
  };
  const auto attached = session(scratch_.path / "sdk", {"--attach", port()});
  ASSERT_TRUE(attached.has_value());
  EXPECT_TRUE(WIFEXITED(*attached) && WEXITSTATUS(*attached) == 0) << editor().log();
  const auto headless = session(scratch_.path / "sdk-headless", {});
  ASSERT_TRUE(headless.has_value());
  EXPECT_TRUE(WIFEXITED(*headless) && WEXITSTATUS(*headless) == 0);
  const auto tree = [](const fs::path& file) {
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const std::string attached_tree = tree(scratch_.path / "sdk" / "final-tree.json");
  EXPECT_FALSE(attached_tree.empty());
  EXPECT_EQ(attached_tree, tree(scratch_.path / "sdk-headless" / "final-tree.json"));
}

}  // namespace
}  // namespace sketvane::app::testing
