/*
 * Describes how triggers, transitions, actions, interactions, flows and prototype settings map to
 * JSON, and builds their codecs from those descriptions. Each json_describe overload names a
 * type's fields and says which may be absent or are left out on writing. Trigger, Transition and
 * Action wrap a variant, so their codecs pass straight to the variant's codec and the wrapper
 * leaves no level in the JSON. Actions can contain blocks that contain actions, so reading and
 * writing both recurse; that loop passes through BlocksCodec, which bounds it. The descriptions
 * must come before the instantiations that use them.
 */
#include "doc/prototype/prototype_json.hpp"

#include <optional>

#include "base/json/nesting_guard.hpp"
#include "base/json/typed.hpp"
#include "doc/prototype/easing_json.hpp"
#include "doc/variables/expr_json.hpp"
#include "doc/variables/variable_json.hpp"

namespace sketvane::doc {

namespace j = base::json;

namespace prototype_json_detail {

// How many conditional actions enclose the one being read or written, on this
// thread. Readers and writers recurse once per level; this is their bound.
struct ConditionalNestingTag;
using NestingGuard = j::NestingGuard<ConditionalNestingTag, kMaxConditionalNesting>;

// A conditional's "blocks": a list of blocks, one nesting level deeper.
struct BlocksCodec {
  using Blocks = std::vector<ConditionalBlock>;
  static std::string expecting() { return j::Codec<Blocks>::expecting(); }
  template <class N>
  static bool read(const N& n, Blocks& out, j::ReadContext& ctx) {
    // Held until the whole list is read, so the count covers enclosing conditionals and siblings
    // do not add up. It must be taken before delegating, since the inner codec is what leads back
    // here for nested conditionals.
    NestingGuard guard;
    if (!guard.ok()) return j::fail(ctx, n, std::string(kActionsTooDeep));
    return j::Codec<Blocks>::read(n, out, ctx);
  }
  [[nodiscard]] static std::expected<j::Value, j::Error> to_value(const Blocks& blocks) {
    NestingGuard guard;
    // The same bound as for reading, so a tree built in memory with deeper nesting gives an error
    // and is not written in a form the reader would refuse.
    if (!guard.ok()) return std::unexpected(j::Error{std::string(kActionsTooDeep)});
    return j::Codec<Blocks>::to_value(blocks);
  }
  static void write_text(const Blocks& blocks, j::TextWriter& w) {
    NestingGuard guard;
    if (!guard.ok()) {
      // This function returns nothing, so the failure is recorded on the writer, and no part of
      // the block list is written.
      w.fail(j::Error{std::string(kActionsTooDeep)});
      return;
    }
    j::Codec<Blocks>::write_text(blocks, w);
  }
};

// A scroll-to offset: [x, y], where no offset and [0, 0] are the same place.
// Absent reads as none; a zero offset reads as none too and is not written,
// so a value read always writes back to itself. Null is refused.
struct ScrollOffsetCodec {
  using Offset = std::optional<geom::Point>;
  static std::string expecting() { return j::Codec<geom::Point>::expecting(); }
  template <class N>
  static bool read(const N& n, Offset& out, j::ReadContext& ctx) {
    // Read into a local first, so a malformed point leaves the caller's offset as it was.
    geom::Point p;
    if (!j::Codec<geom::Point>::read(n, p, ctx)) return false;
    if (is_zero(p)) {
      out.reset();
    } else {
      out = p;
    }
    return true;
  }
  [[nodiscard]] static std::expected<j::Value, j::Error> to_value(const Offset& o) {
    // No offset becomes [0, 0], the same place, so this form needs no null, which the reader would
    // refuse. Field writing normally skips such an offset through omitted().
    return j::Codec<geom::Point>::to_value(o.value_or(geom::Point{}));
  }
  static void write_text(const Offset& o, j::TextWriter& w) {
    j::Codec<geom::Point>::write_text(o.value_or(geom::Point{}), w);
  }
  // -0.0 counts as zero; a NaN does not.
  static bool is_zero(const geom::Point& p) { return p.x == 0 && p.y == 0; }
  // Covers a zero point set in memory as well as none: an offset of {0, 0} is left out and comes
  // back as none, while {0, 5} is written.
  static bool omitted(const Offset& o) { return !o || is_zero(*o); }
};

}  // namespace prototype_json_detail

using prototype_json_detail::BlocksCodec;
using prototype_json_detail::ScrollOffsetCodec;

// ---- triggers

constexpr auto json_describe(j::Tag<Trigger::AfterDelay>) {
  return j::struct_variant<Trigger::AfterDelay>("Trigger::AfterDelay", j::field("ms", &Trigger::AfterDelay::ms));
}

constexpr auto json_describe(j::Tag<Trigger::KeyPress>) {
  return j::struct_variant<Trigger::KeyPress>("Trigger::KeyPress", j::field("key", &Trigger::KeyPress::key));
}

// The tag sits beside the variant's own fields, as in {"type":"afterDelay","ms":500}. The entries
// follow the order of the variant's alternatives; keep the two in step when adding one.
constexpr auto json_describe(base::json::Tag<decltype(Trigger::value)>) {
  using T = Trigger;
  return j::internally_tagged<decltype(T::value)>(
      "Trigger", "type", j::unit<T::OnClick>("onClick"), j::unit<T::OnHover>("onHover"),
      j::unit<T::OnPress>("onPress"), j::unit<T::OnDrag>("onDrag"), j::unit<T::MouseEnter>("mouseEnter"),
      j::unit<T::MouseLeave>("mouseLeave"), j::unit<T::MouseDown>("mouseDown"), j::unit<T::MouseUp>("mouseUp"),
      j::fields<T::AfterDelay>("afterDelay"), j::fields<T::KeyPress>("keyPress"));
}

// ---- transitions: the five moving ones carry a direction, left by default
// and always written.

template <class M>
constexpr auto direction_variant(std::string_view name) {
  return j::struct_variant<M>(name, j::field("direction", &M::direction).defaulted());
}

constexpr auto json_describe(j::Tag<Transition::MoveIn>) {
  return direction_variant<Transition::MoveIn>("Transition::MoveIn");
}
constexpr auto json_describe(j::Tag<Transition::MoveOut>) {
  return direction_variant<Transition::MoveOut>("Transition::MoveOut");
}
constexpr auto json_describe(j::Tag<Transition::Push>) {
  return direction_variant<Transition::Push>("Transition::Push");
}
constexpr auto json_describe(j::Tag<Transition::SlideIn>) {
  return direction_variant<Transition::SlideIn>("Transition::SlideIn");
}
constexpr auto json_describe(j::Tag<Transition::SlideOut>) {
  return direction_variant<Transition::SlideOut>("Transition::SlideOut");
}

// The first three carry no data and are described by name alone; the others use the direction
// fields described above.
constexpr auto json_describe(base::json::Tag<decltype(Transition::value)>) {
  using T = Transition;
  return j::internally_tagged<decltype(T::value)>(
      "Transition", "type", j::unit<T::Instant>("instant"), j::unit<T::Dissolve>("dissolve"),
      j::unit<T::SmartAnimate>("smartAnimate"), j::fields<T::MoveIn>("moveIn"), j::fields<T::MoveOut>("moveOut"),
      j::fields<T::Push>("push"), j::fields<T::SlideIn>("slideIn"), j::fields<T::SlideOut>("slideOut"));
}

// ---- actions

constexpr auto json_describe(j::Tag<Action::Navigate>) {
  using A = Action::Navigate;
  // Leaving out false loses nothing, because an absent field reads as false. The alias lets the
  // camel-case spelling be read too.
  return j::struct_variant<A>(
      "Action::Navigate", j::field("dest", &A::dest),
      j::field("preserve_scroll", &A::preserve_scroll).alias("preserveScroll").defaulted().omit_if_false());
}

constexpr auto json_describe(j::Tag<Action::ScrollTo>) {
  using A = Action::ScrollTo;
  // The default and the omit rule belong together: without the default, a scroll-to action written
  // with no offset could not be read back.
  return j::struct_variant<A>("Action::ScrollTo", j::field("dest", &A::dest),
                              j::field("offset", &A::offset)
                                  .with_codec<ScrollOffsetCodec>()
                                  .defaulted()
                                  .omit_if(&ScrollOffsetCodec::omitted));
}

constexpr auto json_describe(j::Tag<Action::OpenOverlay>) {
  using A = Action::OpenOverlay;
  // The offset uses the plain optional form here, unlike the scroll-to one, because [0, 0] and
  // none differ: zero puts a manually placed overlay at the opening layer's top-left, none puts it
  // below that layer. Position and close_on_outside have no omit rule, so they are written even at
  // their defaults.
  return j::struct_variant<A>(
      "Action::OpenOverlay", j::field("dest", &A::dest), j::field("position", &A::position).defaulted(),
      j::field("close_on_outside", &A::close_on_outside).alias("closeOnOutside").defaulted(),
      j::field("background", &A::background).defaulted(),
      j::field("offset", &A::offset).defaulted().omit_if_none());
}

constexpr auto json_describe(j::Tag<Action::SwapOverlay>) {
  return j::struct_variant<Action::SwapOverlay>("Action::SwapOverlay", j::field("dest", &Action::SwapOverlay::dest));
}

constexpr auto json_describe(j::Tag<Action::OpenUrl>) {
  return j::struct_variant<Action::OpenUrl>("Action::OpenUrl", j::field("url", &Action::OpenUrl::url));
}

constexpr auto json_describe(j::Tag<Action::ChangeTo>) {
  return j::struct_variant<Action::ChangeTo>("Action::ChangeTo", j::field("dest", &Action::ChangeTo::dest));
}

// "value" is required although null (no value) is allowed: a set-variable
// action always says what it sets, even when an expression computes it.
constexpr auto json_describe(j::Tag<Action::SetVariable>) {
  using A = Action::SetVariable;
  return j::struct_variant<A>("Action::SetVariable", j::field("variable", &A::variable),
                              j::field("value", &A::value).required(),
                              j::field("expr", &A::expr).defaulted().omit_if_none());
}

constexpr auto json_describe(j::Tag<Action::SetVariableMode>) {
  using A = Action::SetVariableMode;
  return j::struct_variant<A>("Action::SetVariableMode", j::field("collection", &A::collection),
                              j::field("mode", &A::mode));
}

constexpr auto json_describe(j::Tag<Action::Conditional>) {
  using A = Action::Conditional;
  // The custom codec is what counts the nesting level; with the ordinary list codec the recursion
  // would have no bound.
  return j::struct_variant<A>("Action::Conditional", j::field("blocks", &A::blocks).with_codec<BlocksCodec>());
}

// The conditional entry closes the loop: its blocks hold actions, which are described by this same
// variant.
constexpr auto json_describe(base::json::Tag<decltype(Action::value)>) {
  using A = Action;
  return j::internally_tagged<decltype(A::value)>(
      "Action", "type", j::fields<A::Navigate>("navigate"), j::unit<A::Back>("back"),
      j::fields<A::ScrollTo>("scrollTo"), j::fields<A::OpenOverlay>("openOverlay"),
      j::fields<A::SwapOverlay>("swapOverlay"), j::unit<A::CloseOverlay>("closeOverlay"),
      j::fields<A::OpenUrl>("openUrl"), j::fields<A::ChangeTo>("changeTo"),
      j::fields<A::SetVariable>("setVariable"), j::fields<A::SetVariableMode>("setVariableMode"),
      j::fields<A::Conditional>("conditional"))
      // ["back", ...] is the back action whatever follows its name.
      .ignoring_unit_rest();
}

// A block without a condition is written without the field, and an absent field reads as no
// condition. Missing actions read as an empty list.
constexpr auto json_describe(base::json::Tag<ConditionalBlock>) {
  using B = ConditionalBlock;
  return j::record<B>("ConditionalBlock", j::field("condition", &B::condition).defaulted().omit_if_none(),
                      j::field("actions", &B::actions).defaulted());
}

// ---- interactions, flows and prototype settings

constexpr auto json_describe(base::json::Tag<Interaction>) {
  using I = Interaction;
  // Only the actions have no default. A missing trigger reads as OnClick and a missing transition
  // as Instant, the first alternatives of their variants. A zero delay is left out, and its
  // absence reads as zero again.
  return j::record<I>("Interaction", j::field("trigger", &I::trigger).defaulted(), j::field("actions", &I::actions),
                      j::field("transition", &I::transition).defaulted(),
                      j::field("duration_ms", &I::duration_ms).alias("durationMs").defaulted(),
                      j::field("easing", &I::easing).defaulted(),
                      j::field("delay_ms", &I::delay_ms).alias("delayMs").defaulted().omit_if_default());
}

// The names go by position, so they must keep the order of the enumerators.
constexpr auto json_describe(base::json::Tag<DeviceRotation>) {
  return base::json::enumeration<DeviceRotation>("DeviceRotation", "portrait", "landscape");
}

constexpr auto json_describe(base::json::Tag<Flow>) {
  return j::record<Flow>("Flow", j::field("name", &Flow::name), j::field("start", &Flow::start),
                         j::field("description", &Flow::description).defaulted());
}

constexpr auto json_describe(base::json::Tag<PrototypeSettings>) {
  using P = PrototypeSettings;
  // Defaults are granted to the record as a whole, so the fields carry none of their own. The
  // three fields with omit rules depend on this: what is left out on writing must be allowed to be
  // absent on reading.
  return j::record<P>("PrototypeSettings", j::field("device", &P::device), j::field("background", &P::background),
                      j::field("rotation", &P::rotation), j::field("color", &P::color).omit_if_empty(),
                      j::field("custom_size", &P::custom_size).alias("customSize").omit_if_default(),
                      j::field("responsive", &P::responsive).omit_if_false())
      .with_defaults();
}

}  // namespace sketvane::doc

