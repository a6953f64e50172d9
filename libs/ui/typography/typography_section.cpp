/*
 * Draws the Typography section for the text layers of a selection and turns clicks and typed
 * values into property changes and commands. Layers, edited range and styles are worked out again
 * on each call, and nothing is drawn when the selection has no text layer. The rows place their
 * widgets by hand from one starting point and reserve their full height when they end. Values that
 * differ between layers reach the widgets as an empty optional. The type settings popup is drawn
 * from inside the alignment row, whose button it hangs below.
 */
#include "ui/typography/typography_section.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "ui/editor_app.hpp"
#include "ui/right/field_edit.hpp"
#include "ui/style_picker/style_picker.hpp"
#include "ui/translate.hpp"
#include "ui/typography/applied_style.hpp"
#include "ui/typography/bound_property_row.hpp"
#include "ui/typography/glyph_field.hpp"
#include "ui/typography/metrics_fields.hpp"
#include "ui/typography/text_targets.hpp"
#include "ui/typography/type_settings.hpp"
#include "ui/typography/typography_values.hpp"
#include "ui/variable_ui/picker_state.hpp"
#include "ui/a11y/focus_imgui.hpp"
#include "ui/widgets/buttons.hpp"
#include "ui/widgets/popup.hpp"
#include "ui/widgets/labels.hpp"
#include "ui/widgets/scrub_field.hpp"

namespace sketvane::ui {

namespace json = base::json;

namespace {

// The height each row reserves, whatever its widgets take up.
constexpr float kRow = 32.0f;

// One segment of a control: text is the English label, translated when it is drawn, and value is
// the string stored in the document when the segment is clicked.
struct SegmentChoice {
  Icon icon;
  std::string_view text;
  std::string_view value;
};

// The position in the table is matched with the numeric value of the stored enumeration, so
// entries must keep the enumeration's order. Moving one would highlight the wrong segment. The
// same holds for the two alignment tables.
constexpr std::array<SegmentChoice, 4> kResizing = {{{Icon::Hug, "Auto width", "widthAndHeight"},
                                                     {Icon::LayoutV, "Auto height", "height"},
                                                     {Icon::Fixed, "Fixed size", "none"},
                                                     {Icon::Dots, "Truncate text", "truncate"}}};
constexpr std::array<SegmentChoice, 4> kAlignH = {{{Icon::TextAlignLeft, "Align left", "left"},
                                                   {Icon::TextAlignCenter, "Align center", "center"},
                                                   {Icon::TextAlignRight, "Align right", "right"},
                                                   {Icon::TextAlignJustify, "Justify", "justified"}}};
constexpr std::array<SegmentChoice, 3> kAlignV = {{{Icon::TextTop, "Align top", "top"},
                                                   {Icon::TextMiddle, "Align middle", "middle"},
                                                   {Icon::TextBottom, "Align bottom", "bottom"}}};

// Builds the options anew on each call, so the labels follow the current translation.
template <std::size_t N>
std::vector<SegmentOption> options_of(const std::array<SegmentChoice, N>& table) {
  std::vector<SegmentOption> out;
  for (const SegmentChoice& c : table) out.push_back({c.icon, std::string(tr(c.text))});
  return out;
}

// A segmented control for a stored enumeration whose order is the table's.
template <std::size_t N, class E>
std::optional<std::string_view> segmented_choice(const std::array<SegmentChoice, N>& table, std::optional<E> common,
                                                 float segment_width) {
  // With no common value the index is only a filler, as segmented is also told that there is none.
  const std::size_t index = common ? static_cast<std::size_t>(*common) : 0;
  const auto clicked = segmented(options_of(table), common.has_value(), index, segment_width);
  // Nothing is returned without a click. The range check keeps the table lookup below within
  // bounds.
  if (!clicked || *clicked >= N) return std::nullopt;
  return table[*clicked].value;
}

// Builds the arguments of the path commands: the ids, and one named value. An empty key leaves the
// value out, which is how the remove command is sent with ids alone.
json::Value path_args(std::span<const doc::NodeId> ids, std::string_view key, json::Value value) {
  json::Object args;
  args.insert("ids", node_ids_value(ids));
  if (!key.empty()) args.insert(std::string(key), std::move(value));
  return json::Value(std::move(args));
}

json::Value number_or_null(double v) { return json::Value::f64_or_null(v); }

// A 32-point row; the cursor at its content area's top-left corner.
class SectionRow {
 public:
  // Remembers the row's corner, then moves the cursor 16 points in and 4 down, which centres a
  // 24-point widget in the 32-point row.
  explicit SectionRow(float available) : available_(available) {
    start_ = ImGui::GetCursorScreenPos();
    ImGui::SetCursorScreenPos({start_.x + 16.0f, start_.y + 4.0f});
  }
  // Goes back to the corner and submits one item of the full row size. The next row thus starts 32
  // points lower, wherever the widgets inside left the cursor.
  ~SectionRow() {
    ImGui::SetCursorScreenPos(start_);
    ImGui::Dummy({available_, kRow});
  }
  // A copy would run the destructor a second time and reserve the row twice.
  SectionRow(const SectionRow&) = delete;
  SectionRow& operator=(const SectionRow&) = delete;
  // Places the next item `gap` right of `right`.
  void next(float right, float gap = 8.0f) { ImGui::SetCursorScreenPos({right + gap, start_.y + 4.0f}); }
  // Only gives the left edge of a widget when read before that widget is drawn, since drawing
  // moves the cursor. The rows therefore save it first.
  float x() const { return ImGui::GetCursorScreenPos().x; }

