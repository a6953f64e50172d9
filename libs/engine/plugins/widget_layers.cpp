// A widget plugin's drawing turned into layers: the widget frame keeps its
// id, place and the user's own edits, while everything inside it is thrown
// away and built again through the property setter behind "node.set", so
// every colour, auto-layout and text rule applies to widget layers as to
// any other.

#include <algorithm>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "base/base64.hpp"
#include "base/json/writer.hpp"
#include "base/utf8.hpp"
#include "doc/paint/paint.hpp"
#include "doc/tree/tree.hpp"
#include "engine/canvas/drawn_layers.hpp"
#include "engine/plugins/plugin_host.hpp"
#include "engine/plugins/plugin_host_p.hpp"
#include "engine/props/node_props.hpp"
#include "format/image_store.hpp"
#include "pathops/commit.hpp"
#include "render/image/decode.hpp"

namespace sketvane::engine {

namespace json = base::json;
using json::Value;
using plugin_host_detail::invalid;

namespace {

// Counts decoded bytes, while `check_image` counts base64 characters, so the two limits differ
// slightly: 1,398,104 characters without padding pass there but decode to 1,048,578 bytes, two
// more than this allows.
constexpr std::size_t kImageMaxBytes = 1024 * 1024;
constexpr std::uint32_t kImageMaxSide = 4096;

// The words the property setter is given for `crossAlign` and `mainAlign`. Center leaves the
// switch by `break`, so the final return also answers for a value outside the enumeration.
std::string_view align_word(WidgetAlign a) {
  switch (a) {
    case WidgetAlign::Min: return "min";
    case WidgetAlign::Max: return "max";
    case WidgetAlign::Center: break;
  }
  return "center";
}

Value colour_list(const std::string& hex) { return Value(json::Array{Value(hex)}); }

// An image becomes a rectangle because its picture is just a fill; stroke and corner radius then
// work on it as on any rectangle.
doc::NodeType layer_type(WidgetNodeType type) {
  switch (type) {
    case WidgetNodeType::Text: return doc::NodeType::Text;
    case WidgetNodeType::Rectangle:
    case WidgetNodeType::Image: return doc::NodeType::Rectangle;
    case WidgetNodeType::Ellipse: return doc::NodeType::Ellipse;
    case WidgetNodeType::Frame: break;
  }
  return doc::NodeType::Frame;
}

std::string_view default_name(WidgetNodeType type) {
  switch (type) {
    case WidgetNodeType::Text: return "Text";
    case WidgetNodeType::Rectangle: return "Rectangle";
    case WidgetNodeType::Ellipse: return "Ellipse";
    case WidgetNodeType::Image: return "Image";
    case WidgetNodeType::Frame: break;
  }
  return "Frame";
}

// The picture of an image node, checked and stored; the layer's fills
// become that one image.
std::expected<void, CommandError> place_widget_image(doc::Document& document, doc::Node& layer,
                                                     const WidgetNode& node) {
  // The checked drawing still holds the data with the plugin's own spaces around it, so they are
  // trimmed again before decoding.
  auto bytes = base::base64_decode(base::utf8::trim_white_space(node.data));
  if (!bytes) return std::unexpected(invalid(kWidgetRender, "an image's `data`: " + bytes.error()));
  if (bytes->size() > kImageMaxBytes)
    return std::unexpected(invalid(kWidgetRender, fmt::format("an image is larger than {} KB", kImageMaxBytes / 1024)));
  // The picture comes from a plugin: the whole of it must decode before it
  // is kept, not only its header.
  const bool decodes = render::decode_image(*bytes, document.color_profile).has_value();
  // `std::move` gives the bytes away, so the trial decode has to run before this call. Its result
  // is reported only after the store's error and the side limit, so a picture that is too large is
  // refused for its size first.
  auto added = format::add_image(document, std::move(*bytes));
  if (!added) return std::unexpected(invalid(kWidgetRender, added.error().text()));
  if (added->width > kImageMaxSide || added->height > kImageMaxSide)
    return std::unexpected(
        invalid(kWidgetRender, fmt::format("an image is larger than {} pixels on a side", kImageMaxSide)));
  if (!decodes) return std::unexpected(invalid(kWidgetRender, "an image's picture could not be decoded"));
  // Each side is chosen on its own: a 640 by 480 picture with `width` 320 and no `height` gives a
  // layer of 320 by 480. This replaces the 100 by 100 that `create_widget_layer` starts with.
  layer.width = node.width.value_or(added->width);
  layer.height = node.height.value_or(added->height);
  layer.fills = {doc::Paint{.kind = doc::ImagePaint{.image = added->hash, .scale_mode = doc::ScaleMode::Fill}}};
  return {};
}

}  // namespace

// Builds the properties of one node for the setter. With `updating` true the node is the widget
// frame, which may still carry values from an earlier drawing, so those are cleared explicitly; a
// layer just created has its size already and nothing to clear.
Value widget_node_props(const WidgetNode& node, bool updating) {
  json::Object out;
  const bool frame = node.type == WidgetNodeType::Frame;
  const bool text = node.type == WidgetNodeType::Text;
  const bool image = node.type == WidgetNodeType::Image;
  // A missing fill is sent as an empty list, which says "no fill" outright. Images are left out on
  // purpose: `place_widget_image` has already set their fills, and an empty list here would wipe
  // the picture.
  if (frame || node.type == WidgetNodeType::Rectangle || node.type == WidgetNodeType::Ellipse)
    out.insert("fills", node.fill ? colour_list(*node.fill) : Value(json::Array{}));
  if (text) {
    if (node.color) out.insert("fills", colour_list(*node.color));
    out.insert("fontSize", Value::f64_or_null(node.size.value_or(14)));
    if (node.bold) out.insert("fontStyle", Value("Bold"));
    // With a width the text wraps inside it and only the height follows the content; without one
    // both sides follow the text.
    out.insert("textAutoResize", Value(node.width ? "height" : "widthAndHeight"));
  }
  if (node.stroke) {
    out.insert("strokes", colour_list(*node.stroke));
    out.insert("strokeWeight", Value::f64_or_null(node.stroke_weight.value_or(1)));
  } else if (updating) {
    // The last drawing may have given the frame a stroke that this one no longer has.
    out.insert("strokes", Value(json::Array{}));
  }
  if (frame || node.type == WidgetNodeType::Rectangle || image)
    out.insert("cornerRadius", Value::f64_or_null(node.radius.value_or(0)));
  out.insert("opacity", Value::f64_or_null(node.opacity.value_or(1)));
  if (frame) {
    if (!node.layout) {
      // A null turns auto-layout off, also when an earlier drawing had turned it on. Gap, padding
      // and alignment given without a layout are not passed on.
      out.insert("layout", Value());
    } else {
      out.insert("layout", Value(*node.layout == WidgetLayout::Horizontal ? "horizontal" : "vertical"));
      out.insert("gap", Value::f64_or_null(node.gap.value_or(0)));
      out.insert("padding", Value::f64_or_null(node.padding.value_or(0)));
      out.insert("crossAlign", Value(align_word(node.align.value_or(WidgetAlign::Center))));
      out.insert("mainAlign", Value(align_word(node.justify.value_or(WidgetAlign::Min))));
      // A side the plugin gave is fixed and the other wraps its content: `width` 300 with no
      // `height` gives "fixed" across and "hug" down.
      out.insert("sizingH", Value(node.width ? "fixed" : "hug"));
      out.insert("sizingV", Value(node.height ? "fixed" : "hug"));
    }
  }
  if (updating) {
    if (node.width) out.insert("width", Value::f64_or_null(*node.width));
    if (node.height) out.insert("height", Value::f64_or_null(*node.height));
  }
  return Value(std::move(out));
}

// Adds one node and, by recursion, everything below it. The layer must be in the document before
// its properties are applied, since the setter finds it by id, and before its children are made,
// since they are inserted under that id.
std::expected<void, CommandError> create_widget_layer(doc::Document& document, NodeId parent, const WidgetNode& node) {
  const doc::NodeType type = layer_type(node.type);
  doc::NodeKind kind = doc::NodeKind::of_type(type);
  if (auto* t = std::get_if<doc::NodeKind::Text>(&kind.value)) t->characters = node.text;
  const std::string name = node.name.empty() ? std::string(default_name(node.type)) : node.name;
  auto id = document.new_node_id();
  if (!id) return std::unexpected(doc::command_error_from(id.error()));
  doc::Node layer = new_named_node(*id, std::move(kind), name, node.width.value_or(100), node.height.value_or(100));
  // No rotation or scale, just a shift by `x` and `y`, each 0 when absent.
  layer.transform = geom::Transform{1, 0, 0, 1, node.x.value_or(0), node.y.value_or(0)};
  // The next drawing removes these layers, so an edit made to them by hand would be lost.
  layer.locked = true;
  if (!node.target.empty()) layer.rare_mut().plugin_data[std::string(kWidgetTargetKey)] = node.target;
  // Has to come before the insert, which moves `layer` away: the picture's size and fill are
  // written to the local node.
  if (node.type == WidgetNodeType::Image)
    if (auto placed = place_widget_image(document, layer, node); !placed) return placed;
  if (auto inserted = doc::insert_node(document, std::move(layer), parent); !inserted)
    return std::unexpected(doc::command_error_from(inserted.error()));
  if (auto set = props::apply_node_props(kWidgetRender, document, *id, widget_node_props(node, false)); !set)
    return set;
  for (const WidgetNode& child : node.children)
    if (auto made = create_widget_layer(document, *id, child); !made) return made;
  return {};
}

std::expected<void, CommandError> render_widget_layers(doc::Document& document, NodeId widget,
                                                       std::string_view plugin_id, const WidgetRender& drawing,
                                                       const pathops::CommitSteps& commit) {
  // Taken before the first change, because the commit at the end compares the document with it.
  const doc::Document before = document.clone_parts();
  const doc::Node* frame = document.node(widget);
  if (!frame) return std::unexpected(invalid(kWidgetRender, "the widget was removed while its plugin ran"));
  const auto& data = frame->rare().plugin_data;
  const auto owner = data.find(kWidgetDataKey);
  // The end test stands before `owner->second` so that a frame without widget data is refused
  // rather than read through an end iterator.
  if (!frame->is(doc::NodeType::Frame) || owner == data.end() || owner->second != plugin_id)
    return std::unexpected(invalid(kWidgetRender, "the layer is no longer this plugin's widget"));
  // The ids are copied because `remove_node` changes the very list the loop would be walking.
  const std::vector<NodeId> children(frame->children.begin(), frame->children.end());
  for (NodeId child : children)
    if (auto removed = doc::remove_node(document, child); !removed)
      return std::unexpected(doc::command_error_from(removed.error()));
  if (auto set = props::apply_node_props(kWidgetRender, document, widget, widget_node_props(drawing.root, true)); !set)
    return set;
  // Fetched again for writing: `frame` is a const pointer taken before the removals and the setter
  // changed the document.
  auto node = document.node_mut(widget);
  if (!node) return std::unexpected(doc::command_error_from(node.error()));
  (*node)->locked = false;
  // An empty name or an absent state leaves the stored one as it was, so a plugin can redraw
  // without sending either.
  if (!drawing.root.name.empty()) (*node)->name = drawing.root.name;
  if (drawing.state) (*node)->rare_mut().plugin_data[std::string(kWidgetStateKey)] = json::to_string(*drawing.state);
  for (const WidgetNode& child : drawing.root.children)
    if (auto made = create_widget_layer(document, widget, child); !made) return made;
  (void)pathops::commit_document(document, before, commit);
  return {};
}

// Lists each target once, in the order of the subtree: "ok", "cancel", "ok" gives "ok", "cancel".
// A target set on the drawing's root does not show up through rendering, as `render_widget_layers`
// stores targets for the layers below it and not for the frame.
std::vector<std::string> widget_targets(const doc::Document& document, NodeId widget) {
  std::vector<std::string> out;
  for (NodeId id : doc::subtree_ids(document, widget)) {
    const doc::Node* n = document.node(id);
    if (!n) continue;
    const auto& data = n->rare().plugin_data;
    const auto target = data.find(kWidgetTargetKey);
    if (target == data.end()) continue;
    if (std::find(out.begin(), out.end(), target->second) == out.end()) out.push_back(target->second);
  }
  return out;
}

}  // namespace sketvane::engine
