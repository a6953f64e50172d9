/*
 * Tests JSON text in both directions: fixed tables pin down error texts, number kinds, escapes and
 * layout, and seeded random values are written, read back and compared. The same text often goes
 * through both parse, which gives a Value, and parse_content, which gives a Content that keeps
 * offsets and repeated keys; the two must agree on errors and, after to_value(), on values. Gen
 * supplies the random trees for the round-trip tests at the end, and the damaged-text test
 * corrupts its output to reach inputs no table lists.
 */
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <functional>
#include <thread>

#include "base/json/content.hpp"
#include "base/json/number_text.hpp"
#include "base/json/parts.hpp"
#include "base/json/reader.hpp"
#include "base/json/reader_reference.hpp"
#include "base/json/value.hpp"
#include "base/json/writer.hpp"

namespace sketvane::base::json {
namespace {

// Reads text the test expects to be valid. A failure is recorded with EXPECT, since ASSERT can't
// be used in a function that returns a value, and a default Value comes back so the caller can go
// on.
Value P(std::string_view text) {
  auto v = parse(text);
  EXPECT_TRUE(v.has_value()) << text << ": " << (v ? "" : v.error().to_string());
  return v ? *v : Value();
}

TEST(JsonReader, SyntaxErrorsWithPositions) {
  struct Case {
    std::string text;
    const char* error;
  };
  // Columns count the bytes consumed when the error arose, including the offending one: in "[1 2]"
  // the `2` is byte 4. At the end of the text the column is the length of the last line, so "nul"
  // gives 3 while "nulx" gives 4. An error about a surrogate pair comes after both escapes have
  // been read, hence 1 + 6 + 6 = 13 for the lone leading surrogate.
  const Case cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"   ", "EOF while parsing a value at line 1 column 3"},
      {"x", "expected value at line 1 column 1"},
      {"+1", "expected value at line 1 column 1"},
      {".5", "expected value at line 1 column 1"},
      {"NaN", "expected value at line 1 column 1"},
      {"nul", "EOF while parsing a value at line 1 column 3"},
      {"nulx", "expected ident at line 1 column 4"},
      {"[1,]", "trailing comma at line 1 column 4"},
      {"{\"a\":1,}", "trailing comma at line 1 column 8"},
      {"[1 2]", "expected `,` or `]` at line 1 column 4"},
      {"{\"a\":1 \"b\":2}", "expected `,` or `}` at line 1 column 8"},
      {"{\"a\" 1}", "expected `:` at line 1 column 6"},
      {"{1:2}", "key must be a string at line 1 column 2"},
      {"[1", "EOF while parsing a list at line 1 column 2"},
      {"[", "EOF while parsing a list at line 1 column 1"},
      {"{\"a\":1", "EOF while parsing an object at line 1 column 6"},
      {"{", "EOF while parsing an object at line 1 column 1"},
      {"{\"a\":", "EOF while parsing a value at line 1 column 5"},
      {"\"abc", "EOF while parsing a string at line 1 column 4"},
      {"01", "invalid number at line 1 column 2"},
      {"-a", "invalid number at line 1 column 2"},
      {"-Infinity", "invalid number at line 1 column 2"},
      {"1.a", "invalid number at line 1 column 3"},
      {"1.", "EOF while parsing a value at line 1 column 2"},
      {"1e+", "EOF while parsing a value at line 1 column 3"},
      {"1ex", "invalid number at line 1 column 3"},
      {"1e400", "number out of range at line 1 column 5"},
      {"-1e400", "number out of range at line 1 column 6"},
      {"\"\x01\"", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 2"},
      {"\"\\q\"", "invalid escape at line 1 column 3"},
      {"\"\\u12G4\"", "invalid escape at line 1 column 6"},
      // A trailing surrogate alone is no character, like the encoded
      // surrogate below; "lone leading" names only the leading case.
      {"\"\\uDC00\"", "invalid unicode code point at line 1 column 7"},
      {"\"a\\uDFFF\\uD800\"", "invalid unicode code point at line 1 column 8"},
      {"\"\\uD800x\"", "unexpected end of hex escape at line 1 column 8"},
      {"\"\\uD800\\n\"", "unexpected end of hex escape at line 1 column 9"},
      {"\"\\uD800\\u0041\"", "lone leading surrogate in hex escape at line 1 column 13"},
      {"\"\xff\"", "invalid unicode code point at line 1 column 2"},
      {"\"\xed\xa0\x80\"", "invalid unicode code point at line 1 column 2"},
      {"[1] 2", "trailing characters at line 1 column 5"},
      {"{} {}", "trailing characters at line 1 column 4"},
      {"[\n1,\n]", "trailing comma at line 3 column 1"},
      {"{\n  \"a\": tru", "EOF while parsing a value at line 2 column 10"},
  };
  for (const Case& c : cases) {
    auto v = parse(c.text);
    ASSERT_FALSE(v.has_value()) << c.text;
    EXPECT_EQ(v.error().to_string(), c.error) << c.text;
    auto content = parse_content(c.text);
    ASSERT_FALSE(content.has_value()) << c.text;
    // Error's equality covers message, line and column, so both readers must stop at the same byte
    // for the same reason.
    EXPECT_EQ(content.error(), v.error()) << c.text;
  }
}

// 127 nested containers are accepted and the 128th is refused as it opens. The scalar inside the
// 127 objects shows that a plain value costs no level.
TEST(JsonReader, DepthBudgetOf128Levels) {
  std::string ok = std::string(127, '[') + std::string(127, ']');
  EXPECT_TRUE(parse(ok).has_value());
  EXPECT_TRUE(parse_content(ok).has_value());
  std::string objects;
  for (int i = 0; i < 127; ++i) objects += "{\"a\":";
  objects += "1" + std::string(127, '}');
  EXPECT_TRUE(parse(objects).has_value());

  // With 10000 brackets the error is still at column 128, which shows that the reader gives up
  // there instead of descending further and using up the call stack.
  for (std::size_t n : {std::size_t{128}, std::size_t{10000}}) {
    std::string deep = std::string(n, '[') + std::string(n, ']');
    auto v = parse(deep);
    ASSERT_FALSE(v.has_value());
    EXPECT_EQ(v.error().to_string(), "recursion limit exceeded at line 1 column 128");
    EXPECT_FALSE(parse_content(deep).has_value());
  }
}

// An object's entry held while its value is read must survive the
// reader's stack growing under it: objects nested past the stack's first
// cells, and an innermost object of more entries than the work memory a
// thread keeps between parses holds, so the stack grows whatever earlier
// parses left. Each reader runs on a thread of its own, whose work memory
// starts empty, and the tree it gives must hold every entry.
TEST(JsonReader, EntriesOfNestedObjectsSurviveTheStackGrowing) {
  // Together with the wide innermost object this makes 101 levels, which stays below the depth
  // limit, so a failure here can't be a recursion error.
  constexpr int kLevels = 100;
  // More entries than 256 KiB of 32-byte cells.
  constexpr int kWide = 9000;
  // The narrow round tests growth by depth alone, the wide round growth by the number of entries
  // in one object.
  for (const bool wide : {false, true}) {
    std::string text;
    // Level i opens as {"d":i,"v": and leaves its value to the next level. The finished "d" entry
    // of each outer object is therefore waiting on the stack while everything inside "v" is read.
    for (int i = 0; i < kLevels; ++i) text += "{\"d\":" + std::to_string(i) + ",\"v\":";
    if (wide) {
      text += "{";
      for (int i = 0; i < kWide; ++i) text += (i ? ",\"w" : "\"w") + std::to_string(i) + "\":" + std::to_string(i);
      text += "}";
    } else {
      text += "true";
    }
    text += std::string(kLevels, '}');
    // Walks down from the root through "v", checking the number in "d" at each level. An entry
    // lost or overwritten while the stack grew shows up as a wrong or absent "d". An ASSERT that
    // fails leaves this lambda and not the test, so the other readers are still checked.
    const auto check = [&](const Value& root, const char* reader) {
      const Value* v = &root;
      for (int i = 0; i < kLevels; ++i) {
        ASSERT_TRUE(v->is_object()) << reader << " level " << i;
        const Value* d = v->find("d");
        ASSERT_TRUE(d != nullptr && d->kind() == Kind::U64 && d->as_u64() == static_cast<std::uint64_t>(i))
            << reader << " level " << i;
        v = v->find("v");
        ASSERT_TRUE(v != nullptr) << reader << " level " << i;
      }
      if (!wide) {
        EXPECT_TRUE(v->is_bool() && v->as_bool()) << reader;
        return;
      }
      ASSERT_TRUE(v->is_object()) << reader;
      ASSERT_EQ(v->as_object().size(), static_cast<std::size_t>(kWide)) << reader;
      // The size was compared above, so a sample is enough: steps of 997 look up ten entries, from
      // w0 to w8973.
      for (int i = 0; i < kWide; i += 997) {
        const Value* w = v->find("w" + std::to_string(i));
        ASSERT_TRUE(w != nullptr && w->kind() == Kind::U64 && w->as_u64() == static_cast<std::uint64_t>(i)) << reader;
      }
    };
    // This adapter and the next bring the two result types to a plain Value, so one check serves
    // every reader. After a failed read they return a default Value, which check then reports
    // under the reader's name.
    const auto value = [](const auto& read) -> Value {
      EXPECT_TRUE(read.has_value()) << read.error().to_string();
      return read ? Value(*read) : Value();
    };
    const auto content = [](const auto& read) -> Value {
      EXPECT_TRUE(read.has_value()) << read.error().to_string();
      return read ? read->to_value() : Value();
    };
    const std::function<Value()> readers[] = {
        [&] { return value(parse(text)); },
        [&] { return value(parse(text, {.reject_duplicate_keys = true})); },
        [&] { return value(detail::parse_reference(text)); },
        [&] { return content(parse_content(text)); },
        [&] { return content(detail::parse_content_reference(text)); },
        [&] {
          // The prefix reader gets the same value followed by more text, which a whole-text parse
          // would refuse as trailing characters. to_value() runs inside the lambda, while
          // with_rest is still alive.
          std::size_t used = 0;
          const std::string with_rest = text + ",\"after\":1}";
          return content(parse_content_prefix(with_rest, 0, used));
        },
    };
    const char* const names[] = {"parse", "parse (repeated keys refused)", "parse_reference", "parse_content",
                                 "parse_content_reference", "parse_content_prefix"};
    for (std::size_t r = 0; r < std::size(readers); ++r) {
      Value read;
      // Joining at once makes the write to `read` visible here before check looks at it, and keeps
      // the captured locals alive for as long as the thread runs.
      std::thread([&] { read = readers[r](); }).join();
      check(read, names[r]);
    }
    // Broken at the very end: the reader that reports the error reads
    // every entry first.
    const std::string broken = text + "x";
    std::thread([&] {
      const auto r = parse(broken);
      ASSERT_FALSE(r.has_value());
      EXPECT_EQ(r.error().message, "trailing characters");
    }).join();
  }
}

TEST(JsonReader, NumberKinds) {
  struct Case {
    const char* text;
    Kind kind;
    const char* written;
  };
  // A dot or an exponent makes a number F64 even when it is whole, as with 1E2. Integers without a
  // sign are U64 up to 2^64 - 1 and negative ones I64 down to -2^63; one step beyond either end
  // falls back to F64 rather than failing. "-0" becomes the integer 0, while "-0.0" keeps its
  // sign. Underflow such as 1e-400 gives zero, unlike 1e400, which is an error.
  const Case cases[] = {
      {"5", Kind::U64, "5"},
      {"-5", Kind::I64, "-5"},
      {"-0", Kind::U64, "0"},
      {"5.0", Kind::F64, "5.0"},
      {"-0.0", Kind::F64, "-0.0"},
      {"1E2", Kind::F64, "100.0"},
      {"18446744073709551615", Kind::U64, "18446744073709551615"},
      {"18446744073709551616", Kind::F64, "1.8446744073709552e+19"},
      {"-9223372036854775808", Kind::I64, "-9223372036854775808"},
      {"-9223372036854775809", Kind::F64, "-9.223372036854776e+18"},
      {"1e-400", Kind::F64, "0.0"},
      {"-1e-400", Kind::F64, "-0.0"},
      {"0.1", Kind::F64, "0.1"},
      {"123456789012345678901234567890", Kind::F64, "1.2345678901234568e+29"},
  };
  for (const Case& c : cases) {
    Value v = P(c.text);
    EXPECT_EQ(v.kind(), c.kind) << c.text;
    EXPECT_EQ(to_string(v), c.written) << c.text;
  }
  // Equality takes the kind into account, so 5 and 5.0 differ. Among integers the kind follows the
  // sign and not the C++ type: an int64_t of 7 is stored as U64, which lets values built in code
  // equal those read from text.
  EXPECT_NE(P("5"), P("5.0"));
  EXPECT_NE(P("-5"), P("-5.0"));
  EXPECT_EQ(Value(5), Value(std::uint64_t{5}));
  EXPECT_EQ(Value(-5).kind(), Kind::I64);
  EXPECT_EQ(Value(std::int64_t{7}).kind(), Kind::U64);
}

TEST(JsonReader, FloatsMatchCorrectlyRoundedConversion) {
  std::mt19937_64 rng(11);
  for (int i = 0; i < 20000; ++i) {
    std::string text = rng() % 2 ? "-" : "";
    text += std::to_string(rng() % 100000);
    text += '.';
    // The random shift varies the size, so the fraction has anything from 1 to 20 digits. Both
    // short texts and ones longer than a double can hold are covered.
    std::uint64_t frac = rng() >> (rng() % 64);
    text += std::to_string(frac);
    if (rng() % 3 == 0) text += "e" + std::to_string(static_cast<int>(rng() % 60) - 30);
    double expected = 0;
    std::from_chars(text.data(), text.data() + text.size(), expected);
    Value v = P(text);
    ASSERT_EQ(v.kind(), Kind::F64) << text;
    // The comparison is exact on purpose: from_chars rounds correctly, so a reader that is off in
    // the last bit must fail.
    EXPECT_EQ(v.as_f64(), expected) << text;
  }
}

TEST(JsonReader, StringsAndEscapes) {
  Value v = P(R"(["\"\\\/\b\f\n\r\t", "\u00e9\u20AC\ud83d\ude00", "é€😀"])");
  const ArrayView a = v.as_array();
  EXPECT_EQ(a[0].as_string(), "\"\\/\b\f\n\r\t");
  EXPECT_EQ(a[1].as_string(), "é€😀");
  EXPECT_EQ(a[2].as_string(), "é€😀");
}

