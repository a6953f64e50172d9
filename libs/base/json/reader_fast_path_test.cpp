// The reader with its fast paths against the reader without them: on valid
// and broken texts alike both must give the same values (same number kinds
// and bits, same key order) or the same error at the same position.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "base/json/parts.hpp"
#include "base/json/reader.hpp"
#include "base/json/reader_reference.hpp"
#include "base/json/scan.hpp"
#include "base/json/value.hpp"
#include "base/json/writer.hpp"

namespace sketvane::base::json {
namespace {

// Two content trees alike down to every node's kind, value and byte range
// and every key's end.
void expect_same_content(const Content& a, const Content& b, const std::string& text) {
  ASSERT_EQ(a.kind(), b.kind()) << text;
  ASSERT_EQ(a.begin_offset(), b.begin_offset()) << text;
  ASSERT_EQ(a.end_offset(), b.end_offset()) << text;
  switch (a.kind()) {
    case Kind::Array: {
      ASSERT_EQ(a.as_array().size(), b.as_array().size()) << text;
      for (std::size_t i = 0; i < a.as_array().size(); ++i) {
        expect_same_content(a.as_array()[i], b.as_array()[i], text);
      }
      return;
    }
    case Kind::Object: {
      ASSERT_EQ(a.as_object().size(), b.as_object().size()) << text;
      for (std::size_t i = 0; i < a.as_object().size(); ++i) {
        const ContentEntry& x = a.as_object()[i];
        const ContentEntry& y = b.as_object()[i];
        ASSERT_EQ(x.key.view(), y.key.view()) << text;
        ASSERT_EQ(x.key_end, y.key_end) << text;
        expect_same_content(x.value, y.value, text);
      }
      return;
    }
    default: ASSERT_EQ(to_string(a.to_value()), to_string(b.to_value())) << text;
  }
}

// The value at the start of `text` read by parse_padded_content_prefix from
// a padded copy, against parse_content_prefix: the same content and the
// same bytes taken whenever the plain reading succeeds, and nothing when
// it fails.
void expect_same_prefix_reading(const std::string& text, int levels_down) {
  std::string padded = text;
  padded.append(kPrefixPadding, '\0');
  const std::string_view view(padded.data(), text.size());
  std::size_t fast_used = 0;
  std::size_t plain_used = 0;
  const auto fast = parse_padded_content_prefix(view, levels_down, fast_used);
  const auto plain = parse_content_prefix(text, levels_down, plain_used);
  ASSERT_EQ(fast.has_value(), plain.has_value()) << text;
  if (!fast) return;
  ASSERT_EQ(fast_used, plain_used) << text;
  expect_same_content(*fast, *plain, text);
}

// The text read where it lies, followed by the zero byte the reader needs
// and then bytes that would go on a token if the reader looked past the
// zero: the direct reading gives what it gives from a padded copy (zeros
// after the text), and that, when it gives anything, is what the plain
// reader gives (else parse reads the text with the plain one).
void expect_same_in_place_reading(const std::string& text) {
  if (text.empty()) return;
  const auto plain = detail::parse_reference(text);
  const auto lying_over = [&](char after) {
    std::string lying = text;
    lying += '\0';
    lying.append(63, after);
    return detail::parse_in_place(std::string_view(lying.data(), text.size()));
  };
  const auto padded = lying_over('\0');
  if (padded) {
    ASSERT_TRUE(plain.has_value()) << text;
    ASSERT_EQ(to_string(*padded), to_string(*plain)) << text;
  }
  for (const char after : {'1', '"', ' ', ']', 'e', '.', '\x80', 'l'}) {
    const auto direct = lying_over(after);
    ASSERT_EQ(direct.has_value(), padded.has_value()) << text << " then " << after;
    if (direct) { ASSERT_EQ(*direct, *padded) << text << " then " << after; }
  }
}

// Values compare numbers by kind and value; the written text also tells
// -0.0 from 0.0.
void expect_same_reading(const std::string& text) {
  expect_same_in_place_reading(text);
  for (const int levels_down : {0, 2}) {
    expect_same_prefix_reading(text, levels_down);
    // What follows the value is not read.
    expect_same_prefix_reading(text + " ,\"k\":[", levels_down);
  }
  for (const bool strict : {false, true}) {
    const ParseOptions options{.reject_duplicate_keys = strict};
    const auto fast = parse(text, options);
    const auto plain = detail::parse_reference(text, options);
    ASSERT_EQ(fast.has_value(), plain.has_value()) << text;
    if (!fast) {
      ASSERT_EQ(fast.error(), plain.error()) << text;
      continue;
    }
    ASSERT_EQ(*fast, *plain) << text;
    ASSERT_EQ(to_string(*fast), to_string(*plain)) << text;
  }
  const auto fast = parse_content(text);
  const auto plain = detail::parse_content_reference(text);
  ASSERT_EQ(fast.has_value(), plain.has_value()) << text;
  if (!fast) {
    ASSERT_EQ(fast.error(), plain.error()) << text;
    return;
  }
  ASSERT_EQ(to_string(fast->to_value()), to_string(plain->to_value())) << text;
  ASSERT_EQ(fast->begin_offset(), plain->begin_offset()) << text;
  ASSERT_EQ(fast->end_offset(), plain->end_offset()) << text;
  if (fast->kind() == Kind::Array) {
    const auto a = fast->as_array();
    const auto b = plain->as_array();
    ASSERT_EQ(a.size(), b.size()) << text;
    for (std::size_t i = 0; i < a.size(); ++i) {
      ASSERT_EQ(a[i].begin_offset(), b[i].begin_offset()) << text;
      ASSERT_EQ(a[i].end_offset(), b[i].end_offset()) << text;
    }
  }
}

// Runs of whitespace of every length, ended by every kind of byte, met at
// every offset of a sixteen-byte block.
TEST(JsonReaderFastPath, WideSpaceSkipStopsWherePlainOneDoes) {
  std::mt19937_64 rng(13);
  static constexpr char kBytes[] = {' ', ' ', ' ', '\n', '\t', '\r', 'a', '"', '{', 0x00, 0x0B, 0x0C, '\x80', '\xA0'};
  for (int i = 0; i < 20000; ++i) {
    std::string s;
    for (std::uint64_t n = rng() % 70; s.size() < n;) s += kBytes[rng() % (rng() % 8 == 0 ? std::size(kBytes) : 6)];
    for (std::size_t from = 0; from <= s.size(); ++from) {
      const char* b = s.data() + from;
      const char* e = s.data() + s.size();
      ASSERT_EQ(detail::space_end(b, e), detail::space_end_plain(b, e)) << i << " from " << from;
    }
    // Followed by a byte that is no whitespace and sixteen readable bytes,
    // as the reader pads its texts.
    const std::string padded = s + std::string(1, '\0') + std::string(16, ' ');
    for (std::size_t from = 0; from <= s.size(); ++from) {
      const char* b = padded.data() + from;
      ASSERT_EQ(detail::space_end_padded(b), detail::space_end_plain(b, padded.data() + s.size()))
          << i << " from " << from;
    }
  }
}

// Number texts of every shape the grammar allows and many it does not:
// digit runs of 0 to 26 around the word boundaries, leading zeros, signs,
// points and exponents, cut short anywhere.
std::string random_number(std::mt19937_64& rng) {
  auto digits = [&](std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s += static_cast<char>('0' + (rng() % 3 == 0 ? 9 : rng() % 10));
    return s;
  };
  static constexpr std::size_t kLengths[] = {0, 1, 1, 2, 3, 7, 8, 9, 15, 16, 17, 18, 19, 20, 23, 24, 25, 26};
  auto length = [&] { return kLengths[rng() % std::size(kLengths)]; };
  std::string s;
  if (rng() % 2) s += '-';
  switch (rng() % 4) {
    case 0: s += '0'; break;
    case 1: s += digits(length()); break;
    default: s += static_cast<char>('1' + rng() % 9) + digits(length()); break;
  }
  if (rng() % 3 != 0) {
    s += '.';
    if (rng() % 3 == 0) s += std::string(rng() % 20, '0');
    s += digits(length());
  }
  if (rng() % 6 == 0) {
    s += rng() % 2 ? 'e' : 'E';
    if (rng() % 2) s += rng() % 2 ? '-' : '+';
    s += digits(rng() % 4);
  }
  if (rng() % 20 == 0) s.resize(rng() % (s.size() + 1));
  return s;
}

// Integers at the edges of the kinds: 2^53, 2^63 and 2^64 and their
// neighbours, with and without a sign.
TEST(JsonReaderFastPath, NumbersAtKindEdges) {
  static constexpr std::string_view kEdges[] = {
      "0",
      "-0",
      "0.0",
      "-0.0",
      "9007199254740992",
      "9007199254740993",
      "9007199254740992.5",
      "9223372036854775807",
      "9223372036854775808",
      "9223372036854775809",
      "18446744073709551615",
      "18446744073709551616",
      "9999999999999999999",
      "99999999999999999999",
      "1234567890123456789.0",
      "0.1234567890123456789",
      "0.00000000000000000000001",
      "1.7976931348623157",
      "4.9406564584124654",
      "123456789012345678",
      "1234567890123456.7",
      "12345678.12345678",
      "00",
      "-",
      "1.",
      "-.5",
      "1.e5",
      "01.5",
  };
  const std::string padding(70, ' ');
  for (std::string_view n : kEdges) {
    for (const std::string sign : {"", "-"}) {
      const std::string text = sign + std::string(n);
      expect_same_reading(text);
      expect_same_reading("[" + text + "]");
      expect_same_reading("[" + text + "," + padding + "1]");
      expect_same_reading("{\"k\":" + text + "}" + padding);
    }
  }
}

TEST(JsonReaderFastPath, RandomNumbersReadAsThePlainReaderReadsThem) {
  std::mt19937_64 rng(11);
  for (int i = 0; i < 25000; ++i) {
    const std::string n = random_number(rng);
    // Alone (the text ends with the number), then followed by whatever the
    // grammar may put after a number, with room for wide reads and without.
    expect_same_reading(n);
    static constexpr std::string_view kAfter[] = {",", "]", "}", " ", "x", "\"", ".", "e", "0"};
    const std::string tail(rng() % 81, ' ');
    expect_same_reading("[" + n + std::string(kAfter[rng() % std::size(kAfter)]) + tail + "]");
    expect_same_reading("{\"a\":" + n + "," + tail + "\"b\":" + n + "}");
  }
}

// Whole texts: objects with keys in order, out of order and repeated,
// strings with escapes and multi-byte characters, arrays, whitespace of
// every kind between tokens; then the same texts broken at a random byte.
std::string random_text(std::mt19937_64& rng, int depth) {
  static constexpr std::string_view kSpace[] = {
      "", "", "", " ", "\n  ", "\t", "\r\n", "    ", "\n                                        ",
      "\n\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t", " \r\n \t                 \n"};
  auto ws = [&] { return std::string(kSpace[rng() % std::size(kSpace)]); };
  static constexpr std::string_view kKeys[] = {"a",      "b",     "id",        "name", "x\\u00e9",
                                               "longer key than fourteen", "\\n", "type", "z", ""};
  switch (depth <= 0 ? rng() % 4 : rng() % 6) {
    case 0: return random_number(rng);
    case 1: {
      static constexpr std::string_view kStrings[] = {
          "\"\"", "\"plain\"", "\"tag \\\"5\\\"\\n\"", "\"r\xc3\xa9sum\xc3\xa9 \xe2\x80\x94 a longer string\"",
          "\"\\ud83d\\ude00\"", "\"a string of more than sixteen bytes\"",
          "\"\xc3\xa9t\xc3\xa9 \\u00e9 then \\\"more\\\"\""};
      return std::string(kStrings[rng() % std::size(kStrings)]);
    }
    case 2: return rng() % 2 ? "true" : "null";
    case 3: return "false";
    case 4: {
      std::string s = "[" + ws();
      for (std::uint64_t i = 0, n = rng() % 6; i < n; ++i) {
        if (i != 0) s += ws() + "," + ws();
        s += random_text(rng, depth - 1);
      }
      return s + ws() + "]";
    }
    default: {
      std::string s = "{" + ws();
      for (std::uint64_t i = 0, n = rng() % 6; i < n; ++i) {
        if (i != 0) s += ws() + "," + ws();
        s += "\"" + std::string(kKeys[rng() % std::size(kKeys)]) + "\"" + ws() + ":" + ws();
        s += random_text(rng, depth - 1);
      }
      return s + ws() + "}";
    }
  }
}

TEST(JsonReaderFastPath, RandomTextsAndBrokenTextsReadAlike) {
  std::mt19937_64 rng(12);
  for (int i = 0; i < 20000; ++i) {
    std::string text = random_text(rng, 4);
    expect_same_reading(text);
    if (text.empty()) continue;
    std::string broken = text;
    const std::size_t at = rng() % broken.size();
    switch (rng() % 3) {
      case 0: broken.resize(at); break;
      case 1: broken[at] = "{}[],:\"\\ 0-.e"[rng() % 14]; break;
      default: broken.erase(at, 1); break;
    }
    expect_same_reading(broken);
  }
}

// Trees share the memory of earlier trees once those are gone: trees kept
// while later texts are read, freed in any order and on another thread than
// the one that read them, still hold what was read.
TEST(JsonReaderFastPath, TreesOutliveLaterReadsAndMayBeFreedOnAnyThread) {
  std::mt19937_64 rng(16);
  std::vector<std::string> texts;
  for (int i = 0; i < 200; ++i) texts.push_back(random_text(rng, 4));
  std::vector<std::pair<std::string, Value>> kept;
  std::thread reader([&] {
    for (const std::string& text : texts) {
      auto v = parse(text);
      if (v) kept.emplace_back(to_string(*v), *std::move(v));
    }
  });
  reader.join();
  ASSERT_FALSE(kept.empty());
  for (std::size_t round = 0; !kept.empty(); ++round) {
    // Free one tree, read a text on this thread, check every tree left.
    kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(rng() % kept.size()));
    const auto fresh = parse(texts[round % texts.size()]);
    for (const auto& [written, tree] : kept) ASSERT_EQ(to_string(tree), written);
    if (fresh) kept.emplace_back(to_string(*fresh), *fresh);
    if (round > 200) kept.clear();
  }
}

// A text of `n` numbers and `n` escaped strings in one array: it grows the
// padded copy, the node stack and the escape scratch with n.
std::string wide_text(std::size_t n) {
  std::string s = "[";
  for (std::size_t i = 0; i < n; ++i) s += std::to_string(i) + ",";
  s += "\"";
  for (std::size_t i = 0; i < n; ++i) s += "x\\n";
  s += "\",{\"k\":[" + std::to_string(n) + "]}]";
  return s;
}

// One thread's work memory serves texts of every size in turn, small after
// large and large after small, and each reads as the plain reader reads it.
TEST(JsonReaderFastPath, WorkMemoryServesTextsOfEverySizeInTurn) {
  std::mt19937_64 rng(21);
  for (int i = 0; i < 300; ++i) {
    const std::string text = i % 10 == 9 ? wide_text(rng() % 40000) : random_text(rng, 1 + static_cast<int>(rng() % 5));
    const auto fast = parse(text);
    const auto plain = detail::parse_reference(text);
    ASSERT_EQ(fast.has_value(), plain.has_value()) << text;
    if (fast) {
      ASSERT_EQ(to_string(*fast), to_string(*plain)) << text;
    }
  }
}

// A parse that starts while another on the same thread holds its work
// memory reads into memory of its own: the outer one's copy of its text
// and its stacks are left as they were, whatever size the inner texts are.
TEST(JsonReaderFastPath, AParseInsideAParseHasWorkMemoryOfItsOwn) {
  const std::string outer = R"({"command":"node.setFill","params":{"ids":[12,13],"color":"#ff8800","tag":"a\"b"}})";
  const std::string small = R"({"b":[1,2,{"c":"\u00e9"}],"a":true})";
  const std::string large = wide_text(30000);
  int inner_reads = 0;
  const auto v = detail::parse_around(outer, [&] {
    for (const std::string* text : {&small, &large, &small}) {
      const auto inner = parse(*text);
      ASSERT_TRUE(inner.has_value());
      ASSERT_EQ(to_string(*inner), to_string(*detail::parse_reference(*text)));
      ++inner_reads;
    }
    // A parse in the inner one's place, inside it again.
    const auto deeper = detail::parse_around(small, [&] { ASSERT_TRUE(parse(large).has_value()); });
    ASSERT_TRUE(deeper.has_value());
    ASSERT_EQ(to_string(*deeper), to_string(*detail::parse_reference(small)));
  });
  ASSERT_EQ(inner_reads, 3);
  ASSERT_TRUE(v.has_value());
  EXPECT_EQ(to_string(*v), to_string(*detail::parse_reference(outer)));
  // The thread's own work memory is back for the next parse.
  ASSERT_TRUE(parse(small).has_value());
  EXPECT_GT(detail::kept_work_bytes(), 0u);
}

// Threads read at once, each with work memory of its own.
TEST(JsonReaderFastPath, ThreadsReadAtOnceEachWithItsOwnWorkMemory) {
  std::mt19937_64 rng(22);
  std::vector<std::string> texts;
  std::vector<std::string> expected;
  for (int i = 0; i < 120; ++i) {
    texts.push_back(i % 12 == 11 ? wide_text(rng() % 20000) : random_text(rng, 4));
    const auto plain = detail::parse_reference(texts.back());
    expected.push_back(plain ? to_string(*plain) : std::string("error"));
  }
  std::vector<int> mismatches(8, 0);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < mismatches.size(); ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 3; ++round) {
        for (std::size_t i = 0; i < texts.size(); ++i) {
          const std::size_t k = (i * 7 + t * 13 + static_cast<std::size_t>(round)) % texts.size();
          const auto v = parse(texts[k]);
          if ((v ? to_string(*v) : std::string("error")) != expected[k]) ++mismatches[t];
        }
      }
    });
  }
  for (std::thread& t : threads) t.join();
  for (std::size_t t = 0; t < mismatches.size(); ++t) EXPECT_EQ(mismatches[t], 0) << "thread " << t;
}

