#pragma once

// Command arguments: one set of acceptance rules and one set of error texts
// for every command. 12, "12" and "12px" are the same length everywhere;
// ids default to the selection; a missing or malformed required argument
// is reported as "invalid parameters for `{command}`: `{name}` must be ...".
//
// A command describes its arguments once, as a record of the JSON typed
// framework whose fields are declared with the helpers below, and reads them
// with one call:
//
//   struct MoveArgs {
//     std::vector<NodeId> ids;
//     double x = 0;
//     std::optional<double> y;
//   };
//   constexpr auto json_describe(base::json::Tag<MoveArgs>) {
//     return base::json::record<MoveArgs>("MoveArgs", args::targets(&MoveArgs::ids),
//                                         args::number("x", &MoveArgs::x),
//                                         args::number("y", &MoveArgs::y));
//   }
//   auto a = read_args<MoveArgs>("layer.move", engine, params);
//
// A plain member is required, a `.defaulted()` one keeps the record's
// default when absent or unreadable, and a std::optional one is none when
// absent or unreadable. JSON null counts as absent everywhere. Only
// required members, counts and targets fail.
//
// A member that carries a whole typed value in its own JSON form (an
// effect, a trigger, a layout grid) is declared with args::typed: absent or
// null keeps the record's value (none for an optional), and a value that
// does not decode fails, optional or not, with "`key`: " and the decoder's
// own message. The type's form header must be included where the record
// is read.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include "base/json/typed.hpp"
#include "base/json/value.hpp"
#include "engine/core/core_types.hpp"

