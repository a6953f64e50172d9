/*
 * Turns parsed JSON values into typed data and reports a mismatch as error text instead of
 * throwing. The record reader walks a caller's table of fields, hands each matching value to that
 * field's own read function, and prefixes a failure with the record and field names. The small
 * value readers further down return either the converted value or a bare message without any place
 * in it, so they suit such read functions.
 */
#include "sketvane/record_reader.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <limits>

namespace sketvane::app {

using base::json::Kind;
using base::json::Value;

std::string_view json_kind_name(const Value& v) {
  switch (v.kind()) {
    case Kind::Null: return "null";
    case Kind::Bool: return "a boolean";
    case Kind::U64:
    case Kind::I64:
    case Kind::F64: return "a number";
    case Kind::String: return "a string";
    case Kind::Array: return "an array";
    case Kind::Object: return "an object";
  }
  // Reached only when the kind is none of the enumerators above.
  return "a value";
}

namespace {

std::string wrong_type(const Value& v, std::string_view expected) {
  return fmt::format("invalid type: {}, expected {}", json_kind_name(v), expected);
}

// Gives a bare message its place: record "Page", key "name" and a null value make "Page.name:
// invalid type: null, expected a string".
std::string in_field(std::string_view record, std::string_view key, const std::string& error) {
  return fmt::format("{}.{}: {}", record, key, error);
}

}  // namespace

// An array is matched by position, so the order of `fields` is part of the format; an object is
// matched by key or alias, and its unknown keys are ignored. Fields are read as they are met, so
// an error can come after earlier ones were already read.
ReadResult read_record(const Value& v, std::string_view record, std::span<const FieldReader> fields,
                       std::vector<SkippedField>* skipped) {
  // Set only after a successful read; both the duplicate check and the final required check rely
  // on it.
  std::vector<bool> given(fields.size(), false);
  // A field that does not read: noted and kept as it was when the caller
  // asked for that, else the end of the record.
  auto unread = [&](std::string_view key, const std::string& error) -> bool {
    if (!skipped) return false;
    skipped->push_back({std::string(key), error});
    return true;
  };
  if (auto items = v.if_array()) {
    if (items->size() > fields.size()) {
      std::string error =
          fmt::format("{}: invalid length {}, expected at most {} elements", record, items->size(), fields.size());
      // With 3 fields and 5 elements, a caller that collects skips gets one entry for the surplus
      // and the first 3 are still read.
      if (!unread(fmt::format("elements past the {} fields", fields.size()), error)) return std::unexpected(error);
    }
    for (std::size_t i = 0; i < std::min(items->size(), fields.size()); ++i) {
      if (auto r = fields[i].read((*items)[i]); !r) {
        if (!unread(fields[i].key, r.error())) return std::unexpected(in_field(record, fields[i].key, r.error()));
        continue;
      }
      given[i] = true;
    }
  } else if (auto members = v.if_object()) {
    for (const auto& m : *members) {
      for (std::size_t i = 0; i < fields.size(); ++i) {
        const auto& f = fields[i];
        if (m.key.view() != f.key && (f.alias.empty() || m.key.view() != f.alias)) continue;
        // Key and alias share one flag, so giving both is a duplicate too. This ends the record
        // even when skips are collected.
        if (given[i]) return std::unexpected(fmt::format("{}: duplicate field `{}`", record, f.key));
        if (auto r = f.read(m.value); !r) {
          if (!unread(f.key, r.error())) return std::unexpected(in_field(record, f.key, r.error()));
          break;
        }
        given[i] = true;
        break;
      }
    }
  } else {
    return std::unexpected(fmt::format("{}: {}", record, wrong_type(v, "an object or an array")));
  }
  for (std::size_t i = 0; i < fields.size(); ++i) {
    // A required field that was skipped as unreadable also counts as missing here, so collecting
    // skips never lets a record through without it.
    if (fields[i].required && !given[i]) return std::unexpected(fmt::format("{}: missing field `{}`", record, fields[i].key));
  }
  return {};
}

std::expected<std::string, std::string> read_text(const Value& v) {
  if (!v.is_string()) return std::unexpected(wrong_type(v, "a string"));
  return std::string(v.as_string());
}

std::expected<bool, std::string> read_bool(const Value& v) {
  if (!v.is_bool()) return std::unexpected(wrong_type(v, "a boolean"));
  return v.as_bool();
}

std::expected<double, std::string> read_f64(const Value& v) {
  auto d = v.number_as_f64();
  if (!d) return std::unexpected(wrong_type(v, "a number"));
  return *d;
}

std::expected<std::uint64_t, std::string> read_whole(const Value& v, std::uint64_t max) {
  // The stored kind decides, not the value: 3.0 held as F64 is refused. `max` itself is accepted.
  if (v.kind() != Kind::U64) {
    if (v.kind() == Kind::I64) return std::unexpected(std::string("invalid value: a negative number"));
    if (v.kind() == Kind::F64) return std::unexpected(std::string("invalid value: not a whole number"));
    return std::unexpected(wrong_type(v, "a whole number"));
  }
  if (v.as_u64() > max) return std::unexpected(fmt::format("invalid value: {} is above {}", v.as_u64(), max));
  return v.as_u64();
}

std::expected<std::vector<std::string>, std::string> read_texts(const Value& v) {
  auto items = v.if_array();
  if (!items) return std::unexpected(wrong_type(v, "an array of strings"));
  std::vector<std::string> out;
  out.reserve(items->size());
  for (const auto& item : *items) {
    auto t = read_text(item);
    // One element that is not a string fails the whole list.
    if (!t) return std::unexpected(t.error());
    out.push_back(std::move(*t));
  }
  return out;
}

std::expected<std::map<std::string, std::string>, std::string> read_text_map(const Value& v) {
  auto members = v.if_object();
  if (!members) return std::unexpected(wrong_type(v, "an object of strings"));
  std::map<std::string, std::string> out;
  for (const auto& m : *members) {
    auto t = read_text(m.value);
    if (!t) return std::unexpected(t.error());
    // A repeated key keeps its last value.
    out[m.key.str()] = std::move(*t);
  }
  return out;
}

}  // namespace sketvane::app
