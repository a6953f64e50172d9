#pragma once

// The drawing pieces of the Assets view: section titles, notes, library and
// folder headers, the grid of component tiles and the rows of style tiles.
// A click or drag changes nothing at once; it sets the pending action the
// panel carries out after the listing.

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "ui/assets_panel/asset_listing.hpp"

namespace sketvane::ui {

// A tile the grid wants a thumbnail for: the source (none for the active
// document, else a library id) and the component.
struct WantedThumbnail {
  std::optional<std::string> source;
  doc::NodeId component = 0;
  friend bool operator==(const WantedThumbnail&, const WantedThumbnail&) = default;
};

// A tile's picture: a texture and its size in pixels.
struct TileImage {
  std::uint64_t texture = 0;
  std::uint32_t width = 0, height = 0;
};
using TileImages = std::function<std::optional<TileImage>(const WantedThumbnail&)>;

// The tile grid's geometry for a panel width: a tile is max((W − 40) / 2, 40)
// wide, two columns, rows w + 30 high.
struct TileGrid {
  float tile = 0;
  float row_height = 0;
  static TileGrid for_width(float width);
  static std::size_t rows(std::size_t items) { return (items + 1) / 2; }
};

// Which of a block's rows the clip meets (begin, end), and the wanted range
// one row wider on each side, given the block's top and the clip's span.
struct RowSpan {
  std::size_t begin = 0, end = 0;
  std::size_t wanted_begin = 0, wanted_end = 0;
};
RowSpan visible_rows(std::size_t rows, float row_height, float block_top, float clip_top, float clip_bottom);

using CollapsedSet = std::set<std::string, std::less<>>;

bool asset_group_header(float width, std::string_view label, bool open, bool folder);
void asset_section_title(float width, std::string_view title);
void asset_note(float width, std::string_view text);
void style_tiles(float width, const std::optional<std::string>& source, const std::vector<StyleEntry>& entries,
                 std::optional<AssetAction>& action);
void asset_tile(float width, const std::optional<std::string>& source, const std::vector<AssetGroup>& groups,
                bool ignore_collapsed, const CollapsedSet& collapsed, const TileImages& images,
                std::vector<WantedThumbnail>& wanted, std::optional<AssetAction>& action);

// The assets view's scroll body: local components, local styles, then one
// section per library.
void local_asset_lists(float width, const AssetListing& listing, std::string_view filter,
                       const CollapsedSet& collapsed, const TileImages& images, std::vector<WantedThumbnail>& wanted,
                       std::optional<AssetAction>& action);

}  // namespace sketvane::ui
