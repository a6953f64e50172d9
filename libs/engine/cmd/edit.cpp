#include "base/json/value.hpp"
#include "engine/cmd/edit_p.hpp"
#include "engine/cmd/history_p.hpp"
#include "engine/cmd/layer_tree_p.hpp"
#include "engine/cmd/modules.hpp"
#include "engine/cmd/structure_p.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/registry.hpp"
#include "engine/core/undo.hpp"
#include "engine/props/node_props.hpp"

namespace sketvane::engine {

namespace {

using base::json::Object;
using base::json::Value;

// A batch rolls back to the history it noted when it began; a step that
// undid or redid inside it would leave that note describing another history.
constexpr std::string_view kInBatchReason = "undo and redo can't run inside a command batch";

[[nodiscard]] CommandResult undo_command(Engine& engine, const Value&) {
  if (engine.batch_depth > 0) return std::unexpected(CommandError::not_available("edit.undo", std::string(kInBatchReason)));
  auto r = undo(engine);
  if (r) return Value(Object{{"undone", *r}});
  return CommandResult(std::unexpect, r.error());
}

[[nodiscard]] CommandResult redo_command(Engine& engine, const Value&) {
  if (engine.batch_depth > 0) return std::unexpected(CommandError::not_available("edit.redo", std::string(kInBatchReason)));
  auto r = redo(engine);
  if (r) return Value(Object{{"redone", *r}});
  return CommandResult(std::unexpect, r.error());
}

constexpr std::string_view kAreaHelp =
    "{x, y, width, height (page units; a marquee from x, y), add? (toggle like a Shift marquee), deep? "
    "(nested layers, like Cmd/Ctrl)} → {selection}; with no box: draw one from the keyboard in the app "
    "(arrows move it, Cmd/Ctrl+arrows or Shift+arrows size it, Enter selects, Escape cancels)";
constexpr std::string_view kLayersAtHelp =
    "{x, y (page coordinates)} → {layers: [{id, name, type, depth}]} (every layer under the point, "
    "front-most first; what the context menu's Select layer lists)";

constexpr std::string_view kNudgeHelp =
    "{dx, dy, big? (use the big nudge amount)} (auto layout children move one place instead: along the flow, "
    "between wrapped rows, to the next grid cell, or into the neighbouring nested auto layout frame)";
constexpr std::string_view kBatchRenameHelp =
    "{ids?, find? (match; empty: none), regex? (find is a regular expression), replace? (for each match), name? "
    "(pattern for the whole name), start? (where $n starts and $N stops; default 1)} codes in replace and name: $& "
    "current name (or the match), $` and $' text before and after the match, $1…$9 groups, $n up, $N down, $nnn "
    "padded; layers are numbered in stacking order, bottom first";
constexpr std::string_view kPatternHelp =
    "{source (layer id), ids?, index? (default the top fill), tile? (grid|horizontalHex|verticalHex), scale? (1 = "
    "the source's size), spacing? [x, y], align? (start|center|end), opacity?}  the source layer tiled; it updates "
    "as the source changes";
constexpr std::string_view kPaintSetHelp = "{ids?, index?, paint | color, opacity?, visible?, blend?}";
constexpr std::string_view kBrushHelp =
    "{ids?, preset (taper|ink|ribbon|bristle: stretched along the path; dots|stars|confetti|leaves: scattered "
    "along it | null: plain), spacing? (× weight), sizeJitter? (0-1), rotationJitter? (0-1), scatter? (0-4 × "
    "weight), seed?}  layers without a stroke get a black one";
constexpr std::string_view kExportAddHelp =
    "{ids?, setting? {size: 2x|512w|512h|{by: scale|width|height, value}, suffix?, format?: png|jpg|svg|pdf|webp, "
    "bleed? (PDF: points, or with a unit: \"3mm\", \"0.125in\", \"9pt\"), cropMarks?, bleedMarks?, cmyk? (PDF "
    "print options)}} (without a setting: 1x, then one scale step up with an \"@2x\"-style suffix)";
constexpr std::string_view kExportUpdateHelp =
    "{ids?, index, size? (2x|512w|512h|{by, value}), suffix?, format? (png|jpg|svg|pdf|webp), bleed? (PDF: points, "
    "or with a unit: \"3mm\", \"0.125in\", \"9pt\"), cropMarks?, bleedMarks?, cmyk? (PDF print options)}";

}  // namespace

// The edit list: clipboard, history, selection and the layer edits, in the
// order menus and listings show them.
void register_edit_commands(CommandRegistry& r) {
  using namespace edit_cmd;
  r.add({.id = "edit.undo", .label = "Undo", .params_help = "{}", .handler = undo_command, .restores_history = true});
  r.add({.id = "edit.redo", .label = "Redo", .params_help = "{}", .handler = redo_command, .restores_history = true});
  r.add({.id = "edit.delete",
         .label = "Delete",
         .params_help = "{ids?}",
         .handler = delete_command,
         .edits_document = true});
  r.add({.id = "edit.duplicate",
         .label = "Duplicate",
         .params_help = "{ids?, dx?, dy? (offset; default 0 for frames-in-place and layers inside frames or groups, "
                        "so the copy lies on its source. Top-level frames are offset to the right by their width "
                        "plus 100 by default)}",
         .handler = layer_tree_cmd::edit_duplicate,
         .edits_document = true});
  r.add({.id = "edit.copy",
         .label = "Copy",
         .params_help = "{ids?}",
         .handler = copy_command,
         .reaches_outside = true});
  r.add({.id = "edit.cut",
         .label = "Cut",
         .params_help = "{ids?}",
         .handler = cut_command,
         .edits_document = true,
         .reaches_outside = true});
  r.add({.id = "edit.paste",
         .label = "Paste",
         .params_help = "{parent?, x?, y? (page coordinates of the pasted top-left)}",
         .handler = paste_command,
         .edits_document = true,
         .reaches_outside = true});
  r.add({.id = "edit.pasteOver",
         .label = "Paste over selection",
         .params_help = "{}",
         .handler = paste_over_command,
         .edits_document = true,
         .reaches_outside = true});
  r.add({.id = "edit.pasteReplace",
         .label = "Paste to replace",
         .params_help = "{ids?}",
         .handler = paste_replace_command,
         .edits_document = true,
         .reaches_outside = true});
  r.add({.id = "edit.copyProperties",
         .label = "Copy properties",
         .params_help = "{id?}",
         .handler = edit_copy_properties});
  r.add({.id = "edit.pasteProperties",
         .label = "Paste properties",
         .params_help = "{ids?}",
         .handler = edit_paste_properties,
         .edits_document = true,
         .reaches_outside = true});
  r.add({.id = "edit.findReplace",
         .label = "Find and replace",
         .params_help = "{find, replace? (text layers), layerNames? (bool), select? (default true)}",
         .handler = edit_find_replace,
         .edits_document = true});
  r.add({.id = "edit.setDefaultProperties",
         .label = "Set default properties",
         .params_help = "{id?}",
         .handler = history_cmd::set_default_properties});
  r.add({.id = "select.set",
         .label = "Select",
         .params_help = "{ids: [..]}  (replace the selection)",
         .handler = select_set});
  r.add({.id = "select.add", .label = "Add to selection", .params_help = "{ids}", .handler = select_add});
  r.add({.id = "select.remove",
         .label = "Remove from selection",
         .params_help = "{ids}",
         .handler = select_remove});
  r.add({.id = "select.layersAt",
         .label = "Layers at a point",
         .params_help = kLayersAtHelp,
         .handler = select_layers_at});
  r.add({.id = "select.all", .label = "Select all", .params_help = "{}", .handler = select_all});
  r.add({.id = "select.none", .label = "Select none", .params_help = "{}", .handler = select_none});
  r.add({.id = "select.inverse", .label = "Select inverse", .params_help = "{}", .handler = select_inverse});
  r.add({.id = "select.area", .label = "Select area", .params_help = kAreaHelp, .handler = select_area});
  r.add(
      {.id = "select.children", .label = "Select children", .params_help = "{}", .handler = select_children});
  r.add({.id = "select.parent", .label = "Select parent", .params_help = "{}", .handler = select_parent});
  r.add({.id = "select.next", .label = "Select next sibling", .params_help = "{}", .handler = select_next});
  r.add({.id = "select.previous",
         .label = "Select previous sibling",
         .params_help = "{}",
         .handler = select_previous});
  r.add({.id = "select.matching",
         .label = "Select matching layers",
         .params_help = "{}",
         .handler = select_matching});
  r.add({.id = "select.sameFill",
         .label = "Select same fill",
         .params_help = "{}",
         .handler = select_same_fill});
  r.add({.id = "select.sameStroke",
         .label = "Select same stroke",
         .params_help = "{}",
         .handler = select_same_stroke});
  r.add({.id = "select.sameEffect",
         .label = "Select same effect",
         .params_help = "{}",
         .handler = select_same_effect});
  r.add({.id = "select.sameText",
         .label = "Select same text properties",
         .params_help = "{}",
         .handler = select_same_text});
  r.add({.id = "select.sameFont",
         .label = "Select same font",
         .params_help = "{}",
         .handler = select_same_font});
  r.add({.id = "select.sameInstance",
         .label = "Select same instance",
         .params_help = "{}",
         .handler = select_same_instance});
  r.add({.id = "select.sameProperties",
         .label = "Select same properties",
         .params_help = "{}",
         .handler = select_same_properties});
  r.add({.id = "select.byName",
         .label = "Select layers by name",
         .params_help = "{query, page? (default current; \"all\" for every page)}",
         .handler = select_by_name});
  r.add({.id = "transform.nudge",
         .label = "Nudge",
         .params_help = kNudgeHelp,
         .handler = structure_cmd::nudge_layers,
         .edits_document = true});
  r.add({.id = "transform.nudgeSize",
         .label = "Resize by nudge",
         .params_help = "{dw, dh, big?} (grow or shrink the selection by the nudge amount, top-left fixed)",
         .handler = structure_cmd::nudge_size,
         .edits_document = true});
  r.add({.id = "object.rename",
         .label = "Rename",
         .params_help = "{ids?, name?} (without a name: rename the layer inline in the layers panel)",
         .handler = object_rename,
         .edits_document = true});
  r.add({.id = "object.batchRename",
         .label = "Batch rename",
         .params_help = kBatchRenameHelp,
         .handler = object_batch_rename,
         .edits_document = true});
  r.add({.id = "object.toggleVisible",
         .label = "Show/Hide selection",
         .params_help = "{ids?, visible?}",
         .handler = object_toggle_visible,
         .edits_document = true});
  r.add({.id = "object.toggleLock",
         .label = "Lock/Unlock selection",
         .params_help = "{ids?, locked?}",
         .handler = object_toggle_lock,
         .edits_document = true});
  r.add({.id = "object.hideOthers",
         .label = "Hide other layers",
         .params_help = "{}",
         .handler = object_hide_others,
         .edits_document = true});
  r.add({.id = "object.opacityKeys",
         .label = "Opacity from number keys",
         .params_help = "{digits (\"1\"…\"9\": 10%…90%, \"0\": 100%; two digits: that percentage, \"45\" is 45%), ids?}",
         .handler = object_opacity_keys,
         .edits_document = true});
  r.add({.id = "object.removeFill",
         .label = "Remove fill",
         .params_help = "{ids?}",
         .handler = object_remove_fill,
         .edits_document = true});
  r.add({.id = "object.removeStroke",
         .label = "Remove stroke",
         .params_help = "{ids?}",
         .handler = object_remove_stroke,
         .edits_document = true});
  r.add({.id = "object.swapFillStroke",
         .label = "Swap fill and stroke",
         .params_help = "{ids?}",
         .handler = object_swap_fill_stroke,
         .edits_document = true});
  r.add({.id = "layers.collapseAll",
         .label = "Collapse layers",
         .params_help = "{}",
         .handler = layer_tree_cmd::layers_collapse_all});
  r.add({.id = "node.set",
         .label = "Set properties",
         .params_help = props::kNodeSetHelp,
         .handler = node_set,
         .edits_document = true,
         .unchanged_is_no_step = true});
  r.add({.id = "node.get", .label = "Get layer", .params_help = "{id}", .handler = layer_tree_cmd::node_get});
  r.add({.id = "node.reparent",
         .label = "Move layer into",
         .params_help = "{ids?, parent, index?}",
         .handler = layer_tree_cmd::node_reparent,
         .edits_document = true});
  r.add({.id = "node.reorder",
         .label = "Reorder layer",
         .params_help = "{id, index}",
         .handler = layer_tree_cmd::node_reorder,
         .edits_document = true});
  r.add({.id = "fill.add",
         .label = "Add fill",
         .params_help = "{ids?, paint? (default #D9D9D9 or white for frames)}",
         .handler = fill_add,
         .edits_document = true});
  r.add({.id = "stroke.add",
         .label = "Add stroke",
         .params_help = "{ids?, paint? (default black)}",
         .handler = stroke_add,
         .edits_document = true});
  r.add({.id = "fill.remove",
         .label = "Remove fill",
         .params_help = "{ids?, index}",
         .handler = fill_remove,
         .edits_document = true});
  r.add({.id = "stroke.remove",
         .label = "Remove stroke",
         .params_help = "{ids?, index}",
         .handler = stroke_remove,
         .edits_document = true});
  r.add({.id = "fill.set", .label = "Set fill", .params_help = kPaintSetHelp, .handler = fill_set, .edits_document = true});
  r.add({.id = "stroke.set",
         .label = "Set stroke",
         .params_help = kPaintSetHelp,
         .handler = stroke_set,
         .edits_document = true});
  r.add({.id = "fill.pattern",
         .label = "Pattern fill",
         .params_help = kPatternHelp,
         .handler = fill_pattern,
         .edits_document = true});
  r.add({.id = "stroke.widthProfile",
         .label = "Width profile",
         .params_help = "{ids?, preset? (uniform|wedge|taper|eye|rounded|pinch) | points? [[t (0-1 along each "
                        "subpath), scale (× stroke weight)], ...]} — none = uniform",
         .handler = stroke_width_profile,
         .edits_document = true});
  r.add({.id = "stroke.brush", .label = "Brush", .params_help = kBrushHelp, .handler = stroke_brush, .edits_document = true});
  r.add({.id = "effect.add",
         .label = "Add effect",
         .params_help = "{ids?, type? (dropShadow|innerShadow|layerBlur|backgroundBlur|noise|texture|glass), effect? {..}}",
         .handler = effect_add,
         .edits_document = true});
  r.add({.id = "effect.remove",
         .label = "Remove effect",
         .params_help = "{ids?, index}",
         .handler = effect_remove,
         .edits_document = true});
  r.add({.id = "effect.set",
         .label = "Set effect",
         .params_help = "{ids?, index, effect {..}}",
         .handler = effect_set,
         .edits_document = true});
  r.add({.id = "grid.add",
         .label = "Add layout grid",
         .params_help = "{ids?, grid? {kind: grid|columns|rows, ..}}",
         .handler = grid_add,
         .edits_document = true});
  r.add({.id = "grid.remove",
         .label = "Remove layout grid",
         .params_help = "{ids?, index}",
         .handler = grid_remove,
         .edits_document = true});
  r.add({.id = "export.add",
         .label = "Add export setting",
         .params_help = kExportAddHelp,
         .handler = export_add,
         .edits_document = true});
  r.add({.id = "export.update",
         .label = "Edit export setting",
         .params_help = kExportUpdateHelp,
         .handler = export_update,
         .edits_document = true});
  r.add({.id = "export.remove",
         .label = "Remove export setting",
         .params_help = "{ids?, index}",
         .handler = export_remove,
         .edits_document = true});
  r.add({.id = "command.batch",
         .label = "Run several commands",
         .params_help = "{label?, commands: [{command, params}]} (one undo step)",
         .handler = history_cmd::command_batch});
  r.add({.id = "edit.repeat",
         .label = "Repeat last command",
         .params_help = "{}",
         .handler = history_cmd::edit_repeat,
         .edits_document = true,
         .repeats_last_command = true});
}

}  // namespace sketvane::engine
