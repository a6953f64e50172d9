#pragma once

// The JSON forms of the prototype records, one table each, serving the change
// history's values, command arguments and results, and the document file.
//
// Interaction: "trigger", "actions", "transition", "duration_ms", "easing",
// "delay_ms" (written in that order; a value lists them in byte order).
// Only "actions" is required; the rest default to onClick, instant, 300,
// easeOut and 0. "duration_ms" is always written, "delay_ms" only when not 0;
// "durationMs" and "delayMs" are read as well (a key and its second spelling
// together are a duplicate). Also read as an array of the six by position.
//
// Trigger, Transition and Action are objects tagged by "type" (or arrays:
// the tag, then the fields by position). A tag is a name; only where actions
// are read from buffered content (inside a conditional block) may it be the
// variant's index. A variant without fields ignores other keys but refuses
// further array elements (["back", 5] is an invalid length everywhere).
//
// Action keys, in writing order: navigate "dest", "preserve_scroll" (only when
// true; also "preserveScroll"); scrollTo "dest", "offset" (only when not
// [0, 0]; absent, and [0, 0] read, give no offset; null is refused);
// openOverlay "dest", "position", "close_on_outside" (always; also
// "closeOnOutside"; absent is true), "background" (always, null for none),
// "offset" (only when set; null is none); swapOverlay and changeTo "dest";
// openUrl "url"; setVariable "variable", "value" (always; required, null for
// none), "expr" (only when set); setVariableMode "collection", "mode";
// conditional "blocks" (always; required). A conditional block is
// {"condition", "actions"}: "condition" only when set, "actions" always;
// both optional on reading, also as an array [condition, actions].
//
// Flow: "name" and "start" required, an absent "description" is empty, all
// three always written. Prototype settings: every key has a default, so {}
// reads as the default settings; "color", "custom_size" and "responsive" are
// left out at their defaults, and the custom size is also read as
// "customSize".
//
// Depth: conditional actions nest, and actions arrive from peers, scripts,
// plugins and agents. Readers stop at the JSON reading budget (127 nested
// arrays and objects, "recursion limit exceeded") and at
// kMaxConditionalNesting conditional levels (kActionsTooDeep); writers refuse
// the same depth. So no reader or writer walks an action tree without bound,
// every action tree read can be written again, and every one written reads
// back on its own (inside a deep document the budget may still end first).

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

#include "base/json/typed_codec.hpp"
#include "doc/paint/color_json.hpp"
#include "doc/prototype/prototype.hpp"
#include "doc/prototype/prototype_enums_json.hpp"
#include "doc/values/geometry_json.hpp"

namespace sketvane::doc {

// The most conditional actions that may enclose one another. Each level opens
// four nested containers (the action, "blocks", the block, "actions"), so an
// action tree this deep still fits the JSON reading budget with room for the
// innermost actions' own values; one level more is refused by readers and
// writers alike.
inline constexpr std::size_t kMaxConditionalNesting = 31;

// The error of a reader or writer that meets a deeper action tree.
inline constexpr std::string_view kActionsTooDeep = "conditional actions nested more than 31 levels deep";

}  // namespace sketvane::doc

namespace sketvane::base::json {

template <>
struct Codec<doc::DeviceRotation> : EnumCodec<doc::DeviceRotation> {};
template <>
struct Codec<doc::Flow> : RecordCodec<doc::Flow> {};
template <>
struct Codec<doc::PrototypeSettings> : RecordCodec<doc::PrototypeSettings> {};
template <>
struct Codec<doc::ConditionalBlock> : RecordCodec<doc::ConditionalBlock> {};
template <>
struct Codec<doc::Interaction> : RecordCodec<doc::Interaction> {};

template <>
struct Codec<doc::Trigger> {
  static std::string expecting();
  static bool read(const Value& n, doc::Trigger& out, ReadContext& ctx);
  static bool read(const Content& n, doc::Trigger& out, ReadContext& ctx);
  [[nodiscard]] static std::expected<Value, Error> to_value(const doc::Trigger& t);
  static void write_text(const doc::Trigger& t, TextWriter& w);
};

template <>
struct Codec<doc::Transition> {
  static std::string expecting();
  static bool read(const Value& n, doc::Transition& out, ReadContext& ctx);
  static bool read(const Content& n, doc::Transition& out, ReadContext& ctx);
  [[nodiscard]] static std::expected<Value, Error> to_value(const doc::Transition& t);
  static void write_text(const doc::Transition& t, TextWriter& w);
};

template <>
struct Codec<doc::Action> {
  static std::string expecting();
  static bool read(const Value& n, doc::Action& out, ReadContext& ctx);
  static bool read(const Content& n, doc::Action& out, ReadContext& ctx);
  [[nodiscard]] static std::expected<Value, Error> to_value(const doc::Action& a);
  static void write_text(const doc::Action& a, TextWriter& w);
};

extern template struct EnumCodec<doc::DeviceRotation>;
extern template struct RecordCodec<doc::Flow>;
extern template struct RecordCodec<doc::PrototypeSettings>;
extern template struct RecordCodec<doc::ConditionalBlock>;
extern template struct RecordCodec<doc::Interaction>;

}  // namespace sketvane::base::json
