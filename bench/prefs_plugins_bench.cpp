// What an import of one more plugin costs in the preferences file: every
// change saves the whole file, so with N plugins installed one import
// renders and writes all N manifests again. Each run saves the preferences
// of N installed plugins whose manifests are about 256 KiB, the most one
// may have; the bytes per second are those of the file written. The
// importing itself, refused once the plugins would pass their share of
// the file, adds the same walk over the list to check that share.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/plugins/plugins.hpp"
#include "sketvane/prefs.hpp"

namespace {

namespace fs = std::filesystem;
namespace json = sketvane::base::json;
using sketvane::engine::InstalledPlugin;
using sketvane::engine::Prefs;

struct WorkDir {
  fs::path path = fs::temp_directory_path() / ("sketvane-prefs-bench-" + std::to_string(::getpid()));
  WorkDir() { fs::create_directories(path); }
  ~WorkDir() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

Prefs prefs_with_plugins(int count) {
  Prefs prefs;
  const std::string description(sketvane::engine::kManifestMaxBytes - 1024, 'd');
  for (int i = 0; i < count; ++i) {
    const std::string id = "plugin" + std::to_string(i);
    json::Object m{{"id", json::Value(id)},           {"name", json::Value(id)},
                   {"main", json::Value("p.wasm")},   {"api", json::Value(std::uint64_t{1})},
                   {"version", json::Value("1.0")},   {"description", json::Value(description)},
                   {"commands", json::Value(json::Array{})}};
    prefs.plugins.push_back(
        InstalledPlugin{.manifest = json::Value(std::move(m)), .path = "/plugins/" + id + "/p.json", .source = {}});
  }
  return prefs;
}

void BM_SavePrefsWithPlugins(benchmark::State& state) {
  static const WorkDir dir;
  const Prefs prefs = prefs_with_plugins(static_cast<int>(state.range(0)));
  const sketvane::app::SecretCodec codec;
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto saved = sketvane::app::save_prefs(dir.path, prefs, codec);
    if (!saved) state.SkipWithError(saved.error().c_str());
    bytes = fs::file_size(dir.path / "state.json");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
  state.counters["file_MiB"] = static_cast<double>(bytes) / (1 << 20);
}
BENCHMARK(BM_SavePrefsWithPlugins)->Arg(10)->Arg(40)->Arg(160)->Unit(benchmark::kMillisecond);

}  // namespace
