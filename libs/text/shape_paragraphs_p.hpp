#pragma once

// The stages of shape_paragraphs and the state they hand on: characters and
// run styles, resolved faces, bidi and grapheme tables, shaped glyphs, list
// markers and line breaks. Private to the text module.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "doc/text/text.hpp"
#include "text/font_face.hpp"
#include "text/line_breaking.hpp"
#include "text/text_layout.hpp"

namespace sketvane::text::detail {

// One shaped glyph before placing. A long text holds one per character
// while its lines are placed, so the face and variation position are kept
// once per shaped run (ShapeState::faces) and referred to by index, and the
// character is read from the text (ShapeState::char_of).
struct ShapedGlyph {
  double advance = 0;
  double letter_spacing = 0;
  double offset_x = 0;
  double offset_y = 0;  // upward
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  std::uint32_t face = 0;  // index into ShapeState::faces
  std::uint32_t style = 0;
  std::uint32_t glyph_id = 0;
  std::uint8_t level = 0;
  bool small_capital = false;  // a synthesised small capital, drawn at kSmallCapitalScale

  static constexpr double kSmallCapitalScale = 0.72;
  double scale() const { return small_capital ? kSmallCapitalScale : 1.0; }
};

// The shaped glyphs in blocks of 32 MiB, which the allocator maps from the
// system and gives back when freed: placing lines lets go of each block it
// has read, so a long text's shaped and placed glyphs are never both held
// whole. A short text's glyphs are one growing block, as a vector would be.
class ShapedGlyphs {
 public:
  static constexpr std::size_t kBlock = (std::size_t{32} << 20) / sizeof(ShapedGlyph);

  // Room for n glyphs in the first block (at most one block).
  void reserve(std::size_t n) {
    if (blocks_.empty()) blocks_.emplace_back();
    if (blocks_.size() == 1) blocks_.front().reserve(std::min(n, kBlock));
  }
  void push_back(const ShapedGlyph& g) {
    if (blocks_.empty() || blocks_.back().size() == kBlock) {
      blocks_.emplace_back();
      if (blocks_.size() > 1) blocks_.back().reserve(kBlock);
    }
    blocks_.back().push_back(g);
    ++size_;
  }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  // An element of a block that has not been let go.
  const ShapedGlyph& operator[](std::size_t i) const { return blocks_[i / kBlock][i % kBlock]; }
  // Frees the blocks that end at or before glyph i; their glyphs are not
  // read again.
  void release_before(std::size_t i) {
    for (; released_ < i / kBlock && released_ < blocks_.size(); ++released_)
      std::vector<ShapedGlyph>().swap(blocks_[released_]);
  }
  void clear() {
    blocks_.clear();
    size_ = 0;
    released_ = 0;
  }

 private:
  std::vector<std::vector<ShapedGlyph>> blocks_;
  std::size_t size_ = 0;
  std::size_t released_ = 0;  // blocks [0, released_) are freed
};

// Per character, present only when the text holds right-to-left characters.
struct BidiTables {
  std::vector<std::uint8_t> level;
  std::vector<std::uint8_t> paragraph_rtl;
};

struct StyleSpanIndex {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  std::size_t style = 0;  // run style index
};

// Everything the stages after shaping read.
struct ShapeState {
  const doc::TextData* text = nullptr;
  std::vector<char32_t> chars;
  std::vector<StyleSpanIndex> spans;
  std::vector<doc::TextStyle> styles;     // run styles
  std::vector<FontFacePtr> primary;       // per run style; null: no face
  std::vector<FontFacePtr> fallback;
  // For each script the text holds outside ASCII (ISO 15924 code; "Zsye"
  // for emoji), the faces this system gives it, tried after `fallback`
  // (emoji before everything).
  std::vector<std::pair<std::string, std::vector<FontFacePtr>>> script_fallback;
  std::optional<BidiTables> bidi;
  std::vector<std::uint8_t> grapheme_start;
  ShapedGlyphs glyphs;
  std::vector<GlyphFace> faces;  // what ShapedGlyph::face refers to
  std::map<std::pair<const FontFace*, const void*>, std::uint32_t> face_slots;  // into `faces`
  // List markers and the list indent.
  std::vector<doc::ParaList> pairs;
  std::vector<std::string> markers;
  double list_indent = 0;
  // Wrapping and the alignment box.
  std::optional<double> wrap_width;  // set only when wrapping is on
  std::optional<double> box_width;   // the alignment box when the caller gave one

  // The style at an index, or the built-in default outside the list.
  const doc::TextStyle& style_at(std::size_t k) const;
  // Whether the paragraph of character i is right to left.
  bool paragraph_rtl(std::uint64_t i) const;
  // The character a shaped glyph begins at (a space past the text).
  char32_t char_of(const ShapedGlyph& g) const { return g.start < chars.size() ? chars[g.start] : U' '; }
  // The face a shaped glyph was shaped with.
  const GlyphFace& face_of(const ShapedGlyph& g) const { return faces[g.face]; }
  // The index of a face and position in `faces`, added when new.
  std::uint32_t face_index(const FontFacePtr& face, const VariationCoords& coords);
};

// The text's characters (Unicode scalar values; malformed bytes as U+FFFD).
std::vector<char32_t> decode_chars(std::string_view s);

// A script that some characters of the text need faces for: its ISO 15924
// code and Unicode name, and those characters.
struct FallbackScript {
  std::string code;
  std::string name;
  std::vector<char32_t> chars;
};
// The scripts of the text's characters outside ASCII that `covered` says
// no face at hand has, each once in order of first appearance; "Zsye" for
// every emoji, covered or not (emoji faces come first). Marks and joiners
// (which follow the character before them) are left out.
std::vector<FallbackScript> fallback_scripts(const std::vector<char32_t>& chars,
                                             const std::function<bool(std::size_t)>& covered);

// Effective size: finite sizes clamped to [0.5, 5000], else 12.
double effective_size(const doc::TextStyle& style);

// Whether the text holds a character that needs the bidi analysis.
bool needs_bidi(const std::vector<char32_t>& chars);
std::optional<BidiTables> bidi_tables(const std::vector<char32_t>& chars);
// Where extended grapheme clusters begin.
std::vector<std::uint8_t> grapheme_starts(const std::vector<char32_t>& chars);
// Itemising and shaping every span into `glyphs`.
void shape_spans(ShapeState& state);
// Marker texts and the list indent.
void build_list_markers(ShapeState& state);
// Lines and glyph positions, truncation and alignment.
void place_lines(ShapeState& state, const std::vector<LineBreak>& breaks, std::optional<double> box_height,
                 TextLayout& out);
// Underline and strikethrough bands on the placed glyphs; `out.styles` holds
// the run styles, and the styles of coloured decorations are appended.
void add_decorations(const ShapeState& state, TextLayout& out);
// For a text with a path: every glyph placed along it (a zero transform off
// an open path's ends) and the decorations dropped; without usable path
// geometry no glyph is kept.
void place_on_path(const doc::TextData& text, TextLayout& out);

}  // namespace sketvane::text::detail
