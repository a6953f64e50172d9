#include "render/parallel_rows_p.hpp"

#include <tbb/global_control.h>
#include <tbb/task_group.h>

#include <algorithm>
#include <exception>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace sketvane::render {

namespace {

// The handle that lets exit wait for the scheduler's workers, made while
// the program starts, on its one thread: made on the first parallel render
// instead, the scheduler could be setting up an arena on another thread at
// that moment, and both threads then waited for each other inside it.
struct WorkersHandle {
  tbb::task_scheduler_handle handle{tbb::attach{}};
};
WorkersHandle workers_at_start;

}  // namespace

void end_workers_before_exit() {
  // The wait itself is set up on the first call, as before, so that it
  // comes at the same place among the exit handlers: before those of the
  // libraries the workers' tasks used, which free a worker's own state of
  // theirs only while they are still set up when it ends.
  struct Workers {
    ~Workers() { (void)tbb::finalize(workers_at_start.handle, std::nothrow); }
  };
  static Workers workers;
}

namespace {

// The arena of a priority for each size met, looked up by each thread
// once: pictures are drawn in an arena or two.
template <tbb::task_arena::priority Priority>
tbb::task_arena& arena_of(int concurrency) {
  thread_local std::vector<std::pair<int, tbb::task_arena*>> seen;
  for (const auto& [size, arena] : seen) {
    if (size == concurrency) return *arena;
  }
  static std::mutex mutex;
  // Never destroyed: a picture may be drawn while the program exits.
  static auto* const arenas = new std::vector<std::pair<int, std::unique_ptr<tbb::task_arena>>>;
  const std::scoped_lock lock(mutex);
  auto it =
      std::find_if(arenas->begin(), arenas->end(), [&](const auto& a) { return a.first == concurrency; });
  if (it == arenas->end()) {
    arenas->emplace_back(concurrency, std::make_unique<tbb::task_arena>(concurrency, 1, Priority));
    it = arenas->end() - 1;
  }
  seen.emplace_back(concurrency, it->second.get());
  return *it->second;
}

}  // namespace

tbb::task_arena& chain_arena(int concurrency) {
  return arena_of<tbb::task_arena::priority::high>(concurrency);
}

tbb::task_arena& ahead_arena(int concurrency) {
  return arena_of<tbb::task_arena::priority::low>(concurrency);
}

void run_side_by_side(const std::function<void()>& first, const std::function<void()>& second) {
  std::exception_ptr error;
  if (in_fused_piece) {
    try {
      first();
    } catch (...) {
      error = std::current_exception();
    }
    try {
      second();
    } catch (...) {
      if (!error) error = std::current_exception();
    }
    if (error) std::rethrow_exception(error);
    return;
  }
  tbb::this_task_arena::isolate([&] {
    tbb::task_group group;
    group.run(second);
    try {
      first();
    } catch (...) {
      error = std::current_exception();
    }
    try {
      group.wait();
    } catch (...) {
      if (!error) error = std::current_exception();
    }
  });
  if (error) std::rethrow_exception(error);
}

}  // namespace sketvane::render
