#pragma once

// The resources of the MCP server: the open document and the command
// catalogue read whole, one layer and one command through URI templates.
// Each read is one backend call; nothing is cached.

#include <expected>
#include <string>
#include <string_view>
#include <variant>

#include "base/json/value.hpp"
#include "mcp/backend.hpp"

namespace sketvane::mcp::resources {

// The URI names no resource, or a layer or command that does not exist.
struct NotFound {
  std::string uri;
};
// The backend call failed for another reason.
struct Backend {
  std::string text;
};
using ResourceError = std::variant<NotFound, Backend>;

// {"resources": [...]}: "sketvane://document" and "sketvane://commands".
json::Value list_resources();
// {"resourceTemplates": [...]}: the layer and the command templates.
json::Value list_resource_templates();

[[nodiscard]] std::expected<json::Value, ResourceError> read_resource(McpBackend& backend, std::string_view uri);

}  // namespace sketvane::mcp::resources
