// Auto layout on and off, and the size of one grid track. The layout pass
// of the commit then places the children by the new settings.

#include <algorithm>
#include <cmath>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json/value.hpp"
#include "doc/tree/document.hpp"
#include "engine/cmd/structure_p.hpp"
#include "engine/core/args.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"
#include "engine/props/value_readers.hpp"
#include "geom/bounds.hpp"
#include "pathops/grid_layout.hpp"

namespace sketvane::engine::structure_cmd {

namespace {

using base::json::Array;
using base::json::Object;
using doc::NodeType;

constexpr std::string_view kAdd = "layout.add";
constexpr std::string_view kRemove = "layout.remove";
constexpr std::string_view kSetTrack = "layout.setTrack";

// The inferred gap of a single child, and gap and padding of an empty frame.
constexpr double kDefaultSpace = 10;
// Upper limits for a track's stored value: the first for a fill share, the second for a fixed
// size.
constexpr double kMaxFillShare = 10'000;
constexpr double kMaxFixedTrack = 1'000'000;
// Used in two cases: a fixed track without a given value that the layout has no span for, and a
// value that isn't finite.
constexpr double kFixedTrackFallback = 100;

// Changes only the bytes A to Z, so the result doesn't depend on the locale and the bytes of other
// UTF-8 characters stay as they are.
std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// False for a missing layer, for one that already has a layout, and for types such as rectangles
// or sections. One false among the targets makes add_auto_layout wrap them all.
bool takes_layout_itself(const doc::Node* n) {
  if (!n || n->layout) return false;
  return n->is(NodeType::Frame) || n->is(NodeType::Component) || n->is(NodeType::ComponentSet) ||
         n->is(NodeType::Instance);
}

// The child's box in its parent's coordinates, after its transform. A 100 x 50 child turned by 90
// degrees therefore counts as 50 x 100.
geom::Bounds child_box(const doc::Node& c) {
  return geom::transformed_rect_bounds(c.transform, geom::Bounds{0, 0, c.width, c.height});
}

// Float keys in the total order, so that a NaN sorts without breaking the
// sort's contract.
bool total_less(double p, double q) { return std::strong_order(p, q) < 0; }

// The layout that moves the children least: its direction from the shape of
// their union, its gap from their spacing, its padding from their margins.
doc::AutoLayout inferred_layout(const doc::Document& d, const doc::Node& frame) {
  // These defaults stand as a whole for a frame without children. A single child replaces mode and
  // padding but keeps the gap of 10, as there is no spacing to measure.
  doc::AutoLayout layout;
  layout.gap = kDefaultSpace;
  layout.cross_gap = kDefaultSpace;
  layout.padding = {kDefaultSpace, kDefaultSpace, kDefaultSpace, kDefaultSpace};
  std::vector<geom::Bounds> boxes;
  for (NodeId child : frame.children)
    if (const doc::Node* c = d.node(child)) boxes.push_back(child_box(*c));
  if (boxes.empty()) return layout;
  geom::Bounds u = boxes.front();
  for (const geom::Bounds& b : boxes) u = u.united(b);
  // Strictly taller: a square union, such as 50 x 50 boxes at (0, 0) and (50, 50), becomes a row.
  const bool vertical = u.height() > u.width();
  layout.mode = vertical ? doc::LayoutMode::Vertical : doc::LayoutMode::Horizontal;
  if (boxes.size() > 1) {
    auto start = [&](const geom::Bounds& b) { return vertical ? b.y0 : b.x0; };
    auto end = [&](const geom::Bounds& b) { return vertical ? b.y1 : b.x1; };
    // The gap is measured between neighbours, so the boxes must first be in order along the axis;
    // the frame's child list may have any order.
    std::stable_sort(boxes.begin(), boxes.end(),
                     [&](const geom::Bounds& p, const geom::Bounds& q) { return total_less(start(p), start(q)); });
    double sum = 0;
    // Boxes 100 wide at x = 0, 120 and 250 leave spaces of 20 and 30, so the mean is 25. Overlaps
    // count as negative, and a negative mean becomes a gap of 0.
    for (std::size_t i = 1; i < boxes.size(); ++i) sum += start(boxes[i]) - end(boxes[i - 1]);
    const double mean = sum / static_cast<double>(boxes.size() - 1);
    layout.gap = std::isfinite(mean) ? std::round(std::max(mean, 0.0)) : kDefaultSpace;
  }
  // A child that sticks out of the frame would give a negative margin, which becomes 0. The finite
  // check is needed because std::max(NaN, 0.0) returns the NaN.
  auto margin = [](double v) { return std::isfinite(v) ? std::round(std::max(v, 0.0)) : 0.0; };
  // The order is top, right, bottom, left. A 400 x 100 frame whose children span (0, 20) to (350,
  // 70) gets 20, 50, 30 and 0.
  layout.padding = {margin(u.y0), margin(frame.width - u.x1), margin(frame.height - u.y1), margin(u.x0)};
  return layout;
}

// Any text not listed here, "row" and misspellings included, means horizontal; there is no error
// for an unknown direction.
doc::LayoutMode direction_mode(std::string_view text) {
  const std::string s = ascii_lower(text);
  if (s == "grid") return doc::LayoutMode::Grid;
  if (s == "vertical" || s == "column") return doc::LayoutMode::Vertical;
  return doc::LayoutMode::Horizontal;
}

// The children in reading order: by left edge, or top edge in a column.
std::vector<NodeId> sorted_children(const doc::Document& d, const doc::Node& frame, bool by_top) {
  // A child id without a record gets key 0 and stays in the list, so the result always has the
  // same ids as the frame. Children at x = 250, 0 and 120 come out as second, third, first; equal
  // keys keep their old order.
  std::vector<std::pair<double, NodeId>> keyed;
  for (NodeId child : frame.children) {
    const doc::Node* c = d.node(child);
    double key = 0;
    if (c) key = by_top ? child_box(*c).y0 : child_box(*c).x0;
    keyed.emplace_back(key, child);
  }
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& p, const auto& q) { return total_less(p.first, q.first); });
  std::vector<NodeId> out;
  for (const auto& [key, id] : keyed) out.push_back(id);
  return out;
}

