// The plugin directory commands as the programs run them: through the real
// dispatcher and team-server client, over websocket connections to the
// stand-in team server on 127.0.0.1. Listing, installing (with every check
// of the download), publishing and withdrawing, and the background runs
// that send a request once and finish when its answer is in.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "base/hash.hpp"
#include "base/json/reader.hpp"
#include "base/json/writer.hpp"
#include "base/temp_dir_test_support.hpp"
#include "collab_net/team_server_client.hpp"
#include "collab_net/team_server_test_support.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/server_requests.hpp"
#include "engine/plugins/plugin_directory.hpp"
#include "engine/plugins/plugin_host.hpp"
#include "plugin/sandbox.hpp"

namespace sketvane::collab_net {
namespace {

namespace fs = std::filesystem;
namespace json = base::json;
using json::Object;
using json::Value;
using testing::FakePluginDirectory;
using testing::FakeTeamServer;
using CM = collab::ClientMessage;
using SM = collab::ServerMessage;

// The smallest module the sandbox takes: its memory and a `sketvane_run`
// that answers 0.
const std::vector<std::uint8_t> kModule = {
    0x00, 0x61, 0x73, 0x6d, 0x01, 0x00, 0x00, 0x00, 0x01, 0x06, 0x01, 0x60, 0x01, 0x7f, 0x01, 0x7f,
    0x03, 0x02, 0x01, 0x00, 0x05, 0x03, 0x01, 0x00, 0x01, 0x07, 0x19, 0x02, 0x06, 0x6d, 0x65, 0x6d,
    0x6f, 0x72, 0x79, 0x02, 0x00, 0x0c, 0x73, 0x6b, 0x65, 0x74, 0x76, 0x61, 0x6e, 0x65, 0x5f, 0x72,
    0x75, 0x6e, 0x00, 0x00, 0x0a, 0x06, 0x01, 0x04, 0x00, 0x41, 0x00, 0x0b};

std::string manifest_text(std::string_view id, std::string_view version) {
  return json::to_string(Value(Object{{"id", Value(id)},
                                      {"name", Value("Grid")},
                                      {"version", Value(version)},
                                      {"main", Value("plugin.wasm")},
                                      {"permissions", Value(Object{{"access", Value("write")}})}}));
}

// The manifest of `manifest_text` as publishing sends it: the checked
// record in its declared order, with the command the check gives a plugin
// that lists none.
std::string published_manifest(std::string_view id, std::string_view version) {
  return fmt::format(R"({{"id":"{}","name":"Grid","version":"{}","main":"plugin.wasm","api":1,)"
                     R"("permissions":{{"access":"write"}},"commands":[{{"id":"run","label":"Run"}}]}})",
                     id, version);
}

std::vector<std::uint8_t> bundle_of(std::string_view id, std::string_view version,
                                    std::vector<engine::BundleAsset> assets = {}) {
  return engine::write_bundle({.manifest = manifest_text(id, version), .module = kModule, .assets = std::move(assets)});
}

std::string sha_of(const std::vector<std::uint8_t>& bytes) { return *engine::sha256_hex(bytes); }

Value args(std::initializer_list<std::pair<const std::string, Value>> members) {
  Object o;
  for (const auto& [k, v] : members) o.insert(k, v);
  return Value(std::move(o));
}

std::string read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every file under `root`, by relative path, with its contents.
std::map<std::string, std::string> tree_of(const fs::path& root) {
  std::map<std::string, std::string> out;
  std::error_code ec;
  if (!fs::exists(root, ec)) return out;
  for (const auto& e : fs::recursive_directory_iterator(root))
    if (e.is_regular_file()) out[fs::relative(e.path(), root).string()] = read_all(e.path());
  return out;
}

class PluginDirectoryCommands : public ::testing::Test {
 protected:
  explicit PluginDirectoryCommands(FakeTeamServer::Script script = {}) : server_(std::move(script)) {
    engine::EngineServices services;
    services.net = std::make_shared<TeamServerClient>();
    services.plugins = plugin::plugin_sandbox();
    engine_ = engine::Engine::from_document(doc::Document("Untitled"), std::move(services));
    engine_.plugins_folder = plugins_.at("Plugins");
  }

  std::string address() const { return "ws://127.0.0.1:" + std::to_string(server_.port()) + "/"; }
  engine::CommandResult run(std::string_view command, const Value& a) {
    return engine::execute_command(engine_, command, a);
  }
  // Installs through the command and expects it to work.
  Value install(std::string_view id, std::initializer_list<std::pair<const std::string, Value>> extra = {}) {
    Value a = args({{"id", Value(id)}, {"confirm", Value(true)}, {"server", Value(address())}});
    for (const auto& [k, v] : extra) a.mut_object().insert(k, v);
    auto result = run("plugin.directory.install", a);
    EXPECT_TRUE(result.has_value()) << result.error().to_string();
    return result ? *result : Value();
  }
  std::size_t plugin_requests() const {
    std::size_t n = 0;
    for (const auto& [c, m] : server_.messages()) n += std::holds_alternative<CM::Plugins>(m.value);
    return n;
  }
  fs::path folder_of(std::string_view id) const { return fs::path(*engine_.plugins_folder) / *engine::directory_folder_name(id); }

