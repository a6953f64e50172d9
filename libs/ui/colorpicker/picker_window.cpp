/*
 * Draws the colour picker's window for the target stored in the app and closes it when that target
 * no longer has a paint. Each frame takes the tab's document, reads the target's paint from it as
 * a copy, and passes that copy through the kind switch, the kind's own section, the colour area
 * and the swatches in turn. Each of them can edit the paint and apply it, so the later ones see
 * the change within the same frame. The window is open exactly as long as the app holds a target,
 * so closing means clearing it.
 */
#include "ui/colorpicker/picker_window.hpp"

#include <imgui.h>

#include <cmath>

#include "doc/tree/document.hpp"
#include "ui/a11y/a11y_state.hpp"
#include "ui/a11y/describe.hpp"
#include "ui/plugins_ui/plugins_window.hpp"
#include "ui/colorpicker/color_area.hpp"
#include "ui/colorpicker/color_target.hpp"
#include "ui/colorpicker/gradient_bar.hpp"
#include "ui/colorpicker/image_settings.hpp"
#include "ui/colorpicker/paint_kind.hpp"
#include "ui/colorpicker/pattern_settings.hpp"
#include "ui/colorpicker/swatches.hpp"
#include "ui/editor_app.hpp"
#include "ui/menus/menu_rows.hpp"
#include "ui/right/effect_edits.hpp"
#include "ui/text_faces.hpp"
#include "ui/translate.hpp"
#include "ui/ui_fonts.hpp"
#include "ui/widgets/buttons.hpp"
#include "ui/widgets/escape_levels.hpp"

namespace sketvane::ui {

namespace {

doc::Paint single_colour_paint(const doc::Color& c) { return solid_paint_of(c); }

// Finds the current paint of each kind of target. Targets that hold a bare colour give it as a
// solid paint, so the picker has one type to work with. An empty result means there is nothing
// left to edit, for example after the layer was deleted, and color_picker_window then closes the
// picker.
struct PaintReader {
  const doc::Document& document;
  std::optional<doc::NodeId> page;

