/*
 * Draws the type settings popup content as tabs: basics, details and, for a variable font, its
 * axes. Each frame the values common to the target's styles are worked out afresh, shown in the
 * rows, and a click or drag is sent on as a command. Character properties go through the `set`
 * callback and so respect a selection, while list, paragraph and layer properties are sent for
 * whole layers. State that must outlast a frame, such as the chosen tab, an open list or a dragged
 * axis value, lives in the widget memory.
 */
#include "ui/typography/type_settings.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "text/font_database.hpp"
#include "ui/a11y/describe.hpp"
#include "ui/a11y/focus_imgui.hpp"
#include "ui/command_runner.hpp"
#include "ui/editor_app.hpp"
#include "ui/right/field_edit.hpp"
#include "ui/text_faces.hpp"
#include "ui/translate.hpp"
#include "ui/typography/field_controls.hpp"
#include "ui/typography/opentype_features.hpp"
#include "ui/typography/settings_rows.hpp"
#include "ui/typography/type_settings_values.hpp"
#include "ui/typography/variable_axes.hpp"
#include "ui/widget_memory.hpp"
#include "ui/widgets/buttons.hpp"
#include "ui/widgets/labels.hpp"

namespace sketvane::ui {

namespace json = base::json;

namespace {

constexpr float kIndent = 8.0f;

// The views point at string literals in the tables below, so a Choice owns nothing and needs no
// copying of text.
struct Choice {
  std::string_view label;  // drawn
  std::string_view tip;    // hover text and name, translated by the control
  std::string_view value;  // what is sent
  bool translate_label = false;
};

// The position in this table must match the number of the enumerator, because index_of casts the
// common value straight to an index. The same holds for the decoration styles, cases, lists and
// trims. Reordering a table would light the wrong segment.
constexpr std::array<Choice, 3> kDecorations = {{{"\u2014", "None", "none"},
                                                 {"U", "Underline", "underline"},
                                                 {"S", "Strikethrough", "strikethrough"}}};
constexpr std::array<Choice, 3> kDecorationStyles = {{{"Solid", "Solid", "solid", true},
                                                      {"Dotted", "Dotted", "dotted", true},
                                                      {"Wavy", "Wavy", "wavy", true}}};
constexpr std::array<Choice, 5> kCases = {{{"\u2014", "As typed", "original"},
                                           {"AG", "Uppercase", "upper"},
                                           {"ag", "Lowercase", "lower"},
                                           {"Ag", "Title case", "title"},
                                           {"A\u0262", "Small caps", "smallCaps"}}};
constexpr std::array<Choice, 3> kLists = {{{"\u2014", "No list", "none"},
                                           {"\u2022", "Bulleted list", "bulleted"},
                                           {"1.", "Numbered list", "numbered"}}};
constexpr std::array<Choice, 2> kTrims = {{{"Standard", "Standard", "none", true},
                                           {"Ag", "Cap height to baseline", "capHeight"}}};
// Not tied to the enumerators: basics_tab maps the resize mode to an index by hand.
constexpr std::array<Choice, 2> kTruncation = {{{"Off", "Don't truncate", "none", true},
                                                {"\u2026", "Truncate with an ellipsis", "truncate"}}};

// A segmented row of the choices; the index clicked.
template <std::size_t N>
std::optional<std::size_t> choice_row(std::string_view salt, const std::array<Choice, N>& choices,
                                      std::optional<std::size_t> selected) {
  // The index returned counts in `choices`, so a caller can use it on the same table to find the
  // value to send. An empty `selected` is passed through as it is.
  std::vector<SegmentItem> items;
  items.reserve(N);
  for (const Choice& c : choices) {
    items.push_back({std::string(c.translate_label ? tr(c.label) : c.label), std::string(c.tip)});
  }
  return settings_segmented(salt, items, selected, kTypeSettingsRowWidth);
}

template <class E>
std::optional<std::size_t> index_of(const std::optional<E>& value) {
  // Casts the enumerator to its number; no common value gives no selected index.
  return value ? std::optional<std::size_t>(static_cast<std::size_t>(*value)) : std::nullopt;
}

void space(float points) { ImGui::Dummy({1.0f, points}); }

void basics_tab(EditorApp& app, const doc::Document& document, const TextTarget& target,
                std::span<const doc::TextStyle> styles, const TextSetter& set) {
  const UiTokens tokens = ui_tokens(widget_memory(ImGui::GetCurrentContext()));
  const std::span<const doc::NodeId> ids = target.ids;
  // Read once, so every row in this frame shows the state from before a click. What a click
  // changes is seen in the next frame.
  const TypeSettingsCommons common = type_settings_commons(document, ids, styles, target.range);
  const float W = kTypeSettingsRowWidth;
  const Rgba label = tokens.text_color();
  // An empty common value equals neither case, so styles with differing decorations hide the
  // detail rows, just as no decoration does.
  const bool decorated = common.decoration == doc::TextDecoration::Underline ||
                         common.decoration == doc::TextDecoration::Strikethrough;
  const bool underlined = common.decoration == doc::TextDecoration::Underline;

  settings_caption(tr("Decoration"));
  if (const auto i = choice_row("deco", kDecorations, index_of(common.decoration))) {
    set("textDecoration", json::Value(kDecorations[*i].value));
  }
  if (decorated) {
    settings_caption(tr("Decoration style"));
    if (const auto i = choice_row("deco_style", kDecorationStyles, index_of(common.decoration_style))) {
      set("textDecorationStyle", json::Value(kDecorationStyles[*i].value));
    }
    space(4.0f);
    decoration_metric_row(tr("Thickness"), label, common.thickness, "textDecorationThickness", set, W);
    // Offset and ink skipping are offered for an underline only; a strikethrough keeps thickness,
    // style and colour.
    if (underlined) {
      decoration_metric_row(tr("Offset"), label, common.offset, "textDecorationOffset", set, W);
      // Anything but a known true is drawn unticked, and a click on it then sends true.
      const bool ticked = common.skip_ink == true;
      if (check_row(ticked, tr("Skip ink"))) set("textDecorationSkipInk", json::Value(!ticked));
    }
    decoration_color_row(app, tr("Colour"), label, common.colour, set, W);
  }

  settings_caption(tr("Letter case"));
  if (const auto i = choice_row("case", kCases, index_of(common.text_case))) {
    set("textCase", json::Value(kCases[*i].value));
  }

  settings_caption(tr("List style"));
  // Sent with the layers' ids even while characters are selected, unlike the rows that use `set`.
  if (const auto i = choice_row("list", kLists, index_of(common.list))) {
    json::Object args;
    args.insert("ids", node_ids_value(ids));
    args.insert("style", json::Value(kLists[*i].value));
    (void)run_command(app, "text.listStyle", json::Value(std::move(args)));
  }
  space(6.0f);
  list_spacing_row(app, ids, common.list_spacing, W, label);
  space(4.0f);
  paragraph_indent_row(app, ids, common.paragraph_indent, common.indent_applies, W, label);
  space(4.0f);
  if (check_row(common.hanging_punctuation, tr("Hanging punctuation"))) {
    set_node_prop(app, ids, "hangingPunctuation", json::Value(!common.hanging_punctuation));
  }
  if (check_row(common.hanging_list, tr("Hanging list"))) {
    set_node_prop(app, ids, "hangingList", json::Value(!common.hanging_list));
  }

  settings_caption(tr("Vertical trim"));
  if (const auto i = choice_row("trim", kTrims, index_of(common.leading_trim))) {
    set_node_prop(app, ids, "leadingTrim", json::Value(kTrims[*i].value));
  }

  settings_caption(tr("Truncate text"));
  std::optional<std::size_t> truncation;
  // Truncate is index 1, and every other known resize mode counts as "Off", index 0. Without a
  // common mode neither is selected.
  if (common.auto_resize) truncation = *common.auto_resize == doc::TextAutoResize::Truncate ? 1 : 0;
  if (const auto i = choice_row("trunc", kTruncation, truncation)) {
    // "Off" stands for several resize modes, so a click on it is sent only when truncate_off_sends
    // agrees. The ellipsis choice is sent without asking.
    if (*i == 1 || truncate_off_sends(common.auto_resize)) {
      set_node_prop(app, ids, "textAutoResize", json::Value(kTruncation[*i].value));
    }
  }
  // The line limit is shown only when truncation is the common mode, still judged by the value
  // read at the top of the frame.
  if (common.auto_resize == doc::TextAutoResize::Truncate) {
    space(4.0f);
    max_lines_row(app, ids, common.max_lines, W, label);
  }
}

void details_tab(EditorApp& app, const doc::Document& document, const TextTarget& target,
                 std::span<const doc::TextStyle> styles) {
  const UiTokens tokens = ui_tokens(widget_memory(ImGui::GetCurrentContext()));
  small_label(details_font_label(styles), tokens.text_secondary);
  // Stays null when there are no styles or they differ in family or font style, and the feature
  // list is then drawn without a face. Differences in size or spacing do not matter here.
  text::FontFacePtr face;
  if (!styles.empty()) {
    const doc::TextStyle& first = styles.front();
    const bool same = std::all_of(styles.begin(), styles.end(), [&](const doc::TextStyle& s) {
      return s.font_family == first.font_family && s.font_style == first.font_style;
    });
    if (same) face = text::match_font(first.font_family, first.font_style);
  }
  // Each feature takes 24 points and the area stops at 320: 13 rows need 312 and fit, 14 need 336
  // and scroll.
  const float rows = 24.0f * static_cast<float>(kOpenTypeFeatures.size());
  if (ImGui::BeginChild("ty_features", {kTypeSettingsRowWidth, std::min(rows, 320.0f)}, false)) {
    opentype_features(app, document, target.ids, face.get());
  }
  // ImGui requires EndChild whatever BeginChild returned, so it stands outside the condition.
  ImGui::EndChild();
}

void variable_tab(EditorApp& app, const TextTarget& target, std::span<const doc::TextStyle> styles,
                  const text::FontFace& face) {
  WidgetMemory& memory = widget_memory(ImGui::GetCurrentContext());
  const UiTokens tokens = ui_tokens(memory);
  const std::span<const doc::NodeId> ids = target.ids;
  small_label(face.family, tokens.text_secondary);

  if (!face.instances.empty()) {
    const std::string shown = instance_display_text(face, styles);
    const WidgetId open_id = widget_id("ty_instances_open");
    // The list is part of the tab and not an ImGui popup, so its open state has to be remembered
    // here; it starts closed.
    bool open = memory.get<bool>(open_id).value_or(false);
    space(4.0f);
    ImGui::PushID("ty_instances_dropdown");
    const ItemResponse dropdown_response = dropdown(shown, kTypeSettingsRowWidth);
    ImGui::PopID();
    describe_combo(memory, dropdown_response, tr("Named instance"), shown, open);
    if (dropdown_response.hovered) show_tooltip(tr("Named instance"));
    // Toggled before the list is drawn, so the list appears or goes in the same frame as the
    // click.
    if (dropdown_response.clicked) open = !open;
    if (open) {
      space(2.0f);
      // Rows of 26 points up to a height of 220: eight instances need 208 and fit, nine need 234
      // and scroll.
      const float extent = 26.0f * static_cast<float>(face.instances.size());
      if (ImGui::BeginChild("ty_instances", {kTypeSettingsRowWidth, std::min(extent, 220.0f)}, false)) {
        named_instance_list(app, face, shown, ids, target.range, open);
      }
      ImGui::EndChild();
    }
    memory.store(open_id, open);
    space(2.0f);
  }

  // The outer columns take 84 and 52 points, 12 more are set aside, and the middle gets the rest
  // but at least 40. A row of 240 would leave 92.
  const AxisColumns columns{84.0f, std::max(kTypeSettingsRowWidth - 84.0f - 52.0f - 12.0f, 40.0f), 52.0f};
  const WidgetId cancelled_id = widget_id("ty_axis_cancelled");
  // The mark set by Escape lasts until every mouse button is up, so a drag that was cancelled
  // cannot start again while the button is still held.
  if (!ImGui::IsAnyMouseDown()) memory.remove<bool>(cancelled_id);
  // Read once before the loop, so a preview started by one axis does not alter how the later axes
  // are treated in this frame.
  const bool previewing = app.last_preview.has_value();
  for (std::size_t i = 0; i < face.axes.size(); ++i) {
    const text::FontAxis& axis = face.axes[i];
    if (axis.hidden) continue;
    // The axis tag is part of the id, which gives each axis its own dragged value.
    const WidgetId live_id = widget_id("ty_axis_live", axis.tag);
    // A dragged value has meaning only while a preview runs. If the preview ended elsewhere, the
    // leftover is dropped and the row returns to the styles' value.
    if (!previewing) memory.remove<double>(live_id);
    const std::optional<double> live = memory.get<double>(live_id);
    const std::optional<double> common = common_axis_value(face, styles, i);
    // During a drag the remembered value wins over the one read from the styles, so the row
    // follows the pointer. Without either, the row is given no value.
    std::optional<double> shown = live ? live : common;
    if (shown) shown = axis_round(axis, *shown);
    space(2.0f);
    const std::optional<AxisChange> change = variable_font_axes(axis, columns, tokens.text_color(), shown);
    // Escape while this axis is dragged cancels the drag, whether or not
    // the row reported a value this frame; the press goes no further.
    if (live && take_escape_press()) {
      // The mark is stored first, then the dragged value is forgotten, ImGui lets go of the active
      // control and the preview ends. Escape is taken only when this axis has a dragged value;
      // otherwise the press is left for others.
      memory.store(cancelled_id, true);
      memory.remove<double>(live_id);
      ImGui::ClearActiveID();
      end_preview(app, {});
      continue;
    }
    if (!change) continue;
    // Drops whatever the row still reports after a cancel, the final value included, so nothing is
    // applied while the mark stands.
    if (memory.get<bool>(cancelled_id).value_or(false)) continue;
    json::Object variations;
    // Only the axis that moved is named, and `replace` is not sent, in contrast to the reset
    // below.
    variations.insert(axis.tag, change->value);
    json::Object args;
    args.insert("ids", node_ids_value(ids));
    args.insert("variations", json::Value(std::move(variations)));
    // The end of a change runs as a real command, while steps on the way only refresh the preview.
    // The dragged value is removed first, so the next frame reads the styles again.
    if (change->final) {
      memory.remove<double>(live_id);
      (void)run_command(app, "text.setVariations", json::Value(std::move(args)));
    } else {
      // Only a numeric value can be remembered for the row; any other kind is still previewed.
      if (change->value.is_number()) memory.store(live_id, change->value.as_f64());
      preview_command(app, "text.setVariations", json::Value(std::move(args)), {});
    }
  }

  // One style with axis values of its own is enough to offer the reset, even if the others have
  // none.
  const bool own_axes =
      std::any_of(styles.begin(), styles.end(), [](const doc::TextStyle& s) { return !s.variations.empty(); });
  if (own_axes) {
    space(8.0f);
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const std::string_view text = tr("Reset to style");
    // FLT_MAX and 0 mean no width limit and no wrapping, so this is the size of the text on a
    // single line. The size of 11 must match the one used for drawing below.
    const ImVec2 s = ImGui::GetFont()->CalcTextSizeA(11.0f, FLT_MAX, 0.0f, text.data(), text.data() + text.size());
    const Rect r{at.x, at.y, at.x + s.x, at.y + std::max(s.y, 16.0f)};
    // Reserves the space in the layout. The clicks and the text are handled separately on the same
    // spot, and neither would move the cursor for what follows.
    ImGui::Dummy({r.max_x - r.min_x, r.max_y - r.min_y});
    const ItemResponse response = sense_area(r, widget_id("ty_axis_reset"));
    describe_button(memory, response, text);
    if (response.hovered) show_tooltip(tr("Back to the values the font style implies"));
    ImGui::GetWindowDrawList()->AddText(face_for_size(ImGui::GetFont(), 11.0f), 11.0f, at,
                                        tokens.accent_color(), text.data(), text.data() + text.size());
    if (response.clicked) {
      json::Object args;
      args.insert("ids", node_ids_value(ids));
      // An empty object alone would name no axis to change; `replace` goes with it so that the
      // existing values are cleared.
      args.insert("variations", json::Value(json::Object{}));
      args.insert("replace", json::Value(true));
      (void)run_command(app, "text.setVariations", json::Value(std::move(args)));
    }
  }
}

}  // namespace

// Entry point, called each frame while the settings are shown. It picks the tab from memory, draws
// the tab strip and then only the body of the chosen tab.
void type_settings(EditorApp& app, const doc::Document& document, const TextTarget& target,
                   std::span<const doc::TextStyle> styles) {
  WidgetMemory& memory = widget_memory(ImGui::GetCurrentContext());
  const UiTokens tokens = ui_tokens(memory);
  // Captures by reference, so it is valid only during this call and must not be stored by a row.
  const TextSetter set = [&](std::string_view key, const json::Value& value) {
    run_text_style(target, app, key, value);
  };
  const text::FontFacePtr variable = variable_face_of(styles);
  std::vector<std::string_view> tabs = {"Basics", "Details"};
  // Added last so that "Basics" and "Details" keep the indices 0 and 1. Index 2 exists only with a
  // variable face, which is what lets the switch below dereference `variable`.
  if (variable) tabs.push_back("Variable");
  const WidgetId tab_id = widget_id("ty_settings_tab");
  std::size_t tab = memory.get<std::size_t>(tab_id).value_or(0);
  // The remembered tab can outlive its font: with 2 stored and a selection that has no variable
  // face, only two tabs remain and the first is shown.
  if (tab >= tabs.size()) tab = 0;

  ImGui::Indent(kIndent);
  space(8.0f);
  settings_tabs(tabs, tab, tokens.text_color(), tokens.text_secondary);
  // Stored after the strip is drawn, so the tab in use there is the one the next frame starts
  // from.
  memory.store(tab_id, tab);
  space(4.0f);
  switch (tab) {
    case 1: details_tab(app, document, target, styles); break;
    case 2: variable_tab(app, target, styles, *variable); break;
    default: basics_tab(app, document, target, styles, set); break;
  }
  space(8.0f);
  // Must undo the same amount as the Indent above, or whatever the window draws next would be
  // shifted.
  ImGui::Unindent(kIndent);
}

}  // namespace sketvane::ui
