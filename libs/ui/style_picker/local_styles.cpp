// The Design tab's list of the file's own styles with nothing selected:
// sections by kind, folders by "/" path, rows that open the style editor,
// drags that reorder and move styles between folders, and the in-place
// rename of a folder. Library copies are not listed. At most one command
// per frame, run after the whole list is drawn.

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <memory>

#include "doc/values/value_text.hpp"
#include "ui/a11y/a11y_state.hpp"
#include "ui/editor_app.hpp"
#include "ui/style_picker/style_args.hpp"
#include "ui/style_picker/style_draw_p.hpp"
#include "ui/style_picker/style_picker.hpp"
#include "ui/translate.hpp"
#include "ui/widget_memory.hpp"
#include "ui/widgets/buttons.hpp"
#include "ui/widgets/labels.hpp"
#include "ui/widgets/menu_item.hpp"
#include "ui/widgets/reorder.hpp"
#include "ui/widgets/text_fields.hpp"

namespace sketvane::ui {

namespace json = base::json;
using namespace style_draw;

namespace {

// The rename state and the grouped styles live here between frames, separately for each toolkit
// context.
WidgetMemory& memory() { return widget_memory(ImGui::GetCurrentContext()); }

constexpr std::string_view kRenameSalt = "local_style_folder_rename";

// Holds the path of the folder being renamed, and is absent when there is none. It is a single
// value, so starting another rename replaces the first.
WidgetId rename_state_id() { return widget_id(kRenameSalt); }
// Set by the folder menu and removed by the first frame that draws the field, so the keyboard is
// asked for once.
WidgetId rename_start_id() { return widget_id(kRenameSalt, "start"); }

// A command noted while the rows are drawn, with its arguments copied, because running it at once
// could change the styles being walked. There is one per frame, and a later one replaces an
// earlier one.
struct PendingCommand {
  std::string id;
  json::Value args;
};

struct ClickedStyle {
  StyleSlot slot = StyleSlot::Fill;
  std::string id;
};

// The body of a folder row's context menu: marks the folder for renaming
// and asks for the keyboard for its field, drawn from the next frame.
void style_folder_menu(const std::string& path) {
  if (!menu_item(tr("Rename folder"))) return;
  memory().store<std::string>(rename_state_id(), path);
  memory().store<bool>(rename_start_id(), true);
  ImGui::CloseCurrentPopup();
}

// The items of a style row's context menu.
void style_row_menu(std::optional<ClickedStyle>& clicked, StyleSlot slot, const doc::Style& style,
                    std::optional<PendingCommand>& pending) {
  if (menu_item(tr("Edit style"))) {
    // Takes the same path as a left click on the row.
    clicked = ClickedStyle{slot, style.id};
    ImGui::CloseCurrentPopup();
  }
  if (menu_item(tr("Duplicate"))) {
    pending = PendingCommand{"style.duplicate", json::Value(json::Object{{"style", json::Value(style.id)}})};
    ImGui::CloseCurrentPopup();
  }
  if (menu_item(tr("Delete"))) {
    pending = PendingCommand{"style.delete", json::Value(json::Object{{"style", json::Value(style.id)}})};
    ImGui::CloseCurrentPopup();
  }
}

// Takes up the row's place in the layout even if the row is then not drawn, so the scroll length
// and the rows below stay put. The result is in screen coordinates.
Rect allocate(float height) {
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const float w = ImGui::GetContentRegionAvail().x;
  ImGui::Dummy({w, height});
  return {at.x, at.y, at.x + w, at.y + height};
}

// Whether a row is drawn: it meets the view or lies within a row of it.
// While a menu is open every row is drawn, so the row it belongs to keeps
// it open wherever the list is scrolled.
struct RowCulling {
  float top = 0, bottom = 0;
  bool all = false;
  // With a clip from 0 to 300 and a margin of 28, the bounds are -28 and 328: a row at 308 to 336
  // is drawn, one at 336 to 364 is not.
  static RowCulling for_window(float margin) {
    const ImRect clip = ImGui::GetCurrentWindow()->ClipRect;
    return {clip.Min.y - margin, clip.Max.y + margin, ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId)};
  }
  bool shows(const Rect& row) const { return all || (row.max_y > top && row.min_y < bottom); }
};

void folder_row(const std::string& folder, const std::optional<std::string>& renaming,
                std::optional<PendingCommand>& pending, const RowCulling& culling) {
  const UiTokens tokens = ui_tokens(memory());
  const Rect row = allocate(24);
  // The folder being renamed is drawn even out of view, since its field must keep running to
  // commit or to notice that it lost the keyboard.
  if (renaming != folder && !culling.shows(row)) return;
  const Rect content{row.min_x + 16, row.min_y + 2, row.max_x - 16, row.max_y - 2};
  if (renaming == folder) {
    const bool start = memory().get<bool>(rename_start_id()).value_or(false);
    if (start) memory().remove<bool>(rename_start_id());
    const RenameOutcome outcome =
        rename_field(widget_id(kRenameSalt, folder), folder, content, start, LabelFont{11.0f, true});
    // A name that accepts_new_name turns down still ends the rename below, only without a command.
    if (outcome.committed && accepts_new_name(*outcome.committed, folder)) {
      pending = PendingCommand{"style.renameFolder",
                               json::Value(json::Object{{"folder", json::Value(folder)},
                                                        {"name", json::Value(*outcome.committed)}})};
    }
    // In the starting frame the field may not have the keyboard yet, so missing focus doesn't end
    // the rename then. In later frames it does.
    if (outcome.committed || (!outcome.focused && !start)) memory().remove<std::string>(rename_state_id());
    return;
  }
  const ItemResponse r = sense_area(content, widget_id("local_style_folder", folder));
  // IsItemClicked asks about the item submitted last, so it has to come straight after sense_area.
  const bool right_clicked = ImGui::IsItemClicked(ImGuiMouseButton_Right);
  const KitFont bold = semibold_font(11.0f);
  text_at(ImGui::GetWindowDrawList(), content.min_x, (content.min_y + content.max_y) / 2, tokens.text,
          elide(folder, content.max_x - content.min_x, 11.0f, bold.font), 11.0f, nullptr, bold.font);
  a11y_publish(memory(), a11y_node_for(r, A11yRole::ListItem, folder));
  if (r.hovered) show_tooltip(folder);
  // The folder is part of the popup's id because folder rows, unlike style rows, push no id of
  // their own. Without it, all folders in a section would share one menu.
  const std::string menu_id = "local_style_folder_menu##" + folder;
  if (right_clicked) ImGui::OpenPopup(menu_id.c_str());
  if (ImGui::BeginPopup(menu_id.c_str())) {
    style_folder_menu(folder);
    ImGui::EndPopup();
  }
}

void style_preview(ImDrawList* dl, const Rect& square, const doc::Style& style, const UiTokens& tokens) {
  // A paint style shows the last of its paints, or a fully transparent colour when it has none.
  if (const auto* paint = std::get_if<doc::StyleKind::Paint>(&style.kind.value)) {
    paint_swatch(dl, square,
                 paint->paints.empty() ? doc::Paint{.kind = doc::SolidPaint{doc::Color{0, 0, 0, 0}}} : paint->paints.back());
    return;
  }
  const Icon icon = std::holds_alternative<doc::StyleKind::Text>(style.kind.value)   ? Icon::Text
                    : std::holds_alternative<doc::StyleKind::Effect>(style.kind.value) ? Icon::Effects
                                                                                       : Icon::Grid;
  icon_in(dl, square, icon, tokens.icon);
}

// `index` is the row's position among all styles of its section, counted across folders, and
// serves as its key in the reorder list. Clicks and menu choices are only noted in `clicked` and
// `pending`; local_styles_list acts on them later.
void style_row(ReorderList& list, std::size_t index, const doc::Style& style, bool in_folder, StyleSlot slot,
               std::optional<ClickedStyle>& clicked, std::optional<PendingCommand>& pending,
               const RowCulling& culling) {
  const Rect row = allocate(28);
  // The dragged row is drawn wherever it is, so the drag isn't cut off when the list scrolls it
  // out of view.
  if (!culling.shows(row) && !(list.active == 1 && list.dragged_key == index)) {
    // Out of view: only its place, which a drag's drop position counts.
    list.rows.push_back({index, row});
    return;
  }
  const UiTokens tokens = ui_tokens(memory());
  const float indent = in_folder ? 12.0f : 0.0f;
  // Lets every row use the same popup name, "local_style_menu", for a menu of its own.
  ImGui::PushID(style.id.c_str());
  // The grip first: the row's own click area starts after it.
  const std::string name = style_display_name(style.name);
  reorder_row(list, index, row, row, [name] { return name; });
  const ItemResponse r =
      sense_area({row.min_x + kGripWidth, row.min_y, row.max_x, row.max_y}, widget_id("local_style_row", style.id));
  const bool right_clicked = ImGui::IsItemClicked(ImGuiMouseButton_Right);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  // The click area leaves out the grip, so the pointer is tested against the whole row to light it
  // up there too.
  if (r.hovered || pointer_in(row)) dl->AddRectFilled({row.min_x, row.min_y}, {row.max_x, row.max_y}, tokens.hover_fill());
  const float cy = (row.min_y + row.max_y) / 2;
  // A 16 by 16 square centred on the row. In a folder it moves right by 12, from 16 to 28, and the
  // name from 40 to 52.
  style_preview(dl, {row.min_x + 16 + indent, cy - 8, row.min_x + 32 + indent, cy + 8}, style, tokens);
  float name_right = row.max_x - 16;
  if (const auto* text = std::get_if<doc::StyleKind::Text>(&style.kind.value)) {
    const std::string detail = text_style_size_label(text->style);
    // The size label is right-aligned and the name gives way to it: in a row from 0 to 240 with a
    // label 30 wide, the label starts at 194 and the name must end by 186.
    const float w = text_width(detail, 10.0f);
    text_at(dl, row.max_x - 16 - w, cy, tokens.text_secondary, detail, 10.0f);
    name_right -= w + 8;
  }
  const float name_left = row.min_x + 40 + indent;
  // In a very narrow row the name's right edge can fall left of its start, so the width is held at
  // 0 or more.
  text_at(dl, name_left, cy, tokens.text, elide(name, std::max(name_right - name_left, 0.0f), 11.0f), 11.0f);
  // Publishes the whole row's rectangle under the click area's id, so the grip counts as part of
  // the list item.
  a11y_publish(memory(), a11y_node_for(ItemResponse{.id = r.id, .rect = row}, A11yRole::ListItem, name));
  if (r.hovered) show_tooltip(style.description.empty() ? style.name : style.name + "\n" + style.description);
  if (right_clicked) ImGui::OpenPopup("local_style_menu");
  if (ImGui::BeginPopup("local_style_menu")) {
    style_row_menu(clicked, slot, style, pending);
    ImGui::EndPopup();
  }
  ImGui::PopID();
  if (r.clicked) clicked = ClickedStyle{slot, style.id};
}

}  // namespace

