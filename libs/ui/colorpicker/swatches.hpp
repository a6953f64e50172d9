#pragma once

// The foot of the colour picker: the colours used on the page ("On this
// page") and those applied recently ("Recent"), each a caption and a
// wrapping row of swatches; one click applies a swatch's colour.

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "doc/paint/color.hpp"
#include "doc/paint/paint.hpp"
#include "doc/tree/node_id.hpp"
#include "ui/theme.hpp"

namespace sketvane::doc {
class Document;
}

namespace sketvane::ui {

class EditorApp;
class WidgetMemory;
struct ColorTarget;

// The picker shows at most this many colours of the page and of the
// recent list.
inline constexpr std::size_t kDocumentSwatchCount = 21;
inline constexpr std::size_t kRecentSwatchCount = 14;

// The page's colours as the picker last listed them: the snapshot and
// page they came from.
struct DocColorsCache {
  std::weak_ptr<const doc::Document> document;
  std::optional<doc::NodeId> page;
  std::vector<doc::Color> colors;
};

// The colours to show for the page: the cached list when it was made from
// this snapshot and page, or while a live edit runs (`editing`), so that a
// drag neither walks the page every frame nor reorders the swatches under
// the pointer; otherwise listed afresh and cached.
std::vector<doc::Color> picker_document_colors(WidgetMemory& memory, const std::shared_ptr<const doc::Document>& document,
                                               std::optional<doc::NodeId> page, bool editing);

void palette_caption(std::string_view text, Rgba colour);
void document_color_swatches(std::span<const doc::Color> colors, EditorApp& app, const ColorTarget& target,
                             doc::Paint& paint);
void recent_color_swatches(std::span<const doc::Color> colors, EditorApp& app, const ColorTarget& target,
                           doc::Paint& paint);

}  // namespace sketvane::ui
