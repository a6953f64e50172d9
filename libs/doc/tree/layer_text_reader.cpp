// Reading a plain layer record straight from its text, without the JSON
// tree: see read_layer_text in layer_reader_p.hpp.

#include <array>
#include <bit>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>
#include <system_error>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/json/typed_standard.hpp"
#include "base/utf8.hpp"
#include "doc/tree/layer_reader_p.hpp"
#include "doc/tree/node_json_table_p.hpp"

namespace sketvane::doc {
namespace {

namespace j = base::json;
using node_form::kKeyCount;

// Every step below tests the byte it stands on before it goes past it, and
// the zero after the text matches none of the bytes a step wants: a text
// cut short gives up where it ends.

// The characters of a string that starts after its opening quote at p, when
// they are plain: no escape, no control byte, and valid UTF-8. The end past
// the closing quote, or null.
[[gnu::always_inline]] inline const char* plain_string_at(const char* p, std::string_view& out) {
  const char* const begin = p;
#if defined(__SSE2__)
  // Sixteen bytes at a time: a quote, a backslash, a control byte or one
  // from 0x80 up (below 0x20 as a signed byte) stops the scan. A zero stops
  // it within the padding.
  for (;; p += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i hit = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('"')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\\'))),
        _mm_cmplt_epi8(v, _mm_set1_epi8(0x20)));
    if (const auto mask = static_cast<unsigned>(_mm_movemask_epi8(hit))) {
      p += std::countr_zero(mask);
      break;
    }
  }
  if (*p == '"') {
    out = std::string_view(begin, static_cast<std::size_t>(p - begin));
    return p + 1;
  }
#endif
  bool wide = false;
  for (;; ++p) {
    const auto c = static_cast<unsigned char>(*p);
    if (c == '"') break;
    if (c == '\\' || c < 0x20) return nullptr;
    wide |= c >= 0x80;
  }
  out = std::string_view(begin, static_cast<std::size_t>(p - begin));
  if (wide && base::utf8::valid_up_to(out) != out.size()) return nullptr;
  return p + 1;
}

constexpr std::array<double, 20> kPow10 = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,
                                           1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19};

// The number at p as the JSON reader makes it, for the numbers a written
// file holds: an integer of up to 19 digits is a u64 ("-0" too) or, below
// zero, an i64; a decimal of up to 19 digits in all, with no exponent, is
// the f64 nearest to it. The end of the number, or null for any other
// text (an exponent, more digits, no number), which the reader judges.
[[gnu::always_inline]] inline const char* number_at(const char* p, j::Value& out) {
  const bool negative = *p == '-';
  p += negative ? 1 : 0;
  const char* const digits = p;
  std::uint64_t mantissa = 0;
  for (unsigned d; (d = static_cast<unsigned>(*p) - '0') < 10; ++p) mantissa = mantissa * 10 + d;
  const auto int_digits = static_cast<std::size_t>(p - digits);
  if (int_digits == 0 || int_digits > 19 || (*digits == '0' && int_digits > 1) || (*p | 0x20) == 'e')
    return nullptr;
  if (*p != '.') {
    if (!negative || mantissa == 0) {
      out = j::Value(mantissa);
    } else if (mantissa <= std::uint64_t{1} << 63) {
      out = j::Value(static_cast<std::int64_t>(0 - mantissa));
    } else {
      return nullptr;
    }
    return p;
  }
  const char* const fraction = ++p;
  for (unsigned d; (d = static_cast<unsigned>(*p) - '0') < 10; ++p) mantissa = mantissa * 10 + d;
  const auto k = static_cast<std::size_t>(p - fraction);
  if (k == 0 || int_digits + k > 19 || (*p | 0x20) == 'e') return nullptr;
  double d = 0;
  if (mantissa <= std::uint64_t{1} << 53) {
    // Both exact, so the quotient is the nearest double.
    d = static_cast<double>(mantissa) / kPow10[k];
  } else if (auto r = std::from_chars(digits, p, d); r.ec != std::errc() || r.ptr != p) {
    return nullptr;
  }
  // Finite: a decimal of 19 digits is far below the largest double.
  out = j::Value::f64_or_null(negative ? -d : d);
  return p;
}

// A scalar at p: a number, a plain string, true, false or null.
const char* scalar_at(const char* p, j::Value& out) {
  switch (*p) {
    case '"': {
      std::string_view s;
      const char* e = plain_string_at(p + 1, s);
      if (e != nullptr) out = j::Value(s);
      return e;
    }
    case 't':
      out = j::Value(true);
      return std::memcmp(p, "true", 4) == 0 ? p + 4 : nullptr;
    case 'f':
      out = j::Value(false);
      return std::memcmp(p, "false", 5) == 0 ? p + 5 : nullptr;
    case 'n':
      out = j::Value(nullptr);
      return std::memcmp(p, "null", 4) == 0 ? p + 4 : nullptr;
    default:
      return (*p == '-' || (*p >= '0' && *p <= '9')) ? number_at(p, out) : nullptr;
  }
}

