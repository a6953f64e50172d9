// The reader's walk over the elements: the document, groups, nested viewports, use, switch and images.
#include "svg/import/svg_reader_p.hpp"

#include <algorithm>
#include <cmath>

#include "base/base64.hpp"
#include "base/utf8.hpp"
#include "doc/values/image_header.hpp"
#include "geom/segment.hpp"
#include "svg/import/svg_entities_p.hpp"

namespace sketvane::svg::detail {

using geom::Transform;

namespace {

// Nesting the converter follows at most (the import checks 512 before).
constexpr int kMaxConvertDepth = 1024;

}  // namespace

// Works on views and allocates only for the id lookup. ` url( "#a" ) ` is trimmed, cut to what
// lies between the brackets, trimmed again, loses its quotes and looks up `a`. Callers must test
// the result, since an unclosed bracket, a missing `#` and an unknown id all give an empty node.
pugi::xml_node Reader::by_reference(std::string_view ref) const {
  ref = trim(ref);
  if (ref.starts_with("url(")) {
    const std::size_t close = ref.find(')');
    if (close == std::string_view::npos) return {};
    ref = trim(ref.substr(4, close - 4));
    if (ref.size() >= 2 && (ref.front() == '"' || ref.front() == '\'')) ref = ref.substr(1, ref.size() - 2);
  }
  if (!ref.starts_with('#')) return {};
  return by_id(ref.substr(1));
}

// A clip path of one rectangle (x, y, w, h), given in the coordinates that
// `to_local` maps into the clipped group's own.
std::shared_ptr<const SvgClipPath> rect_clip(double x, double y, double w, double h, const Transform& to_local) {
  auto clip = std::make_shared<SvgClipPath>();
  // The rectangle keeps the caller's coordinates and only the clip's transform changes them, so
  // callers pass the inverse of the matrix that leads from the group's coordinates to the
  // rectangle's.
  clip->transform = to_local;
  auto root = std::make_shared<SvgGroup>();
  SvgPath rect;
  rect.fill = SvgFill{SvgColor{}, 1, false};
  rect.data.move_to({x, y});
  rect.data.line_to({x + w, y});
  rect.data.line_to({x + w, y + h});
  rect.data.line_to({x, y + h});
  rect.data.close_path();
  root->children.push_back({std::move(rect)});
  clip->root = std::move(root);
  return clip;
}

namespace {

// Cuts a filtered group to a rectangle of its own coordinates after its
// filters. A group with a clip path of its own keeps it and gets an inner
// group that holds the filters and the cut: both clips apply, the cut
// first, and the clip path's simplification sees that the inner group
// draws past its content.
void cut_filtered(SvgGroup& g, const geom::Bounds& cut) {
  // The cut is already in the group's own coordinates, hence the identity.
  auto rect = rect_clip(cut.x0, cut.y0, cut.width(), cut.height(), Transform{});
  if (!g.clip_path) {
    g.clip_path = std::move(rect);
    return;
  }
  SvgGroup inner;
  // The inner group has no transform of its own, so its absolute transform equals that of the
  // group around it.
  inner.abs_transform = g.abs_transform;
  inner.clip_path = std::move(rect);
  inner.filters = std::move(g.filters);
  inner.children = std::move(g.children);
  // Moving from a vector leaves it in an unspecified state. Both are cleared so that the outer
  // group holds the inner one and nothing else, and no filter runs twice.
  g.filters.clear();
  g.children.clear();
  g.children.push_back({std::move(inner)});
}

}  // namespace

// Viewports (nested svg, symbol, marker) clip what overflows them unless
// their overflow is visible.
bool clips_overflow(const Specified& spec) {
  // An unset property comes back empty and therefore clips, as do `hidden` and `scroll`.
  const std::string_view overflow = spec.get("overflow");
  return overflow != "visible" && overflow != "auto";
}

// Runs in a fixed order: check and expand the bytes, parse them, collect ids and style rules, size
// the root, then convert. Conversion relies on the complete id table, because a `use` may point at
// an element further down. The nodes kept in ids_ are handles into doc_, so doc_ must not be
// loaded again while they are in use.
std::expected<std::shared_ptr<const SvgTree>, std::string> Reader::read(std::span<const std::uint8_t> data) {
  // These two bytes open every gzip stream. Testing them first gives a clearer message than the
  // UTF-8 check, which would reject the same data.
  if (data.size() >= 2 && data[0] == 0x1F && data[1] == 0x8B)
    return std::unexpected("compressed SVG is not supported: decode it first");
  const std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
  if (!base::utf8::is_valid(text)) return std::unexpected("provided data has not an UTF-8 encoding");
  // pugixml reads only the five predefined entities and character
  // references and skips the DTD: the internal subset's own entities are
  // expanded here first, with the expansion capped; nothing is fetched.
  auto entities = expand_internal_entities(text);
  if (!entities) return std::unexpected("SVG data parsing failed cause " + entities.error());
  // `xml` is only a view, of the input or of the expanded text when there is one. `entities` must
  // stay alive until load_buffer has taken its copy.
  std::span<const std::uint8_t> xml = data;
  if (*entities) xml = {reinterpret_cast<const std::uint8_t*>((*entities)->data()), (*entities)->size()};
  // Text made only of white space is kept as nodes, which pugixml drops by default; without the
  // flag a space between two inline text elements would be lost.
  const unsigned flags = (pugi::parse_default | pugi::parse_ws_pcdata) & ~pugi::parse_doctype;
  const pugi::xml_parse_result parsed = doc_.load_buffer(xml.data(), xml.size(), flags, pugi::encoding_utf8);
  if (!parsed) return std::unexpected(std::string("SVG data parsing failed cause ") + parsed.description());
  const pugi::xml_node root = doc_.document_element();
  if (!root || local_name(root) != "svg")
    return std::unexpected("SVG data parsing failed cause the root element is not svg");

  // Ids, style sheets and the element count, in one pass without recursion.
  std::vector<CssRule> rules;
  // The explicit stack keeps deeply nested input from using up the call stack before any depth
  // limit applies. Children are pushed last to first so that they pop in document order, on which
  // both the choice among duplicate ids and the order of the style rules depend.
  std::vector<pugi::xml_node> stack{root};
  std::size_t total = 0;
  while (!stack.empty()) {
    pugi::xml_node n = stack.back();
    stack.pop_back();
    // This counts the elements of the source, drawn or not, and exactly max_elements are accepted.
    // count_element keeps a separate count during conversion, where referenced content counts
    // again at each use.
    if (++total > opt_.max_elements) return std::unexpected("the maximum number of SVG elements has been reached");
    // emplace does not overwrite, so the first element in document order wins a duplicate id.
    if (auto id = n.attribute("id")) ids_.emplace(id.value(), n);
    const std::string_view type = trim(n.attribute("type").value());
    // A missing attribute reads as an empty string, so a style element without a type counts as
    // CSS.
    if (local_name(n) == "style" && (type.empty() || type == "text/css")) {
      std::string sheet;
      // A sheet may be split into several text and CDATA nodes, for example by a comment; they are
      // joined before parsing so that a rule can span them.
      for (const pugi::xml_node& c : n.children())
        if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) sheet += c.value();
      parse_style_sheet(sheet, rules);
    }
    for (pugi::xml_node c = n.last_child(); c; c = c.previous_sibling())
      if (c.type() == pugi::node_element) stack.push_back(c);
  }
  // Must come before the first style lookup below, as the root's own style can come from a sheet
  // too.
  sheet_.add(std::move(rules));

