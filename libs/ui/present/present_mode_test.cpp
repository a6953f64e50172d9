/*
 * Runs a table of key sets through present_key_actions and compares the three resulting flags; no
 * window or player is needed.
 */
#include "ui/present/present_mode.hpp"

#include <gtest/gtest.h>

namespace sketvane::ui {
namespace {

TEST(PresentMode, Keys) {
  using P = PresentKeys::Press;
  struct Case {
    const char* what;
    PresentKeys keys;
    PresentKeyActions want;
  };
  // The rows are filled by position. Keys are focus, Escape, presses, taken; a press is key, ctrl,
  // cmd, shift, so P{"C", false, false, true} is Shift+C; the wanted flags are comments, full
  // screen, end. A field added in the middle of these structs would shift the rows.
  const Case cases[] = {
      {"C toggles the comments", {false, false, {P{"C"}}, {}}, {true, false, false}},
      {"and Shift+C", {false, false, {P{"C", false, false, true}}, {}}, {true, false, false}},
      {"C twice in a frame still toggles once", {false, false, {P{"C"}, P{"C"}}, {}}, {true, false, false}},
      {"not with Ctrl", {false, false, {P{"C", true}}, {}}, {false, false, false}},
      {"F toggles full screen", {false, false, {P{"F"}}, {}}, {false, true, false}},
      {"F twice returns", {false, false, {P{"F"}, P{"F"}}, {}}, {false, false, false}},
      {"a key the player took is its own", {false, false, {P{"C"}}, {"C"}}, {false, false, false}},
      {"but Shift+C never reached it", {false, false, {P{"C", false, false, true}}, {"C"}}, {true, false, false}},
      {"Escape ends", {false, true, {}, {}}, {false, false, true}},
      {"even while a widget has focus", {true, true, {P{"C"}, P{"F"}}, {}}, {false, false, true}},
      {"which takes C and F", {true, false, {P{"C"}, P{"F"}}, {}}, {false, false, false}},
  };
  // The checks do not stop the test, so one run reports every failing row by its text.
  for (const Case& c : cases) {
    const PresentKeyActions got = present_key_actions(c.keys);
    EXPECT_EQ(got.toggle_comments, c.want.toggle_comments) << c.what;
    EXPECT_EQ(got.toggle_full_screen, c.want.toggle_full_screen) << c.what;
    EXPECT_EQ(got.end, c.want.end) << c.what;
  }
}

}  // namespace
}  // namespace sketvane::ui
