#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "base/json/value.hpp"
#include "base/json/writer.hpp"
#include "doc/tree/document_json.hpp"
#include "engine/cmd/component_test_fixture.hpp"
#include "engine/cmd/structure_test_fixture.hpp"
#include "engine/core/command_table_test_support.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/registry.hpp"

namespace sketvane::engine {
namespace {

using base::json::Array;
using base::json::Object;
using base::json::Value;

Engine component_engine() { return testing::engine_with(testing::component_document()); }

TEST(ComponentCommands, CreationAndVariantCases) {
  const auto cases = testing::load_command_cases("engine/component_create.cases");
  ASSERT_FALSE(cases.empty());
  for (const auto& c : cases) testing::run_command_case(c, component_engine());
}

TEST(ComponentCommands, PropertyCases) {
  const auto cases = testing::load_command_cases("engine/component_props.cases");
  ASSERT_FALSE(cases.empty());
  for (const auto& c : cases) testing::run_command_case(c, component_engine());
}

TEST(ComponentCommands, RegisteredRows) {
  const struct {
    std::string_view id, label, help;
    bool edits;
  } rows[] = {
      {"component.create", "Create component",
       "{ids?}  (one frame/group becomes a component; several layers are wrapped in one)", true},
      {"component.createMultiple", "Create multiple components", "{ids?}", true},
      {"component.combineVariants", "Combine as variants", "{ids? (components)}", true},
      {"component.addVariant", "Add variant",
       "{id? (component set or variant), property?, value?}  (duplicates the variant; `property`=`value` names the "
       "new one)",
       true},
      {"component.addProperty", "Add component property",
       "{id? (component, set, or a layer inside a component: it gets bound), name, type: "
       "boolean|text|instanceSwap|variant|slot, default?, layer? (node bound to it; a frame for slots), preferred? "
       "(instance swap and slot properties: component or set ids offered first)}",
       true},
      {"component.editProperty", "Edit component property",
       "{id? (component or set), name, newName?, default? (variant properties: that variant takes the top-left "
       "place), value? + newValue? (rename a variant value), index? (variant properties: move to this place; the "
       "variants' names follow), preferred? (instance swap and slot properties: component or set ids offered "
       "first)}",
       true},
      {"component.deleteProperty", "Delete component property", "{id? (component or set), name}", true},
      {"component.bindProperty", "Bind layer to property",
       "{layer?, property (null/\"\" unbinds), field?: visible|characters|mainComponent|slot}", true},
      {"component.properties", "Component properties", "{id? (component, set or instance)}", false},
  };
  for (const auto& row : rows) {
    const CommandEntry* e = find_command(row.id);
    ASSERT_NE(e, nullptr) << row.id;
    EXPECT_EQ(e->label, row.label) << row.id;
    EXPECT_EQ(e->params_help, row.help) << row.id;
    EXPECT_EQ(e->edits_document, row.edits) << row.id;
  }
}

TEST(ComponentCommands, GroupBecomesAComponentThatNeitherClipsNorBlends) {
  doc::Document d = testing::component_document();
  doc::Node* g = d.get_node_mut(4);
  g->clip = true;
  g->blend = doc::BlendMode::Multiply;
  g->fills = {doc::solid_paint(doc::Color{1, 0, 0, 1})};
  Engine e = testing::engine_with(std::move(d));
  auto r = execute_command(e, "component.create", Value(Object{{"ids", Value(Array{Value(4)})}}));
  ASSERT_TRUE(r.has_value()) << r.error().to_string();
  const doc::Node& c = *e.active_tab()->document->node(4);
  EXPECT_TRUE(c.is(doc::NodeType::Component));
  EXPECT_FALSE(c.clip);
  EXPECT_EQ(c.blend, doc::BlendMode::PassThrough);
  EXPECT_TRUE(c.fills.empty());
  EXPECT_EQ(c.children, (std::vector<NodeId>{5}));
}

TEST(ComponentCommands, PreferredListsKeepTheFirst500) {
  doc::Document d = testing::component_document();
  Array preferred;
  for (int i = 0; i < 600; ++i) {
    auto id = doc::insert_new_node(d, 1, doc::NodeKind::of_type(doc::NodeType::Component), "C", 0, 0, 1, 1);
    ASSERT_TRUE(id.has_value());
    preferred.push_back(Value(*id));
  }
  preferred[1] = preferred[0];
  // Past the 500th entry even a wrong element is never looked at.
  preferred[550] = Value(2);
  Engine e = testing::engine_with(std::move(d));
  auto r = execute_command(e, "component.addProperty",
                           Value(Object{{"id", Value(8)},
                                        {"name", Value("Pick")},
                                        {"type", Value("instanceSwap")},
                                        {"default", Value(13)},
                                        {"preferred", Value(std::move(preferred))}}));
  ASSERT_TRUE(r.has_value()) << r.error().to_string();
  const auto* main = e.active_tab()->document->node(8)->as<doc::NodeKind::Component>();
  const auto& def = std::get<doc::InstanceSwapProp>(main->props.at("Pick"));
  ASSERT_EQ(def.preferred.size(), 499u);
  EXPECT_EQ(def.preferred.front(), 29u);
  EXPECT_EQ(def.preferred.back(), 29u + 499);
}

TEST(ComponentCommands, PropertiesOfAnInstanceWithReplacedSlotContent) {
  doc::Document d = testing::component_document();
  d.get_node_mut(23)->rare_mut().overrides = {"slot"};
  ASSERT_TRUE(doc::insert_new_node(d, 23, doc::NodeKind::of_type(doc::NodeType::Rectangle), "Mine", 0, 0, 5, 5));
  Engine e = testing::engine_with(std::move(d));
  auto r = execute_command(e, "component.properties", Value(Object{{"id", Value(21)}}));
  ASSERT_TRUE(r.has_value()) << r.error().to_string();
  const Value& slot = r->find("properties")->as_array()[0];
  EXPECT_EQ(base::json::to_string(slot),
            R"({"name":"Content","preferred":[],"type":"slot","value":{"edited":true,"layer":23,"layers":1}})");
}

// The command scripts open this document from a file; the file must stay
// the fixture. SKETVANE_UPDATE_SCRIPTS=1 rewrites it.
TEST(ComponentCommands, ScriptFixtureIsTheTestDocument) {
  const std::string path = std::string(SKETVANE_TEST_DATA_DIR) + "/components/instances.json";
  auto text = doc::serialize_document_pretty(testing::component_document());
  ASSERT_TRUE(text.has_value());
  if (std::getenv("SKETVANE_UPDATE_SCRIPTS")) {
    std::ofstream(path, std::ios::binary) << *text;
    GTEST_SKIP() << "wrote " << path;
  }
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in) << "cannot read " << path;
  std::stringstream kept;
  kept << in.rdbuf();
  EXPECT_EQ(kept.str(), *text) << "run with SKETVANE_UPDATE_SCRIPTS=1 to rewrite " << path;
}

}  // namespace
}  // namespace sketvane::engine
