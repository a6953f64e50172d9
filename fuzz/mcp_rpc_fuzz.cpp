// Lines that an MCP client sends: every line gets no answer or one
// JSON-RPC response (an array of them for a batch), written as one compact
// line that reads back, with "jsonrpc" "2.0" and an id in every response.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/json/reader.hpp"
#include "fuzz_check.hpp"
#include "mcp/mcp_test_support.hpp"
#include "mcp/server.hpp"

namespace json = sketvane::base::json;
namespace mcp = sketvane::mcp;

namespace {

void check_response(const json::Value& response) {
  SKETVANE_FUZZ_CHECK(response.is_object());
  const json::Value* version = response.find("jsonrpc");
  SKETVANE_FUZZ_CHECK(version && version->is_string() && version->as_string() == "2.0");
  const json::Value* id = response.find("id");
  SKETVANE_FUZZ_CHECK(id && (id->is_null() || id->is_string() || id->is_number()));
  const json::Value* error = response.find("error");
  SKETVANE_FUZZ_CHECK((error != nullptr) != (response.find("result") != nullptr));
  if (error) SKETVANE_FUZZ_CHECK(error->find("code") && error->find("message") && error->find("message")->is_string());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // The backend refuses every method, so tool calls cannot reach files.
  mcp::McpServer server(std::make_unique<mcp::testing::FakeBackend>(
      [](std::string_view, const json::Value&) -> mcp::CallResult { return std::unexpected("refused"); }));
  auto answer = mcp::server::handle_line(server, text);
  if (!answer) return 0;
  SKETVANE_FUZZ_CHECK(answer->find('\n') == std::string::npos);
  auto parsed = json::parse(*answer);
  SKETVANE_FUZZ_CHECK(parsed.has_value());
  if (parsed->is_array()) {
    SKETVANE_FUZZ_CHECK(!parsed->as_array().empty() && parsed->as_array().size() <= mcp::MAX_BATCH);
    for (const json::Value& response : parsed->as_array()) check_response(response);
  } else {
    check_response(*parsed);
  }
  return 0;
}
