/*
 * Turns loosely typed JSON command arguments into C++ values. The value_as_ converters decide
 * which JSON kinds and texts are accepted, arg_value finds a member and folds null into absent,
 * and the arg_ readers combine the two, adding an error where a member is required. The reader
 * structs in namespace args wrap the same converters behind one read call that yields a value or
 * an error detail, so typed records and free functions share rules and wording. Layer ids take a
 * separate path that can fall back to the engine's selection. Nothing is stored here; the engine
 * is only read.
 */
#include "engine/core/args.hpp"

#include <charconv>
#include <cmath>

#include <fmt/format.h>

#include "base/json/writer.hpp"
#include "base/utf8.hpp"
#include "doc/tree/node_id.hpp"
#include "engine/core/engine.hpp"

namespace sketvane::engine {

namespace {

// The whole text as a finite decimal number: an optional sign, digits with
// an optional fraction and exponent.
std::optional<double> parse_decimal(std::string_view s) {
  // std::from_chars takes a leading '-' but no '+', so one '+' is stripped here. The second test
  // keeps "+-1" from being read as -1 once its '+' is gone.
  if (!s.empty() && s.front() == '+') {
    s.remove_prefix(1);
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) return std::nullopt;
  }
  if (s.empty()) return std::nullopt;
  double out = 0;
  const char* end = s.data() + s.size();
  auto [ptr, ec] = std::from_chars(s.data(), end, out, std::chars_format::general);
  if (ec == std::errc::result_out_of_range) return std::nullopt;
  // from_chars stops at the first character it can't use, so ptr must reach the end: "12 3" and
  // "0x10" parse a prefix and are refused here. It also accepts "inf" and "nan", which isfinite
  // turns away.
  if (ec != std::errc() || ptr != end || !std::isfinite(out)) return std::nullopt;
  return out;
}

std::optional<double> text_as_number(std::string_view s) {
  // The order of the steps decides what is accepted. "12%px" loses "px", then "%", and gives 12;
  // "12px%" has no trailing "px" at first, so it becomes "12px" and fails to parse. The second
  // trim is what lets "12 px" through.
  s = base::utf8::trim_white_space(s);
  while (s.ends_with("px")) s.remove_suffix(2);
  while (s.ends_with('%')) s.remove_suffix(1);
  return parse_decimal(base::utf8::trim_white_space(s));
}

// Works on bytes and ignores the locale, so the bytes of non-ASCII UTF-8 characters stay
// unchanged.
char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Whole numbers up to this bound are counts and indexes.
constexpr double kCountLimit = 1e9;

}  // namespace

std::optional<double> value_as_number(const json::Value& v) {
  switch (v.kind()) {
    case json::Kind::Bool:
      return v.as_bool() ? 1.0 : 0.0;
    case json::Kind::U64:
    case json::Kind::I64:
    case json::Kind::F64: {
      auto n = v.number_as_f64();
      if (!n || !std::isfinite(*n)) return std::nullopt;
      return n;
    }
    case json::Kind::String:
      return text_as_number(v.as_string());
    default:
      return std::nullopt;
  }
}

std::optional<bool> value_as_bool(const json::Value& v) {
  switch (v.kind()) {
    case json::Kind::Bool:
      return v.as_bool();
    case json::Kind::U64:
    case json::Kind::I64:
    case json::Kind::F64: {
      auto n = v.number_as_f64();
      if (!n) return std::nullopt;
      return *n != 0;
    }
    case json::Kind::String: {
      std::string t(v.as_string());
      // Lowering a copy lets the comparisons below list each word once. Nothing is trimmed, so "
      // yes" matches neither list and gives none.
      for (char& c : t) c = ascii_lower(c);
      if (t == "1" || t == "on" || t == "yes" || t == "true") return true;
      if (t == "0" || t == "off" || t == "no" || t == "false") return false;
      return std::nullopt;
    }
    default:
      return std::nullopt;
  }
}

