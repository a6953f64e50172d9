#pragma once

// Two more rows of the Export section: under each PDF setting, the one-line
// summary of its print settings that opens a popup to edit them (every
// change sends all four print keys with "export.update"); and once below
// the rows, the "Preview" fold that shows or hides the preview images.

#include <cstddef>
#include <span>

#include "doc/tree/node_id.hpp"
#include "doc/values/component_records.hpp"
#include "ui/theme.hpp"

namespace sketvane::ui {
class EditorApp;
}

namespace sketvane::ui::export_panel {

struct PrintRowContext {
  EditorApp& app;
  std::span<const doc::NodeId> ids;
  std::size_t index = 0;
  const doc::PrintSettings& print;
  Rgba text = 0;
  Rgba icon = 0;
  Rgba hover_fill = 0;
};

// The summary row (called with a height of 26) and its popup, 216 points
// wide below it.
void pdf_print_settings_row(float height, const PrintRowContext& row);
// The popup's body: the print options; a change runs "export.update" with
// "ids", "index" and all four print keys, and the popup stays open.
void pdf_print_fields_popup(std::size_t index, const doc::PrintSettings& print, std::span<const doc::NodeId> ids,
                            EditorApp& app);

struct PreviewHeaderContext {
  Rgba label = 0;
  Rgba icon = 0;
  Rgba hover_fill = 0;
  bool& open;  // the window's preview flag
};
// The fold header (called with a height of 28): a click inverts the flag.
void export_preview_header(float height, const PreviewHeaderContext& header);

}  // namespace sketvane::ui::export_panel
