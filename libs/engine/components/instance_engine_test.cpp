// Instances through the engine: the rules refuse edits inside an instance
// before anything is kept, and the synchronisation is part of the edit's
// one undo step.

#include <gtest/gtest.h>

#include "base/json/reader.hpp"
#include "engine/cmd/structure_test_fixture.hpp"
#include "engine/components/instance_test_support.hpp"
#include "engine/core/compare.hpp"
#include "engine/core/args.hpp"
#include "engine/core/dispatch.hpp"

namespace sketvane::engine {
namespace {

using base::json::Value;

Value json(std::string_view text) { return base::json::parse(text).value(); }

// Looks the document up through the active tab on each call, so it shows the state after the
// latest command; an earlier state has to be kept as a DocHandle.
const doc::Document& doc_of(const Engine& e) { return *e.active_tab()->document; }

const doc::Paint kRed = doc::solid_paint({1, 0, 0, 1});

std::vector<doc::Paint> fills_of(const doc::Document& d, NodeId id) { return d.node(id)->fills.get(); }

// In the fixture, 100 is an instance named "Card", 105 lies inside the instance "Badge", and 3 is
// the main component that 100 follows. Three commands that would change an instance's structure or
// a layer's position are refused, then one on the main component goes through.
TEST(InstanceEngine, ARefusedEditLeavesTheTabExactlyAsItWas) {
  Engine e = testing::engine_with(fixtures::built_instance("nested.json", 30));
  ASSERT_TRUE(execute_command(e, "select.set", json(R"({"ids": [102]})")).has_value());
  // Taken once, before the loop: a change left behind by one refused command would also fail the
  // checks of the commands after it.
  const DocHandle before = e.active_tab()->document;
  const auto selection = e.active_tab()->selection;
  const auto page = e.active_tab()->page;
  const std::size_t undo = e.active_tab()->undo.size();
  const struct {
    std::string_view command;
    std::string_view args;
    std::string error;
  } refused[] = {
      {"node.create", R"({"type": "rectangle", "parent": 100, "width": 5, "height": 5})",
       "layers can't be added, removed or reordered inside the instance \"Card\": edit its main component, or "
       "detach the instance first"},
      {"node.set", R"({"id": 105, "props": {"x": 9}})",
       "A layer's position comes from the main component in an instance: edit the main component, or detach the "
       "instance"},
      {"edit.delete", R"({"ids": [105]})",
       "layers can't be added, removed or reordered inside the instance \"Badge\": edit its main component, or "
       "detach the instance first"},
  };
  // The ASSERT has to come before `error()`, which may only be read when the result holds no
  // value. The message is searched for as a part of the whole text, so words around it do not
  // matter.
  for (const auto& r : refused) {
    auto out = execute_command(e, r.command, json(r.args));
    ASSERT_FALSE(out.has_value()) << r.command;
    EXPECT_NE(out.error().to_string().find(r.error), std::string::npos) << out.error().to_string();
    EXPECT_TRUE(e.active_tab()->document.same_record(before)) << r.command;
    EXPECT_TRUE(document_meta_eq(doc_of(e), *before)) << r.command;
    EXPECT_EQ(e.active_tab()->selection, selection) << r.command;
    EXPECT_EQ(e.active_tab()->page, page) << r.command;
    EXPECT_EQ(e.active_tab()->undo.size(), undo) << r.command;
  }
  // The same kind of edit of the main component passes, and its instance
  // follows in the commit.
  ASSERT_TRUE(execute_command(e, "node.create", json(R"({"type": "rectangle", "parent": 3, "width": 5, "height": 5})"))
                  .has_value());
  // The command names only parent 3, so the fourth child of 100 can only have come from the
  // synchronisation.
  EXPECT_EQ(doc_of(e).node(100)->children.size(), 4u);
}

// The colour is set on 5, in the main component, and read on 102, its copy in the instance. That
// shows whether the copy follows through the edit, one undo and one redo.
TEST(InstanceEngine, OneEditIsOneUndoStepWithItsSynchronisation) {
  Engine e = testing::engine_with(fixtures::built_instance("nested.json", 30));
  const DocHandle before = e.active_tab()->document;
  const std::size_t undo = e.active_tab()->undo.size();
  ASSERT_TRUE(execute_command(e, "fill.set", json(R"({"ids": [5], "color": "#FF0000"})")).has_value());
  EXPECT_EQ(fills_of(doc_of(e), 102), std::vector{kRed});
  // A synchronisation that pushed a step of its own would make this `undo + 2`, and the single
  // undo below would not bring both layers back.
  EXPECT_EQ(e.active_tab()->undo.size(), undo + 1);
  // Kept before the undo, so that the redo can be compared with the whole edited document and not
  // just with one fill.
  const DocHandle edited = e.active_tab()->document;

  ASSERT_TRUE(execute_command(e, "edit.undo", Value()).has_value());
  EXPECT_EQ(fills_of(doc_of(e), 102), fills_of(*before, 102));
  EXPECT_TRUE(document_meta_eq(doc_of(e), *before));

  ASSERT_TRUE(execute_command(e, "edit.redo", Value()).has_value());
  EXPECT_EQ(fills_of(doc_of(e), 102), std::vector{kRed});
  EXPECT_TRUE(document_meta_eq(doc_of(e), *edited));
}

}  // namespace
}  // namespace sketvane::engine

namespace sketvane::engine {
namespace {

// A picture component whose cross scales with it, inside a card whose auto
// layout stretches the picture, inside a wider instance of the card: when a
// later edit of the picture's main component rebuilds the card's instance,
// the stretched picture keeps its laid-out width and its cross still spans
// it, as it did before the edit.
TEST(InstanceEngine, AStretchedNestedInstanceKeepsItsChildrenFittedWhenRebuilt) {
  Engine e;
  add_tab(e, open_document(doc::Document("Cards")));
  // Runs a command and gives the "id" of its result, or 0 when it fails or returns none. A failure
  // is recorded with EXPECT, so the test goes on with id 0 until a later check stops it.
  const auto made = [&](std::string_view command, std::string_view args) {
    auto r = execute_command(e, command, json(args));
    EXPECT_TRUE(r) << command << ": " << (r ? "" : r.error().to_string());
    return r && r->find("id") ? value_as_node_id(*r->find("id")).value_or(0) : NodeId{0};
  };
  // For commands whose id is not needed; a failure is still reported, by `made`.
  const auto run = [&](std::string_view command, const std::string& args) { (void)made(command, args); };
  const auto width = [&](NodeId id) { return doc_of(e).node(id)->width; };
  const auto id_text = [](NodeId id) { return std::to_string(id); };

  const NodeId picture = made("node.create", R"({"type": "component", "name": "Picture", "width": 100, "height": 50})");
  // The cross starts at the picture's full 100 by 50 and scales both ways, so at any picture width
  // it should be exactly as wide as the picture.
  const NodeId cross = made("node.create", R"({"type": "rectangle", "parent": )" + id_text(picture) +
                                               R"(, "width": 100, "height": 50, "props": {"constraints": )"
                                               R"({"horizontal": "scale", "vertical": "scale"}}})");
  const NodeId card = made("node.create", R"({"type": "component", "name": "Card", "x": 300, "props": )"
                                          R"({"layout": "vertical", "padding": 10, "sizingH": "fixed", "width": 200}})");
  const NodeId inner = made("instance.create", R"({"component": )" + id_text(picture) + R"(, "parent": )" + id_text(card) + "}");
  run("node.set", R"({"ids": [)" + id_text(inner) + R"(], "props": {"sizingH": "fill"}})");
  // The card is fixed at 200 with a padding of 10 on both sides: 200 - 2 * 10 = 180 for a child
  // that fills it.
  ASSERT_EQ(width(inner), 180);
  const NodeId wide = made("instance.create", R"({"component": )" + id_text(card) + R"(, "y": 300})");
  run("node.set", R"({"ids": [)" + id_text(wide) + R"(], "props": {"width": 400}})");
  // These ids are read before the rebuild and used again after it, so the test also relies on the
  // rebuild keeping the ids of layers that were already there.
  const NodeId wide_picture = doc_of(e).node(wide)->children.to_vector().at(0);
  const NodeId wide_cross = doc_of(e).node(wide_picture)->children.to_vector().at(0);
  // The instance is 400 wide, so 400 - 2 * 10 = 380. Both widths are asserted before the edit, so
  // a failure further down points to the rebuild and not to the first layout.
  ASSERT_EQ(width(wide_picture), 380);
  ASSERT_EQ(width(wide_cross), 380);

  // A new layer in the picture's main component rebuilds the card's copy.
  run("node.create", R"({"type": "ellipse", "parent": )" + id_text(picture) + R"(, "width": 10, "height": 10})");
  // Proves that the ellipse reached the wide instance. Without this check the widths below would
  // also hold if nothing had been rebuilt.
  ASSERT_EQ(doc_of(e).node(wide_picture)->children.size(), 2u);
  EXPECT_EQ(width(wide_picture), 380);
  // A cross left at the main component's 100, or at the 180 of the card's own copy, would fail
  // here.
  EXPECT_EQ(width(wide_cross), 380);
  // Only the width was stretched, so the vertical scale leaves the height at 50.
  EXPECT_EQ(doc_of(e).node(wide_cross)->height, 50);
  EXPECT_EQ(width(cross), 100);
}

}  // namespace
}  // namespace sketvane::engine