std::optional<NodeId> value_as_node_id(const json::Value& v) {
  // Only the unsigned kind is taken as a number: a value held as I64 or F64 is refused, not
  // converted or rounded.
  if (v.kind() == json::Kind::U64) return v.as_u64();
  if (v.kind() != json::Kind::String) return std::nullopt;
  auto id = doc::parse_node_id(v.as_string());
  if (!id) return std::nullopt;
  return *id;
}

std::expected<void, CommandError> check_args_object(std::string_view command, const json::Value& args) {
  // Null passes as well as an object, because a command without arguments may send either.
  if (args.is_null() || args.is_object()) return {};
  return std::unexpected(CommandError::invalid_params(command, kArgumentsNotObject));
}

const json::Value* arg_value(const json::Value& args, std::string_view name) {
  const json::Value* v = args.find(name);
  // The result is a borrowed pointer, so args must stay alive and unchanged while it is used.
  return v && !v->is_null() ? v : nullptr;
}

std::optional<std::string> arg_str(const json::Value& args, std::string_view name) {
  const json::Value* v = arg_value(args, name);
  if (!v) return std::nullopt;
  auto s = args::Text::read(*v);
  // The error detail is dropped: absent, null, array and object members all end as none.
  if (!s) return std::nullopt;
  return std::move(*s);
}

std::expected<std::string, CommandError> arg_str_required(std::string_view command, const json::Value& args,
                                                          std::string_view name) {
  auto s = arg_str(args, name);
  if (!s) return std::unexpected(args::internal::invalid(command, name, args::Text::missing));
  return std::move(*s);
}

std::optional<double> arg_number_opt(const json::Value& args, std::string_view name) {
  const json::Value* v = arg_value(args, name);
  // None can mean absent or unreadable. Callers that must tell these apart look at arg_value
  // first, as arg_canvas_number does.
  return v ? value_as_number(*v) : std::nullopt;
}

double arg_number_or(const json::Value& args, std::string_view name, double fallback) {
  // The fallback also replaces an unreadable value: with "wide" and a fallback of 1 the result is
  // 1, without an error.
  return arg_number_opt(args, name).value_or(fallback);
}

std::expected<double, CommandError> arg_number_required(std::string_view command, const json::Value& args,
                                                        std::string_view name) {
  auto n = arg_number_opt(args, name);
  if (!n) return std::unexpected(args::internal::invalid(command, name, args::Number::missing));
  return *n;
}

std::expected<std::uint64_t, CommandError> arg_count(std::string_view command, const json::Value& args,
                                                     std::string_view name) {
  const json::Value* v = arg_value(args, name);
  // An absent member is given the same error type that Count::read returns, so one check below
  // reports both cases and still keeps "must be a number" apart from "out of range".
  std::expected<std::uint64_t, std::string_view> n =
      v ? args::Count::read(*v) : std::unexpected(args::Count::missing);
  if (!n) return std::unexpected(args::internal::invalid(command, name, n.error()));
  return *n;
}

std::expected<std::optional<double>, CommandError> arg_canvas_number(std::string_view command,
                                                                     const json::Value& args,
                                                                     std::string_view name) {
  const json::Value* v = arg_value(args, name);
  if (!v) return std::nullopt;
  const std::optional<double> n = value_as_number(*v);
  if (!n) return std::unexpected(args::internal::invalid(command, name, args::Number::missing));
  // The limit applies to the magnitude and is itself excluded: 1e9 and -1e9 are refused,
  // 999999999.5 passes.
  if (!(std::abs(*n) < kCanvasNumberLimit)) return std::unexpected(args::internal::invalid(command, name, "out of range"));
  return n;
}

std::optional<bool> arg_bool_opt(const json::Value& args, std::string_view name) {
  const json::Value* v = arg_value(args, name);
  return v ? value_as_bool(*v) : std::nullopt;
}

std::optional<NodeId> arg_node_id(const json::Value& args, std::string_view name) {
  const json::Value* v = arg_value(args, name);
  return v ? value_as_node_id(*v) : std::nullopt;
}

std::expected<NodeId, CommandError> arg_node_id_required(std::string_view command, const json::Value& args,
                                                         std::string_view name) {
  auto id = arg_node_id(args, name);
  if (!id) return std::unexpected(args::internal::invalid(command, name, args::NodeRef::missing));
  return *id;
}

