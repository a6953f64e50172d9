#include "ui/ui_fonts.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <optional>

#include "base/utf8.hpp"
#include "text/builtin_fonts.hpp"
#include "text/font_face.hpp"
#include "ui/atlas_ranges.hpp"
#include "ui/emoji_atlas.hpp"
#include "ui/font_discovery.hpp"
#include "ui/text_faces.hpp"
#include "ui/translate.hpp"

namespace sketvane::ui {

namespace {

// Δ and the minus sign are for the signed counts of the credits.
// U+0262 is the small capital G of the "Small caps" letter case segment.
// ⌃, ⌘ and ⌥ name modifier keys in translated hints ("Hold ⌃ or ⌘").
constexpr ImWchar kBaseRanges[] = {0x0020, 0x00FF, 0x0100, 0x017F, 0x0262, 0x0262, 0x0394, 0x0394,
                                   0x2000, 0x206F, 0x2190, 0x21FF, 0x2212, 0x2212, 0x2303, 0x2303,
                                   0x2318, 0x2318, 0x2325, 0x2325, 0x2713, 0x2713, 0};
// Symbols the interface writes into its texts that neither Inter nor a
// built-in fallback draws: the small triangles after the player's flows
// button and in the hint on a live session's code ("Share ▸ Join").
// Source Sans 3 has them; it is merged into every face last and for these
// characters only, so nothing that the interface fonts draw changes.
constexpr ImWchar kSymbolRanges[] = {0x25B8, 0x25B8, 0x25BE, 0x25BE, 0};
constexpr std::string_view kSymbolFamily = "Source Sans 3";

// Hebrew and Arabic, with the presentation forms that right-to-left text is
// drawn with.
constexpr ImWchar kRtlRanges[] = {0x0590, 0x05FF, 0x0600, 0x06FF, 0xFB1D, 0xFDFF, 0xFE70, 0xFEFF, 0};
// Kana with the CJK punctuation and the full- and half-width forms.
constexpr ImWchar kKanaRanges[] = {0x3000, 0x30FF, 0x31F0, 0x31FF, 0xFF00, 0xFFEF, 0};
// Hangul syllables and compatibility letters with the CJK punctuation.
constexpr ImWchar kHangulRanges[] = {0x3000, 0x303F, 0x3131, 0x3163, 0xAC00, 0xD7A3, 0xFF00, 0xFFEF, 0};

bool is_han(char32_t ch) {
  return (ch >= 0x3400 && ch <= 0x4DBF) || (ch >= 0x4E00 && ch <= 0x9FFF) || (ch >= 0xF900 && ch <= 0xFAFF);
}

// The ideographs of the interface's own texts in every language: the
// toolkit's selections leave out some that the translations use.
void add_table_ideographs(ImFontGlyphRangesBuilder& builder) {
  const auto add = [&](std::string_view text) {
    for (std::size_t pos = 0; pos < text.size();) {
      const base::utf8::Decoded d = base::utf8::decode(text, pos);
      if (is_han(d.code_point)) builder.AddChar(static_cast<ImWchar>(d.code_point));
      pos += d.length == 0 ? 1 : d.length;
    }
  };
  for (const Language& language : language_table()) {
    add(language.native_name);
    for (const auto list : {language.texts, language.labels, language.short_labels}) {
      for (const TranslationEntry& entry : list) {
        add(entry.value.other);
        add(entry.value.one);
      }
    }
  }
}

// The ranges every font is asked for, by script mask. Han is the toolkit's
// Japanese and common simplified Chinese selections with the ideographs of
// the interface's texts: the full set of ideographs would make every atlas
// build take seconds.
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
        add_table_ideographs(builder);
      }
      builder.BuildRanges(&out[g]);
    }
    return out;
  }();
  return table[scripts & kAllScripts];
}

void add_face(ImFontAtlas& atlas, const UiFontEntry& entry, const BakedFace& face, const ImWchar* ranges,
              bool merge) {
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
  // The family's name finds the face again by size (`face_for_size`).
  ImFormatString(config.Name, sizeof config.Name, "%.*s", static_cast<int>(face.family.size()),
                 face.family.data());
  atlas.AddFontFromMemoryTTF(const_cast<std::uint8_t*>(entry.bytes.data()),
                             static_cast<int>(entry.bytes.size()), face.size, &config, ranges);
}

