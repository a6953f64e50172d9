// A team server's plugin directory as an agent uses it: the real
// `sketvane-cli mcp` lists the stand-in team server's directory on
// 127.0.0.1, is refused an install without a JSON true confirmation,
// installs with one and runs the installed plugin, then publishes a new
// version from a plugin folder and withdraws the old one.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/json/reader.hpp"
#include "base/json/writer.hpp"
#include "base/temp_dir_test_support.hpp"
#include "base/tool_run_test_support.hpp"
#include "cli_test_program.hpp"
#include "collab_net/team_server_test_support.hpp"
#include "engine/plugins/plugins.hpp"

namespace sketvane::cli {
namespace {

namespace json = base::json;
using json::Object;
using json::Value;

std::vector<std::uint8_t> wasm_of(const std::string& wat) {
  base::testing::TempDir dir;
  const std::string out = dir.at("module.wasm");
  const auto run = base::testing::run_tool("wat2wasm '" + wat + "' -o '" + out + "'");
  EXPECT_EQ(run.status, 0) << run.output;
  std::ifstream in(out, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class PluginDirectoryProgram : public testing::ScratchTest {
 protected:
  // One tools/call of run_command per line, numbered from 1.
  static std::string session(const std::vector<std::pair<std::string, Value>>& commands) {
    std::string input;
    int id = 0;
    for (const auto& [command, params] : commands) {
      Value call(Object{{"jsonrpc", Value("2.0")},
                        {"id", Value(++id)},
                        {"method", Value("tools/call")},
                        {"params", Value(Object{{"name", Value("run_command")},
                                                {"arguments", Value(Object{{"command", Value(command)},
                                                                           {"params", params}})}})}});
      input += json::to_string(call) + "\n";
    }
    return input;
  }
  // Each answer's text and whether it is an error, in order.
  static std::vector<std::pair<std::string, bool>> answers(const std::string& out) {
    std::vector<std::pair<std::string, bool>> got;
    for (const std::string& line : testing::lines_of(out)) {
      auto message = json::parse(line);
      EXPECT_TRUE(message.has_value()) << line;
      if (!message) continue;
      const Value* result = message->find("result");
      if (!result) {
        got.emplace_back(line, true);
        continue;
      }
      got.emplace_back(std::string(result->find("content")->as_array()[0].find("text")->as_string()),
                       result->find("isError")->as_bool());
    }
    return got;
  }
};

TEST_F(PluginDirectoryProgram, AnAgentListsInstallsAndRunsAPlugin) {
  collab_net::testing::FakeTeamServer server;
  const std::string manifest = json::to_string(Value(Object{
      {"id", Value("make-rect")},
      {"name", Value("Rectangles")},
      {"version", Value("1.2.0")},
      {"main", Value("plugin.wasm")},
      {"permissions", Value(Object{{"access", Value("write")}, {"commands", Value(json::Array{Value("node.create")})}})}}));
  const auto bytes = engine::write_bundle(
      {.manifest = manifest, .module = wasm_of(std::string(SKETVANE_TEST_DATA_DIR) + "/plugins/make_rect.wat"), .assets = {}});
  auto entry = collab_net::testing::FakePluginDirectory::entry_for("make-rect", "1.2.0", bytes);
  entry.name = "Rectangles";
  entry.access = "write";
  entry.commands = {"node.create"};
  server.directory().offer(entry, bytes);
  const std::string address = "ws://127.0.0.1:" + std::to_string(server.port()) + "/";

  // The author's folder of the next version, beside the session.
  std::filesystem::create_directories(path("author/assets"));
  std::ofstream(path("author/sketvane-plugin.json")) << manifest.substr(0, manifest.find("1.2.0")) << "2.0.0"
                                                     << manifest.substr(manifest.find("1.2.0") + 5);
  // The directory takes only modules that load.
  const auto next_module = wasm_of(std::string(SKETVANE_TEST_DATA_DIR) + "/plugins/make_rect.wat");
  std::ofstream(path("author/plugin.wasm"), std::ios::binary)
      .write(reinterpret_cast<const char*>(next_module.data()), static_cast<std::streamsize>(next_module.size()));
  std::ofstream(path("author/assets/icon.svg")) << "<svg/>";
  const std::string keyed = address + "?key=" + std::string(collab_net::testing::FakeTeamServer::kKey);

  const std::string in = path(".stdin");
  std::ofstream(in, std::ios::binary) << session({
      {"plugin.directory.list", Value(Object{{"server", Value(address + "?key=secret")}})},
      {"plugin.directory.install", Value(Object{{"id", Value("make-rect")}, {"confirm", Value(1)}})},
      {"plugin.directory.install", Value(Object{{"id", Value("make-rect")}, {"confirm", Value(true)}})},
      {"plugin.run", Value(Object{{"id", Value("make-rect")}})},
      {"plugin.list", Value(Object{})},
      {"plugin.directory.publish", Value(Object{{"path", Value("author")}, {"server", Value(address)}})},
      {"plugin.directory.publish", Value(Object{{"path", Value("author")}, {"server", Value(keyed)}})},
      {"plugin.directory.unpublish",
       Value(Object{{"id", Value("make-rect")}, {"version", Value("1.2.0")}, {"server", Value(keyed)}})},
  });
  const testing::ProgramRun run = testing::run_program(dir_, {"mcp"}, -1, in);
  ASSERT_EQ(run.status, 0) << run.err;
  const auto got = answers(run.out);
  ASSERT_EQ(got.size(), 8u) << run.out;

  // The listing shows the entry, not installed yet, and no key.
  ASSERT_FALSE(got[0].second) << got[0].first;
  auto listing = json::parse(got[0].first);
  ASSERT_TRUE(listing.has_value());
  EXPECT_EQ(listing->find("server")->as_string(), address);
  const Value& listed = listing->find("plugins")->as_array()[0];
  EXPECT_EQ(listed.find("id")->as_string(), "make-rect");
  EXPECT_TRUE(listed.find("installed")->is_null());
  EXPECT_EQ(got[0].first.find("secret"), std::string::npos);

  // 1 is no confirmation; true is, and the default server is the one
  // browsed.
  EXPECT_TRUE(got[1].second);
  EXPECT_EQ(got[1].first,
            "invalid parameters for `plugin.directory.install`: installing a plugin runs its code on this machine: "
            "check the permissions it asks for (plugin.directory.list) and pass `confirm: true`");
  ASSERT_FALSE(got[2].second) << got[2].first;
  auto installed = json::parse(got[2].first);
  ASSERT_TRUE(installed.has_value());
  EXPECT_EQ(installed->find("installed")->as_string(), "make-rect");
  EXPECT_EQ(installed->find("sha256")->as_string(), entry.sha256);
  EXPECT_EQ(installed->find("source")->as_string(), address);
  // The console program keeps no plugins folder: the module stays in memory.
  EXPECT_TRUE(installed->find("path")->is_null());

  // The installed plugin runs and makes its rectangle.
  ASSERT_FALSE(got[3].second) << got[3].first;
  auto ran = json::parse(got[3].first);
  ASSERT_TRUE(ran.has_value());
  EXPECT_EQ(json::to_string(*ran->find("output")), R"({"id":2})");
  auto list = json::parse(got[4].first);
  ASSERT_TRUE(list.has_value());
  const Value& plugin = list->find("plugins")->as_array()[0];
  EXPECT_EQ(plugin.find("source")->as_string(), address);
  EXPECT_EQ(plugin.find("main")->as_string(), "module.wasm");
  EXPECT_EQ(plugin.find("version")->as_string(), "1.2.0");

  // Without the key the server refuses the upload; with it the folder,
  // named relative to the program's folder, goes up with its asset.
  EXPECT_TRUE(got[5].second);
  EXPECT_EQ(got[5].first, "only the server's key may change this directory");
  ASSERT_FALSE(got[6].second) << got[6].first;
  auto published = json::parse(got[6].first);
  ASSERT_TRUE(published.has_value());
  EXPECT_EQ(published->find("server")->as_string(), address);
  EXPECT_EQ(json::to_string(*published->find("published")->find("versions")), R"(["2.0.0","1.2.0"])");
  auto kept = engine::read_bundle(*server.directory().bundle("make-rect", "2.0.0"), engine::kBundleMaxBytes);
  ASSERT_TRUE(kept.has_value());
  ASSERT_EQ(kept->assets.size(), 1u);
  EXPECT_EQ(kept->assets[0].name, "icon.svg");
  ASSERT_FALSE(got[7].second) << got[7].first;
  EXPECT_EQ(json::to_string(*json::parse(got[7].first)), R"({"id":"make-rect","removed":["1.2.0"]})");
  EXPECT_EQ(run.out.find(collab_net::testing::FakeTeamServer::kKey), std::string::npos);
}

// A download whose module could not load is refused before anything is
// installed: the agent reads the sandbox's reason with the plugin's name,
// and the plugin list stays empty.
TEST_F(PluginDirectoryProgram, AnAgentCannotInstallAModuleThatWouldNotLoad) {
  collab_net::testing::FakeTeamServer server;
  const std::string manifest = R"({"id":"importer","name":"Importer","version":"1.0.0","main":"plugin.wasm"})";
  // It asks for a system interface's file functions.
  std::ofstream(path("wasi.wat")) << R"((module
  (import "wasi_unstable" "fd_read" (func (param i32 i32 i32 i32) (result i32)))
  (memory (export "memory") 1)
  (func (export "sketvane_run") (param i32) (result i32) i32.const 0)))";
  const auto bytes = engine::write_bundle(
      {.manifest = manifest, .module = wasm_of(path("wasi.wat")), .assets = {}});
  server.directory().offer(collab_net::testing::FakePluginDirectory::entry_for("importer", "1.0.0", bytes), bytes);
  const std::string address = "ws://127.0.0.1:" + std::to_string(server.port()) + "/";

  const std::string in = path(".stdin");
  std::ofstream(in, std::ios::binary) << session({
      {"plugin.directory.install",
       Value(Object{{"id", Value("importer")}, {"confirm", Value(true)}, {"server", Value(address)}})},
      {"plugin.list", Value(Object{})},
  });
  const testing::ProgramRun run = testing::run_program(dir_, {"mcp"}, -1, in);
  ASSERT_EQ(run.status, 0) << run.err;
  const auto got = answers(run.out);
  ASSERT_EQ(got.size(), 2u) << run.out;
  EXPECT_TRUE(got[0].second);
  EXPECT_EQ(got[0].first,
            "importer wasn't installed: Importer: not a valid plugin module: it imports `wasi_unstable.fd_read`, "
            "which tallowbay UI doesn't provide (plugins get no file system, network or clock)");
  ASSERT_FALSE(got[1].second) << got[1].first;
  EXPECT_EQ(json::parse(got[1].first)->find("plugins")->as_array().size(), 0u);
}

}  // namespace
}  // namespace sketvane::cli
