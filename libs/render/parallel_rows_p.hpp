#pragma once
// Pixel loops split over the thread pool. Every piece writes its own rows
// (or columns) and reads only what the plain loop would, so the result is
// the same as one loop over everything, bit for bit; small images run in
// one piece on the calling thread.
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <functional>
#include <memory>
#include <utility>

namespace sketvane::render {

// Below this many pixels of work an image is done in one piece.
inline constexpr std::size_t kParallelPixels = 1 << 15;

// Set on a thread while it runs a piece of a fused step (for_each_fused_piece):
// the steps the piece runs in turn over its own rows go in one piece there.
inline thread_local bool in_fused_piece = false;

// Set on a thread while what it draws is on the picture's chain: the
// records composed in paint order into the picture, each of which the
// later ones wait for, and the layers that read behind themselves among
// them, drawn once what they read is composed.
inline thread_local bool on_chain = false;

// While one lives, its thread's work is on the chain, or is not.
class ChainScope {
 public:
  explicit ChainScope(bool on) : outer_(std::exchange(on_chain, on)) {}
  ~ChainScope() { on_chain = outer_; }
  ChainScope(const ChainScope&) = delete;
  ChainScope& operator=(const ChainScope&) = delete;

 private:
  bool outer_;
};

// Where the chain's pixel loops run: an arena as large as the one they
// are met in, which the pool's threads serve before others as they come
// free. In the arena of the picture the chain's loops got the threads that
// the layers drawn ahead left idle, a fourth of the pool.
tbb::task_arena& chain_arena(int concurrency);

// Where work drawn well ahead of its need runs (the picture's pattern
// tiles): an arena as large as the one it is met in, which the pool's
// threads serve after the others. In the picture's own arena the tiles
// drew their layers' loops with threads the chain and the layers it waits
// for would have taken: the generated page's view took 3 % longer.
tbb::task_arena& ahead_arena(int concurrency);

// fn(begin, end) over [0, count) in pieces of at least `grain`; `pixels` is
// the work of all of it.
template <class Fn>
void for_each_piece(std::size_t count, std::size_t pixels, std::size_t grain, const Fn& fn) {
  if (count == 0) return;
  const int concurrency = tbb::this_task_arena::max_concurrency();
  if (pixels < kParallelPixels || count <= grain || in_fused_piece || concurrency <= 1) {
    fn(std::size_t{0}, count);
    return;
  }
  const tbb::blocked_range<std::size_t> all(0, count, grain);
  if (!on_chain) {
    tbb::parallel_for(all,
                      [&](const tbb::blocked_range<std::size_t>& range) { fn(range.begin(), range.end()); });
    return;
  }
  chain_arena(concurrency).execute([&] {
    tbb::parallel_for(all, [&](const tbb::blocked_range<std::size_t>& range) {
      const ChainScope chain(true);
      fn(range.begin(), range.end());
    });
  });
}

// for_each_piece for a step made of several steps in a row that each read
// only the rows they write (or the same rows of other images): each piece
// runs them all, one after another, over its own rows, so that the pool
// joins in and is waited for once instead of once a step. Inside a piece
// every step runs in one piece on its thread, which therefore waits for
// nothing on the pool while it runs: a piece may use stores of its thread.
template <class Fn>
void for_each_fused_piece(std::size_t count, std::size_t pixels, std::size_t grain, const Fn& fn) {
  struct Held {
    bool outer = std::exchange(in_fused_piece, true);
    ~Held() { in_fused_piece = outer; }
  };
  for_each_piece(count, pixels, grain, [&](std::size_t first, std::size_t last) {
    const Held held;
    fn(first, last);
  });
}

// Runs `first` and `second`, which share nothing they write, at once:
// `second` is offered to the pool while this thread runs `first`, and is
// run here after it when no other thread has taken it up. While another
// thread runs it, this one takes up only work of the two (their pieces),
// never an unrelated task that could keep it past their end. Both run
// whatever the other throws; the first one's exception, else the
// second's, is rethrown once both have ended. Inside a piece of a fused
// step the two run one after the other.
void run_side_by_side(const std::function<void()>& first, const std::function<void()>& second);

// The task scheduler's worker threads are otherwise only told to end when
// the process exits, and wind down while the last exit handlers run (in
// the sanitizer builds, the leak checker's, which stops every thread and can
// fault on one that is half gone). Called from the first parallel render
// on, it makes exit wait until every worker has ended; anything that waits
// at exit for work on the pool calls it before registering its wait, so
// the workers are still there while it waits.
void end_workers_before_exit();

// Clearing or copying this many bytes costs about what one pixel of a
// shading step does: a step that only moves bytes is split over the pool
// from 1 MiB on. Below that one thread moves them in less time than the
// pool takes to join in.
inline constexpr std::size_t kBytesPerPixelOfWork = 32;

// The work of moving `bytes` bytes, in pixels of a shading step.
constexpr std::size_t moving_work(std::size_t bytes) { return bytes / kBytesPerPixelOfWork; }

// Sets `count` values to zero, in pieces on the pool: a large working
// image is not cleared by one thread while the others wait.
template <class T>
void clear_values(T* values, std::size_t count) {
  constexpr std::size_t kPiece = std::size_t{1} << 16;
  for_each_piece((count + kPiece - 1) / kPiece, moving_work(count * sizeof(T)), 1,
                 [&](std::size_t first, std::size_t last) {
                   std::memset(values + first * kPiece, 0,
                               (std::min(last * kPiece, count) - first * kPiece) * sizeof(T));
                 });
}

// `count` zeros, cleared as clear_values does.
template <class T>
std::unique_ptr<T[]> zeroed_values(std::size_t count) {
  auto values = std::make_unique_for_overwrite<T[]>(count);
  clear_values(values.get(), count);
  return values;
}

// The rows of a width × height image, a few at a time.
template <class Fn>
void for_each_row_piece(std::size_t width, std::size_t height, const Fn& fn) {
  for_each_piece(height, width * height, 4, fn);
}

// The rows of a width × height image of 4-byte pixels whose step only
// copies or clears them.
template <class Fn>
void for_each_moved_row_piece(std::size_t width, std::size_t height, const Fn& fn) {
  for_each_piece(height, moving_work(width * height * 4), 4, fn);
}

}  // namespace sketvane::render
