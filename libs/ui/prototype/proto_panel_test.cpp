// The Prototype tab without a selection, drawn in a toolkit context of its
// own with a real editor application: the flows' commands, the settings
// rows and the rules by which they turn typed values into commands; and the
// per-window state the prototype editor shares.

#include "ui/prototype/proto_panel.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "doc/tree/tree.hpp"
#include "ui/a11y/a11y_state.hpp"
#include "ui/editor_app.hpp"
#include "ui/prototype/proto_interactions.hpp"
#include "ui/translate.hpp"
#include "ui/widgets/kit_test_support.hpp"

namespace sketvane::ui {
namespace {

using namespace testing;

// The target is one value in the widget memory under a fixed id, so the second set replaces {7, 2}
// with {7, 0} instead of adding to it, and setting nullopt clears it.
TEST(InteractionEditorState, OneTargetPerWindowAndAbsentForOtherTypes) {
  WidgetMemory memory;
  EXPECT_FALSE(interaction_editor_target(memory));
  set_interaction_editor(memory, InteractionEditorTarget{7, 2});
  set_interaction_editor(memory, InteractionEditorTarget{7, 0});
  EXPECT_EQ(interaction_editor_target(memory), (InteractionEditorTarget{7, 0}));
  set_interaction_editor(memory, std::nullopt);
  EXPECT_FALSE(interaction_editor_target(memory));
  // The same id now holds a string. Reads from the memory are typed, so the target must come back
  // absent and the string must not be taken for one.
  memory.store(widget_id("proto_editor"), std::string("someone else's"));
  EXPECT_FALSE(interaction_editor_target(memory)) << "a value of another type is no target";
  // The recording flag is a plain bool under an id of its own, the one proto_trigger.cpp writes.
  // It is off as long as nothing is stored there.
  EXPECT_FALSE(key_capture_active(memory));
  memory.store(widget_id("proto_key_capture"), true);
  EXPECT_TRUE(key_capture_active(memory));
}

// Because the press happens before the button exists, the toolkit never sees a full press and
// release on it. The button has to count the release over its square by itself.
TEST(ProtoIconButton, ACompletedClickWhileHoveredCountsEvenWithoutTheToolkitsClick) {
  KitFrames ui;
  const Rect square{100, 100, 124, 124};
  // While this is false the frames run without the button, which is how the press is made to miss
  // it.
  bool drawn = false;
  int pressed = 0;
  const auto draw = [&] {
    a11y_begin_frame(ui.memory(), false);
    if (drawn && proto_icon_button(widget_id("b"), square, Icon::Play, "Present this flow")) ++pressed;
  };
  // The press lands while the button is not there; it is drawn under the
  // pointer for the release.
  ui.move_to(112, 112);
  ui.frame(draw);
  ui.io().MouseDown[0] = true;
  ui.frame(draw);
  drawn = true;
  ui.frame(draw);
  ui.io().MouseDown[0] = false;
  // This is the release frame, the one in which the count may rise. The frame before it, with the
  // mouse still down over the button, must add nothing.
  ui.frame(draw);
  EXPECT_EQ(pressed, 1);
  // A plain click counts once.
  ui.click(112, 112, draw);
  // Here the toolkit's own click and the button's own test can both be true. The count must go
  // from 1 to 2, not to 3.
  EXPECT_EQ(pressed, 2);
  EXPECT_TRUE(a11y_rect(ui.memory(), A11yRole::Button, "Present this flow"));
  // A click beside it does not.
  ui.click(140, 112, draw);
  EXPECT_EQ(pressed, 2);
}

// The row runs from x = 10 to 10 + width around y = 50, and the buttons are 24-point squares,
// reaching 12 points to each side of their centres. At width 240 the right edge is 250, so the
// preview button is centred on 206 and the remove button on 230.
TEST(FlowRowRects, ButtonsKeepTheirDistancesFromTheEdges) {
  for (const float width : {240.0f, 120.0f, 60.0f}) {
    const FlowRowRects r = flow_row_rects(10, 10 + width, 50);
    // The present button hangs on the left edge, so its rectangle is the same at all three widths:
    // centred 24 points in, at x = 34.
    EXPECT_EQ(r.present, (Rect{22, 38, 46, 62})) << width;
    EXPECT_EQ(r.preview.max_x - 12, 10 + width - 44) << width;
    EXPECT_EQ(r.remove.max_x - 12, 10 + width - 20) << width;
    EXPECT_EQ(r.name.min_x, 52.0f);
    // The name ends 64 points before the right edge but never before its own start. Width 240
    // gives 52 to 186 and width 120 gives 52 to 66. At width 60 the end would be 6, so it is held
    // at 52 and the name has no width left.
    EXPECT_EQ(r.name.max_x, std::max(52.0f, 10 + width - 64)) << "only the name shrinks";
    EXPECT_EQ(r.name.max_y - r.name.min_y, 18.0f);
  }
}

// The line is trimmed before it is judged: blanks and tabs alone give no line at all, and the
// spaces around a word are dropped.
TEST(FlowDescriptionLine, NoneForWhiteSpaceAndCutWhenLong) {
  KitFrames ui;  // measures with the toolkit's font
  ui.frame([&] {
    EXPECT_FALSE(flow_description_line("   \t ", 200));
    EXPECT_EQ(flow_description_line("  Checkout  ", 200), "Checkout");
    const std::string long_text(300, 'x');
    const std::optional<std::string> cut = flow_description_line(" " + long_text + " ", 120);
    // A failed ASSERT returns from this lambda alone, so the toolkit frame around it is still
    // ended properly.
    ASSERT_TRUE(cut);
    EXPECT_LT(cut->size(), long_text.size());
    EXPECT_TRUE(cut->ends_with("\u2026")) << *cut;
  });
}

TEST(CustomSideToSend, FiniteAtLeastOneCappedRoundedAndChanged) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double typed, shown;
    std::optional<double> sent;
  };
  // Each case is the typed value, the value on show and what is sent. 12345 is cut to 10000, 99.5
  // rounds up to 100 and 100.4 rounds down to 100. NaN and infinity are refused, and infinity is
  // not cut to the cap.
  const std::vector<Case> cases = {
      {0.4, 1280, std::nullopt}, {12345, 1280, 10000}, {99.5, 1280, 100}, {100.4, 1280, 100},
      {1280, 1280, std::nullopt}, {1280.2, 1280, std::nullopt}, {1, 1280, 1}, {0.99, 1280, std::nullopt},
      {-5, 1280, std::nullopt}, {std::nan(""), 1280, std::nullopt}, {inf, 1280, std::nullopt},
      {10000, 10000, std::nullopt}};
  for (const Case& c : cases) EXPECT_EQ(custom_side_to_send(c.typed, c.shown), c.sent) << c.typed;
}

