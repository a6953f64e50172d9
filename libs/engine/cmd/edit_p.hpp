/*
 * Declares the edit command handlers under one shared signature, so each can be stored as the
 * `handler` of a registry entry. A handler takes the engine and the JSON arguments, and a failure
 * comes back as the unexpected side of its CommandResult, which [[nodiscard]] warns a caller not
 * to drop. Handlers such as `effect_add` and `export_update` check their arguments first and then
 * hand a per-layer edit to `edit_each_target`. Whether a command counts as a document edit is a
 * flag on its registry entry, not something visible in these declarations.
 */
#pragma once

// The handlers of the edit command list that live in their own files; the
// list itself (edit.cpp) registers them in its fixed order.

#include "base/json/value.hpp"
#include "engine/core/registry.hpp"

namespace sketvane::engine::edit_cmd {

using base::json::Value;

// Clipboard and delete (clipboard.cpp).
[[nodiscard]] CommandResult delete_command(Engine& engine, const Value& args);
// Copying leaves the document alone, so the list test expects `edit.copy` without the edit flag,
// while `edit.cut` and the paste commands carry it.
[[nodiscard]] CommandResult copy_command(Engine& engine, const Value& args);
[[nodiscard]] CommandResult cut_command(Engine& engine, const Value& args);
// The help for `edit.paste` promises an optional `parent`, and `x` and `y` as page coordinates of
// the pasted top-left, not coordinates inside the parent.
[[nodiscard]] CommandResult paste_command(Engine& engine, const Value& args);
[[nodiscard]] CommandResult paste_over_command(Engine& engine, const Value& args);
[[nodiscard]] CommandResult paste_replace_command(Engine& engine, const Value& args);

// Selection (select.cpp).
[[nodiscard]] CommandResult select_set(Engine& engine, const Value& args);
// The `select.*` commands are listed as not editing the document, so a handler here must change
// the selection and leave layer data alone.
[[nodiscard]] CommandResult select_add(Engine& engine, const Value& args);
[[nodiscard]] CommandResult select_remove(Engine& engine, const Value& args);
// The help for `select.layersAt` promises each layer under the point with its id, name, type and
// depth, front-most first. Callers may rely on that order.
[[nodiscard]] CommandResult select_layers_at(Engine& engine, const Value& args);
[[nodiscard]] CommandResult select_all(Engine& engine, const Value& args);
[[nodiscard]] CommandResult select_none(Engine& engine, const Value& args);
[[nodiscard]] CommandResult select_inverse(Engine& engine, const Value& args);
[[nodiscard]] CommandResult select_area(Engine& engine, const Value& args);
[[nodiscard]] CommandResult select_children(Engine& engine, const Value& args);
[[nodiscard]] CommandResult select_parent(Engine& engine, const Value& args);
[[nodiscard]] CommandResult select_next(Engine& engine, const Value& args);
[[nodiscard]] CommandResult select_previous(Engine& engine, const Value& args);
[[nodiscard]] CommandResult select_matching(Engine& engine, const Value& args);
// The help for `select.byName` limits the search to the current page unless `page` says otherwise;
// the text "all" covers every page.
[[nodiscard]] CommandResult select_by_name(Engine& engine, const Value& args);

// Select same (select_same.cpp).
[[nodiscard]] CommandResult select_same_fill(Engine& engine, const Value& args);
[[nodiscard]] CommandResult select_same_stroke(Engine& engine, const Value& args);
[[nodiscard]] CommandResult select_same_effect(Engine& engine, const Value& args);
[[nodiscard]] CommandResult select_same_text(Engine& engine, const Value& args);
[[nodiscard]] CommandResult select_same_font(Engine& engine, const Value& args);
[[nodiscard]] CommandResult select_same_instance(Engine& engine, const Value& args);
[[nodiscard]] CommandResult select_same_properties(Engine& engine, const Value& args);

// Fills and strokes (fill.cpp).
[[nodiscard]] CommandResult fill_set(Engine& engine, const Value& args);
[[nodiscard]] CommandResult stroke_set(Engine& engine, const Value& args);
[[nodiscard]] CommandResult fill_add(Engine& engine, const Value& args);
[[nodiscard]] CommandResult stroke_add(Engine& engine, const Value& args);
[[nodiscard]] CommandResult fill_remove(Engine& engine, const Value& args);
[[nodiscard]] CommandResult stroke_remove(Engine& engine, const Value& args);
[[nodiscard]] CommandResult object_remove_fill(Engine& engine, const Value& args);
[[nodiscard]] CommandResult object_remove_stroke(Engine& engine, const Value& args);
[[nodiscard]] CommandResult object_swap_fill_stroke(Engine& engine, const Value& args);
[[nodiscard]] CommandResult stroke_brush(Engine& engine, const Value& args);
[[nodiscard]] CommandResult stroke_width_profile(Engine& engine, const Value& args);
[[nodiscard]] CommandResult fill_pattern(Engine& engine, const Value& args);

// Effects and layout grids (effect.cpp).
[[nodiscard]] CommandResult effect_add(Engine& engine, const Value& args);
// Needs both `index` and `effect` and replaces the whole entry, so fields of the old effect are
// not merged into the new one.
[[nodiscard]] CommandResult effect_set(Engine& engine, const Value& args);
[[nodiscard]] CommandResult effect_remove(Engine& engine, const Value& args);
// Works without a `grid` argument too: a default-constructed layout grid is then appended.
[[nodiscard]] CommandResult grid_add(Engine& engine, const Value& args);
[[nodiscard]] CommandResult grid_remove(Engine& engine, const Value& args);

// Export settings (export.cpp).
[[nodiscard]] CommandResult export_add(Engine& engine, const Value& args);
// Reads the setting's fields from the top level of `args`, where `export_add` expects them inside
// a `setting` object. Each layer's own setting at the index is the base that the arguments are
// applied to.
[[nodiscard]] CommandResult export_update(Engine& engine, const Value& args);
// Later settings move down one place after a removal, so calling it twice with index 0 removes the
// first two settings of a layer.
[[nodiscard]] CommandResult export_remove(Engine& engine, const Value& args);

// Copying and pasting properties (properties.cpp).
[[nodiscard]] CommandResult edit_copy_properties(Engine& engine, const Value& args);
// Edits the target layers and is flagged so; the matching `edit.copyProperties` is not.
[[nodiscard]] CommandResult edit_paste_properties(Engine& engine, const Value& args);

// The property setter over the targets (node_set.cpp).
[[nodiscard]] CommandResult node_set(Engine& engine, const Value& args);

// Batch rename and find and replace (rename.cpp).
[[nodiscard]] CommandResult object_batch_rename(Engine& engine, const Value& args);
[[nodiscard]] CommandResult edit_find_replace(Engine& engine, const Value& args);

// Opacity keys and hiding the other layers (layer_props.cpp).
[[nodiscard]] CommandResult object_opacity_keys(Engine& engine, const Value& args);
[[nodiscard]] CommandResult object_hide_others(Engine& engine, const Value& args);

// Rename, show and lock (layer_flags.cpp).
[[nodiscard]] CommandResult object_rename(Engine& engine, const Value& args);
[[nodiscard]] CommandResult object_toggle_visible(Engine& engine, const Value& args);
[[nodiscard]] CommandResult object_toggle_lock(Engine& engine, const Value& args);

}  // namespace sketvane::engine::edit_cmd