TEST(JsonReader, RepeatedKeysInValuesAndContent) {
  // In a Value the last entry of a repeated key wins and the keys come out sorted, so "b" holds 3
  // and is written after "a".
  Value v = P(R"({"b":1,"a":2,"b":3})");
  EXPECT_EQ(to_string(v), R"({"a":2,"b":3})");
  auto strict = parse(R"({"a":1,"a":2})", ParseOptions{.reject_duplicate_keys = true});
  ASSERT_FALSE(strict.has_value());
  // The position is just after the closing quote of the second key: {"a":1, takes 7 bytes and "a"
  // three more.
  EXPECT_EQ(strict.error().to_string(), "duplicate field `a` at line 1 column 10");

  // A large object with a repeat far from its first occurrence.
  std::string big = "{";
  for (int i = 0; i < 1000; ++i) big += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
  big += "\"k17\":0}";
  auto refused = parse(big, ParseOptions{.reject_duplicate_keys = true});
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message, "duplicate field `k17`");
  // Removes the 8 bytes of "k17":0} but keeps the comma before them, so a new key can take the
  // repeat's place. A large object whose keys all differ must pass the same strict option.
  big.resize(big.size() - 8);
  big += "\"k1000\":0}";
  EXPECT_TRUE(parse(big, ParseOptions{.reject_duplicate_keys = true}).has_value());

  // Content keeps entries in text order, repeats included, and leaves merging to to_value(). End
  // offsets are one past the last byte: the second "b" covers bytes 15 to 17, so key_end is 18,
  // and -3 covers 19 and 20, so its value runs from 19 to 21.
  auto c = parse_content(R"({"b":1,"a":2.0,"b":-3})");
  ASSERT_TRUE(c.has_value());
  const auto& entries = c->as_object();
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].key, "b");
  EXPECT_EQ(entries[1].key, "a");
  EXPECT_EQ(entries[1].value.kind(), Kind::F64);
  EXPECT_EQ(entries[2].value.kind(), Kind::I64);
  EXPECT_EQ(entries[2].value.begin_offset(), 19u);
  EXPECT_EQ(entries[2].value.end_offset(), 21u);
  EXPECT_EQ(entries[2].key_end, 18u);
  EXPECT_EQ(to_string(c->to_value()), R"({"a":2.0,"b":-3})");
}