// Reading and writing differ: the field shows six digits without a hash, while the value sent has
// the hash and capital letters.
TEST(BackgroundField, ShowsSixDigitsAndSendsOnlyHexColours) {
  EXPECT_EQ(background_field_text(doc::PrototypeSettings{}.background), "1E1E1E");
  EXPECT_EQ(background_field_text({0, 0, 0, 0.5f}), "000000") << "the alpha is not shown";
  struct Case {
    std::string_view typed;
    std::optional<std::string> sent;
  };
  // Three digits are doubled one by one, so F00 becomes #FF0000. Eight digits keep their last pair
  // as alpha. A colour name or a count of five digits sends nothing.
  const std::vector<Case> cases = {{"F00", "#FF0000"},       {"#F00", "#FF0000"}, {"ff0000", "#FF0000"},
                                   {"#ff0000", "#FF0000"},    {"#00000080", "#00000080"},
                                   {"red", std::nullopt},     {"12345", std::nullopt}, {"", std::nullopt}};
  for (const Case& c : cases) EXPECT_EQ(background_to_send(c.typed), c.sent) << c.typed;
}

// Device names are product names and stay as they are in every language, and so does a name that
// no preset has. The two entries that are ordinary words get translated.
TEST(DeviceTexts, OnlyNoneAndCustomSizeAreTranslated) {
  parse_language_pref("de", std::nullopt);
  EXPECT_EQ(device_field_text("None"), "Keine");
  EXPECT_EQ(device_field_text("Custom size"), "Eigene Größe");
  EXPECT_EQ(device_field_text("iPhone 16"), "iPhone 16");
  EXPECT_EQ(device_field_text("Toaster"), "Toaster");
  // The language outlives this test, so it is set back to English. The tests below find their
  // widgets by English labels.
  parse_language_pref("en", std::nullopt);
  EXPECT_EQ(device_menu_names().size(), 6u);
}

// The shown colour is a fallback for display: a stored name that does not match exactly gives the
// device's first colour, here Black.
TEST(ShownDeviceColour, TheStoredNameElseTheFirstColour) {
  doc::PrototypeSettings settings;
  settings.device = "Android Compact";
  // Taking the value relies on the device having a preset. With a name such as Toaster there would
  // be none to take.
  const doc::DevicePreset preset = doc::device_preset(settings).value();
  EXPECT_EQ(shown_device_colour(preset, "Silver")->name, "Silver");
  EXPECT_EQ(shown_device_colour(preset, "Pink")->name, "Black") << "a colour the device lacks";
  EXPECT_EQ(shown_device_colour(preset, "")->name, "Black");
  EXPECT_EQ(shown_device_colour(preset, "silver")->name, "Black") << "names compare exactly";
}

// A page with frames A, B and C in presentation order (left to right).
struct Page {
  doc::Document d;
  doc::NodeId a = 0, b = 0, c = 0;
  // A new document already holds a page with id 1, and the three frames are put directly on it.
  // They are 100 wide and start 200 apart, so they stand side by side without overlapping.
  Page() {
    const auto frame = [&](std::string name, double x) {
      return doc::insert_new_node(d, 1, doc::NodeKind::of_type(doc::NodeType::Frame), std::move(name), x, 0, 100, 100)
          .value();
    };
    a = frame("A", 0);
    b = frame("B", 200);
    c = frame("C", 400);
  }
};

