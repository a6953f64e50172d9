/*
 * Runs the variable commands through execute_command, as a caller would, and compares the returned
 * ids, error texts, JSON and layer fills with exact values. Most tests start from the shared
 * styles fixture, some after changing its document before the engine is built; others use an
 * engine with no document or an empty one. A case table covers the broad behaviour, and the
 * separate tests cover order of checks, id numbering, listing and how modes reach bound layers.
 * Within a test the commands share one engine, so later steps depend on earlier ones.
 */
#include <gtest/gtest.h>

#include "base/json/value.hpp"
#include "doc/tree/record_ids.hpp"
#include "engine/cmd/styles_test_fixture.hpp"
#include "engine/core/command_table_test_support.hpp"
#include "engine/core/dispatch.hpp"

namespace sketvane::engine {
namespace {

using base::json::Array;
using base::json::Object;
using base::json::Value;

TEST(VariableCommands, Table) {
  const auto cases = testing::load_command_cases("engine/variables.cases");
  // Without this check an empty case table would let the test pass with nothing run.
  ASSERT_FALSE(cases.empty());
  // styles_engine() is called again for each case, so a case is written against the fixture and
  // not against what the previous case left.
  for (const auto& c : cases) testing::run_command_case(c, testing::styles_engine());
}

TEST(VariableCommands, TypeWordsAreJudgedBeforeTheDocument) {
  // This engine has no document, which makes the order of checks visible: a bad type word must
  // fail on the type, and a good one must get past it and fail on the document.
  Engine none;
  auto integer = execute_command(none, "variable.create",
                                 Value(Object{{"collection", "C"}, {"name", "n"}, {"type", "integer"}}));
  ASSERT_FALSE(integer.has_value());
  EXPECT_EQ(integer.error().to_string(),
            "invalid parameters for `variable.create`: type: color|number|string|boolean");
  // "Float" also shows that letter case is ignored and that float is accepted as a word for
  // number.
  auto number = execute_command(none, "variable.create", Value(Object{{"collection", "C"}, {"name", "n"}, {"type", "Float"}}));
  ASSERT_FALSE(number.has_value());
  EXPECT_EQ(number.error().to_string(), "no open document");
}

TEST(VariableCommands, NewModeNumbersSkipNumbersInUse) {
  doc::Document d = testing::styles_document();
  // The second of three modes was removed: the count says 3, which is taken.
  d.variables.collections.mut().front().modes = {{"VariableCollectionId:1/mode1", "Light"},
                                           {"VariableCollectionId:1/mode3", "Dim"}};
  Engine e = Engine::from_document(std::move(d));
  auto r = execute_command(e, "variable.addMode", Value(Object{{"collection", "Theme"}, {"name", "Dark"}}));
  ASSERT_TRUE(r.has_value()) << r.error().to_string();
  EXPECT_EQ(*r, Value(Object{{"id", "VariableCollectionId:1/mode4"}}));
}

// In a live session every client numbers new records in its own range, so
// two peers creating at once never make the same id.
TEST(VariableCommands, IdsInALiveSessionComeFromTheClientsRange) {
  doc::Document d = testing::styles_document();
  d.id_client = 7;
  // The client number sits in the upper 32 bits and the counter in the lower ones, so the next id
  // is 7 * 4294967296 + 1 = 30064771073.
  d.next_id = (std::uint64_t{7} << 32) + 1;
  Engine e = Engine::from_document(std::move(d));
  const auto number_of = [](const CommandResult& r, std::string_view prefix) {
    EXPECT_TRUE(r.has_value()) << r.error().to_string();
    const Value* id = r ? r->find("id") : nullptr;
    // A failed command or an unreadable id gives 0, and 0 >> 32 is 0, so the comparison with 7
    // fails as well and the test doesn't crash.
    return id ? doc::id_number_after_prefix(id->as_string(), prefix).value_or(0) : 0;
  };
  const std::uint64_t collection = number_of(
      execute_command(e, "variable.createCollection", Value(Object{{"name", "Live"}})), doc::collection_id_prefix);
  // The shift drops the counter and leaves the client number: 30064771073 >> 32 is 7.
  EXPECT_EQ(collection >> 32, 7u);
  // Finds the collection by the name "Live", so it has to run after the collection is created
  // above.
  const std::uint64_t variable = number_of(
      execute_command(e, "variable.create", Value(Object{{"collection", "Live"}, {"name", "v"}, {"type", "number"}})),
      doc::variable_id_prefix);
  EXPECT_EQ(variable >> 32, 7u);
  const std::uint64_t style = number_of(
      execute_command(e, "style.create", Value(Object{{"type", "paint"}, {"name", "Live"}, {"value", "#FF0000"}})),
      doc::style_id_prefix);
  EXPECT_EQ(style >> 32, 7u);
}

TEST(VariableCommands, ListGivesEveryCollectionAndVariable) {
  Engine empty = Engine::from_document(doc::Document("Empty"));
  auto r = execute_command(empty, "variable.list", Value(Object{}));
  ASSERT_TRUE(r.has_value()) << r.error().to_string();
  EXPECT_EQ(*r, Value(Object{{"collections", Array{}}, {"variables", Array{}}}));

  Engine e = testing::styles_engine();
  auto all = execute_command(e, "variable.list", Value(Object{}));
  ASSERT_TRUE(all.has_value()) << all.error().to_string();
  // Compared as text, which fixes the order of the members too. The index [0], like [1] below,
  // relies on the list keeping the document's order.
  EXPECT_EQ(base::json::to_string(all->as_object().find("collections")->as_array()[0]),
            R"({"id":"VariableCollectionId:1","modes":[{"id":"VariableCollectionId:1/mode1","name":"Light"},)"
            R"({"id":"VariableCollectionId:1/mode2","name":"Dark"}],"name":"Theme"})");
  EXPECT_EQ(base::json::to_string(all->as_object().find("variables")->as_array()[1]),
            R"({"collection":"VariableCollectionId:1","description":"","id":"VariableID:2","name":"space",)"
            R"("resolvedType":"number","values":{"VariableCollectionId:1/mode1":{"type":"number","value":8.0},)"
            R"("VariableCollectionId:1/mode2":{"type":"number","value":16.0}}})");
  // Listing must not leave an undo step behind.
  EXPECT_TRUE(e.active_tab()->undo.empty());
}

// Two frames in different modes show one bound variable in their own
// modes, and a mode chosen on a frame reaches the layers inside it.
TEST(VariableCommands, BoundLayersShowTheirModesValues) {
  Engine e = testing::styles_engine();
  // ASSERT_TRUE returns from this lambda and not from the test, so after a failed command the
  // later steps still run.
  const auto run = [&](std::string_view id, Value args) {
    auto r = execute_command(e, id, args);
    ASSERT_TRUE(r.has_value()) << id << ": " << r.error().to_string();
  };
  run("variable.bind", Value(Object{{"ids", Array{Value(3), Value(6)}}, {"field", "fill"}, {"variable", "accent"}}));
  // The mode is set on 5 while the binding is on 6, so 6 can turn Dark only by taking the mode
  // from the layer around it.
  run("variable.setMode", Value(Object{{"ids", Array{Value(5)}}, {"collection", "Theme"}, {"mode", "Dark"}}));
  // Takes a new summary at each call, so the checks after variable.set see the changed value.
  const auto fills = [&](NodeId id) { return testing::summary_at(testing::document_summary(e), fmt::format("nodes.{}.fills", id)); };
  EXPECT_EQ(fills(3), Value(Array{Value("#FF0000")}));  // Light: accent is brand
  EXPECT_EQ(fills(6), Value(Array{Value("#00FF00")}));  // Dark: accent is green
  // No mode is given, so the first one, Light, is edited. Layer 3 is bound to accent, not brand,
  // and changes because accent is an alias of brand in Light; layer 6 keeps the Dark value.
  run("variable.set", Value(Object{{"variable", "brand"}, {"value", "#000000"}}));
  EXPECT_EQ(fills(3), Value(Array{Value("#000000")}));
  EXPECT_EQ(fills(6), Value(Array{Value("#00FF00")}));
}

}  // namespace
}  // namespace sketvane::engine