  Ctx ctx = ctx_of(root);
  auto vb = parse_number_list(root.attribute("viewBox").value());
  const bool has_vb = vb && vb->size() == 4 && (*vb)[2] > 0 && (*vb)[3] > 0;
  // A missing or unreadable length counts as 100%. Percentages take their share of the viewBox,
  // whose items 2 and 3 are width and height: with `0 0 200 50`, a width of 50% gives 100 and a
  // missing height gives 50. Without a usable viewBox a percentage gives 100.
  auto size_of = [&](const char* name, int axis) -> double {
    const pugi::xml_attribute a = root.attribute(name);
    auto len = a ? parse_length(a.value()) : std::optional<Length>(Length{100, LengthUnit::Percent});
    if (!len) len = Length{100, LengthUnit::Percent};
    if (len->unit == LengthUnit::Percent) return has_vb ? (*vb)[2 + axis] * len->value / 100 : 100.0;
    return length(*len, axis, ctx);
  };
  auto tree = std::make_shared<SvgTree>();
  const double w = size_of("width", 0), h = size_of("height", 1);
  // The negated comparisons also reject NaN, for which `w <= 0` would be false. The test comes
  // before the narrowing to float.
  if (!(w > 0) || !(h > 0) || !std::isfinite(w) || !std::isfinite(h) || w > 1e9 || h > 1e9)
    return std::unexpected("SVG has an invalid size");
  tree->width = static_cast<float>(w);
  tree->height = static_cast<float>(h);
  // From here on percentages refer to the inside of the viewport, in viewBox units. The root's own
  // width and height had to be resolved before this change.
  if (has_vb) {
    ctx.vw = (*vb)[2];
    ctx.vh = (*vb)[3];
  } else {
    ctx.vw = w;
    ctx.vh = h;
  }
  root_vw_ = ctx.vw;
  root_vh_ = ctx.vh;
  const Transform root_t = view_box_transform(root, w, h);
  tree->root.transform = root_t;
  tree->root.abs_transform = root_t;
  // The root does not pass through convert_element, so its display and opacity are handled here.
  // With display none the result is still a valid tree with a size, only without children.
  const Specified root_spec = specified(root);
  const double root_opacity = opacity_value(root_spec.get("opacity"));
  if (root_spec.get("display") == "none") {
    // Nothing of the drawing is shown.
  } else if (root_opacity < 1) {
    // The root's opacity applies to the drawing as a whole.
    SvgGroup all;
    // The root group already carries root_t. This group adds no transform, or the drawing would be
    // mapped twice.
    all.transform = {};
    all.abs_transform = root_t;
    all.opacity = static_cast<float>(root_opacity);
    convert_children(root, ctx, root_t, all);
    tree->root.children.push_back({std::move(all)});
  } else {
    convert_children(root, ctx, root_t, tree->root);
  }
  // convert_element has no error result: it sets over_limit_ and the recursion runs out quickly.
  // The partial tree is discarded here.
  if (over_limit_) return std::unexpected("the maximum number of SVG elements has been reached");
  return tree;
}