// A large text's work memory is not kept once it is read: what the thread
// keeps after it is no more than four buffers of a middling text's size,
// and a small text read next keeps what it kept before.
TEST(JsonReaderFastPath, ALargeTextLeavesNoLargeWorkMemoryBehind) {
  constexpr std::size_t kKeptAtMost = std::size_t{4} << 18;  // four buffers of 256 KiB
  std::thread reader([&] {
    const std::string small = R"({"ids":[12,13],"color":"#ff8800","tag":"a\"b"})";
    ASSERT_TRUE(parse(small).has_value());
    const std::size_t small_kept = detail::kept_work_bytes();
    EXPECT_GT(small_kept, 0u);
    EXPECT_LE(small_kept, std::size_t{4} << 10);
    // Its node stack and escape scratch alone need megabytes.
    const std::string large = wide_text(400000);
    ASSERT_TRUE(parse(large).has_value());
    EXPECT_LE(detail::kept_work_bytes(), kKeptAtMost);
    ASSERT_TRUE(parse(small).has_value());
    EXPECT_LE(detail::kept_work_bytes(), kKeptAtMost);
    // A text on the padded path just under the size kept.
    const std::string middling = wide_text(30000);
    ASSERT_TRUE(parse(middling).has_value());
    EXPECT_LE(detail::kept_work_bytes(), kKeptAtMost);
  });
  reader.join();
}

