// A plugin installed from the stand-in team server's directory with the
// shipped programs' services: written into the plugins folder, read back
// from it and run, as the editor does after a restart.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/json/reader.hpp"
#include "base/json/writer.hpp"
#include "base/temp_dir_test_support.hpp"
#include "collab_net/team_server_test_support.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"
#include "engine/plugins/plugins.hpp"
#include "plugin/wasm_test_support.hpp"
#include "program/engine_services.hpp"

namespace sketvane::program {
namespace {

namespace fs = std::filesystem;
namespace json = base::json;
using json::Object;
using json::Value;

TEST(PluginDirectoryInstall, TheWrittenFolderIsWhatRuns) {
  const std::vector<std::uint8_t> module =
      plugin::testing::wat_file(fs::path(test_paths::data_dir()) / "plugins" / "make_rect.wat");
  // `main` says build/plugin.wasm, yet the installed module is checked below as module.wasm, so
  // the folder on disk does not mirror this path.
  const std::string manifest = json::to_string(Value(Object{
      {"id", Value("make-rect")},
      {"name", Value("Rectangles")},
      {"version", Value("1.0")},
      {"main", Value("build/plugin.wasm")},
      {"permissions", Value(Object{{"access", Value("write")}, {"commands", Value(json::Array{Value("node.create")})}})}}));
  const auto bundle = engine::write_bundle({.manifest = manifest, .module = module, .assets = {}});
  collab_net::testing::FakeTeamServer server;
  // The entry is built from the same bundle bytes that are offered, and both must be in place
  // before the install command asks for them.
  server.directory().offer(collab_net::testing::FakePluginDirectory::entry_for("make-rect", "1.0", bundle), bundle);

  // Declared before the engine, so it is destroyed after it and the plugins folder outlasts its
  // user.
  base::testing::TempDir folder;
  engine::Engine e = engine::Engine::from_document(doc::Document("Untitled"), engine_services());
  e.plugins_folder = folder.at("Plugins");
  auto installed = engine::execute_command(
      e, "plugin.directory.install",
      Value(Object{{"id", Value("make-rect")},
                   {"confirm", Value(true)},
                   {"server", Value("ws://127.0.0.1:" + std::to_string(server.port()) + "/")}}));
  ASSERT_TRUE(installed.has_value()) << installed.error().to_string();
  const fs::path written(std::string(installed->find("path")->as_string()));
  EXPECT_EQ(written.parent_path().parent_path(), fs::path(*e.plugins_folder));
  // Equal bytes show that bundling, download and unpacking left the module unchanged.
  EXPECT_EQ(plugin::testing::read_bytes(written.parent_path() / "module.wasm"), module);
  // The module is not kept in memory: the run reads it from the folder.
  EXPECT_FALSE(e.plugin_modules.contains("make-rect"));

  // Only the id is passed, so the engine has to find the installed plugin by itself.
  auto ran = engine::execute_command(e, "plugin.run", Value(Object{{"id", Value("make-rect")}}));
  ASSERT_TRUE(ran.has_value()) << ran.error().to_string();
  EXPECT_EQ(json::to_string(*ran->find("output")), R"({"id":2})");
  // This counts the tab's whole undo history, so install and run together may leave just one step.
  EXPECT_EQ(e.active_tab()->undo.size(), 1u);
}

}  // namespace
}  // namespace sketvane::program
