// "library.usage" through the real team-server client: the usage request
// goes over a websocket to the stand-in team server and its answer comes
// back into the command's result.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "base/json/writer.hpp"
#include "collab_net/team_server_client.hpp"
#include "collab_net/team_server_test_support.hpp"
#include "engine/cmd/library/library_test_support.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/library_cache.hpp"

namespace sketvane::collab_net {
namespace {

using base::json::Object;
using base::json::Value;

TEST(LibraryUsageChannel, TheServersReportBecomesTheCommandsResult) {
  // The server's report, as its library channel answers a usage request.
  const collab::LibraryAnswer usage{collab::LibraryAnswer::Usage{.files = {
      {.usage = {.file = "Checkout", .components = {{2, 3}, {4, 1}}}, .updated = 17},
      {.usage = {.file = "Settings", .components = {{4, 6}}}, .updated = 18}}}};
  testing::FakeTeamServer server([&](int, const collab::ClientMessage& m)
                                     -> std::optional<std::vector<collab::ServerMessage>> {
    const auto* request = std::get_if<collab::ClientMessage::Library>(&m.value);
    if (!request || !std::holds_alternative<collab::LibraryRequest::Usage>(request->request.value)) return std::nullopt;
    return std::vector<collab::ServerMessage>{{collab::ServerMessage::Library{usage}}};
  });
  const std::string link = server.library_link();

  engine::EngineServices services;
  services.net = std::make_shared<TeamServerClient>();
  doc::Document d("Uses Kit");
  d.libraries.make_mut().enabled.push_back({.id = "kit1", .name = "Kit", .path = link, .version = 2});
  engine::Engine engine = engine::Engine::from_document(std::move(d), std::move(services));
  // Fetched earlier: this run asks the server only for the usage.
  engine::cache_library(engine.library_cache, link,
                        std::make_shared<const doc::PublishedLibrary>(engine::testing::kit_publication()));

  auto r = engine::execute_command(engine, "library.usage", Value(Object{{"library", "Kit"}}));
  ASSERT_TRUE(r.has_value()) << r.error().to_string();
  EXPECT_EQ(base::json::to_string(*r),
            R"({"components":[{"files":2,"id":4,"instances":7,"name":"Toggle"},)"
            R"({"files":1,"id":2,"instances":3,"name":"Button"}],)"
            R"("files":[{"instances":4,"name":"Checkout","updated":17},{"instances":6,"name":"Settings","updated":18}],)"
            R"("id":"kit1","instances":10,"name":"Kit"})");
  // One library connection: the hello, then the usage request.
  EXPECT_EQ(server.connections(), 1);
  ASSERT_EQ(server.messages().size(), 2u);
}

}  // namespace
}  // namespace sketvane::collab_net
