/*
 * Draws the variable picker popup for one frame and turns a clicked row into a command on the
 * document. variable_picker_popup takes the open state and the search text from WidgetMemory,
 * holds the active document's snapshot, and builds the filter, reach and groups from it before it
 * draws. A click is only noted while drawing; afterwards the popup closes and apply_pick runs the
 * command that pick_command builds, or hands a prototype target to apply_picked_to_prototype. If
 * the picker stays open, the edited search text is stored for the next frame.
 */
#include "ui/variable_ui/variable_picker.hpp"

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <algorithm>

#include "ui/a11y/a11y_state.hpp"
#include "ui/editor_app.hpp"
#include "ui/menus/menu_rows.hpp"
#include "ui/text_faces.hpp"
#include "ui/translate.hpp"
#include "ui/ui_fonts.hpp"
#include "ui/variable_ui/prototype_variables.hpp"
#include "ui/widgets/escape_levels.hpp"
#include "ui/widgets/labels.hpp"
#include "ui/widgets/popup.hpp"

namespace sketvane::ui {

namespace json = base::json;

namespace {

// list_height adds up the same two heights that headers and rows take, so a change here moves both
// together.
constexpr float kRowHeight = 26.0f;
constexpr float kHeaderHeight = 20.0f;
constexpr float kTextSize = 11.0f;
constexpr float kHeaderTextSize = 10.0f;

json::Value id_list(const std::vector<doc::NodeId>& ids) {
  json::Array list;
  list.reserve(ids.size());
  for (const doc::NodeId id : ids) list.emplace_back(id);
  return json::Value(std::move(list));
}

ImFont* font() { return ImGui::GetFont(); }

// cy is the vertical centre of the text. The position is rounded to whole pixels to keep glyphs
// sharp: cy 20 and a text 13 high give a top of 20 - 6.5 + 0.5 = 14. Both ends of the text are
// passed because a string_view need not end in a null. A null face means the current font.
void text_at(ImDrawList* dl, float x, float cy, Rgba colour, std::string_view text, float size,
             const ImVec4* clip = nullptr, ImFont* face = nullptr) {
  if (!face) face = font();
  const ImVec2 s = face->CalcTextSizeA(size, FLT_MAX, 0.0f, text.data(), text.data() + text.size());
  dl->AddText(face_for_size(face, size), size, ImVec2(IM_FLOOR(x + 0.5f), IM_FLOOR(cy - s.y * 0.5f + 0.5f)),
              colour, text.data(), text.data() + text.size(), 0.0f, clip);
}

// Measures with the face text_at uses by default, so text placed by its right edge ends where it
// should.
float text_width(std::string_view text, float size) {
  return font()->CalcTextSizeA(size, FLT_MAX, 0.0f, text.data(), text.data() + text.size()).x;
}

// The reach of the edited variable of an alias target, found once for each
// document snapshot and kept with it.
struct ReachCache {
  // Holding the snapshot keeps the raw pointers in the reach valid. It also makes comparing
  // pointers enough to tell snapshots apart, as the address cannot be used again while it is held.
  std::shared_ptr<const doc::Document> document;
  std::string variable;
  std::shared_ptr<const AliasReach> reach;
};

// source must belong to document. One entry is kept, so another variable or a new snapshot
// replaces it, while a caller still holding the old reach keeps it alive.
std::shared_ptr<const AliasReach> cached_reach(WidgetMemory& memory, const std::shared_ptr<const doc::Document>& document,
                                               const doc::Variable& source) {
  const WidgetId id = widget_id("variable_picker_reach");
  if (const auto kept = memory.get<ReachCache>(id); kept && kept->document == document && kept->variable == source.id)
    return kept->reach;
  auto reach = std::make_shared<const AliasReach>(alias_reach(document->variables, source));
  memory.store<ReachCache>(id, ReachCache{document, source.id, reach});
  return reach;
}

// Counts any mouse button, and only in the frame in which it goes down.
bool pointer_pressed() {
  for (const bool clicked : ImGui::GetIO().MouseClicked)
    if (clicked) return true;
  return false;
}

// One group of three variables gives 20 + 3 * 26 = 98. Taller lists stop at kPickerListHeight and
// scroll inside the child window.
float list_height(const std::vector<VariableGroup>& groups) {
  float h = 0;
  for (const VariableGroup& g : groups) h += kHeaderHeight + kRowHeight * static_cast<float>(g.variables.size());
  return std::min(h, kPickerListHeight);
}

}  // namespace

// Empty for a prototype target, which apply_pick handles before it asks. Layers and alias targets
// have a separate command for a variable from a library, which also names that library.
std::optional<PickCommand> pick_command(const PickerTarget& target, const PickedVariable& picked) {
  if (const auto* layers = std::get_if<PickerTarget::Layers>(&target.value)) {
    if (picked.library) {
      return PickCommand{"library.bindVariable",
                         json::Value(json::Object{{"library", json::Value(*picked.library)},
                                                  {"variable", json::Value(picked.id)},
                                                  {"ids", id_list(layers->ids)},
                                                  {"field", json::Value(layers->field)}})};
    }
    return PickCommand{"variable.bind", json::Value(json::Object{{"ids", id_list(layers->ids)},
                                                                 {"field", json::Value(layers->field)},
                                                                 {"variable", json::Value(picked.id)}})};
  }
  // Mind the two ids: "variable" is the one being edited, while the picked one goes under "alias".
  // In "variable.set" that is one level down, inside "value".
  if (const auto* alias = std::get_if<PickerTarget::Alias>(&target.value)) {
    if (picked.library) {
      return PickCommand{"library.aliasVariable",
                         json::Value(json::Object{{"library", json::Value(*picked.library)},
                                                  {"alias", json::Value(picked.id)},
                                                  {"variable", json::Value(alias->variable)},
                                                  {"mode", json::Value(alias->mode)}})};
    }
    return PickCommand{"variable.set",
                       json::Value(json::Object{{"variable", json::Value(alias->variable)},
                                                {"mode", json::Value(alias->mode)},
                                                {"value", json::Value(json::Object{{"alias", json::Value(picked.id)}})}})};
  }
  // The picked library is not read here. picker_filter sets local_only for style fields, so the
  // list offers none from a library.
  if (const auto* style = std::get_if<PickerTarget::StyleField>(&target.value)) {
    return PickCommand{"style.bind", json::Value(json::Object{{"style", json::Value(style->style)},
                                                              {"field", json::Value(style->field)},
                                                              {"variable", json::Value(picked.id)}})};
  }
  return std::nullopt;
}

// Goes through the same mapping as the popup, so a library variable gets the library command here
// too.
void bind_picked_variable(EditorApp& app, const std::vector<doc::NodeId>& ids, std::string_view field,
                          const PickedVariable& picked) {
  apply_pick(app, {PickerTarget::Layers{ids, std::string(field)}}, picked);
}

void apply_pick(EditorApp& app, const PickerTarget& target, const PickedVariable& picked) {
  // Must come first, as pick_command has no command for this target and the pick would be dropped
  // without a word.
  if (const auto* proto = std::get_if<PickerTarget::Prototype>(&target.value)) {
    apply_picked_to_prototype(app, *proto, picked.id);
    return;
  }
  if (const std::optional<PickCommand> command = pick_command(target, picked))
    (void)app.run_command(command->command, command->args);
}

// Leaves a gap on both sides of the anchor: the position moves down by 4 and the anchor height
// grows by 8. An anchor at y 100 with height 20 gives 104 and 28. A negative height counts as 0.
Point picker_origin(Point anchor, float anchor_height, Point size, const Rect& window) {
  constexpr float kGap = 4.0f;
  const PopupSettings settings{.position = {anchor.x, anchor.y + kGap},
                               .anchor_height = std::max(anchor_height, 0.0f) + 2 * kGap};
  return place_popup(settings, size, window);
}

std::string picker_group_title(const VariableGroup& group) {
  // The conditional makes a temporary string, and binding it to the reference keeps it alive until
  // the function returns.
  const std::string& collection = group.collection ? group.collection->name : std::string();
  if (!group.library) return collection;
  return group.library->link.name + " \xC2\xB7 " + collection;
}

void picker_group_header(const VariableGroup& group) {
  const UiTokens tokens = ui_tokens(widget_memory(ImGui::GetCurrentContext()));
  const ImVec2 at = ImGui::GetCursorScreenPos();
  // Takes up the space before the visibility test, so a header scrolled out of view still counts
  // in the list's height.
  ImGui::Dummy(ImVec2(kPickerRowWidth, kHeaderHeight));
  if (!ImGui::IsItemVisible()) return;
  const std::string title = picker_group_title(group);
  const ImVec4 clip(at.x, at.y, at.x + kPickerRowWidth, at.y + kHeaderHeight);
  text_at(ImGui::GetWindowDrawList(), at.x + 6.0f, at.y + kHeaderHeight * 0.5f + 2.0f, tokens.menu_text_secondary,
          title, kHeaderTextSize, &clip);
}

// variables must be the list the variable comes from, the library's own for a library row, as its
// value and aliases are looked up there.
bool picker_variable_row(const doc::Variables& variables, const doc::Variable& variable, float width) {
  WidgetMemory& memory = widget_memory(ImGui::GetCurrentContext());
  const UiTokens tokens = ui_tokens(memory);
  const ImVec2 at = ImGui::GetCursorScreenPos();
  // Every row's button has the same label, so the variable's id is what tells the rows apart. The
  // caller adds the library's and collection's ids around it.
  ImGui::PushID(variable.id.data(), variable.id.data() + variable.id.size());
  const bool clicked = ImGui::InvisibleButton("##variable_row", ImVec2(width, kRowHeight));
  // Hover and id are those of the last item, so both must be read before another item is added.
  const bool hovered = ImGui::IsItemHovered();
  const ImGuiID item = ImGui::GetItemID();
  ImGui::PopID();
  // Rows scrolled out of the list take their place and nothing more.
  if (!ImGui::IsItemVisible()) return clicked;
  const Rect r{at.x, at.y, at.x + width, at.y + kRowHeight};
  // Published only for rows in view, under the button's own item id.
  A11yNode node;
  node.id = item;
  node.role = A11yRole::MenuItem;
  node.bounds = r;
  node.label = variable.name;
  a11y_publish(memory, std::move(node));

  ImDrawList* dl = ImGui::GetWindowDrawList();
  if (hovered) dl->AddRectFilled(ImVec2(r.min_x, r.min_y), ImVec2(r.max_x, r.max_y), tokens.menu_hover, 5.0f);
  const float cy = at.y + kRowHeight * 0.5f;
  // A square of 14 centred 12 from the left edge, so it spans 5 to 19 and ends before the name,
  // which starts at 26.
  const Rect box{r.min_x + 12.0f - 7.0f, cy - 7.0f, r.min_x + 12.0f + 7.0f, cy + 7.0f};
  // The value in the collection's default mode, aliases followed.
  const std::optional<doc::VariableValue> value = doc::find_variable(variables, variable.id, {});
  const auto* colour = value ? std::get_if<doc::VariableValue::Color>(&value->value) : nullptr;
  float name_right = r.max_x - 6.0f;
  if (colour) {
    paint_swatch(dl, box, doc::Paint{.kind = doc::SolidPaint{colour->value}});
  } else {
    paint_icon(dl, {box.min_x + 1.0f, box.min_y + 1.0f, box.max_x - 1.0f, box.max_y - 1.0f}, Icon::Variable,
               tokens.menu_text, ImGui::GetIO().DisplayFramebufferScale.x);
  }
  if (value && !colour) {
    const std::string shown = doc::VariableValue::display(*value);
    const float w = text_width(shown, kTextSize);
    text_at(dl, r.max_x - 6.0f - w, cy, tokens.menu_text_secondary, shown, kTextSize);
  }
  const ImVec4 clip(r.min_x + 26.0f, r.min_y, std::max(r.min_x + 26.0f, name_right), r.max_y);
  text_at(dl, r.min_x + 26.0f, cy, tokens.menu_text, variable.name, kTextSize, &clip);
  return clicked;
}

void variable_picker_popup(EditorApp& app) {
  WidgetMemory& memory = widget_memory(ImGui::GetCurrentContext());
  const std::optional<VariablePickerState> state = variable_picker_state(memory);
  if (!state) return;
  const engine::OpenDoc* tab = app.engine.active_tab();
  if (!tab) return;
  // The frame's snapshot: what the list shows stays valid while it is drawn,
  // whatever the commands run meanwhile.
  const std::shared_ptr<const doc::Document> document = tab->document.shared();
  const std::vector<UsableLibrary> libraries = usable_libraries(*document, app.engine.library_cache);
  // A copy for the search field to edit. The groups below are built from the text as it was before
  // this frame's typing, so a new letter changes the list in the next frame.
  std::string query = variable_picker_query(memory);
  const CandidateFilter filter = picker_filter(*document, *state, query);
  std::shared_ptr<const AliasReach> reach;
  // Stays null for other targets, for which variable_fits does not need it.
  if (filter.alias_source) reach = cached_reach(memory, document, *filter.alias_source);
  const std::vector<VariableGroup> groups = variable_groups(*document, libraries, filter, reach.get());

  const UiTokens tokens = ui_tokens(memory);
  const ImGuiViewport* screen = ImGui::GetMainViewport();
  const Rect window{screen->Pos.x, screen->Pos.y, screen->Pos.x + screen->Size.x, screen->Pos.y + screen->Size.y};
  // The popup's size is known only after it has been drawn once. The first frame is placed with
  // its width, two margins of 8 included, and no height; later frames use the size of the frame
  // before.
  Point size{kPickerWidth + 16.0f, 0.0f};
  if (const ImGuiWindow* last = ImGui::FindWindowByName("variable_picker_area"))
    size = {last->Size.x, last->Size.y};
  const Point origin = picker_origin(state->anchor, state->anchor_height, size, window);
  const PopupLook look{.margin = 8, .radius = 10, .fill = tokens.menu_bg};

  std::optional<PickedVariable> picked;
  // Kept in an optional so that it can end right after the popup, ahead of the commands and the
  // early returns.
  std::optional<PopupFieldColours> colours(std::in_place, tokens);
  const MenuFrameResponse frame = framed_popup("variable_picker_area", origin.x, origin.y, kPickerWidth, look, [&] {
    ImDrawList* dl = ImGui::GetWindowDrawList();
    {
      const ImVec2 at = ImGui::GetCursorScreenPos();
      ImGui::Dummy(ImVec2(kPickerWidth, 14.0f));
      ImFont* bold = semibold_font();
      text_at(dl, at.x, at.y + 7.0f, tokens.menu_text, tr("Variables"), kTextSize, nullptr, bold ? bold : font());
    }
    ImGui::Dummy(ImVec2(0, 4));
    // Gives the search field the keyboard when nothing else is active, so typing works at once
    // without taking focus from an item in use.
    if (ImGui::GetActiveID() == 0) ImGui::SetKeyboardFocusHere();
    ImGui::SetNextItemWidth(kPickerRowWidth);
    const std::string hint(tr("Search"));
    // Scales the window's font so that the field's text comes out at kTextSize: 11/13 for a font
    // of size 13. It is set back to 1 after the field so that nothing later is scaled.
    ImGui::SetWindowFontScale(kTextSize / ImGui::GetFont()->FontSize);
    ImGui::InputTextWithHint("##variable_picker_search", hint.c_str(), &query);
    ImGui::SetWindowFontScale(1.0f);
    ImGui::Dummy(ImVec2(0, 4));
    if (!groups.empty()) {
      if (ImGui::BeginChild("variable_picker_list", ImVec2(kPickerWidth, list_height(groups)), false)) {
        for (const VariableGroup& group : groups) {
          ImGui::PushID(group.library ? group.library->link.id.c_str() : "");
          ImGui::PushID(group.collection->id.c_str());
          picker_group_header(group);
          // A library's variables must be resolved in the library's own document, where their
          // aliases point.
          const doc::Variables& variables =
              group.library ? group.library->library->document->variables : document->variables;
          for (const doc::Variable* v : group.variables) {
            // The row call stands first so that the remaining rows are still drawn after a pick;
            // with the tests swapped they would vanish for a frame. The first click wins.
            if (picker_variable_row(variables, *v, kPickerRowWidth) && !picked) {
              picked = PickedVariable{v->id, group.library ? std::optional(group.library->link.id) : std::nullopt};
            }
          }
          ImGui::PopID();
          ImGui::PopID();
        }
      }
      // ImGui requires EndChild even when BeginChild returns false, so it stands outside the test.
      ImGui::EndChild();
    } else {
      const std::string_view message = tr(empty_picker_message(*document, libraries, state->expected_type));
      const ImVec2 at = ImGui::GetCursorScreenPos();
      const ImVec2 s = font()->CalcTextSizeA(kTextSize, FLT_MAX, kPickerRowWidth, message.data(),
                                             message.data() + message.size());
      // Text added to the draw list takes no room in the layout, so the wrapped height is reserved
      // first, measured with the same wrap width.
      ImGui::Dummy(ImVec2(kPickerRowWidth, s.y));
      dl->AddText(face_for_size(font(), kTextSize), kTextSize, at, tokens.menu_text_secondary, message.data(),
                  message.data() + message.size(), kPickerRowWidth);
    }
    // The border over the content, drawn last so nothing covers it.
    const ImGuiWindow* w = ImGui::GetCurrentWindow();
    // false keeps this rectangle from being cut by the current clip, which may be smaller than the
    // window and would trim the border.
    dl->PushClipRect(w->Pos, ImVec2(w->Pos.x + w->Size.x, w->Pos.y + w->Size.y), false);
    dl->AddRect(w->Pos, ImVec2(w->Pos.x + w->Size.x, w->Pos.y + w->Size.y), IM_COL32(0, 0, 0, 40), 10.0f, 0, 1.0f);
    dl->PopClipRect();
  });
  colours.reset();

  if (picked) {
    // The popup closes whether the command succeeds or the runner reports
    // its failure.
    close_variable_picker(memory);
    // state and picked are copies of their own, so closing the picker above does not disturb them.
    apply_pick(app, state->target, *picked);
    return;
  }
  const ImVec2 mouse = ImGui::GetIO().MousePos;
  const bool inside = ImGui::IsMousePosValid(&mouse) && frame.rect.contains(mouse.x, mouse.y);
  // A press while a menu is open may belong to that menu, so it does not close the picker.
  const bool menu_open = app.ui.main_menu_open || app.ui.context_menu.has_value();
  const bool escape = escape_closes(widget_id(kVariablePickerQueryId), WhileTyping::Closes);
  if (escape || (!menu_open && pointer_pressed() && !inside)) {
    close_variable_picker(memory);
    return;
  }
  // Reached only when the picker stays open; on the other paths the text is not written back after
  // close_variable_picker.
  memory.store<std::string>(widget_id(kVariablePickerQueryId), std::move(query));
}

}  // namespace sketvane::ui