  base::testing::TempDir plugins_;
  FakeTeamServer server_;
  engine::Engine engine_ = engine::Engine::from_document(doc::Document("x"));
};

// ---- listing ---------------------------------------------------------------

TEST_F(PluginDirectoryCommands, ListingMarksInstalledAndUpdatesAndKeepsNoKey) {
  const auto offer = [&](std::string_view id, std::string_view version) {
    auto bytes = bundle_of(id, version);
    server_.directory().offer(FakePluginDirectory::entry_for(id, version, bytes), bytes);
  };
  offer("numbers", "1.10");
  offer("zeros", "1.0.0");
  offer("beta", "2");
  offer("fresh", "1.0");
  offer("wide", "2.0");
  const auto installed = [&](std::string_view id, std::string_view version) {
    engine_.prefs.plugins.push_back(
        {.manifest = Value(Object{{"id", Value(id)}, {"version", Value(version)}}), .path = {}, .source = {}});
  };
  installed("numbers", "1.2");
  installed("zeros", "1.0");
  installed("beta", "beta");
  // A number past 64 bits makes the installed text no version: no update.
  installed("wide", "1.99999999999999999999");

  auto result = run("plugin.directory.list", args({{"server", Value(address() + "?key=" + std::string(FakeTeamServer::kKey) + "?x")}}));
  ASSERT_TRUE(result.has_value()) << result.error().to_string();
  EXPECT_EQ(result->find("server")->as_string(), address());
  const auto& plugins = result->find("plugins")->as_array();
  ASSERT_EQ(plugins.size(), 5u);
  struct Row {
    std::string_view id, installed;
    bool update;
  };
  const Row rows[] = {{"numbers", R"("1.2")", true}, {"zeros", R"("1.0")", false}, {"beta", R"("beta")", false},
                      {"fresh", "null", false}, {"wide", R"("1.99999999999999999999")", false}};
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(rows[i].id);
    EXPECT_EQ(plugins[i].find("id")->as_string(), rows[i].id);
    EXPECT_EQ(json::to_string(*plugins[i].find("installed")), rows[i].installed);
    EXPECT_EQ(plugins[i].find("update")->as_bool(), rows[i].update);
    EXPECT_EQ(plugins[i].find("sha256")->as_string().size(), 64u);
  }
  // The key went to the server in the hello and nowhere else.
  const auto messages = server_.messages();
  ASSERT_GE(messages.size(), 2u);
  EXPECT_EQ(std::get<CM::PluginsHello>(messages[0].second.value).key, std::string(FakeTeamServer::kKey) + "?x");
  EXPECT_EQ(engine_.prefs.plugin_directory, address());
  ASSERT_TRUE(engine_.directory_listing.has_value());
  EXPECT_EQ(engine_.directory_listing->server, address());
  EXPECT_EQ(engine_.directory_listing->entries.size(), 5u);
  EXPECT_EQ(json::to_string(*result).find(FakeTeamServer::kKey), std::string::npos);

  // Blank `server` falls back to the one browsed last; an empty listing
  // still replaces the listing kept.
  result = run("plugin.directory.list", args({{"server", Value("   ")}, {"query", Value("nothing like it")}}));
  ASSERT_TRUE(result.has_value()) << result.error().to_string();
  EXPECT_EQ(json::to_string(*result), R"({"plugins":[],"server":")" + address() + R"("})");
  EXPECT_TRUE(engine_.directory_listing->entries.empty());
  const auto sent = server_.messages();
  EXPECT_EQ(std::get<collab::PluginRequest::List>(std::get<CM::Plugins>(sent.back().second.value).request.value).query,
            "nothing like it");
}

TEST_F(PluginDirectoryCommands, ServerRefusalsAndWrongAnswersLeaveTheListing) {
  engine_.directory_listing = engine::DirectoryListing{.server = "ws://before/", .entries = {}};
  engine_.prefs.plugin_directory = "ws://before/";
  // Nothing listens there: the exchange's own failure text, which quotes
  // the address without its key.
  auto result = run("plugin.directory.list", args({{"server", Value("ws://127.0.0.1:1/?key=hush-hush")}}));
  ASSERT_FALSE(result.has_value());
  EXPECT_TRUE(std::holds_alternative<engine::CommandError::Failed>(result.error().value)) << result.error().to_string();
  EXPECT_EQ(result.error().to_string().find("hush-hush"), std::string::npos) << result.error().to_string();
  // A directory answer of another kind.
  result = run("plugin.directory.unpublish", args({{"id", Value("x")}, {"server", Value(address())}}));
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().to_string(), "only the server's key may change this directory");
  EXPECT_EQ(engine_.directory_listing->server, "ws://before/");
  EXPECT_EQ(engine_.prefs.plugin_directory, "ws://before/");
}

// ---- local refusals: nothing goes out --------------------------------------

