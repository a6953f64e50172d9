#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/json/error.hpp"
#include "base/json/value.hpp"

namespace sketvane::base::json {

struct ContentEntry;

// Buffered content: a JSON tree that keeps what a Value normalises away. An
// object keeps its entries in the order met, repeated keys included; numbers
// keep their kind. Read from text, every node also keeps the byte range it
// came from, so typed readers can report positions.
//
// Stored like a Value: read from text, the whole tree lives in one arena;
// built in memory, arrays and objects belong to their content.
class Content : private detail::Handle {
 public:
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);

  Content() noexcept = default;
  Content(bool b) noexcept { set_inline(Kind::Bool, b ? 1 : 0); }
  Content(std::uint64_t u) noexcept { set_inline(Kind::U64, u); }
  Content(std::int64_t i) noexcept {
    if (i < 0) {
      set_inline(Kind::I64, static_cast<std::uint64_t>(i));
    } else {
      set_inline(Kind::U64, static_cast<std::uint64_t>(i));
    }
  }
  // Floats must be finite, as in a Value: there is no constructor from
  // double; from_f64 refuses NaN and the infinities with an error.
  Content(double) = delete;
  [[nodiscard]] static std::expected<Content, Error> from_f64(double d);
  Content(std::string_view s) { set_string(s); }
  Content(const std::string& s) : Content(std::string_view(s)) {}
  Content(const char* s) : Content(std::string_view(s)) {}
  explicit Content(const Key& k) : Content(k.view()) {}
  Content(std::vector<Content> a);
  Content(std::vector<ContentEntry> o);

  // Neither recurses, so any depth a built value reaches converts.
  static Content from_value(const Value& v);
  Value to_value() const;  // repeated keys: the last one wins

  Kind kind() const noexcept { return raw_kind(); }
  bool is_null() const noexcept { return kind() == Kind::Null; }
  bool as_bool() const noexcept { return payload() != 0; }
  std::uint64_t as_u64() const noexcept { return payload(); }
  std::int64_t as_i64() const noexcept { return static_cast<std::int64_t>(payload()); }
  double as_f64() const noexcept { return std::bit_cast<double>(payload()); }
  std::string_view as_string() const noexcept { return raw_string(); }
  inline std::span<const Content> as_array() const noexcept;
  inline std::span<const ContentEntry> as_object() const noexcept;

  std::size_t begin_offset() const noexcept { return begin_; }
  std::size_t end_offset() const noexcept { return end_; }
  void set_range(std::size_t b, std::size_t e) noexcept {
    begin_ = b;
    end_ = e;
  }

 private:
  friend struct detail::ValueAccess;
  Content(detail::RawTag, const detail::RawValue& r, std::size_t b, std::size_t e) noexcept
      : Handle(r), begin_(b), end_(e) {}

  std::size_t begin_ = npos;
  std::size_t end_ = npos;
};

struct ContentEntry {
  Key key;
  Content value;
  std::size_t key_end = Content::npos;  // offset just after the key's closing quote
};

namespace detail {

struct HeapContentArray {
  HeapHeader head;
  std::vector<Content> items;
};
struct HeapContentObject {
  HeapHeader head;
  std::vector<ContentEntry> items;
};

}  // namespace detail

inline std::span<const Content> Content::as_array() const noexcept {
  if (storage() == detail::kStorageHeap) return static_cast<const detail::HeapContentArray*>(node())->items;
  return arena_items<Content>();
}

inline std::span<const ContentEntry> Content::as_object() const noexcept {
  if (storage() == detail::kStorageHeap) return static_cast<const detail::HeapContentObject*>(node())->items;
  return arena_items<ContentEntry>();
}

}  // namespace sketvane::base::json
