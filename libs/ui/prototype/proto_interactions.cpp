/*
 * Draws the prototype panel for a selected layer: its flow start, its interactions with a floating
 * editor for the open one, and its scroll settings. `prototype_selection_view` is the entry and
 * runs these parts in order, taking values from the document it is handed and sending changes out
 * as commands. Which interaction is open lives in the window's widget memory as a layer and an
 * index; rows, the add button, the close control and Escape all write it. The drawing code works
 * from the document as it was at the start of the frame, so an edit shows on a later frame. Layer
 * and index are checked against that document before they are used to pick an interaction.
 */
#include "ui/prototype/proto_interactions.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <utility>

#include "doc/tree/tree.hpp"
#include "ui/a11y/describe.hpp"
#include "ui/a11y/focus_imgui.hpp"
#include "ui/editor_app.hpp"
#include "ui/prototype/default_action.hpp"
#include "ui/prototype/proto_actions.hpp"
#include "ui/prototype/proto_animation.hpp"
#include "ui/prototype/proto_editor.hpp"
#include "ui/prototype/proto_labels.hpp"
#include "ui/prototype/proto_panel.hpp"
#include "ui/prototype/proto_trigger.hpp"
#include "ui/prototype/proto_writers.hpp"
#include "ui/right/field_edit.hpp"
#include "ui/right/panel_rows.hpp"
#include "ui/translate.hpp"
#include "ui/ui_fonts.hpp"
#include "ui/variable_ui/picker_state.hpp"
#include "ui/widgets/buttons.hpp"
#include "ui/widgets/escape_levels.hpp"
#include "ui/widgets/labels.hpp"
#include "ui/widgets/menu_item.hpp"
#include "ui/widgets/popup.hpp"