TEST_F(PluginDirectoryCommands, LocalRefusalsSendNothing) {
  struct Row {
    std::string_view command;
    Value a;
    std::string_view error;
  };
  const std::string confirm =
      "invalid parameters for `plugin.directory.install`: installing a plugin runs its code on this machine: check "
      "the permissions it asks for (plugin.directory.list) and pass `confirm: true`";
  const Value server(address());
  const Row rows[] = {
      {"plugin.directory.install", args({{"server", server}}),
       "invalid parameters for `plugin.directory.install`: `id` required (see plugin.directory.list)"},
      {"plugin.directory.install", args({{"id", Value("grid")}, {"server", server}}), confirm},
      {"plugin.directory.install", args({{"id", Value("grid")}, {"confirm", Value("true")}, {"server", server}}), confirm},
      {"plugin.directory.install", args({{"id", Value("grid")}, {"confirm", Value(1)}, {"server", server}}), confirm},
      {"plugin.directory.install", args({{"id", Value("grid")}, {"confirm", Value(false)}, {"server", server}}), confirm},
      {"plugin.directory.install", args({{"id", Value("grid")}, {"confirm", Value(true)}}),
       "invalid parameters for `plugin.directory.install`: `server` required: the server's address, like "
       "ws://host:47900/"},
      {"plugin.directory.list", args({{"server", Value(" \t")}}),
       "invalid parameters for `plugin.directory.list`: `server` required: the server's address, like "
       "ws://host:47900/"},
      {"plugin.directory.publish", args({{"path", Value("x")}}),
       "invalid parameters for `plugin.directory.publish`: `server` required: ws://host:port/?key=… "
       "(`sketvane-server key` prints it)"},
      {"plugin.directory.publish", args({{"server", server}}),
       "invalid parameters for `plugin.directory.publish`: pass `path` (a plugin folder or its sketvane-plugin.json) "
       "or `plugin` (an installed plugin's id)"},
      {"plugin.directory.publish", args({{"server", server}, {"plugin", Value("nope")}}),
       "invalid parameters for `plugin.directory.publish`: no plugin `nope` is installed"},
      {"plugin.directory.unpublish", args({{"server", server}}),
       "invalid parameters for `plugin.directory.unpublish`: `id` required"},
      {"plugin.directory.unpublish", args({{"id", Value("grid")}}),
       "invalid parameters for `plugin.directory.unpublish`: `server` required: ws://host:port/?key=…"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(json::to_string(row.a));
    auto result = run(row.command, row.a);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().to_string(), row.error);
  }
  EXPECT_EQ(server_.connections(), 0);
  EXPECT_FALSE(engine_.prefs.plugin_directory.has_value());
}

// ---- installing ------------------------------------------------------------

TEST_F(PluginDirectoryCommands, InstallWritesTheFolderAndReinstallReplacesIt) {
  auto bytes = bundle_of("grid", "1.0.0", {{.name = "logo.png", .data = {1, 2, 3}}});
  server_.directory().offer(FakePluginDirectory::entry_for("grid", "1.0.0", bytes), bytes);
  // A leftover of an install that died half-way.
  const fs::path folder = folder_of("grid");
  fs::create_directories(folder.string() + ".partial");
  std::ofstream(folder.string() + ".partial/stale") << "x";

  const std::string keyed = address() + "?key=" + std::string(FakeTeamServer::kKey);
  Value result = install("grid", {{"server", Value(keyed)}});
  const std::string manifest_path = (folder / "sketvane-plugin.json").string();
  EXPECT_EQ(json::to_string(result),
            R"({"installed":"grid","name":"Grid","path":")" + manifest_path +
                R"(","permissions":{"access":"write"},"replaced":false,"sha256":")" + sha_of(bytes) +
                R"(","source":")" + address() + R"(","version":"1.0.0"})");
  EXPECT_EQ(folder.filename().string().size(), 32u);
  EXPECT_FALSE(fs::exists(folder.string() + ".partial"));
  const auto files = tree_of(folder);
  ASSERT_EQ(files.size(), 3u);
  EXPECT_EQ(files.at("module.wasm"), std::string(kModule.begin(), kModule.end()));
  EXPECT_EQ(files.at("assets/logo.png"), std::string("\x01\x02\x03"));
  auto written = json::parse(files.at("sketvane-plugin.json"));
  ASSERT_TRUE(written.has_value());
  EXPECT_EQ(written->find("main")->as_string(), "module.wasm");
  EXPECT_NE(files.at("sketvane-plugin.json").find("\n  \"id\": \"grid\""), std::string::npos);

  ASSERT_EQ(engine_.prefs.plugins.size(), 1u);
  EXPECT_EQ(engine_.prefs.plugins[0].source, address());
  EXPECT_EQ(engine_.prefs.plugins[0].path, manifest_path);
  auto listed = run("plugin.list", Value(Object{}));
  ASSERT_TRUE(listed.has_value());
  EXPECT_EQ(json::to_string(listed->find("plugins")->as_array()[0].find("loaded")->as_bool()), "true");
  // The module runs from the folder written.
  auto module = engine::plugin_module(engine_, engine_.prefs.plugins[0],
                                      *engine::check_manifest_value(engine_.prefs.plugins[0].manifest));
  ASSERT_TRUE(module.has_value()) << module.error().to_string();
  EXPECT_EQ(**module, kModule);

  // Version 1.0.1 over it: same folder, replaced, the old asset gone.
  auto newer = bundle_of("grid", "1.0.1");
  server_.directory().offer(FakePluginDirectory::entry_for("grid", "1.0.1", newer), newer);
  result = install("grid", {{"version", Value("1.0.1")}});
  EXPECT_TRUE(result.find("replaced")->as_bool());
  EXPECT_EQ(result.find("path")->as_string(), manifest_path);
  EXPECT_EQ(tree_of(folder).count("assets/logo.png"), 0u);
  EXPECT_EQ(engine_.prefs.plugins.size(), 1u);
  // The earlier installation was moved aside until the new one was in
  // place; nothing of either step is left beside the folder.
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(folder).parent_path()))
    EXPECT_EQ(entry.path().extension().string().find(".replaced"), std::string::npos) << entry.path();
}