namespace {

// The conditional processing attributes of a switch child: the user's
// language is English, no extension is supported, and feature strings are
// no longer tested.
bool conditions_hold(const pugi::xml_node& n) {
  // The presence of the attribute decides, whatever its value, even an empty one.
  if (const pugi::xml_attribute ext = n.attribute("requiredExtensions")) return false;
  if (const pugi::xml_attribute lang = n.attribute("systemLanguage")) {
    std::string_view list = lang.value();
    // One match in the comma-separated list is enough. For `fr, en-US` the first tag fails, and
    // the second passes because its first three letters are `en-`; `eng` would not pass. An empty
    // list never enters the loop and fails.
    while (!list.empty()) {
      const std::size_t comma = list.find(',');
      const std::string_view tag = trim(list.substr(0, comma));
      list = comma == std::string_view::npos ? std::string_view{} : list.substr(comma + 1);
      if (iequals(tag, "en") || (tag.size() > 2 && iequals(tag.substr(0, 3), "en-"))) return true;
    }
    return false;
  }
  return true;
}

// Elements that draw nothing where they stand. Some still take effect by reference: convert_use
// handles a symbol itself, because convert_element would turn it away here.
bool is_unrendered(std::string_view name) {
  static constexpr std::string_view kNames[] = {
      "defs", "symbol", "clipPath", "mask", "pattern", "linearGradient", "radialGradient", "filter", "marker",
      "style", "title", "desc", "metadata", "script", "font", "font-face", "cursor", "view", "animate", "set",
      "animateTransform", "animateMotion", "foreignObject"};
  return std::find(std::begin(kNames), std::end(kNames), name) != std::end(kNames);
}

}  // namespace

