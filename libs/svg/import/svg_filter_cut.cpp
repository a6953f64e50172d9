// Filter regions and primitive subregions followed part by part.
//
// A primitive works only inside its subregion: its inputs are cut to it
// before it runs and its result after. Parts of the drawing cut to
// different rectangles need different clips: no single clip of the layer
// stands for such a filter. The filter region is taken to cut only what
// the filter finally draws (the layer is clipped to it after its effects),
// where the filter also cuts what its primitives see: the two differ only
// in a shadow's or blur's edge that reaches past the region before it is
// moved back into it.

#include "svg/import/svg_filter_cut_p.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

namespace sketvane::svg::detail {
namespace {

using geom::Bounds;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr Bounds kEverywhere{-kInf, -kInf, kInf, kInf};
// Parts followed per result; a graph that splits the drawing into more is
// not followed (each merge could double them).
constexpr std::size_t kMaxParts = 16;

struct Result {
  // Its own subregion; none when it has the filter region's.
  std::optional<Bounds> subregion;
  std::vector<FilterCoverage> parts;
};

bool is_empty(const Bounds& b) { return !(b.x0 < b.x1) || !(b.y0 < b.y1); }

// p ≤ q, allowing for the rounding of coordinates that went through
// different sums.
bool at_most(double p, double q) { return p <= q || (std::isfinite(q) && p <= q + 1e-6 * std::max(1.0, std::abs(q))); }

bool inside(const Bounds& a, const Bounds& b) {
  return is_empty(a) || (at_most(b.x0, a.x0) && at_most(b.y0, a.y0) && at_most(a.x1, b.x1) && at_most(a.y1, b.y1));
}

bool same(const Bounds& a, const Bounds& b) { return inside(a, b) && inside(b, a); }

Bounds meet(const Bounds& a, const Bounds& b) {
  return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

Bounds join(const Bounds& a, const Bounds& b) {
  if (is_empty(a)) return b;
  if (is_empty(b)) return a;
  return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

Bounds moved(const Bounds& b, double dx, double dy) { return {b.x0 + dx, b.y0 + dy, b.x1 + dx, b.y1 + dy}; }

// Where a part can be drawn once its cut is applied.
Bounds visible(const FilterCoverage& p) { return p.cut ? meet(p.extent, *p.cut) : p.extent; }

void cut_to(FilterCoverage& p, const Bounds& s) {
  if (p.cut) p.cut = meet(*p.cut, s);
  else if (!inside(p.extent, s)) p.cut = s;
}

// A cut that no longer cuts anything (the part has since shrunk inside it)
// is forgotten.
void forget_idle_cut(FilterCoverage& p) {
  if (p.cut && inside(p.extent, *p.cut)) p.cut.reset();
}

// A part moved by (dx, dy) and spread by (gx, gy) on each side. A part
// that was cut keeps its cut where it is when it spreads: the layer is
// blurred and then cut, where the filter cuts and then blurs, which
// differs only in how soft the cut edge is.
bool spread(FilterCoverage& p, double dx, double dy, double gx, double gy) {
  if (!std::isfinite(dx) || !std::isfinite(dy) || !std::isfinite(gx) || !std::isfinite(gy)) return false;
  gx = std::abs(gx);
  gy = std::abs(gy);
  p.extent = moved(p.extent, dx, dy);
  p.extent = {p.extent.x0 - gx, p.extent.y0 - gy, p.extent.x1 + gx, p.extent.y1 + gy};
  if (p.cut) p.cut = moved(*p.cut, dx, dy);
  return true;
}

// The parts as one: the rectangle that cuts every part that is cut, which
// must be the same for all of them and must not cut the others.
std::optional<FilterCoverage> as_one(const std::vector<FilterCoverage>& parts) {
  std::optional<Bounds> cut;
  for (const FilterCoverage& p : parts) {
    if (!p.cut) continue;
    if (cut && !same(*cut, *p.cut)) return std::nullopt;
    cut = p.cut;
  }
  FilterCoverage out{{kInf, kInf, -kInf, -kInf}, cut};
  for (const FilterCoverage& p : parts) {
    if (cut && !p.cut && !inside(p.extent, *cut)) return std::nullopt;
    out.extent = join(out.extent, visible(p));
  }
  return out;
}

class Follower {
 public:
  Follower(const SvgFilter& f, const FilterCoverage& source) : region_(f.region.value_or(kEverywhere)) {
    source_ = {std::nullopt, {source}};
  }

  std::optional<Result> run(const SvgFilter& f) {
    Result current = source_;
    const std::size_t n = std::min(f.primitives.size(), kMaxFilterPrimitives);
    for (std::size_t i = 0; i < n; ++i) {
      auto r = primitive(f.primitives[i]);
      if (!r) return std::nullopt;
      results_.insert_or_assign(f.primitives[i].result, *r);
      current = std::move(*r);
    }
    for (FilterCoverage& p : current.parts) {
      cut_to(p, region_);
      forget_idle_cut(p);
    }
    return current;
  }

 private:
  const Result* input(const FilterInput& in) const {
    if (in.kind != FilterInput::Kind::Reference) return &source_;
    auto it = results_.find(in.name);
    return it == results_.end() ? nullptr : &it->second;
  }

  // The subregion: the sides the primitive gives, the others from the
  // union of its inputs' subregions (the filter region for the source or
  // for a primitive without inputs). A primitive that gives no side and
  // whose inputs have the filter region has it too.
  std::optional<Bounds> subregion(const FilterSubregion& given, const std::vector<const Result*>& inputs) const {
    Bounds from{kInf, kInf, -kInf, -kInf};
    bool own = !inputs.empty();
    for (const Result* r : inputs) {
      from = join(from, r->subregion.value_or(region_));
      own = own && r->subregion.has_value();
    }
    if (inputs.empty() || is_empty(from)) from = region_;
    if (!given.x && !given.y && !given.width && !given.height) {
      if (!own) return std::nullopt;
      return meet(from, region_);
    }
    Bounds s = from;
    if (given.x) s.x0 = *given.x;
    if (given.y) s.y0 = *given.y;
    s.x1 = s.x0 + given.width.value_or(from.width());
    s.y1 = s.y0 + given.height.value_or(from.height());
    return meet(s, region_);
  }

  std::optional<Result> primitive(const FilterPrimitive& p) {
    std::vector<FilterInput> ins;
    std::visit(
        [&](const auto& k) {
          using K = std::decay_t<decltype(k)>;
          if constexpr (std::is_same_v<K, FeBlend> || std::is_same_v<K, FeComposite>) ins = {k.in, k.in2};
          else if constexpr (std::is_same_v<K, FeMerge>) ins = k.inputs;
          else if constexpr (std::is_same_v<K, FeFlood> || std::is_same_v<K, FeOther>) ins = {};
          else ins = {k.in};
        },
        p.kind);
    std::vector<const Result*> inputs;
    for (const FilterInput& in : ins) {
      const Result* r = input(in);
      if (!r) return std::nullopt;
      inputs.push_back(r);
    }
    Result out;
    out.subregion = subregion(p.subregion, inputs);
    const Bounds s = out.subregion.value_or(kEverywhere);
    // Every input as cut to the subregion.
    std::vector<std::vector<FilterCoverage>> cut_inputs;
    for (const Result* r : inputs) {
      std::vector<FilterCoverage> parts = r->parts;
      for (FilterCoverage& part : parts) cut_to(part, s);
      cut_inputs.push_back(std::move(parts));
    }
    auto all = [&] {
      for (const auto& parts : cut_inputs) out.parts.insert(out.parts.end(), parts.begin(), parts.end());
    };
    bool ok = true;
    if (const auto* o = std::get_if<FeOffset>(&p.kind)) {
      all();
      for (FilterCoverage& part : out.parts) ok = ok && spread(part, o->dx, o->dy, 0, 0);
    } else if (const auto* b = std::get_if<FeGaussianBlur>(&p.kind)) {
      all();
      for (FilterCoverage& part : out.parts) ok = ok && spread(part, 0, 0, 3.0 * b->std_x, 3.0 * b->std_y);
    } else if (const auto* m = std::get_if<FeMorphology>(&p.kind)) {
      all();
      for (FilterCoverage& part : out.parts)
        if (m->dilate) ok = ok && spread(part, 0, 0, m->rx, m->ry);
    } else if (const auto* d = std::get_if<FeDropShadow>(&p.kind)) {
      all();
      const std::size_t n = out.parts.size();
      for (std::size_t i = 0; i < n && ok; ++i) {
        FilterCoverage shadow = out.parts[i];
        ok = spread(shadow, d->dx, d->dy, 3.0 * d->std_x, 3.0 * d->std_y);
        out.parts.push_back(shadow);
      }
    } else if (std::holds_alternative<FeFlood>(p.kind) || std::holds_alternative<FeOther>(p.kind)) {
      out.parts.push_back({kEverywhere, std::nullopt});
    } else if (const auto* c = std::get_if<FeComposite>(&p.kind); c && (c->op == CompositeOp::In || c->op == CompositeOp::Out)) {
      // A in B draws A where B is, cut where B is cut; A out B draws A
      // where B is not, which a cut of B would uncover.
      auto b_whole = as_one(cut_inputs[1]);
      if (!b_whole || (c->op == CompositeOp::Out && b_whole->cut)) return std::nullopt;
      out.parts = cut_inputs[0];
      if (c->op == CompositeOp::In)
        for (FilterCoverage& part : out.parts) {
          part.extent = meet(part.extent, b_whole->extent);
          if (b_whole->cut) part.cut = part.cut ? meet(*part.cut, *b_whole->cut) : *b_whole->cut;
        }
    } else {
      all();
      if (const auto* c2 = std::get_if<FeComposite>(&p.kind); c2 && c2->op == CompositeOp::Arithmetic && c2->k4 != 0)
        out.parts.push_back({kEverywhere, std::nullopt});
    }
    if (!ok) return std::nullopt;
    for (FilterCoverage& part : out.parts) {
      cut_to(part, s);
      forget_idle_cut(part);
    }
    // Parts alike are one.
    std::vector<FilterCoverage> distinct;
    for (const FilterCoverage& part : out.parts) {
      const bool seen = std::any_of(distinct.begin(), distinct.end(), [&](const FilterCoverage& q) {
        return same(q.extent, part.extent) && q.cut.has_value() == part.cut.has_value() &&
               (!q.cut || same(*q.cut, *part.cut));
      });
      if (!seen) distinct.push_back(part);
    }
    if (distinct.size() > kMaxParts) return std::nullopt;
    out.parts = std::move(distinct);
    return out;
  }

  Bounds region_;
  Result source_;
  std::map<std::string, Result, std::less<>> results_;
};

}  // namespace

std::optional<FilterCoverage> filter_coverage(const SvgFilter& filter, const FilterCoverage& source) {
  Follower follower(filter, source);
  auto result = follower.run(filter);
  if (!result) return std::nullopt;
  return as_one(result->parts);
}

}  // namespace sketvane::svg::detail
