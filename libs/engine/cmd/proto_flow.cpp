// The page-level prototype commands: the device a page is presented in,
// the flows that name where a prototype starts, and the requests that ask
// the editor to present or preview it.

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "base/json/value.hpp"
#include "base/utf8.hpp"
#include "collab/field_compare.hpp"
#include "doc/prototype/device_preset.hpp"
#include "doc/prototype/prototype_settings.hpp"
#include "doc/tree/geometry.hpp"
#include "doc/values/char_scan.hpp"
#include "doc/tree/tree.hpp"
#include "engine/cmd/proto_p.hpp"
#include "engine/core/args.hpp"
#include "engine/core/cmd_args.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/registry.hpp"

namespace sketvane::engine::proto {

namespace {

using base::json::Object;
using base::json::Value;

// ---- settings

// A custom screen side: a finite JSON number of at least 1, capped at
// 10000 and then rounded to whole points.
[[nodiscard]] std::expected<std::optional<double>, CommandError> arg_screen_side(std::string_view command,
                                                                                 const Value& args,
                                                                                 std::string_view key) {
  // The result has three outcomes: an error for an unusable value, an empty optional when the
  // argument is absent, and a number. Callers therefore test the expected first and the optional
  // inside it second.
  const Value* v = arg_value(args, key);
  if (!v) return std::nullopt;
  // A value that is no number leaves `n` empty, so a string such as "400" gets the same range
  // error as 0 or a negative number.
  const std::optional<double> n = v->is_number() ? v->number_as_f64() : std::nullopt;
  // The lower bound is tested before rounding, so 0.9 is refused although it would round to 1. Too
  // large a value is no error: 12000 becomes 10000, while 375.5 becomes 376.
  if (!n || !std::isfinite(*n) || *n < 1)
    return std::unexpected(
        CommandError::invalid_params_with(command, fmt::format("{}: 1–10000 points", key)));
  return std::round(std::min(*n, 10000.0));
}

[[nodiscard]] std::expected<std::optional<doc::DeviceRotation>, CommandError> arg_rotation(
    std::string_view command, const Value& args) {
  // Numbers and strings are both brought to text first, so that one parser, parse_device_rotation,
  // decides which spellings count as a rotation.
  const Value* v = arg_value(args, "rotation");
  if (!v) return std::nullopt;
  std::optional<std::string> text;
  if (v->is_string()) {
    text = std::string(v->as_string());
  } else if (v->is_number()) {
    // 90 and 90.0 are the same turn.
    const double n = v->number_as_f64().value_or(NAN);
    // A whole number is printed through an integer so that it carries no fraction, and the 1e15
    // bound keeps that cast within the range of int64. A number that isn't finite leaves `text`
    // empty and ends in the error below.
    if (std::isfinite(n))
      text = n == std::trunc(n) && std::abs(n) < 1e15 ? fmt::format("{}", static_cast<std::int64_t>(n))
                                                      : fmt::format("{}", n);
  }
  // A boolean, list or object never sets `text`, so it is refused here together with text the
  // parser doesn't know.
  const std::optional<doc::DeviceRotation> rotation = text ? doc::parse_device_rotation(*text) : std::nullopt;
  if (!rotation)
    return std::unexpected(CommandError::invalid_params(command, "rotation: portrait|landscape"));
  return rotation;
}

// "color: " and the device's colour names joined by "|"; a device without
// colours says so.
CommandError device_colour_error(std::string_view command, const std::vector<doc::DeviceColor>& colours) {
  // Without this case the message would end right after "color: " and list nothing to choose from.
  if (colours.empty()) return CommandError::invalid_params(command, "this device has no colours");
  std::string detail = "color: ";
  for (std::size_t i = 0; i < colours.size(); ++i) {
    if (i) detail += '|';
    detail += colours[i].name;
  }
  return CommandError::invalid_params_with(command, std::move(detail));
}

// The page's kind data for editing; the page is recorded as changed.
[[nodiscard]] std::expected<doc::NodeKind::Page*, CommandError> page_for_editing(std::string_view command,
                                                                                Engine& engine, NodeId page_id) {
  // Goes from the active document to the node to its page data, and each step turns its failure
  // into the command's error. The pointer returned leads into the document itself, so callers
  // write through it at once and don't keep it.
  auto d = active_doc_mut(engine);
  if (!d) return std::unexpected(std::move(d.error()));
  auto n = (*d)->node_mut(page_id);
  if (!n) return std::unexpected(doc::command_error_from(n.error()));
  auto* page = (*n)->as<doc::NodeKind::Page>();
  // By this point the node has already been requested for editing. The commands therefore check
  // the page's kind on the read-only document first, and this test is only the last guard.
  if (!page) return std::unexpected(CommandError::invalid_params(command, "not a page"));
  return page;
}

// Works in phases: read and check the arguments, lay them over a copy of the stored settings, fit
// the colour to the resulting device, compare, and only then write. A bad argument thus changes
// nothing, even when others in the same call are good.
[[nodiscard]] CommandResult settings(Engine& engine, const Value& args) {
  constexpr std::string_view kCmd = "proto.settings";
  const OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());

