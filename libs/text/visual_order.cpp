/*
 * Converts a string from reading order to left-to-right drawing order and maps carets and
 * selections between the two. Text without right-to-left characters gets one run per character and
 * skips the rest. Otherwise ICU supplies embedding levels and Arabic letters take their joined
 * shapes, both in input order; the characters are then grouped into pieces, which are reordered
 * and written out as runs. The caller measures the drawn characters, visual_run_extents turns
 * those measurements into one x range per run, and the caret and selection functions take these
 * ranges in the same order as the runs.
 */
#include "text/visual_order.hpp"

#include <unicode/ubidi.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>

#include "base/utf8.hpp"
#include "text/shape_paragraphs_p.hpp"

namespace sketvane::text {
namespace {

// Rows must stay in ascending letter order, because arabic_forms finds them by binary search. The
// count also decides how a letter joins, through arabic_joining_type.
struct FormRow {
  char32_t letter;
  char32_t isolated;
  std::uint8_t count;
};

// The letters the toolkit gets presentation forms for, with the isolated
// form and the number of forms from the Arabic Presentation Forms-A and -B
// blocks; final, initial and medial are the next code points in order.
constexpr std::array<FormRow, 51> kArabicForms = {{
    {0x0621, 0xFE80, 1}, {0x0622, 0xFE81, 2}, {0x0623, 0xFE83, 2}, {0x0624, 0xFE85, 2}, {0x0625, 0xFE87, 2},
    {0x0626, 0xFE89, 4}, {0x0627, 0xFE8D, 2}, {0x0628, 0xFE8F, 4}, {0x0629, 0xFE93, 2}, {0x062A, 0xFE95, 4},
    {0x062B, 0xFE99, 4}, {0x062C, 0xFE9D, 4}, {0x062D, 0xFEA1, 4}, {0x062E, 0xFEA5, 4}, {0x062F, 0xFEA9, 2},
    {0x0630, 0xFEAB, 2}, {0x0631, 0xFEAD, 2}, {0x0632, 0xFEAF, 2}, {0x0633, 0xFEB1, 4}, {0x0634, 0xFEB5, 4},
    {0x0635, 0xFEB9, 4}, {0x0636, 0xFEBD, 4}, {0x0637, 0xFEC1, 4}, {0x0638, 0xFEC5, 4}, {0x0639, 0xFEC9, 4},
    {0x063A, 0xFECD, 4}, {0x0641, 0xFED1, 4}, {0x0642, 0xFED5, 4}, {0x0643, 0xFED9, 4}, {0x0644, 0xFEDD, 4},
    {0x0645, 0xFEE1, 4}, {0x0646, 0xFEE5, 4}, {0x0647, 0xFEE9, 4}, {0x0648, 0xFEED, 2}, {0x0649, 0xFEEF, 2},
    {0x064A, 0xFEF1, 4}, {0x0671, 0xFB50, 2}, {0x0679, 0xFB66, 4}, {0x067E, 0xFB56, 4}, {0x0686, 0xFB7A, 4},
    {0x0688, 0xFB88, 2}, {0x0691, 0xFB8C, 2}, {0x0698, 0xFB8A, 2}, {0x06A9, 0xFB8E, 4}, {0x06AF, 0xFB92, 4},
    {0x06BA, 0xFB9E, 2}, {0x06BE, 0xFBAA, 4}, {0x06C1, 0xFBA6, 4}, {0x06CC, 0xFBFC, 4}, {0x06D2, 0xFBAE, 2},
    {0x06D3, 0xFBB0, 2},
}};

// Arabic marks: they draw on the letter before them and never break a join.
constexpr std::array<std::pair<char32_t, char32_t>, 7> kTransparent = {{
    {0x0610, 0x061A}, {0x064B, 0x065F}, {0x0670, 0x0670}, {0x06D6, 0x06DC},
    {0x06DF, 0x06E4}, {0x06E7, 0x06E8}, {0x06EA, 0x06ED},
}};

// The only characters mirrored inside right-to-left pieces.
constexpr std::array<std::pair<char32_t, char32_t>, 7> kMirrorPairs = {{
    {U'(', U')'}, {U'<', U'>'}, {U'[', U']'}, {U'{', U'}'}, {0x00AB, 0x00BB}, {0x2039, 0x203A}, {0x2264, 0x2265},
}};

constexpr char32_t kLam = 0x0644;

// Lam followed by one of these alefs draws as one ligature (isolated form;
// the final form is the next code point).
std::optional<char32_t> lam_alef(char32_t alef) {
  switch (alef) {
    case 0x0622: return 0xFEF5;
    case 0x0623: return 0xFEF7;
    case 0x0625: return 0xFEF9;
    case 0x0627: return 0xFEFB;
    default: return std::nullopt;
  }
}

// One such character sends the whole string through the reordering path of visual_text.
// Right-to-left marks, embeddings, overrides and isolates count too, since U+202E can reverse
// plain Latin letters.
bool is_rtl_char(char32_t c) {
  return (c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF) ||
         (c >= 0x10800 && c <= 0x10FFF) || (c >= 0x1E800 && c <= 0x1EFFF) || c == 0x200F || c == 0x202B ||
         c == 0x202E || c == 0x2067;
}

bool is_bidi_control(char32_t c) {
  return c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) ||
         c == 0x061C;
}

char32_t mirrored(char32_t c) {
  for (auto [a, b] : kMirrorPairs) {
    if (c == a) return b;
    if (c == b) return a;
  }
  return c;
}

struct BidiCloser {
  void operator()(UBiDi* b) const { ubidi_close(b); }
};

// Levels per character: the first paragraph's line (trailing white space
// at the paragraph level), the rest as the paragraph pass leaves them.
std::vector<std::uint8_t> char_levels(const std::vector<char32_t>& chars, bool& rtl) {
  // These zeros are what the early returns hand back, so a failure in ICU reads as plain
  // left-to-right text.
  std::vector<std::uint8_t> levels(chars.size(), 0);
  rtl = false;
  std::u16string units;
  std::vector<std::int32_t> first_unit;
  first_unit.reserve(chars.size());
  for (char32_t c : chars) {
    // ICU indexes UTF-16 units while the callers index characters. For the characters a, U+1F600,
    // b the first units are 0, 1 and 3.
    first_unit.push_back(std::int32_t(units.size()));
    if (c > 0xFFFF) {
      // Splits the value above 0xFFFF into two ten-bit halves: U+10800 becomes D802 DC00.
      units.push_back(char16_t(0xD800 + ((c - 0x10000) >> 10)));
      units.push_back(char16_t(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      units.push_back(char16_t(c));
    }
  }
  if (units.empty() || units.size() > std::size_t(std::numeric_limits<std::int32_t>::max())) return levels;
  UErrorCode err = U_ZERO_ERROR;
  std::unique_ptr<UBiDi, BidiCloser> para(ubidi_open());
  const auto length = std::int32_t(units.size());
  // The paragraph direction comes from the first strong character, and is left to right when there
  // is none.
  ubidi_setPara(para.get(), reinterpret_cast<const UChar*>(units.data()), length, UBIDI_DEFAULT_LTR, nullptr, &err);
  if (U_FAILURE(err) || ubidi_countParagraphs(para.get()) < 1) return levels;
  std::int32_t start = 0, limit = 0;
  UBiDiLevel para_level = 0;
  ubidi_getParagraphByIndex(para.get(), 0, &start, &limit, &para_level, &err);
  const UBiDiLevel* all = ubidi_getLevels(para.get(), &err);
  if (U_FAILURE(err) || !all) return levels;
  rtl = (para_level & 1) != 0;
  // Declared after para so that it is closed first: an ICU line object refers to its paragraph's
  // data.
  std::unique_ptr<UBiDi, BidiCloser> line(ubidi_open());
  ubidi_setLine(para.get(), 0, limit, line.get(), &err);
  const UBiDiLevel* first = U_SUCCESS(err) ? ubidi_getLevels(line.get(), &err) : nullptr;
  for (std::size_t i = 0; i < chars.size(); ++i) {
    const std::int32_t u = first_unit[i];
    // The line's levels cover the first paragraph alone, so later units, or a failed line, use the
    // paragraph pass.
    levels[i] = first && U_SUCCESS(err) && u < limit ? first[u] : all[u];
  }
  return levels;
}

// Presentation forms in input order: per position the code point to draw,
// and how many input characters it covers (2 for lam-alef, else 1).
struct Shaped {
  char32_t ch = 0;
  std::uint8_t covers = 1;
};

// Runs on input order, before any reordering, because joining depends on the neighbours in reading
// order. The result has one entry per input character, so its indices match those of the levels.
std::vector<Shaped> shape_arabic(const std::vector<char32_t>& chars) {
  std::vector<Shaped> out(chars.size());
  auto joins_forward = [&](std::size_t p) {
    for (std::size_t k = p; k-- > 0;) {
      const JoiningType t = arabic_joining_type(chars[k]);
      if (t == JoiningType::Transparent) continue;
      // A letter that joins on one side ends the connection: in beh, alef, beh the last beh is not
      // joined, since alef has type Right.
      return t == JoiningType::Dual || t == JoiningType::JoinCausing;
    }
    return false;
  };
  auto next_accepts = [&](std::size_t p) {
    for (std::size_t k = p + 1; k < chars.size(); ++k) {
      const JoiningType t = arabic_joining_type(chars[k]);
      if (t == JoiningType::Transparent) continue;
      return t != JoiningType::None;
    }
    return false;
  };
  for (std::size_t p = 0; p < chars.size();) {
    const char32_t c = chars[p];
    out[p].ch = c;
    const bool joined = joins_forward(p);
    if (c == kLam && p + 1 < chars.size()) {
      if (auto lig = lam_alef(chars[p + 1])) {
        // The ligature has just an isolated and a final form. Lam and alef U+0627 give 0xFEFB
        // alone and 0xFEFC after a joining letter such as beh. The alef's own entry is still
        // filled, but visual_text steps over it by means of covers.
        out[p] = {*lig + (joined ? 1 : 0), 2};
        out[p + 1].ch = chars[p + 1];
        p += 2;
        continue;
      }
    }
    if (auto forms = arabic_forms(c)) {
      // Three beh in a row (isolated form 0xFE8F) show the offsets: the first joins only forward
      // and takes +2, 0xFE91; the second joins both ways, +3, 0xFE92; the last joins only back,
      // +1, 0xFE90.
      char32_t form = forms->isolated;
      if (forms->count == 4 && next_accepts(p)) {
        form = forms->isolated + (joined ? 3 : 2);
      } else if (joined && forms->count > 1) {
        form = forms->isolated + 1;
      }
      out[p].ch = form;
    }
    ++p;
  }
  return out;
}

// The unit of reordering: a letter or ligature with the marks that follow it. Its text is never
// reversed inside, so marks stay behind their letter at odd levels too.
struct Piece {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  std::u32string text;
  std::uint8_t level = 0;
};

// UAX #9 rule L2 over the pieces: from the highest level down to the lowest
// odd level, every maximal stretch at or above the level is reversed.
void reorder(std::vector<Piece>& pieces) {
  if (pieces.empty()) return;
  std::uint8_t highest = 0;
  // Without an odd level this stays at 255, above the levels ICU produces, and the loop below does
  // not run.
  std::uint8_t lowest_odd = std::numeric_limits<std::uint8_t>::max();
  for (const Piece& p : pieces) {
    highest = std::max(highest, p.level);
    if (p.level & 1) lowest_odd = std::min(lowest_odd, p.level);
  }
  // Levels 0 1 2 2 1 on pieces A B C D E: level 2 turns C D round, giving A B D C E, then level 1
  // reverses the last four, giving A E C D B. The inner pair ends up in its original order.
  for (int level = highest; level >= int(lowest_odd) && level > 0; --level) {
    for (std::size_t i = 0; i < pieces.size();) {
      if (pieces[i].level < level) {
        ++i;
        continue;
      }
      std::size_t j = i;
      while (j < pieces.size() && pieces[j].level >= level) ++j;
      std::reverse(pieces.begin() + std::ptrdiff_t(i), pieces.begin() + std::ptrdiff_t(j));
      i = j;
    }
  }
}

// The x at which a caret before each input character 0..char_count stands,
// worked out for all of them in one pass over the runs.
std::vector<double> caret_xs(const VisualText& vt, std::span<const XRange> ext) {
  constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
  const std::uint64_t n = vt.char_count;
  std::vector<std::size_t> run_of(n, kNone);  // the first run holding the character
  for (std::size_t r = 0; r < vt.runs.size(); ++r) {
    for (std::uint64_t c = vt.runs[r].start; c < std::min(vt.runs[r].end, n); ++c) {
      if (run_of[c] == kNone) run_of[c] = r;
    }
  }
  std::vector<double> xs(n + 1, 0.0);
  for (std::uint64_t c = 0; c < n; ++c) {
    const std::size_t r = run_of[c];
    if (r == kNone || r >= ext.size()) continue;
    const VisualRun& run = vt.runs[r];
    const auto [x0, x1] = ext[r];
    // Spreads the carets evenly over a run that covers several characters. A right-to-left run of
    // characters 4 and 5 over x 10 to 30 puts caret 4 at 30 and caret 5 at 20.
    const double t = double(c - run.start) / double(std::max<std::uint64_t>(run.end - run.start, 1));
    xs[c] = run.rtl ? x1 - (x1 - x0) * t : x0 + (x1 - x0) * t;
  }
  // After the last character: beside the run that ends the text.
  double end = ext.empty() ? 0 : ext.front().first;
  for (std::size_t r = 0; r < vt.runs.size(); ++r) {
    if (vt.runs[r].end != n) continue;
    // A right-to-left run ends on its left side, so the final caret stands at its lower x.
    end = r < ext.size() ? (vt.runs[r].rtl ? ext[r].first : ext[r].second) : 0;
    break;
  }
  xs[n] = end;
  // A character no run holds is placed as the end is.
  for (std::uint64_t c = 0; c < n; ++c) {
    if (run_of[c] == kNone) xs[c] = end;
  }
  return xs;
}

}  // namespace

JoiningType arabic_joining_type(char32_t ch) {
  for (auto [lo, hi] : kTransparent) {
    if (ch >= lo && ch <= hi) return JoiningType::Transparent;
  }
  // Tatweel and the zero-width joiner have no row in the form table, so they must be caught before
  // the lookup. They connect the letters on both sides without changing shape.
  if (ch == 0x0640 || ch == 0x200D) return JoiningType::JoinCausing;
  auto forms = arabic_forms(ch);
  if (!forms) return JoiningType::None;
  // The form count stands in for a joining table: four forms join on both sides, two join only to
  // the letter before, and one, as for U+0621, does not join.
  if (forms->count == 4) return JoiningType::Dual;
  if (forms->count == 2) return JoiningType::Right;
  return JoiningType::None;
}

std::optional<ArabicForms> arabic_forms(char32_t ch) {
  auto it = std::lower_bound(kArabicForms.begin(), kArabicForms.end(), ch,
                             [](const FormRow& row, char32_t c) { return row.letter < c; });
  if (it == kArabicForms.end() || it->letter != ch) return std::nullopt;
  return ArabicForms{it->isolated, it->count};
}

VisualText visual_text(std::string_view s) {
  const std::vector<char32_t> chars = detail::decode_chars(s);
  VisualText vt;
  vt.char_count = chars.size();
  if (std::none_of(chars.begin(), chars.end(), is_rtl_char)) {
    vt.text = std::string(s);
    // Malformed bytes decode to U+FFFD one by one; the drawn text holds the
    // same characters so that run i is character i.
    if (!base::utf8::is_valid(s)) {
      vt.text.clear();
      for (char32_t c : chars) base::utf8::append(vt.text, c);
    }
    vt.runs.reserve(chars.size());
    // Input and drawn positions coincide here, so both halves of a run hold the same indices.
    for (std::uint64_t i = 0; i < chars.size(); ++i) vt.runs.push_back({i, i + 1, i, i + 1, false});
    return vt;
  }
  const std::vector<std::uint8_t> levels = char_levels(chars, vt.rtl);
  const std::vector<Shaped> shaped = shape_arabic(chars);
  std::vector<Piece> pieces;
  for (std::size_t j = 0; j < chars.size();) {
    Piece piece;
    piece.start = j;
    // The first character's level serves the whole piece, so marks and the alef of a ligature move
    // with it whatever their own levels are.
    piece.level = levels[j];
    // A control draws nothing but still gets a piece, so its input index keeps a run and a caret
    // position.
    if (!is_bidi_control(chars[j])) piece.text.push_back(shaped[j].ch);
    std::size_t k = j + shaped[j].covers;
    while (k < chars.size() && arabic_joining_type(chars[k]) == JoiningType::Transparent) {
      piece.text.push_back(chars[k]);
      ++k;
    }
    if (piece.level & 1) {
      // Mirroring waits until the level is known: an opening bracket at an odd level is drawn as
      // the closing one, while at an even level it stays.
      for (char32_t& c : piece.text) c = mirrored(c);
    }
    piece.end = k;
    pieces.push_back(std::move(piece));
    j = k;
  }
  reorder(pieces);
  // Counts code points, not bytes of the UTF-8 output, because the caller's character extents are
  // indexed that way.
  std::uint64_t drawn = 0;
  vt.runs.reserve(pieces.size());
  for (const Piece& p : pieces) {
    for (char32_t c : p.text) base::utf8::append(vt.text, c);
    vt.runs.push_back({p.start, p.end, drawn, drawn + p.text.size(), (p.level & 1) != 0});
    drawn += p.text.size();
  }
  return vt;
}

std::vector<XRange> visual_run_extents(const VisualText& vt, std::span<const XRange> char_extents) {
  std::vector<XRange> out;
  out.reserve(vt.runs.size());
  double running = char_extents.empty() ? 0 : char_extents.front().first;
  for (const VisualRun& run : vt.runs) {
    // A run that draws nothing gets zero width at the left edge of the next drawn character, or
    // where the previous run ended if none follows.
    const double x0 = run.visual_start < char_extents.size() ? char_extents[run.visual_start].first : running;
    // The first test also keeps the unsigned visual_end - 1 from wrapping when visual_end is 0.
    const bool last_known = run.visual_end > run.visual_start && run.visual_end - 1 < char_extents.size();
    const double x1 = last_known ? char_extents[run.visual_end - 1].second : x0;
    out.emplace_back(x0, x1);
    running = x1;
  }
  return out;
}

std::uint64_t visual_caret_move(const VisualText& vt, std::uint64_t index, bool right,
                                std::span<const XRange> run_extents) {
  const std::uint64_t i = std::min(index, vt.char_count);
  const std::vector<double> xs = caret_xs(vt, run_extents);
  const double x0 = xs[i];
  std::optional<std::uint64_t> best;
  double best_distance = 0;
  for (std::uint64_t c = 0; c <= vt.char_count; ++c) {
    if (c == i) continue;
    const double x = xs[c];
    // The margin of 0.01 skips carets at the same x, such as those around an undrawn control, so a
    // step that finds a target moves visibly.
    if (!(right ? x > x0 + 0.01 : x < x0 - 0.01)) continue;
    const double d = std::abs(x - x0);
    const auto gap = [&](std::uint64_t k) { return k > i ? k - i : i - k; };
    // Picks the nearest x, not the next index. With Latin characters 0 and 1 over 0 to 20 and
    // right-to-left characters 2 and 3 over 20 to 40, moving right from index 1 visits 4, 3, then
    // 2. Carets at equal distance are decided by the closer index, then by the lower one.
    if (!best || d < best_distance || (d == best_distance && gap(c) < gap(*best))) {
      best = c;
      best_distance = d;
    }
  }
  return best.value_or(i);
}

// Cuts the selection against each run in drawing order, so one stretch of input can yield several
// ranges. If character 1 lies at 10 to 20 and right-to-left character 2 at 30 to 40, selecting 1
// to 3 gives two separate ranges.
std::vector<XRange> visual_selection_ranges(const VisualText& vt, std::uint64_t a, std::uint64_t b,
                                            std::span<const XRange> run_extents) {
  const std::uint64_t lo = std::min(a, b);
  const std::uint64_t hi = std::max(a, b);
  std::vector<XRange> out;
  for (std::size_t r = 0; r < vt.runs.size() && r < run_extents.size(); ++r) {
    const VisualRun& run = vt.runs[r];
    const std::uint64_t p = std::max(lo, run.start);
    const std::uint64_t q = std::min(hi, run.end);
    // Also guarantees a non-empty run, so the divisions by n are defined.
    if (p >= q) continue;
    const double n = double(run.end - run.start);
    const double t0 = double(p - run.start) / n;
    const double t1 = double(q - run.start) / n;
    const auto [x0, x1] = run_extents[r];
    // Higher indices lie further left in a right-to-left run, so t1 gives the left edge. Selecting
    // the second of two characters over 10 to 30 gives t0 0.5 and t1 1, which is 10 to 20.
    const XRange range = run.rtl ? XRange{x1 - (x1 - x0) * t1, x1 - (x1 - x0) * t0}
                                 : XRange{x0 + (x1 - x0) * t0, x0 + (x1 - x0) * t1};
    // Joins neighbours that meet within half a unit, so rounding in the measured extents does not
    // break a highlight into slivers.
    if (!out.empty() && std::abs(range.first - out.back().second) <= 0.5) {
      out.back().second = range.second;
    } else {
      out.push_back(range);
    }
  }
  return out;
}

}  // namespace sketvane::text
