// Which variable a property of the selected layers is bound to.

#include "ui/widgets/property_field.hpp"

#include <gtest/gtest.h>

#include "doc/tree/tree.hpp"
#include "ui/a11y/a11y_state.hpp"
#include "ui/editor_app.hpp"
#include "ui/widgets/kit_test_support.hpp"

namespace sketvane::ui {
namespace {

// Two layers and two variables for them; nothing is bound until `bind` is called.
struct Fixture {
  doc::Document d;
  doc::NodeId a = 0, b = 0;
  Fixture() {
    a = doc::insert_new_node(d, 1, doc::NodeKind::of_type(doc::NodeType::Frame), "a", 0, 0, 10, 10).value();
    b = doc::insert_new_node(d, 1, doc::NodeKind::of_type(doc::NodeType::Frame), "b", 0, 0, 10, 10).value();
    d.variables.variables.push_back(doc::Variable{.id = "VariableID:1", .name = "spacing/md"});
    d.variables.variables.push_back(doc::Variable{.id = "VariableID:2", .name = "spacing/lg"});
  }
  // Writes the reference straight into the node without looking the variable up, which lets a test
  // point a layer at one that does not exist.
  void bind(doc::NodeId id, std::string variable) {
    d.node_mut(id).value()->rare_mut().bound["rowGap"] = variable;
  }
};

// Both layers have to agree and the variable has to exist. The "named by name" row shows that a
// variable's name, stored where an id would be, is resolved too.
TEST(PropertyBinding, OnlyWhenEveryLayerBindsTheSameExistingVariable) {
  const struct {
    const char* name;
    std::optional<std::string> a, b;
    std::optional<std::string> expected;
  } cases[] = {
      {"both to one", "VariableID:1", "VariableID:1", "spacing/md"},
      {"to different ones", "VariableID:1", "VariableID:2", std::nullopt},
      {"one unbound", "VariableID:1", std::nullopt, std::nullopt},
      {"named by name", "spacing/lg", "spacing/lg", "spacing/lg"},
      {"variable gone", "VariableID:9", "VariableID:9", std::nullopt},
  };
  // A fresh fixture for each row keeps its bindings out of the next; an empty optional leaves that
  // layer unbound.
  for (const auto& c : cases) {
    Fixture f;
    if (c.a) f.bind(f.a, *c.a);
    if (c.b) f.bind(f.b, *c.b);
    EXPECT_EQ(property_binding(f.d, {f.a, f.b}, "rowGap"), c.expected) << c.name;
  }
  // One layer is enough for an answer. A property it does not bind, an empty list, or an id that
  // is not in the document (999) gives none, even beside a layer that is bound.
  Fixture f;
  f.bind(f.a, "VariableID:1");
  EXPECT_EQ(property_binding(f.d, {f.a}, "rowGap"), "spacing/md");
  EXPECT_FALSE(property_binding(f.d, {f.a}, "strokeWeight"));
  EXPECT_FALSE(property_binding(f.d, {}, "rowGap"));
  EXPECT_FALSE(property_binding(f.d, {f.a, 999}, "rowGap"));
}

TEST(OpenBindingPicker, StoresALayersTargetAtTheAnchor) {
  WidgetMemory memory;
  // A new memory holds no picker, so the state compared below can only come from the call.
  EXPECT_FALSE(variable_picker_state(memory));
  open_binding_picker(memory, {4, 5}, "rowGap", PickerType::Float, {10, 34});
  EXPECT_EQ(variable_picker_state(memory), (VariablePickerState{.target = {PickerTarget::Layers{{4, 5}, "rowGap"}},
                                                                .anchor = {10, 34},
                                                                .expected_type = PickerType::Float}));
}

// Whether the field drew the chip of the variable this frame.
bool shows_chip(WidgetMemory& memory, WidgetId field) {
  for (const A11yNode& n : a11y_nodes(memory)) {
    // The chip is recognised by an id derived from the field's own, so another field's chip would
    // not count.
    if (n.id == child_id(field, "bound")) return true;
  }
  return false;
}

TEST(PropertyField, ChipOnlyWithAnOpenTabAndDetachRunsTheBindCommand) {
  Fixture f;
  f.bind(f.a, "VariableID:1");
  f.bind(f.b, "VariableID:1");
  const std::vector<doc::NodeId> ids{f.a, f.b};
  // The same layers and property are drawn in both passes; only the open tab differs, and it alone
  // decides whether the chip appears.
  for (bool with_tab : {false, true}) {
    EditorApp app(with_tab ? engine::Engine::from_document(f.d) : engine::Engine(), HostHooks{});
    testing::KitFrames ui;
    const WidgetId id = widget_id(with_tab ? "pf_tab" : "pf_none");
    // Gathers the response of every draw, however many frames the click takes.
    std::vector<FieldResponse> changes;
    const auto draw = [&] {
      changes.push_back(property_field(app, ids, "rowGap", id, LeadText{"W"}, 10.0, "", 120.0f, "Mixed"));
    };
    ui.frame(draw);
    EXPECT_EQ(shows_chip(ui.memory(), id), with_tab);
    if (!with_tab) continue;
    // The detach button at the chip's right end.
    ui.click(118, 22, draw);
    // Detaching must not be reported as an edit of the number in any frame.
    for (const FieldResponse& c : changes) EXPECT_EQ(c, (FieldResponse{FieldUnchanged{}}));
    // One "variable.bind" for both layers: it either ran and the binding is
    // gone, or it failed and said which command.
    const doc::Document& after = *app.engine.active_tab()->document;
    // Asks the active tab's document, the one `property_field` looks in, rather than the
    // fixture's.
    const bool unbound = !property_binding(after, ids, "rowGap");
    const bool named = app.last_error && app.last_error->find("variable.bind") != std::string::npos;
    EXPECT_TRUE(unbound || named) << app.last_error.value_or("");
  }
}

}  // namespace
}  // namespace sketvane::ui
