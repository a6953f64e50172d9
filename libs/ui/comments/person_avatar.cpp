/*
 * Turns a person's name or colour text into what an avatar needs, and paints it. The initials come
 * from walking the name's UTF-8 characters, and the author colour from hashing its bytes. The
 * drawing function takes the colour from its caller, so it serves both author colours and parsed
 * ones, and picks a readable text colour itself.
 */
#include "ui/comments/person_avatar.hpp"

#include <imgui.h>

#include <array>
#include <cstdint>

#include "base/utf8.hpp"
#include "ui/overlays/text_overlay.hpp"
#include "ui/ui_fonts.hpp"

namespace sketvane::ui {

namespace utf8 = base::utf8;

namespace {

// Red sits in the lowest byte, green at shift 8 and blue at 16; the cast drops the higher bits.
std::uint8_t channel(Rgba c, int shift) { return static_cast<std::uint8_t>(c >> shift); }

// The first character of the next word at or after `pos`, and where the
// word ends; an empty view when no word is left.
std::string_view next_word_initial(std::string_view name, std::size_t& pos) {
  while (pos < name.size()) {
    const utf8::Decoded d = utf8::decode(name, pos);
    if (!utf8::is_white_space(d.code_point)) break;
    pos += d.length;
  }
  if (pos >= name.size()) return {};
  const utf8::Decoded first = utf8::decode(name, pos);
  // Takes the character's full byte length, so a multi-byte initial is never cut. The view points
  // into the name.
  const std::string_view initial = name.substr(pos, first.length);
  while (pos < name.size()) {
    const utf8::Decoded d = utf8::decode(name, pos);
    if (utf8::is_white_space(d.code_point)) break;
    pos += d.length;
  }
  return initial;
}

}  // namespace

Rgba person_color(std::string_view text) { return parse_hex_rgb(text).value_or(kDefaultPersonColor); }

Rgba contrast_text_color(Rgba color) {
  const float luminance = 0.299f * static_cast<float>(channel(color, 0)) +
                          0.587f * static_cast<float>(channel(color, 8)) +
                          0.114f * static_cast<float>(channel(color, 16));
  // The comparison is strict: a grey of exactly 170 still gets white text.
  return luminance > 170.0f ? hex(0x1E1E1E) : hex(0xFFFFFF);
}

std::string avatar_initials(std::string_view name) {
  std::size_t pos = 0;
  std::string initials(next_word_initial(name, pos));
  // The first call left pos at the end of the first word, so this one finds the second, or adds
  // nothing when there is none.
  initials += next_word_initial(name, pos);
  if (initials.empty()) return "?";
  return utf8::to_upper(initials);
}

Rgba author_color(std::string_view name) {
  static constexpr std::array<std::string_view, 8> kColors = {"#0D99FF", "#9747FF", "#14AE5C", "#F24822",
                                                              "#D9730D", "#E83E8C", "#00A3A3", "#665CE0"};
  std::uint32_t h = 5381;
  // Unsigned arithmetic wraps on long names. "Ada" goes 5381, 177636, 5861888, 193442401, and the
  // last mod 8 is 1, which gives #9747FF. Changing the seed, the step or the order of the colours
  // would recolour people.
  for (const char c : name) h = (h * 33u) ^ static_cast<std::uint8_t>(c);
  return person_color(kColors[h % 8]);
}

void user_avatar(ImDrawList* painter, float cx, float cy, float radius, std::string_view name, Rgba color) {
  painter->AddCircleFilled(ImVec2(cx, cy), radius, color);
  const std::string initials = avatar_initials(name);
  const KitFont font = semibold_font(0.8f * radius);
  // Falls back to the current ImGui font when the semibold one has no face; the size stays 0.8 ×
  // radius.
  ImFont* face = font.font ? font.font : ImGui::GetFont();
  const char* b = initials.data();
  const char* e = b + initials.size();
  const ImVec2 size = face->CalcTextSizeA(font.size, FLT_MAX, 0.0f, b, e);
  // AddText takes the top left corner, so half the measured size is subtracted. It comes after the
  // disc because later calls paint on top.
  painter->AddText(face, font.size, ImVec2(cx - size.x * 0.5f, cy - size.y * 0.5f), contrast_text_color(color), b, e);
}

}  // namespace sketvane::ui
