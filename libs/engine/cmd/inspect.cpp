// Dev mode's read-only answers: a layer's inspection listing, the layers to
// hand over as files, and the frames and sections marked for handoff. None
// of them edits the document; each reads the active tab as it is now.

#include <algorithm>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/json/value.hpp"
#include "doc/values/char_scan.hpp"
#include "engine/cmd/modules.hpp"
#include "engine/core/args.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/registry.hpp"
#include "engine/devmode/dev_status.hpp"
#include "engine/devmode/inspect_layer.hpp"
#include "engine/export/export_names.hpp"
#include "engine/json/review_json.hpp"
#include "engine/support/color_text.hpp"

namespace sketvane::engine {

namespace {

namespace json = base::json;

// These ids are used for registration and again as the command named in parameter errors, so both
// stay the same when one is changed here.
constexpr std::string_view kProperties = "inspect.properties";
constexpr std::string_view kAssets = "inspect.assets";
constexpr std::string_view kReadyForDev = "inspect.readyForDev";

// The layer an inspect command looks at: a readable "id", else the first
// of the selection. An "id" of another form (−1, true, a list) is no id.
std::optional<NodeId> inspected_layer(const Engine& engine, const json::Value& args) {
  // A readable id is returned without checking that such a layer exists; the caller has to look it
  // up. An unreadable one is not an error and drops through to the selection.
  if (const json::Value* id = arg_value(args, "id"))
    if (const auto parsed = value_as_node_id(*id)) return parsed;
  const std::vector<NodeId> selection = current_selection(engine);
  if (selection.empty()) return std::nullopt;
  return selection.front();
}

// The layer and the colour format are settled before the tab is looked at, so with a readable id a
// wrong format is reported even when no document is open.
CommandResult inspect_properties(Engine& engine, const json::Value& args) {
  const std::optional<NodeId> id = inspected_layer(engine, args);
  if (!id) return std::unexpected(CommandError::invalid_params(kProperties, "select a layer or pass `id`"));
  ColorFormat format = ColorFormat::Hex;
  // Absent means hex, but a name that is given and not recognised is refused instead of falling
  // back.
  if (const std::optional<std::string> name = arg_str(args, "colorFormat")) {
    const auto parsed = parse_color_format(*name);
    if (!parsed) return std::unexpected(CommandError::invalid_params(kProperties, "colorFormat: hex|rgb|css|hsl|hsb"));
    format = *parsed;
  }
  const OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  const doc::Document& document = *tab->document;
  // The id may come straight from the arguments, so it can name a layer that isn't in this
  // document; inspect_layer is reached only with one that is.
  if (!document.node(*id)) return std::unexpected(CommandError::invalid_params(kProperties, "no such layer"));
  json::Array sections;
  for (const InspectSection& section : inspect_layer(document, *id, format))
    sections.push_back(inspect_section_to_value(section));
  return json::Value(json::Object{{"sections", json::Value(std::move(sections))}});
}

// Unlike the properties command, this one has no error for an empty list of roots: they are handed
// on as they are and the answer is whatever is collected.
CommandResult inspect_assets(Engine& engine, const json::Value& args) {
  const std::vector<NodeId> roots = arg_ids(engine, args);
  const OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  json::Array assets;
  for (ExportAsset& asset : collect_export_assets(*tab->document, roots)) {
    // The collected list is a temporary owned by this loop, so names and export settings are moved
    // out of it instead of copied.
    assets.push_back(inspect_asset_to_value(InspectAsset{.id = asset.node,
                                                         .name = std::move(asset.name),
                                                         .kind = asset.kind,
                                                         .exports = std::move(asset.exports)}));
  }
  return json::Value(json::Object{{"assets", json::Value(std::move(assets))}});
}

// The text is lowered first, so the words compared must be all lower case: "ReadyForDev" matches
// "readyfordev", and a word written here with a capital would never match. "all" is taken as
// another word for "any".
std::optional<DevStatusFilter> status_filter(std::string_view text) {
  const std::string lowered = doc::ascii_lower(text);
  if (lowered == "readyfordev") return DevStatusFilter::ReadyForDev;
  if (lowered == "completed") return DevStatusFilter::Completed;
  if (lowered == "any" || lowered == "all") return DevStatusFilter::Any;
  // None stands for an unknown word; the caller turns it into an error and does not fall back to
  // the default.
  return std::nullopt;
}

CommandResult inspect_ready_for_dev(Engine& engine, const json::Value& args) {
  DevStatusFilter filter = DevStatusFilter::ReadyForDev;
  if (const std::optional<std::string> status = arg_str(args, "status")) {
    const auto parsed = status_filter(*status);
    if (!parsed) return std::unexpected(CommandError::invalid_params(kReadyForDev, "status: readyForDev|completed|any"));
    filter = *parsed;
  }
  const OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  const doc::Document& document = *tab->document;
  // Stays empty when no page is passed, which means every page.
  std::optional<NodeId> page;
  if (const json::Value* given = arg_value(args, "page")) {
    page = value_as_node_id(*given);
    // `page` is tested first, so an unreadable value is never dereferenced. The id must be in the
    // document's page list: the id of a frame is refused although the layer exists. An unreadable
    // page is thus an error, where an unreadable `id` above falls back to the selection.
    const bool is_page = page && std::ranges::find(document.pages, *page) != document.pages.end();
    if (!is_page) return std::unexpected(CommandError::invalid_params(kReadyForDev, "page: a page id"));
  }
  json::Array items;
  for (const DevStatusItem& item : nodes_by_dev_status(document, filter, page))
    items.push_back(ready_for_dev_item_to_value(item));
  return json::Value(json::Object{{"items", json::Value(std::move(items))}});
}

}  // namespace

// Adds this file's three commands and calls the functions that register the related code commands,
// so a caller needs only this one.
void register_inspect_commands(CommandRegistry& r) {
  register_inspect_code_command(r);
  // The help texts repeat the accepted words and defaults by hand. A new status or another default
  // has to be changed in the handler, its error message and here.
  r.add({.id = kReadyForDev,
         .label = "Ready for dev",
         .params_help = "{status?: readyForDev|completed|any (default readyForDev), page? (page id; default every "
                        "page)} → {items: [{id, name, page, status}]}  frames and sections by handoff status (set it "
                        "with `node.set {devStatus}`)",
         .handler = inspect_ready_for_dev});
  r.add({.id = kAssets,
         .label = "Inspect assets",
         .params_help = "{ids? (default the selection)} → {assets: [{id, name, kind: export|icon|image, exports}]}  "
                        "the layers in and under them to hand over as files: those with export settings, icons "
                        "(small, vector shapes only; SVG) and images (PNG). Export them with `file.exportLayers "
                        "{assets: true}`",
         .handler = inspect_assets});
  // The formats listed here must match what parse_color_format accepts and what the handler's
  // error message names.
  r.add({.id = kProperties,
         .label = "Inspect properties",
         .params_help = "{id?, colorFormat?: hex|rgb|css|hsl|hsb (default hex)} → {sections: [{title, rows: [{label, "
                        "value, color?, token?}]}]}  layout (positions from the frame around the layer), auto layout, "
                        "typography, fills, strokes and effects, with style and variable names",
         .handler = inspect_properties});
  register_component_code_command(r);
  register_playground_command(r);
  register_code_connect_commands(r);
}

}  // namespace sketvane::engine
