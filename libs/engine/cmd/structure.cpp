// The structure list: grouping, framing, sections, masks, boolean groups,
// flattening, outlines, auto layout, moving to a page, thumbnails,
// rasterising and path operations, in the order menus and listings show
// them.

#include <string_view>

#include "engine/cmd/modules.hpp"
#include "engine/cmd/structure_p.hpp"
#include "engine/core/registry.hpp"

namespace sketvane::engine {

namespace {

// This help states what is lost, since the conversion back does not restore it: a frame with a
// fill turned into a group and back again ends up without one.
constexpr std::string_view kConvertToGroupHelp =
    "{ids?} (frames become groups in place, their layers staying where they are; what only a frame has goes: "
    "auto layout, fills, strokes, corner radius, clipping, layout grids, guides and scrolling. Groups are left "
    "alone; instances, main components, layers inside instances and empty frames are refused)";
constexpr std::string_view kConvertToFrameHelp =
    "{ids?} (groups become frames of the same box in place, their layers staying where they are: no fill, not "
    "clipping. Frames are left alone; instances, main components and layers inside instances are refused)";
// Shared by the four boolean commands, which differ only in the operation. It covers three cases
// that depend on what is selected, so a change in how one is chosen has to be reflected here.
constexpr std::string_view kBooleanHelp =
    "{ids?} — layers inside boolean groups: sets their own operation (how each combines with the operands below "
    "it); one boolean group: sets its operation (every operand follows it); otherwise wraps the layers in a new "
    "boolean group";
// The index counts from 0, so the second column is {axis: columns, index: 1}. What `value` means
// depends on `sizing`: 80 is pixels for a fixed track but a share for a filling one.
constexpr std::string_view kSetTrackHelp =
    "{ids?, axis: columns|rows, index (0-based), sizing: fixed|hug|fill, value? (fixed: px, default the track's "
    "current size; fill: fr, default 1)}";

}  // namespace

// Adds one entry per command, tying its public id to a handler from structure_cmd. The order of
// the calls matters, because listings show the commands in it. Every entry is marked as editing
// the document; a new one that only reads should not copy that flag.
void register_structure_commands(CommandRegistry& r) {
  using namespace structure_cmd;
  // The fields are named and must stay in the order in which the command type declares them. A
  // field left out, such as `unchanged_is_no_step` here, keeps its default. In the help, a
  // question mark marks an argument that may be omitted.
  r.add({.id = "object.group",
         .label = "Group selection",
         .params_help = "{ids?, name?}",
         .handler = group_command,
         .edits_document = true});
  r.add({.id = "object.ungroup",
         .label = "Ungroup selection",
         .params_help = "{ids?}",
         .handler = ungroup_layers,
         .edits_document = true});
  r.add({.id = "object.frameSelection",
         .label = "Frame selection",
         .params_help = "{ids?, name?}",
         .handler = frame_selection,
         .edits_document = true});
  // Runs the same handler as "object.ungroup", so the two differ only in id and label. A change to
  // ungroup_layers alters both commands.
  r.add({.id = "object.removeFrame",
         .label = "Remove frame",
         .params_help = "{ids?}",
         .handler = ungroup_layers,
         .edits_document = true});
  // This and the next command form a pair, and by their help each leaves alone layers that are
  // already of the wanted kind, so running one twice does no more than running it once.
  r.add({.id = "object.convertToGroup",
         .label = "Convert to group",
         .params_help = kConvertToGroupHelp,
         .handler = convert_to_group,
         .edits_document = true});
  r.add({.id = "object.convertToFrame",
         .label = "Convert to frame",
         .params_help = kConvertToFrameHelp,
         .handler = convert_to_frame,
         .edits_document = true});
  // The help narrows what can be wrapped, because a section belongs only on a page or in another
  // section; layers inside a frame do not qualify.
  r.add({.id = "object.wrapInSection",
         .label = "Wrap in new section",
         .params_help = "{ids?, name?} (layers on the page or in a section; the section wraps them with some room)",
         .handler = wrap_in_section,
         .edits_document = true});
  // Only the box changes by this help, not the contents. That sets it apart from a resize with a
  // given width and height, where the caller chooses the size.
  r.add({.id = "object.resizeToFit",
         .label = "Resize to fit",
         .params_help = "{ids?} (frames, sections and components shrink or grow to their contents; the contents "
                        "stay put)",
         .handler = resize_to_fit,
         .edits_document = true});
  r.add({.id = "object.mask",
         .label = "Use as mask",
         .params_help = "{ids?}",
         .handler = use_as_mask,
         .edits_document = true});
  r.add({.id = "object.releaseMask",
         .label = "Release mask",
         .params_help = "{ids?}",
         .handler = release_mask,
         .edits_document = true});
  // Each boolean operation has its own handler because the operation is not an argument; the id
  // alone tells which one is meant.
  r.add({.id = "bool.union", .label = "Union selection", .params_help = kBooleanHelp, .handler = bool_union,
         .edits_document = true});
  r.add({.id = "bool.subtract", .label = "Subtract selection", .params_help = kBooleanHelp,
         .handler = bool_subtract, .edits_document = true});
  r.add({.id = "bool.intersect", .label = "Intersect selection", .params_help = kBooleanHelp,
         .handler = bool_intersect, .edits_document = true});
  r.add({.id = "bool.exclude", .label = "Exclude selection", .params_help = kBooleanHelp,
         .handler = bool_exclude, .edits_document = true});
  // Shares flatten_command with "vector.flatten" below, so the handler has to cope with boolean
  // groups and other layers alike, whichever id was used.
  r.add({.id = "bool.flatten", .label = "Flatten boolean", .params_help = "{ids?}", .handler = flatten_command,
         .edits_document = true});
  r.add({.id = "vector.flatten", .label = "Flatten", .params_help = "{ids?}", .handler = flatten_command,
         .edits_document = true});
  r.add({.id = "vector.outlineStroke", .label = "Outline stroke", .params_help = "{ids?}",
         .handler = outline_stroke, .edits_document = true});
  r.add({.id = "layout.add",
         .label = "Add auto layout",
         .params_help = "{ids?, direction? (horizontal|vertical|grid)}",
         .handler = add_auto_layout,
         .edits_document = true});
  r.add({.id = "layout.remove",
         .label = "Remove auto layout",
         .params_help = "{ids?}",
         .handler = remove_auto_layout,
         .edits_document = true});
  // Runs the same handler as "layout.add", but its help offers no direction, so callers are told
  // of the layers only.
  r.add({.id = "layout.suggest",
         .label = "Suggest auto layout",
         .params_help = "{ids?}",
         .handler = add_auto_layout,
         .edits_document = true});
  // The page has no question mark: unlike the layers, it has no default and must be given.
  r.add({.id = "object.moveToPage", .label = "Move to page", .params_help = "{ids?, page}",
         .handler = move_to_page, .edits_document = true});
  // Takes a single `id` where its neighbours take `ids`, as one layer serves as the thumbnail.
  r.add({.id = "object.setThumbnail", .label = "Set as thumbnail", .params_help = "{id?}",
         .handler = set_thumbnail, .edits_document = true});
  r.add({.id = "object.rasterize", .label = "Rasterize selection", .params_help = "{ids?, scale? (default 2)}",
         .handler = rasterize_layers, .edits_document = true});
  r.add({.id = "vector.reverse", .label = "Reverse path direction", .params_help = "{ids?}",
         .handler = reverse_paths, .edits_document = true});
  r.add({.id = "vector.simplify", .label = "Simplify vector", .params_help = "{ids?, tolerance?}",
         .handler = simplify_paths, .edits_document = true});
  // The offset is required, whereas simplifying just above may be run without a tolerance.
  r.add({.id = "vector.offset", .label = "Offset path", .params_help = "{ids?, offset}", .handler = offset_paths,
         .edits_document = true});
  // With no end points to join nothing changes, and no empty step is left.
  r.add({.id = "vector.join", .label = "Join selection",
         .params_help = "{ids?} (in vector edit mode: joins the selected points)", .handler = join_command,
         .edits_document = true, .unchanged_is_no_step = true});
  // Like the plain join, it may find nothing to join, so it carries the same flag to keep an
  // unchanged document from gaining an undo step.
  r.add({.id = "vector.smoothJoin", .label = "Smooth join selection",
         .params_help = "{ids?} (in vector edit mode: joins the selected points smoothly)",
         .handler = smooth_join_command, .edits_document = true, .unchanged_is_no_step = true});
}

// Kept apart from the list above, so the place of this command among the others depends on when
// the caller runs this function. The handler is written with its namespace because the using
// directive above ends with the other function.
void register_layout_track_command(CommandRegistry& r) {
  r.add({.id = "layout.setTrack",
         .label = "Set grid track size",
         .params_help = kSetTrackHelp,
         .handler = structure_cmd::set_grid_track,
         .edits_document = true});
}

}  // namespace sketvane::engine
