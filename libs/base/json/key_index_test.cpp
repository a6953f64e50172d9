#include "base/json/key_index.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sketvane::base::json {
namespace {

// Names alike in length and in their first and last bytes, which the hash
// looks at, so that probing past a taken slot is exercised, beside one-byte
// names and names that are prefixes of others.
constexpr std::array<std::string_view, 13> kNames = {"r",  "g",   "b",        "a",     "axbxc", "ayyyc", "azzzc",
                                                     "stroke", "strokes", "id", "ids", "children", "g"};
constexpr KeyIndex<kNames.size()> kIndex(kNames);

TEST(KeyIndex, FindsEachNameAndNothingElse) {
  for (std::size_t i = 0; i + 1 < kNames.size(); ++i) EXPECT_EQ(kIndex.find(kNames[i]), i) << kNames[i];
  EXPECT_EQ(kIndex.find("g"), 1u) << "a repeated name is found at its first place";
  const std::vector<std::string> others = {"", "c", "R", "ab", "axbyc", "azzz", "strok", "strokesx", "i", "childre",
                                           std::string("r\0", 2), std::string(300, 'a')};
  for (const std::string& k : others) EXPECT_EQ(kIndex.find(k), kNames.size()) << k;
  static_assert(kIndex.find("stroke") == 7 && kIndex.find("x") == kNames.size());
}

// Names of five bytes that differ only in the middle one, which the hash
// does not read: all land on one slot and are told apart by probing.
constexpr char kAlikeText[] = "abAyzabByzabCyzabDyzabEyzabFyzabGyzabHyzabIyzabJyz";
constexpr auto kAlike = [] {
  std::array<std::string_view, 10> out{};
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = std::string_view(kAlikeText + 5 * i, 5);
  return out;
}();

TEST(KeyIndex, FindsAmongNamesThatHashAlike) {
  constexpr KeyIndex<kAlike.size()> index(kAlike);
  for (std::size_t i = 0; i < kAlike.size(); ++i) EXPECT_EQ(index.find(kAlike[i]), i) << kAlike[i];
  for (std::string_view k : {"abKyz", "abayz", "ab yz"}) EXPECT_EQ(index.find(k), kAlike.size()) << k;
}

}  // namespace
}  // namespace sketvane::base::json
