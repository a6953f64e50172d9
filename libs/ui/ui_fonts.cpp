#include "ui/ui_fonts.hpp"

#include <imgui.h>

#include <algorithm>
#include <array>

#include "text/font_face.hpp"
#include "ui/font_discovery.hpp"

namespace sketvane::ui {

namespace {

constexpr float kUiFontSize = 13.0f;

// Δ and the minus sign are for the signed counts of the credits.
// U+0262 is the small capital G of the "Small caps" letter case segment.
constexpr ImWchar kBaseRanges[] = {0x0020, 0x00FF, 0x0100, 0x017F, 0x0262, 0x0262, 0x0394, 0x0394, 0x2000, 0x206F,
                                   0x2190, 0x21FF, 0x2212, 0x2212, 0x2713, 0x2713, 0};
// Hebrew and Arabic, with the presentation forms that right-to-left text is
// drawn with.
constexpr ImWchar kRtlRanges[] = {0x0590, 0x05FF, 0x0600, 0x06FF, 0xFB1D, 0xFDFF, 0xFE70, 0xFEFF, 0};
// Kana with the CJK punctuation and the full- and half-width forms.
constexpr ImWchar kKanaRanges[] = {0x3000, 0x30FF, 0x31F0, 0x31FF, 0xFF00, 0xFFEF, 0};
// Hangul syllables and compatibility letters with the CJK punctuation.
constexpr ImWchar kHangulRanges[] = {0x3000, 0x303F, 0x3131, 0x3163, 0xAC00, 0xD7A3, 0xFF00, 0xFFEF, 0};

// The ranges every font is asked for, by script mask. Han is the toolkit's
// Japanese and common simplified Chinese selections: the full set of
// ideographs would make every atlas build take seconds.
const ImVector<ImWchar>& ranges_for(ScriptMask scripts) {
  static const std::array<ImVector<ImWchar>, 8> table = [] {
    std::array<ImVector<ImWchar>, 8> out;
    ImFontAtlas scratch;  // the toolkit's range tables do not need a built atlas
    for (std::size_t g = 0; g < out.size(); ++g) {
      ImFontGlyphRangesBuilder builder;
      builder.AddRanges(kBaseRanges);
      builder.AddRanges(kRtlRanges);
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
  return table[scripts & kAllScripts];
}

void add_face(ImFontAtlas& atlas, const UiFontEntry& entry, const ImWchar* ranges, bool merge) {
  ImFontConfig config;
  // The bytes are the program's own or the font database's, and outlive
  // the atlas.
  config.FontDataOwnedByAtlas = false;
  config.FontNo = static_cast<int>(entry.index);
  config.MergeMode = merge;
  // Glyphs of other scripts gain little from horizontal oversampling and
  // are many.
  config.OversampleH = merge ? 1 : 2;
  config.OversampleV = 1;
  atlas.AddFontFromMemoryTTF(const_cast<std::uint8_t*>(entry.bytes.data()), static_cast<int>(entry.bytes.size()),
                             kUiFontSize, &config, ranges);
}

// One toolkit font: the family's first font, the others merged in.
void add_family(ImFontAtlas& atlas, const UiFontSet& set, std::span<const std::string> family,
                const ImWchar* ranges) {
  std::vector<std::string_view> done;
  for (const std::string& id : family) {
    const UiFontEntry* entry = set.font(id);
    if (!entry || entry->bytes.empty() || std::find(done.begin(), done.end(), id) != done.end()) continue;
    add_face(atlas, *entry, ranges, !done.empty());
    done.push_back(id);
  }
}

}  // namespace

const UiFontEntry* UiFontSet::font(std::string_view id) const {
  const auto it = std::find_if(fonts.begin(), fonts.end(), [&](const UiFontEntry& e) { return e.id == id; });
  return it == fonts.end() ? nullptr : &*it;
}

void UiFontSet::add_font(UiFontEntry entry) {
  const auto it = std::find_if(fonts.begin(), fonts.end(), [&](const UiFontEntry& e) { return e.id == entry.id; });
  if (it != fonts.end()) {
    *it = std::move(entry);
  } else {
    fonts.push_back(std::move(entry));
  }
}

void install_ui_fonts(const UiFontSet& set, ScriptMask scripts) {
  ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
  atlas.Clear();
  const ImWchar* ranges = ranges_for(scripts).Data;
  add_family(atlas, set, set.proportional, ranges);
  if (atlas.Fonts.Size == 0) return;
  add_family(atlas, set, set.semibold, ranges);
}

void install_ui_fonts() { install_ui_fonts(build_font_set(false, 0, "en"), 0); }

KitFont semibold_font(float size) {
  ImGuiIO& io = ImGui::GetIO();
  return {io.Fonts->Fonts.Size > 1 ? io.Fonts->Fonts[1] : ImGui::GetFont(), size};
}

}  // namespace sketvane::ui
