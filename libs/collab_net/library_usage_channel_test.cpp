// "library.usage" through the real team-server client: the usage request
// goes over a websocket to the stand-in team server and its answer comes
// back into the command's result.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "base/json/writer.hpp"
#include "collab_net/library_answer_wire.hpp"
#include "collab_net/team_server_client.hpp"
#include "collab_net/team_server_test_support.hpp"
#include "engine/cmd/library/library_test_support.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/library_cache.hpp"

namespace sketvane::collab_net {
namespace {

using base::json::Object;
using base::json::Value;

// Sends the request's address as its message; reads library answers.
WireCodec address_codec() {
  return WireCodec{
      .encode = [](const engine::ServerRequest& r) -> std::expected<std::vector<std::uint8_t>, std::string> {
        const std::string a = request_address(r);
        return std::vector<std::uint8_t>(a.begin(), a.end());
      },
      .decode = [](const engine::ServerRequest&, std::span<const std::uint8_t> bytes) -> engine::ServerReply {
        auto a = decode_library_answer(bytes);
        if (!a) return std::unexpected("the server's answer couldn't be read: " + a.error());
        return engine::ServerAnswer{engine::ServerAnswer::Library{std::move(*a)}};
      },
  };
}

TEST(LibraryUsageChannel, TheServersReportBecomesTheCommandsResult) {
  engine::LibraryServerAnswer usage{engine::LibraryServerAnswer::Usage{.files = {
      {.usage = {.file = "Checkout", .components = {{2, 3}, {4, 1}}}, .updated = 17},
      {.usage = {.file = "Settings", .components = {{4, 6}}}, .updated = 18}}}};
  std::vector<std::uint8_t> wire;
  encode_library_answer(usage, wire);
  testing::FakeTeamServer server(testing::Behaviour::Answer, wire);
  const std::string link = server.address();

  engine::EngineServices services;
  services.net = std::make_shared<TeamServerClient>(
      address_codec(), ChannelSettings{.connect_timeout = std::chrono::milliseconds(5000),
                                       .total_timeout = std::chrono::milliseconds(10000),
                                       .max_answer_bytes = 1 << 20});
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
  EXPECT_EQ(server.connections(), 1);
  ASSERT_EQ(server.received().size(), 1u);
}

}  // namespace
}  // namespace sketvane::collab_net
