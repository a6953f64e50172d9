#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "base/json/value.hpp"

namespace sketvane::base::json {

struct ContentEntry;

// Buffered content: a JSON tree that keeps what a Value normalises away. An
// object keeps its entries in the order met, repeated keys included; numbers
// keep their kind. Read from text, every node also keeps the byte range it
// came from, so typed readers can report positions.
class Content {
 public:
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);

  Content() noexcept = default;
  Content(bool b) noexcept : v_(b) {}
  Content(std::uint64_t u) noexcept : v_(u) {}
  Content(std::int64_t i) noexcept {
    if (i < 0) {
      v_ = i;
    } else {
      v_ = static_cast<std::uint64_t>(i);
    }
  }
  Content(double d) noexcept : v_(d) {}  // callers keep it finite
  Content(std::string s) noexcept : v_(std::move(s)) {}
  Content(std::vector<Content> a) noexcept : v_(std::move(a)) {}
  Content(std::vector<ContentEntry> o) noexcept;

  static Content from_value(const Value& v);
  Value to_value() const;  // repeated keys: the last one wins

  Kind kind() const noexcept { return static_cast<Kind>(v_.index()); }
  bool is_null() const noexcept { return kind() == Kind::Null; }
  bool as_bool() const noexcept { return *std::get_if<bool>(&v_); }
  std::uint64_t as_u64() const noexcept { return *std::get_if<std::uint64_t>(&v_); }
  std::int64_t as_i64() const noexcept { return *std::get_if<std::int64_t>(&v_); }
  double as_f64() const noexcept { return *std::get_if<double>(&v_); }
  const std::string& as_string() const noexcept { return *std::get_if<std::string>(&v_); }
  const std::vector<Content>& as_array() const noexcept {
    return *std::get_if<std::vector<Content>>(&v_);
  }
  const std::vector<ContentEntry>& as_object() const noexcept {
    return *std::get_if<std::vector<ContentEntry>>(&v_);
  }

  std::size_t begin_offset() const noexcept { return begin_; }
  std::size_t end_offset() const noexcept { return end_; }
  void set_range(std::size_t b, std::size_t e) noexcept {
    begin_ = b;
    end_ = e;
  }

 private:
  std::variant<std::monostate, bool, std::uint64_t, std::int64_t, double, std::string,
               std::vector<Content>, std::vector<ContentEntry>>
      v_;
  std::size_t begin_ = npos;
  std::size_t end_ = npos;
};

struct ContentEntry {
  std::string key;
  Content value;
  std::size_t key_end = Content::npos;  // offset just after the key's closing quote
};

inline Content::Content(std::vector<ContentEntry> o) noexcept : v_(std::move(o)) {}

}  // namespace sketvane::base::json
