// The starter theme and the kit's composite pieces: chip, title block,
// tile, landscape picture and bar chart, each built from the kit's layer
// operations only.

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/templates/kit.hpp"

namespace sketvane::engine {

namespace json = base::json;
using json::Array;
using json::Object;
using json::Value;

// The names double as lookup keys: the pieces below ask for "Brand/Accent" or "Surface/Card" as
// text. After renaming an entry here, kit_apply_styles would no longer find the old name and would
// send it on as if it were a color. The size has to match the extern declaration in the header.
const KitPaintStyle kStarterPalette[10] = {
    {"Brand/Primary", "#1F6F5C"},  {"Brand/Soft", "#DDEFE8"},    {"Brand/Accent", "#F2A541"},
    {"Text/Primary", "#14201C"},   {"Text/Secondary", "#5C6B66"}, {"Text/On brand", "#FFFFFF"},
    {"Surface/Page", "#F5F7F6"},   {"Surface/Card", "#FFFFFF"},  {"Surface/Sunken", "#E9EEEC"},
    {"Border/Default", "#D8DFDC"},
};

// Each row reads name, font style, font size, line height. kit_title_block depends on "Heading/S"
// and "Body/S" being present.
const KitTextStyle kStarterTypeScale[9] = {
    {"Display", "Bold", 48, 56},       {"Heading/L", "Bold", 30, 38},  {"Heading/M", "Semi Bold", 22, 30},
    {"Heading/S", "Semi Bold", 17, 24}, {"Body/L", "Regular", 18, 28}, {"Body/M", "Regular", 15, 22},
    {"Body/S", "Regular", 13, 18},     {"Label/M", "Medium", 14, 20},  {"Label/S", "Medium", 12, 16},
};

// Has to run before the pieces that name its styles, because the lookup happens while a layer is
// being created.
KitDone kit_starter_theme(TemplateKit& kit) {
  if (auto done = kit_paint_style(kit, starter_palette()); !done) return done;
  return kit_text_style(kit, starter_type_scale());
}

namespace {

// Local to this file; the function of the same name in kit.cpp sits in that file's unnamed
// namespace and cannot be seen from here.
Value number(double v) { return Value::f64_or_null(v); }
Value scale_constraints() { return Value(Object{{"horizontal", "scale"}, {"vertical", "scale"}}); }

// `y` holds six heights as fractions of the picture's height, measured from the top, so a smaller
// number is a higher peak. `fill` may be a color or a style name.
struct Ridge {
  std::string_view name;
  std::string_view fill;
  double y[6];
};
// Array order is creation order: the far ridge is made first and the near one after it.
constexpr Ridge kRidges[] = {
    {"Far ridge", "#6FB09B", {0.62, 0.40, 0.56, 0.32, 0.58, 0.46}},
    {"Near ridge", "Brand/Primary", {0.84, 0.64, 0.78, 0.58, 0.82, 0.70}},
};

// Joins six points with straight lines, then runs down the right edge and back along the bottom to
// close the shape. For the far ridge at 100 by 50 the path begins "M0 31 L20 20" and ends " V50 H0
// Z".
std::string ridge_path(const Ridge& r, double w, double h) {
  const auto n = [](double v) { return kit_number_text(v); };
  std::string p = "M0 " + n(r.y[0] * h);
  const double xs[] = {0.2 * w, 0.38 * w, 0.58 * w, 0.8 * w, w};
  // There are five x positions for six heights because the first point, at x = 0, is already
  // written; hence the i + 1.
  for (int i = 0; i < 5; ++i) p += " L" + n(xs[i]) + " " + n(r.y[i + 1] * h);
  p += " V" + n(h) + " H0 Z";
  return p;
}

// A single paint running straight down, since both ends have x = 0.5 and y goes from 0 to 1. The
// caller wraps it in an array for "fills".
Value sky_gradient() {
  return Value(Object{{"type", "gradient"},
                      {"kind", "linear"},
                      {"stops", Value(Array{kit_gradient_stop(0, "#BFE3D6"), kit_gradient_stop(1, "#F8ECD4")})},
                      {"from", Value(Array{number(0.5), Value(0)})},
                      {"to", Value(Array{number(0.5), Value(1)})},
                      {"width", Value(Array{number(-0.5), Value(0)})}});
}

}  // namespace

KitResult kit_chip(TemplateKit& kit, NodeId parent, std::string_view text, std::string_view text_style,
                   std::string_view text_fill, std::string_view fill, double vertical_padding,
                   double horizontal_padding, double corner_radius) {
  Value extra(Object{{"fill", Value(fill)},
                     {"cornerRadius", number(corner_radius)},
                     {"mainAlign", "center"},
                     {"crossAlign", "center"}});
  // Vertical and horizontal values alternate over the four sides: 4 and 10 give [4, 10, 4, 10].
  Value padding(Array{number(vertical_padding), number(horizontal_padding), number(vertical_padding),
                      number(horizontal_padding)});
  auto chip = kit_stack(kit, "frame", parent, text, "horizontal", 8, padding, extra);
  if (!chip) return chip;
  if (auto label = kit_text(kit, *chip, text, text_style, text_fill, Value(Object{})); !label) return label;
  // The id returned is the frame's; the label's id is used only to detect failure.
  return chip;
}

KitResult kit_title_block(TemplateKit& kit, NodeId parent, std::string_view heading, std::string_view caption) {
  Value extra(Object{{"fill", "Surface/Card"}, {"cornerRadius", Value(16)}, {"sizingH", "fill"}});
  // The frame takes its layer name from the caption, not from the heading.
  auto block = kit_stack(kit, "frame", parent, caption, "vertical", 2, Value(16), extra);
  if (!block) return block;
  if (auto t = kit_text(kit, *block, heading, "Heading/S", "Text/Primary", Value(Object{})); !t) return t;
  if (auto t = kit_text(kit, *block, caption, "Body/S", "Text/Secondary", Value(Object{})); !t) return t;
  return block;
}

KitResult kit_tile(TemplateKit& kit, NodeId parent, double size, double corner_radius) {
  // The fixed sizing replaces kit_stack's "hug", so the tile keeps its size while it has no
  // children. It is returned empty, and what the caller adds is centered.
  Value extra(Object{{"fill", "Brand/Soft"},
                     {"cornerRadius", number(corner_radius)},
                     {"sizingH", "fixed"},
                     {"sizingV", "fixed"},
                     {"width", number(size)},
                     {"height", number(size)},
                     {"mainAlign", "center"},
                     {"crossAlign", "center"}});
  return kit_stack(kit, "frame", parent, "Tile", "horizontal", 0, Value(0), extra);
}

KitResult kit_picture(TemplateKit& kit, NodeId parent, std::string_view name, double width, double height,
                      const Value& extra) {
  const double w = width;
  const double h = height;
  auto picture = kit_shape(kit, "frame", parent, name, {0, 0, w, h},
                           Value(Object{{"fills", Value(Array{sky_gradient()})}, {"clip", Value(true)}}));
  if (!picture) return picture;
  // Measured on the shorter side and used for both width and height, so the sun stays round in any
  // format. At 400 by 300 it is 66 across and starts at about (272, 42).
  const double sun = 0.22 * std::min(w, h);
  if (auto s = kit_shape(kit, "ellipse", *picture, "Sun", {0.68 * w, 0.14 * h, sun, sun},
                         Value(Object{{"fill", "Brand/Accent"}, {"constraints", scale_constraints()}}));
      !s)
    return s;
  for (const Ridge& r : kRidges) {
    if (auto v = kit_vector_path(kit, *picture, r.name, ridge_path(r, w, h),
                                 Value(Object{{"fill", Value(r.fill)}, {"constraints", scale_constraints()}}));
        !v)
      return v;
  }
  // The caller's properties go on last; "node.set" refuses an empty set, so
  // a picture without any is left as drawn instead of failing the build.
  if (extra.is_object() && !extra.as_object().empty()) {
    // By now the sun and ridges have their scale constraints, so a width or height given here
    // stretches the drawing along with its frame.
    if (auto done = kit_set(kit, *picture, extra); !done) return std::unexpected(std::move(done.error()));
  }
  return picture;
}

KitDone kit_chart(TemplateKit& kit, NodeId parent, double width, double height, std::span<const ChartValue> values,
                  std::string_view label_style) {
  auto plot = kit_shape(kit, "frame", parent, "Plot", {0, 0, width, height},
                        Value(Object{{"fills", Value(Array{})}, {"clip", Value(false)}}));
  if (!plot) return std::unexpected(std::move(plot.error()));
  // Finds the value that marks the accent bars. Ties share the accent: 0.4, 0.9, 0.9 highlights
  // two bars.
  double largest = 0;
  for (const ChartValue& v : values)
    if (!std::isnan(v.value)) largest = std::max(largest, v.value);
  // The baseline runs along the plot's bottom edge, where y equals the height.
  const std::string baseline_path = "M0 " + kit_number_text(height) + " H" + kit_number_text(width);
  auto baseline = kit_vector(kit, *plot, "Baseline", baseline_path, "Border/Default", 1);
  if (!baseline) return std::unexpected(std::move(baseline.error()));
  // kit_vector takes no further properties, so the constraints need a command of their own.
  if (auto done = kit_set(kit, *baseline, Value(Object{{"constraints", scale_constraints()}})); !done) return done;

  const double n = static_cast<double>(values.size());
  // Each value gets an equal slot, with its bar centered in it. A width of 300 and three values
  // give slots of 100, bars of about 56, insets of about 22 and a corner radius of 9, so the
  // second bar starts near x = 122. With no values the division has no finite result, but only the
  // loop below uses it, and that does not run.
  const double slot = width / n;
  const double bar_width = 0.56 * slot;
  const double inset = (slot - bar_width) * 0.5;
  const double r = std::round(bar_width / 6);
  for (std::size_t i = 0; i < values.size(); ++i) {
    const ChartValue& v = values[i];
    const double bar_height = v.value * height;
    // y grows downward, so a bar's top is the plot height less its own: 0.75 in a plot 200 high
    // gives a bar of 150 starting at y = 50.
    const KitRect rect{static_cast<double>(i) * slot + inset, height - bar_height, bar_width, bar_height};
    const bool tallest = v.value >= largest;  // false for NaN
    Value props(Object{{"fill", tallest ? "Brand/Accent" : "Brand/Primary"},
                       {"cornerRadius", Value(Array{number(r), number(r), Value(0), Value(0)})},
                       {"constraints", scale_constraints()}});
    if (auto bar = kit_shape(kit, "rectangle", *plot, v.label, rect, props); !bar)
      return std::unexpected(std::move(bar.error()));
  }
  // The plot becomes flexible only after the baseline and bars are placed for the given size and
  // set to scale, so they stretch together with it.
  if (auto done = kit_set(kit, *plot, Value(Object{{"sizingH", "fill"}, {"sizingV", "fill"}})); !done) return done;
  // With no gap or padding and every label filling an equal share, the labels line up with the
  // slots above; a gap would shift them away from their bars.
  auto axis = kit_stack(kit, "frame", parent, "Axis", "horizontal", 0, Value(0), Value(Object{{"sizingH", "fill"}}));
  if (!axis) return std::unexpected(std::move(axis.error()));
  for (const ChartValue& v : values) {
    if (auto label = kit_text(kit, *axis, v.label, label_style, "Text/Secondary",
                              Value(Object{{"sizingH", "fill"}, {"textAlign", "center"}}));
        !label)
      return std::unexpected(std::move(label.error()));
  }
  return {};
}

}  // namespace sketvane::engine
