#include "render/offscreen_pool_p.hpp"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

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

std::optional<PixelBuffer> take_offscreen(std::uint64_t width, std::uint64_t height) {
  if (width == 0 || height == 0 || width >= kMaxRasterWidth || height >= kMaxRasterWidth) return std::nullopt;
  if (width * height > std::uint64_t{kMaxSide} * kMaxSide) return std::nullopt;
  const std::size_t bytes = width * height * 4;
  std::vector<std::uint8_t> store;
  {
    KeptStores& k = kept();
    const std::lock_guard guard(k.lock);
    // The smallest kept store that holds the layer.
    auto best = k.stores.end();
    for (auto it = k.stores.begin(); it != k.stores.end(); ++it) {
      if (it->capacity() >= bytes && (best == k.stores.end() || it->capacity() < best->capacity())) best = it;
    }
    if (best != k.stores.end()) {
      store = std::move(*best);
      k.bytes -= store.capacity();
      *best = std::move(k.stores.back());
      k.stores.pop_back();
    }
  }
  if (store.capacity() == 0) return PixelBuffer::make(width, height);
  store.resize(bytes);
  std::memset(store.data(), 0, bytes);
  PixelBuffer out;
  out.width = static_cast<std::uint32_t>(width);
  out.height = static_cast<std::uint32_t>(height);
  out.pixels = std::move(store);
  return out;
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
