// Commands that edit a layer's fill and stroke paints: one paint in place,
// a paint added on top or taken away, whole lists emptied or swapped,
// entries reordered, and the stroke's brush.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "base/json/typed_codec.hpp"
#include "base/json/value.hpp"
#include "doc/paint/blend.hpp"
#include "doc/paint/paint_json.hpp"
#include "doc/tree/document.hpp"
#include "doc/values/geometry_json.hpp"
#include "engine/cmd/edit_p.hpp"
#include "engine/cmd/list_items_p.hpp"
#include "engine/core/args.hpp"
#include "engine/core/cmd_args.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/style_args.hpp"
#include "engine/props/node_props.hpp"
#include "engine/props/value_readers.hpp"

namespace sketvane::engine::edit_cmd {

namespace {

using base::json::Object;

constexpr std::string_view kInvalidPaint = "invalid paint";

constexpr doc::Color kDefaultFillGrey{217.0f / 255.0f, 217.0f / 255.0f, 217.0f / 255.0f, 1};
constexpr doc::Color kWhite{1, 1, 1, 1};
constexpr doc::Color kBlack{0, 0, 0, 1};

// Only the kind is given, so opacity, visibility and blend mode keep the defaults of doc::Paint.
doc::Paint solid(doc::Color c) { return doc::Paint{.kind = doc::SolidPaint{c}}; }

// The paint a new fill gets: white for frame-like containers that usually
// stand for a screen or a card, light grey for everything else.
doc::Paint default_fill(doc::NodeType type) {
  using doc::NodeType;
  const bool white = type == NodeType::Frame || type == NodeType::Component ||
                     type == NodeType::ComponentSet || type == NodeType::Instance;
  return solid(white ? kWhite : kDefaultFillGrey);
}

// A new stroke is black whatever the layer is; only fills look at the node type.
doc::Paint default_paint(bool fill, doc::NodeType type) { return fill ? default_fill(type) : solid(kBlack); }

const doc::SharedList<doc::Paint>& paints_of(const doc::Node& n, bool fill) { return fill ? n.fills : n.strokes; }
std::vector<doc::Paint>& paints_mut(doc::Node& n, bool fill) { return fill ? n.fills.mut() : n.strokes.mut(); }

// Shared by fill.set, stroke.set and fill.pattern. Arguments are read before the document is
// opened for editing. A paint that does not read fails the command, while a color, opacity or
// visibility that does not read leaves its optional empty and that part of the paint as it was.
CommandResult set_paint(Engine& engine, const Value& args, bool fill) {
  const std::string_view command = fill ? "fill.set" : "stroke.set";
  auto targets = target_ids(command, engine, args);
  if (!targets) return std::unexpected(targets.error());
  std::optional<std::uint64_t> index;
  // An index that is not a number counts as no index, so the edit falls on the last paint in the
  // list.
  if (const Value* v = arg_value(args, "index"))
    if (auto n = value_as_number(*v)) index = list_index_from_number(*n);
  std::optional<doc::Paint> paint;
  if (const Value* v = arg_value(args, "paint")) {
    paint = value_as_paint(*v);
    if (!paint) return std::unexpected(CommandError::invalid_params(command, kInvalidPaint));
  }
  std::optional<doc::Color> color;
  if (const Value* v = arg_value(args, "color")) color = value_as_color(*v);
  std::optional<double> opacity;
  std::optional<bool> visible;
  if (const Value* v = arg_value(args, "opacity")) opacity = value_as_number(*v);
  if (const Value* v = arg_value(args, "visible")) visible = value_as_bool(*v);
  std::optional<doc::BlendMode> blend;
  if (auto name = arg_str(args, "blend")) blend = doc::parse_blend_mode(*name);

  auto d = active_doc_mut(engine);
  if (!d) return std::unexpected(d.error());
  for (NodeId id : *targets) {
    auto n = (*d)->node_mut(id);
    if (!n) return std::unexpected(CommandError::no_such_node(id));
    doc::Node& node = **n;
    // An empty list gets one paint first, so there is an entry to edit. That fill is grey for
    // every node type, unlike the one fill.add makes, which is white for frames.
    if (paints_of(node, fill).empty()) paints_mut(node, fill).push_back(solid(fill ? kDefaultFillGrey : kBlack));
    // The last entry is the top paint and the default target: with three paints and no index this
    // gives 2. The list holds at least one paint by now, so the subtraction can't wrap below zero.
    const std::uint64_t at = index.value_or(paints_of(node, fill).size() - 1);
    if (at >= paints_of(node, fill).size())
      return std::unexpected(CommandError::invalid_params_with(command, fmt::format("no paint at index {}", at)));
    // This has to be a copy, since the lines below overwrite the same slot and the old paint is
    // still needed afterwards.
    const doc::Paint previous = paints_of(node, fill)[at];
    doc::Paint& p = paints_mut(node, fill)[at];
    // The order sets which argument wins. A whole paint replaces the entry first, then the single
    // fields are laid over it, so a call with both "paint" and "opacity" ends with the given
    // opacity on the new paint.
    if (paint) p = *paint;
    if (color) {
      // The color's alpha moves into the paint's opacity and the solid itself stays opaque, so
      // transparency isn't applied twice. Alpha 0.5 gives a solid with alpha 1 and paint opacity
      // 0.5, which an "opacity" argument then overrides. An opaque color leaves the opacity alone:
      // a paint at 0.3 stays at 0.3.
      p.kind = doc::SolidPaint{doc::Color{color->r, color->g, color->b, 1}};
      if (color->a < 1) p.opacity = color->a;
    }
    if (opacity) p.opacity = static_cast<float>(props::opacity_from_number(*opacity));
    if (visible) p.visible = *visible;
    if (blend) p.blend = *blend;
    // Runs after the edits, because it is handed the node with the new paint already in place
    // together with the copy of the old one.
    rekey_stop_bindings(node, fill, at, previous);
    // A direct edit ends the layer's link to its fill or stroke style, and only the one that was
    // edited. The link is looked up through the read-only accessor first, so the mutable one is
    // used only when there is a link to drop.
    auto& styles = node.rare().styles;
    if (fill ? styles.fill.has_value() : styles.stroke.has_value()) {
      auto& s = node.rare_mut().styles;
      (fill ? s.fill : s.stroke).reset();
    }
  }
  return ok_result();
}

// Adding appends to the end of the list, which is the top of the stack; removing takes out one
// entry per layer. The two modes read different arguments: "paint" or "color" when adding, "index"
// when removing.
CommandResult edit_paint_list(Engine& engine, const Value& args, bool fill, bool add) {
  const std::string_view command = fill ? "fill" : "stroke";
  const ListKind list = fill ? ListKind::Fills : ListKind::Strokes;
  auto targets = target_ids(command, engine, args);
  if (!targets) return std::unexpected(targets.error());
  std::optional<std::uint64_t> index;
  std::optional<doc::Paint> given;
  if (add) {
    const Value* v = arg_value(args, "paint");
    // "paint" wins when both are given. Either one goes through the same paint reader, so here a
    // color that does not read is an error, whereas set_paint passes over it.
    if (!v) v = arg_value(args, "color");
    if (v) {
      given = value_as_paint(*v);
      if (!given) return std::unexpected(CommandError::invalid_params(command, kInvalidPaint));
    }
  } else if (arg_value(args, "index")) {
    // An index that is present but not a valid count fails the command, rather than falling back
    // to the top paint.
    auto i = arg_count(command, args, "index");
    if (!i) return std::unexpected(i.error());
    index = *i;
  }
  auto d = active_doc_mut(engine);
  if (!d) return std::unexpected(d.error());
  for (NodeId id : *targets) {
    auto n = (*d)->node_mut(id);
    if (!n) return std::unexpected(CommandError::no_such_node(id));
    doc::Node& node = **n;
    if (add) {
      // A given paint goes to every target alike, but the default is chosen layer by layer: one
      // call on a frame and a rectangle adds white to the first and grey to the second.
      paints_mut(node, fill).push_back(given.value_or(default_paint(fill, node.type())));
      continue;
    }
    // Without an index the top paint goes. A list that holds no entry at
    // the index is left as it is, so a short list on one layer never
    // blocks the removal on the others.
    const std::size_t size = paints_of(node, fill).size();
    // The size check keeps an empty list from turning 0 - 1 into a huge unsigned index. With three
    // paints and no index, entry 2 goes.
    remove_list_items(node, list, index.value_or(size == 0 ? 0 : size - 1));
  }
  return ok_result();
}

// The pattern paint's optional arguments; a value that does not read fails
// with the argument's name and the reader's message.
template <class T>
[[nodiscard]] std::expected<T, CommandError> pattern_arg(const Value& args, std::string_view key, T fallback) {
  const Value* v = arg_value(args, key);
  if (!v) return fallback;
  auto read = base::json::from_value<T>(*v);
  if (!read)
    return std::unexpected(
        CommandError::invalid_params_with("fill.pattern", fmt::format("`{}`: {}", key, read.error().to_string())));
  return std::move(*read);
}

}  // namespace

// Checks the source and builds a pattern paint, then leaves the edit to set_paint. Everything up
// to that call reads the document through a const reference, so a rejected argument leaves the
// layers untouched.
CommandResult fill_pattern(Engine& engine, const Value& args) {
  constexpr std::string_view kCommand = "fill.pattern";
  auto source = arg_node_id_required(kCommand, args, "source");
  if (!source) return std::unexpected(source.error());
  const OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  const doc::Document& document = *tab->document;
  const doc::Node* tile_layer = document.node(*source);
  if (!tile_layer || tile_layer->type() == doc::NodeType::Page)
    return std::unexpected(CommandError::invalid_params(kCommand, "`source` must be a layer"));
  auto targets = target_ids(kCommand, engine, args);
  if (!targets) return std::unexpected(targets.error());
  // Walks from each target up through its parents and refuses if it meets the source. Otherwise
  // the tile would contain the very layer it paints. With source 2 and a target 5 that sits below
  // 2, the climb from 5 arrives at 2 and the command fails; the first step covers a target that is
  // the source itself.
  for (NodeId id : *targets) {
    std::optional<NodeId> at = id;
    // The step limit makes the climb end even if the parent links form a loop.
    for (int step = 0; at && step < 10'000; ++step) {
      if (*at == *source)
        return std::unexpected(
            CommandError::invalid_params(kCommand, "a layer can't be filled with itself or a layer inside it"));
      const doc::Node* n = document.node(*at);
      at = n ? n->parent : std::nullopt;
    }
  }
  doc::PatternPaint pattern{.source = *source};
  auto tile = pattern_arg(args, "tile", doc::PatternTile::Grid);
  if (!tile) return std::unexpected(tile.error());
  auto spacing = pattern_arg(args, "spacing", std::array<double, 2>{0, 0});
  if (!spacing) return std::unexpected(spacing.error());
  auto align = pattern_arg(args, "align", doc::PatternAlign::Start);
  if (!align) return std::unexpected(align.error());
  pattern.tile = *tile;
  pattern.spacing = {(*spacing)[0], (*spacing)[1]};
  pattern.align = *align;
  double scale = arg_number_or(args, "scale", 1);
  // This must come before the clamp, because std::clamp hands NaN straight through. An infinite
  // scale also becomes 1, not 100. Finite values are limited: 0 becomes 0.01 and 1000 becomes 100.
  if (!std::isfinite(scale)) scale = 1;
  pattern.scale = std::clamp(scale, 0.01, 100.0);
  // set_paint takes its input as command arguments, so the finished paint is turned into JSON here
  // and read back there.
  auto paint = base::json::to_value(doc::Paint{.kind = pattern});
  if (!paint) return std::unexpected(CommandError::invalid_params_with(kCommand, paint.error().to_string()));
  Object with_paint;
  // The caller's arguments travel along, so "ids", "index", "opacity", "visible" and "blend" work
  // as they do for fill.set.
  if (args.is_object())
    for (const auto& m : args.as_object()) with_paint.insert(std::string(m.key), m.value);
  with_paint.insert("paint", std::move(*paint));
  return set_paint(engine, Value(std::move(with_paint)), true);
}

CommandResult fill_set(Engine& engine, const Value& args) { return set_paint(engine, args, true); }
CommandResult stroke_set(Engine& engine, const Value& args) { return set_paint(engine, args, false); }
// The first flag picks fills over strokes, the second adding over removing.
CommandResult fill_add(Engine& engine, const Value& args) { return edit_paint_list(engine, args, true, true); }
CommandResult stroke_add(Engine& engine, const Value& args) { return edit_paint_list(engine, args, false, true); }
CommandResult fill_remove(Engine& engine, const Value& args) { return edit_paint_list(engine, args, true, false); }
CommandResult stroke_remove(Engine& engine, const Value& args) {
  return edit_paint_list(engine, args, false, false);
}

CommandResult object_remove_fill(Engine& engine, const Value& args) {
  return edit_each_target(engine, args, "object.removeFill", [](doc::Node& n) -> std::expected<void, CommandError> {
    n.fills = {};
    return {};
  });
}
CommandResult object_remove_stroke(Engine& engine, const Value& args) {
  return edit_each_target(engine, args, "object.removeStroke",
                          [](doc::Node& n) -> std::expected<void, CommandError> {
                            n.strokes = {};
                            return {};
                          });
}
CommandResult object_swap_fill_stroke(Engine& engine, const Value& args) {
  return edit_each_target(engine, args, "object.swapFillStroke",
                          [](doc::Node& n) -> std::expected<void, CommandError> {
                            // The whole lists trade places, so order and count survive: two fills
                            // and no strokes become no fills and two strokes. Settings held in
                            // n.stroke, such as the brush, stay where they are.
                            std::swap(n.fills, n.strokes);
                            return {};
                          });
}

CommandResult stroke_brush(Engine& engine, const Value& args) {
  // With a preset the arguments themselves are the brush record ("ids" is
  // a key the record skips); without one the stroke goes plain.
  auto read = props::parse_brush(arg_value(args, "preset") ? args : Value());
  // Two levels of result are in play: a failed read is an error, while a successful read without a
  // brush means a plain stroke. The brush is parsed once, ahead of the targets, so a bad one
  // changes no layer.
  if (!read) return std::unexpected(CommandError::invalid_params("stroke.brush", props::kBrushValueHelp));
  const std::optional<doc::Brush> brush = std::move(*read);
  return edit_each_target(engine, args, "stroke.brush", [&](doc::Node& n) -> std::expected<void, CommandError> {
    if (!brush) {
      // Looking before calling mut() leaves a stroke that has no brush untouched.
      if (n.stroke->brush) n.stroke.mut().brush.reset();
      return {};
    }
    // A brush needs a stroke paint to show, so a layer without one gets black; existing strokes
    // are kept.
    if (n.strokes.empty()) n.strokes = {solid(kBlack)};
    n.stroke.mut().brush = *brush;
    return {};
  });
}

// "preset" wins over "points", and with neither an empty value is passed on. The choice is wrapped
// as a "widthProfile" property and given to apply_node_props, so this command sets the property
// the same way as any other caller of that function.
CommandResult stroke_width_profile(Engine& engine, const Value& args) {
  constexpr std::string_view kCommand = "stroke.widthProfile";
  const Value* profile = arg_value(args, "preset");
  if (!profile) profile = arg_value(args, "points");
  Object props;
  props.insert("widthProfile", profile ? *profile : Value());
  const Value property_object(std::move(props));
  auto targets = target_ids(kCommand, engine, args);
  if (!targets) return std::unexpected(targets.error());
  auto d = active_doc_mut(engine);
  if (!d) return std::unexpected(d.error());
  // The first layer that fails ends the loop and its error becomes the result.
  for (NodeId id : *targets)
    if (auto r = props::apply_node_props(kCommand, **d, id, property_object); !r) return std::unexpected(r.error());
  return ok_result();
}

}  // namespace sketvane::engine::edit_cmd