void Reader::convert_children(const pugi::xml_node& n, const Ctx& ctx, const Transform& abs, SvgGroup& out) {
  for (const pugi::xml_node& c : n.children())
    if (c.type() == pugi::node_element) convert_element(c, ctx, abs, out);
}

// The group's content is measured through the inverse of its absolute transform, which gives a box
// in the group's own coordinates. A transform that flattens the plane, such as a scale of 0, has
// no inverse and so no box.
std::optional<geom::Bounds> object_bounds(const SvgGroup& g, const Transform& abs) {
  if (!is_invertible(abs)) return std::nullopt;
  return svg_group_stroke_bounds(g, affine_inverse(abs));
}

namespace {

// The match is case-sensitive. Anything unknown or unset becomes Normal, which on its own does not
// make convert_element create a group.
SvgBlend blend_of(std::string_view v) {
  static constexpr std::pair<std::string_view, SvgBlend> kModes[] = {
      {"multiply", SvgBlend::Multiply}, {"screen", SvgBlend::Screen}, {"overlay", SvgBlend::Overlay},
      {"darken", SvgBlend::Darken}, {"lighten", SvgBlend::Lighten}, {"color-dodge", SvgBlend::ColorDodge},
      {"color-burn", SvgBlend::ColorBurn}, {"hard-light", SvgBlend::HardLight},
      {"soft-light", SvgBlend::SoftLight}, {"difference", SvgBlend::Difference},
      {"exclusion", SvgBlend::Exclusion}, {"hue", SvgBlend::Hue}, {"saturation", SvgBlend::Saturation},
      {"color", SvgBlend::Color}, {"luminosity", SvgBlend::Luminosity}};
  for (const auto& [name, mode] : kModes)
    if (v == name) return mode;
  return SvgBlend::Normal;
}

}  // namespace

