// The first half of shape_paragraphs: bidi levels, grapheme starts and
// the shaping pass. ICU works in UTF-16 units; every table here is indexed by
// character, so positions are mapped once per call.

#include <hb-ot.h>
#include <hb.h>
#include <unicode/ubidi.h>
#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/uscript.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <memory>

#include "base/utf8.hpp"
#include "doc/text/text_edit.hpp"
#include "text/shape_paragraphs_p.hpp"
#include "text/variation_coords.hpp"

namespace sketvane::text::detail {
namespace {

// The text as UTF-16 and, for each unit, the character it belongs to.
struct Utf16Text {
  std::vector<UChar> units;
  std::vector<std::uint32_t> first_unit;  // per character, plus one past the end

  explicit Utf16Text(const std::vector<char32_t>& chars) {
    units.reserve(chars.size() + 8);
    first_unit.reserve(chars.size() + 1);
    for (char32_t c : chars) {
      first_unit.push_back(std::uint32_t(units.size()));
      if (c > 0xFFFF) {
        units.push_back(UChar(U16_LEAD(c)));
        units.push_back(UChar(U16_TRAIL(c)));
      } else {
        units.push_back(UChar(c));
      }
    }
    first_unit.push_back(std::uint32_t(units.size()));
  }
};

bool is_rtl_trigger(char32_t c) {
  return (c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF) ||
         c == 0x200F || c == 0x202B || c == 0x202E || c == 0x2067 || (c >= 0x10800 && c <= 0x10FFF) ||
         (c >= 0x1E800 && c <= 0x1EFFF);
}

struct BidiCloser {
  void operator()(UBiDi* b) const { ubidi_close(b); }
};
struct BreakCloser {
  void operator()(UBreakIterator* b) const { ubrk_close(b); }
};
struct HbFontCloser {
  void operator()(hb_font_t* f) const { hb_font_destroy(f); }
};
struct HbBufferCloser {
  void operator()(hb_buffer_t* b) const { hb_buffer_destroy(b); }
};

std::uint32_t tag_of(std::string_view key) {
  return HB_TAG(std::uint8_t(key[0]), std::uint8_t(key[1]), std::uint8_t(key[2]), std::uint8_t(key[3]));
}

bool printable_tag(std::string_view key) {
  return key.size() == 4 && std::all_of(key.begin(), key.end(), [](char c) {
           return std::uint8_t(c) >= 0x20 && std::uint8_t(c) <= 0x7E;
         });
}

bool is_lower(char32_t c) { return (c >= 'a' && c <= 'z') || u_isULowercase(UChar32(c)); }

// std::round rounds halves away from zero, as advances are quantised.
double round_half_away(double v) { return std::round(v); }

std::string encode(char32_t c) {
  std::string s;
  if (!base::utf8::append(s, c)) base::utf8::append(s, U'\uFFFD');
  return s;
}

// Shaper fonts and coordinates, made once per (face, run style) in a call.
class FontCache {
 public:
  hb_font_t* font(const FontFace& face, const VariationCoords& coords) {
    auto key = std::make_pair(face.id, coords.get());
    auto it = fonts_.find(key);
    if (it != fonts_.end()) return it->second.get();
    hb_font_t* f = hb_font_create(face.shaper_data());
    int scale = int(hb_face_get_upem(face.shaper_data()));
    hb_font_set_scale(f, scale, scale);
    if (coords && !coords->empty()) hb_font_set_var_coords_normalized(f, coords->data(), unsigned(coords->size()));
    fonts_.emplace(key, std::unique_ptr<hb_font_t, HbFontCloser>(f));
    return f;
  }
  const VariationCoords& coords(const FontFace& face, std::size_t style_index, const doc::TextStyle& style) {
    auto key = std::make_pair(face.id, style_index);
    auto it = coords_.find(key);
    if (it != coords_.end()) return it->second;
    return coords_.emplace(key, normalized_coords(face, variation_coords(face, style))).first->second;
  }