namespace sketvane::engine {

// ---- value converters: one JSON value in, a typed value or none out

// A boolean (1 or 0), a finite number, or a text such as " 12px ", "50%"
// or "1e3": white space, then every trailing "px", then every trailing '%'
// and white space again are removed, and the rest must be a finite decimal.
std::optional<double> value_as_number(const json::Value& value);
// A boolean; a number (not 0 is true); "1", "on", "yes", "true", "0", "off",
// "no", "false" in any ASCII letter case, without surrounding space.
std::optional<bool> value_as_bool(const json::Value& value);
// A non-negative integer, or a text that `doc::parse_node_id` accepts.
std::optional<NodeId> value_as_node_id(const json::Value& value);

// ---- the argument object

// The detail of the error for arguments that are not a JSON object.
inline constexpr std::string_view kArgumentsNotObject = "arguments must be a JSON object";

// Arguments are an object, or null for none. Anything else (an array, a
// text, a number) is refused rather than read as if every key were absent,
// so a caller that sent the wrong shape hears about it instead of having
// its command run with defaults. The dispatcher checks this before any
// handler runs.
[[nodiscard]] std::expected<void, CommandError> check_args_object(std::string_view command,
                                                                  const json::Value& args);

// ---- member readers (null members count as absent)

const json::Value* arg_value(const json::Value& args, std::string_view name);
// A string unchanged, a boolean as "true"/"false", a number as JSON prints it.
std::optional<std::string> arg_str(const json::Value& args, std::string_view name);
[[nodiscard]] std::expected<std::string, CommandError> arg_str_required(std::string_view command,
                                                                        const json::Value& args,
                                                                        std::string_view name);
std::optional<double> arg_number_opt(const json::Value& args, std::string_view name);
double arg_number_or(const json::Value& args, std::string_view name, double fallback);
[[nodiscard]] std::expected<double, CommandError> arg_number_required(std::string_view command,
                                                                      const json::Value& args,
                                                                      std::string_view name);
// A whole number below 1e9 (indexes and counts).
[[nodiscard]] std::expected<std::uint64_t, CommandError> arg_count(std::string_view command,
                                                                   const json::Value& args,
                                                                   std::string_view name);
// A position or size on the canvas, when one is given: none when absent or
// null; "`{name}` must be a number" when it reads as no number and
// "`{name}` out of range" from kCanvasNumberLimit in size on, so a caller
// that sent a text or an absurd number hears about it instead of getting a
// layer somewhere else or so far out that sums of its numbers overflow.
inline constexpr double kCanvasNumberLimit = 1e9;
[[nodiscard]] std::expected<std::optional<double>, CommandError> arg_canvas_number(std::string_view command,
                                                                                   const json::Value& args,
                                                                                   std::string_view name);
std::optional<bool> arg_bool_opt(const json::Value& args, std::string_view name);
std::optional<NodeId> arg_node_id(const json::Value& args, std::string_view name);
[[nodiscard]] std::expected<NodeId, CommandError> arg_node_id_required(std::string_view command,
                                                                       const json::Value& args,
                                                                       std::string_view name);
// The layers a command acts on, unchecked: the readable ids of an "ids"
// array (even when that leaves none), else an "id", else the selection.
std::vector<NodeId> arg_ids(const Engine& engine, const json::Value& args);
// `arg_ids`, which must name at least one layer, each of which must exist
// in the active document.
[[nodiscard]] std::expected<std::vector<NodeId>, CommandError> target_ids(std::string_view command,
                                                                          const Engine& engine,
                                                                          const json::Value& args);

// The reason when a command has no layer to act on.
inline constexpr std::string_view kNothingSelected = "nothing is selected (pass `ids`)";

// ---- argument fields of a typed record

namespace args {

// How one kind of argument is read. `read` gives the value or the end of
// the error detail ("must be a number"); `missing` is the detail when a
// required member is absent.
struct Number {
  using value_type = double;
  static constexpr std::string_view missing = "must be a number";
  [[nodiscard]] static std::expected<double, std::string_view> read(const json::Value& v);
};
struct Count {
  using value_type = std::uint64_t;
  static constexpr std::string_view missing = "must be a number";
  [[nodiscard]] static std::expected<std::uint64_t, std::string_view> read(const json::Value& v);
};
struct NodeRef {
  using value_type = NodeId;
  static constexpr std::string_view missing = "must be a node id";
  [[nodiscard]] static std::expected<NodeId, std::string_view> read(const json::Value& v);
};
struct Text {
  using value_type = std::string;
  static constexpr std::string_view missing = "must be a string";
  [[nodiscard]] static std::expected<std::string, std::string_view> read(const json::Value& v);
};
struct Flag {
  using value_type = bool;
  static constexpr std::string_view missing = "must be a boolean";
  [[nodiscard]] static std::expected<bool, std::string_view> read(const json::Value& v);
};
// A whole value in its type's own JSON form (see args::typed).
template <class T>
struct Typed {
  using value_type = T;
  static constexpr bool typed_value = true;
};

// The id lists, read from "ids"/"id" with the engine's selection behind
// them: `Ids` never fails, `Targets` checks every id.
struct Ids {
  [[nodiscard]] static std::expected<std::vector<NodeId>, CommandError> resolve(std::string_view command,
                                                                                const Engine& engine,
                                                                                const json::Value& args);
};
struct Targets {
  [[nodiscard]] static std::expected<std::vector<NodeId>, CommandError> resolve(std::string_view command,
                                                                                const Engine& engine,
                                                                                const json::Value& args);
};

template <class C>
concept ValueReader = requires(const json::Value& v) {
  typename C::value_type;
  { C::missing } -> std::convertible_to<std::string_view>;
  {C::read(v)};
};
template <class C>
concept TypedReader = C::typed_value;
template <class C>
concept EngineReader = requires(std::string_view c, const Engine& e, const json::Value& v) {
  { C::resolve(c, e, v) } -> std::same_as<std::expected<std::vector<NodeId>, CommandError>>;
};

// A field read by one of the value readers above; used as a function:
// args::number("x", &MoveArgs::x).
template <class Reader>
struct ReaderField {
  template <class T, class M>
  constexpr auto operator()(std::string_view key, M T::*member) const {
    return json::field(key, member).template with_codec<Reader>();
  }
};
// Lengths and other numbers: "12", 12 and "12px" alike.
inline constexpr ReaderField<Number> number{};
inline constexpr ReaderField<Count> count{};
inline constexpr ReaderField<NodeRef> node_id{};
inline constexpr ReaderField<Text> text{};
inline constexpr ReaderField<Flag> flag{};
template <class T>
constexpr auto ids(std::vector<NodeId> T::*member) {
  return json::field("ids", member).template with_codec<Ids>();
}
template <class T>
constexpr auto targets(std::vector<NodeId> T::*member) {
  return json::field("ids", member).template with_codec<Targets>();
}

namespace internal {

template <class M>
struct Unwrapped {
  using type = M;
  static constexpr bool optional = false;
};
template <class M>
struct Unwrapped<std::optional<M>> {
  using type = M;
  static constexpr bool optional = true;
};

template <class F>
const json::Value* find_member(const json::Value& args, const F& f) {
  if (const json::Value* v = arg_value(args, f.key)) return v;
  for (std::string_view alias : f.aliases)
    if (const json::Value* v = arg_value(args, alias)) return v;
  return nullptr;
}

CommandError invalid(std::string_view command, std::string_view key, std::string_view detail);
// "`key`: " and a decoder's message.
CommandError invalid_typed(std::string_view command, std::string_view key, std::string_view message);

// Reads one field into the record; false (with the error) when it fails.
template <class T, class F>
bool read_field(std::string_view command, const Engine& engine, const json::Value& args, bool all_defaulted,
                const F& f, T& out, std::optional<CommandError>& error) {
  using C = typename F::codec;
  using M = typename F::member_type;
  if constexpr (EngineReader<C>) {
    auto ids = C::resolve(command, engine, args);
    if (!ids) {
      error = std::move(ids.error());
      return false;
    }
    out.*(f.member) = std::move(*ids);
    return true;
  } else if constexpr (TypedReader<C>) {
    static_assert(std::is_same_v<typename Unwrapped<M>::type, typename C::value_type>,
                  "the member's type does not match its argument reader");
    const json::Value* v = find_member(args, f);
    if (!v) return true;
    auto got = json::from_value<typename C::value_type>(*v);
    if (!got) {
      error = invalid_typed(command, f.key, got.error().message);
      return false;
    }
    out.*(f.member) = std::move(*got);
    return true;
  } else {
    static_assert(ValueReader<C>,
                  "declare argument fields with args::number, args::count, args::node_id, "
                  "args::text, args::flag, args::typed, args::ids or args::targets");
    using U = Unwrapped<M>;
    static_assert(std::is_same_v<typename U::type, typename C::value_type>,
                  "the member's type does not match its argument reader");
    const json::Value* v = find_member(args, f);
    std::expected<typename C::value_type, std::string_view> got =
        v ? C::read(*v) : std::expected<typename C::value_type, std::string_view>(std::unexpect, C::missing);
    if (got) {
      out.*(f.member) = std::move(*got);
      return true;
    }
    // Optional and defaulted members never fail: they stay none or default.
    if (U::optional || all_defaulted || f.presence != json::Presence::Required) return true;
    error = invalid(command, f.key, got.error());
    return false;
  }
}

}  // namespace internal

// A whole typed value in its own JSON form; the member is T or
// std::optional<T>.
template <class T, class M>
constexpr auto typed(std::string_view key, M T::*member) {
  return json::field(key, member).template with_codec<Typed<typename internal::Unwrapped<M>::type>>();
}

}  // namespace args

// Reads a command's arguments into its record. The record's fields are
// read in declaration order; the first failure is the error. Arguments
// that are not an object (or null) are refused first.
template <class T>
requires json::DescribedRecord<T>
[[nodiscard]] std::expected<T, CommandError> read_args(std::string_view command, const Engine& engine,
                                                       const json::Value& args) {
  if (auto shape = check_args_object(command, args); !shape) return std::unexpected(std::move(shape.error()));
  constexpr auto& desc = json::describe_v<T>;
  T out{};
  std::optional<CommandError> error;
  std::apply(
      [&](const auto&... f) {
        (args::internal::read_field(command, engine, args, desc.all_defaulted, f, out, error) && ...);
      },
      desc.fields);
  if (error) return std::unexpected(std::move(*error));
  return out;
}

}  // namespace sketvane::engine
