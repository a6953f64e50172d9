#pragma once

// The codec interface of typed JSON forms: what a codec is, the state of one
// read, and the helpers a codec reports errors with. A type whose JSON form
// has a shape of its own (a point as an array, a colour from text)
// specialises Codec with four functions:
//
//   static std::string expecting();
//   static bool read(const Value&, T&, ReadContext&);      // or one template
//   static bool read(const Content&, T&, ReadContext&);    // over both nodes
//   static std::expected<Value, Error> to_value(const T&);
//   static void write_text(const T&, TextWriter&);
//
// `read` fills `out` and returns true, or records the error in the context
// through one of the fail helpers below (which return false) and returns
// false. A read never throws and never half-fills `out`: it reads into a
// local and moves it in at the end.
//
// The node is a Value (the change history's form), or Content: buffered
// content, parsed from text with byte ranges or converted from a Value. The
// helpers place an error where the reader of that node expects it (the end
// of the node, a key, or the whole buffered region), so a codec only says
// what is wrong.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "base/json/content.hpp"
#include "base/json/error.hpp"
#include "base/json/reader.hpp"
#include "base/json/value.hpp"
#include "base/json/writer.hpp"

namespace sketvane::base::json {

// Names a type to the json_describe function of its description table.
template <class T>
struct Tag {};

// The JSON form of T. Specialised per type: by a description table (a record,
// a unit enum or a tagged enum), by the standard codecs, or by hand.
template <class T, class = void>
struct Codec;

template <class T>
concept HasCodec = requires { sizeof(Codec<T>); };

// The state of one read: how the node was made, where an error stands, and
// the recursion budget.
struct ReadContext {
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);

  bool buffered = false;      // inside buffered content
  bool from_text = false;     // nodes carry byte ranges of the source text
  std::size_t pinned = npos;  // inside buffered text: every error stands here
  int depth = kDepthBudget;
  const void* current = nullptr;  // the container most recently entered
  std::string message;            // the error, once a read failed
  std::size_t offset = npos;      // its byte offset in the text, if known

  // Records the error `m` at byte `at` of the text; returns false.
  bool fail_at(std::size_t at, std::string m) {
    message = std::move(m);
    offset = pinned != npos ? pinned : (from_text ? at : npos);
    return false;
  }
};

namespace detail {

inline constexpr std::size_t npos = ReadContext::npos;

inline std::size_t end_of(const Value&) { return npos; }
inline std::size_t end_of(const Content& c) { return c.end_offset(); }
inline std::size_t begin_of(const Value&) { return npos; }
inline std::size_t begin_of(const Content& c) { return c.begin_offset(); }
inline std::size_t key_end_of(const Member&) { return npos; }
inline std::size_t key_end_of(const ContentEntry& e) { return e.key_end; }

}  // namespace detail

// Fails the read with message `m`, reported at the end of `node`.
template <class N>
bool fail(ReadContext& ctx, const N& node, std::string m) {
  return ctx.fail_at(detail::end_of(node), std::move(m));
}

// How error texts name a node that was found: "null", "boolean `true`",
// "integer `5`", "string \"x\"", "sequence", "map", ...
template <class N>
std::string describe_found(const N& n) {
  switch (n.kind()) {
    case Kind::Null: return "null";
    case Kind::Bool: return msg::found_bool(n.as_bool());
    case Kind::U64: return msg::found_u64(n.as_u64());
    case Kind::I64: return msg::found_i64(n.as_i64());
    case Kind::F64: return msg::found_f64(n.as_f64());
    case Kind::String: return msg::found_string(n.as_string());
    case Kind::Array: return "sequence";
    case Kind::Object: return "map";
  }
  return "null";
}

// Fails with "invalid type: <what was found>, expected <expected>".
template <class N>
bool fail_type(ReadContext& ctx, const N& node, std::string_view expected) {
  return fail(ctx, node, msg::invalid_type(describe_found(node), expected));
}

// Enters a nested container; the budget bounds recursion on any input.
// Several readers may look at one container in turn (a tagged kind, then
// its record); only the first counts, so the budget measures JSON depth.
// A codec that reads a container's elements holds one while it does:
//
//   DepthGuard g(ctx, &n);
//   if (!enter(g, n)) return false;
struct DepthGuard {
  ReadContext& ctx;
  const void* previous;
  bool counted;
  bool ok;
  DepthGuard(ReadContext& c, const void* node)
      : ctx(c), previous(c.current), counted(node != c.current), ok(true) {
    if (!counted) return;
    ctx.current = node;
    ok = --ctx.depth > 0;
  }
  ~DepthGuard() {
    if (!counted) return;
    ++ctx.depth;
    ctx.current = previous;
  }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;
};

