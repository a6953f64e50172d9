#pragma once

// Stand-ins for characters the toolkit cannot hold: it keeps 16-bit
// characters, so a character above U+FFFF (most emoji) is shown as one
// character of a private-use block that stands for it. The eight emoji of
// the reaction picker have fixed stand-ins, drawn in colour where the atlas
// has their glyphs; any other character gets the next free one, the same
// for the life of the process. A private-use character of the block that a
// text really holds gets a stand-in too, so turning field text back is
// exact.

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace sketvane::ui {

// The reaction picker's emoji, in its order; each one code point.
inline constexpr std::array<char32_t, 8> kPickerEmoji = {0x1F44D, 0x2764, 0x1F602, 0x1F389,
                                                         0x1F440, 0x1F64F, 0x1F525, 0x2705};
// The block of stand-ins; the picker's emoji take its first eight.
inline constexpr char32_t kStandInFirst = 0xE000;
inline constexpr char32_t kStandInLast = 0xE7FF;

// The stand-in of `cp`, or none when the toolkit holds it as it is or the
// block is used up (`drawable_text` then shows U+FFFD for it).
std::optional<char32_t> glyph_stand_in(char32_t cp);
// The character a stand-in stands for; none for any other character.
std::optional<char32_t> glyph_original(char32_t stand_in);

// The text to draw with the toolkit: every character that has a stand-in
// replaced by it.
std::string drawable_text(std::string_view text);

}  // namespace sketvane::ui
