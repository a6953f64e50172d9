#pragma once

#include <atomic>
#include <bit>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <expected>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/finite.hpp"
#include "base/json/error.hpp"

namespace sketvane::base::json {

enum class Kind : std::uint8_t { Null, Bool, U64, I64, F64, String, Array, Object };

class Value;
class Key;
struct Member;
class Object;

// Building an array: a plain vector of values, moved into a Value when done.
using Array = std::vector<Value>;

// Read-only views of a value's array or object. They stay valid as long as
// the value they came from is neither changed nor destroyed.
using ArrayView = std::span<const Value>;
class ObjectView;

namespace detail {

// The 16 bytes of a value, as two words so a value is made in registers.
// `lo` holds a number, a bool or a pointer to shared storage; a string of up
// to 14 bytes lives in the bytes of `lo` and the low six bytes of `hi`, in
// memory order on this little-endian layout, with its length in byte 6 of
// `hi`. The top byte of `hi` is the tag: the kind in the low three bits and
// where the payload lives in the next two.
struct RawValue {
  std::uint64_t lo;
  std::uint64_t hi;
};
static_assert(std::endian::native == std::endian::little, "inline strings assume little-endian words");
constexpr RawValue make_raw(std::uint64_t payload, std::uint8_t tag) noexcept {
  return RawValue{payload, static_cast<std::uint64_t>(tag) << 56};
}
constexpr std::uint8_t raw_tag(const RawValue& r) noexcept { return static_cast<std::uint8_t>(r.hi >> 56); }
constexpr std::size_t raw_small_size(const RawValue& r) noexcept { return (r.hi >> 48) & 0xFF; }

inline constexpr std::uint8_t kStringTag = static_cast<std::uint8_t>(Kind::String);  // kept inline
inline constexpr std::size_t kSmallString = 14;

// A string of at most kSmallString bytes, assembled in registers.
inline RawValue small_string(const char* p, std::size_t n) noexcept {
  std::uint64_t lo = 0;
  std::uint64_t hi = 0;
  for (std::size_t i = 0; i < n && i < 8; ++i) lo |= static_cast<std::uint64_t>(static_cast<unsigned char>(p[i])) << (8 * i);
  for (std::size_t i = 8; i < n; ++i) hi |= static_cast<std::uint64_t>(static_cast<unsigned char>(p[i])) << (8 * (i - 8));
  return RawValue{lo, hi | (static_cast<std::uint64_t>(n) << 48) | (std::uint64_t{kStringTag} << 56)};
}

// The same, from two word loads: 16 bytes from p on must be readable.
inline RawValue small_string_wide(const char* p, std::size_t n) noexcept {
  std::uint64_t lo;
  std::uint64_t hi;
  std::memcpy(&lo, p, 8);
  std::memcpy(&hi, p + 8, 8);
  if (n < 8) {
    lo &= (std::uint64_t{1} << (8 * n)) - 1;
    hi = 0;
  } else {
    hi &= (std::uint64_t{1} << (8 * (n - 8))) - 1;
  }
  return RawValue{lo, hi | (static_cast<std::uint64_t>(n) << 48) | (std::uint64_t{kStringTag} << 56)};
}
static_assert(std::is_trivially_copyable_v<RawValue>);

inline constexpr std::uint8_t kKindMask = 0x07;
inline constexpr std::uint8_t kStorageInline = 0x00;
inline constexpr std::uint8_t kStorageHeap = 0x08;
inline constexpr std::uint8_t kStorageArena = 0x10;
inline constexpr std::uint8_t kStorageMask = 0x18;

struct Arena;

// Storage shared by the values of one parsed text: immutable nodes carved
// from a few large blocks, all freed at once when the last value that points
// into them goes. Values inside these nodes hold no counts of their own.
struct ArenaNode {
  Arena* arena;
  std::size_t size;  // bytes of a string, elements of an array or object
  // Followed by the characters, values or members.
};
static_assert(sizeof(ArenaNode) == 16);

// Storage of values built in memory. Strings, which never change, are
// shared and counted; an array or object belongs to one value, which may
// change it, and a copy of the value copies it (`clone`). Every kind starts
// with this header, which knows how to free and copy it.
//
// Built trees may nest far deeper than the stack allows, so neither copying
// nor freeing recurses: `clone` with `into` null makes empty storage of the
// same kind, and with `into` set fills it with copies of `from`'s elements,
// whose own arrays and objects come out empty and are queued to be filled
// in turn; storage freed while another is being freed is queued likewise.
struct HeapHeader {
  std::atomic<std::size_t> refs;  // while queued to be freed: the next in the queue
  void (*free)(HeapHeader*) noexcept;
  HeapHeader* (*clone)(HeapHeader* into, const HeapHeader* from);  // null for shared storage
};
struct HeapString {
  HeapHeader head;
  std::size_t size;
  // Followed by the characters.
};
static_assert(sizeof(HeapString) == 32);

// A count more on shared storage, or a copy of storage that belongs to one
// value; returns the storage the copy holds.
const void* retain(std::uint8_t tag, const void* node);
void release(std::uint8_t tag, const void* node) noexcept;

// A raw value that owns what it points to: the counting, copying and
// release shared by values and buffered content.
class Handle {
 public:
  Handle(const Handle& o) : raw_(o.raw_) {
    if (owns()) raw_.lo = reinterpret_cast<std::uintptr_t>(retain(tag(), node()));
  }
  Handle(Handle&& o) noexcept : raw_(o.raw_) { o.raw_ = make_raw(0, 0); }
  Handle& operator=(const Handle& o) {
    Handle tmp(o);
    std::swap(raw_, tmp.raw_);
    return *this;
  }
  Handle& operator=(Handle&& o) noexcept {
    Handle tmp(std::move(o));
    std::swap(raw_, tmp.raw_);
    return *this;
  }
  ~Handle() {
    if (owns()) release(tag(), node());
  }