TEST_F(PluginDirectoryCommands, AcceptedVariantsOfVersionAndShownDigest) {
  auto bytes = bundle_of("grid", "2.0.0");
  server_.directory().offer(FakePluginDirectory::entry_for("grid", "2.0.0", bytes), bytes);
  std::string upper = sha_of(bytes);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  Value result = install("grid", {{"version", Value("2")}, {"sha256", Value("  " + upper + "\n")}});
  EXPECT_EQ(result.find("version")->as_string(), "2.0.0");

  // Without a plugins folder nothing is written and the module stays in
  // memory.
  engine_.plugins_folder.reset();
  result = install("grid");
  EXPECT_TRUE(result.find("path")->is_null());
  EXPECT_TRUE(result.find("replaced")->as_bool());
  EXPECT_FALSE(engine_.prefs.plugins[0].path.has_value());
  EXPECT_EQ(*engine_.plugin_modules.at("grid"), kModule);
}

// Each bad download, as a scripted answer to the install request: the
// refusal, and the earlier installation, list and preferences untouched.
TEST(PluginDirectoryInstall, EveryBadDownloadIsRefusedAndChangesNothing) {
  struct Row {
    std::string_view name;
    collab::PluginEntry entry;
    std::vector<std::uint8_t> bytes;
    std::optional<std::string> version;
    std::optional<std::string> shown;
    std::string reason;
  };
  const auto good = bundle_of("grid", "1.1.0");
  const auto entry_of = [](std::string_view id, std::string_view version, const std::vector<std::uint8_t>& b) {
    return FakePluginDirectory::entry_for(id, version, b);
  };
  std::string upper = sha_of(good);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  collab::PluginEntry upper_entry = entry_of("grid", "1.1.0", good);
  upper_entry.sha256 = upper;
  collab::PluginEntry wrong_digest = entry_of("grid", "1.1.0", good);
  wrong_digest.sha256[0] = wrong_digest.sha256[0] == '0' ? '1' : '0';
  const std::vector<std::uint8_t> garbage(100, 7);
  std::vector<std::uint8_t> over(engine::kBundleMaxBytes + 1, 0);
  std::vector<std::uint8_t> exact(engine::kBundleMaxBytes, 0);
  const auto beta = bundle_of("grid", "beta");
  const auto climbing = bundle_of("grid", "1.1.0", {{.name = "../x", .data = {1}}});
  const auto device = bundle_of("grid", "1.1.0", {{.name = "con", .data = {1}}});
  const auto short_version = bundle_of("grid", "1.0");
  const auto other_manifest = bundle_of("other", "1.1.0");
  // Modules that could not load: installing them would answer ok for a
  // plugin that fails on every run.
  const auto not_wasm = engine::write_bundle(
      {.manifest = manifest_text("grid", "1.1.0"), .module = {'w', 'a', 's', 'm'}, .assets = {}});
  const auto bare_module = engine::write_bundle(
      {.manifest = manifest_text("grid", "1.1.0"), .module = {0x00, 0x61, 0x73, 0x6d, 0x01, 0x00, 0x00, 0x00}, .assets = {}});
  const auto no_module = engine::write_bundle({.manifest = manifest_text("grid", "1.1.0"), .module = {}, .assets = {}});
  const std::string another = "the server sent another plugin than the one asked for";
  const std::string listed = "the download doesn't match the SHA-256 the directory lists";
  const std::string mismatch = "its manifest doesn't match the directory's entry";
  const std::string asset = "asset `{}` must be a plain file name: 1–64 letters, digits, `.`, `-` or `_`";
  const auto asset_reason = [&](std::string_view n) { return fmt::format(fmt::runtime(asset), n); };
  const std::vector<Row> rows = {
      {"another id", entry_of("other", "1.1.0", good), good, {}, {}, another},
      {"2 is not 2.0.1", entry_of("grid", "2.0.1", good), good, "2", {}, another},
      {"version not comparable", entry_of("grid", "1.1.0", good), good, "latest", {}, another},
      {"one byte over 32 MiB", entry_of("grid", "1.1.0", over), over, {}, {}, "the download is too large"},
      {"exactly 32 MiB passes the size check", entry_of("grid", "1.1.0", exact), exact, {}, {},
       "that isn't a tallowbay UI plugin bundle"},
      {"listed digest differs", wrong_digest, good, {}, {}, listed},
      {"listed digest in upper case", upper_entry, good, {}, {}, listed},
      {"shown digest differs", entry_of("grid", "1.1.0", good), good, {}, sha_of(garbage),
       "the download isn't the version that was shown (its SHA-256 differs)"},
      {"shown digest empty", entry_of("grid", "1.1.0", good), good, {}, "",
       "the download isn't the version that was shown (its SHA-256 differs)"},
      {"not a bundle", entry_of("grid", "1.1.0", garbage), garbage, {}, {}, "that isn't a tallowbay UI plugin bundle"},
      {"version not numbers", entry_of("grid", "beta", beta), beta, {}, {},
       "a plugin in a directory needs a version of 1–4 numbers like 1.0.0 in its manifest (got `beta`)"},
      {"asset climbing out", entry_of("grid", "1.1.0", climbing), climbing, {}, {}, asset_reason("../x")},
      {"asset named like a device", entry_of("grid", "1.1.0", device), device, {}, {}, asset_reason("con")},
      {"manifest 1.0 for entry 1.0.0", entry_of("grid", "1.0.0", short_version), short_version, {}, {}, mismatch},
      {"manifest of another id", entry_of("grid", "1.1.0", other_manifest), other_manifest, {}, {}, mismatch},
      {"module not WebAssembly", entry_of("grid", "1.1.0", not_wasm), not_wasm, {}, {},
       "Grid: not a valid plugin module: not a WebAssembly binary"},
      {"module without memory", entry_of("grid", "1.1.0", bare_module), bare_module, {}, {},
       "Grid: not a valid plugin module: it doesn't export its `memory`"},
      {"empty module", entry_of("grid", "1.1.0", no_module), no_module, {}, {},
       "Grid: not a valid plugin module: not a WebAssembly binary"},
  };

  base::testing::TempDir scratch;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::atomic<bool> scripted = false;
    FakeTeamServer server([&](int, const CM& m) -> std::optional<std::vector<SM>> {
      if (!scripted || !std::holds_alternative<CM::Plugins>(m.value)) return std::nullopt;
      return std::vector<SM>{SM{SM::Plugins{collab::PluginAnswer{
          collab::PluginAnswer::Bundle{.entry = row.entry, .bundle = row.bytes}}}}};
    });
    engine::EngineServices services;
    services.net = std::make_shared<TeamServerClient>();
    services.plugins = plugin::plugin_sandbox();
    engine::Engine engine = engine::Engine::from_document(doc::Document("x"), std::move(services));
    engine.plugins_folder = scratch.at(std::string(row.name));
    const std::string address = "ws://127.0.0.1:" + std::to_string(server.port()) + "/";
    // An earlier installation from the stand-in's own directory.
    const auto first = bundle_of("grid", "1.0.0");
    server.directory().offer(FakePluginDirectory::entry_for("grid", "1.0.0", first), first);
    Value a = args({{"id", Value("grid")}, {"confirm", Value(true)}, {"server", Value(address)}});
    ASSERT_TRUE(engine::execute_command(engine, "plugin.directory.install", a).has_value());
    const auto plugins_before = engine.prefs.plugins;
    const auto files_before = tree_of(*engine.plugins_folder);

    scripted = true;
    if (row.version) a.mut_object().insert("version", Value(*row.version));
    if (row.shown) a.mut_object().insert("sha256", Value(*row.shown));
    auto result = engine::execute_command(engine, "plugin.directory.install", a);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().to_string(), "grid wasn't installed: " + row.reason);
    EXPECT_EQ(engine.prefs.plugins, plugins_before);
    EXPECT_EQ(tree_of(*engine.plugins_folder), files_before);
  }
}

