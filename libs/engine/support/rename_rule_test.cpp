/*
 * Checks how `rename_rule` validates its arguments: the length limit, the three kinds of find, the
 * errors of bad expressions and the range of the start number. Each test calls the function
 * directly and looks at the returned rule or error text. No layer is renamed here.
 */
#include "engine/support/rename_rule.hpp"

#include <gtest/gtest.h>
#include <re2/re2.h>

#include <string>

namespace sketvane::engine {
namespace {

std::string repeat(std::string_view s, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += s;
  return out;
}

TEST(RenameRule, FindLengthCountsCharacters) {
  const std::string ascii1000 = repeat("a", 1000);
  const std::string ascii1001 = repeat("a", 1001);
  // Would fail if the limit counted bytes.
  const std::string wide1000 = repeat("é", 1000);  // 2000 bytes, 1000 characters
  const std::string wide1001 = repeat("é", 1001);
  EXPECT_TRUE(rename_rule(ascii1000, false, "", {}, {}).has_value());
  EXPECT_TRUE(rename_rule(wide1000, true, "", {}, {}).has_value());
  for (const std::string* find : {&ascii1001, &wide1001}) {
    // The limit gives the same error for literals and expressions.
    for (bool regex : {false, true}) {
      auto r = rename_rule(*find, regex, "", {}, {});
      ASSERT_FALSE(r.has_value());
      EXPECT_EQ(r.error(), "the match is longer than 1000 characters");
    }
  }
}

TEST(RenameRule, FindKinds) {
  // An empty find text counts as none even with `regex` set; it is not compiled into an expression
  // that matches everywhere.
  auto none = rename_rule(std::string_view{}, true, "x", std::string_view("Item $n"), {});
  ASSERT_TRUE(none.has_value());
  EXPECT_TRUE(std::holds_alternative<std::monostate>(none->find));
  EXPECT_EQ(none->name, "Item $n");
  EXPECT_EQ(none->replace, "x");
  EXPECT_FALSE(rename_rule({}, false, "", {}, {})->name.has_value());

  auto literal = rename_rule("a.b", false, "", {}, {});
  ASSERT_TRUE(literal.has_value());
  EXPECT_EQ(std::get<std::string>(literal->find), "a.b");

  auto regex = rename_rule("(\\w+)-(\\d+)", true, "$2", {}, {});
  ASSERT_TRUE(regex.has_value());
  // A reference into `regex`, which keeps the compiled expression alive.
  const auto& re = std::get<std::shared_ptr<const re2::RE2>>(regex->find);
  EXPECT_TRUE(RE2::PartialMatch("Button-12", *re));
}

TEST(RenameRule, BadExpressionsFailWithTheLibraryMessage) {
  // Unclosed group, bad repetition, and a back reference (not linear time).
  for (std::string_view pattern : {"(abc", "*a", "(a)\\1"}) {
    auto r = rename_rule(pattern, true, "", {}, {});
    ASSERT_FALSE(r.has_value()) << pattern;
    EXPECT_TRUE(r.error().starts_with("invalid regular expression: ")) << r.error();
    EXPECT_GT(r.error().size(), std::string_view("invalid regular expression: ").size());
  }
  // Pins the library's exact wording, so this line depends on RE2's messages, while the loop above
  // accepts any non-empty one.
  EXPECT_EQ(rename_rule("(abc", true, "", {}, {}).error(),
            "invalid regular expression: missing ): (abc");
  // Not a regular expression: the same text is a literal.
  EXPECT_TRUE(rename_rule("(abc", false, "", {}, {}).has_value());
}

TEST(RenameRule, ProgramSizeIsBounded) {
  // Well under 1000 characters, but its compiled program is far over 1 MiB.
  auto r = rename_rule("((((a{100}){100}){100}){100})", true, "", {}, {});
  // The nested counts multiply to 100^4, a hundred million copies of "a". Only the start of the
  // message is compared, so its wording is left open.
  ASSERT_FALSE(r.has_value());
  EXPECT_TRUE(r.error().starts_with("invalid regular expression: ")) << r.error();
}

TEST(RenameRule, StartIsClampedAndRounded) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // 2.5 and 2.4 show rounding to the nearest number, with halves going up. Minus infinity gives
  // the default 1, not 0, because the finite check comes before the clamp.
  const std::pair<std::optional<double>, std::uint64_t> cases[] = {
      {std::nullopt, 1}, {-5, 0},  {2.5, 3}, {2.4, 2}, {0, 0},
      {1e15, 1'000'000'000'000}, {nan, 1}, {inf, 1}, {-inf, 1},
  };
  for (const auto& [start, want] : cases) {
    auto r = rename_rule({}, false, "", {}, start);
    ASSERT_TRUE(r.has_value());
    // In a failure message, -1 stands for a missing start.
    EXPECT_EQ(r->start, want) << (start ? *start : -1);
  }
}

}  // namespace
}  // namespace sketvane::engine
