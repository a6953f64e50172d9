#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "doc/paint/color.hpp"
#include "doc/paint/paint.hpp"

// A text layer's characters and styles. Every position here is a character
// index (a Unicode scalar value of the text), never a byte offset; n is the
// number of characters. "\n" separates paragraphs.
namespace sketvane::doc {

// A line height, or a decoration's thickness or offset.
struct LineHeight {
  struct Auto { friend bool operator==(const Auto&, const Auto&) = default; };
  struct Pixels {
    double value = 0;
    friend bool operator==(const Pixels&, const Pixels&) = default;
  };
  struct Percent {
    double value = 0;
    friend bool operator==(const Percent&, const Percent&) = default;
  };
  std::variant<Auto, Pixels, Percent> value;

  friend bool operator==(const LineHeight&, const LineHeight&) = default;
};

struct LetterSpacing {
  struct Pixels {
    double value = 0;
    friend bool operator==(const Pixels&, const Pixels&) = default;
  };
  struct Percent {
    double value = 0;
    friend bool operator==(const Percent&, const Percent&) = default;
  };
  std::variant<Pixels, Percent> value{Percent{0}};

  friend bool operator==(const LetterSpacing&, const LetterSpacing&) = default;
};

enum class TextAutoResize : std::uint8_t { WidthAndHeight, Height, None, Truncate };
enum class TextAlignH : std::uint8_t { Left, Center, Right, Justified };
enum class TextAlignV : std::uint8_t { Top, Middle, Bottom };
enum class ListStyle : std::uint8_t { None, Bulleted, Numbered };
enum class LeadingTrim : std::uint8_t { None, CapHeight };
enum class TextDecoration : std::uint8_t { None, Underline, Strikethrough };
enum class DecorationStyle : std::uint8_t { Solid, Dotted, Wavy };
enum class TextCase : std::uint8_t { Original, Upper, Lower, Title, SmallCaps };

// The look of an underline or strikethrough line.
struct DecorationLook {
  DecorationStyle style = DecorationStyle::Solid;
  LineHeight thickness;
  LineHeight offset;
  bool skip_ink = false;
  // None means auto.
  std::optional<Color> color;

  friend bool operator==(const DecorationLook&, const DecorationLook&);
};

// One complete text style.
struct TextStyle {
  std::string font_family = "Inter";
  // The face within the family, such as "Bold Italic".
  std::string font_style = "Regular";
  double font_size = 12;
  LineHeight line_height;
  LetterSpacing letter_spacing;
  TextDecoration decoration = TextDecoration::None;
  // None uses the default look.
  std::optional<DecorationLook> decoration_look;
  // Named `case` in stored forms.
  TextCase text_case = TextCase::Original;
  // None when the style has no fills of its own.
  std::optional<std::vector<Paint>> fills;
  // Hyperlink of the characters.
  std::optional<std::string> link;
  // Variable-font axis tag -> value, such as "wght" 550.
  std::map<std::string, double, std::less<>> variations;
  // The shared text style these values come from.
  std::optional<std::string> style_id;

  // Binds this style to the shared text style `id` whose values are
  // `source`: takes the source's typography, keeps its own fills and link.
  void apply_text_style(const TextStyle& source, std::string_view id);

  // Every field; floats as numbers, so a NaN is never equal.
  friend bool operator==(const TextStyle&, const TextStyle&);
};

inline bool text_style_eq(const TextStyle& a, const TextStyle& b) { return a == b; }

// A hash of the fields that most often tell styles apart, for finding
// equal styles among many: equal styles hash alike (a -0 size as one of
// 0), and equality decides.
std::size_t text_style_hash(const TextStyle& s);

// The whole style (not a difference from the base style) of characters [start, end).
struct StyleRun {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  TextStyle style;

  friend bool operator==(const StyleRun&, const StyleRun&);
};

// A paragraph's list style and nesting level (0..8 as the list commands keep it).
struct ParaList {
  ListStyle list = ListStyle::None;
  std::uint8_t indent = 0;

  friend bool operator==(const ParaList&, const ParaList&) = default;
};

// The path that a text follows.
struct TextPath {
  // SVG path data in the layer's coordinates.
  std::string d;
  // Where the text begins along the path, 0..1 of its length.
  double start = 0;
  // The text runs on the other side of the path.
  bool flip = false;

