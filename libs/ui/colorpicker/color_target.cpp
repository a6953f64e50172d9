/*
 * Turns a paint from the colour picker into one engine command for whatever is being edited, and
 * handles a drag so that it leaves one undo step. `apply_color` is the entry: the target's variant
 * selects a `command_for` overload, which reads the open document if it needs to and returns a
 * command or nothing. Plugin controls take their own path, where a live value waits in
 * `app.ui.color_target` until `end_color_drag` sends it. That function must follow the last live
 * call, because it also finishes the gesture the live calls began. Swatch clicks go through
 * `apply_color` as final changes, while removing a gradient stop writes the gradient back itself
 * inside its own gesture.
 */
#include "ui/colorpicker/color_target.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "doc/tree/document.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/undo.hpp"
#include "engine/json/arg_writers.hpp"
#include "ui/editor_app.hpp"
#include "ui/overlays/canvas_handles.hpp"
#include "ui/plugins_ui/plugins_window.hpp"
#include "ui/right/effect_edits.hpp"
#include "ui/widget_memory.hpp"

namespace sketvane::ui {

namespace json = base::json;

namespace {

// The fallback when an effect is given a paint that is not solid: effects take one colour, so a
// gradient becomes black.
constexpr doc::Color kOpaqueBlack{0, 0, 0, 1};
// A page background cannot be a gradient: the picker sends this grey.
constexpr doc::Color kBackgroundGrey{245.0f / 255.0f, 245.0f / 255.0f, 245.0f / 255.0f, 1};

// NaN is tested first because `std::clamp` compares with `<`, which is false for NaN, and would
// hand the NaN back. An alpha of 3 becomes 1.
float clamp_alpha(float a) { return std::isnan(a) ? 0.0f : std::clamp(a, 0.0f, 1.0f); }

json::Value id_list(const std::vector<doc::NodeId>& ids) {
  json::Array out;
  out.reserve(ids.size());
  for (const doc::NodeId id : ids) out.emplace_back(id);
  return json::Value(std::move(out));
}

// A paint as one colour value: the flattened colour, or black at the
// paint's opacity for any other kind.
doc::Color single_color(const doc::Paint& paint) {
  // A gradient at opacity 0.5 gives black with alpha 0.5, so the opacity is kept although the
  // colours are lost. A solid paint ignores the second argument.
  return flattened_color(paint, doc::Color{0, 0, 0, clamp_alpha(paint.opacity)});
}

// A paint that cannot be written becomes a default `Value`, so in a list the paints after it keep
// their positions.
json::Value paint_value(const doc::Paint& paint) {
  auto written = engine::paint_to_value_in_ui(paint);
  return written ? std::move(*written) : json::Value();
}

// Null without an active tab. The pointer is borrowed from the tab and must not be kept beyond the
// call that asked for it.
const doc::Document* open_document(const EditorApp& app) {
  const engine::OpenDoc* tab = app.engine.active_tab();
  return tab ? &*tab->document : nullptr;
}

// The command and arguments for a target; none when nothing is to be sent.
struct Command {
  // A view, not a copy: the overloads below fill it from string literals, which live as long as
  // the program. An id built at run time would dangle here.
  std::string_view id;
  json::Value args;
};

std::optional<Command> command_for(const EditorApp&, const ColorTarget::PageBackground&, const doc::Paint& paint) {
  const doc::Color colour = flattened_color(paint, kBackgroundGrey);
  return Command{"page.setBackground", json::Value(json::Object{{"color", json::Value(colour.to_hex())}})};
}

// A paint the writer cannot write sends nothing rather than a null paint.
std::optional<Command> command_for(const EditorApp&, const ColorTarget::LayerPaint& t, const doc::Paint& paint) {
  // The layers are not looked up here, so an id that no longer exists still reaches the engine,
  // whose error then becomes the toast.
  auto args = engine::paint_set_args(t.ids, t.index, paint);
  if (!args) return std::nullopt;
  return Command{t.fill ? "fill.set" : "stroke.set", std::move(*args)};
}

// The first layer's effect serves as the template for all the ids: its whole effect, with the new
// colour put in, is what the arguments carry. On several layers the other settings sent are
// therefore the first layer's too.
std::optional<Command> command_for(const EditorApp& app, const ColorTarget::LayerEffect& t, const doc::Paint& paint) {
  const doc::Document* document = open_document(app);
  if (t.ids.empty() || !document) return std::nullopt;
  const doc::Node* first = document->node(t.ids.front());
  // The layer or its effect may have gone since the picker was opened. An index equal to the
  // list's size is already past the end, and then no command is sent.
  if (!first || t.index >= first->cold().effects.size()) return std::nullopt;
  const doc::Effect& effect = first->cold().effects[t.index];
  const doc::Color colour = flattened_color(paint, kOpaqueBlack);
  // Only a noise effect has a second colour; every other kind keeps its
  // own, and is still sent unchanged.
  doc::Effect changed = effect;
  if (!t.second || std::holds_alternative<doc::Noise>(effect.kind)) {
    // With `second` set on a noise effect the secondary colour changes. With it unset the primary
    // is asked for on any kind, and kinds without a colour are left to `with_effect_colour`.
    changed = with_effect_colour(effect, t.second ? EffectColour::Secondary : EffectColour::Primary, colour);
  }
  return Command{"effect.set", effect_set_args(t.ids, t.index, changed)};
}

std::optional<Command> command_for(const EditorApp&, const ColorTarget::TextRange& t, const doc::Paint& paint) {
  auto args = engine::text_fill_args(t.id, t.start, t.end, paint);
  if (!args) return std::nullopt;
  return Command{"text.style", std::move(*args)};
}

std::optional<Command> command_for(const EditorApp&, const ColorTarget::VariableMode& t, const doc::Paint& paint) {
  // A variable's mode is sent one colour as hex text, so the paint's opacity has to be folded into
  // the alpha: red at opacity 128/255 is sent as "#FF000080".
  const doc::Color sent = single_color(paint);
  return Command{"variable.set", json::Value(json::Object{{"variable", json::Value(t.variable)},
                                                          {"mode", json::Value(t.mode)},
                                                          {"value", json::Value(sent.to_hex())}})};
}

// The command carries the style's full list of paints, so the current list is read, one entry
// replaced and all of it sent back. Sending the edited paint alone would lose its neighbours.
std::optional<Command> command_for(const EditorApp& app, const ColorTarget::StylePaint& t, const doc::Paint& paint) {
  const doc::Document* document = open_document(app);
  if (!document) return std::nullopt;
  const doc::Style* style = doc::style_by_name(document->styles, t.style);
  if (!style) return std::nullopt;
  // Null when the style found by that name is not a paint style; nothing is sent then.
  const auto* paints = std::get_if<doc::StyleKind::Paint>(&style->kind.value);
  if (!paints) return std::nullopt;
  // A copy, because the document is read-only here and changes to it go through commands. An index
  // past the end leaves the copy as it was, and it is still sent.
  std::vector<doc::Paint> list = paints->paints;
  if (t.index < list.size()) list[t.index] = paint;
  json::Array value;
  value.reserve(list.size());
  for (const doc::Paint& p : list) value.push_back(paint_value(p));
  return Command{"style.update",
                 json::Value(json::Object{{"style", json::Value(t.style)}, {"value", json::Value(std::move(value))}})};
}

// Needed because `std::visit` must be able to call an overload for each alternative of the
// variant. `apply_color` handles plugin controls before the visit, so this one is not reached from
// there.
std::optional<Command> command_for(const EditorApp&, const ColorTarget::PluginControl&, const doc::Paint&) {
  return std::nullopt;
}

// The plugin's control hears of a value: its open form keeps it, a panel
// gets it as an event, whose failure the command runner reports.
void send_plugin_value(EditorApp& app, const ColorTarget::PluginControl& t, const std::string& text) {
  set_plugin_control_value(app, t.plugin, t.control, text);
}

void apply_plugin(EditorApp& app, const ColorTarget::PluginControl& t, const doc::Paint& paint, bool live) {
  const std::string text = single_color(paint).to_hex();
  // Copied before the slot is overwritten below: `t` may refer into `app.ui.color_target` itself,
  // and must not be read after that assignment.
  ColorTarget::PluginControl next{t.plugin, t.control, std::nullopt};
  if (live) {
    // A live value is only parked, each one replacing the one before. A final value is sent at
    // once and leaves `pending` empty, so a following `end_color_drag` does not send it again.
    next.pending = text;
  } else {
    send_plugin_value(app, t, text);
  }
  app.ui.color_target = ColorTarget{std::move(next)};
}

}  // namespace

doc::Color flattened_color(const doc::Paint& paint, doc::Color other) {
  const auto* solid = std::get_if<doc::SolidPaint>(&paint.kind);
  if (!solid) return other;
  doc::Color out = solid->color;
  // The product is clamped, not the factors: alpha 0.5 at opacity 3 is 1.5 and becomes 1.
  out.a = clamp_alpha(solid->color.a * paint.opacity);
  return out;
}

// The counterpart of `flattened_color`: for an alpha in 0..1, flattening the result gives the same
// colour back, since 1 × alpha is alpha.
doc::Paint solid_paint_of(doc::Color colour) {
  return doc::Paint{.kind = doc::SolidPaint{doc::Color{colour.r, colour.g, colour.b, 1}}, .opacity = colour.a};
}

void remember_recent_color(std::vector<doc::Color>& recent, doc::Color colour) {
  // `colour` is a parameter by value, so it stays intact even when the caller passes an element of
  // this same list, which the erase may move or drop.
  std::erase(recent, colour);
  recent.insert(recent.begin(), colour);
  if (recent.size() > kRecentColorCount) recent.resize(kRecentColorCount);
}

void apply_color(EditorApp& app, const ColorTarget& target, const doc::Paint& paint, bool live) {
  // Comes before the gesture below, since a plugin value is no document edit: it begins no gesture
  // and is not added to the recent colours.
  if (const auto* plugin = std::get_if<ColorTarget::PluginControl>(&target.value)) {
    apply_plugin(app, *plugin, paint, live);
    return;
  }
  // A gesture already running is left as it is: one drag, one step.
  if (live) (void)engine::begin_gesture(app.engine, "Color");
  const std::optional<Command> command =
      std::visit([&](const auto& t) { return command_for(app, t, paint); }, target.value);
  // Also skips the recent colours. A live call that ends here has already begun its gesture, which
  // stays open until `end_color_drag`.
  if (!command) return;
  if (auto done = engine::execute_command(app.engine, command->id, command->args); !done) {
    app.set_toast(done.error().to_string());
  }
  // The passing colours of a drag are not the user's choice: only the
  // final one is remembered.
  if (!live && std::holds_alternative<doc::SolidPaint>(paint.kind)) {
    remember_recent_color(app.recent_colors, flattened_color(paint, kOpaqueBlack));
  }
}

void end_color_drag(EditorApp& app) {
  if (app.ui.color_target) {
    if (auto* plugin = std::get_if<ColorTarget::PluginControl>(&app.ui.color_target->value); plugin && plugin->pending) {
      // Copied before `pending` is cleared, so the text survives for the send. Clearing first
      // means a second call finds nothing left to send.
      const ColorTarget::PluginControl sent = *plugin;
      plugin->pending.reset();
      send_plugin_value(app, sent, *sent.pending);
    }
  }
  // Runs for a plugin target too, and whether or not a picker is still open, so a gesture does not
  // outlive its drag when the target has been cleared.
  if (app.engine.active_tab()) (void)engine::finish_gesture(app.engine);
}

void apply_swatch_color(EditorApp& app, const ColorTarget& target, doc::Paint& paint, doc::Color swatch,
                        std::uint64_t stop_id, WidgetMemory& memory) {
  if (auto* solid = std::get_if<doc::SolidPaint>(&paint.kind)) {
    // The alpha moves to the paint's opacity and the colour becomes opaque. Kept in both places,
    // an alpha of 0.5 would be multiplied with itself and show as 0.25.
    solid->color = doc::Color{swatch.r, swatch.g, swatch.b, 1};
    paint.opacity = swatch.a;
  } else if (auto* gradient = std::get_if<doc::Gradient>(&paint.kind)) {
    // No stored selection means the first stop. An index past the end changes no stop, but the
    // gradient is still applied.
    const std::size_t stop = memory.get<std::size_t>(stop_id).value_or(0);
    if (stop < gradient->stops.size()) gradient->stops[stop].color = swatch;
  } else {
    // Leaves before `apply_color`, so no command runs and no undo step appears.
    return;
  }
  apply_color(app, target, paint, false);
}

// The result says whether the key press was used, not whether a stop was removed.
bool remove_gradient_stop(EditorApp& app, WidgetMemory& memory) {
  if (!app.ui.color_target) return false;
  const auto* layer = std::get_if<ColorTarget::LayerPaint>(&app.ui.color_target->value);
  if (!layer || layer->ids.size() != 1) return false;
  HandleTargets targets;
  targets.picker_paint = PaintEditRef{layer->ids.front(), layer->fill, layer->index};
  std::optional<GradientTarget> editing = editing_paint_target(app.engine, targets);
  if (!editing) return false;
  std::vector<doc::ColorStop>& stops = editing->gradient.stops;
  // A gradient keeps two stops at least; the key is still used up.
  if (stops.size() < 3) return true;
  const WidgetId stop_id = widget_id("cp_stop");
  const std::size_t stop = memory.get<std::size_t>(stop_id).value_or(0);
  if (stop >= stops.size()) return false;
  stops.erase(stops.begin() + static_cast<std::ptrdiff_t>(stop));
  // The stop before the removed one becomes selected: 1 goes to 0. Stop 0 is handled apart because
  // the index is unsigned and 0 - 1 would wrap to a huge value.
  memory.store<std::size_t>(stop_id, stop == 0 ? 0 : stop - 1);
  (void)engine::begin_gesture(app.engine, "Remove gradient stop");
  set_paint_gradient(app.engine, editing->paint.node, editing->paint.fill, editing->paint.index, editing->gradient);
  (void)engine::finish_gesture(app.engine);
  return true;
}

json::Value color_target_json(const ColorTarget& target) {
  // One overload for each alternative of the variant: a new kind of target without one here does
  // not compile.
  struct Writer {
    json::Value operator()(const ColorTarget::PageBackground&) const {
      return json::Value(json::Object{{"kind", json::Value("pageBackground")}});
    }
    json::Value operator()(const ColorTarget::LayerPaint& t) const {
      return json::Value(json::Object{{"kind", json::Value("layerPaint")},
                                      {"ids", id_list(t.ids)},
                                      {"index", json::Value(std::uint64_t{t.index})},
                                      {"fill", json::Value(t.fill)}});
    }
    json::Value operator()(const ColorTarget::LayerEffect& t) const {
      return json::Value(json::Object{{"kind", json::Value("layerEffect")},
                                      {"ids", id_list(t.ids)},
                                      {"index", json::Value(std::uint64_t{t.index})},
                                      {"second", json::Value(t.second)}});
    }
    json::Value operator()(const ColorTarget::TextRange& t) const {
      return json::Value(json::Object{{"kind", json::Value("textRange")},
                                      {"id", json::Value(t.id)},
                                      {"start", json::Value(t.start)},
                                      {"end", json::Value(t.end)}});
    }
    json::Value operator()(const ColorTarget::VariableMode& t) const {
      return json::Value(json::Object{{"kind", json::Value("variableMode")},
                                      {"variable", json::Value(t.variable)},
                                      {"mode", json::Value(t.mode)}});
    }
    json::Value operator()(const ColorTarget::StylePaint& t) const {
      return json::Value(json::Object{{"kind", json::Value("stylePaint")},
                                      {"style", json::Value(t.style)},
                                      {"index", json::Value(std::uint64_t{t.index})}});
    }
    json::Value operator()(const ColorTarget::PluginControl& t) const {
      // `pending` is written even when empty, so a reader finds the key whether or not a live
      // value is waiting.
      return json::Value(json::Object{{"kind", json::Value("pluginControl")},
                                      {"plugin", json::Value(t.plugin)},
                                      {"control", json::Value(t.control)},
                                      {"pending", t.pending ? json::Value(*t.pending) : json::Value()}});
    }
  };
  return std::visit(Writer{}, target.value);
}

}  // namespace sketvane::ui