namespace sketvane::ui {

namespace json = base::json;

namespace {

WidgetMemory& memory() { return widget_memory(ImGui::GetCurrentContext()); }

// The editor's horizontal offset of 288 is this width plus a gap of 8, so the two have to change
// together.
constexpr float kEditorWidth = 280.0f;
constexpr Rgba kConnector = rgba(13, 153, 255);

// Reserves a full-width strip and returns its screen rectangle for absolute painting. The position
// is read first because Dummy moves the cursor on to the next row.
Rect take_row(float height) {
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const float width = ImGui::GetContentRegionAvail().x;
  ImGui::Dummy({width, height});
  return {at.x, at.y, at.x + width, at.y + height};
}

// A null node counts as not frame-like, which lets callers pass a missing parent straight in.
bool frame_like(const doc::Node* node) { return node && doc::is_frame_like(node->type()); }

// Centres the text on `cy` and rounds to whole pixels to keep glyphs sharp: a height of 11 at `cy`
// 20 gives 20 - 5.5 + 0.5, so y is 15. Without a font of its own the current ImGui font is used.
void text_left_centre(ImDrawList* dl, KitFont font, float x, float cy, Rgba colour, std::string_view text) {
  ImFont* face = font.font ? font.font : ImGui::GetFont();
  const ImVec2 size = face->CalcTextSizeA(font.size, FLT_MAX, 0.0f, text.data(), text.data() + text.size());
  dl->AddText(face, font.size, {IM_FLOOR(x + 0.5f), IM_FLOOR(cy - size.y / 2 + 0.5f)}, colour, text.data(),
              text.data() + text.size());
}

// True in the frame the left button goes up, if the pointer stayed within the drag threshold since
// the press. It knows nothing of position, so callers combine it with their own hover test.
bool completed_primary_click() {
  return ImGui::IsMouseReleased(ImGuiMouseButton_Left) && !ImGui::IsMouseDragPastThreshold(ImGuiMouseButton_Left);
}

json::Value on_click() { return json::Value(json::Object{{"type", json::Value("onClick")}}); }

// Reads the position of an added interaction from the command's result. No result, no "index"
// member, or a number held as another kind than U64 all give 0.
std::size_t result_index(const std::optional<json::Value>& result) {
  const json::Value* index = result ? result->find("index") : nullptr;
  return index && index->kind() == json::Kind::U64 ? static_cast<std::size_t>(index->as_u64()) : 0;
}

// ---- flow starting point

void flow_start_section(EditorApp& app, const doc::Document& document, std::optional<doc::NodeId> page,
                        doc::NodeId layer) {
  // Without a page, or with an id that is not a page's, `data` stays null and the section offers
  // to add a starting point.
  const doc::Node* page_node = page ? document.node(*page) : nullptr;
  const auto* data = page_node ? page_node->as<doc::NodeKind::Page>() : nullptr;
  const doc::Flow* flow = nullptr;
  if (data) {
    // The first flow starting at this layer is the one shown; `flow` points into the page's own
    // list, so the document must stay alive while the rows draw.
    const auto it = std::find_if(data->flows.begin(), data->flows.end(), [&](const doc::Flow& f) { return f.start == layer; });
    if (it != data->flows.end()) flow = &*it;
  }
  if (flow) {
    (void)section_header(tr("Flow starting point"), false, {});
    flow_row(app, *flow);
    flow_description(32.0f, flow->start, flow->description, app);
  } else {
    const std::vector<SectionAction> actions = {
        {.icon = Icon::Preview, .tooltip = std::string(tr("Preview this frame")), .unavailable = {}},
        {.icon = Icon::Plus, .tooltip = std::string(tr("Add starting point")), .unavailable = {}}};
    // The result is the position in `actions`, so the order of the two buttons above decides which
    // command runs. With nothing pressed the optional is empty and equals neither 0 nor 1.
    const std::optional<std::size_t> pressed = section_header(tr("Flow starting point"), true, actions);
    const json::Value start(json::Object{{"start", json::Value(layer)}});
    if (pressed == 0u) (void)app.run_command("proto.preview", start);
    if (pressed == 1u) (void)app.run_command("proto.flow.add", start);
  }
  separator();
}

// ---- the interaction editor window

void interaction_editor_body(EditorApp& app, const doc::Document& document, std::optional<doc::NodeId> page,
                             const InteractionEditorTarget& target, const doc::Interaction& interaction) {
  trigger_editor(app, target.layer, target.interaction, interaction);
  separator();
  list_row(tr(actions_heading(interaction)), std::nullopt);
  const ActionScope scope{&document, page, target.layer, target.interaction};
  action_list(app, scope, interaction.actions, {});
  // Depends on the actions alone: an interaction whose actions do not animate keeps its stored
  // transition and easing, but shows no controls for them.
  if (interaction_animates(interaction)) {
    separator();
    animation_section(app, target.layer, target.interaction, interaction);
  }
  // The bottom margin is part of the body, so it is included in the height measured after this
  // call.
  ImGui::Dummy({1.0f, 8.0f});
}

// The window's contents; true when its close control was pressed.
bool interaction_window_contents(EditorApp& app, const doc::Document& document, std::optional<doc::NodeId> page,
                                 const InteractionEditorTarget& target,
                                 const doc::Interaction& interaction, float bottom_limit, float window_top) {
  const UiTokens tokens = ui_tokens(memory());
  const Rect header = take_row(40.0f);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const float cy = (header.min_y + header.max_y) / 2;
  text_left_centre(dl, semibold_font(11.0f), header.min_x + 16.0f, cy, tokens.text, tr("Interaction"));
  // A square of 24 points set 8 in from the right edge; the icon below is inset by 6 on each side
  // and comes out 12 wide.
  const Rect close{header.max_x - 32.0f, cy - 12.0f, header.max_x - 8.0f, cy + 12.0f};
  const ItemResponse response = sense_area(close, child_id(widget_id("proto_editor_area"), "proto_editor_close"));
  describe_button(memory(), response, tr("Close"));
  if (response.hovered) {
    dl->AddRectFilled({close.min_x, close.min_y}, {close.max_x, close.max_y}, tokens.bg_hover, 5.0f);
    show_tooltip(tr("Close"));
  }
  paint_icon(dl, {close.min_x + 6, close.min_y + 6, close.max_x - 6, close.max_y - 6}, Icon::Close, tokens.icon,
             ImGui::GetIO().DisplayFramebufferScale.x);
  separator();
  // The body as tall as it was drawn last frame (the sections under the
  // trigger come and go with its kind and the actions), scrolled past the
  // area's height.
  WidgetMemory& mem = memory();
  const WidgetId measured = widget_id("proto_editor_content");
  // Before anything has been measured 200 is assumed, so the first frame may be too tall or too
  // short and the second corrects it. A body of 700 with 588 available gets a child of 588 that
  // scrolls; a body of 300 gets exactly 300.
  const float content = mem.get<float>(measured).value_or(200.0f);
  const float height = std::min(content, interaction_editor_scroll_height(bottom_limit, window_top));
  ImGui::BeginChild("proto_editor_scroll", {kEditorWidth, height}, false);
  interaction_editor_body(app, document, page, target, interaction);
  // Must be read inside the child and after the body. GetCursorPosY includes the scroll offset, so
  // the value is the full content height even when scrolled down.
  mem.store(measured, ImGui::GetCursorPosY());
  ImGui::EndChild();
  // Either the widget's own click or a completed click over the box closes the window; both in the
  // same frame still give a single true.
  return response.clicked || (response.hovered && completed_primary_click());
}

void interaction_editor_area(EditorApp& app, const doc::Document& document, std::optional<doc::NodeId> page,
                             const InteractionEditorTarget& target,
                             const doc::Interaction& interaction, std::optional<float> row_top, const Rect& panel_clip) {
  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  const float screen_top = viewport->Pos.y, screen_bottom = viewport->Pos.y + viewport->Size.y;
  const float top = interaction_editor_top(row_top, panel_clip.min_y, screen_top, screen_bottom);
  const UiTokens tokens = ui_tokens(memory());
  // The left edge goes 288 left of the panel, which leaves 8 points between the two. The height of
  // 0 in the size below leaves that axis to fit the contents.
  ImGui::SetNextWindowPos({panel_clip.min_x - 288.0f, top});
  ImGui::SetNextWindowSize({kEditorWidth, 0.0f});
  // Four style variables and two colours are pushed from here on; the pops after End use these
  // counts and have to follow any change.
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {0.0f, 0.0f});
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 8.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 1.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {8.0f, 0.0f});
  ImGui::PushStyleColor(ImGuiCol_WindowBg, ImGui::ColorConvertU32ToFloat4(tokens.bg_panel));
  ImGui::PushStyleColor(ImGuiCol_Border, ImGui::ColorConvertU32ToFloat4(tokens.border));
  bool close = false;
  // A recording that takes Escape this frame ends inside the body; the key
  // was the recording's, not a request to close.
  const bool recording = key_capture_active(memory());
  // NoFocusOnAppearing leaves the keyboard focus where it was when the editor opens, and
  // AlwaysAutoResize lets the window follow the body's measured height.
  constexpr ImGuiWindowFlags kFlags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                      ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_AlwaysAutoResize |
                                      ImGuiWindowFlags_NoFocusOnAppearing;
  if (ImGui::Begin("proto_editor_area", nullptr, kFlags)) {
    // The background list is painted beneath every window, so the shadow cannot cover the editor's
    // own contents.
    ImDrawList* shadow = ImGui::GetBackgroundDrawList();
    const ImVec2 at = ImGui::GetWindowPos(), size = ImGui::GetWindowSize();
    shadow->AddRectFilled({at.x, at.y + 4.0f}, {at.x + size.x, at.y + size.y + 4.0f}, tokens.shadow, 8.0f);
    // Raises the window in the display order in each frame it draws, without giving it focus.
    ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
    close = interaction_window_contents(app, document, page, target, interaction, screen_bottom, top);
  }
  // End is due even when Begin returned false, which is why it stands outside the condition, as do
  // the pops.
  ImGui::End();
  ImGui::PopStyleColor(2);
  ImGui::PopStyleVar(4);
  // Escape is the editor's when nothing inside it (a popup, the variable
  // picker, a field being typed in) is open above it; a recording that
  // began or ended this frame keeps it.
  const bool escape = escape_closes(widget_id("proto_editor_area")) && !recording && !key_capture_active(memory());
  // The window has already been drawn by now, so clearing the target takes effect on the next
  // frame.
  if (close || escape) set_interaction_editor(memory(), std::nullopt);
}