// A program without the sandbox cannot check a module, so it neither
// installs nor publishes one, and asks the server nothing.
TEST_F(PluginDirectoryCommands, WithoutTheSandboxNothingIsInstalledOrPublished) {
  engine::EngineServices services;
  services.net = std::make_shared<TeamServerClient>();
  engine_ = engine::Engine::from_document(doc::Document("Untitled"), std::move(services));
  engine_.plugins_folder = plugins_.at("Plugins");
  auto bytes = bundle_of("grid", "1.0.0");
  server_.directory().offer(FakePluginDirectory::entry_for("grid", "1.0.0", bytes), bytes);
  const std::string keyed = address() + "?key=" + std::string(FakeTeamServer::kKey);
  const std::pair<std::string_view, Value> rows[] = {
      {"plugin.directory.install", args({{"id", Value("grid")}, {"confirm", Value(true)}, {"server", Value(address())}})},
      {"plugin.directory.publish", args({{"path", Value(plugins_.at("anywhere"))}, {"server", Value(keyed)}})},
  };
  for (const auto& [command, a] : rows) {
    auto result = run(command, a);
    ASSERT_FALSE(result.has_value()) << command;
    EXPECT_TRUE(std::holds_alternative<engine::CommandError::NotAvailable>(result.error().value))
        << result.error().to_string();
    EXPECT_NE(result.error().to_string().find("plugins are not available in this program"), std::string::npos)
        << result.error().to_string();
  }
  EXPECT_EQ(server_.connections(), 0);
  EXPECT_TRUE(engine_.prefs.plugins.empty());
  EXPECT_FALSE(fs::exists(*engine_.plugins_folder));
}

