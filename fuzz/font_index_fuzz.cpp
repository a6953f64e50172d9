// The kept index of installed fonts: any bytes decode to an index or to
// none, never crash. The bytes are tried as they are and as the body of a
// kept index with its checksum made right, so that the decoding itself is
// reached; an index that decodes writes a text that decodes to itself.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/hash.hpp"
#include "fuzz_check.hpp"
#include "text/font_index.hpp"

namespace text = sketvane::text;

namespace {

void check(std::string_view bytes) {
  auto index = text::decode_font_index(bytes);
  if (!index) return;
  const std::string written = text::encode_font_index(*index);
  auto again = text::decode_font_index(written);
  SKETVANE_FUZZ_CHECK(again.has_value());
  SKETVANE_FUZZ_CHECK(text::encode_font_index(*again) == written);
  SKETVANE_FUZZ_CHECK(again->roots == index->roots && again->folders == index->folders);
  SKETVANE_FUZZ_CHECK(again->families.size() == index->families.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  check(input);
  std::string kept = "sketvane font index 2\n";
  kept.append(input);
  const std::uint64_t sum = sketvane::base::siphash13(kept);
  for (int i = 0; i < 8; ++i) kept.push_back(static_cast<char>((sum >> (8 * i)) & 0xFF));
  check(kept);
  return 0;
}