  const Value* background_arg = arg_value(args, "background");
  const std::optional<doc::Color> background =
      background_arg ? value_as_color(*background_arg) : std::nullopt;
  const std::optional<std::string> device = arg_str(args, "device");
  // `rotation`, `width` and `height` stay wrapped twice: `!rotation` means a bad argument, while
  // `*rotation` tells whether one was given at all.
  auto rotation = arg_rotation(kCmd, args);
  if (!rotation) return std::unexpected(std::move(rotation.error()));
  auto width = arg_screen_side(kCmd, args, "width");
  if (!width) return std::unexpected(std::move(width.error()));
  auto height = arg_screen_side(kCmd, args, "height");
  if (!height) return std::unexpected(std::move(height.error()));
  // The optional keeps "not given" apart from `false`, so that `false` can switch the setting off
  // while a missing argument leaves it alone.
  std::optional<bool> responsive;
  if (const Value* v = arg_value(args, "responsive")) {
    if (!v->is_bool()) return std::unexpected(CommandError::invalid_params(kCmd, "responsive: true|false"));
    responsive = v->as_bool();
  }
  std::optional<std::string> colour;
  if (const Value* v = arg_value(args, "color")) {
    if (!v->is_string())
      return std::unexpected(CommandError::invalid_params(kCmd, "color: one of the device's colour names"));
    // Trimming happens before the empty test further down, so a colour of blanks alone counts as
    // empty and clears the stored colour.
    colour = std::string(base::utf8::trim_white_space(v->as_string()));
  }

  // A tab without a current page looks up id 0, and the checks that follow turn a failed lookup
  // into an error.
  const NodeId page_id = tab->page.value_or(0);
  const doc::Node* page = tab->document->node(page_id);
  if (!page) return std::unexpected(CommandError::no_such_node(page_id));
  const auto* page_data = page->as<doc::NodeKind::Page>();
  if (!page_data) return std::unexpected(CommandError::invalid_params(kCmd, "not a page"));

  // Starting from a copy of the stored settings means that each argument left out keeps its
  // present value.
  doc::PrototypeSettings next = page_data->prototype;
  if (background) next.background = *background;
  if (device) next.device = *device;
  if (*rotation) next.rotation = **rotation;
  // A size given makes the device a custom one, whatever `device` said.
  if (*width || *height) {
    // Each side is set on its own: with only `width` 400, the stored height stays and the device
    // still becomes the custom one.
    if (*width) next.custom_size.x = **width;
    if (*height) next.custom_size.y = **height;
    next.device = "Custom size";
  }
  if (responsive) next.responsive = *responsive;

  // The preset is looked up from `next`, after device and size are settled, so the colours are
  // those of the new device and not of the one being replaced.
  const std::optional<doc::DevicePreset> preset = doc::device_preset(next);
  // A named empty list gives the reference below something to bind to that lives until the end of
  // the function when there is no preset.
  const std::vector<doc::DeviceColor> no_colours;
  const std::vector<doc::DeviceColor>& colours = preset ? preset->colors : no_colours;
  // With no colour given, the stored one survives only if the resulting device offers exactly that
  // name. Moving from a device that has "Silver" to one that hasn't therefore clears it, and no
  // colour of a former device lingers.
  if (!colour) {
    bool offered = false;
    for (const doc::DeviceColor& c : colours) offered = offered || c.name == next.color;
    if (!offered) next.color.clear();
  } else if (colour->empty()) {
    next.color.clear();
  } else {
    // Matching ignores ASCII case and the first match wins. What gets stored is the preset's own
    // spelling, so "SILVER" is kept as "Silver", which the exact comparison above will find again
    // in a later call.
    const std::string wanted = doc::ascii_lower(*colour);
    const doc::DeviceColor* match = nullptr;
    for (const doc::DeviceColor& c : colours)
      if (!match && doc::ascii_lower(c.name) == wanted) match = &c;
    if (!match) return std::unexpected(device_colour_error(kCmd, colours));
    next.color = match->name;
  }