// Objects of up to 60 keys in any order, repeated keys among them: inline
// keys that differ in their last byte or only in trailing zero bytes, and
// keys long enough to live in the arena. Sorted as the plain reader sorts
// them, the last of each repeated key kept.
TEST(JsonReaderFastPath, KeysSortLikeThePlainReader) {
  static constexpr std::string_view kKeys[] = {"",
                                               "a",
                                               "a\\u0000",
                                               "a\\u0000\\u0000",
                                               "ab",
                                               "abcdefgh",
                                               "abcdefgi",
                                               "abcdefghijklmn",
                                               "abcdefghijklmo",
                                               "abcdefghijklmno",
                                               "abcdefghijklmnop and more",
                                               "\xc3\xa9",
                                               "\x7f",
                                               "z",
                                               "Z"};
  std::mt19937_64 rng(14);
  for (int i = 0; i < 4000; ++i) {
    std::string text = "{";
    for (std::uint64_t k = 0, n = rng() % 61; k < n; ++k) {
      if (k != 0) text += ',';
      std::string key(kKeys[rng() % std::size(kKeys)]);
      if (rng() % 3 == 0) key += std::to_string(rng() % 50);
      text += "\"" + key + "\":" + std::to_string(k);
    }
    text += "}";
    expect_same_reading(text);
  }
}

