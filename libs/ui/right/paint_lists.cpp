/*
 * Draws the Fill or Stroke section and works out which paint list it shows. PaintsStep compares
 * the selected layers' lists and yields one common list or the mixed state. fill_stroke_section
 * turns that into rows or a hint, or hands over to text_selection_fill while characters of a
 * selected text layer are selected for editing. Edits go out as commands, and the text row's
 * swatch aims app.ui.color_target at the characters. Paint indices run bottom to top while rows
 * run top to bottom, and a move shifts the picker's index along with the paints.
 */
#include "ui/right/paint_lists.hpp"

#include "ui/right/field_edit.hpp"
#include "ui/style_picker/style_picker.hpp"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "base/json/value.hpp"
#include "engine/cmd/text_session.hpp"
#include "ui/a11y/a11y_state.hpp"
#include "ui/a11y/describe.hpp"
#include "ui/editor_app.hpp"
#include "ui/right/paint_row.hpp"
#include "ui/right/paint_texts.hpp"
#include "ui/right/panel_rows.hpp"
#include "ui/right/stroke_weight.hpp"
#include "ui/text_faces.hpp"
#include "ui/theme.hpp"
#include "ui/translate.hpp"
#include "ui/widgets/buttons.hpp"
#include "ui/widgets/labels.hpp"
#include "ui/widgets/reorder.hpp"
#include "ui/widgets/text_fields.hpp"

namespace sketvane::ui {

namespace json = base::json;

namespace {

constexpr float kTextSize = 11.0f;

WidgetMemory& memory() { return widget_memory(ImGui::GetCurrentContext()); }

const std::vector<doc::Paint>& paints_of(const doc::Node& node, bool fills) {
  return fills ? node.fills.get() : node.strokes.get();
}

// A full-width row of the given height; its rectangle.
Rect allocate_row(float height) {
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const float width = ImGui::GetContentRegionAvail().x;
  ImGui::Dummy({width, height});
  return {at.x, at.y, at.x + width, at.y + height};
}

// `cy` is the middle of the line, not its top. Both coordinates are rounded down to whole pixels
// so that the small glyphs stay sharp: a middle of 16 and a height of 13 give 9.5, drawn at 9.
void draw_text(float x, float cy, Rgba colour, std::string_view text) {
  ImFont* font = ImGui::GetFont();
  const ImVec2 size = font->CalcTextSizeA(kTextSize, FLT_MAX, 0.0f, text.data(), text.data() + text.size());
  ImGui::GetWindowDrawList()->AddText(face_for_size(font, kTextSize), kTextSize,
                                      {std::floor(x), std::floor(cy - size.y / 2)}, colour, text.data(),
                                      text.data() + text.size());
}

// A text that names something for assistive technology, without action.
void publish_text(WidgetId id, const Rect& rect, std::string_view text) {
  A11yNode node;
  node.id = id;
  node.role = A11yRole::ListItem;
  node.bounds = rect;
  node.label = std::string(text);
  a11y_publish(memory(), std::move(node));
}

json::Value text_style_args(doc::NodeId id, std::uint64_t start, std::uint64_t end, json::Value fills) {
  return json::Value(json::Object{{"id", json::Value(id)},
                                  {"start", json::Value(start)},
                                  {"end", json::Value(end)},
                                  {"textFills", std::move(fills)}});
}

void text_selection_fill(EditorApp& app, const doc::Document& document, const engine::EditedText& edited) {
  const UiTokens tokens = ui_tokens(memory());
  section_header(tr("Fill"), false, {});
  const std::optional<std::vector<doc::Paint>> fills =
      selection_fills(document, edited.node, edited.start, edited.end);
  const Rect row = allocate_row(right::kPropertyRowHeight);
  const Rect inner{row.min_x + 16, row.min_y + 4, row.max_x - 16, row.max_y - 4};
  const float cy = (row.min_y + row.max_y) / 2;
  const float x0 = inner.min_x;
  const Rect button{inner.max_x - 24, cy - 12, inner.max_x, cy + 12};
  if (fills && !fills->empty()) {
    const doc::Paint& first = fills->front();
    const Rect square{x0 + 4, cy - 8, x0 + 20, cy + 8};
    paint_swatch(ImGui::GetWindowDrawList(), square, first);
    // The swatch opens the colour picker on the selected characters' fill.
    const ItemResponse swatch = sense_area({square.min_x - 2, square.min_y - 2, square.max_x + 2, square.max_y + 2},
                                           widget_id("range_swatch"));
    A11yNode node = a11y_node_for(swatch, A11yRole::ColorWell, tr("Color"));
    a11y_publish(memory(), std::move(node));
    if (swatch.clicked) app.ui.color_target = ColorTarget{ColorTarget::TextRange{edited.node, edited.start, edited.end}};
    if (const auto* solid = std::get_if<doc::SolidPaint>(&first.kind)) {
      const std::string shown = solid->color.to_hex_rgb();
      const std::optional<std::string> typed =
          editable_label(widget_id("range_hex"), shown, {x0 + 28, inner.min_y + 4, button.min_x - 8, inner.max_y - 4},
                         LabelFont{.size = kTextSize}, tr("Color"));
      if (typed) {
        // Unreadable text is dropped without a message. A readable colour goes out as a list of
        // one, so it stands for the characters' whole fill and not just for the first paint.
        if (const std::optional<doc::Color> colour = doc::Color::from_hex(*typed)) {
          (void)app.run_command("text.style", text_style_args(edited.node, edited.start, edited.end,
                                                              json::Value(json::Array{json::Value(colour->to_hex())})));
        }
      }
    } else {
      draw_text(x0 + 28, cy, tokens.text, tr("Gradient"));
      publish_text(widget_id("range_kind"), {x0 + 28, inner.min_y, button.min_x - 8, inner.max_y}, tr("Gradient"));
    }
  } else {
    draw_text(x0 + 28, cy, tokens.text, tr("Mixed"));
    // A click aims the colour picker at the characters: one colour picked
    // there replaces their different fills.
    const ItemResponse mixed =
        sense_area({x0 + 28, inner.min_y, button.min_x - 8, inner.max_y}, widget_id("range_mixed"));
    describe_button(memory(), mixed, tr("Mixed"));
    if (mixed.clicked) app.ui.color_target = ColorTarget{ColorTarget::TextRange{edited.node, edited.start, edited.end}};
  }
  ImGui::SetCursorScreenPos({button.min_x, button.min_y});
  if (icon_button(widget_id("range_detach"), Icon::Detach, 24.0f, std::nullopt, tr("Use the layer's fill")).clicked) {
    (void)app.run_command("text.style", text_style_args(edited.node, edited.start, edited.end, json::Value()));
  }
  // Placing the button moved the cursor, so it is set back under the row; the empty item makes
  // ImGui count that position as used.
  ImGui::SetCursorScreenPos({row.min_x, row.max_y});
  ImGui::Dummy({0, 0});
}

}  // namespace

CommonPaints common_paints(const doc::Document& document, std::span<const doc::NodeId> ids, bool fills) {
  return common_paints(selected_records(document, ids), fills);
}

namespace {

// The list layer by layer: the first existing layer's, until another differs.
class PaintsStep {
 public:
  explicit PaintsStep(bool fills = true) : fills_(fills) {}
  // Layers without a node are skipped, and nothing is compared once two lists differ. With red,
  // red, blue, green the third layer sets mixed_ and the fourth returns at once.
  void add(const SelectedLayer& layer) {
    const doc::Node* node = layer.node;
    if (!node || mixed_) return;
    const std::vector<doc::Paint>& paints = paints_of(*node, fills_);
    if (!first_) {
      first_ = &paints;
      return;
    }
    // Shared lists are one record: equal without a look inside.
    if (&paints != first_ && paints != *first_) mixed_ = true;
  }
  bool mixed() const { return mixed_; }
  // The one place in the step where the paints are copied. No existing layer gives the same
  // default value as lists that differ; `mixed` is cleared only when at least one list was read
  // and the rest agreed with it.
  CommonPaints result() const {
    CommonPaints out;
    if (!first_ || mixed_) return out;
    out.mixed = false;
    out.paints = *first_;
    return out;
  }

