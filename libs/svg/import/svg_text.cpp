// Text elements: horizontal text becomes one Text layer per paragraph (lines
// sharing anchor, start, style and spacing); text on a path one Text layer
// following it; what the text model cannot express comes in as outlines.
// Span styles resolve their font family against the installed families.

#include <algorithm>
#include <cmath>

#include "base/utf8.hpp"
#include "geom/flatten.hpp"
#include "geom/segment.hpp"
#include "geom/svg_path.hpp"
#include "svg/import/svg_import_p.hpp"
#include "text/font_database.hpp"
#include "text/shape_paragraphs.hpp"

namespace sketvane::svg {
namespace {

using geom::Point;
using geom::Transform;

// The order is the preference: svg_span_style takes the first name here that is installed. The
// same holds for the serif and monospace lists.
constexpr std::string_view kSansFallback[] = {"Inter", "Helvetica", "Arial", "Segoe UI",
                                              "Roboto", "Noto Sans", "DejaVu Sans", "Liberation Sans"};
constexpr std::string_view kSerifFallback[] = {"Times New Roman", "Times", "Georgia",
                                               "Noto Serif", "DejaVu Serif", "Liberation Serif"};
constexpr std::string_view kMonoFallback[] = {"Menlo", "Consolas", "Courier New",
                                              "Noto Sans Mono", "DejaVu Sans Mono", "Liberation Mono"};

// Folds only the letters A to Z. Other bytes, those of multi-byte UTF-8 characters included, must
// match exactly.
bool ascii_iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto l = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (l(a[i]) != l(b[i])) return false;
  }
  return true;
}

// The share of a line's width that lies before its anchor point. What is left, 1 minus this, lies
// after it and moves the pen on for a chunk without its own x.
double anchor_factor(TextAnchor a) { return a == TextAnchor::Middle ? 0.5 : a == TextAnchor::End ? 1.0 : 0.0; }
doc::TextAlignH align_of(TextAnchor a) {
  return a == TextAnchor::Middle ? doc::TextAlignH::Center
         : a == TextAnchor::End  ? doc::TextAlignH::Right
                                 : doc::TextAlignH::Left;
}

// One chunk as a line. x and y give the anchor point on the baseline in the text's own units, not
// yet multiplied by the scale s. The runs count characters from the start of this line and point
// at spans of the SvgText, which must outlive them.
struct SvgTextLine {
  std::string text;
  std::vector<SvgSpanRun> runs;
  double x = 0, y = 0;
  TextAnchor anchor = TextAnchor::Start;
};

// Spans are given in bytes, style runs in characters. An offset that has no character index, or
// lies past the end, counts as the end of the text.
std::uint64_t char_index(std::string_view text, std::size_t byte) {
  if (byte == 0) return 0;
  if (auto c = base::utf8::byte_to_char(text, byte); c && byte <= text.size()) return *c;
  return base::utf8::char_count(text);
}

// Joins the lines into one text and moves each line's runs to where its characters end up. Needs
// at least one line. The text's own style is that of the first line's first run.
doc::TextData svg_text_data(const std::vector<SvgTextLine>& lines, double s) {
  std::string characters;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i) characters += '\n';
    characters += lines[i].text;
  }
  doc::TextData data;
  data.characters = std::move(characters);
  data.auto_resize = doc::TextAutoResize::None;
  if (!lines.front().runs.empty()) data.style = lines.front().runs.front().style;
  // Only the first two baselines are read, so the caller must pass evenly spaced lines. Baselines
  // at 10 and 25 with s = 2 give a line height of 30 pixels. A single line keeps the automatic
  // height.
  if (lines.size() >= 2) data.style.line_height.value = doc::LineHeight::Pixels{s * (lines[1].y - lines[0].y)};
  std::uint64_t c = 0;
  for (const SvgTextLine& line : lines) {
    for (const SvgSpanRun& run : line.runs) {
      doc::StyleRun r{c + run.start, c + run.end, run.style};
      // Run styles come with automatic line height; without this they would override the spacing
      // just worked out.
      r.style.line_height = data.style.line_height;
      data.runs.push_back(std::move(r));
    }
    // The extra one is the line break: after "ab" the next line's runs start at character 3.
    c += base::utf8::char_count(line.text) + 1;
  }
  return data;
}