 protected:
  Handle() noexcept : raw_(make_raw(0, 0)) {}  // null
  explicit Handle(const RawValue& r) noexcept : raw_(r) {}

  std::uint8_t tag() const noexcept { return raw_tag(raw_); }
  Kind raw_kind() const noexcept { return static_cast<Kind>(tag() & kKindMask); }
  std::uint8_t storage() const noexcept { return tag() & kStorageMask; }
  bool owns() const noexcept { return storage() != kStorageInline; }
  void set_inline(Kind k, std::uint64_t payload = 0) noexcept { raw_ = make_raw(payload, static_cast<std::uint8_t>(k)); }
  std::uint64_t payload() const noexcept { return raw_.lo; }
  const void* node() const noexcept { return reinterpret_cast<const void*>(static_cast<std::uintptr_t>(raw_.lo)); }
  // Takes over one count of heap storage.
  void set_heap(Kind k, const HeapHeader* h) noexcept {
    raw_ = make_raw(reinterpret_cast<std::uintptr_t>(h), static_cast<std::uint8_t>(k) | kStorageHeap);
  }
  // The heap storage of this handle, which an array or object does not
  // share; null for a parsed tree's storage.
  HeapHeader* own_heap() const noexcept {
    if (storage() != kStorageHeap) return nullptr;
    return const_cast<HeapHeader*>(static_cast<const HeapHeader*>(node()));
  }
  // A string of any storage.
  std::string_view raw_string() const noexcept {
    switch (storage()) {
      case kStorageInline: return std::string_view(reinterpret_cast<const char*>(&raw_), raw_small_size(raw_));
      case kStorageHeap: {
        const auto* h = static_cast<const HeapString*>(node());
        return std::string_view(reinterpret_cast<const char*>(h + 1), h->size);
      }
      default: {
        const auto* a = static_cast<const ArenaNode*>(node());
        return std::string_view(reinterpret_cast<const char*>(a + 1), a->size);
      }
    }
  }
  // Inline for a short string, else new heap storage.
  void set_string(std::string_view s);
  // The elements of arena storage.
  template <class T>
  std::span<const T> arena_items() const noexcept {
    const auto* a = static_cast<const ArenaNode*>(node());
    return std::span<const T>(reinterpret_cast<const T*>(a + 1), a->size);
  }

