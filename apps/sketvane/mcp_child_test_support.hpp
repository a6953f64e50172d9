#pragma once

// `sketvane-cli mcp` as a child process of a window test, on two pipes:
// one request line in, one answer line out.

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "sketvane/window_test_support.hpp"

namespace sketvane::app::testing {

// The MCP server as a child process on two pipes.
class McpChild {
 public:
  McpChild(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    pid_ = spawn(argv, env, &actions);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    to_ = in[1];
    from_ = out[0];
  }
  ~McpChild() {
    close_input();
    if (from_ >= 0) ::close(from_);
    if (pid_ > 0) stop(pid_, SIGKILL);
  }

  bool started() const { return pid_ > 0; }

  // Sends one line and reads one answer line; empty when none came within
  // the editor's time-out.
  std::string ask(const std::string& line) {
    const std::string text = line + "\n";
    if (::write(to_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) return "";
    for (;;) {
      if (const auto nl = buffer_.find('\n'); nl != std::string::npos) {
        std::string answer = buffer_.substr(0, nl);
        buffer_.erase(0, nl + 1);
        return answer;
      }
      pollfd p{from_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(std::chrono::milliseconds(kEditorTimeout).count())) <= 0) return "";
      char chunk[65536];
      const ssize_t n = ::read(from_, chunk, sizeof chunk);
      if (n <= 0) return "";
      buffer_.append(chunk, static_cast<std::size_t>(n));
    }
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

  void close_input() {
    if (to_ >= 0) ::close(to_);
    to_ = -1;
  }

  // The exit status after the input closed.
  std::optional<int> wait() {
    close_input();
    auto status = wait_for_exit(pid_, kEditorTimeout);
    if (status) pid_ = -1;
    return status;
  }

 private:
  pid_t pid_ = -1;
  int to_ = -1;
  int from_ = -1;
  std::string buffer_;
  int next_id_ = 0;
};

}  // namespace sketvane::app::testing
