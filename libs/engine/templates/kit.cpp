/*
 * Builds JSON argument objects and sends them through kit_run, the one place here where a command
 * reaches the private engine and, when asked, the log. Layer builders end in kit_create_node,
 * which resolves style names and wants an id back, while changes to existing layers go through
 * kit_set, which resolves them the same way. Names are looked up in kit.styles at the moment of
 * the call, so styles have to be created before the layers that use them. Failures travel upward
 * as std::unexpected, which is why the builders test each step before using its id in the next.
 */
#include "engine/templates/kit.hpp"

#include <fmt/format.h>

#include <cmath>
#include <string>

#include "base/numbers.hpp"
#include "doc/paint/color.hpp"
#include "doc/paint/color_json.hpp"
#include "engine/core/args.hpp"
#include "engine/core/dispatch.hpp"

namespace sketvane::engine {

namespace json = base::json;
using json::Array;
using json::Object;
using json::Value;

namespace {

Value id_value(NodeId id) { return Value(static_cast<std::uint64_t>(id)); }
// JSON has no NaN or infinity, so a number that is not finite goes out as null.
Value number(double v) { return Value::f64_or_null(v); }
// Commands that take "ids" are given an array even when a single layer is meant.
Value ids_value(NodeId id) { return Value(Array{id_value(id)}); }

// The id a command reported under "id", or none.
std::optional<NodeId> result_id(const Value& result) {
  // A result that is not an object, one without "id" and one whose "id" cannot be read all end as
  // none, so kit_run_for_id reports them with the same error.
  const Value* id = result.is_object() ? result.find("id") : nullptr;
  return id ? value_as_node_id(*id) : std::nullopt;
}

}  // namespace

TemplateKit make_template_kit(std::string name, const Engine* like) {
  // The engine installs its own commit, resolution, instance and library
  // steps; only the text measurer and the clock come from the owner, so
  // that a template measures its texts as the documents around it do.
  EngineServices services;
  // Without `like`, both services stay as a default EngineServices has them.
  if (like) {
    services.commit.measure = like->services().commit.measure;
    services.unix_now_ms = like->services().unix_now_ms;
  }
  TemplateKit kit(Engine::from_document(doc::Document(std::move(name)), std::move(services)));
  // The table is assigned once the engine exists, replacing the one it was built with; without
  // `like` the engine keeps its own.
  if (like) kit.engine.commands = like->commands;
  return kit;
}

Value json_merge(Value base, const Value& extra) {
  // `base` is a by-value parameter, so the edits below touch this function's own object, and
  // callers move theirs in to avoid a copy.
  if (!base.is_object() || !extra.is_object()) return base;
  Object& into = base.mut_object();
  // The merge is one level deep: {"gap": 8, "a": {"x": 1}} with {"a": {"y": 2}} gives {"gap": 8,
  // "a": {"y": 2}}, the nested object being replaced whole.
  for (const json::Member& m : extra.as_object()) into.insert(m.key, m.value);
  return base;
}

std::string kit_number_text(double v) {
  if (!std::isfinite(v)) return "0";
  // Negative zero compares equal to 0, so it leaves here as "0" and never reaches the sign test
  // below.
  if (v == 0) return "0";
  const base::ShortestDecimal d = base::shortest_decimal(v);
  std::string out;
  if (d.negative) out.push_back('-');
  // value = 0.d1 d2 ... dn * 10^(exponent + 1): the first digit stands at
  // the power of ten `exponent`.
  const int point = d.exponent + 1;  // digits before the decimal point
  // Numbers below 1 in magnitude: 0.0001 has the digit "1" and exponent -4, so point is -3 and
  // three zeros go between "0." and the digit. For 0.5 point is 0 and no zero is added.
  if (point <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-point), '0');
    out.append(d.digits, static_cast<std::size_t>(d.count));
    return out;
  }
  // The whole part takes zeros once the digits run out: 1200 has digits "12" and point 4, giving
  // "1200".
  for (int i = 0; i < point; ++i) out.push_back(i < d.count ? d.digits[i] : '0');
  // Digits left over form the fraction: 246.4 has digits "2464" and point 3, so "246" is followed
  // by ".4". When none are left the point is omitted too, so whole numbers end without one.
  if (d.count > point) {
    out.push_back('.');
    out.append(d.digits + point, static_cast<std::size_t>(d.count - point));
  }
  return out;
}