// Objects of up to nine short keys in every order (all orders up to four
// keys, random ones beyond), as a client writes a command's arguments:
// keys that differ in their first eight bytes, keys that share them, a key
// repeated, the empty key and a key too long to be inline.
TEST(JsonReaderFastPath, FewKeysInAnyOrderReadAlike) {
  static constexpr std::string_view kKeys[] = {"opacity", "color",   "ids",       "abcdefgh0",        "abcdefgh",
                                               "b",       "a",       "color",     "abcdefghijklmnop", "z",
                                               "",        "blend",   "abcdefgh1", "visible"};
  const auto object = [](const std::vector<std::size_t>& keys) {
    std::string text = "{";
    for (std::size_t i = 0; i < keys.size(); ++i) {
      if (i != 0) text += ',';
      text += "\"" + std::string(kKeys[keys[i]]) + "\":" + std::to_string(i);
    }
    return text + "}";
  };
  std::mt19937_64 rng(21);
  for (std::size_t n = 1; n <= 9; ++n) {
    for (int round = 0; round < 300; ++round) {
      std::vector<std::size_t> keys;
      for (std::size_t i = 0; i < n; ++i) keys.push_back(rng() % std::size(kKeys));
      std::sort(keys.begin(), keys.end());
      if (n <= 4) {
        do {
          expect_same_reading(object(keys));
        } while (std::next_permutation(keys.begin(), keys.end()));
      } else {
        std::shuffle(keys.begin(), keys.end(), rng);
        expect_same_reading(object(keys));
      }
    }
  }
}

// Objects of two and three short keys, the ones whose order is checked
// without a sort: keys that share their first eight bytes, differ only
// after them or only in trailing zeros, in every order and repeated.
TEST(JsonReaderFastPath, FewKeysSharingTheirFirstBytesReadAlike) {
  static constexpr std::string_view kKeys[] = {"",
                                               "\\u0000",
                                               "a",
                                               "a\\u0000",
                                               "abcdefg",
                                               "abcdefgh",
                                               "abcdefgh\\u0000",
                                               "abcdefgh0",
                                               "abcdefgh1",
                                               "abcdefgi",
                                               "abcdefghijklmn",
                                               "abcdefghijklmo",
                                               "abcdefghijklmn\\u0000",
                                               "\x7f",
                                               "\xc3\xa9"};
  const auto member = [](std::string_view key, int value) {
    return "\"" + std::string(key) + "\":" + std::to_string(value);
  };
  for (const std::string_view a : kKeys) {
    for (const std::string_view b : kKeys) {
      expect_same_reading("{" + member(a, 1) + "," + member(b, 2) + "}");
      for (const std::string_view c : kKeys) {
        expect_same_reading("{" + member(a, 1) + "," + member(b, 2) + "," + member(c, 3) + "}");
      }
    }
  }
}

// Out of order, an object's members are written straight to the places
// their keys rank at. A place left unwritten would show whatever an earlier
// tree left in the memory its arena reuses, which may be the same object
// read before: here each object is read into the arena that a tree of other
// strings has just given back.
TEST(JsonReaderFastPath, KeysOutOfOrderFillEveryPlaceOfTheirObject) {
  static constexpr std::string_view kKeys[] = {"opacity", "color",     "ids",      "abcdefgh0", "abcdefgh1",
                                               "abcdefgh", "abcdefghij", "a",       "",          "visible"};
  // Longer than any object below, so that its arena serves them.
  std::string filler = "[";
  for (int i = 0; i < 30; ++i) filler += i == 0 ? "\"filler!\"" : ",\"filler!\"";
  filler += "]";
  std::mt19937_64 rng(23);
  for (std::size_t n = 2; n <= 8; ++n) {
    for (int round = 0; round < 200; ++round) {
      std::string text = "{";
      for (std::size_t i = 0; i < n; ++i) {
        if (i != 0) text += ',';
        text += "\"" + std::string(kKeys[rng() % std::size(kKeys)]) + "\":" + std::to_string(i);
      }
      text += "}";
      const auto plain = detail::parse_reference(text);
      // Holds the arena the thread kept, if any, so that the filler's is
      // the one kept when it goes, and the object's next.
      const auto hold = parse("[1]");
      ASSERT_TRUE(parse(filler).has_value());
      const auto fast = parse(text);
      ASSERT_EQ(to_string(*fast), to_string(*plain)) << text;
    }
  }
}

