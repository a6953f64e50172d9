/*
 * Checks the answers of the code inspection commands in two ways. The table test loads its cases
 * from engine/inspect_code.cases and runs each one against a newly built sample document, whose
 * layers are referred to by number. The second test keeps its rows in the code and runs them on an
 * engine with no document open, so what it pins down is the order in which errors are reported.
 * Both hand a CommandCase to run_command_case, which does the checking.
 */
#include <gtest/gtest.h>

#include "doc/tree/tree.hpp"
#include "engine/cmd/structure_test_fixture.hpp"
#include "engine/core/command_table_test_support.hpp"
#include "engine/core/engine.hpp"

namespace sketvane::engine {
namespace {

using doc::NodeKind;
using doc::NodeType;

// The document of tests/data/engine/inspect_code.cases (its header tells it).
doc::Document inspect_code_document() {
  doc::Document d("Code");
  auto add = [&](NodeId parent, NodeType type, std::string_view name, double x, double y, double w, double h) {
    auto id = doc::insert_new_node(d, parent, NodeKind::of_type(type), name, x, y, w, h);
    EXPECT_TRUE(id.has_value());
    doc::Node* n = d.get_node_mut(id.value_or(0));
    // Paints are emptied so that a layer carries just what is set on it here, whatever a new node
    // of its type starts with.
    n->fills = {};
    n->strokes = {};
    return n;
  };
  add(1, NodeType::Rectangle, "a*/b", 0, 0, 24, 8);
  doc::Node* tag = add(1, NodeType::Component, "Tag", 0, 40, 40, 16);
  tag->as<NodeKind::Component>()->props["Label"] = doc::TextProp{.default_value = "Hi"};
  tag->as<NodeKind::Component>()->props["On"] = doc::BooleanProp{.default_value = false};
  // The template refers to the properties "Label" and "On" by the keys set above, so a key renamed
  // there has to be renamed here too.
  tag->rare_mut().code_links = {doc::CodeLink{.language = "react", .import_path = "", .name = "Tag",
                                              .template_text = "<Tag label={Label} {On ? \"on\" : \"off\"} />"}};
  doc::Node* inst = add(1, NodeType::Instance, "Tag", 0, 80, 40, 16);
  inst->as<NodeKind::Instance>()->component = 3;
  // The value contains double quotes on purpose of the case: text placed into quoted code has to
  // cope with them.
  inst->as<NodeKind::Instance>()->props["Label"] = base::json::Value("Yo \"x\"");
  inst->as<NodeKind::Instance>()->props["On"] = base::json::Value(true);
  // No layer has the id 9999, so this instance points at a component that can't be found.
  add(1, NodeType::Instance, "Lost", 0, 120, 10, 10)->as<NodeKind::Instance>()->component = 9999;
  add(1, NodeType::ComponentSet, "Btn", 100, 0, 200, 60);
  add(6, NodeType::Component, "Size=S", 120, 20, 24, 12);
  add(6, NodeType::Component, "Size=L", 160, 20, 48, 12);
  // Component 8 is the variant "Size=L", and the instance has the same 48 by 12 size.
  add(1, NodeType::Instance, "Btn", 100, 100, 48, 12)->as<NodeKind::Instance>()->component = 8;
  add(1, NodeType::Frame, "Box", 300, 0, 4, 4);
  d.changed.clear();
  return d;
}

TEST(InspectCodeCommands, Table) {
  const auto cases = testing::load_command_cases("engine/inspect_code.cases");
  // An empty table would otherwise pass without having run a case.
  ASSERT_FALSE(cases.empty());
  // The document is built again for each case, so nothing one case changes can reach the next.
  for (const auto& c : cases) testing::run_command_case(c, testing::engine_with(inspect_code_document()));
}

// The arguments are read before the document is looked for: without one,
// an empty selection still reports "select a layer", and each argument its
// own detail; everything else needs a document.
TEST(InspectCodeCommands, WithoutDocument) {
  // Each row holds the command, its arguments as JSON text and the expected error. The rows with
  // just an id of 2 have nothing wrong in their arguments, and so get as far as the missing
  // document.
  const char* const rows[][3] = {
      {"inspect.code", "{}", "invalid parameters for `inspect.code`: select a layer"},
      {"inspect.code", "{\"ids\": []}", "invalid parameters for `inspect.code`: select a layer"},
      {"inspect.code", "{\"id\": 2, \"language\": \"vue\"}",
       "invalid parameters for `inspect.code`: language: css|html|react|leptos|swiftui|compose"},
      {"inspect.code", "{\"id\": 2, \"unit\": \"em\"}", "invalid parameters for `inspect.code`: unit: px|rem"},
      {"inspect.code", "{\"id\": 2, \"unit\": \"rem\", \"rootFontSize\": 0}",
       "invalid parameters for `inspect.code`: rootFontSize: a positive number of pixels (up to 1000)"},
      {"inspect.code", "{\"id\": 2}", "no open document"},
      {"inspect.componentCode", "{}", "invalid parameters for `inspect.componentCode`: select a component or instance"},
      {"inspect.componentCode", "{\"id\": 2, \"language\": \"css\"}",
       "invalid parameters for `inspect.componentCode`: language: react|leptos|swiftui|compose"},
      {"inspect.componentCode", "{\"id\": 2}", "no open document"},
  };
  for (const auto& row : rows) {
    testing::CommandCase c;
    c.where = std::string(row[0]) + " " + row[1];
    c.id = row[0];
    c.args = testing::table_detail::parse_json(row[1]).value_or(base::json::Value());
    c.error = row[2];
    testing::run_command_case(c, Engine());
  }
}

}  // namespace
}  // namespace sketvane::engine