// ---- the interactions

void interaction_row(EditorApp& app, const doc::Document& document, doc::NodeId layer, std::size_t i,
                     const doc::Interaction& interaction, bool open, std::optional<float>& open_row_top,
                     bool& removed) {
  // Draws one interaction as a card that opens or closes its editor, with a remove button beside
  // it. The fills come before circles and text because later calls paint on top.
  const UiTokens tokens = ui_tokens(memory());
  const Rect row = take_row(44.0f);
  // The card ends 40 points before the row's right edge and the remove button starts 32 before it,
  // so the two never overlap and one click cannot hit both.
  const Rect card{row.min_x + 10.0f, row.min_y + 2.0f, row.max_x - 40.0f, row.max_y - 2.0f};
  const float m = (card.min_y + card.max_y) / 2;
  const std::string trigger = trigger_label(interaction.trigger);
  const std::string summary = actions_summary(document, interaction.actions);
  // The index sits in the low 16 bits below the layer: layer 5, interaction 2 gives 327682. Ids
  // stay distinct within a layer up to 65536 interactions. They follow the position, so after a
  // removal the next interaction takes over the id.
  const ItemResponse response = sense_area(card, widget_id("proto_it", (layer << 16) ^ i));
  describe_button(memory(), response, trigger + ": " + summary);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  if (open) {
    dl->AddRectFilled({card.min_x, card.min_y}, {card.max_x, card.max_y}, tokens.bg_selected, 5.0f);
    // Hands the row's top back to the caller, which lines the editor window up with it.
    open_row_top = row.min_y;
  } else if (response.hovered) {
    dl->AddRectFilled({card.min_x, card.min_y}, {card.max_x, card.max_y}, tokens.bg_hover, 5.0f);
  }
  dl->AddCircle({card.min_x + 14.0f, m}, 5.0f, kConnector, 0, 1.2f);
  dl->AddCircleFilled({card.min_x + 14.0f, m}, 2.0f, kConnector);
  text_left_centre(dl, semibold_font(11.0f), card.min_x + 28.0f, m - 7.0f, tokens.text, trigger);
  // The 36 is the left inset of 28 plus 8 on the right; the lower bound of 1 keeps the width
  // positive in a very narrow panel.
  const Galley line = elided_label(summary, LabelFont{11.0f, true}, std::max(card.max_x - card.min_x - 36.0f, 1.0f),
                                   tokens.text_secondary);
  paint_galley(dl, card.min_x + 28.0f, m + 8.0f - line.height / 2, line);
  if (response.clicked || (response.hovered && completed_primary_click())) {
    // Toggles: a click on the open row closes it, on another row moves the editor there. The
    // section copied the target before the rows, so this frame still finishes with the old one.
    set_interaction_editor(memory(), open ? std::nullopt : std::optional(InteractionEditorTarget{layer, i}));
  }
  const float cy = (row.min_y + row.max_y) / 2;
  const Rect remove{row.max_x - 32.0f, cy - 12.0f, row.max_x - 8.0f, cy + 12.0f};
  if (!proto_icon_button(widget_id("proto_rm", (layer << 16) ^ i), remove, Icon::Minus, tr("Remove interaction")))
    return;
  // Closed before the removal because later interactions move down by one, and a kept index would
  // then name a different interaction.
  set_interaction_editor(memory(), std::nullopt);
  (void)app.run_command("proto.interaction.remove",
                        json::Value(json::Object{{"ids", node_ids_value(interaction_edit_ids(app, layer))},
                                                 {"index", json::Value(i)}}));
  // Tells the caller to stop: the list it is walking is the one from before the command.
  removed = true;
}