 private:
  std::map<std::pair<std::uint32_t, const std::vector<int>*>, std::unique_ptr<hb_font_t, HbFontCloser>> fonts_;
  std::map<std::pair<std::uint32_t, std::size_t>, VariationCoords> coords_;
};

bool covers(const FontFace& face, char32_t c) { return face.charmap.contains(c); }

bool has_property(char32_t c, UProperty property) { return u_hasBinaryProperty(UChar32(c), property) != 0; }

// Characters after an emoji that ask for its picture: the emoji selector,
// the keycap, skin tones and the joiner of a sequence.
bool asks_for_picture(char32_t c) {
  return c == 0xFE0F || c == 0x20E3 || c == 0x200D || has_property(c, UCHAR_EMOJI_MODIFIER);
}

// Whether the grapheme cluster [start, end) shows as an emoji picture: an
// emoji that is a picture by default, or any emoji followed by a character
// that asks for one; the text selector U+FE0E keeps it text.
bool emoji_cluster(const std::vector<char32_t>& chars, std::uint64_t start, std::uint64_t end) {
  const char32_t first = chars[start];
  if (!has_property(first, UCHAR_EMOJI)) return false;
  bool picture = has_property(first, UCHAR_EMOJI_PRESENTATION);
  for (std::uint64_t k = start + 1; k < end; ++k) {
    if (chars[k] == 0xFE0E) return false;
    if (asks_for_picture(chars[k])) picture = true;
  }
  return picture;
}

// The script a character's faces are looked up under; none for marks and
// joiners, which stay with the character before them, and for unassigned
// code points.
std::optional<UScriptCode> script_of(char32_t c) {
  UErrorCode err = U_ZERO_ERROR;
  const UScriptCode script = uscript_getScript(UChar32(c), &err);
  if (U_FAILURE(err) || script == USCRIPT_INHERITED || script == USCRIPT_UNKNOWN) return std::nullopt;
  return script;
}

class SpanShaper {
 public:
  SpanShaper(ShapeState& st, FontCache& fonts) : st_(st), fonts_(fonts) {
    buffer_.reset(hb_buffer_create());
    for (const auto& [key, on] : st.text->features) {
      if (printable_tag(key)) features_.push_back({tag_of(key), on ? 1u : 0u, 0, HB_FEATURE_GLOBAL_END});
    }
  }

  void shape(const StyleSpanIndex& span) {
    const FontFacePtr& primary = st_.primary[span.style];
    if (!primary) return;
    const doc::TextStyle& style = st_.styles[span.style];
    size_ = effective_size(style);
    spacing_ = std::visit(
        [&](const auto& v) {
          using T = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<T, doc::LetterSpacing::Pixels>) return v.value;
          return size_ * v.value / 100;
        },
        style.letter_spacing.value);
    const auto& chars = st_.chars;
    std::uint64_t i = span.start;
    while (i < span.end) {
      std::uint8_t level = st_.bidi ? st_.bidi->level[i] : 0;
      if (chars[i] == U'\n') {
        st_.glyphs.push_back({0, 0, 0, 0, i, i + 1, st_.face_index(primary, default_coords()),
                              static_cast<std::uint32_t>(span.style), 0, level, false});
        ++i;
        continue;
      }
      const FontFacePtr& face = face_at(i, primary);
      std::uint64_t j = i + 1;
      while (j < span.end && chars[j] != U'\n') {
        if (st_.grapheme_start[j] && face_at(j, primary)->id != face->id) break;
        if (st_.bidi && st_.bidi->level[j] != level) break;
        ++j;
      }
      shape_item(i, j, face, span.style, style, level);
      i = j;
    }
  }

 private:
  // The face of the grapheme cluster that begins at character i: the
  // emoji faces first for a cluster that shows as a picture, then the
  // primary face, the fallback list and the faces this system gives the
  // character's script; the primary face when none has the character.
  const FontFacePtr& face_at(std::uint64_t i, const FontFacePtr& primary) const {
    const auto& chars = st_.chars;
    const char32_t c = chars[i];
    const bool beyond_ascii = c >= 0x80 || (i + 1 < chars.size() && chars[i + 1] >= 0x80);
    if (beyond_ascii) {
      std::uint64_t end = i + 1;
      while (end < chars.size() && !st_.grapheme_start[end]) ++end;
      if (emoji_cluster(chars, i, end)) {
        if (const FontFacePtr* f = script_face("Zsye", c)) return *f;
      }
    }
    if (covers(*primary, c)) return primary;
    for (const auto& f : st_.fallback) {
      if (f && covers(*f, c)) return f;
    }
    if (c < 0x80) return primary;
    if (auto script = script_of(c)) {
      if (const FontFacePtr* f = script_face(uscript_getShortName(*script), c)) return *f;
    }
    return primary;
  }

