#pragma once

// Three small choice lists that other panels open and that only write the
// choice into a value their caller owns: the inspect panel's colour format
// menu, and the option lists of a plugin command's select and list
// parameters. Their items are shown as they are, never translated: format
// names and a plugin's own option texts.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "base/json/value.hpp"
#include "engine/json/plugin_manifest.hpp"
#include "ui/widget_memory.hpp"

namespace sketvane::ui {

// The colour formats by stored value.
inline constexpr std::array<std::string_view, 5> kInspectColorFormats = {"Hex", "RGB", "CSS", "HSL", "HSB"};
// The widget memory id the inspect panel keeps its format under.
inline constexpr std::string_view kInspectColorFormatId = "inspect_color_format";

// The stored format; 0 ("Hex") when none is stored or the value is out of
// the table.
std::uint8_t inspect_color_format(const WidgetMemory& memory, WidgetId id);

// The menu's items in table order; a click stores the item's value under
// `id` and closes the popup.
void color_format_menu(WidgetMemory& memory, WidgetId id);

// The parameter's options as menu items; a click puts the option, as a
// JSON string, into `value` and closes the popup. True when an option was
// clicked, also the one `value` held already.
bool select_param_menu(const engine::Param& param, base::json::Value& value);

// The parameter's options as radio rows, the one equal to `current` byte
// for byte selected; the option clicked this frame when it is not the
// current one, as a JSON string.
std::optional<base::json::Value> list_param_options(const engine::Param& param,
                                                    std::optional<std::string_view> current);

}  // namespace sketvane::ui
