#pragma once

// Right-to-left labels for the editor's own widgets. The GUI toolkit draws
// strings strictly left to right and knows neither bidirectional order nor
// Arabic letter shapes, so a label or a one-line field is first turned into
// the characters to draw, in drawing order, with Arabic letters in their
// presentation forms and brackets mirrored inside right-to-left pieces. The
// runs map between positions in the input (where carets and selections live)
// and x positions in the drawn string. Document text does not come here.
//
// Every index is a character index (Unicode scalar value).

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sketvane::text {

// One piece of the drawn string and the input characters it stands for.
struct VisualRun {
  std::uint64_t start = 0;  // input characters [start, end)
  std::uint64_t end = 0;
  std::uint64_t visual_start = 0;  // drawn characters [visual_start, visual_end); equal when it draws nothing
  std::uint64_t visual_end = 0;
  bool rtl = false;  // the piece's embedding level is odd

  friend bool operator==(const VisualRun&, const VisualRun&) = default;
};

struct VisualText {
  std::string text;             // to be drawn left to right
  std::vector<VisualRun> runs;  // in drawing order
  std::uint64_t char_count = 0; // characters of the input
  bool rtl = false;             // the first paragraph runs right to left
};

enum class JoiningType : std::uint8_t { None = 0, Right = 1, Dual = 2, JoinCausing = 3, Transparent = 4 };

struct ArabicForms {
  char32_t isolated = 0;  // final, initial and medial follow it in this order
  std::uint8_t count = 0;

  friend bool operator==(const ArabicForms&, const ArabicForms&) = default;
};

// An x range as the toolkit measures it.
using XRange = std::pair<double, double>;

VisualText visual_text(std::string_view s);

JoiningType arabic_joining_type(char32_t ch);
std::optional<ArabicForms> arabic_forms(char32_t ch);

// One (x0, x1) per run from the toolkit's extents of each drawn character.
std::vector<XRange> visual_run_extents(const VisualText& vt, std::span<const XRange> char_extents);

// The input index one visual step to the right or left; the index itself
// (limited to the text) when nothing lies further that way.
std::uint64_t visual_caret_move(const VisualText& vt, std::uint64_t index, bool right,
                                std::span<const XRange> run_extents);

// The x ranges that highlight the input characters between a and b.
std::vector<XRange> visual_selection_ranges(const VisualText& vt, std::uint64_t a, std::uint64_t b,
                                            std::span<const XRange> run_extents);

}  // namespace sketvane::text
