#pragma once

// The JSON form of one image of the document's image store as the change
// history carries it: {"width", "height", "bytes"}, all three required and
// always written; also read as exactly [width, height, bytes]. The sizes are
// unsigned 32-bit numbers; "bytes" is the stored bytes as standard Base64
// text with "=" padding, which this form neither checks nor decodes: the
// history decodes it when it applies the record, and reports a bad text
// there.

#include <cstdint>
#include <string>

#include "base/json/typed_codec.hpp"

namespace sketvane::doc {

// The record of an ImageValue (see doc/tree/document.hpp) in JSON: its size,
// and its bytes still encoded. Errors name it "ImageValue".
struct ImageValueRecord {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  // Standard Base64 of the stored bytes.
  std::string bytes;

  friend bool operator==(const ImageValueRecord&, const ImageValueRecord&) = default;
};

}  // namespace sketvane::doc

namespace sketvane::base::json {

template <>
struct Codec<doc::ImageValueRecord> : RecordCodec<doc::ImageValueRecord> {};
extern template struct RecordCodec<doc::ImageValueRecord>;

}  // namespace sketvane::base::json