  // The same settings again leave the document handle, and so the undo
  // list, as they were.
  if (collab::prototype_settings_eq(next, page_data->prototype)) return ok_result();
  // `page_data` is not read after this call: `next` is already complete, so nothing depends on a
  // pointer obtained before the document was opened for editing.
  auto into = page_for_editing(kCmd, engine, page_id);
  if (!into) return std::unexpected(std::move(into.error()));
  (*into)->prototype = std::move(next);
  return ok_result();
}

// ---- flows

[[nodiscard]] CommandResult flow_add(Engine& engine, const Value& args) {
  constexpr std::string_view kCmd = "proto.flow.add";
  std::optional<NodeId> start;
  // A `start` that can't be read as a node id is treated like a missing one, and the selection
  // decides.
  if (const Value* v = args.find("start")) start = value_as_node_id(*v);
  if (!start) {
    const std::vector<NodeId> selection = current_selection(engine);
    if (selection.empty())
      return std::unexpected(CommandError::invalid_params(kCmd, "select a top-level frame"));
    // Only the first selected layer counts; one call adds at most one flow.
    start = selection.front();
  }
  const OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  const doc::Document& current = *tab->document;
  // The layer has to be its own top-level frame. One nested in a frame yields that frame's id, one
  // outside any frame yields nothing, and both differ from `start`. Unlike resolve_present_start,
  // this doesn't climb to the enclosing frame.
  if (doc::top_level_frame(current, *start) != start)
    return std::unexpected(CommandError::invalid_params(kCmd, "a flow starts at a top-level frame"));
  const NodeId page_id = tab->page.value_or(0);
  const doc::Node* page = current.node(page_id);
  if (!page) return std::unexpected(CommandError::no_such_node(page_id));
  const auto* page_data = page->as<doc::NodeKind::Page>();
  if (!page_data) return std::unexpected(CommandError::invalid_params(kCmd, "not a page"));
  // A frame that already starts a flow gets that flow back as the answer, with its present name; a
  // `name` argument is ignored then and the document isn't opened for editing. This keeps the
  // command from giving one frame two flows.
  for (const doc::Flow& flow : page_data->flows)
    if (flow.start == *start) return Value(Object{{"name", flow.name}, {"start", Value(*start)}});

  std::string name;
  if (std::optional<std::string> given = arg_str(args, "name"); given && !base::utf8::trim_white_space(*given).empty()) {
    name = std::move(*given);
  } else {
    // A missing or blank name gets a numbered one: with two flows on the page the first candidate
    // is "Flow 3", then "Flow 4" if that is taken.
    name = default_flow_name(page_data->flows);
  }
  // The name is settled before this point because choosing it reads the flows through `page_data`,
  // which belongs to the read-only view.
  auto into = page_for_editing(kCmd, engine, page_id);
  if (!into) return std::unexpected(std::move(into.error()));
  (*into)->flows.push_back(doc::Flow{name, *start, ""});
  return Value(Object{{"name", name}, {"start", Value(*start)}});
}

// The current page's flows for editing; the page is recorded as changed.
[[nodiscard]] std::expected<std::vector<doc::Flow>*, CommandError> current_page_flows(
    std::string_view command, Engine& engine) {
  const OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  const NodeId page_id = tab->page.value_or(0);
  // Looking the page up read-only first lets a missing page fail with the page's id before any
  // editing access is requested.
  if (!tab->document->node(page_id)) return std::unexpected(CommandError::no_such_node(page_id));
  auto page = page_for_editing(command, engine, page_id);
  if (!page) return std::unexpected(std::move(page.error()));
  // The list belongs to the page inside the document; the caller changes it in place and nothing
  // has to be stored back.
  return &(*page)->flows;
}

[[nodiscard]] CommandResult flow_rename(Engine& engine, const Value& args) {
  constexpr std::string_view kCmd = "proto.flow.rename";
  auto start = arg_node_id_required(kCmd, args, "start");
  if (!start) return std::unexpected(std::move(start.error()));
  std::optional<std::string> name = arg_str(args, "name");
  if (name) {
    // The name is trimmed before it is tested, so one of blanks alone is refused. The description
    // is neither trimmed nor tested.
    name = std::string(base::utf8::trim_white_space(*name));
    if (name->empty()) return std::unexpected(CommandError::invalid_params(kCmd, "`name` can't be empty"));
  }
  const std::optional<std::string> description = arg_str(args, "description");
  // The checks that can fail come before the page is taken for editing: a
  // failure leaves the document handle untouched.
  const OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  // A missing page isn't reported here. The search for the flow is skipped, and current_page_flows
  // gives the error if there is something to change.
  const doc::Node* page = tab->document->node(tab->page.value_or(0));
  if (page) {
    const auto* data = page->as<doc::NodeKind::Page>();
    if (!data) return std::unexpected(CommandError::invalid_params(kCmd, "not a page"));
    bool found = false;
    for (const doc::Flow& f : data->flows) found = found || f.start == *start;
    if (!found) return std::unexpected(CommandError::invalid_params(kCmd, "no flow starts at that frame"));
  }
  // Nothing to change records no step.
  if (!name && !description) return ok_result();
  auto flows = current_page_flows(kCmd, engine);
  if (!flows) return std::unexpected(std::move(flows.error()));
  for (doc::Flow& flow : **flows) {
    // Only the first flow with this start is changed, whereas flow_remove erases every one that
    // matches.
    if (flow.start != *start) continue;
    if (name) flow.name = *name;
    if (description) flow.description = *description;
    break;
  }
  return ok_result();
}

[[nodiscard]] CommandResult flow_remove(Engine& engine, const Value& args) {
  constexpr std::string_view kCmd = "proto.flow.remove";
  auto start = arg_node_id_required(kCmd, args, "start");
  if (!start) return std::unexpected(std::move(start.error()));
  const OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  // A start without a flow removes nothing and records no step.
  if (const doc::Node* page = tab->document->node(tab->page.value_or(0))) {
    const auto* data = page->as<doc::NodeKind::Page>();
    // `found` also stays false when the node isn't a page, so that case ends as a successful call
    // that removes nothing.
    bool found = false;
    if (data)
      for (const doc::Flow& f : data->flows) found = found || f.start == *start;
    if (!found) return ok_result();
  }
  auto flows = current_page_flows(kCmd, engine);
  if (!flows) return std::unexpected(std::move(flows.error()));
  std::erase_if(**flows, [&](const doc::Flow& f) { return f.start == *start; });
  return ok_result();
}

// ---- presentation and preview

// The frame a presentation starts at: the top-level frame of an explicit
// `start`, else of the first selected layer, else the current page's first
// flow, else its first frame.
[[nodiscard]] std::expected<NodeId, CommandError> resolve_present_start(const Engine& engine,
                                                                        const Value& args,
                                                                        std::string_view command) {
  const OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  const doc::Document& d = *tab->document;
  const Value* start_arg = args.find("start");
  // An explicit start is binding: a readable id outside any frame is an error and doesn't fall
  // back to the selection. Only a missing or unreadable one goes on to the next choices.
  if (const std::optional<NodeId> start = start_arg ? value_as_node_id(*start_arg) : std::nullopt) {
    if (const std::optional<NodeId> frame = doc::top_level_frame(d, *start)) return *frame;
    return std::unexpected(CommandError::invalid_params(command, "`start` isn't a frame or inside one"));
  }
  // A selected layer outside any frame is no error; the search simply moves on to the page's
  // flows.
  if (!tab->selection.empty())
    if (const std::optional<NodeId> frame = doc::top_level_frame(d, tab->selection.front())) return *frame;
  const NodeId page_id = tab->page.value_or(0);
  if (const doc::Node* page = d.node(page_id))
    if (const auto* data = page->as<doc::NodeKind::Page>(); data && !data->flows.empty())
      return data->flows.front().start;
  // The guard means frames are listed only for a page that exists; a missing page ends in the same
  // "no frame to present" error as an empty one.
  const std::vector<NodeId> frames =
      d.node(page_id) ? doc::frames_in_order(d, page_id) : std::vector<NodeId>{};
  if (frames.empty()) return std::unexpected(CommandError::invalid_params(command, "no frame to present"));
  return frames.front();
}

[[nodiscard]] CommandResult request_start(Engine& engine, const Value& args, std::string_view command,
                                          std::string_view request) {
  // The start is resolved before the editor is asked, so a failure sends no request. The frame
  // sent is also the answer, which tells the caller where the presentation begins after the
  // fallbacks.
  auto start = resolve_present_start(engine, args, command);
  if (!start) return std::unexpected(std::move(start.error()));
  request_ui(engine, request, Value(Object{{"start", Value(*start)}}));
  return Value(Object{{"start", Value(*start)}});
}

[[nodiscard]] CommandResult present(Engine& engine, const Value& args) {
  return request_start(engine, args, "proto.present", "present");
}

[[nodiscard]] CommandResult preview(Engine& engine, const Value& args) {
  return request_start(engine, args, "proto.preview", "preview");
}

[[nodiscard]] CommandResult close_preview(Engine& engine, const Value&) {
  // The request goes out without checking whether a preview is open, and the command succeeds
  // either way.
  request_ui(engine, "preview.close", Value(Object{}));
  return ok_result();
}

[[nodiscard]] CommandResult present_options(Engine& engine, const Value& args) {
  constexpr std::string_view kCmd = "proto.presentOptions";
  // Collects only the options that were given and passed their check, so those left out are not
  // mentioned in the request.
  Object options;
  if (const Value* scale = arg_value(args, "scale")) {
    const bool known =
        scale->is_string() && (scale->as_string() == "fit" || scale->as_string() == "fitWidth" ||
                               scale->as_string() == "fill" || scale->as_string() == "actual");
    if (!known) return std::unexpected(CommandError::invalid_params(kCmd, "scale: fit|fitWidth|fill|actual"));
    options.insert("scale", *scale);
  }
  // These three share one rule, a real boolean; 0, 1 or "true" as text is refused with the key's
  // name in the message.
  for (const std::string_view key : {"deviceFrame", "hotspotHints", "inspect"}) {
    const Value* v = arg_value(args, key);
    if (!v) continue;
    if (!v->is_bool())
      return std::unexpected(CommandError::invalid_params_with(kCmd, fmt::format("{}: true|false", key)));
    options.insert(std::string(key), *v);
  }
  if (options.empty())
    return std::unexpected(
        CommandError::invalid_params(kCmd, "nothing to set: scale, deviceFrame, hotspotHints or inspect"));
  // Sent once, after all checks: a good `scale` together with a bad `inspect` sends nothing at
  // all.
  request_ui(engine, "present.options", Value(std::move(options)));
  return ok_result();
}

}  // namespace