// The second argument centres a control of 24 points in the row: a height of 32 leaves 4 above it.
void mixed_interactions_hint(float row_height, Rgba colour) {
  right::PropertyRow row(row_height, (row_height - 24.0f) / 2);
  row.next(std::max(ImGui::GetContentRegionAvail().x - 32.0f, 1.0f));
  (void)small_label(tr("Mixed interactions: click + to replace them"), colour);
}

void remove_all_interactions(float row_height, EditorApp& app, std::span<const doc::NodeId> ids) {
  right::PropertyRow row(row_height, (row_height - 24.0f) / 2);
  row.next(std::max(ImGui::GetContentRegionAvail().x - 32.0f, 1.0f));
  ImGui::PushID("proto_remove_all");
  const bool pressed = ImGui::Button(tr("Remove all").data());
  // Has to follow the button directly, since it reads ImGui's last item.
  describe_button(memory(), last_item_response(pressed), tr("Remove all"));
  ImGui::PopID();
  if (pressed) {
    (void)app.run_command("proto.interaction.clear", json::Value(json::Object{{"ids", node_ids_value(ids)}}));
  }
}

// Needs a non-empty selection. When the layers' interactions differ there is no common list to
// show, so only replacing or removing them all is offered. Otherwise the first layer's list stands
// for every selected layer.
void interactions_section(EditorApp& app, const doc::Document& document, std::optional<doc::NodeId> page,
                          std::span<const doc::NodeId> selection, const doc::Node& node, const Rect& panel_clip) {
  const doc::NodeId layer = selection.front();
  WidgetMemory& mem = memory();
  if (interactions_mixed(document, selection)) {
    const std::vector<SectionAction> actions = {
        {.icon = Icon::Plus, .tooltip = std::string(tr("Replace with a new interaction")), .unavailable = {}}};
    // Tests whether there is an index, not its value, so pressing the only button, index 0, counts
    // as true.
    if (section_header(tr("Interactions"), false, actions)) {
      // Uses the whole selection on purpose: `interaction_edit_ids` falls back to a single layer
      // when the lists differ, which is the case here.
      const json::Value ids = node_ids_value(selection);
      const json::Value action = action_to_value_in_ui(new_interaction_action(document, page, layer));
      json::Array commands;
      // The clear has to precede the add in the batch, or it would wipe the interaction just
      // added.
      commands.emplace_back(json::Object{{"command", json::Value("proto.interaction.clear")},
                                         {"params", json::Value(json::Object{{"ids", ids}})}});
      commands.emplace_back(json::Object{
          {"command", json::Value("proto.interaction.add")},
          {"params", json::Value(json::Object{{"ids", ids}, {"trigger", on_click()}, {"action", action}})}});
      (void)app.run_command("command.batch", json::Value(json::Object{{"label", json::Value("Replace interactions")},
                                                                      {"commands", json::Value(std::move(commands))}}));
      // After the clear the new interaction is the layer's only one, hence index 0. This branch
      // returns without drawing the editor, which can appear once the lists are equal.
      set_interaction_editor(mem, InteractionEditorTarget{layer, 0});
    }
    mixed_interactions_hint(32.0f, ui_tokens(memory()).text_secondary);
    remove_all_interactions(28.0f, app, selection);
    return;
  }
  const std::vector<doc::Interaction>& interactions = node.rare().interactions;
  // The open interaction as this frame's snapshot has it; one that an add
  // below opens shows from the next frame, when the snapshot holds it.
  std::optional<InteractionEditorTarget> target = interaction_editor_target(mem);
  // Catches an index left over from a longer list, as when the target is 2 and only two
  // interactions remain. The unchecked indexing at the end of this function relies on it.
  if (target && target->layer == layer && target->interaction >= interactions.size()) {
    set_interaction_editor(mem, std::nullopt);
    target.reset();
  }
  const std::vector<SectionAction> actions = {
      {.icon = Icon::Plus, .tooltip = std::string(tr("Add interaction")), .unavailable = {}}};
  if (section_header(tr("Interactions"), interactions.empty(), actions)) {
    // The action is worked out for the first layer only, and the same one is sent for every id of
    // the command.
    const json::Value action = action_to_value_in_ui(new_interaction_action(document, page, layer));
    const std::optional<json::Value> result = app.run_command(
        "proto.interaction.add",
        json::Value(json::Object{{"ids", node_ids_value(interaction_edit_ids(app, layer))},
                                 {"trigger", on_click()},
                                 {"action", action}}));
    // Only the stored target changes, not the local `target`: the new index may lie past the end
    // of this frame's list.
    if (result) set_interaction_editor(mem, InteractionEditorTarget{layer, result_index(result)});
  }
  std::optional<float> open_row_top;
  for (std::size_t i = 0; i < interactions.size(); ++i) {
    const bool open = target && target->layer == layer && target->interaction == i;
    bool removed = false;
    interaction_row(app, document, layer, i, interactions[i], open, open_row_top, removed);
    // Skips the remaining rows and the editor window as well, since both would use positions from
    // before the removal.
    if (removed) return;
  }
  if (!target || target->layer != layer) return;
  // The loop has drawn the open row by now, so `open_row_top` holds a value and the index is
  // within the list.
  interaction_editor_area(app, document, page, *target, interactions[target->interaction], open_row_top, panel_clip);
}

