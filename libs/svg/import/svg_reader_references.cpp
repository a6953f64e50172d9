// The reader's clip paths, masks and filters, which elements refer to by id.
#include "svg/import/svg_reader_p.hpp"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "geom/path_boolean.hpp"
#include "svg/import/svg_filter_cut_p.hpp"

namespace sketvane::svg::detail {

using geom::Transform;

namespace {

// An empty path and no value mean different things: the first says the areas share nothing, the
// second that they could not be combined. Callers have to keep the two apart.
std::optional<geom::BezierPath> intersect_areas(const geom::BezierPath& a, const geom::BezierPath& b) {
  if (a.empty() || b.empty()) return geom::BezierPath{};
  auto r = geom::path_boolean(a, b, geom::BooleanOp::Intersect);
  if (!r) return std::nullopt;
  return std::move(*r);
}

// What a clip path's content covers, as one non-zero path in its root's
// coordinates (the content's transforms are relative to it); none when it
// holds something without an outline here (text, an image) or the shapes
// are too complex to combine.
std::optional<geom::BezierPath> clip_area(const SvgGroup& g, int depth) {
  // Nested groups and the clip paths on them share this one count, which bounds the recursion.
  if (depth > 16) return std::nullopt;
  geom::BezierPath acc;
  bool any = false;
  for (const SvgNode& c : g.children) {
    std::optional<geom::BezierPath> part;
    if (const auto* p = std::get_if<SvgPath>(&c.value)) {
      // Only the fill counts as area here, so a hidden or unfilled shape adds nothing, and a
      // stroke is not considered.
      if (!p->visible || !p->fill) continue;
      geom::BezierPath mapped = geom::map_points(p->data, [&](geom::Point q) { return p->abs_transform.apply(q); });
      if (p->fill->evenodd) {
        // The combined path is read as non-zero, so an even-odd shape is first rewritten by a
        // union with nothing. Otherwise a ring made of two circles drawn in the same direction
        // would lose its hole.
        auto normal = geom::path_boolean(mapped, geom::BezierPath{}, geom::BooleanOp::Union, geom::FillRule::EvenOdd);
        if (!normal) return std::nullopt;
        mapped = std::move(*normal);
      }
      part = std::move(mapped);
    } else if (const auto* sub = std::get_if<SvgGroup>(&c.value)) {
      // The group's transform needs no applying to the result, since the paths below it were
      // already mapped by their absolute transforms.
      part = clip_area(*sub, depth + 1);
      if (!part) return std::nullopt;
      if (sub->clip_path) {
        auto inner = clip_area(*sub->clip_path->root, depth + 1);
        if (!inner) return std::nullopt;
        // The inner clip's area is in that clip's own coordinates. Its transform takes it to the
        // group's, and the group's absolute transform on to the root's, where part already is.
        const Transform t = affine_mul(sub->abs_transform, sub->clip_path->transform);
        part = intersect_areas(*part, geom::map_points(*inner, [&](geom::Point q) { return t.apply(q); }));
        if (!part) return std::nullopt;
      }
    } else {
      return std::nullopt;
    }
    if (part->empty()) continue;
    if (!any) {
      // The first area is taken as it is, which spares a union with an empty path.
      acc = std::move(*part);
      any = true;
      continue;
    }
    auto united = geom::path_boolean(acc, *part, geom::BooleanOp::Union);
    if (!united) return std::nullopt;
    acc = std::move(*united);
  }
  return acc;
}

}  // namespace

// Converts the clip path a reference names, for an element with the given box. Null comes back
// when the reference leads to no clipPath, or to one still being converted, which ends a circle of
// clips.
std::shared_ptr<const SvgClipPath> Reader::clip_of(std::string_view ref, const geom::Bounds& bbox) {
  const pugi::xml_node n = by_reference(ref);
  if (!n || local_name(n) != "clipPath" || active_refs_.contains(n.internal_object())) return nullptr;
  active_refs_.insert(n.internal_object());
  auto clip = std::make_shared<SvgClipPath>();
  if (auto t = parse_transform(n.attribute("transform").value())) clip->transform = *t;
  // The unit square is mapped onto the box first, and the clip path's own transform acts on the
  // result.
  if (std::string_view(n.attribute("clipPathUnits").value()) == "objectBoundingBox")
    clip->transform = affine_mul(clip->transform, bbox_transform(bbox));
  auto root = std::make_shared<SvgGroup>();
  const Ctx ctx = ctx_of(n);
  // The former value is put back afterwards, so a clip converted while another is in progress does
  // not end the outer one's state.
  const bool was_in_clip = std::exchange(in_clip_, true);
  for (const pugi::xml_node& c : n.children()) {
    if (c.type() != pugi::node_element) continue;
    const std::string_view k = local_name(c);
    if (k == "g" || k == "svg" || k == "image" || k == "switch") continue;  // not allowed in a clip path
    // The content starts from the identity, not from clip->transform, so its absolute transforms
    // are relative to this root, as clip_area needs.
    convert_element(c, ctx, {}, *root);
  }
  in_clip_ = was_in_clip;
  const Specified spec = specified(n);
  std::shared_ptr<const SvgClipPath> other;
  // Without content there is nothing left for a further clip to cut, so its reference is not
  // followed.
  if (!root->children.empty() && spec.has("clip-path") && spec.get("clip-path") != "none")
    other = clip_of(spec.get("clip-path"), bbox);
  const bool nested = std::any_of(root->children.begin(), root->children.end(), [](const SvgNode& c) {
    const auto* g = std::get_if<SvgGroup>(&c.value);
    return g && g->clip_path;
  });
  if (other || nested) {
    // Clips inside clips intersect: the layers can only unite the shapes of
    // a clip, so the reader gives it as the one shape they cover. A clip
    // path clipped by another is in the referencing element's coordinates,
    // not this clip path's.
    std::optional<geom::BezierPath> area = clip_area(*root, 0);
    if (area && other && is_invertible(clip->transform)) {
      auto outer = clip_area(*other->root, 0);
      // The other clip's points go to the element's coordinates by its transform, and from there
      // back into this clip's by the inverse. If this clip moves its content by 10 to the right, a
      // point at 30 in the element is at 20 here.
      const Transform to_here = affine_mul(affine_inverse(clip->transform), other->transform);
      if (outer) area = intersect_areas(*area, geom::map_points(*outer, [&](geom::Point q) { return to_here.apply(q); }));
      else area.reset();
    }
    // An empty area is a result too: it leaves the root without children, not with its old shapes.
    if (area) {
      root->children.clear();
      if (!area->empty()) {
        SvgPath shape;
        // The combined area needs a fill to count, since clip_area skips paths without one, and it
        // is non-zero, so evenodd is false.
        shape.fill = SvgFill{SvgColor{}, 1, false};
        shape.data = std::move(*area);
        root->children.push_back({std::move(shape)});
      }
    }
  }
  clip->root = std::move(root);
  // Removed only after the content and the further clip are done, as both can lead back to this
  // element.
  active_refs_.erase(n.internal_object());
  return clip;
}

// Gives x, y, width and height in user coordinates for masks and filters alike. With user set the
// attributes are lengths there, otherwise shares of the box. The defaults are percentages: a box
// from 50 to 150 gives x 40 and width 120, so the region ends at 160.
std::array<double, 4> Reader::region_of(const pugi::xml_node& n, bool user, const Ctx& ctx,
                                        const geom::Bounds& box) const {
  auto side = [&](const char* attr, int axis, double fallback) {
    const pugi::xml_attribute a = n.attribute(attr);
    auto len = a ? parse_length(a.value()) : std::nullopt;
    // The default is a share of the viewport in this case: with a width of 200, x is -20 and the
    // width 240.
    if (user) return len ? length(*len, axis, ctx) : fallback / 100 * (axis == 0 ? ctx.vw : ctx.vh);
    return len ? (len->unit == LengthUnit::Percent ? len->value / 100 : len->value) : fallback / 100;
  };
  const double x = side("x", 0, -10), y = side("y", 1, -10), w = side("width", 0, 120), h = side("height", 1, 120);
  if (user) return {x, y, w, h};
  return {box.x0 + x * box.width(), box.y0 + y * box.height(), w * box.width(), h * box.height()};
}

// Converts a mask for an element with the given box. Null means that there is no such mask or that
// it is already being converted; a mask with an empty root is a valid result and differs from it.
std::shared_ptr<const SvgMask> Reader::mask_of(std::string_view ref, const geom::Bounds& bbox) {
  const pugi::xml_node n = by_reference(ref);
  if (!n || local_name(n) != "mask" || active_refs_.contains(n.internal_object())) return nullptr;
  active_refs_.insert(n.internal_object());
  auto mask = std::make_shared<SvgMask>();
  const Specified spec = specified(n);
  if (spec.get("mask-type") == "alpha") mask->kind = MaskKind::Alpha;
  auto root = std::make_shared<SvgGroup>();
  Transform t;
  if (std::string_view(n.attribute("maskContentUnits").value()) == "objectBoundingBox") t = bbox_transform(bbox);
  root->transform = t;
  root->abs_transform = t;
  // The mask region (by default the box grown by a tenth on each side)
  // cuts the mask's content.
  const Ctx ctx = ctx_of(n);
  const auto [rx, ry, rw, rh] =
      region_of(n, std::string_view(n.attribute("maskUnits").value()) == "userSpaceOnUse", ctx, bbox);
  // The sum of the four is non-finite as soon as one of them is NaN or infinite, so one test
  // covers them all.
  if (!(rw > 0) || !(rh > 0) || !std::isfinite(rx + ry + rw + rh)) {
    // A region without area lets nothing through.
  } else if (is_invertible(t)) {
    SvgGroup cut;
    cut.abs_transform = t;
    // The region is in the element's coordinates but the group lies below t, so the rectangle is
    // given the inverse of t along with it. This is why a t that cannot be inverted, as from a box
    // without area, leaves the root empty.
    cut.clip_path = rect_clip(rx, ry, rw, rh, affine_inverse(t));
    convert_children(n, ctx, t, cut);
    if (!cut.children.empty()) root->children.push_back({std::move(cut)});
  }
  mask->root = std::move(root);
  // A mask can itself be masked. This runs while n is still in active_refs_, so a circle of masks
  // ends with null.
  if (spec.has("mask") && spec.get("mask") != "none") mask->mask = mask_of(spec.get("mask"), bbox);
  active_refs_.erase(n.internal_object());
  return mask;
}

// Reads a list of filter functions and url() references into filters in the order they apply.
// unresolved is only ever set here, never cleared, so the caller has to initialise it. cut is
// overwritten in any case.
std::vector<std::shared_ptr<const SvgFilter>> Reader::filters_of(std::string_view value,
                                                                 const std::optional<geom::Bounds>& box, const Ctx& ctx,
                                                                 bool& unresolved, std::optional<geom::Bounds>& cut) {
  std::vector<std::shared_ptr<const SvgFilter>> out;
  // What each filter is given is what the one before drew, the first the
  // element; what they cut is cut once after the last (where each filter
  // also cuts what the next one is given).
  std::optional<FilterCoverage> coverage;
  // Without a box nothing is known of the extents, so no cut is worked out.
  if (box) coverage = FilterCoverage{*box, std::nullopt};
  std::optional<geom::Bounds> cuts;
  while (true) {
    value = trim(value);
    if (value.empty()) break;
    // The item ends at the parenthesis that closes its first one.
    std::size_t close = std::string_view::npos;
    // Counting the depth keeps "drop-shadow(0 0 2px rgb(0, 0, 0))" in one piece, where the first
    // closing parenthesis would end it too early.
    for (std::size_t i = 0, depth = 0; i < value.size(); ++i) {
      if (value[i] == '(') ++depth;
      if (value[i] == ')' && depth > 0 && --depth == 0) {
        close = i;
        break;
      }
    }
    if (close == std::string_view::npos) {
      // Text without a closed parenthesis, such as a bare word, ends the reading; the filters
      // found before it are kept.
      unresolved = true;
      break;
    }
    const std::string_view item = value.substr(0, close + 1);
    // Moved on before the item is examined, so that skipping a bad reference below still makes
    // progress.
    value = value.substr(close + 1);
    std::shared_ptr<SvgFilter> f;
    if (!item.starts_with("url(")) {
      f = filter_function(item);
    } else {
      const pugi::xml_node n = by_reference(item);
      if (!n || local_name(n) != "filter") {
        unresolved = true;
        continue;
      }
      f = filter_from(n, box.value_or(geom::Bounds{}), ctx);
    }
    // A filter region without area is left to the import, which draws such
    // a filter without its region.
    const bool no_area = f->region && !(f->region->x0 < f->region->x1 && f->region->y0 < f->region->y1);
    if (coverage && !no_area) {
      // Once the coverage cannot be told it stays unknown: the later filters are not followed and
      // no common cut is returned.
      coverage = filter_coverage(*f, *coverage);
      if (!coverage) {
        f->cut_apart = true;
      } else if (coverage->cut) {
        // The cuts are intersected by hand because they may not meet. The corners then cross over,
        // and that crossed box is the empty cut returned at the end.
        cuts = cuts ? geom::Bounds{std::max(cuts->x0, coverage->cut->x0), std::max(cuts->y0, coverage->cut->y0),
                                   std::min(cuts->x1, coverage->cut->x1), std::min(cuts->y1, coverage->cut->y1)}
                    : *coverage->cut;
        // The next filter starts from what is left after this cut, and with no cut of its own yet.
        coverage = FilterCoverage{coverage->extent.intersected(*coverage->cut).value_or(geom::Bounds{}), std::nullopt};
      }
    }
    out.push_back(std::move(f));
  }
  // Subregions that meet nowhere cut everything away: an empty cut.
  cut.reset();
  if (coverage && cuts) cut = cuts;
  return out;
}

// A CSS filter function as the filter it stands for: blur() is a Gaussian
// blur of that deviation, drop-shadow() a shadow whose blur radius is twice
// its deviation. Any other function becomes a primitive no effect stands
// for.
std::shared_ptr<SvgFilter> Reader::filter_function(std::string_view item) const {
  auto f = std::make_shared<SvgFilter>();
  f->id = std::string(item);
  const std::size_t open = item.find('(');
  const std::string_view name = trim(item.substr(0, open));
  std::string_view args = open == std::string_view::npos ? std::string_view{} : item.substr(open + 1);
  if (args.ends_with(')')) args.remove_suffix(1);
  args = trim(args);
  const Ctx ctx;
  auto length_of = [&](std::string_view v) -> std::optional<double> {
    auto len = parse_length(v);
    // A percentage has nothing to refer to in these functions and counts as unreadable.
    if (!len || len->unit == LengthUnit::Percent) return std::nullopt;
    return length(*len, 2, ctx);
  };
  if (name == "blur") {
    // blur() without an argument is a deviation of 0, while an unreadable or negative one falls
    // through to FeOther at the end.
    const auto std_dev = args.empty() ? std::optional<double>(0) : length_of(args);
    if (std_dev && *std_dev >= 0) {
      FeGaussianBlur b;
      b.std_x = b.std_y = static_cast<float>(*std_dev);
      f->primitives.push_back({"", b, {}});
      return f;
    }
  } else if (name == "drop-shadow") {
    // Two or three lengths and a colour, the colour first or last.
    std::vector<double> lengths;
    std::string colour = "black";
    std::string_view rest = args;
    while (!rest.empty()) {
      std::size_t i = 0;
      int depth = 0;
      // A word ends at a blank only outside parentheses, so "rgb(0, 0, 0)" stays whole.
      while (i < rest.size() && (depth > 0 || (rest[i] != ' ' && rest[i] != '\t'))) {
        if (rest[i] == '(') ++depth;
        if (rest[i] == ')') --depth;
        ++i;
      }
      const std::string_view word = rest.substr(0, i);
      rest = trim(rest.substr(i));
      // Whatever is not a length is taken as the colour, and a later such word replaces an earlier
      // one. "2px 3px 4px red" gives the offsets 2 and 3 and a deviation of 2.
      if (auto l = length_of(word)) lengths.push_back(*l);
      else colour = std::string(word);
    }
    const auto parsed = parse_color(colour);
    if ((lengths.size() == 2 || lengths.size() == 3) && parsed && (lengths.size() < 3 || lengths[2] >= 0)) {
      FeDropShadow d;
      d.dx = static_cast<float>(lengths[0]);
      d.dy = static_cast<float>(lengths[1]);
      d.std_x = d.std_y = static_cast<float>(lengths.size() == 3 ? lengths[2] / 2 : 0);
      d.color = parsed->rgb;
      d.opacity = static_cast<float>(parsed->alpha);
      f->primitives.push_back({"", d, {}});
      return f;
    }
  }
  // A known function with arguments that do not fit also ends here, and its full text is kept.
  f->primitives.push_back({"", FeOther{std::string(item)}, {}});
  return f;
}

namespace {

// Without the attribute, the first primitive takes the source graphic and a later one the result
// before it. Any other name becomes a reference as written, without a check that such a result
// exists.
FilterInput input_of(const pugi::xml_node& n, const char* attr, const std::string& previous) {
  const std::string_view v = trim(n.attribute(attr).value());
  if (v == "SourceGraphic") return {};
  if (v == "SourceAlpha") return {FilterInput::Kind::SourceAlpha, ""};
  if (v.empty()) {
    if (previous.empty()) return {};
    return {FilterInput::Kind::Reference, previous};
  }
  return {FilterInput::Kind::Reference, std::string(v)};
}

std::pair<float, float> number_pair(const pugi::xml_node& n, const char* attr, float fallback) {
  auto nums = parse_number_list(n.attribute(attr).value());
  // One number serves both axes. An empty or unreadable list, or one with more than two numbers,
  // gives the fallback for both.
  if (!nums || nums->empty() || nums->size() > 2) return {fallback, fallback};
  return {static_cast<float>((*nums)[0]), static_cast<float>(nums->size() == 2 ? (*nums)[1] : (*nums)[0])};
}

float number_attr(const pugi::xml_node& n, const char* attr, float fallback) {
  auto v = parse_number(n.attribute(attr).value());
  return v ? static_cast<float>(*v) : fallback;
}

}  // namespace

// Converts a filter element for one element's box and context, so the result belongs to that use
// and is not shared. Its primitives are linked by name: each result is a string that later inputs
// refer to.
std::shared_ptr<SvgFilter> Reader::filter_from(const pugi::xml_node& n, const geom::Bounds& box, const Ctx& ctx) {
  auto filter = std::make_shared<SvgFilter>();
  filter->id = n.attribute("id").value();
  const auto [rx, ry, rw, rh] =
      region_of(n, std::string_view(n.attribute("filterUnits").value()) == "userSpaceOnUse", ctx, box);
  filter->region = geom::Bounds{rx, ry, rx + rw, ry + rh};
  std::string previous;
  std::size_t index = 0;
  pugi::xml_node source = n;
  // Primitives may come from another filter through href. The step limit also ends a circle of
  // references.
  for (int i = 0; i < kMaxReferenceDepth && source && !source.first_child(); ++i) {
    const pugi::xml_node r = by_reference(href_of(source));
    source = r && local_name(r) == "filter" ? r : pugi::xml_node{};
  }
  // With no content anywhere in the chain the filter is returned with its region and no
  // primitives.
  if (!source) return filter;
  // With primitiveUnits="objectBoundingBox" the primitives' lengths and
  // subregions are shares of the element's box.
  const bool box_units = std::string_view(n.attribute("primitiveUnits").value()) == "objectBoundingBox";
  // In user units the factors are 1, so the multiplications below leave the values unchanged.
  const double bw = box_units ? box.width() : 1, bh = box_units ? box.height() : 1;
  auto side = [&](const pugi::xml_node& c, const char* attr, int axis, bool size) -> std::optional<double> {
    const pugi::xml_attribute a = c.attribute(attr);
    auto len = a ? parse_length(a.value()) : std::nullopt;
    if (!len) return std::nullopt;
    if (!box_units) return length(*len, axis, ctx);
    const double share = len->unit == LengthUnit::Percent ? len->value / 100 : len->value;
    // A position starts from the box's corner, a size does not: in a box at 50 that is 200 wide, x
    // 0.1 gives 70 and width 0.1 gives 20.
    return (size ? 0.0 : axis == 0 ? box.x0 : box.y0) + share * (axis == 0 ? bw : bh);
  };
  for (const pugi::xml_node& c : source.children()) {
    if (c.type() != pugi::node_element) continue;
    const std::string_view kind = local_name(c);
    if (!kind.starts_with("fe")) continue;
    const Specified spec = specified(c);
    auto flood = [&](SvgColor& color, float& opacity) {
      std::string_view fc = spec.has("flood-color") ? spec.get("flood-color") : "black";
      if (fc == "currentColor") fc = ctx_of(c).get("color", "black");
      const CssColor parsed = parse_color(fc).value_or(CssColor{});
      color = parsed.rgb;
      opacity = static_cast<float>(opacity_value(spec.get("flood-opacity"), 1) * parsed.alpha);
    };
    FilterPrimitive prim;
    if (kind == "feBlend") {
      const std::string_view mode = trim(c.attribute("mode").value());
      prim.kind = FeBlend{input_of(c, "in", previous), input_of(c, "in2", previous), mode.empty() || mode == "normal"};
    } else if (kind == "feColorMatrix") {
      FeColorMatrix m{input_of(c, "in", previous), true, {}};
      const std::string_view type = trim(c.attribute("type").value());
      // The flag records whether the values were meant as a matrix. Other types keep it false, and
      // their values say nothing about the effect unless there are 20 of them.
      m.matrix = type.empty() || type == "matrix";
      auto values = parse_number_list(c.attribute("values").value());
      if (values && values->size() == 20) {
        for (double v : *values) m.values.push_back(static_cast<float>(v));
      } else {
        // The identity, which leaves colours unchanged, stands in for a list of the wrong length.
        m.values = {1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0};
      }
      prim.kind = std::move(m);
    } else if (kind == "feComposite") {
      FeComposite comp{input_of(c, "in", previous), input_of(c, "in2", previous)};
      const std::string_view op = trim(c.attribute("operator").value());
      comp.op = op == "in" ? CompositeOp::In : op == "out" ? CompositeOp::Out : op == "atop" ? CompositeOp::Atop
                : op == "xor" ? CompositeOp::Xor : op == "arithmetic" ? CompositeOp::Arithmetic : CompositeOp::Over;
      comp.k1 = number_attr(c, "k1", 0);
      comp.k2 = number_attr(c, "k2", 0);
      comp.k3 = number_attr(c, "k3", 0);
      comp.k4 = number_attr(c, "k4", 0);
      prim.kind = comp;
    } else if (kind == "feDropShadow") {
      FeDropShadow d{input_of(c, "in", previous)};
      d.dx = static_cast<float>(number_attr(c, "dx", 2) * bw);
      d.dy = static_cast<float>(number_attr(c, "dy", 2) * bh);
      std::tie(d.std_x, d.std_y) = number_pair(c, "stdDeviation", 2);
      d.std_x = static_cast<float>(d.std_x * bw);
      d.std_y = static_cast<float>(d.std_y * bh);
      flood(d.color, d.opacity);
      prim.kind = d;
    } else if (kind == "feFlood") {
      FeFlood f;
      flood(f.color, f.opacity);
      prim.kind = f;
    } else if (kind == "feGaussianBlur") {
      FeGaussianBlur b{input_of(c, "in", previous)};
      std::tie(b.std_x, b.std_y) = number_pair(c, "stdDeviation", 0);
      // Each axis scales by its own side of the box: 0.05 in a box of 200 by 100 gives deviations
      // of 10 and 5.
      b.std_x = static_cast<float>(b.std_x * bw);
      b.std_y = static_cast<float>(b.std_y * bh);
      prim.kind = b;
    } else if (kind == "feMerge") {
      FeMerge m;
      for (const pugi::xml_node& node : c.children())
        if (node.type() == pugi::node_element && local_name(node) == "feMergeNode")
          m.inputs.push_back(input_of(node, "in", previous));
      prim.kind = std::move(m);
    } else if (kind == "feMorphology") {
      FeMorphology m{input_of(c, "in", previous)};
      m.dilate = std::string_view(c.attribute("operator").value()) == "dilate";
      std::tie(m.rx, m.ry) = number_pair(c, "radius", 0);
      m.rx = static_cast<float>(m.rx * bw);
      m.ry = static_cast<float>(m.ry * bh);
      prim.kind = m;
    } else if (kind == "feOffset") {
      prim.kind = FeOffset{input_of(c, "in", previous), static_cast<float>(number_attr(c, "dx", 0) * bw),
                           static_cast<float>(number_attr(c, "dy", 0) * bh)};
    } else {
      // An unknown primitive keeps its place in the list, so later ones can still refer to its
      // result.
      prim.kind = FeOther{std::string(kind)};
    }
    // Sides that are not given stay without a value, which keeps them distinct from a side of 0.
    prim.subregion = {side(c, "x", 0, false), side(c, "y", 1, false), side(c, "width", 0, true),
                      side(c, "height", 1, true)};
    const std::string_view result = trim(c.attribute("result").value());
    // The counter moves only for unnamed primitives: unnamed, "a", unnamed become "result1", "a",
    // "result2".
    prim.result = result.empty() ? "result" + std::to_string(++index) : std::string(result);
    // Updated only after this primitive's inputs were read; earlier, it would take its own result
    // as input.
    previous = prim.result;
    filter->primitives.push_back(std::move(prim));
  }
  return filter;
}

}  // namespace sketvane::svg::detail
