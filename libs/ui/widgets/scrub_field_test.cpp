// The numeric field: what typing, dragging, stepping and binding report.

#include "ui/widgets/scrub_field.hpp"

#include <gtest/gtest.h>

#include "ui/a11y/a11y_state.hpp"
#include "ui/widgets/kit_test_support.hpp"

namespace sketvane::ui {
namespace {

using testing::KitFrames;

// "W" would need 12 + 7 = 19 and is raised to the minimum of 24; "abc" needs 12 + 21 = 33. Icons
// have a fixed width, and a hidden lead is as narrow as none but keeps its name.
TEST(LeadWidth, CountsCharactersOfTextLeads) {
  EXPECT_EQ(lead_width(LeadText{"W"}), 24.0f);
  EXPECT_EQ(lead_width(LeadText{"abc"}), 33.0f);
  EXPECT_EQ(lead_width(LeadText{"\u00c4\u00d6\u00dc"}), 33.0f);  // three characters, six bytes
  EXPECT_EQ(lead_width(LeadIcon{Icon::Opacity, "Opacity"}), 24.0f);
  EXPECT_EQ(lead_width(LeadNone{}), 6.0f);
  EXPECT_EQ(lead_width(LeadHidden{"Gap"}), 6.0f);
  EXPECT_EQ(lead_accessible_name(LeadText{"W"}), "Width");
  EXPECT_EQ(lead_accessible_name(LeadText{"H"}), "Height");
  EXPECT_EQ(lead_accessible_name(LeadText{"X"}), "X");
  EXPECT_EQ(lead_accessible_name(LeadHidden{"Gap"}), "Gap");
  EXPECT_EQ(lead_accessible_name(LeadNone{}), "");
}

// With a value, operators and expressions resolve to a number: "+5" on 10 gives 15. Without one,
// an operator is passed on as arithmetic for each layer, so "-10%" becomes a multiplication by
// 0.9. Text that gives no usable number, such as a division by zero, reports nothing. The two
// "50%" rows reach 50 by different routes: as a plain number in a percent field, and as half of
// 100 elsewhere.
TEST(CommitFieldText, WhatATypedTextReports) {
  const struct {
    const char* buffer;
    const char* kept;
    std::optional<double> value;
    const char* unit;
    FieldResponse expected;
  } cases[] = {
      {"10", "10", 10.0, "", FieldUnchanged{}},  // unchanged text: nothing
      {"7", "", std::nullopt, "", FieldEdit{7}},
      {"+5", "10", 10.0, "", FieldEdit{15}},
      {"/0", "10", 10.0, "", FieldUnchanged{}},
      {"1/0", "10", 10.0, "", FieldUnchanged{}},
      {"(1+2)*3", "10", 10.0, "", FieldEdit{9}},
      {"1,5", "10", 10.0, "", FieldEdit{1.5}},
      {"50%", "100", 100.0, "%", FieldEdit{50}},
      {"50%", "100", 100.0, "", FieldEdit{50}},  // half of the value
      {"*2", "", std::nullopt, "", FieldArithmetic{ArithOp::Multiply, 2}},
      {"/0", "", std::nullopt, "", FieldUnchanged{}},
      {"-10%", "", std::nullopt, "", FieldArithmetic{ArithOp::Multiply, 0.9}},
      {"abc", "10", 10.0, "", FieldUnchanged{}},
      {"", "10", 10.0, "", FieldUnchanged{}},
      {"*1e308", "", std::nullopt, "", FieldUnchanged{}},  // not a number: the "e" ends it
  };
  for (const auto& c : cases) {
    const FieldResponse got = commit_field_text(c.buffer, c.kept, c.value, c.unit);
    // Stops at a wrong alternative, because the std::get calls below would throw on it.
    ASSERT_EQ(got.index(), c.expected.index()) << c.buffer;
    if (const auto* set = std::get_if<FieldEdit>(&got)) {
      // Only the number is compared here, not the two drag flags of the edit.
      EXPECT_DOUBLE_EQ(set->value, std::get<FieldEdit>(c.expected).value) << c.buffer;
    } else if (const auto* op = std::get_if<FieldArithmetic>(&got)) {
      EXPECT_EQ(op->op, std::get<FieldArithmetic>(c.expected).op) << c.buffer;
      EXPECT_DOUBLE_EQ(op->value, std::get<FieldArithmetic>(c.expected).value) << c.buffer;
    }
  }
}

TEST(StepFieldText, ArrowsWhileTypingStepTheTypedNumber) {
  // The typed 12 is stepped, not the field's value of 30.
  const auto down = step_field_text("12", 30.0, "", -1);
  EXPECT_EQ(down.change, (FieldResponse{FieldEdit{11}}));
  EXPECT_EQ(down.text, "11");
  // The operator is applied first and the step after it: 5 × 2 = 10, then 10 + 1 = 11.
  const auto op = step_field_text("*2", 5.0, "", 1);
  EXPECT_EQ(op.change, (FieldResponse{FieldEdit{11}}));
  // Without a value "*2" has no result to step. The arrow is reported as a plain addition of 10,
  // and no new text comes back, so the box keeps what was typed.
  const auto mixed = step_field_text("*2", std::nullopt, "", 10);
  EXPECT_EQ(mixed.change, (FieldResponse{FieldArithmetic{ArithOp::Add, 10}}));
  EXPECT_FALSE(mixed.text);
  const auto unreadable = step_field_text("abc", 5.0, "", 1);
  EXPECT_EQ(unreadable.change, (FieldResponse{FieldUnchanged{}}));
  EXPECT_FALSE(unreadable.text);
  EXPECT_EQ(step_field_text("/0", 5.0, "", 1).change, (FieldResponse{FieldUnchanged{}}));
}

// A field at (10, 10), 120 wide: lead "W" over x 10..34, value area to 130.
struct Field {
  WidgetId id;
  // Stays as the test set it, since reports are only recorded and not applied. Later frames of a
  // drag or an edit therefore still see the old number.
  std::optional<double> value = 10.0;
  std::string unit;
  double step = 1.0;
  FieldBinding binding = NotBindable{};
  FieldLead lead = LeadText{"W"};
  ScrubResult last;
  // Holds just the frames that reported a change, in order, so its size is the number of reports;
  // last is overwritten by every frame.
  std::vector<FieldResponse> changes;