Value id_list(const std::vector<NodeId>& ids) {
  Array out;
  for (NodeId id : ids) out.push_back(Value(id));
  return Value(std::move(out));
}

}  // namespace

// Gives each target a layout if all of them can take one; otherwise wraps all targets in one new
// frame and lays out that frame instead. Answers with the ids of the laid-out frames.
CommandResult add_auto_layout(Engine& engine, const Value& args) {
  auto targets = target_ids(kAdd, engine, args);
  if (!targets) return std::unexpected(targets.error());
  const std::optional<std::string> direction = arg_str(args, "direction");
  const OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());

  std::vector<NodeId> frames = *targets;
  const bool all_frames = std::ranges::all_of(frames, [&](NodeId id) { return takes_layout_itself(tab->document->node(id)); });
  if (!all_frames) {
    // The new frame's id is read from the reply of the wrap command. If wrapping fails, its own
    // error is passed on.
    auto wrapped = wrap_layers(engine, Value(Object{{"ids", id_list(frames)}}), WrapKind::Frame);
    if (!wrapped) return wrapped;
    const Value* id_value = wrapped->find("id");
    const std::optional<NodeId> frame = id_value ? value_as_node_id(*id_value) : std::nullopt;
    if (!frame) return std::unexpected(wrap_failed_error());
    auto d = active_doc_mut(engine);
    if (!d) return std::unexpected(d.error());
    doc::Node* f = (*d)->get_node_mut(*frame);
    if (!f) return std::unexpected(CommandError::no_such_node(*frame));
    // The wrapper is only there to hold the layout: with no fills and no clipping it paints no
    // background and cuts nothing off.
    f->fills = doc::SharedList<doc::Paint>{};
    f->clip = false;
    frames = {*frame};
  }

  auto dm = active_doc_mut(engine);
  if (!dm) return std::unexpected(dm.error());
  doc::Document& d = **dm;
  for (NodeId id : frames) {
    const doc::Node* n = d.node(id);
    if (!n) return std::unexpected(CommandError::no_such_node(id));
    doc::AutoLayout layout = inferred_layout(d, *n);
    // A given direction replaces only the mode. Gap and padding keep their inferred values, so a
    // row with gap 25 that is asked to be vertical becomes a column with gap 25.
    if (direction) layout.mode = direction_mode(*direction);
    // Sorted by the final mode, not the inferred one. A grid is ordered by left edge, like a row.
    std::vector<NodeId> order = sorted_children(d, *n, layout.mode == doc::LayoutMode::Vertical);
    // Everything read through `n` is finished before this call, and an id without a record was
    // refused above.
    doc::Node* w = d.get_node_mut(id);
    w->children = std::move(order);
    w->layout = std::move(layout);
    // The frame hugs what it holds, whatever its sizing was (a frame that
    // filled its parent's layout included); an empty frame shrinks to its
    // padding.
    doc::ChildLayout& cl = w->child_layout.mut();
    cl.sizing_h = doc::Sizing::Hug;
    cl.sizing_v = doc::Sizing::Hug;
  }
  // Selects what now carries the layout: the targets themselves, or the wrapper in their place.
  set_selection(engine, frames);
  return Value(Object{{"ids", id_list(frames)}});
}

CommandResult remove_auto_layout(Engine& engine, const Value& args) {
  auto targets = target_ids(kRemove, engine, args);
  if (!targets) return std::unexpected(targets.error());
  const OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  // The first pass only reads, so an unknown id ends the command before any layer has changed. The
  // second pass clears the layouts and leaves child order and sizing as they are.
  std::vector<NodeId> with_layout;
  for (NodeId id : *targets) {
    const doc::Node* n = tab->document->node(id);
    if (!n) return std::unexpected(CommandError::no_such_node(id));
    if (n->layout) with_layout.push_back(id);
  }
  // Layers without a layout stay untouched, so no empty undo step is kept.
  if (with_layout.empty()) return ok_result();
  auto d = active_doc_mut(engine);
  if (!d) return std::unexpected(d.error());
  for (NodeId id : with_layout) (*d)->get_node_mut(id)->layout = std::nullopt;
  return ok_result();
}

