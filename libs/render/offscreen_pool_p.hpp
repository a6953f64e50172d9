#pragma once
// Private to render: the pixel stores of offscreen layers, kept between
// layers. One picture of a large page makes hundreds of layers; a kept
// store is cleared and used again instead of faulting in fresh memory.
#include <cstdint>
#include <optional>

#include "render/pixel_buffer.hpp"

namespace sketvane::render {

// Whether an offscreen of the size can be had: both sides from 1 and below
// the raster width limit, and at most kMaxSide² pixels.
bool within_offscreen_limits(std::uint64_t width, std::uint64_t height);

// A transparent buffer as PixelBuffer::make gives it (none where make gives
// none), its store kept from an earlier layer when one is large enough,
// cleared in pieces on the pool.
std::optional<PixelBuffer> take_offscreen(std::uint64_t width, std::uint64_t height);

// A buffer of the size whose bytes are left as they are found (an earlier
// layer's pixels when kept, never written when fresh): for steps that write
// every byte.
std::optional<PixelBuffer> take_offscreen_for_overwrite(std::uint64_t width, std::uint64_t height);

// A copy of the buffer, in a kept store when one is large enough, copied
// in pieces on the pool.
PixelBuffer copy_offscreen(const PixelBuffer& source);
// Keeps the buffer's store for a later layer while the kept stores stay
// within 64 MiB, and a small one (up to 256 KiB) also in the thread's own
// 2 MiB; frees it otherwise.
void keep_offscreen(PixelBuffer&& buffer);

}  // namespace sketvane::render
