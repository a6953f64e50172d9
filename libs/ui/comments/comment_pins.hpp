#pragma once

// Comment threads as pins on the canvas: a 28-point bubble whose square
// bottom-left corner marks the spot, with the author's avatar inside. Pins
// closer than 24 points merge into a numbered cluster badge; the open
// thread's pin and the one under a press never do and paint on top. A
// press on a pin opens or closes its thread on release; one's own pin can
// be dragged to move the comment; a press on a cluster zooms to its
// threads. What is hit is exactly what is drawn: both walk one layout.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "doc/values/comment.hpp"
#include "ui/canvas/canvas_cursor.hpp"
#include "ui/window_model.hpp"

struct ImDrawList;

namespace sketvane::ui {

class EditorApp;

// One visible thread: its pin's anchor on screen is the bottom-left corner.
struct PinEntry {
  std::string author;
  std::uint64_t id = 0;
  float x = 0, y = 0;
  bool resolved = false;
  bool unread = false;
  bool mine = false;
};

struct PinCluster {
  std::vector<std::uint64_t> ids;  // in member order
  std::size_t count = 0;
  float x = 0, y = 0;  // the average of the members' anchors
};

// What the layer paints and the pointer hits, in painting order.
using PinItem = std::variant<PinEntry, PinCluster>;

inline constexpr float kPinSize = 28.0f;
inline constexpr float kClusterRadius = 24.0f;

// The user's name for comments: the trimmed preference, or "You".
std::string comment_user_name(const EditorApp& app);

PinEntry comment_pin_entry(const doc::Comment& thread, std::string_view me, float x, float y);

// The pins of the current page, oldest first and the open thread last (it
// is appended even when the panel's filter hides it); the pin under a
// press or drag sits at the drag position.
std::vector<PinEntry> visible_comment_pins(const EditorApp& app);

// Greedy clusters: each point joins the first cluster whose running mean
// lies strictly less than `radius` from it, else starts one. The indices of
// each cluster's points, in the order they were added.
std::vector<std::vector<std::size_t>> cluster_pins(std::span<const std::array<float, 2>> points, float radius);

// The layout of the pins: clusters and single pins by their first member,
// then the open thread's pin and the pressed one, never clustered.
std::vector<PinItem> comment_pin_layout(std::span<const PinEntry> pins, std::optional<std::uint64_t> open,
                                        std::optional<std::uint64_t> pressed);
std::vector<PinItem> comment_pin_layout(const EditorApp& app);

// A cluster badge: 28 points wide for one digit of its count and 7 more
// for each further digit.
Rect cluster_badge_rect(float x, float y, std::size_t count);

void paint_comment_pin(ImDrawList* painter, const Rect& rect, const PinEntry& entry, bool highlighted);

// Whether the pins show now: with the Comment tool, while the view shows
// comments, a thread is open or a new comment is being composed.
bool comment_pins_shown(const EditorApp& app);

// Paints the pins, the clusters and the draft pin of the active tab.
void comment_pin_overlay(const EditorApp& app, ImDrawList* painter, std::optional<std::array<float, 2>> hover);

// One frame of the pointer on the pins.
struct PinPointer {
  float x = 0, y = 0;
  bool pressed = false;  // the primary button went down this frame
  bool down = false;     // and is held
};
struct PinOutcome {
  bool taken = false;  // the tools do not see the pointer this frame
  std::optional<CursorCode> cursor;
};
PinOutcome comment_pins(EditorApp& app, const PinPointer& pointer);

}  // namespace sketvane::ui
