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

// The most images one file holds. Each is an entry of the document file's
// archive, which holds at most 65535; the document, its thumbnail, its
// versions, branches and library take the rest. Every way an image enters
// a document stops here, and the file writer refuses more.
inline constexpr std::size_t kMaxImages = 65000;

// Whether one more image, under `key`, keeps a store within kMaxImages (an
// image already stored always does).
template <class Store>
bool image_fits(const Store& images, std::string_view key) {
  return images.size() < kMaxImages || images.find(key) != images.end();
}

// What a file that would hold more images than it can says.
std::string too_many_images_text();

// The key of the bytes. Fails, with the digest library's message, only
// when that library itself fails.
[[nodiscard]] std::expected<std::string, std::string> image_key(std::span<const std::uint8_t> bytes);

// Whether the text can be an image key: exactly 64 digits 0-9 and a-f.
// Keys taken from outside are checked with this before they are used.
bool is_image_key(std::string_view text);

}  // namespace sketvane::doc
