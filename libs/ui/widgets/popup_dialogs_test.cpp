/*
 * Checks in which order Escape closes dialogs, how often the key is asked for, and what a newly
 * opened batch rename form holds.
 */
#include "ui/widgets/popup_dialogs.hpp"

#include <gtest/gtest.h>

#include "doc/tree/document_test_fixture.hpp"
#include "doc/variables/style.hpp"
#include "engine/support/structure_helpers.hpp"

namespace sketvane::ui {
namespace {

TEST(DismissDialogTest, OneEscapeClosesOneDialogInOrder) {
  DialogState d;
  d.preferences_open = true;
  d.about_open = true;
  // Set last but closed first: the order comes from the function, not from the order in which the
  // dialogs were opened.
  d.find_replace_form = FindReplaceForm{"a", "b"};
  // Counts the requests for the key, which tells a call that returned before asking from one that
  // used up a press.
  int escapes = 0;
  auto escape = [&] {
    ++escapes;
    return true;
  };
  EXPECT_TRUE(dismiss_dialog_on_escape(d, escape));
  EXPECT_FALSE(d.find_replace_form);
  EXPECT_TRUE(d.preferences_open);
  EXPECT_TRUE(dismiss_dialog_on_escape(d, escape));
  EXPECT_FALSE(d.preferences_open);
  EXPECT_TRUE(d.about_open);
  EXPECT_TRUE(dismiss_dialog_on_escape(d, escape));
  EXPECT_FALSE(d.about_open);
  EXPECT_EQ(escapes, 3);
  // With nothing open the key is not even looked at, so it stays for others.
  EXPECT_FALSE(dismiss_dialog_on_escape(d, escape));
  EXPECT_EQ(escapes, 3);
  // No Escape this frame: nothing closes.
  d.shortcuts_open = true;
  EXPECT_FALSE(dismiss_dialog_on_escape(d, [] { return false; }));
  EXPECT_TRUE(d.shortcuts_open);
}

TEST(OpenBatchRenameTest, ListsLayersInTreeOrderAndResetsTheForm) {
  doc::testing::TestDoc t;
  const auto a = t.add(doc::NodeType::Rectangle, t.page);
  const auto b = t.add(doc::NodeType::Frame, t.page);
  const auto c = t.add(doc::NodeType::Ellipse, b);
  engine::Engine engine = engine::Engine::from_document(t.doc);
  DialogState d;
  BatchRenameForm old;
  old.find = "x";
  old.start = 9;
  old.regex = true;
  // A leftover form with values that differ from the defaults; opening has to replace it whole,
  // not just its ids.
  d.batch_rename_form = old;
  // c is a child of b, yet a stands between them. No depth-first walk of the tree gives that
  // order, so the sorted list has to differ from this one.
  const std::vector<engine::NodeId> ids{c, a, b};
  open_batch_rename(d, engine, ids);
  ASSERT_TRUE(d.batch_rename_form);
  const std::vector<engine::NodeId> ordered = engine::in_layer_order(t.doc, ids);
  EXPECT_EQ(d.batch_rename_form->ids, ordered);
  EXPECT_NE(d.batch_rename_form->ids, ids);
  EXPECT_EQ(d.batch_rename_form->find, "");
  EXPECT_EQ(d.batch_rename_form->start, 1);
  EXPECT_FALSE(d.batch_rename_form->regex);

  engine.tabs.clear();  // no active tab: nothing happens
  DialogState none;
  open_batch_rename(none, engine, ids);
  EXPECT_FALSE(none.batch_rename_form);
}


}  // namespace
}  // namespace sketvane::ui
