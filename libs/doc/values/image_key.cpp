/*
 * Derives an image's storage key from its bytes, checks whether a text has the form of such a key,
 * and words the message for a full store.
 */
#include "doc/values/image_key.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "base/hash.hpp"

namespace sketvane::doc {

std::expected<std::string, std::string> image_key(std::span<const std::uint8_t> bytes) {
  auto digest = base::sha256(std::as_bytes(bytes));
  if (!digest) return std::unexpected(digest.error().message);
  return base::to_hex(*digest);
}

std::string too_many_images_text() {
  return fmt::format("a file holds at most {} images: remove images the file no longer uses, or place this one in "
                     "another file",
                     kMaxImages);
}

// Checks the form only, not that an image exists. Uppercase digits are refused, and the length
// test is what rejects empty text, for which all_of is true.
bool is_image_key(std::string_view text) {
  return text.size() == kImageKeyLength &&
         std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

}  // namespace sketvane::doc
