/*
 * Draws a numeric field and turns this frame's pointer and keyboard input into at most one change
 * and one bind action. Nothing but the widget memory survives between frames: the text being
 * typed, the text it is compared with, and the state of a drag, each under a child of the field's
 * id. Each call allocates the row, senses the value area and the lead, then handles scrubbing,
 * arrow keys and typing in that order, a later step replacing the change of an earlier one. A
 * bound field leaves early and shows only its chip.
 */
#include "ui/widgets/scrub_field.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/utf8.hpp"
#include "ui/translate.hpp"
#include "ui/widgets/kit_draw_p.hpp"
#include "ui/widgets/text_box_p.hpp"

namespace sketvane::ui {

using namespace kit;

namespace {

// The drag on the lead: where the value stood when it began and how far it
// has moved the value since.
struct ScrubDrag {
  double start = 0;
  // In units of the value, with step and modifier rate already applied, so pressing Shift in
  // mid-drag speeds up only the motion that follows.
  double accumulated = 0;
};

// Whether the lead was being dragged on the frame the field was last drawn,
// and which frame that was, so that the frame a drag starts and the frame it
// ends can be told. A field that was not drawn on the frame before starts
// afresh: its drag ended while it was away.
struct ScrubActive {
  bool dragging = false;
  int frame = -1;
};

struct RawPointerMotion {
  float dx = 0;
};

// The memory keys and item ids of one field, derived from its id by name. The tests look up
// "editing", "kept" and "field" by these names, so renaming one here breaks them.
struct FieldIds {
  WidgetId editing, field, lead, scrub, kept, te, bind;
  explicit FieldIds(WidgetId id)
      : editing(child_id(id, "editing")),
        field(child_id(id, "field")),
        lead(child_id(id, "lead")),
        scrub(child_id(id, "scrub")),
        kept(child_id(id, "kept")),
        te(child_id(id, "te")),
        bind(child_id(id, "bind")) {}
};

struct ArrowPress {
  bool up = false;
  bool large = false;
};

std::optional<ArrowPress> arrow_press() {
  // Up wins when both keys are pressed in one frame.
  if (key_pressed(ImGuiKey_UpArrow)) return ArrowPress{true, ImGui::GetIO().KeyShift};
  if (key_pressed(ImGuiKey_DownArrow)) return ArrowPress{false, ImGui::GetIO().KeyShift};
  return std::nullopt;
}

double arrow_delta(const ArrowPress& press, const FieldSteps& steps) {
  const double step = press.large ? steps.large : steps.small;
  return press.up ? step : -step;
}

// With a value the result is absolute; without one the step is sent as an addition, so that layers
// with different values can each move by the same amount.
FieldResponse arrow_change(std::optional<double> value, double delta) {
  if (value) return FieldEdit{stepped_value(*value, delta), false, false};
  return FieldArithmetic{ArithOp::Add, delta};
}

float pointer_motion(const WidgetMemory& mem, bool drag_started) {
  const ImGuiIO& io = ImGui::GetIO();
  // ImGui reports a drag only after the pointer has passed its threshold. The first frame
  // therefore counts from the press: pressed at 20 and first dragging at 30 gives 10, not just the
  // last frame's delta.
  float d = drag_started ? io.MousePos.x - io.MouseClickedPos[0].x : io.MouseDelta.x;
  if (d != 0.0f) return d;
  const float x = io.MousePos.x;
  // A pointer stopped by the left or right edge has no delta although the mouse still moves. Only
  // there, and only when the normal motion is zero, does the raw motion count.
  if (x <= 1.0f || x >= io.DisplaySize.x - 1.0f) {
    if (const auto raw = mem.get<RawPointerMotion>(widget_id("raw_pointer_motion"))) d = raw->dx;
  }
  return d;
}

}  // namespace

float lead_width(const FieldLead& lead) {
  if (const auto* text = std::get_if<LeadText>(&lead)) {
    // Characters, not bytes: three umlauts take six bytes but give 12 + 21 = 33, not 54.
    const auto chars = static_cast<float>(base::utf8::char_count(text->text));
    return std::max(12.0f + 7.0f * chars, 24.0f);
  }
  if (std::holds_alternative<LeadIcon>(lead)) return 24.0f;
  return 6.0f;
}

std::string lead_accessible_name(const FieldLead& lead) {
  if (const auto* text = std::get_if<LeadText>(&lead)) {
    if (text->text == "W") return std::string(tr("Width"));
    if (text->text == "H") return std::string(tr("Height"));
    return text->text;
  }
  if (const auto* icon = std::get_if<LeadIcon>(&lead)) return icon->name;
  // A hidden lead draws nothing, but its name still reaches assistive technology.
  if (const auto* hidden = std::get_if<LeadHidden>(&lead)) return hidden->name;
  return {};
}

// One value shared by all fields. Nothing here clears it, so pointer_motion sees the last motion
// stored, whichever frame that came from.
void store_raw_pointer_motion(WidgetMemory& memory, float dx_points) {
  memory.store<RawPointerMotion>(widget_id("raw_pointer_motion"), RawPointerMotion{dx_points});
}

ChipLabel chip_label_of(const FieldLead& lead) {
  if (const auto* text = std::get_if<LeadText>(&lead)) return {ChipLabel::Caption{text->text}};
  if (const auto* icon = std::get_if<LeadIcon>(&lead)) return {ChipLabel::IconLabel{icon->icon, icon->name}};
  if (const auto* hidden = std::get_if<LeadHidden>(&lead)) return {ChipLabel::Named{hidden->name}};
  return {ChipLabel::None{}};
}

ScrubResult scrub_field(WidgetId id, const FieldLead& lead, std::optional<double> value,
                        std::string_view unit, float width, double step, const FieldBinding& binding,
                        std::string_view mixed_text, std::optional<double> mixed_start) {
  WidgetMemory& mem = memory();
  const UiTokens tokens = ui_tokens(mem);
  const FieldIds ids(id);
  const Rect r = allocate(width, kRowHeight);
  ScrubResult result;

  // Returning here keeps a bound field from being scrubbed, stepped or typed into; the chip is the
  // only thing that reacts.
  if (const auto* bound = std::get_if<BoundVariable>(&binding)) {
    result.bind = bound_variable_chip(id, chip_label_of(lead), r, bound->name);
    return result;
  }

  const float lead_w = lead_width(lead);
  const Rect value_rect{r.min_x + lead_w, r.min_y, r.max_x, r.max_y};
  const Rect lead_rect{r.min_x, r.min_y, r.min_x + lead_w, r.max_y};
  const float cy = centre_y(r);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  ImGuiContext& g = *ImGui::GetCurrentContext();
  const ImGuiIO& io = ImGui::GetIO();

  // The presence of this entry is what puts the field in typing mode; an empty string still counts
  // as typing.
  std::optional<std::string> editing = mem.get<std::string>(ids.editing);
  const int this_frame = ImGui::GetFrameCount();
  note_field_drawn(mem, id, this_frame);

  // The value area: clicks start typing, focus lets the arrow keys step.
  bool field_clicked = false, field_hovered = false, field_focused = false;
  const ImGuiID field_id = im_id(ids.field);
  if (ImGui::ItemAdd(im_rect(value_rect), field_id)) {
    note_focusable_item();
    // While typing, the value area must not act as a button, or it would compete with the text box
    // for the click. Hovering is then tested by the rectangle alone. Otherwise overlap is allowed,
    // because the bind button lies on top of this area.
    if (!editing) {
      bool held = false;
      field_clicked =
          behave(im_rect(value_rect), field_id, &field_hovered, &held, ImGuiButtonFlags_AllowItemOverlap);
      ImGui::SetItemAllowOverlap();
    } else {
      field_hovered = ImGui::IsMouseHoveringRect(min_of(value_rect), max_of(value_rect));
    }
    field_focused = ImGui::IsItemFocused();
  }

  // The lead: dragged sideways to scrub.
  bool lead_hovered = false, lead_held = false;
  const ImGuiID lead_id = im_id(ids.lead);
  // Left out of keyboard navigation, so the value area is the field's one stop for the keyboard.
  if (ImGui::ItemAdd(im_rect(lead_rect), lead_id, nullptr, ImGuiItemFlags_NoNav)) {
    behave(im_rect(lead_rect), lead_id, &lead_hovered, &lead_held);
  }

  // Assistive technology.
  const std::string name = lead_accessible_name(lead);
  const std::string value_text =
      value ? format_field_number(*value) + std::string(unit) : std::string(mixed_text);
  if (!name.empty() && field_focused) a11y_set_label(mem, name);
  A11yNode node = kit_node(field_id, a11y_role(KitRole::SpinButton), value_rect, name);
  node.value = value_text;
  a11y_publish(mem, std::move(node));
  if (field_focused) {
    const ImRect clip = ImGui::GetCurrentWindow()->ClipRect;
    a11y_set_focus_rect(mem, field_id, r,
                        {clip.Min.x - 4.0f, clip.Min.y - 4.0f, clip.Max.x + 4.0f, clip.Max.y + 4.0f});
  }

  // Background and outline.
  fill(dl, r, tokens.bg_field);
  if (editing) {
    outline(dl, r, tokens.accent);
  } else if (field_hovered || lead_hovered) {
    outline(dl, r, tokens.border_hover);
  }

  // The lead's text or icon.
  if (const auto* text = std::get_if<LeadText>(&lead)) {
    draw_text(dl, r.min_x + 8.0f, cy, Anchor::LeftCentre, tokens.text_secondary, text->text);
  } else if (const auto* icon = std::get_if<LeadIcon>(&lead)) {
    paint_icon(dl, square_at(centre_x(lead_rect) + 1.0f, cy, 14.0f), icon->icon, tokens.icon_secondary,
               io.DisplayFramebufferScale.x);
  }

  const bool lead_active = g.ActiveId == lead_id;
  if (lead_hovered || lead_active) ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeEW);

