#include <gtest/gtest.h>
#include <pthread.h>

#include <cstddef>
#include <functional>
#include <limits>
#include <string>
#include <utility>

#include "base/json/content.hpp"
#include "base/json/value.hpp"
#include "base/json/writer.hpp"

namespace sketvane::base::json {
namespace {

// Far deeper than recursion over the default thread stack could follow,
// with or without the sanitizers' larger frames.
constexpr std::size_t kDepth = 100'000;

// [[[ ... [leaf] ... ]]] or {"k":{"k":{ ... {"k":leaf} ... }}}, built in
// memory, where no reader's depth budget applies.
Value deep(bool object, Value leaf) {
  Value v = std::move(leaf);
  for (std::size_t i = 0; i < kDepth; ++i) {
    if (object) {
      Object o;
      o.insert("k", std::move(v));
      v = Value(std::move(o));
    } else {
      Array a;
      a.push_back(std::move(v));
      v = Value(std::move(a));
    }
  }
  return v;
}

std::string deep_text(bool object, std::string_view leaf) {
  std::string s;
  s.reserve(kDepth * 6 + leaf.size());
  for (std::size_t i = 0; i < kDepth; ++i) s += object ? "{\"k\":" : "[";
  s += leaf;
  for (std::size_t i = 0; i < kDepth; ++i) s += object ? '}' : ']';
  return s;
}

// Runs `body` on a thread with a small stack, so any walk that recursed
// once per level would overflow it whatever the build's frame sizes.
void on_small_stack(const std::function<void()>& body) {
  pthread_attr_t attr;
  ASSERT_EQ(pthread_attr_init(&attr), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attr, std::size_t{512} << 10), 0);
  pthread_t thread;
  const auto run = [](void* arg) -> void* {
    (*static_cast<const std::function<void()>*>(arg))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attr, run, const_cast<std::function<void()>*>(&body)), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
}

// Every walk of a value (writing, comparing, copying, converting to and from
// buffered content, freeing) handles nesting of any depth.
TEST(JsonDeepValue, EveryWalkHandlesNestingOfAnyDepth) {
  on_small_stack([] {
    for (const bool object : {false, true}) {
      SCOPED_TRACE(object ? "objects" : "arrays");
      const Value v = deep(object, Value(1));

      EXPECT_EQ(to_string(v), deep_text(object, "1"));
      // Pretty text grows with the square of the depth unless the indent is
      // empty; the line structure is what is checked here.
      const std::string pretty = to_pretty_string(v, "");
      EXPECT_EQ(pretty.size(), deep_text(object, "1").size() + 2 * kDepth + (object ? kDepth : 0));
      EXPECT_EQ(pretty.substr(0, object ? 7 : 2), object ? "{\n\"k\": " : "[\n");

      const Value copy = v;  // a built tree is copied, not shared
      EXPECT_TRUE(copy == v);
      EXPECT_FALSE(copy == deep(object, Value(2)));  // differs at the very bottom only
      EXPECT_FALSE(copy == deep(!object, Value(1)));

      const Content c = Content::from_value(v);
      const Content c_copy = c;
      EXPECT_TRUE(c_copy.to_value() == v);

      TextWriter w;
      w.begin_array();
      w.value(v);
      w.end_array();
      auto text = std::move(w).finish();
      ASSERT_TRUE(text.has_value());
      EXPECT_EQ(*text, "[" + deep_text(object, "1") + "]");
    }
  });
}

// The same walks over ordinary values, where the explicit stack stays in its
// first levels: shapes the deep test does not reach.
TEST(JsonDeepValue, WalksOfMixedValuesMatchTheirText) {
  Object inner{{"a", Value(Array{})}, {"b", Value(Object{})}, {"c", Value(Array{Value(1), Value("x")})}};
  const Value v(Array{Value(Object(inner)), Value(Array{Value(Array{}), Value(nullptr)}), Value(true)});
  EXPECT_EQ(to_string(v), R"([{"a":[],"b":{},"c":[1,"x"]},[[],null],true])");
  EXPECT_EQ(to_pretty_string(v),
            "[\n  {\n    \"a\": [],\n    \"b\": {},\n    \"c\": [\n      1,\n      \"x\"\n    ]\n  },\n"
            "  [\n    [],\n    null\n  ],\n  true\n]");
  EXPECT_EQ(Content::from_value(v).to_value(), v);
  // A value nested in a document being written lines up with its level.
  TextWriter w("  ");
  w.begin_object();
  w.key("v");
  w.value(v);
  w.end_object();
  EXPECT_EQ(std::move(w).finish(), to_pretty_string(Value(Object{{"v", v}})));
  // Equal in everything but one key, one size, one kind or one scalar.
  const Value differs[] = {
      Value(Array{
          Value(Object{
              {"a", Value(Array{})}, {"b", Value(Object{})}, {"d", Value(Array{Value(1), Value("x")})}}),
          Value(Array{Value(Array{}), Value(nullptr)}), Value(true)}),
      Value(Array{Value(Object(inner)), Value(Array{Value(Array{}), Value(nullptr)})}),
      Value(Array{Value(Object(inner)), Value(Array{Value(Object{}), Value(nullptr)}), Value(true)}),
      Value(Array{Value(Object(inner)), Value(Array{Value(Array{}), Value(nullptr)}), Value(false)}),
  };
  for (const Value& d : differs) {
    EXPECT_FALSE(d == v) << to_string(d);
    EXPECT_FALSE(v == d) << to_string(d);
  }
}

TEST(JsonContent, FloatsMustBeFinite) {
  auto c = Content::from_f64(0.5);
  ASSERT_TRUE(c.has_value());
  EXPECT_EQ(c->kind(), Kind::F64);
  EXPECT_EQ(c->as_f64(), 0.5);
  for (double bad : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                     std::numeric_limits<double>::quiet_NaN()}) {
    auto r = Content::from_f64(bad);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().message, "float must be finite (got NaN or +/-inf)");
  }
}

}  // namespace
}  // namespace sketvane::base::json