TEST(JsonValue, ObjectsKeepByteOrderAndReplace) {
  Object o;
  o.insert("widget", 1);
  o.insert("api", 2);
  o.insert("id", 3);
  o.insert("a_b", 4);
  o.insert("a", 5);
  o.insert("Z", 6);
  o.insert("durationMs", 7);
  o.insert("duration_ms", 8);
  o.insert("\xc3\xa9", 9);  // non-ASCII bytes sort after ASCII
  o.insert("name", "first");
  o.insert("name", "second");
  // The order is by byte value: capital Z comes before the small letters, M (0x4D) before _ (0x5F)
  // in the two duration keys, and _ before p in "a_b" and "api". The second "name" replaced the
  // first.
  EXPECT_EQ(to_string(Value(o)),
            R"({"Z":6,"a":5,"a_b":4,"api":2,"durationMs":7,"duration_ms":8,"id":3,"name":"second","widget":1,"é":9})");
  // The same entries in another insertion order must compare equal, because order is settled by
  // the keys alone.
  Object other{{"name", "second"}, {"\xc3\xa9", 9}, {"widget", 1}, {"id", 3},         {"api", 2},
               {"a_b", 4},         {"a", 5},        {"Z", 6},      {"durationMs", 7}, {"duration_ms", 8}};
  EXPECT_EQ(Value(o), Value(other));
  EXPECT_TRUE(o.erase("id"));
  EXPECT_FALSE(o.erase("id"));
  EXPECT_EQ(o.find("id"), nullptr);
  EXPECT_EQ(*o.find("a"), Value(5));
}