bool style_folder_renaming(const WidgetMemory& memory) {
  return memory.get<std::string>(rename_state_id()).has_value();
}

namespace {

// The order of the sections, and also the index into LocalStyleGroups::slots, so both follow from
// this one list.
constexpr std::array<StyleSlot, 4> kListedSlots = {StyleSlot::Text, StyleSlot::Fill, StyleSlot::Effect, StyleSlot::Grid};

// The file's own styles of each listed kind in folders, worked out once
// per snapshot: the list is drawn every frame, and a file of a thousand
// styles would otherwise be sorted into folders on each of them.
struct LocalStyleGroups {
  // The snapshot the groups were made from. It tells whether they are still current, and the
  // groups point at styles inside it.
  engine::DocHandle document;
  std::array<std::vector<StyleGroup>, kListedSlots.size()> slots;
};

std::shared_ptr<const LocalStyleGroups> local_style_groups(const engine::DocHandle& document) {
  const WidgetId key = widget_id("local_styles_groups");
  using Ptr = std::shared_ptr<const LocalStyleGroups>;
  // One entry serves all documents, so a new snapshot or another document replaces it.
  if (const std::optional<Ptr> kept = memory().get<Ptr>(key); kept && *kept && (*kept)->document.same_record(document))
    return *kept;
  auto groups = std::make_shared<LocalStyleGroups>(LocalStyleGroups{document, {}});
  for (std::size_t i = 0; i < kListedSlots.size(); ++i) {
    std::vector<const doc::Style*> styles;
    // Iterates by reference: the addresses taken must be those of the document's styles, not of
    // loop copies.
    for (const doc::Style& s : document->styles)
      if (style_fits(s, kListedSlots[i]) && !is_library_copy(*document, s.id)) styles.push_back(&s);
    groups->slots[i] = group_styles(styles);
  }
  memory().store<Ptr>(key, groups);
  // The caller shares ownership, so the groups last through its drawing even if the stored entry
  // is replaced.
  return groups;
}

}  // namespace

