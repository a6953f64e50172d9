// Publishing a team library to a server through the real team-server
// client: each request goes over its own websocket connection to the
// stand-in server, which answers them in turn.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "collab_net/team_server_client.hpp"
#include "collab_net/team_server_test_support.hpp"
#include "doc/tree/tree.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/library_fetch.hpp"
#include "engine/library/library_files.hpp"

namespace sketvane::collab_net {
namespace {

using testing::FakeTeamServer;

// A file with one component to publish.
engine::Engine engine_with_a_component() {
  doc::Document d("Kit");
  EXPECT_TRUE(
      doc::insert_new_node(d, 1, doc::NodeKind::of_type(doc::NodeType::Component), "Icon", 0, 0, 24, 24)
          .has_value());
  engine::EngineServices services;
  services.net = std::make_shared<TeamServerClient>();
  services.library = engine::library_file_readers();
  return engine::Engine::from_document(std::move(d), std::move(services));
}

TEST(TeamLibraryPublish, TheFileIsKeptFirstAndItsEditLinkGetsTheLibrary) {
  FakeTeamServer server;
  engine::Engine engine = engine_with_a_component();
  const std::string address = "ws://127.0.0.1:" + std::to_string(server.port()) + "/";
  auto result = engine::execute_command(
      engine, "library.publishToServer",
      base::json::Value(base::json::Object{
          {"server", address}, {"key", std::string(FakeTeamServer::kKey)}, {"description", "Icons"}}));
  ASSERT_TRUE(result.has_value()) << result.error().to_string();
  const std::string file(result->find("file")->as_string());
  const std::string edit = "sketvane://join?host=127.0.0.1:" + std::to_string(server.port()) + "&file=" + file +
                           "&token=" + std::string(FakeTeamServer::kToken);
  EXPECT_EQ(result->find("edit")->as_string(), edit);
  EXPECT_EQ(result->find("view")->as_string(), edit.substr(0, edit.rfind('=') + 1) + std::string(FakeTeamServer::kViewToken));
  EXPECT_EQ(result->find("version")->as_u64(), 1u);

  // The document went as the operations that build it, under its name;
  // its library went to the kept file, through the edit link.
  ASSERT_EQ(server.kept_files().size(), 1u);
  EXPECT_EQ(server.kept_files()[0].first, "Kit");
  EXPECT_GT(server.kept_files()[0].second, 0u);
  ASSERT_TRUE(server.library(file).has_value());
  EXPECT_EQ(server.library(file)->first, 1u);
  // One management connection, then a library connection each to fetch
  // what the file holds and to publish.
  EXPECT_EQ(server.connections(), 3);
  const auto messages = server.messages();
  ASSERT_EQ(messages.size(), 6u);
  EXPECT_EQ(std::get<collab::ClientMessage::ManageHello>(messages[0].second.value).key, FakeTeamServer::kKey);
  const auto& publish = std::get<collab::ClientMessage::Admin>(messages[1].second.value);
  EXPECT_EQ(std::get<collab::AdminRequest::Publish>(publish.request.value).name, "Kit");
  EXPECT_EQ(std::get<collab::ClientMessage::LibraryHello>(messages[2].second.value).file, file);
}

TEST(TeamLibraryPublish, AnEditLinkGetsTheNextVersion) {
  FakeTeamServer server;
  engine::Engine engine = engine_with_a_component();
  const std::string link = server.library_link();
  auto result = engine::execute_command(engine, "library.publishToServer",
                                        base::json::Value(base::json::Object{{"server", link}}));
  ASSERT_TRUE(result.has_value()) << result.error().to_string();
  EXPECT_EQ(result->find("version")->as_u64(), 1u);
  EXPECT_EQ(result->find("components")->as_u64(), 1u);

  // The server keeps the pack: a document file whose library is the one
  // the answer names.
  ASSERT_TRUE(server.library("lib1").has_value());
  const std::vector<std::uint8_t> pack = server.library("lib1")->second;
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
