#pragma once

// The body of the editor window's left panel: the file header (the file's
// name, "Drafts" and the collapse button), the pages section with its list
// of pages, and the layers panel below them; the assets view in their place
// when the left rail chose it.

#include <string>
#include <vector>

#include "doc/tree/document.hpp"
#include "ui/layers/layers_panel.hpp"
#include "ui/window_model.hpp"

namespace sketvane::ui {

class EditorApp;

// One row of the pages list.
struct PageRow {
  doc::NodeId id = 0;
  std::string name;
  bool divider = false;  // a page with no layers whose name begins with "-"
  friend bool operator==(const PageRow&, const PageRow&) = default;
};
std::vector<PageRow> page_rows(const doc::Document& document);

inline constexpr float kFileHeaderHeight = 64.0f;
inline constexpr float kPagesHeaderHeight = 40.0f;
inline constexpr float kPageRowHeight = 32.0f;

// Draws the panel's body in `area` (screen points) for this frame.
void left_panel_header(EditorApp& app, const Rect& area, const LayersPanelFrame& frame);

}  // namespace sketvane::ui
