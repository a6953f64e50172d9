/*
 * Draws the Assets view's lists with Dear ImGui: headers, notes, style rows and two-column
 * component tiles. `local_asset_lists` lays them out from top to bottom, and each list reserves
 * its full height but draws only the rows near the view. Nothing here changes the document:
 * clicks, drags and menu choices are handed back through `action`, and the components whose
 * pictures are needed are appended to `wanted`. Pictures come from the `images` callback, with an
 * icon in their place until there is one. The right-click menu's item and the drag flag live in
 * widget memory, as they must outlast a frame.
 */
#include "ui/assets_panel/asset_tiles.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

#include "ui/a11y/a11y_state.hpp"
#include "ui/a11y/describe.hpp"
#include "ui/a11y/focus_imgui.hpp"
#include "ui/icons.hpp"
#include "ui/layers/layers_draw_p.hpp"
#include "ui/layers/layers_panel.hpp"
#include "ui/shortcuts/shortcut_keys.hpp"
#include "ui/theme.hpp"
#include "ui/translate.hpp"
#include "ui/ui_fonts.hpp"
#include "ui/widget_memory.hpp"
#include "ui/widgets/labels.hpp"

namespace sketvane::ui {

using namespace layers_draw;

namespace {

// A scale of zero counts as 1, because callers divide by the result.
float pixels_per_point() {
  const ImGuiIO& io = ImGui::GetIO();
  return io.DisplayFramebufferScale.x > 0 ? io.DisplayFramebufferScale.x : 1.0f;
}

UiTokens tokens() { return ui_tokens(widget_memory(ImGui::GetCurrentContext())); }

// Takes a row of the given height across the width; its screen rectangle.
Rect take_row(float width, float height) {
  const ImVec2 p = ImGui::GetCursorScreenPos();
  // This only advances the layout. The items are added by `sense`, so one tall block can hold many
  // rows or tiles with ids of their own.
  ImGui::ItemSize(ImVec2(width, height));
  return {p.x, p.y, p.x + width, p.y + height};
}

// `held` is kept next to the response because a tile needs it to tell a drag from a click.
struct Sensed {
  ItemResponse response;
  bool held = false;
};

// Makes a button of a rectangle that is already laid out, without moving the cursor.
Sensed sense(ImGuiID id, const Rect& r) {
  Sensed out;
  out.response.id = id;
  out.response.rect = r;
  const ImRect bb(r.min_x, r.min_y, r.max_x, r.max_y);
  // A clipped item comes back with its id and rectangle but neither hovered nor clicked, so it can
  // still be published for accessibility.
  if (!ImGui::ItemAdd(bb, id)) return out;
  note_focusable_item();
  ImGui::KeepAliveID(id);
  // By default a press is reported when the mouse is released over the item, so a drag that ends
  // on its own tile also arrives here as a click.
  out.response.clicked = ImGui::ButtonBehavior(bb, id, &out.response.hovered, &out.held);
  out.response.has_focus = ImGui::GetFocusID() == id;
  return out;
}

// Hashes the salt, the source and the key in a chain, so the same key in the document and in a
// library gives two ids. The prefix keeps a library whose id is "D" apart from the local document:
// "LD" against "D".
ImGuiID source_id(std::string_view salt, const std::optional<std::string>& source, std::string_view key) {
  ImGuiID seed = ImGui::GetID(salt.data(), salt.data() + salt.size());
  const std::string s = source ? "L" + *source : std::string("D");
  seed = ImHashStr(s.data(), s.size(), seed);
  const ImGuiID id = ImHashStr(key.data(), key.size(), seed);
  // Dear ImGui reads id 0 as no item.
  return id == 0 ? 1 : id;
}

// Callers pass its data as a C string, so this has to stay a whole, terminated literal.
std::string_view hidden_menu_popup() { return "asset_tile_menu"; }

}  // namespace

// Two columns with 16 points at each side and 8 between them. A width of 240 gives tiles of (240 -
// 40) / 2 = 100 and rows of 130, the extra 30 holding the label and the gap below it.
TileGrid TileGrid::for_width(float width) {
  const float w = std::max((width - 32.0f - 8.0f) / 2.0f, 40.0f);
  return {w, w + 30.0f};
}

// Both spans are half open. With 10 rows of 100 points from 0 and a clip from 250 to 450, rows 2
// to 4 are visible (begin 2, end 5) and rows 1 to 5 are wanted (begin 1, end 6).
RowSpan visible_rows(std::size_t rows, float row_height, float block_top, float clip_top, float clip_bottom) {
  RowSpan span;
  if (rows == 0 || row_height <= 0 || !(clip_bottom > clip_top)) return span;
  const auto row_at = [&](float y) {
    const float r = std::floor((y - block_top) / row_height);
    // Clamped while still a float, since converting a negative float to an unsigned type is
    // undefined.
    return static_cast<std::size_t>(std::clamp(r, 0.0f, static_cast<float>(rows)));
  };
  span.begin = row_at(clip_top);
  // A row crosses the clip when its top lies above the clip's bottom.
  span.end = std::min(rows, static_cast<std::size_t>(std::max(0.0f, std::ceil((clip_bottom - block_top) / row_height))));
  if (span.end < span.begin) span.end = span.begin;
  span.wanted_begin = span.begin > 0 ? span.begin - 1 : 0;
  span.wanted_end = std::min(rows, span.end + 1);
  // A block wholly out of view wants nothing. Without this, one scrolled off the top would still
  // ask for its last row.
  if (span.begin == span.end) span.wanted_begin = span.wanted_end = span.begin;
  return span;
}

// Draws the state it is given and returns whether it was clicked; the caller turns the click into
// an action, so the header keeps no state.
bool asset_group_header(float width, std::string_view label, bool open, bool folder) {
  const UiTokens t = tokens();
  WidgetMemory& memory = widget_memory(ImGui::GetCurrentContext());
  const Rect r = take_row(width, folder ? 26.0f : 32.0f);
  // The id comes from the label alone, so callers push a unique key first; otherwise two folders
  // with the same name would share one.
  const ImGuiID id = ImGui::GetID(label.data(), label.data() + label.size());
  Sensed s = sense(id, r);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const float cy = (r.min_y + r.max_y) / 2;
  paint_icon(dl, square(r.min_x + 21.0f, cy, 12.0f), open ? Icon::Chevron : Icon::ChevronRight, t.icon_secondary,
             pixels_per_point());
  ImFont* font = folder ? nullptr : semibold_font(11.0f).font;
  // The text starts 33 points in and leaves 16 free at the right, hence 49.
  const std::string shown = row_name_text(label, std::max(1.0f, width - 49.0f), font);
  text_at(dl, r.min_x + 33.0f, cy, shown, 11.0f, folder ? t.text_secondary : t.text, font);
  // Takes the full label, not the text fitted to the row.
  A11yNode node = a11y_node_for(s.response, A11yRole::Heading, label);
  node.expanded = open;
  a11y_publish(memory, std::move(node));
  if (s.response.hovered) {
    show_tooltip(folder ? (open ? tr("Folder: click to collapse") : tr("Folder: click to expand"))
                        : (open ? tr("Library: click to collapse") : tr("Library: click to expand")));
  }
  return s.response.clicked;
}

void asset_section_title(float width, std::string_view title) {
  const UiTokens t = tokens();
  const Rect r = take_row(width, 32.0f);
  text_at(ImGui::GetWindowDrawList(), r.min_x + 16.0f, (r.min_y + r.max_y) / 2, title, 11.0f, t.text, semibold_font());
}

// The text is measured before the row is taken, because the row's height depends on how it wraps.
// A single 11-point line takes 11 + 12 = 23 points, 2 of them above the text and 10 below.
void asset_note(float width, std::string_view text) {
  const UiTokens t = tokens();
  ImFont* font = ImGui::GetFont();
  const float wrap = std::max(width - 32.0f, 40.0f);
  const ImVec2 size = font->CalcTextSizeA(11.0f, FLT_MAX, wrap, text.data(), text.data() + text.size());
  const Rect r = take_row(width, size.y + 12.0f);
  ImGui::GetWindowDrawList()->AddText(font, 11.0f, ImVec2(r.min_x + 16.0f, r.min_y + 2.0f), t.text_secondary,
                                      text.data(), text.data() + text.size(), wrap);
  // Read out as a status line.
  A11yNode node;
  // Hashed from the text, so the same note in two libraries differs only through the library id
  // pushed around each section.
  node.id = ImGui::GetID(text.data(), text.data() + text.size());
  node.role = A11yRole::Status;
  node.bounds = r;
  node.label = std::string(text);
  a11y_publish(widget_memory(ImGui::GetCurrentContext()), std::move(node));
}

// Sets `action` only on a click and otherwise leaves what an earlier list put there.
void style_tiles(float width, const std::optional<std::string>& source, const std::vector<StyleEntry>& entries,
                 std::optional<AssetAction>& action) {
  const UiTokens t = tokens();
  WidgetMemory& memory = widget_memory(ImGui::GetCurrentContext());
  ImDrawList* dl = ImGui::GetWindowDrawList();
  // One block for all rows; only those meeting the view, and one above and
  // below, are drawn, so a file of a thousand styles costs a screenful.
  constexpr float kRow = 28.0f;
  // The full height is taken whatever is drawn, which keeps the scroll range right: 1,000 styles
  // take 28,000 points.
  const Rect block = take_row(width, static_cast<float>(entries.size()) * kRow);
  const ImRect clip = ImGui::GetCurrentWindow()->ClipRect;
  const RowSpan span = visible_rows(entries.size(), kRow, block.min_y, clip.Min.y, clip.Max.y);
  for (std::size_t i = span.wanted_begin; i < span.wanted_end; ++i) {
    const StyleEntry& e = entries[i];
    const float top = block.min_y + static_cast<float>(i) * kRow;
    const Rect r{block.min_x, top, block.max_x, top + kRow};
    const Sensed s = sense(source_id("asset_style", source, e.id), r);
    if (s.response.hovered) fill(dl, {r.min_x + 8.0f, r.min_y + 1.0f, r.max_x - 8.0f, r.max_y - 1.0f}, t.bg_hover, 5.0f);
    const float cy = (r.min_y + r.max_y) / 2;
    const Rect preview = square(r.min_x + 22.0f, cy, 14.0f);
    std::visit(
        [&](const auto& kind) {
          using K = std::decay_t<decltype(kind)>;
          // Only the first paint is shown, and a style without paints leaves the preview empty.
          if constexpr (std::is_same_v<K, doc::StyleKind::Paint>) {
            if (!kind.paints.empty()) paint_swatch(dl, preview, kind.paints.front());
          } else {
            // Whatever is neither paint, text nor effect gets the grid icon.
            const Icon icon = std::is_same_v<K, doc::StyleKind::Text>     ? Icon::Text
                              : std::is_same_v<K, doc::StyleKind::Effect> ? Icon::Effects
                                                                           : Icon::Grid;
            paint_icon(dl, preview, icon, t.icon_secondary, pixels_per_point());
          }
        },
        e.preview.value);
    text_at(dl, r.min_x + 40.0f, cy, row_name_text(e.name, std::max(1.0f, width - 56.0f), nullptr), 11.0f, t.text,
            nullptr);
    a11y_publish(memory, a11y_node_for(s.response, A11yRole::ListItem, e.name));
    if (s.response.hovered) show_tooltip(tr_fill("{name}\nClick to apply to the selection", {{"name", e.name}}));
    // The source goes along with the id, so the receiver can tell a library's style from a local
    // one.
    if (s.response.clicked) action = AssetAction{AssetAction::ApplyStyle{e.id, source}};
  }
}

// Appends to `wanted` without clearing it, because one frame calls this for the local groups and
// again for each open library that has been read.
void asset_tile(float width, const std::optional<std::string>& source, const std::vector<AssetGroup>& groups,
                bool ignore_collapsed, const CollapsedSet& collapsed, const TileImages& images,
                std::vector<WantedThumbnail>& wanted, std::optional<AssetAction>& action) {
  const UiTokens t = tokens();
  WidgetMemory& memory = widget_memory(ImGui::GetCurrentContext());
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const TileGrid grid = TileGrid::for_width(width);
  const Rgba purple = kPurple;
  for (const AssetGroup& group : groups) {
    if (!group.folder_label.empty()) {
      // A search opens every folder, so a match can't stay hidden in a collapsed one; the stored
      // collapsed set is not changed for it.
      const bool open = ignore_collapsed || !collapsed.contains(group.collapse_key);
      ImGui::PushID(group.collapse_key.data(), group.collapse_key.data() + group.collapse_key.size());
      if (asset_group_header(width, group.folder_label, open, true))
        action = AssetAction{AssetAction::ToggleCollapsed{group.collapse_key}};
      ImGui::PopID();
      if (!open) continue;
    }
    const std::size_t rows = TileGrid::rows(group.items.size());
    const Rect block = take_row(width, static_cast<float>(rows) * grid.row_height);
    const ImRect clip = ImGui::GetCurrentWindow()->ClipRect;
    const RowSpan span = visible_rows(rows, grid.row_height, block.min_y, clip.Min.y, clip.Max.y);
    // Includes the row above and the row below the view, so their pictures can be requested before
    // they scroll in. Row r holds items 2r and 2r + 1; with five items, row 2 has only item 4.
    for (std::size_t r = span.wanted_begin; r < span.wanted_end; ++r)
      for (std::size_t c = 0; c < 2 && r * 2 + c < group.items.size(); ++c)
        wanted.push_back({source, group.items[r * 2 + c].id});
    for (std::size_t r = span.begin; r < span.end; ++r) {
      for (std::size_t c = 0; c < 2 && r * 2 + c < group.items.size(); ++c) {
        const AssetItem& item = group.items[r * 2 + c];
        // At a width of 240 the columns start 16 and 16 + 100 + 8 = 124 points from the left.
        const float x = block.min_x + 16.0f + static_cast<float>(c) * (grid.tile + 8.0f);
        const float y = block.min_y + static_cast<float>(r) * grid.row_height;
        const Rect tile{x, y, x + grid.tile, y + grid.tile};
        const ImGuiID id = source_id("asset", source, std::to_string(item.id));
        // The sensed area reaches 22 points below the tile, so the label can be clicked and
        // dragged too. That leaves 8 points free before the next row.
        Sensed s = sense(id, {x, y, x + grid.tile, y + grid.tile + 22.0f});
        fill(dl, tile, t.bg_field, 6.0f);
        if (s.response.hovered) outline(dl, tile, purple, 6.0f);
        const std::optional<TileImage> image = images ? images({source, item.id}) : std::nullopt;
        const float cx = (tile.min_x + tile.max_x) / 2, cy = (tile.min_y + tile.max_y) / 2;
        // An image with a zero side falls back to the icon, which also keeps zero out of the
        // divisions below.
        if (image && image->width > 0 && image->height > 0) {
          // Never more than one texture pixel per screen pixel, 14 points
          // clear of each side.
          const float room = std::max(1.0f, grid.tile - 28.0f);
          // A 100-point tile has 72 points of room. At scale 2 a 200 × 100 image gets min(0.5,
          // 0.36, 0.72) = 0.36 and is drawn 72 × 36; at scale 1 a 20 × 20 image stays at 20 points
          // instead of being enlarged.
          const float scale = std::min({1.0f / pixels_per_point(), room / static_cast<float>(image->width),
                                        room / static_cast<float>(image->height)});
          const float hw = static_cast<float>(image->width) * scale / 2, hh = static_cast<float>(image->height) * scale / 2;
          dl->AddImage(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(image->texture)),
                       ImVec2(cx - hw, cy - hh), ImVec2(cx + hw, cy + hh));
        } else {
          paint_icon(dl, square(cx, cy, 20.0f), item.is_set ? Icon::ComponentSet : Icon::Component, purple,
                     pixels_per_point());
        }
        // Only the document's own components carry the mark, and the menu that changes it opens
        // only for them too.
        const bool marked = !source && item.hidden;
        if (marked) paint_icon(dl, {tile.max_x - 22.0f, tile.min_y + 6.0f, tile.max_x - 6.0f, tile.min_y + 22.0f},
                               Icon::EyeOff, t.icon_secondary, pixels_per_point());
        text_at(dl, x, tile.max_y + 11.0f, row_name_text(item.label, grid.tile, nullptr), 11.0f,
                marked ? t.text_secondary : t.text, nullptr);
        A11yNode node = a11y_node_for(s.response, A11yRole::Button, item.name);
        // Whether the tile shows the component's picture yet.
        node.value = image ? "picture" : "icon";
        a11y_publish(memory, std::move(node));
        // No tooltip while the button is down, so it doesn't cover a drag.
        if (s.response.hovered && !ImGui::IsMouseDown(ImGuiMouseButton_Left)) {
          show_tooltip(tr_fill("{name}\nDrag onto the canvas, or click to place in the middle of the view.\nHold Alt "
                               "(Option) while dropping onto an instance to swap it.",
                               {{"name", item.name}}));
        }
        if (!source && s.response.hovered && ImGui::IsMouseClicked(ImGuiMouseButton_Right)) {
          // Stored because the menu is drawn after the loops and in later frames, when this tile
          // may have scrolled out of view.
          memory.store(widget_id("asset_tile_menu"), item);
          ImGui::OpenPopup(hidden_menu_popup().data());
        }
        if (s.held && ImGui::GetActiveID() == id && ImGui::IsMouseDragging(ImGuiMouseButton_Left)) {
          // The drag condition holds on every frame of a drag, and the flag lets only the first
          // one issue `StartDrag`.
          if (!memory.get<bool>(widget_id("asset_drag_started")).value_or(false)) {
            memory.store(widget_id("asset_drag_started"), true);
            action = AssetAction{AssetAction::StartDrag{source, item.id, item.is_set}};
          }
        } else if (s.response.clicked && !memory.get<bool>(widget_id("asset_drag_started")).value_or(false)) {
          action = AssetAction{AssetAction::Place{source, item.id}};
        }
      }
    }
  }
  // Sits outside the folders' pushed ids, at the level where the tiles open it; a popup's id
  // depends on the id stack, so the two must stay together.
  if (ImGui::BeginPopup(hidden_menu_popup().data())) {
    if (std::optional<AssetItem> item = memory.get<AssetItem>(widget_id("asset_tile_menu"))) {
      bool ticked = item->hidden;
      if (ImGui::MenuItem(std::string(tr("Hide when publishing")).c_str(), nullptr, &ticked)) {
        // Sends the opposite of the state stored at the right-click; `ticked` only gives the menu
        // item something to flip.
        action = AssetAction{AssetAction::SetHiddenWhenPublishing{item->id, !item->hidden}};
        ImGui::CloseCurrentPopup();
      }
    }
    ImGui::EndPopup();
  }
}

