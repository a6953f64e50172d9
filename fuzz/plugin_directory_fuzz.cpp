// A team server's plugin-directory answers, as the directory commands read
// them: a listing, a download with its entry, an upload's entry or removed
// versions, all drawn from the input and handed back by stand-in network
// services. Whatever the server sends, a command answers or refuses; a
// refused install leaves the installed list as it was, an accepted one is
// the plugin asked for, and a reported address never carries its key.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/json/writer.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"
#include "engine/plugins/plugin_directory.hpp"
#include "fuzz_bytes.hpp"
#include "fuzz_check.hpp"
#include "plugin/sandbox.hpp"

namespace engine = sketvane::engine;
namespace collab = sketvane::collab;
namespace json = sketvane::base::json;

namespace {

// An entry's fields; its digest is left to the caller.
collab::PluginEntry entry_from(FuzzBytes& in) {
  collab::PluginEntry e;
  e.id = in.byte() & 1 ? std::string("grid") : in.text();
  e.name = in.text();
  e.version = in.byte() & 1 ? std::string("1.0.0") : in.text();
  e.access = in.byte() & 1 ? std::string("write") : in.text();
  e.commands = {in.text()};
  e.widget = in.byte() & 1;
  e.sha256 = in.text();
  e.versions = {in.text()};
  return e;
}

struct AnswerNet final : engine::NetServices {
  collab::PluginAnswer answer;
  engine::ServerReply run_request(engine::ServerRequest) override {
    return engine::ServerAnswer{engine::ServerAnswer::Plugins{answer}};
  }
  bool spawn_request(std::uint64_t, engine::ServerRequest) override { return false; }
  void fetch_team_libraries(std::vector<engine::TeamLibraryFetch>) override {}
  void stop_session(engine::SessionId) override {}
  engine::NetResults take_results() override { return {}; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzBytes in{std::string_view(reinterpret_cast<const char*>(data), size)};
  const std::uint8_t command = in.byte() % 4;
  const std::uint8_t kind = in.byte() % 6;
  const std::string version = in.text();
  std::vector<collab::PluginEntry> entries;
  for (std::uint8_t n = in.byte() % 4; n > 0; --n) entries.push_back(entry_from(in));
  collab::PluginEntry entry = entry_from(in);
  const bool listed_digest = in.byte() & 3;
  // What is left is the bundle; mostly under its right digest, so that the
  // bundle's own checks are reached.
  const std::vector<std::uint8_t> bundle(in.in.begin(), in.in.end());
  entry.bytes = bundle.size();
  if (listed_digest) entry.sha256 = engine::sha256_hex(bundle).value_or(std::string());

  auto net = std::make_shared<AnswerNet>();
  using PA = collab::PluginAnswer;
  switch (kind) {
    case 0: net->answer = PA{PA::List{.entries = entries}}; break;
    case 1: net->answer = PA{PA::Bundle{.entry = entry, .bundle = bundle}}; break;
    case 2: net->answer = PA{PA::Published{.entry = entry}}; break;
    case 3: net->answer = PA{PA::Removed{.versions = {version}}}; break;
    case 4: net->answer = PA{PA::Failed{.reason = version}}; break;
    default: net->answer = PA{PA::Ready{}}; break;
  }
  engine::EngineServices services;
  services.net = net;
  // The real sandbox checks every module a download or an upload carries.
  services.plugins = sketvane::plugin::plugin_sandbox();
  engine::Engine e = engine::Engine::from_document(sketvane::doc::Document("x"), std::move(services));
  // Installed without files, so publishing it sends what memory holds.
  e.prefs.plugins.push_back({.manifest = json::Value(json::Object{{"id", json::Value("grid")},
                                                                  {"name", json::Value("Grid")},
                                                                  {"version", json::Value("0.9")},
                                                                  {"main", json::Value("plugin.wasm")}}),
                             .path = {},
                             .source = {}});
  // Its memory and a `sketvane_run` that answers 0: a module that loads.
  e.plugin_modules["grid"] = std::make_shared<const std::vector<std::uint8_t>>(std::vector<std::uint8_t>{
      0x00, 0x61, 0x73, 0x6d, 0x01, 0x00, 0x00, 0x00, 0x01, 0x06, 0x01, 0x60, 0x01, 0x7f, 0x01, 0x7f,
      0x03, 0x02, 0x01, 0x00, 0x05, 0x03, 0x01, 0x00, 0x01, 0x07, 0x19, 0x02, 0x06, 0x6d, 0x65, 0x6d,
      0x6f, 0x72, 0x79, 0x02, 0x00, 0x0c, 0x73, 0x6b, 0x65, 0x74, 0x76, 0x61, 0x6e, 0x65, 0x5f, 0x72,
      0x75, 0x6e, 0x00, 0x00, 0x0a, 0x06, 0x01, 0x04, 0x00, 0x41, 0x00, 0x0b});
  const auto before = e.prefs.plugins;

  constexpr const char* kServer = "ws://127.0.0.1:9/?key=fuzz-secret-key";
  json::Object args{{"server", json::Value(kServer)}, {"id", json::Value("grid")}};
  if (!version.empty()) args.insert("version", json::Value(version));
  static constexpr const char* kCommands[] = {"plugin.directory.list", "plugin.directory.install",
                                              "plugin.directory.publish", "plugin.directory.unpublish"};
  if (command == 1) args.insert("confirm", json::Value(true));
  if (command == 2) args.insert("plugin", json::Value("grid"));
  auto result = engine::execute_command(e, kCommands[command], json::Value(std::move(args)));
  if (!result) {
    SKETVANE_FUZZ_CHECK(e.prefs.plugins == before);
    return 0;
  }
  // The answer may hold any text; the address the command reports never
  // carries its key.
  if (const json::Value* server = result->find("server"))
    SKETVANE_FUZZ_CHECK(server->is_string() && server->as_string() == "ws://127.0.0.1:9/");
  if (command == 1) {
    SKETVANE_FUZZ_CHECK(result->find("installed")->as_string() == "grid");
    SKETVANE_FUZZ_CHECK(e.prefs.plugins.size() == 1);
  }
  return 0;
}