// Converts one element in stages: decide whether it is drawn, work out its transform and viewport,
// convert its content into `out` or a group of its own, then apply clip, mask and filters to that
// group. `abs` leads from the parent's coordinates to the root. Once depth_ is raised, every way
// out must lower it again.
void Reader::convert_element(const pugi::xml_node& n, const Ctx& parent_ctx, const Transform& abs, SvgGroup& out) {
  const std::string_view name = local_name(n);
  // The order matters: unrendered elements do not use up the element limit, and once the limit is
  // passed nothing more is counted or converted.
  if (is_unrendered(name) || over_limit_ || !count_element()) return;
  if (depth_ >= kMaxConvertDepth) return;
  const Specified spec = specified(n);
  if (spec.get("display") == "none") return;
  static constexpr std::string_view kKnown[] = {"g", "a", "svg", "use", "switch", "rect", "circle", "ellipse",
                                                "line", "polyline", "polygon", "path", "image", "text"};
  // An element with an unknown name is left out with all its content; its children are not
  // visited.
  if (std::find(std::begin(kKnown), std::end(kKnown), name) == std::end(kKnown)) return;
  ++depth_;
  Ctx ctx = child_ctx(parent_ctx, spec);
  Transform own;
  if (auto t = parse_transform(n.attribute("transform").value())) own = *t;
  // An identity transform is the same about any origin, so the work is skipped for it.
  if (spec.has("transform-origin") && !(own == Transform{})) {
    // The transform turns and scales about the origin: in the viewport, or
    // in the element's own box for transform-box fill-box.
    geom::Bounds box{0, 0, parent_ctx.vw, parent_ctx.vh};
    // If no path or box can be had from the element, the parent's viewport set above stays in
    // force.
    const std::string_view tbox = spec.get("transform-box");
    if (tbox == "fill-box" || tbox == "stroke-box" || tbox == "content-box" || tbox == "border-box")
      if (auto data = shape_path(n, name, ctx))
        if (auto b = geom::path_bounding_box(*data)) box = *b;
    // The rightmost matrix acts first: move the origin to 0, transform, move back. Scaling by 2
    // about (10, 10) leaves (10, 10) in place and takes (15, 10) to (5, 0), (10, 0) and finally
    // (20, 10).
    if (auto o = transform_origin(spec.get("transform-origin"), box, ctx))
      own = affine_mul(translate(o->x, o->y), affine_mul(own, translate(-o->x, -o->y)));
  }
  std::shared_ptr<const SvgClipPath> viewport_clip;
  if (name == "svg") {
    // Position and size are resolved in the parent's viewport, as this one is not in force yet.
    // Width and height default to the whole parent viewport.
    const double x = length_attr(n, "x", 0, parent_ctx, 0), y = length_attr(n, "y", 1, parent_ctx, 0);
    const double w = length_attr(n, "width", 0, parent_ctx, parent_ctx.vw);
    const double h = length_attr(n, "height", 1, parent_ctx, parent_ctx.vh);
    // A viewport without area shows nothing.
    if (!(w > 0) || !(h > 0)) {
      --depth_;
      return;
    }
    own = affine_mul(translate(x, y), view_box_transform(n, w, h));
    // The rectangle is given in the parent's coordinates but the clip applies inside the new
    // viewport, hence the inverse. With x = 10, width 100 and a viewBox 50 wide drawn at scale 2,
    // the edges 10 and 110 become 0 and 50.
    if (clips_overflow(spec) && is_invertible(own)) viewport_clip = rect_clip(x, y, w, h, affine_inverse(own));
    auto vb = parse_number_list(n.attribute("viewBox").value());
    if (vb && vb->size() == 4 && (*vb)[2] > 0 && (*vb)[3] > 0) {
      ctx.vw = (*vb)[2];
      ctx.vh = (*vb)[3];
    } else {
      ctx.vw = w;
      ctx.vh = h;
    }
  }

  const bool container = name == "g" || name == "a" || name == "svg" || name == "use" || name == "switch";
  // Inside a clip path only geometry counts, so opacity, mask and filter are ignored there. A
  // clip-path on the element still applies.
  const double opacity = in_clip_ ? 1.0 : opacity_value(spec.get("opacity"));
  // This view and the next two point into `spec`, which must outlive them.
  const std::string_view clip_ref = spec.get("clip-path");
  const std::string_view mask_ref = spec.get("mask");
  const std::string_view filter_value = spec.get("filter");
  const SvgBlend blend = blend_of(spec.get("mix-blend-mode"));
  const bool isolate = spec.get("isolation") == "isolate";
  const bool has_clip = !clip_ref.empty() && clip_ref != "none";
  const bool has_mask = !mask_ref.empty() && mask_ref != "none" && !in_clip_;
  const bool has_filter = !filter_value.empty() && filter_value != "none" && !in_clip_;
  // A plain shape, image or text without effects skips the group and goes straight into `out`.
  const bool needs_group =
      container || opacity < 1 || has_clip || has_mask || has_filter || blend != SvgBlend::Normal || isolate;

  SvgGroup local;
  SvgGroup* target = &out;
  Transform child_abs = affine_mul(abs, own);
  if (needs_group) {
    // A group made only to carry effects gets no id. The id belongs to the drawn item inside,
    // where image_of, for one, sets it.
    local.id = container ? n.attribute("id").value() : "";
    local.transform = own;
    local.abs_transform = child_abs;
    local.opacity = static_cast<float>(opacity);
    local.blend = blend;
    local.isolate = isolate;
    target = &local;
  }

  // The viewport's clip sits on an inner group, which leaves the clip_path of `local` free for the
  // element's own clip-path property, so both can apply.
  if (viewport_clip) {
    SvgGroup inner;
    inner.abs_transform = child_abs;
    inner.clip_path = std::move(viewport_clip);
    convert_children(n, ctx, child_abs, inner);
    if (!inner.children.empty()) target->children.push_back({std::move(inner)});
  } else if (name == "g" || name == "a" || name == "svg") {
    convert_children(n, ctx, child_abs, *target);
  } else if (name == "switch") {
    // The first child that can be drawn and meets its conditions is taken, and the search ends
    // there even if it turns out to draw nothing.
    for (const pugi::xml_node& c : n.children()) {
      if (c.type() != pugi::node_element || is_unrendered(local_name(c)) || !conditions_hold(c)) continue;
      convert_element(c, ctx, child_abs, *target);
      break;
    }
  } else if (name == "use") {
    convert_use(n, ctx, child_abs, *target);
  } else if (name == "image") {
    if (auto img = image_of(n, ctx, child_abs)) target->children.push_back({std::move(*img)});
  } else if (name == "text") {
    SvgText text = text_of(n, ctx, child_abs);
    if (!text.chunks.empty()) target->children.push_back({std::move(text)});
  } else if (auto data = shape_path(n, name, ctx)) {
    // The element's transform belongs either to the group or to the shape; giving it to both would
    // apply it twice. child_abs contains it in either case.
    convert_shape(n, name, ctx, needs_group ? Transform{} : own, child_abs, std::move(*data), *target);
  }

  if (needs_group) {
    std::optional<geom::Bounds> bbox;
    // The box can only be measured now that the content is converted, and it is taken before any
    // clip, mask or filter is set on the group. Without a box, clip and mask get an empty one,
    // while filters_of receives the optional and can tell the difference.
    if (has_clip || has_mask || has_filter) bbox = object_bounds(local, child_abs);
    const geom::Bounds box = bbox.value_or(geom::Bounds{});
    bool dropped = false;
    // A clip path or mask reference to nothing usable is ignored, as CSS
    // treats an invalid reference like none; a filter that cannot be found
    // leaves the element out.
    if (has_clip) {
      local.clip_path = clip_of(clip_ref, box);
      // A clip path that draws nothing hides the element.
      dropped = local.clip_path && local.clip_path->root->children.empty();
    }
    if (has_mask && !in_clip_) local.mask = mask_of(mask_ref, box);
    if (has_filter) {
      bool unresolved = false;
      std::optional<geom::Bounds> cut;
      // `unresolved` and `cut` are filled in by the call.
      local.filters = filters_of(filter_value, bbox, ctx, unresolved, cut);
      dropped = dropped || unresolved;
      // Subregions that leave nothing hide the element.
      dropped = dropped || (cut && !(cut->x0 < cut->x1 && cut->y0 < cut->y1));
      // Must follow the assignment of clip_path above, since cut_filtered adds an inner group only
      // when the clip's place is taken.
      if (!dropped && cut) cut_filtered(local, *cut);
    }
    if (!dropped) out.children.push_back({std::move(local)});
  }
  --depth_;
}

