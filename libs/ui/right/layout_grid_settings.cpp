/*
 * Draws the fields of one grid, with rows chosen by its kind and alignment, and sends each edit as
 * a node.set for the selected layers. Number fields go through grid_number_field, which wraps a
 * Setter as an applier and leaves it to commit_grid to build the arguments from the entered value.
 * The alignment menu and the hex field work out a complete changed grid instead and hand it to
 * send. Both ways pass the whole list and an index, so the two must belong together. The functions
 * for row names, alignment, hex and shown alpha draw nothing and need only a grid.
 */
#include "ui/right/layout_grid_settings.hpp"

#include <imgui.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <string>

#include "doc/tree/node.hpp"
#include "engine/json/arg_writers.hpp"
#include "ui/editor_app.hpp"
#include "ui/layout_panel/layout_rows_p.hpp"
#include "ui/right/field_edit.hpp"
#include "ui/right/panel_rows.hpp"
#include "ui/translate.hpp"
#include "ui/widgets/labels.hpp"
#include "ui/widgets/menu_item.hpp"
#include "ui/widgets/property_field.hpp"
#include "ui/widgets/scrub_field.hpp"
#include "ui/widgets/text_fields.hpp"

namespace sketvane::ui {

namespace {

using Setter = std::function<void(double, doc::LayoutGrid&)>;

// True for columns and rows, the kinds whose settings have a count and an alignment.
bool lines(const doc::LayoutGrid& grid) { return grid.kind != doc::GridKind::Grid; }

// Any kind but Columns gives "Height", so the caption makes sense only where lines() holds.
std::string_view length_caption(const doc::LayoutGrid& grid) {
  return grid.kind == doc::GridKind::Columns ? "Width" : "Height";
}

// align_labels gives its captions in this same order and the menu pairs the two by position, so an
// entry moved in one must move in the other.
constexpr std::array<doc::GridAlign, 4> kAligns = {doc::GridAlign::Stretch, doc::GridAlign::Min,
                                                   doc::GridAlign::Center, doc::GridAlign::Max};

std::array<std::string_view, 4> align_labels(doc::GridKind kind) {
  if (kind == doc::GridKind::Rows) return {"Stretch", "Top", "Center", "Bottom"};
  return {"Stretch", "Left", "Center", "Right"};
}

// Grid 0 and "size" give "layoutGrids/0/size".
std::string path_of(std::size_t index, std::string_view field) {
  return "layoutGrids/" + std::to_string(index) + "/" + std::string(field);
}

// Field and index both enter the id, so the Gutter fields of two open grids do not share one.
WidgetId field_id(std::string_view field, std::size_t index) {
  return widget_id("grid_field/" + std::string(field), static_cast<std::uint64_t>(index));
}

// Puts a finished grid at index. The applier ignores the number it is handed and assigns the grid
// as a whole, so the 0 passed along does not affect the result.
void send(EditorApp& app, std::span<const doc::NodeId> ids, std::span<const doc::LayoutGrid> grids,
          std::size_t index, const doc::LayoutGrid& changed) {
  if (ids.empty()) return;
  (void)app.run_command("node.set", layout_grids_args(ids, grids, index,
                                                      [&changed](double, doc::LayoutGrid& g) { g = changed; }, 0));
}

void commit_grid(EditorApp& app, std::span<const doc::NodeId> ids, std::span<const doc::LayoutGrid> grids,
                 std::size_t index, const GridApplier& applier, const FieldResponse& response) {
  if (ids.empty()) return;
  // The arguments depend on the entered number, so they are built in a callback that gets it as v.
  commit_field_command(app, response, "node.set",
                       [&](double v) { return layout_grids_args(ids, grids, index, applier, v); });
}

// The field name serves for both the path and the widget id, while the setter alone decides how an
// entered number is limited.
void grid_number_field(EditorApp& app, std::span<const doc::NodeId> ids, std::span<const doc::LayoutGrid> grids,
                       std::size_t index, std::string_view field, std::string_view caption, double value,
                       float width, const Setter& setter) {
  const std::vector<doc::NodeId> list(ids.begin(), ids.end());
  const FieldResponse r = property_field(app, list, path_of(index, field), field_id(field, index),
                                         LeadHidden{std::string(caption)}, value, "", width, tr("Mixed"));
  commit_grid(app, ids, grids, index, apply_grid_field(setter), r);
}

// NaN is tested first because std::max(v, 1.0) would return it: its comparison with 1 is false. A
// typed 0 becomes 1.
const Setter kSize = [](double v, doc::LayoutGrid& g) { g.size = std::isnan(v) ? 1.0 : std::max(v, 1.0); };
// Negative input ends at 0, so -5 is stored as 0.
const Setter kOffset = [](double v, doc::LayoutGrid& g) { g.offset = std::isnan(v) ? 0.0 : std::max(v, 0.0); };
const Setter kGutter = [](double v, doc::LayoutGrid& g) { g.gutter = std::isnan(v) ? 0.0 : std::max(v, 0.0); };

void layout_grid_align_menu(EditorApp& app, std::span<const doc::NodeId> ids, std::span<const doc::LayoutGrid> grids,
                            std::size_t index) {
  const doc::LayoutGrid& grid = grids[index];
  const auto labels = align_labels(grid.kind);
  for (std::size_t j = 0; j < kAligns.size(); ++j) {
    if (!check_menu_item(grid.align == kAligns[j], tr(labels[j]))) continue;
    // with_grid_align works on its own copy, so the caller's list stays as it was and only the
    // command carries the change.
    send(app, ids, grids, index, with_grid_align(grid, kAligns[j]));
    ImGui::CloseCurrentPopup();
  }
}

}  // namespace

// Names the caption rows in drawing order. layout_grid_settings decides the same cases separately,
// so a new row or alignment has to be added in both.
std::vector<std::string_view> grid_settings_rows(const doc::LayoutGrid& grid) {
  std::vector<std::string_view> rows;
  if (!lines(grid)) {
    rows.push_back("Size");
  } else {
    rows.push_back("Count Type");
    switch (grid.align) {
      case doc::GridAlign::Stretch:
        rows.push_back("Margin Gutter");
        break;
      case doc::GridAlign::Min:
      case doc::GridAlign::Max:
        rows.push_back(grid.kind == doc::GridKind::Columns ? "Width Offset" : "Height Offset");
        rows.push_back("Gutter");
        break;
      case doc::GridAlign::Center:
        rows.push_back(grid.kind == doc::GridKind::Columns ? "Width Gutter" : "Height Gutter");
        break;
    }
  }
  rows.push_back("Color");
  return rows;
}

doc::LayoutGrid with_grid_align(doc::LayoutGrid grid, doc::GridAlign align) {
  grid.align = align;
  // The negated test catches NaN and infinity as well as 0 and below. Columns fresh from their
  // defaults have size 0 and get 60, while a size of 80 is kept.
  if (align != doc::GridAlign::Stretch && !(std::isfinite(grid.size) && grid.size > 0)) grid.size = 60;
  // Automatic counts do not exist for stretched grids, so 0 becomes the 1 that grid_summary shows
  // for them. Other alignments keep the 0.
  if (align == doc::GridAlign::Stretch && grid.count == 0) grid.count = 1;
  return grid;
}

std::optional<doc::LayoutGrid> with_grid_hex(doc::LayoutGrid grid, std::string_view text) {
  const std::optional<doc::Color> read = doc::Color::from_hex(text);
  if (!read) return std::nullopt;
  // std::clamp would hand NaN back unchanged, so an alpha that is not finite becomes 0 before the
  // clamp can see it.
  const float alpha = std::isfinite(grid.color.a) ? std::clamp(grid.color.a, 0.0f, 1.0f) : 0.0f;
  // Only red, green and blue come from the text. "00FF0080" entered on a grid with alpha 0.1 gives
  // green at 0.1, as opacity has its own field.
  grid.color = doc::Color{read->r, read->g, read->b, alpha};
  return grid;
}

// The product is rounded because 0.1f is slightly more than 0.1 as a double; it still shows as 10.
double shown_grid_alpha(const doc::LayoutGrid& grid) { return std::round(static_cast<double>(grid.color.a) * 100.0); }

void layout_grid_settings(EditorApp& app, std::span<const doc::NodeId> ids, std::span<const doc::LayoutGrid> grids,
                          std::size_t index) {
  // The reference below needs a valid index, so one past the end of the list draws nothing.
  if (index >= grids.size()) return;
  const doc::LayoutGrid& grid = grids[index];
  const float w = right::standard_field_width();

  if (!lines(grid)) {
    list_row(tr("Size"), std::nullopt);
    right::PropertyRow row;
    row.next(w);
    grid_number_field(app, ids, grids, index, "size", tr("Size"), grid.size, w, kSize);
  } else {
    list_row(tr("Count"), tr("Type"));
    {
      // The block ends this PropertyRow before the captions of the next row are laid out.
      right::PropertyRow row;
      row.next(w);
      const bool automatic = grid.count == 0 && grid.align != doc::GridAlign::Stretch;
      // No value makes the field show "Auto". Otherwise the number is at least 1, so a stretched
      // grid with count 0 shows 1, as its summary does.
      const std::optional<double> shown =
          automatic ? std::nullopt : std::optional<double>(std::max<std::uint32_t>(grid.count, 1));
      const std::vector<doc::NodeId> list(ids.begin(), ids.end());
      const FieldResponse count = property_field(app, list, path_of(index, "count"), field_id("count", index),
                                                 LeadHidden{std::string(tr("Count"))}, shown, "", w, tr("Auto"));
      commit_grid(app, ids, grids, index, apply_grid_count, count);
      row.next(w);
      const auto labels = align_labels(grid.kind);
      // Here the enumerator's number picks the label, while the menu goes through kAligns. The
      // button and the menu agree only if the enumerators count up in that order. A number past
      // the labels shows "Stretch".
      const auto at = static_cast<std::size_t>(grid.align);
      const std::string_view current = tr(at < labels.size() ? labels[at] : labels[0]);
      layout_rows::menu_dropdown("grid_align", tr("Type"), current, w, DropdownNone{},
                                 [&] { layout_grid_align_menu(app, ids, grids, index); });
    }
    const std::string_view length = tr(length_caption(grid));
    switch (grid.align) {
      case doc::GridAlign::Stretch: {
        list_row(tr("Margin"), tr("Gutter"));
        right::PropertyRow row;
        row.next(w);
        // The margin of a stretched grid is the same stored offset that Min and Max show as
        // "Offset", so a value entered under one caption is still there under the other.
        grid_number_field(app, ids, grids, index, "offset", tr("Margin"), grid.offset, w, kOffset);
        row.next(w);
        grid_number_field(app, ids, grids, index, "gutter", tr("Gutter"), grid.gutter, w, kGutter);
        break;
      }
      case doc::GridAlign::Min:
      case doc::GridAlign::Max: {
        list_row(length, tr("Offset"));
        {
          right::PropertyRow row;
          row.next(w);
          grid_number_field(app, ids, grids, index, "size", length, grid.size, w, kSize);
          row.next(w);
          grid_number_field(app, ids, grids, index, "offset", tr("Offset"), grid.offset, w, kOffset);
        }
        // Size, offset and gutter are three values for two columns, so the gutter gets a row of
        // its own.
        list_row(tr("Gutter"), std::nullopt);
        right::PropertyRow row;
        row.next(w);
        grid_number_field(app, ids, grids, index, "gutter", tr("Gutter"), grid.gutter, w, kGutter);
        break;
      }
      // Center has no offset field; the stored offset is left untouched and shows again at another
      // alignment.
      case doc::GridAlign::Center: {
        list_row(length, tr("Gutter"));
        right::PropertyRow row;
        row.next(w);
        grid_number_field(app, ids, grids, index, "size", length, grid.size, w, kSize);
        row.next(w);
        grid_number_field(app, ids, grids, index, "gutter", tr("Gutter"), grid.gutter, w, kGutter);
        break;
      }
    }
  }

  list_row(tr("Color"), std::nullopt);
  right::PropertyRow row;
  row.next(16.0f);
  {
    const ImVec2 at = ImGui::GetCursorScreenPos();
    // A square of 16 points, set 4 points below the top of the row.
    const Rect swatch{at.x, at.y + 4.0f, at.x + 16.0f, at.y + 20.0f};
    // The color goes in opaque and the alpha becomes the paint's opacity, so it is counted once.
    doc::Paint paint = doc::solid_paint(doc::Color{grid.color.r, grid.color.g, grid.color.b, 1});
    paint.opacity = grid.color.a;
    paint_swatch(ImGui::GetWindowDrawList(), swatch, paint);
  }
  row.next(80.0f);
  if (const std::optional<std::string> entered =
          text_field(widget_id("grid_hex", static_cast<std::uint64_t>(index)), grid.color.to_hex_rgb(), 80.0f, "")) {
    // Text that is not a hex color sends nothing and the grid keeps its color.
    if (const std::optional<doc::LayoutGrid> changed = with_grid_hex(grid, *entered)) {
      send(app, ids, grids, index, *changed);
    }
  }
  row.next(56.0f);
  // Shown in percent, so an alpha of 0.1 reads 10. Unlike the number fields above it has no path
  // and is marked as not bindable.
  const ScrubResult alpha = scrub_field(widget_id("grid_alpha", static_cast<std::uint64_t>(index)),
                                        LeadHidden{std::string(tr("Opacity"))}, shown_grid_alpha(grid), "%", 56.0f,
                                        1.0, NotBindable{}, tr("Mixed"));
  commit_grid(app, ids, grids, index, apply_grid_opacity, alpha.change);
}

}  // namespace sketvane::ui
