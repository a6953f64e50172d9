#pragma once

// A fixture for tests that drive the editor's panels as a user does:
// widgets are found by role and label in the accessibility tree that
// "ui.inspect" reports, clicked, typed into and dragged through
// "ui.input", and the document is read back through the control protocol.
// The bodies are in panel_window_test_support.cpp, compiled once for the
// test program.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sketvane/window_test_support.hpp"

namespace sketvane::app::testing {

// A request runs one frame; the editor gets this many to show a widget or
// act on input. Each is a frame drawn on request, not a pause.
inline constexpr int kPanelFrames = 300;

inline double number(const json::Value& v) { return v.number_as_f64().value_or(NAN); }

std::string at(std::array<float, 2> p);

std::string point(float x, float y);

// A rectangle in window points: left, top, right, bottom.
struct Box {
  std::array<float, 4> b{};
  float cx() const { return (b[0] + b[2]) / 2; }
  float cy() const { return (b[1] + b[3]) / 2; }
  std::array<float, 2> centre() const { return {cx(), cy()}; }
  bool holds(std::array<float, 2> p) const { return p[0] >= b[0] && p[0] <= b[2] && p[1] >= b[1] && p[1] <= b[3]; }
};

// The "bounds" of an accessibility node; NaN where it has none.
Box bounds_of(const json::Value& node);

// The left `width` points of every row of the picture.
Image left_strip(const Image& picture, int width);
// The part of the picture inside `area`, clipped to the picture.
Image part_of(const Image& picture, const Box& area);

struct Widget {
  std::array<float, 4> bounds{};
  json::Value node;
  std::array<float, 2> centre() const { return {(bounds[0] + bounds[2]) / 2, (bounds[1] + bounds[3]) / 2}; }
};

class PanelWindowTest : public EditorTest {
 protected:
  using EditorTest::EditorTest;
  // Starts the editor with a stand-in for the dialog program ("zenity")
  // first on its search path; the stand-in runs the shell script given.
  void start_with_dialog_program(const std::string& script);
  // The same with a stand-in that answers with the text of the scratch
  // folder's "dialog-answer", or cancels without that file.
  void start_with_dialog_answer_file();
  // Every test ends with "app.quit": the program must end by itself then,
  // cleanly, whatever the test left unsaved.
  void TearDown() override;

  json::Value exec(const std::string& command, const std::string& params = "{}");
  json::Value pointer(const std::string& params);

  // The id of a layer made by "node.create" with these parameters.
  std::string create(const std::string& params);
  // x, y, width, height of a layer.
  std::array<double, 4> box(const std::string& id);

  json::Value status();
  std::string selection();
  std::uint64_t undo_depth();
  std::string tool();

  // A page point in window points.
  std::array<float, 2> on_screen(double x, double y);
  Image screenshot(const std::string& name);

  // The window, or its left `strip` points, once two screenshots running
  // agree, against its reference picture (SKETVANE_UPDATE_UI_REFERENCES
  // writes the reference instead).
  void expect_reference(const std::string& name, int strip = 0);
  // The same for the part of the window inside `area`, so that a change
  // of a few labels is a large share of what is compared.
  void expect_reference(const std::string& name, const Box& area);

  std::string make(const std::string& type, double x, double y, double w, double h, const std::string& extra = "");

  // Sets the layer's properties from the JSON object `props`.
  json::Value set_props(const std::string& id, const std::string& props);

  // A text layer holding `text`; its id.
  std::string make_text(const std::string& text, double x, double y);

  // A new file with one layer made as `make` makes it, selected; its id.
  std::string selected_in_new_file(const std::string& type, double x, double y, double w, double h,
                                   const std::string& extra = "");

  // A new file in the theme ("Light" or "Dark") with the pointer resting on
  // the empty canvas; the theme's name in lower case, as the reference
  // pictures are named.
  std::string new_file_in_theme(const std::string& theme);
  // The pointer on the empty canvas, away from the panels.
  void rest_pointer();

  // The whole window with one file open against its reference picture.
  void expect_scene(const std::string& name);

  void select(const std::vector<std::string>& ids);

  json::Value inspect();
  // The player's report while the editor presents (null otherwise).
  json::Value presenter();
  // The screen rectangle of the layer's hotspot, once the player shows it.
  Box hotspot(const std::string& id);
  // The nodes of the last frame.
  json::Value a11y();

