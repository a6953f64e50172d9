/*
 * Lays out the items of a fixed-height panel row and draws the titles, notes and icons that go in
 * or between rows. A SectionRow reads the layout cursor once when built, then hands out rectangles
 * from two edges that move towards each other, and its destructor gives the whole row back to the
 * layout. The row must therefore go out of scope before anything below it is drawn. The id helpers
 * turn names and node ids into keys that tell widgets apart.
 */
#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "ui/a11y/a11y_state.hpp"
#include "ui/command_runner.hpp"
#include "ui/component_panel/section_rows_p.hpp"
#include "ui/text_faces.hpp"
#include "ui/ui_fonts.hpp"
#include "ui/widgets/labels.hpp"

namespace sketvane::ui::component_panel {

namespace {

constexpr float kSideInset = 16.0f;
constexpr float kGap = 8.0f;

}  // namespace

// The available width is clamped at zero, so right_ can end up left of x_; remaining() then
// reports 0. At cursor x 10 with 300 points available, x_ is 26 and right_ is 294.
SectionRow::SectionRow(float height) : height_(height) {
  const ImVec2 at = ImGui::GetCursorScreenPos();
  left_ = at.x;
  top_ = at.y;
  width_ = std::max(ImGui::GetContentRegionAvail().x, 0.0f);
  x_ = left_ + kSideInset;
  right_ = left_ + width_ - kSideInset;
}

SectionRow::~SectionRow() {
  // Placing items has moved the cursor, so it goes back to the row's origin and one Dummy claims
  // the full area. The layout then advances by height_, whatever the items measured.
  ImGui::SetCursorScreenPos({left_, top_});
  ImGui::Dummy({width_, height_});
}

Rect SectionRow::next(float width, float height) {
  // Rounding keeps items on whole points: a 24-point item in a 32-point row at 100 starts at 104.
  const float y = std::round(top_ + (height_ - height) / 2);
  const Rect r{x_, y, x_ + width, y + height};
  ImGui::SetCursorScreenPos({r.min_x, r.min_y});
  x_ += width + kGap;
  return r;
}

// The first call gets the rightmost place and later calls go further left, so trailing items are
// placed in reverse reading order.
Rect SectionRow::trailing(float width, float height) {
  const float y = std::round(top_ + (height_ - height) / 2);
  const Rect r{right_ - width, y, right_, y + height};
  ImGui::SetCursorScreenPos({r.min_x, r.min_y});
  right_ -= width + kGap;
  return r;
}

void SectionRow::skip(float width) { x_ += width + kGap; }

float SectionRow::remaining() const { return std::max(right_ - x_, 0.0f); }

void header_title(SectionRow& row, std::string_view text, const UiTokens& tokens) {
  const KitFont font = semibold_font(11.0f);
  ImFont* face = font.font ? font.font : ImGui::GetFont();
  const ImVec2 size = face->CalcTextSizeA(font.size, FLT_MAX, 0.0f, text.data(), text.data() + text.size());
  const Rect r = row.next(std::ceil(size.x), std::ceil(size.y));
  ImGui::GetWindowDrawList()->AddText(face_for_size(face, font.size), font.size,
                                      {std::floor(r.min_x), std::floor(r.min_y)}, tokens.text, text.data(),
                                      text.data() + text.size());
  A11yNode node;
  node.id = part_id("section_title", {text});
  node.role = A11yRole::Heading;
  node.bounds = r;
  node.label = std::string(text);
  a11y_publish(widget_memory(ImGui::GetCurrentContext()), std::move(node));
}

void plain_header(std::string_view title, const UiTokens& tokens) {
  separator();
  SectionRow row(kHeaderHeight);
  header_title(row, title, tokens);
}

void wrapped_note(std::string_view text, Rgba colour) {
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const float width = std::max(ImGui::GetContentRegionAvail().x, 0.0f);
  // The floor of 1 matters because ImGui takes a wrap width of 0 as no wrapping. A 260-point panel
  // wraps at 228.
  const float wrap = std::max(width - 2 * kSideInset, 1.0f);
  ImFont* font = ImGui::GetFont();
  const ImVec2 size = font->CalcTextSizeA(11.0f, FLT_MAX, wrap, text.data(), text.data() + text.size());
  const float height = std::ceil(size.y) + 8.0f;
  ImGui::Dummy({width, height});
  ImGui::GetWindowDrawList()->AddText(face_for_size(font, 11.0f), 11.0f,
                                      {std::floor(at.x + kSideInset), std::floor(at.y + 4.0f)}, colour,
                                      text.data(), text.data() + text.size(), wrap);
  A11yNode node;
  node.id = part_id("wrapped_note", {text});
  node.role = A11yRole::Status;
  node.bounds = {at.x, at.y, at.x + width, at.y + height};
  node.label = std::string(text);
  a11y_publish(widget_memory(ImGui::GetCurrentContext()), std::move(node));
}

void row_icon(SectionRow& row, float side, Icon icon, Rgba colour) {
  const Rect r = row.next(side, side);
  paint_icon(ImGui::GetWindowDrawList(), r, icon, colour, pixels_per_point());
}

// Each part is prefixed with its length so that different splits can't give the same key: {"ab",
// "c"} becomes "2:ab1:c" and {"a", "bc"} becomes "1:a2:bc".
WidgetId part_id(std::string_view salt, std::initializer_list<std::string_view> parts) {
  std::string key;
  for (std::string_view p : parts) {
    key += std::to_string(p.size());
    key += ':';
    key += p;
  }
  return widget_id(salt, key);
}

WidgetId part_id(std::string_view salt, doc::NodeId id, std::initializer_list<std::string_view> parts) {
  std::string key = std::to_string(id);
  for (std::string_view p : parts) {
    key += '/';
    key += std::to_string(p.size());
    key += ':';
    key += p;
  }
  return widget_id(salt, key);
}

base::json::Value one_id(doc::NodeId id) { return base::json::Value(base::json::Array{base::json::Value(id)}); }

bool send(EditorApp& app, std::string_view command, base::json::Object args) {
  return run_command(app, command, base::json::Value(std::move(args))).has_value();
}

float pixels_per_point() {
  const float s = ImGui::GetIO().DisplayFramebufferScale.x;
  // A scale of zero falls back to 1, so icons are still painted at a usable size.
  return s > 0 ? s : 1.0f;
}

}  // namespace sketvane::ui::component_panel
