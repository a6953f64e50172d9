#pragma once

// A shared list reads and writes as the sequence it holds; a read that fails
// leaves the list as it was.

#include <string>
#include <utility>
#include <vector>

#include "base/json/typed_codec.hpp"
#include "doc/tree/shared_field.hpp"

namespace sketvane::base::json {

template <class T>
struct Codec<doc::SharedList<T>> {
  using Items = std::vector<T>;
  static std::string expecting() { return Codec<Items>::expecting(); }
  template <class N>
  static bool read(const N& n, doc::SharedList<T>& out, ReadContext& ctx) {
    Items items;
    if (!Codec<Items>::read(n, items, ctx)) return false;
    out = std::move(items);
    return true;
  }
  [[nodiscard]] static std::expected<Value, Error> to_value(const doc::SharedList<T>& v) {
    return Codec<Items>::to_value(v.get());
  }
  static void write_text(const doc::SharedList<T>& v, TextWriter& w) { Codec<Items>::write_text(v.get(), w); }
};

}  // namespace sketvane::base::json
