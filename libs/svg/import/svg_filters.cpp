// SVG filters as layer effects. Each filter is evaluated symbolically; the
// graphs that describe a drop shadow, an inner shadow or a layer blur are
// recognised, anything else refuses the whole list (never approximated).

#include <algorithm>
#include <cmath>
#include <map>

#include "svg/import/svg_filter_cut_p.hpp"
#include "svg/import/svg_import_p.hpp"

namespace sketvane::svg {
namespace {

using detail::kMaxFilterPrimitives;

struct Rgba {
  float r = 0, g = 0, b = 0, a = 0;
  friend bool operator==(const Rgba&, const Rgba&) = default;
};

// The drawing itself with the standard deviation of its blur so far; 0 means it is untouched. It
// has no offset or colour, so a primitive that would change those cannot be expressed.
struct SourceLayer {
  double blur = 0;
};
// The source's alpha painted in one flat colour, then moved, spread and blurred. The default value
// is exactly SourceAlpha, which is_plain_alpha relies on: a new field needs a default that means
// "unchanged".
struct Silhouette {
  Rgba color{0, 0, 0, 1};
  double dx = 0, dy = 0, blur = 0, spread = 0;
  // `knockout` is a shadow with the source cut out of it, `inner` one drawn only within the
  // source. `inverted` covers what lies outside the silhouette; it is an intermediate step that
  // finish refuses unless a later `in` with the source alpha has made it inner.
  bool knockout = false, inner = false, inverted = false;
  bool operator==(const Silhouette&) const = default;
};
struct FloodFill {
  Rgba color;
};
struct Nothing {};
struct Stack;
using FilterValue = std::variant<SourceLayer, Silhouette, FloodFill, Nothing, std::shared_ptr<Stack>>;
// Layers from bottom to top. The items are never stacks themselves, because every stack is built
// from single values or from stack_items.
struct Stack {
  std::vector<FilterValue> items;
};

// std::clamp would hand a NaN through, so it is turned into 0 first.
float clamp01(double v) { return std::isnan(v) ? 0.0f : static_cast<float>(std::clamp(v, 0.0, 1.0)); }

Rgba flood_color(const SvgColor& c, float opacity) {
  return {clamp01(c.r / 255.0), clamp01(c.g / 255.0), clamp01(c.b / 255.0), clamp01(opacity)};
}

bool is_plain_alpha(const FilterValue& v) {
  const auto* s = std::get_if<Silhouette>(&v);
  return s && *s == Silhouette{};
}

// Nothing gives no items, so a transparent flood vanishes from any merge or blend.
std::vector<FilterValue> stack_items(const FilterValue& v) {
  if (std::holds_alternative<Nothing>(v)) return {};
  if (const auto* s = std::get_if<std::shared_ptr<Stack>>(&v)) return (*s)->items;
  return {v};
}

FilterValue make_stack(std::vector<FilterValue> items) {
  auto s = std::make_shared<Stack>();
  s->items = std::move(items);
  return s;
}

using Results = std::map<std::string, FilterValue, std::less<>>;

// A name with no earlier result gives nullopt, which in the end refuses the whole filter list.
std::optional<FilterValue> resolve(const FilterInput& in, const Results& results) {
  switch (in.kind) {
    case FilterInput::Kind::SourceGraphic: return SourceLayer{};
    case FilterInput::Kind::SourceAlpha: return Silhouette{};
    case FilterInput::Kind::Reference: {
      auto it = results.find(in.name);
      if (it == results.end()) return std::nullopt;
      return it->second;
    }
  }
  return std::nullopt;
}

// The bottom's items come first: a source over a shadow gives {shadow, source}.
std::optional<FilterValue> blend_over(const FilterValue& top, const FilterValue& bottom) {
  std::vector<FilterValue> items = stack_items(bottom);
  for (auto& v : stack_items(top)) items.push_back(v);
  return make_stack(std::move(items));
}

// The symbolic value of one primitive from the results before it. nullopt means that no effect can
// express it, which differs from Nothing, a valid result that draws nothing.
std::optional<FilterValue> evaluate(const FilterKind& kind, const Results& r) {
  if (const auto* b = std::get_if<FeBlend>(&kind)) {
    auto a = resolve(b->in, r), c = resolve(b->in2, r);
    if (!a || !c || !b->normal) return std::nullopt;
    return blend_over(*a, *c);
  }
  if (const auto* comp = std::get_if<FeComposite>(&kind)) {
    auto A = resolve(comp->in, r), B = resolve(comp->in2, r);
    if (!A || !B) return std::nullopt;
    // `in` and `out` read only the alpha of their second input: the
    // unblurred source graphic there is the source alpha (drawing programs
    // cut their shadow floods with SourceGraphic).
    if (const auto* src = std::get_if<SourceLayer>(&*B);
        src && src->blur == 0 && (comp->op == CompositeOp::In || comp->op == CompositeOp::Out))
      B = Silhouette{};
    const auto* sa = std::get_if<Silhouette>(&*A);
    const auto* sb = std::get_if<Silhouette>(&*B);
    const auto* fa = std::get_if<FloodFill>(&*A);
    const auto* fb = std::get_if<FloodFill>(&*B);
    switch (comp->op) {
      case CompositeOp::Over: return blend_over(*A, *B);
      case CompositeOp::In: {
        // A flood in a silhouette takes the silhouette's shape, offset and blur, and the alphas
        // multiply: 0.5 and 0.5 give 0.25.
        if ((fa && sb) || (sa && fb)) {
          Silhouette s = sb ? *sb : *sa;
          const Rgba f = fa ? fa->color : fb->color;
          s.color = {clamp01(f.r), clamp01(f.g), clamp01(f.b), clamp01(static_cast<double>(f.a) * s.color.a)};
          return s;
        }
        // What lies outside the moved shape but inside the source is an inner shadow, so the
        // inversion is resolved here.
        if (sa && sa->inverted && is_plain_alpha(*B)) {
          Silhouette s = *sa;
          s.inverted = false;
          s.inner = true;
          return s;
        }
        return std::nullopt;
      }
      case CompositeOp::Out: {
        if (fa && sb && !sb->inner && !sb->inverted) {
          Silhouette s = *sb;
          s.color = {clamp01(fa->color.r), clamp01(fa->color.g), clamp01(fa->color.b),
                     clamp01(static_cast<double>(fa->color.a) * sb->color.a)};
          s.inverted = true;
          s.inner = false;
          return s;
        }
        if (sa && !sa->inner && !sa->inverted && is_plain_alpha(*B)) {
          Silhouette s = *sa;
          s.knockout = true;
          return s;
        }
        return std::nullopt;
      }
      case CompositeOp::Arithmetic: {
        // Arithmetic is k1·A·B + k2·A + k3·B + k4, so these factors give B − A: the source alpha
        // less the moved shape, which leaves the rim of an inner shadow.
        if (comp->k1 == 0 && comp->k2 == -1 && comp->k3 == 1 && comp->k4 == 0 && sa && !sa->inner &&
            is_plain_alpha(*B)) {
          Silhouette s = *sa;
          s.inner = true;
          return s;
        }
        return std::nullopt;
      }
      case CompositeOp::Atop:
      case CompositeOp::Xor: return std::nullopt;
    }
    return std::nullopt;
  }
  if (const auto* cm = std::get_if<FeColorMatrix>(&kind)) {
    if (!cm->matrix || cm->values.size() != 20) return std::nullopt;
    auto in = resolve(cm->in, r);
    if (!in) return std::nullopt;
    Silhouette s;
    if (const auto* src = std::get_if<SourceLayer>(&*in)) {
      if (src->blur != 0) return std::nullopt;
    } else if (const auto* sil = std::get_if<Silhouette>(&*in)) {
      s = *sil;
    } else {
      return std::nullopt;
    }
    const auto& m = cm->values;
    // Only the constant colour terms (4, 9, 14) and the alpha factor (18) may differ from zero.
    // The output is then one flat colour whose alpha follows the input's, which is all a
    // Silhouette can hold.
    for (int i : {0, 1, 2, 3, 5, 6, 7, 8, 10, 11, 12, 13, 15, 16, 17, 19})
      if (m[i] != 0) return std::nullopt;
    const double R = m[4], G = m[9], B = m[14], A = m[18];
    // SourceAlpha sent through a black matrix with such a large alpha factor still compares as
    // plain alpha afterwards.
    if (A >= 100 && clamp01(R) == 0 && clamp01(G) == 0 && clamp01(B) == 0) return s;
    s.color = {clamp01(R), clamp01(G), clamp01(B), clamp01(static_cast<double>(s.color.a) * A)};
    return s;
  }
  if (const auto* ds = std::get_if<FeDropShadow>(&kind)) {
    auto in = resolve(ds->in, r);
    if (!in) return std::nullopt;
    const auto* src = std::get_if<SourceLayer>(&*in);
    if (!src) return std::nullopt;
    Silhouette s;
    s.color = flood_color(ds->color, ds->opacity);
    s.dx = ds->dx;
    s.dy = ds->dy;
    s.blur = (static_cast<double>(ds->std_x) + ds->std_y) / 2;
    // The shadow goes before the source, since finish takes drop shadows only from below it.
    return make_stack({s, *src});
  }
  if (const auto* fl = std::get_if<FeFlood>(&kind)) {
    if (fl->opacity <= 0) return Nothing{};
    return FloodFill{flood_color(fl->color, fl->opacity)};
  }
  if (const auto* gb = std::get_if<FeGaussianBlur>(&kind)) {
    auto in = resolve(gb->in, r);
    if (!in) return std::nullopt;
    // An effect has a single radius, so the two deviations are averaged: 2 and 4 give 3.
    const double sigma = (static_cast<double>(gb->std_x) + gb->std_y) / 2;
    // Successive Gaussian blurs add their variances: deviations 3 and 4 make 5.
    if (auto* src = std::get_if<SourceLayer>(&*in)) return SourceLayer{std::hypot(src->blur, sigma)};
    if (auto* sil = std::get_if<Silhouette>(&*in)) {
      Silhouette s = *sil;
      s.blur = std::hypot(s.blur, sigma);
      return s;
    }
    if (std::holds_alternative<Nothing>(*in)) return Nothing{};
    return std::nullopt;
  }
  if (const auto* mg = std::get_if<FeMerge>(&kind)) {
    std::vector<FilterValue> items;
    for (const FilterInput& i : mg->inputs) {
      auto v = resolve(i, r);
      if (!v) return std::nullopt;
      for (auto& x : stack_items(*v)) items.push_back(x);
    }
    return make_stack(std::move(items));
  }
  if (const auto* mo = std::get_if<FeMorphology>(&kind)) {
    auto in = resolve(mo->in, r);
    if (!in) return std::nullopt;
    const auto* sil = std::get_if<Silhouette>(&*in);
    // A Silhouette does not record the order of its steps, so a morphology is accepted only once
    // and only before any blur; blurring afterwards is fine.
    if (!sil || sil->blur != 0 || sil->spread != 0 || sil->inner || sil->inverted) return std::nullopt;
    Silhouette s = *sil;
    const double radius = (static_cast<double>(mo->rx) + mo->ry) / 2;
    s.spread = mo->dilate ? radius : -radius;
    return s;
  }
  if (const auto* of = std::get_if<FeOffset>(&kind)) {
    auto in = resolve(of->in, r);
    if (!in) return std::nullopt;
    if (auto* sil = std::get_if<Silhouette>(&*in)) {
      Silhouette s = *sil;
      s.dx += of->dx;
      s.dy += of->dy;
      return s;
    }
    // A SourceLayer cannot be moved, so only an offset of zero passes it on.
    if (std::holds_alternative<SourceLayer>(*in) && of->dx == 0 && of->dy == 0) return *in;
    if (std::holds_alternative<Nothing>(*in)) return Nothing{};
    return std::nullopt;
  }
  return std::nullopt;  // a primitive no effect stands for
}

bool finite_shadow(const doc::Shadow& s) {
  return std::isfinite(s.offset.x) && std::isfinite(s.offset.y) && std::isfinite(s.radius) && std::isfinite(s.spread);
}

// Turns the final stack into effects. It must hold the source exactly once, with drop shadows
// below it and inner shadows above: {shadow, source, inner} passes, {source, shadow} does not. `t`
// maps the offsets and `s` scales the lengths.
std::optional<std::vector<doc::Effect>> finish(const FilterValue& v, const geom::Transform& t, double s) {
  const std::vector<FilterValue> items = stack_items(v);
  std::optional<std::size_t> source;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (!std::holds_alternative<SourceLayer>(items[i])) continue;
    if (source) return std::nullopt;
    source = i;
  }
  if (!source) return std::nullopt;
  std::vector<doc::Effect> out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (const auto* src = std::get_if<SourceLayer>(&items[i])) {
      if (src->blur > 0) {
        doc::LayerBlur blur;
        // The radius is twice the deviation, scaled: deviation 3 at scale 2 gives 12.
        blur.radius = 2 * src->blur * s;
        blur.blur_type = doc::BlurType::Uniform;
        blur.start_radius = 0;
        blur.start = {0.5, 0};
        blur.end = {0.5, 1};
        if (!std::isfinite(blur.radius)) return std::nullopt;
        out.push_back({blur, true});
      }
      continue;
    }
    const auto* sil = std::get_if<Silhouette>(&items[i]);
    // A flood that was never cut to a silhouette has no matching effect either and ends here.
    if (!sil || sil->inverted) return std::nullopt;
    doc::Shadow shadow;
    shadow.color = {sil->color.r, sil->color.g, sil->color.b, sil->color.a};
    // An offset is a direction, so only the linear part of `t` applies and its translation is left
    // out.
    shadow.offset = {t.a * sil->dx + t.c * sil->dy, t.b * sil->dx + t.d * sil->dy};
    shadow.radius = 2 * sil->blur * s;
    shadow.spread = sil->spread * s;
    shadow.blend = doc::BlendMode::Normal;
    if (!finite_shadow(shadow)) return std::nullopt;
    if (sil->inner) {
      if (i < *source) return std::nullopt;
      shadow.show_behind = false;
      out.push_back({doc::InnerShadow{shadow}, true});
    } else {
      if (i > *source) return std::nullopt;
      shadow.show_behind = !sil->knockout;
      out.push_back({doc::DropShadow{shadow}, true});
    }
  }
  return out;
}

}  // namespace

