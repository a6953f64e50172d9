#pragma once

// The colour picker's rows for a pattern paint: the tiled source layer,
// the tile type with the alignment, and the scale with the two spacings.
// The rows edit a working copy and set a change flag; the section writes
// the pattern back and applies it once for the frame.

#include <cstdint>
#include <span>
#include <string_view>

#include "doc/paint/paint.hpp"
#include "ui/colorpicker/paint_kind.hpp"

namespace sketvane::doc {
class Document;
}

namespace sketvane::ui {

class EditorApp;
struct ColorTarget;
struct UiTokens;

// What the rows report for the frame: a live step of a drag, a final
// change, or nothing. The last row to report wins.
enum class PatternChange : std::uint8_t { Final = 0, Live = 1, None = 2 };

// The clamps of the scale (1 % to 10 000 %) and the spacings.
double pattern_scale_from_percent(double percent);
double pattern_spacing(double value);

// The name the source row shows: the layer's name (empty stays empty), or
// "Missing layer" (translated) without the document or the layer.
std::string pattern_source_name(const doc::Document* document, doc::NodeId source);

void pattern_source_row(std::string_view source_text, std::span<const PatternSourceCandidate> candidates,
                        doc::NodeId& source, PatternChange& change);
void pattern_tile_row(doc::PatternTile& tile, doc::PatternAlign& align, PatternChange& change);
void pattern_scale_row(double& scale, double& spacing_x, double& spacing_y, PatternChange& change);

void pattern_section(EditorApp& app, const ColorTarget& target, doc::Paint& paint, const doc::Document* document);

}  // namespace sketvane::ui
