#pragma once

// Labels and one-line name fields that hold Hebrew or Arabic. The toolkit
// draws strings strictly left to right, so a text with right-to-left
// characters is first reordered into drawing order (with Arabic letters in
// their joined forms) by the text layer; a label too wide for its room is
// shortened with "…" in reading order and then reordered, and a field edits
// the logical text while it shows and moves its caret in drawing order.
//
// Also here: which East Asian scripts a text or a language needs (so that
// only the fallback fonts in use are loaded) and a layer's label by id.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "doc/tree/document.hpp"
#include "text/visual_order.hpp"
#include "ui/theme.hpp"
#include "ui/widget_memory.hpp"

struct ImDrawList;

namespace sketvane::ui {

// ---- scripts

using ScriptMask = std::uint8_t;
inline constexpr ScriptMask kScriptKana = 1;
inline constexpr ScriptMask kScriptHangul = 2;
inline constexpr ScriptMask kScriptHan = 4;

// The union of the script bits of the text's characters.
ScriptMask text_scripts(std::string_view text);
// From the tag's primary subtag, compared exactly: "ja" 5, "ko" 2, "zh" 4.
ScriptMask language_base(std::string_view tag);

// ---- character classes

bool is_rtl_char(char32_t c);
bool has_rtl_text(std::string_view text);
// Arabic combining marks of the transparent joining class: a cut never
// separates a letter from the marks after it.
bool is_arabic_transparent(char32_t c);
// ASCII letters and digits, alphabetic and numeric characters, and the
// combining marks of Latin, Hebrew and Arabic.
bool is_word_char(char32_t c);

// ---- laid-out text

// The characters in drawing order and their runs (the text layer's).
using BidiText = text::VisualText;

struct LabelFont {
  float size = 12.0f;
  bool proportional = true;

  friend bool operator==(const LabelFont&, const LabelFont&) = default;
};

// The width of a drawn string in the caller's font.
using MeasureText = std::function<float(std::string_view)>;

// One laid-out line as the caller paints it: the drawn string, left to
// right, and its size.
struct Galley {
  std::string text;
  float width = 0;
  float height = 0;
  LabelFont font;
  Rgba colour = 0;
};

// One cluster of a laid-out text in drawing order: its input characters,
// direction and x edges from the line's left edge.
struct BidiCluster {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  bool rtl = false;
  double x0 = 0;
  double x1 = 0;
};

struct BidiLayout {
  BidiText text;
  double width = 0;
  std::vector<BidiCluster> clusters;
};

BidiLayout bidi_layout(std::string_view text, const MeasureText& measure);

// The first `n` characters in reading order, white space at their end
// removed, followed by "…", reordered.
BidiText elided_prefix(std::string_view text, std::uint64_t n);

// ---- elision cache

// One map for every label of a toolkit context; it empties itself before
// an insertion once it holds more than 4095 entries.
class ElisionCache {
 public:
  static constexpr std::size_t kLimit = 4096;
  struct Key {
    std::string text;
    float size = 0;
    bool proportional = true;
    float width = 0;
    friend auto operator<=>(const Key&, const Key&) = default;
  };
  std::optional<BidiText> find(const Key& key) const;
  void insert(Key key, BidiText value);
  std::size_t size() const;

 private:
  mutable std::mutex mutex_;
  std::map<Key, BidiText> map_;
};

// The cache kept under "bidi_elided" in the memory (made on first use).
std::shared_ptr<ElisionCache> elision_cache(WidgetMemory& memory);

// The drawn string of a label at most `width` points wide (at least 1):
// without right-to-left text the longest prefix that fits with "…" after
// it; with it the longest shortened form in reading order, reordered. The
// cache (when given) serves right-to-left texts only.
std::string elide_text(std::string_view text, const LabelFont& font, float width, const MeasureText& measure,
                       ElisionCache* cache);

// The label laid out in the current toolkit font at the font's size.
Galley elided_label(std::string_view text, const LabelFont& font, float width, Rgba colour);
// Paints a galley with its top-left corner at (x, y).
void paint_galley(ImDrawList* draw_list, float x, float y, const Galley& galley);

// ---- the bidirectional field

struct CursorRange {
  std::uint64_t anchor = 0;  // the end that stays
  std::uint64_t cursor = 0;  // the moving end, where the caret is drawn

  friend bool operator==(const CursorRange&, const CursorRange&) = default;
};

// The caret index for a point x (from the line's left edge) in drawing
// order: the first cluster whose right edge is beyond x decides by its
// middle; beyond every cluster the last one's trailing edge.
std::uint64_t index_at_x(const BidiLayout& layout, double x);
// Where the caret before `index` stands.
double caret_x(const BidiLayout& layout, std::uint64_t index);
// One press of ArrowLeft or ArrowRight on the range.
CursorRange arrow_step(const BidiLayout& layout, CursorRange range, bool right, bool shift);
// The word around the index (a run of word characters), or the single
// character there; nothing past the end of the text.
std::optional<CursorRange> word_at(std::string_view text, std::uint64_t index);
// The new scroll that keeps the caret in a text area `area_width` wide.
float next_scroll(float stored, double caret, float area_width, double text_width);

struct BidiFieldResponse {
  bool changed = false;
  bool has_focus = false;
  bool lost_focus = false;
  bool activated = false;
};

// A one-line text field `width` points wide that edits `text` in place.
// Texts with right-to-left characters are shown and hit-tested in drawing
// order; others are the toolkit's text edit as it is.
BidiFieldResponse bidi_field(const char* id, std::string& text, const LabelFont& font, float width);
inline BidiFieldResponse bidi_text_edit(const char* id, std::string& text, const LabelFont& font, float width) {
  return bidi_field(id, text, font, width);
}

// After a frame that drew a focused field's caret: the delay (0.5 s) after
// which the window should draw again; none when no caret was drawn.
inline constexpr double kCaretRepaintSeconds = 0.5;
std::optional<double> take_bidi_repaint(WidgetMemory& memory);

// ---- layers

// The layer's name (an empty name stays empty), or the translated
// "Missing layer" when the document has no such node.
std::string layer_name_or_missing(const doc::Document& document, doc::NodeId id);

}  // namespace sketvane::ui
