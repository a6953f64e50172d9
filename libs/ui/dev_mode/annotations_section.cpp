/*
 * Draws one layer's annotations every frame and turns what the user does into commands. Rows,
 * dropdowns and fields only fill one `pending` slot, which annotations_section runs after
 * everything is drawn, so at most one direct request is carried out per frame. Text still being
 * typed takes a second path: keep_typed stores it as a ready command in widget memory, stamped
 * with the frame number. run_annotation_left_unfinished must be called after the section's
 * drawing, and runs that command once a frame has passed without the field.
 */
#include "ui/dev_mode/annotations_section.hpp"

#include <imgui.h>

#include <algorithm>

#include "base/utf8.hpp"
#include "engine/devmode/annotations.hpp"
#include "ui/a11y/a11y_state.hpp"
#include "ui/dev_mode/categories_editor.hpp"
#include "ui/dev_mode/copy_values.hpp"
#include "ui/dev_mode/dev_mode_widgets_p.hpp"
#include "ui/editor_app.hpp"
#include "ui/translate.hpp"
#include "ui/widgets/buttons.hpp"
#include "ui/widgets/labels.hpp"
#include "ui/widgets/menu_item.hpp"
#include "ui/widgets/screen_color.hpp"
#include "ui/widgets/text_fields.hpp"

