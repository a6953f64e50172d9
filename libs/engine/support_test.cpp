/*
 * Checks the shared ordering and naming helpers with small tables: property order, file names,
 * snake case keys and code link order. The sorts are stable, so keys that an order ranks alike
 * keep the order they came in.
 */
#include "engine/support.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/dispatch.hpp"

namespace sketvane::engine {
namespace {

using base::json::Object;
using base::json::Value;

TEST(NodePropOrder, SizesFirstPositionLast) {
  std::vector<std::string> keys{"name", "rotation", "width", "x"};
  // Gives name, rotation, width, x; the second sort then only has to lift width to the front.
  std::sort(keys.begin(), keys.end());  // the argument object's order
  std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return node_prop_order(a, b); });
  EXPECT_EQ(keys, (std::vector<std::string>{"width", "name", "rotation", "x"}));
}

TEST(SanitizeFileName, Table) {
  struct Case {
    std::string in;
    std::string out;
  };
  // Replacement goes by character, not by byte: the two bytes C2 85 are one control character and
  // give one underscore.
  const Case cases[] = {
      {"a/b:c", "a_b_c"},
      {"tab\there", "tab_here"},
      {"Café 東京", "Café 東京"},
      {"<x>|\"?*\\", "_x______"},
      {"del\x7f", "del_"},
      {"c1\xc2\x85", "c1_"},
  };
  for (const auto& c : cases) EXPECT_EQ(sanitize_file_name(c.in, kFileNameLimit), c.out) << c.in;
  std::string long_name;
  // 250 characters of two bytes, 500 bytes in all, so a limit counted in bytes would give another
  // size.
  for (int i = 0; i < 250; ++i) long_name += "é";
  const std::string cut = sanitize_file_name(long_name, kFileNameLimit);
  EXPECT_EQ(cut.size(), 400u);  // 200 characters of two bytes
}

TEST(SnakeCaseKey, Table) {
  EXPECT_EQ(snake_case_key("lineHeight"), "line_height");
  EXPECT_EQ(snake_case_key("line_height"), "line_height");
  // A capital gets its underscore even at the start of the key.
  EXPECT_EQ(snake_case_key("ABC"), "_a_b_c");
}

TEST(CodeLinkOrder, ComponentThenLanguageMissingFirst) {
  Value react(Object{{"component", "Button"}, {"language", "react"}});
  Value css(Object{{"component", "Button"}, {"language", "css"}});
  Value none(Object{{"component", "Button"}});
  Value card(Object{{"component", "Card"}, {"language", "css"}});
  // Card comes last although its language is css, because the component is compared before the
  // language.
  std::vector<Value> links{card, react, none, css};
  std::stable_sort(links.begin(), links.end(), code_link_order);
  EXPECT_EQ(links, (std::vector<Value>{none, css, react, card}));
}

TEST(SnapshotTabs, NoTabsNoSnapshots) { EXPECT_TRUE(snapshot_tabs({}).empty()); }

}  // namespace
}  // namespace sketvane::engine
