/*
 * Looks up fixed texts for tools and formats the label of an ellipse-arc handle. The label and
 * command lookups index one constexpr table by the numeric value of `Tool`, so the table and the
 * enum must change together. A shortcut takes two steps: the tool gives its command, then the
 * command is searched for in a row table, the caller's or the built-in one. The arc label turns
 * the stored number into a percentage or degrees, rounds it to one decimal and omits a zero
 * decimal.
 */
#include "engine/support/labels.hpp"

#include <array>
#include <cmath>
#include <numbers>

#include <fmt/format.h>

namespace sketvane::engine {
namespace {

struct ToolText {
  std::string_view label;
  std::string_view command;
};

// In the order of `Tool`.
constexpr std::array<ToolText, 18> kTools{{
    {"Move", "tool.move"},
    {"Scale", "tool.scale"},
    {"Hand tool", "tool.hand"},
    {"Frame", "tool.frame"},
    {"Section", "tool.section"},
    {"Slice", "tool.slice"},
    {"Rectangle", "tool.rectangle"},
    {"Line", "tool.line"},
    {"Arrow", "tool.arrow"},
    {"Ellipse", "tool.ellipse"},
    {"Polygon", "tool.polygon"},
    {"Star", "tool.star"},
    {"Pen", "tool.pen"},
    {"Pencil", "tool.pencil"},
    {"Text", "tool.text"},
    {"Comment", "tool.comment"},
    {"Pick color", "edit.pickColor"},
    {"Shape builder", "tool.shapeBuilder"},
}};

// `ShortcutRow` holds spans over these arrays, so they need static storage to stay valid for
// callers of `tool_shortcut_rows`. Pick color alone has a second list; the other rows leave it
// empty and fall back to the first.
constexpr std::string_view kPickKeys[] = {"I", "Ctrl+C"};
constexpr std::string_view kPickOther[] = {"I"};
constexpr std::string_view kMove[] = {"V"};
constexpr std::string_view kScale[] = {"K"};
constexpr std::string_view kHand[] = {"H"};
constexpr std::string_view kFrame[] = {"F", "A"};
constexpr std::string_view kSection[] = {"Shift+S"};
constexpr std::string_view kSlice[] = {"S"};
constexpr std::string_view kRectangle[] = {"R"};
constexpr std::string_view kLine[] = {"L"};
constexpr std::string_view kArrow[] = {"Shift+L"};
constexpr std::string_view kEllipse[] = {"O"};
constexpr std::string_view kPen[] = {"P"};
constexpr std::string_view kPencil[] = {"Shift+P"};
constexpr std::string_view kText[] = {"T"};
constexpr std::string_view kComment[] = {"C"};
constexpr std::string_view kShapeBuilder[] = {"Shift+M"};

// Polygon and Star have no row: they show no shortcut.
const ShortcutRow kToolRows[] = {
    {"edit.pickColor", kPickKeys, kPickOther},
    {"tool.move", kMove, {}},
    {"tool.scale", kScale, {}},
    {"tool.hand", kHand, {}},
    {"tool.frame", kFrame, {}},
    {"tool.section", kSection, {}},
    {"tool.slice", kSlice, {}},
    {"tool.rectangle", kRectangle, {}},
    {"tool.line", kLine, {}},
    {"tool.arrow", kArrow, {}},
    {"tool.ellipse", kEllipse, {}},
    {"tool.pen", kPen, {}},
    {"tool.pencil", kPencil, {}},
    {"tool.text", kText, {}},
    {"tool.comment", kComment, {}},
    {"tool.shapeBuilder", kShapeBuilder, {}},
};

}  // namespace

// The bounds check turns a value past the table into an empty text. The views point at string
// literals, so they never dangle.
std::string_view tool_label(Tool tool) {
  auto i = static_cast<std::size_t>(tool);
  return i < kTools.size() ? kTools[i].label : std::string_view{};
}

std::string_view tool_command(Tool tool) {
  auto i = static_cast<std::size_t>(tool);
  return i < kTools.size() ? kTools[i].command : std::string_view{};
}

std::span<const ShortcutRow> tool_shortcut_rows() { return kToolRows; }

std::string tool_shortcut(Tool tool, std::span<const ShortcutRow> table) {
  std::string_view command = tool_command(tool);
  for (const ShortcutRow& row : table) {
    // The first row with the command decides, even when both its lists are empty; later rows for
    // the same command are not reached.
    if (row.command != command) continue;
    if (!row.other_keys.empty()) return std::string(row.other_keys.front());
    if (!row.keys.empty()) return std::string(row.keys.front());
    return {};
  }
  return {};
}

std::string tool_shortcut(Tool tool) { return tool_shortcut(tool, tool_shortcut_rows()); }

std::string arc_handle_label(const doc::NodeKind::Ellipse& arc, ArcHandle handle) {
  double value = 0;
  std::string_view prefix;
  std::string_view unit = "%";
  switch (handle) {
    case ArcHandle::Sweep:
      // A full turn is 100%: a sweep of pi gives pi / (2 * pi) * 100 = 50.
      value = arc.sweep / (2 * std::numbers::pi) * 100;
      prefix = "Sweep ";
      break;
    case ArcHandle::Start:
      // Wrapped before rounding, so 359.96° reads as 360°.
      value = std::fmod(arc.start * 180 / std::numbers::pi, 360.0);
      // `fmod` keeps the sign of its dividend: a start of -pi/2 gives -90 here, and adding 360
      // makes it 270.
      if (value < 0) value += 360;
      prefix = "Start ";
      unit = "°";
      break;
    case ArcHandle::Ratio:
      value = arc.inner * 100;
      prefix = "Ratio ";
      break;
  }
  // One decimal is kept by scaling: 33.333 becomes 333.33, rounds to 333 and ends as 33.3.
  double rounded = std::round(value * 10) / 10;
  if (rounded == 0) rounded = 0;  // no "-0"
  // NaN and infinity take no precision format; fmt's own text for them goes between prefix and
  // unit.
  if (!std::isfinite(rounded)) return fmt::format("{}{}{}", prefix, rounded, unit);
  if (rounded == std::trunc(rounded)) return fmt::format("{}{:.0f}{}", prefix, rounded, unit);
  return fmt::format("{}{:.1f}{}", prefix, rounded, unit);
}

}  // namespace sketvane::engine