// Draws the referenced element as if it stood at the `use`, with the style state of the `use` as
// its parent. active_refs_ holds the targets now being expanded, so a chain that returns to one of
// them stops, and so does one that reaches kMaxReferenceDepth.
void Reader::convert_use(const pugi::xml_node& n, const Ctx& ctx, const Transform& abs, SvgGroup& out) {
  const pugi::xml_node target = by_reference(href_of(n));
  if (!target || active_refs_.contains(target.internal_object()) ||
      active_refs_.size() >= static_cast<std::size_t>(kMaxReferenceDepth))
    return;
  // A use inside what it refers to would repeat itself for ever.
  for (pugi::xml_node p = n; p; p = p.parent())
    if (p == target) return;
  // Paired with the erase at the end. An early return between the two would leave the target
  // blocked for every later use.
  active_refs_.insert(target.internal_object());
  const double x = length_attr(n, "x", 0, ctx, 0), y = length_attr(n, "y", 1, ctx, 0);
  // A point is moved by x and y first and then mapped by `abs`, which already holds the transform
  // of the `use` itself.
  const Transform at = affine_mul(abs, translate(x, y));
  if (local_name(target) == "symbol") {
    // Display does not apply to a symbol: it is drawn wherever it is used.
    const Specified spec = specified(target);
    // A symbol does not go through convert_element, so it has to be counted here.
    if (count_element()) {
      Ctx sym = child_ctx(ctx, spec);
      // The size comes from the `use`, not the symbol, and defaults to the whole current viewport.
      const double w = length_attr(n, "width", 0, ctx, ctx.vw), h = length_attr(n, "height", 1, ctx, ctx.vh);
      Transform t = view_box_transform(target, w, h);
      if (auto own = parse_transform(target.attribute("transform").value())) t = affine_mul(*own, t);
      SvgGroup g;
      g.id = target.attribute("id").value();
      g.transform = t;
      g.abs_transform = affine_mul(at, t);
      g.opacity = static_cast<float>(opacity_value(spec.get("opacity")));
      // The viewport starts at 0, 0 because x and y are already part of `at`.
      if (clips_overflow(spec) && is_invertible(t) && w > 0 && h > 0) g.clip_path = rect_clip(0, 0, w, h, affine_inverse(t));
      convert_children(target, sym, g.abs_transform, g);
      if (!g.children.empty()) out.children.push_back({std::move(g)});
    }
  } else {
    // Each use converts the target afresh and counts it again: a group of nine shapes used three
    // times adds thirty elements. This bounds how far nested uses can multiply.
    convert_element(target, ctx, at, out);
  }
  active_refs_.erase(target.internal_object());
}

