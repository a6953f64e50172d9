/*
 * Prepares single-line labels and an editable name field for a toolkit that draws strings from
 * left to right. Text is decoded to code points and checked for right-to-left characters; if it
 * has some, the text layer reorders it. Labels are shortened by a binary search over cut
 * positions, and the right-to-left results are kept in a cache held by the widget memory. The
 * field leaves editing and the stored caret to the toolkit's InputText. For right-to-left text it
 * hides that widget's colours, moves the caret itself and paints text, selection and caret from a
 * BidiLayout. Indices count characters in reading order, while x positions follow drawing order.
 */
#include "ui/i18n/bidi_text.hpp"

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <cmath>
#include <span>

#include "base/utf8.hpp"
#include "ui/text_faces.hpp"
#include "ui/translate.hpp"

namespace sketvane::ui {

namespace {

constexpr std::string_view kEllipsis = "\xE2\x80\xA6";

struct Range {
  char32_t lo, hi;
};

bool in_ranges(char32_t c, std::span<const Range> ranges) {
  return std::any_of(ranges.begin(), ranges.end(), [c](Range r) { return c >= r.lo && c <= r.hi; });
}

constexpr Range kKana[] = {{0x3040, 0x30FF}, {0x31F0, 0x31FF}, {0xFF66, 0xFF9F}};
constexpr Range kHangul[] = {{0x1100, 0x11FF}, {0x3130, 0x318F}, {0xA960, 0xA97F}, {0xAC00, 0xD7FF}, {0xFFA0, 0xFFDC}};
constexpr Range kHan[] = {{0x3000, 0x303F}, {0x3400, 0x4DBF}, {0x4E00, 0x9FFF},
                          {0xF900, 0xFAFF}, {0xFF01, 0xFF65}, {0x20000, 0x3FFFF}};
// The last four entries are invisible direction controls, so a text of Latin letters with one of
// them still takes the right-to-left path.
constexpr Range kRtl[] = {{0x0590, 0x08FF}, {0xFB1D, 0xFDFF}, {0xFE70, 0xFEFF}, {0x10800, 0x10FFF},
                          {0x1E800, 0x1EFFF}, {0x200F, 0x200F}, {0x202B, 0x202B}, {0x202E, 0x202E},
                          {0x2067, 0x2067}};
constexpr Range kArabicTransparent[] = {{0x0610, 0x061A}, {0x064B, 0x065F}, {0x0670, 0x0670}, {0x06D6, 0x06DC},
                                        {0x06DF, 0x06E4}, {0x06E7, 0x06E8}, {0x06EA, 0x06ED}};
constexpr Range kWordMarks[] = {{0x0300, 0x036F}, {0x0591, 0x05C7}, {0x064B, 0x065F}};

std::vector<char32_t> chars_of(std::string_view s) {
  std::vector<char32_t> out;
  for (std::size_t pos = 0; pos < s.size();) {
    const auto d = base::utf8::decode(s, pos);
    out.push_back(d.code_point);
    // A decode that reports length 0 still advances by one byte, so the loop ends on malformed
    // input.
    pos += d.length ? d.length : 1;
  }
  return out;
}

std::string utf8_of(std::span<const char32_t> chars) {
  std::string out;
  for (char32_t c : chars) {
    // A value that cannot be encoded becomes U+FFFD, which keeps one output character for each
    // input character.
    if (!base::utf8::append(out, c)) base::utf8::append(out, U'\uFFFD');
  }
  return out;
}

// The text of the drawn characters, one string per character.
std::vector<std::string> drawn_chars(const BidiText& text) {
  std::vector<std::string> out;
  for (char32_t c : chars_of(text.text)) out.push_back(utf8_of(std::span(&c, 1)));
  return out;
}

double text_width(const BidiText& text, const MeasureText& measure) { return measure(text.text); }

std::string fit_ltr(std::string_view text, float w, const MeasureText& measure) {
  if (measure(text) <= w) return std::string(text);
  const std::vector<char32_t> chars = chars_of(text);
  // The longest prefix that fits with "…" after it; widths only grow with
  // the prefix, so a binary search finds it.
  std::size_t lo = 0, hi = chars.size();
  // Invariant: a prefix of lo characters fits, or lo is 0, and one longer than hi does not.
  // Rounding mid up is what ends the loop: with lo 0 and hi 1, rounding down would test 0 forever.
  // With five characters of which three fit, mid goes 3 (fits), then 4 (too wide), and leaves lo
  // at 3.
  while (lo < hi) {
    const std::size_t mid = (lo + hi + 1) / 2;
    std::string candidate = utf8_of(std::span(chars).first(mid));
    candidate += kEllipsis;
    if (measure(candidate) <= w) {
      lo = mid;
    } else {
      hi = mid - 1;
    }
  }
  // When not even one character fits, lo is 0 and the result is the ellipsis alone, whether or not
  // that fits in w.
  std::string out = utf8_of(std::span(chars).first(lo));
  out += kEllipsis;
  return out;
}

BidiText elide_rtl(std::string_view text, float w, const MeasureText& measure) {
  BidiText whole = text::visual_text(text);
  if (text_width(whole, measure) <= w) return whole;
  const std::vector<char32_t> chars = chars_of(text);
  std::vector<std::uint64_t> cuts;
  // Collects the allowed prefix lengths. A length n is skipped when character n is a mark
  // belonging to the letter before it: for letter, mark, letter, letter the cuts are 2 and 3. The
  // full length is left out because the whole text has just proved too wide.
  for (std::uint64_t n = 1; n < chars.size(); ++n) {
    if (!is_arabic_transparent(chars[n])) cuts.push_back(n);
  }
  // Here lo counts accepted cuts rather than characters, so the chosen length is cuts[lo - 1], and
  // lo at 0 means that no cut fitted. Each candidate is measured after reordering, since joined
  // letter forms can differ in width from the input letters.
  std::size_t lo = 0, hi = cuts.size();
  while (lo < hi) {
    const std::size_t mid = (lo + hi + 1) / 2;
    if (text_width(elided_prefix(text, cuts[mid - 1]), measure) <= w) {
      lo = mid;
    } else {
      hi = mid - 1;
    }
  }
  return lo > 0 ? elided_prefix(text, cuts[lo - 1]) : text::visual_text(kEllipsis);
}

ImFont* current_font() { return ImGui::GetCurrentContext() ? ImGui::GetFont() : nullptr; }

// The returned function keeps the raw font pointer, so it must not outlive the font. Without a
// font every width is 0, and any text then counts as fitting.
MeasureText toolkit_measure(ImFont* font, float size) {
  return [font, size](std::string_view s) -> float {
    if (!font || s.empty()) return 0.0f;
    return font->CalcTextSizeA(size, FLT_MAX, 0.0f, s.data(), s.data() + s.size()).x;
  };
}

}  // namespace

// The three tables do not overlap, so the order of the tests does not affect the result.
// Ideographic punctuation from U+3000 and most full-width forms count as Han.
ScriptMask text_scripts(std::string_view text) {
  ScriptMask flags = 0;
  for (char32_t c : chars_of(text)) {
    if (in_ranges(c, kKana)) {
      flags |= kScriptKana;
    } else if (in_ranges(c, kHangul)) {
      flags |= kScriptHangul;
    } else if (in_ranges(c, kHan)) {
      flags |= kScriptHan;
    }
  }
  return flags;
}

ScriptMask language_base(std::string_view tag) {
  // Without a hyphen, find gives npos and the whole tag is compared. "zh-Hant" is cut to "zh".
  const std::string_view primary = tag.substr(0, tag.find('-'));
  if (primary == "ja") return kScriptKana | kScriptHan;
  if (primary == "ko") return kScriptHangul;
  if (primary == "zh") return kScriptHan;
  return 0;
}

bool is_rtl_char(char32_t c) { return in_ranges(c, kRtl); }

bool has_rtl_text(std::string_view text) {
  const std::vector<char32_t> chars = chars_of(text);
  return std::any_of(chars.begin(), chars.end(), is_rtl_char);
}

bool is_arabic_transparent(char32_t c) { return in_ranges(c, kArabicTransparent); }

bool is_word_char(char32_t c) {
  // ASCII is settled here, so an underscore or hyphen ends a word.
  if (c < 0x80) return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  return base::utf8::is_alphanumeric(c) || in_ranges(c, kWordMarks);
}

BidiText elided_prefix(std::string_view text, std::uint64_t n) {
  std::vector<char32_t> chars = chars_of(text);
  // A count beyond the end keeps the whole text. White space left at the cut is dropped
  // afterwards, so cutting "ab cd" at 3 gives the same "ab…" as cutting it at 2.
  chars.resize(std::min<std::size_t>(chars.size(), n));
  while (!chars.empty() && base::utf8::is_white_space(chars.back())) chars.pop_back();
  std::string prefix = utf8_of(chars);
  prefix += kEllipsis;
  // The ellipsis is appended before reordering, so the text layer decides on which side it is
  // drawn.
  return text::visual_text(prefix);
}

// Measures each drawn character on its own and adds the widths up, giving one x interval per
// character. The text layer merges these into one interval per run, which becomes a cluster. Hit
// testing, the caret and the selection all work from these edges.
BidiLayout bidi_layout(std::string_view text, const MeasureText& measure) {
  BidiLayout layout;
  layout.text = text::visual_text(text);
  std::vector<text::XRange> extents;
  double x = 0;
  for (const std::string& c : drawn_chars(layout.text)) {
    const double w = measure(c);
    extents.emplace_back(x, x + w);
    x += w;
  }
  layout.width = x;
  const std::vector<text::XRange> runs = text::visual_run_extents(layout.text, extents);
  for (std::size_t i = 0; i < layout.text.runs.size() && i < runs.size(); ++i) {
    const text::VisualRun& r = layout.text.runs[i];
    layout.clusters.push_back({r.start, r.end, r.rtl, runs[i].first, runs[i].second});
  }
  return layout;
}

// ---- elision cache

std::optional<BidiText> ElisionCache::find(const Key& key) const {
  // The value is returned as a copy made under the lock, so it stays valid when another call
  // empties the map.
  std::lock_guard lock(mutex_);
  auto it = map_.find(key);
  if (it == map_.end()) return std::nullopt;
  return it->second;
}

void ElisionCache::insert(Key key, BidiText value) {
  std::lock_guard lock(mutex_);
  // With 4096 entries present the map is emptied and the new entry is the only one left; with 4095
  // it grows to 4096, the largest size it reaches. The check comes before the key is looked up, so
  // replacing an existing entry can empty the map too.
  if (map_.size() > kLimit - 1) map_.clear();
  map_.insert_or_assign(std::move(key), std::move(value));
}

std::size_t ElisionCache::size() const {
  std::lock_guard lock(mutex_);
  return map_.size();
}

std::shared_ptr<ElisionCache> elision_cache(WidgetMemory& memory) {
  return memory.update<std::shared_ptr<ElisionCache>>(widget_id("bidi_elided"), [](std::shared_ptr<ElisionCache>& c) {
    if (!c) c = std::make_shared<ElisionCache>();
    return c;
  });
}

std::string elide_text(std::string_view text, const LabelFont& font, float width, const MeasureText& measure,
                       ElisionCache* cache) {
  // Clamped before the key is built, so widths of 1 and below share one entry.
  const float w = std::max(width, 1.0f);
  if (!has_rtl_text(text)) return fit_ltr(text, w, measure);
  // The key leaves out the measure function: calls with equal text, font and width share a result
  // even if their measures differ.
  ElisionCache::Key key{std::string(text), font.size, font.proportional, w};
  if (cache) {
    if (auto hit = cache->find(key)) return hit->text;
  }
  BidiText chosen = elide_rtl(text, w, measure);
  // Copied first because the insertion below moves the value away.
  std::string drawn = chosen.text;
  if (cache) cache->insert(std::move(key), std::move(chosen));
  return drawn;
}

Galley elided_label(std::string_view text, const LabelFont& font, float width, Rgba colour) {
  ImFont* f = current_font();
  const MeasureText measure = toolkit_measure(f, font.size);
  auto cache = elision_cache(widget_memory(ImGui::GetCurrentContext()));
  Galley g;
  g.text = elide_text(text, font, width, measure, cache.get());
  // Measured again on the final string, so the width is that of the shortened label and not the
  // room it was given.
  g.width = measure(g.text);
  g.height = font.size;
  g.font = font;
  g.colour = colour;
  return g;
}

void paint_galley(ImDrawList* draw_list, float x, float y, const Galley& galley) {
  ImFont* f = current_font();
  if (!draw_list || !f || galley.text.empty()) return;
  draw_list->AddText(face_for_size(f, galley.font.size), galley.font.size, ImVec2(x, y), galley.colour,
                     galley.text.data(), galley.text.data() + galley.text.size());
}

// ---- field geometry

std::uint64_t index_at_x(const BidiLayout& layout, double x) {
  for (const BidiCluster& c : layout.clusters) {
    // Clusters are walked from left to right, so the first one not skipped contains x or lies to
    // the right of it. The result is one of its two ends, never an index inside it. For a
    // right-to-left cluster of character 3 spanning x 0 to 10, x = 2 gives 4 and x = 7 gives 3.
    if (c.x1 <= x) continue;
    const bool left_half = x < (c.x0 + c.x1) / 2;
    const bool leading = left_half;
    // Leading edge: the start of a left-to-right cluster, the end of a
    // right-to-left one.
    if (leading) return c.rtl ? c.end : c.start;
    return c.rtl ? c.start : c.end;
  }
  if (layout.clusters.empty()) return 0;
  const BidiCluster& last = layout.clusters.back();
  return last.rtl ? last.start : last.end;
}

// An index inside a cluster is placed in proportion to its characters, counted from the right edge
// when the cluster is right-to-left: for characters 0 to 4 over x 0 to 40, index 1 stands at 30.
// Where two clusters meet, the one that starts at the index wins over the one that ends there. The
// end of the text has no cluster starting at it and takes the second loop.
double caret_x(const BidiLayout& layout, std::uint64_t index) {
  const std::uint64_t n = layout.text.char_count;
  const std::uint64_t i = std::min(index, n);
  if (i < n) {
    for (const BidiCluster& c : layout.clusters) {
      if (i < c.start || i >= c.end) continue;
      const double t = double(i - c.start) / double(std::max<std::uint64_t>(c.end - c.start, 1));
      return c.rtl ? c.x1 - (c.x1 - c.x0) * t : c.x0 + (c.x1 - c.x0) * t;
    }
  }
  for (const BidiCluster& c : layout.clusters) {
    if (c.end == i) return c.rtl ? c.x0 : c.x1;
  }
  return layout.clusters.empty() ? 0.0 : layout.clusters.front().x0;
}

CursorRange arrow_step(const BidiLayout& layout, CursorRange range, bool right, bool shift) {
  // A plain arrow on a selection only collapses it, to the end drawn further in the arrow's
  // direction. The comparison uses x, since reading order may run the other way: with four
  // right-to-left letters 10 wide, anchor 1 is at 30 and cursor 3 at 10, so right gives 1 and left
  // gives 3.
  if (range.anchor != range.cursor && !shift) {
    const double a = caret_x(layout, range.anchor);
    const double b = caret_x(layout, range.cursor);
    const bool anchor_wins = right ? a > b : a < b;
    const std::uint64_t end = anchor_wins ? range.anchor : range.cursor;
    return {end, end};
  }
  std::vector<text::XRange> extents;
  for (const BidiCluster& c : layout.clusters) extents.emplace_back(c.x0, c.x1);
  const std::uint64_t moved = text::visual_caret_move(layout.text, range.cursor, right, extents);
  return {shift ? range.anchor : moved, moved};
}

std::optional<CursorRange> word_at(std::string_view text, std::uint64_t index) {
  const std::vector<char32_t> chars = chars_of(text);
  const std::uint64_t n = chars.size();
  std::optional<std::uint64_t> at;
  // The character after the index is preferred, then the one before it, so a hit just behind a
  // word still selects it: in "ab cd", index 2 gives 0 to 2 and index 5 gives 3 to 5.
  if (index < n && is_word_char(chars[index])) {
    at = index;
  } else if (index > 0 && index - 1 < n && is_word_char(chars[index - 1])) {
    at = index - 1;
  }
  if (!at) {
    if (index >= n) return std::nullopt;
    return CursorRange{index, index + 1};
  }
  std::uint64_t lo = *at, hi = *at + 1;
  while (lo > 0 && is_word_char(chars[lo - 1])) --lo;
  while (hi < n && is_word_char(chars[hi])) ++hi;
  return CursorRange{lo, hi};
}

float next_scroll(float stored, double caret, float area_width, double text_width) {
  const double w = std::max(double(area_width), 1.0);
  // The extra point leaves room for the caret after the last drawn character.
  const double largest = std::max(0.0, text_width - w + 1);
  double s = stored;
  // Scrolls just far enough to bring the caret to the last point of the area, then limits the
  // result. Area 100, text 250, stored 0 and caret 180 give 81. The final limit also pulls the
  // text back after it was shortened, and a text narrower than the area gets 0.
  if (caret - s > w - 1) s = caret - w + 1;
  s = std::min(s, caret);
  s = std::max(s, 0.0);
  s = std::min(s, largest);
  return static_cast<float>(s);
}

// ---- the field

namespace {

bool mods_block_visual_arrows(const ImGuiIO& io) { return io.KeyAlt || io.KeyCtrl || io.KeySuper; }

// The toolkit text edit keeps its cursor in UTF-16-like units of its own
// buffer; for the texts a name field holds (the Basic Multilingual Plane)
// one unit is one character.
CursorRange read_range(const ImGuiInputTextState* st) {
  // No state, as in an unfocused field, reads as an empty range at 0.
  if (!st) return {};
  const int a = st->Stb.select_start, b = st->Stb.select_end;
  if (a == b) return {std::uint64_t(std::max(0, st->Stb.cursor)), std::uint64_t(std::max(0, st->Stb.cursor))};
  const int c = st->Stb.cursor;
  // The selection end that is not the cursor becomes the anchor: with a selection from 1 to 3 and
  // the cursor at 1, the anchor is 3.
  const int other = c == b ? a : b;
  return {std::uint64_t(std::max(0, other)), std::uint64_t(std::max(0, c))};
}

// Writes the cursor as select_end, so read_range gets the same anchor and cursor back. Both are
// clamped to the length, which must match the text the toolkit holds at that moment.
void write_range(ImGuiInputTextState* st, CursorRange r, std::uint64_t length) {
  if (!st) return;
  const int anchor = int(std::min(r.anchor, length));
  const int cursor = int(std::min(r.cursor, length));
  st->Stb.cursor = cursor;
  st->Stb.select_start = anchor;
  st->Stb.select_end = cursor;
  st->Stb.has_preferred_x = 0;
  st->CursorAnimReset();
}

}  // namespace

BidiFieldResponse bidi_field(const char* id, std::string& text, const LabelFont& font, float width) {
  ImGuiContext& g = *ImGui::GetCurrentContext();
  ImGuiIO& io = ImGui::GetIO();
  WidgetMemory& memory = widget_memory(&g);
  const ImGuiID iid = ImGui::GetID(id);
  const bool rtl = has_rtl_text(text);
  const bool focused = g.ActiveId == iid;
  const MeasureText measure = toolkit_measure(ImGui::GetFont(), font.size);
  const WidgetId scroll_id = widget_id("bidi_scroll", std::uint64_t(iid));
  const WidgetId anchor_id = widget_id("bidi_anchor", std::uint64_t(iid));
  const std::uint64_t length = base::utf8::char_count(text);

  // Visual arrow keys: taken from the toolkit edit and applied in drawing
  // order.
  struct Held {
    int key;
    bool down;
    float duration;
  };
  std::vector<Held> hidden;
  // Shift is not among the blocking modifiers because arrow_step handles it; with Alt, Ctrl or
  // Super the arrows stay with the toolkit.
  if (focused && rtl && !mods_block_visual_arrows(io)) {
    for (bool right : {false, true}) {
      const int key = io.KeyMap[right ? ImGuiKey_RightArrow : ImGuiKey_LeftArrow];
      if (key < 0 || !ImGui::IsKeyPressed(key, true)) continue;
      if (ImGuiInputTextState* st = ImGui::GetInputTextState(iid)) {
        const BidiLayout layout = bidi_layout(text, measure);
        // The caret must move before InputText runs, so that the edit works from the new position
        // in this same frame.
        write_range(st, arrow_step(layout, read_range(st), right, io.KeyShift), length);
      }
      hidden.push_back({key, io.KeysDown[key], io.KeysDownDuration[key]});
      // For the coming InputText the key looks released, -1 being the toolkit's duration for a key
      // that is up. Otherwise the edit would move the caret a second time. The saved values are
      // put back right after the call, so later widgets see the key as it was.
      io.KeysDown[key] = false;
      io.KeysDownDuration[key] = -1.0f;
    }
  }

  ImGui::SetNextItemWidth(width);
  BidiFieldResponse out;
  if (!rtl) {
    memory.remove<float>(scroll_id);
    out.changed = ImGui::InputText(id, &text);
  } else {
    const ImU32 clear = IM_COL32(0, 0, 0, 0);
    // The toolkit still edits the text, but its unordered glyphs and its selection are painted
    // fully transparent. The colours must be popped before the painting further down, which reads
    // the same two style entries.
    ImGui::PushStyleColor(ImGuiCol_Text, clear);
    ImGui::PushStyleColor(ImGuiCol_TextSelectedBg, clear);
    out.changed = ImGui::InputText(id, &text);
    ImGui::PopStyleColor(2);
  }
  for (const Held& h : hidden) {
    io.KeysDown[h.key] = h.down;
    io.KeysDownDuration[h.key] = h.duration;
  }
  // Read again because InputText may have gained or lost the focus. The item queries here refer to
  // the last submitted item, so no other widget may come between.
  out.has_focus = g.ActiveId == iid;
  out.lost_focus = ImGui::IsItemDeactivated();
  out.activated = ImGui::IsItemActivated();
  // Tested again since the edit may have removed the last right-to-left character.
  if (!has_rtl_text(text)) {
    memory.remove<float>(scroll_id);
    return out;
  }

  const ImVec2 frame_min = ImGui::GetItemRectMin();
  const ImVec2 frame_max = ImGui::GetItemRectMax();
  const ImVec2 pad = g.Style.FramePadding;
  const float area_left = frame_min.x + pad.x;
  const float area_top = frame_min.y + pad.y;
  const float area_right = frame_max.x - pad.x;
  // Built from the text after the edit; the layout and length used for the arrow keys may be out
  // of date by now.
  const BidiLayout layout = bidi_layout(text, measure);
  const std::uint64_t now_length = layout.text.char_count;
  float scroll = memory.get<float>(scroll_id).value_or(0.0f);

  ImGuiInputTextState* st = ImGui::GetInputTextState(iid);
  if (st && ImGui::IsItemHovered() && (ImGui::IsMouseClicked(0) || ImGui::IsMouseDown(0))) {
    // Converts the screen position to one within the line: with area_left 14, scroll 20 and the
    // mouse at 24, x is 30. The range written below replaces the caret that InputText set from its
    // own left-to-right geometry.
    const std::uint64_t index = index_at_x(layout, double(io.MousePos.x) - (area_left - scroll));
    // Must come before the single-click test, which also holds on the frame of a double click.
    if (ImGui::IsMouseDoubleClicked(0)) {
      if (auto word = word_at(text, index)) write_range(st, *word, now_length);
    } else if (ImGui::IsMouseClicked(0) || out.activated) {
      // Kept across frames as the fixed end for a drag that follows.
      memory.store<std::uint64_t>(anchor_id, index);
      write_range(st, {index, index}, now_length);
    } else if (ImGui::IsMouseDragging(0)) {
      write_range(st, {memory.get<std::uint64_t>(anchor_id).value_or(index), index}, now_length);
    }
  }

  // Without focus the range is 0, so the scroll below brings the beginning of the text into view,
  // which for right-to-left text is its right end.
  const CursorRange range = read_range(st);
  const double caret = caret_x(layout, std::min(range.cursor, now_length));
  scroll = next_scroll(scroll, caret, area_right - area_left, layout.width);
  memory.store<float>(scroll_id, scroll);

  ImDrawList* dl = ImGui::GetWindowDrawList();
  // One point wider on both sides, so a caret at the very edge is not cut off.
  dl->PushClipRect(ImVec2(area_left - 1, frame_min.y), ImVec2(area_right + 1, frame_max.y), true);
  const float origin = area_left - scroll;
  const float row = ImGui::GetFont() ? font.size : g.FontSize;
  if (out.has_focus && range.anchor != range.cursor) {
    std::vector<text::XRange> extents;
    for (const BidiCluster& c : layout.clusters) extents.emplace_back(c.x0, c.x1);
    // A selection contiguous in reading order may be split in drawing order, hence possibly
    // several rectangles. They are painted before the text so that they lie behind it.
    for (const auto& [x0, x1] : text::visual_selection_ranges(layout.text, range.anchor, range.cursor, extents)) {
      dl->AddRectFilled(ImVec2(origin + float(x0), area_top), ImVec2(origin + float(x1), area_top + row),
                        ImGui::GetColorU32(ImGuiCol_TextSelectedBg));
    }
  }
  dl->AddText(face_for_size(ImGui::GetFont(), font.size), font.size, ImVec2(origin, area_top),
              ImGui::GetColorU32(ImGuiCol_Text), layout.text.text.data(),
              layout.text.text.data() + layout.text.text.size());
  if (out.has_focus) {
    // The half point centres the one-point line on a pixel column, which keeps it sharp.
    const float x = std::round(origin + float(caret)) + 0.5f;
    dl->AddLine(ImVec2(x, area_top), ImVec2(x, area_top + row), ImGui::GetColorU32(ImGuiCol_Text), 1.0f);
    // The caret blinks: the window wants another frame soon.
    memory.store<double>(widget_id("bidi_repaint"), kCaretRepaintSeconds);
  }
  dl->PopClipRect();
  return out;
}

std::optional<double> take_bidi_repaint(WidgetMemory& memory) {
  const WidgetId id = widget_id("bidi_repaint");
  auto seconds = memory.get<double>(id);
  // Removing the value makes the request good for one reading. The id is shared by all fields of
  // the memory, so one focused field is enough to set it.
  memory.remove<double>(id);
  return seconds;
}

// ---- layers

std::string layer_name_or_missing(const doc::Document& document, doc::NodeId id) {
  if (const doc::Node* node = document.node(id)) return node->name;
  return std::string(tr("Missing layer"));
}

}  // namespace sketvane::ui