// Draws one vertical and one horizontal line per step, both of the same length, so the grid is
// square. With length 100 and the range [0, 2) the text is "M0 0 V100 M0 0 H100 M20 0 V100 M0 20
// H100 ", trailing space included. A negative `first` gives lines at negative coordinates.
std::string grid_lines_path(double length, std::int32_t first, std::int32_t end) {
  std::string out;
  const std::string len = kit_number_text(length);
  for (std::int64_t i = first; i < end; ++i) {
    const std::string x = kit_number_text(20.0 * static_cast<double>(i));
    out += fmt::format("M{} 0 V{} M0 {} H{} ", x, len, x, len);
  }
  return out;
}

Value kit_color_stop(double position, std::string_view color) {
  const doc::Color c = doc::Color::parse(color).value_or(doc::Color{0, 0, 0, 1});
  // A color the codec cannot encode leaves a default Value under "color"; the stop itself is still
  // returned.
  Value color_value = json::Codec<doc::Color>::to_value(c).value_or(Value());
  return Value(Object{{"position", number(position)}, {"color", std::move(color_value)}});
}

Value kit_shadow() {
  return Value(Array{Value(Object{{"type", "dropShadow"},
                                  {"color", "#14201C14"},
                                  {"offset", Value(Array{Value(0), Value(4)})},
                                  {"radius", Value(16)}})});
}

std::expected<Value, CommandError> kit_run(TemplateKit& kit, std::string_view command, const Value& args) {
  // Logging comes before execution, so a command that fails is still in the log, as its last entry
  // at that moment.
  if (kit.keep_log) kit.sent.emplace_back(std::string(command), args);
  return execute_command(kit.engine, command, args);
}

KitResult kit_run_for_id(TemplateKit& kit, std::string_view command, const Value& args) {
  auto result = kit_run(kit, command, args);
  if (!result) return std::unexpected(std::move(result.error()));
  if (auto id = result_id(*result)) return *id;
  // The command itself succeeded when this error is returned, so whatever it did remains in the
  // document.
  return std::unexpected(CommandError::failed(fmt::format("`{}` made no layer", command)));
}

// Runs over the top-level members and rewrites a member only if its key is one of the three and
// its text is a known style name. With "Brand/Primary" recorded, {"fill": "Brand/Primary"} becomes
// {"fillStyle": id}, while {"fill": "#FFFFFF"} and {"name": "Brand/Primary"} pass through. A
// misspelt style name also passes through as plain text, leaving the command to accept or refuse
// it.
Value kit_apply_styles(const TemplateKit& kit, const Value& props) {
  if (!props.is_object()) return props;
  Object out;
  for (const json::Member& m : props.as_object()) {
    const std::string_view key = m.key.view();
    auto text = m.value.if_string();
    // A value that is not text gets the end iterator, so it takes the same path as an unknown
    // name.
    auto style = text ? kit.styles.find(*text) : kit.styles.end();
    if (style == kit.styles.end() || (key != "textStyle" && key != "fill" && key != "stroke")) {
      out.insert(m.key, m.value);
      continue;
    }
    // For "textStyle" the key stays and only the value changes from name to id.
    const std::string_view as = key == "fill" ? "fillStyle" : key == "stroke" ? "strokeStyle" : "textStyle";
    out.insert(json::Key(as), Value(style->second));
  }
  return Value(std::move(out));
}

