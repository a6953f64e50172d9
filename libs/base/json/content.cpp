/*
 * Builds Content nodes that own a vector, checks floats, and converts whole trees between Content
 * and Value. Both conversions answer a scalar root at once. For a container root each pass of the
 * loop either pushes a frame for a container child or produces one finished value, which goes into
 * the frame then on top. Frames point into the source tree, so it must stay alive and unchanged
 * until the call returns.
 */
#include "base/json/content.hpp"

#include <cmath>
#include <utility>

namespace sketvane::base::json {

Content::Content(std::vector<Content> a) {
  set_heap(Kind::Array, detail::owned_heap<detail::HeapContentArray>(std::move(a)));
}

Content::Content(std::vector<ContentEntry> o) {
  set_heap(Kind::Object, detail::owned_heap<detail::HeapContentObject>(std::move(o)));
}

std::expected<Content, Error> Content::from_f64(double d) {
  // Refused before anything is stored, because as_f64 hands the payload back without a check.
  if (!std::isfinite(d)) return std::unexpected(Error{std::string(msg::kNonFiniteFloat)});
  Content c;
  // The bit pattern goes into the 64-bit payload unchanged and as_f64 casts it back, so even the
  // sign of -0.0 survives.
  c.set_inline(Kind::F64, std::bit_cast<std::uint64_t>(d));
  return c;
}

// Both conversions walk with an explicit stack of the containers being
// converted, since a value built in memory may nest deeper than the
// thread's stack allows. A frame holds its source and what has been
// converted so far; a finished container is handed to the frame below.

namespace {

// `next` is the index of the child being converted and equals the number of children already
// stored. It stays put while a container child is worked on in the frames above.
struct FromValueFrame {
  const Value* source = nullptr;
  std::size_t next = 0;
  std::vector<Content> items;         // of an array
  std::vector<ContentEntry> entries;  // of an object
};

// Only for arrays and objects: whatever is not an array is read as an object.
FromValueFrame from_value_frame(const Value& v) {
  FromValueFrame f;
  f.source = &v;
  if (v.is_array()) {
    f.items.reserve(v.as_array().size());
  } else {
    f.entries.reserve(v.as_object().size());
  }
  return f;
}

// Object members gather in a plain vector, repeated keys included, until the whole list is handed
// over at the end.
struct ToValueFrame {
  const Content* source = nullptr;
  std::size_t next = 0;
  Array items;                  // of an array
  std::vector<Member> members;  // of an object
};

ToValueFrame to_value_frame(const Content& c) {
  ToValueFrame f;
  f.source = &c;
  if (c.kind() == Kind::Array) {
    f.items.reserve(c.as_array().size());
  } else {
    f.members.reserve(c.as_object().size());
  }
  return f;
}

}  // namespace

// For [1,[2]] the root frame stores 1, a second frame is pushed for [2], stores 2 and finishes,
// and its result becomes the root's item 1. Offsets in the result stay npos, as no text was read.
Content Content::from_value(const Value& root) {
  const auto scalar = [](const Value& v) -> Content {
    switch (v.kind()) {
      case Kind::Bool: return Content(v.as_bool());
      case Kind::U64: return Content(v.as_u64());
      case Kind::I64: return Content(v.as_i64());
      case Kind::F64: {  // finite in every Value
        Content c;
        c.set_inline(Kind::F64, std::bit_cast<std::uint64_t>(v.as_f64()));
        return c;
      }
      case Kind::String: return Content(v.as_string());
      default: return Content();
    }
  };
  if (!root.is_array() && !root.is_object()) return scalar(root);
  std::vector<FromValueFrame> stack;
  stack.push_back(from_value_frame(root));
  for (;;) {
    // Valid only until the stack changes: the push below may move the frames, hence the immediate
    // `continue`.
    FromValueFrame& f = stack.back();
    const std::size_t size = f.source->is_object() ? f.source->as_object().size() : f.source->as_array().size();
    Content done;
    // An empty container finishes on its first pass, since 0 == 0.
    if (f.next == size) {
      done = f.source->is_object() ? Content(std::move(f.entries)) : Content(std::move(f.items));
      stack.pop_back();
      if (stack.empty()) return done;
    } else {
      const Value& child = f.source->is_object() ? f.source->as_object()[f.next].value : f.source->as_array()[f.next];
      if (child.is_array() || child.is_object()) {
        stack.push_back(from_value_frame(child));  // taken by `f` once converted
        continue;
      }
      done = scalar(child);
    }
    // Looked up again because `f` is gone if its container was just popped. After a scalar child
    // it is the same frame as `f`.
    FromValueFrame& parent = stack.back();
    if (parent.source->is_object()) {
      parent.entries.push_back(ContentEntry{parent.source->as_object()[parent.next].key, std::move(done), npos});
    } else {
      parent.items.push_back(std::move(done));
    }
    // Advanced only after the child is stored, since the key is read through `next`.
    ++parent.next;
  }
}

Value Content::to_value() const {
  const auto scalar = [](const Content& c) -> Value {
    switch (c.kind()) {
      case Kind::Bool: return Value(c.as_bool());
      case Kind::U64: return Value(c.as_u64());
      case Kind::I64: return Value(c.as_i64());
      case Kind::F64: return Value::f64_or_null(c.as_f64());
      case Kind::String: return Value(c.as_string());
      default: return Value();
    }
  };
  const auto container = [](const Content& c) { return c.kind() == Kind::Array || c.kind() == Kind::Object; };
  if (!container(*this)) return scalar(*this);
  std::vector<ToValueFrame> stack;
  stack.push_back(to_value_frame(*this));
  for (;;) {
    ToValueFrame& f = stack.back();
    const bool object = f.source->kind() == Kind::Object;
    const std::size_t size = object ? f.source->as_object().size() : f.source->as_array().size();
    Value done;
    if (f.next == size) {
      // {"a":1,"a":2} arrives here with both members in source order, and the later one wins.
      done = object ? Value(Object::from_members(std::move(f.members))) : Value(std::move(f.items));
      stack.pop_back();
      if (stack.empty()) return done;
    } else {
      const Content& child = object ? f.source->as_object()[f.next].value : f.source->as_array()[f.next];
      if (container(child)) {
        stack.push_back(to_value_frame(child));  // taken by `f` once converted
        continue;
      }
      done = scalar(child);
    }
    ToValueFrame& parent = stack.back();
    if (parent.source->kind() == Kind::Object) {
      parent.members.push_back(Member{parent.source->as_object()[parent.next].key, std::move(done)});
    } else {
      parent.items.push_back(std::move(done));
    }
    ++parent.next;
  }
}

}  // namespace sketvane::base::json
