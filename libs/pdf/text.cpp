// Text layers: glyphs written as real text in embedded fonts wherever a
// paint allows it, outlines elsewhere; decorations as filled paths; links
// collected as page links; inner shadows and centred strokes.
#include <algorithm>
#include <cmath>
#include <set>

#include "base/log.hpp"
#include "base/utf8.hpp"
#include "pathops/fill_path.hpp"
#include "pdf/draw_p.hpp"
#include "render/geometry.hpp"
#include "render/image/decode.hpp"
#include "render/text_draw.hpp"
#include "render/text_layout_adapter.hpp"
#include "text/decorations.hpp"
#include "text/font_database.hpp"
#include "text/layout_text.hpp"
#include "text/outlines.hpp"

namespace sketvane::pdf {

// Writes a text layer as fills, colour pictures, inner shadows and strokes, in that order.
// pdf_text lays the node out, gathers its links, picks the glyphs that can show and paints them
// style by style. The first paint that allows it goes through write_runs, which cuts the glyphs
// into runs of one face and size for draw_glyph_run and hands back outlines for the rest; the
// other paints fill outlines. Embedded fonts and decoded pictures are cached in the draw context,
// where one that failed is remembered and not tried again.
const render::TextServices& pdf_text_services() {
  static const render::TextServices services = render::text_layout_services();
  return services;
}

namespace {

// Position and advance are in layout units; text_start and text_end are byte offsets into the text
// of the run, not of the layer.
struct RunGlyph {
  double x = 0;
  double y = 0;
  double advance = 0;
  std::uint32_t glyph_id = 0;
  std::uint32_t text_start = 0;
  std::uint32_t text_end = 0;
  bool invisible = false;
};

struct GlyphRun {
  PdfFont font;
  std::uint32_t face_id = 0;
  double size = 0;
  geom::Point origin;
  std::vector<RunGlyph> glyphs;
  std::string text;
  std::pair<std::uint64_t, std::uint64_t> last_cluster{0, 0};
};

std::optional<PdfFont> pdf_font(PdfDrawContext& ctx, const text::FontFace& face) {
  // The entry found can be empty: a face that could not be embedded is kept too, so it is neither
  // tried nor warned about again.
  if (auto it = ctx.font_cache.find(face.id); it != ctx.font_cache.end()) return it->second;
  auto font = ctx.writer.make_font(face.data.bytes(), face.index);
  if (!font) {
    base::logger("sketvane_pdf::text")
        ->warn("PDF export: the font {} {} can't be embedded; its text is outlined", face.family, face.style);
  }
  ctx.font_cache.emplace(face.id, font);
  return font;
}

// The face whose missing glyph stands in, invisibly, for characters drawn
// as pictures: the default face.
const text::FontFace* stand_in_face(PdfDrawContext& ctx) {
  if (!ctx.stand_in_face) ctx.stand_in_face = text::match_font("Inter", "Regular");
  return ctx.stand_in_face.get();
}

void draw_glyph_run(PdfSurface& surface, const GlyphRun& run, const doc::Paint& paint, double box_w, double box_h,
                    const geom::Transform& t, bool cmyk) {
  const auto fp = pdf_fill_paint(paint, box_w, box_h, cmyk);
  if (!fp || run.glyphs.empty()) return;
  const double s = run.size;
  std::vector<PdfGlyph> glyphs;
  glyphs.reserve(run.glyphs.size());
  for (std::size_t i = 0; i < run.glyphs.size(); ++i) {
    const RunGlyph& g = run.glyphs[i];
    // The step to the next glyph replaces the glyph's own advance, so kerning and gaps survive: at
    // size 10, x values 0 and 6.2 give 0.62. A run may go on over a line end, and the step back is
    // then negative. The last glyph has no next one and uses its own advance.
    const double adv = i + 1 < run.glyphs.size() ? (run.glyphs[i + 1].x - g.x) / s : g.advance / s;
    // The vertical offset changes sign: with the origin at y 100 and size 10, a glyph at y 98 gets
    // 0.2.
    glyphs.push_back({g.glyph_id, g.text_start, g.text_end, adv, 0, (run.origin.y - g.y) / s, 0, g.invisible});
  }
  const std::size_t base = surface.depth();
  if (const auto mode = pdf_blend_mode(paint.blend)) surface.push_blend(*mode);
  const auto single = [](double v) { return static_cast<double>(static_cast<float>(v)); };
  surface.push_transform({single(t.a), single(t.b), single(t.c), single(t.d), single(t.e), single(t.f)});
  surface.draw_glyphs(run.font, single(s), run.origin, glyphs, run.text, fp->paint, fp->opacity);
  while (surface.depth() > base) surface.pop();
}

// Holds references to the node, layout and characters, so it must not outlive them.
struct TextLayer {
  const doc::Node& node;
  const text::TextLayout& layout;
  const std::string& characters;
  std::vector<std::size_t> char_bytes;  // byte offset of each character, and the end
  geom::Transform t;
};

// The glyphs of one style group as text runs with the paint; returns the
// outlines of the glyphs that cannot be written as text.
geom::BezierPath write_runs(PdfDrawContext& ctx, PdfSurface& surface, const TextLayer& layer,
                            std::span<const std::size_t> group, const doc::Paint& paint) {
  geom::BezierPath fallback;
  const std::size_t char_count = layer.char_bytes.size() - 1;
  const bool cmyk = ctx.cmyk_now();
  std::optional<GlyphRun> run;
  // Called when the face or size changes and once after the loop, without which the last run would
  // be lost.
  auto flush = [&] {
    if (run) draw_glyph_run(surface, *run, paint, layer.node.width, layer.node.height, layer.t, cmyk);
    run.reset();
  };
  for (std::size_t gi : group) {
    const text::LayoutGlyph& g = layer.layout.glyphs[gi];
    std::optional<PdfFont> font;
    // These tests guard the steps below: char_bytes has char_count + 1 entries, so g.end may equal
    // char_count but not pass it, and the size is a divisor when the run is drawn.
    const bool placed = g.face() && g.start < g.end && g.end <= char_count && std::isfinite(g.size) && g.size > 0 &&
                        std::isfinite(g.x) && std::isfinite(g.y);
    // make_font gets only the font data and the face index, so nothing of a glyph's coords would
    // reach the embedded font; such a glyph is outlined.
    const bool writable = placed && (!g.coords() || g.coords()->empty());
    // A colour picture is drawn as an image (pdf_text); its characters
    // ride on an invisible stand-in glyph of a font that can be embedded.
    const bool picture = g.face() && text::glyph_picture(*g.face(), g.glyph_id);
    const text::FontFace* face = g.face().get();
    if (picture) {
      face = placed ? stand_in_face(ctx) : nullptr;
    } else if (g.glyph_id == 0 || !writable) {
      // The missing glyph is drawn by its outline, as the raster and SVG
      // outputs draw it (readers leave glyph 0 of an embedded font out).
      const geom::BezierPath o = text::glyph_outline(g);
      fallback.elements.insert(fallback.elements.end(), o.elements.begin(), o.elements.end());
      // A missing glyph that can be placed goes on although its outline is already taken: it joins
      // the run invisibly, so that its characters stay in the text.
      if (!writable) continue;
    }
    if (face) font = pdf_font(ctx, *face);
    if (!font) {
      // Without a font the outline takes over. Glyph 0 has already added its outline above and
      // would be added twice; pictures are left to draw_glyph_pictures.
      if (!picture && g.glyph_id != 0) {
        const geom::BezierPath o = text::glyph_outline(g);
        fallback.elements.insert(fallback.elements.end(), o.elements.begin(), o.elements.end());
      }
      continue;
    }
    if (!run || run->face_id != face->id || !(std::fabs(run->size - g.size) < 1e-9)) {
      flush();
      run = GlyphRun{*font, face->id, g.size, {g.x, g.y}, {}, {}, {0, 0}};
    }
    const bool invisible = picture || g.glyph_id == 0;
    RunGlyph entry{g.x, g.y, g.advance, picture ? 0u : g.glyph_id, 0, 0, invisible};
    const std::pair cluster{g.start, g.end};
    // Neighbouring glyphs of one cluster share a text range, so its characters are appended once,
    // as when a letter and its accent are two glyphs. A new cluster appends its bytes: with 5
    // bytes in the run, a two-byte character gets the range 5 to 7.
    if (!run->glyphs.empty() && cluster == run->last_cluster) {
      entry.text_start = run->glyphs.back().text_start;
      entry.text_end = run->glyphs.back().text_end;
    } else {
      entry.text_start = static_cast<std::uint32_t>(run->text.size());
      run->text.append(layer.characters, layer.char_bytes[g.start], layer.char_bytes[g.end] - layer.char_bytes[g.start]);
      entry.text_end = static_cast<std::uint32_t>(run->text.size());
    }
    run->last_cluster = cluster;
    run->glyphs.push_back(entry);
  }
  flush();
  return fallback;
}

void append(geom::BezierPath& to, const geom::BezierPath& from) {
  to.elements.insert(to.elements.end(), from.elements.begin(), from.elements.end());
}

void collect_links(PdfDrawContext& ctx, const TextLayer& layer) {
  const auto& glyphs = layer.layout.glyphs;
  const auto& styles = layer.layout.styles;
  // Lines are scanned one by one, and neighbouring glyphs with the same link become one box of the
  // line's height. Links A, A, B give two boxes, and a link that wraps gets a box on each line.
  for (const text::LayoutLine& line : layer.layout.lines) {
    if (!line.glyph_range_valid(glyphs.size())) continue;
    std::optional<std::string> url;
    double x0 = 0, x1 = 0;
    auto close = [&] {
      if (!url) return;
      if (ctx.page_links.size() < kMaxPageLinks) {
        geom::Bounds box{x0, line.top, x1, line.top + line.height};
        const geom::Bounds page = geom::transformed_rect_bounds(layer.t, box);
        ctx.page_links.push_back({page.x0, page.y0, page.x1, page.y1, *url});
      }
      url.reset();
    };
    for (std::uint64_t i = line.glyph_start; i < line.glyph_end; ++i) {
      const text::LayoutGlyph& g = glyphs[i];
      const std::string* link = nullptr;
      if (g.style < styles.size() && styles[g.style].link &&
          !base::utf8::trim_white_space(*styles[g.style].link).empty() && std::isfinite(g.x) &&
          std::isfinite(g.x + g.advance)) {
        link = &*styles[g.style].link;
      }
      if (!link || (url && *url != *link)) close();
      if (!link) continue;
      // The advance may be negative, so the two ends are put in order first.
      const double a = std::min(g.x, g.x + g.advance);
      const double b = std::max(g.x, g.x + g.advance);
      if (!url) {
        url = *link;
        x0 = a;
        x1 = b;
      } else {
        x0 = std::min(x0, a);
        x1 = std::max(x1, b);
      }
    }
    close();
  }
}

// Colour glyphs (emoji) as images in their own colours, whatever the
// text's paints, as the raster output draws them.
void draw_glyph_pictures(PdfDrawContext& ctx, PdfSurface& surface, const text::TextLayout& layout,
                         std::span<const std::size_t> seen, const geom::Transform& t) {
  for (std::size_t i : seen) {
    const text::LayoutGlyph& g = layout.glyphs[i];
    const auto placed = text::placed_picture(g);
    if (!placed) continue;
    // A new glyph gets an empty entry, which stays empty if decoding or making the image fails, so
    // such a picture is decoded once and skipped from then on.
    auto [it, fresh] = ctx.picture_cache.try_emplace(std::pair{g.face()->id, g.glyph_id});
    if (fresh) {
      // Colour glyph pictures are at most a few hundred pixels a side.
      constexpr std::uint32_t kMaxSide = 1024;
      auto rgba = render::decode_straight_rgba(*placed->picture->png, kMaxSide, 4ull * kMaxSide * kMaxSide);
      if (rgba) {
        if (auto img = pdf_image_from_pixels(ctx.writer, ctx.cmyk_now(), rgba->rgba, rgba->width, rgba->height)) {
          it->second = CachedImage{*img, rgba->width, rgba->height};
        }
      }
    }
    if (!it->second) continue;
    const CachedImage& image = *it->second;
    // Scales decoded pixels to the picture's stated size: 128 wide but decoded at 64 pixels gives
    // 2. The product below applies this first, then to_layout, then t.
    const geom::Transform grid{double(placed->picture->width) / image.width, 0, 0,
                               double(placed->picture->height) / image.height, 0, 0};
    const geom::Transform place = geom::affine_mul(t, geom::affine_mul(placed->to_layout, grid));
    if (!drawable_transform(place)) continue;
    const std::size_t base = surface.depth();
    surface.push_transform(place);
    surface.draw_image(image.image);
    while (surface.depth() > base) surface.pop();
  }
}

bool takes_outline_route(const doc::Paint& paint) {
  if (std::holds_alternative<doc::ImagePaint>(paint.kind) || std::holds_alternative<doc::PatternPaint>(paint.kind)) {
    return true;
  }
  const auto* g = std::get_if<doc::Gradient>(&paint.kind);
  return g && (g->kind == doc::GradientKind::Angular || g->kind == doc::GradientKind::Diamond);
}

}  // namespace

std::optional<geom::Bounds> pdf_text_visible_area(const PdfDrawContext& ctx, const doc::Node& node) {
  if (!node.is(doc::NodeType::Text)) return std::nullopt;
  // The one frame drawn with its bleed clips its children to its box grown
  // by the bleed.
  return render::node_visible_area(ctx.document, node.id, ctx.page_layers, ctx.page_area,
                                   ctx.single_bleed_frame ? ctx.bleed : 0.0);
}

void pdf_text(PdfDrawContext& ctx, PdfSurface& surface, const doc::Node& node, const geom::Transform& world,
              std::span<const RasterImage> inner_shadows) {
  const auto* data = node.as<doc::NodeKind::Text>();
  if (!data) return;
  const auto laid = text::layout_text_node(node);
  if (!laid || !laid->first) return;
  const text::TextLayout& layout = *laid->first;
  // The layout's vertical offset is applied before the world transform, so it turns and scales
  // with the layer.
  const geom::Transform t = geom::affine_mul(world, geom::Transform{1, 0, 0, 1, 0, laid->second});
  if (!drawable_transform(t)) return;

  TextLayer layer{node, layout, data->characters, {}, t};
  // For "aé" the offsets are 0, 1 and 3, the last pushed after the loop. A step of at least one
  // byte keeps the loop moving when decode reports a length of 0.
  for (std::size_t pos = 0; pos < data->characters.size();) {
    layer.char_bytes.push_back(pos);
    const auto d = base::utf8::decode(data->characters, pos);
    pos += std::max<std::size_t>(d.length, 1);
  }
  layer.char_bytes.push_back(data->characters.size());

  if (ctx.mask_depth == 0) collect_links(ctx, layer);

  // Only the glyphs and decorations that can show inside the clips above
  // the layer and the page are written (and their glyphs embedded), as the
  // canvas draws only those: a long text in a small frame costs its
  // visible part.
  const std::optional<geom::Bounds> area =
      render::text_layout_area(node, laid->second, pdf_text_visible_area(ctx, node));
  const std::vector<std::size_t> seen = render::glyphs_in(*render::adapt_layout(laid->first), area);
  std::vector<std::size_t> seen_decorations;
  for (std::size_t i = 0; i < layout.decorations.size(); ++i) {
    if (render::path_reaches(text::decoration_path(layout.decorations[i]), area))
      seen_decorations.push_back(i);
  }

  // Glyphs and decorations both count, so a style with only a visible decoration is still painted.
  // The set gives each style once, in ascending order.
  std::set<std::uint32_t> style_ids;
  for (std::size_t i : seen) style_ids.insert(layout.glyphs[i].style);
  for (std::size_t i : seen_decorations) style_ids.insert(layout.decorations[i].style);
  const bool on_path = data->path.has_value() || layout.path.has_value();
  const bool stroked = node.stroke->weight > 0 &&
                       std::any_of(node.strokes.begin(), node.strokes.end(), [](const doc::Paint& p) { return p.visible; });
  std::vector<geom::BezierPath> kept;

  for (std::uint32_t style : style_ids) {
    const std::vector<doc::Paint>* paints = &node.fills.get();
    // A style's own fills replace the node's; a style number past the list keeps the node's.
    if (style < layout.styles.size() && layout.styles[style].fills) paints = &*layout.styles[style].fills;
    std::vector<std::size_t> group;
    for (std::size_t i : seen) {
      if (layout.glyphs[i].style == style) group.push_back(i);
    }
    geom::BezierPath decorations;
    for (std::size_t i : seen_decorations) {
      const text::DecorationLine& d = layout.decorations[i];
      if (d.style == style) append(decorations, text::decoration_path(d));
    }
    geom::BezierPath outlines;
    for (std::size_t i : group) append(outlines, text::glyph_outline(layout.glyphs[i]));
    append(outlines, decorations);

    bool wrote_text = false;
    for (const doc::Paint& paint : *paints) {
      if (!paint.visible || !(paint.opacity > 0)) continue;
      // Once one paint has written the text, later ones fill outlines, so the characters are not
      // written again for the same style: with red and then blue solid fills, red becomes text and
      // blue lies over it as a path.
      if (takes_outline_route(paint) || wrote_text || ctx.options.outline_text || on_path) {
        fill_path_with_paint(ctx, surface, outlines, false, paint, node.width, node.height, t);
        continue;
      }
      geom::BezierPath rest = write_runs(ctx, surface, layer, group, paint);
      append(rest, decorations);
      fill_path_with_paint(ctx, surface, rest, false, paint, node.width, node.height, t);
      wrote_text = true;
    }
    // The outlines are moved away here, so this has to come after the last paint that fills them.
    if (stroked) kept.push_back(std::move(outlines));
  }

  // Drawn once after the fills of every style, not once a paint; the shadows then lie over the
  // pictures, and the strokes over both.
  draw_glyph_pictures(ctx, surface, layout, seen, t);
  for (const RasterImage& img : inner_shadows) draw_raster_image(ctx, surface, img, 1, doc::BlendMode::Normal);

  if (kept.empty()) return;
  doc::StrokeProps centred = *node.stroke;
  centred.align = doc::StrokeAlign::Center;
  for (const geom::BezierPath& g : kept) {
    // The stroke is turned into a filled area once for each style and reused for each stroke
    // paint, centred whatever alignment the node has.
    const geom::BezierPath outline = pathops::path_stroke_area(g, centred.weight, centred);
    for (const doc::Paint& paint : node.strokes) {
      fill_path_with_paint(ctx, surface, outline, false, paint, node.width, node.height, t);
    }
  }
}

}  // namespace sketvane::pdf
