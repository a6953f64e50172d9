#pragma once

// The component playground's core: a component tried with chosen property
// values on a scratch copy of the document. The copy shares the layers with
// the original (documents are copied on write), so a try costs two short
// commands whatever the document's size, and nothing of the user's tab, its
// selection or its undo history can change.

#include <cstdint>
#include <expected>
#include <vector>

#include "base/json/value.hpp"
#include "doc/tree/document.hpp"
#include "engine/core/core_types.hpp"

namespace sketvane::engine {

struct PlaygroundPreview {
  // The scratch document after the instance was placed and its values set.
  doc::Document document;
  NodeId instance = 0;
};

inline constexpr double kPlaygroundMinScale = 0.01;
inline constexpr double kPlaygroundMaxScale = 16;

// An instance of the component (`id`: an instance stands for its main
// component; a component or a set for itself) placed far from every layer
// of a copy of `document`, with `properties` ({name: value}, as
// "instance.setProperties" takes them) over the values it starts with.
// Errors name "component.playground".
[[nodiscard]] std::expected<PlaygroundPreview, CommandError> playground_preview(const doc::Document& document,
                                                                              NodeId id,
                                                                              const base::json::Value& properties);

// The layer alone as PNG bytes at the scale, clamped to 0.01 … 16. A layer
// whose picture would be more than the renderer makes a side is refused
// with its size and the largest scale that fits.
[[nodiscard]] std::expected<std::vector<std::uint8_t>, CommandError> write_playground_png(
    const doc::Document& document, NodeId id, double scale);

}  // namespace sketvane::engine
