// `plugin publish` run as a user runs it, against the stand-in team
// server's plugin directory on 127.0.0.1: the key from the environment
// opens the directory, the line names the address without its query, and
// failures are the command's own texts with exit status 1. The key shows in
// no output.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include <filesystem>
#include <fstream>

#include "base/base64.hpp"
#include "base/json/value.hpp"
#include "base/json/writer.hpp"
#include "cli_test_program.hpp"
#include "collab_net/team_server_test_support.hpp"
#include "engine/plugins/plugins.hpp"

namespace sketvane::cli {
namespace {

// The smallest module the sandbox takes: it exports its memory and a
// `sketvane_run` that answers 0.
constexpr std::string_view kModule = "AGFzbQEAAAABBgFgAX8BfwMCAQAFAwEAAQcZAgZtZW1vcnkCAAxza2V0dmFuZV9ydW4AAAoGAQQAQQAL";

class PluginPublishProgramTest : public testing::ScratchTest {
 protected:
  void write_module(const std::string& file, std::string_view base64 = kModule) {
    const auto bytes = base::base64_decode(base64);
    ASSERT_TRUE(bytes.has_value());
    std::ofstream(path(file), std::ios::binary).write(reinterpret_cast<const char*>(bytes->data()),
                                                      static_cast<std::streamsize>(bytes->size()));
  }
};

TEST_F(PluginPublishProgramTest, FailuresAreTheCommandsWithStatusOne) {
  collab_net::testing::FakeTeamServer server;
  ::setenv("SKETVANE_SERVER_KEY", "  env-secret-key  ", 1);
  const std::string address = server.sockets().url();
  for (const std::string& server_text : {address, address + "?key=typed-secret-key"}) {
    const auto got = run({"plugin", "publish", path("no-such-plugin"), "--server", server_text});
    EXPECT_EQ(got.status, 1) << got.err;
    EXPECT_EQ(got.out, "");
    EXPECT_TRUE(got.err.starts_with("error: ") && got.err.ends_with("\n") && got.err.size() > 8) << got.err;
    EXPECT_EQ(got.err.find("secret-key"), std::string::npos) << got.err;
  }
  ::unsetenv("SKETVANE_SERVER_KEY");
}

TEST_F(PluginPublishProgramTest, TheKeyFromTheEnvironmentPublishesAndTheLineSaysWhat) {
  namespace json = base::json;
  collab_net::testing::FakeTeamServer server;
  std::filesystem::create_directories(path("grid"));
  std::ofstream(path("grid/sketvane-plugin.json"))
      << json::to_string(json::Value(json::Object{{"id", "grid-maker"},
                                                  {"name", "Grids"},
                                                  {"version", "3.1.0"},
                                                  {"main", "plugin.wasm"},
                                                  {"permissions", json::Value(json::Object{{"access", "read"}})}}));
  write_module("grid/plugin.wasm");
  const std::string base = server.sockets().url();

  // Another query part gives way to the key; without the key the server
  // refuses.
  ::setenv("SKETVANE_SERVER_KEY", ("  " + std::string(collab_net::testing::FakeTeamServer::kKey) + "\t").c_str(), 1);
  const auto published = run({"plugin", "publish", "grid", "--server", base + "?x=1"});
  ::setenv("SKETVANE_SERVER_KEY", "   ", 1);
  const auto refused = run({"plugin", "publish", "grid", "--server", base});
  ::unsetenv("SKETVANE_SERVER_KEY");

  ASSERT_EQ(published.status, 0) << published.err;
  const auto bundle = server.directory().bundle("grid-maker", "3.1.0");
  ASSERT_TRUE(bundle.has_value());
  const auto entry = collab_net::testing::FakePluginDirectory::entry_for("grid-maker", "3.1.0", *bundle);
  EXPECT_EQ(published.out, "Published Grids 3.1.0 (grid-maker) to " + base + ": " + std::to_string(bundle->size()) +
                               " bytes, SHA-256 " + entry.sha256 + "\n");
  EXPECT_EQ(published.err, "");
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(refused.err, "error: only the server's key may change this directory\n");
  for (const auto& got : {published.out, published.err, refused.err})
    EXPECT_EQ(got.find(collab_net::testing::FakeTeamServer::kKey), std::string::npos);
}


// The directory gets the manifest in its declared order with no spacing,
// whatever order and spacing the plugin's file had or the installed
// plugin's record keeps: from a folder through `plugin publish`, and from a
// plugin imported into the engine through a command script.
TEST_F(PluginPublishProgramTest, TheDirectoryGetsTheManifestInItsDeclaredOrder) {
  collab_net::testing::FakeTeamServer server;
  const std::string keyed = server.sockets().url() + "?key=" + std::string(collab_net::testing::FakeTeamServer::kKey);
  const std::string manifest = R"({
  "permissions": {"access": "write"},
  "commands": [{"params": [{"min": 0, "type": "number", "name": "n", "default": 3, "label": ""}],
                "label": "Go \"now\"", "id": "go"}],
  "author": "",
  "main": "plugin.wasm",
  "version": "VERSION",
  "name": "Grids",
  "description": "Lays grids out",
  "id": "grid-maker"
})";
  const auto with_version = [&](std::string_view version) {
    std::string text = manifest;
    text.replace(text.find("VERSION"), 7, version);
    return text;
  };
  // The manifest check reads a number parameter's default as a float.
  const auto declared = [](std::string_view version) {
    return R"({"id":"grid-maker","name":"Grids","version":")" + std::string(version) +
           R"(","description":"Lays grids out","main":"plugin.wasm","api":1,"permissions":{"access":"write"},)"
           R"("commands":[{"id":"go","label":"Go \"now\"","params":[{"name":"n","type":"number","default":3.0,)"
           R"("min":0.0}]}]})";
  };

  std::filesystem::create_directories(path("grid"));
  std::ofstream(path("grid/sketvane-plugin.json")) << with_version("1.0.0");
  write_module("grid/plugin.wasm");
  const auto folder = run({"plugin", "publish", "grid", "--server", keyed});
  ASSERT_EQ(folder.status, 0) << folder.err;

  std::string one_line = with_version("2.0.0");
  std::replace(one_line.begin(), one_line.end(), '\n', ' ');
  std::ofstream(path("import.jsonl"))
      << R"({"command": "plugin.import", "params": {"manifest": )" << one_line
      << R"(, "wasm": ")" << kModule << R"("}})" << "\n"
      << R"({"command": "plugin.directory.publish", "params": {"plugin": "grid-maker", "server": ")" << keyed
      << R"("}})" << "\n";
  const auto imported = run({"run", "import.jsonl"});
  ASSERT_EQ(imported.status, 0) << imported.out << imported.err;

  for (std::string_view version : {"1.0.0", "2.0.0"}) {
    const auto bytes = server.directory().bundle("grid-maker", version);
    ASSERT_TRUE(bytes.has_value()) << version;
    const auto bundle = engine::read_bundle(*bytes, engine::kBundleMaxBytes);
    ASSERT_TRUE(bundle.has_value()) << bundle.error();
    EXPECT_EQ(bundle->manifest, declared(version));
  }
}