// ---- scroll behaviour

template <class Value>
void scroll_row(float row_height, std::string_view label, std::string_view id, std::string_view shown,
                std::span<const std::pair<std::string_view, Value>> entries, std::string_view key,
                std::span<const doc::NodeId> ids, EditorApp& app) {
  // Draws a label and a drop-down whose entries pair a menu label with the value to store. `shown`
  // is the untranslated label of the current value, and a choice is written to all of `ids`. An
  // available width of 280 leaves 248 inside the margins, of which 60 go to the label, 8 to the
  // gap and 180 to the field.
  const UiTokens tokens = ui_tokens(memory());
  right::PropertyRow row(row_height, (row_height - 24.0f) / 2);
  const float inner = std::max(ImGui::GetContentRegionAvail().x - 32.0f, 1.0f);
  const float label_width = 60.0f;
  row.next(label_width);
  ImGui::SetCursorPosY(ImGui::GetCursorPosY() + 5.0f);
  (void)small_label(tr(label), tokens.text_secondary);
  const float field = std::max(inner - label_width - 8.0f, 48.0f);
  row.next(field);
  // Scoping by a fixed id keeps the two drop-downs apart whatever language their labels are shown
  // in.
  ImGui::PushID(id.data(), id.data() + id.size());
  const ItemResponse response = dropdown(tr(shown), field);
  describe_combo(memory(), response, tr(label), tr(shown), is_popup_open(response));
  show_popup(popup_below(response), [&] {
    for (const auto& [entry_label, value] : entries) {
      // Every entry is drawn even after one was picked, so the menu keeps its full height in that
      // frame.
      if (!menu_item(tr(entry_label))) continue;
      set_node_prop(app, ids, key, json::Value(value));
      ImGui::CloseCurrentPopup();
    }
  });
  ImGui::PopID();
}

