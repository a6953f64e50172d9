// The canvas tool and the two tool settings the engine keeps outside any
// document. The toolbar, the shortcuts, the control channel and outside
// agents all choose tools through these commands.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "base/quote_input.hpp"
#include "base/utf8.hpp"
#include "engine/cmd/pointer_tools.hpp"
#include "engine/cmd/view_p.hpp"
#include "engine/core/args.hpp"
#include "engine/core/engine.hpp"
#include "engine/json/arg_writers.hpp"
#include "engine/props/value_readers.hpp"

namespace sketvane::engine::view_cmd {

namespace {

using base::json::Array;
using base::json::Object;

// The values 0 to 17 are cast to Tool when a name is looked up, so the enumerators have to run
// from 0 without gaps. A tool numbered 18 or higher would not be found by name until this count is
// raised.
constexpr std::size_t kToolCount = 18;
// Listed row by row on a 3 by 3 grid, so the index is row * 3 + column: "r" is index 5, row 1 and
// column 2. The order must stay, because the anchor is stored as a row and a column, not as a
// name.
constexpr std::array<std::string_view, 9> kAnchorNames{"tl", "t", "tr", "l", "c", "r", "bl", "b", "br"};
constexpr std::string_view kBrushDetail =
    "brush: a preset (taper|ink|ribbon|bristle: stretched; dots|stars|confetti|leaves: scattered), {preset, "
    "spacing? (× weight), sizeJitter? (0-1), rotationJitter? (0-1), scatter? (0-4 × weight), seed?}, or null (a "
    "plain stroke)";
constexpr std::string_view kNoToolSettings = "the engine keeps no pencil brush or scale anchor yet";

// Changes the letters A to Z and nothing else, whatever the locale. The bytes of a multi-byte
// UTF-8 character lie outside that range and are compared as they are.
char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  return true;
}

// The tool whose id the text is, in any ASCII letter case, not trimmed.
std::optional<Tool> tool_by_id(std::string_view text) {
  for (std::size_t i = 0; i < kToolCount; ++i) {
    const auto tool = static_cast<Tool>(i);
    if (equal_ignoring_ascii_case(text, tool_name(tool))) return tool;
  }
  return std::nullopt;
}

// The text goes into the error through quote_input, as the caller typed it, so stray spaces that
// made the lookup fail stay visible.
std::expected<Tool, CommandError> named_tool(std::string_view command, std::string_view text) {
  if (auto tool = tool_by_id(text)) return *tool;
  return std::unexpected(
      CommandError::invalid_params_with(command, "unknown tool `" + base::quote_input(text) + "`"));
}

// Where the settings live in the engine; none while the engine has no
// place for them, and the two commands then say so rather than pretend.
ToolSettings* engine_tool_settings(Engine& engine) { return &engine.tool_settings; }

}  // namespace

CommandResult choose_tool(Engine& engine, Tool tool) {
  // Without an open document this is null and the live check is skipped, so a tool can still be
  // chosen.
  OpenDoc* tab = engine.active_tab();
  // Looking around (Move, Hand) is allowed wherever editing is refused.
  if (tab && tool != Tool::Move && tool != Tool::Hand) {
    // A session that edits this tab does not refuse by itself; it must also have a reason to block
    // edits. The refusal is named after the tool, so `tool.set` and `tool.place` report
    // `tool.rectangle` when they ask for the rectangle.
    if (const LiveSession* s = first_editing_session(engine.live, tab->id)) {
      if (auto reason = live_edit_block_reason(*s))
        return std::unexpected(
            CommandError::not_available("tool." + std::string(tool_name(tool)), std::string(*reason)));
    }
  }
  // Comes after the check, so a refused choice leaves the current tool and its state alone.
  reset_tool_state(engine, tool);
  return Value(Object{{"tool", Value(tool_name(tool))}});
}

CommandResult tool_set(Engine& engine, const Value& args) {
  constexpr std::string_view kCmd = "tool.set";
  auto text = arg_str_required(kCmd, args, "tool");
  if (!text) return std::unexpected(text.error());
  auto tool = named_tool(kCmd, *text);
  if (!tool) return std::unexpected(tool.error());
  return choose_tool(engine, *tool);
}

