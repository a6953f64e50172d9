#pragma once

// Escape steps out of one level per press. Everything that opens over the
// canvas — a popup, a menu, a popover, a dialog, an editor window — is a
// level: while it is drawn it says so, and it closes when the frame's
// Escape is its own; the toolkit's own popups are levels without saying
// so, and close through the toolkit. The press belongs to the innermost level open in the
// last frame, the one opened last (of those opened in the same frame, the
// one drawn last, which sits inside or above the others); it is taken from
// the keyboard at the start of the frame, so that neither the other levels
// nor the canvas below see it. Only with no level open does Escape reach
// the canvas. A widget that holds the keyboard (a field being typed in, a
// drag, a key being recorded) keeps the press for itself.

#include <optional>
#include <span>
#include <vector>

#include "ui/widget_memory.hpp"

namespace sketvane::ui {

// Whether a field typed in (or a widget held) inside a level takes
// Escape first, or the level closes with the field.
enum class WhileTyping : bool { FieldFirst, Closes };

struct EscapeLevel {
  WidgetId id = 0;
  // The frame in which the level was first drawn open, of those it has
  // been open since.
  int opened = 0;
  WhileTyping typing = WhileTyping::FieldFirst;
};

struct EscapeLevels {
  int frame = -1;
  // Drawn open in the last frame and in this one, in drawing order.
  std::vector<EscapeLevel> last, now;
  // The level that this frame's Escape closes.
  std::optional<WidgetId> owner;
  // Nothing was open: a press that no one takes before a level opened in
  // this frame is that level's.
  bool unclaimed = false;
  bool widget_holds = false;
};

// The level that an Escape closes, of those open together.
std::optional<WidgetId> innermost_level(std::span<const EscapeLevel> open);

// Starts the frame's bookkeeping: the levels drawn in the frame before
// become the open ones, and a press of Escape without modifiers is taken
// for the innermost of them, unless `keyboard_held` (a key being recorded,
// a layer being dragged), or a widget of the toolkit holds the keyboard and
// that level leaves Escape to its fields. The editor calls it first in its
// frame; a frame that does not is started by its first level.
void begin_escape_frame(bool keyboard_held);

// Says that the level is drawn open in this frame; true when this frame's
// Escape is the level's, which then closes itself. Called every frame the
// level is open, whether or not it could close now. A level opened in this
// frame, over nothing, takes a press that is still there.
bool escape_closes(WidgetId level, WhileTyping typing = WhileTyping::FieldFirst);

}  // namespace sketvane::ui
