/*
 * Writes a layer and its children as SwiftUI view code, and defines helpers for colors, corner
 * radii, shadows, child lists and comment text. swiftui_layer is the way in: it puts a layer with
 * a bound visibility inside an if, then write_view picks the view by layer type, and
 * write_container calls swiftui_layer again for each child. Views are appended to one output
 * string, while modifiers are gathered in a list and printed below the view. Their order matters,
 * because each SwiftUI modifier wraps the result of those before it.
 */
#include <algorithm>
#include <cmath>
#include <string>
#include <variant>

#include <fmt/format.h>

#include "base/utf8.hpp"
#include "engine/codegen/codegen.hpp"
#include "engine/codegen/codegen_p.hpp"

namespace sketvane::engine {

namespace {

std::string indent(unsigned depth) { return std::string(static_cast<std::size_t>(depth) * 4, ' '); }

std::string_view weight_name(int w) {
  if (w < 151) return ".thin";
  if (w <= 250) return ".ultraLight";
  if (w <= 350) return ".light";
  if (w <= 450) return ".regular";
  if (w <= 550) return ".medium";
  if (w <= 650) return ".semibold";
  if (w <= 750) return ".bold";
  if (w <= 850) return ".heavy";
  return ".black";
}

// Lets a layout whose padding is zero on all sides go without a padding modifier.
bool any_padding(const doc::AutoLayout& a) {
  return std::ranges::any_of(a.padding, [](double p) { return p > 0; });
}

void write_view(const MarkupContext& context, const doc::Node& n, unsigned depth, std::string& out,
                const std::vector<std::string>& extra);

// Puts each modifier on its own line, one level deeper than the view it belongs to, so it has to
// run right after that view's text is written.
void write_modifiers(std::string& out, unsigned depth, const std::vector<std::string>& modifiers) {
  const std::string pad = indent(depth) + "    ";
  for (const std::string& m : modifiers) {
    out += pad;
    out += m;
    out += '\n';
  }
}

// The stroke, shadow and opacity modifiers every view ends with.
void common_modifiers(const doc::Node& n, std::vector<std::string>& mods) {
  const auto& strokes = n.strokes.get();
  const double weight = n.stroke.get().weight;
  // A visible stroke isn't enough: if no solid color is found among the strokes, no outline is
  // written.
  if (weight > 0 && std::ranges::any_of(strokes, [](const doc::Paint& p) { return p.visible; }))
    if (const auto color = first_solid_stroke_color(strokes))
      mods.push_back(fmt::format(".overlay(RoundedRectangle(cornerRadius: {}).stroke({}, lineWidth: {}))",
                                 code_number(uniform_corner_radius(n)), swiftui_color(*color), code_number(weight)));
  // The shadow radius is written at half its value, so 8 becomes 4.
  if (const doc::DropShadow* s = first_drop_shadow(n))
    mods.push_back(fmt::format(".shadow(color: {}, radius: {}, x: {}, y: {})", swiftui_color(s->color),
                               code_number(s->radius / 2), code_number(s->offset.x), code_number(s->offset.y)));
  // Comes last of the three so that it fades the outline and the shadow along with the view.
  if (n.opacity < 1) mods.push_back(fmt::format(".opacity({})", code_number(n.opacity)));
}

// Writes the stack and its children straight to the output, but leaves the modifiers in the list
// for write_view to print after the closing brace.
void write_container(const MarkupContext& context, const doc::Node& n, unsigned depth, std::string& out,
                     std::vector<std::string>& mods) {
  const std::vector<const doc::Node*> kept = code_children(context, n);
  const std::string i0 = indent(depth);
  const doc::AutoLayout* layout = n.layout ? &*n.layout : nullptr;
  // Without auto layout the children lie over each other from the top left corner and each is
  // moved by its own offset. With it the stack places them, and any mode other than Vertical
  // becomes an HStack.
  if (!layout) {
    out += i0 + "ZStack(alignment: .topLeading) {\n";
  } else if (layout->mode == doc::LayoutMode::Vertical) {
    out += i0 + fmt::format("VStack(alignment: .leading, spacing: {}) {{\n", code_number(layout->gap));
  } else {
    out += i0 + fmt::format("HStack(alignment: .center, spacing: {}) {{\n", code_number(layout->gap));
  }
  const auto slot = bound_param(context, n, "slot");
  // The slot parameter is optional in the written code, so its content is shown if present and the
  // frame's own children become the else branch.
  if (slot) out += i0 + "    if let " + *slot + " {\n" + i0 + "        " + *slot + "\n" + i0 + "    } else {\n";
  // The else branch adds a level of nesting, which also counts toward the depth limit in
  // write_view.
  const unsigned child_depth = depth + (slot ? 2 : 1);
  for (const doc::Node* child : kept) {
    if (layout) {
      swiftui_layer(context, child->id, child_depth, out);
      continue;
    }
    // The offset goes along as an extra modifier, so it is printed after the child's own and moves
    // the finished view.
    swiftui_layer(context, child->id, child_depth, out,
                  {fmt::format(".offset(x: {}, y: {})", code_number(child->transform.e),
                               code_number(child->transform.f))});
  }
  if (slot) out += i0 + "    }\n";
  out += i0 + "}\n";
  if (layout && any_padding(*layout)) {
    // The stored order is top, right, bottom, left, while EdgeInsets takes leading second. Padding
    // of 1, 2, 3, 4 is written as top 1, leading 4, bottom 3, trailing 2.
    const auto [top, right, bottom, left] = layout->padding;
    mods.push_back(fmt::format(".padding(EdgeInsets(top: {}, leading: {}, bottom: {}, trailing: {}))",
                               code_number(top), code_number(left), code_number(bottom), code_number(right)));
  }
  // Follows the padding so that the layer's size includes it, and comes before the background so
  // that the fill covers the whole frame. The clip comes after both, to round the filled area too.
  mods.push_back(fmt::format(".frame(width: {}, height: {}, alignment: .topLeading)", code_number(n.width),
                             code_number(n.height)));
  if (const auto color = first_fill_color(n.fills.get())) mods.push_back(".background(" + swiftui_color(*color) + ")");
  if (const double r = uniform_corner_radius(n); r > 0)
    mods.push_back(fmt::format(".clipShape(RoundedRectangle(cornerRadius: {}))", code_number(r)));
}

// Tries the short forms first: a comment past the depth limit, a swapped-in parameter, then a use
// of the component. Only when none applies does it write the layer out by type.
void write_view(const MarkupContext& context, const doc::Node& n, unsigned depth, std::string& out,
                const std::vector<std::string>& extra) {
  const std::string i0 = indent(depth);
  // The limit is measured from the base depth, so code that starts deeper in a file gets as many
  // levels. The extra modifiers are left out here, since a comment has no view to attach them to.
  if (depth > context.base_depth + kCodeMaxLevels) {
    out += i0 + "// " + comment_text(n.name) + " \u2026\n";
    return;
  }
  const bool root = n.id == context.root;
  // The root is the thing being defined, so it is written out in full; a parameter or a use of the
  // component in its place would leave no body.
  if (!root)
    if (const auto swap = bound_param(context, n, "mainComponent")) {
      out += i0 + *swap + "\n";
      write_modifiers(out, depth, extra);
      return;
    }
  // When no usage can be written, the instance falls through and is written as a container with
  // its own children.
  if (!root && n.is(doc::NodeType::Instance))
    if (const auto use = component_usage(*context.document, n.id, CodeLanguage::Swiftui, depth, context.base_depth)) {
      out += *use;
      write_modifiers(out, depth, extra);
      return;
    }
  std::vector<std::string> mods;
  // Meant for the shapes and images below. A text gets no frame, and a container adds one with its
  // own alignment.
  const std::string size = fmt::format(".frame(width: {}, height: {})", code_number(n.width), code_number(n.height));
  const auto fill = first_fill_color(n.fills.get());
  switch (n.type()) {
    case doc::NodeType::Text: {
      const auto* t = n.as<doc::NodeKind::Text>();
      const auto chars = bound_param(context, n, "characters");
      // A bound parameter is written as a bare name, in place of the layer's own text as a
      // literal.
      out += i0 + "Text(" + (chars ? *chars : code_string_literal(t->characters, false)) + ")\n";
      mods.push_back(fmt::format(".font(.custom({}, size: {}).weight({}))",
                                 code_string_literal(t->style.font_family, false), code_number(t->style.font_size),
                                 weight_name(text_weight(t->style))));
      if (fill) mods.push_back(".foregroundColor(" + swiftui_color(*fill) + ")");
      break;
    }
    case doc::NodeType::Frame:
    case doc::NodeType::Group:
    case doc::NodeType::Component:
    case doc::NodeType::ComponentSet:
    case doc::NodeType::Instance: write_container(context, n, depth, out, mods); break;
    case doc::NodeType::Rectangle:
      out += i0 + fmt::format("RoundedRectangle(cornerRadius: {})\n", code_number(uniform_corner_radius(n)));
      // The fill has to be the first modifier: it belongs to Shape, and after a frame the result
      // is a plain view that no longer has it.
      if (fill) mods.push_back(".fill(" + swiftui_color(*fill) + ")");
      mods.push_back(size);
      break;
    case doc::NodeType::Ellipse:
      out += i0 + "Ellipse()\n";
      if (fill) mods.push_back(".fill(" + swiftui_color(*fill) + ")");
      mods.push_back(size);
      break;
    // Types with no SwiftUI view here refer to an image asset by the layer's name, under a comment
    // that says which kind of layer to export.
    default:
      out += i0 + "// " + std::string(asset_kind_label(n)) + ": export as an image asset\n";
      out += i0 + "Image(" + code_string_literal(n.name, false) + ")\n";
      // This belongs to Image, so it has to come before the frame.
      mods.push_back(".resizable()");
      mods.push_back(size);
  }
  common_modifiers(n, mods);
  // The parent's modifiers go last, so an offset moves the view together with its outline and
  // shadow.
  mods.insert(mods.end(), extra.begin(), extra.end());
  write_modifiers(out, depth, mods);
}

}  // namespace

std::string comment_text(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  each_char(name, kAllChars, [&](char32_t c) {
    // A line break would end the comment and make the rest code; what
    // else would read otherwise than it is (a direction override, a
    // zero-width character) is written as its escape.
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == U'\u2028' || c == U'\u2029') {
      // One space stands for each such character, so a name with a tab between A and B reads "A
      // B".
      out += ' ';
    } else if (code_escapes(c)) {
      out += code_point_escape(c, CodeEscape::Braced);
    } else {
      base::utf8::append(out, c);
    }
  });
  return out;
}