// A folder whose module could not load never reaches the directory: the
// line says why, with the plugin's name, and the server is asked nothing.
TEST_F(PluginPublishProgramTest, AModuleThatCouldNotLoadIsRefusedBeforeTheServer) {
  collab_net::testing::FakeTeamServer server;
  const std::string keyed = server.sockets().url() + "?key=" + std::string(collab_net::testing::FakeTeamServer::kKey);
  std::filesystem::create_directories(path("grid"));
  std::ofstream(path("grid/sketvane-plugin.json"))
      << R"({"id":"grid-maker","name":"Grids","version":"1.0.0","main":"plugin.wasm","permissions":{"access":"read"}})";
  struct Row {
    std::string_view base64;
    std::string detail;
  };
  // Not WebAssembly at all; a module whose only import is a file function
  // of a system interface.
  const Row rows[] = {
      {"bm90IGEgbW9kdWxl", "not a WebAssembly binary"},
      {"AGFzbQEAAAABBgFgAX8BfwIUAQ13YXNpX3Vuc3RhYmxlAmZkAAA=",
       "it imports `wasi_unstable.fd`, which tallowbay UI doesn't provide (plugins get no file system, network or "
       "clock)"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.detail);
    write_module("grid/plugin.wasm", row.base64);
    const auto got = run({"plugin", "publish", "grid", "--server", keyed});
    EXPECT_EQ(got.status, 1) << got.err;
    EXPECT_EQ(got.out, "");
    EXPECT_NE(got.err.find("Grids: not a valid plugin module: " + row.detail), std::string::npos) << got.err;
  }
  EXPECT_FALSE(server.directory().bundle("grid-maker", "1.0.0").has_value());
}

}  // namespace
}  // namespace sketvane::cli