// JSON has no text for NaN or the infinities. from_f64 reports them as an error and f64_or_null
// turns them into null. A whole number such as 10.0 stays a float and isn't turned into an
// integer.
TEST(JsonValue, NonFiniteFloatsAreRefused) {
  for (double d : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                   -std::numeric_limits<double>::infinity()}) {
    auto v = Value::from_f64(d);
    ASSERT_FALSE(v.has_value());
    EXPECT_EQ(v.error().message, "float must be finite (got NaN or +/-inf)");
    EXPECT_TRUE(Value::f64_or_null(d).is_null());
  }
  EXPECT_EQ(Value::from_f64(10.0)->kind(), Kind::F64);
}

TEST(JsonWriter, FloatText) {
  struct Case {
    double d;
    const char* text;
  };
  // Doubles are written out in full up to 1e15 and down to 1e-5, and with an exponent from 1e16
  // and from 1e-6. A whole value keeps ".0" so that it reads back as F64.
  const Case f64_cases[] = {
      {1.0, "1.0"},
      {0.1, "0.1"},
      {-2.5, "-2.5"},
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {123.456, "123.456"},
      {1e15, "1000000000000000.0"},
      {1e16, "1e+16"},
      {1.5e16, "1.5e+16"},
      {1e-5, "0.00001"},
      {0.00015, "0.00015"},
      {1e-6, "1e-6"},
      {1.5e-7, "1.5e-7"},
      {5e-324, "5e-324"},
      {1.7976931348623157e308, "1.7976931348623157e+308"},
      {static_cast<double>(0.1f), "0.10000000149011612"},
  };
  for (const Case& c : f64_cases) {
    std::string out;
    append_f64(out, c.d);
    EXPECT_EQ(out, c.text);
    EXPECT_EQ(to_string(Value::f64_or_null(c.d)), c.text);
  }
  struct F32Case {
    float f;
    const char* text;
  };
  // Floats switch form at other points: 1e12 and 0.000001 are still written out, 1e13 and 1e-7 are
  // not. The digits are the fewest that identify the float, so 0.1f is "0.1" here, while the same
  // number widened to double above needs 0.10000000149011612.
  const F32Case f32_cases[] = {
      {0.1f, "0.1"},           {0.5f, "0.5"},     {1500.0f, "1500.0"},
      {1e12f, "1000000000000.0"}, {1e13f, "1e+13"}, {1e-7f, "1e-7"},
      {0.000001f, "0.000001"}, {2.5e-10f, "2.5e-10"}, {-0.0f, "-0.0"},
  };
  for (const F32Case& c : f32_cases) {
    std::string out;
    append_f32(out, c.f);
    EXPECT_EQ(out, c.text);
  }
}

