#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "doc/tree/tree.hpp"
#include "engine/cmd/rename_p.hpp"
#include "engine/cmd/structure_test_fixture.hpp"
#include "engine/core/command_table_test_support.hpp"

namespace sketvane::engine {
namespace {

using rename_detail::CappedText;
using rename_detail::MatchContext;

// Page 1 (id 1), bottom first:
//   2 rectangle "A", 3 rectangle "B", 4 rectangle "C"
//   5 text "Greeting"  "hello world"
//   6 text "Dashes"    "a-a"
//   7 frame "Hello frame"
//     8 text "aab"     "aab"
// Page 9 holds 10 text "Elsewhere" "hello there".
doc::Document rename_document() {
  using doc::NodeKind;
  using doc::NodeType;
  doc::Document d("Names");
  auto add = [&](NodeId parent, NodeType type, std::string_view name, std::string_view text = {}) {
    auto id = doc::insert_new_node(d, parent, NodeKind::of_type(type), name, 0, 0, 10, 10);
    EXPECT_TRUE(id.has_value());
    if (auto* t = d.get_node_mut(id.value_or(0))->as<NodeKind::Text>()) t->characters = std::string(text);
    return id.value_or(0);
  };
  add(1, NodeType::Rectangle, "A");
  add(1, NodeType::Rectangle, "B");
  add(1, NodeType::Rectangle, "C");
  add(1, NodeType::Text, "Greeting", "hello world");
  add(1, NodeType::Text, "Dashes", "a-a");
  const NodeId frame = add(1, NodeType::Frame, "Hello frame");
  add(frame, NodeType::Text, "aab", "aab");
  const NodeId other = doc::add_page(d, "Other").value_or(0);
  add(other, NodeType::Text, "Elsewhere", "hello there");
  d.changed.clear();
  return d;
}

TEST(RenameCommands, Table) {
  const auto cases = testing::load_command_cases("engine/rename.cases");
  ASSERT_FALSE(cases.empty());
  for (const auto& c : cases) testing::run_command_case(c, testing::engine_with(rename_document()));
}

std::string expand(std::string_view tmpl, const MatchContext& m, std::size_t cap = 10'000) {
  CappedText out(cap);
  rename_detail::expand_template(tmpl, m, out);
  return std::move(out).take();
}

TEST(RenameTemplate, Codes) {
  MatchContext m{.match = "an", .before = "b", .after = "ana", .up = 7, .down = 3};
  MatchContext grouped = m;
  grouped.groups = {std::nullopt, std::string_view("a"), std::nullopt};
  struct Row {
    std::string_view tmpl;
    const MatchContext* context;
    std::string_view want;
  };
  const Row rows[] = {
      {"[$&]", &m, "[an]"},
      {"$`|$'", &m, "b|ana"},
      {"$$5", &m, "$5"},
      {"$x $0 $", &m, "$x $0 $"},
      {"$1", &m, "$1"},            // no groups: as written
      {"$1-$2-$3", &grouped, "a--$3"},  // group 2 took no part; there is no group 3
      {"$n $nn $nnn", &m, "7 07 007"},
      {"$N$NN", &m, "303"},
      {"$nN", &m, "7N"},
      {"$nnnnnnnnnnnnnnnnnnnn", &m, "000000000007"},  // padded to at most 12 digits
      {"é$&é", &m, "éané"},
  };
  for (const Row& r : rows) EXPECT_EQ(expand(r.tmpl, *r.context), r.want) << r.tmpl;
}

TEST(RenameTemplate, StopsAtTheCapWithoutBuildingMore) {
  const std::string long_name(6000, 'x');
  MatchContext m{.match = long_name, .before = long_name, .after = long_name};
  // Without the cap this template would expand to 5,000 times 6,000
  // characters before being cut.
  std::string tmpl;
  for (int i = 0; i < 5000; ++i) tmpl += "$`";
  const std::string out = expand(tmpl, m);
  EXPECT_EQ(out.size(), 10'000u);
  // The cap counts characters, not bytes, and never splits one.
  const std::string wide(6000, 'x');
  EXPECT_EQ(expand("ééé", m, 2), "éé");
}

TEST(RenameTemplate, RenameOneOnLongNamesIsCappedAndExact) {
  auto rule = rename_rule(std::string_view("a"), false, "$`$'", std::nullopt, std::nullopt);
  ASSERT_TRUE(rule.has_value());
  const std::string name(20'000, 'a');
  const std::string renamed = rename_detail::rename_one(*rule, name, 1, 1);
  // The first match expands to the 19,999 characters after it, cut to the cap.
  EXPECT_EQ(renamed, std::string(10'000, 'a'));
}

TEST(RenameTemplate, RegexMatchesLeftToRightAndSkipsEmptyMatchesAtTheLastEnd) {
  struct Row {
    std::string_view find, replace, name, want;
  };
  const Row rows[] = {
      {"(\\w+) (\\w+)", "$2 $1", "Hello World", "World Hello"},
      {"a*", "-", "baaac", "-b-c-"},
      {"b*", "|", "ab", "|a|"},
      {"x?", "[$&]", "éx", "[]é[x]"},
      {"(a)|(b)", "<$1$2>", "ab", "<a><b>"},
  };
  for (const Row& r : rows) {
    auto rule = rename_rule(r.find, true, r.replace, std::nullopt, std::nullopt);
    ASSERT_TRUE(rule.has_value()) << r.find;
    EXPECT_EQ(rename_detail::rename_one(*rule, r.name, 1, 1), r.want) << r.find << " on " << r.name;
  }
}

// Each replacement is followed by a search from the start, which finds an
// occurrence that a replacement makes with the text before it; a
// replacement that holds the find text is made once.
TEST(FindReplaceText, SearchesAgainFromTheStartUnlessTheReplacementHoldsTheFind) {
  struct Row {
    std::string_view text, find, replacement, want;
    std::size_t count;
  };
  const Row rows[] = {
      {"aab", "ab", "b", "b", 2},
      {"ababcc", "abc", "c", "cc", 2},
      {"a-a", "a", "aa", "aa-a", 1},
      {"b-a", "a", "aa", "b-aa", 1},
      {"xxx", "x", "", "", 3},
      {"héllo héllo", "é", "e", "hello hello", 2},
      {"ééb", "éb", "b", "b", 2},
      {"no match", "z", "y", "no match", 0},
  };
  for (const Row& r : rows) {
    doc::TextData t;
    t.characters = std::string(r.text);
    EXPECT_EQ(rename_detail::replace_in_text(t, r.find, r.replacement), r.count) << r.text;
    EXPECT_EQ(t.characters, r.want) << r.text;
  }
  doc::TextData many;
  many.characters = std::string(20'000, 'a');
  EXPECT_EQ(rename_detail::replace_in_text(many, "a", "b"), 10'001u);
  EXPECT_EQ(many.characters.substr(10'000, 2), "ba");

  // With style runs the runs follow the edits: a bold "world" stays bold;
  // styled text cascades the same way, "ééb" losing an "é" a round while
  // the bold "!" after it moves along.
  struct Styled {
    std::string_view text, find, replacement, want;
    std::size_t count;
    std::uint64_t run_start, run_end, want_start, want_end;
  };
  const Styled styled_rows[] = {
      {"hello world hello", "hello", "hi", "hi world hi", 2, 6, 11, 3, 8},
      {"xééb!", "éb", "b", "xb!", 2, 4, 5, 2, 3},
  };
  for (const Styled& r : styled_rows) {
    doc::TextData styled;
    styled.characters = std::string(r.text);
    doc::TextStyle bold = styled.style;
    bold.font_size = 30;
    styled.runs = {doc::StyleRun{.start = r.run_start, .end = r.run_end, .style = bold}};
    EXPECT_EQ(rename_detail::replace_in_text(styled, r.find, r.replacement), r.count) << r.text;
    EXPECT_EQ(styled.characters, r.want);
    ASSERT_EQ(styled.runs.size(), 1u) << r.text;
    EXPECT_EQ(styled.runs[0].start, r.want_start) << r.text;
    EXPECT_EQ(styled.runs[0].end, r.want_end) << r.text;
  }
}

}  // namespace
}  // namespace sketvane::engine
