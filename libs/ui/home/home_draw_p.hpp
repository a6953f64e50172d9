#pragma once

// Drawing helpers the home screen's pages share: text placed by its left
// end or centre, rounded fills and outlines, the layout cursor as a
// rectangle.

#include <imgui.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <optional>

#include "base/json/value.hpp"
#include <string>
#include <string_view>

#include "ui/a11y/a11y_state.hpp"
#include "ui/theme.hpp"
#include "ui/widget_memory.hpp"
#include "ui/ui_fonts.hpp"
#include "ui/window_model.hpp"

namespace sketvane::ui::home_draw {

inline ImVec2 v(float x, float y) { return {x, y}; }

inline float pixels_per_point() {
  const float s = ImGui::GetIO().DisplayFramebufferScale.x;
  return s > 0 ? s : 1.0f;
}

inline ImFont* face(const KitFont& font) { return font.font ? font.font : ImGui::GetFont(); }

inline float text_width(const KitFont& font, std::string_view text) {
  return face(font)->CalcTextSizeA(font.size, FLT_MAX, 0.0f, text.data(), text.data() + text.size()).x;
}

// Left end at x, centred on cy.
inline void text_left(ImDrawList* dl, const KitFont& font, float x, float cy, Rgba colour, std::string_view text) {
  ImFont* f = face(font);
  const ImVec2 size = f->CalcTextSizeA(font.size, FLT_MAX, 0.0f, text.data(), text.data() + text.size());
  dl->AddText(f, font.size, v(std::floor(x + 0.5f), std::floor(cy - size.y / 2 + 0.5f)), colour, text.data(),
              text.data() + text.size());
}
// Right end at x, centred on cy.
inline void text_right(ImDrawList* dl, const KitFont& font, float x, float cy, Rgba colour, std::string_view text) {
  text_left(dl, font, x - text_width(font, text), cy, colour, text);
}
inline void text_centred(ImDrawList* dl, const KitFont& font, float cx, float cy, Rgba colour,
                         std::string_view text) {
  text_left(dl, font, cx - text_width(font, text) / 2, cy, colour, text);
}

inline void fill(ImDrawList* dl, const Rect& r, Rgba colour, float radius, ImDrawFlags flags = 0) {
  dl->AddRectFilled(v(r.min_x, r.min_y), v(r.max_x, r.max_y), colour, radius, flags);
}
inline void stroke(ImDrawList* dl, const Rect& r, Rgba colour, float radius, float width) {
  const float in = width / 2;
  dl->AddRect(v(r.min_x + in, r.min_y + in), v(r.max_x - in, r.max_y - in), colour, radius, 0, width);
}

// A rectangle of the size at the layout cursor, taken from the layout.
inline Rect allocate(float width, float height) {
  const ImVec2 at = ImGui::GetCursorScreenPos();
  ImGui::Dummy(v(width, height));
  return {at.x, at.y, at.x + width, at.y + height};
}

inline void space(float height) { ImGui::Dummy(v(0.0f, height)); }

inline bool visible(const Rect& r) {
  const ImVec2 clip_min = ImGui::GetWindowDrawList()->GetClipRectMin();
  const ImVec2 clip_max = ImGui::GetWindowDrawList()->GetClipRectMax();
  return r.max_x > clip_min.x && r.min_x < clip_max.x && r.max_y > clip_min.y && r.min_y < clip_max.y;
}

// A page's title, announced as a heading.
inline void publish_heading(std::string_view text, const Rect& bounds) {
  A11yNode node;
  node.id = widget_id("home_title", text);
  node.role = A11yRole::Heading;
  node.bounds = bounds;
  node.label = std::string(text);
  a11y_publish(widget_memory(ImGui::GetCurrentContext()), std::move(node));
}

// A non-negative integer member, as a live-session id.
inline std::optional<std::uint64_t> unsigned_member(const base::json::Value& object, std::string_view key) {
  const base::json::Value* v = object.find(key);
  if (!v) return std::nullopt;
  if (v->kind() == base::json::Kind::U64) return v->as_u64();
  if (v->kind() == base::json::Kind::I64 && v->as_i64() >= 0) return static_cast<std::uint64_t>(v->as_i64());
  return std::nullopt;
}

}  // namespace sketvane::ui::home_draw
