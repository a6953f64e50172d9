/*
 * Draws the version history panel and gathers what the user asked for into a single pending
 * action. The header, the save form, the branches section and the scrolling timeline all write to
 * that one optional, a later writer replacing an earlier one. The timeline is drawn by a
 * short-lived `List`, which picks a plain, rename or delete row for each version and links the
 * rows with a vertical line. The action is carried out only after all drawing has ended, so the
 * panel state and the copied versions hold still while rows are read from them.
 */
#include "ui/versions/version_history_panel.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <optional>
#include <string>

#include "ui/branch_ui/branches_section.hpp"
#include "ui/editor_app.hpp"
#include "ui/i18n/relative_time.hpp"
#include "ui/icons.hpp"
#include "ui/shortcuts/shortcut_keys.hpp"
#include "ui/translate.hpp"
#include "ui/ui_fonts.hpp"
#include "ui/versions/panel_draw.hpp"
#include "ui/versions/version_form.hpp"
#include "ui/widget_memory.hpp"
#include "ui/widgets/buttons.hpp"
#include "ui/widgets/labels.hpp"
#include "ui/widgets/menu_item.hpp"

namespace sketvane::ui {

namespace {

using namespace versions_draw;
namespace act = version_action;

// How far the timeline's line and dots sit from a row's left edge; row texts start at 36 and so
// clear it.
constexpr float kLineX = 20.0f;

// Holds references to the caller's locals, so it must not outlive the panel call that builds it.
struct List {
  VersionHistoryPanel& panel;
  const VersionPanelCopies& copies;
  const UiTokens& tokens;
  std::optional<VersionPanelAction>& action;
  // Taken when the list is built, which must therefore happen inside the child window; built
  // earlier, it would draw into the parent and miss the child's scrolling clip.
  ImDrawList* dl = ImGui::GetWindowDrawList();
  std::size_t entries = 0;  // below "Current version"
  // Entries finished so far, not counting the one being drawn, which is what `last` relies on.
  std::size_t drawn = 0;

  Rgba tok(std::size_t n) const { return token_colour(tokens, n); }

  // The timeline's segments and dot of one entry; the last entry has no
  // segment below its dot.
  void timeline(const Rect& row, float dot_y, bool above, bool below, bool current = false) {
    // Each row draws only its own part of the line, from its top edge to the dot and from the dot
    // to its bottom edge. The parts join up because the rows touch. The dot comes after the
    // segments so that it covers their ends.
    const float x = row.min_x + kLineX;
    if (above) dl->AddLine(ImVec2(x, row.min_y), ImVec2(x, dot_y), tok(4), 1.0f);
    if (below) dl->AddLine(ImVec2(x, dot_y), ImVec2(x, row.max_y), tok(4), 1.0f);
    if (current) {
      dl->AddCircleFilled(ImVec2(x, dot_y), 4.0f, tok(14));
    } else {
      dl->AddCircleFilled(ImVec2(x, dot_y), 3.5f, tok(1));
      dl->AddCircle(ImVec2(x, dot_y), 3.5f, tok(4), 0, 1.0f);
    }
  }
  // With 3 entries the third is drawn while `drawn` is still 2, so 2 + 1 == 3 marks it as last.
  // Raising the count before the row is drawn would cut the line one entry early.
  bool last() const { return drawn + 1 == entries; }

  void current_row() {
    const Rect row = take_row(36.0f);
    const bool previewing = copies.previewed.has_value();
    const ItemResponse r = sense_area(row, row_id("current_version", ""));
    WidgetMemory& memory = widget_memory(ImGui::GetCurrentContext());
    describe_toggle(memory, r, tr("Current version"), !previewing);
    // The row acts as a way back only during a preview. Otherwise the current version is already
    // the one shown, and the row takes the same fill as a previewed version and ignores clicks.
    if (previewing) {
      if (r.hovered) dl->AddRectFilled(ImVec2(row.min_x, row.min_y), ImVec2(row.max_x, row.max_y), tok(10));
      if (r.hovered) show_tooltip(tr("Back to the current version"));
      if (r.clicked) action = act::ExitPreview{};
    } else {
      dl->AddRectFilled(ImVec2(row.min_x, row.min_y), ImVec2(row.max_x, row.max_y), tok(17));
    }
    const float cy = (row.min_y + row.max_y) / 2;
    timeline(row, cy, false, !copies.versions.empty(), true);
    text_at(dl, row.min_x + 36.0f, cy, tr("Current version"), semibold_font(11.0f), tok(5));
  }

