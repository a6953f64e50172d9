#include "render/offscreen_pool_p.hpp"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "render/parallel_rows_p.hpp"

namespace sketvane::render {
namespace {

constexpr std::size_t kMaxKeptBytes = std::size_t{64} << 20;
constexpr std::size_t kMaxKeptStores = 32;

// Layers are made and composed on every thread of the pool, so the stores
// are shared behind one mutex; taking one costs far less than its pixels.
struct KeptStores {
  std::mutex lock;
  std::vector<PixelBytes> stores;
  std::size_t bytes = 0;
};

KeptStores& kept() {
  static KeptStores* stores = new KeptStores;  // never destroyed: layers may be kept during exit
  return *stores;
}

// A picture zoomed out over many small frames takes and keeps a store of
// a few hundred bytes for each frame, on every thread at once: through the
// one mutex, its waits and wakes cost more than the pixels. Small stores
// are kept by the thread that freed them, which is the one likely to take
// one next, without a lock.
constexpr std::size_t kMaxLocalStoreBytes = std::size_t{256} << 10;
constexpr std::size_t kMaxLocalBytes = std::size_t{2} << 20;
constexpr std::size_t kMaxLocalStores = 8;

struct LocalStores {
  std::vector<PixelBytes> stores;
  std::size_t bytes = 0;
  ~LocalStores();
};

// Set once the thread's own stores are gone (a layer kept while the thread
// ends): trivially destroyed, so it can still be read then.
thread_local bool local_gone = false;
thread_local LocalStores local_stores;

LocalStores::~LocalStores() { local_gone = true; }

// The smallest store of at least `bytes` among `stores`, taken out of it.
PixelBytes take_best(std::vector<PixelBytes>& stores, std::size_t& kept_bytes, std::size_t bytes) {
  PixelBytes store;
  auto best = stores.end();
  for (auto it = stores.begin(); it != stores.end(); ++it) {
    if (it->capacity() >= bytes && (best == stores.end() || it->capacity() < best->capacity())) best = it;
  }
  if (best != stores.end()) {
    store = std::move(*best);
    kept_bytes -= store.capacity();
    *best = std::move(stores.back());
    stores.pop_back();
  }
  return store;
}

}  // namespace

namespace {

// A kept store of at least `bytes`, or none: the smallest that holds them.
PixelBytes kept_store(std::size_t bytes) {
  if (bytes <= kMaxLocalStoreBytes && !local_gone) {
    LocalStores& local = local_stores;
    PixelBytes store = take_best(local.stores, local.bytes, bytes);
    if (store.capacity() > 0) return store;
  }
  KeptStores& k = kept();
  const std::lock_guard guard(k.lock);
  return take_best(k.stores, k.bytes, bytes);
}

// Runs fn(offset, length) over the bytes in pieces on the pool.
template <class Fn>
void each_byte_piece(std::size_t bytes, const Fn& fn) {
  constexpr std::size_t kPiece = std::size_t{1} << 18;
  for_each_piece((bytes + kPiece - 1) / kPiece, moving_work(bytes), 1, [&](std::size_t first, std::size_t last) {
    const std::size_t begin = first * kPiece;
    fn(begin, std::min(last * kPiece, bytes) - begin);
  });
}

PixelBuffer with_store(PixelBytes store, std::uint64_t width, std::uint64_t height) {
  PixelBuffer out;
  out.width = static_cast<std::uint32_t>(width);
  out.height = static_cast<std::uint32_t>(height);
  out.pixels = std::move(store);
  return out;
}

}  // namespace

bool within_offscreen_limits(std::uint64_t width, std::uint64_t height) {
  if (width == 0 || height == 0 || width >= kMaxRasterWidth || height >= kMaxRasterWidth) return false;
  return width * height <= std::uint64_t{kMaxSide} * kMaxSide;
}

std::optional<PixelBuffer> take_offscreen(std::uint64_t width, std::uint64_t height) {
  if (!within_offscreen_limits(width, height)) return std::nullopt;
  const std::size_t bytes = width * height * 4;
  // A kept store holds whatever an earlier layer left, a fresh one nothing
  // yet: either is cleared in pieces on the pool.
  PixelBytes store = kept_store(bytes);
  store.resize(bytes);
  each_byte_piece(bytes,
                  [&](std::size_t at, std::size_t length) { std::memset(store.data() + at, 0, length); });
  return with_store(std::move(store), width, height);
}

std::optional<PixelBuffer> take_offscreen_for_overwrite(std::uint64_t width, std::uint64_t height) {
  if (!within_offscreen_limits(width, height)) return std::nullopt;
  const std::size_t bytes = width * height * 4;
  PixelBytes store = kept_store(bytes);
  store.resize(bytes);
  return with_store(std::move(store), width, height);
}

PixelBuffer copy_offscreen(const PixelBuffer& source) {
  const std::size_t bytes = source.pixels.size();
  PixelBytes store = kept_store(bytes);
  store.resize(bytes);
  each_byte_piece(bytes, [&](std::size_t at, std::size_t length) {
    std::memcpy(store.data() + at, source.pixels.data() + at, length);
  });
  return with_store(std::move(store), source.width, source.height);
}

void keep_offscreen(PixelBuffer&& buffer) {
  PixelBytes store = std::move(buffer.pixels);
  const std::size_t bytes = store.capacity();
  if (bytes == 0 || bytes > kMaxKeptBytes / 4) return;
  if (bytes <= kMaxLocalStoreBytes && !local_gone) {
    LocalStores& local = local_stores;
    if (local.bytes + bytes <= kMaxLocalBytes && local.stores.size() < kMaxLocalStores) {
      local.bytes += bytes;
      local.stores.push_back(std::move(store));
      return;
    }
  }
  KeptStores& k = kept();
  const std::lock_guard guard(k.lock);
  if (k.bytes + bytes > kMaxKeptBytes || k.stores.size() >= kMaxKeptStores) return;
  k.bytes += bytes;
  k.stores.push_back(std::move(store));
}

}  // namespace sketvane::render
