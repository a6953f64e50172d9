// Message bytes decoded with the built-in .fig schema, mapped to the REST
// form and built into a document: whatever decodes maps without failing to
// a valid document tree; no input may crash, recurse without bound or
// decode past the value budget. Decoding in parts side by side gives what
// the plain decode gives: the same value or error, the reader at the same
// place with the same budget left; and so does the decoding that tells a
// watch of the blobs one by one, as the import's mapping reads them.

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

namespace {

// Has the message's blobs told one by one, and keeps nothing.
class FollowBlobs final : public format::FigRootWatch {
 public:
  bool follows(const format::FigField& field, std::uint32_t) override { return field.name == "blobs"; }
  void element(const format::FigValue&) override {}
  void decoded(const format::FigField&, const format::FigValue&) override {}
  void abandon() override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const format::FigSchema schema = *format::parse_schema_text(format::kBuiltinFigSchema);
  static const std::size_t root = *format::find_fig_definition(schema, "Message");
  format::FigReader reader{.bytes = std::span<const std::uint8_t>(data, size), .schema = &schema};
  auto message = format::decode_fig_message(reader, root, 0);
  // Parts of a few bytes, so that short inputs are split too.
  format::FigReader parted{.bytes = reader.bytes, .schema = &schema};
  const std::size_t part = size == 0 ? 1 : 1 + data[0] % 64;
  auto in_parts = format::decode_fig_message_in_parts(parted, root, part);
  SKETVANE_FUZZ_CHECK(in_parts.has_value() == message.has_value());
  SKETVANE_FUZZ_CHECK(message ? *in_parts == *message : in_parts.error() == message.error());
  SKETVANE_FUZZ_CHECK(parted.pos == reader.pos && parted.budget == reader.budget);
  FollowBlobs watch;
  format::FigReader watched{.bytes = reader.bytes, .schema = &schema, .watch = &watch};
  auto followed = format::decode_fig_message_in_parts(watched, root, part);
  SKETVANE_FUZZ_CHECK(followed.has_value() == message.has_value());
  SKETVANE_FUZZ_CHECK(message ? *followed == *message : followed.error() == message.error());
  SKETVANE_FUZZ_CHECK(watched.pos == reader.pos && watched.budget == reader.budget);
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
