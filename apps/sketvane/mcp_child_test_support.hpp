#pragma once

// `sketvane-cli mcp` as a child process of a window test, on two pipes:
// one request line in, one answer line out.

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "base/pipe_child_test_support.hpp"
#include "sketvane/window_test_support.hpp"

namespace sketvane::app::testing {

// The MCP server as a child process on two pipes.
class McpChild {
 public:
  McpChild(const std::vector<std::string>& argv, const std::vector<std::string>& env)
      : child_(argv, {.env = env, .err_file = {}, .dir = {}}) {}

  bool started() const { return child_.started(); }

  // Sends one line and reads one answer line; empty when none came within
  // the editor's time-out.
  std::string ask(const std::string& line) {
    if (!child_.write(line + "\n")) return "";
    return child_.read_line(std::chrono::steady_clock::now() + kEditorTimeout).value_or("");
  }

  // Runs a command through the "run_command" tool; the text of its answer
  // (empty when none came).
  std::string run_command(const std::string& command, const std::string& params) {
    const std::string line = ask(R"({"jsonrpc":"2.0","id":)" + std::to_string(++next_id_) +
                                 R"(,"method":"tools/call","params":{"name":"run_command","arguments":{"command":")" +
                                 command + R"(","params":)" + params + "}}}");
    const auto v = json::parse(line);
    const json::Value* result = v ? v->find("result") : nullptr;
    const json::Value* content = result ? result->find("content") : nullptr;
    if (!content || !content->is_array() || content->as_array().empty()) return {};
    const json::Value* text = content->as_array().back().find("text");
    return text && text->is_string() ? std::string(text->as_string()) : std::string();
  }

  void close_input() { child_.close_input(); }

  // The exit status after the input closed.
  std::optional<int> wait() { return child_.wait(kEditorTimeout); }
  // The exit status after a signal, the input left open.
  std::optional<int> stop_with(int signal) { return child_.signal_and_wait(signal, kEditorTimeout); }

 private:
  base::testing::PipeChild child_;
  int next_id_ = 0;
};

}  // namespace sketvane::app::testing
