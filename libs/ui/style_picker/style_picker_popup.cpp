// The style picker popup: its list view (header, search, the lists of this
// file's and the libraries' styles by folder, as rows or a grid, and the
// colour variables), its style editor, and the actions the views request,
// run after drawing.

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/utf8.hpp"
#include "engine/json/arg_writers.hpp"
#include "ui/a11y/a11y_state.hpp"
#include "ui/command_runner.hpp"
#include "ui/editor_app.hpp"
#include "ui/menus/menu_rows.hpp"
#include "ui/style_picker/style_args.hpp"
#include "ui/style_picker/style_draw_p.hpp"
#include "ui/style_picker/style_picker.hpp"
#include "ui/style_picker/style_properties.hpp"
#include "ui/translate.hpp"
#include "ui/font_preview/font_preview.hpp"
#include "ui/typography/font_menus.hpp"
#include "ui/variable_ui/variable_picker.hpp"
#include "ui/widget_memory.hpp"
#include "ui/widgets/buttons.hpp"
#include "ui/widgets/escape_levels.hpp"
#include "ui/widgets/labels.hpp"
#include "ui/widgets/popup.hpp"

namespace sketvane::ui {

namespace json = base::json;
using namespace style_draw;

namespace {

// The content width shared by the header, the search field, the rows, the scroll area and the
// editor's fields. Offsets inside rows, such as the 214 and 176 that limit labels, were measured
// against it, so change them together.
constexpr float kWidth = 240.0f;
constexpr float kTextSize = 11.0f;
// `lists_height` stops counting here; longer lists scroll inside the child window.
constexpr float kListMaxHeight = 320.0f;

WidgetMemory& memory() { return widget_memory(ImGui::GetCurrentContext()); }

// A vertical gap. Inside the scroll area the item spacing is pushed to zero, so the gap there is
// exactly `h`; elsewhere the current item spacing is added to it.
void space(float h) { ImGui::Dummy(ImVec2(0, h)); }

// The frame's inputs for the lists.
struct ListsInput {
  // The pointers here are borrowed from `list_view`, which fills this struct and uses it up within
  // the same call. Nothing may keep it past the frame.
  const doc::Document* document = nullptr;
  std::vector<StyleSection> sections;
  std::vector<VariableGroup> variables;
  StyleSlot slot = StyleSlot::Fill;
  // The result of `style_query` on the typed text. Empty means no search is going on, and only
  // then do collapsed folders hide their styles.
  std::string query;
  bool grid = false;
  // The choice to mark as in use. It is compared by style id and library together, so a library
  // style never marks a file style with the same id.
  std::optional<StyleChoice> current;
  // Folder keys made by `style_folder_key`. It must be set before the lists are measured or drawn:
  // both read it without a null check.
  const std::set<std::string, std::less<>>* collapsed = nullptr;
  // The font previews of text style samples, with this frame's budget.
  EditorApp* app = nullptr;
  // Set together with `app`, and just for the text slot. With either one null, `text_style_sample`
  // goes straight to its plain label.
  std::size_t* budget = nullptr;
};

// `list_row` draws with this height and `lists_height` counts with it, so the scroll area fits its
// rows.
float row_height(StyleSlot slot) { return slot == StyleSlot::Text ? 32.0f : 26.0f; }

// Null for a style of another kind and for a paint style with an empty list. The pointer leads
// into `style`, so it lasts no longer than the style does.
const doc::Paint* last_paint(const doc::Style& style) {
  const auto* paint = std::get_if<doc::StyleKind::Paint>(&style.kind.value);
  return paint && !paint->paints.empty() ? &paint->paints.back() : nullptr;
}

// Paint styles show their last paint, or fully transparent black when they have none, so the
// square keeps its place. Other kinds show an icon chosen by the slot, not by the style.
void style_swatch(ImDrawList* dl, const Rect& square, const doc::Style& style, StyleSlot slot) {
  const UiTokens tokens = ui_tokens(memory());
  if (std::holds_alternative<doc::StyleKind::Paint>(style.kind.value)) {
    const doc::Paint* paint = last_paint(style);
    paint_swatch(dl, square, paint ? *paint : doc::Paint{.kind = doc::SolidPaint{doc::Color{0, 0, 0, 0}}});
    return;
  }
  const Icon icon = slot == StyleSlot::Grid ? Icon::Grid : slot == StyleSlot::Text ? Icon::Text : Icon::Effects;
  icon_in(dl, square, icon, tokens.menu_text);
}

// Two lines: the full style name with its folders, then family, face and size. The escaped bytes
// are a middle dot in UTF-8.
std::string text_style_summary(const doc::Style& style, const doc::TextStyle& text) {
  return style.name + "\n" + text.font_family + " " + text.font_style + " \xC2\xB7 " + text_style_size_label(text);
}

// The text in the style's own face at no more than `max_size` (and no less
// than 6); until its preview is ready, an 11-point label.
void text_style_sample(const ListsInput& in, ImDrawList* dl, const doc::TextStyle& style, std::string_view text,
                       double max_size, float x, float cy, float max_width, float max_height) {
  const UiTokens tokens = ui_tokens(memory());
  if (in.app && in.budget) {
    doc::TextStyle sized = style;
    // Works on a copy, so the style keeps its real size. With a `max_size` of 16, a 48-point style
    // is sampled at 16, a 4-point one at 6 and a 12-point one at 12.
    sized.font_size = std::clamp(sized.font_size, 6.0, max_size);
    if (const std::optional<PreviewTexture> texture = font_preview(*in.app, sized, text, *in.budget)) {
      image_at_native_size(dl, *texture, x, cy, max_width, max_height, tokens.menu_text,
                           ImGui::GetIO().DisplayFramebufferScale.x);
      return;
    }
  }
  const std::string shown = elide(text, max_width, kTextSize);
  text_at(dl, x, cy, tokens.menu_text, shown, kTextSize);
}

// Turns a row's or cell's input into output for the popup. Hover is recorded for the text style
// preview, a right click edits (file styles only, as a library's style has no editor here), and a
// left click applies.
void row_gestures(const ItemResponse& r, bool right_clicked, const StyleChoice& choice, bool file_style,
                  StylePickerOutput& out) {
  if (r.hovered) out.hovered = choice;
  if (right_clicked && file_style) out.request({StylePickerAction::Edit{choice.id}});
  if (r.clicked) out.request({StylePickerAction::Apply{choice}});
}

// Puts a row into the accessibility tree. It reads just the id and rectangle of the response, so
// callers may pass a hand-made one for an area that senses no input itself.
void publish_row(const ItemResponse& r, std::string_view label, A11yRole role = A11yRole::MenuItem) {
  A11yNode node;
  node.id = r.id;
  node.role = role;
  node.bounds = r.rect;
  node.label = std::string(label);
  a11y_publish(memory(), std::move(node));
}

// Draws the clickable heading of a folder. `key` identifies the folder together with its library,
// while `folder` is only used for the label, so equal folder names in two libraries collapse
// separately.
void folder_header(const std::string& folder, const std::string& key, bool searching, bool collapsed,
                   StylePickerOutput& out) {
  const UiTokens tokens = ui_tokens(memory());
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const Rect r{at.x, at.y, at.x + kWidth, at.y + 26.0f};
  if (!ImGui::IsRectVisible({r.min_x, r.min_y}, {r.max_x, r.max_y})) {
    // Takes the same space as the drawn header, so the scroll range does not change as headers
    // move in and out of view.
    ImGui::Dummy({kWidth, 26.0f});
    return;
  }
  const ItemResponse resp = sense_area(r, widget_id("style_folder", key));
  ImGui::Dummy({kWidth, 26.0f});
  ImDrawList* dl = ImGui::GetWindowDrawList();
  if (resp.hovered) dl->AddRectFilled({r.min_x, r.min_y}, {r.max_x, r.max_y}, tokens.menu_hover, 5.0f);
  const float cy = r.min_y + 13.0f;
  icon_in(dl, {r.min_x + 5, cy - 5, r.min_x + 15, cy + 5}, collapsed ? Icon::ChevronRight : Icon::Chevron,
          tokens.menu_text_secondary);
  const std::string label = folder_label(folder);
  text_at(dl, r.min_x + 22, cy, tokens.menu_text_secondary, elide(label, 214, kTextSize), kTextSize);
  A11yNode node = a11y_node_for(resp, A11yRole::Button, label);
  node.expanded = !collapsed;
  a11y_publish(memory(), std::move(node));
  // While searching, folders are shown open whatever is stored. A click then would change the
  // stored state with no visible effect, so it is ignored.
  if (resp.clicked && !searching) out.request({StylePickerAction::ToggleFolder{key}});
}

// Draws one style as a row and reports what was done to it. `library` is empty for the file's own
// styles, and those alone get the edit button and the right click.
void list_row(const ListsInput& in, const doc::Style& style, const std::optional<std::string>& library,
              StylePickerOutput& out) {
  const UiTokens tokens = ui_tokens(memory());
  const float h = row_height(in.slot);
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const Rect r{at.x, at.y, at.x + kWidth, at.y + h};
  // Rows out of view only take their place.
  if (!ImGui::IsRectVisible({r.min_x, r.min_y}, {r.max_x, r.max_y})) {
    ImGui::Dummy({kWidth, h});
    return;
  }
  const StyleChoice choice{style.id, library};
  ImGui::PushID(style.id.c_str());
  // The id combines library and style, so the same style id in this file and in a library gives
  // two separate rows.
  const ItemResponse resp = sense_area(r, child_id(widget_id("style_row", library.value_or("")), style.id));
  // Must be read before the `Dummy` below: ImGui answers for the last item submitted, and the
  // dummy would become that item.
  const bool right_clicked = ImGui::IsItemClicked(ImGuiMouseButton_Right);
  ImGui::Dummy({kWidth, h});
  ImGui::PopID();
  const bool file_style = !library;
  const float cy = r.min_y + h / 2;
  // A 22-point square centred 14 points from the right edge. In a row from 0 to 240 it spans 215
  // to 237. The check mark of the current style uses the same place.
  const Rect edit{r.max_x - 14 - 11, cy - 11, r.max_x - 14 + 11, cy + 11};
  const bool over_edit = resp.hovered && pointer_in(edit);
  const bool highlighted = resp.hovered;
  ImDrawList* dl = ImGui::GetWindowDrawList();
  if (highlighted) dl->AddRectFilled({r.min_x, r.min_y}, {r.max_x, r.max_y}, tokens.menu_hover, 5.0f);
  const std::string name = style_display_name(style.name);
  // The first text available wins: the description, then the summary for a text style, then the
  // note about variables.
  std::string tooltip = style.description;
  if (const auto* text = std::get_if<doc::StyleKind::Text>(&style.kind.value)) {
    const std::string size = text_style_size_label(text->style);
    const float sw = text_width(size, 10.0f);
    // The size label ends 29 points from the right edge, clear of the edit square. In a row from 0
    // to 240 with a 20-point label it starts at 191, which leaves the sample 191 - 8 - 8 = 175
    // points.
    const float size_left = r.max_x - 29 - sw;
    text_at(dl, size_left, cy, highlighted ? tokens.menu_text : tokens.menu_text_secondary, size, 10.0f);
    text_style_sample(in, dl, text->style, name, 16.0, r.min_x + 8, cy, std::max(size_left - 8 - (r.min_x + 8), 0.0f),
                      h - 4);
    if (tooltip.empty()) tooltip = text_style_summary(style, text->style);
  } else {
    style_swatch(dl, {r.min_x + 5, cy - 7, r.min_x + 19, cy + 7}, style, in.slot);
    text_at(dl, r.min_x + 26, cy, tokens.menu_text, elide(name, 176, kTextSize), kTextSize);
  }
  if (!style.bound.empty()) {
    icon_in(dl, {r.max_x - 35 - 5.5f, cy - 5.5f, r.max_x - 35 + 5.5f, cy + 5.5f}, Icon::Variable,
            tokens.menu_text_secondary);
    if (tooltip.empty()) tooltip = style.name + "\n" + std::string(tr("Uses variables: each layer shows them in its own mode"));
  }
  publish_row(resp, name);
  // On a hovered file style the edit button takes the place of the check mark. Library rows have
  // no button, so a click in that square applies the style as it does elsewhere in the row.
  if (highlighted && file_style) {
    // The edit button takes the row's hover and click inside its square.
    if (over_edit) dl->AddRectFilled({edit.min_x, edit.min_y}, {edit.max_x, edit.max_y}, tokens.menu_hover, 5.0f);
    icon_in(dl, {edit.min_x + 5, edit.min_y + 5, edit.max_x - 5, edit.max_y - 5}, Icon::Adjust, tokens.menu_text);
    // The button is not a widget of its own: its hover and click come from the row's response.
    // This node gives assistive tools its place and name.
    publish_row(ItemResponse{.id = widget_id("style_row_edit", style.id), .rect = edit}, tr("Edit style"),
                A11yRole::Button);
    if (over_edit) show_tooltip(tr("Edit style"));
    if (over_edit && resp.clicked) {
      out.request({StylePickerAction::Edit{style.id}});
      // Leaves before `row_gestures`, so a click on the button does not also apply the style and
      // close the popup.
      return;
    }
  } else if (in.current == choice) {
    icon_in(dl, {edit.min_x + 5, edit.min_y + 5, edit.max_x - 5, edit.max_y - 5}, Icon::Check, tokens.menu_text);
  }
  if (resp.hovered && !over_edit && !tooltip.empty()) show_tooltip(tooltip);
  ItemResponse row = resp;
  if (over_edit && file_style) row.clicked = false;
  row_gestures(row, right_clicked, choice, file_style, out);
}

// Draws one folder's styles as cells. `styles` must not be empty: the first one decides the cell
// size and column count for the whole group.
void grid_rows(const ListsInput& in, const std::vector<const doc::Style*>& styles,
               const std::optional<std::string>& library, StylePickerOutput& out) {
  const UiTokens tokens = ui_tokens(memory());
  space(4);
  const bool text = std::holds_alternative<doc::StyleKind::Text>(styles.front()->kind.value);
  // `lists_height` repeats these cell heights, the 4 points above the grid and the 2 below each
  // line; change both together.
  const float cw = text ? 54.0f : 24.0f, ch = text ? 44.0f : 24.0f;
  const std::size_t per_row = grid_columns(*styles.front());
  for (std::size_t i = 0; i < styles.size(); i += per_row) {
    const ImVec2 at = ImGui::GetCursorScreenPos();
    // One dummy reserves the whole line, and the cells are then placed by coordinates inside it,
    // so the layout advances once per line and not once per cell.
    ImGui::Dummy({kWidth, ch});
    for (std::size_t k = i; k < std::min(styles.size(), i + per_row); ++k) {
      const doc::Style& style = *styles[k];
      // Cells are 6 points apart: the third 24-point cell of a line starts at 2 * 30 = 60 points
      // from the left.
      const float x = at.x + static_cast<float>(k - i) * (cw + 6.0f);
      const Rect cell{x, at.y, x + cw, at.y + ch};
      if (!ImGui::IsRectVisible({cell.min_x, cell.min_y}, {cell.max_x, cell.max_y})) continue;
      const StyleChoice choice{style.id, library};
      const ItemResponse resp = sense_area(cell, child_id(widget_id("style_cell", library.value_or("")), style.id));
      const bool right_clicked = resp.hovered && ImGui::IsMouseClicked(ImGuiMouseButton_Right);
      ImDrawList* dl = ImGui::GetWindowDrawList();
      if (text) {
        dl->AddRectFilled({cell.min_x, cell.min_y}, {cell.max_x, cell.max_y},
                          resp.hovered ? tokens.menu_hover : IM_COL32(14, 14, 14, 14), 5.0f);
        // Centring uses the width of "Ag" at 18 points, while the sample itself may be drawn at 6
        // to 24 points in another face, so the position is approximate.
        const float w = text_width("Ag", 18.0f);
        text_style_sample(in, dl, std::get<doc::StyleKind::Text>(style.kind.value).style, "Ag", 24.0,
                          cell.min_x + (cw - w) / 2, cell.min_y + ch / 2, cw - 6, ch - 4);
      } else {
        style_swatch(dl, cell, style, StyleSlot::Fill);
      }
      // The current style's ring wins over the hover ring. Text cells show hover through their
      // fill instead.
      if (in.current == choice) {
        dl->AddRect({cell.min_x - 2, cell.min_y - 2}, {cell.max_x + 2, cell.max_y + 2}, tokens.accent, 5.0f, 0, 2.0f);
      } else if (resp.hovered && !text) {
        dl->AddRect({cell.min_x - 2, cell.min_y - 2}, {cell.max_x + 2, cell.max_y + 2}, tokens.menu_text, 4.0f, 0, 1.0f);
      }
      const auto* ts = std::get_if<doc::StyleKind::Text>(&style.kind.value);
      if (resp.hovered) show_tooltip(ts ? text_style_summary(style, ts->style) : style.name);
      publish_row(resp, style_display_name(style.name));
      row_gestures(resp, right_clicked, choice, !library, out);
    }
    space(2);
  }
}

// Draws the style sections, then the colour variables. Every skip and gap here has a counterpart
// in `lists_height`, which is called first to size the scroll area.
void style_picker_lists(const ListsInput& in, StylePickerOutput& out) {
  // Also true when there are no sections at all, so the message appears in that case too.
  const bool all_empty =
      std::all_of(in.sections.begin(), in.sections.end(), [](const StyleSection& s) { return s.styles.empty(); });
  if (all_empty) style_section_label(tr(empty_styles_message(*in.document, in.slot)));
  for (const StyleSection& section : in.sections) {
    const std::optional<std::string> library =
        section.library ? std::optional<std::string>(section.library->id) : std::nullopt;
    if (section.library) {
      space(6);
      style_section_label(section.library->name);
    } else {
      // An empty section of this file is dropped without a heading, and "This file" appears only
      // when there is another section to tell it from.
      if (section.styles.empty()) continue;
      if (in.sections.size() >= 2) style_section_label(tr("This file"));
    }
    ImGui::PushID(library.value_or("").c_str());
    for (const StyleGroup& group : group_styles(section.styles)) {
      const std::string key = style_folder_key(library, group.folder);
      // A search overrides collapsing, so a match inside a closed folder is still found.
      const bool collapsed = in.query.empty() && in.collapsed->contains(key);
      // Styles outside any folder have no header, and so nothing to collapse them with.
      if (!group.folder.empty()) folder_header(group.folder, key, !in.query.empty(), collapsed, out);
      if (collapsed) continue;
      if (in.grid) {
        grid_rows(in, group.styles, library, out);
      } else {
        for (const doc::Style* style : group.styles) list_row(in, *style, library, out);
      }
    }
    ImGui::PopID();
  }
  if (in.variables.empty()) return;
  space(6);
  style_section_label(tr("Color variables"));
  for (const VariableGroup& group : in.variables) {
    // Two id scopes, library then collection, keep rows apart when collections or variables in
    // different libraries have equal ids. Both are popped at the end of the loop.
    ImGui::PushID(group.library ? group.library->link.id.c_str() : "");
    ImGui::PushID(group.collection->id.c_str());
    picker_group_header(group);
    // A library's variables are looked up in the library's own document, not in the open one.
    const doc::Variables& variables =
        group.library ? group.library->library->document->variables : in.document->variables;
    for (const doc::Variable* v : group.variables) {
      if (picker_variable_row(variables, *v, kWidth)) {
        out.request({StylePickerAction::BindVariable{
            v->id, group.library ? std::optional<std::string>(group.library->link.id) : std::nullopt}});
      }
    }
    ImGui::PopID();
    ImGui::PopID();
  }
}

// The height the lists take, for the scroll area (at most 320).
float lists_height(const ListsInput& in) {
  // Adds up heights by the rules `style_picker_lists` draws with, without drawing. The sum for
  // headings and gaps is an estimate; where it falls short, the area scrolls.
  float h = 0;
  const bool all_empty =
      std::all_of(in.sections.begin(), in.sections.end(), [](const StyleSection& s) { return s.styles.empty(); });
  if (all_empty) h += 30;
  for (const StyleSection& section : in.sections) {
    if (section.library) h += 20;
    if (!section.library && in.sections.size() >= 2 && !section.styles.empty()) h += 14;
    for (const StyleGroup& group : group_styles(section.styles)) {
      if (!group.folder.empty()) h += 26;
      const std::optional<std::string> library =
          section.library ? std::optional<std::string>(section.library->id) : std::nullopt;
      if (in.query.empty() && in.collapsed->contains(style_folder_key(library, group.folder))) continue;
      if (in.grid) {
        const bool text = std::holds_alternative<doc::StyleKind::Text>(group.styles.front()->kind.value);
        const std::size_t per = grid_columns(*group.styles.front());
        // Division rounded up: 9 styles at 4 per line give (9 + 3) / 4 = 3 lines. For text cells
        // that adds 4 + 3 * 46 = 142.
        const std::size_t rows = (group.styles.size() + per - 1) / per;
        h += 4 + static_cast<float>(rows) * ((text ? 44.0f : 24.0f) + 2);
      } else {
        h += static_cast<float>(group.styles.size()) * row_height(in.slot);
      }
      // Once over the limit the rest cannot change the result, so long lists are not walked to the
      // end.
      if (h > kListMaxHeight) return kListMaxHeight;
    }
  }
  if (!in.variables.empty()) {
    h += 20;
    for (const VariableGroup& g : in.variables) h += 20 + 26 * static_cast<float>(g.variables.size());
  }
  // Never zero: ImGui takes a child height of 0 to mean all the remaining space.
  return std::min(std::max(h, 1.0f), kListMaxHeight);
}

void list_view(EditorApp& app, const doc::Document& document, const std::vector<UsableLibrary>& libraries,
               StylePickerState& state, StylePickerOutput& out) {
  const UiTokens tokens = ui_tokens(memory());
  const engine::OpenDoc* tab = app.engine.active_tab();
  // With a tab open, the text range being edited takes part, so in the text slot the result can
  // depend on the edited characters and not just on the layers.
  const SharedStyle shared =
      shared_style_of_selection(document, state.ids, state.slot, tab ? edited_text_range(app.engine) : EditedTextRange{});
  const bool grid_slot = state.slot == StyleSlot::Fill || state.slot == StyleSlot::Stroke || state.slot == StyleSlot::Text;
  // The grid setting is shared by all slots. Effect and grid styles ignore it but leave it as it
  // is, so it still holds when a fill is picked next.
  const bool grid = app.ui.style_picker_grid && grid_slot;
  {
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ImGui::Dummy({kWidth, 24.0f});
    const KitFont bold = semibold_font(kTextSize);
    text_at(ImGui::GetWindowDrawList(), at.x + 2, at.y + 12, tokens.menu_text, tr(style_kind_label(state.slot)),
            kTextSize, nullptr, bold.font);
    float right = at.x + kWidth;
    // Hands out button squares from right to left: 216 to 240 first, then 190 to 214, and so on.
    // It changes `right`, so call it only for a button that is drawn; the conditions below come
    // before it for that reason, and a hidden button leaves no gap.
    auto next = [&] {
      const Rect r{right - 24, at.y, right, at.y + 24};
      right -= 26;
      return r;
    };
    const std::string_view plus = state.slot == StyleSlot::Text ? "Create style from the selected text" : "Create style";
    if (picker_icon_button(next(), Icon::Plus, tr(plus)).clicked) out.request({StylePickerAction::Create{}});
    if (!std::holds_alternative<SharedStyle::None>(shared.value) &&
        picker_icon_button(next(), Icon::Detach, tr("Detach style")).clicked)
      out.request({StylePickerAction::DetachStyle{}});
    if (grid_slot && picker_icon_button(next(), grid ? Icon::ViewList : Icon::ViewGrid,
                                        tr(grid ? "Show as list" : "Show as grid"))
                         .clicked)
      out.request({StylePickerAction::ToggleGrid{}});
  }
  space(4);
  {
    const ImGuiID search_id = ImGui::GetID("##style_picker_search");
    const ImGuiID active = ImGui::GetActiveID();
    // Gives the search field the keyboard whenever no widget is active, so typing filters at once.
    // Another active widget, such as a button being pressed, is left alone.
    if (active != search_id && active == 0) ImGui::SetKeyboardFocusHere();
    ImGui::SetNextItemWidth(kWidth);
    const std::string hint(tr("Search"));
    // Scales the window font to 11 points for the field alone: a 22-point font gives 0.5. It is
    // set back to 1 below so later widgets are not scaled.
    ImGui::SetWindowFontScale(kTextSize / ImGui::GetFont()->FontSize);
    ImGui::InputTextWithHint("##style_picker_search", hint.c_str(), &state.query);
    ImGui::SetWindowFontScale(1.0f);
    A11yNode node = a11y_node_for(last_item_response(false), A11yRole::ComboBox, tr("Search"));
    node.value = state.query;
    a11y_publish(memory(), std::move(node));
  }
  space(4);
  ListsInput in;
  in.document = &document;
  in.slot = state.slot;
  in.query = style_query(state.query);
  in.sections = picker_sections(document, libraries, state.slot, in.query);
  // Only fills and strokes offer variables; for other slots the list stays empty and its heading
  // is not drawn.
  if (state.slot == StyleSlot::Fill || state.slot == StyleSlot::Stroke)
    in.variables = color_variable_groups(document, libraries, in.query);
  in.grid = grid;
  in.current = current_choice(document, shared);
  in.collapsed = &app.ui.collapsed_style_folders;
  // A fresh allowance each frame, shared by all samples. `in.budget` points at this local, which
  // outlives the drawing below.
  std::size_t budget = kFontPreviewBudget;
  if (state.slot == StyleSlot::Text) {
    font_preview_cache(app).upload_finished(kFontPreviewBudget);
    in.app = &app;
    in.budget = &budget;
  }
  // Without this, ImGui would add its spacing between rows and the content would be taller than
  // `lists_height` counted.
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {0, 0});
  if (ImGui::BeginChild("style_picker_scroll", ImVec2(kWidth, lists_height(in)), false)) style_picker_lists(in, out);
  // ImGui needs this call even when `BeginChild` returned false, so it stays outside the
  // condition.
  ImGui::EndChild();
  ImGui::PopStyleVar();
}

// ---- the editor

ItemResponse style_chip(std::string_view text) {
  // The chip is as wide as its text plus 10 points on each side. Its id comes from the text, so
  // two chips with the same text in one popup would collide.
  const UiTokens tokens = ui_tokens(memory());
  const float w = text_width(text, kTextSize) + 20;
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const Rect r{at.x, at.y, at.x + w, at.y + 24};
  const ItemResponse resp = sense_area(r, widget_id("style_chip", text));
  ImGui::Dummy({w, 24});
  ImDrawList* dl = ImGui::GetWindowDrawList();
  if (resp.hovered) dl->AddRectFilled({r.min_x, r.min_y}, {r.max_x, r.max_y}, tokens.menu_hover, 5.0f);
  dl->AddRect({r.min_x, r.min_y}, {r.max_x, r.max_y}, tokens.menu_text_secondary, 5.0f, 0, 1.0f);
  text_at(dl, r.min_x + 10, r.min_y + 12, tokens.menu_text, text, kTextSize);
  return resp;
}

// Draws the editor for `state.editor`, which must hold a value. Typing changes just the editor's
// copies of name and description; they reach the document when `commit_style_edits` runs on going
// back, opening a paint or closing.
void style_editor(EditorApp& app, const doc::Document& document, StylePickerState& state,
                  const FamilyPreview& preview, StylePickerOutput& out) {
  const UiTokens tokens = ui_tokens(memory());
  StyleEditorState& editor = *state.editor;
  // `editor.style` holds a style id. The style may have gone since the last frame, for example
  // through an undo; then nothing is drawn and the popup returns to the list.
  const doc::Style* found = doc::style_by_name(document.styles, editor.style);
  if (!found) {
    out.request({StylePickerAction::Back{}});
    return;
  }
  const doc::Style style = *found;
  {
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ImGui::Dummy({kWidth, 24});
    if (picker_icon_button({at.x, at.y, at.x + 24, at.y + 24}, Icon::ChevronLeft, tr("Back to styles")).clicked)
      out.request({StylePickerAction::Back{}});
    const KitFont bold = semibold_font(kTextSize);
    text_at(ImGui::GetWindowDrawList(), at.x + 30, at.y + 12, tokens.menu_text, tr("Edit style"), kTextSize, nullptr,
            bold.font);
    publish_row(ItemResponse{.id = widget_id("style_editor_title"), .rect = {at.x, at.y, at.x + kWidth, at.y + 24}},
                tr("Edit style"), A11yRole::Heading);
  }
  const float font_scale = kTextSize / ImGui::GetFont()->FontSize;
  space(6);
  style_section_label(tr("Name"));
  ImGui::SetNextItemWidth(kWidth);
  // Set for a style that was just created, so its name can be typed over at once. It must come
  // right before the field, as ImGui focuses the next widget, and it is cleared so the focus is
  // not taken again every frame.
  if (editor.focus_name) {
    ImGui::SetKeyboardFocusHere();
    editor.focus_name = false;
  }
  ImGui::SetWindowFontScale(font_scale);
  ImGui::InputText("##style_name", &editor.name, ImGuiInputTextFlags_AutoSelectAll);
  ImGui::SetWindowFontScale(1.0f);
  {
    A11yNode node = a11y_node_for(last_item_response(false), A11yRole::ComboBox, tr("Name"));
    node.value = editor.name;
    a11y_publish(memory(), std::move(node));
  }
  space(6);
  style_section_label(tr("Description"));
  ImGui::SetWindowFontScale(font_scale);
  // Two lines of text plus 8 points. The line height is read while the font scale is set, so the
  // call must stay between the two scale calls.
  ImGui::InputTextMultiline("##style_description", &editor.description,
                            ImVec2(kWidth, ImGui::GetTextLineHeight() * 2 + 8));
  ImGui::SetWindowFontScale(1.0f);
  {
    A11yNode node = a11y_node_for(last_item_response(false), A11yRole::ComboBox, tr("Description"));
    node.value = editor.description;
    a11y_publish(memory(), std::move(node));
  }
  space(8);
  style_section_label(tr("Properties"));
  style_properties_list(document, style, state.slot, preview, &app, out);
  space(8);
  // With this spacing `SameLine` leaves 8 points between the two chips.
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {8, 0});
  // With no layers there is nothing to take values from, so the chip is left out and "Delete"
  // moves to its place.
  if (!state.ids.empty()) {
    const ItemResponse r = style_chip(tr("Update from selection"));
    hover_text_with_shortcut(memory(), r, tr("Update from selection"));
    if (r.hovered) show_tooltip(tr("Take the values from the first selected layer"));
    if (r.clicked) out.request({StylePickerAction::UpdateFromSelection{style.id}});
    ImGui::SameLine();
  }
  const ItemResponse del = style_chip(tr("Delete"));
  hover_text_with_shortcut(memory(), del, tr("Delete"));
  if (del.hovered) show_tooltip(tr("Delete the style (layers keep their values)"));
  if (del.clicked) out.request({StylePickerAction::Delete{style.id}});
  ImGui::PopStyleVar();
}

