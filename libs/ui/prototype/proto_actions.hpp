#pragma once

// The action list of the interaction editor: one header row per action
// (chevron, the kind as a drop-down or a one-line summary, a "More" menu),
// the open action's editor under its header, drag grips that reorder the
// list, and an "Add action" row. Conditional actions hold one such list per
// block, so the action tree shows as nested lists. Also the editor of the
// kinds that point at something: a destination, a layer to scroll to, an
// overlay with its position and offset, a link, a variant, a collection's
// mode. Every edit is one prototype command.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/json/value.hpp"
#include "doc/prototype/prototype.hpp"
#include "doc/tree/document.hpp"
#include "ui/prototype/proto_editor.hpp"
#include "ui/prototype/proto_menus.hpp"
#include "ui/a11y/describe.hpp"
#include "ui/icons.hpp"
#include "ui/window_model.hpp"

namespace sketvane::ui {

class EditorApp;

// The interaction whose actions are drawn, and the page it is edited on.
struct ActionScope {
  const doc::Document* document = nullptr;
  std::optional<doc::NodeId> page;
  doc::NodeId layer = 0;
  std::size_t interaction = 0;
};

// The text that keeps one action's widgets apart from every other's.
std::string action_address_key(const ProtoAddress& address);
// A click on the item this frame (pressed, or released over it undragged).
bool item_pressed(const ItemResponse& response);

// ---- the open action

// A row is open when the open path begins with the row's path, so the
// conditionals around an open nested action stay open.
bool action_row_open(std::span<const std::size_t> open, std::span<const std::size_t> row);
// The path without its last two entries: the conditional holding a nested
// action, empty for a top-level one.
std::vector<std::size_t> enclosing_path(std::span<const std::size_t> path);
// The open path after the list at `parent` moved its row `from` to `to`:
// the same action stays open. An open path outside the list is unchanged.
std::vector<std::size_t> open_path_after_move(std::span<const std::size_t> open, std::span<const std::size_t> parent,
                                              std::size_t from, std::size_t to);
// The action's new path a move answers with; none when "path" is missing
// or not an array of unsigned numbers.
std::optional<std::vector<std::size_t>> moved_action_path(const base::json::Value& result);

// ---- kinds

// The kind menu's entries in order, a separator before each group.
std::span<const ProtoMenuEntry> action_kind_entries();
// The English label of the action's kind ("Navigate to", ..., "Conditional").
std::string_view action_kind_label(const doc::Action& action);
// Draws the kind menu into an open menu; the English label of the entry
// clicked this frame.
std::optional<std::string_view> action_kind_menu();

// ---- targets and settings

// The candidates of a navigate action: the page's frames in presentation
// order, then its sections (a section before the sections inside it).
std::vector<doc::NodeId> navigate_candidates(const doc::Document& document, std::optional<doc::NodeId> page);
// The layers a scroll-to action of `layer` may scroll to: the layers inside
// its top-level frame in document order, the frame itself left out, at
// most the first 400; empty outside a top-level frame.
std::vector<doc::NodeId> scroll_candidates(const doc::Document& document, doc::NodeId layer);
inline constexpr std::size_t kMaxScrollCandidates = 400;

// An offset typed or scrubbed: none when not finite, else clamped to
// ±100,000 and rounded to a whole number, halves away from zero.
std::optional<double> offset_to_send(double value);
// Each of the two offset fields: half the control area less the gap, at
// least 36 points.
float offset_field_width(float control_width);
// The default background of an overlay: black at 25 %.
doc::Color default_overlay_background();
// The scroll-to or overlay action with one offset axis (0 x, 1 y) set.
doc::Action scroll_with_offset(const doc::Action::ScrollTo& scroll, int axis, double value);
doc::Action overlay_with_offset(const doc::Action::OpenOverlay& overlay, int axis, double value);
// The link action a typed text makes: trimmed of white space at both ends.
doc::Action link_action(std::string_view typed);

// The fields of the action's kind under its header.
void action_target(EditorApp& app, const ActionScope& scope, const ProtoAddress& address, const doc::Action& action);

// The modes of the matched collection as a menu; a pick writes the action's
// collection text unchanged with that mode's id.
void variable_mode_menu(EditorApp& app, const ProtoAddress& address, const doc::Action::SetVariableMode& action,
                        const doc::Collection* collection);

// ---- the list

// A flat "add" row button: the icon and the label, hover-filled.
ItemResponse proto_add_button(WidgetId id, Icon icon, std::string_view label);

// Draws one list of the action tree: the interaction's own (`parent`
// empty) or a conditional block's (`parent` = the conditional's path and
// the block's position).
void action_list(EditorApp& app, const ActionScope& scope, std::span<const doc::Action> actions,
                 std::span<const std::size_t> parent);

}  // namespace sketvane::ui