// Texts read whole on the fast path end in a zero byte it never accepts;
// every token cut short at the end of the text, and zero bytes inside it,
// must fail as the plain reader fails.
TEST(JsonReaderFastPath, TextsCutAtTheirEndAndZeroBytesReadAlike) {
  static constexpr std::string_view kWhole[] = {
      "true", "false", "null", "[true,false,null]", "{\"a\":[1.5,-2,\"x\"]}", "\"r\xc3\xa9sum\xc3\xa9\"",
      "\"tab\\t and \\u00e9\"", "-12.25", "[[[]]]", "{\"k\":{}}"};
  for (std::string_view whole : kWhole) {
    for (std::size_t n = 0; n <= whole.size(); ++n) {
      const std::string cut(whole.substr(0, n));
      expect_same_reading(cut);
      expect_same_reading(cut + " ");
      expect_same_reading("[" + cut);
      expect_same_reading("{\"key\":" + cut);
      std::string zero = std::string(whole);
      zero.insert(n, 1, '\0');
      expect_same_reading(zero);
    }
  }
  expect_same_reading(std::string("[1]\0", 4));
  expect_same_reading(std::string("\0", 1));
  expect_same_reading("");
  expect_same_reading("   ");
  // A view of no text at all.
  const auto none = parse(std::string_view());
  ASSERT_FALSE(none.has_value());
  EXPECT_EQ(none.error(), detail::parse_reference(std::string_view()).error());
}

// A string, a literal or a number ending at every offset of a sixteen- and
// a sixty-four-byte block, with the text ending just after it or a little
// later: the wide loads past the end of the text stop where the plain
// reader stops.
TEST(JsonReaderFastPath, TokensEndingAtEveryOffsetNearTheEnd) {
  static constexpr std::string_view kLast[] = {"\"abc\"", "\"a\\\"b\"", "\"\\u00e9\\\\\"", "\"\xe2\x80\x94\"", "true",
                                               "false", "null", "123", "-0.5", "1e5", "\"unclosed", "\"bad \\x\"",
                                               // Two-byte characters broken or cut short.
                                               "\"\xc3\"", "\"\xc3", "\"\xc0\x80\"", "\"\xc3\xa9", "\"\xdf\xc0\""};
  for (std::size_t offset = 0; offset < 80; ++offset) {
    for (std::string_view last : kLast) {
      const std::string filler = "\"" + std::string(offset, 'f') + "\"";
      expect_same_reading("[" + filler + "," + std::string(last) + "]");
      expect_same_reading("[" + filler + "," + std::string(last));
      expect_same_reading("{\"" + std::string(offset, 'k') + "\":" + std::string(last) + "}");
      expect_same_reading(std::string(offset, ' ') + std::string(last));
    }
  }
}

// Every split of a number's digits between its integer part and its
// fraction, runs across the word boundaries digits are read in and past the
// most a mantissa holds, with a sign or without, ended by each byte that may
// end a number and by some that may not.
TEST(JsonReaderFastPath, DigitRunsOfEveryLengthAroundTheWindow) {
  static constexpr std::string_view kEnds[] = {"", ",1]", "]", " ", "e5", "x", "."};
  for (std::size_t int_digits = 0; int_digits <= 21; ++int_digits) {
    // A fraction of -1 digits is none, not even the point.
    for (int fraction = -1; fraction <= 34; ++fraction) {
      std::string n = std::string(int_digits > 0 ? 1 : 0, '7') + std::string(int_digits > 1 ? int_digits - 1 : 0, '3');
      if (fraction >= 0) n += "." + std::string(static_cast<std::size_t>(fraction), '9');
      for (std::string_view end : kEnds) {
        expect_same_reading("[" + n + std::string(end));
        expect_same_reading("[-" + n + std::string(end));
      }
      expect_same_reading(n);
    }
  }
}

// Short decimals and integers, whose digits and point fit in the eight bytes
// read at once, with random digits (zeros leading and trailing included) so
// that a digit taken from the wrong byte shows: every split of up to nine
// bytes between the integer part and the fraction, signed or not, ended by
// each byte that may end a number and by some that may not.
TEST(JsonReaderFastPath, ShortNumbersOfRandomDigitsReadAlike) {
  std::mt19937_64 rng(19);
  static constexpr std::string_view kEnds[] = {"", ",1]", "]", "}", " ", "e5", "E-1", "x", ".", "0"};
  for (std::size_t int_digits = 0; int_digits <= 9; ++int_digits) {
    for (int fraction = -1; int_digits + static_cast<std::size_t>(fraction + 1) <= 10; ++fraction) {
      for (int round = 0; round < 40; ++round) {
        std::string n;
        for (std::size_t i = 0; i < int_digits; ++i) n += static_cast<char>('0' + (rng() % 4 == 0 ? 0 : rng() % 10));
        if (fraction >= 0) n += '.';
        for (int i = 0; i < fraction; ++i) n += static_cast<char>('0' + (rng() % 4 == 0 ? 0 : rng() % 10));
        const std::string_view end = kEnds[rng() % std::size(kEnds)];
        const std::string signed_n = (rng() % 2 != 0 ? "-" : "") + n;
        expect_same_reading(signed_n);
        expect_same_reading("[" + signed_n + std::string(end));
        expect_same_reading("{\"k\":" + signed_n + std::string(end) + "}");
      }
    }
  }
}

