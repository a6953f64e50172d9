#pragma once
// Private to render: pixman's OVER of premultiplied paint through 8-bit
// coverage, worked out here for fills, pictures and layers drawn. The
// plain loop, one channel at a time, is what the vector ones give.
#include <cstddef>
#include <cstdint>

namespace sketvane::render {

// OVER through the coverage bytes, each first times `scale`: per channel
// d = s·m + d·(255 − a·m) with every product rounded as pixman rounds it,
// and the sum saturated. The plain loop.
void over_through_coverage_plain(const std::uint32_t* paint, const std::uint8_t* coverage, std::uint8_t* dest,
                                 std::size_t n, std::uint8_t scale);

// The same bytes, in the widest vector lanes the processor has.
void over_through_coverage_fast(const std::uint32_t* paint, const std::uint8_t* coverage, std::uint8_t* dest,
                                std::size_t n, std::uint8_t scale = 255);

}  // namespace sketvane::render
