/*
 * Turns one pointer request into a complete list of events or one error text, never a partial
 * list. The position is settled first, then pressures and modifiers, which every event of the
 * request shares or is interpolated from, and last the kind, which decides how many events are
 * made. Values are read through one helper holding the request and its form, so the sequence logic
 * is the same for both senders. Nothing is kept between calls.
 */
#include "engine/core/pointer_event.hpp"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "base/quote_input.hpp"
#include "engine/core/args.hpp"

namespace sketvane::engine {

namespace {

namespace json = base::json;

constexpr std::uint64_t kDefaultSteps = 8;
constexpr std::uint64_t kMaxSteps = 200;

// Holds a reference to the request, so it must not outlive the call that received it.
struct Reader {
  const json::Value& params;
  PointerJsonForm form;

  bool agent() const { return form == PointerJsonForm::Agent; }

  const json::Value* member(std::string_view name) const {
    return params.is_object() ? params.find(name) : nullptr;
  }

  std::optional<double> number(const json::Value& v) const {
    if (agent()) return value_as_number(v);
    return v.is_number() ? v.number_as_f64() : std::nullopt;
  }

  // A missing member and an unreadable one both give none, so in the control form an "x" sent as a
  // string counts as not given and the screen position is tried.
  std::optional<double> number_of(std::string_view name) const {
    const json::Value* v = member(name);
    return v ? number(*v) : std::nullopt;
  }

  bool flag(std::string_view name) const {
    const json::Value* v = member(name);
    if (!v) return false;
    if (agent()) return value_as_bool(*v).value_or(false);
    return v->is_bool() && v->as_bool();
  }

  std::optional<float> pressure(std::string_view name) const {
    const std::optional<double> p = number_of(name);
    // NaN must be dropped before the clamp, which would let it through; infinity is dropped too
    // rather than becoming 1. A finite 1.5 becomes 1.
    if (!p || !std::isfinite(*p)) return std::nullopt;
    return static_cast<float>(std::clamp(*p, 0.0, 1.0));
  }

  // Items after the second are ignored, so [3, 4, 9] reads as (3, 4).
  std::optional<std::array<double, 2>> pair(const json::Value& v) const {
    const json::ArrayView items = v.as_array();
    if (items.size() < 2) return std::nullopt;
    const std::optional<double> x = number(items[0]);
    const std::optional<double> y = number(items[1]);
    if (!x || !y) return std::nullopt;
    return std::array<double, 2>{*x, *y};
  }

  std::string no_position() const {
    return agent() ? "pass x, y (page coordinates) or sx, sy (screen)" : "pass x, y (page) or sx, sy (screen)";
  }
  std::string unknown_kind(std::string_view kind) const {
    return "unknown pointer kind `" + base::quote_input(kind) + "`" +
           (agent() ? " (down|move|up|click|double|hover|drag)" : "");
  }
  std::string bad_to() const { return agent() ? "bad `to`: expected [x, y]" : "bad `to`"; }
};

// Covers the kinds that make exactly one event; none sends the caller on to "click", "drag" and
// the error.
std::optional<PointerKind> single_kind(std::string_view name, bool agent) {
  if (name == "down") return PointerKind::Down;
  if (name == "move") return PointerKind::Move;
  if (name == "up") return PointerKind::Up;
  if (name == "hover") return PointerKind::Hover;
  if (name == "double" || (agent && (name == "dblclick" || name == "doubleclick"))) return PointerKind::Double;
  return std::nullopt;
}

}  // namespace

std::expected<std::vector<PointerEvent>, std::string> pointer_events_for(const json::Value& params, double zoom,
                                                                         const ScreenToPage& to_page,
                                                                         PointerJsonForm form) {
  const Reader in{params, form};
  std::array<double, 2> at{};
  // Page coordinates win when both pairs are readable; x without y is ignored.
  if (auto x = in.number_of("x"), y = in.number_of("y"); x && y) {
    at = {*x, *y};
  } else if (auto sx = in.number_of("sx"), sy = in.number_of("sy"); sx && sy) {
    // An empty converter is tested first because calling an empty std::function throws.
    auto page = to_page ? to_page(*sx, *sy) : std::nullopt;
    if (!page) {
      if (in.agent()) return std::unexpected(in.no_position());
      return std::unexpected(std::string("sx, sy need the canvas to convert them to the page, and it isn't available yet"));
    }
    at = *page;
  } else {
    return std::unexpected(in.no_position());
  }
  const std::optional<float> p0 = in.pressure("pressure");
  const std::optional<float> given_p1 = in.pressure("pressureTo");
  const std::optional<float> p1 = given_p1 ? given_p1 : p0;
  const json::Value* kind_value = in.member("kind");
  // A missing kind, or one that is not a string, means a click.
  const std::string kind(kind_value && kind_value->is_string() ? kind_value->as_string() : "click");
  PointerEvent base;
  base.zoom = zoom;
  base.shift = in.flag("shift");
  base.alt = in.flag("alt");
  base.cmd = in.flag("cmd");
  base.ctrl = in.flag("ctrl");
  auto make = [&](PointerKind k, std::array<double, 2> p, std::optional<float> pr) {
    PointerEvent e = base;
    e.kind = k;
    e.x = p[0];
    e.y = p[1];
    // Derived from the page point even when the request gave sx and sy. At zoom 2, page x going
    // from 10 to 15 gives 20 to 30, the right screen distance.
    e.sx = p[0] * zoom;
    e.sy = p[1] * zoom;
    e.pressure = pr;
    return e;
  };
  using K = PointerKind;
  if (auto single = single_kind(kind, in.agent())) return std::vector{make(*single, at, p0)};
  if (kind == "click") return std::vector{make(K::Down, at, p0), make(K::Up, at, p0)};
  if (kind != "drag") return std::unexpected(in.unknown_kind(kind));
  const json::Value* to_value = in.member("to");
  if (!to_value || !to_value->is_array()) return std::unexpected(std::string("drag needs `to: [x, y]`"));
  const auto to = in.pair(*to_value);
  if (!to) return std::unexpected(in.bad_to());
  std::uint64_t steps = kDefaultSteps;
  // Zero becomes 1, which keeps the division below valid, and 500 becomes 200; any other kind of
  // value leaves the default.
  if (const json::Value* s = in.member("steps"); s && s->kind() == json::Kind::U64)
    steps = std::clamp<std::uint64_t>(s->as_u64(), 1, kMaxSteps);
  std::vector<PointerEvent> events;
  events.reserve(steps + 2);
  events.push_back(make(K::Down, at, p0));
  // Counts from 1 because the press already stands at the start. From x 0 to 10 in 4 steps the
  // moves lie at 2.5, 5, 7.5 and 10, and pressure 0.2 to 1 gives 0.4, 0.6, 0.8 and 1.
  for (std::uint64_t i = 1; i <= steps; ++i) {
    const double n = static_cast<double>(steps);
    const double t = static_cast<double>(i) / n;
    // The last move lands on "to" itself.
    const std::array<double, 2> p =
        i == steps ? *to
                   : std::array<double, 2>{at[0] + ((*to)[0] - at[0]) * static_cast<double>(i) / n,
                                           at[1] + ((*to)[1] - at[1]) * static_cast<double>(i) / n};
    std::optional<float> pr;
    if (p0 && p1) pr = static_cast<float>(static_cast<double>(*p0) + (static_cast<double>(*p1) - *p0) * t);
    events.push_back(make(K::Move, p, pr));
  }
  events.push_back(make(K::Up, *to, p1));
  return events;
}

}  // namespace sketvane::engine