// An array whose first value is a scalar is read into the place its tree
// will take, and must move when something else needs that place first: a
// container or a long string among its values, or more values than the
// tree's memory has room for. What is made after it (a long string, the
// next array) must not land on it.
TEST(JsonReaderFastPath, ArraysOfScalarsAndWhatComesAmongAndAfterThem) {
  std::string many = "[";
  for (int i = 0; i < 5000; ++i) many += std::to_string(i % 10) + ",";
  many += "{\"k\":[1]}]";
  const std::string kTexts[] = {
      "[1,2,3]",
      "[1]",
      "[true,null,false,\"\"]",
      "[1,2,{\"a\":[3,4]},5]",
      "[1,[2,3],4,[5]]",
      "[1,\"a string longer than fourteen bytes\",2]",
      "[\"a\",\"an escaped \\n string, longer\",3]",
      "[\"x\",\"\\u00e9t\\u00e9 and more than fourteen\"]",
      "[[1,2,3],\"a long string made after the array\",[4,5,6]]",
      "[[1,2],[3,4],[5,6]]",
      "{\"a\":[1,2],\"b\":\"a long string made after the array\",\"c\":[3]}",
      "{\"a\":[1,2],\"b\":{\"c\":[\"three\",\"a long string made in the array\"]}}",
      "[0.5,-1,\"s\",[[]],[],7]",
      many,
      "[" + many + "," + many + "]",
  };
  for (const std::string& text : kTexts) {
    expect_same_reading(text);
    // The tree still holds it once later trees are read and freed.
    const auto kept = parse(text);
    ASSERT_TRUE(kept.has_value()) << text;
    for (const std::string& other : kTexts) ASSERT_TRUE(parse(other).has_value()) << other;
    ASSERT_EQ(to_string(*kept), to_string(*detail::parse_reference(text))) << text;
  }
}

// A number's digits are read eight bytes at a time from past its sign:
// signs and points elsewhere in those bytes, a sign with no digit after it,
// and a sign that moves the fraction's end into or out of them must still
// end the number, or fail, where the plain reader does.
TEST(JsonReaderFastPath, SignsAndPointsAmongTheFirstEightBytes) {
  static constexpr std::string_view kNumbers[] = {
      "-",        "--1",       "-+1",      "+1",        "-e1",       "-.5",      "-0",        "-0-",
      "-00",      "-0.0-",     "1-2",      "-1-2",      "1.-5",      "-1.-5",    "1..5",      "-1..5",
      "1.5.5",    "-1.5-",     "-1.5.",    "-9.",       "-1234.56",  "-123.456", "-1234567",  "-123456.7",
      "-12345.6", "-1234567.", "-0.00001", "-0.000001", "-7-7-7-7", "-\u0030", "-Ã©", "-"};
  static constexpr std::string_view kEnds[] = {"", ",", "]", "}", " ", "e", "-", "."};
  for (const std::string_view n : kNumbers) {
    for (const std::string_view end : kEnds) {
      const std::string text = std::string(n) + std::string(end);
      expect_same_reading(text);
      expect_same_reading("[" + text + "]");
      expect_same_reading("[" + text + ",-1]");
      expect_same_reading("{\"k\":" + text + "}");
    }
  }
}

// Every byte value after a number's sign, inside and after its digits and
// after its point, with digits after it: the eight bytes a number is read
// from are tested for digits all at once, where a byte from 0x8A up (or a
// borrow) can spill into the byte above, so each must end the number, or
// fail, where the plain reader does.
TEST(JsonReaderFastPath, EveryByteAmongANumbersDigits) {
  static constexpr std::string_view kBefore[] = {"", "-", "7", "-7", "123", "-1234567", "12.", "-1.5", "1234.56",
                                                 "0", "-0", "123456789012"};
  for (int byte = 0; byte < 256; ++byte) {
    for (const std::string_view before : kBefore) {
      for (const std::string_view after : {"", "5", "25]", ",1]"}) {
        const std::string text = std::string(before) + static_cast<char>(byte) + std::string(after);
        expect_same_reading(text);
        expect_same_reading("[" + text + "]");
        expect_same_reading("{\"k\":" + text + "}");
      }
    }
  }
}

// Strings whose escapes, multi-byte characters and broken sequences fall at
// every offset of a sixteen-byte block, one after another or with plain
// bytes between, as values and as keys, with the text ending right after
// the string or later.
TEST(JsonReaderFastPath, EscapesAndCharactersAtEveryOffset) {
  static constexpr std::string_view kFragments[] = {
      "\\\"", "\\\\", "\\/", "\\b", "\\f", "\\n", "\\r", "\\t", "\\u00e9", "\\ud83d\\ude00", "\\x", "\\",
      "\xc3\xa9", "\xe2\x80\x94", "\xe0\xa0\x80", "\xe0\x80\x80", "\xed\x9f\xbf", "\xed\xa0\x80", "\xef\xbf\xbf",
      "\xe2\x80", "\xe2\x28\xa1", "\xf0\x9f\x98\x80", "\xc3", "\x01", "\x7f"};
  for (std::size_t offset = 0; offset < 20; ++offset) {
    for (std::string_view a : kFragments) {
      for (std::string_view b : {std::string_view(), kFragments[0], kFragments[5], kFragments[13], kFragments[8]}) {
        for (std::size_t gap : {0, 1, 15}) {
          const std::string inner = std::string(offset, 's') + std::string(a) + std::string(gap, 'g') + std::string(b);
          expect_same_reading("\"" + inner + "\"");
          expect_same_reading("[\"" + inner + "\"," + std::string(offset, ' ') + "1]");
          expect_same_reading("{\"" + inner + "\":\"" + inner + "\"}");
          expect_same_reading("[\"" + inner);
        }
      }
    }
  }
}

// Short strings of up to three escapes or odd characters among plain runs,
// raw lengths on both sides of 16 bytes and decoded lengths on both sides
// of the inline length: each escape taken out of its place in the string,
// escapes in a row, a quote or backslash escaped just before the closing
// quote, and whatever cannot be read that way (a \u escape, an unknown
// one, a control byte, a character from 0x80 up, the text's end) read as
// the plain reader reads it.
TEST(JsonReaderFastPath, ShortStringsWithEscapesAmongRunsOfEveryLength) {
  static constexpr std::string_view kPieces[] = {"\\n",  "\\\"", "\\\\", "\\/", "\\t",
                                                 "\\u0041", "\\q", "\x01", "\xc3\xa9"};
  std::vector<std::string> inners;
  for (const std::string_view a : kPieces) {
    for (const std::string_view b : {std::string_view(), kPieces[0], kPieces[1], kPieces[2], kPieces[5], kPieces[8]}) {
      for (const std::string_view c : {std::string_view(), kPieces[0], kPieces[2]}) {
        for (const std::size_t lead : {0, 1, 5, 9, 12}) {
          for (const std::size_t gap : {0, 2}) {
            inners.push_back(std::string(lead, 'x') + std::string(a) + std::string(gap, 'y') + std::string(b) +
                             std::string(c) + "z");
            inners.push_back(std::string(lead, 'x') + std::string(a) + std::string(gap, 'y') + std::string(b) +
                             std::string(c));
          }
        }
      }
    }
  }
  for (const std::string& inner : inners) {
    expect_same_reading("{\"k\":\"" + inner + "\",\"l\":2}");
    expect_same_reading("[\"" + inner + "\",\"" + inner + "\"]");
    expect_same_reading("{\"" + inner + "\":1}");
    expect_same_reading("[1,\"" + inner);
  }
}

