// The schema chunk of canvas.fig. A schema that decodes is written again by
// the writer's encoder and decodes to the same definitions; no input may
// crash or reserve room beyond what its bytes can hold.

#include <cstddef>
#include <cstdint>
#include <span>

#include "format/fig/export/fig_schema.hpp"
#include "format/fig/fig_codec.hpp"
#include "fuzz_check.hpp"

namespace format = sketvane::format;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto schema = format::decode_fig_schema(std::span<const std::uint8_t>(data, size));
  if (!schema) {
    SKETVANE_FUZZ_CHECK(!schema.error().empty());
    return 0;
  }
  SKETVANE_FUZZ_CHECK(schema->size() <= format::kFigMaxDefinitions);
  const format::FigBytes again = format::encode_schema(*schema);
  auto decoded = format::decode_fig_schema(again);
  SKETVANE_FUZZ_CHECK(decoded.has_value());
  SKETVANE_FUZZ_CHECK(*decoded == *schema);
  return 0;
}