  const FontFacePtr* script_face(std::string_view code, char32_t c) const {
    for (const auto& [script, faces] : st_.script_fallback) {
      if (script != code) continue;
      for (const auto& f : faces) {
        if (f && covers(*f, c)) return &f;
      }
      return nullptr;
    }
    return nullptr;
  }

  // Characters past which an item is shaped in pieces.
  static constexpr std::uint64_t kPieceChars = 1 << 15;

  // A long item is shaped in pieces that each end after a space, so that the
  // shaper's buffers (some forty bytes a character) stay small beside a
  // long text's shaped glyphs. A shaper joins nothing across a space; what a
  // piece's end loses is only a kerning pair of its last space and the
  // next piece's first character. An item without spaces is shaped whole.
  void shape_item(std::uint64_t start, std::uint64_t end, const FontFacePtr& face, std::size_t style_index,
                  const doc::TextStyle& style, std::uint8_t level) {
    const auto& chars = st_.chars;
    while (end - start > kPieceChars) {
      std::uint64_t cut = start + kPieceChars;
      while (cut > start + 1 && chars[cut - 1] != U' ') --cut;
      if (chars[cut - 1] != U' ') {
        cut = start + kPieceChars;
        while (cut < end && chars[cut - 1] != U' ') ++cut;
        if (cut == end) break;
      }
      shape_piece(start, cut, face, style_index, style, level);
      start = cut;
    }
    shape_piece(start, end, face, style_index, style, level);
  }

  void shape_piece(std::uint64_t start, std::uint64_t end, const FontFacePtr& face, std::size_t style_index,
                   const doc::TextStyle& style, std::uint8_t level) {
    const auto& chars = st_.chars;
    bool small_caps = style.text_case == doc::TextCase::SmallCaps;
    bool has_smcp = small_caps && std::binary_search(face->features.begin(), face->features.end(),
                                                     feature_tag("smcp"));
    bool synthesise = small_caps && !has_smcp;
    small_.assign(end - start, 0);
    // The shaper's input is made twice, counted and then added, so that no
    // copy of a long item is held beside the shaper's own buffer.
    auto each_input = [&](auto&& take) {
      for (std::uint64_t k = start; k < end; ++k) {
        char32_t c = chars[k];
        auto cluster = std::uint32_t(k);
        if (synthesise && is_lower(c)) {
          small_[k - start] = 1;
          for (char32_t u : decode_chars(base::utf8::to_upper(encode(c)))) take(u, cluster);
          continue;
        }
        if (style.text_case == doc::TextCase::Original || small_caps) {
          take(c, cluster);
          continue;
        }
        std::optional<char32_t> previous;
        if (k > 0) previous = chars[k - 1];
        for (char32_t u : decode_chars(doc::apply_text_case(encode(c), style.text_case, previous))) take(u, cluster);
      }
    };
    const VariationCoords& coords = fonts_.coords(*face, style_index, style);
    std::vector<hb_feature_t> features = features_;
    if (has_smcp) features.push_back({tag_of("smcp"), 1, 0, HB_FEATURE_GLOBAL_END});

    bool rtl = (level & 1) != 0;
    if (face->shaper_data() && hb_face_get_glyph_count(face->shaper_data()) > 0) {
      hb_buffer_t* buf = buffer_.get();
      hb_buffer_clear_contents(buf);
      std::size_t inputs = 0;
      each_input([&](char32_t, std::uint32_t) { ++inputs; });
      if (inputs <= std::numeric_limits<unsigned>::max()) (void)hb_buffer_pre_allocate(buf, unsigned(inputs));
      each_input([&](char32_t cp, std::uint32_t cluster) { hb_buffer_add(buf, cp, cluster); });
      hb_buffer_set_content_type(buf, HB_BUFFER_CONTENT_TYPE_UNICODE);
      hb_buffer_set_direction(buf, rtl ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
      hb_buffer_guess_segment_properties(buf);
      hb_shape(fonts_.font(*face, coords), buf, features.data(), unsigned(features.size()));
      unsigned count = 0;
      const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &count);
      const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &count);
      // Read in place, in logical order (a right-to-left item comes out of
      // the shaper reversed).
      append_glyphs(count, [&](std::size_t g) {
        const std::size_t k = rtl ? count - 1 - g : g;
        return Out{info[k].codepoint, info[k].cluster, double(pos[k].x_advance), double(pos[k].x_offset),
                   double(pos[k].y_offset)};
      }, start, end, face, coords, style_index, level);
      // A long item's buffer is let go rather than kept for the next one.
      if (count > kKeptBufferGlyphs) buffer_.reset(hb_buffer_create());
    } else {
      std::vector<Out> out;
      each_input([&](char32_t cp, std::uint32_t cluster) {
        const std::uint32_t gid = face->charmap.glyph(cp);
        out.push_back({gid, cluster, to_i32(face->glyph_advance(gid, coords)), 0, 0});
      });
      append_glyphs(out.size(), [&](std::size_t g) { return out[g]; }, start, end, face, coords, style_index,
                    level);
    }
  }

