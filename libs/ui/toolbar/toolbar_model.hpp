#pragma once

// The tools toolbar apart from drawing: its tool tables, which of its four
// faces a frame shows, where everything sits on the bar, and what a click
// does. The drawing code in tools_toolbar.cpp asks these for every decision,
// so the rules can be checked without a window.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/json/value.hpp"
#include "engine/core/tab_state.hpp"
#include "engine/support/labels.hpp"
#include "ui/icons.hpp"
#include "ui/window_model.hpp"

namespace sketvane::ui {

using engine::Tool;
using engine::VectorTool;

inline constexpr std::size_t kToolCount = 18;

// The tool a value names, or none outside the 18 tools.
std::optional<Tool> tool_from_value(int value);
// The icon a tool shows in the toolbar; none for Pick color.
std::optional<Icon> tool_icon(Tool tool);

struct ToolGroupTool {
  Tool tool;
  Icon icon;
};

// A group of tools sharing one toolbar button; the first tool is the default.
struct ToolGroup {
  std::string_view id;
  std::string_view label;
  std::span<const ToolGroupTool> tools;
};

// The six groups in toolbar order: move, frame, shape, pen, text, comment.
std::span<const ToolGroup> tool_groups();
const ToolGroup* find_tool_group(std::string_view id);
bool group_has(const ToolGroup& group, Tool tool);
// The icon paired with the tool in the group; `Move` when it is not there.
Icon group_icon(const ToolGroup& group, Tool tool);

struct ModeEntry {
  Icon icon;
  std::string_view label;
};
// Draw, Design, Prototype, Inspect.
std::span<const ModeEntry, 4> mode_entries();

struct VectorToolEntry {
  std::string_view value;
  std::string_view label;
  std::string_view shortcut;
  Icon icon;
};
// The eight vector-edit tools in bar order, which is also their value order.
std::span<const VectorToolEntry, 8> vector_tool_entries();

enum class ShapeBuilderMode : std::uint8_t { Merge, Remove };
struct ShapeBuilderEntry {
  ShapeBuilderMode mode;
  std::string_view value;
  Icon icon;
  std::string_view tooltip;
};
std::span<const ShapeBuilderEntry, 2> shape_builder_entries();

// ---- the face of a frame

enum class ToolbarFace : std::uint8_t { ViewOnly, VectorEdit, ShapeBuilder, Normal };

// What the toolbar reads of the engine and the window for one frame.
struct ToolbarInputs {
  Tool tool = Tool::Move;
  // Why the active document can't be edited; none when it can.
  std::optional<std::string> block_reason;
  // The active tab's vector tool; present only in vector edit mode.
  std::optional<VectorTool> vector_tool;
  ShapeBuilderMode shape_builder_mode = ShapeBuilderMode::Merge;
  // Regions of the shape-builder preview for the current document and
  // selection; none when there is no such preview.
  std::optional<std::size_t> preview_regions;
  // The command modifier ("Cmd") is held this frame.
  bool command_held = false;
  Rect canvas_rect;
};

ToolbarFace choose_face(const ToolbarInputs& in);

// ---- geometry

inline constexpr float kBarHeight = 48.0f;
inline constexpr float kNormalBarWidth = 504.0f;
inline constexpr float kVectorBarWidth = 372.0f;
inline constexpr float kToolButton = 32.0f;
inline constexpr float kFlyoutHandle = 10.0f;
inline constexpr float kFlyoutWidth = 220.0f;
inline constexpr float kFlyoutRow = 32.0f;

// The bar of width `width`: centred on the canvas, its bottom 12 points
// above the canvas's bottom edge, 48 high.
Rect toolbar_rect(const Rect& canvas, float width);
float view_only_width(float label_width);
float shape_builder_width(float hint_width);

// The flyout of a group with `tools` tools whose button starts at
// `button_left`: 220 wide, 32 per row and 8 above and below, its bottom
// 8 points above the bar.
Rect flyout_rect(float button_left, const Rect& bar, std::size_t tools);

// Left edges on the normal bar, from the bar's left edge.
struct NormalBarLayout {
  std::array<float, 6> group_button{};
  // The handle of a group without one is left at 0.
  std::array<float, 6> flyout_handle{};
  float resources = 0, actions = 0, separator = 0, mode_track = 0;
  // The x after the mode track (its right edge).
  float content_end = 0;
};
NormalBarLayout normal_bar_layout(float bar_left);
// The help button's square: centred 32 points in from the canvas's
// bottom-right corner.
Rect help_button_rect(const Rect& canvas);

// ---- state the normal bar derives each frame

struct ShownTool {
  Tool tool;
  bool selected;
};
// The tool a group's button shows: the engine's tool when it is in the
// group, else the remembered one when it is a tool, else the first.
ShownTool shown_tool(const ToolGroup& group, Tool engine_tool, std::optional<int> remembered);

// The mode segment that looks active: 3 Inspect for right tab 2, 2
// Prototype for right tab 1, else 0 Draw with the Pencil tool, else 1 Design.
int active_mode_segment(int right_tab, Tool tool);

// ---- what a click does

struct ToolbarCommand {
  std::string id;
  base::json::Value args;
  friend bool operator==(const ToolbarCommand&, const ToolbarCommand&) = default;
};
ToolbarCommand set_tool_command(Tool tool);

struct ToolClick {
  ToolbarCommand command;
  bool focus_canvas = false;
};
// A click on a group's button: "tool.place" and a jump to the canvas for a
// selected frame or shape tool activated with Enter, else "tool.set".
ToolClick tool_button_click(const ShownTool& shown, bool enter_pressed);

struct ModeClick {
  int right_tab;
  std::optional<ToolbarCommand> command;
};
ModeClick mode_segment_click(int segment, int right_tab, Tool tool);

// The handle toggles its group: the open group closes, any other opens.
std::optional<std::string> toggle_flyout(const std::optional<std::string>& open, std::string_view group);

// ---- texts

// The display form of a shortcut text ("Shift+S", "Cmd"); the keyboard
// helper supplies it, the identity stands in until then.
using KeyLabel = std::function<std::string(std::string_view shortcut)>;
std::string plain_key_label(std::string_view shortcut);

// Translated label, two spaces, the shortcut's display form (empty for
// Polygon and Star, which then end in the two spaces).
std::string tool_tooltip(Tool tool, KeyLabel key_label);
std::string vector_tool_tooltip(VectorTool tool, KeyLabel key_label);
// "Publishing…" for the publishing reason, else "View only" (translated).
std::string view_only_label(std::string_view reason);
std::string shape_builder_hint(const ToolbarInputs& in, KeyLabel key_label);
// Bend is shown selected during a temporary bend (vector Move with the
// command modifier held); the others only when no temporary bend is on.
bool vector_tool_selected(VectorTool button, VectorTool current, bool command_held);

inline constexpr std::string_view kPublishingReason =
    "The file is being published: you can edit it again once it is on the server";

}  // namespace sketvane::ui
