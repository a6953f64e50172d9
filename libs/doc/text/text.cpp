/*
 * Works on a text made of one base style and runs that override it over character ranges.
 * Positions count characters, not bytes, and are converted through the UTF-8 helpers. Runs may
 * overlap or reach past the end; style_spans resolves them into gapless spans, on which the common
 * style id and the extent along a path are built. Paragraphs are found by counting newlines. The
 * remaining functions compare and bind text styles, and derive weight and slant from variation
 * axes or the font style's name.
 */
#include "doc/text/text.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <variant>

#include "base/utf8.hpp"
#include "geom/svg_path.hpp"

namespace sketvane::doc {

// Defaulted here rather than in the header: a style's comparison takes in
// its fills, variations and decoration, and would otherwise be compiled
// into every file that compares styles or texts.
bool operator==(const DecorationLook&, const DecorationLook&) = default;
bool operator==(const TextStyle&, const TextStyle&) = default;

// Equal styles must hash equally, while different ones may collide. Only some fields are mixed in:
// styles that differ just in link, style id or decoration look get the same hash and are told
// apart by ==.
std::size_t text_style_hash(const TextStyle& s) {
  // -0.0 equals 0.0, so both zeros are mapped to one hash.
  const auto number = [](double v) { return v == 0 ? std::size_t{0} : std::hash<double>{}(v); };
  const auto amount = [&](const auto& variant) {
    return std::visit(
        [&](const auto& v) -> std::size_t {
          // Alternatives without a number give 0; the variant's index is hashed beside the amount,
          // so two kinds with the same number still differ.
          if constexpr (requires { v.value; }) return number(v.value);
          else return 0;
        },
        variant);
  };
  std::size_t h = std::hash<std::string>{}(s.font_family);
  // Unset fills count as 0 and an empty list as 1. Fills and variations enter by size only, not by
  // content.
  for (std::size_t part : {std::hash<std::string>{}(s.font_style), number(s.font_size),
                           s.line_height.value.index(), amount(s.line_height.value),
                           s.letter_spacing.value.index(), amount(s.letter_spacing.value),
                           static_cast<std::size_t>(s.decoration), static_cast<std::size_t>(s.text_case),
                           s.fills ? s.fills->size() + 1 : 0, s.variations.size()})
    h = h * 1'000'003 ^ part;
  return h;
}
bool operator==(const StyleRun&, const StyleRun&) = default;
bool operator==(const TextData&, const TextData&) = default;

namespace {

std::size_t char_count(const std::string& s) { return base::utf8::char_count(s); }

// The byte offset of character i, or the end of the text when i >= n.
std::size_t byte_of(std::string_view s, std::size_t i) {
  return base::utf8::char_to_byte(s, i).value_or(s.size());
}

// The "\n" among the first i characters (all of them when i >= n).
std::size_t newlines_before(std::string_view s, std::size_t i) {
  const auto head = s.substr(0, byte_of(s, i));
  // Counting bytes is enough, since no multi-byte UTF-8 sequence contains the newline byte.
  return static_cast<std::size_t>(std::count(head.begin(), head.end(), '\n'));
}

// Compares the same nine fields that apply_text_style copies; keep the two lists in step. Fills,
// link and style id are left out, so a recoloured or linked text still matches its style.
bool same_typography(const TextStyle& a, const TextStyle& b) {
  return a.font_family == b.font_family && a.font_style == b.font_style && a.font_size == b.font_size &&
         a.line_height == b.line_height && a.letter_spacing == b.letter_spacing && a.decoration == b.decoration &&
         a.decoration_look == b.decoration_look && a.text_case == b.text_case && a.variations == b.variations;
}

std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (auto& c : out) {
    // Changes A to Z only, whatever the locale, so bytes of non-ASCII characters pass through
    // untouched.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

}  // namespace

// Fills and link keep their values; only typography is taken over, and the style id records where
// it came from.
void TextStyle::apply_text_style(const TextStyle& source, std::string_view id) {
  letter_spacing = source.letter_spacing;
  line_height = source.line_height;
  font_family = source.font_family;
  font_style = source.font_style;
  font_size = source.font_size;
  decoration_look = source.decoration_look;
  variations = source.variations;
  decoration = source.decoration;
  text_case = source.text_case;
  style_id = std::string(id);
}

void TextPath::scale(double sx, double sy) {
  // A NaN or infinite factor would spoil the coordinates, so the path is left as it is.
  if (!std::isfinite(sx) || !std::isfinite(sy)) return;
  auto parsed = geom::parse_svg_path(d);
  const geom::BezierPath path = parsed ? std::move(*parsed) : geom::BezierPath{};
  d = geom::to_svg_path(geom::map_points(path, [&](geom::Point p) { return geom::Point{p.x * sx, p.y * sy}; }));
}

// With 5 characters, a run [3, 9) becomes [3, 5) and a run [7, 8) is dropped. Overlaps stay;
// style_spans settles them.
void TextData::normalize_runs() {
  const std::size_t n = char_count(characters);
  std::erase_if(runs, [&](const StyleRun& r) { return r.start >= r.end || r.start >= n || r.style == style; });
  // Every remaining start is below n, so clamping cannot empty a run.
  for (auto& r : runs) r.end = std::min<std::uint64_t>(r.end, n);
  // Runs with the same start keep their order, which decides the winner in style_spans.
  std::stable_sort(runs.begin(), runs.end(), [](const StyleRun& a, const StyleRun& b) { return a.start < b.start; });
}

// The spans cover the text in order without gaps or overlaps; where runs overlap, the one that
// starts first wins. With 10 characters and runs A [2, 6) and B [4, 8), the result is base [0, 2),
// A [2, 6), B [6, 8), base [8, 10). Spans point at styles inside the text, so they must not
// outlive it or a change to its runs.
std::vector<StyleSpan> style_spans(const TextData& text) {
  const std::uint64_t n = char_count(text.characters);
  std::vector<const StyleRun*> order;
  for (const auto& r : text.runs) {
    if (r.start < r.end && r.start < n) order.push_back(&r);
  }
  std::stable_sort(order.begin(), order.end(), [](const StyleRun* a, const StyleRun* b) { return a->start < b->start; });

  std::vector<StyleSpan> spans;
  std::uint64_t cursor = 0;
  for (const StyleRun* r : order) {
    const std::uint64_t s = std::max(r->start, cursor);
    const std::uint64_t e = std::min(r->end, n);
    // A run wholly covered by earlier ones adds nothing, and the cursor never moves back.
    if (s >= e) continue;
    if (cursor < r->start) spans.push_back({cursor, r->start, &text.style});
    spans.push_back({s, e, &r->style});
    cursor = e;
  }
  // Empty text still yields one span [0, 0) in the base style, so callers may use front()
  // unchecked.
  if (cursor < n || spans.empty()) spans.push_back({cursor, n, &text.style});
  return spans;
}

// Gives None when no span has a style id, Id when all share one, and Mixed otherwise, including
// when only some have one. Runs hidden under others have no say.
CommonStyleId TextData::common_style_id() const {
  const auto spans = style_spans(*this);
  const auto& first = spans.front().style->style_id;
  if (!first) {
    const bool any = std::any_of(spans.begin() + 1, spans.end(), [](const StyleSpan& s) { return s.style->style_id.has_value(); });
    return any ? CommonStyleId{CommonStyleId::Mixed{}} : CommonStyleId{CommonStyleId::None{}};
  }
  const bool all = std::all_of(spans.begin() + 1, spans.end(), [&](const StyleSpan& s) { return s.style->style_id == first; });
  return all ? CommonStyleId{CommonStyleId::Id{*first}} : CommonStyleId{CommonStyleId::Mixed{}};
}

// A trailing newline opens another line: "a\n" has 2 and empty text has 1.
std::size_t TextData::line_count() const {
  return static_cast<std::size_t>(std::count(characters.begin(), characters.end(), '\n')) + 1;
}

// A newline belongs to the paragraph it ends; an index past the end gives the last paragraph.
std::size_t TextData::paragraph_index_at(std::size_t i) const { return newlines_before(characters, i); }

std::pair<std::size_t, std::size_t> paragraph_span(const TextData& text, std::size_t a, std::size_t b) {
  const std::size_t lo = std::min(a, b);
  const std::size_t hi = std::max(a, b);
  const std::size_t first = newlines_before(text.characters, lo);
  std::size_t last = newlines_before(text.characters, hi);
  // In "ab\ncd" the range 0 to 3 covers only paragraph 0, while a caret at 3 is in paragraph 1.
  // Requiring hi > lo also keeps hi - 1 from wrapping at 0.
  if (hi > lo && last > first) {
    // A range that ends just after a newline stops in the paragraph before it.
    if (const auto at = base::utf8::char_to_byte(text.characters, hi - 1);
        at && *at < text.characters.size() && text.characters[*at] == '\n') {
      --last;
    }
  }
  return {first, last};
}

// Entries belong to paragraphs by index and are trimmed or added at the end only; new ones take
// the text's own list kind.
void TextData::fit_paragraphs() {
  const std::size_t count = line_count();
  if (paragraphs.size() > count) paragraphs.resize(count);
  while (paragraphs.size() < count) paragraphs.push_back(ParaList{list, 0});
}

TextStyle text_style_of(const TextStyle& style) {
  TextStyle out = style;
  out.link.reset();
  out.style_id.reset();
  return out;
}

bool base_style_eq(const TextData& text, const TextStyle& style) { return same_typography(text.style, style); }

void TextData::bind_matching_styles(const TextStyle& match, std::string_view id) {
  if (same_typography(style, match)) style.style_id = std::string(id);
  for (auto& r : runs) {
    if (same_typography(r.style, match)) r.style.style_id = std::string(id);
  }
  // A run that differed from the base only in style id may now equal it, and is dropped here.
  normalize_runs();
}

double TextData::path_extent() const {
  if (!path) return 0;
  // Lines as a line reader counts them: a last line without "\n" counts too.
  auto lines = static_cast<double>(std::count(characters.begin(), characters.end(), '\n'));
  if (!characters.empty() && characters.back() != '\n') lines += 1;
  // Empty text counts as one line. Together with the size limit below, this bounds the result.
  lines = std::clamp(lines, 1.0, 10000.0);
  double size = 0;
  for (const auto& span : style_spans(*this)) {
    const double s = span.style->font_size;
    // Non-finite sizes are skipped, and starting from 0 discards negative ones.
    if (std::isfinite(s)) size = std::max(size, s);
  }
  size = std::min(size, 5000.0);
  // Two lines at size 20 give 20 * 1.5 * 2 = 60.
  return size * 1.5 * lines;
}

// Any one sign is enough: the name, the ital axis, or a slnt axis other than 0 in either
// direction. An ital below 0.5 does not rule out the slnt check.
bool font_is_italic(const TextStyle& style) {
  if (ascii_lower(style.font_style).find("italic") != std::string::npos) return true;
  if (const auto it = style.variations.find("ital"); it != style.variations.end() && it->second >= 0.5) return true;
  if (const auto it = style.variations.find("slnt"); it != style.variations.end()) return !(it->second == 0);
  return false;
}

std::uint16_t font_weight_of(const TextStyle& style) {
  if (const auto it = style.variations.find("wght"); it != style.variations.end() && std::isfinite(it->second)) {
    // The axis overrides the name; clamping before the cast keeps the value within 16 bits.
    return static_cast<std::uint16_t>(std::clamp(std::round(it->second), 1.0, 1000.0));
  }
  return font_weight_from_name(style.font_style);
}

// Limits lie halfway between the hundreds: 449 is Regular, 450 is Medium. font_weight_from_name
// turns each name back into its hundred.
std::string_view weight_style_name(std::int64_t weight) {
  if (weight < 150) return "Thin";
  if (weight < 250) return "Extra Light";
  if (weight < 350) return "Light";
  if (weight < 450) return "Regular";
  if (weight < 550) return "Medium";
  if (weight < 650) return "Semi Bold";
  if (weight < 750) return "Bold";
  if (weight < 850) return "Extra Bold";
  return "Black";
}

std::string italic_style_name(std::string_view style, bool italic) {
  if (!italic) return std::string(style);
  // The upright name disappears here, while "Bold" becomes "Bold Italic".
  if (style == "Regular") return "Italic";
  return std::string(style) + " Italic";
}

std::uint16_t font_weight_from_name(std::string_view style_name) {
  std::string key;
  for (char c : ascii_lower(style_name)) {
    // Spaces and hyphens are dropped so that "Semi Bold", "Semi-Bold" and "SemiBold" all match one
    // word.
    if (c != ' ' && c != '-') key.push_back(c);
  }
  // Longer words first where a shorter one is inside them ("extralight"
  // before "light", "semibold" before "bold").
  static constexpr std::array<std::pair<std::string_view, std::uint16_t>, 12> words = {{
      {"thin", 100},
      {"extralight", 200},
      {"ultralight", 200},
      {"light", 300},
      {"medium", 500},
      {"semibold", 600},
      {"demibold", 600},
      {"extrabold", 800},
      {"ultrabold", 800},
      {"black", 900},
      {"bold", 700},
      {"heavy", 900},
  }};
  for (const auto& [word, weight] : words) {
    if (key.find(word) != std::string::npos) return weight;
  }
  // Names without a weight word, such as "Regular" or "Italic", count as 400.
  return 400;
}

}  // namespace sketvane::doc