void kit_remember_style(TemplateKit& kit, std::string_view name, const Value& result) {
  const Value* id = result.is_object() ? result.find("id") : nullptr;
  // Style ids are kept as text, unlike layer ids, which go through value_as_node_id. Returning
  // here leaves an earlier entry of that name in place.
  if (!id || !id->is_string()) return;
  kit.styles.insert_or_assign(std::string(name), std::string(id->as_string()));
}

KitResult kit_create_node(TemplateKit& kit, std::string_view type, NodeId parent, const Value& head,
                          const Value& props) {
  Value args(Object{{"type", Value(type)},
                    {"parent", id_value(parent)},
                    {"select", Value(false)},
                    {"props", kit_apply_styles(kit, props)}});
  // `head` is laid over the top-level arguments, beside "props", and is not searched for style
  // names. A "parent" or "select" in it would replace the value set above.
  return kit_run_for_id(kit, "node.create", json_merge(std::move(args), head));
}

KitResult kit_stack(TemplateKit& kit, std::string_view type, NodeId parent, std::string_view name,
                    std::string_view direction, double gap, const Value& padding, const Value& extra) {
  // These are defaults: `extra` is merged over them, so {"sizingH": "fill"} replaces "hug".
  Value props(Object{{"clip", Value(false)},
                     {"layout", Value(direction)},
                     {"gap", number(gap)},
                     {"padding", padding},
                     {"sizingH", "hug"},
                     {"sizingV", "hug"}});
  // A stack without a paint of its own gets an explicitly empty list. When the caller names a
  // paint the list is left out, so that the two do not meet in one property set.
  if (!extra.is_object() || (!extra.find("fill") && !extra.find("fills")))
    props.mut_object().insert("fills", Value(Array{}));
  // The merge has to come before the style lookup in kit_create_node. A "fill" in `extra` then
  // replaces the default "fill" while both still have that key; once one had become "fillStyle",
  // both would be sent.
  return kit_create_node(kit, type, parent, Value(Object{{"name", Value(name)}}), json_merge(std::move(props), extra));
}

KitResult kit_text(TemplateKit& kit, NodeId parent, std::string_view characters, std::string_view text_style,
                   std::string_view fill, const Value& extra) {
  Value props(Object{{"textStyle", Value(text_style)}, {"fill", Value(fill)}});
  return kit_create_node(kit, "text", parent, Value(Object{{"text", Value(characters)}}),
                         json_merge(std::move(props), extra));
}

KitResult kit_paragraph(TemplateKit& kit, NodeId parent, std::string_view characters, std::string_view text_style,
                        std::string_view fill) {
  // The width comes from the parent and the height follows the text, so a long paragraph wraps
  // instead of widening its stack.
  return kit_text(kit, parent, characters, text_style, fill,
                  Value(Object{{"sizingH", "fill"}, {"textAutoResize", "height"}}));
}

KitResult kit_text_with_font(TemplateKit& kit, NodeId parent, std::string_view characters, KitFont font,
                             std::string_view font_style, std::string_view fill, const Value& extra) {
  // No "textStyle" is sent, so size, style and line height belong to this layer alone. `fill` may
  // still be the name of a kit style.
  Value props(Object{{"fontSize", number(font.font_size)},
                     {"fontStyle", Value(font_style)},
                     {"lineHeight", number(font.line_height)},
                     {"fill", Value(fill)}});
  return kit_create_node(kit, "text", parent, Value(Object{{"text", Value(characters)}}),
                         json_merge(std::move(props), extra));
}

KitResult kit_shape(TemplateKit& kit, std::string_view type, NodeId parent, std::string_view name, KitRect rect,
                    const Value& props) {
  // Position and size travel in the head, as top-level arguments of "node.create", not among the
  // props.
  Value head(Object{{"name", Value(name)},
                    {"x", number(rect.x)},
                    {"y", number(rect.y)},
                    {"width", number(rect.width)},
                    {"height", number(rect.height)}});
  return kit_create_node(kit, type, parent, head, props);
}

