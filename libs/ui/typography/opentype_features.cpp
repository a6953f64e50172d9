/*
 * Draws the feature rows afresh on every frame, in one pass over kOpenTypeFeatures. For each row
 * it reads the state from the document, reserves the space, senses the pointer, publishes the
 * accessibility node and then paints the box, the label and the tag. A click is only noted inside
 * the loop; once all rows are drawn, a single command carries it to all the ids.
 */
#include "ui/typography/opentype_features.hpp"

#include <imgui.h>

#include <cfloat>
#include <cmath>
#include <string>

#include "ui/a11y/describe.hpp"
#include "ui/command_runner.hpp"
#include "ui/text_faces.hpp"
#include "ui/theme.hpp"
#include "ui/translate.hpp"
#include "ui/typography/type_settings_values.hpp"
#include "ui/widget_memory.hpp"
#include "ui/widgets/buttons.hpp"

namespace sketvane::ui {

namespace json = base::json;

namespace {

constexpr float kRowHeight = 24.0f;
constexpr Rgba kWhite = IM_COL32(255, 255, 255, 255);

// Moves a coordinate to the nearest physical pixel: at scale 2, 10.3 becomes 21 / 2 = 10.5.
float snap(float v, float scale) { return std::round(v * scale) / scale; }

// Off is an outline, Mixed a filled box with a dash, and On a filled box with a tick.
void draw_box(ImDrawList* dl, const Rect& box, FeatureState state, const UiTokens& tokens) {
  const ImVec2 a{box.min_x, box.min_y}, b{box.max_x, box.max_y};
  if (state == FeatureState::Off) {
    dl->AddRect(a, b, tokens.border_strong, 3.0f, 0, 1.0f);
    return;
  }
  dl->AddRectFilled(a, b, tokens.accent_color(), 3.0f);
  const float cy = (box.min_y + box.max_y) * 0.5f;
  if (state == FeatureState::Mixed) {
    dl->AddLine({box.min_x + 3.5f, cy}, {box.max_x - 3.5f, cy}, kWhite, 1.5f);
    return;
  }
  // The tick on a 16-unit grid over the box less 1.5 points a side.
  const float scale = ImGui::GetIO().DisplayFramebufferScale.x > 0 ? ImGui::GetIO().DisplayFramebufferScale.x : 1.0f;
  const float x0 = box.min_x + 1.5f, y0 = box.min_y + 1.5f;
  // For the 14-point box of a row this is 11 / 16 = 0.6875 points.
  const float unit = (box.max_x - box.min_x - 3.0f) / 16.0f;
  const ImVec2 points[3] = {{snap(x0 + 3.0f * unit, scale), snap(y0 + 8.5f * unit, scale)},
                            {snap(x0 + 6.5f * unit, scale), snap(y0 + 12.0f * unit, scale)},
                            {snap(x0 + 13.0f * unit, scale), snap(y0 + 4.5f * unit, scale)}};
  // The stroke is a whole number of physical pixels and at least one: at scale 2 it is round(1.24)
  // / 2 = 0.5 points.
  const float width = std::max(std::round(0.9f * unit * scale), 1.0f) / scale;
  dl->AddPolyline(points, 3, kWhite, 0, width);
}

}  // namespace

void opentype_features(EditorApp& app, const doc::Document& document, std::span<const doc::NodeId> ids,
                       const text::FontFace* face) {
  WidgetMemory& memory = widget_memory(ImGui::GetCurrentContext());
  const UiTokens tokens = ui_tokens(memory);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  ImFont* font = ImGui::GetFont();
  // Holds the tag and the new value until the loop ends, so the command cannot run between two
  // rows.
  std::optional<std::pair<std::string_view, json::Value>> click;
  for (const OpenTypeFeature& feature : kOpenTypeFeatures) {
    const FeatureState state = feature_state(document, ids, feature);
    // A feature missing from the font dims the label and adds a tooltip, but the row still takes
    // clicks.
    const bool in_font = face_has_feature(face, feature.tag);
    const float width = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const Rect r{at.x, at.y, at.x + width, at.y + kRowHeight};
    ImGui::Dummy({width, kRowHeight});
    const ItemResponse response = sense_area(r, widget_id("ty_feature", feature.tag));
    const std::string_view label = tr(feature.label);
    A11yNode node = a11y_node_for(response, A11yRole::ToggleButton, label);
    // Mixed is neither on nor off, so no toggle state is written for it.
    if (state != FeatureState::Mixed) node.toggled = state == FeatureState::On;
    node.value = std::string(feature.tag);
    if (!in_font) node.description = std::string(tr("Not in this font"));
    a11y_publish(memory, std::move(node));
    if (response.has_focus) a11y_set_label(memory, label);
    if (response.hovered) {
      dl->AddRectFilled({r.min_x, r.min_y}, {r.max_x, r.max_y}, tokens.hover_fill(), 4.0f);
      if (!in_font) show_tooltip(tr("Not in this font"));
    }
    const float cy = (r.min_y + r.max_y) * 0.5f;
    const Rect box{r.min_x + 4.0f, cy - 7.0f, r.min_x + 18.0f, cy + 7.0f};
    draw_box(dl, box, state, tokens);
    const ImVec2 ls = font->CalcTextSizeA(11.0f, FLT_MAX, 0.0f, label.data(), label.data() + label.size());
    // Adding 0.5 before floor rounds the top of the text to a whole point.
    dl->AddText(face_for_size(font, 11.0f), 11.0f, {box.max_x + 8.0f, std::floor(cy - ls.y * 0.5f + 0.5f)},
                in_font ? tokens.text_color() : tokens.text_tertiary, label.data(),
                label.data() + label.size());
    const std::string_view tag = feature.tag;
    const ImVec2 ts = font->CalcTextSizeA(10.0f, FLT_MAX, 0.0f, tag.data(), tag.data() + tag.size());
    dl->AddText(face_for_size(font, 10.0f), 10.0f,
                {r.max_x - 6.0f - ts.x, std::floor(cy - ts.y * 0.5f + 0.5f)}, tokens.text_tertiary,
                tag.data(), tag.data() + tag.size());
    if (response.clicked && !click) click.emplace(feature.tag, feature_click_value(state, feature));
  }
  if (!click) return;
  // The arguments have the shape {"ids": [...], "features": {tag: value}}, with just the clicked
  // feature in it.
  json::Array list;
  for (const doc::NodeId id : ids) list.emplace_back(id);
  json::Object features;
  features.insert(std::string(click->first), std::move(click->second));
  json::Object args;
  args.insert("ids", json::Value(std::move(list)));
  args.insert("features", json::Value(std::move(features)));
  (void)run_command(app, "text.setFeatures", json::Value(std::move(args)));
}

}  // namespace sketvane::ui
