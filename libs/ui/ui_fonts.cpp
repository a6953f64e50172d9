#include "ui/ui_fonts.hpp"

#include <imgui.h>

#include <array>

#include "text/builtin_fonts.hpp"
#include "text/font_face.hpp"
#include "ui/i18n/bidi_text.hpp"

namespace sketvane::ui {

namespace {

constexpr float kUiFontSize = 13.0f;

// Kana with the CJK punctuation and the full- and half-width forms.
constexpr ImWchar kKanaRanges[] = {0x3000, 0x30FF, 0x31F0, 0x31FF, 0xFF00, 0xFFEF, 0};
// Hangul syllables and compatibility letters with the CJK punctuation.
constexpr ImWchar kHangulRanges[] = {0x3000, 0x303F, 0x3131, 0x3163, 0xAC00, 0xD7A3, 0xFF00, 0xFFEF, 0};

// The ranges a fallback face is asked for, by `ScriptFlags` value. Han is
// the toolkit's Japanese and common simplified Chinese selections: the full
// set of ideographs would make every atlas build take seconds.
const ImVector<ImWchar>& group_ranges(ScriptFlags groups) {
  static const std::array<ImVector<ImWchar>, 8> table = [] {
    std::array<ImVector<ImWchar>, 8> out;
    ImFontAtlas scratch;  // the toolkit's range tables do not need a built atlas
    for (std::size_t g = 1; g < out.size(); ++g) {
      ImFontGlyphRangesBuilder builder;
      if (g & kScriptKana) builder.AddRanges(kKanaRanges);
      if (g & kScriptHangul) builder.AddRanges(kHangulRanges);
      if (g & kScriptHan) {
        builder.AddRanges(scratch.GetGlyphRangesJapanese());
        builder.AddRanges(scratch.GetGlyphRangesChineseSimplifiedCommon());
      }
      builder.BuildRanges(&out[g]);
    }
    return out;
  }();
  return table[groups & 7];
}

void add_face(ImFontAtlas& atlas, std::span<const std::uint8_t> data, std::uint32_t index,
              const ImWchar* ranges, bool merge) {
  ImFontConfig config;
  // The bytes belong to the caller's face and outlive the atlas.
  config.FontDataOwnedByAtlas = false;
  config.FontNo = static_cast<int>(index);
  config.MergeMode = merge;
  // East Asian glyphs gain little from horizontal oversampling and are many.
  config.OversampleH = merge ? 1 : 2;
  config.OversampleV = 1;
  atlas.AddFontFromMemoryTTF(const_cast<std::uint8_t*>(data.data()), static_cast<int>(data.size()),
                             kUiFontSize, &config, ranges);
}

}  // namespace

void install_ui_fonts(std::span<const FallbackFont> fallbacks) {
  static const ImWchar kRanges[] = {0x0020, 0x00FF, 0x0100, 0x017F, 0x2000, 0x206F,
                                    0x2190, 0x21FF, 0x2713, 0x2713, 0};
  ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
  auto fonts = text::builtin_fonts();
  if (fonts.empty()) return;
  auto merge_fallbacks = [&] {
    for (const FallbackFont& fallback : fallbacks) {
      const ImVector<ImWchar>& ranges = group_ranges(fallback.groups);
      if (!fallback.face || ranges.empty()) continue;
      add_face(atlas, fallback.face->data.bytes(), fallback.face->index, ranges.Data, true);
    }
  };
  atlas.Clear();
  add_face(atlas, fonts[0].data, 0, kRanges, false);
  merge_fallbacks();
  for (const auto& face : fonts) {
    if (face.family == fonts[0].family && face.style == "SemiBold") {
      add_face(atlas, face.data, 0, kRanges, false);
      merge_fallbacks();
      break;
    }
  }
}

KitFont semibold_font(float size) {
  ImGuiIO& io = ImGui::GetIO();
  return {io.Fonts->Fonts.Size > 1 ? io.Fonts->Fonts[1] : ImGui::GetFont(), size};
}

}  // namespace sketvane::ui
