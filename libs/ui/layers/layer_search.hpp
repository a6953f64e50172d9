#pragma once

// What the layers panel shares with the rest of the editor: the flat list
// of search hits, arrow-key navigation of the layer list, the start of an
// inline rename, the icon that stands for a layer, and selecting with the
// range anchor.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "doc/tree/document.hpp"
#include "doc/tree/walk_limits.hpp"
#include "ui/icons.hpp"
#include "ui/widgets/layer_rows.hpp"

namespace sketvane::engine {
struct OpenDoc;
}

namespace sketvane::ui {

class EditorApp;
struct UiState;

// A search stops entering deeper levels once it has this many hits.
inline constexpr std::size_t kLayerSearchRowLimit = 5000;

// Appends a row at depth 0 for every layer under `parent` whose name (its
// kind name when unnamed), lower-cased, contains `needle` (already lower
// case): topmost first, each hit followed by the hits inside it.
void find_layer_by_name(const doc::Document& document, doc::NodeId parent, std::string_view needle,
                        std::vector<LayerRowEntry>& rows);

// The name a layer is listed under: its own, else its kind's (English).
std::string_view layer_shown_name(const doc::Node& node);

// The search needle of the window: the search text lower-cased.
std::string layer_search_needle(const UiState& ui);

// The current page's rows as the layers panel shows them: the search hits
// while the window searches, else the tree opened by `expanded_layers`.
std::vector<LayerRowEntry> panel_layer_rows(const UiState& ui, const engine::OpenDoc& tab);

enum class LayerKey : std::uint8_t { ArrowUp, ArrowDown, ArrowLeft, ArrowRight };
std::optional<LayerKey> layer_key(std::string_view key_name);

// Moves or extends the selection by an arrow key in list order, or closes
// and opens layers. True when it took the key: any arrow key while a
// document is open.
bool select_adjacent_layer(EditorApp& app, LayerKey key, bool extend);
bool select_adjacent_layer(EditorApp& app, std::string_view key_name, bool extend);

// Starts editing the layer's name in its row, selecting it alone.
void begin_layer_rename(EditorApp& app, doc::NodeId id);

// Sets the range anchor, then selects the layers.
void select_layers_with_anchor(EditorApp& app, const std::vector<doc::NodeId>& ids, doc::NodeId anchor);

// The icon of a layer in lists; `Rectangle` for a missing one.
Icon layer_kind_icon(const doc::Document& document, doc::NodeId id);

// "select.set" arguments with the ids as numbers.
base::json::Value select_set_args(const std::vector<doc::NodeId>& ids);

}  // namespace sketvane::ui