namespace sketvane::ui::dev_mode {

namespace json = base::json;

namespace {

// A note of white space alone counts as no note. This decides between editing and removing an
// annotation, and whether a new one is added at all.
bool blank(std::string_view s) { return base::utf8::trim_white_space(s).empty(); }

// The index is zero-based, while the heading counts from one: index 0 is shown as "Note 1". It is
// a position, not an identity, so it only holds until an earlier annotation of the layer is
// removed.
json::Object at_index(doc::NodeId id, std::size_t i) {
  return json::Object{{"id", json::Value(id)}, {"index", json::Value(static_cast<std::uint64_t>(i))}};
}

PendingCommand remove_command(doc::NodeId id, std::size_t i) { return {"annotation.remove", at_index(id, i)}; }

// Sends the address and a single changed key, so an edit of the category, for example, carries no
// label and no property list.
PendingCommand edit_command(doc::NodeId id, std::size_t i, std::string_view key, json::Value value) {
  json::Object args = at_index(id, i);
  args.insert(key, std::move(value));
  return {"annotation.edit", std::move(args)};
}

// Reserves a 24-point line first and then paints over it at absolute positions, so the cursor
// already stands below the row. The remove button is centred 20 points from the right edge and 22
// wide, so it begins 31 points from that edge; the title is cut at 32 and cannot run under it.
void note_row(doc::NodeId id, std::size_t i, std::optional<PendingCommand>& pending, const UiTokens& tokens) {
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const float width = std::max(ImGui::GetContentRegionAvail().x, 0.0f);
  ImGui::Dummy({width, 24.0f});
  const float cy = at.y + 12.0f;
  const std::string title = tr_fill("Note {n}", {{"n", std::to_string(i + 1)}});
  paint_text_left(ImGui::GetWindowDrawList(), title, semibold_font(10.0f), tokens.text_secondary, at.x + kSideInset,
                  cy, at.x + width - 32.0f);
  A11yNode heading;
  heading.id = item_id("annot_title", id, i);
  heading.role = A11yRole::Heading;
  heading.bounds = {at.x, at.y, at.x + width, at.y + 24.0f};
  heading.label = title;
  a11y_publish(memory(), std::move(heading));
  const float cx = at.x + width - 20.0f;
  if (icon_button_at({cx - 11, cy - 11, cx + 11, cy + 11}, item_id("annot_del", id, i), Icon::Minus,
                     tr("Remove annotation"))) {
    // Only noted here: the rest of this annotation is still drawn in this frame, and a later
    // request in the same frame replaces this one.
    pending = remove_command(id, i);
  }
}

// What is being typed into a note or the new-annotation field, kept from
// frame to frame: a click on the canvas can deselect the layer in the same
// frame, before the Inspect tab is drawn, so the field is gone before it
// could see itself lose the keyboard. The command the text would make is
// run once a frame no longer draws the field.
struct TypedAnnotation {
  // The document tab the text was typed in. The command names a layer by id, which must not be
  // applied to another document.
  engine::TabId tab = 0;
  WidgetId field = 0;
  // None when the text would change nothing, such as a note typed back to its old label; the entry
  // is kept all the same.
  std::optional<PendingCommand> command;
  int frame = 0;  // the last frame that drew the field
};

// One id for all the fields, so there is a single slot: typing in one field replaces what was kept
// for another.
WidgetId kept_id() { return widget_id("annotation_typed"); }

// Called after the field is drawn: `typed` is its text while it holds the
// keyboard, none once it gave it up (then nothing is kept); `command` is
// what the text would do.
void keep_typed(EditorApp& app, WidgetId field, const std::optional<std::string>& typed,
                std::optional<PendingCommand> command) {
  WidgetMemory& mem = memory();
  const engine::OpenDoc* tab = app.engine.active_tab();
  if (!typed || !tab) {
    const auto kept = mem.get<TypedAnnotation>(kept_id());
    // Each field without the keyboard comes through here every frame, so the field must match.
    // While note 0 is being typed, note 1 is drawn idle right after it and would otherwise erase
    // the text just kept.
    if (kept && kept->field == field) mem.remove<TypedAnnotation>(kept_id());
    return;
  }
  // Stored anew on each frame of typing; the fresh frame number is what marks the field as still
  // drawn.
  mem.store(kept_id(), TypedAnnotation{tab->id, field, std::move(command), ImGui::GetFrameCount()});
}

// The command a note typed for annotation `i` makes: its new label, or its
// removal when it would be left with neither a note nor a pinned property;
// none when the note is unchanged.
std::optional<PendingCommand> note_command(doc::NodeId id, std::size_t i, const doc::Annotation& annotation,
                                           const std::string& typed) {
  // Tested before blankness, so merely entering the field of an annotation with an empty label and
  // no pins does not remove it.
  if (typed == annotation.label) return std::nullopt;
  // The text is passed on untrimmed. Two spaces typed into a note with one pinned property become
  // its label; without a pin they remove the annotation.
  if (!blank(typed) || !annotation.properties.empty()) return edit_command(id, i, "label", json::Value(typed));
  return remove_command(id, i);
}

std::optional<PendingCommand> add_command(doc::NodeId id, const std::string& typed) {
  if (blank(typed)) return std::nullopt;
  return PendingCommand{"annotation.add", json::Object{{"id", json::Value(id)}, {"label", json::Value(typed)}}};
}

}  // namespace

// If text is typed in frame 41, the stamp equals the frame count at the end of 41 and nothing
// happens. If frame 42 does not draw the field, 41 differs from 42 and the command runs. Called
// before the fields are drawn, this would cut off typing that is still going on.
void run_annotation_left_unfinished(EditorApp& app) {
  WidgetMemory& mem = memory();
  const auto kept = mem.get<TypedAnnotation>(kept_id());
  if (!kept || kept->frame == ImGui::GetFrameCount()) return;
  // Removed before the tab is compared, so the command runs once at most, and text from a tab that
  // is no longer active is dropped instead of waiting for its return.
  mem.remove<TypedAnnotation>(kept_id());
  const engine::OpenDoc* tab = app.engine.active_tab();
  if (!tab || tab->id != kept->tab) return;
  std::optional<PendingCommand> command = kept->command;
  run_pending(app, command);
}

// The other pins keep their order. With pins a and b, choosing a gives b alone, and choosing c
// gives a, b, c.
std::vector<std::string> toggled_pins(std::span<const std::string> pinned, std::string_view chosen) {
  std::vector<std::string> out(pinned.begin(), pinned.end());
  const auto it = std::find(out.begin(), out.end(), chosen);
  if (it != out.end()) {
    out.erase(it);
  } else {
    out.emplace_back(chosen);
  }
  return out;
}

// Walks the property table, not the pins, so the menu's order does not shift as pins change. A
// pinned property without a value on this layer stays listed, or it could not be unpinned.
std::vector<PinChoice> pin_choices(std::span<const std::string> pinned,
                                   std::span<const engine::InspectSection> listing) {
  std::vector<PinChoice> out;
  for (const engine::AnnotationProperty& p : engine::annotation_properties()) {
    const bool is_pinned = std::find(pinned.begin(), pinned.end(), p.id) != pinned.end();
    if (is_pinned || engine::pinned_property_rows(listing, p)) out.push_back({p.id, p.label, is_pinned});
  }
  return out;
}

void annotations_section(EditorApp& app, const doc::Document& document, doc::NodeId id) {
  const UiTokens tokens = ui_tokens(memory());
  const doc::Node* layer = document.node(id);
  if (!layer) return;
  const std::vector<engine::InspectSection> listing = engine::annotation_listing(document, id);
  const auto& annotations = layer->rare().annotations;
  const std::span<const doc::AnnotationCategory> categories = doc::annotation_categories_or_default(document);
  std::optional<PendingCommand> pending;

  separator();
  (void)section_header(tr("Annotations"), annotations.empty(), {});
  for (std::size_t i = 0; i < annotations.size(); ++i) {
    const doc::Annotation& annotation = annotations[i];
    note_row(id, i, pending, tokens);

    const std::optional<doc::AnnotationCategory> category = engine::annotation_category_of(document, annotation);
    const std::optional<std::string> current = category ? std::optional<std::string>(category->id) : std::nullopt;
    dropdown_popup_row(
        30.0f, 3.0f, item_id("annot_cat", id, i),
        [&](float width) {
          const std::string shown = category ? category->name : std::string(tr("No category"));
          const DropdownLead lead = category ? DropdownLead(DropdownColorDot{to_screen_color(memory(), category->color)})
                                             : DropdownLead(DropdownNone{});
          const ItemResponse field = dropdown(shown, width, lead);
          describe_combo(memory(), field, tr("Category"), shown, is_popup_open(field));
          return field;
        },
        [&] {
          // The outer optional says whether anything was chosen. "No category" arrives as a filled
          // optional holding JSON null, so it still makes an edit command.
          if (std::optional<json::Value> chosen = annotation_category_menu(current, categories)) {
            pending = edit_command(id, i, "category", std::move(*chosen));
          }
        });

    const WidgetId note_field = item_id("annot_note", id, i);
    if (const std::optional<std::string> typed =
            text_area(note_field, annotation.label, tr("Add a note for developers"), 2)) {
      // Finished text becomes a request right here, so the kept entry has to go. It bears the
      // previous frame's number and would otherwise run the edit a second time at the end of this
      // frame.
      keep_typed(app, note_field, std::nullopt, std::nullopt);
      if (!blank(*typed) || !annotation.properties.empty()) {
        pending = edit_command(id, i, "label", json::Value(*typed));
      } else {
        pending = remove_command(id, i);
      }
    } else if (const std::optional<std::string> typing = text_area_typed(note_field)) {
      keep_typed(app, note_field, typing, note_command(id, i, annotation, *typing));
    } else {
      keep_typed(app, note_field, std::nullopt, std::nullopt);
    }
    ImGui::Dummy({0.0f, 2.0f});

    // The mask keeps the id within the non-negative range of an int. Inside this scope the row
    // index only has to be unique within one annotation.
    ImGui::PushID(item_id("annot_rows", id, i) & 0x7fffffff);
    std::size_t row_index = 0;
    for (const engine::AnnotationPropertyEntry& entry : engine::annotation_property_rows(listing, annotation)) {
      // The dash stays when the layer has no value for a pinned property, so the row remains
      // visible.
      engine::InspectRow row{.label = entry.label, .value = "\u2014", .color = std::nullopt, .token = std::nullopt};
      if (entry.value) {
        row.value = entry.value->value;
        row.color = entry.value->color;
        row.token = entry.value->token;
      }
      ImGui::PushID(static_cast<int>(row_index++));
      copy_value_row(app, row);
      ImGui::PopID();
    }
    ImGui::PopID();

    dropdown_popup_row(
        30.0f, 3.0f, item_id("annot_pin", id, i),
        [&](float width) {
          const ItemResponse field = dropdown(tr("Pin a property"), width, DropdownIcon{Icon::Plus});
          describe_combo(memory(), field, tr("Pin a property"), tr("Pin a property"), is_popup_open(field));
          return field;
        },
        [&] {
          std::optional<std::string_view> chosen;
          for (const PinChoice& choice : pin_choices(annotation.properties, listing)) {
            if (check_menu_item(choice.pinned, tr(choice.label))) chosen = choice.id;
          }
          if (!chosen) return;
          ImGui::CloseCurrentPopup();
          const std::vector<std::string> pins = toggled_pins(annotation.properties, *chosen);
          // The command carries the whole new list, not the difference. Unpinning the only
          // property of an annotation with a blank note leaves nothing to keep, so that becomes a
          // removal.
          if (!pins.empty() || !blank(annotation.label)) {
            json::Array list;
            for (const std::string& p : pins) list.push_back(json::Value(p));
            pending = edit_command(id, i, "properties", json::Value(std::move(list)));
          } else {
            pending = remove_command(id, i);
          }
        });
    ImGui::Dummy({0.0f, 6.0f});
  }
  if (annotations.size() < engine::kMaxAnnotationsPerLayer) {
    const WidgetId new_field = item_id("annot_new", id);
    if (const std::optional<std::string> typed =
            text_area(new_field, "", tr("Add an annotation for developers"), 1)) {
      // Without this, finishing the field would add the annotation twice: once now and once from
      // the kept entry.
      keep_typed(app, new_field, std::nullopt, std::nullopt);
      // Blank text gives no command and leaves a request made by a row above in place.
      if (std::optional<PendingCommand> add = add_command(id, *typed)) pending = std::move(add);
    } else if (const std::optional<std::string> typing = text_area_typed(new_field)) {
      keep_typed(app, new_field, typing, add_command(id, *typing));
    } else {
      keep_typed(app, new_field, std::nullopt, std::nullopt);
    }
  }
  // Run outside the loop, so the indexes taken while drawing still fit the list when the command
  // is applied.
  run_pending(app, pending);
  ImGui::Dummy({0.0f, 4.0f});
}

}  // namespace sketvane::ui::dev_mode