  // Scrubbing.
  const ScrubActive last = mem.get<ScrubActive>(ids.scrub).value_or(ScrubActive{});
  // The frame number must be exactly the previous one: a flag left at 10 and read at 12 belongs to
  // a drag that was broken off, and the next drag starts from the current value.
  const bool was_dragging = last.dragging && last.frame == this_frame - 1;
  // Escape ends a drag where it stands.
  if (lead_active && was_dragging && escape_pressed()) ImGui::ClearActiveID();
  const bool dragging = g.ActiveId == lead_id && ImGui::IsMouseDragging(ImGuiMouseButton_Left);
  // Only a released button ends a drag with its value; a drag taken away
  // otherwise (Escape, the panel ending it, focus lost) reports nothing, and
  // the panel ends the edit it began.
  const bool drag_ended = was_dragging && !dragging && !io.MouseDown[0];
  // Written during a drag and once more after it to clear the flag; an idle field stores nothing.
  if (dragging || last.dragging) mem.store<ScrubActive>(ids.scrub, ScrubActive{dragging, this_frame});
  const std::optional<double> drag_base = value ? value : mixed_start;
  if (drag_base && (dragging || drag_ended)) {
    const bool started = dragging && !was_dragging;
    // The start is taken once and then read back from memory. The panel may apply each report, so
    // value can already contain the motion so far, and adding the accumulated amount to it would
    // count that motion twice.
    ScrubDrag drag{*drag_base, 0.0};
    // ScrubDrag and ScrubActive share the id ids.scrub; the memory tells them apart by type.
    if (!started) drag = mem.get<ScrubDrag>(ids.scrub).value_or(drag);
    if (dragging) {
      const double d = pointer_motion(mem, started);
      drag.accumulated += d * step * scrub_rate(io.KeyShift, io.KeyAlt);
      mem.store<ScrubDrag>(ids.scrub, drag);
    }
    // On the release frame no motion is added, so the last value is reported again, now marked as
    // released. Alt is read on this frame as well.
    result.change = FieldEdit{scrub_value(drag.start, drag.accumulated, step, io.KeyAlt), true, drag_ended};
  }

