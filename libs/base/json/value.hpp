#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <new>
#include <vector>

#include "base/json/error.hpp"

namespace sketvane::base::json {

enum class Kind : std::uint8_t { Null, Bool, U64, I64, F64, String, Array, Object };

class Value;
struct Member;

using Array = std::vector<Value>;

// Object members kept unique and in ascending byte order of their keys
// (a prefix sorts first), whatever the order of insertion. Stored as a sorted
// vector: the objects of arguments and history values are small, lookups are a
// binary search and iteration is a plain walk.
class Object {
 public:
  Object() = default;
  Object(std::initializer_list<Member> members);

  // Builds from members in any order; a repeated key keeps its last value.
  static Object from_members(std::vector<Member> members);

  std::size_t size() const noexcept;
  bool empty() const noexcept;
  const Member* begin() const noexcept;
  const Member* end() const noexcept;
  Member* begin() noexcept;
  Member* end() noexcept;

  const Value* find(std::string_view key) const noexcept;
  Value* find(std::string_view key) noexcept;
  bool contains(std::string_view key) const noexcept { return find(key) != nullptr; }
  // Inserts or replaces; returns the stored value.
  Value& insert(std::string key, Value value);
  bool erase(std::string_view key);
  void reserve(std::size_t n);

  friend bool operator==(const Object& a, const Object& b);

 private:
  std::vector<Member> members_;
};

// An in-memory JSON value. A number is exactly one of: an unsigned 64-bit
// integer; a signed 64-bit integer, only ever below zero; a finite 64-bit
// float. Numbers of different kinds are different values (5 != 5.0).
//
// A hand-written tagged union rather than std::variant: moves and
// destruction are an inline switch, which the reader does once per value.
class Value {
 public:
  Value() noexcept : u_(0) {}
  Value(std::nullptr_t) noexcept : u_(0) {}
  Value(bool b) noexcept : u_(0), kind_(Kind::Bool) { b_ = b; }
  template <class I>
    requires(std::is_integral_v<I> && !std::is_same_v<I, bool> && !std::is_same_v<I, char>)
  Value(I i) noexcept : u_(0) {
    if constexpr (std::is_signed_v<I>) {
      if (i < 0) {
        i_ = static_cast<std::int64_t>(i);
        kind_ = Kind::I64;
        return;
      }
    }
    u_ = static_cast<std::uint64_t>(i);
    kind_ = Kind::U64;
  }
  Value(std::string s) noexcept : s_(std::move(s)), kind_(Kind::String) {}
  Value(std::string_view s) : s_(s), kind_(Kind::String) {}
  Value(const char* s) : s_(s), kind_(Kind::String) {}
  Value(Array a) noexcept : a_(std::move(a)), kind_(Kind::Array) {}
  Value(Object o) noexcept : o_(std::move(o)), kind_(Kind::Object) {}
  // Floats must be finite: there is no implicit constructor from double.
  // from_f64 refuses NaN and the infinities with an error.
  static std::expected<Value, Error> from_f64(double d);
  // A finite float as a number, anything else as null: for display-only
  // outputs whose format asks for null, and for values already known finite.
  static Value f64_or_null(double d) noexcept;

  Value(const Value& o);
  Value(Value&& o) noexcept { take(std::move(o)); }
  Value& operator=(const Value& o);
  Value& operator=(Value&& o) noexcept;
  ~Value() { destroy(); }

  Kind kind() const noexcept { return kind_; }
  bool is_null() const noexcept { return kind_ == Kind::Null; }
  bool is_bool() const noexcept { return kind_ == Kind::Bool; }
  bool is_number() const noexcept {
    return kind_ == Kind::U64 || kind_ == Kind::I64 || kind_ == Kind::F64;
  }
  bool is_string() const noexcept { return kind_ == Kind::String; }
  bool is_array() const noexcept { return kind_ == Kind::Array; }
  bool is_object() const noexcept { return kind_ == Kind::Object; }

  // Unchecked accessors: the kind must match.
  bool as_bool() const noexcept { return b_; }
  std::uint64_t as_u64() const noexcept { return u_; }
  std::int64_t as_i64() const noexcept { return i_; }
  double as_f64() const noexcept { return f_; }
  const std::string& as_string() const noexcept { return s_; }
  const Array& as_array() const noexcept { return a_; }
  const Object& as_object() const noexcept { return o_; }
  Array& as_array() noexcept { return a_; }
  Object& as_object() noexcept { return o_; }

  // Checked accessors: null when the kind differs.
  const std::string* if_string() const noexcept { return kind_ == Kind::String ? &s_ : nullptr; }
  const Array* if_array() const noexcept { return kind_ == Kind::Array ? &a_ : nullptr; }
  const Object* if_object() const noexcept { return kind_ == Kind::Object ? &o_ : nullptr; }
  Array* if_array() noexcept { return kind_ == Kind::Array ? &a_ : nullptr; }
  Object* if_object() noexcept { return kind_ == Kind::Object ? &o_ : nullptr; }
  // Any number as a double (integers rounded to nearest).
  std::optional<double> number_as_f64() const noexcept;

  // Member lookup on an object; null when not an object or absent.
  const Value* find(std::string_view key) const noexcept;

  friend bool operator==(const Value& a, const Value& b);

 private:
  // Only strings, arrays and objects own memory; the check stays inline.
  void destroy() noexcept {
    if (kind_ >= Kind::String) destroy_owned();
    kind_ = Kind::Null;
  }
  inline void destroy_owned() noexcept;
  // Construction from a value being moved from; `o` is left null.
  void take(Value&& o) noexcept {
    kind_ = o.kind_;
    if (o.kind_ < Kind::String) {
      u_ = o.u_;
      return;
    }
    take_owned(std::move(o));
  }
  inline void take_owned(Value&& o) noexcept;

  union {
    bool b_;
    std::uint64_t u_;
    std::int64_t i_;
    double f_;
    std::string s_;
    Array a_;
    Object o_;
  };
  Kind kind_ = Kind::Null;
};

struct Member {
  std::string key;
  Value value;
  friend bool operator==(const Member&, const Member&) = default;
};

// Inline: the reader moves and frees one value per token.
inline void Value::destroy_owned() noexcept {
  switch (kind_) {
    case Kind::String: s_.~basic_string(); break;
    case Kind::Array: a_.~Array(); break;
    case Kind::Object: o_.~Object(); break;
    default: break;
  }
}

inline void Value::take_owned(Value&& o) noexcept {
  switch (o.kind_) {
    case Kind::String: new (&s_) std::string(std::move(o.s_)); break;
    case Kind::Array: new (&a_) Array(std::move(o.a_)); break;
    case Kind::Object: new (&o_) Object(std::move(o.o_)); break;
    default: break;
  }
  o.destroy();
}

inline Value Value::f64_or_null(double d) noexcept {
  Value v;
  if (std::isfinite(d)) {
    v.f_ = d;
    v.kind_ = Kind::F64;
  }
  return v;
}

inline Value& Value::operator=(Value&& o) noexcept {
  if (this == &o) return *this;
  // `o` may live inside this value: move it out before destroying.
  Value tmp(std::move(o));
  destroy();
  take(std::move(tmp));
  return *this;
}

// Byte-wise key order: unsigned bytes, a prefix first.
inline bool key_less(std::string_view a, std::string_view b) noexcept { return a < b; }

}  // namespace sketvane::base::json
