#pragma once
// The process-wide caches of decoded still images and of image profile
// names. Every thread shares them; each sits behind its own lock, held only
// for one lookup or one insertion, never while decoding.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "doc/paint/color.hpp"
#include "doc/paint/gradient.hpp"
#include "doc/tree/document.hpp"
#include "render/image/decode.hpp"

namespace sketvane::render {

// A map holding more than this many entries is emptied before the next
// insertion.
inline constexpr std::size_t kImageCacheEntries = 256;

// What a decoded image depends on: the image (its store key, a content
// hash), the paint's filters to three decimals and the document's profile.
struct ImageCacheKey {
  std::string image;
  std::array<std::int32_t, 7> filters{};
  doc::ColorProfile profile = doc::ColorProfile::Srgb;
  friend bool operator==(const ImageCacheKey&, const ImageCacheKey&) = default;
};

struct ImageCacheKeyHash {
  std::size_t operator()(const ImageCacheKey& key) const;
};

ImageCacheKey image_cache_key(std::string_view image, const doc::ImageFilters& filters,
                              doc::ColorProfile profile);

// The image decoded, filtered and in the document's profile; `entry` is the
// document's store entry for the key, or null when the image is missing.
// None (and nothing cached, so a later call tries again) for a missing or
// undecodable image.
std::shared_ptr<const ImagePixmap> image_pixmap(std::string_view key, const doc::ImageValue* entry,
                                                const doc::ImageFilters& filters, doc::ColorProfile profile);

// The name of the colour profile the image carries: none when it carries
// none the program recognises (cached), or when the image is missing (not
// cached); a text, possibly empty, otherwise.
std::optional<std::string> image_profile_name(std::string_view key, const doc::ImageValue* entry);

// The store entry of a key, or null.
const doc::ImageValue* image_entry(const doc::Document& document, std::string_view key);

// For tests: the number of entries of each cache, and emptying them.
std::size_t image_cache_size();
std::size_t profile_name_cache_size();
void clear_image_caches();

}  // namespace sketvane::render