  // The n-th widget with the role and label, top to bottom.
  static std::optional<Widget> find_in(const json::Value& nodes, std::string_view role, std::string_view label,
                                       int n = 0);

  // Every node of the last frame with the role and label, in the tree's
  // order; `field` keeps only the text inputs (they carry a value) or only
  // the others.
  std::vector<Box> find_all(std::string_view role, std::string_view label, std::optional<bool> field = {});

  // The n-th node of the last frame with the role and label.
  std::optional<Box> find(std::string_view role, std::string_view label, std::size_t n = 0);

  // Waits, a frame per question, until the widget shows.
  Widget wait_for(std::string_view role, std::string_view label, int n = 0);

  // Expects the window's notice `text` to have been set, after the notices
  // expected before: read from the editor's log, since the notice itself
  // may have come and gone between two questions on a loaded machine.
  void expect_notice(std::string_view text);

  void input(const std::string& events);

  // Lets the editor draw a few frames.
  void frames(int n);

  // The stored preference `key`, as written to "state.json" ("<unreadable>"
  // when the file is not JSON). The editor writes the file at the end of the
  // frame that changed a preference, and it may still be drawing the frame
  // of the click when the input request has been answered: each read waits
  // for one more frame to finish first.
  std::string stored_pref(std::string_view key);

  // As a user clicks: the pointer rests on the widget for a few frames
  // first (fields that let a later widget overlap them take a press only
  // after a frame of hovering).
  void hover(std::array<float, 2> p);
  void click(std::array<float, 2> p);

  // As `click`, with the secondary button: opens the context menu there.
  void secondary_click(std::array<float, 2> p);

  // Clicks the field, selects what it holds, types the text and presses
  // Enter.
  void type_into(const Widget& field, const std::string& text);
  // The same with the click at a point of the field's choosing.
  void type_at(std::array<float, 2> p, const std::string& text);

  // Presses at `from`, moves to `to` in `steps` moves a few frames apart
  // and releases there.
  void drag(std::array<float, 2> from, std::array<float, 2> to, int steps);
  // Presses at `from` and moves to `to` in `steps` even moves with the
  // button held, `mods` on every move and `frames_per_move` frames after
  // each; the button stays down. With one frame a move the moves come as a
  // hand makes them: moves queued together reach the toolkit as one.
  void press_and_move(std::array<float, 2> from, std::array<float, 2> to, int steps, int frames_per_move,
                      const std::string& mods = "");

  json::Value node(const std::string& id);
  json::Value prop(const std::string& id, std::string_view key);
  std::string prop_text(const std::string& id, std::string_view key);

  // Newest first.
  std::vector<std::string> undo_titles();

  std::size_t undo_steps();

  // Begins editing the text layer and selects its first `count` characters
  // with Shift+Right.
  void select_characters(const std::string& id, int count);
  // Opens the "Font family" picker, types the search and takes the first
  // family found with Enter.
  void pick_font_family(const std::string& search);

  // What a paste would take: the CLIPBOARD selection of the editor's
  // display, read as any program reads it; in the form `target` (such as
  // "image/png") when one is given, empty when it holds none.
  std::string clipboard(std::string_view target = {});
  // Waits, a frame per question, until the clipboard holds what `holds`
  // takes: the editor's claim on the selection reaches the X server only
  // with its next frame, which on a loaded machine may come after the
  // notice that the copy was made.
  template <class Holds>
  std::string wait_clipboard(Holds holds) {
    std::string have;
    for (int i = 0; i < 60; ++i) {
      have = clipboard();
      if (holds(have)) return have;
      frames(2);
    }
    ADD_FAILURE() << "the clipboard holds " << have;
    return have;
  }

  // Waits, a frame per question, until `read` gives the text `want`.
  template <class Read>
  std::string wait_text(Read read, const std::string& want) {
    std::string have;
    for (int i = 0; i < kPanelFrames; ++i) {
      have = read();
      if (have == want) return have;
    }
    ADD_FAILURE() << "waited for " << want << ", have " << have;
    return have;
  }

 private:
  // Screenshots, each cut by `cut`, until two running agree; then against
  // the reference.
  void expect_settled_reference(const std::string& name, const std::function<Image(Image)>& cut);
};

// A panel test that starts on a new file with the Move tool, as the text
// panels' tests do.
class NewFileWindowTest : public PanelWindowTest {
 protected:
  void SetUp() override;
};

}  // namespace sketvane::app::testing
