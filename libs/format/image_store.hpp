#pragma once

// The image store of a document: each image file exactly as it was brought
// in, keyed by the SHA-256 of its bytes as 64 lowercase hexadecimal digits.
// Only headers are read, for the pixel size; nothing is decoded or
// re-encoded.

#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "doc/tree/document.hpp"
#include "doc/values/image_key.hpp"
#include "format/file_error.hpp"

namespace sketvane::format {

// One image of the store: shared immutable bytes, width and height.
using ImageEntry = doc::ImageValue;

// The image key of the bytes (doc::image_key: their SHA-256 as 64 lowercase
// hexadecimal digits). Fails (Other) only when the digest library fails.
[[nodiscard]] std::expected<std::string, FileError> image_hash(std::span<const std::uint8_t> bytes);

// Whether the text can be an image hash (doc::is_image_key): exactly 64
// digits 0-9 and a-f.
// Names taken from a file are checked with this before they are used.
bool is_image_hash(std::string_view text);

struct AddedImage {
  std::string hash;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const AddedImage&, const AddedImage&) = default;
};

// Adds an image (PNG, JPEG, WebP, GIF, BMP or TIFF, told by its first bytes)
// to the document's store, replacing an entry of the same hash. Fails with
// NotValid "unsupported image: {reason}" and leaves the store as it was
// when the format is not one of those or its header can't be read.
[[nodiscard]] std::expected<AddedImage, FileError> add_image(doc::Document& document, std::vector<std::uint8_t> bytes);

// An entry for bytes read from a file; never fails: bytes that are no
// image we know keep width and height 0.
ImageEntry image_entry_from_bytes(std::vector<std::uint8_t> bytes);
ImageEntry image_entry_from_bytes(std::shared_ptr<const std::vector<std::uint8_t>> bytes);

}  // namespace sketvane::format
