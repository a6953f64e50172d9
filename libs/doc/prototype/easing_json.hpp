#pragma once

// The JSON form of an easing curve, externally tagged: the eleven fixed
// curves are their names as strings (also read from a one-key object whose
// value is null); the two custom curves are one-key objects holding their
// numbers, {"customBezier": {"x1", "y1", "x2", "y2"}} and
// {"customSpring": {"mass", "stiffness", "damping"}}, every number required.
// The bare name of a custom curve is refused: it would carry no numbers. A
// fixed curve's one-key form takes null only, never {}.

#include <string>

#include "base/json/typed.hpp"
#include "doc/prototype/easing.hpp"

namespace sketvane::doc {

constexpr auto json_describe(base::json::Tag<Easing::CustomBezier>) {
  namespace j = base::json;
  using B = Easing::CustomBezier;
  return j::struct_variant<B>("Easing::CustomBezier", j::field("x1", &B::x1), j::field("y1", &B::y1),
                              j::field("x2", &B::x2), j::field("y2", &B::y2));
}

constexpr auto json_describe(base::json::Tag<Easing::CustomSpring>) {
  namespace j = base::json;
  using S = Easing::CustomSpring;
  return j::struct_variant<S>("Easing::CustomSpring", j::field("mass", &S::mass),
                              j::field("stiffness", &S::stiffness), j::field("damping", &S::damping));
}

// The curves; Easing holds them in its `value` member (see its codec below).
constexpr auto json_describe(base::json::Tag<decltype(Easing::value)>) {
  namespace j = base::json;
  return j::externally_tagged<decltype(Easing::value)>(
      "Easing", j::unit<Easing::Linear>("linear"), j::unit<Easing::EaseIn>("easeIn"),
      j::unit<Easing::EaseOut>("easeOut"), j::unit<Easing::EaseInOut>("easeInOut"),
      j::unit<Easing::EaseInBack>("easeInBack"), j::unit<Easing::EaseOutBack>("easeOutBack"),
      j::unit<Easing::EaseInOutBack>("easeInOutBack"), j::unit<Easing::Gentle>("gentle"),
      j::unit<Easing::Quick>("quick"), j::unit<Easing::Bouncy>("bouncy"), j::unit<Easing::Slow>("slow"),
      j::fields<Easing::CustomBezier>("customBezier"), j::fields<Easing::CustomSpring>("customSpring"));
}

}  // namespace sketvane::doc

namespace sketvane::base::json {

template <>
struct Codec<doc::Easing> {
  using V = decltype(doc::Easing::value);
  static std::string expecting() { return Codec<V>::expecting(); }
  template <class N>
  static bool read(const N& n, doc::Easing& out, ReadContext& ctx) {
    // A fixed curve's one-key form holds null alone, in buffered content too
    // (where other unit names also take {}).
    if (n.kind() == Kind::Object && n.as_object().size() == 1) {
      const auto& e = *n.as_object().begin();
      static constexpr std::string_view kFixed[] = {"linear",     "easeIn",      "easeOut",       "easeInOut",
                                                    "easeInBack", "easeOutBack", "easeInOutBack", "gentle",
                                                    "quick",      "bouncy",      "slow"};
      bool fixed = false;
      for (std::string_view name : kFixed) fixed = fixed || e.key == name;
      if (fixed && e.value.kind() == Kind::Object && e.value.as_object().empty()) {
        return fail_type(ctx, e.value, "unit");
      }
    }
    return Codec<V>::read(n, out.value, ctx);
  }
  [[nodiscard]] static std::expected<Value, Error> to_value(const doc::Easing& e) { return Codec<V>::to_value(e.value); }
  static void write_text(const doc::Easing& e, TextWriter& w) { Codec<V>::write_text(e.value, w); }
};

}  // namespace sketvane::base::json
