// Resizing layers to a given width and height about an anchor point, and
// the size change of one layer that brings its content along.

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json/value.hpp"
#include "doc/tree/geometry.hpp"
#include "engine/cmd/structure_p.hpp"
#include "engine/core/args.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"

namespace sketvane::engine::structure_cmd {

namespace {

using doc::NodeType;

// Kept in one constant because it is handed to the target lookup, which needs the name of the
// running command.
constexpr std::string_view kResize = "transform.resize";

// The share of the box that stays in place, horizontally and vertically.
std::pair<double, double> anchor_fractions(std::string_view name) {
  // Lowers a copy of the name, ASCII letters only, so "BR" and "br" both find the bottom-right
  // entry.
  std::string s(name);
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  static constexpr std::array<std::pair<std::string_view, std::pair<double, double>>, 9> kAnchors{{
      {"tl", {0, 0}},
      {"t", {0.5, 0}},
      {"tr", {1, 0}},
      {"l", {0, 0.5}},
      {"c", {0.5, 0.5}},
      {"r", {1, 0.5}},
      {"bl", {0, 1}},
      {"b", {0.5, 1}},
      {"br", {1, 1}},
  }};
  for (const auto& [key, fractions] : kAnchors)
    if (key == s) return fractions;
  // An unknown name is no error: it acts like "tl", whose fractions are zero, so the layer's
  // origin stays put.
  return {0, 0};
}

}  // namespace

CommandResult resize_layers(Engine& engine, const Value& args) {
  auto targets = target_ids(kResize, engine, args);
  if (!targets) return std::unexpected(targets.error());
  const auto [fx, fy] = anchor_fractions(arg_str(args, "anchor").value_or("tl"));
  const std::optional<double> width_arg = arg_number_opt(args, "width");
  const std::optional<double> height_arg = arg_number_opt(args, "height");
  auto dm = active_doc_mut(engine);
  if (!dm) return std::unexpected(dm.error());
  doc::Document& d = **dm;
  for (NodeId id : *targets) {
    const doc::Node* n = d.node(id);
    if (!n) return std::unexpected(CommandError::no_such_node(id));
    // Both old sizes are read before the resize, because the anchor shift further down is worked
    // out from old minus new.
    const double old_w = n->width;
    const double old_h = n->height;
    // A missing argument keeps the present size and a negative one is raised to zero: a width of
    // -5 becomes 0.
    const double width = std::max(width_arg.value_or(old_w), 0.0);
    const double height = std::max(height_arg.value_or(old_h), 0.0);
    std::vector<std::pair<NodeId, geom::Transform>> kept;
    // Recorded before anything moves, so that a section's children can be put back where they were
    // on the page.
    if (n->is(NodeType::Section)) kept = props::child_page_transforms(d, id);
    if (auto r = resize_node(d, id, width, height); !r) return std::unexpected(r.error());
    doc::Node* w = d.get_node_mut(id);
    geom::Transform& t = w->transform;
    // The anchor's drift, turned by the layer's own matrix into its parent's coordinates.
    // Unrotated and centred, 100 wide to 60 gives 40 * 0.5 = 20, so the left edge moves right by
    // 20 and the centre stays.
    const double dx = t.a * (old_w - w->width) * fx + t.c * (old_h - w->height) * fy;
    const double dy = t.b * (old_w - w->width) * fx + t.d * (old_h - w->height) * fy;
    // Both offsets are applied or neither, so an overflow cannot move the layer along one axis
    // alone.
    if (std::isfinite(t.e + dx) && std::isfinite(t.f + dy)) {
      t.e += dx;
      t.f += dy;
    }
    // Only an axis that was named becomes fixed; the other keeps its sizing mode.
    if (width_arg || height_arg) {
      doc::ChildLayout& cl = w->child_layout.mut();
      if (width_arg) cl.sizing_h = doc::Sizing::Fixed;
      if (height_arg) cl.sizing_v = doc::Sizing::Fixed;
    }
    // Only a given height stops the text from resizing itself; a width alone, or no size at all,
    // leaves the height following the text.
    if (auto* text = w->as<doc::NodeKind::Text>())
      text->auto_resize = height_arg ? doc::TextAutoResize::None : doc::TextAutoResize::Height;
    // Must come after the anchor shift: the section's transform has to be final before its
    // children are placed against it.
    for (const auto& [child, page] : kept) {
      if (auto r = doc::set_world_transform(d, child, page); !r) return std::unexpected(doc::command_error_from(r.error()));
    }
  }
  return ok_result();
}

}  // namespace sketvane::engine::structure_cmd