 private:
  ImVec2 start_;
  float available_ = 0;
};

// Paragraph spacing on the left and the resizing choice on the right, each W wide.
void paragraph_row(EditorApp& app, const std::vector<doc::NodeId>& layers, const TextLayerCommons& common,
                   float A, float W) {
  SectionRow row(A);
  const float x0 = row.x();
  if (const auto typed = glyph_field(widget_id("ty_ps"), 2, paragraph_spacing_text(common.paragraph_spacing), W,
                                     tr("Paragraph spacing"))) {
    // The typed text is read together with the current common value, and when it gives no entry
    // the layers stay as they are.
    if (const auto v = paragraph_spacing_entry(*typed, common.paragraph_spacing)) {
      set_node_prop(app, layers, "paragraphSpacing", number_or_null(*v));
    }
  }
  row.next(x0 + W);
  // Four segments share the column, rounded down to whole points so that they never run past it: a
  // W of 101 gives segments of 25.
  if (const auto value = segmented_choice(kResizing, common.auto_resize, std::floor(W / 4.0f))) {
    set_node_prop(app, layers, "textAutoResize", json::Value(*value));
  }
}

// Horizontal alignment, vertical alignment and the settings button. With A at 240 the groups start
// at 16, 120 and 200, and the button ends at 224, which leaves the same 16-point margin as on the
// left.
void alignment_row(EditorApp& app, const std::vector<doc::NodeId>& layers, const TextLayerCommons& common, float A,
                   const std::function<void()>& settings_body) {
  SectionRow row(A);
  const float x0 = row.x();
  if (const auto value = segmented_choice(kAlignH, common.align_h, 24.0f)) {
    set_node_prop(app, layers, "textAlign", json::Value(*value));
  }
  // The group has four segments of 24 points, so its right edge is computed and not read back from
  // the widget.
  row.next(x0 + 24.0f * 4.0f);
  const float x1 = row.x();
  if (const auto value = segmented_choice(kAlignV, common.align_v, 24.0f)) {
    set_node_prop(app, layers, "textAlignVertical", json::Value(*value));
  }
  row.next(x1 + 24.0f * 3.0f);
  const ItemResponse settings =
      icon_button(widget_id("ty_settings"), Icon::Dots, 24.0f, type_settings_popup_open(), tr("Type settings"));
  PopupSettings popup = popup_below(settings);
  popup.min_width = kTypeSettingsWidth;
  show_popup(popup, [&] {
    // The body runs before Escape is tested, so a row that wants the key press can take it first
    // in the same frame.
    settings_body();
    // Escape closes the popup, unless a row took it (an axis drag
    // cancels) or a field is being typed into or dragged.
    if (!ImGui::IsAnyItemActive() && take_escape_press()) ImGui::CloseCurrentPopup();
  });
}

// Shows the path controls when path_places gives a result for the text layers. Otherwise it shows
// a button to put the text on a path, or no row at all when the selection does not allow that.
void path_row(EditorApp& app, const doc::Document& document, const std::vector<doc::NodeId>& layers,
              std::span<const doc::NodeId> selection, float A) {
  const auto places = path_places(document, layers);
  if (!places) {
    // This return comes before a SectionRow is made, so no empty space is left in the section.
    if (!offers_text_on_path(document, selection)) return;
    SectionRow row(A);
    // The command gets the whole selection and not just the text layers, as the check above was
    // also made on the selection.
    if (button(tr("Put text on path"), false).clicked) {
      (void)app.run_command("text.onPath", json::Value(json::Object{{"ids", node_ids_value(selection)}}));
    }
    return;
  }
  SectionRow row(A);
  const float x0 = row.x();
  // Both flags start true and are cleared by the first layer that breaks them. Starts are compared
  // exactly, without a tolerance.
  bool same_start = true, all_flipped = true;
  for (const PathPlace& p : *places) {
    same_start = same_start && p.start == places->front().start;
    all_flipped = all_flipped && p.flip;
  }
  const std::optional<double> start =
      same_start ? std::optional<double>(places->front().start * 100.0) : std::nullopt;
  // The start is stored as a fraction and edited as a percentage, so 0.25 shows as 25%. An empty
  // start shows the word for mixed.
  const ScrubResult result = scrub_field(widget_id("ty_path_start"), LeadHidden{std::string(tr("Start on path"))},
                                         start, "%", 96.0f, 1.0, NotBindable{}, tr("Mixed"));
  std::optional<double> value;
  bool dragged = false, released = false;
  if (const auto* edit = std::get_if<FieldEdit>(&result.change)) {
    // scrubbing tells a drag from a typed value, and released marks the end of the drag.
    value = edit->value;
    dragged = edit->scrubbing;
    released = edit->released;
  } else if (const auto* op = std::get_if<FieldArithmetic>(&result.change); op && op->op == ArithOp::Add) {
    value = op->value;
  }
  if (value) {
    // Back from the percentage to the stored fraction: 25 is sent as 0.25, for all text layers.
    const json::Value args = path_args(layers, "start", number_or_null(*value / 100.0));
    // The steps of a drag go through the gesture call, which is told when the mouse is released,
    // while a typed value runs as a single command.
    if (dragged) {
      run_gesture_command(app, "Start on path", "text.pathOptions", args, released);
    } else {
      (void)app.run_command("text.pathOptions", args);
    }
  }
  row.next(x0 + 96.0f);
  const float x1 = row.x();
  // The button is lit only when all layers are flipped, and a click sends the opposite. If just
  // some are flipped, the first click flips all and the next one turns all back.
  if (icon_button(widget_id("ty_path_flip"), Icon::FlipV, 24.0f, all_flipped, tr("Flip text to the other side"))
          .clicked) {
    (void)app.run_command("text.pathOptions", path_args(layers, "flip", json::Value(!all_flipped)));
  }
  row.next(x1 + 24.0f);
  // Removing is an action without an on or off state, so the state is left empty where the flip
  // button passes one.
  if (icon_button(widget_id("ty_path_remove"), Icon::Detach, 24.0f, std::nullopt, tr("Remove text from path"))
          .clicked) {
    (void)app.run_command("text.removeFromPath", path_args(layers, {}, {}));
  }
}

}  // namespace

// The id comes from the same widget name as the button in alignment_row, so both strings must
// change together. The context is tested first because ImGui::IsPopupOpen needs a current one.
bool type_settings_popup_open() {
  return ImGui::GetCurrentContext() &&
         ImGui::IsPopupOpen(static_cast<ImGuiID>(popup_id_of(widget_id("ty_settings"))), ImGuiPopupFlags_None);
}

// Works out the layers, range and styles once and hands the same values to all rows and to the
// popup, so they agree within a frame.
void typography_section(EditorApp& app, const doc::Document& document, std::span<const doc::NodeId> selection,
                        const FamilyPreview& preview) {
  const std::vector<doc::NodeId> layers = text_layer_ids(document, selection);
  if (layers.empty()) return;
  const EditedTextRange range = edited_text_range(app.engine);
  // Uses the edited range too, so during text editing the styles can be those of the selected
  // characters and not of the whole layer.
  const std::vector<doc::TextStyle> styles = distinct_text_styles(document, layers, range);
  const TextTarget target{layers, range};

  const std::vector<SectionAction> actions = {{Icon::Variable, std::string(tr("Apply variable to text")), {}},
                                              {Icon::Styles, std::string(tr("Text styles")), {}}};
  if (const auto clicked = section_header(tr("Typography"), false, actions)) {
    // The index is the position in actions: 0 is the variable button, the other one opens the
    // style picker. A new action needs its own branch here.
    if (*clicked == 0) {
      const ImVec2 mouse = ImGui::GetIO().MousePos;
      // ImGui reports an invalid position when there is no mouse, and the picker then opens at the
      // origin.
      const Point at = ImGui::IsMousePosValid(&mouse) ? Point{mouse.x, mouse.y} : Point{0, 0};
      open_binding_picker(widget_memory(ImGui::GetCurrentContext()), layers, "characters", PickerType::String, at);
    } else {
      open_style_picker(app, layers, StyleSlot::Text);
    }
  }
  bound_property_row(app, document, layers, "characters", PickerType::String,
                     {ChipLabel::IconLabel{Icon::Text, std::string(tr("Text"))}},
                     std::numeric_limits<float>::infinity());
  style_label(app, document, layers, StyleSlot::Text);
  // True when one shared text style applies to the whole target. The metric fields are then left
  // out, since the style sets those values.
  const bool one_style =
      std::holds_alternative<SharedStyle::Id>(applied_style_id(document, layers, StyleSlot::Text, range).value);
  const float A = ImGui::GetContentRegionAvail().x;
  // Half of what remains after the two 16-point margins and the 8-point gap: an A of 240 gives a W
  // of 100.
  const float W = (A - 32.0f - 8.0f) * 0.5f;
  if (!one_style) text_metrics_fields(app, layers, styles, range.present, target, preview);
  const TextLayerCommons common = text_layer_commons(document, layers);
  paragraph_row(app, layers, common, A, W);
  // The body captures by reference, which holds because alignment_row calls it before it returns
  // and does not keep it.
  alignment_row(app, layers, common, A, [&] { type_settings(app, document, target, styles); });
  // Gets both lists: the layers for text already on a path, the full selection for the offer to
  // put text on one.
  path_row(app, document, layers, selection, A);
}

}  // namespace sketvane::ui
