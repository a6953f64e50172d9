/*
 * Carries out prototype actions by matching the action's variant and changing the PresentState.
 * Look-ups read the shown document, while edits to variants, variables and modes are made on a
 * copy of the player document, which then replaces the old one before the shown document is
 * rebuilt from the new state. Navigate and Back meet in navigate_to_frame, and Back and
 * CloseOverlay in close_top_overlay. A Conditional runs its chosen actions through the same entry
 * point one level deeper. Scrolling, overlay and frame changes raise the generation counter. URLs
 * are queued in the state, and queued widget clicks are worked off by a separate call.
 */
#include "ui/present/present_actions.hpp"

#include <algorithm>
#include <cmath>

#include "doc/tree/geometry.hpp"
#include "doc/tree/tree.hpp"
#include "doc/tree/walk_limits.hpp"
#include "engine/components/instance_rules.hpp"
#include "engine/components/instance_sync.hpp"
#include "geom/bounds.hpp"
#include "ui/present/player_variables.hpp"

namespace sketvane::ui {

namespace {

using A = doc::Action;

// Kinds that a navigation may climb to from a nested layer. If the outermost layer is of another
// kind, the destination itself is shown.
bool is_top_frame_kind(doc::NodeType t) {
  return t == doc::NodeType::Frame || t == doc::NodeType::Component || t == doc::NodeType::ComponentSet ||
         t == doc::NodeType::Instance;
}

// Whether `layer` is `ancestor` or lies inside it, walking at most `limit`
// parents.
bool inside(const doc::Document& d, NodeId layer, NodeId ancestor, std::size_t limit) {
  std::optional<NodeId> at = layer;
  // Step 0 tests the layer itself, so a limit of n compares up to n + 1 nodes. The limit also ends
  // the walk if the parents form a loop.
  for (std::size_t step = 0; at && step <= limit; ++step) {
    if (*at == ancestor) return true;
    const doc::Node* n = d.node(*at);
    if (!n) return false;
    at = n->parent;
  }
  return false;
}

// Forgets the delays fired on the destination and the layers in it, so they count as not yet fired
// when it is shown as an overlay again.
void prune_fired_delays(PresentState& state, const doc::Document& d, NodeId dest) {
  std::erase_if(state.fired_delays, [&](const auto& entry) { return inside(d, entry.first, dest, doc::kMaxAncestors); });
}

// Fills what the context knows. OpenOverlay adds offset, position, outside click and background
// afterwards, while a swap with no overlay open keeps the defaults for those.
OverlayEntry new_overlay(NodeId frame, const ActionContext& c) {
  OverlayEntry e;
  e.frame = frame;
  e.easing = c.easing;
  e.transition_kind = c.kind;
  e.transition_direction = c.direction;
  e.opened_at = c.now;
  e.duration = c.duration;
  e.hotspot = c.hotspot;
  return e;
}

// Walks outwards from the destination and gives each scrolling ancestor the offset that brings the
// child's near edge to its start. The child is first the destination, then the scroller just
// handled, so nested scrollers line up one after another.
bool scroll_to(PresentState& state, const doc::Document& d, const A::ScrollTo& a, const ActionContext& c) {
  NodeId child = a.dest;
  double ox = a.offset && std::isfinite(a.offset->x) ? a.offset->x : 0;
  double oy = a.offset && std::isfinite(a.offset->y) ? a.offset->y : 0;
  std::vector<ScrollAnimationTarget> recorded;
  for (NodeId anc : doc::ancestor_ids(d, a.dest)) {
    const ScrollPair range = scroll_range_of(state, d, ScrollTarget{.layer = anc});
    const doc::Node* child_node = d.node(child);
    if (!child_node) break;
    // Written as a negated test so that a NaN range is skipped too. The child stays the same, so
    // the next scroller out still measures from it.
    if (!(range.x > 0) && !(range.y > 0)) continue;
    // Maps the child's own coordinates into the ancestor's. Only the document goes in, not the
    // scroll offsets held in the state, so the edge found is the place in unscrolled content.
    const geom::Transform to_anc =
        geom::affine_mul(geom::affine_inverse(doc::world_transform(d, anc)), doc::world_transform(d, child));
    const geom::Bounds box = geom::transformed_rect_bounds(to_anc, {0, 0, child_node->width, child_node->height});
    const ScrollPair current = scroll_offset_of(state, ScrollTarget{.layer = anc});
    // With an edge at 500, an offset of 20 and a range of 300, the target is 480, clamped to 300.
    // An axis with no range ends at 0, as does one whose numbers are not finite.
    auto target_axis = [](double range_axis, double edge, double offset, double current_axis) {
      if (!std::isfinite(range_axis)) return 0.0;
      const double t = range_axis > 0 ? edge - offset : current_axis;
      if (!std::isfinite(t)) return 0.0;
      return std::clamp(t, 0.0, std::max(range_axis, 0.0));
    };
    recorded.push_back({current, anc, {target_axis(range.x, box.x0, ox, current.x), target_axis(range.y, box.y0, oy, current.y)}});
    // The offset belongs to the innermost scroller. Keeping it would shift the outer ones as well.
    ox = oy = 0;
    child = anc;
  }
  if (recorded.empty()) return false;
  // Without an animation the targets are written at once. A NaN duration takes this path too,
  // since it is not greater than 0.
  if (c.kind == 0 || !(c.duration > 0)) {
    for (const ScrollAnimationTarget& t : recorded) state.scroll_offsets[t.layer] = t.to;
    ++state.generation;
    return true;
  }
  // Replaces a running scroll animation. The offsets themselves are moved by
  // present_animation_step, which starts from the recorded current values.
  state.scroll_animation = ScrollAnimation{c.easing, std::move(recorded), c.now, c.duration};
  return true;
}

// The layer a change-to swaps: an instance of the destination's set (the
// source or its nearest such ancestor), else the nearest enclosing instance.
std::optional<NodeId> change_to_target(const doc::Document& d, NodeId source, NodeId dest) {
  const doc::Node* dn = d.node(dest);
  std::optional<NodeId> set;
  if (dn && dn->parent) {
    const doc::Node* p = d.node(*dn->parent);
    if (p && p->is(doc::NodeType::ComponentSet)) set = *dn->parent;
  }
  // Compares the parent of the instance's main component with the set. An instance whose component
  // no longer exists does not match.
  auto instance_of_set = [&](NodeId id) {
    const doc::Node* n = d.node(id);
    const auto* inst = n ? n->as<doc::NodeKind::Instance>() : nullptr;
    const doc::Node* main = inst ? d.node(inst->component) : nullptr;
    return main && main->parent == set;
  };
  // For a button instance inside a card instance and a destination in the card's set, the button
  // does not match, so the search climbs to the card instead of swapping the button.
  if (set) {
    if (instance_of_set(source)) return source;
    for (NodeId a : doc::ancestor_ids(d, source)) {
      if (instance_of_set(a)) return a;
    }
  }
  return engine::enclosing_instance(d, source);
}

bool change_to(PresentState& state, const doc::Document& d, const A::ChangeTo& a, const ActionContext& c) {
  const auto target = change_to_target(d, c.source, a.dest);
  if (!target || !d.node(a.dest)) return false;
  // Has to come before the player document is replaced, while the state still shows the old
  // variant.
  begin_transition(state, c.kind, c.direction, c.duration, c.easing, c.now);
  if (!state.player_document) return false;
  doc::Document next = *state.player_document;
  doc::Node* n = next.get_node_mut(*target);
  if (!n) return false;
  if (auto* inst = n->as<doc::NodeKind::Instance>()) inst->component = a.dest;
  engine::refresh_instance(next, *target);
  // The new document is published as const and the old one is left unchanged, so whoever holds the
  // earlier pointer, as run_prototype_actions does, can go on reading it.
  state.player_document = std::make_shared<const doc::Document>(std::move(next));
  rebuild_shown_document(state);
  return true;
}

// Runs the change on a copy and publishes it only when the change reports success. A refused
// change therefore leaves both the player document and the shown one as they were.
template <class Change>
bool change_variables(PresentState& state, Change&& change) {
  if (!state.player_document) return false;
  doc::Document next = *state.player_document;
  if (!change(next)) return false;
  state.player_document = std::make_shared<const doc::Document>(std::move(next));
  rebuild_shown_document(state);
  return true;
}

}  // namespace

std::pair<std::uint8_t, std::uint8_t> reverse_transition(std::uint8_t kind, std::uint8_t direction) {
  // Keeps the table index in range. Kinds 0 to 2 and those above 7 come back with their direction
  // unchanged.
  if (kind < 3 || kind > 7) return {kind, direction};
  // Swaps 3 with 4 and 6 with 7, while 5 is its own reverse. Directions swap 0 with 1 and 2 with
  // 3, so (3, 0) gives (4, 1) and (5, 2) gives (5, 3).
  static constexpr std::uint8_t kReverseKind[] = {0, 1, 2, 4, 3, 5, 7, 6};
  static constexpr std::uint8_t kReverseDirection[] = {1, 0, 3, 2};
  return {kReverseKind[kind], direction < 4 ? kReverseDirection[direction] : direction};
}

std::optional<NodeId> resolve_navigate_destination(const PresentState& state, NodeId dest) {
  if (!state.shown_document) return std::nullopt;
  const doc::Document& d = *state.shown_document;
  const doc::Node* n = d.node(dest);
  if (!n) return std::nullopt;
  if (!n->is(doc::NodeType::Section)) {
    // Holds the last layer passed on the way up that is not a section. For a button in a frame in
    // a section this ends as the frame, because the section is stepped over.
    std::optional<NodeId> outer;
    std::optional<NodeId> at = dest;
    for (std::size_t step = 0; at && step <= doc::kMaxAncestors; ++step) {
      const doc::Node* x = d.node(*at);
      if (!x || x->is(doc::NodeType::Page)) break;
      if (!x->is(doc::NodeType::Section)) outer = *at;
      at = x->parent;
    }
    const doc::Node* o = outer ? d.node(*outer) : nullptr;
    return o && is_top_frame_kind(o->type()) ? *outer : dest;
  }
  if (auto it = state.section_memory.find(dest); it != state.section_memory.end()) {
    // The remembered frame may have been deleted or moved out of the section since, in which case
    // the first frame is used. An empty section resolves to nothing.
    if (d.node(it->second) && inside(d, it->second, dest, doc::kMaxAncestors + 1)) return it->second;
  }
  const auto frames = doc::frames_in_order(d, dest);
  if (frames.empty()) return std::nullopt;
  return frames.front();
}

void navigate_to_frame(PresentState& state, NodeId frame, std::uint8_t kind, std::uint8_t direction, double duration,
                       const doc::Easing& easing, double now, bool push_history, bool preserve_scroll) {
  // This and the history entry need the frame being left, so both come before current_frame and
  // the overlays change.
  begin_transition(state, kind, direction, duration, easing, now);
  if (push_history) state.history.push_back({easing, state.current_frame, duration, kind, direction});
  std::optional<ScrollPair> kept;
  if (preserve_scroll) {
    // Read before the offsets are cleared. A frame that was never scrolled has no entry, and the
    // new one then starts unscrolled.
    if (auto it = state.scroll_offsets.find(state.current_frame); it != state.scroll_offsets.end()) kept = it->second;
  }
  state.overlays.clear();
  state.scroll_offsets.clear();
  state.scroll_animation.reset();
  state.drag_scroll.reset();
  state.fling.reset();
  state.wheel_velocity.reset();
  state.pan.reset();
  state.hold_snapshot.reset();
  state.current_frame = frame;
  // Follows the change of current_frame, and the range below is measured on the rebuilt document.
  // An offset of 900 kept for a frame with a range of 400 becomes 400.
  rebuild_shown_document(state);
  if (kept && state.shown_document) {
    const ScrollPair range = scroll_range_of(state, *state.shown_document, ScrollTarget{.layer = frame});
    state.scroll_offsets[frame] = clamp_offset(*kept, range);
  }
  remember_frame_in_sections(state, frame);
  // Restarts the frame's clock and drops fired delays, timers and hovered layers, which belonged
  // to the frame just left.
  state.entered_at = now;
  state.fired_delays.clear();
  state.timers.clear();
  state.hovered.clear();
  ++state.generation;
}

void close_top_overlay(PresentState& state, double now) {
  if (state.overlays.empty()) return;
  OverlayEntry top = std::move(state.overlays.back());
  state.overlays.pop_back();
  if (top.transition_kind != 0 && top.duration > 0) {
    const double p = std::clamp((now - top.opened_at) / top.duration, 0.0, 1.0);
    // Backdates the closing so that it lasts as long as the opening had run. Closed 0.1 into an
    // opening of 0.3, it counts as started 0.2 ago, which leaves 0.1. A fully opened overlay gets
    // the whole duration.
    const double started = now - (1 - p) * top.duration;
    state.closing_overlays.push_back({started, std::move(top)});
  }
  state.hovered.clear();
  ++state.generation;
}

// Does not clamp, so a rubber-band drag may put the offset past an end. Callers pass the position
// they want kept. Values that are not finite are ignored.
void scroll_target_to(PresentState& state, ScrollTarget target, double x, double y) {
  if (!std::isfinite(x) || !std::isfinite(y)) return;
  if (target.pan) {
    state.pan = ScrollPair{x, y};
    return;
  }
  const ScrollPair now{x, y};
  // An unchanged offset leaves the generation as it is.
  if (scroll_offset_of(state, target) == now) return;
  state.scroll_offsets[target.layer] = now;
  ++state.generation;
}

bool run_prototype_actions(PresentState& state, const doc::Action& action, const ActionContext& c, std::size_t depth) {
  if (!state.shown_document) return false;
  // The look-ups of this action read the shown document as it was when it
  // started, whatever the action replaces.
  const std::shared_ptr<const doc::Document> held = state.shown_document;
  const doc::Document& d = *held;
  if (const auto* a = std::get_if<A::Navigate>(&action.value)) {
    const auto frame = resolve_navigate_destination(state, a->dest);
    // Navigating to the frame already shown still counts while an overlay is open, since it closes
    // the overlays.
    if (!frame || (*frame == state.current_frame && state.overlays.empty())) return false;
    navigate_to_frame(state, *frame, c.kind, c.direction, c.duration, c.easing, c.now, true, a->preserve_scroll);
    return true;
  }
  if (std::holds_alternative<A::Back>(action.value)) {
    // One Back closes one overlay. The history is used once none is open.
    if (!state.overlays.empty()) {
      close_top_overlay(state, c.now);
      return true;
    }
    if (state.history.empty()) return false;
    const HistoryEntry entry = state.history.back();
    state.history.pop_back();
    const auto [kind, direction] = reverse_transition(entry.transition_kind, entry.transition_direction);
    // The frame left by Back is not pushed, or the next Back would return to it instead of going
    // further back.
    navigate_to_frame(state, entry.frame, kind, direction, entry.duration, entry.easing, c.now, false, false);
    return true;
  }
  if (const auto* a = std::get_if<A::ScrollTo>(&action.value)) return scroll_to(state, d, *a, c);
  if (const auto* a = std::get_if<A::OpenOverlay>(&action.value)) {
    if (!d.node(a->dest)) return false;
    prune_fired_delays(state, d, a->dest);
    OverlayEntry e = new_overlay(a->dest, c);
    e.offset = a->offset;
    e.position = static_cast<std::uint8_t>(a->position);
    e.close_on_outside = a->close_on_outside;
    e.background = a->background;
    state.overlays.push_back(std::move(e));
    state.hovered.clear();
    ++state.generation;
    return true;
  }
  if (const auto* a = std::get_if<A::SwapOverlay>(&action.value)) {
    if (!d.node(a->dest)) return false;
    prune_fired_delays(state, d, a->dest);
    if (state.overlays.empty()) {
      state.overlays.push_back(new_overlay(a->dest, c));
    } else {
      // The new frame takes over the old overlay's place: offset, position, background,
      // outside-click setting and hotspot stay, while the transition fields come from this action.
      OverlayEntry& top = state.overlays.back();
      top.frame = a->dest;
      top.opened_at = c.now;
      top.duration = c.duration;
      top.transition_kind = c.kind;
      top.transition_direction = c.direction;
      top.easing = c.easing;
    }
    state.hovered.clear();
    ++state.generation;
    return true;
  }
  if (std::holds_alternative<A::CloseOverlay>(action.value)) {
    if (state.overlays.empty()) return false;
    close_top_overlay(state, c.now);
    return true;
  }
  if (const auto* a = std::get_if<A::OpenUrl>(&action.value)) {
    // An empty or blank link counts as performed but queues nothing. The unsigned char parameter
    // matters because isspace is undefined for negative values.
    const bool blank = std::ranges::all_of(a->url, [](unsigned char ch) { return std::isspace(ch) != 0; });
    if (!blank) state.pending_urls.push_back(a->url);
    return true;
  }
  if (const auto* a = std::get_if<A::ChangeTo>(&action.value)) return change_to(state, d, *a, c);
  if (const auto* a = std::get_if<A::SetVariable>(&action.value)) {
    return change_variables(state, [&](doc::Document& next) {
      return player_set_variable(next, c.source, a->variable, a->value, a->expr, state.binding_reach.get());
    });
  }
  if (const auto* a = std::get_if<A::SetVariableMode>(&action.value)) {
    // The mode is set relative to the frame on show, not the layer that fired the interaction.
    const NodeId frame = state.current_frame;
    return change_variables(state, [&](doc::Document& next) {
      return player_set_variable_mode(next, frame, a->collection, a->mode, state.binding_reach.get());
    });
  }
  if (const auto* a = std::get_if<A::Conditional>(&action.value)) {
    // A first call at depth 0 allows conditionals at depths 0 to 15, and one at depth 16 is not
    // performed.
    if (depth > kPlayerConditionalDepth) return false;
    bool performed = false;
    // The block is chosen once, before its actions run, so a SetVariable inside it cannot change
    // that choice. A nested Conditional reads the document as shown when its own turn comes.
    for (const doc::Action& inner : choose_conditional_actions(d, c.source, a->blocks)) {
      // The call stands left of the ||, so an earlier success does not skip the actions after it.
      performed = run_prototype_actions(state, inner, c, depth + 1) || performed;
    }
    return performed;
  }
  return false;
}

std::optional<std::string> send_widget_clicks(PresentState& state, const WidgetClickService& click) {
  // Empties the queue up front, so a click that fails is not sent again by the next call.
  const std::vector<WidgetClick> queue = std::exchange(state.widget_clicks, {});
  std::optional<std::string> failure;
  for (const WidgetClick& w : queue) {
    if (!state.player_document) break;
    if (!click) {
      failure = "This action isn't available in this build yet: widget.click";
      continue;
    }
    auto changed = click(*state.player_document, w.layer, w.text);
    if (!changed) {
      // Later clicks still run after a failure and start from the last document that worked. A
      // later success does not erase the failure text.
      failure = changed.error().to_string();
      continue;
    }
    state.player_document = std::make_shared<const doc::Document>(std::move(*changed));
    rebuild_shown_document(state);
  }
  return failure;
}

}  // namespace sketvane::ui
