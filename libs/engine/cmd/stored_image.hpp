#pragma once

// An image's bytes into the active document's image store, with no layer:
// what the colour picker does when an image file is chosen for a paint. It
// is no command of its own: the paint that shows the image is set by the
// paint commands right after it, in the same gesture, so that the bytes and
// the paint are one undo step.

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "doc/tree/errors.hpp"

namespace sketvane::engine {

class Engine;

struct StoredImage {
  std::string image;  // its key in the document's image store
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// Stores the bytes once under their key (the same picture twice is one
// entry) and answers the key and the pixel size read from the header.
// Refused with nothing changed: without an open document, where the tab
// takes no edit now (a version preview, a live session holding edits back),
// and for bytes that are no image we read.
[[nodiscard]] std::expected<StoredImage, doc::CommandError> store_image_bytes(
    Engine& engine, std::vector<std::uint8_t> bytes);

// The bytes of the regular file at `path`, read within the image size limit,
// stored as store_image_bytes does. Errors name the path.
[[nodiscard]] std::expected<StoredImage, doc::CommandError> store_image_file(Engine& engine,
                                                                             const std::string& path);

}  // namespace sketvane::engine
