/*
 * Turns a text layer's layout into screen points and paints with them the box, highlights,
 * underline and carets of text being typed here or by peers. text_geometry lays the layer out and
 * finds its page transform, text_point_to_screen carries each layout point to the screen, and
 * caret_segment and both painters build on these two. text_edit_overlay does not call
 * frame_composition: it reads the preview from ctx.composition, which has to be filled before it
 * runs. Character indices are clamped or compared as counts of UTF-8 characters, not bytes.
 */
#include "ui/overlays/text_overlay.hpp"

#include <algorithm>
#include <cmath>

#include "doc/tree/geometry.hpp"
#include "doc/tree/tree.hpp"
#include "engine/cmd/text_session.hpp"
#include "text/caret.hpp"
#include "text/layout_text.hpp"
#include "ui/translate.hpp"
#include "ui/widget_memory.hpp"

namespace sketvane::ui {

namespace {

// The accent #0D99FF at alpha 77 with its channels already multiplied by that alpha: 13, 153 and
// 255 times 77/255 give 4, 46 and 77.
constexpr Rgba kTextSelection = rgba(4, 46, 77, 77);

// Counts the bytes that do not continue a UTF-8 character (those not of the form 10xxxxxx), so
// "é", two bytes long, counts as one.
std::uint64_t count_chars(std::string_view s) {
  std::uint64_t n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

// Takes the first line whose bottom is at or below y, which relies on the lines running from top
// to bottom. A y above them all gives the first line, one below them all the last, and one on the
// border of two lines the upper. Null only when there are no lines.
const text::LayoutLine* line_for_y(const text::TextLayout& layout, double y) {
  if (layout.lines.empty()) return nullptr;
  for (const text::LayoutLine& line : layout.lines) {
    if (line.top + line.height >= y) return &line;
  }
  return &layout.lines.back();
}

}  // namespace

std::optional<TextGeometry> text_geometry(const doc::Document& document, NodeId node) {
  const doc::Node* n = document.node(node);
  if (!n) return std::nullopt;
  const auto* data = n->as<doc::kinds::Text>();
  if (!data) return std::nullopt;
  auto laid = text::layout_text_node(*n);
  if (!laid) return std::nullopt;
  TextGeometry g;
  g.layout = laid->first;
  // text_point_to_screen adds this offset after the path has placed a point, so for text on a path
  // it must be zero or the text would leave its path.
  g.vertical_offset = data->path ? 0 : laid->second;
  g.characters = count_chars(data->characters);
  g.transform = doc::world_transform(document, node);
  return g;
}

// Maps in three steps: onto the path if the text has one, then down by the vertical offset, then
// through the layer's transform to the page and the view.
Vec2 text_point_to_screen(const TextGeometry& geometry, const CanvasContext& ctx, double x, double y) {
  double px = x, py = y;
  if (geometry.layout && geometry.layout->path) {
    const text::LayoutLine* line = line_for_y(*geometry.layout, y);
    const double baseline = line ? line->baseline : y;
    // The path's transform is taken at the line's baseline, not at y, so the top and bottom of a
    // caret at one x share one transform and the caret stays straight. Where the path gives none,
    // the flat layout point is used.
    if (auto a = geometry.layout->path->transform_at(x, baseline)) {
      const auto& m = *a;
      px = m[0] * x + m[2] * y + m[4];
      py = m[1] * x + m[3] * y + m[5];
    }
  }
  return ctx.to_screen(geometry.transform.apply({px, py + geometry.vertical_offset}));
}

std::array<Vec2, 2> caret_segment(const TextGeometry& geometry, const CanvasContext& ctx, std::uint64_t index,
                                  double zoom) {
  const text::TextLayout* layout = geometry.layout.get();
  // Without lines there is no height to take, so the caret is 14 points tall at zoom 1 (28 at zoom
  // 2) and runs straight down the screen, even in a turned layer.
  if (!layout || layout->lines.empty()) {
    double x = 0, y = 0;
    if (layout && layout->path) {
      if (auto a = layout->path->transform_at(0, 0)) {
        // The transform applied to the point (0, 0) leaves only its translation.
        x = (*a)[4];
        y = (*a)[5];
      }
    }
    const Vec2 top = ctx.to_screen(geometry.transform.apply({x, y + geometry.vertical_offset}));
    return {top, Vec2{top.x, top.y + static_cast<float>(14 * zoom)}};
  }
  const text::CaretPosition caret = text::caret_x(*layout, index);
  // The lines are not empty here, so size() - 1 cannot wrap below zero.
  const text::LayoutLine& line = layout->lines[std::min<std::uint64_t>(caret.line, layout->lines.size() - 1)];
  return {text_point_to_screen(geometry, ctx, caret.x, line.top),
          text_point_to_screen(geometry, ctx, caret.x, line.top + line.height)};
}

namespace {

// A composition preview and what it was made from.
struct CompositionCache {
  engine::DocHandle document;
  NodeId node = 0;
  std::uint64_t caret = 0;
  engine::Preedit preedit;
  // Empty when the engine gave no preview; that answer is cached too, so the engine is not asked
  // again each frame.
  std::optional<engine::CompositionPreview> preview;
};

}  // namespace

std::optional<CompositionPreview> frame_composition(WidgetMemory& memory, const engine::Engine& engine) {
  const WidgetId key = widget_id("canvas_composition");
  const engine::OpenDoc* tab = engine.active_tab();
  const engine::TextEditSession* session = tab && tab->edit.text_edit ? &*tab->edit.text_edit : nullptr;
  if (!session || !session->preedit) {
    // Lets go of the document handle and the preview as soon as the composition ends.
    memory.remove<std::shared_ptr<const CompositionCache>>(key);
    return std::nullopt;
  }
  std::shared_ptr<const CompositionCache> cache = memory.get<std::shared_ptr<const CompositionCache>>(key).value_or(nullptr);
  // Any difference in what the preview was made from makes a new entry; the stored one is const
  // and is replaced whole, never edited.
  if (!cache || !cache->document.same_record(tab->document) || cache->node != session->node ||
      cache->caret != session->caret || cache->preedit != *session->preedit) {
    cache = std::make_shared<const CompositionCache>(CompositionCache{.document = tab->document,
                                                                      .node = session->node,
                                                                      .caret = session->caret,
                                                                      .preedit = *session->preedit,
                                                                      .preview = engine::composition_preview(engine)});
    memory.store(key, cache);
  }
  if (!cache->preview) return std::nullopt;
  const engine::CompositionPreview& p = *cache->preview;
  // The document pointer reaches into the cached preview, so it must not be kept past the next
  // call, which may replace or remove that entry.
  return CompositionPreview{.document = &*p.document, .start = p.start, .end = p.end, .caret = p.caret};
}

void text_edit_overlay(const CanvasContext& ctx, ShapeList& out) {
  const double time = ctx.time;
  const std::optional<CompositionPreview>& preview = ctx.composition;
  const std::function<void(double)>& request_repaint = ctx.request_repaint;
  const engine::OpenDoc* tab = ctx.tab();
  if (!tab || !tab->edit.text_edit) return;
  const engine::TextEditSession& session = *tab->edit.text_edit;
  // The preview's indices count the composed characters too, so the layout has to come from the
  // preview's document, not from the tab's.
  const doc::Document& document = preview && preview->document ? *preview->document : *tab->document;
  const auto geometry = text_geometry(document, session.node);
  if (!geometry) return;
  add_closed_quad(out, quad_to_screen(ctx, layer_page_corners(document, session.node)), {1, kAccent});
  const text::TextLayout& layout = *geometry->layout;
  // Each corner is mapped on its own, so a highlight turns with its layer and follows a path.
  auto quad = [&](const text::SelectionRect& r, Rgba fill) {
    out.add(PathShape{{text_point_to_screen(*geometry, ctx, r[0], r[1]), text_point_to_screen(*geometry, ctx, r[2], r[1]),
                       text_point_to_screen(*geometry, ctx, r[2], r[3]), text_point_to_screen(*geometry, ctx, r[0], r[3])},
                      true, fill, {0, 0}});
  };
  // The session's indices belong to the text without the composition and would mark the wrong
  // characters in the preview's layout. The anchor may lie on either side of the caret, hence the
  // min and max.
  if (session.anchor != session.caret && !preview) {
    for (const auto& r : text::selection_rects(layout, std::min(session.anchor, session.caret),
                                                std::max(session.anchor, session.caret))) {
      quad(r, kTextSelection);
    }
  }
  if (preview) {
    for (const auto& r : text::selection_rects(layout, preview->start, preview->end)) {
      const text::LayoutLine* line = nullptr;
      for (const auto& l : layout.lines) {
        // A selection rectangle does not say which line it is on, so the line is found by its top
        // edge.
        if (std::abs(l.top - r[1]) <= 1e-6) {
          line = &l;
          break;
        }
      }
      if (!line) continue;
      // The underline lies 35% of the way from the baseline to the line's bottom: with top 0,
      // height 20 and baseline 15 it is at 16.75.
      const double y = line->baseline + 0.35 * (line->top + line->height - line->baseline);
      double end = r[0];
      for (std::uint64_t gi = line->glyph_start; gi < line->glyph_end && gi < layout.glyphs.size(); ++gi) {
        const text::LayoutGlyph& g = layout.glyphs[gi];
        // Only glyphs that stand for characters wholly inside the composition stretch the
        // underline, so it ends with the last of them and not at the rectangle's right edge.
        if (g.start < g.end && g.start >= preview->start && g.end <= preview->end) end = std::max(end, g.x + g.advance);
      }
      out.add(LineShape{text_point_to_screen(*geometry, ctx, r[0], y), text_point_to_screen(*geometry, ctx, end, y),
                        {1, ctx.tokens.text}});
    }
  }
  const std::uint64_t caret = preview ? preview->caret : session.caret;
  // The phase steps every half second and the caret shows on even steps: time 0.7 gives 1, hidden,
  // and 1.1 gives 2, shown. A selection or a clock that is not finite keeps it shown.
  const double phase = std::floor(2 * time);
  const bool on = session.anchor != session.caret || !std::isfinite(phase) || std::fmod(phase, 2.0) == 0.0;
  if (on) {
    const auto seg = caret_segment(*geometry, ctx, caret, tab->view.zoom);
    out.add(LineShape{seg[0], seg[1], {1, ctx.tokens.text}});
  }
  if (request_repaint) request_repaint(0.5);
}

std::optional<Rgba> parse_hex_rgb(std::string_view text) {
  if (text.size() != 7 || text[0] != '#') return std::nullopt;
  std::uint32_t v = 0;
  for (char c : text.substr(1)) {
    // Six digits of four bits fill 24 bits, so nothing is shifted out.
    v <<= 4;
    if (c >= '0' && c <= '9') {
      v |= static_cast<std::uint32_t>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      v |= static_cast<std::uint32_t>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      v |= static_cast<std::uint32_t>(c - 'A' + 10);
    } else {
      return std::nullopt;
    }
  }
  return hex(v);
}

void peer_text_overlay(const CanvasContext& ctx, ShapeList& out, const PeerTexts& peers, const NameTagPainter& tag) {
  const engine::OpenDoc* tab = ctx.tab();
  if (!tab || peers.presence.empty()) return;
  const doc::Document& document = *tab->document;
  const std::optional<NodeId> local = tab->edit.text_edit ? std::optional<NodeId>(tab->edit.text_edit->node)
                                                          : std::nullopt;
  // The map runs in order of client number, so a higher client's marks are painted over a lower
  // one's.
  for (const auto& [client, presence] : peers.presence) {
    const auto peer = peers.peers.find(client);
    if (peer == peers.peers.end() || !presence.editing_text) continue;
    const engine::EditingText& editing = *presence.editing_text;
    if (doc::page_of(document, editing.node) != tab->page) continue;
    const auto geometry = text_geometry(document, editing.node);
    if (!geometry) continue;
    const Rgba colour = parse_hex_rgb(peer->second.color).value_or(kAccent);
    const std::uint64_t n = geometry->characters;
    if (editing.selection) {
      // A peer's range may reach past the text held here: (1, 99) in "Hello" becomes 1 to 5. An
      // empty range, or one starting past the end, fails s < e and draws nothing.
      const std::uint64_t s = editing.selection->first, e = std::min(editing.selection->second, n);
      if (s < e) {
        // All four channels are scaled, since colours are premultiplied: an opaque 255 becomes
        // 63.75, rounded to 64.
        auto quarter = [&](int shift) {
          return static_cast<std::uint32_t>(std::clamp(std::lround((colour >> shift & 0xff) * 0.25), 0L, 255L));
        };
        const Rgba tint = quarter(0) | quarter(8) << 8 | quarter(16) << 16 | quarter(24) << 24;
        for (const auto& r : text::selection_rects(*geometry->layout, s, e)) {
          out.add(PathShape{{text_point_to_screen(*geometry, ctx, r[0], r[1]),
                             text_point_to_screen(*geometry, ctx, r[2], r[1]),
                             text_point_to_screen(*geometry, ctx, r[2], r[3]),
                             text_point_to_screen(*geometry, ctx, r[0], r[3])},
                            true, tint, {0, 0}});
        }
      }
    }
    const auto seg = caret_segment(*geometry, ctx, std::min(editing.caret, n), tab->view.zoom);
    out.add(LineShape{seg[0], seg[1], {2, colour}});
    std::string label = peer->second.name;
    if (local && *local == editing.node) label += std::string(" is ") + std::string(tr("editing this text"));
    // In a turned layer either end of the caret may be the higher or the further left, so the
    // tag's corner is taken from the smaller x and y.
    if (tag) tag(out, {std::min(seg[0].x, seg[1].x) - 1, std::min(seg[0].y, seg[1].y) - 2}, label, colour);
  }
}

}  // namespace sketvane::ui
