/*
 * Draws the status block for a selection and works out the shared colour, status and note that its
 * rows show. section_status_row is the entry: it takes one document snapshot and a copy of the
 * ids, stops unless all the layers carry a dev status, and then lays out the rows from top to
 * bottom. The rows read only that snapshot. What the user picks is noted while a row's items are
 * drawn and sent as a command or property change after them. A half-typed reason lives in the
 * widget memory between frames.
 */
#include "ui/section_panel/section_status_rows.hpp"

#include <imgui.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>
#include <vector>

#include "base/json/value.hpp"
#include "ui/a11y/a11y_state.hpp"
#include "ui/a11y/describe.hpp"
#include "ui/command_runner.hpp"
#include "ui/editor_app.hpp"
#include "ui/right/field_edit.hpp"
#include "ui/section_panel/row_cursor.hpp"
#include "ui/shortcuts/shortcut_keys.hpp"
#include "ui/text_faces.hpp"
#include "ui/theme.hpp"
#include "ui/translate.hpp"
#include "ui/ui_fonts.hpp"
#include "ui/widget_memory.hpp"
#include "ui/widgets/buttons.hpp"
#include "ui/widgets/labels.hpp"
#include "ui/widgets/menu_item.hpp"
#include "ui/widgets/popup.hpp"
#include "ui/widgets/screen_color.hpp"
#include "ui/widgets/text_fields.hpp"

