#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/json/value.hpp"
#include "doc/tree/tree.hpp"
#include "engine/cmd/structure_test_fixture.hpp"
#include "engine/core/command_table_test_support.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/undo.hpp"

namespace sketvane::engine {
namespace {

using testing::ids_args;
using testing::node;
using testing::instance_of;

using base::json::Array;
using base::json::Object;
using base::json::Value;
using doc::NodeKind;
using doc::NodeType;

TEST(ClipboardCommands, Table) {
  const auto cases = testing::load_command_cases("engine/clipboard.cases");
  ASSERT_GT(cases.size(), 30u);
  for (const auto& c : cases) testing::run_command_case(c, testing::structure_engine());
}

CommandResult run(Engine& e, std::string_view id, Value args = Value(Object{})) {
  return execute_command(e, id, args);
}

// The first pasted id of a paste result.
NodeId pasted_id(const CommandResult& r) {
  EXPECT_TRUE(r.has_value()) << r.error().to_string();
  if (!r) return 0;
  return r->find("ids")->as_array()[0].as_u64();
}

// Page 1 holds main component 2 (with a child rectangle 3), an instance 4 of
// it, and frame 5 holding component 6 and its instance 7.
doc::Document component_document() {
  doc::Document d("Components");
  auto add = [&](NodeId parent, NodeKind kind, double x) {
    return doc::insert_new_node(d, parent, std::move(kind), "L", x, 0, 50, 50).value();
  };
  const NodeId main = add(1, NodeKind::of_type(NodeType::Component), 0);
  add(main, NodeKind::of_type(NodeType::Rectangle), 0);
  add(1, instance_of(main), 100);
  const NodeId frame = add(1, NodeKind::of_type(NodeType::Frame), 200);
  const NodeId inner = add(frame, NodeKind::of_type(NodeType::Component), 0);
  add(frame, instance_of(inner), 0);
  d.changed.clear();
  return d;
}

NodeId component_of(const doc::Node& n) {
  const auto* inst = n.as<NodeKind::Instance>();
  return inst ? inst->component : 0;
}

TEST(ClipboardCommands, PastedInstancesFollowTheirMainComponent) {
  Engine e = testing::engine_with(component_document());
  // In the same file an instance keeps its main component.
  ASSERT_TRUE(run(e, "edit.copy", ids_args({4})).has_value());
  const NodeId copy = pasted_id(run(e, "edit.paste"));
  EXPECT_EQ(component_of(node(e, copy)), 2u);

  // Copied together with its component, it follows the copy.
  ASSERT_TRUE(run(e, "edit.copy", ids_args({5})).has_value());
  const NodeId frame = pasted_id(run(e, "edit.paste"));
  const doc::Node& pasted = node(e, frame);
  ASSERT_EQ(pasted.children.size(), 2u);
  EXPECT_EQ(component_of(node(e, pasted.children[1])), pasted.children[0]);
}

// In its own tab a pasted record keeps the references it had: an instance
// whose main component was deleted since still names it, as the copied
// instance does.
TEST(ClipboardCommands, InTheSameTabReferencesStayAsTheyAre) {
  doc::Document d = component_document();
  d.get_node_mut(4)->cold_mut().source = 3;
  d.changed.clear();
  Engine e = testing::engine_with(std::move(d));
  ASSERT_TRUE(run(e, "edit.copy", ids_args({4})).has_value());
  ASSERT_TRUE(run(e, "edit.delete", ids_args({2})).has_value());
  const NodeId copy = pasted_id(run(e, "edit.paste"));
  const doc::Node& n = node(e, copy);
  EXPECT_EQ(n.type(), NodeType::Instance);
  EXPECT_EQ(component_of(n), 2u);
  EXPECT_EQ(n.cold().source, std::optional<NodeId>(3));
  EXPECT_EQ(component_of(node(e, 4)), 2u);
}

// Two open documents: the structure document (active, second tab) and the
// component document (first tab).
Engine two_tabs(doc::Document first) {
  Engine e = testing::engine_with(std::move(first));
  add_tab(e, open_document(testing::structure_document()));
  testing::set_test_view(*e.active_tab());
  return e;
}

TEST(ClipboardCommands, PasteIntoAnotherFile) {
  doc::Document source = component_document();
  // An image paint on the loose instance's main component's child.
  doc::ImageValue image{
      .width = 1, .height = 1, .bytes = std::make_shared<const std::vector<std::uint8_t>>(3, 7)};
  source.images.emplace("img-key", image);
  doc::Paint paint;
  paint.kind = doc::ImagePaint{.image = "img-key"};
  source.get_node_mut(3)->fills = doc::SharedList<doc::Paint>{paint};
  // Instance-swap choices: one of a component that comes along, one of a
  // component that does not; a text property is left alone.
  auto& defs = source.get_node_mut(2)->as<NodeKind::Component>()->props;
  defs.emplace("Icon", doc::InstanceSwapProp{});
  defs.emplace("Spare", doc::InstanceSwapProp{});
  defs.emplace("Label", doc::TextProp{});
  source.get_node_mut(4)->as<NodeKind::Instance>()->props = {
      {"Icon", Value(2)}, {"Spare", Value("0:6")}, {"Label", Value("0:6")}};
  source.changed.clear();
  Engine e = two_tabs(std::move(source));

  e.active = 0;
  ASSERT_TRUE(run(e, "edit.copy", ids_args({2, 4})).has_value());
  e.active = 1;
  const DocHandle before = e.active_tab()->document;
  auto r = run(e, "edit.paste");
  ASSERT_TRUE(r.has_value()) << r.error().to_string();
  const auto& ids = r->find("ids")->as_array();
  ASSERT_EQ(ids.size(), 2u);
  const NodeId main = ids[0].as_u64();
  const NodeId instance = ids[1].as_u64();
  // The instance follows the component that came along in another entry,
  // and the image came along with the layer that paints with it.
  EXPECT_EQ(component_of(node(e, instance)), main);
  const auto& props = node(e, instance).as<NodeKind::Instance>()->props;
  EXPECT_EQ(props.size(), 2u);
  EXPECT_EQ(props.at("Icon"), Value(main));
  EXPECT_EQ(props.at("Label"), Value("0:6"));
  EXPECT_EQ(e.active_tab()->document->images.count("img-key"), 1u);
  EXPECT_EQ(e.active_tab()->document->images.at("img-key").bytes->size(), 3u);

  // An instance copied without its local component names an id of this
  // paste that no layer has, and so does another instance of the same
  // component; a layer's source that did not come along gets another one.
  e.active = 0;
  auto& source_tab = e.tabs[0];
  {
    doc::Document more = *source_tab.document;
    (void)doc::insert_new_node(more, 1, instance_of(2), "Twin", 0, 300, 50, 50).value();
    more.get_node_mut(4)->cold_mut().source = 6;
    source_tab.document = DocHandle(std::move(more));
  }
  const NodeId twin = source_tab.document->node(1)->children.back();
  ASSERT_TRUE(run(e, "edit.copy", ids_args({4, twin})).has_value());
  e.active = 1;
  auto alone = run(e, "edit.paste");
  ASSERT_TRUE(alone.has_value()) << alone.error().to_string();
  const auto& two = alone->find("ids")->as_array();
  ASSERT_EQ(two.size(), 2u);
  const doc::Document& target = *e.active_tab()->document;
  const doc::Node& first = node(e, two[0].as_u64());
  const doc::Node& second = node(e, two[1].as_u64());
  ASSERT_EQ(first.type(), NodeType::Instance);
  ASSERT_EQ(second.type(), NodeType::Instance);
  const NodeId fresh = component_of(first);
  EXPECT_EQ(component_of(second), fresh);
  EXPECT_EQ(target.node(fresh), nullptr);
  EXPECT_GT(fresh, two[1].as_u64());
  ASSERT_TRUE(first.cold().source.has_value());
  EXPECT_NE(*first.cold().source, fresh);
  EXPECT_EQ(target.node(*first.cold().source), nullptr);
  // Neither id is handed out again.
  auto made = run(e, "node.create", Value(Object{{"type", "rectangle"}}));
  ASSERT_TRUE(made.has_value()) << made.error().to_string();
  EXPECT_GT(made->find("id")->as_u64(), std::max(fresh, *first.cold().source));
  ASSERT_TRUE(undo(e).has_value());

  // One undo step per paste, back to the document before.
  ASSERT_TRUE(undo(e).has_value());
  ASSERT_TRUE(undo(e).has_value());
  EXPECT_TRUE(e.active_tab()->document.same_record(before) ||
              *e.active_tab()->document->node(1) == *before->node(1));
  EXPECT_EQ(e.active_tab()->document->node(instance), nullptr);
}

// A library component copy that no record ties to its library can't be
// brought along: the pasted instance names an id that no layer has, and the
// target gets no library records.
TEST(ClipboardCommands, AnUntracedLibraryCopyStaysBehind) {
  doc::Document source("Source");
  const NodeId store = doc::library_components_page(source).value();
  const NodeId main =
      doc::insert_new_node(source, store, NodeKind::of_type(NodeType::Component), "Lib", 0, 0, 10, 10)
          .value();
  const NodeId inst =
      doc::insert_new_node(source, 1, instance_of(main), "I", 0, 0, 10, 10)
          .value();
  Engine e = two_tabs(std::move(source));
  e.active = 0;
  ASSERT_TRUE(run(e, "edit.copy", ids_args({inst})).has_value());
  e.active = 1;
  const NodeId pasted = pasted_id(run(e, "edit.paste"));
  const doc::Document& d = *e.active_tab()->document;
  ASSERT_EQ(node(e, pasted).type(), NodeType::Instance);
  EXPECT_EQ(d.node(component_of(node(e, pasted))), nullptr);
  EXPECT_TRUE(d.libraries->is_empty());

  // In its own file the same instance pastes as it is.
  e.active = 0;
  const NodeId again = pasted_id(run(e, "edit.paste"));
  EXPECT_EQ(component_of(node(e, again)), main);
}

// An instance of a recorded library copy brings the copy (with its record)
// into a file that has none, and points to the file's own live copy of
// the same library component when it has one.
TEST(ClipboardCommands, LibraryCopiesComeAlongBetweenFiles) {
  const auto library_file = [](std::string name) {
    doc::Document d(std::move(name));
    const NodeId store = doc::library_components_page(d).value();
    const NodeId main =
        doc::insert_new_node(d, store, NodeKind::of_type(NodeType::Component), "Lib", 0, 0, 10, 10).value();
    const NodeId inner =
        doc::insert_new_node(d, main, NodeKind::of_type(NodeType::Rectangle), "Dot", 0, 0, 5, 5).value();
    d.libraries.make_mut().components.push_back({"LIB", 77, main, 4, {{77, main}, {78, inner}}});
    return std::pair{d, main};
  };
  auto [source, main] = library_file("Source");
  const NodeId inst = doc::insert_new_node(source, 1, instance_of(main), "I", 0, 0, 10, 10).value();

  const struct {
    bool target_has_copy;
  } cases[] = {{false}, {true}};
  for (const auto& c : cases) {
    Engine e = two_tabs(source);
    std::optional<NodeId> own;
    if (c.target_has_copy) {
      auto [target, target_main] = library_file("Target");
      // Ids differ from the source's copy.
      (void)doc::insert_new_node(target, 1, NodeKind::of_type(NodeType::Frame), "pad", 0, 0, 1, 1);
      e.tabs[1].document = DocHandle(std::move(target));
      own = target_main;
    }
    e.active = 0;
    ASSERT_TRUE(run(e, "edit.copy", ids_args({inst})).has_value());
    e.active = 1;
    const NodeId pasted = pasted_id(run(e, "edit.paste"));
    const doc::Document& d = *e.active_tab()->document;
    ASSERT_EQ(d.libraries->components.size(), 1u);
    const doc::ImportedComponent& record = d.libraries->components[0];
    EXPECT_EQ(record.library, "LIB");
    EXPECT_EQ(record.key, 77u);
    EXPECT_EQ(record.version, 4u);
    if (own) { EXPECT_EQ(record.root, *own); }
    EXPECT_EQ(component_of(node(e, pasted)), record.root);
    EXPECT_EQ(d.node(record.root)->parent, d.libraries->store);
  }
}

// The clipboard is a snapshot: later edits of the source don't reach it, and
// a copy leaves the copied properties alone.
TEST(ClipboardCommands, ClipboardIsASnapshot) {
  Engine e = testing::structure_engine();
  e.clipboard.copied_properties = Value(Object{{"opacity", Value::f64_or_null(0.5)}});
  ASSERT_TRUE(run(e, "edit.copy", ids_args({7})).has_value());
  ASSERT_TRUE(run(e, "edit.delete", ids_args({7})).has_value());
  const NodeId first = pasted_id(run(e, "edit.paste"));
  const NodeId second = pasted_id(run(e, "edit.paste"));
  EXPECT_NE(first, second);
  EXPECT_EQ(node(e, second).name, "Loose");
  EXPECT_EQ(node(e, second).transform.e, 200);
  ASSERT_TRUE(e.clipboard.copied_properties.has_value());
  EXPECT_EQ(*e.clipboard.copied_properties, Value(Object{{"opacity", Value::f64_or_null(0.5)}}));
  EXPECT_EQ(e.clipboard.entries.size(), 1u);
  EXPECT_EQ(e.clipboard.source_tab, e.active_tab()->id);
}

// A parent squashed to nothing has no inverse: the paste is refused rather
// than placing layers at coordinates that are not numbers.
TEST(ClipboardCommands, ParentScaledToNothingIsRefused) {
  doc::Document d = testing::structure_document();
  d.get_node_mut(2)->transform.a = 0;
  d.changed.clear();
  Engine e = testing::engine_with(std::move(d));
  ASSERT_TRUE(run(e, "edit.copy", ids_args({7})).has_value());
  const DocHandle before = e.active_tab()->document;
  auto r = run(e, "edit.paste", Value(Object{{"parent", 2}}));
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().to_string(), "can't paste into a layer that is scaled to nothing");
  EXPECT_TRUE(e.active_tab()->document.same_record(before));
}

TEST(ClipboardCommands, WithoutADocument) {
  Engine e;
  for (std::string_view id : {"edit.paste", "edit.pasteOver", "edit.delete", "edit.copy"}) {
    auto r = run(e, id, ids_args({2}));
    ASSERT_FALSE(r.has_value()) << id;
    EXPECT_EQ(r.error().to_string(), "no open document") << id;
  }
}

}  // namespace
}  // namespace sketvane::engine