  void run_row(const TimelineEntry& e) {
    const Rect row = take_row(32.0f);
    // A run is known by the id of its first version, which gives the row its widget id and names
    // the run in the toggle action.
    const std::string& key = copies.versions[e.first].id;
    const ItemResponse r = sense_area(row, row_id("autosave_run", key));
    const std::string text = tr_plural("{n} autosave versions", "{n} autosave version", e.count);
    describe_toggle(widget_memory(ImGui::GetCurrentContext()), r, text, e.unfolded);
    if (r.hovered) dl->AddRectFilled(ImVec2(row.min_x, row.min_y), ImVec2(row.max_x, row.max_y), tok(10));
    const float cy = (row.min_y + row.max_y) / 2;
    // `first + count` is the index just past the run: a run at 2 with 3 versions in a list of 5
    // gives 5, so nothing follows and a folded run ends the line. An unfolded run keeps the line
    // going below it.
    const bool more_follow = e.first + e.count < copies.versions.size();
    timeline(row, cy, true, e.unfolded || more_follow);
    paint_icon(dl, {row.min_x + 36, cy - 6, row.min_x + 48, cy + 6}, e.unfolded ? Icon::Chevron : Icon::ChevronRight,
               tok(9), ImGui::GetIO().DisplayFramebufferScale.x);
    text_at(dl, row.min_x + 54.0f, cy, text, KitFont{nullptr, 11.0f}, tok(6));
    if (r.hovered) show_tooltip(tr(e.unfolded ? "Fold autosaves" : "Show autosaves"));
    if (r.clicked) action = act::ToggleAutosaves{key};
  }

  // Stands in for the version's row while its deletion awaits an answer. The full height is known
  // only once the question and buttons are laid out, so the strips taken first and last give the
  // rectangle for the timeline, which is drawn at the end.
  void delete_row(const VersionRow& v) {
    const Rect top = take_row(8.0f);
    const float width = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
    const std::string question = tr_fill("Delete “{name}”? This can't be undone.", {{"name", v.name}});
    const float wrap = std::max(width - 36.0f - 16.0f, 20.0f);
    const float h = wrapped_height(question, 11.0f, wrap);
    const Rect text_row = take_row(4.0f + h + 8.0f);
    wrapped_text(dl, text_row.min_x + 36.0f, text_row.min_y + 4.0f, question, 11.0f, wrap, tok(5));
    const float right = text_row.max_x - 16.0f;
    const std::string_view del = tr("Delete"), cancel = tr("Cancel");
    const float wd = text_width(del, KitFont{nullptr, 11.0f}) + 24.0f;
    const float wc = text_width(cancel, KitFont{nullptr, 11.0f}) + 24.0f;
    // Places the pair so that it ends 16 in from the right edge, counting each button as its text
    // plus 24. Texts 30 and 32 wide give 54 and 56, so "Cancel" starts 54 + 8 + 56 = 118 left of
    // that point.
    ImGui::SetCursorScreenPos(ImVec2(right - wd - 8.0f - wc, ImGui::GetCursorScreenPos().y));
    const bool cancelled = button(cancel, false).clicked;
    ImGui::SameLine(0, 8.0f);
    const bool deleted = button(del, true).clicked;
    const Rect bottom = take_row(8.0f);
    const Rect whole{top.min_x, top.min_y, top.max_x, bottom.max_y};
    timeline(whole, whole.min_y + 20.0f, true, !last());
    if (cancelled) action = act::CancelDelete{};
    if (deleted) action = act::Delete{v.id};
  }

  void rename_row() {
    const Rect top = take_row(8.0f);
    // Needs `panel.form` to be set, which `entry` checks before it comes here.
    if (auto asked = version_form(*panel.form, tr("Save"), 36.0f)) action = std::move(*asked);
    const Rect bottom = take_row(8.0f);
    const Rect whole{top.min_x, top.min_y, top.max_x, bottom.max_y};
    timeline(whole, whole.min_y + 20.0f, true, !last());
  }

