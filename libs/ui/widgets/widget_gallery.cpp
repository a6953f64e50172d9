/*
 * Lays out one fixed scene in two child windows side by side over a painted background. The left
 * column's sections read their values from GalleryState, hand them to the widgets and store what
 * comes back, so a change shows when the scene is drawn again. The right column's sections here
 * take no state. Widgets placed by an explicit screen rectangle are followed by a Dummy that
 * reserves their space in the layout; without it the next widget would be drawn over them.
 */
#include "ui/widgets/widget_gallery.hpp"

#include <imgui.h>

#include "doc/tree/node.hpp"
#include "ui/widgets/buttons.hpp"
#include "ui/widgets/gallery_section_b.hpp"
#include "ui/widgets/kit_draw_p.hpp"
#include "ui/widgets/labels.hpp"
#include "ui/widgets/scrub_field.hpp"
#include "ui/widgets/sortable_header.hpp"
#include "ui/widgets/text_fields.hpp"

namespace sketvane::ui {

using namespace kit;

namespace {

// Width of the left column. After the 16 points between the columns, the right one gets 560 - 260
// - 16 = 284.
constexpr float kColumn = 260.0f;

// ImGui adds its own item spacing around the Dummy, so the visible distance is larger than `h`.
void gap(float h = 6.0f) { ImGui::Dummy(ImVec2(1.0f, h)); }

// A response that is not an edit leaves `value` alone, so the result can be passed in each frame
// without a check.
void take_value(const FieldResponse& change, double& value) {
  if (const auto* set = std::get_if<FieldEdit>(&change)) value = set->value;
}

void buttons_section(GalleryState& s) {
  section_header("Buttons", false, {{Icon::Plus, "Add"}, {Icon::Minus, "Remove"}, {Icon::Dots, "More"}});
  ImGui::Indent(16.0f);
  if (button("Primary", true).clicked) ++s.clicks;
  ImGui::SameLine(0.0f, 8.0f);
  if (button("Secondary", false).clicked) ++s.clicks;
  ImGui::SameLine(0.0f, 8.0f);
  // The result is dropped: the last argument disables this button, and it has no part in the click
  // count.
  button("Disabled", true, false);
  gap();
  const ImVec2 at = ImGui::GetCursorScreenPos();
  for (int i = 0; i < 3; ++i) {
    const Icon icons[] = {Icon::AlignLeft, Icon::AlignHCenter, Icon::AlignRight};
    const char* tips[] = {"Align left", "Align centre", "Align right"};
    // Buttons of 24 points at a step of 28 leave 4 between them. Three steps make the 84 points
    // reserved after the loop.
    const float x = at.x + static_cast<float>(i) * 28.0f;
    // The loop index is part of the id. With one shared id the three buttons would be the same
    // widget to ImGui.
    if (icon_button_at({x, at.y, x + 24.0f, at.y + 24.0f},
                       widget_id("gallery_icon", static_cast<std::uint64_t>(i)), icons[i], tips[i])) {
      ++s.clicks;
    }
  }
  ImGui::Dummy(ImVec2(84.0f, 24.0f));
  ImGui::Unindent(16.0f);
}

void choices_section(GalleryState& s) {
  section_header("Choices", false, {});
  ImGui::Indent(16.0f);
  // The row is given the current value and reports a click; the flip happens here. The state
  // therefore stays in GalleryState.
  if (check_row(s.checked, "Clip content")) s.checked = !s.checked;
  if (check_row(s.unchecked, "Show in exports")) s.unchecked = !s.unchecked;
  // Both rows compare against the one index in `s.radio`, so choosing one deselects the other.
  if (radio_row(s.radio == 0, "Fixed width")) s.radio = 0;
  if (radio_row(s.radio == 1, "Hug contents")) s.radio = 1;
  gap();
  const std::vector<SegmentOption> options{
      {Icon::TextAlignLeft, "Left"}, {Icon::TextAlignCenter, "Centre"}, {Icon::TextAlignRight, "Right"}};
  // Empty when no segment was picked this frame. `s.segment` must not be negative, as the cast
  // would turn it into a huge index.
  if (const auto i = segmented(options, true, static_cast<std::size_t>(s.segment), 32.0f))
    s.segment = static_cast<int>(*i);
  gap();
  dropdown("Pass through", 200.0f, DropdownIcon{Icon::Blend});
  gap(4.0f);
  // The text is much longer than 200 points can hold, to show how a dropdown treats an overlong
  // value.
  dropdown("A very long style name that does not fit", 200.0f, DropdownColorDot{hex(0x14AE5C)});
  ImGui::Unindent(16.0f);
}

// Two scrub fields of 110 points with 8 between them make 228, the width the single fields below
// use, so their right edges line up.
void fields_section(GalleryState& s) {
  section_header("Fields", false, {{Icon::Variable, "Variables"}});
  ImGui::Indent(16.0f);
  take_value(
      scrub_field(widget_id("gallery_w"), LeadText{"W"}, s.width, "", 110.0f, 1.0, Unbound{}, "Mixed").change,
      s.width);
  ImGui::SameLine(0.0f, 8.0f);
  // `s.mixed` starts empty, the case of layers whose values differ. The response is dropped, so an
  // edit here does not stick.
  scrub_field(widget_id("gallery_h"), LeadText{"H"}, s.mixed, "", 110.0f, 1.0, NotBindable{}, "Mixed");
  gap(4.0f);
  take_value(scrub_field(widget_id("gallery_opacity"), LeadIcon{Icon::Opacity, "Opacity"}, s.opacity, "%",
                         110.0f, 1.0, NotBindable{}, "Mixed")
                 .change,
             s.opacity);
  ImGui::SameLine(0.0f, 8.0f);
  // Shows the bound look with a constant value. The response is ignored, so neither a detach nor a
  // picker request changes the scene.
  scrub_field(widget_id("gallery_gap"), LeadIcon{Icon::Gap, "Gap"}, 16.0, "", 110.0f, 1.0,
              BoundVariable{"spacing/md"}, "Mixed");
  gap(4.0f);
  if (auto t = text_field(widget_id("gallery_text_field"), s.text_field, 228.0f, "Search layers"))
    s.text_field = *t;
  gap(4.0f);
  const ImVec2 at = ImGui::GetCursorScreenPos();
  // text_edit works in screen coordinates, so its rectangle is built from the cursor position read
  // just before.
  if (auto t = text_edit(widget_id("gallery_text_edit"), s.text_edit,
                         {at.x, at.y, at.x + 228.0f, at.y + 24.0f}, "", "Text")) {
    s.text_edit = *t;
  }
  ImGui::Dummy(ImVec2(228.0f, 24.0f));
  gap(4.0f);
  const ImVec2 label_at = ImGui::GetCursorScreenPos();
  // The label is 16 points high and sits 4 points down in a row of 24, which centres it.
  if (auto t = editable_label(widget_id("gallery_name"), s.name,
                              {label_at.x, label_at.y + 4.0f, label_at.x + 228.0f, label_at.y + 20.0f})) {
    s.name = *t;
  }
  ImGui::Dummy(ImVec2(228.0f, 24.0f));
  ImGui::Unindent(16.0f);
  gap(4.0f);
  ImGui::Indent(16.0f);
  ImGui::PushItemWidth(228.0f);
  // The child window confines the notes to 228 by 56 points. EndChild must follow whatever
  // BeginChild returns, so there is no test of its result.
  ImGui::BeginChild("gallery_notes", ImVec2(228.0f, 56.0f), false,
                    ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoScrollbar);
  if (auto t = text_area(widget_id("gallery_notes"), s.notes, "Description", 2)) s.notes = *t;
  ImGui::EndChild();
  ImGui::PopItemWidth();
  ImGui::Unindent(16.0f);
}

void labels_section() {
  const UiTokens tokens = ui_tokens(memory());
  section_header("Labels", true, {});
  ImGui::Indent(16.0f);
  small_label("Small label", tokens.text_secondary);
  ImGui::Unindent(16.0f);
  list_row("Font", std::optional<std::string_view>("Inter Regular"));
  // The label and the value both overrun on purpose; the row after it covers the opposite case, no
  // value at all.
  list_row("A label too long for its column",
           std::optional<std::string_view>("and a value much too long as well"));
  list_row("Only a label", std::nullopt);
  gap(4.0f);
  separator();
  gap(6.0f);
  const ImVec2 at = ImGui::GetCursorScreenPos();
  ImDrawList* dl = ImGui::GetWindowDrawList();
  doc::Gradient gradient;
  gradient.stops = {{0.0f, {1.0f, 0.0f, 0.0f, 1.0f}}, {1.0f, {0.0f, 0.0f, 1.0f, 1.0f}}};
  // One swatch for each look: an opaque colour, one at half opacity, a gradient from red to blue,
  // an image and a pattern. The last two are default-constructed.
  const doc::Paint paints[] = {
      doc::solid_paint({0.05f, 0.6f, 1.0f, 1.0f}),
      doc::solid_paint({0.95f, 0.28f, 0.13f, 0.5f}),
      doc::Paint{.kind = gradient},
      doc::Paint{.kind = doc::ImagePaint{}},
      doc::Paint{.kind = doc::PatternPaint{}},
  };
  float x = at.x + 16.0f;
  for (const doc::Paint& p : paints) {
    paint_swatch(dl, {x, at.y, x + 32.0f, at.y + 32.0f}, p);
    // 32 points of swatch and 8 of space.
    x += 40.0f;
  }
  ImGui::Dummy(ImVec2(200.0f, 32.0f));
}

// A header row of a sortable table: sorted by "Name", "Size" sortable
// and right-aligned, "Licence" not sortable.
void sortable_headers(float width) {
  const ImVec2 at = ImGui::GetCursorScreenPos();
  // The last header ends at `width` itself, not at three times `w`, so rounding cannot leave it
  // short of the row's edge.
  const float w = width / 3.0f;
  (void)sortable_column_header({at.x, at.y, at.x + w, at.y + 28.0f}, "Name", false, 0);
  (void)sortable_column_header({at.x + w, at.y, at.x + 2 * w, at.y + 28.0f}, "Size", true, 2);
  (void)sortable_column_header({at.x + 2 * w, at.y, at.x + width, at.y + 28.0f}, "Licence", false, -1);
  // The cursor is moved below the headers, and the Dummy of no height then submits an item there
  // so that ImGui counts the row in the window's content size.
  ImGui::SetCursorScreenPos(ImVec2(at.x, at.y + 28.0f));
  ImGui::Dummy(ImVec2(width, 0.0f));
}

}  // namespace

// The background goes into the parent's draw list before the children begin. They are opened
// without a background of their own, so it shows through beneath the widgets.
void draw_widget_gallery(GalleryState& state) {
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  // The panels' own background, which the fields are drawn to stand on.
  ImGui::GetWindowDrawList()->AddRectFilled(
      origin, ImVec2(origin.x + kGalleryWidth, origin.y + kGalleryHeight), ui_tokens(memory()).bg_panel);
  constexpr ImGuiWindowFlags kColumnFlags =
      ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse;
  ImGui::PushID("gallery_a");
  ImGui::BeginChild("gallery_a", ImVec2(kColumn, kGalleryHeight), false, kColumnFlags);
  buttons_section(state);
  choices_section(state);
  fields_section(state);
  ImGui::EndChild();
  // EndChild leaves the cursor below the first column; this brings it back to the top, at 260 + 16
  // = 276 points from the left.
  ImGui::SetCursorScreenPos(ImVec2(origin.x + kColumn + 16.0f, origin.y));
  ImGui::BeginChild("gallery_b", ImVec2(kGalleryWidth - kColumn - 16.0f, kGalleryHeight), false,
                    kColumnFlags);
  labels_section();
  gap(12.0f);
  ImGui::Indent(16.0f);
  // 236 points: the column's 284 less the indent of 16 and 32 kept free at the right. The sortable
  // headers use the same width.
  draw_gallery_section_b(kGalleryWidth - kColumn - 64.0f);
  gap(12.0f);
  sortable_headers(kGalleryWidth - kColumn - 64.0f);
  ImGui::Unindent(16.0f);
  ImGui::EndChild();
  ImGui::PopID();
}

}  // namespace sketvane::ui
