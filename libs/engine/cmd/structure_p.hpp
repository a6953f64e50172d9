#pragma once

// The handlers of the structure command list and the layer operations that
// other commands reach through them: wrapping layers in a new container,
// the resize routine and the nudges. The lists (structure.cpp, edit.cpp and
// the registry's own entries) point at them.

#include <expected>
#include <string_view>
#include <vector>

#include "base/json/value.hpp"
#include "doc/tree/document.hpp"
#include "engine/core/core_types.hpp"
#include "engine/core/registry.hpp"
#include "engine/props/sizing.hpp"

namespace sketvane::engine::structure_cmd {

using base::json::Value;

// The container that `wrap_layers` makes.
enum class WrapKind { Group, Frame, Section, Union, Subtract, Intersect, Exclude };

// Puts the target layers (`ids`/`id`/the selection, without those inside
// another target) into a new container of the kind, named `name` when
// given, just above the top-most of them in its parent; they keep their
// page positions and stacking order. The container becomes the selection.
// Answers {"id": N}. Errors name "object.group" (a section's placement
// refusal names "object.wrapInSection").
[[nodiscard]] CommandResult wrap_layers(Engine& engine, const Value& args, WrapKind kind);

// The failure of a command that wrapped layers in a new frame and found no
// usable id in the result.
CommandError wrap_failed_error();

// Groups, frames and sections (group.cpp).
[[nodiscard]] CommandResult group_command(Engine& engine, const Value& args);
[[nodiscard]] CommandResult frame_selection(Engine& engine, const Value& args);
[[nodiscard]] CommandResult wrap_in_section(Engine& engine, const Value& args);
[[nodiscard]] CommandResult ungroup_layers(Engine& engine, const Value& args);
[[nodiscard]] CommandResult convert_to_group(Engine& engine, const Value& args);
[[nodiscard]] CommandResult convert_to_frame(Engine& engine, const Value& args);
[[nodiscard]] CommandResult resize_to_fit(Engine& engine, const Value& args);

// Masks (mask.cpp).
[[nodiscard]] CommandResult use_as_mask(Engine& engine, const Value& args);
[[nodiscard]] CommandResult release_mask(Engine& engine, const Value& args);

// Auto layout (auto_layout.cpp).
[[nodiscard]] CommandResult add_auto_layout(Engine& engine, const Value& args);
[[nodiscard]] CommandResult remove_auto_layout(Engine& engine, const Value& args);
[[nodiscard]] CommandResult set_grid_track(Engine& engine, const Value& args);

// Boolean groups and flattening (boolean.cpp). `boolean_command` is the
// body of the four boolean commands, its errors naming `command`;
// `flatten_command` serves "bool.flatten" and "vector.flatten".
[[nodiscard]] CommandResult boolean_command(Engine& engine, std::string_view command, const Value& args,
                                            doc::BoolOp op);
[[nodiscard]] CommandResult bool_union(Engine& engine, const Value& args);
[[nodiscard]] CommandResult bool_subtract(Engine& engine, const Value& args);
[[nodiscard]] CommandResult bool_intersect(Engine& engine, const Value& args);
[[nodiscard]] CommandResult bool_exclude(Engine& engine, const Value& args);
[[nodiscard]] CommandResult flatten_command(Engine& engine, const Value& args);
// The ids as a JSON array of unsigned integers.
Value id_list_value(const std::vector<NodeId>& ids);

// Outline stroke (outline.cpp).
[[nodiscard]] CommandResult outline_stroke(Engine& engine, const Value& args);

// Vector paths (vector_path.cpp).
[[nodiscard]] CommandResult reverse_paths(Engine& engine, const Value& args);
[[nodiscard]] CommandResult simplify_paths(Engine& engine, const Value& args);
[[nodiscard]] CommandResult offset_paths(Engine& engine, const Value& args);
[[nodiscard]] CommandResult join_command(Engine& engine, const Value& args);
[[nodiscard]] CommandResult smooth_join_command(Engine& engine, const Value& args);

// Moving to a page and the thumbnail mark (page_move.cpp).
[[nodiscard]] CommandResult move_to_page(Engine& engine, const Value& args);
[[nodiscard]] CommandResult set_thumbnail(Engine& engine, const Value& args);
// Rasterising (rasterize.cpp).
[[nodiscard]] CommandResult rasterize_layers(Engine& engine, const Value& args);

// Nudges (nudge.cpp), registered by the edit list.
[[nodiscard]] CommandResult nudge_layers(Engine& engine, const Value& args);
[[nodiscard]] CommandResult nudge_size(Engine& engine, const Value& args);

// Resizing (resize.cpp). `resize_layers` is the routine of "transform.resize"
// ({ids?, width?, height?, anchor?}): absent sizes keep the current ones,
// the anchor (tl|t|tr|l|c|r|bl|b|br, default tl) stays put, a given size
// fixes that axis' sizing, and a section's children keep their page places.
[[nodiscard]] CommandResult resize_layers(Engine& engine, const Value& args);
// Gives a layer a new size with its content (engine/props/sizing.hpp).
using props::resize_node;

}  // namespace sketvane::engine::structure_cmd
