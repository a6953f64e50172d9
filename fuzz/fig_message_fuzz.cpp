// Message bytes decoded with the built-in .fig schema, mapped to the REST
// form and built into a document: whatever decodes maps without failing to
// a valid document tree; no input may crash, recurse without bound or
// decode past the value budget. Decoding in parts side by side gives what
// the plain decode gives: the same value or error, the reader at the same
// place with the same budget left.

#include <cstddef>
#include <cstdint>
#include <span>

#include "doc/tree/normalize.hpp"
#include "format/fig/export/builtin_schema.hpp"
#include "format/fig/export/fig_schema.hpp"
#include "format/fig/fig_codec.hpp"
#include "format/fig/fig_import.hpp"
#include "format/fig/map/fig_document.hpp"
#include "format/rest/rest_import.hpp"
#include "fuzz_check.hpp"

namespace format = sketvane::format;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const format::FigSchema schema = *format::parse_schema_text(format::kBuiltinFigSchema);
  static const std::size_t root = *format::find_fig_definition(schema, "Message");
  format::FigReader reader{.bytes = std::span<const std::uint8_t>(data, size), .schema = &schema};
  auto message = format::decode_fig_message(reader, root, 0);
  // Parts of a few bytes, so that short inputs are split too.
  format::FigReader parted{.bytes = reader.bytes, .schema = &schema};
  auto in_parts = format::decode_fig_message_in_parts(parted, root, size == 0 ? 1 : 1 + data[0] % 64);
  SKETVANE_FUZZ_CHECK(in_parts.has_value() == message.has_value());
  SKETVANE_FUZZ_CHECK(message ? *in_parts == *message : in_parts.error() == message.error());
  SKETVANE_FUZZ_CHECK(parted.pos == reader.pos && parted.budget == reader.budget);
  if (!message) {
    SKETVANE_FUZZ_CHECK(!message.error().empty());
    return 0;
  }
  SKETVANE_FUZZ_CHECK(reader.pos <= size);
  format::FigMapped mapped = format::map_fig_document(*message, "Fuzz");
  auto built = format::map_rest_document(mapped.tree, nullptr, format::RestImageSource{}, format::kFigGeometryLimits);
  SKETVANE_FUZZ_CHECK(built.has_value());
  SKETVANE_FUZZ_CHECK(sketvane::doc::validate_tree(built->document).empty());
  return 0;
}
