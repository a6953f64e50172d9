// What installed plugins cost the preferences: one save after a setting
// changed, and one import (the room check over the installed list, then the
// save), each with N plugins installed whose manifests are about 256 KiB,
// the most one may have. The saves keep what the editor keeps between them.
// The counters give the bytes of "state.json" and of all the files the
// preferences take.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

#include "engine/core/engine.hpp"
#include "engine/plugins/plugin_host.hpp"
#include "engine/plugins/plugins.hpp"
#include "sketvane/prefs.hpp"

namespace {

namespace fs = std::filesystem;
namespace json = sketvane::base::json;
using sketvane::engine::InstalledPlugin;
using sketvane::engine::Prefs;

struct WorkDir {
  fs::path path;
  explicit WorkDir(std::string_view name)
      : path(fs::temp_directory_path() / ("sketvane-prefs-bench-" + std::to_string(::getpid()) + "-" + std::string(name))) {
    fs::create_directories(path);
  }
  ~WorkDir() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

InstalledPlugin plugin_entry(int index, int version = 0) {
  static const std::string description(sketvane::engine::kManifestMaxBytes - 1024, 'd');
  const std::string id = "plugin" + std::to_string(index);
  json::Object m{{"id", json::Value(id)},
                 {"name", json::Value(id)},
                 {"main", json::Value("p.wasm")},
                 {"api", json::Value(std::uint64_t{1})},
                 {"version", json::Value("1." + std::to_string(version))},
                 {"description", json::Value(description)},
                 {"commands", json::Value(json::Array{})}};
  return InstalledPlugin{.manifest = json::Value(std::move(m)), .path = "/plugins/" + id + "/p.json", .source = {}};
}

Prefs prefs_with_plugins(int count) {
  Prefs prefs;
  for (int i = 0; i < count; ++i) prefs.plugins.push_back(plugin_entry(i));
  return prefs;
}

void count_bytes(benchmark::State& state, const fs::path& folder) {
  const auto state_bytes = fs::file_size(folder / "state.json");
  std::uintmax_t all = 0;
  for (const auto& e : fs::recursive_directory_iterator(folder))
    if (e.is_regular_file()) all += e.file_size();
  state.counters["state_json_KiB"] = static_cast<double>(state_bytes) / 1024;
  state.counters["all_files_MiB"] = static_cast<double>(all) / (1 << 20);
}

// A setting changes and the preferences are saved, as the editor does at
// the end of the frame.
void BM_SavePrefsWithPlugins(benchmark::State& state) {
  const WorkDir dir("save");
  Prefs prefs = prefs_with_plugins(static_cast<int>(state.range(0)));
  const sketvane::app::SecretCodec codec;
  sketvane::app::PluginFiles files;
  if (auto first = sketvane::app::save_prefs(dir.path, prefs, codec, &files); !first)
    state.SkipWithError(first.error().c_str());
  for (auto _ : state) {
    prefs.nudge_small = prefs.nudge_small == 1.0 ? 2.0 : 1.0;
    auto saved = sketvane::app::save_prefs(dir.path, prefs, codec, &files);
    if (!saved) state.SkipWithError(saved.error().c_str());
  }
  count_bytes(state, dir.path);
}
BENCHMARK(BM_SavePrefsWithPlugins)->Arg(10)->Arg(40)->Arg(160)->Unit(benchmark::kMillisecond);

// The N-th plugin is imported: checked for room beside the N-1 installed,
// installed, and the preferences saved. Each run imports a new version of
// it, so its entry is new every time.
void BM_ImportPlugin(benchmark::State& state) {
  const WorkDir dir("import");
  const int n = static_cast<int>(state.range(0));
  sketvane::engine::Engine engine;
  engine.prefs = prefs_with_plugins(n - 1);
  const sketvane::app::SecretCodec codec;
  sketvane::app::PluginFiles files;
  if (auto first = sketvane::app::save_prefs(dir.path, engine.prefs, codec, &files); !first)
    state.SkipWithError(first.error().c_str());
  int version = 0;
  for (auto _ : state) {
    InstalledPlugin plugin = plugin_entry(n - 1, ++version);
    if (auto room = sketvane::engine::check_plugins_room(engine, plugin); !room) {
      state.SkipWithError(room.error().c_str());
      break;
    }
    sketvane::engine::install_plugin(engine, std::move(plugin), nullptr);
    auto saved = sketvane::app::save_prefs(dir.path, engine.prefs, codec, &files);
    if (!saved) state.SkipWithError(saved.error().c_str());
  }
  count_bytes(state, dir.path);
}
BENCHMARK(BM_ImportPlugin)->Arg(10)->Arg(150)->Arg(160)->Unit(benchmark::kMillisecond);

// What the editor does when a setting changes with N plugins installed, as
// it holds them after a start: the preferences read back from their files,
// compared with those last written, copied as the last written, and saved.
void BM_SettingChangeWithLoadedPlugins(benchmark::State& state) {
  const WorkDir dir("loaded");
  const sketvane::app::SecretCodec codec;
  {
    sketvane::app::PluginFiles first;
    if (auto saved = sketvane::app::save_prefs(dir.path, prefs_with_plugins(static_cast<int>(state.range(0))), codec,
                                               &first);
        !saved)
      state.SkipWithError(saved.error().c_str());
  }
  sketvane::app::PluginFiles files;
  std::optional<Prefs> loaded = sketvane::app::load_prefs_from(dir.path, codec, nullptr, &files);
  if (!loaded || loaded->plugins.size() != static_cast<std::size_t>(state.range(0))) {
    state.SkipWithError("the plugins did not load");
    return;
  }
  Prefs prefs = std::move(*loaded);
  Prefs written = prefs;
  for (auto _ : state) {
    prefs.nudge_small = prefs.nudge_small == 1.0 ? 2.0 : 1.0;
    if (prefs == written) continue;
    written = prefs;
    auto saved = sketvane::app::save_prefs(dir.path, prefs, codec, &files);
    if (!saved) state.SkipWithError(saved.error().c_str());
  }
  count_bytes(state, dir.path);
}
BENCHMARK(BM_SettingChangeWithLoadedPlugins)->Arg(10)->Arg(340)->Unit(benchmark::kMillisecond);

}  // namespace
