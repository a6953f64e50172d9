/*
 * Makes random documents and single layers from a seed and options, drawing from one stream.
 * `State` holds that stream and the pools, the ids, keys and pointers that parts being made may
 * name. `document` fills the pools in order: images, variables and styles, then a plan of layer
 * types and parents, then the layers, and last the libraries, comments and snapshots that refer to
 * them. `DocumentGenerator::node` makes one layer with empty pools, so the ids it names are
 * random. As each draw moves the stream, adding, dropping or reordering one changes what is drawn
 * after it.
 */
#include "doc/tree/document_generator.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <map>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json/value.hpp"
#include "base/utf8.hpp"
#include "doc/prototype/prototype.hpp"
#include "doc/tree/document_library.hpp"
#include "doc/values/comment.hpp"
#include "doc/values/image_key.hpp"
#include "doc/variables/expr.hpp"
#include "doc/variables/style.hpp"
#include "doc/variables/variable.hpp"

namespace sketvane::doc {

namespace {

// splitmix64: small, fast, and the same on every platform.
class Rng {
 public:
  explicit Rng(std::uint64_t seed) : s_(seed) {}
  std::uint64_t u64() {
    // The state steps by an odd constant, so it passes through all 2^64 values before repeating,
    // and the shifts and multiplications below scramble a copy of it. Overflow wraps, as unsigned
    // arithmetic does, and a seed of 0 works like any other.
    std::uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // 0..n-1; 0 when n is 0.
  std::size_t below(std::size_t n) { return n == 0 ? 0 : static_cast<std::size_t>(u64() % n); }
  // Draws once whatever `p` is. As `unit` is at least 0 and below 1, a `p` of 0 never holds and a
  // `p` of 1 always does.
  bool chance(double p) { return unit() < p; }
  // [0, 1) with 53 random bits.
  double unit() { return static_cast<double>(u64() >> 11) * 0x1.0p-53; }
  double range(double lo, double hi) { return lo + (hi - lo) * unit(); }
  // The top 24 bits fit a float's significand exactly, so the result is a multiple of 2^-24 and
  // cannot round up to 1.0f.
  float unit_f() { return static_cast<float>(u64() >> 40) * 0x1.0p-24f; }
  // Casts 0 to `count` - 1 straight to the enum, so `count` has to match enumerators numbered from
  // 0 without gaps, and has to follow when one is added or removed.
  template <class E>
  E pick(std::size_t count) {
    return static_cast<E>(below(count));
  }
  // `v` must not be empty: `below(0)` gives 0, and element 0 would then be read past the end. The
  // result refers into `v`, so a caller keeps `v` unchanged while using it.
  template <class T>
  const T& of(const std::vector<T>& v) {
    return v[below(v.size())];
  }

 private:
  std::uint64_t s_;
};

// The pieces `text` joins. Beside plain letters they hold quotes, slashes, control characters,
// braces and multi-byte characters, so names and texts can need escaping and their byte and
// character counts can differ.
constexpr std::array<std::string_view, 24> kFragments = {
    "a",  "b",  "Q",  "z",   "0", "7",  " ",  "-",  "_",    "\"",   "\\",      "/",
    "\n", "\t", "\x01", "é", "ß", "日本", "Ω",  "😀", "\xe2\x80\x8b", "{", "}", "Frame"};

constexpr std::array<std::string_view, 14> kWords = {"Header", "Button", "Card",  "Icon",   "Label", "Avatar", "Nav",
                                                     "Footer", "Row",    "Column", "Hero", "Badge",  "Input", "Tab"};

// Used for variable bindings, annotation properties, overrides and property references alike. The
// draw does not look at the layer, so a line may get "corners".
constexpr std::array<std::string_view, 12> kFieldNames = {"visible", "fills",  "strokes", "opacity", "name",
                                                          "width",   "height", "effects", "text",    "corners",
                                                          "stroke",  "layout"};

constexpr std::array<std::string_view, 6> kKeys = {"A", "Enter", "Escape", "Ctrl+Z", "Shift+ArrowRight", "Space"};

constexpr std::array<std::string_view, 5> kFonts = {"Inter", "Roboto", "Source Serif", "Noto Sans JP", "Fira Code"};
constexpr std::array<std::string_view, 5> kFontStyles = {"Regular", "Bold", "Italic", "Medium", "Light Italic"};

}  // namespace

struct DocumentGenerator::State {
  GeneratorOptions o;
  Rng r;

  // What the layers of the document being made may name; empty for a layer
  // made alone, whose ids are then random.
  struct Pools {
    // The id of every record, the library page's included. Code that finds this list empty takes
    // itself to be making a lone layer and invents ids; it is empty too while `document` makes the
    // styles, which come before the tree.
    std::vector<NodeId> all;
    std::vector<NodeId> frames;
    std::vector<NodeId> components;
    std::vector<NodeId> component_layers;
    std::vector<std::string> images;
    std::array<std::vector<std::string>, 4> styles;  // paint, text, effect, grid
    // These pointers lead into the variable list of the document being made, so they hold only
    // while that list is not written.
    std::vector<const Variable*> variables;
    std::vector<const Collection*> collections;
    std::vector<std::string> categories;
  } pools;

