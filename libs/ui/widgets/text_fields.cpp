#include "ui/widgets/text_fields.hpp"

#include <algorithm>

#include <imgui.h>
#include <imgui_stdlib.h>

#include "base/utf8.hpp"
#include "ui/translate.hpp"
#include "ui/widgets/kit_draw_p.hpp"
#include "ui/widgets/text_box_p.hpp"

namespace sketvane::ui {

using namespace kit;

namespace {
// The multi-line field's toolkit label: `text_area` asks for the field's id
// by it, so the field drawn under the same label has that id.
constexpr const char* kTextAreaEditLabel = "##te";
}  // namespace

namespace {

struct ClickArea {
  bool clicked = false;
  bool hovered = false;
  bool focused = false;
  ImGuiID id = 0;
};

// The widget over the whole rectangle: senses clicks and takes focus; a
// focused one is also activated by Enter.
// With `overlap` a button drawn over the area later takes the pointer.
ClickArea click_area(WidgetId click_id, const Rect& rect, bool active, bool overlap = false) {
  ClickArea area;
  area.id = im_id(click_id);
  const ImRect bb = im_rect(rect);
  if (!ImGui::ItemAdd(bb, area.id)) return area;
  note_focusable_item();
  area.focused = ImGui::IsItemFocused();
  if (active) {
    bool held = false;
    area.clicked = behave(bb, area.id, &area.hovered, &held, overlap ? ImGuiButtonFlags_AllowItemOverlap : 0);
    if (overlap) ImGui::SetItemAllowOverlap();
    if (area.focused && enter_pressed()) area.clicked = true;
  } else {
    area.hovered = ImGui::IsMouseHoveringRect(bb.Min, bb.Max);
  }
  return area;
}

// A text box for assistive technology: named by `label`, showing `value`.
// A second publication with the same id replaces the first.
void publish_text_box(WidgetId id, const Rect& rect, std::string_view label, std::string_view value) {
  A11yNode node = kit_node(id, a11y_role(KitRole::TextInput), rect, std::string(label));
  node.value = std::string(value);
  a11y_publish(memory(), std::move(node));
}

void publish_text_input(const ClickArea& area, const Rect& rect, std::string_view label,
                        std::string_view value) {
  if (area.focused && !label.empty()) a11y_set_label(memory(), label);
  publish_text_box(area.id, rect, label, value);
}

// Enter, Escape or the box losing the keyboard end an edit: the box gives
// the keyboard up and the edit's buffer and bookkeeping are dropped.
enum class EditEnd : std::uint8_t { Going, Committed, Cancelled };
EditEnd end_of_edit(const InlineBoxResult& box, bool starting, WidgetId te_id, WidgetId buffer_id,
                    bool tab = false) {
  WidgetMemory& mem = memory();
  if (box.focused) a11y_set_focus(mem, box.box_id);
  const bool escape = escape_pressed();
  const bool enter = !starting && enter_pressed();
  if (!escape && !enter && !tab && !box.lost_focus) return EditEnd::Going;
  release_inline_box(box.box_id);
  forget_inline_box(te_id);
  mem.remove<std::string>(buffer_id);
  return escape ? EditEnd::Cancelled : EditEnd::Committed;
}

Rect grown(const Rect& r, float d) { return {r.min_x - d, r.min_y - d, r.max_x + d, r.max_y + d}; }

}  // namespace

bool accepts_new_name(std::string_view typed, std::string_view old_name) {
  return typed != old_name && !base::utf8::trim_white_space(typed).empty();
}

namespace {

// The smallest size a hint is drawn at to fit its field.
constexpr float kSmallestHint = 8.0f;

// A hint wider than the room inside the field's padding is drawn with half
// the padding and as much smaller as it needs, down to 8 points: a narrow
// field (an export row's suffix in the narrowest panel) shows its whole
// word rather than its first letters. Only what still does not fit is cut.
void draw_fitted_hint(ImDrawList* dl, const Rect& rect, std::string_view hint, Rgba colour) {
  float pad = 8.0f, size = kTextSize;
  const float natural = text_size(hint).x;
  const float width = rect.max_x - rect.min_x;
  if (natural > width - 2 * pad && natural > 0) {
    pad = 4.0f;
    size = std::clamp(kTextSize * (width - 2 * pad) / natural, kSmallestHint, kTextSize);
  }
  const ImVec4 clip(rect.min_x + pad, rect.min_y, rect.max_x - pad, rect.max_y);
  draw_text(dl, rect.min_x + pad, centre_y(rect), Anchor::LeftCentre, colour, hint, size, nullptr, &clip);
}

}  // namespace

std::optional<std::string> text_edit(WidgetId id, std::string_view text, const Rect& rect,
                                     std::string_view hint, std::string_view label) {
  WidgetMemory& mem = memory();
  const UiTokens tokens = ui_tokens(mem);
  const WidgetId editing_id = child_id(id, "editing");
  const WidgetId te_id = child_id(id, "te");
  std::optional<std::string> editing = mem.get<std::string>(editing_id);
  const int this_frame = ImGui::GetFrameCount();
  note_field_drawn(mem, id, this_frame);
  const ClickArea area = click_area(child_id(id, "click"), rect, !editing);
  publish_text_input(area, rect, label, text);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  fill(dl, rect, tokens.bg_field);

  // A request to open is used up by the draw that sees it, open or not.
  const bool asked = mem.get<bool>(child_id(id, "open")).has_value();
  mem.remove<bool>(child_id(id, "open"));
  bool starting = false;
  if (!editing) {
    if (area.hovered) outline(dl, rect, tokens.border_hover);
    if (!area.clicked && !asked && !tabbed_into(mem, id, this_frame)) {
      const ImVec4 clip(rect.min_x + 8.0f, rect.min_y, rect.max_x - 8.0f, rect.max_y);
      if (text.empty()) {
        draw_fitted_hint(dl, rect, hint, tokens.text_tertiary);
      } else {
        draw_text(dl, rect.min_x + 8.0f, centre_y(rect), Anchor::LeftCentre, tokens.text, text, kTextSize,
                  nullptr, &clip);
      }
      return std::nullopt;
    }
    editing = std::string(text);
    starting = true;
  }

  outline(dl, rect, tokens.accent);
  std::string buffer = *editing;
  note_field_typing(mem, this_frame);
  // The value is selected as the field opens, so what is typed replaces it.
  const InlineBoxResult box =
      inline_text_box(te_id, buffer,
                      {.rect = {rect.min_x + 8.0f, rect.min_y, rect.max_x - 8.0f, rect.max_y},
                       .width = rect.max_x - rect.min_x - 16.0f,
                       .text_colour = tokens.text,
                       .hint = {},
                       .starting = starting,
                       .select_all = starting});
  // Tab and Shift+Tab commit and go on to the next or the previous field.
  const bool tab = box.focused && note_field_tab(mem, id, this_frame);
  switch (end_of_edit(box, starting, te_id, editing_id, tab)) {
    case EditEnd::Cancelled:
      return std::nullopt;
    case EditEnd::Committed:
      return buffer;
    case EditEnd::Going:
      break;
  }
  mem.store<std::string>(editing_id, std::move(buffer));
  return std::nullopt;
}

std::optional<std::string> text_edit_typed(WidgetId id) { return memory().get<std::string>(child_id(id, "editing")); }

void text_edit_renamed(WidgetId from, WidgetId to) {
  if (from != to) rename_field(memory(), from, to);
}

void open_text_edit(WidgetId id) { memory().store<bool>(child_id(id, "open"), true); }

TypedEntry typed_entry(WidgetId id, const Rect& rect, const Rect& box, std::string_view label, std::string_view shown,
                       std::string_view initial, float font_size) {
  WidgetMemory& mem = memory();
  const WidgetId editing_id = child_id(id, "editing");
  const WidgetId te_id = child_id(id, "te");
  std::optional<std::string> editing = mem.get<std::string>(editing_id);
  const ClickArea area = click_area(child_id(id, "click"), rect, !editing, true);
  publish_text_input(area, rect, label, shown);
  TypedEntry out;
  out.hovered = area.hovered;
  out.focused = area.focused;
  bool starting = false;
  if (!editing) {
    if (!area.clicked) return out;
    editing = std::string(initial);
    starting = true;
  }
  out.typing = true;
  std::string buffer = *editing;
  const InlineBoxResult result = inline_text_box(te_id, buffer,
                                                 {.rect = box,
                                                  .width = box.max_x - box.min_x,
                                                  .font_size = font_size,
                                                  .text_colour = ui_tokens(mem).text,
                                                  .hint = {},
                                                  .starting = starting,
                                                  .select_all = starting});
  switch (end_of_edit(result, starting, te_id, editing_id)) {
    case EditEnd::Cancelled:
      return out;
    case EditEnd::Committed:
      out.committed = std::move(buffer);
      return out;
    case EditEnd::Going:
      break;
  }
  mem.store<std::string>(editing_id, std::move(buffer));
  return out;
}

bool typed_entry_open(WidgetId id) { return memory().get<std::string>(child_id(id, "editing")).has_value(); }

std::optional<std::string> text_field(WidgetId id, std::string_view text, float width,
                                      std::string_view hint) {
  const Rect r = allocate(width, kRowHeight);
  return text_edit(id, text, r, hint, hint);
}

ItemResponse text_area_edit(std::string& text, WidgetId edit_id, std::string_view hint, std::size_t rows,
                            float width) {
  WidgetMemory& mem = memory();
  const UiTokens tokens = ui_tokens(mem);
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const float line = kTextSize + 2.0f;
  const float height = line * static_cast<float>(std::max<std::size_t>(rows, 1)) + 4.0f;
  // The toolkit puts the text from before the edit back on Escape; here
  // Escape only gives the keyboard up, and what was typed stays.
  const bool escaping = ImGui::GetActiveID() == ImGui::GetID(kTextAreaEditLabel) && escape_pressed();
  const std::string typed = escaping ? text : std::string();
  {
    ScopedFontSize size(kTextSize);
    const FramelessBoxStyle style(tokens.text, 2.0f);
    ImGui::InputTextMultiline(kTextAreaEditLabel, &text, v2(std::max(width, 1.0f), height));
  }
  if (escaping && !ImGui::IsItemActive()) text = typed;
  ItemResponse response = last_item_response(false);
  response.has_focus = ImGui::IsItemActive();
  (void)edit_id;
  if (response.has_focus) a11y_set_focus(mem, response.id);
  // Named by its hint, as a one-line field is, so that a reader (and a
  // test) finds the box whether or not it holds the keyboard.
  if (response.has_focus && !hint.empty()) a11y_set_label(mem, hint);
  publish_text_box(response.id, response.rect, hint, text);
  // The toolkit's multi-line box has no hint of its own.
  // It wraps at the box's width and is cut at its last row, as typed text
  // would be, never running past the box.
  if (text.empty() && !response.has_focus) {
    const float wrap = std::max(width, 1.0f);
    ImFont* font = face_for_size(nullptr, kTextSize);
    const ImVec4 clip(at.x, at.y, at.x + wrap, at.y + height);
    const float top = at.y + 2.0f + line * 0.5f - text_size(hint, kTextSize, font).y * 0.5f;
    ImGui::GetWindowDrawList()->AddText(font, kTextSize, v2(IM_FLOOR(at.x + 0.5f), IM_FLOOR(top + 0.5f)),
                                        tokens.text_tertiary, hint.data(), hint.data() + hint.size(), wrap, &clip);
  }
  return response;
}

void text_area_row(Rgba fill_colour, std::string& text, WidgetId edit_id, std::string_view hint, std::size_t rows,
                   bool& focus_lost) {
  const ImVec2 start = ImGui::GetCursorScreenPos();
  const float available = ImGui::GetContentRegionAvail().x;
  const float w = std::max(available - 16.0f - 16.0f, 12.0f);
  const float line = kTextSize + 2.0f;
  const float field_height = line * static_cast<float>(std::max<std::size_t>(rows, 1)) + 4.0f;
  const Rect frame{start.x + 16.0f, start.y, start.x + 16.0f + w, start.y + field_height + 12.0f};
  fill(ImGui::GetWindowDrawList(), frame, fill_colour, kRadius);
  ImGui::SetCursorScreenPos(v2(frame.min_x + 6.0f, frame.min_y + 6.0f));
  const ItemResponse response = text_area_edit(text, edit_id, hint, rows, w - 12.0f);
  focus_lost = ImGui::IsItemDeactivated();
  // To a reader the box is the whole frame, margins included.
  publish_text_box(response.id, frame, hint, text);
  ImGui::SetCursorScreenPos(v2(start.x, frame.max_y));
  ImGui::Dummy(v2(available, 0.0f));
}

std::optional<std::string> text_area(WidgetId id, std::string_view text, std::string_view hint, int rows) {
  WidgetMemory& mem = memory();
  const UiTokens tokens = ui_tokens(mem);
  ImGui::PushID(static_cast<int>(im_id(id)));
  const WidgetId edit_id = ImGui::GetID(kTextAreaEditLabel);
  ImGuiContext& g = *ImGui::GetCurrentContext();
  const std::optional<std::string> stored = mem.get<std::string>(id);
  // The typed text is also the buffer in the frame the box gives the
  // keyboard up: Tab hands it to the next box before this one is drawn, and
  // what was typed is committed, not the stored text.
  const bool held = g.ActiveId == im_id(edit_id) || g.ActiveIdPreviousFrame == im_id(edit_id);
  std::string buffer = held && stored ? *stored : std::string(text);
  bool focus_lost = false;
  text_area_row(token_colour(tokens, 12), buffer, edit_id, hint, static_cast<std::size_t>(std::clamp(rows, 1, 3)),
                focus_lost);
  const bool focused = g.ActiveId == im_id(edit_id);
  ImGui::PopID();
  if (focus_lost) {
    mem.remove<std::string>(id);
    if (buffer != text) return buffer;
    return std::nullopt;
  }
  if (focused) mem.store<std::string>(id, std::move(buffer));
  return std::nullopt;
}

std::optional<std::string> text_area_typed(WidgetId id) {
  ImGui::PushID(static_cast<int>(im_id(id)));
  const ImGuiID edit_id = ImGui::GetID(kTextAreaEditLabel);
  ImGui::PopID();
  if (ImGui::GetCurrentContext()->ActiveId != edit_id) return std::nullopt;
  return memory().get<std::string>(id);
}

namespace {

// The toolkit's id of the text box that renames the item `id`.
ImGuiID rename_box_id(WidgetId id) {
  ImGui::PushID(static_cast<int>(im_id(id)));
  const ImGuiID box_id = ImGui::GetID("te");
  ImGui::PopID();
  return box_id;
}

// The rename box over the item's label: the rectangle outlined as being
// edited, and the text box centred in it at the label's size, clipped to it.
InlineBoxResult rename_box(WidgetId id, WidgetId te_id, ImGuiID box_id, std::string& buffer, const Rect& rect,
                           const LabelFont& font, const UiTokens& tokens, bool starting) {
  ImDrawList* dl = ImGui::GetWindowDrawList();
  fill(dl, grown(rect, 2.0f), tokens.bg_panel, 4.0f);
  outline(dl, grown(rect, 2.0f), tokens.accent, 4.0f);
  const LayoutMark mark;
  ImGui::PushClipRect(min_of(rect), max_of(rect), true);
  const float height = font.size + 4.0f;
  ImGui::SetCursorScreenPos(v2(rect.min_x, centre_y(rect) - height * 0.5f));
  ScopedFontSize size(font.size);
  const BoxFocus focus = [&] {
    const FramelessBoxStyle style(tokens.text, 2.0f);
    const BoxFocus f = begin_box_focus(te_id, starting, starting);
    ImGui::PushID(static_cast<int>(im_id(id)));
    bidi_text_edit("te", buffer, font, rect.max_x - rect.min_x);
    ImGui::PopID();
    return f;
  }();
  const InlineBoxResult box = end_box_focus(te_id, focus, box_id, starting);
  ImGui::PopClipRect();
  mark.restore();
  return box;
}

// The editable label of one frame; `start` opens it on the item's current
// text, dropping a buffer an earlier edit left.
// Which committed texts an in-place edit hands back: a name that
// `accepts_new_name` takes, or any text that differs from the shown one
// (the caller's command then judges it and reports a refusal).
enum class CommitRule : bool { NewName, AnyChange };

RenameOutcome editable_label_frame(WidgetId id, std::string_view text, const Rect& rect, const LabelFont& font,
                                   bool start, std::string_view accessible_name = {},
                                   CommitRule rule = CommitRule::NewName, FieldChain chain = FieldChain::Apart) {
  WidgetMemory& mem = memory();
  const UiTokens tokens = ui_tokens(mem);
  const WidgetId buf_id = child_id(id, "buf");
  const WidgetId te_id = child_id(id, "te");
  const ImGuiID box_id = rename_box_id(id);
  if (start) {
    // The text box of an abandoned edit may still hold its own copy of the
    // old text: it lets go, and starts again from the item's name.
    mem.remove<std::string>(buf_id);
    release_inline_box(box_id);
    forget_inline_box(te_id);
  }
  std::optional<std::string> buf = mem.get<std::string>(buf_id);
  const bool box_focused = ImGui::GetCurrentContext()->ActiveId == box_id;
  const bool chained = chain == FieldChain::InFieldChain;
  const int this_frame = ImGui::GetFrameCount();
  if (chained) note_field_drawn(mem, id, this_frame);
  const ClickArea area = click_area(child_id(id, "click"), rect, !buf && !box_focused && !start);
  const std::string_view name = accessible_name.empty() ? tr("Name") : accessible_name;
  publish_text_input(area, rect, name, text);
  ImDrawList* dl = ImGui::GetWindowDrawList();

  bool starting = false;
  if (!buf) {
    if (!start && !box_focused && !area.clicked && !(chained && tabbed_into(mem, id, this_frame))) {
      if (area.hovered) fill(dl, grown(rect, 2.0f), tokens.bg_hover, 4.0f);
      const Galley label = elided_label(text, font, rect.max_x - rect.min_x, tokens.text);
      paint_galley(dl, rect.min_x, centre_y(rect) - label.height * 0.5f, label);
      return {};
    }
    buf = std::string(text);
    starting = true;
  }

  std::string buffer = *buf;
  const InlineBoxResult box = rename_box(id, te_id, box_id, buffer, rect, font, tokens, starting);
  // Tab and Shift+Tab commit and go on to the next or the previous field.
  const bool tab = chained && box.focused && note_field_tab(mem, id, this_frame);
  switch (end_of_edit(box, starting, te_id, buf_id, tab)) {
    case EditEnd::Cancelled:
      return {};
    case EditEnd::Committed:
      if (rule == CommitRule::AnyChange ? buffer == text : !accepts_new_name(buffer, text)) return {};
      return {.committed = std::move(buffer)};
    case EditEnd::Going:
      break;
  }
  mem.store<std::string>(buf_id, std::move(buffer));
  // The box asks for the keyboard on the frame the edit starts and has it
  // from the next one.
  return {.focused = true};
}

}  // namespace

std::optional<std::string> editable_label(WidgetId id, std::string_view text, const Rect& rect,
                                          const LabelFont& font, std::string_view name, FieldChain chain) {
  return editable_label_frame(id, text, rect, font, false, name, CommitRule::NewName, chain).committed;
}

std::optional<std::string> editable_text_label(WidgetId id, std::string_view text, const Rect& rect,
                                               const LabelFont& font, std::string_view name) {
  return editable_label_frame(id, text, rect, font, false, name, CommitRule::AnyChange).committed;
}

RenameOutcome rename_field(WidgetId id, std::string_view text, const Rect& rect, bool start_editing,
                           const LabelFont& font, FieldChain chain) {
  return editable_label_frame(id, text, rect, font, start_editing, {}, CommitRule::NewName, chain);
}

RenameFieldResult inline_rename_field(WidgetId id, std::string_view text, const Rect& rect, const LabelFont& font,
                                      bool starting) {
  WidgetMemory& mem = memory();
  const UiTokens tokens = ui_tokens(mem);
  const WidgetId buf_id = child_id(id, "buf");
  const WidgetId te_id = child_id(id, "te");
  std::optional<std::string> buf = starting ? std::nullopt : mem.get<std::string>(buf_id);
  if (!buf) buf = std::string(text);
  const ImGuiID box_id = rename_box_id(id);
  if (starting) mem.remove<std::string>(buf_id);
  std::string buffer = *buf;
  const InlineBoxResult box = rename_box(id, te_id, box_id, buffer, rect, font, tokens, starting);
  publish_text_input(ClickArea{.focused = box.focused, .id = box_id}, rect, tr("Name"), buffer);
  RenameFieldResult result;
  result.has_focus = box.focused;
  switch (end_of_edit(box, starting, te_id, buf_id)) {
    case EditEnd::Cancelled:
      result.ended = true;
      return result;
    case EditEnd::Committed:
      result.ended = true;
      if (accepts_new_name(buffer, text)) result.committed = std::move(buffer);
      return result;
    case EditEnd::Going:
      break;
  }
  mem.store<std::string>(buf_id, std::move(buffer));
  return result;
}

void release_rename_field(WidgetId id) { release_inline_box(rename_box_id(id)); }

}  // namespace sketvane::ui
