#pragma once

// The process-wide cache of laid-out texts, so that a text drawn, measured
// and hit-tested many times per frame is shaped once. One mutex guards it,
// held only for a lookup, an insertion or a clear, never while a layout is
// built. Memory is bounded without bookkeeping: a bucket keeps at most
// kLayoutBucketLimit entries (the oldest goes first) and the whole cache is
// emptied when it reaches kLayoutCacheLimit entries.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "doc/text/text.hpp"
#include "text/text_layout.hpp"

namespace sketvane::text {

inline constexpr std::size_t kLayoutBucketLimit = 8;
inline constexpr std::size_t kLayoutCacheLimit = 0x8000;

// What a cached layout depends on. It refers to the text; the cache stores
// its own copy.
struct TextLayoutKey {
  const doc::TextData& text;
  std::optional<double> wrap_width;
  std::optional<double> box_height;
};

// SipHash-1-3 (zero keys) of the key's cheap fields: the characters, the
// base style's family, style name and size, the number of runs and the two
// options, bit for bit. Equality is always decided on the whole key.
std::uint64_t layout_key_digest(const TextLayoutKey& key);

// The stored layout of an equal key.
std::optional<TextLayoutPtr> cached_layout(const TextLayoutKey& key, std::uint64_t digest);

// Stores a newly built layout and gives back the one to use: the caller's,
// also when another thread stored an equal key meanwhile (that entry stays).
TextLayoutPtr store_layout(const TextLayoutKey& key, std::uint64_t digest, TextLayoutPtr layout);

// The number of stored entries (for tests and diagnostics).
std::size_t layout_cache_size();

// clear_layout_cache() and text_layout_generation() are in
// text/layout_generation.hpp.

}  // namespace sketvane::text
