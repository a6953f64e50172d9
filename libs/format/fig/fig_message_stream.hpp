#pragma once

// The message chunk of a canvas.fig decompressed whole into room reserved
// for it and decoded in parts side by side, a deflate or zlib chunk while
// a thread of its own inflates it; a chunk that fails so is decoded again
// in pieces while it decompresses, which gives its error: a thread of its
// own decompresses the next pieces while this thread decodes the ones
// before, and only a few pieces are held at a time.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>

#include "format/fig/fig_codec.hpp"
#include "format/fig/fig_container.hpp"

namespace sketvane::format {

// The bytes one piece is decompressed into, and the output a deflate or
// zlib chunk decompressing whole makes between two looks of the decoding.
inline constexpr std::size_t kFigMessagePiece = 1 << 20;

// The message of `root` in the schema decoded from the chunk, with the
// errors that decompressing the chunk whole and then decoding it give, in
// the same order: a damaged or oversized chunk first, then a schema
// without a root ("the schema has no Message definition"), then the
// decoder's own texts. `piece` and `part_bytes` (the parts a chunk
// decompressed whole is decoded in) are for tests. `watch`, if given, is
// told of the root's fields as a chunk decompressing whole is decoded
// (FigReader::watch), and abandoned before anything it was told goes
// unless the message is given back. `room`, if given, takes the room a
// deflate or zlib chunk was inflated into, for the caller to let go of
// off its way (giving back a large chunk's pages takes tens of
// milliseconds); otherwise it goes before the message is given back.
[[nodiscard]] std::expected<FigValue, FileError> read_fig_message(std::span<const std::uint8_t> chunk,
                                                                  const FigSchema& schema,
                                                                  std::optional<std::size_t> root,
                                                                  std::uint64_t limit = kFigChunkLimit,
                                                                  std::size_t piece = kFigMessagePiece,
                                                                  std::size_t part_bytes = kFigMessagePartBytes,
                                                                  FigRootWatch* watch = nullptr,
                                                                  std::optional<FigMappedChunk>* room = nullptr);

}  // namespace sketvane::format