// The search goes through the page's frames from left to right and takes the first one that no
// flow starts at. With a flow on A the answer moves on to B.
TEST(FirstFrameWithoutFlow, InPresentationOrder) {
  Page p;
  EXPECT_EQ(first_frame_without_flow(p.d, 1), p.a);
  p.d.node_mut(1).value()->as<doc::NodeKind::Page>()->flows = {{"Flow 1", p.a, ""}};
  EXPECT_EQ(first_frame_without_flow(p.d, 1), p.b);
  // The flows are listed as A, C, B on purpose: their order in the list does not matter, only that
  // each frame has one.
  p.d.node_mut(1).value()->as<doc::NodeKind::Page>()->flows = {{"1", p.a, ""}, {"2", p.c, ""}, {"3", p.b, ""}};
  EXPECT_FALSE(first_frame_without_flow(p.d, 1));
  // The id given is that of a frame, so there is no page to search. The temporary Page lives until
  // the whole statement ends, which keeps its document valid during the call.
  EXPECT_FALSE(first_frame_without_flow(Page().d, p.a)) << "no page";
  doc::Document empty;
  EXPECT_FALSE(first_frame_without_flow(empty, 1)) << "a page without frames";
}

// The tab in a 300-point wide column, as the right panel gives it.
struct Tab {
  EditorApp app;
  KitFrames ui;
  // A test prepares its document first and then builds the Tab. Later results are read from the
  // engine's active tab, through page() and undo_steps().
  explicit Tab(const doc::Document& d) : app(engine::Engine::from_document(d), HostHooks{}) {}
  // Where the panel's left edge lies; room to its left shows the editor.
  float left = 0;
  // Draws one frame's content. The accessibility list is begun anew each time, so a lookup
  // afterwards finds what this frame drew and not what an earlier one did.
  void draw() {
    a11y_begin_frame(ui.memory(), false);
    if (left > 0) ImGui::SetCursorScreenPos({left, 10});
    // The child region fixes the width at 300 points, whatever the size of the window around it.
    ImGui::BeginChild("panel", {300, 580});
    prototype_tab(app);
    ImGui::EndChild();
  }
  // The returned function keeps a pointer to this Tab, so it must not be used after the Tab is
  // gone.
  std::function<void()> body() {
    return [this] { draw(); };
  }
  // A lookup draws a frame first and therefore shows the effect of any earlier click or change of
  // state. It also advances the frame count, which matters to tests that count frames.
  std::optional<Rect> find(A11yRole role, std::string_view label) {
    ui.frame(body());
    return a11y_rect(ui.memory(), role, label);
  }
  void click(const Rect& r) { ui.click((r.min_x + r.max_x) / 2, (r.min_y + r.max_y) / 2, body()); }
  // False means that no such widget was drawn. True says only that it was clicked, not that a
  // command ran, so the tests check the document or the undo steps as well.
  bool click(A11yRole role, std::string_view label) {
    const std::optional<Rect> r = find(role, label);
    if (!r) return false;
    click(*r);
    return true;
  }
  // Looks the page up in the active tab's document on each call, so a test sees the state after
  // the latest command.
  const doc::kinds::Page& page() { return *app.engine.active_tab()->document->node(1)->as<doc::NodeKind::Page>(); }
  // The tests use the size of the undo list as their count of commands that took effect: an action
  // that sends nothing leaves it unchanged.
  std::size_t undo_steps() { return app.engine.active_tab()->undo.size(); }
};

TEST(PrototypeTab, AddStartingPointTakesTheNextFrameThenSaysEveryFrameStartsOne) {
  const Page p;
  Tab t(p.d);
  // Nothing is selected in this Tab, so a target left from before has no layer to belong to.
  // Drawing the tab once must drop it.
  set_interaction_editor(t.ui.memory(), InteractionEditorTarget{p.a, 0});
  t.ui.frame(t.body());
  EXPECT_FALSE(interaction_editor_target(t.ui.memory())) << "the empty selection closes the editor";
  // Each click adds one flow, and the next frame without a flow is worked out afresh for the next
  // click, so the starts come out as A, B and C.
  for (const doc::NodeId expected : {p.a, p.b, p.c}) {
    ASSERT_TRUE(t.click(A11yRole::Button, "Add starting point"));
    ASSERT_FALSE(t.page().flows.empty());
    EXPECT_EQ(t.page().flows.back().start, expected);
  }
  EXPECT_EQ(t.undo_steps(), 3u);
  // The button stays in place when all three frames have a flow. This fourth click leaves a notice
  // and sends no command, so both flows and undo steps stay at three.
  ASSERT_TRUE(t.click(A11yRole::Button, "Add starting point"));
  EXPECT_EQ(t.page().flows.size(), 3u) << "nothing runs";
  ASSERT_TRUE(t.app.notice);
  EXPECT_EQ(t.app.notice->text, "Every top-level frame already starts a flow");
  EXPECT_EQ(t.undo_steps(), 3u);
}

// The rows share their button labels, so a wrong flow could be removed without any label telling.
// The test picks the button by its place in the list instead.
TEST(PrototypeTab, FlowRowsRunTheirCommandsPerFlow) {
  Page p;
  p.d.node_mut(1).value()->as<doc::NodeKind::Page>()->flows = {{"Flow 1", p.a, "  "}, {"Flow 2", p.b, "Checkout"}};
  Tab t(p.d);
  // Each flow has its own buttons; remove takes the second.
  const auto removes = [&] {
    // The frame is drawn first so that the rectangles match the present rows. All nodes are then
    // gone through, since a lookup by label gives a single rectangle and there are two of these
    // buttons.
    t.ui.frame(t.body());
    std::vector<Rect> found;
    for (const A11yNode& n : a11y_nodes(t.ui.memory()))
      if (n.role == A11yRole::Button && n.label == "Remove starting point") found.push_back(n.bounds);
    return found;
  };
  ASSERT_EQ(removes().size(), 2u);
  // The description field: cleared, it sends an empty text.
  std::vector<Rect> fields;
  for (const A11yNode& n : a11y_nodes(t.ui.memory()))
    if (n.label == "Add a description") fields.push_back(n.bounds);
  EXPECT_TRUE(fields.empty()) << "the tab without a selection edits no description";
  // The second button belongs to Flow 2. After the click only Flow 1 may be left, recognised by
  // its start at A.
  t.click(removes()[1]);
  ASSERT_EQ(t.page().flows.size(), 1u);
  EXPECT_EQ(t.page().flows[0].start, p.a);
  EXPECT_EQ(t.undo_steps(), 1u);
}

