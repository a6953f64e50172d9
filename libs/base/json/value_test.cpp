#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/json/arena.hpp"
#include "base/json/content.hpp"
#include "base/json/large_reads.hpp"
#include "base/json/reader.hpp"
#include "base/json/reader_reference.hpp"
#include "base/json/value.hpp"
#include "base/json/writer.hpp"

namespace sketvane::base::json {
namespace {

Value P(std::string_view text) {
  auto v = parse(text);
  EXPECT_TRUE(v.has_value()) << text;
  return v ? *v : Value();
}

// Strings are kept three ways (inline up to 14 bytes, in a parsed text's
// arena, or on the heap); a value must not depend on which.
TEST(JsonValue, StringsCompareAndReadAlikeWhereverTheyAreKept) {
  for (std::size_t n : {0u, 1u, 7u, 8u, 9u, 13u, 14u, 15u, 16u, 40u}) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s += static_cast<char>('a' + i % 26);
    SCOPED_TRACE(n);
    const Value built(s);
    // In arrays and as keys, at the end of the text and inside it.
    const Value parsed = P("[\"" + s + "\"]");
    const Value at_end = P("\"" + s + "\"");
    const Value object = P("{\"" + s + "\":\"" + s + "\"}");
    EXPECT_EQ(built.as_string(), s);
    EXPECT_EQ(parsed.as_array()[0], built);
    EXPECT_EQ(at_end, built);
    ASSERT_EQ(object.as_object().size(), 1u);
    EXPECT_EQ(object.as_object()[0].key, s);
    EXPECT_EQ(object.as_object()[0].value, built);
    EXPECT_EQ(*object.find(s), built);
  }
  // Escapes and multi-byte characters at the inline limit.
  EXPECT_EQ(P(R"("\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9")").as_string(), "ééééééé");
  EXPECT_EQ(P(R"("ab\ncd")").as_string(), "ab\ncd");
}

// Short strings and keys are loaded sixteen bytes at a time only where the
// text has that many bytes left. Each text lies in a buffer of exactly its
// size, so the sanitizer sees any read past its last byte.
TEST(JsonValue, StringsEndingAtTheLastBytesReadOnlyTheText) {
  for (std::size_t n = 0; n <= 17; ++n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s += static_cast<char>('a' + i);
    for (const std::string& text : {"\"" + s + "\"", "[\"" + s + "\"]", "{\"" + s + "\":0}", "{\"k\":\"" + s + "\"}"}) {
      SCOPED_TRACE(text);
      auto buffer = std::make_unique<char[]>(text.size());
      std::memcpy(buffer.get(), text.data(), text.size());
      const std::string_view exact(buffer.get(), text.size());
      Value part;
      {
        const auto v = parse(exact);
        const auto c = parse_content(exact);
        ASSERT_TRUE(v.has_value());
        ASSERT_TRUE(c.has_value());
        EXPECT_EQ(to_string(*v), text);
        EXPECT_EQ(c->to_value(), *v);
        part = v->is_array() ? v->as_array()[0] : *v;
      }
      buffer.reset();
      EXPECT_EQ(to_string(part), text.front() == '[' ? text.substr(1, text.size() - 2) : text);
    }
  }
}

TEST(JsonValue, ParsedAndBuiltTreesAreEqual) {
  const Value parsed = P(R"({"b":[1,-2,3.5,"a long string of text",{"k":null}],"a":true})");
  Object inner{{"k", nullptr}};
  Array list{Value(1), Value(-2), *Value::from_f64(3.5), Value("a long string of text"), Value(std::move(inner))};
  const Value built(Object{{"a", true}, {"b", Value(std::move(list))}});
  EXPECT_EQ(parsed, built);
  EXPECT_EQ(built, parsed);
  EXPECT_EQ(to_string(parsed), to_string(built));
  EXPECT_NE(parsed, P(R"({"b":[1,-2,3.5,"a long string of text",{"k":0}],"a":true})"));
}

// A change never shows through another value: parsed storage is copied out
// first, built arrays and objects are copied with their value.
TEST(JsonValue, ChangesShowOnlyInTheValueChanged) {
  const Value original = P(R"({"list":[1,2,3],"name":"a name longer than fourteen"})");
  Value copy = original;
  copy.mut_object().find("list")->mut_array().push_back(4);
  copy.mut_object().insert("added", "x");
  EXPECT_EQ(to_string(original), R"({"list":[1,2,3],"name":"a name longer than fourteen"})");
  EXPECT_EQ(to_string(copy), R"({"added":"x","list":[1,2,3,4],"name":"a name longer than fourteen"})");

  // A value of its own is changed in place.
  Value own(Array{Value(1)});
  Array* storage = &own.mut_array();
  own.mut_array().push_back(2);
  EXPECT_EQ(&own.mut_array(), storage);
  Value shared = own;
  EXPECT_NE(&shared.mut_array(), storage);
  EXPECT_EQ(to_string(own), "[1,2]");

  // A copy taken while a reference to the storage is held, and a value put
  // into its own array.
  Value v(Array{Value(1)});
  Array& held = v.mut_array();
  const Value snapshot = v;
  held.push_back(2);
  EXPECT_EQ(to_string(snapshot), "[1]");
  v.mut_array().push_back(v);
  EXPECT_EQ(to_string(v), "[1,2,[1,2]]");
}

// Parts taken out of a parsed tree keep its storage alive after the tree
// goes; released from many threads, the storage goes exactly once.
TEST(JsonValue, PartsOutliveTheirTreeAcrossThreads) {
  std::vector<Value> parts;
  {
    Value tree = P(R"({"names":["first name of many","second name of many"],"nested":{"deep":[[1],[2]]}})");
    parts.push_back(tree.find("names")->as_array()[1]);
    parts.push_back(*tree.find("nested"));
  }
  EXPECT_EQ(parts[0].as_string(), "second name of many");
  EXPECT_EQ(to_string(parts[1]), R"({"deep":[[1],[2]]})");

  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([part = parts[1]] {
      for (int i = 0; i < 1000; ++i) {
        Value copy = part;
        Value inner = copy.find("deep")->as_array()[1];
        EXPECT_EQ(inner.as_array()[0].as_u64(), 2u);
      }
    });
  }
  parts.clear();
  for (auto& t : threads) t.join();
}