  std::optional<doc::Paint> operator()(const ColorTarget::PageBackground&) const {
    const doc::Node* n = page ? document.node(*page) : nullptr;
    const auto* p = n ? n->as<doc::NodeKind::Page>() : nullptr;
    if (!p) return std::nullopt;
    return single_colour_paint(p->background);
  }
  std::optional<doc::Paint> operator()(const ColorTarget::LayerPaint& t) const {
    // With several layers the first one stands for all of them.
    const doc::Node* n = t.ids.empty() ? nullptr : document.node(t.ids.front());
    if (!n) return std::nullopt;
    const std::vector<doc::Paint>& list = t.fill ? n->fills.get() : n->strokes.get();
    // The list can have become shorter since the picker was opened, so the index is checked on
    // every read.
    if (t.index >= list.size()) return std::nullopt;
    return list[t.index];
  }
  std::optional<doc::Paint> operator()(const ColorTarget::LayerEffect& t) const {
    const doc::Node* n = t.ids.empty() ? nullptr : document.node(t.ids.front());
    if (!n || t.index >= n->cold().effects.size()) return std::nullopt;
    // An effect may have no colour in the requested place, and then the target has no paint.
    const std::optional<doc::Color> c =
        effect_colour(n->cold().effects[t.index], t.second ? EffectColour::Secondary : EffectColour::Primary);
    if (!c) return std::nullopt;
    return single_colour_paint(*c);
  }
  std::optional<doc::Paint> operator()(const ColorTarget::TextRange& t) const {
    const doc::Node* n = document.node(t.id);
    const auto* text = n ? n->as<doc::kinds::Text>() : nullptr;
    if (!text) return std::nullopt;
    // The text's own style applies unless a run covers the start of the range. A run's end is
    // exclusive: with runs 0 to 5 and 5 to 9, a start of 5 takes the second.
    const doc::TextStyle* style = &text->style;
    for (const doc::StyleRun& run : text->runs) {
      if (run.start <= t.start && t.start < run.end) {
        style = &run.style;
        break;
      }
    }
    // A style without fills of its own falls back to those of the node; an empty list set on the
    // style does not.
    const std::vector<doc::Paint>& fills = style->fills ? *style->fills : n->fills.get();
    if (fills.empty()) return std::nullopt;
    return fills.front();
  }
  std::optional<doc::Paint> operator()(const ColorTarget::VariableMode& t) const {
    const doc::Variable* v = doc::variable_by_id(document.variables, t.variable);
    if (!v) return std::nullopt;
    // Only the given mode is looked up; another mode's value doesn't stand in for it.
    const auto value = v->values.find(t.mode);
    if (value == v->values.end()) return std::nullopt;
    // The variable may hold something other than a colour.
    const auto* colour = std::get_if<doc::VariableValue::Color>(&value->second.value);
    if (!colour) return std::nullopt;
    return single_colour_paint(colour->value);
  }
  std::optional<doc::Paint> operator()(const ColorTarget::StylePaint& t) const {
    const doc::Style* style = doc::style_by_name(document.styles, t.style);
    const auto* paints = style ? std::get_if<doc::StyleKind::Paint>(&style->kind.value) : nullptr;
    if (!paints || t.index >= paints->paints.size()) return std::nullopt;
    return paints->paints[t.index];
  }
  // A value being edited live; the control's own value lives in the
  // editor's form or the engine's panel (see plugin_control_text).
  std::optional<doc::Paint> operator()(const ColorTarget::PluginControl& t) const {
    // Without pending text the result is empty here, and color_picker_window reads the control's
    // text instead.
    if (!t.pending) return std::nullopt;
    const std::optional<doc::Color> c = doc::Color::from_hex(*t.pending);
    if (!c) return std::nullopt;
    return single_colour_paint(*c);
  }
};

void header(const UiTokens& tokens, bool& close) {
  const ImVec2 at = ImGui::GetCursorScreenPos();
  // Reserves the whole header; the title and the button are then placed by coordinates on top of
  // it.
  ImGui::Dummy({kColorPickerWidth, 40.0f});
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const KitFont font = semibold_font(11.0f);
  const std::string_view title = tr("Custom");
  ImFont* face = font.font ? font.font : ImGui::GetFont();
  const ImVec2 size = face->CalcTextSizeA(11.0f, FLT_MAX, 0, title.data(), title.data() + title.size());
  dl->AddText(face_for_size(face, 11.0f), 11.0f, {at.x + 16, std::floor(at.y + 20 - size.y / 2)}, tokens.text,
              title.data(), title.data() + title.size());
  // The button's centre lies 20 from the right edge and 20 from the top, giving a 24 point square
  // with a 12 point icon in it.
  const float cx = at.x + kColorPickerWidth - 20, cy = at.y + 20;
  const Rect button{cx - 12, cy - 12, cx + 12, cy + 12};
  const ItemResponse r = sense_area(button, widget_id("cp_close"));
  describe_button(widget_memory(ImGui::GetCurrentContext()), r, tr("Close"));
  paint_icon(dl, {button.min_x + 6, button.min_y + 6, button.max_x - 6, button.max_y - 6}, Icon::Close, tokens.icon,
             ImGui::GetIO().DisplayFramebufferScale.x);
  // Only a flag is set, because the rest of the popup still has to be drawn with this target.
  if (r.clicked) close = true;
}

// The other targets store just a colour, so they have no place for a gradient, an image or a blend
// mode, and the picker leaves out the rows for those.
bool holds_whole_paint(const ColorTarget& target) {
  return std::holds_alternative<ColorTarget::LayerPaint>(target.value) ||
         std::holds_alternative<ColorTarget::TextRange>(target.value) ||
         std::holds_alternative<ColorTarget::StylePaint>(target.value);
}

// A solid paint gets no section, as the colour area alone edits it. Each test reads the paint's
// kind at that moment, not the kind the frame began with.
void paint_kind_section(EditorApp& app, const UiTokens& tokens, const ColorTarget& target, doc::Paint& paint,
                        const doc::Document* document) {
  if (std::holds_alternative<doc::Gradient>(paint.kind)) gradient_section(app, tokens, target, paint);
  if (std::holds_alternative<doc::ImagePaint>(paint.kind)) image_section(app, tokens, target, paint, document);
  if (std::holds_alternative<doc::PatternPaint>(paint.kind)) pattern_section(app, target, paint, document);
}

}  // namespace

std::optional<doc::Paint> target_paint(const doc::Document& document, std::optional<doc::NodeId> page,
                                       const ColorTarget& target) {
  return std::visit(PaintReader{document, page}, target.value);
}

// On a screen from 0 to 1440 with a panel of 240, the window starts at x = 1440 - 240 - 260 = 940.
// For a plugin's control it goes to the left of the plugin's window instead, 248 from its edge and
// level with its top.
Point picker_position(const Rect& screen, float right_panel_width, std::optional<Rect> plugin_window) {
  if (plugin_window) return {plugin_window->min_x - 248.0f, plugin_window->min_y};
  return {screen.max_x - right_panel_width - 260.0f, screen.min_y + kColorPickerTop};
}

void color_picker_popup(EditorApp& app, const UiTokens& tokens, bool& close, const ColorTarget& target,
                        doc::Paint& paint, const std::shared_ptr<const doc::Document>& document,
                        std::optional<doc::NodeId> page) {
  // The fixed spacing is what the row widths and indents in the sections add up with. Both ways
  // out of this function have to pop it.
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {8.0f, 8.0f});
  header(tokens, close);
  if (holds_whole_paint(target)) {
    paint_kind_switch(app, paint_kind_segments(), paint_kind_index(paint), paint, target);
    blend_mode_row(app, paint, target);
  }
  // The sections read the paint after the switch, so a new kind shows at
  // once; the colour area edits a solid paint or a gradient's stop.
  paint_kind_section(app, tokens, target, paint, document.get());
  // When this returns true the swatches are skipped for the frame and the popup ends here.
  if (color_area(app, target, paint, document.get(), tokens)) {
    ImGui::PopStyleVar();
    return;
  }
  if (document) {
    const engine::OpenDoc* tab = app.engine.active_tab();
    const bool editing = tab && tab->gesture.has_value();
    const std::vector<doc::Color> colours = picker_document_colors(widget_memory(ImGui::GetCurrentContext()),
                                                                   document, page, editing);
    // No caption is drawn above an empty list.
    if (!colours.empty()) {
      palette_caption(tr("On this page"), tokens.text_secondary);
      document_color_swatches(colours, app, target, paint);
    }
  }
  if (!app.recent_colors.empty()) {
    // A copy: a swatch click changes the list while it is drawn.
    const std::vector<doc::Color> recent = app.recent_colors;
    palette_caption(tr("Recent"), tokens.text_secondary);
    recent_color_swatches(recent, app, target, paint);
  }
  // The spacing of 8 before this item counts towards the bottom margin, so 4 more make 12.
  ImGui::Dummy({kColorPickerWidth, 12.0f - 8.0f});
  ImGui::PopStyleVar();
}