TEST(JsonWriter, StringEscapes) {
  std::string s = "q\"b\\t\tz\x01\x0b\x1f\x7f/\xc3\xa9";
  // The zero byte is appended separately because building the string from the literal would stop
  // at it.
  s += '\0';
  std::string out;
  append_quoted(out, s);
  EXPECT_EQ(out, "\"q\\\"b\\\\t\\tz\\u0001\\u000b\\u001f\x7f/\xc3\xa9\\u0000\"");
  EXPECT_EQ(to_string(Value("\b\f\n\r")), R"("\b\f\n\r")");
}

TEST(JsonWriter, PrettyLayout) {
  // Empty containers stay on one line at any depth, and a scalar root gets no line break.
  Value v = P(R"({"b":[1,[],{}],"a":{"x":null,"y":"s"},"c":true})");
  EXPECT_EQ(to_pretty_string(v),
            "{\n  \"a\": {\n    \"x\": null,\n    \"y\": \"s\"\n  },\n  \"b\": [\n    1,\n    [],\n"
            "    {}\n  ],\n  \"c\": true\n}");
  EXPECT_EQ(to_pretty_string(P("[]")), "[]");
  EXPECT_EQ(to_pretty_string(P("5")), "5");
  EXPECT_EQ(to_pretty_string(P(R"({"a":1})"), "\t"), "{\n\t\"a\": 1\n}");
}

