#pragma once

// The interface fonts and their fallbacks for other scripts. The interface
// font is the built-in Inter; the built-in BIZ UDPGothic and Noto Sans
// Arabic follow it, and faces among the installed fonts fill in Hebrew and
// the East Asian scripts in use: the interface language's, all nine
// languages' while the preferences are open, the text typed in this frame
// and the texts of the active document. The mask of scripts only grows, so
// the atlas is rebuilt a few times per run at most.
//
// The toolkit forbids changing its font atlas during a frame, so
// `discover_fonts` only records what to install; `apply_requested_fonts`
// installs it between frames and says whether the renderer's font texture
// must be made again.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "text/builtin_fonts.hpp"
#include "text/font_database.hpp"
#include "ui/i18n/bidi_text.hpp"
#include "ui/ui_fonts.hpp"

struct ImGuiIO;

namespace sketvane::doc {
class Document;
}

namespace sketvane::ui {

inline constexpr ScriptMask kAllScripts = kScriptKana | kScriptHangul | kScriptHan;

// The groups for which fallback fonts were last installed, and the
// interface language they were chosen for.
struct FontKey {
  ScriptMask scripts = 0;
  std::string language;
  bool system = false;  // with system fallbacks

  friend bool operator==(const FontKey&, const FontKey&) = default;
};

// A document as its scripts were last examined: its tab id and a number
// that changes with the document's contents (the caller's count of the
// snapshots it was shown).
struct DocumentStamp {
  std::uint64_t id = 0;
  std::uint64_t changes = 0;