  RawValue raw_;
};

// For the reader, which assembles arena trees from raw values.
struct ValueAccess;
struct RawTag {};

// a < b in byte order, with the usual first-byte difference settled inline.
inline bool key_before(std::string_view a, std::string_view b) noexcept {
  if (!a.empty() && !b.empty() && a[0] != b[0]) {
    return static_cast<unsigned char>(a[0]) < static_cast<unsigned char>(b[0]);
  }
  return a < b;
}

}  // namespace detail

// An in-memory JSON value. A number is exactly one of: an unsigned 64-bit
// integer; a signed 64-bit integer, only ever below zero; a finite 64-bit
// float. Numbers of different kinds are different values (5 != 5.0).
//
// Sixteen bytes. Short strings are kept inline, longer ones are shared. A
// parsed text keeps its whole tree in one arena, so reading and freeing a
// large text costs a few allocations, not one per value, and copying any
// part of it is O(1); a part copied out keeps the tree's storage alive.
// Arrays and objects built in memory belong to their value and are copied
// with it, so changing one (`mut_array`, `mut_object`) never shows through
// another value.
class Value : private detail::Handle {
 public:
  Value() noexcept = default;
  Value(std::nullptr_t) noexcept : Value() {}
  Value(bool b) noexcept { set_inline(Kind::Bool, b ? 1 : 0); }
  // A float would otherwise convert to bool and become `true`; floats go
  // through from_f64 or f64_or_null, which decide what a non-finite one is.
  template <class F>
    requires std::is_floating_point_v<F>
  Value(F) = delete;
  template <class I>
    requires(std::is_integral_v<I> && !std::is_same_v<I, bool> && !std::is_same_v<I, char>)
  Value(I i) noexcept {
    if constexpr (std::is_signed_v<I>) {
      if (i < 0) {
        set_inline(Kind::I64, static_cast<std::uint64_t>(static_cast<std::int64_t>(i)));
        return;
      }
    }
    set_inline(Kind::U64, static_cast<std::uint64_t>(i));
  }
  Value(std::string_view s) { set_string(s); }
  Value(const std::string& s) : Value(std::string_view(s)) {}
  Value(const char* s) : Value(std::string_view(s)) {}
  Value(Array a);
  Value(Object o);
  explicit Value(const Key& k);
  // Floats must be finite: there is no implicit constructor from double.
  // from_f64 refuses NaN and the infinities with an error.
  [[nodiscard]] static std::expected<Value, Error> from_f64(double d);
  // A finite float as a number, anything else as null: for display-only
  // outputs whose format asks for null, and for values already known finite.
  static Value f64_or_null(double d) noexcept;

  void swap(Value& o) noexcept { std::swap(raw_, o.raw_); }

  Kind kind() const noexcept { return raw_kind(); }
  bool is_null() const noexcept { return kind() == Kind::Null; }
  bool is_bool() const noexcept { return kind() == Kind::Bool; }
  bool is_number() const noexcept {
    return kind() == Kind::U64 || kind() == Kind::I64 || kind() == Kind::F64;
  }
  bool is_string() const noexcept { return kind() == Kind::String; }
  bool is_array() const noexcept { return kind() == Kind::Array; }
  bool is_object() const noexcept { return kind() == Kind::Object; }

  // Unchecked accessors: the kind must match.
  bool as_bool() const noexcept { return payload() != 0; }
  std::uint64_t as_u64() const noexcept { return payload(); }
  std::int64_t as_i64() const noexcept { return static_cast<std::int64_t>(payload()); }
  double as_f64() const noexcept {
    return std::bit_cast<double>(raw_.lo);
  }
  std::string_view as_string() const noexcept { return raw_string(); }
  inline ArrayView as_array() const noexcept;
  inline ObjectView as_object() const noexcept;

  // Checked accessors: empty when the kind differs.
  std::optional<std::string_view> if_string() const noexcept {
    if (!is_string()) return std::nullopt;
    return as_string();
  }
  inline std::optional<ArrayView> if_array() const noexcept;
  inline std::optional<ObjectView> if_object() const noexcept;

  // For changing an array or object in place (the kind must match); a
  // parsed tree's storage is copied out first. The reference is good until
  // the value changes or goes.
  Array& mut_array();
  Object& mut_object();

  // Any number as a double (integers rounded to nearest).
  std::optional<double> number_as_f64() const noexcept;

  // Member lookup on an object; null when not an object or absent.
  const Value* find(std::string_view key) const noexcept;

  friend bool operator==(const Value& a, const Value& b) noexcept;

 private:
  friend struct detail::ValueAccess;
  friend class Key;
  Value(detail::RawTag, const detail::RawValue& r) noexcept : Handle(r) {}
};
static_assert(sizeof(Value) == 16);

// An object key: a string held the way a value holds one, so keys of a
// parsed text cost no allocation either.
class Key {
 public:
  Key() noexcept : v_(std::string_view()) {}
  Key(std::string_view s) : v_(s) {}
  Key(const std::string& s) : v_(std::string_view(s)) {}
  Key(const char* s) : v_(std::string_view(s)) {}

  std::string_view view() const noexcept { return v_.as_string(); }
  operator std::string_view() const noexcept { return view(); }
  std::string str() const { return std::string(view()); }
  std::size_t size() const noexcept { return view().size(); }
  bool empty() const noexcept { return view().empty(); }
  const char* data() const noexcept { return view().data(); }
  char operator[](std::size_t i) const noexcept { return view()[i]; }
  char back() const noexcept { return view().back(); }
  auto begin() const noexcept { return view().begin(); }
  auto end() const noexcept { return view().end(); }

  friend bool operator==(const Key& a, const Key& b) noexcept { return a.view() == b.view(); }
  friend bool operator==(const Key& a, std::string_view b) noexcept { return a.view() == b; }
  friend bool operator==(const Key& a, const std::string& b) noexcept { return a.view() == b; }
  friend bool operator==(const Key& a, const char* b) noexcept { return a.view() == b; }
  friend std::strong_ordering operator<=>(const Key& a, const Key& b) noexcept {
    return a.view() <=> b.view();
  }

