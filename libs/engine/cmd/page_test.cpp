/*
 * Runs the page and guide commands through the dispatcher and checks their answers, their errors
 * and the document they leave. A table file covers the bulk of the cases, and the tests after it
 * cover what needs its own setup: registry contents, a theme switch between two calls, an engine
 * without a document and a nearly full guide list.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string_view>

#include "base/json/value.hpp"
#include "engine/cmd/modules.hpp"
#include "engine/cmd/structure_test_fixture.hpp"
#include "engine/core/command_table_test_support.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/registry.hpp"

namespace sketvane::engine {
namespace {

using base::json::Object;
using base::json::Value;

TEST(PageCommands, Table) {
  const auto cases = testing::load_command_cases("engine/page.cases");
  // A table that loaded empty or cut short would let the loop pass without testing much, so the
  // size is asserted first.
  ASSERT_GT(cases.size(), 60u);
  for (const auto& c : cases) testing::run_command_case(c, testing::structure_engine());
}

TEST(PageCommandList, ThirteenEntriesInOrderWithTheirFlags) {
  constexpr std::pair<std::string_view, bool> kList[] = {
      {"page.add", true},        {"page.select", false}, {"page.rename", true},       {"page.delete", true},
      {"page.duplicate", true},  {"page.move", true},    {"page.setBackground", true}, {"page.list", false},
      {"guide.add", true},       {"guide.move", true},   {"guide.remove", true},      {"guide.select", false},
      {"guide.clear", true},
  };
  CommandRegistry r;
  register_page_commands(r);
  // This must stop the test on a mismatch, because the loop indexes `entries()` by the length of
  // `kList`.
  ASSERT_EQ(r.entries().size(), std::size(kList));
  for (std::size_t i = 0; i < std::size(kList); ++i) {
    EXPECT_EQ(r.entries()[i].id, kList[i].first);
    EXPECT_EQ(r.entries()[i].edits_document, kList[i].second) << kList[i].first;
    // `r` holds just what `register_page_commands` added; this looks the same id up in the
    // registry shared by the program.
    EXPECT_TRUE(command_registry().find(kList[i].first)) << kList[i].first;
  }
}

TEST(PageCommands, NewPageTakesTheThemeBackground) {
  Engine e = testing::structure_engine();
  auto light = execute_command(e, "page.add", Value());
  ASSERT_TRUE(light.has_value());
  set_dark_appearance(e, true);
  auto dark = execute_command(e, "page.add", Value());
  ASSERT_TRUE(dark.has_value());
  // The summary is taken after both adds, so entry 13 also proves that the earlier page keeps
  // #F5F5F5 once the appearance turns dark.
  const auto summary = testing::document_summary(e);
  EXPECT_EQ(testing::summary_at(summary, "nodes.13.background"), Value("#F5F5F5"));
  EXPECT_EQ(testing::summary_at(summary, "nodes.14.background"), Value("#1E1E1E"));
}

TEST(PageCommands, EveryCommandNeedsAnOpenDocument) {
  Engine e;
  for (std::string_view id : {"page.add", "page.list", "page.delete", "guide.add", "guide.clear"}) {
    auto r = execute_command(e, id, Value(Object{{"offset", 1}}));
    ASSERT_FALSE(r.has_value()) << id;
    EXPECT_EQ(r.error().to_string(), "no open document") << id;
  }
  // The colour is checked before the tab.
  auto r = execute_command(e, "page.setBackground", Value());
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().to_string(), "invalid parameters for `page.setBackground`: `color` required");
}

TEST(GuideCommands, AnOwnerHoldsAtMostTenThousandGuides) {
  Engine e = testing::structure_engine();
  {
    // The list is filled directly to one below the limit, and the block ends the mutable reference
    // before any command runs.
    doc::Document& d = e.active_tab()->document.make_mut();
    d.get_node_mut(1)->as<doc::NodeKind::Page>()->guides.assign(9'999, doc::Guide{.vertical = true, .offset = 1});
  }
  auto last = execute_command(e, "guide.add", Value(Object{{"offset", 2}}));
  ASSERT_TRUE(last.has_value());
  // Indexes count from zero: 9,999 guides fill 0 to 9,998, so the last one allowed gets 9,999.
  EXPECT_EQ(*last, Value(Object{{"index", 9'999}}));
  auto over = execute_command(e, "guide.add", Value(Object{{"offset", 3}}));
  ASSERT_FALSE(over.has_value());
  EXPECT_EQ(over.error().to_string(), "invalid parameters for `guide.add`: too many guides");
  // The refused add must leave the list at its full size.
  EXPECT_EQ(e.active_tab()->document->node(1)->as<doc::NodeKind::Page>()->guides.size(), 10'000u);
}

}  // namespace
}  // namespace sketvane::engine
