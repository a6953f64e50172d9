// The reader's paints: colours, fills and strokes, gradients and patterns.
#include "svg/import/svg_reader_p.hpp"

#include <algorithm>
#include <cmath>
#include <functional>

namespace sketvane::svg::detail {

using geom::Transform;

// Gives the paint and, apart from it, an alpha that fill_of and stroke_of multiply into their
// opacity. No value means that nothing is painted; none, an unreadable colour and a gradient
// without stops all end there. The box is needed only by gradients and patterns that measure in
// shares of it.
std::optional<std::pair<SvgPaint, double>> Reader::paint_of(std::string_view value, const Ctx& ctx,
                                                            const std::optional<geom::Bounds>& bbox) {
  value = trim(value);
  if (value.empty() || value == "none") return std::nullopt;
  if (value.starts_with("url(")) {
    const std::size_t close = value.find(')');
    const pugi::xml_node ref = by_reference(value);
    const std::string_view fallback = close == std::string_view::npos ? "" : trim(value.substr(close + 1));
    // An element stays in active_refs_ while it is being converted. A pattern whose content is
    // painted with the same pattern therefore finds itself here and takes the fallback instead of
    // recursing without end.
    if (ref && !active_refs_.contains(ref.internal_object())) {
      const std::string_view kind = local_name(ref);
      active_refs_.insert(ref.internal_object());
      std::optional<SvgPaint> paint;
      double alpha = 1;
      if (kind == "linearGradient" || kind == "radialGradient") paint = gradient_paint(ref, bbox, alpha);
      else if (kind == "pattern") paint = pattern_paint(ref, bbox);
      active_refs_.erase(ref.internal_object());
      if (paint) return std::pair{std::move(*paint), alpha};
      // A gradient or pattern that was found but gives no paint leaves the area unpainted. The
      // fallback, such as red in "url(#a) red", serves only when the reference is missing, of
      // another kind or already being converted.
      if (kind == "linearGradient" || kind == "radialGradient" || kind == "pattern") return std::nullopt;
    }
    if (fallback.empty()) return std::nullopt;
    return paint_of(fallback, ctx, bbox);
  }
  if (value == "context-fill" || value == "context-stroke") {
    // The paint of the element a marker is drawn on; nothing elsewhere.
    if (!context_paint_) return std::nullopt;
    if (value == "context-fill" && context_paint_->fill) return std::pair{context_paint_->fill->paint, 1.0};
    if (value == "context-stroke" && context_paint_->stroke) return std::pair{context_paint_->stroke->paint, 1.0};
    return std::nullopt;
  }
  // The keyword is replaced by the color property's text, which then goes through the same parsing
  // as a colour written out.
  if (value == "currentColor" || value == "currentcolor") value = ctx.get("color", "black");
  auto color = parse_color(value);
  if (!color) return std::nullopt;
  return std::pair{SvgPaint{color->rgb}, color->alpha};
}

std::optional<SvgFill> Reader::fill_of(const Ctx& ctx, const std::optional<geom::Bounds>& bbox) {
  auto paint = paint_of(ctx.get("fill", "black"), ctx, bbox);
  if (!paint) return std::nullopt;
  SvgFill f;
  f.paint = std::move(paint->first);
  // Both factors count: fill-opacity 0.5 on a colour with alpha 0.5 gives 0.25.
  f.opacity = static_cast<float>(opacity_value(ctx.get("fill-opacity", "1")) * paint->second);
  f.evenodd = ctx.get("fill-rule", "nonzero") == "evenodd";
  return f;
}

std::optional<SvgStroke> Reader::stroke_of(const Ctx& ctx, const std::optional<geom::Bounds>& bbox) {
  auto paint = paint_of(ctx.get("stroke", "none"), ctx, bbox);
  if (!paint) return std::nullopt;
  SvgStroke s;
  s.paint = std::move(paint->first);
  s.opacity = static_cast<float>(opacity_value(ctx.get("stroke-opacity", "1")) * paint->second);
  // Axis 2 marks a length that is neither horizontal nor vertical, while 0 and 1 stand for x and
  // y. An unreadable width leaves the default of SvgStroke in place.
  if (auto len = parse_length(ctx.get("stroke-width", "1"))) s.width = static_cast<float>(length(*len, 2, ctx));
  // The negated comparison also turns away NaN, which a plain test for zero or less would let
  // through.
  if (!(s.width > 0) || !std::isfinite(s.width)) return std::nullopt;
  const std::string_view cap = ctx.get("stroke-linecap", "butt");
  s.cap = cap == "round" ? LineCap::Round : cap == "square" ? LineCap::Square : LineCap::Butt;
  const std::string_view join = ctx.get("stroke-linejoin", "miter");
  s.join = join == "round" ? LineJoin::Round : join == "bevel" ? LineJoin::Bevel
           : join == "miter-clip"                              ? LineJoin::MiterClip
                                                               : LineJoin::Miter;
  // A limit below 1 is ignored and the default of SvgStroke stays.
  if (auto ml = parse_number(ctx.get("stroke-miterlimit", "4")); ml && *ml >= 1) s.miter_limit = static_cast<float>(*ml);
  if (auto dashes = parse_length_list(ctx.get("stroke-dasharray", "none")); dashes && !dashes->empty()) {
    double sum = 0;
    bool ok = true;
    for (const Length& d : *dashes) {
      const double v = length(d, 2, ctx);
      ok = ok && v >= 0 && std::isfinite(v);
      sum += v;
      s.dasharray.push_back(static_cast<float>(v));
    }
    // One negative or non-finite entry, or a sum of zero, drops the whole list: "5 -1" and "0 0"
    // both leave it empty. The entries are pushed before this is known, hence the clearing.
    if (!ok || !(sum > 0)) s.dasharray.clear();
  }
  if (auto off = parse_length(ctx.get("stroke-dashoffset", "0"))) s.dashoffset = static_cast<float>(length(*off, 2, ctx));
  return s;
}

namespace {

// The attribute of the element or of the first element it inherits from
// through its chain of href references.
pugi::xml_attribute inherited_attr(const pugi::xml_node& n, const char* name,
                                   const std::function<pugi::xml_node(const pugi::xml_node&)>& next) {
  // next decides which elements may be followed and returns an empty node to stop. The step limit
  // ends the walk when references form a circle.
  pugi::xml_node cur = n;
  for (int i = 0; cur && i < kMaxReferenceDepth; ++i, cur = next(cur))
    if (auto a = cur.attribute(name)) return a;
  // An empty attribute reads as an empty string, so callers can compare its value without testing
  // for it first.
  return {};
}

}  // namespace

// Reads only the direct stop children of this one element; gradient_paint follows the references
// to other gradients.
std::vector<SvgStop> Reader::stops_of(const pugi::xml_node& gradient) {
  std::vector<SvgStop> stops;
  float last = 0;
  for (const pugi::xml_node& c : gradient.children()) {
    if (c.type() != pugi::node_element || local_name(c) != "stop") continue;
    const Specified spec = specified(c);
    SvgStop s;
    if (auto len = parse_length(c.attribute("offset").value())) {
      // "50%" and "0.5" both give 0.5; values outside 0 to 1 are clamped.
      const double v = len->unit == LengthUnit::Percent ? len->value / 100 : len->value;
      s.offset = static_cast<float>(std::clamp(v, 0.0, 1.0));
    }
    // Offsets never fall from one stop to the next: 0.2, 0.6, 0.4 become 0.2, 0.6, 0.6.
    s.offset = std::max(s.offset, last);
    last = s.offset;
    std::string_view color = spec.has("stop-color") ? spec.get("stop-color") : "black";
    if (color == "currentColor") color = ctx_of(c).get("color", "black");
    const auto parsed = parse_color(color).value_or(CssColor{});
    s.color = parsed.rgb;
    s.opacity = static_cast<float>(opacity_value(spec.get("stop-opacity"), 1) * parsed.alpha);
    stops.push_back(s);
  }
  return stops;
}

// Builds the gradient from n and whatever it inherits by href. alpha is written only when the
// result is a plain colour; for a real gradient the opacity stays in the stops and the caller's
// value is left as it was.
std::optional<SvgPaint> Reader::gradient_paint(const pugi::xml_node& n, const std::optional<geom::Bounds>& bbox,
                                               double& alpha) {
  // Linear and radial gradients may inherit from each other; a reference to anything else ends the
  // chain.
  auto next = [this](const pugi::xml_node& x) {
    const pugi::xml_node r = by_reference(href_of(x));
    const std::string_view k = r ? local_name(r) : "";
    return (k == "linearGradient" || k == "radialGradient") ? r : pugi::xml_node{};
  };
  std::vector<SvgStop> stops;
  pugi::xml_node cur = n;
  // Stops are taken whole from the first gradient in the chain that has some, and are not merged
  // with those of later ones.
  for (int i = 0; cur && i < kMaxReferenceDepth && stops.empty(); ++i, cur = next(cur)) stops = stops_of(cur);
  if (stops.empty()) return std::nullopt;
  if (stops.size() == 1) {
    alpha = stops[0].opacity;
    return SvgPaint{stops[0].color};
  }
  const bool user_space = std::string_view(inherited_attr(n, "gradientUnits", next).value()) == "userSpaceOnUse";
  Transform t;
  if (auto gt = parse_transform(inherited_attr(n, "gradientTransform", next).value())) t = *gt;
  if (!user_space) {
    // Shares of a box without width or height have no meaning, so such a gradient paints nothing.
    if (!bbox || !(bbox->width() > 0) || !(bbox->height() > 0)) return std::nullopt;
    // The gradient's own transform applies first, in the unit square, and the result is then
    // mapped onto the box. Swapping the factors would rotate or skew in the box's proportions
    // wrongly.
    t = affine_mul(bbox_transform(*bbox), t);
  }
  const Ctx ctx = ctx_of(n);
  // Resolves one coordinate, inherited if need be. In box units "25%" and "0.25" are the same
  // share, and t carries it to the box later; in user units length() resolves it along the given
  // axis.
  auto coord = [&](const char* name, int axis, double fallback) {
    const pugi::xml_attribute a = inherited_attr(n, name, next);
    auto len = a ? parse_length(a.value()) : std::nullopt;
    if (!len) return fallback;
    if (!user_space) return len->unit == LengthUnit::Percent ? len->value / 100 : len->value;
    return length(*len, axis, ctx);
  };
  const std::string_view spread_text = inherited_attr(n, "spreadMethod", next).value();
  const SpreadMethod spread = spread_text == "reflect" ? SpreadMethod::Reflect
                              : spread_text == "repeat" ? SpreadMethod::Repeat
                                                        : SpreadMethod::Pad;
  // The kind comes from n itself, even when its stops and coordinates come from a gradient of the
  // other kind.
  if (local_name(n) == "linearGradient") {
    auto g = std::make_shared<SvgLinearGradient>();
    const double full_x = user_space ? ctx.vw : 1.0;
    g->x1 = static_cast<float>(coord("x1", 0, 0));
    g->y1 = static_cast<float>(coord("y1", 1, 0));
    g->x2 = static_cast<float>(coord("x2", 0, full_x));
    g->y2 = static_cast<float>(coord("y2", 1, 0));
    g->transform = t;
    g->spread = spread;
    g->stops = std::move(stops);
    return SvgPaint{std::shared_ptr<const SvgLinearGradient>(std::move(g))};
  }
  auto g = std::make_shared<SvgRadialGradient>();
  const double half_x = user_space ? ctx.vw / 2 : 0.5, half_y = user_space ? ctx.vh / 2 : 0.5;
  g->cx = static_cast<float>(coord("cx", 0, half_x));
  g->cy = static_cast<float>(coord("cy", 1, half_y));
  g->r = static_cast<float>(coord("r", 2, user_space ? length({50, LengthUnit::Percent}, 2, ctx) : 0.5));
  // The focal point defaults to the centre already resolved, so cx and cy have to be read before
  // it.
  g->fx = static_cast<float>(coord("fx", 0, g->cx));
  g->fy = static_cast<float>(coord("fy", 1, g->cy));
  // Without a positive radius there is nothing to spread the stops over, and the last stop's
  // colour fills the area.
  if (!(g->r > 0)) {
    alpha = stops.back().opacity;
    return SvgPaint{stops.back().color};
  }
  // A focal point outside the end circle is moved onto it, just inside.
  const double fdx = g->fx - g->cx, fdy = g->fy - g->cy, fd = std::hypot(fdx, fdy);
  if (fd > g->r * 0.999) {
    // With the centre at 0, a radius of 10 and a focal point at 20, k is 9.99 / 20 = 0.4995 and
    // the point moves to 9.99.
    const double k = g->r * 0.999 / fd;
    g->fx = static_cast<float>(g->cx + fdx * k);
    g->fy = static_cast<float>(g->cy + fdy * k);
  }
  // The focal circle: offset 0 lies on it and offset 1 on the end circle.
  const double fr = std::clamp(coord("fr", 2, 0), 0.0, static_cast<double>(g->r));
  // std::clamp passes NaN through, so it is caught here.
  g->fr = std::isfinite(fr) ? static_cast<float>(fr) : 0.0f;
  g->transform = t;
  g->spread = spread;
  g->stops = std::move(stops);
  return SvgPaint{std::shared_ptr<const SvgRadialGradient>(std::move(g))};
}

std::optional<SvgPaint> Reader::pattern_paint(const pugi::xml_node& n, const std::optional<geom::Bounds>& bbox) {
  auto next = [this](const pugi::xml_node& x) {
    const pugi::xml_node r = by_reference(href_of(x));
    return (r && local_name(r) == "pattern") ? r : pugi::xml_node{};
  };
  const bool user_units = std::string_view(inherited_attr(n, "patternUnits", next).value()) == "userSpaceOnUse";
  const bool content_bbox =
      std::string_view(inherited_attr(n, "patternContentUnits", next).value()) == "objectBoundingBox";
  const Ctx ctx = ctx_of(n);
  auto coord = [&](const char* name, int axis) {
    const pugi::xml_attribute a = inherited_attr(n, name, next);
    auto len = a ? parse_length(a.value()) : std::nullopt;
    if (!len) return 0.0;
    if (!user_units) return len->unit == LengthUnit::Percent ? len->value / 100 : len->value;
    return length(*len, axis, ctx);
  };
  // With tile and content both in user units the result does not depend on the painted element's
  // box, so one converted pattern can serve every element that refers to it.
  const bool box_free = user_units && !content_bbox;
  if (box_free) {
    if (auto it = shared_patterns_.find(n.internal_object()); it != shared_patterns_.end()) return SvgPaint{it->second};
  }
  double x = coord("x", 0), y = coord("y", 1), w = coord("width", 0), h = coord("height", 1);
  // The uses of bbox further down rely on this check; only a pattern free of the box gets past it
  // without one.
  if ((!user_units || content_bbox) && (!bbox || !(bbox->width() > 0) || !(bbox->height() > 0))) return std::nullopt;
  if (!user_units) {
    // In a box starting at 10 and 200 wide, x 0.1 becomes 30 and width 0.25 becomes 50.
    x = bbox->x0 + x * bbox->width();
    y = bbox->y0 + y * bbox->height();
    w *= bbox->width();
    h *= bbox->height();
  }
  if (!(w > 0) || !(h > 0) || !std::isfinite(w) || !std::isfinite(h)) return std::nullopt;
  auto pattern = std::make_shared<SvgPattern>();
  if (auto pt = parse_transform(inherited_attr(n, "patternTransform", next).value())) pattern->transform = *pt;
  pattern->x = static_cast<float>(x);
  pattern->y = static_cast<float>(y);
  pattern->width = static_cast<float>(w);
  pattern->height = static_cast<float>(h);
  pugi::xml_node content = n;
  // The content comes from the first pattern in the chain with a child element; text and comments
  // alone do not count.
  for (int i = 0; content && i < kMaxReferenceDepth && !content.find_child([](const pugi::xml_node& c) {
                    return c.type() == pugi::node_element;
                  });
       ++i)
    content = next(content);
  pugi::xml_node vb_source = n;
  for (int i = 0; vb_source && i < kMaxReferenceDepth && !vb_source.attribute("viewBox"); ++i)
    vb_source = next(vb_source);
  Transform content_t;
  // A viewBox, own or inherited, takes precedence over patternContentUnits.
  if (vb_source) content_t = view_box_transform(vb_source, w, h);
  else if (content_bbox) content_t = scale(bbox->width(), bbox->height());
  auto root = std::make_shared<SvgGroup>();
  root->transform = content_t;
  root->abs_transform = content_t;
  if (content) {
    Ctx cctx = ctx_of(content);
    // The tile acts as the viewport for its content, in place of the one around the pattern
    // element.
    cctx.vw = w;
    cctx.vh = h;
    convert_children(content, cctx, content_t, *root);
  }
  pattern->root = std::move(root);
  std::shared_ptr<const SvgPattern> shared = std::move(pattern);
  // Stored only once the content is converted, under the referenced element and not the one its
  // content came from.
  if (box_free) shared_patterns_.emplace(n.internal_object(), shared);
  return SvgPaint{std::move(shared)};
}

}  // namespace sketvane::svg::detail