namespace sketvane::ui::section_panel {

namespace json = base::json;
using doc::NodeType;

namespace {

constexpr Rgba kMarkedRing = hex(0x0D99FF);

WidgetMemory& memory() { return widget_memory(ImGui::GetCurrentContext()); }

// No fills and a first fill that is not solid both answer none, so such layers count as alike when
// compared. Later fills are not looked at.
std::optional<std::string> solid_first_fill_digits(const doc::Node& layer) {
  if (layer.fills.empty()) return std::nullopt;
  const auto* solid = std::get_if<doc::SolidPaint>(&layer.fills.front().kind);
  if (!solid) return std::nullopt;
  return solid->color.to_hex_rgb();
}

// The sizes are compared first because std::equal reads b as far as a reaches. The casts matter
// because std::tolower is undefined for negative char values.
bool same_digits(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

json::Value ids_args(std::span<const doc::NodeId> ids) { return json::Value(json::Object{{"ids", node_ids_value(ids)}}); }

void section_color_row(EditorApp& app, const doc::Document& document, std::span<const doc::NodeId> ids) {
  const UiTokens tokens = ui_tokens(memory());
  const CommonSectionColor common = common_section_color(document, ids);
  std::optional<std::string_view> chosen;
  RowCursor row(32.0f, 6.0f);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  for (const SectionColorPreset& preset : kSectionColors) {
    // Read before advance_by moves on: each swatch takes 18 points plus a gap of 6, so they start
    // 16, 40, 64 and so on from the row's left edge.
    const float x = row.x(), cy = row.centre_y();
    const Rect r{x, cy - 9.0f, x + 18.0f, cy + 9.0f};
    row.advance_by(18.0f);
    const ItemResponse response = sense_area(r, widget_id("section_color", preset.name));
    const bool marked = swatch_marked(common, preset.color);
    const doc::Color colour = doc::Color::from_hex(preset.color).value_or(doc::Color{1, 1, 1, 1});
    dl->AddRectFilled({r.min_x, r.min_y}, {r.max_x, r.max_y}, to_screen_color(memory(), colour), 9.0f);
    const float ring = marked ? 2.0f : 1.0f;
    // The radius gives up half the stroke so the ring's outer edge stays at 9: a marked ring runs
    // from 7 to 9, a plain one from 8 to 9.
    dl->AddCircle({x + 9.0f, cy}, 9.0f - ring / 2, marked ? kMarkedRing : tokens.border, 24, ring);
    const std::string_view name = tr(preset.name);
    A11yNode node = a11y_node_for(response, A11yRole::Button, name);
    node.selected = marked;
    a11y_publish(memory(), std::move(node));
    if (response.hovered) show_tooltip(name);
    if (response.clicked) chosen = preset.color;
  }
  // The list sent holds just the chosen colour, not the layer's other fills.
  if (chosen) set_node_props(app, ids, json::Value(json::Object{{"fills", json::Value(json::Array{json::Value(*chosen)})}}));
}

void hide_contents_row(EditorApp& app, const doc::Document& document, std::span<const doc::NodeId> ids) {
  // One layer that is missing, is no section or shows its contents leaves the box unchecked. A
  // click on a mixed selection therefore sends hidden = true for all of them instead of flipping
  // each.
  const bool checked = std::all_of(ids.begin(), ids.end(), [&](doc::NodeId id) {
    const doc::Node* n = document.node(id);
    const auto* section = n ? n->as<doc::kinds::Section>() : nullptr;
    return section && section->contents_hidden;
  });
  bool toggled = false;
  {
    // The row has its own scope, so its destructor reserves the space before any command runs.
    RowCursor row(28.0f);
    row.place(24.0f);
    toggled = check_row(checked, tr("Hide contents"));
  }
  if (!toggled) return;
  (void)run_command(app, "section.toggleContents",
                    json::Value(json::Object{{"ids", node_ids_value(ids)}, {"hidden", json::Value(!checked)}}));
}

void resolve_change_row(EditorApp& app, std::span<const doc::NodeId> ids, float w) {
  // The draft is kept under the first selected id, so a selection that starts with another layer
  // has its own text.
  const WidgetId draft = child_id(widget_id("dev_reason", ids.empty() ? 0 : ids.front()), "draft");
  const std::string pending = memory().get<std::string>(draft).value_or(std::string());
  bool enter = false, clicked = false;
  {
    RowCursor row(32.0f);
    row.place(24.0f);
    if (auto typed = text_field(widget_id("dev_reason_field", ids.empty() ? 0 : ids.front()), pending,
                                std::max(2 * w - 64.0f, 0.0f), tr("Why it changed"))) {
      memory().store<std::string>(draft, *typed);
      // Enter counts only in a frame where the field hands back text, so pressing it elsewhere
      // does not resolve. Passing false turns off key repeat, so a held key counts once.
      enter = ImGui::IsKeyPressed(ImGuiKey_Enter, false) || ImGui::IsKeyPressed(ImGuiKey_KeyPadEnter, false);
    }
    row.advance();
    row.place(24.0f);
    const ItemResponse resolve = button(tr("Resolve"), true);
    if (resolve.hovered) show_tooltip(tr("Back to Ready for dev"));
    clicked = resolve.clicked;
  }
  if (!enter && !clicked) return;
  // Read again instead of using pending, which was fetched before the field was drawn and lacks
  // text stored in this frame.
  std::string reason = memory().get<std::string>(draft).value_or(std::string());
  const auto space = [](unsigned char c) { return std::isspace(c) != 0; };
  while (!reason.empty() && space(reason.back())) reason.pop_back();
  const auto first = std::find_if_not(reason.begin(), reason.end(), space);
  reason.erase(reason.begin(), first);
  json::Object args{{"ids", node_ids_value(ids)}};
  // After trimming, "  new icon " is sent as "new icon"; a draft of spaces alone is empty here and
  // the key is left out.
  if (!reason.empty()) args.insert("reason", json::Value(reason));
  // Dropped whatever the command answers, so the field starts empty the next time.
  memory().remove<std::string>(draft);
  (void)run_command(app, "dev.resolveChange", json::Value(std::move(args)));
}

void last_change_row(const std::string& note, float w) {
  const UiTokens tokens = ui_tokens(memory());
  RowCursor row(24.0f);
  row.place(16.0f);
  const std::string text = tr_fill("Last change: {note}", {{"note", note}});
  const LabelResponse label = small_label(fit_label(text, 2 * w + 8.0f, ui_font(11.0f)), tokens.text_secondary);
  A11yNode node;
  node.id = widget_id("last_change_note");
  node.role = A11yRole::Status;
  node.bounds = label.rect;
  // The node gets the whole text, while the drawn label was fitted to the row's width.
  node.label = text;
  a11y_publish(memory(), std::move(node));
}

void resize_to_fit_row(EditorApp& app, std::span<const doc::NodeId> ids, float w) {
  bool clicked = false;
  {
    RowCursor row(32.0f);
    row.place(24.0f);
    const std::string_view label = tr("Resize to fit");
    // Copied into a string because ImGui needs a terminated one, which a string_view does not
    // promise.
    clicked = ImGui::Button(std::string(label).c_str(), {2 * w + 8.0f, 24.0f});
    const ItemResponse response = last_item_response(clicked);
    describe_button(memory(), response, label);
    if (response.hovered) show_tooltip(label_with_shortcut(tr("Fit to contents"), "object.resizeToFit"));
  }
  if (clicked) (void)run_command(app, "object.resizeToFit", ids_args(ids));
}

}  // namespace

namespace {

// `parent` is asked for only when the layer's kind leaves it to decide.
template <class ParentOf>
bool carries_dev_status_of(const doc::Node* layer, ParentOf&& parent_of) {
  if (!layer) return false;
  if (layer->is(NodeType::Section)) return true;
  // Layers of these kinds carry a status only directly on a page or in a section; a frame inside
  // another frame does not.
  if (!layer->is(NodeType::Frame) && !layer->is(NodeType::Component) && !layer->is(NodeType::ComponentSet)) {
    return false;
  }
  const doc::Node* parent = parent_of();
  return parent && (parent->is(NodeType::Page) || parent->is(NodeType::Section));
}

}  // namespace

bool carries_dev_status(const doc::Document& document, doc::NodeId id) {
  const doc::Node* layer = document.node(id);
  // The lambda dereferences layer, which holds because it is called only after the null test. An
  // unknown id answers false.
  return carries_dev_status_of(layer, [&] { return layer->parent ? document.node(*layer->parent) : nullptr; });
}

bool all_carry_dev_status(std::span<const SelectedLayer> layers) {
  // Without the empty test, all_of would answer true for no layers. This overload uses the parents
  // the caller already holds and looks nothing up.
  return !layers.empty() && std::all_of(layers.begin(), layers.end(), [](const SelectedLayer& layer) {
    return carries_dev_status_of(layer.node, [&] { return layer.parent; });
  });
}

bool all_carry_dev_status(const doc::Document& document, std::span<const doc::NodeId> ids) {
  return !ids.empty() &&
         std::all_of(ids.begin(), ids.end(), [&](doc::NodeId id) { return carries_dev_status(document, id); });
}

CommonSectionColor common_section_color(const doc::Document& document, std::span<const doc::NodeId> ids) {
  // The outer optional says whether a layer was seen, the inner one whether it has a solid first
  // fill. Two layers without fills are thus not mixed and have no digits, while a red one beside
  // one without fills is mixed.
  std::optional<std::optional<std::string>> reference;
  for (doc::NodeId id : ids) {
    const doc::Node* layer = document.node(id);
    if (!layer) continue;
    std::optional<std::string> digits = solid_first_fill_digits(*layer);
    if (!reference) {
      reference = std::move(digits);
    } else if (*reference != digits) {
      return {.mixed = true};
    }
  }
  // No id led to a layer, which is reported as mixed so that no swatch is marked.
  if (!reference) return {.mixed = true};
  return {.mixed = false, .digits = std::move(*reference)};
}

bool swatch_marked(const CommonSectionColor& common, std::string_view preset) {
  if (common.mixed || !common.digits) return false;
  while (!preset.empty() && preset.front() == '#') preset.remove_prefix(1);
  // Only the preset loses its leading #, so "#ffcc00" matches the digits "FFCC00".
  return same_digits(*common.digits, preset);
}

std::string_view dev_status_label_of(const doc::Document& document, std::span<const doc::NodeId> ids) {
  std::optional<std::pair<doc::DevStatus, bool>> shared;
  for (doc::NodeId id : ids) {
    const doc::Node* layer = document.node(id);
    if (!layer) continue;
    const auto& rare = layer->rare();
    // The changed flag is compared along with the status, so two Ready for dev layers of which one
    // has changed read "Mixed".
    const std::pair<doc::DevStatus, bool> pair{rare.dev_status, rare.dev_changed};
    if (!shared) {
      shared = pair;
    } else if (*shared != pair) {
      return "Mixed";
    }
  }
  if (!shared) return "Mixed";
  switch (shared->first) {
    case doc::DevStatus::None:
      return "No status";
    case doc::DevStatus::ReadyForDev:
      return shared->second ? "Changed" : "Ready for dev";
    case doc::DevStatus::Completed:
      return "Completed";
  }
  // Reached only by a value outside the three cases above.
  return "Mixed";
}

std::optional<std::string> common_change_note(const doc::Document& document, std::span<const doc::NodeId> ids) {
  std::optional<std::string> note;
  for (doc::NodeId id : ids) {
    const doc::Node* layer = document.node(id);
    if (!layer) continue;
    const std::string& text = layer->rare().dev_note;
    if (!note) {
      note = text;
    } else if (*note != text) {
      return std::nullopt;
    }
  }
  // A shared empty note comes back as an empty string, not as none, so a caller has to test for
  // both.
  return note;
}

void dev_status_choice(EditorApp& app, const doc::Document& document, std::span<const doc::NodeId> ids, float width) {
  const std::string_view label = tr(dev_status_label_of(document, ids));
  std::optional<std::string_view> chosen;
  ImGui::PushID("dev_status_choice");
  const ItemResponse field = dropdown(label, width, DropdownIcon{Icon::Code});
  describe_combo(memory(), field, tr("Status"), label, is_popup_open(field));
  show_popup(popup_below(field), [&] {
    for (const StatusChoice& choice : kStatusChoices) {
      if (menu_item(tr(choice.label))) chosen = choice.value;
    }
    // The choice is only noted here; the property change waits until the popup is drawn and the ID
    // is popped.
    if (chosen) ImGui::CloseCurrentPopup();
  });
  ImGui::PopID();
  if (chosen) set_node_props(app, ids, json::Value(json::Object{{"devStatus", json::Value(*chosen)}}));
}

void section_status_row(EditorApp& app, std::span<const doc::NodeId> ids) {
  const engine::OpenDoc* tab = app.engine.active_tab();
  if (!tab || ids.empty()) return;
  // One snapshot for the block: the commands it runs replace the tab's.
  const engine::DocHandle snapshot = tab->document;
  const doc::Document& document = *snapshot;
  if (!all_carry_dev_status(document, ids)) return;
  // A copy: a command below may change the selection the span views.
  const std::vector<doc::NodeId> selected(ids.begin(), ids.end());
  // Half of the usable width, at least 40: 272 points give w = 100, so the dropdown is 2 * 100 + 8
  // = 208 wide and the reason field 2 * 100 - 64 = 136.
  const float w = std::max((ImGui::GetContentRegionAvail().x - 72.0f) * 0.5f, 40.0f);
  const bool all_sections = std::all_of(selected.begin(), selected.end(), [&](doc::NodeId id) {
    const doc::Node* n = document.node(id);
    return n && n->is(NodeType::Section);
  });
  // A single frame among the sections hides the colour and contents rows but keeps the status
  // rows.
  if (all_sections) {
    list_row(tr("Section color"), std::nullopt);
    section_color_row(app, document, selected);
    hide_contents_row(app, document, selected);
  }
  list_row(tr("Status"), std::nullopt);
  {
    RowCursor row(32.0f);
    row.place(24.0f);
    dev_status_choice(app, document, selected, 2 * w + 8.0f);
  }
  // One changed layer is enough to offer the reason field, and it takes the place of the last
  // note. The flag counts only together with Ready for dev.
  const bool any_changed = std::any_of(selected.begin(), selected.end(), [&](doc::NodeId id) {
    const doc::Node* n = document.node(id);
    return n && n->rare().dev_status == doc::DevStatus::ReadyForDev && n->rare().dev_changed;
  });
  if (any_changed) {
    resolve_change_row(app, selected, w);
  } else if (const std::optional<std::string> note = common_change_note(document, selected); note && !note->empty()) {
    last_change_row(*note, w);
  }
  resize_to_fit_row(app, selected, w);
  ImGui::Dummy({0.0f, 4.0f});
  separator();
}

}  // namespace sketvane::ui::section_panel