TEST(FlowDescription, ClearingSendsAnEmptyTextAndAnUnchangedOneNothing) {
  Page p;
  p.d.node_mut(1).value()->as<doc::NodeKind::Page>()->flows = {{"Flow 1", p.a, "Checkout"}};
  EditorApp app(engine::Engine::from_document(p.d), HostHooks{});
  KitFrames ui;
  const auto draw = [&] {
    a11y_begin_frame(ui.memory(), false);
    // The flow is copied out of the document, so the arguments of the call below stay valid even
    // if that call runs a command which changes the flows.
    const doc::Flow flow = app.engine.active_tab()->document->node(1)->as<doc::NodeKind::Page>()->flows[0];
    flow_description(32, flow.start, flow.description, app);
  };
  // The field has to be drawn once before its rectangle can be looked up.
  ui.frame(draw);
  const std::optional<Rect> field = a11y_rect(ui.memory(), A11yRole::Button, "Add a description");
  ASSERT_TRUE(field);
  const auto description = [&] {
    return app.engine.active_tab()->document->node(1)->as<doc::NodeKind::Page>()->flows[0].description;
  };
  ui.start_typing(field->min_x + 10, (field->min_y + field->max_y) / 2, draw);
  // Enter without any typing ends the edit with the text it began with, which must not turn into a
  // command.
  ui.press_key(ImGuiKey_Enter, draw);
  // Further frames give the ended edit time to reach the engine. Counting the undo steps straight
  // away could miss a command that comes a frame later.
  ui.frames(2, draw);
  EXPECT_EQ(app.engine.active_tab()->undo.size(), 0u) << "an unchanged text sends nothing";
  ui.start_typing(field->min_x + 10, (field->min_y + field->max_y) / 2, draw);
  // Select all and then Backspace empties the field, so that Enter commits an empty text in place
  // of Checkout.
  ui.io().KeyCtrl = true;
  ui.press_key(ImGuiKey_A, draw);
  ui.press_key(ImGuiKey_Backspace, draw);
  ui.press_key(ImGuiKey_Enter, draw);
  ui.frames(2, draw);
  // An empty text is a real change here and costs one undo step, unlike the edit above that left
  // the text alone.
  EXPECT_EQ(description(), "");
  EXPECT_EQ(app.engine.active_tab()->undo.size(), 1u);
}

// The rows are derived from the stored device name: a preset with colours gets a colour row, a
// custom size gets its size fields, and only a device that can turn gets the rotate button.
TEST(PrototypeTab, DeviceRowsFollowTheDevice) {
  struct Case {
    std::string device;
    bool colour_row, size_row, rotate;
  };
  // MacBook Air has colours but does not turn, which keeps the two conditions apart. Toaster is no
  // known device and gets the same rows as None.
  const std::vector<Case> cases = {{"None", false, false, false},
                                   {"Custom size", false, true, false},
                                   {"iPhone 16", true, false, true},
                                   {"MacBook Air", true, false, false},
                                   {"Toaster", false, false, false}};
  for (const Case& c : cases) {
    Page p;
    p.d.node_mut(1).value()->as<doc::NodeKind::Page>()->prototype.device = c.device;
    Tab t(p.d);
    t.ui.frame(t.body());
    EXPECT_EQ(t.find(A11yRole::ComboBox, "Color").has_value(), c.colour_row) << c.device;
    // A number field that is not being edited reports itself as a button, which is why Width is
    // looked up under that role.
    EXPECT_EQ(t.find(A11yRole::Button, "Width").has_value(), c.size_row) << c.device;
    const bool rotate = t.find(A11yRole::Button, "Rotate to landscape").has_value();
    EXPECT_EQ(rotate, c.rotate) << c.device;
  }
}

TEST(PrototypeTab, SwapAndTheStoredZeroSize) {
  Page p;
  auto& settings = p.d.node_mut(1).value()->as<doc::NodeKind::Page>()->prototype;
  settings.device = "Custom size";
  // A stored size of zero stands for the default that the fields show. Swapping works on the shown
  // 1280 × 720, so 720 × 1280 is stored and not 0 × 0 again.
  settings.custom_size = {0, 0};
  Tab t(p.d);
  ASSERT_TRUE(t.click(A11yRole::Button, "Swap width and height"));
  EXPECT_EQ(t.page().prototype.custom_size, (geom::Point{720, 1280})) << "0 × 0 shows as 1280 × 720";
  EXPECT_EQ(t.undo_steps(), 1u);
  Page square;
  auto& s2 = square.d.node_mut(1).value()->as<doc::NodeKind::Page>()->prototype;
  s2.device = "Custom size";
  s2.custom_size = {500, 500};
  Tab u(square.d);
  // The button is still there and can be clicked for a square. Swapping 500 and 500 gives the same
  // size, so there is nothing to send.
  ASSERT_TRUE(u.click(A11yRole::Button, "Swap width and height"));
  EXPECT_EQ(u.undo_steps(), 0u) << "equal sides send nothing";
}

