#pragma once

// The backend that drives a running editor over its control protocol: one
// request line out and one reply line back per call, on a connection kept
// open between calls and made anew (with the token read afresh from the
// editor's token file) whenever it is found closed or out of step.

#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "mcp/backend.hpp"
#include "platform/control_client.hpp"
#include "platform/folders.hpp"

namespace sketvane::mcp {

struct AttachedTimeouts {
  // For each resolved address.
  std::chrono::milliseconds connect{800};
  // Every read of a reply and every write of a request.
  std::chrono::milliseconds io{std::chrono::seconds(90)};
};

class AttachedBackend final : public McpBackend {
 public:
  // The backend with its first connection to `address` ("host:port"), or
  // why it could not connect.
  [[nodiscard]] static std::expected<std::unique_ptr<AttachedBackend>, std::string> connect(
      std::string address, const platform::Environment& env = platform::Environment::system(),
      AttachedTimeouts timeouts = {});

  CallResult call(std::string_view method, json::Value params) override;
  bool has_window() const override { return true; }
  std::string describe() const override { return "attached to the tallowbay UI app at " + address_; }

  // Drops the connection and opens a new one.
  [[nodiscard]] std::expected<void, std::string> reconnect();

  bool connected() const { return connection_.has_value(); }
  std::uint64_t next_request_id() const { return next_id_; }

 private:
  AttachedBackend(std::string address, const platform::Environment& env, AttachedTimeouts timeouts)
      : address_(std::move(address)), env_(env), timeouts_(timeouts) {}

  std::string address_;
  platform::Environment env_;
  AttachedTimeouts timeouts_;
  std::optional<platform::ControlClient> connection_;
  std::uint64_t next_id_ = 1;
};

}  // namespace sketvane::mcp
