// The reader's and writers' fast paths checked against plain forms on random
// input: the exact float conversion of the standard library, byte-at-a-time
// scanners and a straightforward escaper.

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <random>
#include <string>

#include "base/json/escape_test_support.hpp"
#include "base/json/number_text.hpp"
#include "base/json/reader.hpp"
#include "base/json/scan.hpp"
#include "base/json/text_out.hpp"
#include "base/json/value.hpp"
#include "base/json/writer.hpp"

namespace sketvane::base::json {
namespace {

std::uint64_t bits(double d) {
  std::uint64_t b;
  std::memcpy(&b, &d, sizeof b);
  return b;
}

void expect_reads_as_exact_conversion(const std::string& text) {
  double expected = 0;
  auto r = std::from_chars(text.data(), text.data() + text.size(), expected);
  ASSERT_EQ(r.ec, std::errc()) << text;
  auto v = parse(text);
  ASSERT_TRUE(v.has_value()) << text << ": " << v.error().to_string();
  ASSERT_EQ(v->kind(), Kind::F64) << text;
  EXPECT_EQ(bits(v->as_f64()), bits(expected)) << text;
}

// Texts of 15 to 19 significant digits with powers of ten either side of the
// range the fast conversion takes.
TEST(JsonFastPath, LongMantissasMatchExactConversion) {
  std::mt19937_64 rng(5);
  for (int i = 0; i < 40000; ++i) {
    const int digits = 15 + static_cast<int>(rng() % 5);
    std::string mantissa;
    mantissa += static_cast<char>('1' + rng() % 9);
    for (int k = 1; k < digits; ++k) mantissa += static_cast<char>('0' + rng() % 10);
    const int point = static_cast<int>(rng() % static_cast<unsigned>(digits)) + 1;
    std::string text = rng() % 2 ? "-" : "";
    if (rng() % 4 == 0) {
      text += "0.";
      text += std::string(rng() % 8, '0');
      text += mantissa;
    } else {
      text += mantissa.substr(0, static_cast<std::size_t>(point)) + "." + mantissa.substr(static_cast<std::size_t>(point));
      if (text.back() == '.') text += '0';
    }
    if (rng() % 2) text += "e" + std::to_string(static_cast<int>(rng() % 70) - 35);
    expect_reads_as_exact_conversion(text);
  }
}

// Decimal texts within a hair of the point halfway between two neighbouring
// doubles, where rounding twice goes wrong.
TEST(JsonFastPath, NearHalfwayTextsMatchExactConversion) {
  std::mt19937_64 rng(9);
  for (int i = 0; i < 40000; ++i) {
    const double scale = std::pow(10.0, static_cast<int>(rng() % 40) - 20);
    const double d = static_cast<double>(rng() >> 11) / 9007199254740992.0 * scale;
    if (d == 0) continue;
    const long double mid = (static_cast<long double>(d) + std::nextafter(d, 2 * d)) / 2;
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, mid, std::chars_format::scientific,
                           static_cast<int>(14 + rng() % 5));
    std::string text(buf, r.ptr);
    expect_reads_as_exact_conversion(text);
    // The same digits one unit either side in the last place.
    const std::size_t e = text.find('e');
    for (int step : {-1, 1}) {
      std::string t = text;
      char& last = t[e - 1];
      if ((step < 0 && last == '0') || (step > 0 && last == '9')) continue;
      last = static_cast<char>(last + step);
      expect_reads_as_exact_conversion(t);
    }
  }
}

// Integers of every length, alone (digits running to the end of the text)
// and inside a longer text: the kind and value a plain reading gives.
TEST(JsonFastPath, IntegersOfEveryLengthKeepKindAndValue) {
  std::mt19937_64 rng(7);
  for (int i = 0; i < 20000; ++i) {
    const std::size_t length = 1 + rng() % 22;
    std::string digits;
    digits += static_cast<char>('1' + rng() % 9);
    while (digits.size() < length) digits += static_cast<char>(rng() % 4 == 0 ? '9' : '0' + rng() % 10);
    const bool negative = rng() % 2;
    const std::string text = (negative ? "-" : "") + digits;
    for (const std::string& wrapped : {text, "[" + text + ",0,0,0,0,0,0,0]", "[" + text + ".5e0]"}) {
      auto v = parse(wrapped);
      ASSERT_TRUE(v.has_value()) << wrapped;
      const Value& n = wrapped.front() == '[' ? v->as_array()[0] : *v;
      if (wrapped.find('.') != std::string::npos) {
        double expected = 0;
        std::from_chars(text.data(), text.data() + text.size(), expected);
        expected += negative ? -0.5 : 0.5;  // exact while the digits fit a double
        if (length <= 15) {
          EXPECT_EQ(n.as_f64(), expected) << wrapped;
        }
        continue;
      }
      std::uint64_t u = 0;
      std::int64_t s = 0;
      double d = 0;
      if (!negative && std::from_chars(text.data(), text.data() + text.size(), u).ec == std::errc()) {
        ASSERT_EQ(n.kind(), Kind::U64) << wrapped;
        EXPECT_EQ(n.as_u64(), u) << wrapped;
      } else if (negative && std::from_chars(text.data(), text.data() + text.size(), s).ec == std::errc()) {
        ASSERT_EQ(n.kind(), Kind::I64) << wrapped;
        EXPECT_EQ(n.as_i64(), s) << wrapped;
      } else {
        std::from_chars(text.data(), text.data() + text.size(), d);
        ASSERT_EQ(n.kind(), Kind::F64) << wrapped;
        EXPECT_EQ(n.as_f64(), d) << wrapped;
      }
    }
  }
}

// Float text: the short-decimal shortcut against the general shortest-digits
// conversion, over short decimals, full-precision values and the edges of the
// range the shortcut takes.
TEST(JsonFastPath, FloatTextMatchesGeneralConversion) {
  std::mt19937_64 rng(8);
  auto check = [](double v) {
    char fast[detail::kMaxNumberText];
    char plain[detail::kMaxNumberText];
    const std::string a(fast, detail::put_f64(fast, v));
    const std::string b(plain, detail::put_f64_plain(plain, v));
    ASSERT_EQ(a, b) << "bits " << bits(v);
  };
  static constexpr double kEdges[] = {1e15, 999999999999999.0, 999999999999999.9, 1e-7, 9.9999999e-8,
                                      1e-5, 0.1, 0.3, 1.0 / 3, 5e-324, 1.7976931348623157e308,
                                      123456789012345.6, 4503599627370496.0, 0.0, -0.0};
  for (double v : kEdges) {
    check(v);
    check(-v);
    check(std::nextafter(v, 0.0));
    check(std::nextafter(v, 1e300));
  }
  for (int i = 0; i < 200000; ++i) {
    double v = 0;
    switch (i % 4) {
      case 0: {  // short decimals
        const double n = static_cast<double>(rng() % 100000000000ull);
        v = n / std::pow(10.0, static_cast<int>(rng() % 18));
        break;
      }
      case 1: {  // integers and halves
        v = static_cast<double>(rng() >> (rng() % 64)) / (rng() % 2 ? 1 : 2);
        break;
      }
      case 2: {  // full precision across a range of magnitudes
        v = static_cast<double>(rng() >> 11) / 9007199254740992.0 * std::pow(10.0, static_cast<int>(rng() % 30) - 12);
        break;
      }
      default: {  // any finite bit pattern
        std::uint64_t b = rng();
        std::memcpy(&v, &b, sizeof v);
        if (!std::isfinite(v)) continue;
      }
    }
    check(rng() % 2 ? v : -v);
  }
}

std::string random_bytes(std::mt19937_64& rng, std::size_t n) {
  // Mostly plain ASCII, with now and then a byte that stops a scanner.
  static constexpr unsigned char kSpecial[] = {'"', '\\', 0x00, 0x1F, 0x20, 0x7F, 0x80, 0xC3, 0xFF, '\n'};
  std::string s(n, 'a');
  for (char& c : s) {
    c = rng() % 12 == 0 ? static_cast<char>(kSpecial[rng() % sizeof kSpecial])
                        : static_cast<char>(0x21 + rng() % 0x5E);
  }
  return s;
}

TEST(JsonFastPath, WideScannersStopWherePlainOnesDo) {
  std::mt19937_64 rng(3);
  for (int i = 0; i < 20000; ++i) {
    std::string s = random_bytes(rng, rng() % 70);
    // Every starting offset, so each byte is met at each lane of a block.
    for (std::size_t from = 0; from <= s.size(); from += 1 + rng() % 5) {
      const char* b = s.data() + from;
      const char* e = s.data() + s.size();
      ASSERT_EQ(detail::reader_stop(b, e), detail::reader_stop_plain(b, e)) << i;
      ASSERT_EQ(detail::writer_stop(b, e), detail::writer_stop_plain(b, e)) << i;
    }
  }
}

using test_support::plain_quoted;

TEST(JsonFastPath, EscapingMatchesPlainEscaper) {
  std::mt19937_64 rng(4);
  for (int i = 0; i < 20000; ++i) {
    std::string s = random_bytes(rng, rng() % 90);
    const std::string expected = plain_quoted(s);
    std::string out = "prefix";
    append_quoted(out, s);
    ASSERT_EQ(out, "prefix" + expected);
    // Through the value writers, whose output grows while it is written.
    ASSERT_EQ(to_string(Value(s)), expected);
    ASSERT_EQ(to_string(Value(Array{Value(s), Value(s)})), "[" + expected + "," + expected + "]");
  }
}

// The writers append to what the string already holds and leave nothing
// beyond their text, whatever the string's size and spare room.
TEST(JsonFastPath, WritersAppendAfterExistingText) {
  Value v(Object{{"a", Value(Array{Value(1), Value("x")})}, {"b", Value(nullptr)}});
  for (std::size_t prefix : {0u, 1u, 255u, 256u, 4096u, 100000u}) {
    for (std::size_t spare : {0u, 10u, 1u << 20}) {
      std::string out(prefix, 'p');
      out.reserve(prefix + spare);
      append_compact(out, v);
      EXPECT_EQ(out, std::string(prefix, 'p') + R"({"a":[1,"x"],"b":null})");
      std::string pretty(prefix, 'p');
      pretty.reserve(prefix + spare);
      append_pretty(pretty, v, "\t");
      EXPECT_EQ(pretty, std::string(prefix, 'p') + "{\n\t\"a\": [\n\t\t1,\n\t\t\"x\"\n\t],\n\t\"b\": null\n}");
    }
  }
}

// Every indent unit, one byte repeated or not, is written once per level.
TEST(JsonFastPath, PrettyIndentUnits) {
  const Value v(Object{{"a", Value(Array{Value(1), Value(Object{{"b", Value(Array{})}})})}, {"c", Value(true)}});
  // One '|' per level, replaced by the unit.
  const std::string shape = "{\n|\"a\": [\n||1,\n||{\n|||\"b\": []\n||}\n|],\n|\"c\": true\n}";
  for (std::string_view unit : {"", "\t", "  ", "    ", "ab", " \t", "\t\t\t\t\t\t\t\t\t"}) {
    std::string expected;
    for (char c : shape) {
      if (c == '|') {
        expected += unit;
      } else {
        expected += c;
      }
    }
    EXPECT_EQ(to_pretty_string(v, unit), expected) << "unit \"" << unit << "\"";
  }
}

}  // namespace
}  // namespace sketvane::base::json