// Builds the layer from laid-out lines. N places the layer's W by H box, M takes the text's own
// units to the same space, and s is the scale already worked into the sizes in data. The runs in
// data must stand in the same order as those of the lines, because fills are matched to them by
// index.
void create_svg_text_layer(SvgImportContext& ctx, const std::string& id, const std::vector<SvgTextLine>& lines,
                           doc::TextData data, const Transform& N, double W, double H, const Transform& M, double s,
                           doc::NodeId parent) {
  std::vector<const SvgTextSpan*> spans;
  for (const auto& line : lines)
    for (const auto& run : line.runs) spans.push_back(run.span);
  // One visible span is enough to keep the layer. Text without spans ends here too, as none_of
  // holds for an empty list.
  if (std::none_of(spans.begin(), spans.end(), [](const SvgTextSpan* sp) { return sp->visible; })) return;
  // Paints are given in the text's units but the layer wants them in its box, so the mapping is M
  // followed by the inverse of N. The inverse first takes off N's offset, then undoes its linear
  // part. With M scaling by 2 and N a plain move by (30, 40), the point (20, 25) goes to (40, 50)
  // and then to (10, 10) in the box.
  const Transform n_lin{N.a, N.b, N.c, N.d, 0, 0};
  Transform n_inv = affine_inverse(n_lin);
  n_inv = affine_mul(n_inv, Transform{1, 0, 0, 1, -N.e, -N.f});
  const PaintMapping mapping{affine_mul(n_inv, M), W, H};
  std::vector<std::vector<doc::Paint>> fills;
  // Each span gets a list, an empty one if it is hidden or has no usable paint, so that fills[i]
  // stays the list for data.runs[i].
  for (const SvgTextSpan* sp : spans) {
    std::vector<doc::Paint> list;
    if (sp->visible && sp->fill)
      if (auto p = svg_paint(ctx, sp->fill->paint, sp->fill->opacity, mapping)) list.push_back(std::move(*p));
    fills.push_back(std::move(list));
  }
  // The first span's paints become the layer's; only runs that differ from them carry their own.
  const std::vector<doc::Paint> layer_fills = fills.empty() ? std::vector<doc::Paint>{} : fills.front();
  for (std::size_t i = 0; i < data.runs.size() && i < fills.size(); ++i) {
    if (fills[i] == layer_fills) continue;
    // A run's empty fill list draws in the layer's fills, so a hidden span,
    // or one without a fill, beside a filled one keeps the layer's paints
    // switched off: its characters stay in the text and draw nothing.
    if (fills[i].empty()) {
      std::vector<doc::Paint> off = layer_fills;
      for (doc::Paint& p : off) p.visible = false;
      data.runs[i].style.fills = std::move(off);
    } else {
      data.runs[i].style.fills = fills[i];
    }
  }
  // Must come after the loop above, which relies on runs and spans still matching one to one.
  data.normalize_runs();
  std::string name;
  if (!id.empty()) {
    name = svg_layer_name(id, "Text");
  } else {
    const std::string_view first = lines.front().text;
    // Without an id the layer is named after at most 64 characters of its first line. The cut is
    // made at a character's byte offset, so a multi-byte character is not split.
    auto end = base::utf8::char_to_byte(first, 64);
    name = std::string(first.substr(0, end.value_or(first.size())));
  }
  doc::NodeKind::Text kind;
  static_cast<doc::TextData&>(kind) = std::move(data);
  auto layer = make_import_node(ctx.document, doc::NodeKind{std::move(kind)}, name, W, H);
  if (!layer) return;
  layer->transform = N;
  layer->fills = layer_fills;
  // The layer has a single stroke, read from the first span. s goes along because N may have had
  // its scale taken out, leaving the stroke's measures to be scaled here.
  if (!spans.empty() && spans.front()->stroke) {
    const SvgStroke& st = *spans.front()->stroke;
    const doc::StrokeProps props = svg_stroke_props(st, s);
    // The glyphs' band reaches past the layer's box by its outer half and
    // the miters on it.
    PaintMapping stroke_mapping = mapping;
    // A weight of 4 with a miter limit of 4 reaches 8 past the outline. The lower bound of 1 keeps
    // at least half the weight. The fills above use the mapping without this reach.
    stroke_mapping.reach = props.weight / 2 * std::max(props.miter_limit, 1.0);
    std::vector<doc::Paint> strokes;
    if (auto p = svg_paint(ctx, st.paint, st.opacity, stroke_mapping)) strokes.push_back(std::move(*p));
    layer->strokes = strokes;
    layer->stroke = props;
  }
  (void)add_svg_layer(ctx, std::move(*layer), parent);
}

