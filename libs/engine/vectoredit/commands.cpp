// The vector edit commands: opening and closing vector edit mode, choosing
// the vector tool, the state report, and selecting points, segments,
// handles and regions. None of them edits the document through the
// dispatcher's undo step: entering records its own ("Edit vector") and the
// rest change only the tab's session.

#include "engine/vectoredit/commands.hpp"

#include <algorithm>
#include <string>

#include "doc/vector/handle_mirror.hpp"
#include "doc/vector/vector_path.hpp"
#include "engine/core/args.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/registry.hpp"
#include "engine/json/editor_state_json.hpp"
#include "engine/vectoredit/edit_commands_p.hpp"
#include "engine/vectoredit/network_commands.hpp"
#include "engine/vectoredit/pen_paths.hpp"
#include "engine/vectoredit/session.hpp"
#include "engine/vectoredit/transform.hpp"
#include "engine/vectoredit/vector_hits.hpp"
#include "engine/vectoredit/width_points.hpp"

namespace sketvane::engine::vectoredit {

namespace {

namespace json = base::json;
using json::Array;
using json::Object;
using json::Value;

// Parameter errors quote these names, as in "invalid parameters for `vector.edit.select`: ...", so
// they have to match the literal ids registered further down.
constexpr std::string_view kSelect = "vector.edit.select";
constexpr std::string_view kTool = "vector.edit.tool";

// Copies the list as it stands, order and repeats included; any sorting is up to the caller.
Value index_array(const std::vector<std::uint64_t>& list) {
  Array out;
  out.reserve(list.size());
  for (std::uint64_t i : list) out.emplace_back(i);
  return Value(std::move(out));
}

// Writes a handle as the pair [segment, start], the same shape the select command reads under
// `handles`: segment 0's end handle is [0,false].
Value handle_array(const std::vector<HandleRef>& list) {
  Array out;
  out.reserve(list.size());
  for (const auto& [segment, start] : list) out.emplace_back(Array{Value(segment), Value(start)});
  return Value(std::move(out));
}

// An unset index is written as null, so the key stays in the report and index 0 can't be mistaken
// for "none".
Value optional_index(const std::optional<std::uint64_t>& i) { return i ? Value(*i) : Value(); }

// Keeps the order in which values were first selected, at the cost of a linear search for a value.
// sort_unique is the counterpart for lists whose order doesn't matter.
void push_unique(std::vector<std::uint64_t>& list, std::uint64_t v) {
  if (std::find(list.begin(), list.end(), v) == list.end()) list.push_back(v);
}

// Sorting comes first because std::unique drops only neighbouring repeats: [3, 1, 3] becomes [1,
// 3, 3] and then [1, 3].
void sort_unique(std::vector<std::uint64_t>& list) {
  std::sort(list.begin(), list.end());
  list.erase(std::unique(list.begin(), list.end()), list.end());
}

// The tab's own session; the mode error or no open document otherwise.
std::expected<std::pair<OpenDoc*, VectorEditSession*>, CommandError> own_session(Engine& engine) {
  // This check has to run before the tab is touched: the dereferences below rely on an open tab
  // with a session in it. Its result is used for the error alone, and the pointer returned leads
  // to the session stored in the tab, so that what a command writes through it lasts.
  if (auto s = vector_edit_session(engine); !s) return std::unexpected(s.error());
  OpenDoc* tab = engine.active_tab();
  return std::pair{tab, &*tab->edit.vector_edit};
}

// Enters the mode, then reads the session back and answers from that instead of echoing the ids
// asked for. The reply therefore names the layers that really are being edited, with the active
// one under `id`.
CommandResult begin_command(Engine& engine, const Value& args) {
  const std::vector<NodeId> ids = arg_ids(engine, args);
  if (auto r = enter_vector_edit(engine, ids); !r) return std::unexpected(r.error());
  auto session = vector_edit_session(engine);
  if (!session) return std::unexpected(session.error());
  Array layers;
  for (const EditedLayer& layer : edited_layers(*session)) layers.emplace_back(layer.id);
  return Value(Object{{"id", Value(session->id)}, {"layers", Value(std::move(layers))}});
}

// Takes no arguments and ignores what it is given. A failure to leave the mode is passed on as the
// command's own error.
CommandResult end_command(Engine& engine, const Value&) {
  if (auto r = exit_vector_edit(engine); !r) return std::unexpected(r.error());
  return Value(Object{{"ok", Value(true)}});
}

CommandResult tool_command(Engine& engine, const Value& args) {
  // The mode is checked before the name, so outside vector edit mode even a misspelt tool gets the
  // mode error.
  if (auto s = vector_edit_session(engine); !s) return std::unexpected(s.error());
  const std::optional<std::string> name = arg_str(args, "tool");
  // A missing or unreadable name and an unknown one both end as nullopt here, and so share one
  // error.
  const std::optional<VectorTool> tool = name ? vector_edit_tool_by_name(*name) : std::nullopt;
  if (!tool) return std::unexpected(CommandError::invalid_params(kTool, "unknown tool"));
  if (auto r = set_vector_tool(engine, *tool); !r) return std::unexpected(r.error());
  return Value(Object{{"tool", Value(vector_tool_name(*tool))}});
}

// Lists how the handles at the points mirror each other; a network of four points without
// mirroring gives four times "none". Without a network the answer is an empty array, not null,
// unlike the `network` key of the same report.
Value mirroring_of(const doc::VectorNetwork* network) {
  Array out;
  if (!network) return Value(std::move(out));
  out.reserve(network->vertices.size());
  for (doc::HandleMirror mirror : doc::vertex_mirrors(*network)) out.push_back(handle_mirror_to_value(mirror));
  return Value(std::move(out));
}

// Reports the session together with what is derived from it: the network in the layer's own
// coordinates and the overlay in page space. The document is only read here, but fetching the
// session can drop a region selection whose geometry has changed, so a report may show less than
// was last selected.
CommandResult state_command(Engine& engine, const Value&) {
  auto session = vector_edit_session(engine);
  if (!session) return std::unexpected(session.error());
  const doc::Document& d = *engine.active_tab()->document;
  // Null when the active id leads to no vector network. The report still answers then, with null
  // for the network and an empty mirroring list.
  const doc::VectorNetwork* network = vector_network_of(d, session->id);
  const std::optional<VectorEditOverlay> overlay = vector_edit_overlay(d, *session);
  Array layers;
  Array others;
  for (const EditedLayer& layer : edited_layers(*session)) layers.emplace_back(layer.id);
  // The other edited layers carry just their points and segments. Handles, regions and the width
  // point are kept once per session and belong to the active layer, so switching layers can't take
  // them along.
  for (const EditedLayer& other : session->others) {
    others.emplace_back(Object{{"id", Value(other.id)},
                               {"segments", index_array(other.segments)},
                               {"vertices", index_array(other.vertices)}});
  }
  // The width points as the width tool draws them at a zoom of 1. The
  // members are moved in: an array built in memory is copied whole with its
  // value, and the network and overlay of a large layer hold tens of
  // thousands of entries.
  Array width_points;
  for (const WidthMark& mark : width_point_marks(d, *session, 1)) {
    // The right mark goes in before the left one; a reader of `sides` depends on that order.
    width_points.push_back(width_point_view_to_value(WidthPointView{.index = mark.index,
                                                                    .at = mark.centre,
                                                                    .sides = {mark.right, mark.left},
                                                                    .width = mark.width,
                                                                    .one_sided = mark.one_sided}));
  }
  // Keys are inserted in byte order, which is also their order in the text the state test
  // compares, so a new key belongs at its sorted place. The locals are moved from here on and must
  // not be read after their own insert.
  Object out;
  out.insert("handles", handle_array(session->handles));
  out.insert("id", Value(session->id));
  out.insert("layers", Value(std::move(layers)));
  out.insert("mirroring", mirroring_of(network));
  out.insert("network", network ? vector_network_to_value(*network) : Value());
  out.insert("others", Value(std::move(others)));
  out.insert("overlay", overlay ? vector_edit_overlay_to_value(*overlay) : Value());
  out.insert("regionHover", optional_index(session->region_hover));
  out.insert("regionVertices", index_array(session->region_vertices));
  out.insert("regions", index_array(session->regions));
  out.insert("tool", Value(vector_tool_name(session->tool)));
  out.insert("widthPoint", optional_index(session->width_point));
  out.insert("widthPoints", Value(std::move(width_points)));
  return Value(std::move(out));
}

// Replaces or extends the selection, and can make another edited layer active on the way. Whatever
// can fail comes before the first change, so a rejected call leaves the old selection as it was.
// The indices refer to the target layer, not to the one that was active before.
CommandResult select_command(Engine& engine, const Value& args) {
  auto own = own_session(engine);
  if (!own) return std::unexpected(own.error());
  auto [tab, session] = *own;
  NodeId target = session->id;
  if (const Value* id = arg_value(args, "id")) {
    // An id that can't be read as a node id, such as "x:y", is passed over and the active layer
    // stays the target. A readable id of a layer outside the session is refused below.
    if (std::optional<NodeId> given = value_as_node_id(*id)) target = *given;
  }
  const bool known = target == session->id ||
                     std::any_of(session->others.begin(), session->others.end(),
                                 [&](const EditedLayer& l) { return l.id == target; });
  if (!known) return std::unexpected(CommandError::invalid_params(kSelect, "that layer isn't being edited"));
  // Stands in when the target has no network, so the code below can use a reference throughout. It
  // has no regions, which makes the loop over `regions` skip every index; it is static so that the
  // reference never outlives it.
  static const doc::VectorNetwork kEmpty;
  const doc::VectorNetwork* found = vector_network_of(*tab->document, target);
  const doc::VectorNetwork& network = found ? *found : kEmpty;

  const std::vector<std::uint64_t> vertices = index_list(arg_value(args, "vertices"));
  const std::vector<std::uint64_t> segments = index_list(arg_value(args, "segments"));
  const std::vector<HandleRef> handles = handle_list(arg_value(args, "handles"));
  const std::vector<std::uint64_t> regions = index_list(arg_value(args, "regions"));
  // A missing or unreadable `add` means replace: "yes" adds to the selection, while "maybe"
  // replaces it.
  const Value* add_value = arg_value(args, "add");
  const bool add = add_value && value_as_bool(*add_value).value_or(false);

  // Clearing has to come before the switch. With `add`, the layer that stops being active keeps
  // its points under `others`; without it, those points are already gone when the switch puts them
  // aside.
  if (!add) clear_vector_selection(*session, false);
  if (target != session->id) switch_active_layer(*session, target);
  // Points named by index now count as selected in their own right, so they leave the list of
  // points that came in through a region. With region points [0, 2, 3], adding vertex 0 leaves [2,
  // 3], and point 0 stays selected.
  std::erase_if(session->region_vertices, [&](std::uint64_t v) {
    return std::find(vertices.begin(), vertices.end(), v) != vertices.end();
  });
  // Repeats are let in here and taken out by sort_unique at the end. The region loop below needs
  // these points in place already, to tell which ones a region adds.
  session->vertices.insert(session->vertices.end(), vertices.begin(), vertices.end());
  session->segments.insert(session->segments.end(), segments.begin(), segments.end());
  // Handles are checked for repeats one by one, as they aren't sorted later and keep the order in
  // which they were given.
  for (const HandleRef& h : handles)
    if (std::find(session->handles.begin(), session->handles.end(), h) == session->handles.end())
      session->handles.push_back(h);
  // Counts the regions that exist, including those already selected. Indices past the end are
  // skipped before the count and don't use up the cap; once kListCap regions have been looked at,
  // the rest of the list is ignored.
  std::size_t considered = 0;
  for (std::uint64_t r : regions) {
    if (r >= network.regions.size()) continue;
    if (++considered > kListCap) break;
    if (std::find(session->regions.begin(), session->regions.end(), r) != session->regions.end()) continue;
    session->regions.push_back(r);
    for (std::uint64_t v : doc::region_vertices(network, r)) {
      // A point that is already selected is not recorded as a region point. For a region with
      // points 0 to 3 and vertex 1 given by index, the region points become 0, 2 and 3, and point
      // 1 goes on showing its handles.
      if (std::find(session->vertices.begin(), session->vertices.end(), v) != session->vertices.end()) continue;
      session->vertices.push_back(v);
      session->region_vertices.push_back(v);
    }
  }
  // Ties the region selection to the geometry its indices were read from; once the network
  // changes, the regions are dropped at the next prune. It has to be stored before the prune
  // below, which would otherwise compare the new regions with an older hash.
  session->region_hash = network.hash();
  // Goes up for every accepted call, even one that leaves the selection as it was.
  ++tab->change_counter;
  // Indices can be checked only against a real network, so without one the lists stay as given.
  // With four points, a vertex 7 that was let in above is removed here by the prune.
  if (found) {
    sort_unique(session->vertices);
    sort_unique(session->segments);
    prune_vector_selection(*session, network);
  }
  return Value(Object{{"ok", Value(true)}});
}

// Selects the points of the active layer and of the others, and answers with their total: two
// layers of four points give 8. Takes no `add`; the earlier selection always goes.
CommandResult select_all_command(Engine& engine, const Value&) {
  auto own = own_session(engine);
  if (!own) return std::unexpected(own.error());
  auto [tab, session] = *own;
  // A layer without a network counts as 0, which gives it an empty list and leaves the total
  // alone.
  const auto count_of = [&](NodeId id) -> std::uint64_t {
    const doc::VectorNetwork* network = vector_network_of(*tab->document, id);
    return network ? network->vertices.size() : 0;
  };
  // Indices run from 0 to n - 1, so 3 gives [0, 1, 2] and 0 gives an empty list.
  const auto all = [](std::uint64_t n) {
    std::vector<std::uint64_t> out(n);
    for (std::uint64_t i = 0; i < n; ++i) out[i] = i;
    return out;
  };
  // Also drops segments, handles and regions. The points filled in next are then selected in their
  // own right, not as points of a region.
  clear_vector_selection(*session, false);
  std::uint64_t total = count_of(session->id);
  session->vertices = all(total);
  for (EditedLayer& other : session->others) {
    const std::uint64_t n = count_of(other.id);
    other.vertices = all(n);
    total += n;
  }
  ++tab->change_counter;
  return Value(Object{{"count", Value(total)}});
}

// Selects the points inside a page-space polygon in every edited layer, without changing which one
// is active. The reply lists what the polygon hit, not the selection that results: with `add`,
// earlier points stay selected but aren't in the reply.
CommandResult lasso_command(Engine& engine, const Value& args) {
  auto own = own_session(engine);
  if (!own) return std::unexpected(own.error());
  auto [tab, session] = *own;
  // Entries that aren't points are left out. If fewer than three remain there is nothing to
  // enclose and no hits, yet the selection is still cleared unless `add` is set.
  const std::vector<geom::Point> polygon = point_list(arg_value(args, "points"));
  const Value* add_value = arg_value(args, "add");
  const bool add = add_value && value_as_bool(*add_value).value_or(false);
  const doc::Document& d = *tab->document;
  const std::vector<std::uint64_t> active_hits = lasso_hits(d, session->id, polygon);
  // Runs parallel to session->others: entry i holds the hits for layer i. Nothing between here and
  // the reply may add, remove or reorder the other layers; clearing the selection empties their
  // lists but keeps the entries.
  std::vector<std::vector<std::uint64_t>> other_hits;
  other_hits.reserve(session->others.size());
  for (const EditedLayer& other : session->others) other_hits.push_back(lasso_hits(d, other.id, polygon));

  if (!add) clear_vector_selection(*session, false);
  // Points keep the order in which they were selected, unlike in the select command, which sorts:
  // [1, 2, 3] with hits 0 to 3 becomes [1, 2, 3, 0].
  for (std::uint64_t v : active_hits) push_unique(session->vertices, v);
  for (std::size_t i = 0; i < session->others.size(); ++i)
    for (std::uint64_t v : other_hits[i]) push_unique(session->others[i].vertices, v);
  ++tab->change_counter;

  Array layers;
  // The active layer comes first, and its hits are given a second time at the top level under
  // `vertices`.
  layers.emplace_back(Object{{"id", Value(session->id)}, {"vertices", index_array(active_hits)}});
  for (std::size_t i = 0; i < session->others.size(); ++i)
    layers.emplace_back(Object{{"id", Value(session->others[i].id)}, {"vertices", index_array(other_hits[i])}});
  return Value(Object{{"layers", Value(std::move(layers))}, {"vertices", index_array(active_hits)}});
}

}  // namespace
}  // namespace sketvane::engine::vectoredit