CommandResult tool_place(Engine& engine, const Value& args) {
  constexpr std::string_view kCmd = "tool.place";
  // Without a readable `tool` the current tool is used. A tool given here is chosen before
  // anything is placed, and it stays chosen when the placing then fails.
  if (auto text = arg_str(args, "tool")) {
    auto tool = named_tool(kCmd, *text);
    if (!tool) return std::unexpected(tool.error());
    if (auto chosen = choose_tool(engine, *tool); !chosen) return chosen;
  }
  std::optional<geom::Point> centre;
  // Both coordinates are needed. With {"x": 5} alone the point stays empty, the 5 is ignored and
  // place_tool_shape picks the spot.
  if (auto x = arg_number_opt(args, "x"), y = arg_number_opt(args, "y"); x && y) centre = geom::Point{*x, *y};
  if (auto placed = place_tool_shape(engine, centre); !placed) return std::unexpected(std::move(placed.error()));
  // The tool selects what it made.
  Array ids;
  for (NodeId id : current_selection(engine)) ids.emplace_back(id);
  return Value(Object{{"ids", Value(std::move(ids))}});
}

// Sets, clears or just reads the brush, and answers with the one in force afterwards. Arguments
// without `preset` change nothing.
CommandResult pencil_brush_on(ToolSettings& settings, const Value& args) {
  // `preset` null clears the brush, so it is looked up raw: the argument
  // readers count null as absent.
  if (const Value* preset = args.find("preset")) {
    if (preset->is_null()) {
      settings.pencil_brush.reset();
    } else {
      // The whole argument object is parsed, since spacing, jitter, scatter and seed sit beside
      // `preset`. The setting is assigned after the parse succeeds, so a refused brush leaves the
      // earlier one in place.
      auto brush = props::parse_brush(args);
      if (!brush)
        return std::unexpected(CommandError::invalid_params_with("tool.pencilBrush", std::string(kBrushDetail)));
      settings.pencil_brush = *brush;
    }
  }
  if (!settings.pencil_brush) return Value(Object{{"brush", Value()}});
  auto written = brush_to_value_in_ui(*settings.pencil_brush);
  if (!written) return std::unexpected(CommandError::internal("tool.pencilBrush", written.error().to_string()));
  return Value(Object{{"brush", std::move(*written)}});
}

CommandResult scale_anchor_on(ToolSettings& settings, OpenDoc* tab, const Value& args) {
  if (auto given = arg_str(args, "anchor")) {
    // The name is matched trimmed, but the error below quotes the text as given.
    const std::string_view name = base::utf8::trim_white_space(*given);
    std::optional<std::size_t> index;
    for (std::size_t i = 0; i < kAnchorNames.size() && !index; ++i)
      if (equal_ignoring_ascii_case(name, kAnchorNames[i])) index = i;
    if (!index)
      return std::unexpected(CommandError::invalid_params_with(
          "tool.scaleAnchor", "unknown anchor `" + base::quote_input(*given) + "`"));
    // The inverse of row * 3 + column: "br" is index 8, which gives column 2 and row 2.
    settings.anchor_column = static_cast<std::uint8_t>(*index % 3);
    settings.anchor_row = static_cast<std::uint8_t>(*index / 3);
    // The counter goes up even when the same anchor is set again. Reading the anchor leaves it
    // alone, and without a tab there is nothing to count.
    if (tab) ++tab->change_counter;
  }
  // A stored row and column beyond the grid, such as row 3 and column 0 with index 9, are answered
  // as "tl" instead of reading past the names.
  const std::size_t current = std::size_t{settings.anchor_row} * 3 + settings.anchor_column;
  return Value(Object{{"anchor", Value(kAnchorNames[current < kAnchorNames.size() ? current : 0])}});
}

CommandResult tool_pencil_brush(Engine& engine, const Value& args) {
  ToolSettings* settings = engine_tool_settings(engine);
  if (!settings)
    return std::unexpected(CommandError::not_available("tool.pencilBrush", std::string(kNoToolSettings)));
  return pencil_brush_on(*settings, args);
}

CommandResult tool_scale_anchor(Engine& engine, const Value& args) {
  ToolSettings* settings = engine_tool_settings(engine);
  if (!settings)
    return std::unexpected(CommandError::not_available("tool.scaleAnchor", std::string(kNoToolSettings)));
  // The active tab may be null here; the anchor is then still stored.
  return scale_anchor_on(*settings, engine.active_tab(), args);
}

}  // namespace sketvane::engine::view_cmd