TEST(PrototypeTab, AColourThatTheDeviceLacksShowsItsFirstAndAnyPickStoresIt) {
  Page p;
  auto& settings = p.d.node_mut(1).value()->as<doc::NodeKind::Page>()->prototype;
  settings.device = "Android Compact";
  // The stored name does not occur among this device's colours, so the row shows a colour that
  // differs from what the document holds.
  settings.color = "Pink";
  Tab t(p.d);
  t.ui.frame(t.body());
  bool shows_black = false;
  // The combo box's value is what it shows, as opposed to its label, so the fallback can be read
  // from it without opening the list.
  for (const A11yNode& n : a11y_nodes(t.ui.memory()))
    if (n.role == A11yRole::ComboBox && n.label == "Color") shows_black = n.value == "Black";
  EXPECT_TRUE(shows_black);
  ASSERT_TRUE(t.click(A11yRole::ComboBox, "Color"));
  // The entry's accessible label includes the four spaces in front of the name, so the lookup
  // needs them too.
  ASSERT_TRUE(t.click(A11yRole::MenuItem, "    Silver"));
  EXPECT_EQ(t.page().prototype.color, "Silver");
  EXPECT_EQ(t.undo_steps(), 1u);
  EXPECT_FALSE(t.find(A11yRole::MenuItem, "    Green")) << "the list closed";
}

// Hands back the whole Page by value. Callers use its document while the temporary is still alive,
// within the statement that builds the Tab.
Page custom_size_page(double width, double height) {
  Page p;
  auto& settings = p.d.node_mut(1).value()->as<doc::NodeKind::Page>()->prototype;
  settings.device = "Custom size";
  settings.custom_size = {width, height};
  return p;
}

// Types into a field found by its accessible name, over what it shows.
void type_into(Tab& t, std::string_view label, std::string_view text) {
  const std::optional<Rect> field = t.find(A11yRole::Button, label);
  // A failed ASSERT leaves this helper only. The calling test goes on and fails at its own checks.
  ASSERT_TRUE(field) << label;
  t.ui.start_typing(field->min_x + 30, (field->min_y + field->max_y) / 2, t.body());
  // Everything in the field is selected first, so the typed text replaces the shown value instead
  // of being added to it.
  t.ui.io().KeyCtrl = true;
  t.ui.press_key(ImGuiKey_A, t.body());
  t.ui.type(text, t.body());
  t.ui.press_key(ImGuiKey_Enter, t.body());
  t.ui.frames(2, t.body());
}

// The same rules as in CustomSideToSend, now from the keyboard to the document. A refused or
// unchanged value leaves 1280 and no undo step, and a changed one takes exactly one.
TEST(PrototypeTab, TypedCustomWidths) {
  struct Case {
    std::string_view typed;
    double width;
    std::size_t steps;
  };
  const std::vector<Case> cases = {{"0.4", 1280, 0}, {"12345", 10000, 1}, {"99.5", 100, 1}, {"1280", 1280, 0}};
  for (const Case& c : cases) {
    // Each case gets a Tab of its own, so its undo list starts empty and the count belongs to that
    // case alone.
    Tab t(custom_size_page(1280, 720).d);
    type_into(t, "Width", c.typed);
    EXPECT_EQ(t.page().prototype.custom_size.x, c.width) << c.typed;
    EXPECT_EQ(t.undo_steps(), c.steps) << c.typed;
  }
}

TEST(PrototypeTab, TheBackgroundTakesHexAndShowsTheStoredColourAfterOtherText) {
  Page p;
  Tab t(p.d);
  // This is not a hex colour, so nothing is sent. Since no command changes the document, the field
  // has to give up the typed text by itself.
  type_into(t, "Background", "red");
  EXPECT_EQ(t.undo_steps(), 0u);
  t.ui.frame(t.body());
  std::optional<std::string> shown;
  for (const A11yNode& n : a11y_nodes(t.ui.memory()))
    if (n.label == "Background") shown = n.value;
  EXPECT_EQ(shown, "1E1E1E") << "the field shows the stored colour again";
  // The short form is accepted through the field as well, and the document ends up with the full
  // colour in one step.
  type_into(t, "Background", "F00");
  EXPECT_EQ(t.page().prototype.background.to_hex(), "#FF0000");
  EXPECT_EQ(t.undo_steps(), 1u);
}

