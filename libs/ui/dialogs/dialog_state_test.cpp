/*
 * Drives the functions that open and close dialogs on a bare UiState and reads its fields back,
 * without drawing a frame. The Escape tests pass in a lambda in place of the keyboard, so they can
 * count how often the key is asked for. The rename test also needs an engine over a small
 * document, because the order of the layers comes from its tree.
 */
#include "ui/dialogs/dialog_state.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "doc/tree/document_test_fixture.hpp"
#include "engine/core/engine.hpp"
#include "engine/support/structure_helpers.hpp"
#include "ui/editor_app.hpp"

namespace sketvane::ui {
namespace {

// Every dialog open: each Escape closes the next in the fixed order, one
// per press, and a press is only taken while something is open.
TEST(CloseDialogOnEscapeTest, OnePressClosesTheFirstOpenDialogInOrder) {
  UiState ui;
  bool unsaved = true;
  ui.colour_profile_choice = doc::ColorProfile::DisplayP3;
  ui.find_replace = FindReplaceState{"a", "b"};
  ui.rename_layers = RenameLayersState{};
  ui.export_open = true;
  ui.shortcuts_open = true;
  ui.preferences_open = true;
  ui.about_open = true;
  // One check per dialog, listed in the order Escape must close them; the loop below relies on a
  // check's position being the number of presses that came before its own.
  const std::vector<std::function<bool()>> still_open = {
      [&] { return ui.colour_profile_choice.has_value(); }, [&] { return ui.find_replace.has_value(); },
      [&] { return ui.rename_layers.has_value(); },         [&] { return unsaved; },
      [&] { return ui.export_open; },                       [&] { return ui.shortcuts_open; },
      [&] { return ui.preferences_open; },                  [&] { return ui.about_open; },
  };
  int presses = 0;
  auto escape = [&] {
    ++presses;
    return true;
  };
  for (std::size_t closed = 0; closed < still_open.size(); ++closed) {
    EXPECT_TRUE(close_dialog_on_escape(ui, unsaved, escape)) << closed;
    // After the press numbered `closed`, counted from 0, the dialogs up to that position are shut
    // and the later ones untouched: with closed = 2, checks 0 to 2 answer false and 3 to 7 true.
    for (std::size_t i = 0; i < still_open.size(); ++i) EXPECT_EQ(still_open[i](), i > closed) << closed << " " << i;
  }
  EXPECT_EQ(presses, 8);
  // Nothing open: the key is not even looked at, so it stays for others.
  EXPECT_FALSE(close_dialog_on_escape(ui, unsaved, escape));
  EXPECT_EQ(presses, 8);
  // No Escape this frame: nothing closes.
  ui.about_open = true;
  // A callback that answers false stands for a frame without the key, so an open dialog must
  // survive the call.
  EXPECT_FALSE(close_dialog_on_escape(ui, unsaved, [] { return false; }));
  EXPECT_TRUE(ui.about_open);
}

TEST(CloseDialogOnEscapeTest, ColourProfileGoesBeforePreferences) {
  UiState ui;
  bool unsaved = false;
  // Both are open at once, so the first press has to pick one.
  ui.preferences_open = true;
  ui.colour_profile_choice = doc::ColorProfile::Srgb;
  auto escape = [] { return true; };
  ASSERT_TRUE(close_dialog_on_escape(ui, unsaved, escape));
  EXPECT_FALSE(ui.colour_profile_choice);
  EXPECT_TRUE(ui.preferences_open);
  ASSERT_TRUE(close_dialog_on_escape(ui, unsaved, escape));
  EXPECT_FALSE(ui.preferences_open);
}

TEST(OpenRenameDialogTest, ListsLayersInTreeOrderAndStartsAfresh) {
  doc::testing::TestDoc t;
  const auto a = t.add(doc::NodeType::Rectangle, t.page);
  const auto b = t.add(doc::NodeType::Frame, t.page);
  const auto c = t.add(doc::NodeType::Ellipse, b);
  engine::Engine engine = engine::Engine::from_document(t.doc);
  UiState ui;
  // Each field differs from its default, so anything carried over from the open dialog would show
  // below.
  ui.rename_layers = RenameLayersState{.ids = {a}, .find = "x", .to = "y", .start = 9, .regex = true};
  const std::vector<doc::NodeId> ids{c, a, b};
  open_rename_dialog(ui, engine, ids);
  ASSERT_TRUE(ui.rename_layers);
  EXPECT_EQ(ui.rename_layers->ids, engine::in_layer_order(t.doc, ids));
  // Guards the line above: had the ids been given in layer order already, equality would not show
  // any sorting.
  EXPECT_NE(ui.rename_layers->ids, ids);
  EXPECT_EQ(ui.rename_layers->find, "");
  EXPECT_EQ(ui.rename_layers->to, "");
  EXPECT_EQ(ui.rename_layers->start, 1u);
  EXPECT_FALSE(ui.rename_layers->regex);

  // One layer is renamed in place, not by the dialog.
  UiState single;
  open_rename_dialog(single, engine, std::vector<doc::NodeId>{a});
  EXPECT_FALSE(single.rename_layers);

  engine.tabs.clear();  // no active tab: nothing happens
  UiState none;
  open_rename_dialog(none, engine, ids);
  EXPECT_FALSE(none.rename_layers);
}

TEST(OpenAboutTest, AlwaysStartsOnTheAboutTab) {
  UiState ui;
  ui.about_tab = AboutTab::Contributors;
  open_about(ui);
  EXPECT_TRUE(ui.about_open);
  EXPECT_EQ(ui.about_tab, AboutTab::About);
  ui.find_replace = FindReplaceState{"old", "text"};
  open_find_replace(ui);
  // Equality compares the two texts only, so this says nothing about focus_find.
  EXPECT_EQ(ui.find_replace, FindReplaceState{});
}

}  // namespace
}  // namespace sketvane::ui