// The labels must match those of `scroll_position_label`, which supplies the text of the closed
// field.
constexpr std::pair<std::string_view, std::string_view> kPositions[] = {
    {"Scroll with parent", "scrolls"}, {"Fixed", "fixed"}, {"Sticky", "sticky"}};
// The order is that of doc::Overflow, because `overflow_label` uses the enum's number as the index
// here.
constexpr std::pair<std::string_view, std::string_view> kOverflows[] = {
    {"No scrolling", "none"}, {"Horizontal", "horizontal"}, {"Vertical", "vertical"}, {"Both directions", "both"}};

}  // namespace

// Compares each later layer with the first. An empty selection, a single layer or a missing first
// layer is not mixed, while a missing later layer counts as a difference.
bool interactions_mixed(const doc::Document& document, std::span<const doc::NodeId> selection) {
  if (selection.empty()) return false;
  const doc::Node* first = document.node(selection.front());
  if (!first) return false;
  const std::vector<doc::Interaction>& list = first->rare().interactions;
  for (const doc::NodeId id : selection.subspan(1)) {
    const doc::Node* other = document.node(id);
    if (!other || other->rare().interactions != list) return true;
  }
  return false;
}

// Falls back to going back when no default navigation can be built, so a new interaction always
// starts with an action.
doc::Action new_interaction_action(const doc::Document& document, std::optional<doc::NodeId> page,
                                   doc::NodeId layer) {
  if (std::optional<doc::Action> action = default_action("Navigate to", document, page, layer)) return *action;
  return doc::Action{doc::Action::Back{}};
}

// Keeps the window's top at least 420 above the screen's bottom and 48 below its top. On a screen
// from 0 to 1000 a row at 900 gives 580; on one only 400 high the first limit gives -20 and the
// second raises it to 48, so the upper margin wins.
float interaction_editor_top(std::optional<float> row_top, float panel_top, float screen_top, float screen_bottom) {
  const float top = row_top.value_or(panel_top + 80.0f);
  return std::max(std::min(top, screen_bottom - 420.0f), screen_top + 48.0f);
}