 private:
  friend class Value;
  friend struct detail::ValueAccess;
  Key(detail::RawTag, const detail::RawValue& r) noexcept : v_(detail::RawTag{}, r) {}
  Value v_;
};
static_assert(sizeof(Key) == 16);

struct Member {
  Key key;
  Value value;
  friend bool operator==(const Member&, const Member&) = default;
};

// Byte-wise key order: unsigned bytes, a prefix first.
inline bool key_less(std::string_view a, std::string_view b) noexcept { return a < b; }

// The members of an object, in ascending byte order of their keys.
class ObjectView {
 public:
  ObjectView() noexcept = default;
  ObjectView(const Member* data, std::size_t size) noexcept : data_(data), size_(size) {}

  std::size_t size() const noexcept { return size_; }
  bool empty() const noexcept { return size_ == 0; }
  const Member* begin() const noexcept { return data_; }
  const Member* end() const noexcept { return data_ + size_; }
  const Member& operator[](std::size_t i) const noexcept { return data_[i]; }

  const Value* find(std::string_view key) const noexcept;
  bool contains(std::string_view key) const noexcept { return find(key) != nullptr; }

  friend bool operator==(ObjectView a, ObjectView b) noexcept;

 private:
  const Member* data_ = nullptr;
  std::size_t size_ = 0;
};

// Building an object: members kept unique and in ascending byte order of
// their keys (a prefix sorts first), whatever the order of insertion, as a
// sorted vector: the objects of arguments and history values are small,
// lookups are a binary search and iteration is a plain walk.
class Object {
 public:
  Object() = default;
  Object(std::initializer_list<Member> members);
  Object(ObjectView view) : members_(view.begin(), view.end()) {}

  // Builds from members in any order; a repeated key keeps its last value.
  static Object from_members(std::vector<Member> members);

  ObjectView view() const noexcept { return ObjectView(members_.data(), members_.size()); }
  operator ObjectView() const noexcept { return view(); }

  std::size_t size() const noexcept { return members_.size(); }
  bool empty() const noexcept { return members_.empty(); }
  const Member* begin() const noexcept { return members_.data(); }
  const Member* end() const noexcept { return members_.data() + members_.size(); }
  Member* begin() noexcept { return members_.data(); }
  Member* end() noexcept { return members_.data() + members_.size(); }

  const Value* find(std::string_view key) const noexcept { return view().find(key); }
  Value* find(std::string_view key) noexcept {
    return const_cast<Value*>(std::as_const(*this).find(key));
  }
  bool contains(std::string_view key) const noexcept { return find(key) != nullptr; }
  // Inserts or replaces; returns the stored value.
  Value& insert(Key key, Value value);
  bool erase(std::string_view key);
  void reserve(std::size_t n) { members_.reserve(n); }

  friend bool operator==(const Object& a, const Object& b) noexcept { return a.view() == b.view(); }

 private:
  std::vector<Member> members_;
};

namespace detail {

struct HeapArray {
  HeapHeader head;
  Array items;
};
struct HeapObject {
  HeapHeader head;
  Object items;
};

// New storage of one value for a vector-like `items`, copied with the value.
template <class H, class Items>
HeapHeader* owned_heap(Items items) {
  auto* h = new H{{{1},
                   [](HeapHeader* head) noexcept { delete reinterpret_cast<H*>(head); },
                   [](HeapHeader* into, const HeapHeader* from) -> HeapHeader* {
                     if (into == nullptr) return owned_heap<H>(Items());
                     reinterpret_cast<H*>(into)->items = reinterpret_cast<const H*>(from)->items;
                     return into;
                   }},
                  std::move(items)};
  return &h->head;
}

}  // namespace detail

inline Value::Value(const Key& k) : Value(k.v_) {}

inline ArrayView Value::as_array() const noexcept {
  if (storage() == detail::kStorageHeap) return static_cast<const detail::HeapArray*>(node())->items;
  return arena_items<Value>();
}

inline ObjectView Value::as_object() const noexcept {
  if (storage() == detail::kStorageHeap) return static_cast<const detail::HeapObject*>(node())->items.view();
  const auto members = arena_items<Member>();
  return ObjectView(members.data(), members.size());
}

inline std::optional<ArrayView> Value::if_array() const noexcept {
  if (!is_array()) return std::nullopt;
  return as_array();
}

inline std::optional<ObjectView> Value::if_object() const noexcept {
  if (!is_object()) return std::nullopt;
  return as_object();
}

inline Value Value::f64_or_null(double d) noexcept {
  Value v;
  if (base::is_finite(d)) v.set_inline(Kind::F64, std::bit_cast<std::uint64_t>(d));
  return v;
}

}  // namespace sketvane::base::json
