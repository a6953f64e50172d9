#pragma once

// Readers over the three ways a form is read (an in-memory value, document
// text, buffered content), giving the record or the error's message alone.

#include <expected>
#include <string>
#include <string_view>

#include "base/json/reader.hpp"
#include "base/json/typed.hpp"
#include "base/json/writer.hpp"

namespace sketvane::doc::testing {

template <class T>
std::expected<T, std::string> read_value(std::string_view text) {
  auto v = base::json::parse(text);
  if (!v) return std::unexpected("syntax: " + v.error().message);
  auto r = base::json::from_value<T>(*v);
  if (!r) return std::unexpected(r.error().message);
  return std::move(*r);
}

template <class T>
std::expected<T, std::string> read_text(std::string_view text) {
  auto r = base::json::from_text<T>(text);
  if (!r) return std::unexpected(r.error().message);
  return std::move(*r);
}

template <class T>
std::expected<T, std::string> read_content(std::string_view text) {
  auto c = base::json::parse_content(text);
  if (!c) return std::unexpected("syntax: " + c.error().message);
  auto r = base::json::from_content<T>(*c);
  if (!r) return std::unexpected(r.error().message);
  return std::move(*r);
}

// The message of a read that should fail, or "ok".
template <class T>
std::string error_of(const std::expected<T, std::string>& r) {
  return r ? std::string("ok") : r.error();
}

// The history value printed compactly (keys in byte order).
template <class T>
std::string value_text(const T& v) {
  auto r = base::json::to_value(v);
  return r ? base::json::to_string(*r) : "error: " + r.error().message;
}

// The document file's text (keys in declaration order).
template <class T>
std::string file_text(const T& v) {
  auto r = base::json::to_text(v);
  return r ? *r : "error: " + r.error().message;
}

}  // namespace sketvane::doc::testing
