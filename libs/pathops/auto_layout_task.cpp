// The frame arena of the layout coroutines, and the nested layout of a child given its size.

#include "pathops/auto_layout_task.hpp"

#include <algorithm>
#include <cstddef>
#include <memory>

namespace sketvane::pathops::detail {

using doc::NodeId;

namespace {

// A block holds the frames of a chain this many levels deep or more.
constexpr std::size_t kFrameBlock = 256 * 1024;

std::size_t frame_bytes(std::size_t bytes) {
  constexpr std::size_t align = alignof(std::max_align_t);
  return (bytes + align - 1) / align * align;
}

// A block of the usual size kept on this thread for the next pass: most
// passes need no more.
struct FrameBlockUse;
using SpareFrameBlock = ThreadSpare<std::unique_ptr<std::byte[]>, FrameBlockUse>;

}  // namespace

FrameArena::~FrameArena() {
  for (Block& b : blocks_) {
    if (b.size == kFrameBlock) SpareFrameBlock::give(std::move(b.data));
  }
  ThreadSpare<std::vector<Block>>::give(std::move(blocks_));
}

void* FrameArena::allocate(std::size_t bytes) {
  bytes = frame_bytes(bytes);
  while (top_ < blocks_.size()) {
    Block& b = blocks_[top_];
    if (b.size - b.used >= bytes) {
      void* p = b.data.get() + b.used;
      b.used += bytes;
      return p;
    }
    // A block with nothing cut from it yet but too small for this frame
    // is replaced; one in use stays, and the frame goes to the next.
    if (b.used == 0) {
      blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(top_));
      continue;
    }
    ++top_;
  }
  const std::size_t size = std::max(kFrameBlock, bytes);
  std::unique_ptr<std::byte[]> data;
  if (size == kFrameBlock) data = SpareFrameBlock::take();
  if (!data) data = std::make_unique_for_overwrite<std::byte[]>(size);
  blocks_.push_back(Block{std::move(data), size, bytes});
  top_ = blocks_.size() - 1;
  return blocks_.back().data.get();
}

void FrameArena::release(void* p, std::size_t bytes) {
  bytes = frame_bytes(bytes);
  if (top_ >= blocks_.size()) return;
  Block& b = blocks_[top_];
  if (static_cast<std::byte*>(p) + bytes != b.data.get() + b.used) return;  // not the newest: kept to the end
  b.used -= bytes;
  while (top_ > 0 && blocks_[top_].used == 0) --top_;
}

LayoutTask layout_child(LayoutRun& run, NodeId id, double width, double height) {
  if (const ChildSized next = size_child(run, id, width, height); next.lay_out)
    co_await layout_frame(run, id, next.resized_from, next.given);
}

}  // namespace sketvane::pathops::detail