  // Arrow keys on the focused field.
  const FieldSteps steps = field_steps(step, unit, read_field_nudge(mem));
  if (field_focused && !editing) {
    if (const auto press = arrow_press()) {
      result.change = arrow_change(value, arrow_delta(*press, steps));
    }
  }

  // Starting to type.
  bool started_editing = false;
  if (!editing) {
    const bool activated = field_clicked || (field_focused && enter_pressed()) || tabbed_into(mem, id, this_frame);
    // Characters count as typing only when nothing else opened the field this frame, since a
    // click, Enter or Tab should show the current number instead.
    const bool typing = field_focused && !activated && io.InputQueueCharacters.Size > 0;
    if (activated || typing) {
      std::optional<std::string> initial;
      if (typing) {
        // The characters typed this frame start the new text.
        std::string typed;
        for (const ImWchar c : io.InputQueueCharacters) base::utf8::append(typed, static_cast<char32_t>(c));
        initial = typed;
      } else if (value && std::isfinite(*value)) {
        initial = format_field_number(*value);
      }
      begin_field_edit(mem, ids.editing, initial, ids.kept, value, id, typing);
      forget_inline_box(ids.te);
      // Read back so that the text box below is drawn in this same frame rather than one frame
      // late.
      editing = mem.get<std::string>(ids.editing);
      started_editing = true;
    }
  }

