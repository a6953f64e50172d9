#pragma once

// The MCP server: newline-delimited JSON-RPC 2.0 on two file descriptors
// (the process's standard input and output), one answer line per line, each
// written whole before the next line is read. The server keeps no state of
// the exchange: every request is answered the same way at any point.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/json/value.hpp"
#include "mcp/backend.hpp"

namespace sketvane::mcp {

// Message text of one line, its newline not counted.
inline constexpr std::size_t MAX_MESSAGE_BYTES = 33554432;
// Messages handled per batch; later elements get no answer.
inline constexpr std::size_t MAX_BATCH = 1000;

inline constexpr std::string_view SUPPORTED_PROTOCOL_VERSIONS[] = {"2025-06-18", "2025-03-26", "2024-11-05"};
inline constexpr std::string_view DEFAULT_PROTOCOL_VERSION = "2025-06-18";
inline constexpr std::string_view SERVER_NAME = "sketvane";
inline constexpr std::string_view SERVER_TITLE = "tallowbay UI";
inline constexpr std::string_view SERVER_VERSION = "0.6.3";
extern const std::string_view INSTRUCTIONS;

// The failure of one JSON-RPC method.
struct RpcError {
  std::int64_t code = 0;
  std::string message;
  bool operator==(const RpcError&) const = default;
};

class McpServer {
 public:
  explicit McpServer(std::unique_ptr<McpBackend> backend) : backend_(std::move(backend)) {}
  McpBackend& backend() { return *backend_; }

 private:
  std::unique_ptr<McpBackend> backend_;
};

json::Value success_response(json::Value id, json::Value result);
json::Value error_response(json::Value id, std::int64_t code, std::string_view message);

// The method's result or its error; a handler that throws answers -32603.
[[nodiscard]] std::expected<json::Value, RpcError> dispatch_request(McpServer& server, std::string_view method,
                                                                    const json::Value& params);
// A message without "id": never answered.
void handle_notification(McpServer& server, std::string_view method);
RpcError panic_error(std::string_view method, std::string_view text);

namespace server {

// Where the read loop reads lines from; the default reads a file
// descriptor. A failure is the system's error text.
class LineSource {
 public:
  virtual ~LineSource() = default;
  // Empties `line`, then appends bytes up to and including the next newline
  // but never more than `limit` bytes. Nothing appended: the input ended.
  [[nodiscard]] virtual std::expected<void, std::string> read_line(std::string& line, std::size_t limit) = 0;
};

// Serves lines from `in` and writes every answer line to `out_fd`.
// Returns when the input ends (also after a line that is too long) or with
// the text of an input or output failure.
[[nodiscard]] std::expected<void, std::string> serve(McpServer& server, LineSource& in, int out_fd);

// `serve` over a file descriptor. A descriptor that is not open reads as
// an input that has ended.
[[nodiscard]] std::expected<void, std::string> serve_stdio(McpServer& server, int in_fd, int out_fd);

// One line without its newline; the compact answer text without a newline,
// or none when nothing is written for the line.
std::optional<std::string> handle_line(McpServer& server, std::string_view text);

// One message; none for notifications and for responses from the client.
std::optional<json::Value> handle_message(McpServer& server, const json::Value& message);

}  // namespace server

}  // namespace sketvane::mcp
