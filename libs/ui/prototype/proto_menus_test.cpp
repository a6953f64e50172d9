// The bodies of the prototype choice menus: labels with their check mark,
// the fields a destination choice keeps, and a controller button chosen
// through a real editor application.

#include "ui/prototype/proto_menus.hpp"

#include <gtest/gtest.h>

#include "doc/tree/tree.hpp"
#include "ui/a11y/a11y_state.hpp"
#include "ui/editor_app.hpp"
#include "ui/widgets/kit_test_support.hpp"

namespace sketvane::ui {
namespace {

using doc::Action;
using namespace testing;

// Each case passes 7 as the new destination over an action that points at 3, so an expected value
// holding 7 beside the old flag, offset or colour shows which fields survive the choice.
TEST(DestinationMenu, LabelsAndKeptFields) {
  doc::Document d("Plan");
  const doc::NodeId home =
      doc::insert_new_node(d, 1, doc::NodeKind::of_type(doc::NodeType::Frame), "Home", 0, 0, 10, 10).value();
  EXPECT_EQ(destination_entry_label(d, home, home), "\u2713 Home");
  EXPECT_EQ(destination_entry_label(d, home, std::nullopt), "Home");
  EXPECT_EQ(destination_entry_label(d, home, 999), "Home") << "a current choice not in the list marks nothing";
  // Id 999 is not in the document, yet it is candidate and current at once: the mark depends on
  // the ids being equal, not on the layer existing.
  EXPECT_EQ(destination_entry_label(d, 999, 999), "\u2713 Missing layer");

  EXPECT_EQ(destination_action(DestinationKind::Navigate, 7, Action{Action::Navigate{3, true}}),
            (Action{Action::Navigate{7, true}}));
  EXPECT_EQ(destination_action(DestinationKind::ScrollTo, 7, Action{Action::ScrollTo{3, geom::Point{4, 5}}}),
            (Action{Action::ScrollTo{7, geom::Point{4, 5}}}));
  // One open-overlay action serves the next three checks: choosing a new destination of the same
  // kind keeps its position, outside-click rule, background and offset, while a swap or a variant
  // change starts from the destination alone.
  const Action overlay{Action::OpenOverlay{3, doc::OverlayPosition::Manual, false, doc::Color{1, 0, 0, 1},
                                           geom::Point{9, 9}}};
  EXPECT_EQ(destination_action(DestinationKind::OpenOverlay, 7, overlay),
            (Action{Action::OpenOverlay{7, doc::OverlayPosition::Manual, false, doc::Color{1, 0, 0, 1},
                                        geom::Point{9, 9}}}));
  EXPECT_EQ(destination_action(DestinationKind::SwapOverlay, 7, overlay), (Action{Action::SwapOverlay{7}}));
  EXPECT_EQ(destination_action(DestinationKind::ChangeTo, 7, overlay), (Action{Action::ChangeTo{7}}));
}

TEST(OverlayPositionList, APickChangesOnlyThePosition) {
  doc::Document d("Plan");
  const doc::NodeId card =
      doc::insert_new_node(d, 1, doc::NodeKind::of_type(doc::NodeType::Frame), "Card", 300, 0, 100, 100).value();
  const doc::NodeId r =
      doc::insert_new_node(d, 1, doc::NodeKind::of_type(doc::NodeType::Rectangle), "R", 0, 0, 10, 10).value();
  const Action::OpenOverlay overlay{card, doc::OverlayPosition::Center, true, doc::Color{0, 0, 0, 0.5},
                                    geom::Point{4, 6}};
  doc::Interaction open;
  open.actions = {Action{overlay}};
  // The interaction is written straight into the document before the engine is built from it, so
  // this setup is no command and the undo count at the end covers the pick alone.
  d.node_mut(r).value()->rare_mut().interactions = {open};
  EditorApp app(engine::Engine::from_document(d), HostHooks{});
  KitFrames ui;
  const auto draw = [&] {
    a11y_begin_frame(ui.memory(), false);
    // The address names layer r, its first interaction and the first action in it, which is where
    // the stored result is read back below.
    overlay_position_list(app, ProtoAddress{r, 0, {0}}, overlay);
  };
  // The first frame only draws, so that the list's entries are recorded with their rectangles; the
  // click needs those to know where to land.
  ui.frame(draw);
  std::vector<std::string> labels;
  for (const A11yNode& n : a11y_nodes(ui.memory()))
    if (n.role == A11yRole::MenuItem) labels.push_back(n.label);
  // The whole vector is compared, so a changed order, a renamed entry or an added check mark in
  // the list fails here.
  EXPECT_EQ(labels, (std::vector<std::string>{"Center", "Top left", "Top center", "Top right", "Bottom left",
                                              "Bottom center", "Bottom right", "Manual"}));
  const std::optional<Rect> entry = a11y_rect(ui.memory(), A11yRole::MenuItem, "Top right");
  ASSERT_TRUE(entry);
  ui.click((entry->min_x + entry->max_x) / 2, (entry->min_y + entry->max_y) / 2, draw);
  EXPECT_FALSE(app.notice) << (app.notice ? app.notice->text : "");
  Action::OpenOverlay want = overlay;
  want.position = doc::OverlayPosition::TopRight;
  // The helper is compared with the full wanted action, offset included, while the stored action
  // below is checked field by field.
  EXPECT_EQ(overlay_at_position(overlay, doc::OverlayPosition::TopRight), (Action{want}));
  // The engine keeps an offset only for a manual position; the rest is
  // stored as sent.
  const auto* stored =
      std::get_if<Action::OpenOverlay>(&app.engine.active_tab()->document->node(r)->rare().interactions[0].actions[0].value);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->position, doc::OverlayPosition::TopRight);
  EXPECT_EQ(stored->dest, card);
  EXPECT_TRUE(stored->close_on_outside);
  EXPECT_EQ(stored->background, overlay.background);
  // One undo entry shows that a pick is a single command, so one undo takes it back.
  EXPECT_EQ(app.engine.active_tab()->undo.size(), 1u);
}

// The first checks cover the label alone: letter case is ignored, but the whole text has to match,
// so neither the beginning "Gamepad" nor the ending "A" marks "Gamepad A".
TEST(GamepadButtonMenu, CaseFoldedMarkAndAChoiceSetsTheTrigger) {
  EXPECT_EQ(gamepad_entry_label("Gamepad A", "gamepad a"), "\u2713 Gamepad A");
  EXPECT_EQ(gamepad_entry_label("Gamepad A", "Gamepad"), "Gamepad A") << "a prefix marks nothing";
  EXPECT_EQ(gamepad_entry_label("Gamepad A", "A"), "Gamepad A");

  doc::Document d("Plan");
  const doc::NodeId r =
      doc::insert_new_node(d, 1, doc::NodeKind::of_type(doc::NodeType::Rectangle), "R", 0, 0, 10, 10).value();
  doc::Interaction back;
  back.actions = {Action{Action::Back{}}};
  d.node_mut(r).value()->rare_mut().interactions = {back};
  EditorApp app(engine::Engine::from_document(d), HostHooks{});
  KitFrames ui;
  // Recording is switched on beforehand; otherwise the last check, that the choice ended it, would
  // pass without the menu doing anything.
  ui.memory().store(widget_id("proto_key_capture"), true);
  const auto draw = [&] {
    a11y_begin_frame(ui.memory(), false);
    // The current key is given in lower case, so the entry looked up below must carry the check
    // mark although its spelling differs.
    gamepad_button_menu("gamepad b", app, r, 0);
  };
  ui.frame(draw);
  const std::optional<Rect> entry = a11y_rect(ui.memory(), A11yRole::MenuItem, "\u2713 Gamepad B");
  ASSERT_TRUE(entry);
  ui.click((entry->min_x + entry->max_x) / 2, (entry->min_y + entry->max_y) / 2, draw);
  EXPECT_FALSE(app.notice) << (app.notice ? app.notice->text : "");
  // The trigger takes the entry's own spelling, "Gamepad B", and not the lower-case text the menu
  // was opened with.
  EXPECT_EQ(app.engine.active_tab()->document->node(r)->rare().interactions[0].trigger,
            (doc::Trigger{doc::Trigger::KeyPress{"Gamepad B"}}));
  EXPECT_FALSE(ui.memory().get<bool>(widget_id("proto_key_capture"))) << "the recording ended";
}

}  // namespace
}  // namespace sketvane::ui
