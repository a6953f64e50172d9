#pragma once

// Small pieces that the handler of UI requests and the editor frame use:
// the scale mode a presentation request names, the body of the "toolbar" panel and the toast's text.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "doc/tree/node_id.hpp"
#include "ui/toolbar/tools_toolbar.hpp"
#include "ui/window_model.hpp"

namespace sketvane::ui {

// "fit" 0, "fitWidth" 1, "fill" 2, "actual" 3, exactly as written; none
// for any other text.
std::optional<std::uint8_t> present_scale_from_name(std::string_view name);

// The width a toast's text wraps at on a screen that wide: 64 less, kept
// within 120 … 480.
float toast_wrap_width(float screen_width);

// The toast's message: one white 12-point label wrapped to that width.
void toast_text(std::string_view message, const Rect& screen);

// Tells assistive technology that a rectangle is a toolbar with a label.
using DescribeToolbar = std::function<void(const Rect& bounds, std::string_view label)>;

// The body of the "toolbar" panel: the tools toolbar and its accessibility
// node (the translated label "Tools", the bar's rectangle), described when
// the bar was drawn.
ToolbarFocus toolbar_panel_contents(const ToolbarInputs& inputs, ToolbarUi ui, const UiTokens& tokens,
                                    const ToolbarHooks& hooks, const DescribeToolbar& describe);

}  // namespace sketvane::ui