TEST(JsonTextWriter, DeclarationOrderAndRefusals) {
  // Members written by calls keep the order of those calls, so "type" stays ahead of "opacity". A
  // whole Value passed to value() brings its own sorted order, which is why "held" comes out as a,
  // b.
  TextWriter w;
  w.begin_object();
  w.key("type");
  w.string("solid");
  w.key("opacity");
  w.f32(0.1f);
  w.key("ids");
  w.begin_array();
  w.u64(UINT64_MAX);
  w.i64(-3);
  w.integer(std::int32_t{7});
  w.end_array();
  w.key("held");
  w.value(P(R"({"b":1,"a":2})"));
  w.key("none");
  w.null();
  w.end_object();
  auto text = std::move(w).finish();
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(*text,
            R"({"type":"solid","opacity":0.1,"ids":[18446744073709551615,-3,7],"held":{"a":2,"b":1},"none":null})");

  TextWriter pretty("  ");
  pretty.begin_object();
  pretty.key("a");
  pretty.begin_array();
  pretty.f64(1.0);
  pretty.end_array();
  pretty.key("b");
  pretty.begin_object();
  pretty.end_object();
  pretty.end_object();
  EXPECT_EQ(*std::move(pretty).finish(), "{\n  \"a\": [\n    1.0\n  ],\n  \"b\": {}\n}");

  // A float that isn't finite doesn't stop the calls that follow. The writer holds on to the
  // refusal, and finish() returns it in place of the text.
  TextWriter bad;
  bad.begin_array();
  bad.f64(1.0);
  bad.f64(std::numeric_limits<double>::quiet_NaN());
  bad.f32(std::numeric_limits<float>::infinity());
  bad.end_array();
  auto refused = std::move(bad).finish();
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message, "float must be finite (got NaN or +/-inf)");

  // finish() also refuses while an object is still open, so half a document can't be taken for a
  // result.
  TextWriter unbalanced;
  unbalanced.begin_object();
  EXPECT_FALSE(std::move(unbalanced).finish().has_value());
}