// Sets one row or column of each target grid. Axis, index and sizing are checked before the
// document is opened for editing.
CommandResult set_grid_track(Engine& engine, const Value& args) {
  auto targets = target_ids(kSetTrack, engine, args);
  if (!targets) return std::unexpected(targets.error());
  // A missing axis becomes an empty text, which fails the test below with the same message as a
  // wrong one.
  const std::string axis = ascii_lower(arg_str(args, "axis").value_or(""));
  bool columns = false;
  if (axis == "columns" || axis == "column" || axis == "col" || axis == "x") {
    columns = true;
  } else if (!(axis == "rows" || axis == "row" || axis == "y")) {
    return std::unexpected(CommandError::invalid_params(kSetTrack, "`axis` must be columns or rows"));
  }
  const Value* index_value = arg_value(args, "index");
  const std::optional<double> index_number = index_value ? value_as_number(*index_value) : std::nullopt;
  if (!index_number) return std::unexpected(CommandError::invalid_params(kSetTrack, "`index` must be a number"));
  // Fractions are dropped towards zero, so 1.9 means track 1.
  const double index = std::trunc(*index_number);
  const Value* sizing_value = arg_value(args, "sizing");
  const std::optional<doc::Sizing> sizing = sizing_value ? props::parse_sizing(*sizing_value) : std::nullopt;
  if (!sizing) return std::unexpected(CommandError::invalid_params(kSetTrack, "`sizing` must be fixed, hug or fill"));
  const std::optional<double> value = arg_number_opt(args, "value");
  auto dm = active_doc_mut(engine);
  if (!dm) return std::unexpected(dm.error());
  doc::Document& d = **dm;

  for (NodeId id : *targets) {
    // The tracks as they are laid out now. Their sizes serve below as the default for a fixed
    // track, and their number can exceed the declared one.
    const std::optional<pathops::GridLayout> laid_out = pathops::grid_tracks(d, id);
    std::vector<pathops::TrackSpan> spans;
    if (laid_out) spans = columns ? laid_out->columns : laid_out->rows;
    doc::Node* n = d.get_node_mut(id);
    if (!n) return std::unexpected(CommandError::no_such_node(id));
    if (!n->layout || n->layout->mode != doc::LayoutMode::Grid)
      return std::unexpected(
          CommandError::invalid_params_with(kSetTrack, "node " + std::to_string(id) + " is not a grid auto layout frame"));
    const std::uint64_t declared = columns ? n->layout->grid_columns : n->layout->grid_rows;
    // With two rows declared and three laid out, index 2 is still accepted.
    const std::uint64_t count = std::max<std::uint64_t>(declared, spans.size());
    // Written as a negation so that NaN fails too. The comparison is done in double, before the
    // cast, because converting a number too large for size_t is undefined.
    if (!(index >= 0) || index >= static_cast<double>(count))
      return std::unexpected(
          CommandError::invalid_params_with(kSetTrack, "`index` must be 0.." + std::to_string(count)));
    const auto at = static_cast<std::size_t>(index);
    double track_value = 0;
    switch (*sizing) {
      // A hug track takes its size from its content, so a given value is ignored and 0 is stored.
      case doc::Sizing::Hug: track_value = 0; break;
      case doc::Sizing::Fill: track_value = std::clamp(value.value_or(1.0), 0.0, kMaxFillShare); break;
      case doc::Sizing::Fixed: {
        // Without a value the track is fixed at its present size: a span from 150 to 300 gives
        // 150.
        const double current = at < spans.size() ? spans[at].end - spans[at].start : kFixedTrackFallback;
        track_value = std::clamp(value.value_or(current), 0.0, kMaxFixedTrack);
        break;
      }
    }
    // std::clamp turns infinity into the limit but lets NaN through, so this catches NaN.
    if (!std::isfinite(track_value)) track_value = kFixedTrackFallback;
    doc::AutoLayout& layout = n->layout.mut().value();
    std::vector<doc::GridTrack>& tracks = columns ? layout.column_tracks : layout.row_tracks;
    // The stored list can be shorter than the grid. It only grows, and skipped places get a fill
    // share of 1: setting index 2 in an empty list first makes tracks 0 and 1 this way.
    if (tracks.size() < at + 1) tracks.resize(at + 1, doc::GridTrack{.sizing = doc::Sizing::Fill, .value = 1});
    tracks[at] = doc::GridTrack{.sizing = *sizing, .value = track_value};
  }
  return ok_result();
}

}  // namespace sketvane::engine::structure_cmd