  friend bool operator==(const DocumentStamp&, const DocumentStamp&) = default;
};

// What one frame contributes to the choice of fallback fonts.
struct FontFrameInput {
  bool database_built = false;  // the process-wide font index is complete
  std::string_view language;    // the interface language's code
  bool preferences_open = false;
  ScriptMask typed = 0;      // groups of the text typed in this frame
  bool pointer_down = false;  // some pointer button is held
  std::optional<DocumentStamp> active_document;
};

struct FontChoice {
  ScriptMask scripts = 0;
  bool reinstall = false;                         // differs from the key
  std::optional<DocumentStamp> checked_document;  // to keep as examined
};

// The groups to install after this frame. `document_scripts` is asked only
// when the active document has to be examined: no pointer button down and
// a document other than the one last examined (by id or contents number).
// Nothing is added once the installed set holds every group.
FontChoice next_font_groups(const std::optional<FontKey>& installed,
                            const std::optional<DocumentStamp>& checked, const FontFrameInput& input,
                            const std::function<ScriptMask()>& document_scripts);

// The per-process record of the fonts installed for the windows.
struct WindowFonts {
  std::optional<FontKey> font_key;
  std::optional<DocumentStamp> checked_document;
};

// The fonts step of a window's preparation. The first frame (`window_ready`
// false) asks for the interface fonts without system fallbacks or East
// Asian glyphs; later frames ask for the scripts of `next_font_groups`,
// with system fallbacks once the font index is built, whenever that
// differs from the key, and keep the key. (The atlas holds only the glyphs
// it is asked for, so the built-in fallbacks need the mask too, with or
// without the installed fonts.)
void prepare_window_fonts(WindowFonts& fonts, bool window_ready, const FontFrameInput& input,
                          const std::function<ScriptMask()>& document_scripts);

// The groups of the document's texts: its name, its pages' and layers'
// names and the characters of its text layers.
ScriptMask document_scripts(const doc::Document& document);
// The groups of the characters typed in this frame.
ScriptMask typed_scripts(const ImGuiIO& io);
// Whether the process-wide font database has indexed the installed fonts.
bool font_database_built();

// ---- the font set

// Who a system fallback face is asked of: the first of the families that
// has a regular face with a glyph for the character (the process-wide font
// database's `face_with_char` when not given), and whether a built-in
// interface font already draws a character.
using FaceWithGlyph = std::function<text::FontFacePtr(char32_t, std::span<const std::string>)>;
using CoversChar = std::function<bool(char32_t)>;

inline constexpr std::array<std::string_view, 11> kRtlFallbackFamilies = {
    "Segoe UI",      "Arial",      "Tahoma",        "Noto Sans Hebrew", "Noto Sans Arabic", "Arial Hebrew",
    "Geeza Pro",     "Lucida Grande", "DejaVu Sans", "FreeSans",         "Noto Sans"};
inline constexpr std::array<std::string_view, 14> kJapaneseFallbackFamilies = {
    "BIZ UDPGothic",     "Yu Gothic UI",   "Yu Gothic",     "Meiryo UI",
    "Meiryo",            "MS UI Gothic",   "Hiragino Sans", "Hiragino Kaku Gothic ProN",
    "Noto Sans CJK JP",  "Noto Sans JP",   "Source Han Sans JP", "IPAexGothic",
    "IPAPGothic",        "TakaoPGothic"};
inline constexpr std::array<std::string_view, 8> kKoreanFallbackFamilies = {
    "Malgun Gothic",      "Apple SD Gothic Neo", "Noto Sans CJK KR", "Noto Sans KR",
    "Source Han Sans KR", "NanumGothic",         "NanumBarunGothic", "UnDotum"};
inline constexpr std::array<std::string_view, 9> kChineseFallbackFamilies = {
    "Noto Sans CJK SC",   "Microsoft YaHei UI",  "Microsoft YaHei",   "PingFang SC",      "Noto Sans SC",
    "Source Han Sans SC", "WenQuanYi Micro Hei", "WenQuanYi Zen Hei", "Droid Sans Fallback"};

// Whether a row of the built-in fonts is an interface fallback in this
// pass: BIZ UDPGothic in the first pass, or in the second for a Chinese
// interface; Noto Sans CJK SC and Noto Sans Arabic in the first. Only
// "Regular" rows count; Inter is never a fallback.
bool is_builtin_fallback(const text::BuiltinFont& row, std::string_view language_code, bool second_pass);
// Those rows, in table order, as "sketvane-" + family.
std::vector<UiFontEntry> builtin_fallback_entries(std::string_view language_code, bool second_pass);
// Whether Inter, BIZ UDPGothic (not for Chinese), Noto Sans CJK SC or Noto
// Sans Arabic, each tested only when built in, has a glyph for `ch`.
bool builtin_fallback_covers(std::string_view language_code, char32_t ch);

// Hebrew and Arabic faces among the system fonts, for the characters the
// built-in fonts do not cover, each face once.
std::vector<UiFontEntry> rtl_fallback_entries(const CoversChar& covers, const FaceWithGlyph& find = {});
// Faces for the East Asian scripts in `scripts`, searched in the order
// that suits the interface language, each face once.
std::vector<text::FontFacePtr> cjk_fallback_faces(ScriptMask scripts, std::string_view language_code,
                                                  const CoversChar& covers, const FaceWithGlyph& find = {});
// "system-" + family + "-" + style for each face, with the face's bytes.
std::vector<UiFontEntry> system_font_entries(std::span<const text::FontFacePtr> faces);

// The whole interface font set: "inter" first in the proportional family,
// "semibold" as "inter-semibold" followed by the proportional family, then
// the first-pass built-in fallbacks, the system fallbacks (when asked for)
// and the second-pass built-in fallbacks appended to both; "monospace" as
// "liberation-mono" followed by the whole proportional family.
UiFontSet build_font_set(bool with_system_fallbacks, ScriptMask scripts, std::string_view language_code,
                         const FaceWithGlyph& find = {});

// Records, for the current toolkit context, that the interface font set
// is to be built for the current interface language (with system fallbacks
// for `scripts` when `with_system_fallbacks`), and its atlas asked for the
// glyphs of `scripts`.
void discover_fonts(bool with_system_fallbacks, ScriptMask scripts);

// Between frames: builds and installs what `discover_fonts` asked for in
// the current context, finding the faces in the process-wide font
// database. True when the atlas changed, so that the renderer makes its
// font texture again; false when nothing was asked for or the same fonts
// and scripts are installed already.
bool apply_requested_fonts();

}  // namespace sketvane::ui
