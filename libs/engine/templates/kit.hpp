#pragma once

// The template kit: the operations from which every starter document is
// assembled. None of them writes the document model: each one writes a JSON
// argument object and runs an ordinary command by id on the kit's private
// engine, so a template's layers pass the same checks, commit, style and
// variable resolution and instance sync as a user's edits. From a result an
// operation reads at most the id of the layer or style the command made.
//
// Every operation stops at the first command that fails and returns that
// command's error unchanged; what ran before it stays (the build that owns
// the kit throws the whole document away).

#include <cstdint>
#include <expected>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json/value.hpp"
#include "engine/core/engine.hpp"

namespace sketvane::engine {

// The context of one build: an engine whose only tab holds the new
// document, and the style names the kit created mapped to their ids.
struct TemplateKit {
  explicit TemplateKit(Engine private_engine) : engine(std::move(private_engine)) {}

  Engine engine;
  std::map<std::string, std::string, std::less<>> styles;
  // When set, every command the kit sends is appended to `sent` as (id,
  // arguments), exactly as sent; tests compare it.
  bool keep_log = false;
  std::vector<std::pair<std::string, base::json::Value>> sent;
};
using Kit = TemplateKit;

// A kit over a new document of that name (one page, "Page 1", current). The
// engine has its own commit and edit-rule steps, the text measurer, clock
// and command table of `like`, and no network, live-session or plugin
// services.
TemplateKit make_template_kit(std::string name, const Engine* like = nullptr);

// ---- argument records

struct KitRect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
};
struct KitFont {
  double font_size = 0;
  double line_height = 0;
};
struct KitIcon {
  std::string_view name;
  std::string_view path;
};
struct KitPaintStyle {
  std::string_view name;
  std::string_view color;
};
struct KitTextStyle {
  std::string_view name;
  std::string_view font_style;
  double font_size = 0;
  double line_height = 0;
};
struct KitVariable {
  std::string_view name;
  std::string_view type;
  std::vector<base::json::Value> values;
};
struct KitBinding {
  std::string_view field;
  std::string_view variable;
};
// One bar of a kit chart: its label, and its height as a fraction of the
// plot's height (not normalised).
struct ChartValue {
  std::string_view label;
  double value = 0;
};

using KitResult = std::expected<NodeId, CommandError>;
using KitDone = std::expected<void, CommandError>;

// ---- pure helpers

// When both are objects, every member of `extra` is laid over `base` (a
// member of extra wins); otherwise `base` unchanged.
base::json::Value json_merge(base::json::Value base, const base::json::Value& extra);
// The shortest decimal that reads back as the same double, without exponent
// and without a fraction when whole: 78, 246.40000000000003, 0.0001. Not
// finite gives "0".
std::string kit_number_text(double v);
// For each i in [first, end): "M{x} 0 V{length} M0 {x} H{length} " with
// x = 20 i; empty when first is not below end.
std::string grid_lines_path(double length, std::int32_t first, std::int32_t end);
// {"position", "color": {r, g, b, a}}; a colour text that does not parse
// gives opaque black. A position that is not finite is null.
base::json::Value kit_color_stop(double position, std::string_view color);
inline base::json::Value kit_gradient_stop(double position, std::string_view color) {
  return kit_color_stop(position, color);
}
// The kit's soft drop shadow, as a layer's "effects" value.
base::json::Value kit_shadow();

// ---- running commands

// Runs the command; fails with its error, or with "`id` made no layer" when
// the result has no usable "id" (a text is read after its last ':', an
// unsigned integer as it is).
[[nodiscard]] KitResult kit_run_for_id(TemplateKit& kit, std::string_view command, const base::json::Value& args);
// Runs the command and drops its result.
[[nodiscard]] std::expected<base::json::Value, CommandError> kit_run(TemplateKit& kit, std::string_view command,
                                                                     const base::json::Value& args);
// Props with "textStyle", "fill" and "stroke" texts that name a kit style
// turned into the style's id ("fill" → "fillStyle", "stroke" →
// "strokeStyle"); anything else, and a value that is not an object, as is.
base::json::Value kit_apply_styles(const TemplateKit& kit, const base::json::Value& props);
// Records name → the result's text "id"; any other result is passed over.
// A later style of the same name replaces the entry.
void kit_remember_style(TemplateKit& kit, std::string_view name, const base::json::Value& result);

// ---- layers

[[nodiscard]] KitResult kit_create_node(TemplateKit& kit, std::string_view type, NodeId parent,
                                        const base::json::Value& head, const base::json::Value& props);
[[nodiscard]] KitResult kit_stack(TemplateKit& kit, std::string_view type, NodeId parent, std::string_view name,
                                  std::string_view direction, double gap, const base::json::Value& padding,
                                  const base::json::Value& extra);
[[nodiscard]] KitResult kit_text(TemplateKit& kit, NodeId parent, std::string_view characters,
                                 std::string_view text_style, std::string_view fill, const base::json::Value& extra);
[[nodiscard]] KitResult kit_paragraph(TemplateKit& kit, NodeId parent, std::string_view characters,
                                      std::string_view text_style, std::string_view fill);