TEST_F(PluginDirectoryCommands, ADiskErrorNamesThePluginsFolderAndKeepsTheList) {
  auto bytes = bundle_of("grid", "1.0.0");
  server_.directory().offer(FakePluginDirectory::entry_for("grid", "1.0.0", bytes), bytes);
  // The plugins folder's place holds a file.
  std::ofstream(*engine_.plugins_folder) << "not a folder";
  auto result = run("plugin.directory.install",
                    args({{"id", Value("grid")}, {"confirm", Value(true)}, {"server", Value(address())}}));
  ASSERT_FALSE(result.has_value());
  EXPECT_TRUE(result.error().to_string().starts_with("grid wasn't installed: couldn't write it to " +
                                                     *engine_.plugins_folder + ": "))
      << result.error().to_string();
  EXPECT_TRUE(engine_.prefs.plugins.empty());
}

// A link standing where the plugin's folder goes is replaced as a link:
// what it points at is never emptied.
TEST_F(PluginDirectoryCommands, ALinkInTheFoldersPlaceIsRemovedAsALink) {
  auto bytes = bundle_of("grid", "1.0.0");
  server_.directory().offer(FakePluginDirectory::entry_for("grid", "1.0.0", bytes), bytes);
  const fs::path outside = plugins_.file("outside");
  fs::create_directories(outside);
  std::ofstream(outside / "keep.txt") << "mine";
  fs::create_directories(*engine_.plugins_folder);
  fs::create_directory_symlink(outside, folder_of("grid"));
  install("grid");
  EXPECT_FALSE(fs::is_symlink(folder_of("grid")));
  EXPECT_TRUE(fs::exists(folder_of("grid") / "module.wasm"));
  EXPECT_EQ(read_all(outside / "keep.txt"), "mine");
}

// ---- publishing and withdrawing ---------------------------------------------

class PluginDirectoryPublish : public PluginDirectoryCommands {
 protected:
  // A plugin folder as its author keeps it.
  fs::path author_folder(std::string_view version, const std::vector<std::string>& assets) {
    const fs::path dir = plugins_.file("author");
    fs::create_directories(dir / "assets");
    std::ofstream(dir / "sketvane-plugin.json") << manifest_text("grid", version);
    std::ofstream(dir / "plugin.wasm", std::ios::binary).write(reinterpret_cast<const char*>(kModule.data()), kModule.size());
    for (const std::string& a : assets) std::ofstream(dir / "assets" / a) << a;
    return dir;
  }
  std::string keyed() const { return address() + "?key=" + std::string(FakeTeamServer::kKey); }
};

