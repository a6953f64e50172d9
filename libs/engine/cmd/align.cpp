// Lining layers up against each other, spacing them evenly, packing them
// edge to edge, laying them out in a tidy grid, snapping them to whole
// pixels and changing their stacking order. Every decision is made on the
// layers' page-space boxes and every move goes through
// `move_by_page_offset`, so the transforms of their ancestors never matter.

#include <algorithm>
#include <cmath>
#include <compare>
#include <cstddef>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string_view>
#include <vector>

#include "doc/tree/geometry.hpp"
#include "doc/tree/tree.hpp"
#include "engine/cmd/transform_p.hpp"
#include "engine/core/args.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"
#include "engine/support/structure_helpers.hpp"
#include "geom/bounds.hpp"

namespace sketvane::engine::arrange_cmd {
namespace {

enum class AlignMode { Left, HCenter, Right, Top, VCenter, Bottom };
enum class Axis { Horizontal, Vertical };
enum class StackMode { Front, Forward, Backward, Back };

// The document and the topmost targets of a command, none of them inside
// another, in the targets' order.
struct Targets {
  doc::Document* document = nullptr;
  std::vector<NodeId> layers;
};

std::expected<Targets, CommandError> topmost_targets(Engine& engine, std::string_view name, const Value& args) {
  auto targets = target_ids(name, engine, args);
  if (!targets) return std::unexpected(targets.error());
  auto d = active_doc_mut(engine);
  if (!d) return std::unexpected(d.error());
  return Targets{*d, topmost_ids(**d, *targets)};
}

// A layer with its page-space box.
struct Placed {
  NodeId id = 0;
  geom::Bounds box;
};

// The layers that have a box, in the given order; the others take no part.
std::vector<Placed> placed(const doc::Document& d, std::span<const NodeId> ids) {
  std::vector<Placed> out;
  for (NodeId id : ids)
    if (auto b = doc::world_bounds(d, id)) out.push_back({id, *b});
  return out;
}

// Sorts by a coordinate of the box in the IEEE total order, so that a NaN
// can't upset the sort; equal keys keep their order.
template <class Key>
void sort_by(std::vector<Placed>& entries, Key key) {
  std::stable_sort(entries.begin(), entries.end(),
                   [&](const Placed& p, const Placed& q) { return std::strong_order(key(p.box), key(q.box)) < 0; });
}

double axis_min(const geom::Bounds& b, Axis axis) { return axis == Axis::Horizontal ? b.x0 : b.y0; }
double axis_max(const geom::Bounds& b, Axis axis) { return axis == Axis::Horizontal ? b.x1 : b.y1; }

std::expected<void, CommandError> move_along(doc::Document& d, NodeId id, Axis axis, double by) {
  return axis == Axis::Horizontal ? move_by_page_offset(d, id, by, 0) : move_by_page_offset(d, id, 0, by);
}

// What a lone layer lines up with: its parent's box. On a page (or with no
// parent) there is nothing to line up with; a parent that is gone or has no
// box gives the empty box at the origin.
std::optional<geom::Bounds> parent_box(const doc::Document& d, NodeId id) {
  const doc::Node* n = d.node(id);
  if (!n || !n->parent) return std::nullopt;
  const doc::Node* p = d.node(*n->parent);
  if (p && p->is(doc::NodeType::Page)) return std::nullopt;
  return doc::world_bounds(d, *n->parent).value_or(geom::Bounds{});
}

CommandResult align(Engine& engine, const Value& args, AlignMode mode) {
  auto t = topmost_targets(engine, "align", args);
  if (!t) return std::unexpected(t.error());
  doc::Document& d = *t->document;
  if (t->layers.empty()) return ok_result();
  std::optional<geom::Bounds> box;
  if (t->layers.size() == 1) {
    if (!d.node(t->layers.front())) return std::unexpected(CommandError::no_such_node(t->layers.front()));
    box = parent_box(d, t->layers.front());
    if (!box) return ok_result();
  } else {
    box = doc::nodes_bounds(d, t->layers).value_or(geom::Bounds{});
  }
  for (const Placed& p : placed(d, t->layers)) {
    const geom::Bounds& b = p.box;
    double dx = 0;
    double dy = 0;
    switch (mode) {
      case AlignMode::Left: dx = box->x0 - b.x0; break;
      case AlignMode::HCenter: dx = (box->x0 + box->x1) / 2 - (b.x0 + b.x1) / 2; break;
      case AlignMode::Right: dx = box->x1 - b.x1; break;
      case AlignMode::Top: dy = box->y0 - b.y0; break;
      case AlignMode::VCenter: dy = (box->y0 + box->y1) / 2 - (b.y0 + b.y1) / 2; break;
      case AlignMode::Bottom: dy = box->y1 - b.y1; break;
    }
    if (auto r = move_by_page_offset(d, p.id, dx, dy); !r) return std::unexpected(r.error());
  }
  return ok_result();
}

// Lays the layers out along the axis from the first one on, `spacing`
// apart, or with the gaps evened out between the outer two when no spacing
// is given.
CommandResult distribute(Engine& engine, const Value& args, Axis axis, std::optional<double> spacing) {
  auto t = topmost_targets(engine, "distribute", args);
  if (!t) return std::unexpected(t.error());
  doc::Document& d = *t->document;
  if (t->layers.size() < 3 && !spacing) return ok_result();
  std::vector<Placed> entries = placed(d, t->layers);
  if (entries.empty()) return ok_result();
  sort_by(entries, [axis](const geom::Bounds& b) { return axis_min(b, axis); });
  double gap = 0;
  if (spacing) {
    gap = *spacing;
  } else {
    double total = 0;
    for (const Placed& p : entries) total += axis_max(p.box, axis) - axis_min(p.box, axis);
    const double span = axis_max(entries.back().box, axis) - axis_min(entries.front().box, axis);
    gap = (span - total) / static_cast<double>(std::max<std::size_t>(entries.size() - 1, 1));
  }
  double cursor = axis_min(entries.front().box, axis);
  for (const Placed& p : entries) {
    if (auto r = move_along(d, p.id, axis, cursor - axis_min(p.box, axis)); !r) return std::unexpected(r.error());
    cursor += axis_max(p.box, axis) - axis_min(p.box, axis) + gap;
  }
  return ok_result();
}

// The room a tidy grid leaves between cells when none is asked for: the
// widest average gap of the rows of two or more, and never under 10.
double tidy_spacing(const std::vector<std::vector<Placed>>& rows) {
  double spacing = 10;
  for (const auto& row : rows) {
    if (row.size() < 2) continue;
    double x0 = std::numeric_limits<double>::infinity();
    double x1 = -std::numeric_limits<double>::infinity();
    double widths = 0;
    for (const Placed& p : row) {
      x0 = std::min(x0, p.box.x0);
      x1 = std::max(x1, p.box.x1);
      widths += p.box.width();
    }
    spacing = std::max(spacing, (x1 - x0 - widths) / static_cast<double>(row.size() - 1));
  }
  return spacing;
}

// Rows top to bottom: a layer joins the row begun last when its vertical
// centre lies strictly inside some member of that row.
std::vector<std::vector<Placed>> tidy_rows(std::vector<Placed> entries) {
  sort_by(entries, [](const geom::Bounds& b) { return b.y0; });
  std::vector<std::vector<Placed>> rows;
  for (const Placed& p : entries) {
    const double centre = (p.box.y0 + p.box.y1) / 2;
    const bool joins = !rows.empty() && std::any_of(rows.back().begin(), rows.back().end(), [&](const Placed& q) {
      return q.box.y0 < centre && centre < q.box.y1;
    });
    if (joins) {
      rows.back().push_back(p);
    } else {
      rows.push_back({p});
    }
  }
  for (auto& row : rows)
    if (row.size() > 1) sort_by(row, [](const geom::Bounds& b) { return b.x0; });
  return rows;
}

CommandResult stack(Engine& engine, const Value& args, StackMode mode) {
  auto t = topmost_targets(engine, "arrange", args);
  if (!t) return std::unexpected(t.error());
  doc::Document& d = *t->document;
  const std::vector<NodeId> layers = in_layer_order(d, t->layers);
  const std::set<NodeId> targets(layers.begin(), layers.end());
  const bool top_down = mode == StackMode::Front || mode == StackMode::Forward;
  std::vector<NodeId> visit = layers;
  if (top_down) std::reverse(visit.begin(), visit.end());
  for (NodeId id : visit) {
    const doc::Node* n = d.node(id);
    if (!n) return std::unexpected(CommandError::no_such_node(id));
    if (!n->parent) continue;
    const doc::Node* p = d.node(*n->parent);
    if (!p) return std::unexpected(CommandError::no_such_node(*n->parent));
    const std::vector<NodeId>& siblings = p->children;
    const auto found = std::find(siblings.begin(), siblings.end(), id);
    const std::size_t i = found == siblings.end() ? 0 : static_cast<std::size_t>(found - siblings.begin());
    const std::size_t count = siblings.size();
    std::size_t to = i;
    switch (mode) {
      case StackMode::Front: to = count == 0 ? 0 : count - 1; break;
      case StackMode::Forward:
        if (i + 1 < count && !targets.contains(siblings[i + 1])) to = i + 1;
        break;
      case StackMode::Backward:
        if (i > 0 && i - 1 < count && !targets.contains(siblings[i - 1])) to = i - 1;
        break;
      case StackMode::Back: to = 0; break;
    }
    if (auto r = doc::reorder_node(d, id, to); !r) return std::unexpected(doc::command_error_from(r.error()));
  }
  if (mode == StackMode::Forward || mode == StackMode::Backward) return ok_result();
  // The main pass leaves several targets of one parent in the reverse of
  // their old order; put them back in it, on top or at the bottom.
  std::map<NodeId, std::size_t> next_bottom;
  for (NodeId id : layers) {
    const doc::Node* n = d.node(id);
    if (!n || !n->parent) continue;
    const std::size_t to = mode == StackMode::Front ? std::numeric_limits<std::size_t>::max()
                                                    : next_bottom[*n->parent]++;
    if (auto r = doc::reorder_node(d, id, to); !r) return std::unexpected(doc::command_error_from(r.error()));
  }
  return ok_result();
}

// Whole numbers, halves away from zero; a positive size stays at least 1.
double rounded_size(double v) {
  const double r = std::round(v);
  return v > 0 ? std::max(r, 1.0) : std::max(r, 0.0);
}

}  // namespace

CommandResult align_left(Engine& engine, const Value& args) { return align(engine, args, AlignMode::Left); }
CommandResult align_hcenter(Engine& engine, const Value& args) { return align(engine, args, AlignMode::HCenter); }
CommandResult align_right(Engine& engine, const Value& args) { return align(engine, args, AlignMode::Right); }
CommandResult align_top(Engine& engine, const Value& args) { return align(engine, args, AlignMode::Top); }
CommandResult align_vcenter(Engine& engine, const Value& args) { return align(engine, args, AlignMode::VCenter); }
CommandResult align_bottom(Engine& engine, const Value& args) { return align(engine, args, AlignMode::Bottom); }

CommandResult distribute_horizontal(Engine& engine, const Value& args) {
  return distribute(engine, args, Axis::Horizontal, arg_number_opt(args, "spacing"));
}
CommandResult distribute_vertical(Engine& engine, const Value& args) {
  return distribute(engine, args, Axis::Vertical, arg_number_opt(args, "spacing"));
}

// Packing is distributing with no room between the layers, whatever the
// arguments say, also when no argument object came at all.
CommandResult pack_horizontal(Engine& engine, const Value& args) {
  return distribute(engine, args, Axis::Horizontal, 0.0);
}
CommandResult pack_vertical(Engine& engine, const Value& args) {
  return distribute(engine, args, Axis::Vertical, 0.0);
}

CommandResult tidy(Engine& engine, const Value& args) {
  auto t = topmost_targets(engine, "arrange.tidy", args);
  if (!t) return std::unexpected(t.error());
  doc::Document& d = *t->document;
  std::vector<Placed> entries = placed(d, t->layers);
  if (entries.empty()) return ok_result();
  double cell_w = 0;
  double cell_h = 0;
  double origin_x = std::numeric_limits<double>::infinity();
  double origin_y = std::numeric_limits<double>::infinity();
  for (const Placed& p : entries) {
    cell_w = std::max(cell_w, p.box.width());
    cell_h = std::max(cell_h, p.box.height());
    origin_x = std::min(origin_x, p.box.x0);
    origin_y = std::min(origin_y, p.box.y0);
  }
  const auto rows = tidy_rows(std::move(entries));
  const double spacing = arg_number_or(args, "spacing", tidy_spacing(rows));
  for (std::size_t r = 0; r < rows.size(); ++r) {
    for (std::size_t c = 0; c < rows[r].size(); ++c) {
      const Placed& p = rows[r][c];
      const double x = origin_x + static_cast<double>(c) * (cell_w + spacing);
      const double y = origin_y + static_cast<double>(r) * (cell_h + spacing);
      if (auto moved = move_by_page_offset(d, p.id, x - p.box.x0, y - p.box.y0); !moved)
        return std::unexpected(moved.error());
    }
  }
  return ok_result();
}

// Every target, not only the topmost: a layer inside another selected one
// has its own position and size to snap.
CommandResult round_to_pixels(Engine& engine, const Value& args) {
  auto targets = target_ids("arrange.roundToPixels", engine, args);
  if (!targets) return std::unexpected(targets.error());
  auto d = active_doc_mut(engine);
  if (!d) return std::unexpected(d.error());
  for (NodeId id : *targets) {
    doc::Node* n = (*d)->get_node_mut(id);
    if (!n) return std::unexpected(CommandError::no_such_node(id));
    n->transform.e = std::round(n->transform.e);
    n->transform.f = std::round(n->transform.f);
    n->width = rounded_size(n->width);
    n->height = rounded_size(n->height);
  }
  return ok_result();
}

CommandResult bring_to_front(Engine& engine, const Value& args) { return stack(engine, args, StackMode::Front); }
CommandResult bring_forward(Engine& engine, const Value& args) { return stack(engine, args, StackMode::Forward); }
CommandResult send_backward(Engine& engine, const Value& args) { return stack(engine, args, StackMode::Backward); }
CommandResult send_to_back(Engine& engine, const Value& args) { return stack(engine, args, StackMode::Back); }

}  // namespace sketvane::engine::arrange_cmd