std::vector<NodeId> arg_ids(const Engine& engine, const json::Value& args) {
  // An array settles the matter even when no element is readable, so an empty list never turns
  // into the selection. Any other kind is skipped: "ids": "5" with "id": 2 gives {2}.
  if (const json::Value* list = arg_value(args, "ids"); list && list->is_array()) {
    std::vector<NodeId> out;
    for (const json::Value& e : list->as_array())
      if (auto id = value_as_node_id(e)) out.push_back(*id);
    return out;
  }
  // An unreadable id, such as -2, is treated like an absent one and leads to the selection.
  if (auto id = arg_node_id(args, "id")) return {*id};
  return current_selection(engine);
}

std::expected<std::vector<NodeId>, CommandError> target_ids(std::string_view command, const Engine& engine,
                                                            const json::Value& args) {
  std::vector<NodeId> ids = arg_ids(engine, args);
  if (ids.empty())
    return std::unexpected(CommandError::not_available(std::string(command), std::string(kNothingSelected)));
  const OpenDoc* tab = engine.active_tab();
  // Without an active tab there is no document to look the ids up in, so they are returned
  // unchecked.
  if (!tab) return ids;
  // Stops at the first unknown id in list order, so [2, 99, 100] reports 99 if 2 exists. Order and
  // duplicates are kept.
  for (NodeId id : ids)
    if (!tab->document->node(id)) return std::unexpected(CommandError::no_such_node(id));
  return ids;
}

namespace args {

std::expected<double, std::string_view> Number::read(const json::Value& v) {
  if (auto n = value_as_number(v)) return *n;
  return std::unexpected(missing);
}

std::expected<std::uint64_t, std::string_view> Count::read(const json::Value& v) {
  auto n = value_as_number(v);
  if (!n) return std::unexpected(missing);
  // Accepts 0 to 999999999. Refusing negatives, large values and fractions before the cast makes
  // the conversion exact.
  if (*n < 0 || *n >= kCountLimit || std::trunc(*n) != *n) return std::unexpected("out of range");
  return static_cast<std::uint64_t>(*n);
}

std::expected<NodeId, std::string_view> NodeRef::read(const json::Value& v) {
  if (auto id = value_as_node_id(v)) return *id;
  return std::unexpected(missing);
}

std::expected<std::string, std::string_view> Text::read(const json::Value& v) {
  switch (v.kind()) {
    case json::Kind::String:
      return std::string(v.as_string());
    case json::Kind::Bool:
      return std::string(v.as_bool() ? "true" : "false");
    case json::Kind::U64:
    case json::Kind::I64:
    case json::Kind::F64:
      // Uses the JSON writer, so 5 becomes "5" and -1.5 becomes "-1.5".
      return json::to_string(v);
    default:
      return std::unexpected(missing);
  }
}

std::expected<bool, std::string_view> Flag::read(const json::Value& v) {
  if (auto b = value_as_bool(v)) return *b;
  return std::unexpected(missing);
}

// The command name is unnamed because no error is built. The expected return type is still needed
// to satisfy the EngineReader concept.
std::expected<std::vector<NodeId>, CommandError> Ids::resolve(std::string_view, const Engine& engine,
                                                              const json::Value& args) {
  return arg_ids(engine, args);
}

std::expected<std::vector<NodeId>, CommandError> Targets::resolve(std::string_view command,
                                                                  const Engine& engine,
                                                                  const json::Value& args) {
  return target_ids(command, engine, args);
}

namespace internal {

// The detail continues the sentence begun by the key, as in "`x` must be a number", so it needs no
// colon; invalid_typed adds one because a decoder's message stands on its own.
CommandError invalid(std::string_view command, std::string_view key, std::string_view detail) {
  return CommandError::invalid_params_with(command, fmt::format("`{}` {}", key, detail));
}

CommandError invalid_typed(std::string_view command, std::string_view key, std::string_view message) {
  return CommandError::invalid_params_with(command, fmt::format("`{}`: {}", key, message));
}

}  // namespace internal
}  // namespace args

}  // namespace sketvane::engine