namespace {

// "data:[<mime>][;charset=...][;base64],<data>"; none for anything else.
std::optional<std::pair<std::string, std::vector<std::uint8_t>>> decode_data_url(std::string_view url) {
  // Returns the MIME type and the decoded bytes. The base64 marker is recognised only in lower
  // case at the very end of the header, and is removed before the type is cut at the first
  // semicolon.
  url = trim(url);
  if (!url.starts_with("data:")) return std::nullopt;
  url.remove_prefix(5);
  const std::size_t comma = url.find(',');
  if (comma == std::string_view::npos) return std::nullopt;
  std::string_view header = url.substr(0, comma);
  const std::string_view body = url.substr(comma + 1);
  bool base64 = false;
  if (header.ends_with(";base64")) {
    base64 = true;
    header.remove_suffix(7);
  }
  std::string mime(trim(header.substr(0, header.find(';'))));
  if (mime.empty()) mime = "text/plain";
  if (base64) {
    // Long data is often wrapped over several lines, so white space is dropped first. Missing
    // padding is then restored: six characters get two `=` to make eight.
    std::string clean;
    clean.reserve(body.size());
    for (char ch : body)
      if (ch != ' ' && ch != '\n' && ch != '\r' && ch != '\t') clean.push_back(ch);
    while (clean.size() % 4 != 0) clean.push_back('=');
    auto bytes = base::base64_decode(clean);
    if (!bytes) return std::nullopt;
    return std::pair{std::move(mime), std::move(*bytes)};
  }
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i < body.size(); ++i) {
    // Two more characters must follow the percent sign. An incomplete or invalid escape is kept as
    // it stands.
    if (body[i] == '%' && i + 2 < body.size()) {
      // Setting bit 32 folds a letter to lower case, so `%4C` gives 4 and 12 and yields the byte
      // 76.
      auto hex = [](char ch) { return ch >= '0' && ch <= '9' ? ch - '0' : (ch | 32) >= 'a' && (ch | 32) <= 'f' ? (ch | 32) - 'a' + 10 : -1; };
      const int hi = hex(body[i + 1]), lo = hex(body[i + 2]);
      if (hi >= 0 && lo >= 0) {
        bytes.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
        // Skips the two digits; the loop's own step passes the percent sign's place.
        i += 2;
        continue;
      }
    }
    bytes.push_back(static_cast<std::uint8_t>(body[i]));
  }
  return std::pair{std::move(mime), std::move(bytes)};
}

}  // namespace

