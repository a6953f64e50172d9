// The writers' fast paths against plain references that share none of their
// code: number text laid out here from the standard library's shortest
// digits, integers from std::to_chars, strings escaped byte by byte, and
// whole values written by a small recursive writer.

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "base/json/escape_test_support.hpp"
#include "base/json/number_text.hpp"
#include "base/json/number_text_p.hpp"
#include "base/json/reader.hpp"
#include "base/json/text_out.hpp"
#include "base/json/value.hpp"
#include "base/json/writer.hpp"
#include "base/numbers.hpp"

namespace sketvane::base::json {
namespace {

// The layout rules written out plainly from std::to_chars's shortest digits:
// plain decimal when the first digit's power of ten p lies in [lo, hi],
// otherwise d[.ddd]e±x; zero as "0.0".
template <class F>
std::string reference_number(F v, int lo, int hi) {
  const ShortestDecimal d = shortest_decimal_reference(v);
  std::string digits(d.digits, static_cast<std::size_t>(d.count));
  std::string out = d.negative ? "-" : "";
  if (digits == "0") return out + "0.0";
  const int p = d.exponent;
  const int n = d.count;
  if (p >= lo && p <= hi) {
    if (p < 0) return out + "0." + std::string(static_cast<std::size_t>(-p - 1), '0') + digits;
    if (n <= p + 1) return out + digits + std::string(static_cast<std::size_t>(p + 1 - n), '0') + ".0";
    return out + digits.substr(0, static_cast<std::size_t>(p + 1)) + "." + digits.substr(static_cast<std::size_t>(p + 1));
  }
  out += digits.substr(0, 1);
  if (n > 1) out += "." + digits.substr(1);
  return out + (p < 0 ? "e-" : "e+") + std::to_string(std::abs(p));
}

std::string fast_f64(double v) {
  char buf[detail::kMaxNumberText];
  return std::string(buf, detail::put_f64(buf, v));
}
std::string plain_f64(double v) {
  char buf[detail::kMaxNumberText];
  return std::string(buf, detail::put_f64_plain(buf, v));
}
std::string fast_f32(float v) {
  char buf[detail::kMaxNumberText];
  return std::string(buf, detail::put_f32(buf, v));
}

double from_bits(std::uint64_t b) {
  double d;
  std::memcpy(&d, &b, sizeof d);
  return d;
}

// Every kind of double a writer meets: random bit patterns, subnormals,
// powers of ten and their neighbours, whole numbers (inside and beyond
// 2^53), the integer extremes as doubles, short decimals and full-precision
// values at every magnitude.
TEST(JsonWriterFastPath, F64TextMatchesReferences) {
  std::mt19937_64 rng(11);
  auto check = [](double v) {
    if (!std::isfinite(v)) return;
    const std::string fast = fast_f64(v);
    ASSERT_EQ(fast, reference_number(v, -5, 15)) << fast;
    ASSERT_EQ(fast, plain_f64(v)) << fast;
  };
  static constexpr double kEdges[] = {0.0,
                                      1.0,
                                      0.1,
                                      0.00001,
                                      0.000009999999999999999,
                                      1e15,
                                      1e16,
                                      9007199254740992.0,
                                      9007199254740993.0,
                                      999999999999999.9,
                                      9999999999999998.0,
                                      1e-7,
                                      5e-324,
                                      2.2250738585072014e-308,
                                      2.2250738585072009e-308,
                                      1.7976931348623157e308,
                                      static_cast<double>(std::numeric_limits<std::uint64_t>::max()),
                                      static_cast<double>(std::numeric_limits<std::int64_t>::min()),
                                      static_cast<double>(std::numeric_limits<std::int64_t>::max()),
                                      123456789012345678.0,
                                      0.30000000000000004};
  for (double v : kEdges) {
    for (double w : {v, std::nextafter(v, 0.0), std::nextafter(v, 1e308)}) {
      check(w);
      check(-w);
    }
  }
  for (int e = -324; e <= 308; ++e) {
    const double p = std::pow(10.0, e);
    check(p);
    check(std::nextafter(p, 0.0));
    check(std::nextafter(p, 1e308));
    check(-3 * p);
  }
  // Short decimals of 1 to 17 digits at every scale the short-decimal path
  // covers and past it, and their neighbours (never short).
  for (int i = 0; i < 100000; ++i) {
    std::uint64_t n = rng() % 100000000000000000ull;
    for (int d = 17, digits = 1 + static_cast<int>(rng() % 17); d > digits; --d) n /= 10;
    const std::string text = std::to_string(n) + "e" + std::to_string(static_cast<int>(rng() % 40) - 20);
    double v = 0;
    std::from_chars(text.data(), text.data() + text.size(), v);
    check(v);
    check(-std::nextafter(v, 0.0));
    check(std::nextafter(v, 1e308));
  }
  for (int i = 0; i < 300000; ++i) {
    double v = 0;
    switch (i % 6) {
      case 0:  // any finite bit pattern
        v = from_bits(rng());
        if (!std::isfinite(v)) continue;
        break;
      case 1:  // subnormal
        v = from_bits(rng() & ((std::uint64_t{1} << 52) - 1) >> (rng() % 52));
        break;
      case 2:  // whole numbers of every size
        v = static_cast<double>(rng() >> (rng() % 64));
        break;
      case 3:  // short decimals
        v = static_cast<double>(rng() % 10000000) / std::pow(10.0, static_cast<int>(rng() % 12));
        break;
      case 4:  // full precision across magnitudes
        v = static_cast<double>(rng() >> 11) / 9007199254740992.0 * std::pow(10.0, static_cast<int>(rng() % 40) - 20);
        break;
      default:  // floats widened, as 32-bit fields are stored
        v = static_cast<double>(static_cast<float>(static_cast<double>(rng() >> 11) / 9007199254740992.0));
    }
    check(rng() % 2 ? v : -v);
  }
}

// The number text at every binary exponent, so that every power of ten the
// digit search scales by, and every place of the point, plain or with an
// exponent, is met: the fractions where the interval changes shape and
// random ones, both signs, each compared with the two references.
TEST(JsonWriterFastPath, F64TextAtEveryExponent) {
  std::mt19937_64 rng(14);
  int failures = 0;
  std::string first;
  for (std::uint64_t biased = 0; biased < 2047; ++biased) {
    for (int i = 0; i < 40; ++i) {
      std::uint64_t fraction = rng() >> 12;
      if (i < 4) fraction = std::uint64_t{i == 3 ? (std::uint64_t{1} << 52) - 1 : static_cast<std::uint64_t>(i)};
      const double v = from_bits((biased << 52 | fraction) | (i % 2 == 0 ? 0 : std::uint64_t{1} << 63));
      const std::string fast = fast_f64(v);
      if ((fast != reference_number(v, -5, 15) || fast != plain_f64(v)) && failures++ < 10) {
        first += fast + " want " + reference_number(v, -5, 15) + "\n";
      }
    }
  }
  EXPECT_EQ(failures, 0) << first;
}

#if defined(__SSE2__)
// The vector digit split against plain division, for every group of four
// digits in each of the four places of the sixteen.
TEST(JsonWriterFastPath, SixteenDigitsMatchDivision) {
  auto plain = [](std::uint64_t v) {
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llu", static_cast<unsigned long long>(v));
    return std::string(buf, 16);
  };
  int failures = 0;
  for (std::uint64_t x = 0; x < 10000; ++x) {
    for (std::uint64_t place : {1ull, 10000ull, 100000000ull, 1000000000000ull}) {
      const std::uint64_t v = x * place + (9999 - x) * (place == 1 ? 10000 : 1);
      const __m128i d = detail::sixteen_digits(static_cast<std::uint32_t>(v / 100000000),
                                               static_cast<std::uint32_t>(v % 100000000));
      char got[16];
      std::memcpy(got, &d, 16);
      if (std::string(got, 16) != plain(v)) ++failures;
    }
  }
  EXPECT_EQ(failures, 0);
}
#endif

TEST(JsonWriterFastPath, F32TextMatchesReferences) {
  std::mt19937_64 rng(12);
  auto check = [](float v) {
    const std::string fast = fast_f32(v);
    ASSERT_EQ(fast, reference_number(v, -6, 12)) << fast;
    char buf[detail::kMaxNumberText];
    ASSERT_EQ(fast, std::string(buf, detail::put_f32_plain(buf, v))) << fast;
  };
  for (float v : {0.0f, 1.0f, 1e12f, 1e13f, 1e-6f, 1e-7f, 16777216.0f, 16777217.0f, 1e-45f, 3.4028235e38f, 0.1f}) {
    check(v);
    check(-v);
  }
  for (int i = 0; i < 200000; ++i) {
    const auto b = static_cast<std::uint32_t>(rng());
    float v;
    std::memcpy(&v, &b, sizeof v);
    if (!std::isfinite(v)) continue;
    check(v);
    check(static_cast<float>(rng() % 100000) / 100.0f);
  }
}

TEST(JsonWriterFastPath, IntegerTextMatchesToChars) {
  std::mt19937_64 rng(13);
  auto check_u = [](std::uint64_t v) {
    char a[detail::kMaxNumberText];
    char b[32];
    ASSERT_EQ(std::string(a, detail::put_u64(a, v)), std::string(b, std::to_chars(b, b + 32, v).ptr));
  };
  auto check_i = [](std::int64_t v) {
    char a[detail::kMaxNumberText];
    char b[32];
    ASSERT_EQ(std::string(a, detail::put_i64(a, v)), std::string(b, std::to_chars(b, b + 32, v).ptr));
  };
  check_u(0);
  check_u(std::numeric_limits<std::uint64_t>::max());
  check_i(0);
  check_i(std::numeric_limits<std::int64_t>::min());
  check_i(std::numeric_limits<std::int64_t>::max());
  for (std::uint64_t p = 1; p <= 10000000000000000000ull; p *= 10) {
    for (std::uint64_t v : {p - 1, p, p + 1, 2 * p - 1}) {
      check_u(v);
      check_i(static_cast<std::int64_t>(v));
      check_i(-static_cast<std::int64_t>(v));
    }
    if (p == 10000000000000000000ull) break;
  }
  for (std::uint64_t v = 0; v < 100000; ++v) check_u(v);
  for (int i = 0; i < 200000; ++i) {
    const std::uint64_t v = rng() >> (rng() % 64);
    check_u(v);
    check_i(static_cast<std::int64_t>(v));
  }
}

using test_support::plain_quoted;

// Strings of every length around the inline limit and the block size, with
// control bytes, quotes, backslashes, DEL and non-ASCII at any place: whole
// UTF-8 sequences, or with `any_bytes` also stray bytes, which the writers
// pass through as they are (the reader refuses them).
std::string random_string(std::mt19937_64& rng, bool any_bytes) {
  static constexpr std::string_view kSpecial[] = {"\"", "\\", std::string_view("\0", 1), "\x01", "\b", "\t", "\n",
                                                  "\f", "\r", "\x1f", " ", "\x7f", "/", "\xc3\xa9",
                                                  "\xe2\x80\x94", "\xf0\x9f\x98\x80"};
  static constexpr std::string_view kStray[] = {"\x80", "\xc3", "\xff"};
  const std::size_t n = rng() % 4 == 0 ? rng() % 80 : rng() % 20;
  const unsigned odds = 1 + static_cast<unsigned>(rng() % 30);
  std::string s;
  while (s.size() < n) {
    if (rng() % odds != 0) {
      s += static_cast<char>(0x20 + rng() % 0x5F);
    } else if (any_bytes && rng() % 4 == 0) {
      s += kStray[rng() % std::size(kStray)];
    } else {
      s += kSpecial[rng() % std::size(kSpecial)];
    }
  }
  return s;
}

// A plain recursive writer, the reference for the tree walks.
void reference_write(std::string& out, const Value& v, std::string_view indent, bool pretty, std::size_t level) {
  auto line = [&](std::size_t depth) {
    if (!pretty) return;
    out += '\n';
    for (std::size_t i = 0; i < depth; ++i) out += indent;
  };
  switch (v.kind()) {
    case Kind::Null: out += "null"; return;
    case Kind::Bool: out += v.as_bool() ? "true" : "false"; return;
    case Kind::U64: out += std::to_string(v.as_u64()); return;
    case Kind::I64: out += std::to_string(v.as_i64()); return;
    case Kind::F64: out += reference_number(v.as_f64(), -5, 15); return;
    case Kind::String: out += plain_quoted(v.as_string()); return;
    case Kind::Array: {
      const ArrayView a = v.as_array();
      out += '[';
      for (std::size_t i = 0; i < a.size(); ++i) {
        if (i != 0) out += ',';
        line(level + 1);
        reference_write(out, a[i], indent, pretty, level + 1);
      }
      if (!a.empty()) line(level);
      out += ']';
      return;
    }
    case Kind::Object: {
      const ObjectView o = v.as_object();
      out += '{';
      bool first = true;
      for (const Member& m : o) {
        if (!first) out += ',';
        first = false;
        line(level + 1);
        out += plain_quoted(m.key.view());
        out += pretty ? ": " : ":";
        reference_write(out, m.value, indent, pretty, level + 1);
      }
      if (!first) line(level);
      out += '}';
      return;
    }
  }
}

Value random_value(std::mt19937_64& rng, int depth, bool any_bytes) {
  const unsigned pick = static_cast<unsigned>(rng() % (depth > 0 ? 10 : 8));
  switch (pick) {
    case 0: return Value(nullptr);
    case 1: return Value(rng() % 2 == 0);
    case 2: return Value(rng() >> (rng() % 64));
    case 3: return Value(-static_cast<std::int64_t>(rng() >> (1 + rng() % 63)) - 1);
    case 4:
    case 5: {
      double d = from_bits(rng());
      if (!std::isfinite(d)) d = static_cast<double>(rng() % 100000) / 100;
      return Value::f64_or_null(d);
    }
    case 6:
    case 7: return Value(random_string(rng, any_bytes));
    case 8: {
      Array a;
      for (std::uint64_t i = 0, n = rng() % 6; i < n; ++i) a.push_back(random_value(rng, depth - 1, any_bytes));
      return Value(std::move(a));
    }
    default: {
      Object o;
      for (std::uint64_t i = 0, n = rng() % 6; i < n; ++i) o.insert(random_string(rng, any_bytes), random_value(rng, depth - 1, any_bytes));
      return Value(std::move(o));
    }
  }
}

// Whole values, built in memory and read back from text (whose strings live
// in an arena), compact and pretty at several indent units, appended to
// text already there.
TEST(JsonWriterFastPath, TreesMatchPlainRecursiveWriter) {
  std::mt19937_64 rng(14);
  for (int i = 0; i < 3000; ++i) {
    const bool any_bytes = i % 2 == 1;
    const Value built = random_value(rng, 5, any_bytes);
    std::string expected;
    reference_write(expected, built, "", false, 0);
    ASSERT_EQ(to_string(built), expected);
    for (std::string_view unit : {"  ", "\t", " \t", "                    "}) {
      std::string pretty;
      reference_write(pretty, built, unit, true, 0);
      ASSERT_EQ(to_pretty_string(built, unit), pretty);
    }
    if (any_bytes) continue;
    auto parsed = parse(expected);
    ASSERT_TRUE(parsed.has_value()) << expected;
    ASSERT_EQ(to_string(*parsed), expected);

    std::string prefixed = "prefix";
    append_compact(prefixed, *parsed);
    ASSERT_EQ(prefixed, "prefix" + expected);

    for (std::string_view unit : {"  ", "\t", " \t", "                    "}) {
      std::string pretty;
      reference_write(pretty, built, unit, true, 0);
      ASSERT_EQ(to_pretty_string(*parsed, unit), pretty);
      std::string appended = "x";
      append_pretty(appended, *parsed, unit);
      ASSERT_EQ(appended, "x" + pretty);
    }
  }
}

// The compact writer grows its output to the size the text so far
// suggests for the whole. Texts whose bulk comes first, last or after a
// long prefix make that guess too large, too small or offset; the text must
// come out the same, and the room taken stay within a small multiple.
TEST(JsonWriterFastPath, OutputGrowsToTextOfAnyShape) {
  std::mt19937_64 rng(16);
  auto bulk = [&rng](std::size_t n) {
    Array a;
    for (std::size_t i = 0; i < n; ++i) a.push_back(Value::f64_or_null(static_cast<double>(rng() >> 11) / 0x1p40));
    return Value(std::move(a));
  };
  auto tiny = [](std::size_t n) {
    Array a;
    for (std::size_t i = 0; i < n; ++i) a.push_back(Value(Array{Value(static_cast<std::uint64_t>(i))}));
    return a;
  };
  Array bulk_first = tiny(2000);
  bulk_first.insert(bulk_first.begin(), bulk(60000));
  Array bulk_last = tiny(2000);
  bulk_last.push_back(bulk(60000));
  Object nested;
  nested.insert("a", Value(tiny(3)));
  nested.insert("b", Value(Array{Value(Array{bulk(30000)}), Value(tiny(500))}));
  for (const Value& v : {Value(std::move(bulk_first)), Value(std::move(bulk_last)), Value(std::move(nested))}) {
    std::string expected;
    reference_write(expected, v, "", false, 0);
    const std::string text = to_string(v);
    ASSERT_EQ(text, expected);
    EXPECT_LE(text.capacity(), 64 * text.size() + 4096);
    std::string prefixed(200000, 'x');
    append_compact(prefixed, v);
    ASSERT_EQ(prefixed, std::string(200000, 'x') + expected);
    EXPECT_LE(prefixed.capacity(), 64 * prefixed.size());
  }
}

// A double of a kind picked at random: any finite bit pattern, subnormals,
// zeros, powers of two and of ten and their neighbours, whole numbers,
// short decimals and 32-bit floats widened.
double random_double(std::mt19937_64& rng) {
  switch (rng() % 9) {
    case 0: {
      const double d = from_bits(rng());
      return std::isfinite(d) ? d : 0.0;
    }
    case 1: return from_bits(rng() >> 12 | (rng() % 2) << 63);
    case 2: return rng() % 2 == 0 ? 0.0 : -0.0;
    case 3: return std::ldexp(1.0, static_cast<int>(rng() % 2098) - 1074) * (rng() % 2 == 0 ? 1 : -1);
    case 4: {
      const double p = std::pow(10.0, static_cast<int>(rng() % 600) - 300);
      return std::nextafter(p, rng() % 3 == 0 ? 0.0 : (rng() % 2 == 0 ? p : 1e308));
    }
    case 5: return static_cast<double>(static_cast<std::int64_t>(rng() >> (rng() % 64)) - (1 << 20));
    case 6: return static_cast<double>(static_cast<std::int64_t>(rng() % 2000000) - 1000000) / 100;
    case 7: return static_cast<double>(static_cast<float>(from_bits(rng() >> 2 | std::uint64_t{0x3F} << 56)));
    default: return static_cast<double>(static_cast<float>(static_cast<double>(rng() % 100000) / 997));
  }
}

// Arrays whose elements are mostly floats, in runs of every length up to
// a few hundred broken by other kinds (and by nested arrays that are runs
// in turn), alone and inside objects, built and read back, written fresh
// and after prefixes of many lengths so that the room left ends a run at
// every place; one long run makes the output grow many times.
TEST(JsonWriterFastPath, FloatRunsMatchPlainRecursiveWriter) {
  std::mt19937_64 rng(17);
  auto run_array = [&rng](std::size_t n, int depth, auto& self) -> Value {
    Array a;
    for (std::size_t i = 0; i < n; ++i) {
      const unsigned pick = static_cast<unsigned>(rng() % 40);
      if (pick == 0) {
        a.push_back(Value(random_string(rng, false)));
      } else if (pick == 1) {
        a.push_back(Value(rng() >> (rng() % 64)));
      } else if (pick == 2) {
        a.push_back(Value(nullptr));
      } else if (pick == 3 && depth > 0) {
        a.push_back(self(rng() % 20, depth - 1, self));
      } else {
        a.push_back(Value::f64_or_null(random_double(rng)));
      }
    }
    return Value(std::move(a));
  };
  auto check = [](const Value& v, std::size_t prefix) {
    std::string expected;
    reference_write(expected, v, "", false, 0);
    ASSERT_EQ(to_string(v), expected);
    std::string appended(prefix, 'x');
    append_compact(appended, v);
    ASSERT_EQ(appended, std::string(prefix, 'x') + expected);
  };
  for (int i = 0; i < 400; ++i) {
    const std::size_t n = i < 300 ? static_cast<std::size_t>(i) : rng() % 1000;
    const Value a = run_array(n, 2, run_array);
    Object o;
    o.insert("points", a);
    o.insert("k", Value::f64_or_null(random_double(rng)));
    o.insert("size", run_array(2, 0, run_array));
    const Value obj(std::move(o));
    for (const Value* v : {&a, &obj}) {
      check(*v, 0);
      check(*v, rng() % 600);
      std::string text;
      reference_write(text, *v, "", false, 0);
      auto parsed = parse(text);
      ASSERT_TRUE(parsed.has_value()) << text;
      check(*parsed, rng() % 300);
    }
  }
  Array floats;
  for (int i = 0; i < 200000; ++i) floats.push_back(Value::f64_or_null(random_double(rng)));
  check(Value(std::move(floats)), 0);
}

// The streaming writer, with values nested at a depth, against the same
// reference.
TEST(JsonWriterFastPath, TextWriterMatchesPlainRecursiveWriter) {
  std::mt19937_64 rng(15);
  for (int i = 0; i < 1000; ++i) {
    const Value v = random_value(rng, 4, false);
    const std::string key = random_string(rng, false);
    const double d = from_bits(rng());
    const std::string s = random_string(rng, false);
    for (std::string_view unit : {"", "  ", "\t\t"}) {
      TextWriter w(unit);
      w.begin_object();
      w.key(key);
      w.begin_array();
      w.value(v);
      if (std::isfinite(d)) w.f64(d);
      w.u64(rng());
      w.i64(static_cast<std::int64_t>(rng()));
      w.string(s);
      w.boolean(true);
      w.null();
      w.end_array();
      w.end_object();
      auto text = std::move(w).finish();
      ASSERT_TRUE(text.has_value());
      // Read back and written by the reference: the same text.
      auto back = parse(*text);
      ASSERT_TRUE(back.has_value()) << *text;
      const ObjectView o = back->as_object();
      ASSERT_EQ(o.size(), 1u);
      ASSERT_EQ(o.begin()->key.view(), key);
      std::string expected;
      reference_write(expected, *back, unit, !unit.empty(), 0);
      ASSERT_EQ(*text, expected);
    }
    // A 32-bit float at its own precision.
    const float f = static_cast<float>(static_cast<double>(rng() % 1000000) / 1000);
    TextWriter w;
    w.f32(f);
    char buf[detail::kMaxNumberText];
    ASSERT_EQ(*std::move(w).finish(), std::string(buf, detail::put_f32_plain(buf, f)));
  }
}

}  // namespace
}  // namespace sketvane::base::json
