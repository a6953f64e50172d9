#pragma once

// The Design tab's Effects section: the effects the selected layers share,
// one row per effect with the effect drawn on top first, each row with its
// settings button, kind menu, visibility toggle, remove button and drag
// grip; under an open row the settings of the effect's kind. Every change
// goes through "effect.add", "effect.set", "effect.remove" or "effect.move"
// for all the selected layers.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "doc/paint/effect.hpp"
#include "doc/tree/node_id.hpp"
#include "engine/core/core_types.hpp"
#include "ui/right/effect_edits.hpp"

namespace sketvane::ui {

class EditorApp;
class WidgetMemory;

// How a change of an effect runs: a step of a drag (inside the gesture
// "Effect"), the drag's last step (which finishes the gesture), or a
// single change (one undo step by itself).
enum class EffectChange : std::uint8_t { DragStep = 0, LastDragStep = 1, Single = 2 };

// "effect.set" {"ids", "index", "effect"} with the whole effect.
void set_effect(std::span<const doc::NodeId> ids, std::size_t index, EditorApp& app, const doc::Effect& effect,
                EffectChange mode);

// The open state of effect row `index`.
bool effect_open(const WidgetMemory& memory, std::size_t index);
void set_effect_open(WidgetMemory& memory, std::size_t index, bool open);
// After a move of `from` to `to` in a list of `count` effects: each open
// state goes with its effect.
void move_open_states(WidgetMemory& memory, std::size_t count, std::size_t from, std::size_t to);
// After effect `index` of `count` was removed: its state is dropped and
// the later ones move down one place, so no other row opens by itself.
void drop_open_state(WidgetMemory& memory, std::size_t count, std::size_t index);

// The body of an effect row's kind menu: the seven kinds; a choice sets a
// fresh effect of that kind with its default settings.
void effect_kind_menu(EditorApp& app, std::span<const doc::NodeId> ids, std::size_t index);

// One colour of an effect: swatch, hexadecimal field and alpha field.
void effect_color_row(EditorApp& app, std::span<const doc::NodeId> ids, std::size_t index,
                      const doc::Effect& effect, EffectColour which);

// The settings of an open effect row, for the effect's kind.
void effect_settings(EditorApp& app, std::span<const doc::NodeId> ids, std::size_t index,
                     const doc::Effect& effect);

// The section, for the frame's snapshot and selection.
void effects_section(EditorApp& app, const engine::DocHandle& document, const std::vector<doc::NodeId>& ids);

}  // namespace sketvane::ui
