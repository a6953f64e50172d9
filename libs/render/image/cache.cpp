/*
 * Turns a stored image entry into filtered pixels in the document's profile, or into a profile
 * name, and keeps the result in one of two maps. Both paths search the map first, give up on a
 * null entry, do the work and then insert. Since the search comes before the entry is looked at, a
 * hit needs no entry at all. Threads that miss on one key together may each do the work, and each
 * returns its own result.
 */
#include "render/image/cache.hpp"

#include <string>

#include "doc/paint/color_profile.hpp"
#include "render/image/filters.hpp"
#include "render/image/locked_map_p.hpp"

namespace sketvane::render {
namespace {

// The span borrows the entry's bytes, so the entry must outlive its use. A null bytes pointer
// gives an empty span instead of being dereferenced.
std::span<const std::uint8_t> entry_bytes(const doc::ImageValue& entry) {
  if (!entry.bytes) return {};
  return {entry.bytes->data(), entry.bytes->size()};
}

using StillCache = image_detail::LockedMap<ImageCacheKey, std::shared_ptr<const ImagePixmap>, ImageCacheKeyHash>;

StillCache& still_cache() {
  static StillCache cache;
  return cache;
}

using NameCache = image_detail::LockedMap<std::string, std::optional<std::string>>;

NameCache& name_cache() {
  static NameCache cache;
  return cache;
}

constexpr auto make_room = [](auto& map) { image_detail::empty_when_over(map, kImageCacheEntries); };

}  // namespace

std::size_t ImageCacheKeyHash::operator()(const ImageCacheKey& key) const {
  std::size_t h = std::hash<std::string>{}(key.image);
  // Each step depends on the hash so far, so the order counts: the same filter values in other
  // positions normally hash apart.
  auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
  for (std::int32_t f : key.filters) mix(static_cast<std::uint32_t>(f));
  mix(static_cast<std::size_t>(key.profile));
  return h;
}

ImageCacheKey image_cache_key(std::string_view image, const doc::ImageFilters& filters,
                              doc::ColorProfile profile) {
  return {std::string(image), filter_key(filters), profile};
}

const doc::ImageValue* image_entry(const doc::Document& document, std::string_view key) {
  const auto it = document.images.find(key);
  return it == document.images.end() ? nullptr : &it->second;
}

std::shared_ptr<const ImagePixmap> image_pixmap(std::string_view key, const doc::ImageValue* entry,
                                                const doc::ImageFilters& filters, doc::ColorProfile profile) {
  ImageCacheKey cache_key = image_cache_key(key, filters, profile);
  if (auto cached = still_cache().find(cache_key)) return *cached;
  if (!entry) return nullptr;
  auto decoded = decode_image(entry_bytes(*entry), profile);
  if (!decoded) return nullptr;
  PixelBytes& pixels = decoded->pixmap.pixels;
  // Filters work on the numbers as decoded and may clamp, so running them after the conversion
  // would give other colours.
  if (has_filters(filters)) apply_image_filters(pixels, filters);
  if (decoded->untagged)
    doc::ColorConversion::convert_pixels(doc::profile_conversion(doc::ColorProfile::Srgb, profile), pixels);
  // Shared and const: a caller may go on drawing the pixels after the map has been emptied.
  auto shared = std::make_shared<const ImagePixmap>(std::move(decoded->pixmap));
  still_cache().insert(std::move(cache_key), shared, make_room);
  return shared;
}

std::optional<std::string> image_profile_name(std::string_view key, const doc::ImageValue* entry) {
  // There are two levels of none here: the lookup may find nothing, or it may find a stored none,
  // which is returned as the answer without reading the bytes again.
  if (auto cached = name_cache().find(std::string(key))) return *cached;
  if (!entry) return std::nullopt;
  std::optional<std::string> name = read_image_profile(entry_bytes(*entry)).name;
  name_cache().insert(std::string(key), name, make_room);
  return name;
}

std::size_t image_cache_size() { return still_cache().size(); }

std::size_t profile_name_cache_size() { return name_cache().size(); }

void clear_image_caches() {
  still_cache().clear();
  name_cache().clear();
}

}  // namespace sketvane::render
