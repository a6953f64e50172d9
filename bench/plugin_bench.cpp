// The plugin sandbox's speed: fuel units per second on a tight loop, on
// fib(27) compiled from C and on a memory-copy loop, and load_plugin of a
// module of about 1 MiB; and a whole `plugin.run` through the engine of a
// plugin that doubles the page with a few host calls, whose time and size
// the budget must bound however many rounds it asks for. The modules are built when the program starts by
// the same tools the tests use (wat2wasm, clang-16 and wasm-ld).

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/base64.hpp"
#include "base/json/reader.hpp"
#include "doc/tree/tree.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"
#include "plugin/quiet_host.hpp"
#include "plugin/sandbox.hpp"

namespace {

namespace plugin = sketvane::plugin;
namespace fs = std::filesystem;


// A folder for the built modules, removed when the program ends.
struct WorkDir {
  fs::path path = fs::temp_directory_path() / ("sketvane-plugin-bench-" + std::to_string(::getpid()));
  WorkDir() { fs::create_directories(path); }
  ~WorkDir() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

const fs::path& work_dir() {
  static const WorkDir dir;
  return dir.path;
}

std::vector<std::uint8_t> read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

std::vector<std::uint8_t> from_wat(const std::string& name, const std::string& text) {
  const fs::path src = work_dir() / (name + ".wat");
  const fs::path out = work_dir() / (name + ".wasm");
  std::ofstream(src) << text;
  if (!run("wat2wasm '" + src.string() + "' -o '" + out.string() + "'")) return {};
  return read_file(out);
}

std::vector<std::uint8_t> from_c(const std::string& name, const std::string& text) {
  const fs::path src = work_dir() / (name + ".c");
  const fs::path obj = work_dir() / (name + ".o");
  const fs::path out = work_dir() / (name + ".wasm");
  std::ofstream(src) << text;
  if (!run("clang-16 --target=wasm32 -nostdlib -O2 -c '" + src.string() + "' -o '" + obj.string() + "'")) return {};
  if (!run("wasm-ld --no-entry '" + obj.string() + "' -o '" + out.string() + "'")) return {};
  return read_file(out);
}

// Runs the plugin once per iteration with `input_len` bytes of input and
// reports the fuel it burns per second.
void run_fuel(benchmark::State& state, const std::vector<std::uint8_t>& module, std::size_t input_len,
              std::uint64_t fuel) {
  if (module.empty()) {
    state.SkipWithError("the module could not be built (wat2wasm, clang-16 or wasm-ld missing?)");
    return;
  }
  plugin::Limits limits;
  limits.fuel = fuel;
  auto loaded = plugin::load_plugin(module, limits);
  if (!loaded) {
    state.SkipWithError(loaded.error().text().c_str());
    return;
  }
  plugin::QuietHost host;
  const std::vector<std::uint8_t> input(input_len, 'x');
  std::uint64_t burned = 0;
  for (auto _ : state) {
    auto out = plugin::run_plugin(**loaded, input, host);
    if (out) {
      burned += out->fuel_used;
    } else if (std::holds_alternative<plugin::PluginError::OutOfFuel>(out.error().kind)) {
      burned += fuel;
    } else {
      state.SkipWithError(out.error().text().c_str());
      return;
    }
  }
  state.counters["fuel/s"] = benchmark::Counter(static_cast<double>(burned), benchmark::Counter::kIsRate);
}

constexpr const char* kMemory = R"((memory (export "memory") 1))";

void BM_TightLoop(benchmark::State& state) {
  // An endless loop: the run ends when the budget is spent.
  static const auto module = from_wat("loop", std::string("(module ") + kMemory + R"(
    (func (export "sketvane_run") (param $n i32) (result i32)
      (loop $l (local.set $n (i32.add (local.get $n) (i32.const 1))) (br $l))
      (i32.const 0))))");
  run_fuel(state, module, 0, 100'000'000);
}
BENCHMARK(BM_TightLoop)->Unit(benchmark::kMillisecond);

void BM_FullBudget(benchmark::State& state) {
  static const auto module = from_wat("loop", std::string("(module ") + kMemory + R"(
    (func (export "sketvane_run") (param $n i32) (result i32)
      (loop $l (local.set $n (i32.add (local.get $n) (i32.const 1))) (br $l))
      (i32.const 0))))");
  run_fuel(state, module, 0, 1'000'000'000);
}
BENCHMARK(BM_FullBudget)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_Fib27FromC(benchmark::State& state) {
  static const auto module = from_c("fib", R"(
static int fib(int n) { return n < 2 ? n : fib(n - 1) + fib(n - 2); }
static volatile int sink;
__attribute__((export_name("sketvane_run"))) int sketvane_run(int n) { sink = fib(n); return 0; }
)");
  run_fuel(state, module, 27, 1'000'000'000);
}
BENCHMARK(BM_Fib27FromC)->Unit(benchmark::kMillisecond);

void BM_MemoryCopyLoop(benchmark::State& state) {
  // Copies 1 MiB eight bytes at a time, 16 times.
  static const auto module = from_wat("copy", R"((module (memory (export "memory") 32)
    (func (export "sketvane_run") (param $n i32) (result i32)
      (local $round i32) (local $i i32)
      (loop $rounds
        (local.set $i (i32.const 0))
        (loop $copy
          (i64.store offset=1048576 (local.get $i) (i64.load (local.get $i)))
          (br_if $copy (i32.lt_u (local.tee $i (i32.add (local.get $i) (i32.const 8))) (i32.const 1048576))))
        (br_if $rounds (i32.lt_u (local.tee $round (i32.add (local.get $round) (i32.const 1))) (i32.const 16))))
      (i32.const 0))))");
  run_fuel(state, module, 0, 1'000'000'000);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 16 * 1048576);
}
BENCHMARK(BM_MemoryCopyLoop)->Unit(benchmark::kMillisecond);

void BM_LoadPlugin1MiB(benchmark::State& state) {
  static const auto module = [] {
    std::string text = std::string("(module ") + kMemory + "\n";
    for (int f = 0; f < 2600; ++f) {
      text += "(func $f" + std::to_string(f) + " (param i32 i32) (result i32) (local i64 f64)\n";
      for (int k = 0; k < 24; ++k)
        text += "  (local.set 0 (i32.add (i32.mul (local.get 0) (i32.const " + std::to_string(f * 31 + k) +
                ")) (i32.load offset=" + std::to_string(k * 4) + " (local.get 1))))\n";
      text += "  (local.get 0))\n";
    }
    text += R"((func (export "sketvane_run") (param i32) (result i32) (call $f0 (local.get 0) (i32.const 0)))))";
    return from_wat("large", text);
  }();
  if (module.empty()) {
    state.SkipWithError("wat2wasm is missing");
    return;
  }
  for (auto _ : state) {
    auto loaded = plugin::load_plugin(module, {});
    if (!loaded) {
      state.SkipWithError(loaded.error().text().c_str());
      return;
    }
    benchmark::DoNotOptimize(loaded);
  }
  state.counters["module bytes"] = static_cast<double>(module.size());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * module.size()));
}
BENCHMARK(BM_LoadPlugin1MiB)->Unit(benchmark::kMillisecond);

