/*
 * Checks the summary and the undo titles against a fixture engine with one open document, and
 * against a bare Engine with no tab.
 */
#include "engine/core/state_summary.hpp"

#include <gtest/gtest.h>

#include "base/json/writer.hpp"
#include "engine/core/engine_test_fixture.hpp"
#include "engine/core/undo.hpp"

namespace sketvane::engine {
namespace {

using testing::EngineFixture;
using testing::Object;
using testing::Value;

TEST(StateSummary, NoDocumentIsJustTheCount) {
  EXPECT_EQ(engine_state_json(Engine()), Value(Object{{"documents", 0}}));
}

using StateSummaryTest = EngineFixture;

TEST_F(StateSummaryTest, ReportsTheActiveTab) {
  // b is selected before a to show that the summary keeps the selection's order instead of sorting
  // the ids.
  set_selection(engine, {b, a});
  Value s = engine_state_json(engine);
  EXPECT_EQ(s, Value(Object{{"document", "Doc"},
                            {"path", nullptr},
                            {"dirty", false},
                            {"page", 1},
                            {"selection", base::json::Array{Value(b), Value(a)}},
                            {"tool", "move"},
                            {"zoom", Value::from_f64(tab().view.zoom).value()},
                            {"undo", 0},
                            {"redo", 0},
                            {"documents", 1}}));
  // One edit must both mark the document dirty and add an undo step.
  move(a, 3);
  s = engine_state_json(engine);
  EXPECT_EQ(*s.find("dirty"), Value(true));
  EXPECT_EQ(*s.find("undo"), Value(1));
}

TEST_F(StateSummaryTest, DirtyFollowsTheDocumentUnderATextPreview) {
  ASSERT_TRUE(run("test.textPreview").has_value());
  // A running preview alone must not make the document count as unsaved.
  EXPECT_EQ(*engine_state_json(engine).find("dirty"), Value(false));
}

TEST_F(StateSummaryTest, UndoTitlesNewestFirstAtMostTheLimit) {
  // The titles are "0" to "24", so the newest twenty run from "24" down to "5".
  for (int i = 0; i < 25; ++i) record_undo_step(engine, tab().id, std::to_string(i), tab().document, {}, tab().page);
  auto titles = undo_titles(engine, 20);
  ASSERT_EQ(titles.size(), 20u);
  EXPECT_EQ(titles.front(), "24");
  EXPECT_EQ(titles.back(), "5");
  EXPECT_TRUE(undo_titles(Engine(), 20).empty());
}

}  // namespace
}  // namespace sketvane::engine