void local_styles_list(EditorApp& app, const engine::DocHandle& document) {
  const UiTokens tokens = ui_tokens(memory());
  // Read once for the whole list, because folder_row may remove the stored value partway through.
  const std::optional<std::string> renaming = memory().get<std::string>(rename_state_id());
  std::optional<PendingCommand> pending;
  std::optional<ClickedStyle> clicked;
  // The margin is the height of one style row.
  const RowCulling culling = RowCulling::for_window(28);
  ImGui::PushID("local_styles");
  const std::shared_ptr<const LocalStyleGroups> listed = local_style_groups(document);
  for (std::size_t slot_index = 0; slot_index < kListedSlots.size(); ++slot_index) {
    const StyleSlot slot = kListedSlots[slot_index];
    const std::vector<StyleGroup>& groups = listed->slots[slot_index];
    if (groups.empty()) continue;
    style_group_header(24, slot, tokens.text_secondary);
    // Two sections can have a folder of the same name; the slot keeps the ids of their menus
    // apart.
    ImGui::PushID(static_cast<int>(slot));
    // Each section has its own reorder list, so the positions in a drop refer to styles of one
    // kind.
    ReorderList list = begin_reorder_list(widget_id("local_styles", style_slot_field(slot)), false);
    std::size_t count = 0;
    for (const StyleGroup& group : groups) count += group.styles.size();
    list.rows.reserve(count);
    // Runs on from folder to folder and skips the folder rows, to match the order in which the
    // drop code below fills `rows`.
    std::size_t index = 0;
    for (const StyleGroup& group : groups) {
      if (!group.folder.empty()) folder_row(group.folder, renaming, pending, culling);
      for (const doc::Style* style : group.styles)
        style_row(list, index++, *style, !group.folder.empty(), slot, clicked, pending, culling);
    }
    if (const std::optional<ReorderMove> move = reorder_drop(list)) {
      // The rows' ids and folders are copied only for the drop.
      std::vector<LocalStyleRow> rows;
      rows.reserve(count);
      for (const StyleGroup& group : groups)
        for (const doc::Style* style : group.styles) rows.push_back({style->id, group.folder});
      // The key is the index handed to style_row, so it points at the dragged style in `rows`.
      const std::size_t from = static_cast<std::size_t>(move->key);
      // Turns the target index into a gap counted with the dragged row still in place. Moving row
      // 1 to index 3 gives gap 4, because its own place is still counted; moving row 3 to index 1
      // gives gap 1.
      const std::size_t gap = move->index < from ? move->index : move->index + 1;
      pending = PendingCommand{"style.move", local_style_move_args(rows, from, gap)};
    }
    ImGui::PopID();
  }
  ImGui::PopID();
  // Runs before the click is handled, so the editor opens on the document as the command left it.
  if (pending) (void)app.run_command(pending->id, pending->args);
  if (clicked) {
    const engine::OpenDoc* tab = app.engine.active_tab();
    // The active tab is asked again because `document` is the snapshot from before the command; it
    // serves only when no tab is active.
    const doc::Document& now = tab ? *tab->document : *document;
    const std::vector<doc::NodeId> selection = tab ? tab->selection : std::vector<doc::NodeId>{};
    if (std::optional<StyleEditorState> editor = editor_state_of_style(now.styles, clicked->id)) {
      open_style_picker_on(app, selection, clicked->slot, std::move(*editor));
    } else {
      // Without an editor state for the clicked id, the picker opens for the slot alone.
      open_style_picker(app, selection, clicked->slot);
    }
  }
}

}  // namespace sketvane::ui
