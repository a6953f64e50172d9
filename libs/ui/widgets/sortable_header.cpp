#include "ui/widgets/sortable_header.hpp"

#include "ui/widgets/kit_draw_p.hpp"

namespace sketvane::ui {

using namespace kit;

SortHeaderLook sort_header_look(const UiTokens& tokens, const Rect& cell, float title_width, bool right_aligned,
                                SortState state, bool hovered) {
  SortHeaderLook look;
  look.title_colour = state == 2 && !hovered ? tokens.text_secondary : tokens.text;
  look.title_x = right_aligned ? cell.max_x - kSortTitleInset - title_width : cell.min_x + kSortTitleInset;
  if (state == 0 || state == 1) {
    const float cx = right_aligned ? look.title_x - 6.0f : look.title_x + title_width + 6.0f;
    const float cy = centre_y(cell);
    // Down: the base 1.8 above the centre, the apex 2.7 below; up: mirrored.
    const float base = state == 0 ? cy - 1.8f : cy + 1.8f;
    const float apex = state == 0 ? cy + 2.7f : cy - 2.7f;
    look.arrow = std::array<Point, 3>{Point{cx - 3.0f, base}, Point{cx + 3.0f, base}, Point{cx, apex}};
  }
  look.rule = {cell.min_x, cell.max_y - 1.0f, cell.max_x, cell.max_y};
  return look;
}

ItemResponse sortable_column_header(const Rect& cell, std::string_view title, bool right_aligned, SortState state) {
  WidgetMemory& mem = memory();
  const UiTokens tokens = ui_tokens(mem);
  const bool sortable = state != -1;
  const ImGuiID id = region_part_id("sort_header", title, 0);
  ItemResponse response;
  response.id = id;
  response.rect = cell;
  response.senses_click = sortable;
  const ImRect bb = im_rect(cell);
  ImGui::ItemSize(bb);
  if (ImGui::ItemAdd(bb, sortable ? id : 0)) {
    if (sortable) {
      bool held = false;
      response.clicked = behave(bb, id, &response.hovered, &held);
    }
  }
  if (sortable && response.hovered) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
  A11yNode node = kit_node(id, sortable ? A11yRole::Button : A11yRole::Heading, cell, std::string(title));
  // The sort column says so, with the direction its arrow points, to
  // assistive technology (a downward arrow reads as descending).
  if (state == 0 || state == 1) {
    node.selected = true;
    node.value = state == 0 ? "descending" : "ascending";
  }
  a11y_publish(mem, std::move(node));

  ImFont* face = semibold_font();
  // The body text's size, in the semibold family.
  const float size = kTextSize;
  const SortHeaderLook look =
      sort_header_look(tokens, cell, text_size(title, size, face).x, right_aligned, state, response.hovered);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const ImVec4 clip(cell.min_x, cell.min_y, cell.max_x, cell.max_y);
  draw_text(dl, look.title_x, centre_y(cell), Anchor::LeftCentre, look.title_colour, title, size, face, &clip);
  if (look.arrow) {
    const auto& a = *look.arrow;
    dl->AddTriangleFilled(v2(a[0].x, a[0].y), v2(a[1].x, a[1].y), v2(a[2].x, a[2].y), tokens.accent);
  }
  fill(dl, look.rule, tokens.border, 0.0f);
  return response;
}

}  // namespace sketvane::ui
