#include "base/mapped_blocks.hpp"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace sketvane::base {
namespace {

// Whether the system has the pages of [at, at + bytes) mapped: mincore
// fails with ENOMEM over an unmapped range.
bool mapped(void* at, std::size_t bytes) {
  std::vector<unsigned char> resident((bytes + 4095) / 4096 + 1);
  return ::mincore(at, bytes, resident.data()) == 0 || errno != ENOMEM;
}

TEST(MappedBlocks, BlockGoesBackToTheSystemWhenUnmapped) {
  for (const std::size_t bytes : {kMappedBlockBytes, kMappedBlockBytes * 4 + 123, kMappedBlockBytes * 9}) {
    void* block = map_block(bytes);
    ASSERT_NE(block, nullptr) << bytes;
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE)),
              0u);
    std::memset(block, 0x5a, bytes);
    EXPECT_EQ(static_cast<unsigned char*>(block)[bytes - 1], 0x5a);
    EXPECT_TRUE(mapped(block, bytes)) << bytes;
    unmap_block(block, bytes);
    EXPECT_FALSE(mapped(block, bytes)) << bytes;
  }
}

struct Pair {
  double x = 0, y = 0;
  bool operator==(const Pair&) const = default;
};
struct alignas(64) Wide {
  std::uint64_t v = 0;
  bool operator==(const Wide&) const = default;
};

// A buffer that grows from nothing past the mapped size and shrinks back
// below it, block after block given back and its values carried over.
template <class T, class Make>
void grow_and_shrink(std::size_t count, Make make) {
  std::vector<T, MappedBlockAllocator<T>> buffer;
  for (std::size_t i = 0; i < count; ++i) buffer.push_back(make(i));
  ASSERT_EQ(buffer.size(), count);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(buffer.data()) % alignof(T), 0u);
  const std::size_t kept = count / 100 + 1;
  buffer.resize(kept);
  buffer.shrink_to_fit();
  for (std::size_t i = 0; i < kept; ++i) {
    ASSERT_TRUE(buffer[i] == make(i)) << i;
  }
  std::vector<T, MappedBlockAllocator<T>> copy = buffer;
  buffer = {};
  ASSERT_EQ(copy.size(), kept);
  EXPECT_TRUE(copy.back() == make(kept - 1));
}

TEST(MappedBlocks, BuffersKeepTheirValuesAcrossTheMappedSize) {
  grow_and_shrink<std::uint8_t>(3 * kMappedBlockBytes + 7,
                                [](std::size_t i) { return static_cast<std::uint8_t>(i * 31); });
  grow_and_shrink<Pair>(3 * kMappedBlockBytes / sizeof(Pair) + 5, [](std::size_t i) {
    return Pair{static_cast<double>(i), -static_cast<double>(i)};
  });
  grow_and_shrink<Wide>(3 * kMappedBlockBytes / sizeof(Wide) + 1, [](std::size_t i) { return Wide{i * 7}; });
}

}  // namespace
}  // namespace sketvane::base
