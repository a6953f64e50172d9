/*
 * Draws the status drop-down for a selection whose layers can all carry a status and, for a single
 * layer, a row with up to two buttons. The drop-down gets the whole selection, while the buttons
 * depend on the layer's own status and on the tab's focus. A clicked button only records its
 * command, which is sent once the row is finished.
 */
#include "ui/dev_mode/status_rows.hpp"

#include <imgui.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "base/json/value.hpp"
#include "ui/command_runner.hpp"
#include "ui/editor_app.hpp"
#include "ui/section_panel/row_cursor.hpp"
#include "ui/section_panel/section_status_rows.hpp"
#include "ui/translate.hpp"
#include "ui/ui_inspect.hpp"
#include "ui/widgets/buttons.hpp"
#include "ui/widgets/labels.hpp"

namespace sketvane::ui::dev_mode {

namespace json = base::json;

bool focused_on(const EditorApp& app, doc::NodeId layer) { return visible_dev_focus(app) == layer; }

void inspect_status_rows(EditorApp& app, const doc::Document& document, std::span<const doc::NodeId> ids) {
  if (!section_panel::all_carry_dev_status(document, ids)) return;
  const std::vector<doc::NodeId> selected(ids.begin(), ids.end());
  separator();
  list_row(tr("Status"), std::nullopt);
  // Leaves 32 points for the margins, so a panel 280 wide gives a drop-down of 248; a negative
  // rest is clamped where it is used.
  const float width = ImGui::GetContentRegionAvail().x - 32.0f;
  {
    section_panel::RowCursor row(32.0f);
    row.place(24.0f);
    section_panel::dev_status_choice(app, document, selected, std::max(width, 0.0f));
  }
  if (selected.size() == 1) {
    const doc::NodeId layer = selected.front();
    const doc::Node* node = document.node(layer);
    // Both are needed: a layer changed since it was marked, but no longer ready for dev, gets no
    // compare button.
    const bool compare = node && node->rare().dev_status == doc::DevStatus::ReadyForDev && node->rare().dev_changed;
    const bool focused = focused_on(app, layer);
    std::optional<std::string_view> command;
    {
      // Made even when neither button follows, so the row keeps its height and the content below
      // does not jump when the focus button disappears.
      section_panel::RowCursor row(32.0f);
      if (!focused) {
        row.place(24.0f);
        const ItemResponse focus = button(tr("Focus view"), false);
        if (focus.hovered) show_tooltip(tr("Show only this on the canvas"));
        if (focus.clicked) command = "dev.focus";
        row.advance();
      }
      if (compare) {
        row.place(24.0f);
        const ItemResponse open = button(tr("Compare changes"), true);
        if (open.hovered) show_tooltip(tr("What changed since it was marked ready for dev"));
        if (open.clicked) command = "dev.compare";
      }
    }
    // With nothing clicked the optional is empty and equals neither name, so nothing is sent.
    if (command == "dev.focus") {
      (void)run_command(app, "dev.focus", json::Value(json::Object{{"id", json::Value(layer)}}));
    } else if (command == "dev.compare") {
      (void)run_command(app, "dev.compare",
                        json::Value(json::Object{{"id", json::Value(layer)}, {"show", json::Value(true)}}));
    }
  }
  ImGui::Dummy({0.0f, 4.0f});
}

}  // namespace sketvane::ui::dev_mode
