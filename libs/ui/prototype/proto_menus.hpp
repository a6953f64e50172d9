#pragma once

// The list bodies of the prototype editor's choice menus: the target layer
// of an action (destination, layer to scroll to, overlay, variant), an
// overlay's position and a controller button for a key trigger. One entry per choice, the current
// one marked "✓ "; a click writes the action or the trigger as one command
// and closes the menu.

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "doc/prototype/prototype.hpp"
#include "doc/tree/document.hpp"
#include "ui/prototype/proto_editor.hpp"
#include "ui/widgets/buttons.hpp"

namespace sketvane::ui {

class EditorApp;

// An entry of a fixed list, and whether a separator line comes before it.
struct ProtoMenuEntry {
  std::string_view label;
  bool separator_before = false;
};

// A row of `row_height` with one drop-down across its inner width (inset
// 16 points at the sides), announced as `name` showing `shown` after
// `lead`; `menu` fills its list while it is open. `id` keeps its memory
// apart.
void dropdown_row(float row_height, std::string_view id, std::string_view name, std::string_view shown,
                  const std::function<void()>& menu, const DropdownLead& lead = DropdownNone{});

// The kind of action a destination menu writes.
enum class DestinationKind { Navigate, ScrollTo, OpenOverlay, SwapOverlay, ChangeTo };

// An entry's label: the layer's name ("Missing layer" for a deleted one),
// after "✓ " when it is the current choice.
std::string destination_entry_label(const doc::Document& document, doc::NodeId candidate,
                                    std::optional<doc::NodeId> current);
// The action a choice writes: `kind` to `dest`, keeping what the kind keeps
// of the current action (preserve scroll; the offset; an overlay's
// position, outside-click rule, background and offset).
doc::Action destination_action(DestinationKind kind, doc::NodeId dest, const doc::Action& current);
void destination_menu(std::span<const doc::NodeId> candidates, const doc::Document& document,
                      std::optional<doc::NodeId> current, const ProtoAddress& address, const doc::Action& action,
                      DestinationKind kind, EditorApp& app);

// The overlay positions in list order, with their labels.
inline constexpr std::array<std::pair<std::string_view, doc::OverlayPosition>, 8> kOverlayPositionEntries = {{
    {"Center", doc::OverlayPosition::Center},
    {"Top left", doc::OverlayPosition::TopLeft},
    {"Top center", doc::OverlayPosition::TopCenter},
    {"Top right", doc::OverlayPosition::TopRight},
    {"Bottom left", doc::OverlayPosition::BottomLeft},
    {"Bottom center", doc::OverlayPosition::BottomCenter},
    {"Bottom right", doc::OverlayPosition::BottomRight},
    {"Manual", doc::OverlayPosition::Manual},
}};
// The overlay action at another position: its destination, outside-click
// rule, background and offset kept.
doc::Action overlay_at_position(const doc::Action::OpenOverlay& overlay, doc::OverlayPosition position);
// The list under an open-overlay action's "Overlay position" field: a pick
// writes the action at that position as one command.
void overlay_position_list(EditorApp& app, const ProtoAddress& address, const doc::Action::OpenOverlay& overlay);

// A controller button's label: "✓ " and the name when the current key is
// the same text in any ASCII letter case.
std::string gamepad_entry_label(std::string_view name, std::string_view current_key);
void gamepad_button_menu(std::string_view current_key, EditorApp& app, doc::NodeId layer, std::size_t interaction);

}  // namespace sketvane::ui
