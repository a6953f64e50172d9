// Canvas widgets: inserting one, clicking one and listing them. An
// insertion or click loads the widget's plugin afresh, runs it with the
// widget's state and redraws the widget from what it hands back, all
// inside one fence, so the action is one undo step per changed document
// or leaves no trace at all; the presentation player clicks widgets on a
// scratch engine holding its own copy of the played document.

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "base/json/reader.hpp"
#include "base/json/writer.hpp"
#include "base/quote_input.hpp"
#include "doc/tree/tree.hpp"
#include "engine/canvas/drawn_layers.hpp"
#include "engine/canvas/hit_testing.hpp"
#include "engine/core/args.hpp"
#include "engine/plugins/plugin_host.hpp"
#include "engine/plugins/plugin_host_p.hpp"

namespace sketvane::engine {

namespace json = base::json;
using json::Value;
using plugin_host_detail::invalid;
using plugin_host_detail::output_json;
using plugin_host_detail::text_list;

namespace {

constexpr std::string_view kInsert = "widget.insert";
constexpr std::string_view kClick = "widget.click";
// A climb through parents gives up after this many nodes, so links that loop back on themselves
// end in no page instead of an endless walk.
constexpr std::size_t kPageSteps = 10'000;

// Climbs the parent links from the layer to the first page, counting the layer itself, so a page
// answers with its own id. A missing node, or a chain that ends before a page, gives nothing.
std::optional<NodeId> page_holding(const doc::Document& document, NodeId layer) {
  std::optional<NodeId> at = layer;
  for (std::size_t step = 0; at && step < kPageSteps; ++step) {
    const doc::Node* n = document.node(*at);
    if (!n) return std::nullopt;
    if (n->is(doc::NodeType::Page)) return at;
    at = n->parent;
  }
  return std::nullopt;
}

// Builds the JSON text the plugin is run with. The state is read from the document as it stands
// before the run, so a widget being inserted, which has only its plugin id stored so far, starts
// from an empty object.
std::string widget_input(const Engine& engine, const Manifest& manifest, NodeId widget,
                         const std::optional<std::string>& target) {
  const OpenDoc* tab = engine.active_tab();
  // Stays null when there is no target; this is how a plugin tells its insertion from a click.
  Value event;
  if (target) event = Value(json::Object{{"target", Value(*target)}});
  json::Object part{{"event", std::move(event)},
                    {"id", Value(widget)},
                    {"state", tab ? read_widget_state(*tab->document, widget) : Value(json::Object{})}};
  return json::to_string(Value(json::Object{{"api", Value(manifest.api)},
                                            {"command", Value("widget")},
                                            {"params", Value(json::Object{})},
                                            {"selection", plugin_host_detail::selection_json(engine)},
                                            {"widget", Value(std::move(part))}}));
}

// The name that labels the plugin's undo steps; the manifest was checked
// when the plugin was found.
std::string manifest_name(const InstalledPlugin& plugin) {
  // Falls back to the installed id if the manifest doesn't check, so a label always comes back.
  auto manifest = check_manifest_value(plugin.manifest);
  return manifest ? manifest->name : installed_plugin_id(plugin);
}

// The fenced body of an insertion or click: on failure every tab is put
// back; on success the whole action is one undo step per changed document.
template <class Action>
CommandResult fenced_widget_action(Engine& engine, const std::string& label, Action&& action) {
  // The fence has to be up before the action's first change, or the rollback would miss that
  // change. Its holds are released on both paths, before the rollback or the commit.
  const EngineFence fence = raise_fence(engine);
  CommandResult result = action();
  release_fence_holds(engine, fence);
  if (!result) {
    roll_back_fence(engine, fence);
    return result;
  }
  commit_fence(engine, fence, label);
  return result;
}

}  // namespace

// Always hands back an object, so callers can look up keys without testing the kind first. A
// missing layer, no stored state, text that doesn't parse and JSON of another kind, such as [] or
// 42, all read as {}.
Value read_widget_state(const doc::Document& document, NodeId layer) {
  const doc::Node* n = document.node(layer);
  if (!n) return Value(json::Object{});
  const auto& data = n->rare().plugin_data;
  const auto state = data.find(kWidgetStateKey);
  // The size is tested before parsing, so an oversized text costs no parse. A text of exactly
  // kWidgetStateMaxBytes bytes is still read.
  if (state == data.end() || state->second.size() > kWidgetStateMaxBytes) return Value(json::Object{});
  auto parsed = json::parse(state->second);
  if (!parsed || !parsed->is_object()) return Value(json::Object{});
  return std::move(*parsed);
}

// A widget is a frame that carries kWidgetDataKey: the key on another type of layer doesn't count,
// while a frame with the key but no state does. Nothing here asks whether the plugin is still
// installed.
std::optional<Value> widget_entry(const doc::Document& document, NodeId layer) {
  const doc::Node* n = document.node(layer);
  if (!n || !n->is(doc::NodeType::Frame)) return std::nullopt;
  const auto& data = n->rare().plugin_data;
  const auto plugin = data.find(kWidgetDataKey);
  if (plugin == data.end()) return std::nullopt;
  const std::optional<NodeId> page = page_holding(document, layer);
  return Value(json::Object{{"id", Value(layer)},
                            {"name", Value(n->name)},
                            {"page", page ? Value(*page) : Value()},
                            {"plugin", Value(plugin->second)},
                            {"state", read_widget_state(document, layer)},
                            {"targets", text_list(widget_targets(document, layer))}});
}

// Hands back a copy of the installed record, so the caller can keep it through the plugin's run
// whatever happens to the engine's own list. Errors are reported under the caller's command.
std::expected<InstalledPlugin, CommandError> find_widget_plugin(const Engine& engine, std::string_view command,
                                                                std::string_view plugin_id) {
  auto found = find_plugin(engine, command, plugin_id);
  if (!found) return std::unexpected(std::move(found.error()));
  auto manifest = check_manifest_value((*found)->manifest);
  if (!manifest) return std::unexpected(invalid(command, std::move(manifest.error())));
  if (!manifest->widget) return std::unexpected(invalid(command, fmt::format("{} doesn't draw a widget", manifest->name)));
  return **found;
}

// Needs the widget's frame to be in the active document already, and a fence raised by the caller:
// an error after the plugin has started is passed up as it is, with the plugin's changes still in
// place. Having a target means a click, having none an insertion, which also picks the command
// named in some of the errors.
std::expected<RunOutput, CommandError> run_widget(Engine& engine, const InstalledPlugin& plugin, NodeId widget,
                                                  const std::optional<std::string>& target,
                                                  std::optional<double> fuel) {
  auto checked = check_manifest_value(plugin.manifest);
  if (!checked) return std::unexpected(invalid(target ? kClick : kInsert, std::move(checked.error())));
  const Manifest manifest = std::move(*checked);
  auto module = plugin_module(engine, plugin, manifest);
  if (!module) return std::unexpected(std::move(module.error()));
  if (!engine.active_tab()) return std::unexpected(CommandError::no_open_document());
  // Written before the plugin starts, so the selection in it is the one the user had; a new widget
  // is selected only after its run.
  const std::string input = widget_input(engine, manifest, widget, target);
  const PluginSandbox* sandbox = plugin_host_detail::sandbox_of(engine);
  if (!sandbox)
    return std::unexpected(CommandError::not_available(std::string(target ? kClick : kInsert), std::string(kNoPluginSandbox)));
  Limits limits;
  limits.fuel = plugin_host_detail::fuel_budget(fuel);
  auto loaded = sandbox->load_plugin(**module, limits);
  if (!loaded) return std::unexpected(CommandError::failed(fmt::format("{}: {}", manifest.name, loaded.error().text())));
  // The instance ends with the run: a panel shown or closed by a widget
  // run has no effect.
  auto outcome = run_plugin_on_document(engine, manifest, manifest.name, **loaded, input);
  if (!outcome) return std::unexpected(std::move(outcome.error().error));
  outcome->panel = PanelUnchanged{};
  // A click may leave the drawing alone, and the widget then keeps its layers and state. An
  // insertion may not, since it would leave an undrawn frame behind; the error makes the fence
  // remove that frame.
  if (!outcome->widget) {
    if (!target) return std::unexpected(invalid(kInsert, fmt::format("{} drew no widget", manifest.name)));
    return std::move(*outcome);
  }
  // The document is asked for again because the plugin's own commands may have changed it, even
  // deleted the widget. render_widget_layers then refuses, and the click fails as a whole.
  auto working = active_doc_mut(engine);
  if (!working) return std::unexpected(std::move(working.error()));
  if (auto drawn = render_widget_layers(**working, widget, manifest.id, *outcome->widget, engine.services().commit);
      !drawn)
    return std::unexpected(std::move(drawn.error()));
  return std::move(*outcome);
}

// Call it after the redraw: state and targets are read from the document, not from the outcome, so
// they describe the widget as it now stands, also when the plugin drew nothing new.
Value widget_result_json(const Engine& engine, NodeId widget, std::string_view plugin_id, const RunOutput& outcome) {
  const OpenDoc* tab = engine.active_tab();
  return Value(json::Object{{"calls", Value(outcome.host_calls)},
                            {"fuel", Value(outcome.fuel_used)},
                            {"id", Value(widget)},
                            {"logs", text_list(outcome.logs)},
                            {"output", output_json(outcome.output)},
                            {"plugin", Value(plugin_id)},
                            {"state", tab ? read_widget_state(*tab->document, widget) : Value(json::Object{})},
                            {"targets", text_list(tab ? widget_targets(*tab->document, widget) : std::vector<std::string>{})}});
}

// Plugin, coordinates and page are all checked before the fence goes up, so a refused argument has
// changed nothing that would need rolling back.
CommandResult widget_insert(Engine& engine, const Value& args) {
  const std::optional<double> fuel = arg_number_opt(args, "fuel");
  const std::optional<std::string> plugin_id = arg_str(args, "plugin");
  if (!plugin_id) return std::unexpected(invalid(kInsert, "`plugin` required (a widget plugin's id; see plugin.list)"));
  auto plugin = find_widget_plugin(engine, kInsert, *plugin_id);
  if (!plugin) return std::unexpected(std::move(plugin.error()));
  const std::string name = manifest_name(*plugin);
  // Two layers of result: an error for a value that is no number or out of range, and an empty
  // optional for one that is absent or null, which later falls back to the view's centre.
  const auto x = arg_canvas_number(kInsert, args, "x");
  if (!x) return std::unexpected(std::move(x.error()));
  const auto y = arg_canvas_number(kInsert, args, "y");
  if (!y) return std::unexpected(std::move(y.error()));
  const OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  // The page shown in the tab comes first; the document's current page serves only when the tab
  // has none.
  const std::optional<NodeId> page = tab->page ? tab->page : tab->document->current_page;
  if (!page) return std::unexpected(CommandError::no_open_document());
  // Copied now, so that the placement after the run uses the view from before it.
  const double centre_x = tab->view.center_x;
  const double centre_y = tab->view.center_y;

  return fenced_widget_action(engine, name, [&]() -> CommandResult {
    auto working = active_doc_mut(engine);
    if (!working) return std::unexpected(std::move(working.error()));
    doc::Document& d = **working;
    auto id = d.new_node_id();
    if (!id) return std::unexpected(doc::command_error_from(id.error()));
    // The 100 by 100 size is only a start; the counter's drawing, for one, turns it into 120 by
    // 60.
    doc::Node frame = new_named_node(*id, doc::NodeKind::of_type(doc::NodeType::Frame), name, 100, 100);
    frame.transform = geom::Transform{1, 0, 0, 1, x->value_or(centre_x), y->value_or(centre_y)};
    frame.fills = {};
    // The id must be on the frame before the run, because render_widget_layers refuses a frame
    // that isn't marked as this plugin's widget.
    frame.rare_mut().plugin_data[std::string(kWidgetDataKey)] = *plugin_id;
    // Inserted ahead of the run, so the plugin's commands can already reach the widget by the id
    // in its input.
    if (auto inserted = doc::insert_node(d, std::move(frame), *page); !inserted)
      return std::unexpected(doc::command_error_from(inserted.error()));
    auto outcome = run_widget(engine, *plugin, *id, std::nullopt, fuel);
    if (!outcome) return std::unexpected(std::move(outcome.error()));
    // Centring has to wait for the run, which settles the size: a centre of (500, 300) and a 120
    // by 60 drawing give (440, 270). With just one coordinate given, the other stays at the plain
    // centre, so x 20 gives (20, 300). The test is for presence, so an x of 0 counts as given.
    if (!*x && !*y) {
      auto placed = active_doc_mut(engine);
      if (!placed) return std::unexpected(std::move(placed.error()));
      auto node = (*placed)->node_mut(*id);
      if (!node) return std::unexpected(doc::command_error_from(node.error()));
      (*node)->transform = geom::Transform{1, 0, 0, 1, std::round(centre_x - (*node)->width / 2),
                                           std::round(centre_y - (*node)->height / 2)};
    }
    // Done last, so the new widget ends up as the whole selection whatever the plugin selected
    // during its run.
    set_selection(engine, {*id});
    return widget_result_json(engine, *id, *plugin_id, *outcome);
  });
}

// The id may name the widget's frame or a layer inside it, and the target must be one the widget
// has now. Everything is checked before the fence goes up.
CommandResult widget_click(Engine& engine, const Value& args) {
  const std::optional<NodeId> id = arg_node_id(args, "id");
  if (!id) return std::unexpected(invalid(kClick, "`id` required (a widget, or a layer in one)"));
  const std::optional<std::string> target = arg_str(args, "target");
  if (!target) return std::unexpected(invalid(kClick, "`target` required (see widget.list)"));
  const OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  const doc::Document& d = *tab->document;
  const std::optional<NodeId> widget = find_widget_node(d, *id);
  if (!widget) return std::unexpected(invalid(kClick, fmt::format("{} isn't a widget or inside one", *id)));
  const std::vector<std::string> targets = widget_targets(d, *widget);
  if (std::find(targets.begin(), targets.end(), *target) == targets.end())
    return std::unexpected(invalid(kClick, fmt::format("the widget has no `{}` to click (it has: {})",
                                                       base::quote_input(*target), fmt::join(targets, ", "))));
  // Relies on find_widget_node naming only existing frames that carry kWidgetDataKey; neither
  // lookup is checked again.
  const auto& data = d.node(*widget)->rare().plugin_data;
  // Copied out of the node, because the redraw changes the document and the id is needed again for
  // the result.
  const std::string plugin_id = data.find(kWidgetDataKey)->second;
  const std::optional<double> fuel = arg_number_opt(args, "fuel");
  auto plugin = find_widget_plugin(engine, kClick, plugin_id);
  if (!plugin) return std::unexpected(std::move(plugin.error()));
  const std::string name = manifest_name(*plugin);
  if (!engine.active_tab()) return std::unexpected(CommandError::no_open_document());
  // The run and the result use the frame's id, not the clicked layer's: a redraw gives the inner
  // layers new ids, while the frame keeps its own.
  const NodeId frame = *widget;
  return fenced_widget_action(engine, name, [&]() -> CommandResult {
    auto outcome = run_widget(engine, *plugin, frame, *target, fuel);
    if (!outcome) return std::unexpected(std::move(outcome.error()));
    return widget_result_json(engine, frame, plugin_id, *outcome);
  });
}

CommandResult widget_list(Engine& engine, const Value&) {
  const OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  json::Array widgets;
  // Goes over the nodes of the whole document, so widgets on pages that aren't shown are listed
  // too.
  for (const auto& [id, ref] : tab->document->nodes())
    if (auto entry = widget_entry(*tab->document, id)) widgets.push_back(std::move(*entry));
  return Value(json::Object{{"widgets", Value(std::move(widgets))}});
}

// Takes the document by value and hands back the changed one. Widget state lives in the document,
// so the caller must pass the returned copy to the next click for the clicks to add up.
std::expected<doc::Document, CommandError> widget_click_from_player(const Engine& engine, doc::Document played,
                                                                    NodeId widget, const std::string& target) {
  // Only the plugins and their modules go across: no network, no other
  // preferences, no undo history; what the plugin does beside the document
  // vanishes with the scratch engine.
  EngineServices services = engine.services();
  services.net = {};
  Engine scratch = Engine::from_document(std::move(played), std::move(services));
  scratch.prefs.plugins = engine.prefs.plugins;
  scratch.plugin_modules = engine.plugin_modules;
  auto clicked = widget_click(scratch, Value(json::Object{{"id", Value(widget)}, {"target", Value(target)}}));
  if (!clicked) return std::unexpected(std::move(clicked.error()));
  // Tested first because back() may not be called on an empty vector.
  if (scratch.tabs.empty()) return std::unexpected(CommandError::no_open_document());
  return *scratch.tabs.back().document;
}

}  // namespace sketvane::engine
