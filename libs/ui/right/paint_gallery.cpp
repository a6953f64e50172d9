/*
 * Builds sample layers through editor commands and draws the paint widgets on them.
 * make_paint_gallery_layers runs first and hands back the ids; draw_paint_gallery takes those ids
 * and looks the layers up in the active tab's document, so the tab they were made in has to be the
 * active one. The left column holds the property sections themselves, the right one single widgets
 * whose results are ignored. The first command that fails ends the making with an error text.
 */
#include "ui/right/paint_gallery.hpp"

#include <imgui.h>

#include "base/json/value.hpp"
#include "ui/editor_app.hpp"
#include "ui/right/appearance_section.hpp"
#include "ui/right/blend_mode_menu.hpp"
#include "ui/right/paint_lists.hpp"
#include "ui/right/paint_row.hpp"
#include "ui/right/paint_texts.hpp"
#include "ui/theme.hpp"
#include "ui/widget_memory.hpp"
#include "ui/widgets/labels.hpp"
#include "ui/widgets/menu_item.hpp"

namespace sketvane::ui::right {

namespace json = base::json;

namespace {

constexpr float kPanel = 248.0f;

// Turns the empty result of a failed command into a text that names it, such as "fill.add failed",
// which the callers pass on.
std::expected<json::Value, std::string> run(EditorApp& app, std::string_view command, json::Object args) {
  std::optional<json::Value> result = app.run_command(command, json::Value(std::move(args)));
  if (!result) return std::unexpected(std::string(command) + " failed");
  return std::move(*result);
}

json::Value id_list(const std::vector<doc::NodeId>& ids) {
  json::Array list;
  for (const doc::NodeId id : ids) list.emplace_back(id);
  return json::Value(std::move(list));
}

std::expected<doc::NodeId, std::string> rectangle(EditorApp& app, double x) {
  auto made = run(app, "node.create",
                  {{"type", json::Value("rectangle")},
                   {"x", json::Value::f64_or_null(x)},
                   {"y", json::Value(0)},
                   {"width", json::Value(80)},
                   {"height", json::Value(60)},
                   {"select", json::Value(false)}});
  if (!made) return std::unexpected(made.error());
  // The reply has to be an object whose id is an unsigned integer; any other shape gives an error
  // instead of an id that fits no layer.
  const json::Value* id = made->is_object() ? made->find("id") : nullptr;
  if (!id || id->kind() != json::Kind::U64) return std::unexpected(std::string("node.create gave no id"));
  return id->as_u64();
}

// The layer blend menu's body in a box drawn like an open popup.
void blend_menu_sample(const UiTokens& tokens, float width) {
  const std::size_t entries = blend_menu_entries(true).size();
  constexpr float kPad = 4.0f;
  // The child below is exactly this tall and has no scrollbar, so entries that need more than
  // kMenuItemHeight would be cut off at the end. The box around it is 8 taller, for the padding
  // above and below.
  const float body = static_cast<float>(entries) * kMenuItemHeight + 6.0f;
  const ImVec2 at = ImGui::GetCursorScreenPos();
  ImDrawList* list = ImGui::GetWindowDrawList();
  list->AddRectFilled(at, {at.x + width, at.y + body + 2 * kPad}, tokens.bg_popup, 8.0f);
  list->AddRect(at, {at.x + width, at.y + body + 2 * kPad}, tokens.border, 8.0f);
  ImGui::SetCursorScreenPos({at.x + kPad, at.y + kPad});
  ImGui::PushItemWidth(width - 2 * kPad);
  ImGui::BeginChild("gallery_blend_menu", {width - 2 * kPad, body}, false,
                    ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoScrollbar);
  (void)blend_mode_menu(true);
  ImGui::EndChild();
  ImGui::PopItemWidth();
  // The box and the child were placed by hand. The cursor goes to the box's lower edge and an
  // empty item tells ImGui the width used, so that the next widget starts below the box.
  ImGui::SetCursorScreenPos({at.x, at.y + body + 2 * kPad});
  ImGui::Dummy({width, 0.0f});
}

}  // namespace

// Does not take back what earlier commands made when a later one fails.
std::expected<PaintGalleryLayers, std::string> make_paint_gallery_layers(EditorApp& app) {
  PaintGalleryLayers out;
  auto card = rectangle(app, 0);
  if (!card) return std::unexpected(card.error());
  out.card = {*card};
  const json::Value card_ids = id_list(out.card);
  json::Object props{{"topLeftRadius", json::Value(4)},
                     {"topRightRadius", json::Value(4)},
                     {"bottomRightRadius", json::Value(12)},
                     {"bottomLeftRadius", json::Value(4)},
                     {"opacity", json::Value::f64_or_null(0.8)},
                     {"blend", json::Value("Multiply")}};
  if (auto r = run(app, "node.set", {{"ids", card_ids}, {"props", json::Value(std::move(props))}}); !r)
    return std::unexpected(r.error());
  // Bottom to top: the bound colour, an image, a gradient, a solid colour
  // at half opacity.
  const std::vector<std::pair<std::string, json::Object>> steps = {
      {"variable.createCollection", {{"name", json::Value("Theme")}}},
      {"variable.create",
       {{"collection", json::Value("Theme")},
        {"name", json::Value("brand/primary")},
        {"type", json::Value("color")},
        {"value", json::Value("#0D99FF")}}},
      {"node.set", {{"ids", card_ids}, {"props", json::Value(json::Object{{"fills", json::Value("#0D99FF")}})}}},
      {"variable.bind",
       {{"ids", card_ids}, {"field", json::Value("fills/0/color")}, {"variable", json::Value("brand/primary")}}},
      {"fill.add", {{"ids", card_ids}}},
      {"fill.set",
       {{"ids", card_ids},
        {"index", json::Value(1)},
        {"paint", json::Value(json::Object{{"type", json::Value("image")}, {"image", json::Value("ab12")}})}}},
      {"fill.add", {{"ids", card_ids}}},
      {"fill.set",
       {{"ids", card_ids},
        {"index", json::Value(2)},
        {"paint", json::Value(json::Object{
                      {"type", json::Value("gradient")},
                      {"kind", json::Value("linear")},
                      {"from", json::Value(json::Array{json::Value(0), json::Value::f64_or_null(0.5)})},
                      {"to", json::Value(json::Array{json::Value(1), json::Value::f64_or_null(0.5)})},
                      {"width", json::Value(json::Array{json::Value(0), json::Value(1)})},
                      {"stops", json::Value(json::Array{
                                    json::Value(json::Object{{"position", json::Value(0)}, {"color", json::Value("#F24822")}}),
                                    json::Value(json::Object{{"position", json::Value(1)}, {"color", json::Value("#FFCD29")}})})}})}}},
      {"fill.add", {{"ids", card_ids}}},
      {"fill.set", {{"ids", card_ids}, {"index", json::Value(3)}, {"color", json::Value("#14AE5C80")}}},
  };
  // The order matters. The collection and the variable exist before the bind, and setting `fills`
  // leaves one paint for it to address as fills/0/color. Each fill.add then makes the paint that
  // the following fill.set addresses by index, 1, 2 and 3, so the last one set is the topmost.
  for (const auto& [command, args] : steps)
    if (auto r = run(app, command, args); !r) return std::unexpected(r.error());

  for (const double x : {120.0, 240.0}) {
    auto made = rectangle(app, x);
    if (!made) return std::unexpected(made.error());
    out.mixed.push_back(*made);
  }
  // Both strokes are black and differ in alpha alone, hexadecimal 80 being about one half. That is
  // enough for common_paints to call the lists mixed, and the section draws its hint instead of
  // rows.
  const std::pair<std::size_t, const char*> strokes[] = {{0, "#000000"}, {1, "#00000080"}};
  for (const auto& [i, colour] : strokes) {
    json::Object props{{"strokes", json::Value(json::Array{json::Value(colour)})}};
    if (auto r = run(app, "node.set", {{"ids", id_list({out.mixed[i]})}, {"props", json::Value(std::move(props))}}); !r)
      return std::unexpected(r.error());
  }
  return out;
}

void draw_paint_gallery(EditorApp& app, const PaintGalleryLayers& layers) {
  const engine::OpenDoc* tab = app.engine.active_tab();
  if (!tab) return;
  // A copy of the handle, so the sections below read the same document even if a command run by
  // one of them puts another in the tab.
  const engine::DocHandle document = tab->document;
  WidgetMemory& memory = widget_memory(ImGui::GetCurrentContext());
  const UiTokens tokens = ui_tokens(memory);
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  ImGui::GetWindowDrawList()->AddRectFilled(
      origin, {origin.x + kPaintGalleryWidth, origin.y + kPaintGalleryHeight}, tokens.bg_panel);
  // The four corners shown as the Individual corners button leaves them.
  memory.store<bool>(widget_id("indep_corners"), true);
  constexpr ImGuiWindowFlags kFlags =
      ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse;
  ImGui::PushID("paint_gallery");
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {8.0f, 0.0f});
  ImGui::BeginChild("paint_gallery_panel", {kPanel, kPaintGalleryHeight}, false, kFlags);
  appearance_section(app, *document, layers.card, appearance_values(*document, layers.card));
  separator();
  fill_stroke_section(app, *document, layers.card, true, common_paints(*document, layers.card, true));
  separator();
  fill_stroke_section(app, *document, layers.mixed, false, common_paints(*document, layers.mixed, false));
  ImGui::EndChild();

