// Publishing a team library to a server through the real team-server
// client: each request goes over its own websocket connection to the
// stand-in server, which answers them in turn.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/json/reader.hpp"
#include "base/json/writer.hpp"
#include "collab_net/library_answer_wire.hpp"
#include "collab_net/team_server_client.hpp"
#include "collab_net/team_server_test_support.hpp"
#include "doc/tree/tree.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/library_fetch.hpp"
#include "engine/library/library_files.hpp"

namespace sketvane::collab_net {
namespace {

using engine::LibraryServerAnswer;
using testing::Behaviour;
using testing::FakeTeamServer;

std::vector<std::uint8_t> wire(const LibraryServerAnswer& a) {
  std::vector<std::uint8_t> out;
  encode_library_answer(a, out);
  return out;
}
std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

// A request goes out as its kind's index and what it carries: a published
// library's pack, a kept file's name and key, a library fetch's link. The
// answer to keeping a file is JSON text; every other is a library answer.
WireCodec test_codec() {
  return WireCodec{
      .encode = [](const engine::ServerRequest& r) -> std::expected<std::vector<std::uint8_t>, std::string> {
        std::vector<std::uint8_t> out{static_cast<std::uint8_t>(r.kind())};
        if (const auto* publish = std::get_if<engine::ServerRequest::PublishLibrary>(&r.value))
          out.insert(out.end(), publish->pack.begin(), publish->pack.end());
        if (const auto* keep = std::get_if<engine::ServerRequest::OnlineFile>(&r.value)) {
          const std::string text = keep->file + "|" + keep->key.value_or("");
          out.insert(out.end(), text.begin(), text.end());
        }
        return out;
      },
      .decode = [](const engine::ServerRequest& r,
                   std::span<const std::uint8_t> bytes) -> engine::ServerReply {
        if (std::holds_alternative<engine::ServerRequest::OnlineFile>(r.value)) {
          auto body =
              base::json::parse(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
          if (!body) return std::unexpected(std::string("unreadable"));
          return engine::ServerAnswer{engine::ServerAnswer::Json{std::move(*body)}};
        }
        auto a = decode_library_answer(bytes);
        if (!a) return std::unexpected("the server's answer couldn't be read: " + a.error());
        return engine::ServerAnswer{engine::ServerAnswer::Library{std::move(*a)}};
      },
  };
}

// A file with one component to publish.
engine::Engine engine_with_a_component() {
  doc::Document d("Kit");
  EXPECT_TRUE(
      doc::insert_new_node(d, 1, doc::NodeKind::of_type(doc::NodeType::Component), "Icon", 0, 0, 24, 24)
          .has_value());
  engine::EngineServices services;
  services.net = std::make_shared<TeamServerClient>(test_codec(), ChannelSettings{});
  services.library = engine::library_file_readers();
  return engine::Engine::from_document(std::move(d), std::move(services));
}

TEST(TeamLibraryPublish, TheFileIsKeptFirstAndItsEditLinkGetsTheLibrary) {
  FakeTeamServer library_server(Behaviour::Answer, std::vector<std::vector<std::uint8_t>>{
                                                       wire({LibraryServerAnswer::Empty{}}),
                                                       wire({LibraryServerAnswer::Published{.version = 1}})});
  const std::string edit = library_server.address() + "&token=e";
  FakeTeamServer file_server(Behaviour::Answer, bytes_of(R"({"file": "f9", "edit": ")" + edit +
                                                         R"(", "view": "ws://x/?file=f9&token=v"})"));
  engine::Engine engine = engine_with_a_component();
  const std::string address = "ws://127.0.0.1:" + std::to_string(file_server.port()) + "/";
  auto result = engine::execute_command(
      engine, "library.publishToServer",
      base::json::Value(base::json::Object{{"server", address}, {"key", "k2"}, {"description", "Icons"}}));
  ASSERT_TRUE(result.has_value()) << result.error().to_string();
  EXPECT_EQ(result->find("file")->as_string(), "f9");
  EXPECT_EQ(result->find("edit")->as_string(), edit);
  EXPECT_EQ(result->find("view")->as_string(), "ws://x/?file=f9&token=v");
  EXPECT_EQ(file_server.received(),
            (std::vector<std::vector<std::uint8_t>>{{3, 'K', 'i', 't', '|', 'k', '2'}}));
  EXPECT_EQ(library_server.connections(), 2);
}

TEST(TeamLibraryPublish, AnEditLinkGetsTheNextVersion) {
  FakeTeamServer server(Behaviour::Answer, std::vector<std::vector<std::uint8_t>>{
                                               wire({LibraryServerAnswer::Empty{}}),
                                               wire({LibraryServerAnswer::Published{.version = 1}})});
  engine::Engine engine = engine_with_a_component();
  const std::string link = server.address() + "&token=t";
  auto result = engine::execute_command(engine, "library.publishToServer",
                                        base::json::Value(base::json::Object{{"server", link}}));
  ASSERT_TRUE(result.has_value()) << result.error().to_string();
  EXPECT_EQ(result->find("version")->as_u64(), 1u);
  EXPECT_EQ(result->find("components")->as_u64(), 1u);

  // The second message carried the pack: a document file whose library is
  // the one the answer names.
  const auto received = server.received();
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[0], (std::vector<std::uint8_t>{1}));
  ASSERT_FALSE(received[1].empty());
  EXPECT_EQ(received[1][0], 2);
  const std::vector<std::uint8_t> pack(received[1].begin() + 1, received[1].end());
  auto library = engine::read_library_pack(engine.services().library, pack);
  ASSERT_TRUE(library.has_value()) << library.error();
  EXPECT_EQ((*library)->manifest.id, result->find("id")->as_string());
  ASSERT_EQ((*library)->manifest.components.size(), 1u);
  EXPECT_EQ((*library)->manifest.components[0].name, "Icon");

  // The engine's cache holds it under the link; the file's own publication
  // is untouched.
  auto cached = engine::fetch_team_library(engine, link, false);
  ASSERT_TRUE(cached.has_value());
  EXPECT_EQ((*cached)->manifest.id, (*library)->manifest.id);
  EXPECT_EQ(engine.active_tab()->document->published_library, nullptr);
}

}  // namespace
}  // namespace sketvane::collab_net