// Once a string holds a byte from 0x80 up, its end is found first and its
// characters up to there are checked after: a broken character, an escape,
// a control byte or the text's end that comes some way after a good
// character, even several blocks of sixteen bytes after it, must still be
// found where the plain reader finds it.
TEST(JsonReaderFastPath, CharactersCheckedAfterTheStringsEndIsFound) {
  static constexpr std::string_view kFirst[] = {"\xc3\xa9", "\xe2\x80\x94", "\xf0\x9f\x98\x80", "\xed\x9f\xbf"};
  static constexpr std::string_view kLater[] = {
      "",           "\xc3\xa9",     "\xe2\x80\x94", "\xf0\x9f\x98\x80", "\xc3",         "\xe2\x80",
      "\xc3\x28",   "\x80",         "\xc0\xaf",     "\xed\xa0\x80",     "\xe0\x80\x80", "\xf4\x90\x80\x80",
      "\xff",       "\x01",         "\x1f",         "\\n",              "\\u00e9",      "\\x",
      "\xc3\xa9\\t"};
  for (std::string_view first : kFirst) {
    for (std::string_view later : kLater) {
      for (const std::size_t gap : {0, 1, 2, 15, 16, 17, 40, 70}) {
        const std::string inner = "ab" + std::string(first) + std::string(gap, 'g') + std::string(later) + "cd";
        expect_same_reading("\"" + inner + "\"");
        expect_same_reading("[\"" + inner + "\",1]");
        expect_same_reading("{\"" + inner + "\":\"" + inner + "\"}");
        // The text ends inside the string.
        expect_same_reading("[\"" + inner);
        expect_same_reading("[\"ab" + std::string(first) + std::string(gap, 'g') + std::string(later));
      }
    }
  }
}

// The characters of a string of every length up to past two blocks of
// sixteen, kept inline or copied into the tree, read back as they were
// written: the copy of a longer string is made in pieces that overlap.
TEST(JsonReaderFastPath, StringsOfEveryLengthKeepTheirCharacters) {
  for (std::size_t n = 0; n <= 80; ++n) {
    std::string chars;
    for (std::size_t i = 0; i < n; ++i) {
      const auto c = static_cast<char>('!' + (i * 7 + n * 13) % 90);
      chars += c == '"' || c == '\\' ? '#' : c;
    }
    const std::string text = "[\"" + chars + "\",\"" + chars + "\\n\"]";
    for (const auto& read : {parse(text), detail::parse_reference(text)}) {
      ASSERT_TRUE(read.has_value()) << text;
      EXPECT_EQ(read->as_array()[0].as_string(), chars) << n;
      EXPECT_EQ(read->as_array()[1].as_string(), chars + "\n") << n;
    }
  }
}

// Every byte value at each offset of a string's first word and just past
// it, alone and before a quote or a backslash: the reading stops at the
// first byte the plain reader stops at.
TEST(JsonReaderFastPath, EveryByteAtEveryOffsetOfAString) {
  for (int byte = 0; byte < 256; ++byte) {
    for (std::size_t offset = 0; offset < 10; ++offset) {
      for (std::string_view after : {"", "\"", "\\n", "\xc3\xa9"}) {
        const std::string inner = std::string(offset, 'a') + static_cast<char>(byte) + std::string(after) + "bcd";
        expect_same_reading("[\"" + inner + "\"]");
        expect_same_reading("{\"" + inner + "\":1}");
      }
    }
  }
}

// A string value that starts within 64 bytes of an earlier one is read
// from where that one found the quotes and the bytes a reader stops at:
// strings at every offset from the earlier one, up to and past the end of
// what it covers, short and up to a byte past the inline length, with an
// escape, a control byte, a multi-byte character, a quote or the text's end
// at their first, middle and last place, as array values, as object values
// and with a key between.
TEST(JsonReaderFastPath, StringsAfterAnEarlierStringAtEveryOffset) {
  static constexpr std::string_view kOdd[] = {"", "\\n", "\x01", "\x1f", "\xc3\xa9", "\x7f", "\\", "\"x"};
  for (std::size_t lead = 0; lead <= 66; ++lead) {
    const std::string first = "\"" + std::string(lead, 'a') + "\"";
    for (const std::size_t length : {0, 1, 6, 7, 8, 13, 14, 15, 40, 70}) {
      for (const std::string_view odd : kOdd) {
        for (const std::size_t at : {std::size_t{0}, length / 2, length}) {
          if (odd.empty() && at != 0) continue;
          std::string inner(length, 'b');
          inner.insert(at, odd);
          const std::string second = "\"" + inner + "\"";
          expect_same_reading("[" + first + "," + second + ",\"c\"]");
          expect_same_reading("{\"k\":" + first + ",\"l\":" + second + "}");
          expect_same_reading("[" + first + "," + second);
          expect_same_reading("[" + first + ",\"" + inner);
        }
      }
    }
  }
}

// Keys of every length up to two words, beside one a byte longer and one
// equal to them: a key's cell that kept any byte past the key (its quote or
// what follows) would order or match them otherwise than the plain reader.
TEST(JsonReaderFastPath, ShortKeysBesideLongerAndEqualOnes) {
  for (std::size_t n = 0; n <= 15; ++n) {
    const std::string key = "\"" + std::string(n, 'k') + "\"";
    for (const char c : {' ', '!', '#', 'k', '~'}) {
      const std::string longer = "\"" + std::string(n, 'k') + c + "\"";
      expect_same_reading("{" + longer + ":1," + key + ":2," + key + ":3}");
      expect_same_reading("{" + key + ":1," + longer + ":2}");
      expect_same_reading("{" + key + " :1," + key + ":2}");
      expect_same_reading("[" + key + "," + longer + "," + key + "]");
    }
  }
}