// An array of scalars at p (its opening bracket), into `out`.
const char* scalar_array_at(const char* p, j::Array& out) {
  ++p;
  if (*p == ']') return p + 1;
  for (;;) {
    p = scalar_at(p, out.emplace_back());
    if (p == nullptr) return nullptr;
    if (*p == ']') return p + 1;
    if (*p != ',') return nullptr;
    ++p;
  }
}

// The transform's six numbers at p, as Codec<geom::Transform> reads an
// array of six; null for any other array.
const char* transform_at(const char* p, geom::Transform& out, j::ReadContext& ctx) {
  std::array<double, 6> m{};
  for (std::size_t i = 0; i < m.size(); ++i) {
    if (*p != (i == 0 ? '[' : ',')) return nullptr;
    j::Value v;
    p = number_at(p + 1, v);
    if (p == nullptr || !j::Codec<double>::read(v, m[i], ctx)) return nullptr;
  }
  if (*p != ']') return nullptr;
  out = geom::Transform{m[0], m[1], m[2], m[3], m[4], m[5]};
  return p + 1;
}

// The scalar fields most layers hold, read with the codecs their keys have
// in the table straight into the record, and any other through the table.
bool read_scalar_field(std::size_t idx, const j::Value& v, Node& out, j::ReadContext& ctx) {
  static constexpr std::size_t kId = node_form::index_of("id");
  static constexpr std::size_t kParent = node_form::index_of("parent");
  static constexpr std::size_t kWidth = node_form::index_of("width");
  static constexpr std::size_t kHeight = node_form::index_of("height");
  switch (idx) {
    case kId: return j::Codec<NodeId>::read(v, out.id, ctx);
    case kParent: return j::Codec<std::optional<NodeId>>::read(v, out.parent, ctx);
    case kWidth: return j::Codec<double>::read(v, out.width, ctx);
    case kHeight: return j::Codec<double>::read(v, out.height, ctx);
    default: return node_form::read_field(idx, v, out, ctx);
  }
}

}  // namespace

std::optional<std::size_t> read_layer_text(std::string_view text, Node& out, const RepeatedFields& repeats) {
  const char* const begin = text.data();
  const char* p = begin;
  if (*p != '{') return std::nullopt;
  ++p;
  j::ReadContext ctx;
  std::array<bool, kKeyCount> seen{};
  std::optional<NodeType> type;
  if (*p == '}') return std::nullopt;  // no id: the reader says so
  for (;;) {
    if (*p != '"') return std::nullopt;
    std::string_view key;
    p = plain_string_at(p + 1, key);
    if (p == nullptr || *p != ':') return std::nullopt;
    ++p;
    const std::size_t idx = node_form::key_index(key);
    if (idx == kKeyCount) {
      // Of the kind's keys only the tag, naming a kind with no keys of its
      // own.
      std::string_view tag;
      if (key != "type" || type || *p != '"' || (p = plain_string_at(p + 1, tag)) == nullptr)
        return std::nullopt;
      type = node_type_from_name(tag);
      if (!type || node_form::plain_unit_kind(*type) == nullptr) return std::nullopt;
    } else {
      // A layer's guides are read aside and set only when there are any.
      if (seen[idx] || idx == node_form::kGuidesIndex) return std::nullopt;
      seen[idx] = true;
      if (*p == '{' || *p == '[') {
        const std::string_view from_value = text.substr(static_cast<std::size_t>(p - begin));
        if (const std::size_t n = repeats.take_text(idx, from_value, out)) {
          p += n;
        } else if (node_form::is_repeated_key(idx)) {
          // Read here, it would be kept for the layers after it.
          return std::nullopt;
        } else if (idx == node_form::kTransformIndex) {
          p = transform_at(p, out.transform, ctx);
        } else if (*p == '[') {
          j::Array items;
          p = scalar_array_at(p, items);
          if (p == nullptr || !node_form::read_field(idx, j::Value(std::move(items)), out, ctx))
            return std::nullopt;
        } else {
          return std::nullopt;
        }
      } else if (node_form::is_repeated_key(idx)) {
        return std::nullopt;
      } else if (idx == node_form::kNameIndex) {
        // A plain string, read as Codec<std::string> reads one.
        std::string_view name;
        if (*p != '"' || (p = plain_string_at(p + 1, name)) == nullptr) return std::nullopt;
        out.name.assign(name);
      } else {
        j::Value v;
        p = scalar_at(p, v);
        if (p == nullptr || !read_scalar_field(idx, v, out, ctx)) return std::nullopt;
      }
      if (p == nullptr) return std::nullopt;
    }
    if (*p == '}') break;
    if (*p != ',') return std::nullopt;
    ++p;
  }
  for (std::size_t idx : node_form::kRequired) {
    if (!seen[idx]) return std::nullopt;
  }
  if (!type) return std::nullopt;
  out.kind = *node_form::plain_unit_kind(*type);
  return static_cast<std::size_t>(p + 1 - begin);
}

}  // namespace sketvane::doc
