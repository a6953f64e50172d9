// The reader of a whole document text. Whatever it reads must be written
// (compact and pretty) and read back to the same text; the buffered-content
// reader must take all the text reader takes; reading node by node must
// give what reading the whole text gives, errors with their positions
// included, and so must reading it node by node as it arrives in pieces
// (where plain layers are read from their text); no input may crash, abort
// or recurse without bound.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/json/parts.hpp"
#include "base/json/reader.hpp"
#include "base/json/typed_codec.hpp"
#include "doc/tree/document_json.hpp"
#include "fuzz_check.hpp"

namespace json = sketvane::base::json;
namespace doc = sketvane::doc;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto value = json::parse(text)) (void)json::from_value<doc::Document>(*value);

  auto read = doc::deserialize_document(text);
  auto whole = json::from_text<doc::Document>(text);
  SKETVANE_FUZZ_CHECK(read.has_value() == whole.has_value());
  // In pieces of a size the input's first byte picks.
  const std::size_t piece = size == 0 ? 1 : 1 + data[0] % 97;
  std::size_t at = 0;
  json::PiecedText pieces([&](std::string& out) {
    if (at >= text.size()) return false;
    out.append(text.substr(at, piece));
    at += piece;
    return true;
  });
  auto pieced = doc::deserialize_document_parts(pieces);
  SKETVANE_FUZZ_CHECK(pieced.has_value() == doc::deserialize_document_parts(text).has_value());
  if (pieced) {
    SKETVANE_FUZZ_CHECK(read.has_value());
    SKETVANE_FUZZ_CHECK(doc::serialize_document(pieced->document) == doc::serialize_document(*read));
  }
  if (!read) {
    SKETVANE_FUZZ_CHECK(!read.error().message.empty());
    SKETVANE_FUZZ_CHECK(read.error().to_string() == whole.error().to_string());
    return 0;
  }
  SKETVANE_FUZZ_CHECK(doc::serialize_document(*whole) == doc::serialize_document(*read));
  auto content = json::parse_content(text);
  SKETVANE_FUZZ_CHECK(content.has_value());
  auto from_content = json::from_content<doc::Document>(*content);
  SKETVANE_FUZZ_CHECK(from_content.has_value());

  auto written = doc::serialize_document(*read);
  SKETVANE_FUZZ_CHECK(written.has_value());
  SKETVANE_FUZZ_CHECK(doc::serialize_document(*from_content) == written);
  auto reread = doc::deserialize_document(*written);
  SKETVANE_FUZZ_CHECK(reread.has_value());
  SKETVANE_FUZZ_CHECK(doc::serialize_document(*reread) == written);

  auto pretty = doc::serialize_document_pretty(*read);
  SKETVANE_FUZZ_CHECK(pretty.has_value());
  auto from_pretty = doc::deserialize_document(*pretty);
  SKETVANE_FUZZ_CHECK(from_pretty.has_value());
  SKETVANE_FUZZ_CHECK(doc::serialize_document(*from_pretty) == written);

  auto value = json::to_value(*read);
  SKETVANE_FUZZ_CHECK(value.has_value());
  auto from_value = json::from_value<doc::Document>(*value);
  SKETVANE_FUZZ_CHECK(from_value.has_value());
  SKETVANE_FUZZ_CHECK(doc::serialize_document(*from_value) == written);
  return 0;
}