// Whitespace of every length before the next token and before the end of
// the text, a single space before every kind of byte among them.
TEST(JsonReaderFastPath, SpaceRunsOfEveryLengthBeforeTokensAndTheEnd) {
  static constexpr std::string_view kAfter[] = {"1",    "\"s\"", "]", "}", ",", ":", "\x0b", std::string_view("\0", 1),
                                                "\x80"};
  for (std::size_t n = 0; n <= 40; ++n) {
    for (const char c : {' ', '\n', '\t', '\r'}) {
      const std::string run = std::string(n, c) + (n % 3 == 0 ? "" : " ");
      for (std::string_view after : kAfter) {
        expect_same_reading("[1," + run + std::string(after) + "]");
        expect_same_reading("{\"k\":" + run + std::string(after) + "}");
        expect_same_reading("[1" + run + std::string(after));
      }
      expect_same_reading("[1]" + run);
      expect_same_reading(run + "1" + run);
    }
  }
}

// Objects whose keys descend, strictly or with repeats, inline keys and
// keys in the arena among them: sorted as the plain reader sorts them.
TEST(JsonReaderFastPath, DescendingKeysSortLikeThePlainReader) {
  static constexpr std::string_view kKeys[] = {"z", "y", "x", "abcdefghijklmno", "abcdefghijklmn", "ab", "a\\u0000",
                                               "a", ""};
  std::mt19937_64 rng(17);
  for (int i = 0; i < 3000; ++i) {
    std::string text = "{";
    std::size_t at = rng() % 3;
    for (std::uint64_t k = 0, n = rng() % 40; k < n && at < std::size(kKeys) * 8; ++k) {
      if (k != 0) text += ',';
      const std::size_t key = at / 8;
      text += "\"" + std::string(kKeys[key]) + std::string(7 - at % 8, '~') + "\":" + std::to_string(k);
      // Mostly on to a smaller key; now and then the same one again.
      at += rng() % 5 == 0 ? 0 : 1 + rng() % 3;
    }
    text += "}";
    expect_same_reading(text);
  }
}

// Nesting up to the limit and past it, in arrays, objects and both.
TEST(JsonReaderFastPath, NestingAtTheLimitReadsAlike) {
  for (int levels : {kDepthBudget - 2, kDepthBudget - 1, kDepthBudget, kDepthBudget + 1}) {
    std::string arrays;
    std::string objects;
    std::string mixed;
    for (int i = 0; i < levels; ++i) {
      arrays += "[";
      objects += "{\"k\":";
      mixed += i % 2 ? "[" : "{\"k\":";
    }
    arrays += "1";
    objects += "1";
    mixed += "1";
    for (int i = levels; i-- > 0;) {
      arrays += "]";
      objects += "}";
      mixed += i % 2 ? "]" : "}";
    }
    expect_same_reading(arrays);
    expect_same_reading(objects);
    expect_same_reading(mixed);
  }
}

// Texts just below and above the size up to which they are read from a
// padded copy.
TEST(JsonReaderFastPath, TextsAroundThePaddedSizeReadAlike) {
  for (std::size_t size : {(std::size_t{256} << 10) - 300, (std::size_t{256} << 10) - 64, (std::size_t{256} << 10) + 200}) {
    std::string text = "[";
    for (int i = 0; text.size() < size; ++i) {
      text += "{\"id\":" + std::to_string(i) + ",\"name\":\"layer \\\"" + std::to_string(i) +
              "\\\"\",\"v\":[1.5,-2,true,null], \"z\" : {}},";
    }
    text.back() = ']';
    const auto fast = parse(text);
    const auto plain = detail::parse_reference(text);
    ASSERT_TRUE(fast.has_value()) << fast.error().to_string();
    ASSERT_TRUE(plain.has_value());
    EXPECT_EQ(*fast, *plain);
    // Broken at the end, where only the last bytes tell.
    text.back() = ',';
    const auto broken = parse(text);
    const auto plain_broken = detail::parse_reference(text);
    ASSERT_FALSE(broken.has_value());
    ASSERT_FALSE(plain_broken.has_value());
    EXPECT_EQ(broken.error(), plain_broken.error());
  }
}

// Short texts are copied before they are read, in pieces as wide as the
// machine allows. A text at every offset of a wider buffer, followed there
// by bytes that would go on its last token, reads as the plain reader reads
// it on its own: the copy takes no byte past the text, and the zero after
// it is there for every length, the widths of the pieces around.
TEST(JsonReaderFastPath, ShortTextsAmongOtherBytesReadAlike) {
  // Every byte of a text's letters or digits differs from its neighbours,
  // so that a byte copied to the wrong place shows.
  const auto letters = [](std::size_t n) {
    std::string out;
    while (out.size() < n) out += static_cast<char>('a' + out.size() % 26);
    return out;
  };
  const auto texts_of_length = [&](std::size_t n) {
    std::vector<std::string> out;
    std::string digits = "1";
    while (digits.size() < n) digits += static_cast<char>('0' + digits.size() % 10);
    out.push_back(digits);
    if (n >= 2) out.push_back('"' + letters(n - 2) + '"');
    if (n >= 3) out.push_back('[' + std::string(n - 3, ' ') + "1]");
    if (n >= 8) out.push_back("{\"k\":\"" + letters(n - 8) + "\"}");
    // Broken at the end, where only the last bytes tell.
    if (n >= 2) out.push_back("[" + std::string(n - 1, '1'));
    return out;
  };
  for (std::size_t n = 1; n <= 140; ++n) {
    for (const std::string& text : texts_of_length(n)) {
      ASSERT_EQ(text.size(), n);
      const auto plain = detail::parse_reference(text);
      for (const std::size_t offset : {0, 1, 17, 63}) {
        for (const char after : {'5', '"', ']', ' '}) {
          std::string buffer(offset, 'x');
          buffer += text;
          buffer.append(80, after);
          const auto fast = parse(std::string_view(buffer).substr(offset, n));
          ASSERT_EQ(fast.has_value(), plain.has_value()) << text << " then " << after;
          if (fast) {
            ASSERT_EQ(to_string(*fast), to_string(*plain)) << text << " then " << after;
          } else {
            ASSERT_EQ(fast.error(), plain.error()) << text << " then " << after;
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace sketvane::base::json