  explicit State(GeneratorOptions opt) : o(opt), r(opt.seed ^ 0x5ce7'7a9e'0000'0001ull) {}

  // At `richness` 0.8 this holds four times in five, and `rarely`, at a quarter of it, once in
  // five. With `richness` 0 neither ever holds, and the parts behind them keep their defaults.
  bool rich() { return r.chance(o.richness); }
  bool rarely() { return r.chance(o.richness * 0.25); }

  // ---- scalars

  std::string text(std::size_t max_fragments = 6) {
    // `max_fragments` counts pieces, not bytes or characters, and the number drawn runs from 0 to
    // it, so the empty string is a regular result.
    std::string s;
    for (std::size_t n = r.below(max_fragments + 1); n > 0; --n) s += kFragments[r.below(kFragments.size())];
    return s;
  }
  std::string name() {
    // One name in five is arbitrary text, possibly empty; the others look like "Card" or "Card
    // 42". Nothing makes names unique, so maps keyed by them can end up with fewer entries than
    // were drawn.
    if (r.chance(0.2)) return text(4);
    std::string s(kWords[r.below(kWords.size())]);
    if (r.chance(0.5)) s += " " + std::to_string(r.below(100));
    return s;
  }
  std::string ident(std::string_view prefix) { return std::string(prefix) + std::to_string(r.u64() % 100000); }
  // A length or position: mostly ordinary, sometimes far out or tiny.
  double coord() {
    // Cases 4 to 7 share the default, so half of the values are ordinary ones rounded to
    // hundredths, such as 12.3456 to 12.35. The other half splits evenly between zero, whole
    // numbers, huge values and values near zero.
    switch (r.below(8)) {
      case 0: return 0.0;
      case 1: return static_cast<double>(static_cast<std::int64_t>(r.range(-2000, 2000)));
      case 2: return r.range(-1e9, 1e9);
      case 3: return r.range(-1e-6, 1e-6);
      default: return std::round(r.range(-5000, 5000) * 100) / 100;
    }
  }
  // Nine in ten are multiples of 1/8, which binary floating point holds exactly: 13.3 becomes 106
  // / 8 = 13.25. The rest reach up to 1e6, and none is negative.
  double size() { return r.chance(0.1) ? r.range(0, 1e6) : std::round(r.range(0, 2000) * 8) / 8; }
  double positive(double hi) { return r.range(0.001, hi); }
  // Elements of a braced list are evaluated left to right, so x is drawn before y with every
  // compiler; as arguments of a plain call the order would be open.
  geom::Point point() { return {coord(), coord()}; }
  geom::Point unit_point() { return {r.unit(), r.unit()}; }
  Color color() { return {r.unit_f(), r.unit_f(), r.unit_f(), r.chance(0.7) ? 1.0f : r.unit_f()}; }
  geom::Transform transform() {
    // Half of the transforms only move. The others combine a rotation by `a` with one scale `s`
    // for both axes; their determinant is s * s, at least 0.01, so no transform made here is
    // singular.
    if (r.chance(0.5)) return {1, 0, 0, 1, coord(), coord()};
    const double a = r.range(-3.14159, 3.14159);
    const double s = r.range(0.1, 4);
    return {std::cos(a) * s, std::sin(a) * s, -std::sin(a) * s, std::cos(a) * s, coord(), coord()};
  }
  NodeId id_from(const std::vector<NodeId>& pool) {
    // The pool decides whether an id refers to something: an entry of it when there is one, else a
    // random number. Both random forms avoid 0, one by setting the lowest bit, the other by adding
    // 1.
    if (!pool.empty()) return r.of(pool);
    // Alone: anywhere in the 64-bit space, often past 2^53.
    return r.chance(0.3) ? r.u64() | 1 : r.below(100000) + 1;
  }

  // ---- paints and effects

  Paint paint() {
    Paint p;
    // With paints on, 0 and 1 are both solid, 2 and 3 both gradients, 4 an image and 5 a pattern;
    // an image becomes solid when images are off or the document has no key to name. With paints
    // off no number is drawn and every paint is solid.
    const std::size_t kind = o.paints ? r.below(6) : 0;
    if (kind == 2 || kind == 3) {
      Gradient g;
      g.kind = r.pick<GradientKind>(4);
      // One to four stops. Their positions are drawn independently, so they can come out of order
      // or coincide.
      for (std::size_t n = r.below(4) + 1; n > 0; --n) g.stops.push_back({r.unit_f(), color()});
      g.from = unit_point();
      g.to = unit_point();
      g.width = unit_point();
      p.kind = std::move(g);
    } else if (kind == 4 && o.images && (!pools.images.empty() || pools.all.empty())) {
      ImagePaint im;
      im.image = pools.images.empty() ? ident("img") : r.of(pools.images);
      im.scale_mode = r.pick<ScaleMode>(4);
      im.scale = positive(4);
      im.rotation = static_cast<std::int32_t>(r.below(4));
      if (rarely()) im.crop = transform();
      if (rich()) {
        auto f = [&] { return r.unit_f() * 2 - 1; };
        im.filters = {f(), f(), f(), f(), f(), f(), f()};
      }
      p.kind = std::move(im);
    } else if (kind == 5) {
      PatternPaint pat;
      pat.source = id_from(pools.all);
      pat.tile = r.pick<PatternTile>(3);
      pat.scale = positive(4);
      pat.spacing = {r.range(0, 50), r.range(0, 50)};
      pat.align = r.pick<PatternAlign>(3);
      p.kind = pat;
    } else {
      p.kind = SolidPaint{color()};
    }
    if (rich()) p.opacity = r.unit_f();
    p.visible = !r.chance(0.1);
    if (rarely()) p.blend = r.pick<BlendMode>(kBlendModeCount);
    return p;
  }
  std::vector<Paint> paints(std::size_t max) {
    std::vector<Paint> out;
    for (std::size_t n = r.below(max + 1); n > 0; --n) out.push_back(paint());
    return out;
  }

  Effect effect() {
    Effect e;
    e.visible = !r.chance(0.1);
    auto shadow = [&](Shadow& s) {
      s.color = color();
      s.offset = {r.range(-20, 20), r.range(-20, 20)};
      s.radius = r.range(0, 40);
      s.spread = r.range(-10, 10);
      if (rarely()) s.blend = r.pick<BlendMode>(kBlendModeCount);
      s.show_behind = r.chance(0.2);
    };
    auto blur = [&](Blur& b) {
      b.radius = r.range(0, 50);
      b.blur_type = r.pick<BlurType>(2);
      b.start_radius = r.range(0, 20);
      b.start = unit_point();
      b.end = unit_point();
    };
    switch (r.below(7)) {
      case 0: {
        DropShadow s;
        shadow(s);
        e.kind = s;
        break;
      }
      case 1: {
        InnerShadow s;
        shadow(s);
        e.kind = s;
        break;
      }
      case 2: {
        LayerBlur b;
        blur(b);
        e.kind = b;
        break;
      }
      case 3: {
        BackgroundBlur b;
        blur(b);
        e.kind = b;
        break;
      }
      case 4: {
        Noise n;
        n.mode = r.pick<NoiseMode>(3);
        n.size = r.range(0.01, 10);
        if (r.chance(0.3)) n.size_y = r.range(0.01, 10);
        n.density = r.unit();
        n.color = color();
        n.secondary = color();
        n.opacity = r.unit_f();
        if (rarely()) n.blend = r.pick<BlendMode>(kBlendModeCount);
        e.kind = n;
        break;
      }
      case 5: {
        Texture t;
        t.size = r.range(0.01, 10);
        if (r.chance(0.3)) t.size_y = r.range(0.01, 10);
        t.radius = r.range(0, 20);
        t.clip_to_shape = r.chance(0.5);
        e.kind = t;
        break;
      }
      default: {
        Glass g;
        g.light_angle = r.range(-180, 180);
        g.light_intensity = r.unit();
        g.refraction = r.unit();
        g.depth = r.range(0, 100);
        g.dispersion = r.unit();
        g.frost = r.range(0, 50);
        g.splay = r.unit();
        e.kind = g;
        break;
      }
    }
    return e;
  }

  StrokeProps stroke() {
    StrokeProps s;
    s.weight = r.range(0, 20);
    s.align = r.pick<StrokeAlign>(3);
    if (rarely()) s.sides = std::array<double, 4>{r.range(0, 8), r.range(0, 8), r.range(0, 8), r.range(0, 8)};
    s.cap_start = r.pick<StrokeCap>(8);
    s.cap_end = r.pick<StrokeCap>(8);
    s.join = r.pick<StrokeJoin>(3);
    s.miter_limit = r.range(1, 20);
    if (rich()) {
      for (std::size_t n = r.below(4) + 1; n > 0; --n) s.dashes.push_back(positive(20));
    }
    if (rarely()) {
      // Positions start at 0 and rise by 0.05 to 0.5, held at 1, so they never fall but 1 can
      // repeat: steps of 0.45 give 0, 0.45, 0.9, 1, 1. The last point may lie short of 1.
      WidthProfile wp;
      double t = 0;
      for (std::size_t n = r.below(4) + 2; n > 0; --n) {
        wp.points.push_back({t, r.range(0, 2), r.range(-1, 1)});
        t = std::min(1.0, t + r.range(0.05, 0.5));
      }
      s.width_profile = std::move(wp);
    }
    if (rarely()) {
      Brush b;
      b.preset = name();
      b.spacing = r.range(0.1, 5);
      b.size_jitter = r.unit();
      b.rotation_jitter = r.unit();
      b.scatter = r.unit();
      b.seed = static_cast<std::uint32_t>(r.u64());
      s.brush = std::move(b);
    }
    return s;
  }

  // ---- layout

  AutoLayout auto_layout() {
    AutoLayout a;
    a.mode = r.pick<LayoutMode>(3);
    a.wrap = r.chance(0.3);
    a.gap = r.range(0, 40);
    a.cross_gap = r.range(0, 40);
    a.padding = {r.range(0, 40), r.range(0, 40), r.range(0, 40), r.range(0, 40)};
    a.main_align = r.pick<MainAlign>(6);
    a.cross_align = r.pick<CrossAlign>(4);
    a.content_align = r.pick<ContentAlign>(2);
    a.grid_columns = static_cast<std::uint32_t>(r.below(5) + 1);
    a.grid_rows = static_cast<std::uint32_t>(r.below(5) + 1);
    // Only grids get explicit tracks, and then one for each column and row, so the lists agree
    // with the counts. Other modes still draw counts, from 1 to 5.
    if (a.mode == LayoutMode::Grid && rich()) {
      for (std::uint32_t i = 0; i < a.grid_columns; ++i) a.column_tracks.push_back({r.pick<Sizing>(3), r.range(1, 200)});
      for (std::uint32_t i = 0; i < a.grid_rows; ++i) a.row_tracks.push_back({r.pick<Sizing>(3), r.range(1, 200)});
    }
    a.strokes_included = r.chance(0.7);
    a.reverse_z = r.chance(0.1);
    return a;
  }
  ChildLayout child_layout() {
    ChildLayout c;
    c.sizing_h = r.pick<Sizing>(3);
    c.sizing_v = r.pick<Sizing>(3);
    c.absolute = r.chance(0.1);
    // The ranges of minimum and maximum meet only at 100, so a layer that gets both never has a
    // minimum above its maximum.
    if (r.chance(0.3)) c.min_w = r.range(0, 100);
    if (r.chance(0.3)) c.max_w = r.range(100, 1000);
    if (r.chance(0.3)) c.min_h = r.range(0, 100);
    if (r.chance(0.3)) c.max_h = r.range(100, 1000);
    // Cells run from 0 to 3 and spans from 0 to 2 without a look at the parent, whose grid may
    // have fewer columns or rows than the cell asks for.
    if (r.chance(0.2)) c.grid_column = static_cast<std::uint32_t>(r.below(4));
    if (r.chance(0.2)) c.grid_row = static_cast<std::uint32_t>(r.below(4));
    c.grid_column_span = static_cast<std::uint32_t>(r.below(3));
    c.grid_row_span = static_cast<std::uint32_t>(r.below(3));
    if (r.chance(0.2)) c.grid_align_h = r.pick<GridCellAlign>(3);
    if (r.chance(0.2)) c.grid_align_v = r.pick<GridCellAlign>(3);
    return c;
  }
  LayoutGrid layout_grid() {
    LayoutGrid g;
    g.kind = r.pick<GridKind>(3);
    g.size = r.range(1, 100);
    g.count = static_cast<std::uint32_t>(r.below(12) + 1);
    g.gutter = r.range(0, 40);
    g.offset = r.range(0, 40);
    g.align = r.pick<GridAlign>(4);
    g.color = color();
    g.visible = !r.chance(0.2);
    return g;
  }
  std::vector<Guide> guides() {
    std::vector<Guide> out;
    for (std::size_t n = r.below(4); n > 0; --n) out.push_back({r.chance(0.5), coord()});
    return out;
  }
  ExportSetting export_setting() {
    ExportSetting e;
    switch (r.below(3)) {
      case 0: e.size = ExportByScale{r.range(0.5, 4)}; break;
      case 1: e.size = ExportByWidth{r.range(1, 4000)}; break;
      default: e.size = ExportByHeight{r.range(1, 4000)}; break;
    }
    if (r.chance(0.5)) e.suffix = "@" + std::to_string(r.below(4) + 1) + "x";
    e.format = r.pick<ExportFormat>(5);
    e.print = {r.range(0, 10), r.chance(0.3), r.chance(0.3), r.chance(0.2)};
    e.contents_only = r.chance(0.8);
    e.include_bounding_box = r.chance(0.2);
    e.svg_outline_text = r.chance(0.8);
    e.svg_id_attribute = r.chance(0.2);
    e.svg_simplify_stroke = r.chance(0.8);
    return e;
  }

  // ---- variables and expressions

  VariableValue variable_value(VariableType type) {
    switch (type) {
      case VariableType::Color: return {VariableValue::Color{color()}};
      case VariableType::Number: return {VariableValue::Number{coord()}};
      case VariableType::String: return {VariableValue::String{text()}};
      case VariableType::Boolean: return {VariableValue::Boolean{r.chance(0.5)}};
    }
    return {};
  }
  const Variable* some_variable() { return pools.variables.empty() ? nullptr : r.of(pools.variables); }
  std::string variable_id() {
    const Variable* v = some_variable();
    return v ? v->id : ident("VariableID:");
  }
  Expr expr(int depth) {
    // Numbers 1 and 3 are operators, which recurse with `depth` - 1. At depth 0 the draw is
    // `below(2) * 2`, so 0 or 2, both without operands, and the recursion ends: `expr(3)` nests at
    // most three operators and has at most eight leaves.
    const std::size_t pick = depth <= 0 ? r.below(2) * 2 : r.below(5);
    switch (pick) {
      case 1:
      case 3: {
        const auto op = r.pick<ExprOp>(14);
        std::vector<Expr> args;
        // Two operators take one operand and all others two; the operands' types are not fitted to
        // the operator.
        const std::size_t count = (op == ExprOp::Not || op == ExprOp::Negate) ? 1 : 2;
        for (std::size_t i = 0; i < count; ++i) args.push_back(expr(depth - 1));
        return Expr::op(op, std::move(args));
      }
      case 2: {
        if (!pools.collections.empty()) return Expr::mode(r.of(pools.collections)->id);
        return Expr::mode(ident("VariableCollectionId:"));
      }
      case 4: {
        const Variable* v = some_variable();
        // Picks among the modes the variable has a value in, so the mode named is one that this
        // variable knows.
        if (v && !v->values.empty()) {
          auto it = v->values.begin();
          std::advance(it, static_cast<std::ptrdiff_t>(r.below(v->values.size())));
          return Expr::in_mode(v->id, it->first);
        }
        return Expr::in_mode(variable_id(), ident("mode:"));
      }
      default: {
        if (r.chance(0.2)) return Expr::alias(variable_id());
        return {Expr::Value{variable_value(r.pick<VariableType>(4))}};
      }
    }
  }

  // ---- prototyping

  Action action(int depth) {
    Action a;
    // Kinds 8 to 10 are out of reach without variables. A conditional holds further actions, so
    // once `depth` is used up it becomes a plain navigation, which ends the recursion.
    const std::size_t kinds = (o.variables ? 11 : 8);
    std::size_t k = r.below(kinds);
    if (k == 10 && depth <= 0) k = 0;
    switch (k) {
      case 0: a.value = Action::Navigate{id_from(pools.frames), r.chance(0.3)}; break;
      case 1: a.value = Action::Back{}; break;
      case 2: {
        Action::ScrollTo s{id_from(pools.frames), std::nullopt};
        // No offset and [0, 0] are one place, written alike: never the latter.
        if (r.chance(0.5)) s.offset = geom::Point{r.range(1, 500), coord()};
        a.value = s;
        break;
      }
      case 3: {
        Action::OpenOverlay ov;
        ov.dest = id_from(pools.frames);
        ov.position = r.pick<OverlayPosition>(8);
        ov.close_on_outside = r.chance(0.7);
        if (r.chance(0.4)) ov.background = color();
        // A manual position gets an offset in every case, other positions one time in five.
        if (ov.position == OverlayPosition::Manual || r.chance(0.2)) ov.offset = point();
        a.value = ov;
        break;
      }
      case 4: a.value = Action::SwapOverlay{id_from(pools.frames)}; break;
      case 5: a.value = Action::CloseOverlay{}; break;
      case 6: a.value = Action::OpenUrl{"https://example.com/" + std::to_string(r.below(1000))}; break;
      case 7: a.value = Action::ChangeTo{id_from(pools.components)}; break;
      case 8: {
        Action::SetVariable sv;
        const Variable* v = some_variable();
        sv.variable = v ? v->id : variable_id();
        if (r.chance(0.5)) {
          // A known variable gets a value of its own type; an invented id has no type to go by, so
          // a number is used.
          sv.value = variable_value(v ? v->resolved_type : VariableType::Number);
        } else {
          sv.expr = expr(3);
        }
        a.value = std::move(sv);
        break;
      }
      case 9: {
        Action::SetVariableMode sm;
        if (!pools.collections.empty()) {
          const Collection* c = r.of(pools.collections);
          sm.collection = c->id;
          sm.mode = c->modes.empty() ? ident("mode:") : r.of(c->modes).id;
        } else {
          sm.collection = ident("VariableCollectionId:");
          sm.mode = ident("mode:");
        }
        a.value = std::move(sm);
        break;
      }
      default: {
        Action::Conditional c;
        for (std::size_t n = r.below(2) + 1; n > 0; --n) {
          ConditionalBlock b;
          // `n` counts down, so `n > 1` means more blocks follow: each of those has a condition,
          // and only the last block may lack one.
          if (n > 1 || r.chance(0.5)) b.condition = expr(2);
          for (std::size_t m = r.below(2) + 1; m > 0; --m) b.actions.push_back(action(depth - 1));
          c.blocks.push_back(std::move(b));
        }
        a.value = std::move(c);
        break;
      }
    }
    return a;
  }
  Interaction interaction() {
    Interaction in;
    switch (r.below(10)) {
      case 0: in.trigger.value = Trigger::OnClick{}; break;
      case 1: in.trigger.value = Trigger::OnHover{}; break;
      case 2: in.trigger.value = Trigger::OnPress{}; break;
      case 3: in.trigger.value = Trigger::OnDrag{}; break;
      case 4: in.trigger.value = Trigger::MouseEnter{}; break;
      case 5: in.trigger.value = Trigger::MouseLeave{}; break;
      case 6: in.trigger.value = Trigger::MouseDown{}; break;
      case 7: in.trigger.value = Trigger::MouseUp{}; break;
      case 8: in.trigger.value = Trigger::AfterDelay{static_cast<std::uint32_t>(r.below(10000))}; break;
      default: in.trigger.value = Trigger::KeyPress{std::string(kKeys[r.below(kKeys.size())])}; break;
    }
    for (std::size_t n = r.below(3) + 1; n > 0; --n) in.actions.push_back(action(2));
    // Drawn even when the transition takes no direction, so the choice of transition does not
    // shift the draws after it.
    const auto dir = r.pick<Direction>(4);
    switch (r.below(8)) {
      case 0: in.transition.value = Transition::Instant{}; break;
      case 1: in.transition.value = Transition::Dissolve{}; break;
      case 2: in.transition.value = Transition::SmartAnimate{}; break;
      case 3: in.transition.value = Transition::MoveIn{dir}; break;
      case 4: in.transition.value = Transition::MoveOut{dir}; break;
      case 5: in.transition.value = Transition::Push{dir}; break;
      case 6: in.transition.value = Transition::SlideIn{dir}; break;
      default: in.transition.value = Transition::SlideOut{dir}; break;
    }
    in.duration_ms = static_cast<std::uint32_t>(r.below(5000));
    switch (r.below(13)) {
      case 0: in.easing.value = Easing::Linear{}; break;
      case 1: in.easing.value = Easing::EaseIn{}; break;
      case 2: in.easing.value = Easing::EaseOut{}; break;
      case 3: in.easing.value = Easing::EaseInOut{}; break;
      case 4: in.easing.value = Easing::EaseInBack{}; break;
      case 5: in.easing.value = Easing::EaseOutBack{}; break;
      case 6: in.easing.value = Easing::EaseInOutBack{}; break;
      case 7: in.easing.value = Easing::Gentle{}; break;
      case 8: in.easing.value = Easing::Quick{}; break;
      case 9: in.easing.value = Easing::Bouncy{}; break;
      case 10: in.easing.value = Easing::Slow{}; break;
      case 11: in.easing.value = Easing::CustomBezier{r.unit(), r.range(-1, 2), r.unit(), r.range(-1, 2)}; break;
      default: in.easing.value = Easing::CustomSpring{r.range(0.1, 10), r.range(1, 1000), r.range(1, 100)}; break;
    }
    in.delay_ms = static_cast<std::uint32_t>(r.below(3) == 0 ? r.below(2000) : 0);
    return in;
  }
  PrototypeSettings prototype_settings() {
    PrototypeSettings p;
    if (rich()) {
      p.device = r.chance(0.5) ? "None" : name();
      p.background = color();
      p.rotation = r.pick<DeviceRotation>(2);
      p.color = r.chance(0.5) ? "" : name();
      p.custom_size = {r.range(100, 3000), r.range(100, 3000)};
      p.responsive = r.chance(0.3);
    }
    return p;
  }

  // ---- text

  TextStyle text_style(bool allow_fills) {
    TextStyle s;
    // Unless the draw is rich the style stays at its defaults. `allow_fills` is false for the
    // shared text styles of `make_styles` and true for text layers and their runs.
    if (!rich()) return s;
    s.font_family = kFonts[r.below(kFonts.size())];
    s.font_style = kFontStyles[r.below(kFontStyles.size())];
    s.font_size = r.range(4, 200);
    switch (r.below(3)) {
      case 0: s.line_height.value = LineHeight::Auto{}; break;
      case 1: s.line_height.value = LineHeight::Pixels{r.range(4, 100)}; break;
      default: s.line_height.value = LineHeight::Percent{r.range(50, 300)}; break;
    }
    if (r.chance(0.5)) {
      s.letter_spacing.value = LetterSpacing::Pixels{r.range(-5, 20)};
    } else {
      s.letter_spacing.value = LetterSpacing::Percent{r.range(-10, 50)};
    }
    s.decoration = r.pick<TextDecoration>(3);
    if (rarely()) {
      DecorationLook d;
      d.style = r.pick<DecorationStyle>(3);
      d.thickness.value = LineHeight::Pixels{r.range(0.5, 4)};
      d.offset.value = LineHeight::Percent{r.range(0, 50)};
      d.skip_ink = r.chance(0.5);
      if (r.chance(0.5)) d.color = color();
      s.decoration_look = std::move(d);
    }
    s.text_case = r.pick<TextCase>(5);
    if (allow_fills && r.chance(0.3)) s.fills = paints(2);
    if (r.chance(0.1)) s.link = "https://example.com/" + std::to_string(r.below(100));
    if (r.chance(0.2)) s.variations["wght"] = std::round(r.range(100, 900));
    if (r.chance(0.1) && !pools.styles[1].empty()) s.style_id = r.of(pools.styles[1]);
    return s;
  }
  TextData text_data() {
    TextData t;
    t.characters = text(20);
    if (r.chance(0.3)) t.characters += "\n" + text(10);
    t.style = text_style(true);
    // Run bounds below are counted in characters by `char_count`, not in bytes, since the text can
    // have multi-byte pieces.
    const std::uint64_t len = base::utf8::char_count(t.characters);
    if (rich() && len > 2) {
      std::uint64_t at = 0;
      // Each run begins where the one before ended and has at least one character. With `len` 10,
      // a draw of 3 gives 0 to 4, then a draw of 5 gives 4 to 10, and the loop stops as nothing is
      // left. Runs thus ascend without overlap, but may leave the end of the text uncovered.
      for (std::size_t n = r.below(3) + 1; n > 0 && at < len; --n) {
        const std::uint64_t end = std::min<std::uint64_t>(len, at + 1 + r.below(len - at));
        t.runs.push_back({at, end, text_style(true)});
        at = end;
      }
    }
    if (rich()) {
      t.auto_resize = r.pick<TextAutoResize>(4);
      t.align_h = r.pick<TextAlignH>(4);
      t.align_v = r.pick<TextAlignV>(3);
      t.paragraph_spacing = r.range(0, 20);
      t.paragraph_indent = r.range(0, 20);
      t.list = r.pick<ListStyle>(3);
      t.list_spacing = r.range(0, 10);
      t.hanging_punctuation = r.chance(0.2);
      t.hanging_list = r.chance(0.2);
      t.leading_trim = r.pick<LeadingTrim>(2);
      t.max_lines = static_cast<std::uint32_t>(r.below(3) == 0 ? r.below(10) : 0);
    }
    if (rarely()) {
      for (std::size_t n = r.below(3) + 1; n > 0; --n) {
        t.paragraphs.push_back({r.pick<ListStyle>(3), static_cast<std::uint8_t>(r.below(5))});
      }
    }
    if (rarely()) t.features[r.chance(0.5) ? "liga" : "tnum"] = r.chance(0.5);
    if (rarely()) t.path = TextPath{"M0 0 L" + std::to_string(r.below(500)) + " 0", r.unit(), r.chance(0.5)};
    return t;
  }

  VectorNetwork network() {
    VectorNetwork net;
    const std::size_t count = r.below(6) + 2;
    for (std::size_t i = 0; i < count; ++i) {
      Vertex v{coord(), coord(), 0, {}, {}, {}};
      if (r.chance(0.2)) v.radius = r.range(0, 20);
      if (r.chance(0.2)) v.mirror = r.pick<HandleMirror>(3);
      if (r.chance(0.1)) v.cap = r.pick<StrokeCap>(8);
      if (r.chance(0.1)) v.join = r.pick<StrokeJoin>(3);
      net.vertices.push_back(v);
    }
    // A closed outline joins the last vertex back to the first through the modulo: four vertices
    // give 0-1, 1-2, 2-3, 3-0, and an open chain stops at 2-3. There are at least two vertices, so
    // even an open chain has a segment.
    const bool closed = r.chance(0.5);
    const std::size_t segs = closed ? count : count - 1;
    for (std::size_t i = 0; i < segs; ++i) {
      Segment s{i, (i + 1) % count, {}, {}};
      if (r.chance(0.3)) {
        s.ta = {r.range(-50, 50), r.range(-50, 50)};
        s.tb = {r.range(-50, 50), r.range(-50, 50)};
      }
      net.segments.push_back(s);
    }
    if (closed && r.chance(0.7)) {
      // A region's loop lists segment indexes, here all of them in drawing order; it is made only
      // for a closed outline, as an open chain bounds no area.
      Region reg;
      std::vector<std::uint64_t> loop;
      for (std::size_t i = 0; i < segs; ++i) loop.push_back(i);
      reg.loops.push_back(std::move(loop));
      reg.winding = r.pick<Winding>(2);
      net.regions.push_back(std::move(reg));
    }
    return net;
  }

  PropDef prop_def() {
    switch (r.below(5)) {
      case 0: return BooleanProp{r.chance(0.5)};
      case 1: return TextProp{text()};
      case 2: {
        InstanceSwapProp p{id_from(pools.components), {}};
        for (std::size_t n = r.below(3); n > 0; --n) p.preferred.push_back(id_from(pools.components));
        return p;
      }
      case 3: {
        VariantProp p;
        // At least one option is made before the default is picked, because `of` needs a list that
        // is not empty; the default is thus always one of the options.
        for (std::size_t n = r.below(3) + 1; n > 0; --n) p.options.push_back(name());
        p.default_value = r.of(p.options);
        return p;
      }
      default: {
        SlotProp p;
        for (std::size_t n = r.below(3); n > 0; --n) p.preferred.push_back(id_from(pools.components));
        return p;
      }
    }
  }
  base::json::Value prop_value(int depth) {
    namespace j = base::json;
    // Cases 6 and 7 hold further values and are drawn only while `depth` is above 0, so
    // `prop_value(2)` nests arrays and objects at most two deep.
    switch (r.below(depth > 0 ? 8 : 6)) {
      case 0: return j::Value();
      case 1: return j::Value(r.chance(0.5));
      case 2: return j::Value(text());
      case 3: return j::Value(r.u64());
      case 4: return j::Value(-static_cast<std::int64_t>(r.below(1000)) - 1);
      // The result is used unchecked, which rests on `coord` giving finite numbers only.
      case 5: return *j::Value::from_f64(coord());
      case 6: {
        j::Array a;
        for (std::size_t n = r.below(3); n > 0; --n) a.push_back(prop_value(depth - 1));
        return j::Value(std::move(a));
      }
      default: {
        j::Object obj;
        for (std::size_t n = r.below(3); n > 0; --n) obj.insert(name(), prop_value(depth - 1));
        return j::Value(std::move(obj));
      }
    }
  }

  NodeKind kind(NodeType type) {
    switch (type) {
      case NodeType::Page: {
        kinds::Page p;
        if (rich()) p.background = color();
        if (o.prototyping && !pools.frames.empty() && rich()) {
          for (std::size_t n = r.below(3) + 1; n > 0; --n) p.flows.push_back({name(), r.of(pools.frames), text()});
        }
        if (o.prototyping) p.prototype = prototype_settings();
        if (o.layout && rich()) p.guides = guides();
        return {p};
      }
      case NodeType::Section: return {kinds::Section{r.chance(0.2)}};
      case NodeType::Ellipse: {
        kinds::Ellipse e;
        if (rich()) e = {r.range(0, 6.28), r.range(0, 6.283185307179586), r.range(0, 0.99)};
        return {e};
      }
      case NodeType::Polygon: return {kinds::Polygon{static_cast<std::uint32_t>(r.below(10) + 3)}};
      case NodeType::Star: return {kinds::Star{static_cast<std::uint32_t>(r.below(10) + 3), r.range(0.1, 0.9)}};
      case NodeType::Vector: return {kinds::Vector{network()}};
      case NodeType::Text: {
        kinds::Text t;
        static_cast<TextData&>(t) = text_data();
        return {std::move(t)};
      }
      case NodeType::BooleanOp: return {kinds::BooleanOp{r.pick<BoolOp>(4)}};
      case NodeType::Component: {
        kinds::Component c;
        if (rich()) c.description = text(10);
        if (o.components && rich()) {
          for (std::size_t n = r.below(4); n > 0; --n) c.props[name() + "#" + std::to_string(r.below(1000))] = prop_def();
        }
        return {std::move(c)};
      }
      case NodeType::ComponentSet: return {kinds::ComponentSet{rich() ? text(10) : std::string()}};
      case NodeType::Instance: {
        kinds::Instance in;
        in.component = id_from(pools.components);
        if (rich()) {
          for (std::size_t n = r.below(4); n > 0; --n) in.props[name()] = prop_value(2);
        }
        return {std::move(in)};
      }
      default: return NodeKind::of_type(type);
    }
  }

  std::map<std::string, std::string, std::less<>> text_map(std::size_t max) {
    std::map<std::string, std::string, std::less<>> m;
    // An equal key overwrites the earlier value, and `text` can be empty, so the map may hold
    // fewer entries than were drawn, and an empty key.
    for (std::size_t n = r.below(max + 1); n > 0; --n) m[text(3)] = text(4);
    return m;
  }

  // Every field of one layer; `parent` and `children` are the caller's.
  Node node(NodeId id, NodeType type) {
    Node n = Node::make(id, kind(type), name(), size(), size());
    const bool page = type == NodeType::Page;
    // Pages keep the defaults of what places or shows a layer within a parent: transform,
    // visibility, lock, opacity and blend here, auto layout, child layout and mask further down.
    if (!page) {
      if (rich()) n.transform = transform();
      if (r.chance(0.1)) n.visible = false;
      if (r.chance(0.05)) n.locked = true;
      if (rich()) n.opacity = r.unit_f();
      if (rarely()) n.blend = r.pick<BlendMode>(kBlendModeCount);
    }
    if (r.chance(0.7)) n.fills = paints(3);
    // When a flag such as `o.strokes` is off, `&&` skips the draw behind it, so turning one part
    // off also changes what is drawn for the others.
    if (o.strokes && rich()) n.strokes = paints(2);
    if (o.strokes && rich()) n.stroke = stroke();
    if (o.effects && rich()) {
      std::vector<Effect> effects;
      for (std::size_t k = r.below(3) + 1; k > 0; --k) effects.push_back(effect());
      n.cold_mut().effects = std::move(effects);
    }
    if (rich())
      n.cold_mut().corners = {{r.range(0, 40), r.range(0, 40), r.range(0, 40), r.range(0, 40)}, r.unit()};
    if (o.layout && rich()) n.constraints = {r.pick<HConstraint>(5), r.pick<VConstraint>(5)};
    if (o.layout && is_container(type) && !page && rich()) n.layout = auto_layout();
    if (o.layout && !page && rarely()) n.child_layout = child_layout();
    if (is_frame_like(type) && r.chance(0.5)) n.clip = true;
    if (!page && rarely()) {
      n.is_mask = true;
      n.mask_type = r.pick<MaskType>(3);
    }
    if (rarely()) n.bool_op = r.pick<BoolOp>(4);
    if (r.chance(0.1)) n.constrain_proportions = true;
    if (o.components && rarely()) n.cold_mut().source = id_from(pools.component_layers);
    if (o.components && type == NodeType::Instance && r.chance(0.3)) n.exposed = true;
    if (rarely()) fill_rare(n, type);
    return n;
  }

  void fill_rare(Node& n, NodeType type) {
    // At `richness` 1 a quarter of the layers come here, and as each group below has a chance of
    // its own, a layer still gets only some of them.
    NodeRare& rare = n.rare_mut();
    const bool page = type == NodeType::Page;
    if (o.layout && r.chance(0.4)) {
      for (std::size_t k = r.below(3) + 1; k > 0; --k) rare.grids.push_back(layout_grid());
    }
    if (o.layout && !page && r.chance(0.3)) rare.guides = guides();
    if (o.exports && r.chance(0.4)) {
      for (std::size_t k = r.below(2) + 1; k > 0; --k) rare.exports.push_back(export_setting());
    }
    if (o.prototyping && r.chance(0.5)) {
      for (std::size_t k = r.below(2) + 1; k > 0; --k) rare.interactions.push_back(interaction());
      rare.overflow = r.pick<Overflow>(4);
      rare.scroll_position = r.pick<ScrollPosition>(3);
    }
    if (o.styles && r.chance(0.5)) {
      // `k` is an index into `pools.styles`. Half of the references stay absent. An empty pool
      // yields an invented id only for a lone layer; in a document it yields none, so these
      // references never name a style the document lacks.
      auto ref = [&](std::size_t k) -> std::optional<std::string> {
        if (!r.chance(0.5)) return std::nullopt;
        if (!pools.styles[k].empty()) return r.of(pools.styles[k]);
        return pools.all.empty() ? std::optional<std::string>(ident("S:")) : std::nullopt;
      };
      rare.styles = {ref(0), ref(0), ref(2), ref(3), type == NodeType::Text ? ref(1) : std::nullopt};
    }
    if (o.variables && r.chance(0.5)) {
      for (std::size_t k = r.below(3) + 1; k > 0; --k) rare.bound[std::string(kFieldNames[r.below(kFieldNames.size())])] = variable_id();
      if (!pools.collections.empty()) {
        const Collection* c = r.of(pools.collections);
        if (!c->modes.empty()) rare.var_modes[c->id] = r.of(c->modes).id;
      } else if (pools.all.empty()) {
        rare.var_modes[ident("VariableCollectionId:")] = ident("mode:");
      }
    }
    if (o.dev && r.chance(0.5)) {
      // Inside a document only frames and sections carry a status; a lone layer may have any type.
      // `make_snapshots` later picks out the layers marked ready here.
      if (type == NodeType::Frame || type == NodeType::Section || pools.all.empty()) {
        rare.dev_status = r.pick<DevStatus>(3);
        rare.dev_changed = rare.dev_status != DevStatus::None && r.chance(0.3);
      }
      if (r.chance(0.5)) rare.dev_note = text(8);
      for (std::size_t k = r.below(3); k > 0; --k) {
        Annotation a{text(6), {}, std::nullopt};
        for (std::size_t m = r.below(3); m > 0; --m) a.properties.push_back(std::string(kFieldNames[r.below(kFieldNames.size())]));
        if (!pools.categories.empty() && r.chance(0.5)) a.category = r.of(pools.categories);
        rare.annotations.push_back(std::move(a));
      }
      for (std::size_t k = r.below(2); k > 0; --k) rare.code_links.push_back({"tsx", "./" + name(), name(), text(6)});
      for (std::size_t k = r.below(2); k > 0; --k) rare.dev_resources.push_back({name(), "https://example.com/" + std::to_string(r.below(99))});
    }
    if (o.components && r.chance(0.4)) {
      for (std::size_t k = r.below(3) + 1; k > 0; --k) rare.overrides.insert(std::string(kFieldNames[r.below(kFieldNames.size())]));
      for (std::size_t k = r.below(2); k > 0; --k) rare.prop_refs[std::string(kFieldNames[r.below(kFieldNames.size())])] = name() + "#1";
    }
    if (r.chance(0.3)) rare.plugin_data = text_map(3);
  }

  // ---- the document

  NodeType layer_type(NodeType parent_type, std::size_t depth) {
    // Checked first and without regard to `depth`, because a component set is given nothing but
    // components.
    if (parent_type == NodeType::ComponentSet) return NodeType::Component;
    // A type's share is the number of times it is listed: 4 of 24 for frames, 3 for rectangles and
    // texts, 2 for groups and instances, 1 for the rest.
    static constexpr std::array<NodeType, 24> kPlain = {
        NodeType::Frame,     NodeType::Frame,   NodeType::Frame,     NodeType::Group,     NodeType::Group,
        NodeType::Rectangle, NodeType::Rectangle, NodeType::Rectangle, NodeType::Ellipse, NodeType::Polygon,
        NodeType::Star,      NodeType::Line,    NodeType::Vector,    NodeType::Text,      NodeType::Text,
        NodeType::Text,      NodeType::BooleanOp, NodeType::Component, NodeType::ComponentSet, NodeType::Instance,
        NodeType::Instance,  NodeType::Section, NodeType::Slice,     NodeType::Frame};
    // A refused type is drawn again, eight draws at most; after that the rectangle below, which no
    // option or depth forbids, ends the search.
    for (int tries = 0; tries < 8; ++tries) {
      const NodeType t = kPlain[r.below(kPlain.size())];
      if (t == NodeType::Text && !o.text) continue;
      if (t == NodeType::Vector && !o.vectors) continue;
      if ((t == NodeType::Component || t == NodeType::ComponentSet || t == NodeType::Instance) && !o.components) continue;
      if (t == NodeType::Section && parent_type != NodeType::Page && parent_type != NodeType::Section) continue;
      // `depth` is the parent's. A container is refused where it could hold no children: with
      // `max_depth` 3, a parent at depth 2 gets no containers, as 2 + 1 reaches the limit.
      if (is_container(t) && depth + 1 >= o.max_depth) continue;
      return t;
    }
    return NodeType::Rectangle;
  }

  void make_styles(Document& doc) {
    for (std::size_t n = r.below(6) + 2; n > 0; --n) {
      Style s;
      s.id = "S:" + std::to_string(r.u64() % 1000000000) + ",";
      s.name = name();
      if (rich()) s.description = text(8);
      const std::size_t k = r.below(4);
      switch (k) {
        case 0: s.kind.value = StyleKind::Paint{paints(2)}; break;
        case 1: s.kind.value = StyleKind::Text{text_style(false)}; break;
        case 2: {
          std::vector<Effect> effects;
          for (std::size_t m = r.below(2) + 1; m > 0; --m) effects.push_back(effect());
          s.kind.value = StyleKind::Effect{std::move(effects)};
          break;
        }
        default: s.kind.value = StyleKind::Grid{{layout_grid()}}; break;
      }
      if (o.variables && !doc.variables.variables.empty() && r.chance(0.3)) {
        s.bound["fills/0/color"] = r.of(doc.variables.variables.items()).id;
      }
      // `k` must keep meaning the same here as in the switch above, since layers look styles up by
      // this index. The id is copied before the style is moved away.
      pools.styles[k].push_back(s.id);
      doc.styles.mut().push_back(std::move(s));
    }
  }

  void make_variables(Document& doc) {
    Variables& vars = doc.variables;
    for (std::size_t n = r.below(3) + 1; n > 0; --n) {
      Collection c;
      // The count in the middle makes the id unique whatever number follows, as in
      // "VariableCollectionId:2:417"; mode ids build on it and add their own index.
      c.id = "VariableCollectionId:" + std::to_string(vars.collections.size() + 1) + ":" + std::to_string(r.below(999));
      c.name = name();
      for (std::size_t m = r.below(3) + 1; m > 0; --m) c.modes.push_back({c.id + "/m" + std::to_string(c.modes.size()), name()});
      // Only an earlier collection is extended, so no chain loops.
      if (!vars.collections.empty() && r.chance(0.2)) c.extends = r.of(vars.collections.get()).id;
      vars.collections.mut().push_back(std::move(c));
    }
    for (std::size_t n = r.below(10) + 2; n > 0; --n) {
      const Collection& c = r.of(vars.collections.get());
      Variable v;
      v.id = "VariableID:" + std::to_string(vars.variables.size() + 1) + ":" + std::to_string(r.below(999));
      v.name = name() + "/" + name();
      v.collection = c.id;
      v.resolved_type = r.pick<VariableType>(4);
      // Gathered afresh for each variable: the `push_back` at the end of the loop may move the
      // elements these pointers lead to.
      std::vector<const Variable*> same_type;
      for (const Variable& earlier : vars.variables) {
        if (earlier.resolved_type == v.resolved_type) same_type.push_back(&earlier);
      }
      for (const Mode& m : c.modes) {
        // An alias names an earlier variable of the same type: no cycles.
        if (!same_type.empty() && r.chance(0.2)) {
          v.values[m.id] = {VariableValue::Alias{r.of(same_type)->id}};
        } else {
          v.values[m.id] = variable_value(v.resolved_type);
        }
      }
      if (rich()) v.description = text(8);
      if (r.chance(0.3)) v.scopes = std::vector<std::string>{"ALL_FILLS", "WIDTH_HEIGHT"};
      v.hidden_from_publishing = r.chance(0.1);
      if (r.chance(0.3)) v.code_syntax["WEB"] = "var(--" + std::to_string(r.below(100)) + ")";
      if (r.chance(0.1)) v.overrides.insert(c.id);
      vars.variables.push_back(std::move(v));
    }
    // Pointers are taken only now that both lists are complete; taken during the loops, a later
    // `push_back` could leave them dangling.
    for (const Collection& c : vars.collections) pools.collections.push_back(&c);
    for (const Variable& v : vars.variables) pools.variables.push_back(&v);
  }

  void make_images(Document& doc) {
    for (std::size_t n = r.below(3) + 1; n > 0; --n) {
      // Three draws once named the image; they stay so that the rest of the
      // stream is unchanged. The key is the bytes' own, as for every image
      // that enters a document, so generated documents can be saved.
      for (int skipped = 0; skipped < 3; ++skipped) (void)r.u64();
      auto bytes = std::make_shared<std::vector<std::uint8_t>>();
      for (std::size_t i = 0; i < 16; ++i) bytes->push_back(static_cast<std::uint8_t>(r.u64()));
      std::string key = image_key(*bytes).value_or(std::string(kImageKeyLength, '0'));
      doc.images.insert_or_assign(key, ImageValue{static_cast<std::uint32_t>(r.below(500) + 1),
                                                  static_cast<std::uint32_t>(r.below(500) + 1), std::move(bytes)});
      pools.images.emplace_back(std::move(key));
    }
  }

  Document document() {
    // The pools are emptied but the stream is not restarted, so a second call goes on from where
    // the first ended. Images and variables come before styles because a style's paints name image
    // keys and its bindings name variables, and the layers drawn later name all three.
    pools = {};
    Document doc(name());
    // The constructor has put in page 1. Its listing is dropped here, and its record goes when
    // `replace_nodes` sets the whole map.
    doc.pages.clear();
    doc.current_page.reset();
    doc.color_profile = r.chance(0.2) ? ColorProfile::DisplayP3 : ColorProfile::Srgb;
    if (o.images) make_images(doc);
    if (o.variables) make_variables(doc);
    if (o.styles) make_styles(doc);
    if (o.dev && rich()) {
      std::vector<AnnotationCategory> cats;
      for (std::size_t n = r.below(3) + 1; n > 0; --n) cats.push_back({ident("cat"), name(), color()});
      for (const auto& c : cats) pools.categories.push_back(c.id);
      doc.annotation_categories = std::move(cats);
    }
    for (std::size_t n = r.below(3); n > 0; --n) doc.document_colors.push_back(color());
    if (o.images && rich()) doc.image_presets.push_back({name(), {0.1f, 0.2f, -0.3f, 0, 0, 0.5f, 0}});

    // The tree: types and parents first, so every layer can name any other.
    struct Slot {
      NodeType type;
      std::optional<NodeId> parent;
      std::size_t depth;
    };
    // A slot's index plus 1 is its layer's id, for every slot made below; the pages come first and
    // take ids from 1. Code that turns an id into a slot or node therefore subtracts 1.
    std::vector<Slot> slots;
    // At least one page even for `o.pages` 0, so `containers` is never empty and comments find a
    // page.
    const std::size_t page_count = std::max<std::size_t>(1, o.pages);
    for (std::size_t i = 0; i < page_count; ++i) slots.push_back({NodeType::Page, std::nullopt, 0});
    std::vector<std::size_t> containers;
    for (std::size_t i = 0; i < page_count; ++i) containers.push_back(i);
    for (std::size_t i = 0; i < o.layers; ++i) {
      // Recent containers are likelier, so the tree grows deep as well as wide.
      const std::size_t pick = r.chance(0.6) && containers.size() > 1
                                   ? containers[containers.size() - 1 - r.below(std::min<std::size_t>(containers.size(), 8))]
                                   : containers[r.below(containers.size())];
      // A copy rather than a reference, since the `push_back` below can reallocate `slots`.
      const Slot parent = slots[pick];
      const NodeType t = layer_type(parent.type, parent.depth);
      slots.push_back({t, static_cast<NodeId>(pick + 1), parent.depth + 1});
      // The depth test is needed again: a component under a set did not pass the one in
      // `layer_type`, and beyond the limit it must stay without children.
      if (is_container(t) && parent.depth + 1 < o.max_depth) containers.push_back(slots.size() - 1);
    }
    // The library page, outside the page list, holding a copied component.
    std::optional<NodeId> store;
    if (o.libraries && o.components && rich()) {
      // After the first push `slots.size()` is the page's id, and the later ones follow it: with
      // 11 slots before, page 12, component 13, rectangle 14. `make_libraries` counts on this
      // order when it names `store` + 1 and + 2. None of them enters `containers`, so random
      // layers stay out of the library page.
      slots.push_back({NodeType::Page, std::nullopt, 0});
      store = slots.size();
      slots.push_back({NodeType::Component, store, 1});
      slots.push_back({NodeType::Rectangle, static_cast<NodeId>(slots.size()), 2});
    }

    for (std::size_t i = 0; i < slots.size(); ++i) {
      const NodeId id = i + 1;
      pools.all.push_back(id);
      if (slots[i].type == NodeType::Frame) pools.frames.push_back(id);
      if (slots[i].type == NodeType::Component) pools.components.push_back(id);
    }
    for (std::size_t i = 0; i < slots.size(); ++i) {
      const auto& p = slots[i].parent;
      if (p && (slots[*p - 1].type == NodeType::Component || slots[*p - 1].type == NodeType::ComponentSet)) {
        pools.component_layers.push_back(i + 1);
      }
    }
    // Names of frames and components fall back to the first page: some
    // record, never a dangling id.
    const bool components_exist = !pools.components.empty();
    if (pools.frames.empty()) pools.frames.push_back(1);
    if (pools.components.empty()) pools.components.push_back(1);

    std::vector<Node> nodes;
    nodes.reserve(slots.size());
    for (std::size_t i = 0; i < slots.size(); ++i) {
      NodeType t = slots[i].type;
      // An instance without any component to copy is a frame.
      if (t == NodeType::Instance && !components_exist) t = NodeType::Frame;
      Node n = node(i + 1, t);
      n.parent = slots[i].parent;
      if (n.is(NodeType::Page)) {
        n.parent.reset();
        if (n.rare().guides.size()) n.rare_mut().guides.clear();
      }
      nodes.push_back(std::move(n));
    }
    // Child lists are derived from the parents in one pass, so both sides agree, and each list
    // comes out in ascending id order.
    for (std::size_t i = 0; i < slots.size(); ++i) {
      if (slots[i].parent) nodes[*slots[i].parent - 1].children.push_back(i + 1);
    }

    NodeMap map;
    for (Node& n : nodes) {
      const NodeId id = n.id;
      if (n.is(NodeType::Page) && (!store || id != *store)) doc.pages.push_back(id);
      map.set(id, NodeRef(std::move(n)));
    }
    doc.replace_nodes(std::move(map));
    doc.current_page = doc.pages.empty() ? std::optional<NodeId>() : std::optional<NodeId>(doc.pages.front());
    // One past the highest id used: 14 slots leave 15 as the next id.
    doc.next_id = slots.size() + 1;

    // These three read the document, so they run once its records and page list are in place;
    // comments and snapshots look layers up in it.
    if (o.libraries) make_libraries(doc, store);
    if (o.comments) make_comments(doc);
    if (o.dev) make_snapshots(doc);
    // Drops the pointers into this document's variable lists before it is handed to the caller.
    pools = {};
    return doc;
  }

  void make_libraries(Document& doc, std::optional<NodeId> store) {
    // `rich` comes first, so its draw is made with a store too; a store page always gets its
    // libraries, as its component would otherwise have no import entry.
    if (!rich() && !store) return;
    Libraries libs;
    const std::string lib = ident("lib-");
    libs.enabled.push_back({lib, name(), "/libraries/" + name() + ".svn", r.below(50)});
    if (store) {
      libs.store = *store;
      ImportedComponent c;
      c.library = lib;
      c.key = r.u64();
      c.root = *store + 1;
      c.version = r.below(20) + 1;
      c.ids[r.u64()] = *store + 1;
      c.ids[r.u64()] = *store + 2;
      libs.components.push_back(std::move(c));
    }
    // The links name only styles, collections and variables that the document has, each chosen
    // about three times in ten.
    for (const Style& s : doc.styles) {
      if (r.chance(0.3)) libs.styles.push_back({lib, ident("key"), s.id, r.below(9) + 1});
    }
    for (const Collection& c : doc.variables.collections) {
      if (r.chance(0.3)) libs.collections.push_back({lib, ident("key"), c.id, r.below(9) + 1});
    }
    for (const Variable& v : doc.variables.variables) {
      if (r.chance(0.3)) libs.variables.push_back({lib, ident("key"), v.id, r.below(9) + 1});
    }
    doc.libraries = base::Cow<Libraries>(std::move(libs));
  }

  Message message() {
    Message m{name(), text(12), r.below(2'000'000'000) + 1'600'000'000'000, 0, {}};
    if (r.chance(0.2)) m.edited = m.created + r.below(100000);
    if (r.chance(0.3)) m.reactions.push_back({"👍", {name(), name()}});
    return m;
  }

  void make_comments(Document& doc) {
    for (std::size_t n = r.below(4); n > 0; --n) {
      Comment c;
      c.id = doc.comments.size() + 1;
      c.page = r.of(doc.pages);
      c.x = coord();
      c.y = coord();
      if (r.chance(0.5)) {
        const Node* page = doc.node(c.page);
        // The anchor is a direct child of the comment's page. `of` returns a reference into the
        // temporary vector, which lives until the id has been copied at the end of the statement.
        if (page && !page->children.empty()) c.anchor = r.of(page->children.to_vector());
      }
      c.message = message();
      c.resolved = r.chance(0.2);
      for (std::size_t m = r.below(3); m > 0; --m) c.replies.push_back(message());
      if (r.chance(0.5)) c.read_by = std::vector<std::string>{c.message.author};
      doc.comments.mut().push_back(std::move(c));
    }
  }

  // Snapshots of the frames marked ready for dev: the frame and its layers.
  void make_snapshots(Document& doc) {
    for (const auto& [id, rec] : doc.nodes()) {
      if (rec->rare().dev_status != DevStatus::ReadyForDev) continue;
      auto snap = std::make_shared<DevSnapshot>();
      std::vector<NodeId> todo{id};
      for (std::size_t i = 0; i < todo.size() && snap->nodes.size() < 64; ++i) {
        const Node* n = doc.node(todo[i]);
        if (!n) continue;
        // A separate copy, so edits to the document do not reach the snapshot.
        snap->nodes.push_back(std::make_shared<const Node>(*n));
        todo.insert(todo.end(), n->children.begin(), n->children.end());
      }
      doc.dev_snapshots[id] = std::move(snap);
    }
  }
};

DocumentGenerator::DocumentGenerator(GeneratorOptions options) : state_(std::make_unique<State>(options)) {}
// Defaulted here, where `State` is complete, as `unique_ptr` needs the full type to delete it.
DocumentGenerator::~DocumentGenerator() = default;

Document DocumentGenerator::document() { return state_->document(); }

Node DocumentGenerator::node(NodeId id, NodeType type) {
  state_->pools = {};
  Node n = state_->node(id, type);
  if (type == NodeType::Page) {
    if (!n.rare().guides.empty()) n.rare_mut().guides.clear();
    return n;
  }
  Rng& r = state_->r;
  // Parent and children are random ids with no records behind them; only container types get
  // children, up to three.
  if (r.chance(0.7)) n.parent = state_->id_from({});
  if (is_container(type)) {
    for (std::size_t k = r.below(4); k > 0; --k) n.children.push_back(state_->id_from({}));
  }
  return n;
}

// Takes from the same stream as the documents and layers, so each call changes what is made next.
std::uint64_t DocumentGenerator::next_u64() { return state_->r.u64(); }

const GeneratorOptions& DocumentGenerator::options() const { return state_->o; }

// Makes a new generator for each call, so equal options begin the same stream again.
Document generate_document(const GeneratorOptions& options) { return DocumentGenerator(options).document(); }

}  // namespace sketvane::doc