  if (!editing) {
    const float x = r.min_x + lead_w;
    if (value) {
      draw_text(dl, x, cy, Anchor::LeftCentre, tokens.text, format_field_number(*value) + std::string(unit));
    } else {
      draw_text(dl, x, cy, Anchor::LeftCentre, tokens.text_secondary, mixed_text);
    }
  } else {
    std::string buffer = *editing;
    note_field_typing(mem, this_frame);
    InlineBoxOptions box{.rect = {r.min_x + lead_w, r.min_y + 4.0f, r.max_x, r.max_y - 4.0f},
                         .width = (r.max_x - r.min_x - lead_w) - 6.0f,
                         .text_colour = tokens.text,
                         .hint = {},
                         .starting = started_editing,
                         .select_all = read_select_all(mem, id)};
    const InlineBoxResult shown = inline_text_box(ids.te, buffer, box);
    if (shown.focused) a11y_set_focus(mem, shown.box_id);
    // The request to select everything is dropped only once the box has carried it out; until then
    // it is repeated each frame.
    if (shown.selection_applied) mem.remove<bool>(child_id(id, "selectall"));
    const bool box_focused = shown.focused;
    // The Enter that opened the field is still pressed in this frame and would commit at once
    // without this guard.
    const bool enter = !started_editing && enter_pressed();
    const bool escape = escape_pressed();
    const bool lost_focus = shown.lost_focus;
    // Tab and Shift+Tab commit and go on to the next or the previous field.
    const bool tab = box_focused && note_field_tab(mem, id, this_frame);

    bool finished = false;
    if (box_focused) {
      if (const auto press = arrow_press()) {
        // Steps the number being typed, not the stored one: "12" with a value of 30 goes down to
        // 11. The new text also becomes the kept one, so Enter afterwards does not report the same
        // number again.
        const FieldTextStep stepped = step_field_text(buffer, value, unit, arrow_delta(*press, steps));
        if (stepped.text) {
          buffer = *stepped.text;
          store_field_edit_text(mem, ids.kept, buffer, id);
        }
        if (!std::holds_alternative<FieldUnchanged>(stepped.change)) result.change = stepped.change;
      }
    }
    // Escape is tested first, so it wins over a loss of focus in the same frame and the typed text
    // is discarded without a commit.
    if (escape) {
      finished = true;
    } else if (enter || lost_focus || tab) {
      // The commit compares the text with the kept one, so opening a field and leaving it
      // untouched reports nothing, even where the shown number was rounded.
      const std::string kept = mem.get<std::string>(ids.kept).value_or(std::string());
      const FieldResponse committed = commit_field_text(buffer, kept, value, unit);
      if (!std::holds_alternative<FieldUnchanged>(committed)) result.change = committed;
      finished = true;
    }
    if (finished) {
      // The box has to give up its input and its state before the entry goes, so that the next
      // edit begins with a fresh box.
      release_inline_box(shown.box_id);
      forget_inline_box(ids.te);
      mem.remove<std::string>(ids.editing);
      editing.reset();
    } else {
      // The box edits a local copy; without this store the characters of this frame would be lost.
      mem.store<std::string>(ids.editing, buffer);
    }
  }

  // The bind button, shown while the pointer is over the field or it has
  // the keyboard.
  if (std::holds_alternative<Unbound>(binding) && !editing) {
    if (apply_variable_button(r, ids.bind, true)) result.bind = OpenPicker{{r.min_x, r.max_y}};
  }

  return result;
}

}  // namespace sketvane::ui