  static double to_i32(double v) {
    if (std::isnan(v)) return 0;
    return std::trunc(std::clamp(v, double(std::numeric_limits<std::int32_t>::min()),
                                 double(std::numeric_limits<std::int32_t>::max())));
  }

  bool cluster_small(std::uint64_t item_start, std::uint32_t cluster) const {
    std::uint64_t k = cluster - item_start;
    return cluster >= item_start && k < small_.size() && small_[k] != 0;
  }

  // The item's glyphs, read through glyph_at(g) for g in [0, n) in logical
  // order, appended to the shaped list.
  template <class GlyphAt>
  void append_glyphs(std::size_t n, GlyphAt&& glyph_at, std::uint64_t item_start, std::uint64_t item_end,
                     const FontFacePtr& face, const VariationCoords& coords, std::size_t style_index,
                     std::uint8_t level) {
    const double upem = face->units_per_em;
    const std::uint32_t face_slot = st_.face_index(face, coords);
    for (std::size_t g = 0; g < n; ++g) {
      const Out o = glyph_at(g);
      std::uint64_t start = o.cluster;
      std::uint64_t end = item_end;
      for (std::size_t h = g + 1; h < n; ++h) {
        const std::uint32_t next = glyph_at(h).cluster;
        if (next > o.cluster) {
          end = next;
          break;
        }
      }
      end = std::max(end, start + 1);
      bool last_of_cluster = g + 1 == n || glyph_at(g + 1).cluster != o.cluster;
      const bool small = cluster_small(item_start, o.cluster);
      const double scale = small ? ShapedGlyph::kSmallCapitalScale : 1.0;
      double spacing = last_of_cluster ? double(end - start) * spacing_ : 0;
      double nominal = face->glyph_advance(o.glyph, coords);
      double advance = (round_half_away(nominal * 1024 / upem) + round_half_away((o.x_advance - nominal) * 1024 / upem)) /
                           1024 * size_ * scale +
                       spacing;
      double k = size_ / upem * scale;
      st_.glyphs.push_back({advance, spacing, o.x_offset * k, o.y_offset * k, start, end, face_slot,
                            static_cast<std::uint32_t>(style_index), o.glyph, level, small});
    }
  }

  // Glyphs an item may have for the shaper's buffer to be kept for the next.
  static constexpr unsigned kKeptBufferGlyphs = 1 << 14;

  struct Out {
    std::uint32_t glyph;
    std::uint32_t cluster;
    double x_advance, x_offset, y_offset;
  };

  ShapeState& st_;
  FontCache& fonts_;
  std::unique_ptr<hb_buffer_t, HbBufferCloser> buffer_;
  std::vector<hb_feature_t> features_;
  std::vector<std::uint8_t> small_;  // per character of the item
  double size_ = 12;
  double spacing_ = 0;
};

}  // namespace

