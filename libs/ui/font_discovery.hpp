#pragma once

// Fallback fonts for the East Asian scripts. The interface font is the
// built-in Inter, which has no kana, Hangul or Han ideographs; faces for
// those script groups are found among the installed fonts and merged into
// the interface fonts, but only for the groups in use: the interface
// language's, all nine languages' while the preferences are open, the text
// typed in this frame and the texts of the active document. The set of
// groups only grows, so the atlas is rebuilt a few times per run at most.
//
// The toolkit forbids changing its font atlas during a frame, so
// `discover_fonts` only records what to install; `apply_requested_fonts`
// installs it between frames and says whether the renderer's font texture
// must be made again.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/font_database.hpp"
#include "ui/i18n/bidi_text.hpp"
#include "ui/ui_fonts.hpp"

struct ImGuiIO;

namespace sketvane::doc {
class Document;
}

namespace sketvane::ui {

inline constexpr ScriptFlags kAllScripts = kScriptKana | kScriptHangul | kScriptHan;

// The groups for which fallback fonts were last installed, and the
// interface language they were chosen for.
struct FontKey {
  ScriptFlags scripts = 0;
  std::string language;

  friend bool operator==(const FontKey&, const FontKey&) = default;
};

// A document as its scripts were last examined: its tab id and change
// counter.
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
  ScriptFlags typed = 0;      // groups of the text typed in this frame
  bool pointer_down = false;  // some pointer button is held
  std::optional<DocumentStamp> active_document;
};

struct FontChoice {
  ScriptFlags scripts = 0;
  bool reinstall = false;                         // differs from the key
  std::optional<DocumentStamp> checked_document;  // to keep as examined
};

// The groups to install after this frame. `document_scripts` is asked only
// when the active document has to be examined: no pointer button down and
// a document other than the one last examined (by id or change counter).
// Nothing is added once the installed set holds every group.
FontChoice next_font_groups(const std::optional<FontKey>& installed,
                            const std::optional<DocumentStamp>& checked, const FontFrameInput& input,
                            const std::function<ScriptFlags()>& document_scripts);

// The per-process record of the fonts installed for the windows.
struct WindowFonts {
  std::optional<FontKey> font_key;
  std::optional<DocumentStamp> checked_document;
};

// The fonts step of a window's preparation. The first frame (`window_ready`
// false) asks for the interface fonts without fallbacks; later frames,
// once the font index is built, ask for the fallbacks of
// `next_font_groups` when they differ from the key, and keep the key.
void prepare_window_fonts(WindowFonts& fonts, bool window_ready, const FontFrameInput& input,
                          const std::function<ScriptFlags()>& document_scripts);

// The groups of the document's texts: its name, its pages' and layers'
// names and the characters of its text layers.
ScriptFlags document_scripts(const doc::Document& document);
// The groups of the characters typed in this frame.
ScriptFlags typed_scripts(const ImGuiIO& io);
// Whether the process-wide font database has indexed the installed fonts.
bool font_database_built();

// An installed family that may hold East Asian glyphs, with its faces as
// the font database has them (loaded, or indexed only).
struct FontCandidate {
  std::string family;
  std::vector<text::FontFacePtr> loaded;
  std::vector<text::PendingFace> pending;
};

// The database's families that are worth opening for East Asian glyphs:
// the well-known ones and those whose names suggest such scripts.
std::vector<FontCandidate> fallback_candidates(const text::FontDatabase& database);

// For each group asked for, the regular face of the first candidate that
// has the group's glyphs, in the order that suits the language (its own
// groups first; Chinese faces first for Han under "zh", Korean under "ko",
// Japanese otherwise). A face serving several groups is listed once with
// their union. A group that no face covers is left out: its characters
// show as the toolkit's replacement glyph.
std::vector<FallbackFont> find_fallback_fonts(ScriptFlags groups, std::string_view language,
                                              const std::vector<FontCandidate>& candidates);

// Records, for the current toolkit context, that the interface fonts are
// to be installed with fallbacks for `groups` (none when `fallbacks` is
// false), chosen for the current interface language.
void discover_fonts(bool fallbacks, ScriptFlags groups);

// Between frames: installs what `discover_fonts` asked for in the current
// context, finding the faces in the process-wide font database. True when
// the atlas changed, so that the renderer makes its font texture again;
// false when nothing was asked for or the same faces are installed already.
bool apply_requested_fonts();

}  // namespace sketvane::ui
