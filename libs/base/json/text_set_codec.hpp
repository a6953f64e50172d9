#pragma once

// A sorted set of texts in JSON: an array of strings; on reading a repeated
// text is kept once; written in ascending byte order.

#include <expected>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/json/typed_codec.hpp"

namespace sketvane::base::json {

struct TextSetCodec {
  using Set = std::set<std::string, std::less<>>;
  static std::string expecting() { return "a sequence"; }
  template <class N>
  static bool read(const N& n, Set& out, ReadContext& ctx) {
    std::vector<std::string> items;
    if (!Codec<std::vector<std::string>>::read(n, items, ctx)) return false;
    out = Set(std::make_move_iterator(items.begin()), std::make_move_iterator(items.end()));
    return true;
  }
  [[nodiscard]] static std::expected<Value, Error> to_value(const Set& v) {
    Array a;
    a.reserve(v.size());
    for (const std::string& s : v) a.emplace_back(s);
    return Value(std::move(a));
  }
  static void write_text(const Set& v, TextWriter& w) {
    w.begin_array();
    for (const std::string& s : v) w.string(s);
    w.end_array();
  }
};

}  // namespace sketvane::base::json
