/*
 * Rewrites the keys of JSON values between snake_case and camelCase. `convert_keys` does the deep
 * conversion for both directions, taking the key rule and a predicate for protected keys, and
 * builds a new value without touching its input. The entry functions convert one key with its
 * value. The style functions differ: they rename only the outer keys and normalise line height and
 * letter spacing.
 */
#include "engine/support/member_case.hpp"

#include <cstddef>
#include <optional>
#include <vector>

#include "base/utf8.hpp"
#include "doc/text/text_json.hpp"
#include "engine/support/command_helpers.hpp"
#include "engine/support/support.hpp"

namespace sketvane::engine {
namespace json = base::json;
namespace {

// The rule for one object entry: the new key, and whether the value's own
// objects are converted too.
using KeyRule = std::string (*)(std::string_view);

// One container being converted: `next` is the index of the child to visit, and `key_in_parent`
// waits until the finished result is added to the frame below. `source` only points into the
// input, which must outlive the walk.
struct Frame {
  Frame(const json::Value* src, std::string key) : source(src), key_in_parent(std::move(key)) {}
  const json::Value* source;
  std::size_t next = 0;
  std::string key_in_parent;
  std::vector<json::Value> items;     // an array's converted elements
  std::vector<json::Member> members;  // an object's converted entries
};

std::size_t child_count(const json::Value& v) {
  return v.is_array() ? v.as_array().size() : v.as_object().size();
}

json::Value finish(Frame& f) {
  if (f.source->is_array()) return json::Value(json::Array(std::move(f.items)));
  return json::Value(json::Object::from_members(std::move(f.members)));
}

// For an array parent the key is ignored; `convert_keys` passes an empty one.
void add(Frame& f, std::string key, json::Value v) {
  if (f.source->is_array()) {
    f.items.push_back(std::move(v));
  } else {
    f.members.push_back(json::Member{json::Key(key), std::move(v)});
  }
}

// Converts every object entry of the value with `rule`; `protects` names the
// keys whose values are copied without conversion.
json::Value convert_keys(const json::Value& root, KeyRule rule, bool (*protects)(std::string_view)) {
  // A scalar has no keys, and `child_count` would treat it as an object, so it must leave before
  // the loop.
  if (!root.is_array() && !root.is_object()) return root;
  std::vector<Frame> stack;
  stack.emplace_back(&root, std::string());
  for (;;) {
    Frame& top = stack.back();
    if (top.next < child_count(*top.source)) {
      // Advanced before descending, so the parent resumes at the following child once this one is
      // finished.
      const std::size_t i = top.next++;
      const json::Value* child = nullptr;
      std::string key;
      bool convert = true;
      if (top.source->is_array()) {
        child = &top.source->as_array()[i];
      } else {
        const json::Member& m = top.source->as_object()[i];
        child = &m.value;
        key = rule(m.key.view());
        // Protection is tested on the original key, not on the one the rule returned.
        convert = !protects(m.key.view());
      }
      if (convert && (child->is_array() || child->is_object())) {
        // Growing the stack can move the frames and leave `top` dangling, so the loop restarts at
        // once and fetches it anew. Nesting uses this vector, not the call stack.
        stack.emplace_back(child, std::move(key));
        continue;
      }
      add(top, std::move(key), *child);
      continue;
    }
    // The result and the key are moved out before the pop destroys the frame. An empty stack
    // afterwards means the root itself is done.
    json::Value done = finish(top);
    std::string key = std::move(top.key_in_parent);
    stack.pop_back();
    if (stack.empty()) return done;
    add(stack.back(), std::move(key), std::move(done));
  }
}

bool type_or_kind(std::string_view key) { return key == "type" || key == "kind"; }
bool no_key(std::string_view) { return false; }
std::string snake_rule(std::string_view key) { return snake_case_key(key); }

// Gives the value as its codec writes it after reading; if either step fails, the input comes back
// unchanged.
template <class T>
json::Value canonical_or_same(const std::optional<T>& read, const json::Value& value) {
  if (!read) return value;
  auto written = json::Codec<T>::to_value(*read);
  if (!written) return value;
  return std::move(*written);
}

}  // namespace

// Drops underscores and uppercases the character after them: "font_size" becomes "fontSize",
// "a__b" becomes "aB" and "_a" becomes "A". Working by decoded character keeps multi-byte ones
// whole.
std::string camel_case_key(std::string_view key) {
  std::string out;
  out.reserve(key.size());
  bool upper_next = false;
  std::size_t i = 0;
  while (i < key.size()) {
    const std::size_t start = i;
    i += base::utf8::decode(key, i).length;
    const std::string_view ch = key.substr(start, i - start);
    if (ch == "_") {
      upper_next = true;
      continue;
    }
    if (upper_next) {
      out += base::utf8::to_upper(ch);
      upper_next = false;
      continue;
    }
    out += ch;
  }
  return out;
}

// Under "type" or "kind" both key and value stay as they are; otherwise the value is converted in
// depth.
JsonEntry snake_case_entry(std::string_view key, const json::Value& value) {
  if (type_or_kind(key)) return {std::string(key), value};
  return {snake_case_key(key), snake_case_keys(value)};
}

JsonEntry camel_case_entry(std::string_view key, const json::Value& value) {
  return {camel_case_key(key), camel_case_keys(value)};
}

JsonEntry style_value_entry(std::string_view key, const json::Value& value) {
  std::string snake = snake_case_key(key);
  // An object passes through with its inner keys unchanged, even under a line height or letter
  // spacing key.
  if (value.is_object()) return {std::move(snake), value};
  if (snake == "line_height") return {std::move(snake), canonical_or_same(parse_line_height(value), value)};
  if (snake == "letter_spacing") return {std::move(snake), canonical_or_same(parse_letter_spacing(value), value)};
  return {std::move(snake), value};
}

// Applies `style_value_entry` to the top level alone; a value that is not an object is returned as
// it is.
json::Value style_value_members(const json::Value& value) {
  if (!value.is_object()) return value;
  std::vector<json::Member> members;
  members.reserve(value.as_object().size());
  for (const json::Member& m : value.as_object()) {
    auto [key, converted] = style_value_entry(m.key.view(), m.value);
    members.push_back(json::Member{json::Key(key), std::move(converted)});
  }
  return json::Value(json::Object::from_members(std::move(members)));
}

json::Value snake_case_keys(const json::Value& value) { return convert_keys(value, snake_rule, type_or_kind); }

// No key is protected in this direction, so values under "type" and "kind" are converted as well,
// unlike in `snake_case_keys`.
json::Value camel_case_keys(const json::Value& value) { return convert_keys(value, camel_case_key, no_key); }

}  // namespace sketvane::engine
