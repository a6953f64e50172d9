#pragma once

// Helpers shared by the tests of the document's JSON forms: the three ways a
// form is read (an in-memory value, buffered content, document text), the two
// ways it is written, a round trip through all of them, and random values.

#include <gtest/gtest.h>

#include <cstdint>
#include <expected>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "base/json/reader.hpp"
#include "base/json/typed_codec.hpp"
#include "base/json/writer.hpp"

namespace sketvane::doc::form_test {

namespace j = base::json;

// ---- writing

// The history form as compact text (keys in byte order, f32 widened).
template <class T>
std::string value_text(const T& v) {
  auto value = j::to_value(v);
  if (!value) return "error: " + value.error().message;
  return j::to_string(*value);
}

// The document file's text (declaration order, f32 at its own width).
template <class T>
std::string file_text(const T& v) {
  auto text = j::to_text(v);
  if (!text) return "error: " + text.error().message;
  return *text;
}

// ---- reading, giving the record or the error's message alone

template <class T>
[[nodiscard]] std::expected<T, std::string> read_value(std::string_view text) {
  auto v = j::parse(text);
  if (!v) return std::unexpected("syntax: " + v.error().message);
  auto r = j::from_value<T>(*v);
  if (!r) return std::unexpected(r.error().message);
  return std::move(*r);
}

template <class T>
[[nodiscard]] std::expected<T, std::string> read_text(std::string_view text) {
  auto r = j::from_text<T>(text);
  if (!r) return std::unexpected(r.error().message);
  return std::move(*r);
}

template <class T>
[[nodiscard]] std::expected<T, std::string> read_content(std::string_view text) {
  auto c = j::parse_content(text);
  if (!c) return std::unexpected("syntax: " + c.error().message);
  auto r = j::from_content<T>(*c);
  if (!r) return std::unexpected(r.error().message);
  return std::move(*r);
}

// The message of a read that should fail, or "ok".
template <class T>
std::string error_of(const std::expected<T, std::string>& r) {
  return r ? std::string("ok") : r.error();
}

// ---- reading through a chosen reader, errors with their position

enum class Via { Value, Content, Text };

// Every reader a form has: run a case through each.
inline constexpr Via kAllVias[] = {Via::Value, Via::Content, Via::Text};

template <class T>
[[nodiscard]] std::expected<T, j::Error> read_via(Via via, std::string_view text) {
  switch (via) {
    case Via::Value: {
      auto v = j::parse(text);
      if (!v) return std::unexpected(v.error());
      return j::from_value<T>(*v);
    }
    case Via::Content: {
      auto c = j::parse_content(text);
      if (!c) return std::unexpected(c.error());
      return j::from_content<T>(*c);
    }
    case Via::Text: return j::from_text<T>(text);
  }
  return std::unexpected(j::Error{"bad reader"});
}

// "ok", or the error text (with its position when read from text).
template <class T>
std::string read_error(Via via, std::string_view text) {
  auto r = read_via<T>(via, text);
  return r ? "ok" : r.error().to_string();
}

template <class T>
T read_ok(Via via, std::string_view text) {
  auto r = read_via<T>(via, text);
  EXPECT_TRUE(r.has_value()) << text << ": " << (r ? "" : r.error().to_string());
  return r ? *r : T{};
}

// Writes v in both forms and reads each back through every reader that
// applies to it; all must give v again.
template <class T>
void expect_round_trip(const T& v) {
  auto value = j::to_value(v);
  ASSERT_TRUE(value.has_value()) << value.error().message;
  auto from_value = j::from_value<T>(*value);
  ASSERT_TRUE(from_value.has_value()) << from_value.error().message << "\n" << j::to_string(*value);
  EXPECT_TRUE(*from_value == v) << j::to_string(*value);
  auto from_content = j::from_content<T>(j::Content::from_value(*value));
  ASSERT_TRUE(from_content.has_value()) << from_content.error().message;
  EXPECT_TRUE(*from_content == v) << j::to_string(*value);

  auto text = j::to_text(v);
  ASSERT_TRUE(text.has_value()) << text.error().message;
  auto from_text = j::from_text<T>(*text);
  ASSERT_TRUE(from_text.has_value()) << from_text.error().to_string() << "\n" << *text;
  EXPECT_TRUE(*from_text == v) << *text;
}

// ---- random values for records

class Rand {
 public:
  explicit Rand(std::uint32_t seed) : gen_(seed) {}
  bool flip() { return std::uniform_int_distribution<int>(0, 1)(gen_) == 1; }
  int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(gen_); }
  template <class E>
  E pick(int count) {
    return static_cast<E>(below(count));
  }
  std::uint32_t u32() { return std::uniform_int_distribution<std::uint32_t>()(gen_); }
  std::uint64_t u64() { return std::uniform_int_distribution<std::uint64_t>()(gen_); }
  // Mostly awkward floats: whole, tiny, huge, negative zero, fractions.
  double f64() {
    switch (below(6)) {
      case 0: return static_cast<double>(below(200)) - 100;
      case 1: return std::uniform_real_distribution<double>(-1e-9, 1e-9)(gen_);
      case 2: return std::uniform_real_distribution<double>(-1e300, 1e300)(gen_);
      case 3: return -0.0;
      default: return std::uniform_real_distribution<double>(-1000, 1000)(gen_);
    }
  }
  float f32() { return static_cast<float>(std::uniform_real_distribution<double>(0, 1)(gen_)); }
  std::string text() {
    static constexpr std::string_view kFragments[] = {"", "a", "Inter", "\"q\"", "\\", "\t\n", "\x01", "é", "日本", "/"};
    std::string s;
    int n = below(4);
    for (int i = 0; i < n; ++i) s += kFragments[below(10)];
    return s;
  }

 private:
  std::mt19937 gen_;
};

// Each variant of a unit enum is written as its name in both forms and read
// back, through every reader, from the name and from {name: null}; the names
// are given in declaration order. Returns what went wrong (empty when all is
// well), so one expectation reports every broken name at once.
template <class E>
std::vector<std::string> unit_name_faults(const std::vector<std::string_view>& names) {
  std::vector<std::string> faults;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const E e = static_cast<E>(i);
    const std::string quoted = "\"" + std::string(names[i]) + "\"";
    if (value_text(e) != quoted) faults.push_back("value " + value_text(e));
    if (file_text(e) != quoted) faults.push_back("file " + file_text(e));
    for (const std::string& in : {quoted, "{" + quoted + ":null}"}) {
      if (read_value<E>(in) != e) faults.push_back("read value " + in);
      if (read_text<E>(in) != e) faults.push_back("read text " + in);
      if (read_content<E>(in) != e) faults.push_back("read content " + in);
    }
  }
  return faults;
}

}  // namespace sketvane::doc::form_test