  void version_row(const VersionRow& v) {
    const float width = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
    // Leaves 36 at the left for the timeline and 36 at the right, where the "More" square begins
    // 34 from the edge. A list 240 wide gives the text 168.
    const float text_room = std::max(width - 72.0f, 40.0f);
    const float desc_h = v.description.empty() ? 0.0f : wrapped_height(v.description, 11.0f, text_room) + 4.0f;
    // The name and time need 50. A description 28 high adds 32, for a row of 82; its text starts
    // at 43 and ends at 71.
    const Rect row = take_row(50.0f + desc_h);
    const bool previewed = copies.previewed && *copies.previewed == v.id;
    // A plain position test, because the "More" button needs the row's hover before the row itself
    // is sensed. It also stays true over that button, so the row keeps its highlight there.
    const bool over = pointer_over(row);
    if (previewed) {
      dl->AddRectFilled(ImVec2(row.min_x, row.min_y), ImVec2(row.max_x, row.max_y), tok(17));
    } else if (over) {
      dl->AddRectFilled(ImVec2(row.min_x, row.min_y), ImVec2(row.max_x, row.max_y), tok(10));
    }
    // Remembers a choice made in the menu during this frame, so that the same click cannot also
    // count as a click on the row and replace the chosen action with a preview.
    bool menu_chose = false;
    const MoreButton more = more_button(row, 17.0f, row_id("version_more", v.id), over, tokens, [&] {
      if (menu_item(tr("Restore this version"))) action = act::Restore{v.id}, menu_chose = true;
      if (menu_item(tr("Rename"))) action = act::Rename{v.id}, menu_chose = true;
      if (menu_item(tr("Duplicate"))) action = act::Duplicate{v.id}, menu_chose = true;
      if (menu_item(tr("Delete"))) action = act::AskDelete{v.id}, menu_chose = true;
      if (menu_chose) ImGui::CloseCurrentPopup();
    });
    (void)more;
    const ItemResponse r = sense_area(row, row_id("version_row", v.id));
    const std::string label = tr_fill("Version {name}", {{"name", v.name}});
    describe_toggle(widget_memory(ImGui::GetCurrentContext()), r, label, previewed);
    timeline(row, row.min_y + 17.0f, true, !last());
    const float x = row.min_x + 36.0f;
    text_at(dl, x, row.min_y + 17.0f, v.name, semibold_font(11.0f), tok(5), x + text_room);
    text_at(dl, x, row.min_y + 33.0f, relative_time_label(v.time), KitFont{nullptr, 11.0f}, tok(6), x + text_room);
    if (!v.description.empty()) wrapped_text(dl, x, row.min_y + 43.0f, v.description, 11.0f, text_room, tok(5));
    // Renaming is tested first, so it wins if both conditions hold in one frame. A single click on
    // the version already previewed asks for nothing.
    if (r.hovered && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left)) {
      action = act::Rename{v.id};
    } else if (r.clicked && !previewed && !menu_chose) {
      action = act::Preview{v.id};
    }
  }

  void entry(const VersionRow& v) {
    // A pending deletion comes before a rename of the same version, and the plain row is drawn
    // only when neither applies to this id.
    if (panel.confirm_delete && *panel.confirm_delete == v.id) {
      delete_row(v);
    } else if (panel.form && panel.form->version_id && *panel.form->version_id == v.id) {
      rename_row();
    } else {
      version_row(v);
    }
    ++drawn;
  }
};

void header(const Rect& area, const VersionHistoryPanel& panel, const UiTokens& tokens,
            std::optional<VersionPanelAction>& action) {
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const Rect head{area.min_x, area.min_y, area.max_x, area.min_y + 48.0f};
  const float cy = (head.min_y + head.max_y) / 2;
  text_at(dl, head.min_x + 16.0f, cy, tr("Version history"), semibold_font(13.0f), token_colour(tokens, 5));
  // Right to left, 12 in from the edge: close, then save.
  ImGui::SetCursorScreenPos(ImVec2(head.max_x - 12.0f - 24.0f, cy - 12.0f));
  if (icon_button(row_id("version_close", ""), Icon::Close, 24.0f, std::nullopt, tr("Close version history")).clicked)
    action = act::Close{};
  // The close button spans 36 to 12 from the right edge and this one 60 to 36, so the two touch.
  ImGui::SetCursorScreenPos(ImVec2(head.max_x - 12.0f - 48.0f, cy - 12.0f));
  const std::string save_tip =
      std::string(tr("Save version")) + "  " + platform_key_label("Alt+Cmd+S");
  // Only the save form lights the button; a rename uses the same `form` slot but belongs to its
  // row.
  const bool save_open = panel.form && panel.form->is_save();
  if (icon_button(row_id("version_save", ""), Icon::Plus, 24.0f, save_open, save_tip).clicked)
    action = act::NewVersion{};
  dl->AddLine(ImVec2(head.min_x, head.max_y - 0.5f), ImVec2(head.max_x, head.max_y - 0.5f), token_colour(tokens, 3),
              1.0f);
  // The buttons moved the cursor, so it is put back at the header's lower left corner for what
  // follows.
  ImGui::SetCursorScreenPos(ImVec2(head.min_x, head.max_y));
}

}  // namespace