// Translation ends at the labels: an entry found by its German text must store the English name,
// or a document would depend on the language it was edited in.
TEST(PrototypeTab, DeviceNamesGoToTheEngineInEnglishInEveryLanguage) {
  parse_language_pref("de", std::nullopt);
  Page p;
  p.d.node_mut(1).value()->as<doc::NodeKind::Page>()->prototype.device = "iPhone 16";
  Tab t(p.d);
  ASSERT_TRUE(t.click(A11yRole::ComboBox, "Gerät"));
  EXPECT_TRUE(t.find(A11yRole::CheckMenuItem, "iPhone 16 Pro Max")) << "device names are not translated";
  EXPECT_TRUE(t.find(A11yRole::CheckMenuItem, "Keine"));
  ASSERT_TRUE(t.click(A11yRole::CheckMenuItem, "Eigene Größe"));
  // Only the display goes back to English. The name checked below was stored while the interface
  // was still German.
  parse_language_pref("en", std::nullopt);
  EXPECT_EQ(t.page().prototype.device, "Custom size");
  EXPECT_EQ(t.undo_steps(), 1u);
}

// The button is named after what a click will do, not after the present state: a device stored in
// landscape offers portrait, and after the click the offer is reversed.
TEST(PrototypeTab, RotationAndResponsiveAreOneCommandEach) {
  Page p;
  auto& settings = p.d.node_mut(1).value()->as<doc::NodeKind::Page>()->prototype;
  settings.device = "iPad mini";
  settings.rotation = doc::DeviceRotation::Landscape;
  Tab t(p.d);
  ASSERT_TRUE(t.click(A11yRole::Button, "Rotate to portrait")) << "drawn selected in landscape";
  EXPECT_EQ(t.page().prototype.rotation, doc::DeviceRotation::Portrait);
  EXPECT_TRUE(t.find(A11yRole::Button, "Rotate to landscape"));
  ASSERT_TRUE(t.click(A11yRole::Button, "Responsive"));
  EXPECT_TRUE(t.page().prototype.responsive);
  // One step for the rotation and one for the responsive switch. Neither click may bundle or split
  // its change.
  EXPECT_EQ(t.undo_steps(), 2u);
  // A device that does not turn has no rotate button, whatever is stored.
  Page laptop;
  auto& s2 = laptop.d.node_mut(1).value()->as<doc::NodeKind::Page>()->prototype;
  s2.device = "MacBook Air";
  s2.rotation = doc::DeviceRotation::Landscape;
  Tab u(laptop.d);
  EXPECT_FALSE(u.find(A11yRole::Button, "Rotate to portrait"));
}


// ---- the tab with a selection

// Frames A and B, a rectangle R in A and a rectangle Q in B.
struct Selected {
  doc::Document d;
  doc::NodeId a = 0, b = 0, r = 0, q = 0;
  Selected() {
    // The parent is a parameter here, so that the rectangles can be put into the frames and not
    // onto the page.
    const auto add = [&](doc::NodeId parent, doc::NodeType type, std::string name, double x) {
      return doc::insert_new_node(d, parent, doc::NodeKind::of_type(type), std::move(name), x, 0, 100, 100).value();
    };
    // A stands left of B, and R lies in A. The first frame other than R's own is therefore B,
    // which the test for adding an interaction relies on.
    a = add(1, doc::NodeType::Frame, "A", 0);
    b = add(1, doc::NodeType::Frame, "B", 200);
    r = add(a, doc::NodeType::Rectangle, "R", 10);
    q = add(b, doc::NodeType::Rectangle, "Q", 210);
  }
};

struct SelectedTab : Tab {
  explicit SelectedTab(const doc::Document& d, std::vector<doc::NodeId> selection) : Tab(d) {
    // Selection and page are set straight on the tab before any frame is drawn. No command is
    // involved, so the undo list is still empty when a test starts.
    app.engine.active_tab()->selection = std::move(selection);
    app.engine.active_tab()->page = 1;
    ui.io().DisplaySize = ImVec2(800, 700);
    // The 300-point panel then spans 480 to 780 of the 800-point display, which leaves 480 points
    // on its left for the editor window.
    left = 480;
  }
  const std::vector<doc::Interaction>& interactions(doc::NodeId id) {
    return app.engine.active_tab()->document->node(id)->rare().interactions;
  }
  // Draws a frame like find(), so two calls in a row look at two different frames.
  bool has(A11yRole role, std::string_view label) { return find(role, label).has_value(); }
};

TEST(PrototypeSelection, SectionsFollowTheFirstSelectedLayer) {
  const Selected s;
  struct Case {
    std::vector<doc::NodeId> selection;
    bool flow, scroll, position, overflow;
  };
  // With A and B selected, Position is absent because A lies on the page itself, while Overflow is
  // there because A is a frame. For the rectangle in a frame it is the other way round.
  const std::vector<Case> cases = {
      {{s.a, s.b}, true, true, false, true},  // a top-level frame: only the first counts
      {{s.r}, false, true, true, false},      // a rectangle in a frame
  };
  for (const Case& c : cases) {
    SelectedTab t(s.d, c.selection);
    EXPECT_EQ(t.has(A11yRole::Heading, "Flow starting point"), c.flow);
    EXPECT_EQ(t.has(A11yRole::Heading, "Scroll behavior"), c.scroll);
    EXPECT_EQ(t.has(A11yRole::ComboBox, "Position"), c.position);
    EXPECT_EQ(t.has(A11yRole::ComboBox, "Overflow"), c.overflow);
    EXPECT_TRUE(t.has(A11yRole::Heading, "Interactions"));
  }
  // The text lies on the page, so it has no Position row, and it is no frame, so it has no
  // Overflow row. With neither row the whole section disappears, heading included.
  doc::Document loose = s.d;
  const doc::NodeId text =
      doc::insert_new_node(loose, 1, doc::NodeKind::of_type(doc::NodeType::Text), "T", 900, 0, 10, 10).value();
  SelectedTab t(loose, {text});
  EXPECT_FALSE(t.has(A11yRole::Heading, "Scroll behavior")) << "a layer on the page itself";
  EXPECT_FALSE(t.has(A11yRole::Heading, "Flow starting point"));
  // A frame in a frame: both rows, and no flow section.
  doc::Document nested = s.d;
  const doc::NodeId inner =
      doc::insert_new_node(nested, s.a, doc::NodeKind::of_type(doc::NodeType::Frame), "I", 20, 20, 10, 10).value();
  // Being inside a frame gives the position row and being a frame gives the overflow row. This
  // layer is both, yet it starts no flow because it is not top-level.
  EXPECT_EQ(scroll_rows(nested, inner).position, true);
  EXPECT_EQ(scroll_rows(nested, inner).overflow, true);
  SelectedTab n(nested, {inner});
  EXPECT_FALSE(n.has(A11yRole::Heading, "Flow starting point"));
}