void import_outlines(SvgImportContext& ctx, const SvgText& text, doc::NodeId parent, const Transform& t, int depth) {
  ctx.warnings.insert("text on a path, vertical or with rotated glyphs came in as outlines");
  auto group = create_svg_group_layer(ctx, parent, svg_layer_name(text.id, "Text"), true);
  if (!group) return;
  // Passes t rather than t combined with the text's transform: svg_text_outline already puts
  // abs_transform on the paths it makes, and it would otherwise count twice.
  if (text.outline) import_svg_group(ctx, *text.outline, *group, t, depth + 1);
  finish_svg_group(ctx, *group);
}

// A textLength that spaces out one whole chunk: the letter spacing of its
// runs grows by what the line lacks (or shrinks by what it has too much),
// shared among the gaps between its characters.
void space_out(std::vector<SvgSpanRun>& runs, const SvgTextChunk& chunk, double length, double s) {
  // A single character has no gap to share anything among, and the division below needs n - 1 to
  // be above zero.
  const std::uint64_t n = base::utf8::char_count(chunk.text);
  if (n < 2 || runs.empty()) return;
  const doc::TextData one = svg_text_data({SvgTextLine{chunk.text, runs, 0, 0, chunk.anchor}}, s);
  // Measured with the runs' present letter spacing included, which is why the gap is added to that
  // spacing and doesn't replace it.
  const double natural = text::shape_paragraphs(one, std::nullopt, std::nullopt).width;
  // length is in the text's units, natural is already scaled. Four characters 70 wide, asked to
  // fill 50 at s = 2, get (100 - 70) / 3 = 10 more each.
  const double gap = (length * s - natural) / static_cast<double>(n - 1);
  if (!std::isfinite(gap)) return;
  for (SvgSpanRun& run : runs) {
    double v = 0;
    // Both kinds of spacing are brought to pixels before adding: 5 percent at size 20 counts as 1.
    if (const auto* px = std::get_if<doc::LetterSpacing::Pixels>(&run.style.letter_spacing.value)) v = px->value;
    else if (const auto* pc = std::get_if<doc::LetterSpacing::Percent>(&run.style.letter_spacing.value))
      v = pc->value / 100 * run.style.font_size;
    run.style.letter_spacing.value = doc::LetterSpacing::Pixels{v + gap};
  }
}

// A run decorated by another element in another colour draws its line in
// that colour (the reader sends any other paint to the outlines).
void decorate_in_their_paint(SvgSpanRun& run) {
  // A run that gets past this line must have decoration_paint set, since the next one reads
  // through it.
  if (!run.span || run.style.decoration == doc::TextDecoration::None || decorated_in_own_paint(*run.span)) return;
  const auto& fill = run.span->decoration_paint->fill;
  const auto* c = fill ? std::get_if<SvgColor>(&fill->paint) : nullptr;
  if (!c) return;
  doc::DecorationLook look;
  look.color = doc::Color{c->r / 255.0f, c->g / 255.0f, c->b / 255.0f, std::clamp(fill->opacity, 0.0f, 1.0f)};
  run.style.decoration_look = look;
}

// SVG puts an underline's top edge at the font's underline position,
// where a Text layer's default line is centred on it: the run keeps that
// place as an offset in its font size, so it stays when the size changes.
void underline_at_font_position(SvgSpanRun& run) {
  if (run.style.decoration != doc::TextDecoration::Underline) return;
  const text::FontFacePtr face = text::match_font(run.style.font_family, run.style.font_style);
  if (!face || !(face->units_per_em > 0) || !std::isfinite(face->underline_position)) return;
  // Starts from the look the run already has, so a colour set by decorate_in_their_paint survives.
  doc::DecorationLook look = run.style.decoration_look.value_or(doc::DecorationLook{});
  // Font units count upwards and the offset downwards, hence the minus: a position of -100 in a
  // face of 1000 units per em gives 10 percent.
  look.offset.value = doc::LineHeight::Percent{-face->underline_position / face->units_per_em * 100};
  run.style.decoration_look = look;
}

// The looks a run's decoration takes from SVG.
void decorate(SvgSpanRun& run) {
  // The order matters: this call replaces the whole look, while the next one only adds an offset
  // to it.
  decorate_in_their_paint(run);
  underline_at_font_position(run);
}

// Compares only the first runs, whose style also becomes that of the joined text. Later runs may
// differ, as each keeps its own style within the paragraph. A line without runs matches only
// another without runs.
bool same_style(const SvgTextLine& a, const SvgTextLine& b) {
  if (a.runs.empty() || b.runs.empty()) return a.runs.empty() == b.runs.empty();
  return a.runs.front().style == b.runs.front().style;
}

