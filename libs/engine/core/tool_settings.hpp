#pragma once

#include <cstdint>
#include <optional>

#include "doc/paint/stroke.hpp"

namespace sketvane::engine {

// The tool settings the engine keeps outside any document: the brush new
// Pencil strokes get (none: plain strokes) and the point of the selection
// that the Scale tool keeps in place, as a column and a row of 0..2 (a new
// engine: top-left).
struct ToolSettings {
  std::optional<doc::Brush> pencil_brush;
  std::uint8_t anchor_column = 0;
  std::uint8_t anchor_row = 0;
};

}  // namespace sketvane::engine