  // Scales the path data in place; nothing changes when a factor is not
  // finite, and data that cannot be read counts as an empty path.
  void scale(double sx, double sy);

  friend bool operator==(const TextPath&, const TextPath&) = default;
};

// A stretch of characters [start, end) and the style in force there. It
// points into the text it was made from and is read, never stored.
struct StyleSpan {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  const TextStyle* style = nullptr;
};

// The shared text style that all of a text's characters carry.
struct CommonStyleId {
  struct Mixed { friend bool operator==(const Mixed&, const Mixed&) = default; };
  struct None { friend bool operator==(const None&, const None&) = default; };
  struct Id {
    std::string id;
    friend bool operator==(const Id&, const Id&) = default;
  };
  std::variant<Mixed, None, Id> value;

  friend bool operator==(const CommonStyleId&, const CommonStyleId&) = default;
};

struct TextData {
  std::string characters;
  // The style wherever no run applies.
  TextStyle style;
  // Styles of character ranges; kept by `normalize_runs` in order, non-empty,
  // inside the text and different from the base style. Runs may overlap:
  // the earlier run governs the shared characters.
  std::vector<StyleRun> runs;
  TextAutoResize auto_resize = TextAutoResize::WidthAndHeight;
  TextAlignH align_h = TextAlignH::Left;
  TextAlignV align_v = TextAlignV::Top;
  double paragraph_spacing = 0;
  double paragraph_indent = 0;
  // The list style of every paragraph without an entry in `paragraphs`.
  ListStyle list = ListStyle::None;
  // Entry i is paragraph i's; empty means every paragraph uses `list` at level 0.
  std::vector<ParaList> paragraphs;
  double list_spacing = 0;
  bool hanging_punctuation = false;
  bool hanging_list = false;
  LeadingTrim leading_trim = LeadingTrim::None;
  // 0: no limit.
  std::uint32_t max_lines = 0;
  // OpenType feature tag -> on or off; an absent tag keeps the font's default.
  std::map<std::string, bool, std::less<>> features;
  std::optional<TextPath> path;

  // Drops runs that are empty, start at or past the end or equal the base
  // style, clamps their ends to the text and sorts them stably by start.
  void normalize_runs();

  // From the spans of `style_spans`.
  CommonStyleId common_style_id() const;

  // The number of "\n" + 1.
  std::size_t line_count() const;
  // The paragraph that position i lies in: the "\n" among the first i characters.
  std::size_t paragraph_index_at(std::size_t i) const;
  // Makes `paragraphs` exactly one entry per paragraph, appending {list, 0}.
  void fit_paragraphs();

  // Gives `style_id` = id to the base style and every run style whose
  // typography equals `style` (as `base_style_eq` compares), then normalises.
  void bind_matching_styles(const TextStyle& style, std::string_view id);

  // How far the glyphs of a text on a path may reach from the path; 0
  // without a path.
  double path_extent() const;

  friend bool operator==(const TextData&, const TextData&);
};

// Spans covering [0, n) without gaps or overlaps, in order; the empty text
// gives one span (0, 0, base style). A run governs only the characters no
// earlier-starting run governs; the base style fills the gaps.
std::vector<StyleSpan> style_spans(const TextData& text);

// The first and last paragraph (inclusive) touched by the characters between
// positions a and b, in either order; a range ending just after a newline
// does not take in the following paragraph.
std::pair<std::size_t, std::size_t> paragraph_span(const TextData& text, std::size_t a, std::size_t b);

// The style with link and style id cleared: what a new shared text style takes.
TextStyle text_style_of(const TextStyle& style);

// Whether the text's base style has the same typography as `style` (fills,
// link and style id not compared).
bool base_style_eq(const TextData& text, const TextStyle& style);

bool font_is_italic(const TextStyle& style);
// From the "wght" axis when set and finite (rounded, clamped to 1..1000),
// else from the style name.
std::uint16_t font_weight_of(const TextStyle& style);
// The weight a font style name says ("Semi Bold" 600, "Black" 900, ...); 400
// when it names none.
std::uint16_t font_weight_from_name(std::string_view style_name);
// The band name of a weight: below 150 "Thin", … , 850 and above "Black".
// Takes any integer, since a weight step may leave 1..1000.
std::string_view weight_style_name(std::int64_t weight);
// With italic: "Regular" becomes "Italic", any other name gets " Italic".
std::string italic_style_name(std::string_view style, bool italic);

}  // namespace sketvane::doc
