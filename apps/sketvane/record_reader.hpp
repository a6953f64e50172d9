#pragma once

// Reading the preference file's records from a parsed JSON value: an object
// by its keys (unknown keys skipped), an array by position (longer than the
// record is an error), anything else an error. Each field reads its own
// value; the first error ends the record.

#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/json/value.hpp"

namespace sketvane::app {

using ReadResult = std::expected<void, std::string>;

struct FieldReader {
  std::string_view key;
  std::function<ReadResult(const base::json::Value&)> read;
  // A record without this field cannot be read.
  bool required = false;
  // A second key for the same field; an object holding both is an error.
  std::string_view alias = {};
};

// A field whose value did not read, and why.
struct SkippedField {
  std::string key;
  std::string error;
  bool operator==(const SkippedField&) const = default;
};

// Runs the field readers over an object or an array. Fields not given keep
// what the caller set before. With `skipped`, a field whose value does not
// read keeps it too and is added there, and the reading goes on (elements
// past the record's end in the array form are one such entry); only a value
// that is neither an object nor an array, or a missing required field,
// fails the record then.
[[nodiscard]] ReadResult read_record(const base::json::Value& v, std::string_view record,
                                     std::span<const FieldReader> fields,
                                     std::vector<SkippedField>* skipped = nullptr);

// One value of a field, by its JSON form.
[[nodiscard]] std::expected<std::string, std::string> read_text(const base::json::Value& v);
[[nodiscard]] std::expected<bool, std::string> read_bool(const base::json::Value& v);
// Any JSON number as a 64-bit float.
[[nodiscard]] std::expected<double, std::string> read_f64(const base::json::Value& v);
// A JSON integer written without fraction or exponent, 0 to `max`.
[[nodiscard]] std::expected<std::uint64_t, std::string> read_whole(const base::json::Value& v, std::uint64_t max);
[[nodiscard]] std::expected<std::vector<std::string>, std::string> read_texts(const base::json::Value& v);
[[nodiscard]] std::expected<std::map<std::string, std::string>, std::string> read_text_map(const base::json::Value& v);

// Runs `read` unless the value is null, which leaves the field absent.
template <class T, class F>
ReadResult read_optional(const base::json::Value& v, std::optional<T>& out, F&& read) {
  if (v.is_null()) {
    out.reset();
    return {};
  }
  auto got = read(v);
  if (!got) return std::unexpected(got.error());
  out = std::move(*got);
  return {};
}

// Stores a successful read into `out`.
template <class T>
ReadResult store(std::expected<T, std::string> got, T& out) {
  if (!got) return std::unexpected(got.error());
  out = std::move(*got);
  return {};
}

// What kind of JSON value it is, for error texts.
std::string_view json_kind_name(const base::json::Value& v);

}  // namespace sketvane::app
