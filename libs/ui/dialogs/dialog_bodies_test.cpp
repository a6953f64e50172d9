/*
 * Checks the logic behind the dialogs as plain function calls, with no window drawn. The rename
 * tests build a RenameLayersState, turn it into a rule and read the preview rows made from a small
 * document. The command tests compare the JSON arguments and the toast that the dialog host
 * derives from the same states. The rest covers the option match in Preferences and the number
 * texts, cells and sort orders of the credits.
 */
#include "ui/dialogs/dialog_bodies.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/json/reader.hpp"
#include "base/json/writer.hpp"
#include "doc/tree/document_test_fixture.hpp"
#include "doc/tree/tree.hpp"
#include "ui/dialogs/credits.hpp"
#include "ui/dialogs/dialog_host.hpp"

namespace sketvane::ui {
namespace {

namespace json = base::json;

// A document with n rectangles named "Box 0" to "Box n-1" and their ids in creation order, so that
// an expected row can be matched to its layer by position.
struct Layers {
  doc::testing::TestDoc t;
  std::vector<doc::NodeId> ids;
  explicit Layers(std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
      ids.push_back(t.add(doc::NodeType::Rectangle, t.page, 0, 0, 10, 10, "Box " + std::to_string(i)));
    }
  }
  std::vector<std::string> preview(const RenameLayersState& s) const {
    const RuleOrError rule = rename_rule_of(s);
    // A rule in error records a test failure and then yields no rows, because the rule may not be
    // dereferenced below.
    EXPECT_TRUE(rule) << (rule ? "" : rule.error());
    std::vector<std::string> out;
    if (!rule) return out;
    for (const PreviewRow& row : rename_preview_rows(t.doc, *rule, s.ids)) out.push_back(row.renamed);
    return out;
  }
};

using Names = std::vector<std::string>;

TEST(RenamePreviewTest, NumbersCountFromTheStartBothWays) {
  const Layers three(3);
  struct Case {
    std::string to;
    std::uint32_t start;
    Names want;
  };
  // $n counts up from the start and $N counts down to it: with three layers and start 1 the first
  // gets 3 and the last 1. $& stands for the matched text, which is the whole name when Find is
  // empty.
  const Case cases[] = {
      {"$n", 1, {"1", "2", "3"}},
      {"$N", 1, {"3", "2", "1"}},
      {"$n", 0, {"0", "1", "2"}},
      {"Card $n", 1, {"Card 1", "Card 2", "Card 3"}},
      {"$& copy", 1, {"Box 0 copy", "Box 1 copy", "Box 2 copy"}},
  };
  for (const Case& c : cases) {
    RenameLayersState s{.ids = three.ids, .find = "", .to = c.to, .start = c.start, .regex = false};
    EXPECT_EQ(three.preview(s), c.want) << c.to << " from " << c.start;
  }
  // A match replaces only the matched text.
  RenameLayersState s{.ids = three.ids, .find = "Box", .to = "Tile", .start = 1, .regex = false};
  EXPECT_EQ(three.preview(s), (Names{"Tile 0", "Tile 1", "Tile 2"}));
}

TEST(RenamePreviewTest, FiveRowsAtMostAndDeletedLayersGiveNone) {
  // Not const, unlike the three layers above, since a node is removed from its document below.
  Layers seven(7);
  RenameLayersState s{.ids = seven.ids, .find = "", .to = "$n", .start = 1, .regex = false};
  EXPECT_EQ(seven.preview(s), (Names{"1", "2", "3", "4", "5"}));
  // The second layer is gone: the others keep their place in the list.
  ASSERT_TRUE(doc::remove_node(seven.t.doc, seven.ids[1]));
  // Layer 1 loses its row, yet the third layer is still numbered 3. No row "6" moves up either, so
  // the limit of five counts the listed ids and not the rows that come out.
  EXPECT_EQ(seven.preview(s), (Names{"1", "3", "4", "5"}));
}

TEST(RenamePreviewTest, TheBuildersErrorsDisableRenaming) {
  struct Case {
    std::string find;
    bool regex;
    std::string to;
    bool rule, condition;
    std::string error;
  };
  // The rule and the condition differ in the first case: two empty fields form a valid rule, but
  // there is nothing to rename. The length limit is tested on both sides, 1000 characters passing
  // and 1001 failing.
  const Case cases[] = {
      {"", false, "", true, false, ""},                     // both empty: nothing to do
      {"(", true, "x", false, false, "invalid regular expression: "},
      {"(", false, "x", true, true, ""},                    // the same text as a literal match
      {std::string(1001, 'a'), false, "x", false, false, "the match is longer than 1000 characters"},
      {std::string(1000, 'a'), false, "x", true, true, ""},
      {"a", false, "", true, true, ""},                     // a match with an empty replacement removes it
  };
  for (const Case& c : cases) {
    // The ids need no document here, because the rule and the condition are worked out from the
    // state alone.
    RenameLayersState s{.ids = {2, 3}, .find = c.find, .to = c.to, .start = 1, .regex = c.regex};
    const RuleOrError rule = rename_rule_of(s);
    // Ten characters of the find text are enough to tell the cases apart and keep the
    // 1000-character ones out of the failure message.
    EXPECT_EQ(rule.has_value(), c.rule) << c.find.substr(0, 10);
    EXPECT_EQ(rename_condition(s, rule), c.condition) << c.find.substr(0, 10);
    if (!rule) {
      // Only the start is compared, so the detail after "invalid regular expression: " may vary.
      EXPECT_TRUE(rule.error().starts_with(c.error)) << rule.error();
    }
  }
}

TEST(DialogCommandsTest, RenameSendsNameOrFindAndReplace) {
  // The ids are deliberately out of numeric order: the command has to receive 7 before 3, as the
  // dialog listed them. The keys of the expected text are in alphabetical order, not in the order
  // of insertion.
  RenameLayersState whole{.ids = {7, 3}, .find = "", .to = "Card $n", .start = 0, .regex = true};
  EXPECT_EQ(json::to_string(rename_command_args(whole)),
            R"({"ids":[7,3],"name":"Card $n","regex":true,"start":0})");
  RenameLayersState match{.ids = {7, 3}, .find = "Box", .to = "Tile", .start = 1, .regex = false};
  EXPECT_EQ(json::to_string(rename_command_args(match)),
            R"({"find":"Box","ids":[7,3],"regex":false,"replace":"Tile","start":1})");
}

TEST(DialogCommandsTest, FindAndReplaceArgumentsAndTheMatchesToast) {
  EXPECT_FALSE(find_replace_args({"", "x"}, false)) << "an empty Find runs nothing";
  EXPECT_FALSE(find_replace_args({"", "x"}, true));
  // The replacement "Bye" must not appear in the arguments of a plain search.
  EXPECT_EQ(json::to_string(*find_replace_args({"Hi", "Bye"}, false)), R"({"find":"Hi","layerNames":true})");
  EXPECT_EQ(json::to_string(*find_replace_args({"Hi", "Bye"}, true)),
            R"({"find":"Hi","layerNames":false,"replace":"Bye"})");
  struct Case {
    std::string_view result, toast;
  };
  // A result without a "matches" array counts as 0, whether the key is absent or holds another
  // type.
  const Case cases[] = {
      {R"({"matches":[1,2,3]})", "3 matches"},
      {R"({"matches":[4]})", "1 match"},
      {R"({"matches":[]})", "0 matches"},
      {R"({"replaced":2})", "0 matches"},
      {R"({"matches":"many"})", "0 matches"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(matches_toast(*json::parse(c.result)), c.toast) << c.result;
  }
}

TEST(PreferencesTest, OptionsMatchWithoutRegardToCase) {
  EXPECT_TRUE(option_selected("DARK", "Dark"));
  EXPECT_TRUE(option_selected("PT-br", "pt-BR"));
  EXPECT_TRUE(option_selected("system", "System"));
  // The trailing blank counts: case is ignored, but the text is not trimmed.
  EXPECT_FALSE(option_selected("dark ", "Dark"));
  EXPECT_FALSE(option_selected("darker", "Dark"));
}

TEST(CreditsTest, NumberTexts) {
  EXPECT_EQ(format_count(0), "0");
  EXPECT_EQ(format_count(999), "999");
  EXPECT_EQ(format_count(1234), "1,234");
  EXPECT_EQ(format_count(1234567), "1,234,567");
  EXPECT_EQ(format_signed_count(0), "+0");
  EXPECT_EQ(format_signed_count(-1234), "\u22121,234");
  // The magnitude of INT64_MIN is one more than INT64_MAX, so negating it as a signed 64-bit
  // number would overflow.
  EXPECT_EQ(format_signed_count(INT64_MIN), "\u22129,223,372,036,854,775,808");
  EXPECT_EQ(credit_time(""), "—");
  EXPECT_EQ(credit_time("2026-12-17T18:50:59+00:00"), "2026-12-17");
  // A text shorter than a full date is shown as it is.
  EXPECT_EQ(credit_time("2026-12"), "2026-12");
  EXPECT_EQ(model_share(0, 300), "0%");
  // 1 of 300 is 0.33%, which would round to 0 and look like no share; 2 of 300 is 0.67% and rounds
  // up to 1%.
  EXPECT_EQ(model_share(1, 300), "<1%");
  EXPECT_EQ(model_share(2, 300), "1%");
  EXPECT_EQ(model_share(300, 300), "100%");
  EXPECT_EQ(model_share(5, 0), "100%") << "a base of 0 counts as 1 and the share stops at 100";
  EXPECT_EQ(model_lines({"A", "M", "1", 1, 1234, 5}), "+1,234 / −5");
}

TEST(CreditsTest, CellsAndSummary) {
  // The delta is 10 - 1244 = -1234. The empty first date and display name exercise the dash and
  // the fall back to the username.
  const ContributorStats r{.login = "ada", .first = "", .last = "2026-01-02T03:04:05Z", .display_name = "",
                           .real_name = "Ada L.", .prs = 2, .commits = 1200, .added = 10, .deleted = 1244};
  EXPECT_EQ(contributor_cell_text(CreditsOrder::Login, r), "ada");
  EXPECT_EQ(contributor_cell_text(CreditsOrder::Commits, r), "1,200");
  EXPECT_EQ(contributor_cell_text(CreditsOrder::Delta, r), "\u22121,234");
  EXPECT_EQ(contributor_cell_text(CreditsOrder::First, r), "—");
  EXPECT_EQ(contributor_cell_text(CreditsOrder::Last, r), "2026-01-02");
  EXPECT_EQ(contributor_name(r, NameDisplay::Username), "@ada");
  EXPECT_EQ(contributor_name(r, NameDisplay::DisplayName), "@ada") << "no display name: the username form";
  EXPECT_EQ(contributor_name(r, NameDisplay::RealName), "Ada L.");
  EXPECT_EQ(contributor_summary(r),
            "@ada: 2 PRs, 1,200 commits, +10 / −1,244 lines (Δ \u22121,234), +0 / −0 binary assets, — – 2026-01-02");
}

TEST(CreditsTest, SortingAndHeaderClicks) {
  // None of the orders expected below equals this one, so a list left unsorted fails each check.
  const ContributorStats records[] = {
      {.login = "bo", .first = "2024", .commits = 5, .added = 1},
      {.login = "al", .first = "2025", .commits = 9, .added = 30},
      {.login = "cy", .first = "2023", .commits = 1, .added = 7},
  };
  auto logins = [&](const CreditsViewState& s) {
    std::string out;
    for (const ContributorStats* r : sorted_contributors(records, s.order, s.ascending)) out += r->login;
    return out;
  };
  CreditsViewState s;  // the default: first commit, oldest first
  // By first commit: cy 2023, bo 2024, al 2025.
  EXPECT_EQ(logins(s), "cybo" "al");
  pick_credits_order(s, CreditsOrder::Commits);
  EXPECT_FALSE(s.ascending) << "counts go largest first";
  EXPECT_EQ(logins(s), "albocy");
  click_credits_header(s, CreditsOrder::Added);
  EXPECT_EQ(s.order, CreditsOrder::Added);
  // A click on another column starts that column in its own direction: 30, 7, 1 added lines.
  EXPECT_EQ(logins(s), "alcybo");
  click_credits_header(s, CreditsOrder::Added);
  EXPECT_TRUE(s.ascending) << "a second click flips";
  EXPECT_EQ(logins(s), "bocyal");
  click_credits_header(s, CreditsOrder::Login);
  // A column of names starts ascending, although the column before it was ascending only after a
  // flip.
  EXPECT_TRUE(s.ascending);
  EXPECT_EQ(logins(s), "albocy");
}

}  // namespace
}  // namespace sketvane::ui
