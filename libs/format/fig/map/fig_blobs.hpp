#pragma once

// The two binary blob formats of a ".fig" message: path commands and
// vector networks. Both are read from untrusted bytes, so every count is
// compared with the bytes left before anything is allocated from it, and
// each decoder is a free function over a byte span that can be fuzzed
// alone.

#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "format/fig/fig_value.hpp"
#include "geom/bezier_path.hpp"

namespace sketvane::format {

// Vertices, segments, regions and loop entries one network blob holds at
// most.
inline constexpr std::uint32_t kFigBlobCountLimit = 200'000;

// Path commands one path blob holds at most; a blob of more is damaged, so
// a hostile blob cannot make one path grow without bound. The writer holds
// it too: an outline of more goes into a layer's list of paths as several.
inline constexpr std::uint64_t kFigBlobCommandLimit = 200'000;

// Path commands that the blobs of one file give in all, counted each time a
// blob is read (an instance reads its main component's again). A blob's
// text takes about twenty bytes a command, and its geometry more again, so
// this bounds what a file can make the reader hold, where a bound on each
// blob alone would not: many layers may name one blob, and one layer may
// list many paths.
inline constexpr std::uint64_t kFigPathCommandBudget = 16'000'000;
// The same for vector networks: each blob is held to kFigBlobCountLimit of
// each kind, but every layer that names a blob gets the whole network of
// its own, so a file of a few kilobytes could ask for billions of points.
// Points, segments, regions, loops and loop entries count alike, as each
// takes at least one word of the blob. A network past it keeps the layer's
// outline paths, so the file still looks as it did. An element costs a
// few hundred bytes on its way into the document.
inline constexpr std::uint64_t kFigNetworkBudget = 4'000'000;

// The shortest decimal text that reads back as the same 32-bit float, in
// plain positional notation ("0.0000001", never "1e-07"), without a point
// for whole values and with "-" for negative zero.
std::string fig_float_text(float v);

// The number of commands of a path command blob; none when the blob is
// damaged (an unknown opcode, a cut-off or non-finite coordinate) or holds
// more than `limit` commands. Nothing is allocated.
std::optional<std::uint64_t> commands_blob_count(std::span<const std::uint8_t> bytes, std::uint64_t limit);

// A path command blob as "M 0 0 L 10 0.5 Z"; empty for an empty blob; none
// when it is damaged or holds more than kFigBlobCommandLimit commands.
std::optional<std::string> path_from_commands_blob(std::span<const std::uint8_t> bytes);

// A path command blob that commands_blob_count has read as `commands`
// commands, as "M 0 0 L 10 0.5 Z"; empty for an empty blob. The count comes
// first, so that a damaged blob or one past the budget makes no text, and
// a blob many layers share is read through once.
std::string path_text_from_commands_blob(std::span<const std::uint8_t> bytes, std::uint64_t commands);

// The path a blob's text reads as, made without the text: each coordinate
// is the 64-bit value its shortest text reads back as, and a blob that does
// not begin with a move gives none, as its text does not read. None too
// when path_from_commands_blob gives none for it, and when a line or curve ends
// clearly beyond `end_limit` on either axis: such a path's bounds pass the
// limit, and a reader that refuses it for that need not convert the rest.
std::optional<geom::BezierPath> path_geometry_from_commands_blob(
    std::span<const std::uint8_t> bytes, double end_limit = std::numeric_limits<double>::infinity());

struct FigNetworkVertex {
  double x = 0;
  double y = 0;
  std::uint32_t style_id = 0;
};

struct FigNetworkSegment {
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  double start_tangent_x = 0;
  double start_tangent_y = 0;
  double end_tangent_x = 0;
  double end_tangent_y = 0;
};

struct FigNetworkRegion {
  std::vector<std::vector<std::uint32_t>> loops;
  std::uint32_t style_id = 0;
  // Bit 0 of the region word: non-zero when set, even-odd when clear.
  bool non_zero = false;
};

struct DecodedNetwork {
  std::vector<FigNetworkVertex> vertices;
  std::vector<FigNetworkSegment> segments;
  std::vector<FigNetworkRegion> regions;
};

// A vector network blob; none when damaged. Bytes after the last region
// are ignored.
std::optional<DecodedNetwork> decode_network_blob(std::span<const std::uint8_t> bytes);

// A numeric field as a blob number: truncated toward zero, negatives 0,
// 2^64 and above the largest index; none for NaN, infinities and values
// that are not numbers.
std::optional<std::uint64_t> blob_index(const FigValue& value);

}  // namespace sketvane::format