// Resolves the reference to data, finds its natural size, then fits that into the box of the
// element. The image is left out when its resolver is unset or returns nothing, or when no size
// can be found.
std::optional<SvgImage> Reader::image_of(const pugi::xml_node& n, const Ctx& ctx, const Transform& abs) {
  const std::string_view href = href_of(n);
  std::optional<SvgImageData> data;
  if (auto url = decode_data_url(href)) {
    if (opt_.image_data_resolver) data = opt_.image_data_resolver(url->first, url->second);
  } else if (opt_.image_reference_resolver) {
    data = opt_.image_reference_resolver(href);
  }
  if (!data) return std::nullopt;
  double iw = 0, ih = 0;
  if (const auto* raster = std::get_if<SvgRasterData>(&*data)) {
    if (auto size = doc::image_header_size(raster->bytes)) {
      iw = size->width;
      ih = size->height;
    }
  } else {
    // The variant has just two alternatives, so this is the tree. A resolver must not return a
    // null pointer for it, as it is read at once.
    const auto& tree = std::get<std::shared_ptr<const SvgTree>>(*data);
    iw = tree->width;
    ih = tree->height;
  }
  // Also guards the divisions by iw and ih below.
  if (!(iw > 0) || !(ih > 0)) return std::nullopt;
  const double x = length_attr(n, "x", 0, ctx, 0), y = length_attr(n, "y", 1, ctx, 0);
  double w = length_attr(n, "width", 0, ctx, 0), h = length_attr(n, "height", 1, ctx, 0);
  // A width or height that is missing, zero or negative is worked out from the natural size. For
  // an image of 200 by 100 with only a height of 50, the width becomes 50 * 200 / 100 = 100.
  if (!(w > 0) && !(h > 0)) {
    w = iw;
    h = ih;
  } else if (!(w > 0)) {
    w = h * iw / ih;
  } else if (!(h > 0)) {
    h = w * ih / iw;
  }
  // Fit the image into its box as its preserveAspectRatio asks; "slice"
  // would need a clip and is fitted like "meet".
  const std::string_view par = trim(n.attribute("preserveAspectRatio").value());
  Transform place = translate(x, y);
  double vw = w, vh = h;
  if (!par.starts_with("none")) {
    // The smaller scale makes the whole image fit, and the align factors share out the space left
    // over. An image of 200 by 100 in a box of 100 by 100 gets s = 0.5 and a size of 100 by 50; a
    // vertical factor of 0.5 then moves it down by 25.
    const double s = std::min(w / iw, h / ih);
    vw = iw * s;
    vh = ih * s;
    const auto [ax, ay] = align_factors(par);
    place = translate(x + (w - vw) * ax, y + (h - vh) * ay);
  }
  SvgImage img;
  img.id = n.attribute("id").value();
  const std::string_view vis = ctx.get("visibility", "visible");
  // A hidden image stays in the tree and is only marked, unlike one with display none.
  img.visible = vis != "hidden" && vis != "collapse";
  img.abs_transform = affine_mul(abs, place);
  if (std::holds_alternative<SvgRasterData>(*data)) {
    img.view_width = static_cast<float>(vw);
    img.view_height = static_cast<float>(vh);
  } else {
    // An SVG image keeps its own units; the transform scales them.
    img.view_width = static_cast<float>(iw);
    img.view_height = static_cast<float>(ih);
    // The factors differ when `none` stretches the image to its box; otherwise both equal s.
    img.abs_transform = affine_mul(img.abs_transform, scale(vw / iw, vh / ih));
  }
  // Moved last, because the checks above still read `data`.
  img.data = std::move(*data);
  return img;
}

}  // namespace sketvane::svg::detail

namespace sketvane::svg {

std::expected<std::shared_ptr<const SvgTree>, std::string> read_svg_tree(std::span<const std::uint8_t> data,
                                                                           const SvgReaderOptions& options) {
  // A new reader for each call, since its ids, counters and shared patterns are never reset. It
  // keeps only a reference to the options, which outlive it here.
  detail::Reader reader(options);
  return reader.read(data);
}

}  // namespace sketvane::svg