// True in the frame any mouse button goes down, not while it is held.
bool pointer_pressed() {
  for (const bool clicked : ImGui::GetIO().MouseClicked)
    if (clicked) return true;
  return false;
}

// The colour picker goes with the style picker while it edits a paint of
// a style.
void close_style_paint_picker(EditorApp& app) {
  // A colour picker opened for anything other than a style's paint is left open.
  if (!app.ui.color_target || !std::holds_alternative<ColorTarget::StylePaint>(app.ui.color_target->value)) return;
  // The drag is ended while the target is still set, and only then is the target cleared.
  end_color_drag(app);
  app.ui.color_target.reset();
}

// Runs the action; false when the popup closes because of it.
bool run_action(EditorApp& app, const doc::Document& document, StylePickerState& state,
                const StylePickerAction& action) {
  // `document` is the snapshot from the start of the frame, so changes made by a command here are
  // not visible in it. `state` is the popup's own copy, which is stored again only if the popup
  // stays open.
  return std::visit(
      [&](const auto& a) -> bool {
        using A = std::decay_t<decltype(a)>;
        if constexpr (std::is_same_v<A, StylePickerAction::Apply>) {
          const StyleCommand c = apply_style_args(a.choice, state.ids, state.slot);
          // A library's style goes through a team-library command.
          (void)run_command_if_built(app, c.id, c.args);
          return false;
        } else if constexpr (std::is_same_v<A, StylePickerAction::BindVariable>) {
          bind_picked_variable(app, state.ids, style_slot_field(state.slot), PickedVariable{a.variable, a.library});
          return false;
        } else if constexpr (std::is_same_v<A, StylePickerAction::Create>) {
          const std::string name = new_style_name(style_slot_base_name(state.slot), document);
          const std::optional<json::Value> result =
              app.run_command("style.create", create_style_args(state.slot, name, state.ids));
          // When the command fails or returns no id, the list stays as it was. Otherwise the
          // editor opens on the new style with its name field focused; the next frame's snapshot
          // contains the style.
          if (const std::optional<std::string> id = result ? created_style_id(*result) : std::nullopt)
            state.editor = StyleEditorState{*id, name, "", true};
          return true;
        } else if constexpr (std::is_same_v<A, StylePickerAction::DetachStyle>) {
          (void)app.run_command("style.detach", detach_style_args(state.ids, state.slot));
          return true;
        } else if constexpr (std::is_same_v<A, StylePickerAction::Edit>) {
          state.editor = editor_state_of_style(document.styles, a.style);
          return true;
        } else if constexpr (std::is_same_v<A, StylePickerAction::Back>) {
          // The edits are written before the editor is dropped, as they exist nowhere else.
          if (state.editor) commit_style_edits(app, document, *state.editor);
          state.editor.reset();
          return true;
        } else if constexpr (std::is_same_v<A, StylePickerAction::EditPaint>) {
          // The editor stays open; picked colours go to the style with
          // "style.update".
          if (state.editor) commit_style_edits(app, document, *state.editor);
          app.ui.color_target = ColorTarget{ColorTarget::StylePaint{a.style, a.index}};
          return true;
        } else if constexpr (std::is_same_v<A, StylePickerAction::Unbind>) {
          (void)app.run_command("style.bind",
                                json::Value(json::Object{{"style", json::Value(a.style)}, {"field", json::Value(a.field)}}));
          return true;
        } else if constexpr (std::is_same_v<A, StylePickerAction::SetText>) {
          // When no arguments can be built from the text, no command runs and the popup stays
          // open.
          if (auto args = engine::text_style_update_args(a.style, a.text)) (void)app.run_command("style.update", *args);
          return true;
        } else if constexpr (std::is_same_v<A, StylePickerAction::UpdateFromSelection>) {
          (void)app.run_command("style.update", update_from_selection_args(a.style, state.ids));
          return true;
        } else if constexpr (std::is_same_v<A, StylePickerAction::Delete>) {
          (void)app.run_command("style.delete", json::Value(json::Object{{"style", json::Value(a.style)}}));
          // Dropped without a commit, so the closing code has no edits left to write to a deleted
          // style.
          state.editor.reset();
          return true;
        } else if constexpr (std::is_same_v<A, StylePickerAction::ToggleFolder>) {
          auto& folders = app.ui.collapsed_style_folders;
          // `erase` returns how many keys it removed: 1 means the folder was collapsed and is now
          // open, 0 means it was open, so its key is added.
          if (!folders.erase(a.key)) folders.insert(a.key);
          return true;
        } else {
          // The remaining case, toggling the grid. A new action type without its own branch above
          // would end up here without a compile error.
          app.ui.style_picker_grid = !app.ui.style_picker_grid;
          return true;
        }
      },
      action.value);
}

}  // namespace