// True when the guard's container is within the budget; otherwise fails with
// "recursion limit exceeded".
template <class N>
bool enter(DepthGuard& g, const N& node) {
  if (g.ok) return true;
  return fail(g.ctx, node, "recursion limit exceeded");
}

namespace detail {

// Switches to buffered reading for a tagged or flattened region: from text,
// every error inside is reported at the end of that region.
struct BufferedScope {
  ReadContext& ctx;
  bool old_buffered;
  std::size_t old_pinned;
  template <class N>
  BufferedScope(ReadContext& c, const N& region) : ctx(c), old_buffered(c.buffered), old_pinned(c.pinned) {
    ctx.buffered = true;
    if (ctx.pinned == npos && ctx.from_text) ctx.pinned = end_of(region);
  }
  ~BufferedScope() {
    ctx.buffered = old_buffered;
    ctx.pinned = old_pinned;
  }
  BufferedScope(const BufferedScope&) = delete;
  BufferedScope& operator=(const BufferedScope&) = delete;
};

std::string capitalized(std::string_view name);

}  // namespace detail

// Fails an array that holds elements past the `expected` ones, with the text
// each reader gives for surplus elements.
template <class N>
bool fail_surplus(ReadContext& ctx, const N& array, std::size_t expected) {
  const auto& elems = array.as_array();
  if (ctx.buffered) {
    return fail(ctx, array, msg::invalid_length(elems.size(), msg::elements_in_sequence(expected)));
  }
  if (ctx.from_text) return ctx.fail_at(detail::begin_of(elems[expected]), "trailing characters");
  return fail(ctx, array, msg::invalid_length(elems.size(), "fewer elements in array"));
}

// Field-by-field reading of a variant name: a string naming a variant, or in
// buffered content an unsigned index.
template <class N>
bool read_variant_name(const N& node, const std::string_view* names, std::size_t count,
                       const std::pair<std::string_view, std::size_t>* aliases, std::size_t alias_count,
                       bool allow_index, std::size_t& out, ReadContext& ctx) {
  if (node.kind() == Kind::String) {
    const std::string_view s = node.as_string();
    for (std::size_t i = 0; i < count; ++i) {
      if (names[i] == s) {
        out = i;
        return true;
      }
    }
    for (std::size_t i = 0; i < alias_count; ++i) {
      if (aliases[i].first == s) {
        out = aliases[i].second;
        return true;
      }
    }
    return fail(ctx, node, msg::unknown_variant(s, names, count));
  }
  if (allow_index && node.kind() == Kind::U64) {
    if (node.as_u64() >= count) {
      return fail(ctx, node, msg::invalid_value(describe_found(node), msg::variant_index(count)));
    }
    out = static_cast<std::size_t>(node.as_u64());
    return true;
  }
  return fail_type(ctx, node, "variant identifier");
}

// A unit variant: a string naming it, or a one-key object {name: null}; in
// buffered content {} may stand in for the null. Unlike a tag (which passes
// index_in_content), an integer never names a unit variant.
template <class N>
bool read_unit_name(const N& n, const std::string_view* names, std::size_t count,
                    const std::pair<std::string_view, std::size_t>* aliases, std::size_t alias_count,
                    std::size_t& index, ReadContext& ctx, bool index_in_content = false) {
  const bool text = ctx.from_text && !ctx.buffered;
  const bool take_index = index_in_content && ctx.buffered;
  if (n.kind() == Kind::String || (take_index && n.kind() == Kind::U64)) {
    return read_variant_name(n, names, count, aliases, alias_count, take_index, index, ctx);
  }
  if (n.kind() != Kind::Object) {
    if (text) return ctx.fail_at(detail::begin_of(n) + 1, "expected value");
    return fail_type(ctx, n, "string or map");
  }
  const auto& entries = n.as_object();
  if (entries.size() != 1) {
    if (text) return fail(ctx, n, "expected value");
    return fail(ctx, n, msg::invalid_value("map", "map with a single key"));
  }
  const auto& e = *entries.begin();
  N key_node(e.key);
  if constexpr (std::is_same_v<N, Content>) key_node.set_range(n.begin_offset(), e.key_end);
  if (!read_variant_name(key_node, names, count, aliases, alias_count, false, index, ctx)) return false;
  const auto& inner = e.value;
  if (inner.kind() == Kind::Null) return true;
  if (ctx.buffered && inner.kind() == Kind::Object && inner.as_object().empty()) return true;
  return fail_type(ctx, inner, "unit");
}

// The variant-name reader of the engine: only a string naming a variant;
// anything else expects "variant identifier".
[[nodiscard]] std::expected<std::size_t, Error> variant_name_from_value(const Value& v,
                                                                        const std::string_view* names,
                                                                        std::size_t count);

}  // namespace sketvane::base::json
