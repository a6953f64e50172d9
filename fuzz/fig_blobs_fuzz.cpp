// The two blob decoders of a .fig message over the same bytes: no input may
// crash or read past its end, a decoded path holds as many commands as the
// blob's count and never more than the limit, its geometry read without
// text is what its text reads as, and a decoded network's
// indexes all lie in its lists, so it writes as a network without failing.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "format/fig/map/fig_blobs.hpp"
#include "format/fig/map/fig_vectors.hpp"
#include "geom/svg_path.hpp"
#include "fuzz_check.hpp"

namespace format = sketvane::format;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  const auto geometry = format::path_geometry_from_commands_blob(bytes);
  // The blob as the mapping reads it: counted, then written.
  const std::optional<std::uint64_t> counted = format::commands_blob_count(bytes, format::kFigBlobCommandLimit);
  const std::optional<std::string> text = format::path_from_commands_blob(bytes);
  SKETVANE_FUZZ_CHECK(counted.has_value() == text.has_value());
  if (counted) {
    const std::string& path = *text;
    std::size_t commands = 0;
    for (char c : path) commands += c >= 'A' && c <= 'Z';
    SKETVANE_FUZZ_CHECK(commands <= format::kFigBlobCommandLimit);
    SKETVANE_FUZZ_CHECK(path.empty() == (size == 0));
    SKETVANE_FUZZ_CHECK(*counted == commands);
    // The geometry given without text is what the text reads as.
    const auto read = sketvane::geom::parse_svg_path(path);
    SKETVANE_FUZZ_CHECK(geometry.has_value() == read.has_value());
    if (geometry) SKETVANE_FUZZ_CHECK(*geometry == *read);
  } else {
    SKETVANE_FUZZ_CHECK(!geometry);
  }
  // An end limit only ever refuses a path; what it lets through is the same.
  if (auto limited = format::path_geometry_from_commands_blob(bytes, 1000))
    SKETVANE_FUZZ_CHECK(geometry && *limited == *geometry);
  auto network = format::decode_network_blob(bytes);
  if (!network) return 0;
  SKETVANE_FUZZ_CHECK(size >= 12);
  std::size_t entries = 0;
  for (const auto& s : network->segments)
    SKETVANE_FUZZ_CHECK(s.start < network->vertices.size() && s.end < network->vertices.size());
  for (const auto& r : network->regions)
    for (const auto& loop : r.loops) {
      entries += loop.size();
      for (std::uint32_t i : loop) SKETVANE_FUZZ_CHECK(i < network->segments.size());
    }
  SKETVANE_FUZZ_CHECK(entries <= format::kFigBlobCountLimit);
  const auto vertices = format::network_vertices_json(network->vertices, 2, 0.5, {});
  SKETVANE_FUZZ_CHECK(vertices.as_array().size() == network->vertices.size());
  (void)format::network_segments_json(network->segments, 1, 1);
  (void)format::network_regions_json(network->regions);
  return 0;
}