std::vector<FallbackScript> fallback_scripts(const std::vector<char32_t>& chars,
                                             const std::function<bool(std::size_t)>& covered) {
  std::vector<FallbackScript> out;
  std::vector<std::pair<UScriptCode, std::size_t>> seen;  // script, its entry in `out`
  std::optional<std::size_t> emoji;
  for (std::size_t i = 0; i < chars.size(); ++i) {
    const char32_t c = chars[i];
    if (c < 0x80) continue;
    if (has_property(c, UCHAR_EMOJI) || asks_for_picture(c)) {
      if (!emoji) {
        emoji = out.size();
        out.push_back({"Zsye", "Emoji", {}});
      }
      out[*emoji].chars.push_back(c);
    }
    const auto script = script_of(c);
    if (!script || covered(i)) continue;
    auto it = std::find_if(seen.begin(), seen.end(), [&](const auto& s) { return s.first == *script; });
    if (it == seen.end()) {
      seen.emplace_back(*script, out.size());
      out.push_back({uscript_getShortName(*script), uscript_getName(*script), {}});
      it = seen.end() - 1;
    }
    out[it->second].chars.push_back(c);
  }
  return out;
}

bool needs_bidi(const std::vector<char32_t>& chars) { return std::any_of(chars.begin(), chars.end(), is_rtl_trigger); }

std::optional<BidiTables> bidi_tables(const std::vector<char32_t>& chars) {
  Utf16Text text(chars);
  if (text.units.size() > std::size_t(std::numeric_limits<std::int32_t>::max())) return std::nullopt;
  UErrorCode err = U_ZERO_ERROR;
  std::unique_ptr<UBiDi, BidiCloser> bidi(ubidi_open());
  ubidi_setPara(bidi.get(), text.units.data(), std::int32_t(text.units.size()), UBIDI_DEFAULT_LTR, nullptr, &err);
  if (U_FAILURE(err)) return std::nullopt;
  BidiTables t;
  t.level.resize(chars.size());
  t.paragraph_rtl.resize(chars.size());
  const UBiDiLevel* levels = text.units.empty() ? nullptr : ubidi_getLevels(bidi.get(), &err);
  if (U_FAILURE(err)) return std::nullopt;
  for (std::size_t i = 0; i < chars.size(); ++i) t.level[i] = levels[text.first_unit[i]];
  std::int32_t paragraphs = ubidi_countParagraphs(bidi.get());
  std::size_t c = 0;
  for (std::int32_t p = 0; p < paragraphs; ++p) {
    std::int32_t start = 0, limit = 0;
    UBiDiLevel level = 0;
    ubidi_getParagraphByIndex(bidi.get(), p, &start, &limit, &level, &err);
    if (U_FAILURE(err)) return std::nullopt;
    while (c < chars.size() && text.first_unit[c] < std::uint32_t(limit)) t.paragraph_rtl[c++] = level & 1;
  }
  return t;
}

std::vector<std::uint8_t> grapheme_starts(const std::vector<char32_t>& chars) {
  std::vector<std::uint8_t> starts(chars.size(), 1);
  bool simple = std::all_of(chars.begin(), chars.end(), [](char32_t c) { return c < 0x80 && c != U'\r'; });
  if (simple || chars.empty()) return starts;
  Utf16Text text(chars);
  if (text.units.size() > std::size_t(std::numeric_limits<std::int32_t>::max())) return starts;
  UErrorCode err = U_ZERO_ERROR;
  std::unique_ptr<UBreakIterator, BreakCloser> it(
      ubrk_open(UBRK_CHARACTER, "", text.units.data(), std::int32_t(text.units.size()), &err));
  if (U_FAILURE(err)) return starts;
  std::fill(starts.begin(), starts.end(), 0);
  // Unit offset to character: boundaries always fall on character starts.
  std::size_t c = 0;
  for (std::int32_t b = ubrk_first(it.get()); b != UBRK_DONE; b = ubrk_next(it.get())) {
    while (c < chars.size() && text.first_unit[c] < std::uint32_t(b)) ++c;
    if (c < chars.size() && text.first_unit[c] == std::uint32_t(b)) starts[c] = 1;
  }
  return starts;
}

void shape_spans(ShapeState& st) {
  FontCache fonts;
  SpanShaper shaper(st, fonts);
  st.glyphs.reserve(st.chars.size());
  for (const auto& span : st.spans) shaper.shape(span);
}

}  // namespace sketvane::text::detail
