// The reader's text: chunks and spans of text, tspan, tref and textPath, their baselines and positions.
#include "svg/import/svg_reader_p.hpp"

#include <algorithm>
#include <cmath>
#include <functional>

#include "base/utf8.hpp"
#include "geom/segment.hpp"
#include "geom/svg_path.hpp"
#include "svg/import/svg_text_outline_p.hpp"

namespace sketvane::svg::detail {

using geom::Transform;

namespace {

// The first sub-path of a path run backwards (a closed one stays closed).
geom::BezierPath reversed_first_subpath(const geom::BezierPath& path) {
  const std::vector<geom::BezierPath> parts = geom::split_subpaths(path);
  if (parts.empty()) return {};
  geom::Point start{0, 0}, at{0, 0};
  bool closed = false;
  // Each piece: the point it starts from and the element that leaves it.
  std::vector<std::pair<geom::Point, geom::PathEl>> pieces;
  for (const geom::PathEl& el : parts.front().elements) {
    if (const auto* m = std::get_if<geom::MoveTo>(&el)) {
      start = at = m->p;
    } else if (const auto* l = std::get_if<geom::LineTo>(&el)) {
      pieces.emplace_back(at, el);
      at = l->p;
    } else if (const auto* q = std::get_if<geom::QuadTo>(&el)) {
      pieces.emplace_back(at, el);
      at = q->p;
    } else if (const auto* c = std::get_if<geom::CurveTo>(&el)) {
      pieces.emplace_back(at, el);
      at = c->p;
    } else {
      if (!(at == start)) pieces.emplace_back(at, geom::PathEl{geom::LineTo{start}});
      at = start;
      closed = true;
    }
  }
  geom::BezierPath out;
  out.move_to(at);
  for (auto it = pieces.rbegin(); it != pieces.rend(); ++it) {
    const geom::Point from = it->first;
    if (const auto* q = std::get_if<geom::QuadTo>(&it->second)) out.quad_to(q->c, from);
    else if (const auto* c = std::get_if<geom::CurveTo>(&it->second)) out.curve_to(c->c2, c->c1, from);
    else out.line_to(from);
  }
  if (closed) out.close_path();
  return out;
}

struct TextBuilder {
  SvgText text;
  std::size_t chars = 0;
  bool last_space = true;  // leading white space of the text is dropped
  bool preserve = false;
  // Absolute positions that the x and y lists give characters after the
  // first of their element, by character number: each such character
  // starts a chunk of its own.
  std::vector<std::optional<float>> xs, ys;
};

std::vector<SvgFontFamily> parse_families(std::string_view v) {
  std::vector<SvgFontFamily> out;
  while (!v.empty()) {
    const std::size_t comma = v.find(',');
    std::string_view item = trim(v.substr(0, comma));
    v = comma == std::string_view::npos ? std::string_view{} : v.substr(comma + 1);
    if (item.size() >= 2 && (item.front() == '"' || item.front() == '\'')) item = item.substr(1, item.size() - 2);
    if (item.empty()) continue;
    SvgFontFamily f;
    static constexpr std::pair<std::string_view, GenericFamily> kGeneric[] = {
        {"serif", GenericFamily::Serif}, {"sans-serif", GenericFamily::SansSerif},
        {"cursive", GenericFamily::Cursive}, {"fantasy", GenericFamily::Fantasy},
        {"monospace", GenericFamily::Monospace}};
    for (const auto& [name, g] : kGeneric)
      if (iequals(item, name)) f.generic = g;
    if (f.generic == GenericFamily::Named) f.name = std::string(item);
    out.push_back(std::move(f));
  }
  return out;
}

// The height of a named baseline above the alphabetic one, in em, from the
// metrics of the face text is laid out with (or usual proportions without
// one). Unknown names and `auto` are the alphabetic baseline.
double baseline_height(std::string_view name, const text::FontFace* face) {
  const double em = face && face->units_per_em > 0 ? face->units_per_em : 1;
  const double ascent = face ? face->ascent / em : 0.8;
  const double descent = face ? face->descent / em : 0.2;
  const double x_height = face ? face->x_height / em : 0.5;
  if (name == "middle") return x_height / 2;
  if (name == "central") return (ascent - descent) / 2;
  if (name == "mathematical") return ascent / 2;
  if (name == "hanging") return 0.8 * ascent;
  if (name == "text-before-edge" || name == "text-top" || name == "before-edge") return ascent;
  if (name == "text-after-edge" || name == "text-bottom" || name == "after-edge" || name == "ideographic")
    return -descent;
  return 0;
}

// An alignment-baseline that picks a baseline of its own (not the parent's
// dominant one).
bool picks_baseline(std::string_view v) { return !v.empty() && v != "auto" && v != "baseline" && v != "inherit"; }

// text-orientation, or the older glyph-orientation-vertical where it names
// 0 (upright) or 90 degrees (turned).
TextOrientation orientation_of(const Ctx& c) {
  const std::string_view t = trim(c.get("text-orientation", "mixed"));
  if (t == "upright") return TextOrientation::Upright;
  if (t == "sideways" || t == "sideways-right") return TextOrientation::Sideways;
  const std::string_view g = trim(c.get("glyph-orientation-vertical", "auto"));
  if (g == "0" || g == "0deg") return TextOrientation::Upright;
  if (g == "90" || g == "90deg") return TextOrientation::Sideways;
  return TextOrientation::Mixed;
}

}  // namespace

// A text painted by a gradient or pattern on its bounding box is read
// twice: once to lay it out and outline it for that box (the glyphs' ink),
// then with the box for its paints.
SvgText Reader::text_of(const pugi::xml_node& n, const Ctx& ctx, const Transform& abs) {
  const std::size_t elements = elements_;
  text_bbox_.reset();
  text_bbox_missed_ = false;
  SvgText text = text_of_once(n, ctx, abs);
  if (!text_bbox_missed_ || !opt_.font || over_limit_) return text;
  SvgText probe = text;
  for (SvgTextChunk& chunk : probe.chunks)
    for (SvgTextSpan& span : chunk.spans) {
      span.fill = SvgFill{SvgColor{}, 1, false};
      span.stroke.reset();
      span.decoration_paint.reset();
    }
  std::optional<geom::Bounds> box;
  const std::shared_ptr<const SvgGroup> outline = svg_text_outline(probe);
  for (const SvgNode& node : outline->children)
    if (const auto* path = std::get_if<SvgPath>(&node.value))
      if (auto b = geom::path_bounding_box(path->data)) box = box ? box->united(*b) : *b;
  if (!box) return text;
  elements_ = elements;
  text_bbox_ = box;
  text = text_of_once(n, ctx, abs);
  text_bbox_.reset();
  return text;
}

SvgText Reader::text_of_once(const pugi::xml_node& n, const Ctx& ctx, const Transform& abs) {
  TextBuilder b;
  b.text.id = n.attribute("id").value();
  b.text.abs_transform = abs;
  const std::string_view wm = ctx.get("writing-mode", "");
  b.text.vertical = wm.starts_with("tb") || wm.starts_with("vertical");
  const text::FontFace* face = opt_.font.get();
  // The dominant baseline of an element's text: vertical text sits on its
  // central baseline unless its glyphs are all turned, which keeps the
  // alphabetic one.
  auto dominant = [&](const Ctx& c) {
    const std::string_view v = trim(c.get("dominant-baseline", "auto"));
    if (b.text.vertical && (v.empty() || v == "auto") && orientation_of(c) != TextOrientation::Sideways)
      return std::string_view("central");
    return v;
  };
  auto numbers = [](const pugi::xml_node& e, const char* attr) {
    return parse_number_list(e.attribute(attr).value()).value_or(std::vector<double>{});
  };
  // The anchor as a side of the line: right-to-left text starts at its
  // right end.
  auto anchor_of = [](const Ctx& c) {
    const std::string_view a = c.get("text-anchor", "start");
    const bool rtl = trim(c.get("direction", "ltr")) == "rtl";
    if (a == "middle") return TextAnchor::Middle;
    return (a == "end") != rtl ? TextAnchor::End : TextAnchor::Start;
  };
  // How far baseline-shift raises an element's text, in user units.
  auto raised = [&](const Specified& spec, const Ctx& c) {
    const std::string_view v = spec.get("baseline-shift");
    if (v == "super") return 0.4 * c.font_size;
    if (v == "sub") return -0.2 * c.font_size;
    auto len = parse_length(v);
    if (!len) return 0.0;
    const double up = len->unit == LengthUnit::Percent ? len->value / 100 * c.font_size : length(*len, 1, c);
    return std::isfinite(up) ? up : 0.0;
  };
  // The element's textLength over the characters it holds, once they are read.
  auto text_length = [&](const pugi::xml_node& e, const Ctx& c, std::size_t from) {
    const pugi::xml_attribute a = e.attribute("textLength");
    if (!a || b.chars <= from) return;
    auto len = parse_length(a.value());
    if (!len) return;
    const float v = static_cast<float>(length(*len, 0, c));
    if (!(v >= 0) || !std::isfinite(v)) return;
    b.text.text_lengths.push_back({from, b.chars, v,
                                   std::string_view(e.attribute("lengthAdjust").value()) == "spacingAndGlyphs"});
  };
  auto start_chunk = [&](const pugi::xml_node& e, const Ctx& c, std::optional<SvgTextPathFlow> flow) {
    SvgTextChunk chunk;
    auto xs = parse_length_list(e.attribute("x").value());
    auto ys = parse_length_list(e.attribute("y").value());
    if (xs && !xs->empty()) chunk.x = static_cast<float>(length(xs->front(), 0, c));
    if (ys && !ys->empty()) chunk.y = static_cast<float>(length(ys->front(), 1, c));
    auto keep_rest = [&](std::vector<std::optional<float>>& into, const std::vector<Length>& list, int axis) {
      for (std::size_t i = 1; i < list.size() && i < 100000; ++i) {
        if (into.size() < b.chars + i + 1) into.resize(b.chars + i + 1);
        into[b.chars + i] = static_cast<float>(length(list[i], axis, c));
      }
    };
    if (!flow && xs) keep_rest(b.xs, *xs, 0);
    if (!flow && ys) keep_rest(b.ys, *ys, 1);
    chunk.anchor = anchor_of(c);
    // A chunk that got no character yet gives its position to the one that
    // starts at the same character: `<text y="40"><tspan x="10">` puts the
    // tspan's first character at (10, 40).
    if (!flow && !b.text.chunks.empty() && b.text.chunks.back().text.empty() && !b.text.chunks.back().text_path) {
      const SvgTextChunk& empty = b.text.chunks.back();
      if (!chunk.x) chunk.x = empty.x;
      if (!chunk.y) chunk.y = empty.y;
      b.text.chunks.pop_back();
    }
    chunk.text_path = std::move(flow);
    b.text.chunks.push_back(std::move(chunk));
  };
  auto place_list = [&](std::vector<float>& list, const std::vector<double>& values) {
    for (std::size_t i = 0; i < values.size() && i < 100000; ++i) {
      if (list.size() < b.chars + i + 1) list.resize(b.chars + i + 1, 0);
      list[b.chars + i] = static_cast<float>(values[i]);
    }
  };
  // Character data in the style of `c`, with white space collapsed, its
  // alphabetic baseline `below` user units under the chunk's.
  using DecorationPaint = SvgTextSpan::DecorationPaint;
  auto add_text = [&](std::string_view raw, const Ctx& c, double below,
                      const std::optional<DecorationPaint>& deco_paint) {
    if (b.text.chunks.empty()) start_chunk(n, ctx, std::nullopt);
    std::string piece;
    for (char ch : raw) {
      if (ch == '\n' || ch == '\r') {
        if (b.preserve) ch = ' ';
        else continue;
      }
      if (ch == '\t') ch = ' ';
      if (ch == ' ' && !b.preserve) {
        if (b.last_space) continue;
        b.last_space = true;
      } else {
        b.last_space = false;
      }
      piece.push_back(ch);
    }
    if (piece.empty()) return;
    SvgTextSpan span;
    span.families = parse_families(c.get("font-family", opt_.default_font_family));
    span.weight = weight_of(c.get("font-weight", "normal"));
    const std::string_view fs = c.get("font-style", "normal");
    span.font_style = fs == "italic" ? FontStyleKind::Italic : fs == "oblique" ? FontStyleKind::Oblique
                                                                               : FontStyleKind::Normal;
    span.font_size = static_cast<float>(c.font_size);
    if (auto ls = parse_length(c.get("letter-spacing", "normal"))) span.letter_spacing = static_cast<float>(length(*ls, 2, c));
    if (auto ws = parse_length(c.get("word-spacing", "normal"))) {
      const float v = static_cast<float>(length(*ws, 2, c));
      span.word_spacing = std::isfinite(v) ? v : 0.0f;
    }
    const std::string_view deco = c.get("text-decoration", "none");
    span.underline = deco.find("underline") != std::string_view::npos;
    span.overline = deco.find("overline") != std::string_view::npos;
    span.line_through = deco.find("line-through") != std::string_view::npos;
    if (span.underline || span.overline || span.line_through) span.decoration_paint = deco_paint;
    span.small_caps = c.get("font-variant", "normal") == "small-caps";
    const float offset = static_cast<float>(below);
    span.baseline_offset = std::isfinite(offset) ? offset : 0.0f;
    span.orientation = orientation_of(c);
    const std::string_view vis = c.get("visibility", "visible");
    span.visible = vis != "hidden" && vis != "collapse";
    span.fill = fill_of(c, text_bbox_);
    span.stroke = stroke_of(c, text_bbox_);
    if ((!span.fill && trim(c.get("fill", "black")).starts_with("url(")) ||
        (!span.stroke && trim(c.get("stroke", "none")).starts_with("url(")))
      text_bbox_missed_ = true;
    // The piece goes into the current chunk up to the next character that
    // a list places on its own; that one starts the next chunk.
    auto listed = [&](std::size_t k) {
      return (k < b.xs.size() && b.xs[k]) || (k < b.ys.size() && b.ys[k]);
    };
    if (listed(b.chars) && !b.text.chunks.back().text_path) {
      SvgTextChunk& current = b.text.chunks.back();
      SvgTextChunk next;
      next.anchor = anchor_of(c);
      if (!current.text.empty()) b.text.chunks.push_back(std::move(next));
      SvgTextChunk& first = b.text.chunks.back();
      if (!first.x && b.chars < b.xs.size()) first.x = b.xs[b.chars];
      if (!first.y && b.chars < b.ys.size()) first.y = b.ys[b.chars];
    }
    std::size_t from = 0;
    while (from < piece.size()) {
      std::size_t to = from;
      std::size_t k = b.chars;
      do {
        to += std::max<std::size_t>(base::utf8::decode(piece, to).length, 1);
        ++k;
      } while (to < piece.size() && !listed(k));
      SvgTextChunk& into = b.text.chunks.back();
      SvgTextSpan part = span;
      part.start = into.text.size();
      into.text += piece.substr(from, to - from);
      part.end = into.text.size();
      into.spans.push_back(std::move(part));
      b.chars = k;
      from = to;
      if (from < piece.size()) {
        SvgTextChunk next;
        if (k < b.xs.size()) next.x = b.xs[k];
        if (k < b.ys.size()) next.y = b.ys[k];
        next.anchor = anchor_of(c);
        if (into.text_path) {
          // Along a path a listed position moves nothing but starts no
          // new chunk either.
          continue;
        }
        b.text.chunks.push_back(std::move(next));
      }
    }
  };
  // The paint of an element that decorates its text itself.
  auto decorating = [&](const Specified& spec, const Ctx& c, const std::optional<DecorationPaint>& outer) {
    const std::string_view v = trim(spec.get("text-decoration"));
    if (v.empty() || v == "none") return outer;
    return std::optional<DecorationPaint>(DecorationPaint{fill_of(c, text_bbox_), stroke_of(c, text_bbox_)});
  };
  // `below`: where the children's parent has its alphabetic baseline,
  // under the chunk's baseline; `deco`: the paint of the element whose
  // decoration they draw.
  std::function<void(const pugi::xml_node&, const Ctx&, int, double, const std::optional<DecorationPaint>&)> walk =
      [&](const pugi::xml_node& e, const Ctx& c, int depth, double below, const std::optional<DecorationPaint>& deco) {
    if (depth > 64) return;
    for (const pugi::xml_node& child : e.children()) {
      if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
        add_text(child.value(), c, below, deco);
        continue;
      }
      if (child.type() != pugi::node_element || over_limit_ || !count_element()) continue;
      const std::string_view kind = local_name(child);
      if (kind != "tspan" && kind != "textPath" && kind != "a" && kind != "tref") continue;
      const Specified spec = specified(child);
      if (spec.get("display") == "none") continue;
      const Ctx cc = child_ctx(c, spec);
      // The child's chosen baseline lines up with the same baseline of its
      // parent; by default that is the parent's dominant baseline.
      const std::string_view align = spec.get("alignment-baseline");
      const double h = baseline_height(picks_baseline(align) ? align : dominant(c), face);
      const double child_below = below + h * (cc.font_size - c.font_size) - raised(spec, cc);
      const std::optional<DecorationPaint> child_deco = decorating(spec, cc, deco);
      const std::size_t from = b.chars;
      if (kind == "tref") {
        // The character data of the element it refers to, in its own style.
        const pugi::xml_node ref = by_reference(href_of(child));
        if (!ref) continue;
        std::string data;
        std::vector<pugi::xml_node> stack{ref};
        while (!stack.empty()) {
          const pugi::xml_node at = stack.back();
          stack.pop_back();
          if (at.type() == pugi::node_pcdata || at.type() == pugi::node_cdata) data += at.value();
          for (pugi::xml_node k = at.last_child(); k; k = k.previous_sibling()) stack.push_back(k);
        }
        if (child.attribute("x") || child.attribute("y")) start_chunk(child, cc, std::nullopt);
        place_list(b.text.dx, numbers(child, "dx"));
        place_list(b.text.dy, numbers(child, "dy"));
        place_list(b.text.rotate, numbers(child, "rotate"));
        add_text(data, cc, child_below, child_deco);
        text_length(child, cc, from);
        continue;
      }
      if (kind == "textPath") {
        // The path of its own `path` attribute, else the path or basic
        // shape it refers to, moved by that element's transform.
        const pugi::xml_node ref = by_reference(href_of(child));
        std::optional<SvgTextPathFlow> flow;
        const pugi::xml_attribute own = child.attribute("path");
        const std::string_view ref_kind = ref ? local_name(ref) : std::string_view{};
        static constexpr std::string_view kShapes[] = {"path", "rect", "circle", "ellipse", "line", "polyline",
                                                       "polygon"};
        if (own || std::find(std::begin(kShapes), std::end(kShapes), ref_kind) != std::end(kShapes)) {
          flow.emplace();
          if (own) {
            if (auto parsed = geom::parse_svg_path(own.value())) flow->data = std::move(*parsed);
          } else if (auto parsed = shape_path(ref, ref_kind, cc)) {
            Transform pt;
            if (auto t = parse_transform(ref.attribute("transform").value())) pt = *t;
            flow->data = geom::map_points(*parsed, [&](geom::Point q) { return pt.apply(q); });
          }
          // On the right side the text runs the other way round the path.
          if (std::string_view(child.attribute("side").value()) == "right") flow->data = reversed_first_subpath(flow->data);
          if (auto off = parse_length(child.attribute("startOffset").value())) {
            double offset = length(*off, 2, cc);
            if (off->unit == LengthUnit::Percent) {
              double total = 0;
              for (const auto& seg : geom::path_segments(flow->data)) total += geom::arc_length(seg, 1e-4);
              offset = off->value / 100 * total;
            }
            flow->start_offset = static_cast<float>(offset);
          }
        }
        if (!flow) continue;
        start_chunk(child, cc, std::move(flow));
      } else if (child.attribute("x") || child.attribute("y")) {
        start_chunk(child, cc, std::nullopt);
        if (b.text.chunks.size() > 1 && !b.text.chunks.back().x && b.text.chunks[b.text.chunks.size() - 2].text_path)
          b.text.chunks.back().x.reset();
      }
      place_list(b.text.dx, numbers(child, "dx"));
      place_list(b.text.dy, numbers(child, "dy"));
      place_list(b.text.rotate, numbers(child, "rotate"));
      walk(child, cc, depth + 1, child_below, child_deco);
      text_length(child, cc, from);
    }
  };
  b.preserve = std::string_view(n.attribute("xml:space").value()) == "preserve";
  start_chunk(n, ctx, std::nullopt);
  place_list(b.text.dx, numbers(n, "dx"));
  place_list(b.text.dy, numbers(n, "dy"));
  place_list(b.text.rotate, numbers(n, "rotate"));
  {
    // The text's y is on its dominant baseline (or the one its
    // alignment-baseline picks); its glyphs hang from the alphabetic one.
    const Specified spec = specified(n);
    const std::string_view align = spec.get("alignment-baseline");
    const double h = baseline_height(picks_baseline(align) ? align : dominant(ctx), face);
    // Decoration the text inherits is drawn in the text's own paint.
    const std::string_view inherited = trim(ctx.get("text-decoration", "none"));
    std::optional<DecorationPaint> deco;
    if (!inherited.empty() && inherited != "none")
      deco = DecorationPaint{fill_of(ctx, text_bbox_), stroke_of(ctx, text_bbox_)};
    walk(n, ctx, 0, h * ctx.font_size - raised(spec, ctx), deco);
  }
  text_length(n, ctx, 0);
  // Trailing white space of the whole text is dropped like the leading.
  for (auto it = b.text.chunks.rbegin(); it != b.text.chunks.rend() && !b.preserve; ++it) {
    if (it->text.empty()) continue;
    if (it->text.back() == ' ') {
      it->text.pop_back();
      for (SvgTextSpan& s : it->spans) s.end = std::min(s.end, it->text.size());
      while (!it->spans.empty() && it->spans.back().start >= it->spans.back().end) it->spans.pop_back();
    }
    break;
  }
  std::erase_if(b.text.chunks, [](const SvgTextChunk& c) { return c.text.empty() && !c.text_path; });
  // The outline version is made only with the import's face and only for
  // what Text layers cannot hold.
  const bool rotated = std::any_of(b.text.rotate.begin(), b.text.rotate.end(), [](float r) { return !(r == 0); });
  {
    // Which characters start a chunk: their dx and dy move the chunk.
    std::vector<bool> starts;
    std::size_t k = 0;
    for (const SvgTextChunk& c : b.text.chunks) {
      if (starts.size() <= k) starts.resize(k + 1, false);
      starts[k] = true;
      k += base::utf8::char_count(c.text);
    }
    for (const std::vector<float>* list : {&b.text.dx, &b.text.dy})
      for (std::size_t i = 0; i < list->size() && i < k; ++i)
        if ((*list)[i] != 0 && !(i < starts.size() && starts[i])) b.text.shifted_characters = true;
    // A chunk's spans on one baseline move the whole line; an overline, or
    // a decoration in another element's paint that is not one plain
    // colour, is only drawn by the outlines.
    auto plain_colour = [](const SvgTextSpan::DecorationPaint& d) {
      return !d.stroke && d.fill && std::holds_alternative<SvgColor>(d.fill->paint);
    };
    // Along a path, a baseline other than the alphabetic one moves the
    // glyphs across the path, and a Text layer on a path draws no
    // underline or line-through, which only the outlines do. Word spacing
    // that moves the words of a span has no place in a text style.
    for (const SvgTextChunk& c : b.text.chunks)
      for (const SvgTextSpan& span : c.spans)
        if (span.overline || std::abs(span.baseline_offset - c.spans.front().baseline_offset) > 1e-4f ||
            (c.text_path && (std::abs(span.baseline_offset) > 1e-4f || span.underline || span.line_through)) ||
            (!decorated_in_own_paint(span) && !plain_colour(*span.decoration_paint)) ||
            (span.word_spacing != 0 && spaces_words(c.text, span)))
          b.text.shifted_characters = true;
    // A textLength that spaces out exactly one chunk is letter spacing of
    // its line; any other one places characters one by one.
    for (SvgTextLength& tl : b.text.text_lengths) tl.end = std::min(tl.end, k);
    std::erase_if(b.text.text_lengths, [](const SvgTextLength& tl) { return tl.end <= tl.start; });
    for (const SvgTextLength& tl : b.text.text_lengths)
      if (tl.glyphs || !text_length_chunk(b.text, tl)) b.text.shifted_characters = true;
  }
  const std::size_t paths = static_cast<std::size_t>(std::count_if(
      b.text.chunks.begin(), b.text.chunks.end(), [](const SvgTextChunk& c) { return c.text_path.has_value(); }));
  if (opt_.font && (rotated || b.text.shifted_characters || b.text.vertical || paths > 1 ||
                    (paths == 1 && b.text.chunks.size() > 1)))
    b.text.outline = svg_text_outline(b.text);
  return std::move(b.text);
}

}  // namespace sketvane::svg::detail