namespace sketvane::base::json {

// Instantiated here because the descriptions these codecs are built from are defined in this
// source file and have deduced return types, so they cannot be used from a mere declaration.
template struct EnumCodec<doc::DeviceRotation>;
template struct RecordCodec<doc::Flow>;
template struct RecordCodec<doc::PrototypeSettings>;
template struct RecordCodec<doc::ConditionalBlock>;
template struct RecordCodec<doc::Interaction>;

namespace {

// Outside buffered content a tag is a name: the array form's first element
// may not be a variant's index there, as the object form's "type" may not.
template <class N>
bool index_tag_refused(const N& n, ReadContext& ctx) {
  // Buffered content may use an index, so it passes unchecked.
  if (ctx.buffered || n.kind() != Kind::Array) return false;
  const auto& elems = n.as_array();
  // Just an unsigned integer in first place is caught: ["afterDelay", 500] goes on, [8, 500] is
  // refused here even though 8 is that alternative's index. An empty array or another first
  // element is left for the variant codec to judge.
  if (elems.empty() || elems[0].kind() != Kind::U64) return false;
  // Reported at the first element, so the error concerns the tag and not the whole array.
  fail_type(ctx, elems[0], "variant identifier");
  return true;
}

// The codec of a prototype enum held in its record's `value` member.
template <class R>
struct HeldVariant {
  using V = decltype(R::value);
  template <class N>
  static bool read(const N& n, R& out, ReadContext& ctx) {
    // Has to run before the variant codec, which is not where the index form is told apart here.
    if (index_tag_refused(n, ctx)) return false;
    return Codec<V>::read(n, out.value, ctx);
  }
};

}  // namespace

std::string Codec<doc::Trigger>::expecting() { return Codec<decltype(doc::Trigger::value)>::expecting(); }
// The two overloads differ only in the input type, Value or Content, and share one implementation
// so that both refuse and accept alike.
bool Codec<doc::Trigger>::read(const Value& n, doc::Trigger& out, ReadContext& ctx) {
  return HeldVariant<doc::Trigger>::read(n, out, ctx);
}
bool Codec<doc::Trigger>::read(const Content& n, doc::Trigger& out, ReadContext& ctx) {
  return HeldVariant<doc::Trigger>::read(n, out, ctx);
}
// Writes the held variant directly, so the result has "type" at its top level and no "value" key
// around it.
std::expected<Value, Error> Codec<doc::Trigger>::to_value(const doc::Trigger& t) {
  return Codec<decltype(doc::Trigger::value)>::to_value(t.value);
}
void Codec<doc::Trigger>::write_text(const doc::Trigger& t, TextWriter& w) {
  Codec<decltype(doc::Trigger::value)>::write_text(t.value, w);
}

std::string Codec<doc::Transition>::expecting() { return Codec<decltype(doc::Transition::value)>::expecting(); }
// Follows the same path as a trigger, including the refusal of an index tag.
bool Codec<doc::Transition>::read(const Value& n, doc::Transition& out, ReadContext& ctx) {
  return HeldVariant<doc::Transition>::read(n, out, ctx);
}
bool Codec<doc::Transition>::read(const Content& n, doc::Transition& out, ReadContext& ctx) {
  return HeldVariant<doc::Transition>::read(n, out, ctx);
}
std::expected<Value, Error> Codec<doc::Transition>::to_value(const doc::Transition& t) {
  return Codec<decltype(doc::Transition::value)>::to_value(t.value);
}
void Codec<doc::Transition>::write_text(const doc::Transition& t, TextWriter& w) {
  Codec<decltype(doc::Transition::value)>::write_text(t.value, w);
}

std::string Codec<doc::Action>::expecting() { return Codec<decltype(doc::Action::value)>::expecting(); }
// Entered again for each action inside a conditional's blocks. The depth is not checked here but
// in BlocksCodec, so a long flat list of actions costs no nesting.
bool Codec<doc::Action>::read(const Value& n, doc::Action& out, ReadContext& ctx) {
  return HeldVariant<doc::Action>::read(n, out, ctx);
}
bool Codec<doc::Action>::read(const Content& n, doc::Action& out, ReadContext& ctx) {
  return HeldVariant<doc::Action>::read(n, out, ctx);
}
// Blocks nested too deeply come back as an error in the result, so callers must check it before
// using the value.
std::expected<Value, Error> Codec<doc::Action>::to_value(const doc::Action& a) {
  return Codec<decltype(doc::Action::value)>::to_value(a.value);
}
// Reports the same failure through the writer, since there is no result to return it in.
void Codec<doc::Action>::write_text(const doc::Action& a, TextWriter& w) {
  Codec<decltype(doc::Action::value)>::write_text(a.value, w);
}

}  // namespace sketvane::base::json