KitDone kit_set(TemplateKit& kit, NodeId layer, const Value& props) {
  auto r = kit_run(kit, "node.set", Value(Object{{"ids", ids_value(layer)}, {"props", kit_apply_styles(kit, props)}}));
  if (!r) return std::unexpected(std::move(r.error()));
  return {};
}

KitResult kit_vector(TemplateKit& kit, NodeId parent, std::string_view name, std::string_view path,
                     std::string_view stroke, double stroke_weight) {
  // The empty fill list leaves the path as an outline only. `stroke` may be a color or the name of
  // a kit style.
  Value props(Object{{"fills", Value(Array{})},
                     {"stroke", Value(stroke)},
                     {"strokeWeight", number(stroke_weight)},
                     {"strokeCap", "round"},
                     {"strokeJoin", "round"}});
  return kit_vector_path(kit, parent, name, path, props);
}

KitResult kit_vector_path(TemplateKit& kit, NodeId parent, std::string_view name, std::string_view path,
                          const Value& props) {
  return kit_create_node(kit, "vector", parent, Value(Object{{"name", Value(name)}, {"path", Value(path)}}), props);
}

// The order of steps produces the scaling. The path is drawn for a 24 by 24 box, so the container
// starts at that size, the glyph is put in and told to scale, and only then is the container
// resized. For size 48 the last step doubles the box and the glyph follows; resizing before the
// constraints were set would leave the glyph at its drawn size.
std::expected<KitIconIds, CommandError> kit_icon(TemplateKit& kit, std::string_view type, NodeId parent, KitIcon icon,
                                                 double x, double y, double size, std::string_view stroke) {
  auto container = kit_shape(kit, type, parent, icon.name, {x, y, 24, 24},
                             Value(Object{{"fills", Value(Array{})}, {"clip", Value(false)}}));
  if (!container) return std::unexpected(std::move(container.error()));
  auto glyph = kit_vector(kit, *container, "Glyph", icon.path, stroke, 2);
  if (!glyph) return std::unexpected(std::move(glyph.error()));
  Value scale(Object{{"horizontal", "scale"}, {"vertical", "scale"}});
  if (auto done = kit_set(kit, *glyph, Value(Object{{"constraints", std::move(scale)}})); !done)
    return std::unexpected(std::move(done.error()));
  // At 24 the container already has its final size, so no further command is sent or logged.
  if (size != 24.0) {
    if (auto done = kit_set(kit, *container, Value(Object{{"width", number(size)}, {"height", number(size)}}));
        !done)
      return std::unexpected(std::move(done.error()));
  }
  return KitIconIds{*container, *glyph};
}

KitResult kit_icon_frame(TemplateKit& kit, NodeId parent, KitIcon icon, double size, std::string_view stroke) {
  auto ids = kit_icon(kit, "frame", parent, icon, 0, 0, size, stroke);
  if (!ids) return std::unexpected(std::move(ids.error()));
  return ids->container;
}

KitResult kit_instance(TemplateKit& kit, NodeId component, NodeId parent, const Value& properties,
                       const Value& overrides) {
  auto id = kit_run_for_id(kit, "instance.create",
                           Value(Object{{"component", id_value(component)},
                                        {"parent", id_value(parent)},
                                        {"x", Value(0)},
                                        {"y", Value(0)}}));
  if (!id) return id;
  // Null and empty objects both mean nothing to change, and no command is sent for them.
  if (properties.is_object() && !properties.as_object().empty()) {
    auto r = kit_run(kit, "instance.setProperties", Value(Object{{"ids", ids_value(*id)}, {"properties", properties}}));
    if (!r) return std::unexpected(std::move(r.error()));
  }
  // Overrides go on after the component properties and touch the instance layer itself; they pass
  // through kit_set, so they may name kit styles.
  if (overrides.is_object() && !overrides.as_object().empty()) {
    if (auto done = kit_set(kit, *id, overrides); !done) return std::unexpected(std::move(done.error()));
  }
  return id;
}

