#include "text/shape_paragraphs.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "base/utf8.hpp"
#include "platform/allocator_settings.hpp"
#include "text/line_breaking.hpp"
#include "text/list_markers.hpp"
#include "text/shape_paragraphs_p.hpp"
#include "text/variation_coords.hpp"

namespace sketvane::text {
namespace detail {

double effective_size(const doc::TextStyle& style) {
  return std::isfinite(style.font_size) ? std::clamp(style.font_size, 0.5, 5000.0) : 12.0;
}

const doc::TextStyle& ShapeState::style_at(std::size_t k) const {
  static const doc::TextStyle kDefault{};
  return k < styles.size() ? styles[k] : kDefault;
}

bool ShapeState::paragraph_rtl(std::uint64_t i) const {
  return bidi && i < bidi->paragraph_rtl.size() && bidi->paragraph_rtl[i] != 0;
}

std::uint32_t ShapeState::face_index(const FontFacePtr& face, const VariationCoords& coords) {
  const auto [slot, added] =
      face_slots.try_emplace({face.get(), coords.get()}, static_cast<std::uint32_t>(faces.size()));
  if (added) faces.emplace_back(face, coords);
  return slot->second;
}

std::vector<char32_t> decode_chars(std::string_view s) {
  std::vector<char32_t> out;
  out.reserve(s.size());
  for (std::size_t pos = 0; pos < s.size();) {
    auto d = base::utf8::decode(s, pos);
    out.push_back(d.code_point);
    pos += d.length ? d.length : 1;
  }
  return out;
}

namespace {

// The spans with their run style indices; equal styles share one. A text
// may hold a million characters, each in a style of its own, so a style is
// looked for among those of its hash only.
void collect_styles(ShapeState& st) {
  std::unordered_multimap<std::size_t, std::size_t> by_hash;
  for (const auto& span : doc::style_spans(*st.text)) {
    const std::size_t hash = doc::text_style_hash(*span.style);
    std::size_t k = st.styles.size();
    for (auto [it, end] = by_hash.equal_range(hash); it != end && k == st.styles.size(); ++it)
      if (st.styles[it->second] == *span.style) k = it->second;
    if (k == st.styles.size()) {
      st.styles.push_back(*span.style);
      by_hash.emplace(hash, k);
    }
    st.spans.push_back({span.start, span.end, k});
  }
}

// Faces for every run style, under whatever lock keeps the database to
// this thread.
void resolve_faces(ShapeState& st, FontDatabase& db) {
  st.primary.clear();
  for (const auto& style : st.styles) {
    db.load_match(style.font_family, style.font_style);
    FontFacePtr face = db.match_face(style.font_family, style.font_style);
    if (!face) face = db.default_face();
    st.primary.push_back(std::move(face));
  }
  std::vector<const FontFace*> primary_of(st.chars.size(), nullptr);
  for (const auto& span : st.spans) {
    for (std::uint64_t k = span.start; k < span.end && k < st.chars.size(); ++k) primary_of[k] = st.primary[span.style].get();
  }
  // The fallback list is read only for characters their primary face lacks
  // (list markers are laid out later, so a text with a list takes it too):
  // a text its faces cover whole loads none of the fallback families.
  // Line and paragraph breaks end lines; they are never drawn.
  auto is_break = [](char32_t c) { return c == U'\n' || c == U'\r' || c == 0x2028 || c == 0x2029; };
  bool all_covered = true;
  for (std::size_t i = 0; i < st.chars.size() && all_covered; ++i)
    all_covered = is_break(st.chars[i]) || (primary_of[i] && primary_of[i]->charmap.contains(st.chars[i]));
  const auto pairs = paragraph_pairs(*st.text);
  const bool lists = std::any_of(pairs.begin(), pairs.end(),
                                 [](const doc::ParaList& p) { return p.list != doc::ListStyle::None; });
  st.fallback.clear();
  if (!all_covered || lists) st.fallback = db.fallback_faces();
  // The system's faces for the scripts of the characters that neither a
  // primary face nor the fallback list has.
  auto covered = [&](std::size_t i) {
    const char32_t c = st.chars[i];
    if (primary_of[i] && primary_of[i]->charmap.contains(c)) return true;
    return std::any_of(st.fallback.begin(), st.fallback.end(),
                       [&](const FontFacePtr& f) { return f && f->charmap.contains(c); });
  };
  st.script_fallback.clear();
  for (const auto& script : fallback_scripts(st.chars, covered)) {
    st.script_fallback.emplace_back(script.code, db.script_faces(script.code, script.name, script.chars));
  }
}

}  // namespace

void build_list_markers(ShapeState& st) {
  st.pairs = paragraph_pairs(*st.text);
  st.markers = list_markers(st.pairs);
  bool any = std::any_of(st.pairs.begin(), st.pairs.end(),
                         [](const doc::ParaList& p) { return p.list != doc::ListStyle::None; });
  if (!any) {
    st.list_indent = 0;
    return;
  }
  double size = st.styles.empty() ? 12.0 : effective_size(st.styles[0]);
  const FontFace* face = st.primary.empty() ? nullptr : st.primary[0].get();
  double widest = 0;
  for (std::size_t p = 0; p < st.pairs.size(); ++p) {
    if (st.pairs[p].list != doc::ListStyle::Numbered) continue;
    double w = 0;
    auto chars = decode_chars(st.markers[p]);
    if (face) {
      for (char32_t c : chars) {
        w += face->glyph_advance(face->charmap.glyph(c), default_coords());
      }
      w = w * size / face->units_per_em;
    } else {
      w = 0.6 * size * double(chars.size());
    }
    widest = std::max(widest, w);
  }
  st.list_indent = std::max(0.5 * size + widest, 1.5 * size);
}

}  // namespace detail

double effective_font_size(const doc::TextStyle& style) { return detail::effective_size(style); }

namespace {

using detail::ShapeState;

// Texts of at least this many bytes give their scratch back before their
// lines are placed: the shaper's buffers come to tens of bytes a
// character, which the allocator would otherwise keep beside the shaped and
// the placed glyphs, and the layout after them.
constexpr std::size_t kGiveBackBytes = std::size_t{1} << 16;

TextLayout shape_resolved(ShapeState& st, std::optional<double> wrap_width, std::optional<double> box_height) {
  const doc::TextData& text = *st.text;
  if (detail::needs_bidi(st.chars)) st.bidi = detail::bidi_tables(st.chars);
  st.grapheme_start = detail::grapheme_starts(st.chars);
  detail::shape_spans(st);
  detail::build_list_markers(st);

  bool sizes_own_width = text.auto_resize == doc::TextAutoResize::WidthAndHeight;
  if (!sizes_own_width && wrap_width && *wrap_width > 0 && std::isfinite(*wrap_width)) st.wrap_width = wrap_width;
  if (!sizes_own_width && wrap_width) st.box_width = wrap_width;

  // The breaker reads the shaped glyphs where they are, with no list of
  // its own beside them: 24 more bytes a character while lines are broken.
  const std::vector<LineBreak> breaks = break_lines(
      st.glyphs.size(),
      [&st](std::size_t i) {
        const auto& g = st.glyphs[i];
        return BreakGlyph{st.char_of(g), g.advance, g.letter_spacing, st.paragraph_rtl(g.start)};
      },
      indent_rules(text, st.pairs, st.list_indent), st.wrap_width);
  if (text.characters.size() >= kGiveBackBytes) (void)platform::give_back_freed_memory();

  TextLayout out;
  detail::place_lines(st, breaks, box_height, out);
  out.styles = std::move(st.styles);
  // Both run on the final positions, after alignment; text on a path has
  // no decorations.
  if (!text.path) detail::add_decorations(st, out);
  detail::place_on_path(text, out);
  // The shaped glyphs go before the placed list is fitted, so that the two
  // are never held beside a third copy.
  st.glyphs.clear();
  if (out.glyphs.capacity() - out.glyphs.size() > out.glyphs.size() / 16) out.glyphs.shrink_to_fit();
  return out;
}

ShapeState prepare(const doc::TextData& text) {
  ShapeState st;
  st.text = &text;
  st.chars = detail::decode_chars(text.characters);
  detail::collect_styles(st);
  return st;
}

}  // namespace

TextLayout shape_paragraphs(FontDatabase& db, const doc::TextData& text, std::optional<double> wrap_width,
                            std::optional<double> box_height) {
  ShapeState st = prepare(text);
  detail::resolve_faces(st, db);
  return shape_resolved(st, wrap_width, box_height);
}

TextLayout shape_paragraphs(const doc::TextData& text, std::optional<double> wrap_width,
                            std::optional<double> box_height) {
  ShapeState st = prepare(text);
  with_font_database_mut([&](FontDatabase& db) { detail::resolve_faces(st, db); });
  return shape_resolved(st, wrap_width, box_height);
}

}  // namespace sketvane::text