void version_history_panel(EditorApp& app, const Rect& area) {
  VersionHistoryPanel& panel = app.ui.version_history;
  const UiTokens tokens = ui_tokens(widget_memory(ImGui::GetCurrentContext()));
  std::optional<VersionPanelAction> action;
  ImGui::PushID("version_history");
  header(area, panel, tokens, action);
  if (panel.form && panel.form->is_save()) {
    ImGui::Dummy(ImVec2(0, 12));
    if (auto asked = version_form(*panel.form, tr("Save"), 16.0f)) action = std::move(*asked);
    ImGui::Dummy(ImVec2(0, 12));
    separator();
  }
  // The rows, the timeline entries and the action at the end all work from this one set. Entries
  // hold indices into `copies.versions`, so they are valid only together with it.
  const VersionPanelCopies copies = version_panel_copies(app.engine);
  const float top = ImGui::GetCursorScreenPos().y;
  ImGui::SetCursorScreenPos(ImVec2(area.min_x, top));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  // The list gets the height left under the header and save form. It is held to at least 1 because
  // Dear ImGui takes a child size of 0 as "fill the rest" and a negative one as a distance from
  // the far edge.
  if (ImGui::BeginChild("version_list", ImVec2(area.max_x - area.min_x, std::max(area.max_y - top, 1.0f)), false,
                        ImGuiWindowFlags_NoBackground)) {
    // Without vertical spacing the rows touch, which the timeline's line depends on.
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, 0));
    branches_section(panel, copies.branches, tokens, action);
    ImGui::Dummy(ImVec2(0, 8));
    separator();
    ImGui::Dummy(ImVec2(0, 4));
    const std::vector<TimelineEntry> entries =
        timeline_entries(copies.versions, panel.unfolded_autosaves, copies.previewed);
    List list{panel, copies, tokens, action};
    // Must be set before the first entry is drawn, since `last` compares against it.
    list.entries = entries.size();
    list.current_row();
    for (const TimelineEntry& e : entries) {
      if (e.kind == TimelineEntry::Kind::Run) {
        list.run_row(e);
        // `run_row` leaves the count alone, while `entry` raises it itself; both kinds have to be
        // counted once for `last` to hold.
        ++list.drawn;
      } else {
        list.entry(copies.versions[e.first]);
      }
    }
    if (copies.versions.empty()) {
      ImGui::Dummy(ImVec2(0, 8));
      wrapped_block(tr("No saved versions yet. Save a version to mark a point in your work you can come back to."),
                    16.0f, 16.0f, 0.0f, 0.0f, 11.0f, token_colour(tokens, 6));
    }
    ImGui::Dummy(ImVec2(0, 16));
    ImGui::PopStyleVar();
  }
  // Dear ImGui wants EndChild after every BeginChild, even one that returned false, so it stands
  // outside the block.
  ImGui::EndChild();
  ImGui::PopStyleVar();
  ImGui::PopID();
  // By now the style and id stacks are back to where they were, so returning early here leaves
  // nothing unbalanced.
  if (!action) return;
  carry_out_version_action(app, panel, *action, copies);
  // What the action changed (a form closed, a version listed) shows at once,
  // not with whatever input comes next.
  if (app.frame_repaint) app.frame_repaint(0.0);
}

}  // namespace sketvane::ui