  // 560 − 248 − 32 = 280, which leaves 16 on either side of the column.
  const float right = kPaintGalleryWidth - kPanel - 32.0f;
  ImGui::SetCursorScreenPos({origin.x + kPanel + 16.0f, origin.y + 16.0f});
  ImGui::BeginChild("paint_gallery_pieces", {right, kPaintGalleryHeight - 16.0f}, false, kFlags);
  blend_menu_sample(tokens, right);
  // The last fill is the topmost, here the solid colour at half opacity. The card has to be in the
  // document still and have at least one fill, as neither is checked.
  const doc::Paint& first = document->node(layers.card.front())->fills.get().back();
  // The callback is empty: a mode chosen here changes nothing in the document.
  paint_blend_dropdown(first, [](const doc::Paint&) {});
  ImGui::Dummy({1.0f, 12.0f});
  (void)color_swatch(widget_id("gallery_swatch"), first, 24.0f, false);
  // The swatch's 24 and this gap of 8 make the 32 taken off the text field's width, which comes to
  // 248.
  ImGui::SameLine(0.0f, 8.0f);
  (void)plain_text_field(widget_id("gallery_plain_text"), "14AE5C", right - 32.0f, "Color");
  ImGui::EndChild();
  ImGui::PopStyleVar();
  ImGui::PopID();
}

}  // namespace sketvane::ui::right
