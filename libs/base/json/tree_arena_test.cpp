#include "base/json/tree_arena.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <string>
#include <utility>

#include "base/json/reader.hpp"
#include "base/json/writer.hpp"

namespace sketvane::base::json {
namespace {

// A layer-like object with long and short texts, numbers of every kind,
// nested arrays and objects, and the children given.
Value layer(std::size_t i, Array children) {
  Object o;
  o.insert("id", Value("a layer id long enough to leave the handle " + std::to_string(i)));
  o.insert("type", Value("RECTANGLE"));
  o.insert("opacity", *Value::from_f64(0.5 + static_cast<double>(i)));
  o.insert("offset", Value(-static_cast<std::int64_t>(i) - 1));
  o.insert("count", Value(i));
  o.insert("visible", Value(i % 2 == 0));
  o.insert("none", Value());
  o.insert("fills", Value(Array{Value(Object{{"type", Value("SOLID")}, {"a colour name past fourteen bytes", Value(Array{})}}),
                                Value(Object{})}));
  if (!children.empty()) o.insert("children", Value(std::move(children)));
  return Value(std::move(o));
}

// The same tree, built on the heap alone or with each layer kept in the
// arena as it is made (the children kept before their parent), and then the
// whole: written out it is the same text, it compares equal, and it stays
// whole after the arena that made it is gone.
TEST(JsonTreeArena, KeptPartByPartIsTheTreeBuilt) {
  const auto build = [](TreeArena* arena) {
    Array top;
    for (std::size_t i = 0; i < 50; ++i) {
      Array children;
      for (std::size_t j = 0; j < 20; ++j) {
        Value child = layer(i * 100 + j, {});
        children.push_back(arena ? arena->keep(std::move(child)) : std::move(child));
      }
      Value parent = layer(i, std::move(children));
      top.push_back(arena ? arena->keep(std::move(parent)) : std::move(parent));
    }
    Value root(Object{{"document", Value(std::move(top))}, {"name", Value("a file name that is long enough")}});
    return arena ? arena->keep(std::move(root)) : std::move(root);
  };
  const Value plain = build(nullptr);
  std::optional<Value> kept;
  {
    TreeArena arena;
    kept = build(&arena);
  }
  EXPECT_EQ(to_string(*kept), to_string(plain));
  EXPECT_TRUE(*kept == plain);
  // A part copied out outlives the tree it came from.
  Value part = kept->find("document")->as_array()[7];
  kept.reset();
  EXPECT_EQ(to_string(part), to_string(plain.find("document")->as_array()[7]));
}

// A kept value is never changed through another: changing a copy copies it
// out of the arena, and the kept tree reads as before.
TEST(JsonTreeArena, ChangingAKeptValueLeavesTheTreeAsItWas) {
  TreeArena arena;
  const Value tree = arena.keep(layer(1, Array{layer(2, {})}));
  const std::string before = to_string(tree);
  Value copy = tree;
  copy.mut_object().insert("name", Value("changed"));
  copy.mut_object().find("children")->mut_array()[0].mut_object().insert("opacity", Value(0));
  EXPECT_EQ(to_string(tree), before);
  EXPECT_NE(to_string(copy), before);
}

// A part of a parsed text (kept in that text's arena) and nesting far
// deeper than a recursive walk could follow are both copied in; the parsed
// text may go at once.
TEST(JsonTreeArena, CopiesPartsOfOtherArenasAndAnyDepth) {
  TreeArena arena;
  auto read = parse(R"({"list": [1, -2, 3.5, "a string long enough to be stored apart", {"k": null}]})");
  ASSERT_TRUE(read.has_value());
  std::optional<Value> parsed = std::move(*read);
  const std::string text = to_string(*parsed->find("list"));
  const Value kept = arena.keep(*parsed->find("list"));
  parsed.reset();
  EXPECT_EQ(to_string(kept), text);

  constexpr std::size_t kDepth = 100'000;
  Value deep(1);
  for (std::size_t i = 0; i < kDepth; ++i) {
    if (i % 2 == 0) {
      Array a;
      a.push_back(std::move(deep));
      deep = Value(std::move(a));
    } else {
      Object o;
      o.insert("k", std::move(deep));
      deep = Value(std::move(o));
    }
  }
  const std::string deep_text = to_string(deep);
  const Value kept_deep = arena.keep(std::move(deep));
  EXPECT_EQ(to_string(kept_deep), deep_text);
}

}  // namespace
}  // namespace sketvane::base::json