  explicit Field(std::string_view name) : id(widget_id(name)) {}
  // The returned function refers to this object, which must outlive the frames drawn with it.
  std::function<void()> draw() {
    return [this] {
      last = scrub_field(id, lead, value, unit, 120.0f, step, binding, "Mixed");
      if (!std::holds_alternative<FieldUnchanged>(last.change)) changes.push_back(last.change);
    };
  }
  // Sets the keyboard focus before every frame, for tests that need the value area focused without
  // a click that would open it for typing.
  std::function<void()> draw_focused() {
    return [this] {
      testing::focus_widget(child_id(id, "field"));
      draw()();
    };
  }
};

// Press on the lead, move right in steps, release.
void drag_lead(KitFrames& ui, Field& f, float distance, bool shift, bool alt) {
  ui.move_to(20, 20);
  ui.frame(f.draw());
  ui.io().MouseDown[0] = true;
  ui.frame(f.draw());
  // Moves 5 points per frame. With ImGui's default drag threshold of 6, a distance of 10 begins to
  // count as a drag only at the second move, and the field must still report the full 10 from the
  // press.
  for (float moved = 5; moved <= distance; moved += 5) {
    ui.move_to(20 + moved, 20);
    ui.io().KeyShift = shift;
    ui.io().KeyAlt = alt;
    ui.frame(f.draw());
  }
  ui.io().MouseDown[0] = false;
  // The modifiers stay down on the release frame, because the field reads Alt again when it
  // computes the final value.
  ui.io().KeyShift = shift;
  ui.io().KeyAlt = alt;
  ui.frame(f.draw());
}

// From 10 over 10 points with step 1: plain adds 10, Shift ten times as much for 110, Alt a tenth
// for 11, and both together cancel out to 20. With step 0.1 and Alt it is 10 × 0.1 × 0.1 = 0.1,
// giving 10.1.
TEST(ScrubField, DraggingTheLeadWithModifiers) {
  const struct {
    bool shift, alt;
    double step;
    float distance;
    double expected;
  } cases[] = {
      {false, false, 1, 10, 20}, {true, false, 1, 10, 110},    {false, true, 1, 10, 11},
      {true, true, 1, 10, 20},   {false, true, 0.1, 10, 10.1},
  };
  for (const auto& c : cases) {
    KitFrames ui;
    Field f("drag_" + std::to_string(c.shift) + std::to_string(c.alt) + std::to_string(c.step));
    f.step = c.step;
    drag_lead(ui, f, c.distance, c.shift, c.alt);
    ASSERT_FALSE(f.changes.empty());
    const auto& released = std::get<FieldEdit>(f.changes.back());
    EXPECT_TRUE(released.scrubbing);
    EXPECT_TRUE(released.released);
    EXPECT_DOUBLE_EQ(released.value, c.expected) << c.shift << c.alt << c.step;
    // Every earlier report came from the drag and was not a release.
    const auto& before = std::get<FieldEdit>(f.changes[f.changes.size() - 2]);
    EXPECT_TRUE(before.scrubbing);
    EXPECT_FALSE(before.released);
    // The release repeats the value of the last drag frame; a difference would make the number
    // jump when the button is let go.
    EXPECT_DOUBLE_EQ(before.value, released.value);
  }
}

// The helper passes no mixed_start, so the field has no number for the drag to begin at.
TEST(ScrubField, AFieldWithoutAValueDoesNotScrub) {
  KitFrames ui;
  Field f("no_scrub");
  f.value = std::nullopt;
  drag_lead(ui, f, 20, false, false);
  EXPECT_TRUE(f.changes.empty());
}

TEST(ScrubField, TypingEnterEscapeAndClickingAway) {
  enum class End { Enter, Escape, ClickAway };
  const struct {
    const char* name;
    const char* typed;  // replaces the selected number
    End end;
    std::optional<double> expected;
  } cases[] = {
      {"enter", "+5", End::Enter, 15},
      {"untouched", "", End::Enter, std::nullopt},  // the text equals the kept one
      {"escape", "99", End::Escape, std::nullopt},
      {"away", "*3", End::ClickAway, 30},
  };
  for (const auto& c : cases) {
    KitFrames ui;
    Field f(std::string("typing_") + c.name);
    // The point (80, 20) lies in the value area, right of the lead that ends at 34. Opening it
    // this way selects the number, so the typed text replaces it: "+5" is read as an operator on
    // 10, not as "10+5".
    ui.start_typing(80, 20, f.draw());
    if (*c.typed) ui.type(c.typed, f.draw());
    if (c.end == End::ClickAway) {
      ui.click(400, 400, f.draw());
    } else {
      ui.press_key(c.end == End::Enter ? ImGuiKey_Enter : ImGuiKey_Escape, f.draw());
    }
    // One more frame, to catch a second report after the edit has ended; the size check below
    // allows exactly one.
    ui.frame(f.draw());
    if (c.expected) {
      ASSERT_EQ(f.changes.size(), 1u) << c.name;
      EXPECT_EQ(f.changes[0], (FieldResponse{FieldEdit{*c.expected}})) << c.name;
    } else {
      EXPECT_TRUE(f.changes.empty()) << c.name;
    }
    // All three ways out must remove the entry, or the field would still be in typing mode on its
    // next frame.
    EXPECT_FALSE(ui.memory().get<std::string>(child_id(f.id, "editing"))) << c.name;
  }
}

TEST(ScrubField, TypingIntoAFocusedFieldReplacesTheNumber) {
  KitFrames ui;
  Field f("type_focused");
  ui.frame(f.draw_focused());
  // The character that opens the field is also the first of the new text, so the old 10 is gone at
  // once.
  ui.type("5", f.draw_focused());
  EXPECT_EQ(ui.memory().get<std::string>(child_id(f.id, "editing")), "5");
  // Drawn without forcing the focus back to the value area, so that the text box can keep it. The
  // "6" must then be appended, giving 56; had the "5" been selected, the result would be 6.
  ui.frames(2, f.draw());
  ui.type("6", f.draw());
  ui.press_key(ImGuiKey_Enter, f.draw());
  ASSERT_EQ(f.changes.size(), 1u);
  EXPECT_EQ(f.changes[0], (FieldResponse{FieldEdit{56}}));
}

// A field without a unit takes the stored nudge of 2, or 20 with Shift: 10 becomes 12, 30 or 8. A
// percent field ignores the nudge and moves by its own step of 1, or ten steps with Shift.
TEST(ScrubField, ArrowKeysStepByNudgeOrByTheStep) {
  const struct {
    const char* unit;
    bool shift;
    bool up;
    double expected;
  } cases[] = {
      {"", false, true, 12},  {"", true, true, 30},  {"", false, false, 8},
      {"%", false, true, 11}, {"%", true, true, 20},
  };
  for (const auto& c : cases) {
    KitFrames ui;
    store_field_nudge(ui.memory(), 2, 20);
    Field f(std::string("arrow") + c.unit + std::to_string(c.shift) + std::to_string(c.up));
    f.unit = c.unit;
    ui.frame(f.draw_focused());
    ui.press_key(c.up ? ImGuiKey_UpArrow : ImGuiKey_DownArrow, f.draw_focused(), c.shift);
    ASSERT_EQ(f.changes.size(), 1u) << c.unit << c.shift;
    EXPECT_EQ(f.changes[0], (FieldResponse{FieldEdit{c.expected}})) << c.unit << c.shift;
  }
  // This run stores no nudge, so the step of 0.5 applies, and without a value it is reported as an
  // addition.
  KitFrames ui;
  Field mixed("arrow_mixed");
  mixed.value = std::nullopt;
  mixed.step = 0.5;
  ui.frame(mixed.draw_focused());
  ui.press_key(ImGuiKey_UpArrow, mixed.draw_focused());
  ASSERT_EQ(mixed.changes.size(), 1u);
  EXPECT_EQ(mixed.changes[0], (FieldResponse{FieldArithmetic{ArithOp::Add, 0.5}}));
}

TEST(ScrubField, ArrowDownWhileTypingShowsTheSteppedNumberSelected) {
  KitFrames ui;
  Field f("arrow_editing");
  f.value = 12;
  ui.start_typing(80, 20, f.draw());
  ui.press_key(ImGuiKey_DownArrow, f.draw());
  ASSERT_EQ(f.changes.size(), 1u);
  EXPECT_EQ(f.changes[0], (FieldResponse{FieldEdit{11}}));
  EXPECT_EQ(ui.memory().get<std::string>(child_id(f.id, "editing")), "11");
  EXPECT_EQ(ui.memory().get<std::string>(child_id(f.id, "kept")), "11");
  // The box reads its request to select all before the arrow key is handled, so the stepped text
  // appears selected one frame after the key.
  ui.frame(f.draw());
  const ImGuiInputTextState& state = ImGui::GetCurrentContext()->InputTextState;
  // "11" is two characters long, and a selection from 0 to 2 covers all of it, so the next typed
  // digit would replace the number.
  EXPECT_EQ(state.CurLenW, 2);
  EXPECT_EQ(state.Stb.select_start, 0);
  EXPECT_EQ(state.Stb.select_end, 2);
  // Enter now reports nothing more: the text equals the kept one.
  ui.press_key(ImGuiKey_Enter, f.draw());
  EXPECT_EQ(f.changes.size(), 1u);
}

TEST(ScrubField, BindButtonAppearsWithThePointerAndOpensThePicker) {
  KitFrames ui;
  Field f("bind");
  f.binding = Unbound{};
  // The button sits at (130 - 11, 22): drawn only while the pointer is in the row.
  ui.move_to(400, 400);
  const auto vertices_far = [&] {
    ui.frame(f.draw());
    return ImGui::GetDrawData()->TotalVtxCount;
  }();
  ui.move_to(60, 20);
  ui.frame(f.draw());
  const int vertices_near = ImGui::GetDrawData()->TotalVtxCount;
  EXPECT_GT(vertices_near, vertices_far);
  ui.click(119, 22, f.draw());
  // The picker's anchor is the field's lower left corner: x 10 and y 10 + 24 = 34.
  EXPECT_EQ(f.last.bind, (BindAction{OpenPicker{{10, 34}}}));
  EXPECT_TRUE(f.changes.empty());
}

TEST(ScrubField, ABoundFieldShowsOnlyTheChip) {
  KitFrames ui;
  Field f("bound");
  f.binding = BoundVariable{"spacing/md"};
  // The same gesture that scrubs an unbound field; with a variable bound it must leave no report
  // at all.
  drag_lead(ui, f, 20, false, false);
  ui.click(60, 20, f.draw());
  EXPECT_TRUE(f.changes.empty());
  // A click on the chip itself opens the picker to choose another variable, at the same corner as
  // the bind button does.
  EXPECT_EQ(f.last.bind, (BindAction{OpenPicker{{10, 34}}}));
  // The detach button at the right end.
  ui.click(118, 22, f.draw());
  EXPECT_EQ(f.last.bind, (BindAction{DetachVariable{}}));
}

TEST(ScrubField, AnnouncesItsNameAndValue) {
  KitFrames ui;
  Field f("a11y");
  f.value = 12.3456;
  f.unit = "px";
  ui.frames(2, f.draw_focused());
  EXPECT_EQ(a11y_label(ui.memory()), "Width");
  bool found = false;
  for (const A11yNode& n : a11y_nodes(ui.memory())) {
    // The node is published under the id of the value area, not under the field's own id.
    if (n.id != child_id(f.id, "field")) continue;
    found = true;
    EXPECT_EQ(n.label, "Width");
    // The announced number is rounded to two decimals as on screen, and the unit follows without a
    // space.
    EXPECT_EQ(n.value, "12.35px");
  }
  EXPECT_TRUE(found);
}

}  // namespace
}  // namespace sketvane::ui
