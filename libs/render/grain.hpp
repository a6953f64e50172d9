#pragma once
// Grain added to a node's layer after its content: dots of one, two or
// random colours (noise) and the layer's own pixels scattered by small
// offsets (texture). The randomness is a hash of the node's id and of the
// cell of the node's own coordinates a pixel falls in, so the grain stays
// attached to the node across pans, zooms and bands.
#include <cstdint>
#include <optional>

#include "doc/paint/effect.hpp"
#include "geom/transform.hpp"
#include "render/pixel_buffer.hpp"

namespace sketvane::render {

// The 64-bit finaliser of the cell hash.
std::uint64_t mix64(std::uint64_t k);

// The hash of cell (cx, cy) for a key (the seed for noise, the seed ⊕ 0x7E57
// for texture).
std::uint64_t cell_hash(std::uint64_t key, std::int64_t cx, std::int64_t cy);

// The dots alone, the layer's size: none for a density of 0 (or not
// finite), a layer 2^29 or more pixels wide or a degenerate transform.
// `transform` maps node-local coordinates to layer pixels.
std::optional<PixelBuffer> noise_layer(const PixelBuffer& layer, const doc::Noise& noise,
                                       const geom::Transform& transform, std::uint32_t seed);

// The dots composited onto the layer with the noise's blend mode.
void apply_noise(PixelBuffer& layer, const doc::Noise& noise, const geom::Transform& transform,
                 std::uint32_t seed);

// Moves every cell's pixels by one random offset of at most radius × zoom
// device pixels (capped at 2048); nothing below half a pixel.
void apply_texture(PixelBuffer& layer, const doc::Texture& texture, const geom::Transform& transform, double zoom,
                   std::uint32_t seed);

}  // namespace sketvane::render