// Buffered content is kept the same way: parts outlive the parsed tree, and
// content built from a value reads like content read from text.
TEST(JsonContent, PartsOutliveTheirTreeAndMatchBuiltContent) {
  const std::string text = R"({"z":[1,-2,3.5],"a":"a string longer than fourteen","z":{"k":null}})";
  Content entry_value;
  std::size_t begin = 0;
  {
    auto parsed = parse_content(text);
    ASSERT_TRUE(parsed.has_value());
    const auto entries = parsed->as_object();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].key, "z");
    EXPECT_EQ(entries[2].key, "z");
    EXPECT_EQ(text.substr(entries[1].key_end - 3, 3), "\"a\"");
    entry_value = entries[1].value;
    begin = entries[0].value.begin_offset();
    EXPECT_EQ(parsed->to_value(), *parse(text));
    EXPECT_EQ(Content::from_value(*parse(text)).to_value(), parsed->to_value());
  }
  EXPECT_EQ(entry_value.as_string(), "a string longer than fourteen");
  EXPECT_EQ(text.substr(entry_value.begin_offset(), entry_value.end_offset() - entry_value.begin_offset()),
            "\"a string longer than fourteen\"");
  EXPECT_EQ(text[begin], '[');
}

// A text of several megabytes is read into separately mapped blocks.
TEST(JsonValue, LargeTextsSpanSeveralBlocks) {
  std::string text = "[";
  for (int i = 0; i < 200000; ++i) {
    if (i != 0) text += ',';
    text += "{\"index\":" + std::to_string(i) + ",\"label\":\"item number " + std::to_string(i) + "\"}";
  }
  text += ']';
  ASSERT_GT(text.size(), std::size_t{8} << 20);
  Value last;
  {
    const Value tree = P(text);
    const ArrayView items = tree.as_array();
    ASSERT_EQ(items.size(), 200000u);
    for (std::size_t i = 0; i < items.size(); i += 997) {
      EXPECT_EQ(items[i].find("index")->as_u64(), i);
      EXPECT_EQ(items[i].find("label")->as_string(), "item number " + std::to_string(i));
    }
    last = items.back();
  }
  EXPECT_EQ(to_string(last), R"({"index":199999,"label":"item number 199999"})");
}

// While a LargeReads lives, the block of a freed large tree waits for the
// next large text, which reads into it; once the last one ends nothing is
// kept. Small texts never touch it.
TEST(JsonValue, LargeReadsKeepOneBlockWhileTheyLive) {
  std::string text = "[";
  for (int i = 0; i < 150000; ++i) text += (i != 0 ? ",\"" : "\"") + std::to_string(i) + " a string of some length\"";
  text += ']';
  ASSERT_GT(text.size(), std::size_t{4} << 20);
  const auto read_and_free = [&] {
    const Value tree = P(text);
    ASSERT_EQ(tree.as_array().size(), 150000u);
    EXPECT_EQ(tree.as_array()[149999].as_string(), "149999 a string of some length");
  };
  read_and_free();
  EXPECT_EQ(detail::kept_large_block_bytes(), 0u) << "no block is kept without a LargeReads";
  {
    const LargeReads outer;
    read_and_free();
    const std::size_t kept = detail::kept_large_block_bytes();
    EXPECT_GE(kept, text.size());
    {
      const LargeReads inner;
      const Value tree = P(text);
      EXPECT_EQ(detail::kept_large_block_bytes(), 0u) << "the next large text reads into the kept block";
      EXPECT_EQ(P("{\"small\":[1,2,3]}").as_object().size(), 1u);
    }
    EXPECT_EQ(detail::kept_large_block_bytes(), kept) << "an inner one ending keeps the block for the outer";
    read_and_free();
    EXPECT_EQ(detail::kept_large_block_bytes(), kept);
  }
  EXPECT_EQ(detail::kept_large_block_bytes(), 0u) << "the last one ending returns the block";
}