// Random values for the round-trip property.
class Gen {
 public:
  // The seed alone fixes the values within one build, so the seed printed by a failing test is
  // enough to repeat it.
  explicit Gen(std::uint64_t seed) : rng_(seed) {}

  // At depth 0 the pick is limited to the six scalar kinds, which ends the recursion. value(5)
  // therefore nests at most five containers, far below the reader's limit.
  Value value(int depth) {
    int pick = static_cast<int>(rng_() % (depth > 0 ? 8 : 6));
    switch (pick) {
      case 0: return Value();
      case 1: return Value(rng_() % 2 == 0);
      case 2: return Value(static_cast<std::uint64_t>(rng_() >> (rng_() % 64)));
      // Shifting by at least one bit keeps the random part at or below 2^63 - 1. The result then
      // lies between -2^63 and -1, so it is negative and the subtraction can't overflow.
      case 3: return Value(static_cast<std::int64_t>(-1 - static_cast<std::int64_t>(rng_() >> (1 + rng_() % 63))));
      case 4: return Value::f64_or_null(real());
      case 5: return Value(text());
      case 6: {
        Array a;
        std::size_t n = rng_() % 6;
        for (std::size_t i = 0; i < n; ++i) a.push_back(value(depth - 1));
        return Value(std::move(a));
      }
      default: {
        Object o;
        std::size_t n = rng_() % 6;
        // text() can return the same key twice. The later entry then replaces the earlier, and the
        // object ends up with fewer than n members.
        for (std::size_t i = 0; i < n; ++i) o.insert(text(), value(depth - 1));
        return Value(std::move(o));
      }
    }
  }

 private:
  // Mixes three sources: arbitrary bit patterns, which reach extreme exponents, thousandths
  // between -1000 and 1000, and floats widened to double, which need many digits. A pattern that
  // is NaN or infinite is drawn again, so the result is finite and f64_or_null above doesn't turn
  // it into null.
  double real() {
    for (;;) {
      switch (rng_() % 3) {
        case 0: {
          std::uint64_t bits = rng_();
          double d;
          std::memcpy(&d, &bits, sizeof d);
          if (std::isfinite(d)) return d;
          break;
        }
        case 1: return static_cast<double>(static_cast<std::int64_t>(rng_() % 2000001) - 1000000) / 1000.0;
        default: return static_cast<double>(static_cast<float>(static_cast<double>(rng_() % 100000) / 997.0));
      }
    }
  }