[[nodiscard]] KitResult kit_text_with_font(TemplateKit& kit, NodeId parent, std::string_view characters,
                                           KitFont font, std::string_view font_style, std::string_view fill,
                                           const base::json::Value& extra);
[[nodiscard]] KitResult kit_shape(TemplateKit& kit, std::string_view type, NodeId parent, std::string_view name,
                                  KitRect rect, const base::json::Value& props);
[[nodiscard]] KitDone kit_set(TemplateKit& kit, NodeId layer, const base::json::Value& props);
[[nodiscard]] KitResult kit_vector(TemplateKit& kit, NodeId parent, std::string_view name, std::string_view path,
                                   std::string_view stroke, double stroke_weight);
[[nodiscard]] KitResult kit_vector_path(TemplateKit& kit, NodeId parent, std::string_view name,
                                        std::string_view path, const base::json::Value& props);
struct KitIconIds {
  NodeId container = 0;
  NodeId glyph = 0;
};
[[nodiscard]] std::expected<KitIconIds, CommandError> kit_icon(TemplateKit& kit, std::string_view type,
                                                               NodeId parent, KitIcon icon, double x, double y,
                                                               double size, std::string_view stroke);
[[nodiscard]] KitResult kit_icon_frame(TemplateKit& kit, NodeId parent, KitIcon icon, double size,
                                       std::string_view stroke);

// ---- components

[[nodiscard]] KitResult kit_instance(TemplateKit& kit, NodeId component, NodeId parent,
                                     const base::json::Value& properties, const base::json::Value& overrides);
[[nodiscard]] KitResult kit_combine_variants(TemplateKit& kit, std::string_view name,
                                             std::span<const NodeId> components, const base::json::Value& extra);
[[nodiscard]] KitDone kit_component_property(TemplateKit& kit, NodeId component, std::string_view name,
                                             std::string_view default_text, std::span<const NodeId> layers);
inline KitDone kit_component_property(TemplateKit& kit, NodeId component, std::string_view name,
                                      std::string_view default_text, NodeId layer) {
  const NodeId layers[] = {layer};
  return kit_component_property(kit, component, name, default_text, layers);
}
// `kit_combine_variants` with no extra properties, then a text property on
// the set bound to one layer of each variant.
[[nodiscard]] KitResult kit_variant_set(TemplateKit& kit, std::string_view name, std::span<const NodeId> variants,
                                        std::string_view property, std::string_view default_text,
                                        std::span<const NodeId> layers);

// ---- styles and variables

[[nodiscard]] KitDone kit_paint_style(TemplateKit& kit, std::span<const KitPaintStyle> styles);
[[nodiscard]] KitDone kit_text_style(TemplateKit& kit, std::span<const KitTextStyle> styles);
[[nodiscard]] KitDone kit_variables(TemplateKit& kit, std::string_view collection,
                                    std::span<const std::string_view> modes, std::span<const KitVariable> variables);
[[nodiscard]] KitDone kit_bind_variable(TemplateKit& kit, NodeId layer, std::span<const KitBinding> bindings);
[[nodiscard]] KitDone kit_set_mode(TemplateKit& kit, NodeId layer, std::string_view mode);

// ---- pages and prototype links

// "page.add" {"name": "Components"}, then the active tab's current page.
[[nodiscard]] KitResult kit_add_page(TemplateKit& kit);
[[nodiscard]] KitDone kit_rename_page(TemplateKit& kit, std::string_view name);
[[nodiscard]] KitDone kit_select_page(TemplateKit& kit, NodeId page);
[[nodiscard]] KitDone kit_add_flow(TemplateKit& kit, NodeId start);
[[nodiscard]] KitDone kit_add_interaction(TemplateKit& kit, NodeId layer, NodeId destination);

// ---- the starter theme

extern const KitPaintStyle kStarterPalette[10];
extern const KitTextStyle kStarterTypeScale[9];
inline std::span<const KitPaintStyle> starter_palette() { return kStarterPalette; }
inline std::span<const KitTextStyle> starter_type_scale() { return kStarterTypeScale; }
// The palette, then the type scale (none of the scale when a paint failed).
[[nodiscard]] KitDone kit_starter_theme(TemplateKit& kit);

// ---- composite pieces

[[nodiscard]] KitResult kit_chip(TemplateKit& kit, NodeId parent, std::string_view text, std::string_view text_style,
                                 std::string_view text_fill, std::string_view fill, double vertical_padding,
                                 double horizontal_padding, double corner_radius);
[[nodiscard]] KitResult kit_title_block(TemplateKit& kit, NodeId parent, std::string_view heading,
                                        std::string_view caption);
[[nodiscard]] KitResult kit_tile(TemplateKit& kit, NodeId parent, double size, double corner_radius);
[[nodiscard]] KitResult kit_picture(TemplateKit& kit, NodeId parent, std::string_view name, double width,
                                    double height, const base::json::Value& extra);
// A "Plot" frame (a baseline and one bar per value) and an "Axis" row of
// labels, appended to the parent in that order.
[[nodiscard]] KitDone kit_chart(TemplateKit& kit, NodeId parent, double width, double height,
                                std::span<const ChartValue> values, std::string_view label_style);

}  // namespace sketvane::engine