// Works in two passes: the chunks become lines with an anchor point each, then neighbouring lines
// that fit together become one layer.
void import_horizontal(SvgImportContext& ctx, const SvgText& text, doc::NodeId parent, const Transform& M) {
  const Point o = M.apply({0, 0});
  const Point c1 = M.apply({1, 0}) - o, c2 = M.apply({0, 1}) - o;
  const double l1 = std::hypot(c1.x, c1.y), l2 = std::hypot(c2.x, c2.y);
  double s = 1;
  Transform N = M;
  // If M keeps its axes at right angles and equally long, its scale moves into s and N keeps only
  // the turn, mirroring and offset. Text of size 10 under scale(2) thus becomes size 20 in an
  // unscaled layer. With a skew or uneven scale, s stays 1 and the layer takes M whole.
  if (std::isfinite(l1) && std::isfinite(l2) && std::isfinite(o.x) && std::isfinite(o.y) && l1 > 1e-9 && l2 > 1e-9 &&
      std::abs(c1.x * c2.x + c1.y * c2.y) <= 1e-6 * l1 * l2 && std::abs(l1 - l2) <= 1e-6 * std::max(l1, l2)) {
    s = l1;
    N = {c1.x / l1, c1.y / l1, c2.x / l2, c2.y / l2, o.x, o.y};
  }
  const auto& installed = installed_families(ctx);
  std::vector<SvgTextLine> lines;
  // Counts characters over all chunks, because dx and dy are indexed through the whole text.
  std::size_t k = 0;
  double carried_x = 0, carried_y = 0;
  for (std::size_t ci = 0; ci < text.chunks.size(); ++ci) {
    const SvgTextChunk& chunk = text.chunks[ci];
    double x = chunk.x ? *chunk.x : carried_x;
    double y = chunk.y ? *chunk.y : carried_y;
    if (k < text.dx.size()) x += text.dx[k];
    if (k < text.dy.size()) y += text.dy[k];
    std::vector<SvgSpanRun> runs = svg_span_runs(chunk, s, installed);
    for (SvgSpanRun& run : runs) decorate(run);
    // Stands before the skip below, so a chunk without spans still counts and later chunks read
    // the right dx and dy.
    k += base::utf8::char_count(chunk.text);
    if (chunk.spans.empty()) continue;
    for (const SvgTextLength& tl : text.text_lengths)
      if (!tl.glyphs && text_length_chunk(text, tl) == ci) space_out(runs, chunk, tl.length, s);
    // The spans of a line share one baseline here (the reader sends text
    // whose spans do not to the outlines).
    lines.push_back({chunk.text, std::move(runs), x, y + chunk.spans.front().baseline_offset, chunk.anchor});
    // Carries y without the baseline offset, so one chunk's raised or lowered baseline isn't
    // passed on to the next.
    carried_y = y;
    // The width is needed only when the next chunk has no x of its own. It is scaled, so it is
    // divided by s: 80 wide at s = 2, anchored in the middle at 100, the line ends at 100 + 40 *
    // 0.5 = 120.
    if (ci + 1 < text.chunks.size() && !text.chunks[ci + 1].x) {
      const doc::TextData one = svg_text_data({lines.back()}, s);
      const double w = text::shape_paragraphs(one, std::nullopt, std::nullopt).width;
      carried_x = x + (w / s) * (1 - anchor_factor(chunk.anchor));
    }
  }
  for (std::size_t j = 0; j < lines.size();) {
    std::size_t end = j + 1;
    // The first two baselines set the step and the others must keep it within 0.01. Baselines at
    // 10, 25, 40 and 60 give one paragraph of three lines and one of a single line. A step of zero
    // or less joins nothing.
    const double d = end < lines.size() ? lines[end].y - lines[j].y : 0;
    while (end < lines.size() && lines[end].anchor == lines[j].anchor && std::abs(lines[end].x - lines[j].x) < 0.01 &&
           same_style(lines[end], lines[j]) && d > 0 && std::abs((lines[end].y - lines[end - 1].y) - d) <= 0.01)
      ++end;
    const std::vector<SvgTextLine> para(lines.begin() + static_cast<std::ptrdiff_t>(j),
                                        lines.begin() + static_cast<std::ptrdiff_t>(end));
    doc::TextData data = svg_text_data(para, s);
    data.align_h = align_of(para.front().anchor);
    const text::TextLayout layout = text::shape_paragraphs(data, std::nullopt, std::nullopt);
    // Rounded up so the text is not wider than its box, and at least 1 so that empty text still
    // has one.
    const double W = std::max(std::ceil(layout.width), 1.0);
    const double H = std::max(layout.height, 1.0);
    const double b = layout.lines.empty() ? 0 : layout.lines.front().baseline;
    // Puts the anchor point at its share of the box, and below, the first baseline at the text's
    // y. An anchor of 50 at s = 2, in the middle of a box 80 wide, gives a left edge of 100 - 40 =
    // 60.
    const double X = para.front().x * s - anchor_factor(para.front().anchor) * W;
    const double Y = para.front().y * s - b;
    const Point at = N.apply({X, Y});
    const Transform layer_t{N.a, N.b, N.c, N.d, at.x, at.y};
    create_svg_text_layer(ctx, text.id, para, std::move(data), layer_t, W, H, M, s, parent);
    j = end;
  }
}

}  // namespace

