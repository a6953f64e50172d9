/*
 * Takes image files into a document's store and reads their pixel sizes from their headers. Both
 * paths first match the leading bytes against known signatures and then ask
 * doc::image_header_size. add_image refuses what it can't recognise, while image_entry_from_bytes
 * keeps the bytes and leaves the size at 0.
 */
#include "format/image_store.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "doc/values/image_header.hpp"
#include "doc/values/image_key.hpp"

namespace sketvane::format {
namespace {

bool starts(std::span<const std::uint8_t> b, std::size_t at, std::string_view s) {
  if (b.size() < at + s.size()) return false;
  // char may be signed, so 0x89 could compare as -119 instead of 137; both sides are compared as
  // unsigned bytes.
  return std::equal(s.begin(), s.end(), b.begin() + static_cast<std::ptrdiff_t>(at),
                    [](char c, std::uint8_t x) { return static_cast<std::uint8_t>(c) == x; });
}

// The format the first bytes announce, or empty.
std::string_view sniff_format(std::span<const std::uint8_t> b) {
  if (starts(b, 0, "\x89PNG\r\n\x1a\n")) return "PNG";
  if (starts(b, 0, "\xff\xd8\xff")) return "JPEG";
  if (starts(b, 0, "GIF87a") || starts(b, 0, "GIF89a")) return "GIF";
  // The four bytes between the two tags hold the RIFF size and are not looked at.
  if (starts(b, 0, "RIFF") && starts(b, 8, "WEBP")) return "WebP";
  if (starts(b, 0, "BM")) return "BMP";
  // The length is given because the signature contains a zero byte, where a plain literal would
  // end.
  if (starts(b, 0, std::string_view("II*\0", 4)) || starts(b, 0, std::string_view("MM\0*", 4))) return "TIFF";
  return {};
}

}  // namespace

std::expected<std::string, FileError> image_hash(std::span<const std::uint8_t> bytes) {
  auto key = doc::image_key(bytes);
  if (!key) return std::unexpected(FileError::other(std::move(key.error())));
  return std::move(*key);
}

bool is_image_hash(std::string_view text) { return doc::is_image_key(text); }

std::expected<AddedImage, FileError> add_image(doc::Document& document, std::vector<std::uint8_t> bytes) {
  if (bytes.empty()) return std::unexpected(FileError::not_valid("unsupported image: the data is empty"));
  const std::string_view format = sniff_format(bytes);
  if (format.empty()) {
    return std::unexpected(FileError::not_valid("unsupported image: the image format could not be determined"));
  }
  const auto size = doc::image_header_size(bytes);
  if (!size) {
    return std::unexpected(
        FileError::not_valid(fmt::format("unsupported image: the {} header is cut short or damaged", format)));
  }
  auto hash = image_hash(bytes);
  if (!hash) return std::unexpected(std::move(hash.error()));
  // The refusals all come before the insert, and the hash is taken while `bytes` still holds the
  // data, which the insert moves away.
  if (!doc::image_fits(document.images, *hash)) return std::unexpected(FileError::other(doc::too_many_images_text()));
  // The hash is copied here because the insert below moves it.
  AddedImage added{*hash, size->width, size->height};
  document.images.insert_or_assign(
      std::move(*hash),
      ImageEntry{size->width, size->height, std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes))});
  return added;
}

ImageEntry image_entry_from_bytes(std::shared_ptr<const std::vector<std::uint8_t>> bytes) {
  // A null pointer becomes an empty vector, so entry.bytes can be dereferenced below and by
  // callers.
  if (!bytes) bytes = std::make_shared<const std::vector<std::uint8_t>>();
  ImageEntry entry{0, 0, std::move(bytes)};
  if (!sniff_format(*entry.bytes).empty()) {
    if (const auto size = doc::image_header_size(*entry.bytes)) {
      entry.width = size->width;
      entry.height = size->height;
    }
  }
  return entry;
}

ImageEntry image_entry_from_bytes(std::vector<std::uint8_t> bytes) {
  return image_entry_from_bytes(std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes)));
}

}  // namespace sketvane::format
