// Opening a generated document file as the console program does (the file
// read whole, then `format::read_document_file`, which is what
// `engine::open_document_file` comes to for the own file), the shared
// benchmark document at 10^4 and 10^5 layers: the time to open it, the
// memory the process
// keeps resident while it holds the document, the peak resident set while
// opening, the live heap afterwards, the resident set once the document is
// dropped again, and the model alone (what building the same document in
// memory takes from the allocator and the pools of blocks beside it).
//
// Each open runs in a fresh child process, as the console program would, so
// what the generation or an earlier round freed cannot hide this round's
// growth; the child measures its own resident set (/proc/self/statm) and
// resets its peak (/proc/self/clear_refs) before it opens.

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/block_pool.hpp"
#include "bench_documents.hpp"
#include "bench_memory.hpp"
#include "step_in_child.hpp"
#include "format/container.hpp"
#include "format/envelope.hpp"

namespace {

using namespace sketvane;

using bench::peak_resident_bytes;
using bench::resident_bytes;
using bench::status_bytes;

// The bytes held for the program's data: the general allocator's count of
// its blocks in use and the blocks the pools have handed out (layer records,
// kind data), which come from regions of their own that the allocator does
// not count.
std::size_t held_bytes() { return mallinfo2().uordblks + base::BlockPool::taken_bytes_of_all(); }

void reset_peak(const std::string& clear_refs = "/proc/self/clear_refs") { bench::reset_peak_resident(clear_refs); }

struct Generated {
  std::string path;
  double model_bytes = 0;  // the allocator's count for the document built in memory
  std::size_t file_bytes = 0;
  std::size_t text_bytes = 0;
};

// The document file of the shared benchmark document of `layers` layers,
// written once per size.
const Generated& generated(int layers) {
  // The files go when the program ends.
  static struct Files {
    std::vector<std::pair<int, Generated>> made;
    ~Files() {
      for (auto& [n, g] : made) std::filesystem::remove(g.path);
    }
  } files;
  auto& made = files.made;
  for (auto& [n, g] : made)
    if (n == layers) return g;
  Generated g;
  {
    // A first small document sets up what making one keeps for good (the
    // fonts its texts are measured with), so that the count below is the
    // document's own.
    (void)bench::synthetic_document(10);
    malloc_trim(0);
    const std::size_t before = held_bytes();
    doc::Document d = bench::synthetic_document(static_cast<std::size_t>(layers)).document;
    g.model_bytes = static_cast<double>(held_bytes() - before);
    auto bytes = format::write_document_file(d, {}, {}, {}).value();
    g.text_bytes = format::document_text(d)->size();
    g.file_bytes = bytes.size();
    g.path = (std::filesystem::temp_directory_path() /
              ("sketvane_open_bench_" + std::to_string(::getpid()) + "_" + std::to_string(layers) + ".sketvane"))
                 .string();
    std::FILE* f = std::fopen(g.path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  malloc_trim(0);
  made.emplace_back(layers, std::move(g));
  return made.back().second;
}

struct Measured {
  double seconds = 0;
  double thread_seconds = 0;  // the opening thread's own processor time, in-process only
  double resident = 0;  // growth of the resident set, held
  double anonymous = 0;  // growth of its anonymous part
  double peak = 0;      // growth of the peak resident set while opening
  double heap = 0;      // growth of the allocator's and the pools' count, held
  double dropped = 0;   // growth of the resident set once the document is dropped, in-process only
  bool ok = false;
};

// The calling thread's processor time, the system's part (its page faults)
// included: on a busy machine it tells what the opening thread itself did
// better than the wall time, which counts the time it waited for a core.
double thread_cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Opens the file, measuring, and writes what it found to `fd`.
void measure_open(const std::string& path, int fd) {
  Measured m;
  const std::size_t rss0 = resident_bytes();
  const std::size_t anon0 = status_bytes("RssAnon");
  const std::size_t heap0 = held_bytes();
  reset_peak();
  const std::size_t hwm0 = peak_resident_bytes();
  const double cpu0 = thread_cpu_seconds();
  const auto t0 = std::chrono::steady_clock::now();
  std::optional<format::OpenedFile> opened;
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::filesystem::file_size(path)));
    const bool read = std::fread(bytes.data(), 1, bytes.size(), f) == bytes.size();
    std::fclose(f);
    if (read) {
      if (auto file = format::read_document_file(bytes)) opened = std::move(*file);
    }
  }
  const auto t1 = std::chrono::steady_clock::now();
  m.thread_seconds = thread_cpu_seconds() - cpu0;
  m.ok = opened.has_value();
  m.seconds = std::chrono::duration<double>(t1 - t0).count();
  m.resident = static_cast<double>(resident_bytes()) - static_cast<double>(rss0);
  m.anonymous = static_cast<double>(status_bytes("RssAnon")) - static_cast<double>(anon0);
  m.peak = static_cast<double>(peak_resident_bytes()) - static_cast<double>(hwm0 < rss0 ? hwm0 : rss0);
  m.heap = static_cast<double>(held_bytes()) - static_cast<double>(heap0);
  benchmark::DoNotOptimize(opened);
  opened.reset();
  m.dropped = static_cast<double>(resident_bytes()) - static_cast<double>(rss0);
  (void)!::write(fd, &m, sizeof m);
}