  std::string text() {
    // Pieces that need escaping sit beside whole UTF-8 characters of two, three and four bytes.
    // Because characters are added whole, the strings stay valid UTF-8, which the reader insists
    // on. With n at 0 the text is empty, which also tests empty keys.
    static const char* pieces[] = {"a", "Z", "_", "\"", "\\", "/", "\t", "\n", "\x01", "\x1f", "\x7f",
                                   "\xc3\xa9", "\xe2\x82\xac", "\xf0\x9f\x98\x80", " ", "0", "key"};
    std::string s;
    std::size_t n = rng_() % 8;
    for (std::size_t i = 0; i < n; ++i) s += pieces[rng_() % std::size(pieces)];
    return s;
  }

  std::mt19937_64 rng_;
};

TEST(JsonRoundTrip, WrittenTextReadsBackEqual) {
  for (std::uint64_t seed = 1; seed <= 400; ++seed) {
    Gen gen(seed);
    Value v = gen.value(5);
    std::string compact = to_string(v);
    auto back = parse(compact);
    ASSERT_TRUE(back.has_value()) << "seed " << seed << ": " << back.error().to_string();
    EXPECT_EQ(*back, v) << "seed " << seed << ": " << compact;
    // Comparing the text as well is stricter for numbers, since "0.0" and "-0.0" differ as text
    // but are equal as doubles.
    EXPECT_EQ(to_string(*back), compact) << "seed " << seed;
    auto pretty = parse(to_pretty_string(v));
    ASSERT_TRUE(pretty.has_value()) << "seed " << seed;
    EXPECT_EQ(*pretty, v) << "seed " << seed;
    auto content = parse_content(compact);
    ASSERT_TRUE(content.has_value()) << "seed " << seed;
    EXPECT_EQ(content->to_value(), v) << "seed " << seed;
    // This conversion goes through no text, so a failure here alone points at from_value or
    // to_value and not at a reader.
    EXPECT_EQ(Content::from_value(v).to_value(), v) << "seed " << seed;
  }
}

// Damaged texts: every reader either refuses a text with an error or reads
// a value that writes and reads back the same; none may touch memory it
// does not own (the sanitizers watch the arenas and stacks).
TEST(JsonRoundTrip, DamagedTextsAreReadOrRefusedCleanly) {
  std::mt19937_64 rng(7);
  // Bytes are drawn singly, so 0xc3 and 0xa9 can land apart and form broken UTF-8, and 0xff isn't
  // valid anywhere. The rest are characters with a meaning in JSON, which keeps much of the damage
  // close to valid text.
  const std::string alphabet = "{}[]\",:0123456789.-+eEtrufalsn \\u\x01\xc3\xa9\xff";
  for (std::uint64_t seed = 1; seed <= 300; ++seed) {
    Gen gen(seed);
    const std::string text = to_string(gen.value(4));
    for (int round = 0; round < 10; ++round) {
      std::string damaged = text;
      // Makes one to four edits. The loop ends early once the text is empty, because rng() % 0
      // would be undefined. An erase that runs past the end just cuts the text there.
      for (std::uint64_t k = 0, n = 1 + rng() % 4; k < n && !damaged.empty(); ++k) {
        const std::size_t at = rng() % damaged.size();
        switch (rng() % 3) {
          case 0: damaged[at] = alphabet[rng() % alphabet.size()]; break;
          case 1: damaged.erase(at, 1 + rng() % 8); break;
          default: damaged.insert(at, 1, alphabet[rng() % alphabet.size()]); break;
        }
      }
      auto v = parse(damaged);
      auto c = parse_content(damaged);
      ASSERT_EQ(v.has_value(), c.has_value()) << damaged;
      if (!v) {
        EXPECT_EQ(v.error().to_string(), c.error().to_string()) << damaged;
        continue;
      }
      // Damage can make two keys equal, so this also checks that to_value() settles repeats the
      // way parse does.
      EXPECT_EQ(c->to_value(), *v) << damaged;
      auto again = parse(to_string(*v));
      ASSERT_TRUE(again.has_value()) << damaged;
      EXPECT_EQ(*again, *v) << damaged;
    }
  }
}

}  // namespace
}  // namespace sketvane::base::json