// Each id equals the command name its handler puts into errors, so the two must change together.
// The flow and settings entries are marked as editing the document; the presentation entries
// aren't, since their handlers only send requests to the editor.
void register_flow_and_settings_commands(CommandRegistry& r) {
  r.add({.id = "proto.flow.add",
         .label = "Add flow starting point",
         .params_help = "{start? (top-level frame id; default selection), name?}",
         .handler = flow_add,
         .edits_document = true});
  r.add({.id = "proto.flow.rename",
         .label = "Rename flow",
         .params_help = "{start, name?, description?}",
         .handler = flow_rename,
         .edits_document = true});
  r.add({.id = "proto.flow.remove",
         .label = "Remove flow",
         .params_help = "{start}",
         .handler = flow_remove,
         .edits_document = true});
  r.add({.id = "proto.settings",
         .label = "Prototype settings",
         .params_help =
             "{device? (a device name, \"Custom size\" or \"None\"), background?, rotation? "
             "portrait|landscape (or 0|90; phones and tablets turn), color? (one of the device's colours "
             "by name), width?, height? (the custom size's screen, 1–10000 points; picks \"Custom "
             "size\"), responsive? bool (frames resize to the screen and their constraints and auto "
             "layout respond)}",
         .handler = settings,
         .edits_document = true});
  r.add({.id = "proto.present",
         .label = "Present",
         .params_help =
             "{start? (frame id; default: the selected frame, else the first flow, else the first frame)}",
         .handler = present});
  r.add({.id = "proto.preview",
         .label = "Open prototype preview",
         .params_help =
             "{start? (frame id; default as proto.present)}  a floating preview pane over the canvas that "
             "follows edits live",
         .handler = preview});
  r.add({.id = "proto.closePreview",
         .label = "Close prototype preview",
         .params_help = "{}",
         .handler = close_preview});
  r.add({.id = "proto.presentOptions",
         .label = "Presentation options",
         .params_help =
             "{scale? fit|fitWidth|fill|actual, deviceFrame? bool, hotspotHints? bool, inspect? bool}  how "
             "the presenter sizes the prototype (Fit scales down to fit, Fit width fills the width, Fill "
             "covers the window, Actual shows it at 100%), whether it draws the device, whether a click "
             "where nothing reacts flashes the hotspots (on by default) and whether the Inspect panel "
             "shows the properties of the layer under the pointer; kept for later presentations",
         .handler = present_options});
}

}  // namespace sketvane::engine::proto