constexpr const char* kChildVariable = "SKETVANE_OPEN_BENCH_CHILD";

// The child is this program started afresh, so its allocator starts as a
// console program's does (a forked copy would carry the parent's freed
// memory and its raised mapping threshold along): it opens the file named in
// the variable and reports. The program run is this one, or the one
// SKETVANE_OPEN_BENCH_PROGRAM names (another build of this bench, for an
// A/B comparison in one run).
bool run_as_child() {
  const char* spec = std::getenv(kChildVariable);
  if (spec == nullptr) return false;
  char* rest = nullptr;
  const int fd = static_cast<int>(std::strtol(spec, &rest, 10));
  if (rest == nullptr || *rest != ':') return true;
  measure_open(std::string(rest + 1), fd);
  return true;
}

Measured open_in_child(const std::string& path) {
  const char* program = std::getenv("SKETVANE_OPEN_BENCH_PROGRAM");
  return bench::figures_from_child<Measured>(program ? program : "/proc/self/exe", kChildVariable, path);
}

// Opens the generated file of the size the state names with `open` in each
// round and reports the medians; the heap only when `open` measures it.
template <class Open>
void report_opens(benchmark::State& state, Open&& open, bool with_heap) {
  const int layers = static_cast<int>(state.range(0));
  const Generated& g = generated(layers);
  std::vector<double> seconds, thread_seconds, resident, anonymous, peak, heap, dropped;
  for (auto _ : state) {
    const Measured m = open(g.path);
    if (!m.ok) {
      state.SkipWithError("the document did not open");
      return;
    }
    state.SetIterationTime(m.seconds);
    seconds.push_back(m.seconds);
    thread_seconds.push_back(m.thread_seconds);
    resident.push_back(m.resident);
    anonymous.push_back(m.anonymous);
    peak.push_back(m.peak);
    heap.push_back(m.heap);
    dropped.push_back(m.dropped);
  }
  const double n = layers;
  // The open times of the rounds, whose mean is the benchmark's time: on a
  // shared machine the least and the middle one say more.
  if (!seconds.empty()) {
    state.counters["open_ms_min"] = *std::min_element(seconds.begin(), seconds.end()) * 1e3;
    state.counters["open_ms_median"] = bench::median_of(seconds) * 1e3;
  }
  if (with_heap) state.counters["thread_cpu_ms_median"] = bench::median_of(thread_seconds) * 1e3;
  state.counters["model_per_layer"] = g.model_bytes / n;
  state.counters["resident_per_layer"] = bench::median_of(resident) / n;
  state.counters["anonymous_per_layer"] = bench::median_of(anonymous) / n;
  state.counters["anonymous_vs_model"] = bench::median_of(anonymous) / g.model_bytes;
  state.counters["peak_per_layer"] = bench::median_of(peak) / n;
  if (with_heap) state.counters["heap_per_layer"] = bench::median_of(heap) / n;
  if (with_heap) state.counters["dropped_per_layer"] = bench::median_of(dropped) / n;
  state.counters["resident_vs_model"] = bench::median_of(resident) / g.model_bytes;
  state.counters["peak_vs_resident"] = bench::median_of(peak) / bench::median_of(resident);
  state.counters["text_MB"] = static_cast<double>(g.text_bytes) / 1e6;
  state.counters["file_MB"] = static_cast<double>(g.file_bytes) / 1e6;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * g.text_bytes));
}

