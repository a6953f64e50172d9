#pragma once

// Moving a file from one enabled team library to another. Every copy of the
// old library that the file uses is paired by name with a published asset
// of the new one; the counterpart comes in as a linked copy and every use
// of the old copy is pointed to it: instances (which keep their overrides),
// instance-swap values, style links and the styles of text, variable
// bindings, chosen modes and aliases. What has no counterpart keeps using
// the old library and is named in the answer. Old copies that nothing uses
// any more are dropped, and once nothing of the old library is left it is
// no longer enabled.

#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/json/value.hpp"
#include "doc/tree/document.hpp"
#include "engine/core/core_types.hpp"
#include "engine/core/registry.hpp"

namespace sketvane::engine {

struct SwapResult {
  std::uint64_t components = 0;
  std::uint64_t styles = 0;
  std::uint64_t variables = 0;
  // What keeps using the old library, in the order found: "component …",
  // "variant …", "style …", "variable <collection>/<name>", "extended
  // collection …".
  std::vector<std::string> unmatched;
  // Nothing of the old library was left, so it is no longer enabled.
  bool removed = false;
  friend bool operator==(const SwapResult&, const SwapResult&) = default;
};

// Swaps the copies of the library `from` (its id) in the document for
// their counterparts in `to`.
[[nodiscard]] std::expected<SwapResult, CommandError> swap_library(doc::Document& document,
                                                                   std::string_view from,
                                                                   const doc::PublishedLibrary& to);

}  // namespace sketvane::engine