 private:
  bool fills_ = true;
  bool mixed_ = false;
  // Points into a node of the document, so the document has to outlive the step.
  const std::vector<doc::Paint>* first_ = nullptr;
};

}  // namespace

CommonPaints common_paints(std::span<const SelectedLayer> layers, bool fills) {
  return fold_layers(layers, PaintsStep(fills));
}

std::unique_ptr<LayerFold<CommonPaints>> paints_fold(bool fills) {
  return std::make_unique<FoldOf<CommonPaints, PaintsStep>>(PaintsStep(fills));
}

// None has three causes the caller cannot tell apart: the layer is no text, no span touches the
// range, or the touched spans have different fills.
std::optional<std::vector<doc::Paint>> selection_fills(const doc::Document& document, doc::NodeId layer,
                                                       std::uint64_t start, std::uint64_t end) {
  const doc::Node* node = document.node(layer);
  const auto* text = node ? node->as<doc::NodeKind::Text>() : nullptr;
  if (!text) return std::nullopt;
  std::optional<std::vector<doc::Paint>> out;
  for (const doc::StyleSpan& span : doc::style_spans(*text)) {
    // Both the span and the range leave out their end. With spans 0 to 5 and 5 to 9, a range of 3
    // to 7 touches both, while 5 to 9 skips the first because 5 < 5 is false.
    if (!(span.start < end && start < span.end)) continue;
    // A span without fills of its own shows the layer's, so it can agree with a span that has the
    // same paints set explicitly.
    const std::vector<doc::Paint>& fills =
        span.style && span.style->fills ? *span.style->fills : node->fills.get();
    if (!out) {
      out = fills;
    } else if (*out != fills) {
      return std::nullopt;
    }
  }
  return out;
}

// Where the paint at `index` ends up when the one at `from` is taken out and put in at `to`, a
// position counted after the removal. Moving 0 to 2 takes 2 to 1, since the gap closes and the
// insertion comes after it; moving 3 to 0 takes 0 to 1.
std::size_t index_after_move(std::size_t index, std::size_t from, std::size_t to) {
  if (index == from) return to;
  const std::size_t i = from < index ? index - 1 : index;
  return i >= to ? i + 1 : i;
}

void fill_stroke_section(EditorApp& app, const doc::Document& document, const std::vector<doc::NodeId>& ids,
                         bool fills, const CommonPaints& list, const StrokeWeightValues* stroke_weight) {
  if (fills) {
    const std::optional<engine::EditedText> edited = engine::text_edit_session(app.engine);
    // The range has to hold at least one character: with a bare caret, or when the edited layer is
    // not among `ids`, the layers' own list is shown.
    if (edited && edited->start < edited->end && !ids.empty() &&
        std::find(ids.begin(), ids.end(), edited->node) != ids.end()) {
      text_selection_fill(app, document, *edited);
      return;
    }
  }
  const UiTokens tokens = ui_tokens(memory());
  const std::string_view title = tr(fills ? "Fill" : "Stroke");
  // The positions matter: the header's answer is compared below with 0 for Styles and 1 for the
  // plus button.
  const std::vector<SectionAction> actions = {
      {Icon::Styles, std::string(tr("Styles"))}, {Icon::Plus, std::string(tr(fills ? "Add fill" : "Add stroke"))}};
  const StyleSlot slot = fills ? StyleSlot::Fill : StyleSlot::Stroke;
  const std::optional<std::size_t> action = section_header(title, list.mixed || list.paints.empty(), actions);
  // `list` was read before the command runs, so this call still draws the paints as they were.
  if (action == std::size_t{1}) {
    (void)app.run_command(fills ? "fill.add" : "stroke.add",
                          json::Value(json::Object{{"ids", node_ids_value(ids)}}));
  } else if (action == std::size_t{0}) {
    open_style_picker(app, ids, slot);
  }
  style_label(app, document, ids, slot);
  // Ends before the rows, the drag and the stroke weight: layers that differ have no single list
  // whose indices the commands could name.
  if (list.mixed) {
    const std::string_view hint = tr("Click + to replace mixed content");
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const float width = ImGui::GetContentRegionAvail().x;
    const float height = ImGui::GetFont()->CalcTextSizeA(kTextSize, FLT_MAX, 0.0f, hint.data(), hint.data() + hint.size()).y + 12;
    ImGui::Dummy({width, height});
    draw_text(at.x + 16, at.y + height / 2, tokens.text_secondary, hint);
    publish_text(widget_id("paint_hint", fills ? "fills" : "strokes"), {at.x, at.y, at.x + width, at.y + height}, hint);
    return;
  }
  ReorderList drag = begin_reorder_list(widget_id("list_drag", fills ? "fills" : "strokes"), true);
  const PaintRowColours colours = paint_row_colours(tokens);
  // Runs from the last paint, the topmost, down to 0. The test comes before the decrement, so an
  // empty list gives no pass and `i` never wraps inside the body: three paints give 2, 1, 0.
  for (std::size_t i = list.paints.size(); i-- > 0;) {
    const Rect row = allocate_row(right::kPropertyRowHeight);
    const Rect inner{row.min_x + 16, row.min_y + 4, row.max_x - 16 - 56, row.max_y - 4};
    paint_row(app, document,
              PaintRow{.colours = colours,
                       .paint = &list.paints[i],
                       .is_fill = fills,
                       .index = i,
                       .ids = &ids,
                       .set_command = fills ? "fill.set" : "stroke.set"},
              inner);
    const doc::Paint& paint = list.paints[i];
    // The key is the paint's index in the list, not the row's position on screen, so the drop
    // below can send it as `from`.
    reorder_row(drag, i, row, row, [&paint] { return paint_label(paint); });
  }
  if (const std::optional<ReorderMove> move = reorder_drop(drag)) {
    const std::size_t from = move->key, to = move->index;
    const bool moved = app.run_command(fills ? "fill.move" : "stroke.move",
                                       json::Value(json::Object{{"ids", node_ids_value(ids)},
                                                                {"from", json::Value(std::uint64_t{from})},
                                                                {"to", json::Value(std::uint64_t{to})}}))
                           .has_value();
    // The colour picker stays on the same paint; its layers are not compared.
    auto* target = app.ui.color_target ? std::get_if<ColorTarget::LayerPaint>(&app.ui.color_target->value) : nullptr;
    // Done only after a successful move and for a picker aimed at the same kind of list. Aimed at
    // 2 while 0 moves to 2, it goes to 1.
    if (moved && target && target->fill == fills) target->index = index_after_move(target->index, from, to);
  }
  if (!fills && stroke_weight && !list.paints.empty()) stroke_weight_block(app, document, ids, *stroke_weight);
}

}  // namespace sketvane::ui