// Every filter starts again from the untouched source with no results, and its effects are
// appended in list order. One filter that cannot be expressed discards the effects of all; an
// empty list gives an empty vector, not nullopt.
std::optional<std::vector<doc::Effect>> svg_filters_to_effects(const std::vector<std::shared_ptr<const SvgFilter>>& filters,
                                                               const geom::Transform& t) {
  // Radii need one scale even when the axes differ, so it is the root of the area factor: scales 2
  // and 8 give 4.
  double s = std::sqrt(std::abs(t.a * t.d - t.b * t.c));
  if (!std::isfinite(s)) s = 1;
  std::vector<doc::Effect> out;
  for (const auto& filter : filters) {
    // Cut part by part by its subregions: effects cannot be.
    if (!filter || filter->cut_apart) return std::nullopt;
    Results results;
    FilterValue current = SourceLayer{};
    const std::size_t n = std::min(filter->primitives.size(), kMaxFilterPrimitives);
    for (std::size_t i = 0; i < n; ++i) {
      const FilterPrimitive& p = filter->primitives[i];
      auto value = evaluate(p.kind, results);
      if (!value) return std::nullopt;
      // The value is copied into the map before it is moved into `current`, and a repeated result
      // name replaces the earlier one for the primitives that follow.
      results.insert_or_assign(p.result, *value);
      current = std::move(*value);
    }
    // `current` is the last primitive's value; without primitives it is still the plain source,
    // which yields no effects.
    auto effects = finish(current, t, s);
    if (!effects) return std::nullopt;
    out.insert(out.end(), effects->begin(), effects->end());
  }
  return out;
}

}  // namespace sketvane::svg