void BM_OpenGeneratedDocument(benchmark::State& state) { report_opens(state, open_in_child, true); }
BENCHMARK(BM_OpenGeneratedDocument)
    ->Arg(10'000)
    ->Arg(100'000)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

// The console program itself, as a user's agent drives it: `sketvane-cli
// mcp` started afresh, the file opened with "file.open" through the
// run_command tool, and the process's own figures read from /proc/<pid>
// before and after (its peak reset just before the open). What the engine
// adds to the file reader (the tab, the document's indexes, the read's
// leftovers) shows here. Runs when SKETVANE_OPEN_BENCH_CLI names the
// program.
class CliSession {
 public:
  explicit CliSession(const char* program) {
    int in[2];
    int out[2];
    if (::pipe(in) != 0) return;
    if (::pipe(out) != 0) {
      ::close(in[0]);
      ::close(in[1]);
      return;
    }
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(in[0], 0);
      ::dup2(out[1], 1);
      if (FILE* null = std::fopen("/dev/null", "w")) ::dup2(::fileno(null), 2);
      ::close(in[0]);
      ::close(in[1]);
      ::close(out[0]);
      ::close(out[1]);
      ::execl(program, "sketvane-cli", "mcp", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    to_ = in[1];
    from_ = out[0];
  }
  CliSession(const CliSession&) = delete;
  CliSession& operator=(const CliSession&) = delete;
  ~CliSession() {
    if (to_ >= 0) ::close(to_);
    if (from_ >= 0) ::close(from_);
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
  }
  bool started() const { return pid_ > 0 && to_ >= 0; }
  // One request line; its answer line, or empty when the program ended.
  std::string call(const std::string& line) {
    const std::string sent = line + "\n";
    for (std::size_t at = 0; at < sent.size();) {
      const ssize_t n = ::write(to_, sent.data() + at, sent.size() - at);
      if (n <= 0) return {};
      at += static_cast<std::size_t>(n);
    }
    for (;;) {
      if (const std::size_t nl = pending_.find('\n'); nl != std::string::npos) {
        std::string answer = pending_.substr(0, nl);
        pending_.erase(0, nl + 1);
        return answer;
      }
      char chunk[65536];
      const ssize_t n = ::read(from_, chunk, sizeof chunk);
      if (n <= 0) return {};
      pending_.append(chunk, static_cast<std::size_t>(n));
    }
  }
  std::size_t status_bytes(std::string_view field) const {
    return ::status_bytes(field, "/proc/" + std::to_string(pid_) + "/status");
  }
  void reset_peak() const { ::reset_peak("/proc/" + std::to_string(pid_) + "/clear_refs"); }

 private:
  pid_t pid_ = -1;
  int to_ = -1;
  int from_ = -1;
  std::string pending_;
};

Measured open_in_cli(const char* program, const std::string& path) {
  Measured m;
  CliSession cli(program);
  if (!cli.started()) return m;
  if (cli.call(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18",)"
               R"("capabilities":{},"clientInfo":{"name":"open_memory_bench","version":"1"}}})")
          .empty())
    return m;
  const std::size_t rss0 = cli.status_bytes("VmRSS");
  const std::size_t anon0 = cli.status_bytes("RssAnon");
  cli.reset_peak();
  // The path is a temporary file name of digits and letters: no escapes.
  const std::string open = R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"run_command",)"
                           R"("arguments":{"command":"file.open","params":{"path":")" +
                           path + R"("}}}})";
  const auto t0 = std::chrono::steady_clock::now();
  const std::string answer = cli.call(open);
  const auto t1 = std::chrono::steady_clock::now();
  m.ok = !answer.empty() && answer.find("\"isError\":true") == std::string::npos &&
         answer.find("\"error\"") == std::string::npos;
  m.seconds = std::chrono::duration<double>(t1 - t0).count();
  m.resident = static_cast<double>(cli.status_bytes("VmRSS")) - static_cast<double>(rss0);
  m.anonymous = static_cast<double>(cli.status_bytes("RssAnon")) - static_cast<double>(anon0);
  m.peak = static_cast<double>(cli.status_bytes("VmHWM")) - static_cast<double>(rss0);
  return m;
}

void BM_CliOpenGeneratedDocument(benchmark::State& state) {
  const char* program = std::getenv("SKETVANE_OPEN_BENCH_CLI");
  if (program == nullptr) {
    state.SkipWithError("set SKETVANE_OPEN_BENCH_CLI to a sketvane-cli program");
    return;
  }
  report_opens(state, [program](const std::string& path) { return open_in_cli(program, path); }, false);
}
BENCHMARK(BM_CliOpenGeneratedDocument)
    ->Arg(10'000)
    ->Arg(100'000)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

}  // namespace

// SKETVANE_OPEN_BENCH_WRITE=N:path writes the generated document of N
// layers to the path and ends, for profiling the console program on it.
bool write_generated() {
  const char* spec = std::getenv("SKETVANE_OPEN_BENCH_WRITE");
  if (spec == nullptr) return false;
  char* rest = nullptr;
  const long layers = std::strtol(spec, &rest, 10);
  if (rest == nullptr || *rest != ':' || layers <= 0) return true;
  std::filesystem::copy_file(generated(static_cast<int>(layers)).path, rest + 1,
                             std::filesystem::copy_options::overwrite_existing);
  return true;
}

int main(int argc, char** argv) {
  if (run_as_child()) return 0;
  if (write_generated()) return 0;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