// Rounds of select.all and edit.duplicate (0: until the run is stopped),
// each doubling the page, run with the whole budget on a page of one
// rectangle. The host calls pay for the layers they make, so the run stops
// out of fuel near 10^5 layers whatever the rounds. The counters: whether
// the run was stopped (its changes then rolled back), the layers it left,
// and the host calls of a run that finished.
void BM_DuplicatingPlugin(benchmark::State& state) {
  namespace engine = sketvane::engine;
  namespace json = sketvane::base::json;
  const auto rounds = static_cast<int>(state.range(0));
  const std::string loop = rounds ? "(br_if $rounds (i32.lt_u (local.tee $round (i32.add (local.get $round) "
                                    "(i32.const 1))) (i32.const " + std::to_string(rounds) + ")))"
                                  : "(br $rounds)";
  const auto module = from_wat("duplicate" + std::to_string(rounds), R"((module
    (import "sketvane" "call" (func $call (param i32 i32 i32 i32) (result i32)))
    (memory (export "memory") 1)
    (data (i32.const 0) "select.all")
    (data (i32.const 16) "edit.duplicate")
    (func (export "sketvane_run") (param $n i32) (result i32)
      (local $round i32)
      (loop $rounds
        (drop (call $call (i32.const 0) (i32.const 10) (i32.const 0) (i32.const 0)))
        (drop (call $call (i32.const 16) (i32.const 14) (i32.const 0) (i32.const 0)))
        )" + loop + R"()
      (i32.const 0))))");
  if (module.empty()) {
    state.SkipWithError("wat2wasm is missing");
    return;
  }
  const std::string import = R"({"manifest":{"id":"doubler","name":"Doubler","main":"plugin.wasm",)"
                             R"("permissions":{"access":"write"}},"wasm":")" +
                             sketvane::base::base64_encode(module) + "\"}";
  std::uint64_t calls = 0;
  std::size_t layers = 0;
  bool stopped = false;
  for (auto _ : state) {
    state.PauseTiming();
    engine::EngineServices services;
    services.plugins = plugin::plugin_sandbox();
    sketvane::doc::Document d("Doubled");
    (void)sketvane::doc::insert_new_node(d, d.pages.front(),
                                         sketvane::doc::NodeKind::of_type(sketvane::doc::NodeType::Rectangle), "r", 0,
                                         0, 10, 10);
    engine::Engine e = engine::Engine::from_document(std::move(d), std::move(services));
    if (!engine::execute_command(e, "plugin.import", *json::parse(import))) {
      state.SkipWithError("plugin.import failed");
      return;
    }
    state.ResumeTiming();
    auto run = engine::execute_command(e, "plugin.run", *json::parse(R"({"id":"doubler"})"));
    state.PauseTiming();
    stopped = !run;
    calls = run ? run->find("calls")->as_u64() : 0;
    layers = e.tabs.front().document->nodes().size();
    state.ResumeTiming();
  }
  state.counters["stopped"] = stopped ? 1 : 0;
  state.counters["calls"] = static_cast<double>(calls);
  state.counters["layers"] = static_cast<double>(layers);
}
BENCHMARK(BM_DuplicatingPlugin)->Arg(12)->Arg(16)->Arg(20)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
