#include "ui/comments/comment_glyphs.hpp"

#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

#include "base/utf8.hpp"

namespace sketvane::ui {

namespace {

// Process-wide, behind one mutex: every window's fields and drawing share
// one set of stand-ins.
struct StandIns {
  std::mutex mutex;
  std::map<char32_t, char32_t> of;  // character -> stand-in
  std::vector<char32_t> original;   // by stand-in - kStandInFirst

  StandIns() {
    for (const char32_t cp : kPickerEmoji) add(cp);
  }
  // Neither locks nor checks for room; `glyph_stand_in` does both before calling.
  char32_t add(char32_t cp) {
    const char32_t stand_in = kStandInFirst + static_cast<char32_t>(original.size());
    of.emplace(cp, stand_in);
    original.push_back(cp);
    return stand_in;
  }
};

StandIns& stand_ins() {
  static StandIns table;
  return table;
}

bool needs_stand_in(char32_t cp) {
  const bool picker = std::find(kPickerEmoji.begin(), kPickerEmoji.end(), cp) != kPickerEmoji.end();
  return picker || (cp > 0xFFFF && cp <= 0x10FFFF) || (cp >= kStandInFirst && cp <= kStandInLast);
}

}  // namespace

std::optional<char32_t> glyph_stand_in(char32_t cp) {
  if (!needs_stand_in(cp)) return std::nullopt;
  StandIns& t = stand_ins();
  const std::lock_guard lock(t.mutex);
  if (auto it = t.of.find(cp); it != t.of.end()) return it->second;
  // The block has 0x800 places: with 2048 entries the next would be U+E800, one past the end.
  if (kStandInFirst + t.original.size() > kStandInLast) return std::nullopt;
  return t.add(cp);
}

std::optional<char32_t> glyph_original(char32_t stand_in) {
  if (stand_in < kStandInFirst || stand_in > kStandInLast) return std::nullopt;
  StandIns& t = stand_ins();
  const std::lock_guard lock(t.mutex);
  const std::size_t index = stand_in - kStandInFirst;
  if (index >= t.original.size()) return std::nullopt;
  return t.original[index];
}

std::string drawable_text(std::string_view text) {
  namespace utf8 = base::utf8;
  std::string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    const utf8::Decoded d = utf8::decode(text, pos);
    // Moves on by at least one byte, so the loop ends even if a decode reports length 0.
    const std::size_t len = std::max<std::size_t>(d.length, 1);
    const std::optional<char32_t> stand_in = d.valid ? glyph_stand_in(d.code_point) : std::nullopt;
    if (stand_in) {
      utf8::append(out, *stand_in);
    } else if (d.valid && needs_stand_in(d.code_point)) {
      // The block is used up: shown as the replacement character rather
      // than as a stand-in of something else.
      utf8::append(out, 0xFFFD);
    } else {
      // Bytes that do not decode are copied unchanged.
      out.append(text.substr(pos, len));
    }
    pos += len;
  }
  return out;
}

}  // namespace sketvane::ui