// The built-in face the symbols come from, in the weight of the family.
std::optional<UiFontEntry> symbol_entry(const BakedFace& face) {
  const std::string_view style = face.family == "semibold" ? "Semibold" : "Regular";
  for (const text::BuiltinFont& row : text::builtin_fonts()) {
    if (row.family == kSymbolFamily && row.style == style)
      return UiFontEntry{.id = "symbols", .bytes = row.data};
  }
  return std::nullopt;
}

// One toolkit font: the family's first font, the others merged in, then the
// symbols.
void add_family(ImFontAtlas& atlas, const UiFontSet& set, std::span<const std::string> family,
                const BakedFace& face, const ImWchar* ranges) {
  std::vector<std::string_view> done;
  for (const std::string& id : family) {
    const UiFontEntry* entry = set.font(id);
    if (!entry || entry->bytes.empty() || std::find(done.begin(), done.end(), id) != done.end()) continue;
    add_face(atlas, *entry, face, ranges, !done.empty());
    done.push_back(id);
  }
  if (done.empty()) return;
  if (const std::optional<UiFontEntry> symbols = symbol_entry(face))
    add_face(atlas, *symbols, face, kSymbolRanges, true);
}

std::string_view family_of(const ImFont* font) {
  if (!font || !font->ConfigData || font->ConfigDataCount <= 0) return {};
  return font->ConfigData->Name;
}

bool is_ui_family(std::string_view family) {
  return std::any_of(std::begin(kBakedFaces), std::end(kBakedFaces),
                     [&](const BakedFace& f) { return f.family == family; });
}

// The face of the family for the size, as `face_for_size` chooses; null
// when the atlas has none of the family.
ImFont* baked_face(const ImFontAtlas& atlas, std::string_view family, float size) {
  // Sizes within a hundredth of a point are the same size.
  constexpr float kSameSize = 0.01f;
  ImFont* above = nullptr;
  ImFont* largest = nullptr;
  for (ImFont* font : atlas.Fonts) {
    if (family_of(font) != family) continue;
    if (font->FontSize >= size - kSameSize && (!above || font->FontSize < above->FontSize)) above = font;
    if (!largest || font->FontSize > largest->FontSize) largest = font;
  }
  return above ? above : largest;
}

KitFont family_font(std::string_view family, float size) {
  if (!ImGui::GetCurrentContext()) return {nullptr, size};
  const ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
  ImFont* font = baked_face(atlas, family, size);
  if (!font) font = baked_face(atlas, "proportional", size);
  return {font ? font : ImGui::GetFont(), size};
}

}  // namespace

bool atlas_asks_for(char32_t ch, ScriptMask scripts) {
  const ImVector<ImWchar>& ranges = ranges_for(scripts);
  for (int i = 0; i + 1 < ranges.Size && ranges[i] != 0; i += 2) {
    if (ch >= ranges[i] && ch <= ranges[i + 1]) return true;
  }
  return false;
}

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
  for (const BakedFace& face : kBakedFaces) {
    const std::span<const std::string> family = face.family == "semibold"    ? std::span(set.semibold)
                                                : face.family == "monospace" ? std::span(set.monospace)
                                                                             : std::span(set.proportional);
    add_family(atlas, set, family, face, face.every_script ? ranges : kBaseRanges);
    if (atlas.Fonts.Size == 0) return;
  }
  reserve_emoji_glyphs(atlas);
}

void install_ui_fonts() {
  install_ui_fonts(build_font_set(false, 0, "en"), 0);
  (void)build_ui_atlas(*ImGui::GetIO().Fonts);
}

ImFont* face_for_size(ImFont* face, float size) {
  if (!ImGui::GetCurrentContext()) return face;
  if (!face) face = ImGui::GetFont();
  const std::string_view family = family_of(face);
  if (!face || !face->ContainerAtlas || !is_ui_family(family)) return face;
  ImFont* baked = baked_face(*face->ContainerAtlas, family, size);
  return baked ? baked : face;
}

KitFont ui_font(float size) { return family_font("proportional", size); }

KitFont monospace_font(float size) { return family_font("monospace", size); }

KitFont semibold_font(float size) { return family_font("semibold", size); }

ScopedTextSize::ScopedTextSize(float size, ImFont* font) : font_(face_for_size(font, size)) {
  old_scale_ = font_->Scale;
  font_->Scale = size / font_->FontSize;
  ImGui::PushFont(font_);
}

ScopedTextSize::~ScopedTextSize() {
  // The scale goes back first: popping recomputes the size from it.
  font_->Scale = old_scale_;
  ImGui::PopFont();
}

}  // namespace sketvane::ui