void color_picker_window(EditorApp& app) {
  if (!app.ui.color_target) return;
  // A copy, because the picker's own parts may clear or replace the stored target while this frame
  // still uses it.
  const ColorTarget target = *app.ui.color_target;
  const engine::OpenDoc* tab = app.engine.active_tab();
  // The frame's snapshot: commands the picker runs replace the tab's
  // document, and what is drawn after them still reads this one.
  const std::shared_ptr<const doc::Document> document = tab ? tab->document.shared() : nullptr;
  const std::optional<doc::NodeId> page = tab ? tab->page : std::nullopt;
  // The paint is the frame's working copy; editing it doesn't alter the document until a section
  // applies it.
  std::optional<doc::Paint> paint = document ? target_paint(*document, page, target) : std::nullopt;
  const auto* plugin = std::get_if<ColorTarget::PluginControl>(&target.value);
  if (document && plugin && !plugin->pending) {
    // Nothing held back: the control's current text, which must be a
    // colour like any other target's value.
    const std::optional<std::string> text = plugin_control_text(app, plugin->plugin, plugin->control);
    // Text that is missing or no hex colour leaves the paint empty, so the picker closes below.
    if (const std::optional<doc::Color> colour = text ? doc::Color::from_hex(*text) : std::nullopt) {
      paint = single_colour_paint(*colour);
    }
  }
  if (!paint) {
    app.ui.color_target.reset();
    return;
  }
  const UiTokens tokens = ui_tokens(widget_memory(ImGui::GetCurrentContext()));
  const ImGuiViewport* vp = ImGui::GetMainViewport();
  // The viewport need not start at 0, so its position is added to both corners.
  const Rect screen{vp->Pos.x, vp->Pos.y, vp->Pos.x + vp->Size.x, vp->Pos.y + vp->Size.y};
  const Point at = picker_position(screen, app.panel_widths[1],
                                   plugin ? plugin_window_rect(app, plugin->plugin) : std::nullopt);
  const PopupLook look{.margin = 0,
                       .radius = 8,
                       .fill = tokens.bg_panel,
                       .outline = tokens.border,
                       .outline_width = 1,
                       .shadow_dy = 4,
                       .blur = 16,
                       .shadow = tokens.shadow};
  // The header sets this from inside the popup's body, and it is acted on once the popup has been
  // drawn.
  bool close = false;
  (void)framed_popup("color_picker", at.x, at.y, kColorPickerWidth, look,
                     [&] { color_picker_popup(app, tokens, close, target, *paint, document, page); });
  if (!app.ui.color_target) return;  // the eyedropper closed it
  // escape_closes comes first so that it is called on every frame that gets here, even when the
  // close button was clicked.
  if (escape_closes(widget_id("color_picker"), WhileTyping::Closes) || close) {
    // Closing in the middle of a drag ends the drag first, while the target is still set.
    end_color_drag(app);
    app.ui.color_target.reset();
  }
}

}  // namespace sketvane::ui