// Read from the font database once per import context and kept there. The names are in lower case,
// so a lookup must lower its name first.
const std::unordered_set<std::string>& installed_families(SvgImportContext& ctx) {
  if (!ctx.installed_families) {
    ctx.installed_families.emplace();
    for (const std::string& name : text::font_family_names()) ctx.installed_families->insert(base::utf8::to_lower(name));
  }
  return *ctx.installed_families;
}

std::string svg_text_style_name(std::uint16_t weight, bool italic) {
  // Rounds to the nearest hundred: 449 gives 4, Regular, and 450 gives 5, Medium. Both 0 and 1 are
  // Thin, and everything above 9 is held at Black.
  const unsigned k = static_cast<std::uint16_t>(weight + 50) / 100u;
  static constexpr std::string_view kNames[] = {"Thin",      "Thin", "Extra Light", "Light",      "Regular",
                                                "Medium",    "Semi Bold", "Bold",   "Extra Bold", "Black"};
  const std::string name(kNames[std::min(k, 9u)]);
  if (!italic) return name;
  // The regular weight drops its own name when italic, where the others append to theirs, as in
  // "Bold Italic".
  if (k == 4) return "Italic";
  return name + " Italic";
}

// None means the name is not a generic one, which svg_span_style then looks up as a real family.
// The views point into the constant lists above and stay valid.
std::optional<std::vector<std::string_view>> generic_family_candidates(std::string_view name) {
  if (ascii_iequals(name, "sans-serif") || ascii_iequals(name, "system-ui") || ascii_iequals(name, "cursive") ||
      ascii_iequals(name, "fantasy"))
    return std::vector<std::string_view>(std::begin(kSansFallback), std::end(kSansFallback));
  if (ascii_iequals(name, "serif")) return std::vector<std::string_view>(std::begin(kSerifFallback), std::end(kSerifFallback));
  if (ascii_iequals(name, "monospace")) return std::vector<std::string_view>(std::begin(kMonoFallback), std::end(kMonoFallback));
  return std::nullopt;
}

std::string css_family_name(const SvgFontFamily& family) {
  switch (family.generic) {
    case GenericFamily::Serif: return "serif";
    case GenericFamily::SansSerif: return "sans-serif";
    case GenericFamily::Cursive: return "cursive";
    case GenericFamily::Fantasy: return "fantasy";
    case GenericFamily::Monospace: return "monospace";
    case GenericFamily::Named: return family.name;
  }
  return family.name;
}

doc::TextStyle svg_span_style(const SvgTextSpan& span, double s, const std::unordered_set<std::string>& installed) {
  doc::TextStyle style;
  std::optional<std::string> family;
  // Takes the first family in the span's order that is installed, a generic one standing for its
  // list. For "Foo", sans-serif with only Helvetica installed, the result is Helvetica.
  for (const SvgFontFamily& f : span.families) {
    const std::string n = css_family_name(f);
    if (auto candidates = generic_family_candidates(n)) {
      for (std::string_view c : *candidates) {
        if (installed.contains(base::utf8::to_lower(c))) {
          family = std::string(c);
          break;
        }
      }
    } else if (installed.contains(base::utf8::to_lower(n))) {
      family = n;
    }
    if (family) break;
  }
  // With nothing installed, the first real family name is kept as written, so the text still says
  // what it asked for. Only a list without such a name falls back to Inter.
  if (!family) {
    for (const SvgFontFamily& f : span.families) {
      const std::string n = css_family_name(f);
      if (!n.empty() && !generic_family_candidates(n)) {
        family = n;
        break;
      }
    }
  }
  style.font_family = family.value_or("Inter");
  style.font_style = svg_text_style_name(span.weight, span.font_style != FontStyleKind::Normal);
  style.font_size = span.font_size * s;
  const double v = span.letter_spacing * s;
  if (v == 0) style.letter_spacing.value = doc::LetterSpacing::Percent{0};
  else style.letter_spacing.value = doc::LetterSpacing::Pixels{v};
  style.line_height.value = doc::LineHeight::Auto{};
  // A run holds one decoration, so the underline wins when a span has both.
  style.decoration = span.underline      ? doc::TextDecoration::Underline
                     : span.line_through ? doc::TextDecoration::Strikethrough
                                         : doc::TextDecoration::None;
  style.text_case = span.small_caps ? doc::TextCase::SmallCaps : doc::TextCase::Original;
  return style;
}

