// A layer takes the size its parent's pass gives it, and the sizing modes a layer can have where it sits.

#include <cmath>
#include <optional>
#include <utility>

#include "doc/text/text.hpp"
#include "pathops/auto_layout.hpp"
#include "pathops/auto_layout_p.hpp"
#include "pathops/auto_layout_task.hpp"
#include "pathops/resize.hpp"
#include "pathops/text_measure.hpp"

namespace sketvane::pathops {

using doc::NodeId;
using doc::NodeType;
using doc::Sizing;

namespace detail {

// Returns the record of the last write made to the text, or null when the text takes no measured
// size, the measure gives none, or neither mode nor size had to change. A Height text counts as
// measured only while it hugs horizontally; with any other horizontal sizing its width is not
// taken from the text.
const doc::Node* size_text_child(detail::LayoutRun& run, NodeId id, const doc::Node* n) {
  const doc::TextData* t = n ? n->as<doc::NodeKind::Text>() : nullptr;
  if (!t) return nullptr;
  const bool measured =
      t->auto_resize == doc::TextAutoResize::WidthAndHeight ||
      (t->auto_resize == doc::TextAutoResize::Height && n->child_layout->sizing_h == Sizing::Hug);
  if (!measured) return nullptr;
  const doc::ChildLayout cl = n->child_layout;
  const std::optional<TextSize> size = measure_auto_size(run.measure, run.doc, id);
  if (!size) return nullptr;
  const double w = clamp_within(size->width, cl.min_w, cl.max_w);
  double h = size->height;
  doc::TextAutoResize mode = doc::TextAutoResize::WidthAndHeight;
  // A limit that moves the width makes the text wrap differently, so the first height no longer
  // holds. Measured at 300 with max_w 200, the text gets width 200, the height measured for 200,
  // and mode Height. Still hugging horizontally, it is measured afresh on the next call and
  // returns to WidthAndHeight once the limit stops binding.
  if (std::abs(w - size->width) > kTextEpsilon) {
    h = measure_height_for_width(run.measure, run.doc, id, w).value_or(size->height);
    mode = doc::TextAutoResize::Height;
  }
  // Taken for writing only when the mode changes, like the size below.
  const doc::Node* written = nullptr;
  if (t->auto_resize != mode) {
    if (doc::Node* m = run.doc.get_node_mut(id)) {
      if (auto* mt = m->as<doc::NodeKind::Text>()) mt->auto_resize = mode;
      written = m;
    }
  }
  // A size write replaces the record noted by the mode write; when the size stays, the earlier one
  // is kept.
  if (const doc::Node* sized = set_node_size(run.doc, id, w, h)) written = sized;
  return written;
}

// The new size is compared with the waiting one, and the result with the record. With 100x50 on
// record, 80x50 given and 100x50 as the outcome, nothing is written and null comes back. When the
// pass asks for no change from `given`, `given` itself is what must reach the record.
doc::Node* set_size_after_given(doc::Document& d, NodeId frame, GivenSize given, double width, double height,
                                const doc::Node* current) {
  const SizeChange c = size_change(given.width, given.height, width, height);
  const double w = c.writes ? c.width : given.width;
  const double h = c.writes ? c.height : given.height;
  if (current && same_bits(current->width, w) && same_bits(current->height, h)) return nullptr;
  doc::Node* n = d.get_node_mut_if(
      frame, [&](const doc::Node& now) { return !same_bits(now.width, w) || !same_bits(now.height, h); });
  // A frame's kind holds nothing that its size scales (see set_node_size).
  if (!n) return nullptr;
  n->width = w;
  n->height = h;
  return n;
}

ChildSized size_child(LayoutRun& run, NodeId id, double width, double height) {
  return size_child(run, id, run.doc.node(id), width, height);
}

ChildSized size_child(LayoutRun& run, NodeId id, const doc::Node* n, double width, double height) {
  doc::Document& d = run.doc;
  if (!n) return {};
  if (const auto* t = n->as<doc::NodeKind::Text>(); t && is_text_auto(*t)) {
    // A text that sizes its own width could not keep the width given here, so it now sizes only
    // its height.
    if (t->auto_resize == doc::TextAutoResize::WidthAndHeight) {
      if (doc::Node* m = d.get_node_mut(id)) m->as<doc::NodeKind::Text>()->auto_resize = doc::TextAutoResize::Height;
    }
    const double h = measure_height_for_width(run.measure, d, id, width).value_or(height);
    set_node_size(d, id, width, h);
    // Mode and size may both have been written, so no single record is reported.
    return {};
  }
  // Copied before any write, since the resize steps below need the size from before.
  const double old_w = n->width, old_h = n->height;
  const bool frame = is_frame_kind(n->type());
  const bool has_layout = n->layout.has_value();
  // The same question set_node_size puts to the record, asked without the
  // lookup: most layers keep their size.
  const SizeChange c = size_change(*n, width, height);
  // Nothing is written on this path, so `n` still shows the old size; an empty `given` means the
  // size asked for calls for no change.
  if (frame && has_layout && run.given_sizes_wait) {
    return {.lay_out = true,
            .resized_from = OldSize{old_w, old_h},
            .written = nullptr,
            .given = c.writes ? std::optional(GivenSize{c.width, c.height}) : std::nullopt,
            .record = n};
  }
  const doc::Node* written = c.writes ? set_node_size(d, id, width, height) : nullptr;
  if (has_layout) {
    ChildSized next{.lay_out = true,
                    .resized_from = std::nullopt,
                    .written = written,
                    .given = std::nullopt,
                    .record = c.writes ? written : n};
    if (frame) next.resized_from = OldSize{old_w, old_h};
    return next;
  }
  // No later pass will move this frame's children, so they follow the resize now, from the old
  // size.
  if (frame) {
    if (auto r = resize_node_tree(d, id, old_w, old_h); !r) run.fail(std::move(r.error()));
  }
  return {.lay_out = false, .resized_from = std::nullopt, .written = written, .given = std::nullopt, .record = nullptr};
}

}  // namespace detail

bool normalize_node_sizing(doc::Document& doc, NodeId id) {
  const doc::Node* n = doc.node(id);
  if (!n) return false;
  return normalize_node_sizing(doc, id, *n, n->parent ? doc.node(*n->parent) : nullptr);
}

// Returns true only when a sizing mode was written. Each axis is settled by the layer's kind and
// parent first, then a text's auto-resize mode has the last word.
bool normalize_node_sizing(doc::Document& doc, NodeId id, const doc::Node& n, const doc::Node* parent) {
  const bool flow_parent =
      parent && !n.child_layout->absolute && is_frame_kind(parent->type()) && parent->layout.has_value();
  const bool can_hug = n.is(NodeType::Text) || (is_frame_kind(n.type()) && n.layout.has_value());
  auto axis = [&](Sizing s, Sizing parent_s) {
    if (s == Sizing::Hug) return can_hug ? Sizing::Hug : Sizing::Fixed;
    // Filling a hugging parent would be circular, as each size would wait for the other. In a
    // parent that hugs horizontally but is Fixed vertically, a child set to Fill both ways ends as
    // Fixed by Fill.
    if (s == Sizing::Fill) return flow_parent && parent_s != Sizing::Hug ? Sizing::Fill : Sizing::Fixed;
    return Sizing::Fixed;
  };
  Sizing h = axis(n.child_layout->sizing_h, parent ? parent->child_layout->sizing_h : Sizing::Fixed);
  Sizing v = axis(n.child_layout->sizing_v, parent ? parent->child_layout->sizing_v : Sizing::Fixed);
  if (const auto* t = n.as<doc::NodeKind::Text>()) {
    switch (t->auto_resize) {
      case doc::TextAutoResize::WidthAndHeight:
        // A Fill that survived the parent check outranks the text's own mode; Fixed does not, so a
        // Fixed by Fixed text here becomes Hug by Hug.
        if (h != Sizing::Fill) h = Sizing::Hug;
        if (v != Sizing::Fill) v = Sizing::Hug;
        break;
      case doc::TextAutoResize::Height:
        if (v != Sizing::Fill) v = Sizing::Hug;
        break;
      case doc::TextAutoResize::None:
      case doc::TextAutoResize::Truncate:
        if (h == Sizing::Hug) h = Sizing::Fixed;
        if (v == Sizing::Hug) v = Sizing::Fixed;
        break;
    }
  }
  if (h == n.child_layout->sizing_h && v == n.child_layout->sizing_v) return false;
  doc::Node* m = doc.get_node_mut(id);
  if (!m) return false;
  m->child_layout.update([&](doc::ChildLayout& cl) {
    cl.sizing_h = h;
    cl.sizing_v = v;
  });
  return true;
}

// Covers the layer and its direct children, not deeper descendants.
bool normalize_sizing(doc::Document& doc, NodeId id) {
  const doc::Node* n = doc.node(id);
  if (!n) return false;
  // A copy of the list, because the calls below may write the record it came from.
  const doc::ChildList children = n->children;
  bool changed = normalize_node_sizing(doc, id);
  // The call stands left of `||` so that it still runs for the remaining children once `changed`
  // is true.
  for (NodeId c : children) changed = normalize_node_sizing(doc, c) || changed;
  return changed;
}

}  // namespace sketvane::pathops
