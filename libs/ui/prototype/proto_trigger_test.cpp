// The trigger section: the kind list's order and separators, the delay
// limits, the key names a recording stores and reads back, and the
// section drawn for a real editor application, with the kind picked from
// its list, delays typed and keys recorded.

#include "ui/prototype/proto_trigger.hpp"

#include <SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include <cmath>
#include <limits>
#include <set>

#include "doc/prototype/key_trigger.hpp"
#include "doc/tree/tree.hpp"
#include "ui/a11y/a11y_state.hpp"
#include "ui/editor_app.hpp"
#include "ui/prototype/proto_editor.hpp"
#include "ui/prototype/proto_panel.hpp"
#include "ui/shortcuts/toolkit_input.hpp"
#include "ui/prototype/interaction_section_test_support.hpp"
#include "ui/widgets/kit_test_support.hpp"

namespace sketvane::ui {
namespace {

using namespace testing;
using doc::Trigger;

// One pass over the list gathers both the labels and the entries that open a new group, then each
// label goes through trigger_for_label and back through trigger_kind_label. A label changed in the
// list but not in both of those functions breaks that round trip.
TEST(TriggerKindMenu, OrderSeparatorsAndLabelsOfEveryKind) {
  std::vector<std::string_view> labels;
  std::vector<std::string_view> after_separator;
  for (const ProtoMenuEntry& e : kTriggerMenuEntries) {
    labels.push_back(e.label);
    // The flag sits on the entry below the line, so the label gathered here is the first one of
    // its group.
    if (e.separator_before) after_separator.push_back(e.label);
  }
  EXPECT_EQ(labels, (std::vector<std::string_view>{"On click", "On drag", "While hovering", "While pressing",
                                                   "Key/Gamepad", "Mouse enter", "Mouse leave", "Mouse down",
                                                   "Mouse up", "After delay"}));
  EXPECT_EQ(after_separator, (std::vector<std::string_view>{"Key/Gamepad", "Mouse enter", "After delay"}))
      << "exactly three separators";
  // Every label picks the kind it names, and the kind shows that label.
  for (const std::string_view label : labels) {
    const Trigger t = trigger_for_label(label, Trigger{Trigger::OnClick{}});
    EXPECT_EQ(trigger_kind_label(t), label);
  }
}

TEST(DelayToSend, LimitedAndRounded) {
  struct Case {
    double typed;
    std::optional<std::uint32_t> sent;
  };
  // An empty sent value means that nothing is sent, which is different from sending 0: -5 is
  // limited to 0 and sent, while NaN and both infinities give no value at all. The cases 0.5 and
  // 12.5 pin the rounding of halves, since rounding to the nearest even number would give 0 and 12
  // instead of 1 and 13.
  const double inf = std::numeric_limits<double>::infinity();
  const Case cases[] = {{-5, 0},      {1e9, 600000},         {12.5, 13},          {12.4, 12},
                        {0.5, 1},     {600000.4, 600000},    {std::nan(""), {}},  {inf, {}},
                        {-inf, {}}};
  for (const Case& c : cases) EXPECT_EQ(delay_to_send(c.typed), c.sent) << c.typed;
}

TEST(KeyFieldWidth, WhatTheControllerListLeavesButAtLeast40) {
  // The drop-down and its gap take 92 + 8 = 100 points, so 248 leaves 148 and 140 leaves exactly
  // the minimum of 40. A width of 20 would leave -80 and is raised to 40.
  EXPECT_EQ(key_field_width(248), 148);
  EXPECT_EQ(key_field_width(140), 40);
  EXPECT_EQ(key_field_width(20), 40);
}

// The names a recording stores, as the toolkit names its keys.
std::vector<std::string> trigger_key_names() {
  // None of these names contains a plus sign, the sign that joins the modifiers to the key in the
  // stored text. The key that types it is therefore spelled "Plus".
  std::vector<std::string> names = {"Down", "Left", "Right", "Up", "Escape", "Tab", "Backspace", "Enter", "Space",
                                    "Insert", "Delete", "Home", "End", "PageUp", "PageDown", "Copy", "Cut", "Paste",
                                    "Colon", "Comma", "Backslash", "Slash", "Pipe", "Questionmark", "Exclamationmark",
                                    "OpenBracket", "CloseBracket", "OpenCurlyBracket", "CloseCurlyBracket",
                                    "Backtick", "Minus", "Period", "Plus", "Equals", "Semicolon", "Quote"};
  // The arguments are a count and a character, so each call adds a string of one character.
  for (char c = '0'; c <= '9'; ++c) names.emplace_back(1, c);
  for (char c = 'A'; c <= 'Z'; ++c) names.emplace_back(1, c);
  for (int f = 1; f <= 35; ++f) names.push_back("F" + std::to_string(f));
  for (const char* n : {"BrowserBack", "ShiftLeft", "ShiftRight", "ControlLeft", "ControlRight", "AltLeft", "AltRight",
                        "SuperLeft", "SuperRight", "IntlBackslash"})
    names.emplace_back(n);
  return names;
}

TEST(RecordedKeyText, EveryNameWithEveryModifierSetReadsBackAndFires) {
  const std::vector<std::string> names = trigger_key_names();
  // The sum is 36 names in the first list, 10 digits, 26 letters, 35 function keys and 10 names in
  // the last list. The count must be changed along with the lists.
  ASSERT_EQ(names.size(), 117u);
  for (const std::string& name : names) {
    // The four low bits of mods stand for Ctrl, Alt, Shift and Cmd, so 0 to 15 covers every set of
    // modifiers; 5, for example, is Ctrl with Shift.
    for (int mods = 0; mods < 16; ++mods) {
      const RecordedKey key{.name = name, .ctrl = (mods & 1) != 0, .alt = (mods & 2) != 0,
                            .shift = (mods & 4) != 0, .cmd = (mods & 8) != 0};
      // The current key is empty on purpose. With a key already there, a plain Escape would cancel
      // and give no text, and the check below would fail for that name.
      const std::optional<std::string> text = recorded_key_text(key, "");
      ASSERT_TRUE(text) << name;
      const doc::KeyCombo combo = doc::parse_key_trigger(*text);
      EXPECT_EQ(combo, (doc::KeyCombo{key.ctrl, key.alt, key.shift, key.cmd, name})) << *text;
      EXPECT_TRUE(doc::key_text_matches(*text, key.ctrl, key.alt, key.shift, key.cmd, name)) << *text;
      EXPECT_FALSE(doc::key_text_matches(*text, !key.ctrl, key.alt, key.shift, key.cmd, name))
          << *text << ": the modifiers must be exactly those recorded";
    }
  }
  // The modifiers come first and the key's name last, so Ctrl and Shift held with K read
  // "Ctrl+Shift+K".
  EXPECT_EQ(recorded_key_text({.name = "K", .ctrl = true, .shift = true}, ""), "Ctrl+Shift+K");
  EXPECT_EQ(recorded_key_text({.name = "Escape", .shift = true}, ""), "Shift+Escape") << "no key yet: recorded";
  EXPECT_EQ(recorded_key_text({.name = "Escape"}, "K"), std::nullopt) << "over a key Escape cancels";
  EXPECT_TRUE(doc::key_text_matches("Down", false, false, false, false, "ArrowDown"))
      << "an arrow also fires on its canonical name";
}

TEST(TriggerKeyName, ScanCodesGetTheToolkitsNames) {
  // Scan codes name physical keys, so the expected names don't depend on the characters typed. The
  // keypad's plus gives the plain "Plus", with no sign that it came from the keypad.
  const std::pair<int, std::string_view> cases[] = {
      {SDL_SCANCODE_K, "K"},         {SDL_SCANCODE_7, "7"},           {SDL_SCANCODE_SPACE, "Space"},
      {SDL_SCANCODE_DOWN, "Down"},   {SDL_SCANCODE_LEFT, "Left"},     {SDL_SCANCODE_MINUS, "Minus"},
      {SDL_SCANCODE_SLASH, "Slash"}, {SDL_SCANCODE_APOSTROPHE, "Quote"}, {SDL_SCANCODE_F12, "F12"},
      {SDL_SCANCODE_F13, "F13"},     {SDL_SCANCODE_F24, "F24"},       {SDL_SCANCODE_INSERT, "Insert"},
      {SDL_SCANCODE_LSHIFT, "ShiftLeft"}, {SDL_SCANCODE_RGUI, "SuperRight"},
      {SDL_SCANCODE_NONUSBACKSLASH, "IntlBackslash"}, {SDL_SCANCODE_KP_PLUS, "Plus"},
      {SDL_SCANCODE_RETURN, "Enter"},
  };
  for (const auto& [scancode, name] : cases) EXPECT_EQ(trigger_key_name(scancode), name) << scancode;
  // Whatever a scan code gives is one of the names a trigger stores.
  const std::vector<std::string> names = trigger_key_names();
  const std::set<std::string> known(names.begin(), names.end());
  // Every scan code SDL defines room for is tried, and one without a trigger name is passed over.
  // A name added to trigger_key_name but not to the list above fails here.
  for (int scancode = 0; scancode < SDL_NUM_SCANCODES; ++scancode) {
    if (const std::optional<std::string> name = trigger_key_name(scancode)) {
      EXPECT_TRUE(known.contains(*name)) << scancode << " gives " << *name;
      // The player names a pressed key from its United States name; it must
      // reach the name the recording stored.
      if (const std::optional<std::string> us = us_key_name(scancode)) {
        // Two paths lead from a scan code to a name, the direct one used when recording and the
        // one through the United States name used when playing. If they differed for a key, its
        // recorded trigger would never fire.
        EXPECT_EQ(trigger_key_name_of_us_key(*us), *name) << scancode;
      }
    }
  }
  // A key without a trigger name can't be recorded, as first_recorded_key passes over it.
  EXPECT_FALSE(trigger_key_name(SDL_SCANCODE_VOLUMEUP));
}

SectionDoc one_rectangle(Trigger trigger, std::uint32_t delay_ms) {
  doc::Document d("Plan");
  const doc::NodeId r = doc::insert_new_node(d, 1, doc::NodeKind::of_type(doc::NodeType::Rectangle), "R", 0, 0, 10, 10).value();
  doc::Interaction i;
  i.trigger = std::move(trigger);
  i.delay_ms = delay_ms;
  // Going back needs no destination, so the document gets by with the one rectangle.
  i.actions = {doc::Action{doc::Action::Back{}}};
  d.node_mut(r).value()->rare_mut().interactions = {i};
  return {std::move(d), r};
}

// A rectangle R with one interaction, edited by the trigger section in a
// 280-point column as the interaction editor gives it.
struct Section : InteractionSectionFrames {
  // The section is always given index 0, which is right only because one_rectangle stores a single
  // interaction.
  explicit Section(Trigger trigger, std::uint32_t delay_ms = 0)
      : InteractionSectionFrames(one_rectangle(std::move(trigger), delay_ms),
                      [](EditorApp& app, doc::NodeId r, const doc::Interaction& i) { trigger_editor(app, r, 0, i); }) {
    height = 400;
  }
  bool pick(std::string_view kind) {
    // The order matters, since the kinds can be clicked only while the list is open. If the
    // drop-down isn't found, the second click is not tried and the result is false.
    return click(A11yRole::ComboBox, "Trigger") && click(A11yRole::MenuItem, kind);
  }
  // A key pressed during one frame, with the modifiers held.
  void press(int scancode, bool ctrl = false, bool shift = false) {
    // The input is set before the frame runs, so that frame's section sees the press. A second
    // frame follows with both modifiers up, so checks made after a press read a section that has
    // been drawn once more since.
    ui.io().KeyCtrl = ctrl;
    ui.io().KeyShift = shift;
    ui.io().KeysDown[scancode] = true;
    ui.frame(body());
    ui.io().KeyCtrl = ui.io().KeyShift = false;
    ui.frame(body());
  }
  // This reads the flag alone. It can stay set after the key row is gone, which is why
  // key_recording_holds_keyboard is checked separately.
  bool capturing() { return key_capture_active(ui.memory()); }
};

TEST(TriggerEditor, KindsFromTheListEachOneCommand) {
  struct Case {
    Trigger from;
    std::string_view pick;
    Trigger sent;
    bool captures;
  };
  // Picking the kind the trigger already has keeps its setting: 1500 ms stays 1500 and "K" stays
  // "K" with no recording started. Coming from another kind, "After delay" starts at 800 ms, and
  // "Key/Gamepad" starts with an empty key and begins recording at once.
  const Case cases[] = {
      {Trigger{Trigger::OnClick{}}, "After delay", Trigger{Trigger::AfterDelay{800}}, false},
      {Trigger{Trigger::AfterDelay{1500}}, "After delay", Trigger{Trigger::AfterDelay{1500}}, false},
      {Trigger{Trigger::OnClick{}}, "Key/Gamepad", Trigger{Trigger::KeyPress{""}}, true},
      {Trigger{Trigger::KeyPress{"K"}}, "Key/Gamepad", Trigger{Trigger::KeyPress{"K"}}, false},
      {Trigger{Trigger::MouseUp{}}, "While hovering", Trigger{Trigger::OnHover{}}, false},
  };
  for (const Case& c : cases) {
    // Each case gets its own section, so a recording started by one case can't show up in the
    // next.
    Section s(c.from);
    const std::size_t commands = s.commands();
    ASSERT_TRUE(s.pick(c.pick)) << c.pick;
    // A fatal check, so that back() below isn't read as this pick's command when the pick sent
    // none.
    ASSERT_EQ(s.commands(), commands + 1) << c.pick << ": one command";
    EXPECT_EQ(s.app->engine.command_log.back().first, "proto.interaction.set");
    EXPECT_EQ(s.interaction().trigger, c.sent) << c.pick;
    EXPECT_EQ(s.capturing(), c.captures) << c.pick;
    EXPECT_FALSE(s.app->notice) << (s.app->notice ? s.app->notice->text : "");
  }
  // The current kind picked again still runs its command.
  Section again(Trigger{Trigger::OnDrag{}});
  const std::size_t commands = again.commands();
  ASSERT_TRUE(again.pick("On drag"));
  EXPECT_EQ(again.commands(), commands + 1);
  EXPECT_EQ(again.interaction().trigger, (Trigger{Trigger::OnDrag{}}));
  EXPECT_FALSE(again.find(A11yRole::MenuItem, "On click")) << "the list closed";
}

TEST(TriggerEditor, TypedDelaysOfTheMouseKindsAndOfAfterDelay) {
  Section mouse(Trigger{Trigger::MouseEnter{}}, 100);
  // The typed value is limited on its way to the document, so 1000000000 is stored as 600000 and
  // -5 as 0. Each typed entry is an undo step of its own, which gives the two counted at the end.
  mouse.type_into("Delay", "1000000000");
  EXPECT_EQ(mouse.interaction().delay_ms, 600000u);
  EXPECT_EQ(mouse.interaction().trigger, (Trigger{Trigger::MouseEnter{}})) << "the delay is the interaction's";
  mouse.type_into("Delay", "-5");
  EXPECT_EQ(mouse.interaction().delay_ms, 0u);
  EXPECT_EQ(mouse.undo_steps(), 2u);

  Section after(Trigger{Trigger::AfterDelay{800}});
  // The field has the same name as the mouse kinds' one, but its value goes into the trigger
  // instead of the interaction's delay_ms. Here 12.5 is rounded to 13.
  after.type_into("Delay", "12.5");
  EXPECT_EQ(after.interaction().trigger, (Trigger{Trigger::AfterDelay{13}}));
  EXPECT_EQ(after.undo_steps(), 1u);

  Section click(Trigger{Trigger::OnClick{}});
  EXPECT_FALSE(click.find(A11yRole::Button, "Delay")) << "a click has no setting row";
}

TEST(TriggerEditor, RecordingTakesTheFirstKeyWithItsModifiers) {
  struct Case {
    std::string existing;
    int scancode;
    bool ctrl, shift;
    std::string stored;
  };
  const Case cases[] = {
      {"", SDL_SCANCODE_K, true, true, "Ctrl+Shift+K"},
      {"", SDL_SCANCODE_SPACE, false, false, "Space"},
      {"Q", SDL_SCANCODE_DOWN, false, false, "Down"},
      {"", SDL_SCANCODE_ESCAPE, false, false, "Escape"},
      {"K", SDL_SCANCODE_ESCAPE, false, false, "K"},
  };
  for (const Case& c : cases) {
    Section s(Trigger{Trigger::KeyPress{c.existing}});
    // The field is found by the text it shows, which is the stored key, or the prompt when there
    // is none. Once recording starts the text changes, so the button has to be looked up under its
    // new name.
    ASSERT_TRUE(s.click(A11yRole::Button, c.existing.empty() ? "Click to record a key" : c.existing));
    ASSERT_TRUE(s.capturing());
    EXPECT_TRUE(s.find(A11yRole::Button, "Press a key\u2026"));
    // A modifier pressed alone starts a combination: nothing is taken.
    s.press(SDL_SCANCODE_LCTRL, true);
    EXPECT_TRUE(s.capturing());
    s.press(c.scancode, c.ctrl, c.shift);
    EXPECT_FALSE(s.capturing()) << c.stored;
    EXPECT_EQ(s.interaction().trigger, (Trigger{Trigger::KeyPress{c.stored}})) << c.stored;
    // Only the last case stores what was there before: Escape over "K" leaves "K" and makes no
    // undo step. Each of the others makes one.
    EXPECT_EQ(s.undo_steps(), c.stored == c.existing ? 0u : 1u) << "Escape over a key sends nothing";
  }
}

TEST(TriggerEditor, ARecordingHoldsTheKeyboardOnlyWhileAKeyRowShowsIt) {
  Section s(Trigger{Trigger::KeyPress{""}});
  s.ui.frame(s.body());
  start_key_capture(s.ui.memory());
  // The only frame so far drew the row before the flag was set, so no row has yet waited for a
  // key. Starting the recording has to cover the next frame by itself, or that frame's shortcuts
  // would take the key.
  EXPECT_TRUE(key_recording_holds_keyboard(s.ui.memory(), ImGui::GetFrameCount() + 1))
      << "started, it holds until the row shows it";
  s.ui.frame(s.body());
  // Later frames are only asked about by number, not drawn. If the row was last drawn in frame 7,
  // the recording holds the keyboard in 7 and 8 but no longer in 9.
  const int drawn = ImGui::GetFrameCount();
  EXPECT_TRUE(key_recording_holds_keyboard(s.ui.memory(), drawn));
  EXPECT_TRUE(key_recording_holds_keyboard(s.ui.memory(), drawn + 1)) << "the next frame's shortcuts run first";
  EXPECT_FALSE(key_recording_holds_keyboard(s.ui.memory(), drawn + 2)) << "the row is gone: the editor closed";
  EXPECT_TRUE(key_capture_active(s.ui.memory())) << "the flag itself stays for the next key row";
  stop_key_capture(s.ui.memory());
  EXPECT_FALSE(key_recording_holds_keyboard(s.ui.memory(), drawn));
}

TEST(TriggerEditor, ARepeatedPressIsTakenAndAClickWhileRecordingChangesNothing) {
  Section s(Trigger{Trigger::KeyPress{""}});
  s.ui.frame(s.body());
  start_key_capture(s.ui.memory());
  ASSERT_TRUE(s.click(A11yRole::Button, "Press a key\u2026"));
  EXPECT_TRUE(s.capturing()) << "a click while recording keeps recording";
  // A held key past the repeat delay: its repeat is a press of this frame.
  ImGuiIO& io = s.ui.io();
  // The durations are written by hand and first_recorded_key is called directly, without drawing a
  // frame. Going from 0.30 s to two frame times later passes a repeat and counts as a press, while
  // 0.30 to 0.31 further down passes none.
  io.KeysDown[SDL_SCANCODE_J] = true;
  io.KeysDownDurationPrev[SDL_SCANCODE_J] = 0.30f;
  io.KeysDownDuration[SDL_SCANCODE_J] = 0.30f + io.DeltaTime * 2;
  const std::optional<RecordedKey> repeat = first_recorded_key(io);
  ASSERT_TRUE(repeat);
  EXPECT_EQ(repeat->name, "J");
  io.KeysDownDuration[SDL_SCANCODE_J] = 0.31f;
  io.KeysDownDurationPrev[SDL_SCANCODE_J] = 0.30f;
  EXPECT_FALSE(first_recorded_key(io)) << "a key held between repeats is no press";
  io.KeysDown[SDL_SCANCODE_J] = false;
}

TEST(TriggerEditor, AControllerButtonEndsRecordingAndTheListScrollsWithin320) {
  Section s(Trigger{Trigger::KeyPress{""}});
  s.ui.frame(s.body());
  // Recording is started first, so the check after the pick shows that choosing a controller
  // button ends it.
  start_key_capture(s.ui.memory());
  ASSERT_TRUE(s.click(A11yRole::ComboBox, "Controller"));
  s.ui.frame(s.body());
  const std::optional<Rect> first = a11y_rect(s.ui.memory(), A11yRole::MenuItem, "Gamepad A");
  ASSERT_TRUE(first);
  // The loop finds the top of the lowest entry reported. Measured from the first entry's top, it
  // has to lie between 260 and 320 points, so the list neither runs past its limit nor stops well
  // short of it.
  float last_top = first->min_y;
  for (const A11yNode& n : a11y_nodes(s.ui.memory()))
    if (n.role == A11yRole::MenuItem) last_top = std::max(last_top, n.bounds.min_y);
  EXPECT_LT(last_top - first->min_y, 320.0f) << "only entries that start within 320 points show";
  EXPECT_GT(last_top - first->min_y, 260.0f) << "the area is not shorter";
  EXPECT_FALSE(a11y_rect(s.ui.memory(), A11yRole::MenuItem, "Gamepad Home")) << "the last entries scroll";
  ASSERT_TRUE(s.click(A11yRole::MenuItem, "Gamepad A"));
  EXPECT_FALSE(s.capturing());
  // A controller button is stored in the same key text as a keyboard key, told apart by its name
  // alone.
  EXPECT_EQ(s.interaction().trigger, (Trigger{Trigger::KeyPress{"Gamepad A"}}));
  EXPECT_EQ(s.undo_steps(), 1u);
}

TEST(TriggerEditor, TheKeyFieldKeepsFortyPointsOnANarrowPanel) {
  Section s(Trigger{Trigger::KeyPress{"K"}});
  // Even if the whole 120 points were inner width, 120 - 100 would leave only 20, so the minimum
  // of 40 applies.
  s.width = 120;
  const std::optional<Rect> field = s.find(A11yRole::Button, "K");
  ASSERT_TRUE(field);
  EXPECT_EQ(field->max_x - field->min_x, 40.0f);
}

}  // namespace
}  // namespace sketvane::ui