// Gives one run per span, in order. Each run keeps a pointer to its span, so the chunk must not
// move or go away while the runs are in use.
std::vector<SvgSpanRun> svg_span_runs(const SvgTextChunk& chunk, double s,
                                      const std::unordered_set<std::string>& installed) {
  std::vector<SvgSpanRun> out;
  for (const SvgTextSpan& span : chunk.spans)
    out.push_back({&span, char_index(chunk.text, span.start), char_index(chunk.text, span.end),
                   svg_span_style(span, s, installed)});
  return out;
}

void import_svg_text(SvgImportContext& ctx, const SvgText& text, doc::NodeId parent, const Transform& t, int depth) {
  const Transform M = affine_mul(t, text.abs_transform);
  if (!M.is_finite()) return;
  // Written as a negation so that a rotation that is not a number counts as rotated too.
  const bool rotated = std::any_of(text.rotate.begin(), text.rotate.end(), [](float r) { return !(r == 0); });
  const bool on_path = std::any_of(text.chunks.begin(), text.chunks.end(),
                                   [](const SvgTextChunk& c) { return c.text_path.has_value(); });
  // A path is followed by a Text layer only for a single horizontal chunk, which is what lets the
  // code below read just the first one.
  if (rotated || text.shifted_characters || (on_path && (text.vertical || text.chunks.size() > 1)) ||
      (!on_path && text.vertical)) {
    import_outlines(ctx, text, parent, t, depth);
    return;
  }
  if (!on_path) {
    import_horizontal(ctx, text, parent, M);
    return;
  }
  const auto& installed = installed_families(ctx);
  const SvgTextChunk& chunk = text.chunks.front();
  const geom::BezierPath& curves = chunk.text_path->data;
  const auto bounds = geom::path_bounding_box(curves);
  const auto flat = geom::flatten_path(curves);
  // The length is that of the first flattened piece. A path without length has no direction to set
  // text on and would divide by zero below, so it goes to the outlines.
  const double L = flat && !flat->empty() ? flat->front().total_length() : 0;
  if (!bounds || !(L > 1e-9)) {
    import_outlines(ctx, text, parent, t, depth);
    return;
  }
  if (chunk.spans.empty()) return;
  // The scale is 1 here: sizes stay in the path's own units and the layer's transform carries all
  // of M. The position is zero because the path places the line.
  SvgTextLine line{chunk.text, svg_span_runs(chunk, 1, installed), 0, 0, chunk.anchor};
  for (SvgSpanRun& run : line.runs) decorate(run);
  std::vector<SvgTextLine> lines{std::move(line)};
  doc::TextData data = svg_text_data(lines, 1);
  data.align_h = align_of(chunk.anchor);
  // The path is stored from its box's corner and layer_t adds that corner back. Bounds starting at
  // (30, 40) turn the point (35, 40) into (5, 0).
  const geom::BezierPath moved =
      geom::map_points(curves, [&](Point p) { return Point{p.x - bounds->x0, p.y - bounds->y0}; });
  // The start offset becomes a fraction of the length: 25 along a path of 100 is 0.25.
  data.path = doc::TextPath{geom::to_svg_path(moved), chunk.text_path->start_offset / L, false};
  const Transform layer_t = affine_mul(M, Transform{1, 0, 0, 1, bounds->x0, bounds->y0});
  // A straight level path has no height, so each side is held to at least 1.
  const double W = std::max(bounds->width(), 1.0), H = std::max(bounds->height(), 1.0);
  create_svg_text_layer(ctx, text.id, lines, std::move(data), layer_t, W, H, M, 1, parent);
}

}  // namespace sketvane::svg