// Draws local components, local styles and then every library, not just the local lists. All of
// them share one `action`, so if two set it in a frame the later one wins.
void local_asset_lists(float width, const AssetListing& listing, std::string_view filter,
                       const CollapsedSet& collapsed, const TileImages& images, std::vector<WantedThumbnail>& wanted,
                       std::optional<AssetAction>& action) {
  const UiTokens t = tokens();
  // Searching opens all folders and libraries and changes the wording of the empty notes.
  const bool searching = !filter.empty();
  const auto separator = [&] {
    const Rect r = take_row(width, 1.0f);
    ImGui::GetWindowDrawList()->AddLine(ImVec2(r.min_x, r.min_y + 0.5f), ImVec2(r.max_x, r.min_y + 0.5f), t.border);
    take_row(width, 4.0f);
  };
  asset_section_title(width, tr("Local components"));
  if (listing.local_groups.empty()) {
    if (searching) {
      asset_note(width, tr("No matching components"));
    } else {
      // Looked up each time so that the note names the current shortcut; with none, {keys} becomes
      // empty.
      const std::optional<std::string_view> keys = shortcut_for_command("component.create");
      asset_note(width, tr_fill("No components yet. Select layers and press {keys}.",
                                {{"keys", keys ? platform_key_label(*keys) : std::string()}}));
    }
  }
  // Called for an empty list too: the loops draw nothing, but a menu that is already open is still
  // handled.
  asset_tile(width, std::nullopt, listing.local_groups, searching, collapsed, images, wanted, action);
  separator();
  asset_section_title(width, tr("Local styles"));
  if (listing.local_styles.empty()) asset_note(width, searching ? tr("No matching styles") : tr("No styles yet."));
  style_tiles(width, std::nullopt, listing.local_styles, action);
  for (const LibrarySection& section : listing.sections) {
    separator();
    const bool open = searching || !collapsed.contains(section.library_id);
    // Keeps headers and notes apart when two libraries have the same name.
    ImGui::PushID(section.library_id.data(), section.library_id.data() + section.library_id.size());
    if (asset_group_header(width, section.name, open, false))
      action = AssetAction{AssetAction::ToggleCollapsed{section.library_id}};
    if (open) {
      // An error is shown even if there is a document as well, and having neither means the
      // library is still being read. A closed library skips all this and so adds nothing to
      // `wanted`.
      if (section.error) {
        asset_note(width, tr_fill("Can't read this library: {e}", {{"e", *section.error}}));
      } else if (section.document) {
        asset_tile(width, section.library_id, section.groups, searching, collapsed, images, wanted, action);
        style_tiles(width, section.library_id, section.styles, action);
      } else {
        asset_note(width, tr("Reading the library…"));
      }
    }
    ImGui::PopID();
  }
}

}  // namespace sketvane::ui
