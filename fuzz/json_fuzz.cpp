// The JSON text readers: the value reader and the buffered-content reader
// must agree on every text (same error, or equal values), and a value read
// must come back unchanged through each writer.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/json/content.hpp"
#include "base/json/reader.hpp"
#include "base/json/reader_reference.hpp"
#include "base/json/value.hpp"
#include "base/json/writer.hpp"
#include "fuzz_check.hpp"

namespace json = sketvane::base::json;

namespace {

// Text written by one of our writers must read back as the same value.
void check_reads_back(std::string_view text, const json::Value& expected) {
  auto again = json::parse(text);
  SKETVANE_FUZZ_CHECK(again.has_value());
  SKETVANE_FUZZ_CHECK(*again == expected);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  auto value = json::parse(text);
  auto content = json::parse_content(text);
  SKETVANE_FUZZ_CHECK(value.has_value() == content.has_value());

  // The reader's fast paths read every text as the plain reader does.
  auto plain = json::detail::parse_reference(text);
  SKETVANE_FUZZ_CHECK(value.has_value() == plain.has_value());
  if (value) {
    SKETVANE_FUZZ_CHECK(*value == *plain && json::to_string(*value) == json::to_string(*plain));
  } else {
    SKETVANE_FUZZ_CHECK(value.error() == plain.error());
  }
  auto plain_content = json::detail::parse_content_reference(text);
  SKETVANE_FUZZ_CHECK(content.has_value() == plain_content.has_value());
  if (!content) SKETVANE_FUZZ_CHECK(content.error() == plain_content.error());
  if (!value) {
    SKETVANE_FUZZ_CHECK(value.error() == content.error());
    SKETVANE_FUZZ_CHECK(!value.error().message.empty());
    return 0;
  }
  // Buffered content keeps repeated keys; the last one wins when it becomes
  // a value, as in the value reader.
  SKETVANE_FUZZ_CHECK(content->to_value() == *value);
  SKETVANE_FUZZ_CHECK(content->begin_offset() <= content->end_offset());
  SKETVANE_FUZZ_CHECK(content->end_offset() <= size);
  SKETVANE_FUZZ_CHECK(json::Content::from_value(*value).to_value() == *value);

  // A text without repeated keys reads the same when they are refused.
  auto strict = json::parse(text, json::ParseOptions{.reject_duplicate_keys = true});
  if (strict) SKETVANE_FUZZ_CHECK(*strict == *value);

  const std::string compact = json::to_string(*value);
  check_reads_back(compact, *value);
  SKETVANE_FUZZ_CHECK(json::to_string(*json::parse(compact)) == compact);

  json::TextWriter writer;
  writer.value(*value);
  auto streamed = std::move(writer).finish();
  SKETVANE_FUZZ_CHECK(streamed.has_value());
  SKETVANE_FUZZ_CHECK(*streamed == compact);

  check_reads_back(json::to_pretty_string(*value), *value);
  json::TextWriter pretty_writer("\t");
  pretty_writer.value(*value);
  auto pretty = std::move(pretty_writer).finish();
  SKETVANE_FUZZ_CHECK(pretty.has_value());
  check_reads_back(*pretty, *value);
  return 0;
}