// A hidden child is kept when its visibility is bound to a parameter, because the written code
// then decides whether it shows.
std::vector<const doc::Node*> code_children(const MarkupContext& context, const doc::Node& n) {
  std::vector<const doc::Node*> kept;
  for (const NodeId id : n.children) {
    // Counts the children kept, so hidden ones that are skipped don't use up the limit.
    if (kept.size() == kCodeMaxChildren) break;
    const doc::Node* child = context.document->node(id);
    if (child && (child->visible || bound_param(context, *child, "visible"))) kept.push_back(child);
  }
  return kept;
}

// Hidden effects and other kinds are passed over, and null means there is no visible drop shadow.
// The pointer leads into the node's own effects, so it is good only while those stay unchanged.
const doc::DropShadow* first_drop_shadow(const doc::Node& n) {
  for (const doc::Effect& e : n.cold().effects)
    if (e.visible)
      if (const auto* s = std::get_if<doc::DropShadow>(&e.kind)) return s;
  return nullptr;
}

std::string_view asset_kind_label(const doc::Node& n) {
  switch (n.type()) {
    case doc::NodeType::Page: return "Page";
    case doc::NodeType::Section: return "Section";
    case doc::NodeType::Polygon: return "Polygon";
    case doc::NodeType::Star: return "Star";
    case doc::NodeType::Line: return "Line";
    case doc::NodeType::Vector: return "Vector";
    case doc::NodeType::Slice: return "Slice";
    case doc::NodeType::BooleanOp: {
      const auto* b = n.as<doc::NodeKind::BooleanOp>();
      switch (b ? b->op : doc::BoolOp::Union) {
        case doc::BoolOp::Union: return "Union";
        case doc::BoolOp::Subtract: return "Subtract";
        case doc::BoolOp::Intersect: return "Intersect";
        case doc::BoolOp::Exclude: return "Exclude";
      }
      return "Union";
    }
    default: return "Vector";
  }
}