TEST(PrototypeSelection, AddOpenCloseAndRemoveAnInteraction) {
  const Selected s;
  SelectedTab t(s.d, {s.r});
  // One click does two things: it stores the interaction and opens the editor on it, as the target
  // {R, 0} further down shows.
  ASSERT_TRUE(t.click(A11yRole::Button, "Add interaction"));
  ASSERT_EQ(t.interactions(s.r).size(), 1u);
  EXPECT_EQ(t.interactions(s.r)[0].actions, (std::vector<doc::Action>{doc::Action{doc::Action::Navigate{s.b, false}}}))
      << "to the first frame other than R's own";
  EXPECT_EQ(t.interactions(s.r)[0].trigger, doc::Trigger{doc::Trigger::OnClick{}});
  EXPECT_EQ(interaction_editor_target(t.ui.memory()), (InteractionEditorTarget{s.r, 0}));
  // The editor window's first frame lays it out unseen; it shows from the
  // second.
  t.ui.frame(t.body());
  EXPECT_TRUE(t.has(A11yRole::Button, "Close")) << "the editor window is open";
  // The row's name is put together from the trigger and the action, with the name of the target
  // frame.
  EXPECT_TRUE(t.has(A11yRole::Button, "On click: Navigate to B"));
  // Its row closes and reopens it; so does its close control.
  ASSERT_TRUE(t.click(A11yRole::Button, "On click: Navigate to B"));
  EXPECT_FALSE(interaction_editor_target(t.ui.memory()));
  EXPECT_FALSE(t.has(A11yRole::Button, "Close"));
  ASSERT_TRUE(t.click(A11yRole::Button, "On click: Navigate to B"));
  EXPECT_TRUE(interaction_editor_target(t.ui.memory()));
  ASSERT_TRUE(t.click(A11yRole::Button, "Close"));
  EXPECT_FALSE(interaction_editor_target(t.ui.memory()));
  // An index past the list closes it.
  set_interaction_editor(t.ui.memory(), InteractionEditorTarget{s.r, 3});
  t.ui.frame(t.body());
  EXPECT_FALSE(interaction_editor_target(t.ui.memory()));
  // Another layer's target is closed by this selection.
  set_interaction_editor(t.ui.memory(), InteractionEditorTarget{s.q, 0});
  t.ui.frame(t.body());
  EXPECT_FALSE(interaction_editor_target(t.ui.memory()));
  // The count is taken here so that the last check measures the removal alone.
  const std::size_t steps = t.undo_steps();
  ASSERT_TRUE(t.click(A11yRole::Button, "Remove interaction"));
  EXPECT_TRUE(t.interactions(s.r).empty());
  EXPECT_EQ(t.undo_steps(), steps + 1);
}

TEST(PrototypeSelection, EscapeClosesTheEditorOnlyWhileNothingHasTheKeyboard) {
  const Selected s;
  SelectedTab t(s.d, {s.r});
  ASSERT_TRUE(t.click(A11yRole::Button, "Add interaction"));
  // Only the flag is stored and no key row has been drawn. That is enough to keep Escape from
  // closing the editor.
  t.ui.memory().store(widget_id("proto_key_capture"), true);
  t.ui.press_key(ImGuiKey_Escape, t.body());
  EXPECT_TRUE(interaction_editor_target(t.ui.memory())) << "a trigger key is being recorded";
  // A stored false counts the same as no entry, so the next Escape is the editor's again.
  t.ui.memory().store(widget_id("proto_key_capture"), false);
  t.ui.frame(t.body());  // the key is let go
  t.ui.press_key(ImGuiKey_Escape, t.body());
  EXPECT_FALSE(interaction_editor_target(t.ui.memory()));
}