namespace sketvane::engine {

// Adds the commands in the order of the command table. The test compares the entries by position,
// so a new command needs its row there at the same place. edits_document marks the handlers that
// change the document as an undoable step, and unchanged_is_no_step keeps a run that changed
// nothing from leaving an empty one.
void register_vector_edit_commands(CommandRegistry& r) {
  using namespace vectoredit;
  // Can convert shapes, yet isn't marked as editing the document, because entering the mode
  // records its own undo step.
  r.add({.id = "vector.edit.begin",
         .label = "Edit vector",
         .params_help = "{id? | ids?} (default the selection; several layers are edited at once, the first active; "
                        "converts shapes to vectors)",
         .handler = begin_command});
  r.add({.id = "vector.edit.end", .label = "Done editing", .params_help = "{}", .handler = end_command});
  r.add({.id = "vector.edit.state",
         .label = "Vector edit state",
         .params_help = "{} → page-space overlay plus the local network",
         .handler = state_command});
  r.add({.id = "vector.edit.tool",
         .label = "Vector edit tool",
         .params_help = "{tool: move|pen|bend|paint|lasso|cut|eraser|width}",
         .handler = tool_command});
  r.add({.id = "vector.edit.select",
         .label = "Select points",
         .params_help = "{vertices?: [i, ...], segments?: [i, ...], handles?: [[segment, start], ...], regions?: "
                        "[i, ...] (filled regions, with their points), id? (an edited layer, made active), add?}",
         .handler = select_command});
  r.add({.id = "vector.edit.selectAll",
         .label = "Select all points",
         .params_help = "{} (in every edited layer)",
         .handler = select_all_command});
  // The point commands act on the selected points: with none selected
  // (or values set to what they held) they change nothing and leave no
  // empty step to undo.
  r.add({.id = "vector.edit.moveVertices",
         .label = "Move points",
         .params_help = "{vertices?, dx, dy} (local units; default the selected points of every edited layer)",
         .handler = move_vertices_command,
         .edits_document = true,
         .unchanged_is_no_step = true});
  r.add({.id = "vector.edit.nudge",
         .label = "Nudge points",
         .params_help = "{dx, dy} (page units; the selected points of every edited layer)",
         .handler = nudge_command,
         .edits_document = true,
         .unchanged_is_no_step = true});
  r.add({.id = "vector.edit.position",
         .label = "Point position",
         .params_help = "{x?, y?} (the selected points' top-left, in the parent's coordinates)",
         .handler = position_command,
         .edits_document = true,
         .unchanged_is_no_step = true});
  r.add({.id = "vector.edit.setHandle",
         .label = "Set handle",
         .params_help = "{segment, start (bool), x, y (local), independent?}",
         .handler = set_handle_command,
         .edits_document = true});
  r.add({.id = "vector.edit.moveHandles",
         .label = "Move handles",
         .params_help = "{dx, dy (page units), handles?: [[segment, start], ...] (default the selected handles), "
                        "independent?}",
         .handler = move_handles_command,
         .edits_document = true});
  r.add({.id = "vector.edit.mirroring",
         .label = "Handle mirroring",
         .params_help = "{mode: none|angle|angleAndLength, vertices?}",
         .handler = mirroring_command,
         .edits_document = true,
         .unchanged_is_no_step = true});
  r.add({.id = "vector.edit.smooth",
         .label = "Smooth or sharpen points",
         .params_help = "{vertices?, smooth? (default true)}",
         .handler = smooth_command,
         .edits_document = true,
         .unchanged_is_no_step = true});
  r.add({.id = "vector.edit.bend",
         .label = "Bend segment",
         .params_help = "{segment, t (0..1), x, y (page point the curve passes through)}",
         .handler = bend_command,
         .edits_document = true});
  r.add({.id = "vector.edit.addVertex",
         .label = "Add point",
         .params_help = "{segment, t (0..1)}",
         .handler = add_vertex_command,
         .edits_document = true});
  // Its id lacks the "edit" part the others have, so a filter on the prefix "vector.edit." misses
  // it.
  r.add({.id = "vector.deleteHeal",
         .label = "Delete and heal selection",
         .params_help = "{vertices?} (default the selected points of every edited layer)",
         .handler = delete_heal_command,
         .edits_document = true,
         .unchanged_is_no_step = true});
  r.add({.id = "vector.edit.delete",
         .label = "Delete points",
         .params_help = "{vertices?, segments?} (default the selection in every edited layer)",
         .handler = delete_command,
         .edits_document = true,
         .unchanged_is_no_step = true});
  r.add({.id = "vector.edit.cornerRadius",
         .label = "Point corner radius",
         .params_help = "{radius, vertices?}",
         .handler = corner_radius_command,
         .edits_document = true,
         .unchanged_is_no_step = true});
  r.add({.id = "vector.edit.strokeCap",
         .label = "Point stroke cap",
         .params_help = "{cap: none|round|square|lineArrow|triangleArrow|reversedTriangle|circleFilled|diamondFilled|"
                        "null (the layer's), vertices?} — where the stroke ends at these points",
         .handler = stroke_cap_command,
         .edits_document = true,
         .unchanged_is_no_step = true});
  r.add({.id = "vector.edit.strokeJoin",
         .label = "Point stroke join",
         .params_help = "{join: miter|bevel|round|null (the layer's), vertices?} — how the stroke turns at these points",
         .handler = stroke_join_command,
         .edits_document = true,
         .unchanged_is_no_step = true});
  r.add({.id = "vector.edit.paint",
         .label = "Paint bucket",
         .params_help = "{x, y} | {points: [[x, y], ...]} (page points: fills or unfills the closed area under the "
                        "first, and does the same to the areas under the rest, like a drag)",
         .handler = paint_command,
         .edits_document = true});
  r.add({.id = "vector.edit.cut",
         .label = "Cut path",
         .params_help = "{segment, t?} | {vertex} | {from: [x, y], to: [x, y]} (page: cuts every path the line "
                        "crosses; parts that come apart move to layers of their own)",
         .handler = cut_command,
         .edits_document = true});
  r.add({.id = "vector.edit.erase",
         .label = "Erase",
         .params_help = "{points: [[x, y], ...] (page), radius? (page units, default 8)} — removes the parts of "
                        "paths the brush passes over",
         .handler = erase_vector_command,
         .edits_document = true,
         // A brush that touches no path leaves no empty step to undo.
         .unchanged_is_no_step = true});
  r.add({.id = "vector.edit.connect",
         .label = "Connect points",
         .params_help = "{a, b} (adds a straight segment)",
         .handler = connect_command,
         .edits_document = true});
  // Stands among the editing commands by table order, but changes only the selection and so has no
  // edit flag.
  r.add({.id = "vector.edit.lasso",
         .label = "Lasso select",
         .params_help = "{points: [[x, y], ...] (page), add?}",
         .handler = lasso_command});
  r.add({.id = "vector.edit.pen",
         .label = "Pen point",
         .params_help = "{x, y (page), dx?, dy? (handle drag)} — continues from the pen's open end; clicking a point "
                        "connects to it",
         .handler = pen_command,
         .edits_document = true});
  // Ending the pen path leaves no undo step, whereas the pen points themselves are edits.
  r.add({.id = "vector.edit.penEnd", .label = "End pen path", .params_help = "{}", .handler = pen_end_command});
  // Adds the bounds, resize, rotate and transform commands. The call has to stay between penEnd
  // and widthPoint to keep the table order.
  register_point_transform_commands(r);
  r.add({.id = "vector.edit.widthPoint",
         .label = "Width point",
         .params_help = "{action?: add|set|remove, index?, t? (0-1 along the path), width? (px) | scale? (× stroke "
                        "weight)} — add needs t (width defaults to the current one); set moves or resizes point "
                        "`index`; with `side` only that side of the path changes (looking along it): `width` is then "
                        "the distance from the centre line to that edge and `scale` that side's scale (× stroke "
                        "weight, as if both sides were that wide)",
         .handler = width_point_command,
         .edits_document = true});
}

}  // namespace sketvane::engine
