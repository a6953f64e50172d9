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
  std::vector<std::vector<std::uint8_t>> stores;
  std::size_t bytes = 0;
};

KeptStores& kept() {
  static KeptStores* stores = new KeptStores;  // never destroyed: layers may be kept during exit
  return *stores;
}

}  // namespace

namespace {

// What a taker does with a kept store's bytes: clears them all, or writes
// over them all.
enum class Use { Cleared, Overwritten };

// A kept store of at least `bytes`, or none: the smallest that holds them.
// For a store to be overwritten, the smallest whose size already reaches
// `bytes` where one does: resize clears what it adds, which that store
// then writes over again.
std::vector<std::uint8_t> kept_store(std::size_t bytes, Use use) {
  std::vector<std::uint8_t> store;
  {
    KeptStores& k = kept();
    const std::lock_guard guard(k.lock);
    auto smallest = [&](auto holds) {
      auto best = k.stores.end();
      for (auto it = k.stores.begin(); it != k.stores.end(); ++it) {
        if (holds(*it) && (best == k.stores.end() || it->capacity() < best->capacity())) best = it;
      }
      return best;
    };
    auto best = k.stores.end();
    if (use == Use::Overwritten) best = smallest([&](const std::vector<std::uint8_t>& s) { return s.size() >= bytes; });
    if (best == k.stores.end())
      best = smallest([&](const std::vector<std::uint8_t>& s) { return s.capacity() >= bytes; });
    if (best != k.stores.end()) {
      store = std::move(*best);
      k.bytes -= store.capacity();
      *best = std::move(k.stores.back());
      k.stores.pop_back();
    }
  }
  return store;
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

PixelBuffer with_store(std::vector<std::uint8_t> store, std::uint64_t width, std::uint64_t height) {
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
  std::vector<std::uint8_t> store = kept_store(bytes, Use::Cleared);
  if (store.capacity() == 0) return PixelBuffer::make(width, height);
  // The store's first bytes are whatever an earlier layer left: cleared
  // before resize adds zeros after them.
  const std::size_t reused = std::min(store.size(), bytes);
  each_byte_piece(reused, [&](std::size_t at, std::size_t length) { std::memset(store.data() + at, 0, length); });
  store.resize(bytes);
  return with_store(std::move(store), width, height);
}

std::optional<PixelBuffer> take_offscreen_for_overwrite(std::uint64_t width, std::uint64_t height) {
  if (!within_offscreen_limits(width, height)) return std::nullopt;
  const std::size_t bytes = width * height * 4;
  std::vector<std::uint8_t> store = kept_store(bytes, Use::Overwritten);
  if (store.capacity() == 0) return PixelBuffer::make(width, height);
  store.resize(bytes);
  return with_store(std::move(store), width, height);
}

PixelBuffer copy_offscreen(const PixelBuffer& source) {
  const std::size_t bytes = source.pixels.size();
  std::vector<std::uint8_t> store = kept_store(bytes, Use::Overwritten);
  if (store.capacity() == 0) return source;
  // Bytes resize adds are zeros first; then every byte is copied over.
  store.resize(bytes);
  each_byte_piece(bytes, [&](std::size_t at, std::size_t length) {
    std::memcpy(store.data() + at, source.pixels.data() + at, length);
  });
  return with_store(std::move(store), source.width, source.height);
}

void keep_offscreen(PixelBuffer&& buffer) {
  std::vector<std::uint8_t> store = std::move(buffer.pixels);
  const std::size_t bytes = store.capacity();
  if (bytes == 0 || bytes > kMaxKeptBytes / 4) return;
  KeptStores& k = kept();
  const std::lock_guard guard(k.lock);
  if (k.bytes + bytes > kMaxKeptBytes || k.stores.size() >= kMaxKeptStores) return;
  k.bytes += bytes;
  k.stores.push_back(std::move(store));
}

}  // namespace sketvane::render
