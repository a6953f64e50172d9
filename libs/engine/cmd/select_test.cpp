/*
 * Runs the selection commands by name through the dispatcher and checks their answers, the
 * selection left behind and the error texts. Broad coverage comes from tables of cases, one loaded
 * from a data file and one built here, while separate tests set up state that the tables do not,
 * such as edit sessions or a missing document. The cases and most tests start from a freshly built
 * engine, so they do not depend on one another. Layers are named by literal ids, which ties the
 * expectations to the order in which the test documents create them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/json/value.hpp"
#include "doc/tree/tree.hpp"
#include "engine/cmd/structure_test_fixture.hpp"
#include "engine/core/command_table_test_support.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"

namespace sketvane::engine {
namespace {

using testing::instance_of;

using base::json::Object;
using base::json::Value;
using doc::NodeKind;
using doc::NodeType;
using testing::CommandCase;

TEST(SelectCommands, Table) {
  const auto cases = testing::load_command_cases("engine/select.cases");
  // Without this, a case file that loads empty would let the test pass with nothing run.
  ASSERT_GT(cases.size(), 50u);
  for (const auto& c : cases) testing::run_command_case(c, testing::structure_engine());
}

// Leaves the arguments out as an empty object, the usual form for commands that work on the
// selection.
CommandResult run(Engine& e, std::string_view id, Value args = Value(Object{})) {
  return execute_command(e, id, args);
}

TEST(SelectCommands, AreaWithoutABoxAsksForTheKeyboardMarquee) {
  // No arguments, only a flag, and a null coordinate: none of them gives any part of a box, so
  // each must lead to the request.
  for (const Value& args : {Value(Object{}), Value(Object{{"add", true}}), Value(Object{{"x", Value()}})}) {
    // Built anew for each set of arguments, since the check below expects exactly one request.
    Engine e = testing::structure_engine();
    auto r = run(e, "select.area", args);
    ASSERT_TRUE(r.has_value()) << r.error().to_string();
    EXPECT_EQ(*r, Value(Object{{"ok", true}}));
    ASSERT_EQ(e.ui_requests.size(), 1u);
    EXPECT_EQ(e.ui_requests[0].name, "selectArea");
    EXPECT_EQ(e.ui_requests[0].arguments, Value(Object{}));
  }
}

TEST(SelectCommands, MarqueeStaysInsideTheDevModeFocus) {
  Engine e = testing::structure_engine();
  // Set directly on the tab, as the test is about the marquee and not about how the focus is
  // entered.
  e.active_tab()->edit.dev_focus = 4;
  // The box touches 3, 5 and 6, but only the focus's descendants count.
  auto r = run(e, "select.area", Value(Object{{"x", 0}, {"y", 0}, {"width", 100}, {"height", 100}}));
  ASSERT_TRUE(r.has_value()) << r.error().to_string();
  // The focused layer 4 is not selected itself, and 3 is left out although the box touches it.
  EXPECT_EQ(e.active_tab()->selection, (std::vector<NodeId>{5, 6}));
}

TEST(SelectCommands, NoneEndsEditSessions) {
  Engine e = testing::structure_engine();
  OpenDoc& tab = *e.active_tab();
  tab.selection = {3};
  // Both sessions are planted on the same layer, a state made by hand so that one command has to
  // end both.
  tab.edit.text_edit = TextEditSession{.node = 3, .preedit = Preedit{.text = "ka"}};
  tab.edit.vector_edit = VectorEditSession{.id = 3};
  auto r = run(e, "select.none");
  ASSERT_TRUE(r.has_value());
  EXPECT_TRUE(tab.selection.empty());
  EXPECT_FALSE(tab.edit.text_edit.has_value());
  EXPECT_FALSE(tab.edit.vector_edit.has_value());

  // An engine with no tab: clearing still succeeds, and adding layer 3 answers an empty selection
  // instead of an error.
  Engine empty;
  EXPECT_EQ(run(empty, "select.none").value(), Value(Object{{"ok", true}}));
  EXPECT_EQ(run(empty, "select.add", Value(Object{{"ids", base::json::Array{Value(3)}}})).value(),
            Value(Object{{"selection", base::json::Array{}}}));
}

TEST(SelectCommands, FailuresWithoutADocumentOrPage) {
  Engine empty;
  // Run without arguments, so the missing document is the first thing each of these commands can
  // complain about.
  for (std::string_view id :
       {"select.set", "select.all", "select.inverse", "select.children", "select.parent", "select.next",
        "select.previous", "select.matching", "select.sameFill"}) {
    auto r = run(empty, id);
    ASSERT_FALSE(r.has_value()) << id;
    EXPECT_EQ(r.error().to_string(), "no open document") << id;
  }
  // Argument errors come before the missing document.
  EXPECT_EQ(run(empty, "select.byName").error().to_string(),
            "invalid parameters for `select.byName`: `query` must be a string");

  // A layer on a library component's page can't be brought forward.
  doc::Document d = testing::structure_document();
  // Puts a component on the page that holds library components, which gives an id that exists but
  // cannot be selected.
  const NodeId store = doc::library_components_page(d).value();
  const NodeId hidden =
      doc::insert_new_node(d, store, NodeKind::of_type(NodeType::Component), "C", 0, 0, 1, 1).value();
  Engine e = testing::engine_with(std::move(d));
  e.active_tab()->selection = {3};
  // Remembered so that the refusal can be shown to leave both the page and the selection as they
  // were.
  const std::optional<NodeId> page = e.active_tab()->page;
  auto r = run(e, "select.set", Value(Object{{"id", hidden}}));
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().to_string(), "command `select` is not available right now: " + std::to_string(hidden) +
                                       " isn't on a page (it is a library component)");
  EXPECT_EQ(e.active_tab()->page, page);
  EXPECT_EQ(e.active_tab()->selection, std::vector<NodeId>{3});

  // The sibling walk names the command that ran.
  Engine lost = testing::structure_engine();
  // No layer has this id. It is written straight into the selection to stand for a layer that has
  // since gone.
  lost.active_tab()->selection = {42};
  EXPECT_EQ(run(lost, "select.previous").error().to_string(), "no such node 42");
}

// ---- select same

// Page 1: rectangles 2 and 3 with one grey fill, 4 with it at half opacity,
// 5 with no fill; texts 6 ("Inter", 12), 7 ("Inter", 20) and 8 ("inter",
// 12); main component 9 with instance 10 and instance 12 inside hidden frame
// 11; lines 13 (stroke weight 1) and 14 (weight 2). Page 15 holds instance 16
// of 9.
doc::Document same_document() {
  // The order of the calls below fixes the ids that the tables use. A new layer belongs at the
  // end, since one inserted earlier would shift every id after it.
  doc::Document d("Same");
  // A failed insertion is reported and yields 0, so building goes on instead of stopping at the
  // first failure.
  auto add = [&](NodeId parent, NodeKind kind) {
    auto id = doc::insert_new_node(d, parent, std::move(kind), "L", 0, 0, 10, 10);
    EXPECT_TRUE(id.has_value());
    return id.value_or(0);
  };
  auto rect = [&] { return add(1, NodeKind::of_type(NodeType::Rectangle)); };
  auto text = [&](std::string family, double size) {
    NodeKind::Text t;
    t.style.font_family = std::move(family);
    t.style.font_size = size;
    return add(1, NodeKind{std::move(t)});
  };
  rect();
  rect();
  const NodeId faded = rect();
  // Relies on a new rectangle coming with one fill. The paint is copied and only its opacity
  // changed, so that layer 4 differs from 2 and 3 in that field alone.
  doc::Paint half = d.node(faded)->fills[0];
  half.opacity = 0.5f;
  d.get_node_mut(faded)->fills = doc::SharedList<doc::Paint>{half};
  const NodeId bare = rect();
  d.get_node_mut(bare)->fills = doc::SharedList<doc::Paint>{};
  text("Inter", 12);
  text("Inter", 20);
  text("inter", 12);
  const NodeId main = add(1, NodeKind::of_type(NodeType::Component));
  add(1, instance_of(main));
  const NodeId frame = add(1, NodeKind::of_type(NodeType::Frame));
  // Hiding the frame shows that matching does not look at visibility: instance 12 inside it is
  // still expected in the results.
  d.get_node_mut(frame)->visible = false;
  add(frame, instance_of(main));
  add(1, NodeKind::of_type(NodeType::Line));
  const NodeId heavy = add(1, NodeKind::of_type(NodeType::Line));
  d.get_node_mut(heavy)->stroke.mut().weight = 2;
  const NodeId page2 = doc::add_page(d, "Page 2").value_or(0);
  add(page2, instance_of(main));
  // Drops the record of changes made while building, so the engine starts from a document with
  // none noted.
  d.changed.clear();
  return d;
}

TEST(SelectSame, Table) {
  auto ids = [](std::vector<NodeId> list) { return testing::table_detail::ids(list); };
  // Builds one case: select the given layers, run the command, then expect the same list both as
  // the answer and as the selection. The undo check of 0 shows that selecting makes no undo step.
  auto row = [&](std::string id, std::vector<NodeId> selected, std::vector<NodeId> want) {
    CommandCase c{.id = std::move(id), .args = Value(Object{})};
    c.where = c.id + " from " + base::json::to_string(ids(selected));
    // With no layers to select, the setup step is left out, so the command meets a selection that
    // was never set.
    if (!selected.empty()) c.setup.emplace_back("select.set", Value(Object{{"ids", ids(selected)}}));
    c.result = Value(Object{{"selection", ids(want)}});
    // With nothing selected the selection is left alone (and stays empty).
    c.checks.emplace_back("selection", ids(want));
    c.checks.emplace_back("undo", Value(0));
    return c;
  };
  // Selecting 3 then 2 still gives 2, 3, because results follow layer order; selecting 4 then 2
  // gives only 4, because the first one is the reference. Layer 5 has no fill, so it matches
  // nothing by fill but does match itself by properties.
  const CommandCase rows[] = {
      row("select.sameFill", {2}, {2, 3}),
      row("select.sameFill", {3, 2}, {2, 3}),
      row("select.sameFill", {4, 2}, {4}),
      row("select.sameFill", {5}, {}),
      row("select.sameFill", {}, {}),
      row("select.sameProperties", {5}, {5}),
      row("select.sameProperties", {2}, {2, 3}),
      row("select.sameStroke", {13}, {13}),
      row("select.sameStroke", {2}, {}),
      row("select.sameProperties", {13}, {13, 14}),
      row("select.sameEffect", {2}, {}),
      row("select.sameFont", {6}, {6, 7}),
      row("select.sameText", {6}, {6}),
      row("select.sameText", {2}, {}),
      row("select.sameFont", {2}, {}),
      row("select.sameInstance", {2}, {}),
      row("select.sameInstance", {10}, {10, 12}),
      row("select.sameInstance", {}, {}),
  };
  for (const CommandCase& c : rows) testing::run_command_case(c, testing::engine_with(same_document()));
}

TEST(SelectSame, ReferenceIsTheFirstSelectedLayerAndEffectsCompareWhole) {
  doc::Document d = same_document();
  doc::Effect shadow;
  for (NodeId id : {2, 3}) d.get_node_mut(id)->cold_mut().effects = {shadow};
  // Changed after layers 2 and 3 took their copies, so only layer 4 gets the switched-off shadow.
  shadow.visible = false;
  d.get_node_mut(4)->cold_mut().effects = {shadow};
  Engine e = testing::engine_with(std::move(d));
  // Layer 3 comes first and is the reference. Layer 4, though selected as well, must drop out, and
  // 2 must come in.
  ASSERT_TRUE(
      run(e, "select.set", Value(Object{{"ids", testing::table_detail::ids(std::vector<NodeId>{3, 4})}}))
          .has_value());
  auto r = run(e, "select.sameEffect");
  ASSERT_TRUE(r.has_value()) << r.error().to_string();
  EXPECT_EQ(e.active_tab()->selection, (std::vector<NodeId>{2, 3}));
}

}  // namespace
}  // namespace sketvane::engine