KitResult kit_combine_variants(TemplateKit& kit, std::string_view name, std::span<const NodeId> components,
                               const Value& extra) {
  Array ids;
  for (NodeId c : components) ids.push_back(id_value(c));
  auto set = kit_run_for_id(kit, "component.combineVariants", Value(Object{{"ids", Value(std::move(ids))}}));
  if (!set) return set;
  // The combine command receives only ids, so the name is set in a second step. `extra` is merged
  // over it, and a "name" in there wins.
  if (auto done = kit_set(kit, *set, json_merge(Value(Object{{"name", Value(name)}}), extra)); !done)
    return std::unexpected(std::move(done.error()));
  return set;
}

KitDone kit_component_property(TemplateKit& kit, NodeId component, std::string_view name,
                               std::string_view default_text, std::span<const NodeId> layers) {
  // Without layers no property is created and the call still succeeds; front() and subspan(1)
  // below need at least one element.
  if (layers.empty()) return {};
  auto first = kit_run(kit, "component.addProperty",
                       Value(Object{{"id", id_value(component)},
                                    {"name", Value(name)},
                                    {"type", "text"},
                                    {"default", Value(default_text)},
                                    {"layer", id_value(layers.front())}}));
  if (!first) return std::unexpected(std::move(first.error()));
  // The first layer was bound by "component.addProperty" itself, so the loop starts at the second.
  // Three layers give one add and two binds, and the binds refer to the property by name.
  for (NodeId layer : layers.subspan(1)) {
    auto r = kit_run(kit, "component.bindProperty",
                     Value(Object{{"layer", id_value(layer)}, {"property", Value(name)}, {"field", "characters"}}));
    if (!r) return std::unexpected(std::move(r.error()));
  }
  return {};
}

KitResult kit_variant_set(TemplateKit& kit, std::string_view name, std::span<const NodeId> variants,
                          std::string_view property, std::string_view default_text, std::span<const NodeId> layers) {
  // The property belongs to the set, whose id exists only after the variants are combined. With no
  // layers the result is a set without that property.
  auto set = kit_combine_variants(kit, name, variants, Value(Object{}));
  if (!set) return set;
  if (auto done = kit_component_property(kit, *set, property, default_text, layers); !done)
    return std::unexpected(std::move(done.error()));
  return set;
}

KitDone kit_paint_style(TemplateKit& kit, std::span<const KitPaintStyle> styles) {
  for (const KitPaintStyle& s : styles) {
    auto r = kit_run(kit, "style.create",
                     Value(Object{{"type", "paint"}, {"name", Value(s.name)}, {"value", Value(Array{Value(s.color)})}}));
    if (!r) return std::unexpected(std::move(r.error()));
    // Recorded straight after each success, so the name can be used by the very next call, and
    // styles made before a later failure stay recorded.
    kit_remember_style(kit, s.name, *r);
  }
  return {};
}

KitDone kit_text_style(TemplateKit& kit, std::span<const KitTextStyle> styles) {
  for (const KitTextStyle& s : styles) {
    Value value(Object{{"fontSize", number(s.font_size)},
                       {"fontStyle", Value(s.font_style)},
                       {"lineHeight", number(s.line_height)}});
    auto r = kit_run(kit, "style.create",
                     Value(Object{{"type", "text"}, {"name", Value(s.name)}, {"value", std::move(value)}}));
    if (!r) return std::unexpected(std::move(r.error()));
    kit_remember_style(kit, s.name, *r);
  }
  return {};
}

