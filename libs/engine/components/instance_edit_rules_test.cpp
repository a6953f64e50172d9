/*
 * Runs edits on copies of fixture documents and compares the rules' messages word for word. In the
 * main table the fixture is built, an optional setup is applied, the document is copied, and only
 * the copy is changed, so the difference between the two is exactly the edit under test. Separate
 * tests cover the library page, the changed list, and drags and drops, where `reparent_allowed`
 * has to agree with the structure rule.
 */
#include "engine/components/instance_edit_rules.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "doc/tree/tree.hpp"
#include "engine/components/instance_test_support.hpp"

namespace sketvane::engine {
namespace {

using doc::Document;
using doc::Node;
using doc::NodeKind;
using doc::NodeType;

// The id must be in the document, since the pointer is used unchecked.
Node& edit(Document& d, NodeId id) { return *d.get_node_mut(id); }

const std::string kCardChildren =
    "layers can't be added, removed or reordered inside the instance \"Card\": edit its main component, or detach "
    "the instance first";
std::string locked(std::string_view phrase) {
  return std::string(phrase) +
         " comes from the main component in an instance: edit the main component, or detach the instance";
}

// The rules' answer for an edit: the children message first, then the
// property message, "" for none.
std::string answer(const Document& before, const Document& after) {
  // The children rule runs over all changed layers before any property is looked at, so its
  // message hides a property message of a smaller id.
  if (auto m = check_instance_children(before, after)) return *m;
  if (auto m = check_instance_properties(before, after)) return *m;
  return "";
}

NodeId add_rectangle(Document& d, NodeId parent) {
  Node r = Node::make(d.take_node_id(), NodeKind::of_type(NodeType::Rectangle), "New", 5, 5);
  // A failed insertion ends here through `value()` rather than leaving an unchanged document that
  // would pass as allowed.
  return doc::insert_node(d, std::move(r), parent).value();
}

void set_auto_resize(Document& d, NodeId id, doc::TextAutoResize mode) {
  edit(d, id).as<NodeKind::Text>()->auto_resize = mode;
}

struct Case {
  std::string_view what;
  std::string_view fixture;  // "card" (nested.json, instance 30) or "dialog" (slots.json, instance 20)
  std::function<void(Document&)> setup;  // applied before the edit, on both sides
  std::function<void(Document&)> change;
  std::string message;
};

TEST(InstanceEditRules, EditsInsideAnInstance) {
  const Case cases[] = {
      {"adding a layer to a frame inside an instance", "card", nullptr,
       [](Document& d) { add_rectangle(d, 100); }, kCardChildren},
      {"reordering the instance's own children", "card", nullptr,
       [](Document& d) {
         // Both ids are read before the first write, which overwrites entry 0. The list ends with
         // the same layers in another order, which the rule refuses because it compares the lists
         // in order.
         doc::ChildList& kids = edit(d, 30).children;
         const NodeId first = kids[0];
         const NodeId second = kids[1];
         kids.set(0, second);
         kids.set(1, first);
       },
       kCardChildren},
      {"removing a layer of the nested instance names the nearest instance", "card", nullptr,
       [](Document& d) { (void)doc::remove_node(d, 105); },
       "layers can't be added, removed or reordered inside the instance \"Badge\": edit its main component, "
       "or "
       "detach the instance first"},
      {"adding a layer to a slot frame of the instance", "dialog", nullptr,
       [](Document& d) { add_rectangle(d, 100); }, ""},
      {"adding a layer into content that replaced the slot's content", "dialog",
       [](Document& d) {
         // The "slot" override makes the frame's content the instance's own, so an addition two
         // levels down, in layer 500, is free as well.
         edit(d, 100).rare_mut().overrides.insert("slot");
         (void)doc::insert_node(d, Node::make(500, NodeKind::of_type(NodeType::Frame), "Mine", 50, 50), 100).value();
       },
       [](Document& d) { add_rectangle(d, 500); }, ""},
      {"adding a layer to a main component's frame", "card", nullptr,
       [](Document& d) { add_rectangle(d, 3); }, ""},
      {"the gap, padding and alignment of an auto-layout frame", "card", nullptr,
       [](Document& d) {
         // Gap, padding and alignment are reset on both sides before the settings are compared, so
         // the two layouts come out equal.
         auto l = *edit(d, 100).layout;
         l.gap = 30;
         l.padding = {1, 2, 3, 4};
         l.main_align = doc::MainAlign::Center;
         edit(d, 100).layout = l;
       },
       ""},
      {"the direction of an auto-layout frame", "card", nullptr,
       [](Document& d) {
         auto l = *edit(d, 100).layout;
         l.mode = doc::LayoutMode::Vertical;
         edit(d, 100).layout = l;
       },
       locked("The auto layout direction")},
      {"turning auto layout off", "card", nullptr, [](Document& d) { edit(d, 100).layout = std::nullopt; },
       locked("The auto layout direction")},
      {"turning on wrap", "card", nullptr,
       [](Document& d) {
         // The mode is untouched, so the direction check passes and the check of the remaining
         // settings answers.
         auto l = *edit(d, 100).layout;
         l.wrap = true;
         edit(d, 100).layout = l;
       },
       locked("This auto layout setting")},
      {"the direction of the main component's frame", "card", nullptr,
       [](Document& d) {
         // Layer 3 is part of the main component and has no instance above it, so no source is
         // consulted.
         auto l = *edit(d, 3).layout;
         l.mode = doc::LayoutMode::Vertical;
         edit(d, 3).layout = l;
       },
       ""},
      {"the same direction change on the main frame and its copy", "card", nullptr,
       [](Document& d) {
         // The copy differs from before, but so does its source, and the rule asks only whether
         // both changed, not whether they now agree.
         for (NodeId id : {NodeId{3}, NodeId{100}}) {
           auto l = *edit(d, id).layout;
           l.mode = doc::LayoutMode::Vertical;
           edit(d, id).layout = l;
         }
       },
       ""},
      {"moving a layer inside an instance", "card", nullptr,
       [](Document& d) { edit(d, 105).transform.e += 3; }, locked("A layer's position")},
      {"a layer moved by its auto-layout parent", "card", nullptr,
       [](Document& d) { edit(d, 102).transform.e += 3; }, ""},
      {"a layer moved because the instance was resized", "card", nullptr,
       [](Document& d) {
         // The instance is an ancestor of 105, and its new width is enough to explain the move.
         edit(d, 30).width += 20;
         edit(d, 105).transform.e += 3;
       },
       ""},
      {"an automatically sized text grows", "card",
       [](Document& d) { set_auto_resize(d, 106, doc::TextAutoResize::WidthAndHeight); },
       [](Document& d) { edit(d, 106).width += 12; }, ""},
      {"a text of fixed size grows", "card",
       [](Document& d) { set_auto_resize(d, 106, doc::TextAutoResize::None); },
       [](Document& d) { edit(d, 106).width += 12; }, locked("A layer's size")},
      {"a text of automatic height gets wider", "card",
       [](Document& d) { set_auto_resize(d, 106, doc::TextAutoResize::Height); },
       [](Document& d) { edit(d, 106).width += 12; }, locked("A layer's size")},
      {"a layer's constraints", "card", nullptr,
       [](Document& d) { edit(d, 105).constraints.horizontal = doc::HConstraint::Right; },
       locked("A layer's constraints")},
      {"a layer's resizing", "card", nullptr,
       [](Document& d) {
         auto cl = edit(d, 105).child_layout.get();
         cl.min_w = 4;
         edit(d, 105).child_layout = cl;
       },
       locked("A layer's resizing")},
      {"the instance itself moves and grows", "card", nullptr,
       [](Document& d) {
         // An instance outside any other leaves `instance_locked_property` before position, size
         // and constraints are compared.
         edit(d, 30).transform.e += 7;
         edit(d, 30).width += 7;
         edit(d, 30).constraints.vertical = doc::VConstraint::Bottom;
       },
       ""},
      {"the instance's own direction is compared with its main component", "card", nullptr,
       [](Document& d) {
         // The outer instance is exempt from the geometry checks but not from those on auto
         // layout, which come before the exemption.
         doc::AutoLayout l;
         l.mode = doc::LayoutMode::Vertical;
         edit(d, 30).layout = l;
       },
       locked("The auto layout direction")},
      {"a layer that takes another source passes", "card", nullptr,
       [](Document& d) {
         // The same move is refused in an earlier case; here the new source ends the check before
         // the positions are compared.
         edit(d, 105).transform.e += 3;
         edit(d, 105).cold_mut().source = 14;
       },
       ""},
      {"moving a layer of the slot's default content", "dialog", nullptr,
       [](Document& d) { edit(d, 101).transform.e += 3; }, locked("A layer's position")},
      {"moving replaced slot content", "dialog",
       [](Document& d) { edit(d, 100).rare_mut().overrides.insert("slot"); },
       [](Document& d) { edit(d, 101).transform.e += 3; }, ""},
      {"the smallest offending id gives the message, children first", "card", nullptr,
       [](Document& d) {
         // Layer 102 has the smallest id, but what changed there is a property; 104 is the one
         // with a changed children list, and that rule goes first.
         edit(d, 105).transform.e += 3;
         add_rectangle(d, 104);
         edit(d, 102).constraints.horizontal = doc::HConstraint::Right;
       },
       "layers can't be added, removed or reordered inside the instance \"Badge\": edit its main component, "
       "or "
       "detach the instance first"},
      {"of two locked properties the smaller id wins", "card", nullptr,
       [](Document& d) {
         // The edits come in the order 105, 102, yet 102 answers: ids decide, not the order of
         // edits.
         edit(d, 105).transform.e += 3;
         edit(d, 102).constraints.horizontal = doc::HConstraint::Right;
       },
       locked("A layer's constraints")},
  };
  for (const Case& c : cases) {
    Document before =
        c.fixture == "card" ? fixtures::built_instance("nested.json", 30) : fixtures::built_instance("slots.json", 20);
    if (c.setup) c.setup(before);
    // Taken before the copy, so `after.changed` starts without the layers the setup touched.
    before.take_changed();
    Document after = before;
    c.change(after);
    EXPECT_EQ(answer(before, after), c.message) << c.what;
  }
}

TEST(InstanceEditRules, TheLibraryComponentsPageIsNeverRefused) {
  Document before = fixtures::built_instance("nested.json", 30);
  Document after = before;
  add_rectangle(after, 100);
  // The refusal is asserted first, so the empty answer below can only come from the page's new
  // role.
  ASSERT_EQ(answer(before, after), kCardChildren);
  // Page 1 becomes the hidden page that keeps library copies.
  for (Document* d : {&before, &after}) {
    d->pages.clear();
    d->libraries.make_mut().store = 1;
  }
  EXPECT_EQ(answer(before, after), "");
}

TEST(InstanceEditRules, OnlyChangedLayersAreLookedAt) {
  Document before = fixtures::built_instance("nested.json", 30);
  Document after = before;
  add_rectangle(after, 100);
  // The rectangle is still in the tree; with an empty changed list the rules have no layer to
  // visit.
  after.changed.clear();
  EXPECT_EQ(answer(before, after), "");
}

TEST(InstanceEditRules, DragsAndDrops) {
  const Document d = fixtures::built_instance("nested.json", 30);
  const Document dialog = fixtures::built_instance("slots.json", 20);
  struct Move {
    std::string_view what;
    const Document* start;
    std::function<void(Document&)> move;
    NodeId layer;
    bool allowed;
  };
  auto move_to = [](NodeId id, NodeId parent) {
    // A failed `ASSERT_TRUE` leaves only this lambda, so the checks in the loop below still run.
    return [=](Document& doc) { ASSERT_TRUE(doc::move_node(doc, id, parent).has_value()); };
  };
  const Move moves[] = {
      {"staying in place", &d, [](Document&) {}, 105, true},
      {"reordering inside an instance", &d,
       [](Document& doc) { ASSERT_TRUE(doc::reorder_node(doc, 102, 0).has_value()); }, 102, false},
      {"out of an instance frame", &d, move_to(102, 1), 102, false},
      {"into an instance frame", &d, move_to(14, 100), 14, false},
      {"between frames of a main component", &d, move_to(5, 2), 5, true},
      {"into the slot frame", &dialog, move_to(5, 100), 5, true},
      {"out of the slot frame", &dialog, move_to(101, 1), 101, true},
  };
  // A drag asks of the moved layer what an edit command's rule check asks
  // of every changed one.
  for (const Move& m : moves) {
    Document second = *m.start;
    m.move(second);
    EXPECT_EQ(reparent_allowed(*m.start, second, m.layer), m.allowed) << m.what;
    // The structure rule also checks nesting, so an allowed move must not put a component inside
    // itself either.
    EXPECT_EQ(!instance_structure_rule(*m.start, second, {}).has_value(), m.allowed) << m.what;
  }

  Document groups = d;
  Node g = Node::make(groups.take_node_id(), NodeKind::of_type(NodeType::Group), "G", 5, 5);
  // Both new layers go directly on page 1, outside any instance, so their refusal comes from their
  // type.
  const NodeId group = doc::insert_node(groups, std::move(g), 1).value();
  Node b = Node::make(groups.take_node_id(), NodeKind::of_type(NodeType::BooleanOp), "B", 5, 5);
  const NodeId boolean = doc::insert_node(groups, std::move(b), 1).value();
  // In the dialog fixture, instance 20 itself takes no drops while its slot frame 100 does; layer
  // 100 of the other fixture is an ordinary locked frame.
  const struct {
    const Document* doc;
    NodeId id;
    bool refused;
  } drops[] = {{&groups, group, true}, {&groups, boolean, true}, {&d, 30, true},   {&d, 100, true},
               {&d, 3, false},         {&d, 1, false},           {&dialog, 100, false}, {&dialog, 20, true}};
  for (const auto& drop : drops) EXPECT_EQ(refuses_dropped_layers(*drop.doc, drop.id), drop.refused) << drop.id;
}

}  // namespace
}  // namespace sketvane::engine