TEST_F(PluginDirectoryPublish, AFolderGoesUpWithItsAssetsInByteOrder) {
  const fs::path dir = author_folder("1.0.0", {"a.png", "B.png"});
  fs::create_directories(dir / "assets" / "sub");
  std::ofstream(dir / "assets" / "sub" / "deep.png") << "x";
  auto result = run("plugin.directory.publish", args({{"server", Value(keyed())}, {"path", Value("  " + dir.string() + " ")},
                                                      {"plugin", Value("ignored")}}));
  ASSERT_TRUE(result.has_value()) << result.error().to_string();
  EXPECT_EQ(result->find("server")->as_string(), address());
  const Value& entry = *result->find("published");
  EXPECT_EQ(entry.find("id")->as_string(), "grid");
  EXPECT_EQ(entry.find("access")->as_string(), "write");
  auto kept = server_.directory().bundle("grid", "1.0.0");
  ASSERT_TRUE(kept.has_value());
  EXPECT_EQ(entry.find("sha256")->as_string(), sha_of(*kept));
  auto bundle = engine::read_bundle(*kept, engine::kBundleMaxBytes);
  ASSERT_TRUE(bundle.has_value());
  EXPECT_EQ(bundle->manifest, published_manifest("grid", "1.0.0"));
  ASSERT_EQ(bundle->assets.size(), 2u);
  EXPECT_EQ(bundle->assets[0].name, "B.png");
  EXPECT_EQ(bundle->assets[1].name, "a.png");

  // The manifest file by its own name, and the installed plugin's record:
  // both read the folder again. The server refuses the same version twice.
  fs::rename(dir / "sketvane-plugin.json", dir / "other-name.json");
  result = run("plugin.directory.publish",
               args({{"server", Value(keyed())}, {"path", Value((dir / "other-name.json").string())}}));
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().to_string(), "version 1.0.0 of grid is already published");
  std::ofstream(dir / "other-name.json") << manifest_text("grid", "1.0.1");
  engine_.prefs.plugins.push_back({.manifest = Value(Object{{"id", Value("grid")}}),
                                   .path = (dir / "other-name.json").string(),
                                   .source = {}});
  result = run("plugin.directory.publish", args({{"server", Value(keyed())}, {"plugin", Value("grid")}}));
  ASSERT_TRUE(result.has_value()) << result.error().to_string();
  EXPECT_EQ(result->find("published")->find("version")->as_string(), "1.0.1");
  EXPECT_EQ(json::to_string(*result->find("published")->find("versions")), R"(["1.0.1","1.0.0"])");

  // Unpublish one version, then every version that is left.
  result = run("plugin.directory.unpublish",
               args({{"server", Value(keyed())}, {"id", Value("grid")}, {"version", Value("1.0.0")}}));
  ASSERT_TRUE(result.has_value()) << result.error().to_string();
  EXPECT_EQ(json::to_string(*result), R"({"id":"grid","removed":["1.0.0"]})");
  server_.directory().offer(FakePluginDirectory::entry_for("grid", "0.9", {}), {});
  result = run("plugin.directory.unpublish", args({{"server", Value(keyed())}, {"id", Value("grid")}}));
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(json::to_string(*result), R"({"id":"grid","removed":["1.0.1","0.9"]})");
  const auto messages = server_.messages();
  const auto& last = std::get<CM::Plugins>(messages.back().second.value).request;
  EXPECT_FALSE(std::get<collab::PluginRequest::Unpublish>(last.value).version.has_value());
  result = run("plugin.directory.unpublish", args({{"server", Value(keyed())}, {"id", Value("grid")}}));
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(json::to_string(*result), R"({"id":"grid","removed":[]})");
  // Nothing of the engine's changed.
  EXPECT_FALSE(engine_.directory_listing.has_value());
  EXPECT_FALSE(engine_.prefs.plugin_directory.has_value());
}

TEST_F(PluginDirectoryPublish, AnInstalledPluginWithoutFilesGoesUpAsCompactJson) {
  const Value manifest = *json::parse(manifest_text("grid", "3.0"));
  engine::install_plugin(engine_, {.manifest = manifest, .path = {}, .source = {}},
                         std::make_shared<const std::vector<std::uint8_t>>(kModule));
  auto result = run("plugin.directory.publish", args({{"server", Value(keyed())}, {"plugin", Value("grid")}}));
  ASSERT_TRUE(result.has_value()) << result.error().to_string();
  auto bundle = engine::read_bundle(*server_.directory().bundle("grid", "3.0"), engine::kBundleMaxBytes);
  ASSERT_TRUE(bundle.has_value());
  EXPECT_EQ(bundle->manifest, published_manifest("grid", "3.0"));
  EXPECT_EQ(bundle->module, kModule);
  EXPECT_TRUE(bundle->assets.empty());

  // Its module gone from memory: nothing to publish.
  engine_.plugin_modules.clear();
  result = run("plugin.directory.publish", args({{"server", Value(keyed())}, {"plugin", Value("grid")}}));
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().to_string(), "Grid was imported without a manifest file: import it again");
}

TEST_F(PluginDirectoryPublish, FoldersThatCannotGoUp) {
  struct Row {
    std::string_view name;
    std::string version;
    std::vector<std::string> assets;
    std::string error;
  };
  std::vector<std::string> thirty_three;
  for (int i = 0; i < 33; ++i) thirty_three.push_back(fmt::format("a{:02}.png", i));
  const std::string asset = "invalid parameters for `plugin.directory.publish`: asset `{}` must be a plain file name: "
                            "1–64 letters, digits, `.`, `-` or `_`";
  const std::vector<Row> rows = {
      {"33 assets", "1.0", thirty_three,
       "invalid parameters for `plugin.directory.publish`: a plugin's assets folder holds at most 32 files"},
      {"device name", "1.0", {"con.png"}, fmt::format(fmt::runtime(asset), "con.png")},
      {"dot name", "1.0", {".hidden"}, fmt::format(fmt::runtime(asset), ".hidden")},
      {"two names one file", "1.0", {"Logo.png", "logo.png"},
       "invalid parameters for `plugin.directory.publish`: two assets are called `logo.png`"},
      {"version not numbers", "beta", {},
       "invalid parameters for `plugin.directory.publish`: a plugin in a directory needs a version of 1–4 numbers "
       "like 1.0.0 in its manifest (got `beta`)"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    fs::remove_all(plugins_.file("author"));
    const fs::path dir = author_folder(row.version, row.assets);
    // One asset over the 32 MiB limit, cheap as a sparse file: a folder
    // refused by its count is refused before any asset is read.
    if (row.assets.size() > 32) fs::resize_file(dir / "assets" / row.assets[0], engine::kBundleMaxBytes + 1);
    auto result = run("plugin.directory.publish", args({{"server", Value(keyed())}, {"path", Value(dir.string())}}));
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().to_string(), row.error);
  }
  // 32 assets go up; one of them over 32 MiB is refused by its size.
  fs::remove_all(plugins_.file("author"));
  thirty_three.pop_back();
  const fs::path dir = author_folder("1.0", thirty_three);
  auto result = run("plugin.directory.publish", args({{"server", Value(keyed())}, {"path", Value(dir.string())}}));
  ASSERT_TRUE(result.has_value()) << result.error().to_string();
  fs::resize_file(dir / "assets" / thirty_three[0], engine::kBundleMaxBytes + 1);
  result = run("plugin.directory.publish", args({{"server", Value(keyed())}, {"path", Value(dir.string())}}));
  ASSERT_FALSE(result.has_value());
  EXPECT_NE(result.error().to_string().find("not a file of at most 32768 KB"), std::string::npos)
      << result.error().to_string();
  // Assets that fit alone but not together.
  fs::resize_file(dir / "assets" / thirty_three[0], engine::kBundleMaxBytes - 10);
  result = run("plugin.directory.publish", args({{"server", Value(keyed())}, {"path", Value(dir.string())}}));
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().to_string(), "invalid parameters for `plugin.directory.publish`: the plugin is larger than 32 MiB");
  EXPECT_EQ(server_.directory().size(), 1u);
}