// Gives one color for the whole list: the first visible paint that is solid or a gradient. Paints
// of other kinds are passed over, and nullopt means none was found.
std::optional<doc::Color> first_fill_color(const std::vector<doc::Paint>& paints) {
  for (const doc::Paint& p : paints) {
    if (!p.visible) continue;
    if (const auto* solid = std::get_if<doc::SolidPaint>(&p.kind)) {
      doc::Color c = solid->color;
      // The paint's opacity is folded into the color, so 0.5 on an alpha of 0.5 gives 0.25. A
      // result that isn't finite becomes 0, so it can't reach the written code.
      const float a = c.a * p.opacity;
      c.a = std::isfinite(a) ? std::clamp(a, 0.0f, 1.0f) : 0.0f;
      return c;
    }
    // A gradient is reduced to the color of its first stop.
    if (const auto* g = std::get_if<doc::Gradient>(&p.kind)) return g->sorted_stops().front().color;
  }
  return std::nullopt;
}

double uniform_corner_radius(const doc::Node& layer) {
  const auto& r = layer.cold().corners.radii;
  // Four equal corners give their own value. Mixed corners give the largest, so 4, 8, 0, 0 becomes
  // 8. A NaN never equals itself, so it ends up in the loop below, which skips it; four of them
  // give 0.
  if (r[0] == r[1] && r[1] == r[2] && r[2] == r[3]) return r[0];
  double out = 0;
  for (const double v : r)
    if (!std::isnan(v)) out = std::max(out, v);
  return out;
}

std::string swiftui_color(const doc::Color& c) {
  return fmt::format("Color(red: {}, green: {}, blue: {}, opacity: {})", code_number(c.r), code_number(c.g),
                     code_number(c.b), code_number(c.a));
}

// An id that isn't in the document writes nothing.
void swiftui_layer(const MarkupContext& context, NodeId id, unsigned depth, std::string& output,
                   const std::vector<std::string>& extra_modifiers) {
  const doc::Node* n = context.document->node(id);
  if (!n) return;
  // A visibility binding on the root is passed over, so the body of the component is written
  // without a condition.
  if (n->id != context.root)
    if (const auto visible = bound_param(context, *n, "visible")) {
      const std::string i0 = indent(depth);
      output += i0 + "if " + *visible + " {\n";
      // The extra modifiers go inside the braces, on the view itself, since an if block takes
      // none.
      write_view(context, *n, depth + 1, output, extra_modifiers);
      output += i0 + "}\n";
      return;
    }
  write_view(context, *n, depth, output, extra_modifiers);
}

}  // namespace sketvane::engine