// The 64 covers the 40-point header and leaves some room below it: a bottom of 1000 and a top of
// 580 give 356. The minimum of 160 applies even where less space is left.
float interaction_editor_scroll_height(float bottom_limit, float window_top) {
  return std::max(bottom_limit - window_top - 64.0f, 160.0f);
}

bool interaction_animates(const doc::Interaction& interaction) {
  bool animates = false;
  doc::visit_entries(interaction.actions, [&](const doc::Action& a) {
    // This is the alternative's position in the action variant, so inserting or reordering kinds
    // in doc::Action changes which ones show the animation section.
    const std::size_t kind = a.value.index();
    animates = animates || kind <= 4 || kind == 7;
  });
  return animates;
}

// Returns the untranslated heading, which the caller passes to `tr`. It counts top-level actions
// only, so one conditional reads as "Action" whatever its blocks hold.
std::string_view actions_heading(const doc::Interaction& interaction) {
  return interaction.actions.size() >= 2 ? "Actions" : "Action";
}

ScrollRows scroll_rows(const doc::Document& document, doc::NodeId layer) {
  const doc::Node* node = document.node(layer);
  if (!node) return {};
  const doc::Node* parent = node->parent ? document.node(*node->parent) : nullptr;
  // Position depends on the parent and overflow on the layer itself, so a frame inside a frame
  // gets both rows.
  return {.position = frame_like(parent), .overflow = frame_like(node)};
}

std::string_view scroll_position_label(doc::ScrollPosition position) {
  switch (position) {
    case doc::ScrollPosition::Scrolls:
      return "Scroll with parent";
    case doc::ScrollPosition::Fixed:
      return "Fixed";
    // Also takes any value added to the enum later, which would then read as "Sticky" until it has
    // a case.
    default:
      return "Sticky";
  }
}

std::string_view overflow_label(doc::Overflow overflow) {
  // The cap of 3 keeps the index inside the table; a larger number reads as "Both directions".
  return kOverflows[std::min<std::size_t>(static_cast<std::size_t>(overflow), 3)].first;
}

void scroll_position_row(float row_height, const doc::Node& layer, std::span<const doc::NodeId> ids, EditorApp& app) {
  scroll_row<std::string_view>(row_height, "Position", "proto_scroll_position",
                               scroll_position_label(layer.rare().scroll_position), kPositions, "scrollPosition", ids,
                               app);
}

void overflow_row(float row_height, const doc::Node& layer, std::span<const doc::NodeId> ids, EditorApp& app) {
  scroll_row<std::string_view>(row_height, "Overflow", "proto_overflow", overflow_label(layer.rare().overflow),
                               kOverflows, "overflow", ids, app);
}

// Needs a non-empty selection, whose first layer supplies everything shown.
void prototype_selection_view(EditorApp& app, const doc::Document& document, std::optional<doc::NodeId> page,
                              std::span<const doc::NodeId> selection) {
  const doc::NodeId layer = selection.front();
  const doc::Node* node = document.node(layer);
  if (!node) return;
  WidgetMemory& mem = memory();
  // Runs before the sections so that an editor left open on another layer is forgotten, and does
  // not reopen when that layer is selected again.
  if (const std::optional<InteractionEditorTarget> target = interaction_editor_target(mem);
      target && target->layer != layer)
    set_interaction_editor(mem, std::nullopt);
  // Read while the panel is still the current window; its left edge and top later place the editor
  // beside it.
  const ImRect clip = ImGui::GetCurrentWindow()->ClipRect;
  const Rect panel_clip{clip.Min.x, clip.Min.y, clip.Max.x, clip.Max.y};
  // A layer nested in a frame yields that outer frame here, so the starting point section shows
  // only for a top-level frame itself.
  if (doc::top_level_frame(document, layer) == layer) flow_start_section(app, document, page, layer);
  interactions_section(app, document, page, selection, *node, panel_clip);
  separator();
  const ScrollRows rows = scroll_rows(document, layer);
  if (!rows.position && !rows.overflow) return;
  (void)section_header(tr("Scroll behavior"), false, {});
  if (rows.position) scroll_position_row(32.0f, *node, selection, app);
  if (rows.overflow) overflow_row(32.0f, *node, selection, app);
}

}  // namespace sketvane::ui
