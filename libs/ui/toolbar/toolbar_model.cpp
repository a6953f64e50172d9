/*
 * Holds the toolbar's rules as constant tables and stateless functions. For each frame,
 * choose_face picks which bar to show, and its width goes through toolbar_rect to place it. On the
 * normal bar, normal_bar_layout, shown_tool and active_mode_segment derive positions and
 * highlights, while the click functions return a command or new tab for the caller to apply.
 * Nothing here remembers anything between calls, so the open flyout, remembered tools and right
 * tab come in as arguments. Several tables are read by position, so their order is part of the
 * behaviour.
 */
#include "ui/toolbar/toolbar_model.hpp"

#include "ui/translate.hpp"

namespace sketvane::ui {

namespace json = base::json;

namespace {

constexpr std::array<ToolGroupTool, 3> kMoveTools{
    {{Tool::Move, Icon::Move}, {Tool::Hand, Icon::Hand}, {Tool::Scale, Icon::Scale}}};
constexpr std::array<ToolGroupTool, 3> kFrameTools{
    {{Tool::Frame, Icon::Frame}, {Tool::Section, Icon::Section}, {Tool::Slice, Icon::Slice}}};
constexpr std::array<ToolGroupTool, 6> kShapeTools{{{Tool::Rectangle, Icon::Rectangle},
                                                    {Tool::Line, Icon::Line},
                                                    {Tool::Arrow, Icon::Arrow},
                                                    {Tool::Ellipse, Icon::Ellipse},
                                                    {Tool::Polygon, Icon::Polygon},
                                                    {Tool::Star, Icon::Star}}};
constexpr std::array<ToolGroupTool, 3> kPenTools{
    {{Tool::Pen, Icon::Pen}, {Tool::Pencil, Icon::Pencil}, {Tool::ShapeBuilder, Icon::ShapeBuilder}}};
constexpr std::array<ToolGroupTool, 1> kTextTools{{{Tool::Text, Icon::Text}}};
constexpr std::array<ToolGroupTool, 1> kCommentTools{{{Tool::Comment, Icon::Comment}}};

// A group's index here is also its index in NormalBarLayout's two six-element arrays, so a seventh
// group needs those arrays enlarged too. The spans point at the constant tables above and stay
// valid for the whole program.
constexpr std::array<ToolGroup, 6> kGroups{{
    {"move", "Move tools", kMoveTools},
    {"frame", "Frame tools", kFrameTools},
    {"shape", "Shape tools", kShapeTools},
    {"pen", "Drawing tools", kPenTools},
    {"text", "Text", kTextTools},
    {"comment", "Comment", kCommentTools},
}};

// An entry's index is the segment number used by active_mode_segment and mode_segment_click;
// reordering entries means changing both.
constexpr std::array<ModeEntry, 4> kModes{{
    {Icon::Pencil, "Draw"},
    {Icon::Frame, "Design"},
    {Icon::Prototype, "Prototype"},
    {Icon::Code, "Inspect"},
}};

// vector_tool_tooltip indexes this table with the VectorTool value, so the rows must keep the
// enum's order.
constexpr std::array<VectorToolEntry, 8> kVectorTools{{
    {"move", "Move", "V", Icon::Move},
    {"pen", "Pen", "P", Icon::Pen},
    {"bend", "Bend", "Cmd", Icon::Bend},
    {"paint", "Paint bucket", "Shift+B", Icon::PaintBucket},
    {"lasso", "Lasso", "Q", Icon::Lasso},
    {"cut", "Cut", "X", Icon::Cut},
    {"eraser", "Eraser", "Shift+E", Icon::Eraser},
    {"width", "Variable width", "Shift+W", Icon::VariableWidth},
}};

constexpr std::array<ShapeBuilderEntry, 2> kShapeBuilder{{
    {ShapeBuilderMode::Merge, "merge", Icon::ShapeBuilder, "Merge regions"},
    {ShapeBuilderMode::Remove, "remove", Icon::ShapeBuilderRemove, "Remove regions"},
}};

json::Value object(std::initializer_list<json::Member> members) { return json::Value(json::Object(members)); }

}  // namespace

// Both bounds are checked before the cast: 17 is the last value accepted, while -1 and 18 give
// none.
std::optional<Tool> tool_from_value(int value) {
  if (value < 0 || value >= static_cast<int>(kToolCount)) return std::nullopt;
  return static_cast<Tool>(value);
}

std::optional<Icon> tool_icon(Tool tool) {
  // The first twelve tools share the first twelve icons, in order.
  if (tool <= Tool::Star) return static_cast<Icon>(static_cast<int>(tool));
  // Past Star the two enums no longer run in parallel, so the remaining tools are paired by name.
  switch (tool) {
    case Tool::Pen:
      return Icon::Pen;
    case Tool::Pencil:
      return Icon::Pencil;
    case Tool::Text:
      return Icon::Text;
    case Tool::Comment:
      return Icon::Comment;
    case Tool::ShapeBuilder:
      return Icon::ShapeBuilder;
    default:
      return std::nullopt;
  }
}

std::span<const ToolGroup> tool_groups() { return kGroups; }

// Returns a pointer into the constant table, which the caller must not free, or null for an
// unknown id.
const ToolGroup* find_tool_group(std::string_view id) {
  for (const ToolGroup& g : kGroups)
    if (g.id == id) return &g;
  return nullptr;
}

bool group_has(const ToolGroup& group, Tool tool) {
  for (const ToolGroupTool& t : group.tools)
    if (t.tool == tool) return true;
  return false;
}

Icon group_icon(const ToolGroup& group, Tool tool) {
  for (const ToolGroupTool& t : group.tools)
    if (t.tool == tool) return t.icon;
  return Icon::Move;
}

std::span<const ModeEntry, 4> mode_entries() { return kModes; }
std::span<const VectorToolEntry, 8> vector_tool_entries() { return kVectorTools; }
std::span<const ShapeBuilderEntry, 2> shape_builder_entries() { return kShapeBuilder; }

// The order of the tests is the precedence: a blocked document wins even in vector edit mode,
// which in turn hides the shape builder. Only the presence of a block reason counts, so an empty
// text also blocks.
ToolbarFace choose_face(const ToolbarInputs& in) {
  if (in.block_reason) return ToolbarFace::ViewOnly;
  if (in.vector_tool) return ToolbarFace::VectorEdit;
  if (in.tool == Tool::ShapeBuilder) return ToolbarFace::ShapeBuilder;
  return ToolbarFace::Normal;
}

// The offsets 60 and 12 give the 48-point height that kBarHeight states separately; change them
// together.
Rect toolbar_rect(const Rect& canvas, float width) {
  const float cx = (canvas.min_x + canvas.max_x) / 2;
  return {cx - width / 2, canvas.max_y - 60, cx + width / 2, canvas.max_y - 12};
}

float view_only_width(float label_width) { return label_width + 144; }
float shape_builder_width(float hint_width) { return hint_width + 180; }

Rect flyout_rect(float button_left, const Rect& bar, std::size_t tools) {
  const float h = kFlyoutRow * static_cast<float>(tools) + 16;
  return {button_left, bar.min_y - 8 - h, button_left + kFlyoutWidth, bar.min_y - 8};
}

// Walks x from left to right. With bar_left 0 the buttons start at 8, 54, 100, 146, 192 and 228,
// resources at 264, actions at 300, and the track runs from 344 to 484.
NormalBarLayout normal_bar_layout(float bar_left) {
  NormalBarLayout l;
  float x = bar_left + 8;
  for (std::size_t i = 0; i < kGroups.size(); ++i) {
    l.group_button[i] = x;
    x += kToolButton;
    // A single-tool group has nothing to unfold, so it advances 36 points instead of 46.
    if (kGroups[i].tools.size() >= 2) {
      l.flyout_handle[i] = x;
      x += kFlyoutHandle;
    }
    x += 4;
  }
  l.resources = x;
  x += 36;
  l.actions = x;
  x += 36;
  l.separator = x + 2;
  l.mode_track = x + 8;
  l.content_end = l.mode_track + 140;
  return l;
}

Rect help_button_rect(const Rect& canvas) {
  const float cx = canvas.max_x - 32, cy = canvas.max_y - 32;
  return {cx - 16, cy - 16, cx + 16, cy + 16};
}

// The remembered value is checked only for being a tool, not for belonging to the group, so
// callers pass the one kept for this group.
ShownTool shown_tool(const ToolGroup& group, Tool engine_tool, std::optional<int> remembered) {
  if (group_has(group, engine_tool)) return {engine_tool, true};
  if (remembered)
    if (auto t = tool_from_value(*remembered)) return {*t, false};
  return {group.tools.front().tool, false};
}

int active_mode_segment(int right_tab, Tool tool) {
  if (right_tab == 2) return 3;
  if (right_tab == 1) return 2;
  return tool == Tool::Pencil ? 0 : 1;
}

ToolbarCommand set_tool_command(Tool tool) {
  return {"tool.set", object({{"tool", json::Value(engine::tool_name(tool))}})};
}

// The range test relies on the frame and shape tools being contiguous in Tool, from Frame to Star.
// Clicking a selected tool with the mouse just sets it again.
ToolClick tool_button_click(const ShownTool& shown, bool enter_pressed) {
  const bool places = shown.tool >= Tool::Frame && shown.tool <= Tool::Star;
  if (places && shown.selected && enter_pressed) return {{"tool.place", object({})}, true};
  return {set_tool_command(shown.tool), false};
}

// The counterpart of active_mode_segment: the returned tab and command lead to a state in which
// the clicked segment looks active. An unknown segment keeps the current tab.
ModeClick mode_segment_click(int segment, int right_tab, Tool tool) {
  switch (segment) {
    case 0:
      return {0, set_tool_command(Tool::Pencil)};
    case 1:
      // With right tab 0 the Pencil means Draw, so Design has to leave it; other tools already
      // count as Design.
      return {0, tool == Tool::Pencil ? std::optional(set_tool_command(Tool::Move)) : std::nullopt};
    case 2:
      return {1, std::nullopt};
    case 3:
      return {2, std::nullopt};
    default:
      return {right_tab, std::nullopt};
  }
}

// Open state is a single optional id, so opening one group replaces another. The result owns its
// text and does not depend on the view passed in.
std::optional<std::string> toggle_flyout(const std::optional<std::string>& open, std::string_view group) {
  if (open && *open == group) return std::nullopt;
  return std::string(group);
}

std::string plain_key_label(std::string_view shortcut) { return std::string(shortcut); }

namespace {

std::string label_and_keys(std::string_view label, std::string_view shortcut, const KeyLabel& key_label) {
  std::string text(tr(label));
  text += "  ";
  if (!shortcut.empty()) text += key_label ? key_label(shortcut) : std::string(shortcut);
  return text;
}

// Calling an empty std::function throws, so without a key_label the raw shortcut is used.
std::string keys(std::string_view shortcut, const KeyLabel& key_label) {
  return key_label ? key_label(shortcut) : std::string(shortcut);
}

}  // namespace

std::string tool_tooltip(Tool tool, KeyLabel key_label) {
  return label_and_keys(engine::tool_label(tool), engine::tool_shortcut(tool), key_label);
}

std::string vector_tool_tooltip(VectorTool tool, KeyLabel key_label) {
  const VectorToolEntry& e = kVectorTools[static_cast<std::size_t>(tool)];
  // Bend's key is held down rather than pressed, hence its own sentence.
  if (tool == VectorTool::Bend)
    return tr_fill("{tool}  hold {key}",
                   {{"tool", std::string(tr(e.label))}, {"key", keys(e.shortcut, key_label)}});
  return label_and_keys(e.label, e.shortcut, key_label);
}

// Compares the whole text with kPublishingReason, so a reworded copy elsewhere would show "View
// only".
std::string view_only_label(std::string_view reason) {
  return std::string(reason == kPublishingReason ? tr("Publishing…") : tr("View only"));
}

std::string shape_builder_hint(const ToolbarInputs& in, KeyLabel key_label) {
  if (!in.preview_regions || *in.preview_regions == 0) return std::string(tr("Select overlapping shapes"));
  // Alt is described as doing the opposite of the current mode: in Merge the hint says it removes.
  const std::string alt = keys("Alt", key_label);
  if (in.shape_builder_mode == ShapeBuilderMode::Remove)
    return tr_fill("Click or drag to remove · {alt} merges", {{"alt", alt}});
  return tr_fill("Click or drag to merge · {alt} removes", {{"alt", alt}});
}

// Holding the command key moves the highlight from Move to Bend without changing the current tool,
// so exactly one button is lit in either case.
bool vector_tool_selected(VectorTool button, VectorTool current, bool command_held) {
  const bool temporary_bend = current == VectorTool::Move && command_held;
  if (button == VectorTool::Bend) return current == VectorTool::Bend || temporary_bend;
  return button == current && !temporary_bend;
}

}  // namespace sketvane::ui
