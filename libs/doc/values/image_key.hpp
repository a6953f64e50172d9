#pragma once

// The key an image is stored under in a document's image store: the SHA-256
// of its bytes as 64 lowercase hexadecimal digits. The document file names
// its image entries by this key and accepts no other, so every way an image
// enters a document (placing, pasting, rasterising, SVG images and pattern
// tiles, peers) takes its key from here.

#include <cstddef>
#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace sketvane::doc {

inline constexpr std::size_t kImageKeyLength = 64;

// The key of the bytes. Fails, with the digest library's message, only
// when that library itself fails.
[[nodiscard]] std::expected<std::string, std::string> image_key(std::span<const std::uint8_t> bytes);

// Whether the text can be an image key: exactly 64 digits 0-9 and a-f.
// Keys taken from outside are checked with this before they are used.
bool is_image_key(std::string_view text);

}  // namespace sketvane::doc
