/*
 * Turns a layer tree into Jetpack Compose source text. compose_layer is the entry for each layer:
 * it wraps the layer in a visibility test if one is bound, then write_view picks a parameter call,
 * a component use, a container, a text or an image. Containers call compose_layer again for their
 * children, and component_usage can come back to it for slot content. Everything is appended to
 * one output string, and the context's base depth limits how deep the recursion goes.
 */
#include <algorithm>
#include <cmath>
#include <string>

#include <fmt/format.h>

#include "engine/codegen/codegen.hpp"
#include "engine/codegen/codegen_p.hpp"

namespace sketvane::engine {

namespace {

std::string indent(unsigned depth) { return std::string(static_cast<std::size_t>(depth) * 4, ' '); }

// The shape is a Kotlin expression shared by the shadow, background and border modifiers, so the
// three follow the same outline. A uniform radius that is not above zero gives the plain
// rectangle.
std::string shape_text(const doc::Node& n) {
  if (n.is(doc::NodeType::Ellipse)) return "CircleShape";
  const double r = uniform_corner_radius(n);
  if (r > 0) return fmt::format("RoundedCornerShape({}.dp)", code_number(r));
  return "RectangleShape";
}

void write_container(const MarkupContext& context, const doc::Node& n, unsigned depth, std::string& out,
                     const std::string& shape) {
  const std::vector<const doc::Node*> kept = code_children(context, n);
  const std::string i0 = indent(depth);
  const doc::AutoLayout* layout = n.layout ? &*n.layout : nullptr;
  if (!layout) {
    // Without auto layout the container is a Box, which places nothing by itself, so the children
    // carry their own offsets further down. Padding is left out because it belongs to the layout.
    out += i0 + "Box(modifier = " + compose_modifiers(n, shape, false) + ") {\n";
  } else if (layout->mode == doc::LayoutMode::Vertical) {
    out += i0 + "Column(\n" + i0 + "    modifier = " + compose_modifiers(n, shape, true) + ",\n" + i0 +
           fmt::format("    verticalArrangement = Arrangement.spacedBy({}.dp),\n", code_number(layout->gap)) + i0 +
           ") {\n";
  } else {
    out += i0 + "Row(\n" + i0 + "    modifier = " + compose_modifiers(n, shape, true) + ",\n" + i0 +
           fmt::format("    horizontalArrangement = Arrangement.spacedBy({}.dp),\n", code_number(layout->gap)) + i0 +
           "    verticalAlignment = Alignment.CenterVertically,\n" + i0 + ") {\n";
  }
  const auto slot = bound_param(context, n, "slot");
  // The bound slot parameter is nullable: null shows the layers drawn in the component, and
  // anything else replaces them. An empty lambda is not null, so an instance can pass an empty
  // slot without bringing the default layers back.
  if (slot) out += i0 + "    if (" + *slot + " != null) {\n" + i0 + "        " + *slot + "()\n" + i0 + "    } else {\n";
  // The else branch adds a level, so children go two levels deeper with a slot and one without.
  const unsigned child_depth = depth + (slot ? 2 : 1);
  const std::string ic = indent(child_depth);
  for (const doc::Node* child : kept) {
    // Row and Column position their children themselves, so an offset is written only when there
    // is no layout.
    if (layout) {
      compose_layer(context, child->id, child_depth, out);
      continue;
    }
    // The offset sits on a wrapping Box because the child may be a component call or an if block,
    // which has no modifier to extend. The doubled brace is fmt's escape for a single one.
    out += ic + fmt::format("Box(modifier = Modifier.offset({}.dp, {}.dp)) {{\n", code_number(child->transform.e),
                            code_number(child->transform.f));
    compose_layer(context, child->id, child_depth + 1, out);
    out += ic + "}\n";
  }
  if (slot) out += i0 + "    }\n";
  out += i0 + "}\n";
}

void write_view(const MarkupContext& context, const doc::Node& n, unsigned depth, std::string& out) {
  const std::string i0 = indent(depth);
  // This test comes first so that no branch below can recurse past the limit. The cut leaves a
  // comment line with the layer's name, which keeps the output valid Kotlin.
  if (depth > context.base_depth + kCodeMaxLevels) {
    out += i0 + "// " + comment_text(n.name) + " \u2026\n";
    return;
  }
  // The root is exempt from this and the next test, since it is the layer whose content was asked
  // for. Replacing it with a call would leave that content unwritten.
  if (n.id != context.root)
    if (const auto swap = bound_param(context, n, "mainComponent")) {
      out += i0 + *swap + "()\n";
      return;
    }
  // When component_usage finds no component or model, the instance drops through to the switch and
  // is written as a container.
  if (n.id != context.root && n.is(doc::NodeType::Instance))
    if (const auto use = component_usage(*context.document, n.id, CodeLanguage::Compose, depth, context.base_depth)) {
      out += *use;
      return;
    }
  const std::string shape = shape_text(n);
  switch (n.type()) {
    case doc::NodeType::Frame:
    case doc::NodeType::Group:
    case doc::NodeType::Component:
    case doc::NodeType::ComponentSet:
    case doc::NodeType::Instance: write_container(context, n, depth, out, shape); return;
    case doc::NodeType::Rectangle:
    case doc::NodeType::Ellipse: out += i0 + "Box(modifier = " + compose_modifiers(n, shape, false) + ")\n"; return;
    case doc::NodeType::Text: {
      const auto* t = n.as<doc::NodeKind::Text>();
      const auto fill = first_fill_color(n.fills.get());
      const auto chars = bound_param(context, n, "characters");
      // Compose names its weights W100 to W900 in hundreds, so the weight is clamped and then cut
      // down by integer division: 450 becomes 400, 1000 becomes 900 and 50 becomes 100.
      const int weight = std::clamp(text_weight(t->style), 100, 900) / 100 * 100;
      out += i0 + "Text(\n";
      out += i0 + "    text = " + (chars ? *chars : code_string_literal(t->characters, true)) + ",\n";
      out += i0 + "    fontSize = " + code_number(t->style.font_size) + ".sp,\n";
      out += i0 + fmt::format("    fontWeight = FontWeight.W{},\n", weight);
      // Text with no fill colour gets Color.Unspecified, which leaves the colour to the
      // surrounding text style.
      out += i0 + "    color = " + (fill ? compose_color(*fill) : std::string("Color.Unspecified")) + ",\n";
      out += i0 + ")\n";
      return;
    }
    default:
      // Other layer types have no Compose counterpart here, so the code shows a placeholder
      // drawable at the layer's size under a note to export it.
      out += i0 + "// " + std::string(asset_kind_label(n)) + ": export as an image asset\n";
      out += i0 +
             fmt::format("Image(painter = painterResource(R.drawable.asset), contentDescription = {}, modifier = "
                         "Modifier.size({}.dp, {}.dp))\n",
                         code_string_literal(n.name, true), code_number(n.width), code_number(n.height));
  }
}

// NaN is caught first because clamp would let it through and converting it to int is undefined. A
// channel of 0.5 becomes 127.5 and rounds to 128, or 80 in hex.
int channel_byte(float v) {
  if (std::isnan(v)) return 0;
  return static_cast<int>(std::clamp(std::round(std::clamp(v, 0.0f, 1.0f) * 255.0f), 0.0f, 255.0f));
}

}  // namespace

// Compose reads the number as alpha, red, green, blue, so alpha comes first and opaque red is
// Color(0xFFFF0000).
std::string compose_color(const doc::Color& c) {
  return fmt::format("Color(0x{:02X}{:02X}{:02X}{:02X})", channel_byte(c.a), channel_byte(c.r), channel_byte(c.g),
                     channel_byte(c.b));
}

// Modifiers apply in the order they are chained. Size comes first and padding last, so the size
// includes the padding, and the background fills the padded area while only the content moves
// inwards.
std::string compose_modifiers(const doc::Node& n, std::string_view shape, bool with_padding) {
  std::string out = fmt::format("Modifier.size({}.dp, {}.dp)", code_number(n.width), code_number(n.height));
  if (const doc::DropShadow* s = first_drop_shadow(n))
    out += fmt::format(".shadow({}.dp, {})", code_number(s->radius / 2), shape);
  if (const auto fill = first_fill_color(n.fills.get()))
    out += fmt::format(".background({}, {})", compose_color(*fill), shape);
  const auto& strokes = n.strokes.get();
  const double weight = n.stroke.get().weight;
  // A border needs a positive weight and a visible solid stroke; a layer with only gradient
  // strokes gets none.
  if (weight > 0 && std::ranges::any_of(strokes, [](const doc::Paint& p) { return p.visible; }))
    if (const auto color = first_solid_stroke_color(strokes))
      out += fmt::format(".border({}.dp, {}, {})", code_number(weight), compose_color(*color), shape);
  if (n.opacity < 1) out += fmt::format(".alpha({}f)", code_number(n.opacity));
  if (with_padding && n.layout && std::ranges::any_of(n.layout->padding, [](double p) { return p > 0; })) {
    // The layout stores padding as top, right, bottom, left, while the Compose call is written
    // start, top, end, bottom.
    const auto [top, right, bottom, left] = n.layout->padding;
    out += fmt::format(".padding(start = {}.dp, top = {}.dp, end = {}.dp, bottom = {}.dp)", code_number(left),
                       code_number(top), code_number(right), code_number(bottom));
  }
  return out;
}

// An id with no node writes nothing. The bound visibility test encloses the whole layer, one level
// deeper, whatever write_view makes of it. The root is written without the test.
void compose_layer(const MarkupContext& context, NodeId id, unsigned depth, std::string& output) {
  const doc::Node* n = context.document->node(id);
  if (!n) return;
  if (n->id != context.root)
    if (const auto visible = bound_param(context, *n, "visible")) {
      const std::string i0 = indent(depth);
      output += i0 + "if (" + *visible + ") {\n";
      write_view(context, *n, depth + 1, output);
      output += i0 + "}\n";
      return;
    }
  write_view(context, *n, depth, output);
}

}  // namespace sketvane::engine
