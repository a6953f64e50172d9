#pragma once

// The reader's direct path: a padded text read in one loop with a stack of its own, and its scalars.
// Included by reader.cpp alone, whose names it shares (see there).

#include <cstddef>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>

#include "base/json/reader_parser_p.hpp"

namespace sketvane::base::json {
namespace {

// The same reading on a local cursor, in one function with a stack of its
// own in place of recursion. The text must be followed by kTextPadding
// readable bytes, the first of them zero: no byte that ends a token or
// starts one is zero, so every step that meets the end fails as it would
// at any byte it does not expect, and no step tests for the end. Gives
// nothing for a text it does not read to the end (any error, nesting at
// the limit); run() then reads that text and reports what it finds, so
// errors keep their texts and positions. With `used`, as run(): the value
// at the start of the text, whatever follows it.
template <class Build, bool kFast>
inline auto Parser<Build, kFast>::run_direct(std::size_t* used, std::span<const KnownMember> known)
    -> std::optional<Result>
  requires(kFast)
{
  known_ = known;
  struct Frame {
    std::size_t base;
    bool object;
    // Where the container starts, for content's byte ranges.
    std::size_t begin;
  };
  Frame frames[kDepthBudget];
  int depth = 0;
  const int budget = depth_;
  StringIndex strings = no_string_index();
  const char* p = token_from(begin_);
  Node node;
  if (*p == '{') goto object_begin;
  if (*p == '[') goto array_begin;
  if (!ranged_scalar_at(p, *p, node)) return std::nullopt;
  goto document_end;

object_begin:
  // The plain reader refuses the level it would enter here.
  if (depth == budget - 1) return std::nullopt;
  frames[depth++] = Frame{object_stack_.size(), true, offset(p)};
  p = token_from(p + 1);
  if (*p == '}') {
    ++p;
    goto object_end;
  }
object_key:
  if (*p != '"') return std::nullopt;
  {
    std::string_view key_text;
    decltype(build_.key(key_text, false)) key;
    detail::RawValue short_key;
    if (const char* e = short_plain_string_at<true>(p + 1, short_key)) {
      // Only content looks at the key's text again.
      if constexpr (kContent) key_text = std::string_view(p + 1, static_cast<std::size_t>(e - p - 2));
      key = Build::key_cell(short_key);
      p = e;
    } else {
      // A text of its own, so that the short key above, the rule, stores
      // nothing for it.
      std::string_view text;
      bool key_wide;
      p = string_at(p + 1, text, key_wide);
      if (p == nullptr) return std::nullopt;
      key = build_.key(text, key_wide);
      if constexpr (kContent) key_text = text;
    }
    const std::size_t key_end = offset(p);
    p = token_or(p, ':');
    if (*p != ':') return std::nullopt;
    p = token_from(p + 1);
    if (*p == '{' || *p == '[') {
      if constexpr (kContent) {
        if (depth == 1 && !known_.empty()) {
          if (const std::size_t n = known_length(key_text, p)) {
            Entry* slot = object_stack_.grab();
            slot->key = key;
            slot->key_end = key_end;
            slot->value = Build::boolean(false);
            Build::set_range(slot->value, offset(p), offset(p) + n);
            p += n;
            goto object_continue;
          }
        }
      }
      // The value is set when its container ends.
      Build::push_entry(object_stack_.grab(), key, Build::null(), key_end);
      if (*p == '{') goto object_begin;
      goto array_begin;
    }
    // Filled where it stands: a cell assembled aside and copied in would
    // be stored in parts and loaded whole, which stalls. The value's first
    // byte, tested above, is kept from before the stores, which the
    // compiler cannot tell from the text's bytes.
    const char first = *p;
    if constexpr (kContent) {
      Entry* slot = object_stack_.grab();
      slot->key = key;
      slot->key_end = key_end;
      if (!ranged_scalar_at(p, first, slot->value)) return std::nullopt;
    } else {
      Node value;
      if (!scalar_at(p, first, value)) return std::nullopt;
      Build::push_entry(object_stack_.grab(), key, value, key_end);
    }
  }
object_continue:
  p = token_or(p, ',');
  if (*p == ',') {
    p = token_or(p + 1, '"');
    goto object_key;
  }
  if (*p != '}') return std::nullopt;
  ++p;
object_end:
  --depth;
  node = build_.template object<true>(object_stack_, frames[depth].base);
  goto scope_end;

array_begin:
  if (depth == budget - 1) return std::nullopt;
  frames[depth++] = Frame{array_stack_.size(), false, offset(p)};
  p = token_from(p + 1);
  if (*p == ']') {
    ++p;
    goto array_end;
  }
  if constexpr (!kContent) {
    // An array whose first value is a scalar mostly holds only scalars:
    // its values go straight into the arena, and are read by a loop of
    // their own, which settles them on the stack at a container.
    if (*p != '{' && *p != '[') {
      build_.lend_arena(array_stack_);
    scalar_array_value:
      if (Node value; scalar_at<true>(p, *p, value, &strings)) {
        Build::push(array_stack_, value);
      } else {
        // A container, tested only once the scalars' cases have missed
        // (none of them takes its first byte, and p is where it was),
        // so that each scalar pays no test for it. It is made, in the
        // arena, before the array is.
        if (*p != '{' && *p != '[') return std::nullopt;
        array_stack_.settle();
        goto array_value;
      }
      p = token_or(p, ',');
      if (*p == ',') {
        p = token_from(p + 1);
        goto scalar_array_value;
      }
      if (*p != ']') return std::nullopt;
      ++p;
      --depth;
      node = build_.array_lent(array_stack_, frames[depth].base);
      goto scope_end;
    }
  }
array_value:
  if (*p == '{') goto object_begin;
  if (*p == '[') goto array_begin;
  {
    const char first = *p;
    if constexpr (kContent) {
      if (!ranged_scalar_at(p, first, *array_stack_.grab())) return std::nullopt;
    } else {
      // A value's cell travels in a register pair, and the stack's top
      // is taken after it is made: it is then not held through the
      // reading of the scalar.
      Node value;
      if (!scalar_at(p, first, value)) return std::nullopt;
      Build::push(array_stack_, value);
    }
  }
array_continue:
  p = token_or(p, ',');
  if (*p == ',') {
    p = token_from(p + 1);
    goto array_value;
  }
  if (*p != ']') return std::nullopt;
  ++p;
array_end:
  --depth;
  node = build_.array(array_stack_, frames[depth].base);

scope_end:
  if constexpr (kContent) {
    Build::set_range(node, frames[depth].begin, offset(p));
    if (depth == 0) goto document_end;
    // Written where it goes, field by field, for the reason above.
    Node* dest = frames[depth - 1].object ? &object_stack_.back().value : array_stack_.grab();
    dest->v = node.v;
    dest->begin = node.begin;
    dest->end = node.end;
    if (frames[depth - 1].object) goto object_continue;
    goto array_continue;
  }
  if (depth == 0) goto document_end;
  if (frames[depth - 1].object) {
    object_stack_.back().value = node;
    goto object_continue;
  }
  Build::push(array_stack_, node);
  goto array_continue;

document_end:
  if (used != nullptr) {
    *used = offset(p);
  } else if (p != end_ && token_from(p) != end_) {
    // Most texts end with their value: the scan for trailing space is
    // left to those that do not.
    return std::nullopt;
  }
  return build_.finish(node);
}

// The scalar whose text starts at p, whose first byte is `first`: true,
// with p past it, or false when it is no scalar.
// kIndexed: a short string is read through `strings` (see StringIndex),
// as in an array of scalars, where string values mostly lie close
// together; elsewhere they lie too far apart for an index to serve more
// than the one it is made for.
template <class Build, bool kFast>
template <bool kIndexed>
[[gnu::always_inline]] inline bool Parser<Build, kFast>::scalar_at(const char*& p, char first, Node& out,
                                                                   StringIndex* strings) {
  // Numbers first: they are most of the scalars in most texts.
  if (is_digit(first)) return number_at<false>(p, out);
  if (first == '-') return number_at<true>(p, out);
  // Strings next, tested on their own rather than among the literals'
  // cases, which would test one of those first.
  if (first == '"') {
    detail::RawValue short_value;
    if (const char* e = kIndexed ? short_plain_string_indexed(p + 1, *strings, short_value)
                                 : short_plain_string_at(p + 1, short_value)) {
      out = Build::cell(short_value);
      p = e;
      return true;
    }
    const char* e = p + 1;
    out = other_string_at(e);
    if (e == nullptr) return false;
    p = e;
    return true;
  }
  switch (first) {
    // Four bytes compared at once: the padding makes them readable.
    case 't': out = Build::boolean(true); return word_at(p, p, "true", 4);
    case 'f': out = Build::boolean(false); return word_at(p, p + 1, "alse", 5);
    case 'n': out = Build::null(); return word_at(p, p, "null", 4);
    default: return false;
  }
}

// The length of the known text of the root object's member `key` when
// the text at p begins with it; zero otherwise.
template <class Build, bool kFast>
inline std::size_t Parser<Build, kFast>::known_length(std::string_view key, const char* p) const {
  for (const KnownMember& k : known_) {
    if (k.key != key || k.text.empty()) continue;
    if (static_cast<std::size_t>(end_ - p) < k.text.size()) return 0;
    return std::memcmp(p, k.text.data(), k.text.size()) == 0 ? k.text.size() : 0;
  }
  return 0;
}

// scalar_at, and for content the scalar's byte range.
template <class Build, bool kFast>
[[gnu::always_inline]] inline bool Parser<Build, kFast>::ranged_scalar_at(const char*& p, char first,
                                                                          Node& out) {
  if constexpr (kContent) {
    const std::size_t b = offset(p);
    if (!scalar_at(p, first, out)) return false;
    Build::set_range(out, b, offset(p));
    return true;
  } else {
    return scalar_at(p, first, out);
  }
}

// Whether the four bytes at q are `word`; p then moves past the literal,
// `length` bytes long.
template <class Build, bool kFast>
inline bool Parser<Build, kFast>::word_at(const char*& p, const char* q, const char (&word)[5],
                                          std::size_t length) {
  std::uint32_t have;
  std::uint32_t want;
  std::memcpy(&have, q, 4);
  std::memcpy(&want, word, 4);
  if (have != want) return false;
  p += length;
  return true;
}

}  // namespace
}  // namespace sketvane::base::json