// Takes the state out of the app first, so every early return closes the popup; only the last line
// puts it back. In between, the views draw and collect at most a hover and an action, and those
// run after the drawing.
void style_picker_popup(EditorApp& app) {
  std::optional<StylePickerState> taken = std::exchange(app.ui.style_picker, std::nullopt);
  if (!taken) return;
  const engine::OpenDoc* tab = app.engine.active_tab();
  if (!tab) return;
  StylePickerState state = std::move(*taken);
  // The frame's snapshot, whatever the commands run meanwhile.
  const std::shared_ptr<const doc::Document> document = tab->document.shared();
  // The picker belongs to the layers it was opened for. When the selection changes it closes,
  // after saving what was typed.
  if (tab->selection != state.ids) {
    if (state.editor) commit_style_edits(app, *document, *state.editor);
    return;
  }
  const std::vector<UsableLibrary> libraries = usable_libraries(*document, app.engine.library_cache);
  const UiTokens tokens = ui_tokens(memory());
  const ImGuiViewport* screen = ImGui::GetMainViewport();
  const Point origin = style_picker_origin(
      {screen->Pos.x, screen->Pos.y, screen->Pos.x + screen->Size.x, screen->Pos.y + screen->Size.y},
      app.panel_widths[1], app.ui.color_target.has_value(), state.top);
  const float x = origin.x, y = origin.y;

  // Held open while one of the toolkit's popups or the variable picker is up.
  const auto held_open = [&] {
    const ImGuiWindow* variables = ImGui::FindWindowByName("variable_picker_area");
    // Stored state alone is not enough: the window must also have been drawn in this frame or the
    // last.
    const bool variable_picker_shown =
        variable_picker_state(memory()).has_value() && variables && (variables->Active || variables->WasActive);
    // With these flags ImGui ignores the empty name and reports any popup at any level.
    return ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel) ||
           app.ui.main_menu_open || app.ui.context_menu.has_value() || variable_picker_shown;
  };
  // Escape closes before the views are drawn: a text field would otherwise
  // take the key and put back the text it had before the typing.
  if (escape_closes(widget_id("style_picker_area"), WhileTyping::Closes)) {
    if (state.editor) commit_style_edits(app, *document, *state.editor);
    close_style_paint_picker(app);
    return;
  }

  StylePickerOutput out;
  const PopupLook look{.margin = 8, .radius = 10, .fill = tokens.menu_bg};
  std::optional<PopupFieldColours> colours(std::in_place, tokens);
  const MenuFrameResponse frame = framed_popup("style_picker_area", x, y, kWidth, look, [&] {
    ImGui::PushItemWidth(kWidth);
    if (state.editor) {
      style_editor(app, *document, state, family_preview_painter(app), out);
    } else {
      list_view(app, *document, libraries, state, out);
    }
    ImGui::PopItemWidth();
    const ImGuiWindow* w = ImGui::GetCurrentWindow();
    // The foreground list puts the outline above the window's own contents and outside its
    // clipping.
    ImDrawList* border = ImGui::GetForegroundDrawList();
    border->AddRect(w->Pos, ImVec2(w->Pos.x + w->Size.x, w->Pos.y + w->Size.y), IM_COL32(0, 0, 0, 40), 10.0f, 0, 1.0f);
  });
  // Ends the field colours here, before any command or preview runs.
  colours.reset();

  // A press in the colour picker counts as inside while it edits a paint of
  // a style: that is where the style's colour is being chosen.
  const bool in_colour_picker = [&] {
    if (!app.ui.color_target || !std::holds_alternative<ColorTarget::StylePaint>(app.ui.color_target->value))
      return false;
    const ImGuiWindow* picker = ImGui::FindWindowByName("color_picker");
    return picker && picker->WasActive &&
           pointer_in({picker->Pos.x, picker->Pos.y, picker->Pos.x + picker->Size.x, picker->Pos.y + picker->Size.y});
  }();
  // Looks at the press, not the release, and at the rectangle the popup had in this frame. A press
  // outside does nothing while a menu or the variable picker is up.
  const bool closing = !held_open() && pointer_pressed() && !pointer_in(frame.rect) && !in_colour_picker;

  // Hovering previews text styles only, and not in a frame that closes the popup or runs an
  // action, where a real command may be changing the same layers.
  if (state.slot == StyleSlot::Text && !closing && !out.action && out.hovered) {
    const StyleCommand c = apply_style_args(*out.hovered, state.ids, StyleSlot::Text);
    preview_command(app, c.id, c.args, [] {});
  }
  bool open = !closing;
  // `run_action` stands first so that it runs even when `open` is already false; the other way
  // round, `&&` would skip it.
  if (out.action) open = run_action(app, *document, state, *out.action) && open;
  if (!open) {
    if (state.editor) {
      const engine::OpenDoc* now = app.engine.active_tab();
      // Compares the edits with the document as it is now, as the action above may have changed it
      // since the snapshot. The snapshot serves only when no tab is left.
      commit_style_edits(app, now ? *now->document : *document, *state.editor);
    }
    close_style_paint_picker(app);
    return;
  }
  // Keeps the popup open for the next frame. It overwrites anything a command stored in
  // `style_picker` meanwhile, so an action that needs another state must change `state` instead.
  app.ui.style_picker = std::move(state);
}

}  // namespace sketvane::ui