// Mixed means that the selected layers' lists differ: R has no interactions and Q has one. Single
// rows would not be true for both, so the tab offers only actions on the whole list.
TEST(PrototypeSelection, AMixedSelectionIsReplacedOrClearedInOneStep) {
  Selected s;
  s.d.node_mut(s.q).value()->rare_mut().interactions = {doc::Interaction{}};
  {
    SelectedTab t(s.d, {s.r, s.q});
    EXPECT_TRUE(t.has(A11yRole::Button, "Remove all"));
    EXPECT_FALSE(t.has(A11yRole::Button, "Remove interaction")) << "no rows while mixed";
    ASSERT_TRUE(t.click(A11yRole::Button, "Remove all"));
    EXPECT_TRUE(t.interactions(s.r).empty());
    EXPECT_TRUE(t.interactions(s.q).empty());
    EXPECT_EQ(t.undo_steps(), 1u);
    EXPECT_FALSE(t.has(A11yRole::Button, "Remove all")) << "equal lists again";
  }
  // A new Tab from the same document starts from the mixed state again. The removal above happened
  // in the other Tab's engine.
  SelectedTab t(s.d, {s.r, s.q});
  ASSERT_TRUE(t.click(A11yRole::Button, "Replace with a new interaction"));
  ASSERT_EQ(t.interactions(s.r).size(), 1u);
  // Both layers get equal lists, including the same target, and the editor opens on the first
  // selected layer.
  EXPECT_EQ(t.interactions(s.q), t.interactions(s.r));
  EXPECT_EQ(t.undo_steps(), 1u);
  EXPECT_EQ(t.app.engine.active_tab()->undo.back().title, "Replace interactions");
  EXPECT_EQ(interaction_editor_target(t.ui.memory()), (InteractionEditorTarget{s.r, 0}));
}

// The value shown comes from the first layer, but a pick is written to the whole selection in one
// command, so a single undo takes it back for both.
TEST(PrototypeSelection, APickWritesEverySelectedLayerInOneNodeSet) {
  const Selected s;
  SelectedTab t(s.d, {s.a, s.b});
  ASSERT_TRUE(t.click(A11yRole::ComboBox, "Overflow"));
  ASSERT_TRUE(t.click(A11yRole::MenuItem, "Vertical"));
  const doc::Document& d = *t.app.engine.active_tab()->document;
  EXPECT_EQ(d.node(s.a)->rare().overflow, doc::Overflow::Vertical);
  EXPECT_EQ(d.node(s.b)->rare().overflow, doc::Overflow::Vertical);
  EXPECT_EQ(t.undo_steps(), 1u);
  // R and Q lie in different frames, and the pick still reaches Q, the second one selected.
  SelectedTab r(s.d, {s.r, s.q});
  ASSERT_TRUE(r.click(A11yRole::ComboBox, "Position"));
  ASSERT_TRUE(r.click(A11yRole::MenuItem, "Sticky"));
  EXPECT_EQ(r.app.engine.active_tab()->document->node(s.q)->rare().scroll_position, doc::ScrollPosition::Sticky);
}

// The top follows the open row but stays between two limits. With the bottom at 800 the row's 500
// is pulled up to 800 - 420 = 380. With the bottom at 300 that sum is -120, so the limit of 48
// wins.
TEST(InteractionEditorPlacement, TopClampsAndScrollHeights) {
  EXPECT_EQ(interaction_editor_top(500.0f, 0, 0, 800), 380.0f) << "420 above the screen's bottom";
  EXPECT_EQ(interaction_editor_top(500.0f, 0, 0, 300), 48.0f) << "but 48 below its top";
  // With no row to follow, the top is 100 + 80 = 180. That is above the lower limit of 900 - 420 =
  // 480, so it stands.
  EXPECT_EQ(interaction_editor_top(std::nullopt, 100, 0, 900), 180.0f) << "without an open row";
  // The scroll height is what is left below the top, less 64: 900 - 100 - 64 = 736. For a top of
  // 800 the same sum gives 36, and the minimum of 160 is used.
  EXPECT_EQ(interaction_editor_scroll_height(900, 100), 736.0f);
  EXPECT_EQ(interaction_editor_scroll_height(900, 800), 160.0f);
}

TEST(InteractionEditorBody, HeadingAndTheAnimationTest) {
  using doc::Action;
  doc::Interaction i;
  // An interaction without actions and one with a single action share the singular heading. The
  // plural starts at two.
  EXPECT_EQ(actions_heading(i), "Action");
  EXPECT_FALSE(interaction_animates(i));
  i.actions = {Action{Action::OpenUrl{"x"}}};
  EXPECT_EQ(actions_heading(i), "Action");
  EXPECT_FALSE(interaction_animates(i));
  // Neither opening a URL nor setting a variable animates, so a second action changes the heading
  // but not the animation answer.
  i.actions.push_back(Action{Action::SetVariable{}});
  EXPECT_EQ(actions_heading(i), "Actions");
  EXPECT_FALSE(interaction_animates(i));
  // Builds one Navigate action wrapped in the given number of conditionals, each with a single
  // block that has no condition. Every pass moves the list so far into a new outer block.
  const auto nested = [](int levels) {
    std::vector<Action> list{Action{Action::Navigate{5, false}}};
    for (int k = 0; k < levels; ++k)
      list = {Action{Action::Conditional{{doc::ConditionalBlock{std::nullopt, std::move(list)}}}}};
    doc::Interaction out;
    out.actions = std::move(list);
    return out;
  };
  EXPECT_TRUE(interaction_animates(nested(1))) << "in an else block";
  // The search goes down 16 levels of conditionals and no further. A Navigate at the 17th is not
  // found, which bounds the recursion for deeply nested input.
  EXPECT_TRUE(interaction_animates(nested(16)));
  EXPECT_FALSE(interaction_animates(nested(17)));
}

}  // namespace
}  // namespace sketvane::ui