KitDone kit_variables(TemplateKit& kit, std::string_view collection, std::span<const std::string_view> modes,
                      std::span<const KitVariable> variables) {
  Array mode_names;
  for (std::string_view m : modes) mode_names.push_back(Value(m));
  // The collection has to exist first, since the variables below refer to it by name.
  auto made = kit_run(kit, "variable.createCollection",
                      Value(Object{{"name", Value(collection)}, {"modes", Value(std::move(mode_names))}}));
  if (!made) return std::unexpected(std::move(made.error()));
  for (const KitVariable& v : variables) {
    Object values;
    // Values pair with modes by position, up to the shorter list. With modes "Light" and "Dark"
    // and a single value, only "Light" is sent; values beyond the last mode are dropped.
    for (std::size_t i = 0; i < modes.size() && i < v.values.size(); ++i) values.insert(json::Key(modes[i]), v.values[i]);
    auto r = kit_run(kit, "variable.create",
                     Value(Object{{"collection", Value(collection)},
                                  {"name", Value(v.name)},
                                  {"type", Value(v.type)},
                                  {"values", Value(std::move(values))}}));
    if (!r) return std::unexpected(std::move(r.error()));
  }
  return {};
}

KitDone kit_bind_variable(TemplateKit& kit, NodeId layer, std::span<const KitBinding> bindings) {
  for (const KitBinding& b : bindings) {
    auto r = kit_run(kit, "variable.bind",
                     Value(Object{{"ids", ids_value(layer)}, {"field", Value(b.field)}, {"variable", Value(b.variable)}}));
    if (!r) return std::unexpected(std::move(r.error()));
  }
  return {};
}

KitDone kit_set_mode(TemplateKit& kit, NodeId layer, std::string_view mode) {
  // The collection name is fixed, so this only concerns variables that kit_variables created under
  // "Theme".
  auto r = kit_run(kit, "variable.setMode",
                   Value(Object{{"ids", ids_value(layer)}, {"collection", "Theme"}, {"mode", Value(mode)}}));
  if (!r) return std::unexpected(std::move(r.error()));
  return {};
}

KitResult kit_add_page(TemplateKit& kit) {
  auto r = kit_run(kit, "page.add", Value(Object{{"name", "Components"}}));
  if (!r) return std::unexpected(std::move(r.error()));
  // The new page's id is taken from the tab, not from the command's result, which relies on
  // "page.add" making the new page current.
  const OpenDoc* tab = kit.engine.active_tab();
  if (!tab || !tab->page) return std::unexpected(CommandError::no_open_document());
  return *tab->page;
}

KitDone kit_rename_page(TemplateKit& kit, std::string_view name) {
  // Unlike kit_select_page this sends no page id, so the caller cannot choose the page through the
  // arguments.
  auto r = kit_run(kit, "page.rename", Value(Object{{"name", Value(name)}}));
  if (!r) return std::unexpected(std::move(r.error()));
  return {};
}

KitDone kit_select_page(TemplateKit& kit, NodeId page) {
  auto r = kit_run(kit, "page.select", Value(Object{{"id", id_value(page)}}));
  if (!r) return std::unexpected(std::move(r.error()));
  return {};
}

KitDone kit_add_flow(TemplateKit& kit, NodeId start) {
  auto r = kit_run(kit, "proto.flow.add", Value(Object{{"start", id_value(start)}, {"name", "Onboarding"}}));
  if (!r) return std::unexpected(std::move(r.error()));
  return {};
}

KitDone kit_add_interaction(TemplateKit& kit, NodeId layer, NodeId destination) {
  // No trigger is sent; only the target, the dissolve and its 200 ms are fixed here.
  auto r = kit_run(kit, "proto.interaction.add",
                   Value(Object{{"id", id_value(layer)},
                                {"action", Value(Object{{"type", "navigate"}, {"dest", id_value(destination)}})},
                                {"transition", Value(Object{{"type", "dissolve"}})},
                                {"durationMs", Value(200)}}));
  if (!r) return std::unexpected(std::move(r.error()));
  return {};
}

}  // namespace sketvane::engine