// The block of a freed large tree, with no LargeReads, waits for the next
// large text read on any thread, which reads into it and reads right
// whatever the block held before; a larger one takes its place, a smaller
// one does not, and small texts never touch it.
TEST(JsonValue, AFreedLargeTreeLeavesItsBlockForTheNextOnAnyThread) {
  const auto text_of = [](int items, const char* tail) {
    std::string text = "[";
    for (int i = 0; i < items; ++i) text += (i != 0 ? ",\"" : "\"") + std::to_string(i) + tail + "\"";
    return text + ']';
  };
  const std::string text = text_of(150000, " a string of some length");
  const std::string other = text_of(150000, " another string, this one of a greater length");
  ASSERT_GT(text.size(), std::size_t{4} << 20);
  detail::drop_spare_large_block();
  const auto read_and_free = [](const std::string& t, const char* tail) {
    const Value tree = P(t);
    ASSERT_EQ(tree.as_array().size(), 150000u);
    EXPECT_EQ(tree.as_array()[149999].as_string(), std::string("149999") + tail);
    EXPECT_EQ(tree.as_array()[77].as_string(), std::string("77") + tail);
  };
  read_and_free(text, " a string of some length");
  const std::size_t spare = detail::spare_large_block_bytes();
  EXPECT_GE(spare, text.size());
  EXPECT_EQ(detail::kept_large_block_bytes(), 0u) << "the thread keeps nothing of its own";
  EXPECT_EQ(P("{\"small\":[1,2,3]}").as_object().size(), 1u);
  EXPECT_EQ(detail::spare_large_block_bytes(), spare) << "a small text leaves the block";
  std::thread([&] {
    const Value tree = P(text);
    EXPECT_EQ(detail::spare_large_block_bytes(), 0u) << "the next large text reads into the block";
    EXPECT_EQ(tree.as_array()[1234].as_string(), "1234 a string of some length");
  }).join();
  EXPECT_EQ(detail::spare_large_block_bytes(), spare) << "the tree freed on the other thread gives the block back";
  read_and_free(other, " another string, this one of a greater length");
  const std::size_t larger = detail::spare_large_block_bytes();
  EXPECT_GT(larger, spare) << "the larger block takes the place";
  read_and_free(text, " a string of some length");
  EXPECT_EQ(detail::spare_large_block_bytes(), larger) << "the larger block served the smaller text, and stays";
}

// A thread keeps the arena of the last small tree freed on it for its next
// text, and frees it as it ends. Also on a thread that never read a text,
// and not for a tree freed in the thread's exit after that thread's kept
// memory is gone: an arena kept there would never be freed, which the leak
// check at the end of the tests reports.
TEST(JsonValue, ArenasKeptForTheNextTextGoWithTheirThread) {
  const std::string text = R"({"ids":[12,13],"color":"#ff8800","label":"a label longer than fourteen"})";
  Value tree = P(text);
  std::thread([&tree] { tree = Value(); }).join();
  std::thread([&] {
    // Made before the thread's first read, so destroyed after what it set up.
    thread_local Value held;
    for (int i = 0; i < 3; ++i) {
      held = P(text);
      EXPECT_EQ(held.find("label")->as_string(), "a label longer than fourteen");
    }
  }).join();
  EXPECT_EQ(to_string(P(text)), to_string(*detail::parse_reference(text)));
}

TEST(JsonValue, KeysCompareAsText) {
  const Key short_key("id");
  const Key long_key("a key longer than fourteen bytes");
  EXPECT_EQ(short_key, "id");
  EXPECT_EQ(short_key, std::string("id"));
  EXPECT_EQ(short_key, std::string_view("id"));
  EXPECT_NE(long_key, short_key);
  EXPECT_LT(long_key, short_key);
  EXPECT_EQ(long_key.str(), "a key longer than fourteen bytes");
  EXPECT_EQ(Key().view(), "");
}

}  // namespace
}  // namespace sketvane::base::json
