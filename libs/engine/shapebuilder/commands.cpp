// The shape builder's commands: the regions of the selected shapes, merging
// or removing picked regions, and the mode a click of the tool uses.

#include <optional>
#include <string>

#include "base/json/value.hpp"
#include "engine/core/args.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/registry.hpp"
#include "engine/shapebuilder/shape_builder.hpp"
#include "engine/shapebuilder/shape_builder_apply_p.hpp"

namespace sketvane::engine {

namespace {

namespace json = base::json;

// The answer's own `sources` run bottom to top, as the state keeps them, while the `sources`
// inside each region run top-most first. The state is const and shared with the cache, so its
// values are copied into the JSON and not moved out.
CommandResult regions_command(Engine& engine, const json::Value& args) {
  auto state = shape_builder_state(engine, arg_ids(engine, args));
  if (!state) return std::unexpected(state.error());
  json::Array sources;
  for (NodeId id : (*state)->sources) sources.push_back(json::Value(id));
  return json::Value(json::Object{{"sources", json::Value(std::move(sources))},
                                  {"regions", json::Value(builder_regions_to_json((*state)->regions))}});
}

// Merge and remove are one edit with a switch: the last argument says whether a new shape is made
// before the areas are cut. The command name goes along because error texts quote it, as in
// "invalid parameters for `shapeBuilder.remove`".
CommandResult merge_command(Engine& engine, const json::Value& args) {
  return shape_builder_apply(engine, "shapeBuilder.merge", args, true);
}

CommandResult remove_command(Engine& engine, const json::Value& args) {
  return shape_builder_apply(engine, "shapeBuilder.remove", args, false);
}

CommandResult mode_command(Engine& engine, const json::Value& args) {
  const std::optional<std::string> mode = arg_str(args, "mode");
  // The match is exact, so "Merge" fails just as a missing mode does, and nothing has been changed
  // at that point.
  if (!mode || (*mode != "merge" && *mode != "remove"))
    return std::unexpected(CommandError::invalid_params("shapeBuilder.mode", "mode: merge or remove"));
  const bool remove = *mode == "remove";
  // The engine and its overlay each hold the choice, true for remove, so both are written together
  // or they would disagree.
  engine.shape_builder_mode = remove;
  engine.overlay.builder_remove = remove;
  // The mode belongs to the engine and can be set with no tab open. An open tab has its counter
  // raised although its document stays the same.
  if (OpenDoc* tab = engine.active_tab()) ++tab->change_counter;
  return json::Value(json::Object{{"mode", json::Value(*mode)}});
}

}  // namespace

// Merge and remove carry `edits_document`; regions and mode leave it at its default, as neither
// changes the document.
void register_shape_builder_commands(CommandRegistry& r) {
  r.add({.id = "shapeBuilder.regions",
         .label = "Shape builder regions",
         .params_help = "{ids?} → {sources (bottom to top), regions: [{index, path (SVG, page), sources (top-most "
                        "first), parts: [{id, stroke}] (the fills and outlined strokes covering it, top-most first), "
                        "bounds [x, y, w, h], point [x, y] inside}]} — visible strokes take part as their outlined "
                        "areas, so stroked lines and open paths split regions",
         .handler = regions_command});
  r.add({.id = "shapeBuilder.merge",
         .label = "Merge regions",
         .params_help = "{ids?, regions?: [i, ...], points?: [[x, y], ...] (page)} → {id, changed, removed, outlines, "
                        "regions} — one new shape from the regions, styled like the top-most fill or stroke over the "
                        "first; the shapes lose those areas (strokes of the shapes involved become outlined vectors: "
                        "`outlines`)",
         .handler = merge_command,
         .edits_document = true});
  r.add({.id = "shapeBuilder.remove",
         .label = "Remove regions",
         .params_help = "{ids?, regions?: [i, ...], points?: [[x, y], ...] (page)} → {changed, removed, outlines, "
                        "regions} — the shapes (and strokes) covering the regions lose them",
         .handler = remove_command,
         .edits_document = true});
  r.add({.id = "shapeBuilder.mode",
         .label = "Shape builder mode",
         .params_help = "{mode: merge|remove} (what a click does; Alt does the other)",
         .handler = mode_command});
}

}  // namespace sketvane::engine
