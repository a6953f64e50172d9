// The editor hosts a live session of its file and a `sketvane-cli mcp`
// process joins it: the editor's frame applies the guest's edit and sends
// its own, so each sees the other's layer. The editor runs under Xvfb with
// its control server; every wait is a bounded number of polls.

#include <gtest/gtest.h>

#include <thread>

#include "base/test_paths.hpp"
#include "sketvane/mcp_child_test_support.hpp"
#include "sketvane/window_test_support.hpp"

namespace sketvane::app::testing {
namespace {

using LiveWindowTest = EditorTest;


// Uses EXPECT because googletest's ASSERT macros need a function that returns void. A line that
// isn't JSON marks the test failed and shows the line, yet the caller still gets a default value
// and goes on.
json::Value parsed(const std::string& line) {
  auto v = json::parse(line);
  EXPECT_TRUE(v.has_value()) << line;
  return v ? *v : json::Value();
}

// The text of a tool call's answer.
std::string answer_text(const std::string& line) {
  const json::Value v = parsed(line);
  const json::Value* result = v.find("result");
  const json::Value* content = result ? result->find("content") : nullptr;
  // Each missing step gives an empty text rather than a crash, so a poll that searches the text
  // finds nothing and tries again. Only the last content entry is read.
  if (!content || !content->is_array() || content->as_array().empty()) return {};
  const json::Value* text = content->as_array().back().find("text");
  return text && text->is_string() ? std::string(text->as_string()) : std::string();
}


TEST_F(LiveWindowTest, TheEditorHostsAndAGuestJoins) {
  EditorProcess& e = editor();
  ASSERT_FALSE(e.result("engine.execute", R"({"command":"file.new"})").is_null());
  const json::Value hosted =
      e.result("engine.execute", R"({"command":"collab.host","params":{"port":0,"bind":"local"}})");
  const json::Value* link = hosted.find("link");
  ASSERT_TRUE(link && link->is_string()) << json::to_string(hosted);
  EXPECT_EQ(json::to_string(*hosted.find("role")), R"("host")");

  McpChild guest({SKETVANE_CLI_PATH, "mcp"}, environment_with({}));
  ASSERT_TRUE(guest.started());
  int id = 0;
  // The command and the params are pasted in as they are: the command must need no JSON escaping,
  // and params must already be JSON text such as {}. The first request carries id 1, and the later
  // inspect request draws on the same counter so that no id repeats.
  auto run = [&](const std::string& command, const std::string& params) {
    return answer_text(guest.ask(R"({"jsonrpc":"2.0","id":)" + std::to_string(++id) +
                                 R"(,"method":"tools/call","params":{"name":"run_command","arguments":{"command":")" +
                                 command + R"(","params":)" + params + "}}}"));
  };
  // to_string returns the link with its quotes and escapes, ready to stand as a JSON value.
  const std::string joined = run("collab.join", R"({"link":)" + json::to_string(*link) + "}");
  EXPECT_NE(joined.find("\"connecting\""), std::string::npos) << joined;
  EXPECT_TRUE(poll_until([&] {
    const std::string s = run("collab.peers", "{}");
    // The space after each colon matters, since this is a plain text search. Both marks must
    // appear in one and the same answer.
    return s.find("\"status\": \"live\"") != std::string::npos && s.find("\"syncing\": true") != std::string::npos;
  })) << run("collab.peers", "{}");

  run("node.create", R"({"type":"rectangle","name":"FromGuest","width":10,"height":10})");
  EXPECT_TRUE(poll_until([&] {
    return json::to_string(e.result("document.inspect", R"({"depth":3})")).find("\"FromGuest\"") != std::string::npos;
  })) << json::to_string(e.result("document.inspect", R"({"depth":3})"));

  e.result("engine.execute", R"({"command":"node.create","params":{"type":"ellipse","name":"FromEditor","width":5,"height":5}})");
  EXPECT_TRUE(poll_until([&] {
    (void)run("collab.peers", "{}");
    // Asks the guest, not the editor, which holds its own layer whether or not the edit travelled.
    return answer_text(guest.ask(R"({"jsonrpc":"2.0","id":)" + std::to_string(++id) +
                                 R"(,"method":"tools/call","params":{"name":"inspect_document","arguments":{"depth":3}}})"))
               .find("\"FromEditor\"") != std::string::npos;
  }));
  const json::Value peers = e.result("engine.execute", R"({"command":"collab.peers"})");
  // One guest joined, so one entry is expected: the host doesn't count itself.
  EXPECT_EQ(peers.find("peers")->as_array().size(), 1u) << json::to_string(peers);
}

}  // namespace
}  // namespace sketvane::app::testing
