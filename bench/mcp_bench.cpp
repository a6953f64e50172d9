// Round trips of the MCP server with the headless backend, in process: one
// JSON-RPC line in, its answer line out, as an agent's call goes through
// the dispatcher, the tools, the backend and the engine.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "collab_net/net_services.hpp"
#include "engine/core/engine.hpp"
#include "mcp/headless.hpp"
#include "mcp/server.hpp"

#include "bench_documents.hpp"

namespace {

using namespace sketvane;

mcp::McpServer server_with(doc::Document document) {
  return mcp::McpServer(std::make_unique<mcp::HeadlessBackend>(
      engine::Engine::from_document(std::move(document), collab_net::program_engine_services())));
}

// run_command with node.create: one new rectangle per call.
void BM_RunCommandNodeCreate(benchmark::State& state) {
  mcp::McpServer server = server_with(doc::Document("Untitled"));
  const std::string line =
      R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"run_command","arguments":)"
      R"({"command":"node.create","params":{"type":"rectangle","width":40,"height":30}}}})";
  for (auto _ : state) {
    auto answer = mcp::server::handle_line(server, line);
    if (!answer || answer->find("\"isError\":false") == std::string::npos) state.SkipWithError("node.create failed");
    benchmark::DoNotOptimize(answer);
  }
}
BENCHMARK(BM_RunCommandNodeCreate)->Unit(benchmark::kMicrosecond);

// screenshot of a page of 10^4 layers (the shared benchmark document),
// fitted to the default 1600 pixels.
void BM_ScreenshotOfTenThousandLayers(benchmark::State& state) {
  mcp::McpServer server = server_with(bench::synthetic_document(10000).document);
  const std::string line = R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"screenshot"}})";
  for (auto _ : state) {
    auto answer = mcp::server::handle_line(server, line);
    if (!answer || answer->find("\"image\"") == std::string::npos) state.SkipWithError("screenshot failed");
    benchmark::DoNotOptimize(answer);
  }
}
BENCHMARK(BM_ScreenshotOfTenThousandLayers)->Unit(benchmark::kMillisecond);

}  // namespace
