#include "doc/paint/color_json.hpp"

#include <array>
#include <cmath>
#include <optional>

#include "base/json/typed.hpp"

namespace sketvane::doc {

constexpr auto json_describe(base::json::Tag<ColorProfile>) {
  return base::json::enumeration<ColorProfile>("ColorProfile", "srgb", "displayP3");
}

std::expected<ColorProfile, base::json::Error> color_profile_from_value(const base::json::Value& v,
                                                                        std::string_view field) {
  auto r = base::json::from_value<ColorProfile>(v);
  if (r) return *r;
  base::json::Error e = std::move(r.error());
  e.message = std::string(field) + ": " + e.message;
  return std::unexpected(std::move(e));
}

}  // namespace sketvane::doc

namespace sketvane::base::json {

template struct EnumCodec<doc::ColorProfile>;

namespace {

constexpr std::string_view kNoForm = "data did not match any variant of untagged enum ColorRepr";

// Any JSON number narrowed to a float. A number beyond the float's range
// becomes infinite here; the clamp turns it into 0.
template <class N>
std::optional<float> component(const N& n) {
  switch (n.kind()) {
    case Kind::U64: return static_cast<float>(static_cast<double>(n.as_u64()));
    case Kind::I64: return static_cast<float>(static_cast<double>(n.as_i64()));
    case Kind::F64: return static_cast<float>(n.as_f64());
    default: return std::nullopt;
  }
}

// The object form: "r", "g", "b" required, "a" 1 when absent, other keys
// skipped. Any failure only means the value is not in this form.
template <class N>
std::optional<doc::Color> object_form(const N& n) {
  if (n.kind() != Kind::Object) return std::nullopt;
  std::array<std::optional<float>, 4> c{};
  for (const auto& e : n.as_object()) {
    static constexpr std::string_view kKeys = "rgba";
    if (e.key.size() != 1) continue;
    const auto at = kKeys.find(e.key[0]);
    if (at == std::string_view::npos) continue;
    if (c[at]) return std::nullopt;  // a component given twice
    c[at] = component(e.value);
    if (!c[at]) return std::nullopt;
  }
  if (!c[0] || !c[1] || !c[2]) return std::nullopt;
  return doc::Color::clamped(*c[0], *c[1], *c[2], c[3].value_or(1.0f));
}

template <class N>
bool read_color(const N& n, doc::Color& out, ReadContext& ctx) {
  if (auto c = object_form(n)) {
    out = *c;
    return true;
  }
  if (n.kind() == Kind::Array) {
    const auto& elems = n.as_array();
    std::array<float, 4> c{0, 0, 0, 1};
    bool numbers = true;
    for (std::size_t i = 0; i < elems.size() && numbers; ++i) {
      auto x = component(elems[i]);
      if (!x) numbers = false;
      else if (i < 4) c[i] = *x;
    }
    if (numbers) {
      // The array matched its form; its length is judged only now, so a wrong
      // length is reported as such rather than as no form at all.
      if (elems.size() != 3 && elems.size() != 4) {
        return fail(ctx, n, "colour arrays have 3 or 4 components");
      }
      out = doc::Color::clamped(c[0], c[1], c[2], c[3]);
      return true;
    }
  }
  if (n.kind() == Kind::String) {
    const std::string_view text = n.as_string();
    auto parsed = doc::Color::parse(text);
    // Text is taken as parsed, unclamped; a non-finite component never enters
    // the document.
    if (!parsed || !std::isfinite(parsed->r) || !std::isfinite(parsed->g) || !std::isfinite(parsed->b) ||
        !std::isfinite(parsed->a)) {
      return fail(ctx, n, "not a colour: " + std::string(text));
    }
    out = *parsed;
    return true;
  }
  return fail(ctx, n, std::string(kNoForm));
}

}  // namespace

bool Codec<doc::Color>::read(const Value& n, doc::Color& out, ReadContext& ctx) {
  return read_color(n, out, ctx);
}

bool Codec<doc::Color>::read(const Content& n, doc::Color& out, ReadContext& ctx) {
  return read_color(n, out, ctx);
}

std::expected<Value, Error> Codec<doc::Color>::to_value(const doc::Color& c) {
  Object obj;
  for (auto [key, x] : {std::pair{"r", c.r}, std::pair{"g", c.g}, std::pair{"b", c.b}, std::pair{"a", c.a}}) {
    auto v = Codec<float>::to_value(x);
    if (!v) return std::unexpected(std::move(v.error()));
    obj.insert(key, std::move(*v));
  }
  return Value(std::move(obj));
}

void Codec<doc::Color>::write_text(const doc::Color& c, TextWriter& w) {
  w.begin_object();
  w.key("r");
  w.f32(c.r);
  w.key("g");
  w.f32(c.g);
  w.key("b");
  w.f32(c.b);
  w.key("a");
  w.f32(c.a);
  w.end_object();
}

}  // namespace sketvane::base::json
