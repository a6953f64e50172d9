/*
 * Pins down the ordering keys of sibling layers, first with tables of bounds and expected keys,
 * then with random insertions. Bounds are optional strings in which an empty optional is an open
 * end, and small helpers fold a key, a run or an error into one string to compare. The expected
 * values show how a key is made up: a head letter that fixes the length of an integer part, then
 * an optional fraction in base 62 digits.
 */
#include "collab/position_key.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

namespace sketvane::collab {
namespace {

using Bound = std::optional<std::string>;

// The view points into the string held by `b`, so the bound must outlive the call that reads it.
std::optional<std::string_view> view(const Bound& b) {
  return b ? std::optional<std::string_view>(*b) : std::nullopt;
}

std::string between(const Bound& before, const Bound& after) {
  auto key = position_key_between(view(before), view(after));
  return key ? *key : "error: " + key.error().to_string();
}

std::string keys_text(const Bound& before, const Bound& after, std::size_t n) {
  auto keys = position_keys_between(view(before), view(after), n);
  if (!keys) return "error: " + keys.error().to_string();
  std::string out;
  for (const auto& k : *keys) out += (out.empty() ? "" : " ") + k;
  return out;
}

const std::string kSmallest = "A" + std::string(26, '0');
const std::string kLargest = "z" + std::string(26, 'z');

TEST(PositionKeyBetween, Cases) {
  struct Case {
    Bound before, after;
    std::string want;
  };
  // Digits run 0-9, A-Z, a-z, so `V` is 31, half of 62. Between `a0V` and `a1` the middle of 31
  // and 62 rounds up to 47, `l`; between `a0` and `a01` no digit fits, so a 0 is kept and `V`
  // follows. `az` overflows into the longer `b00`. The largest integer can't grow and takes a
  // fraction; the smallest can't stand alone, so keys down there carry one too.
  const Case cases[] = {
      {{}, {}, "a0"},
      {"a0", {}, "a1"},
      {"a9", {}, "aA"},
      {"az", {}, "b00"},
      {"Zz", {}, "a0"},
      {{}, "a0", "Zz"},
      {{}, "Zz", "Zy"},
      {{}, "Z0", "Yzz"},
      {{}, "b00", "az"},
      {"b00", {}, "b01"},
      {"a0", "a1", "a0V"},
      {"a0", "a2", "a1"},
      {"a0", "b00", "a1"},
      {"a1", "a2", "a1V"},
      {"a0V", "a1", "a0l"},
      {"a0", "a0V", "a0G"},
      {"Zz", "a0", "ZzV"},
      {"a0", "a01", "a00V"},
      {"a0V", {}, "a1"},
      {{}, "a0V", "a0"},
      {kLargest, {}, kLargest + "V"},
      {{}, "A" + std::string(25, '0') + "1", kSmallest + "z"},
      {{}, kSmallest + "1", kSmallest + "0V"},
      {"a1", "a0", "error: position keys out of order"},
      {"a0", "a0", "error: position keys out of order"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(between(c.before, c.after), c.want)
        << c.before.value_or("-") << " .. " << c.after.value_or("-");
  }
}

TEST(PositionKeyBetween, InvalidBoundsAreQuoted) {
  // 62 characters, well under the length limit, so it is the trailing space that makes it invalid;
  // the message quotes just the first 40.
  const std::string long_key = "a" + std::string(60, '1') + " ";
  struct Case {
    std::string key;
    std::string quoted;
  };
  const Case cases[] = {
      {"a00", "a00"},              // fraction ending in 0
      {"b0", "b0"},                // integer part too short
      {"a", "a"},                  // head alone
      {"a 1", "a 1"},              // not a digit
      {"a\xc3\xa9", "a\xc3\xa9"},  // not ASCII
      {kSmallest, kSmallest},      // the smallest integer alone
      {"", ""},
      {"0a", "0a"},            // no head letter
      {"a\"\\", "a\\\"\\\\"},  // quote and backslash escaped
      {long_key, long_key.substr(0, 40)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(between(c.key, {}), "error: invalid position key \"" + c.quoted + "\"") << c.key;
    EXPECT_FALSE(validate_position_key(c.key).has_value()) << c.key;
  }
  // The before bound is checked first.
  EXPECT_EQ(between("a00", "b0"), "error: invalid position key \"a00\"");
}

TEST(PositionKeyValidate, LengthLimit) {
  // Integer `a1` plus 126 fraction digits is exactly 128, the longest key accepted; one more digit
  // fails.
  const std::string key128 = "a1" + std::string(126, '1');
  ASSERT_EQ(key128.size(), 128u);
  EXPECT_TRUE(validate_position_key(key128).has_value());
  EXPECT_FALSE(validate_position_key(key128 + "1").has_value());
  EXPECT_TRUE(validate_position_key(kLargest).has_value());
  EXPECT_TRUE(validate_position_key(kSmallest + "1").has_value());
}

TEST(PositionKeysBetween, Runs) {
  EXPECT_EQ(keys_text({}, {}, 5), "a0 a1 a2 a3 a4");
  EXPECT_EQ(keys_text("a0", "a1", 3), "a0G a0V a0l");
  EXPECT_EQ(keys_text({}, "a0", 3), "Zx Zy Zz");
  EXPECT_EQ(keys_text("a0", "a2", 4), "a0G a0V a1 a1V");
  // Asking for no keys succeeds even with bounds out of order; the same bounds with a count of one
  // fail below.
  EXPECT_EQ(keys_text("a1", "a0", 0), "");
  EXPECT_EQ(keys_text({}, {}, 0), "");
  EXPECT_EQ(keys_text("a1", "a0", 1), "error: position keys out of order");
}

TEST(PositionKeysBetween, FortyChildren) {
  auto keys = position_keys_between(std::nullopt, std::nullopt, 40);
  ASSERT_TRUE(keys);
  std::vector<std::string> want;
  for (char c = '0'; c <= '9'; ++c) want.push_back(std::string("a") + c);
  for (char c = 'A'; c <= 'Z'; ++c) want.push_back(std::string("a") + c);
  for (char c = 'a'; c <= 'd'; ++c) want.push_back(std::string("a") + c);
  EXPECT_EQ(*keys, want);
}

TEST(PositionKeyIntegers, IncrementAndDecrement) {
  EXPECT_EQ(increment_integer("a0"), "a1");
  EXPECT_EQ(increment_integer("a9"), "aA");
  EXPECT_EQ(increment_integer("az"), "b00");
  // `Zz` and `a0` are neighbours: capital heads lie below small ones, and from `Z` down to `A` the
  // integers get longer again.
  EXPECT_EQ(increment_integer("Zz"), "a0");
  EXPECT_EQ(increment_integer("Yzz"), "Z0");
  EXPECT_EQ(increment_integer(kLargest), std::nullopt);
  EXPECT_EQ(decrement_integer("a1"), "a0");
  EXPECT_EQ(decrement_integer("a0"), "Zz");
  EXPECT_EQ(decrement_integer("b00"), "az");
  EXPECT_EQ(decrement_integer("Z0"), "Yzz");
  EXPECT_EQ(decrement_integer(kSmallest), std::nullopt);
  EXPECT_TRUE(is_smallest_integer(kSmallest));
  EXPECT_FALSE(is_smallest_integer(kSmallest + "1"));
}

// Whatever two keys a random walk of insertions produces, a key between
// them exists, is valid and sorts strictly between; runs ascend.
TEST(PositionKeyProperty, AKeyBetweenAlwaysExists) {
  for (unsigned seed = 0; seed < 200; ++seed) {
    std::mt19937 rng(seed);
    std::vector<std::string> keys{"a0"};
    for (int step = 0; step < 60; ++step) {
      // Picks a gap: 0 is before the first key and `keys.size()` after the last, where that side
      // stays open.
      const std::size_t i = rng() % (keys.size() + 1);
      Bound lo = i == 0 ? Bound{} : Bound{keys[i - 1]};
      Bound hi = i == keys.size() ? Bound{} : Bound{keys[i]};
      const std::size_t n = 1 + rng() % 3;
      auto run = position_keys_between(view(lo), view(hi), n);
      ASSERT_TRUE(run) << seed << ": " << run.error().to_string();
      ASSERT_EQ(run->size(), n);
      for (std::size_t r = 0; r < n; ++r) {
        const std::string& k = (*run)[r];
        ASSERT_TRUE(validate_position_key(k)) << k;
        if (lo) { ASSERT_LT(*lo, k); }
        if (hi) { ASSERT_LT(k, *hi); }
        if (r > 0) { ASSERT_LT((*run)[r - 1], k); }
      }
      // Inserting the run at its gap keeps `keys` sorted, which the next step needs for its
      // neighbours to be valid bounds.
      keys.insert(keys.begin() + static_cast<std::ptrdiff_t>(i), run->begin(), run->end());
    }
  }
}

TEST(PositionKeyProperty, RepeatedSqueezeStaysBounded) {
  // Always inserting right after the first key grows keys by about one
  // character per step and never fails within the length limit.
  std::string lo = "a0";
  std::string hi = "a1";
  for (int i = 0; i < 100; ++i) {
    auto k = position_key_between(lo, hi);
    ASSERT_TRUE(k);
    // Must be checked before `hi` is replaced. Growing by at most one character from two, 100
    // steps end at 102 or fewer, inside the limit of 128.
    ASSERT_LE(k->size(), std::max(lo.size(), hi.size()) + 1);
    hi = *k;
  }
}

}  // namespace
}  // namespace sketvane::collab