// The directory gets only modules that load: the folder's module is checked
// as importing checks it, and a refusal sends nothing.
TEST_F(PluginDirectoryPublish, AModuleThatCouldNotLoadStaysHome) {
  const fs::path dir = author_folder("1.0.0", {});
  const std::pair<std::string, std::string> rows[] = {
      {"a module the directory never runs", "not a WebAssembly binary"},
      {std::string("\0asm\x01\0\0\0", 8), "it doesn't export its `memory`"},
  };
  for (const auto& [module, detail] : rows) {
    SCOPED_TRACE(detail);
    std::ofstream(dir / "plugin.wasm", std::ios::binary) << module;
    auto result = run("plugin.directory.publish", args({{"server", Value(keyed())}, {"path", Value(dir.string())}}));
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().to_string(),
              "invalid parameters for `plugin.directory.publish`: Grid: not a valid plugin module: " + detail);
  }
  EXPECT_EQ(plugin_requests(), 0u);
  EXPECT_EQ(server_.directory().size(), 0u);
}

// ---- background runs -------------------------------------------------------

// Waits, without a deadline of its own, for the engine's background results
// to finish a command; the test's time-out bounds it.
std::vector<engine::FinishedCommand> finished(engine::Engine& engine) {
  for (;;) {
    auto done = engine::apply_background_results(engine);
    if (!done.empty()) return done;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

TEST_F(PluginDirectoryCommands, BackgroundRunsSendOnceAndFinishWhenTheAnswerIsIn) {
  auto bytes = bundle_of("grid", "1.0.0");
  server_.directory().offer(FakePluginDirectory::entry_for("grid", "1.0.0", bytes), bytes);
  server_.hold_answers();
  EXPECT_FALSE(engine::start_waiting_command(engine_, "plugin.directory.list", args({{"server", Value(address())}})));
  EXPECT_FALSE(engine_.prefs.plugin_directory.has_value());
  while (server_.waiting() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  server_.release_answers();
  auto done = finished(engine_);
  ASSERT_EQ(done.size(), 1u);
  ASSERT_TRUE(done[0].outcome.has_value()) << done[0].outcome.error().to_string();
  EXPECT_EQ(done[0].outcome->find("plugins")->as_array().size(), 1u);
  EXPECT_EQ(engine_.prefs.plugin_directory, address());
  EXPECT_EQ(plugin_requests(), 1u);

  EXPECT_FALSE(engine::start_waiting_command(engine_, "plugin.directory.install",
                                             args({{"id", Value("grid")}, {"confirm", Value(true)}})));
  EXPECT_TRUE(engine_.prefs.plugins.empty());
  done = finished(engine_);
  ASSERT_EQ(done.size(), 1u);
  ASSERT_TRUE(done[0].outcome.has_value()) << done[0].outcome.error().to_string();
  EXPECT_EQ(engine_.prefs.plugins.size(), 1u);
  EXPECT_EQ(plugin_requests(), 2u);

  // Publishing packs on both runs and uploads once.
  const std::string keyed = address() + "?key=" + std::string(FakeTeamServer::kKey);
  EXPECT_FALSE(engine::start_waiting_command(engine_, "plugin.directory.publish",
                                             args({{"server", Value(keyed)}, {"plugin", Value("grid")}})));
  done = finished(engine_);
  ASSERT_EQ(done.size(), 1u);
  // The stand-in already holds 1.0.0: its refusal is the outcome.
  ASSERT_FALSE(done[0].outcome.has_value());
  EXPECT_EQ(done[0].outcome.error().to_string(), "version 1.0.0 of grid is already published");
  EXPECT_EQ(plugin_requests(), 3u);
}

}  // namespace
}  // namespace sketvane::collab_net
