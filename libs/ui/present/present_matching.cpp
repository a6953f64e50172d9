/*
 * Turns the pointer, keys and timers of one UI frame into interactions of the shown prototype.
 * frame_hotspots gathers the clipped rectangles of layers that have interactions, hit_list picks
 * those under a point, and match_frame tries the kinds of trigger in a fixed order and returns at
 * the first that answers. What must outlast a frame, such as hovered layers, the press origin,
 * timers and a hold's snapshot, lives in PresentState, so match_frame expects to be called frame
 * after frame with the same state. Separately, instance_interactions works out which interactions
 * an instance takes from its main component.
 */
#include "ui/present/present_matching.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "doc/prototype/key_trigger.hpp"
#include "doc/tree/geometry.hpp"
#include "doc/tree/tree.hpp"
#include "engine/components/override_groups.hpp"
#include "ui/present/present_actions.hpp"
#include "ui/present/present_layout.hpp"

namespace sketvane::ui {

namespace {

using T = doc::Trigger;

template <class Kind>
bool is(const doc::Interaction& i) {
  return std::holds_alternative<Kind>(i.trigger.value);
}

// Edges count as inside, so two rectangles that share an edge both hold a point on it. A
// coordinate that is NaN fails the comparisons and lies outside.
bool rect_holds(const Rect& r, float x, float y) { return x >= r.min_x && x <= r.max_x && y >= r.min_y && y <= r.max_y; }

// Null stands both for a node that is no instance and for an instance whose component is not in
// the document.
const doc::Node* main_component(const doc::Document& d, const doc::Node& n) {
  const auto* inst = n.as<doc::NodeKind::Instance>();
  return inst ? d.node(inst->component) : nullptr;
}

// Whether an onDrag interaction's transition fits a drag of (dx, dy).
bool drag_fits(const doc::Interaction& i, float dx, float dy) {
  const std::uint8_t kind = transition_kind_of(i.transition);
  // Transition kinds below 3 skip the direction test and accept a drag any way.
  if (kind < 3) return true;
  // The drag must go the transition's way and at least as far along that axis as across it. For
  // direction 0 a drag of (-8, 6) fits and (-5, 6) does not; an exact diagonal such as (-7, -7)
  // fits both 0 and 2. Values other than 0, 1 and 2 are taken as down.
  switch (transition_direction_of(i.transition)) {
    case 0:
      return dx < 0 && -dx >= std::abs(dy);
    case 1:
      return dx > 0 && dx >= std::abs(dy);
    case 2:
      return dy < 0 && -dy >= std::abs(dx);
    default:
      return dy > 0 && dy >= std::abs(dx);
  }
}

HotspotRect rect_of(const Hotspot& h) { return {true, h.rect}; }

// The first hit layer with an interaction the test takes, and that index.
template <class Test>
std::optional<std::pair<Hotspot, std::size_t>> first_hit(const doc::Document& d, const std::vector<Hotspot>& hits,
                                                         Test&& test) {
  // The order of the hits decides, not the order of interactions across layers. The test is passed
  // on as an lvalue because it is used again for the next layer.
  for (const Hotspot& h : hits) {
    if (auto i = first_interaction(d, h.layer, test)) return std::pair{h, *i};
  }
  return std::nullopt;
}

// The first key-press interaction of the root's subtree that the key fires.
std::optional<std::pair<NodeId, std::size_t>> key_match(const doc::Document& d, NodeId root, const KeyPressed& key) {
  for (NodeId id : doc::subtree_ids(d, root)) {
    // Both names of the key are tried on an interaction before the next one is looked at, so the
    // interactions' order decides and not which name matched. The modifiers have to match in
    // either case, and an empty recorded name is left out.
    auto i = first_interaction(d, id, [&](const doc::Interaction& x) {
      return doc::key_trigger_matches(x.trigger, key.ctrl, key.alt, key.shift, key.cmd, key.name) ||
             (!key.recorded_name.empty() &&
              doc::key_trigger_matches(x.trigger, key.ctrl, key.alt, key.shift, key.cmd, key.recorded_name));
    });
    if (i) return std::pair{id, *i};
  }
  return std::nullopt;
}

// The end is exclusive: a transition of 0.3 begun at 10 no longer runs at 10.3, even while the
// state still holds it.
bool transition_running(const PresentState& s, double now) {
  return s.transition && now - s.transition_started_at < s.transition_duration;
}

}  // namespace

bool same_trigger(const doc::Trigger& a, const doc::Trigger& b) { return a == b; }

// Gives the list an instance should carry: its own interactions first, then those of its main
// component whose trigger it does not override. None means there is nothing to change, or no
// component to take from. With a stored own click X and a main that has click Y and hover Z, the
// result is X, Z.
std::optional<std::pair<NodeId, std::vector<doc::Interaction>>> instance_interactions(const doc::Document& document,
                                                                                       NodeId instance) {
  const doc::Node* n = document.node(instance);
  if (!n || !n->is(doc::NodeType::Instance)) return std::nullopt;
  const doc::Node* main = main_component(document, *n);
  if (!main) return std::nullopt;
  std::vector<const doc::Node*> refs;
  const doc::Node* parent = main->parent ? document.node(*main->parent) : nullptr;
  // For a variant, the interactions of all variants in the set are compared, so a stored copy from
  // a sibling variant counts as inherited and is dropped, not kept as the instance's own.
  if (parent && parent->is(doc::NodeType::ComponentSet)) {
    for (NodeId c : parent->children) {
      if (const doc::Node* v = document.node(c)) refs.push_back(v);
    }
  } else {
    refs.push_back(main);
  }
  const auto& stored = n->rare().interactions;
  std::vector<doc::Interaction> effective;
  for (const doc::Interaction& i : stored) {
    const bool inherited = std::ranges::any_of(refs, [&](const doc::Node* r) {
      return std::ranges::any_of(r->rare().interactions,
                                 [&](const doc::Interaction& x) { return engine::interactions_equal(i, x); });
    });
    if (!inherited) effective.push_back(i);
  }
  // Fixed before the main's interactions are appended. Two of them with the same trigger thus both
  // get in, since just the instance's own entries can shadow.
  const std::size_t own = effective.size();
  for (const doc::Interaction& i : main->rare().interactions) {
    const bool shadowed = std::any_of(effective.begin(), effective.begin() + static_cast<std::ptrdiff_t>(own),
                                      [&](const doc::Interaction& o) { return same_trigger(o.trigger, i.trigger); });
    if (!shadowed) effective.push_back(i);
  }
  // The order counts too: stored Z, X against effective X, Z is a change. Run again on its own
  // result the function finds nothing to do.
  const bool same = effective.size() == stored.size() &&
                    std::equal(effective.begin(), effective.end(), stored.begin(),
                               [](const auto& a, const auto& b) { return engine::interactions_equal(a, b); });
  if (same) return std::nullopt;
  return std::pair{instance, std::move(effective)};
}

void sync_instance_interactions(doc::Document& document) {
  // Changes are collected first and applied after the walk, so the node table is not modified
  // while it is being iterated. Instances that need no change are never opened for writing.
  std::vector<std::pair<NodeId, std::vector<doc::Interaction>>> updates;
  document.nodes().for_each([&](NodeId id, const doc::NodeRef& ref) {
    if (!ref.get().is(doc::NodeType::Instance)) return;
    if (auto u = instance_interactions(document, id)) updates.push_back(std::move(*u));
  });
  for (auto& [id, list] : updates) document.get_node_mut(id)->rare_mut().interactions = std::move(list);
}

std::vector<std::pair<NodeId, geom::Bounds>> frame_hotspots(const doc::Document& document, NodeId root) {
  std::vector<std::pair<NodeId, geom::Bounds>> out;
  // The clip each taking part layer passes to its children; none when
  // nothing clips them.
  std::unordered_map<NodeId, std::optional<geom::Bounds>> clips;
  // Relies on parents coming before their children, because a child looks up the clip its parent
  // has stored.
  for (NodeId id : doc::subtree_ids(document, root)) {
    const doc::Node* n = document.node(id);
    if (!n || !n->visible) continue;
    std::optional<geom::Bounds> parent_clip;
    if (id != root) {
      auto it = n->parent ? clips.find(*n->parent) : clips.end();
      // A parent without an entry was hidden or skipped itself, so a hidden layer takes its whole
      // subtree out. The root is exempt from the lookup, as its parent lies outside the walk.
      if (it == clips.end()) continue;
      parent_clip = it->second;
    }
    const auto bounds = doc::world_bounds(document, id);
    std::optional<geom::Bounds> clip = parent_clip;
    // The root does not clip its descendants here. A clipping frame inside it narrows the clip it
    // was given: 0 to 100 met by 50 to 150 leaves 50 to 100.
    if (id != root && doc::is_frame_like(n->type()) && n->clip && bounds) {
      clip = parent_clip ? geom::Bounds{std::max(bounds->x0, parent_clip->x0), std::max(bounds->y0, parent_clip->y0),
                                        std::min(bounds->x1, parent_clip->x1), std::min(bounds->y1, parent_clip->y1)}
                         : *bounds;
    }
    // Stored before the test for interactions, since a layer without any must still pass the clip
    // on to its children.
    clips.emplace(id, clip);
    if (n->rare().interactions.empty() || !bounds) continue;
    geom::Bounds r = *bounds;
    if (parent_clip) {
      r = {std::max(r.x0, parent_clip->x0), std::max(r.y0, parent_clip->y0), std::min(r.x1, parent_clip->x1),
           std::min(r.y1, parent_clip->y1)};
    }
    // A layer from 120 to 150 in a clip that ends at 100 comes out as 120 to 100 and is dropped.
    // The negated comparison also drops bounds that are NaN.
    if (!(r.x1 > r.x0) || !(r.y1 > r.y0)) continue;
    out.emplace_back(id, r);
  }
  return out;
}

std::vector<Hotspot> hit_list(const std::vector<Hotspot>& hotspots, float x, float y) {
  std::vector<Hotspot> out;
  // Walked backwards, so with hotspots in the order of frame_hotspots a child comes before its
  // parent and a later sibling before an earlier one. The first match in the result is then the
  // topmost.
  for (auto it = hotspots.rbegin(); it != hotspots.rend(); ++it) {
    if (rect_holds(it->rect, x, y)) out.push_back(*it);
  }
  return out;
}

void restore_hold(PresentState& state, double now) {
  if (!state.hold_snapshot) return;
  // Moved out and reset at once, so the state has no hold any more by the time the transition and
  // the rebuild run.
  HoldSnapshot hold = std::move(*state.hold_snapshot);
  state.hold_snapshot.reset();
  const auto [kind, direction] = reverse_transition(hold.transition_kind, hold.transition_direction);
  begin_transition(state, kind, direction, hold.duration, hold.easing, now);
  state.current_frame = hold.frame;
  state.player_document = std::move(hold.document);
  state.overlays = std::move(hold.overlays);
  state.history = std::move(hold.history);
  state.scroll_offsets = std::move(hold.scroll_offsets);
  // Has to follow the restored document and scroll offsets, which the shown document is built
  // from.
  rebuild_shown_document(state);
  // Scrolling and hovering belong to the frame being left. With the hovered list empty, layers
  // under the pointer count as entered on the next call.
  state.drag_scroll.reset();
  state.fling.reset();
  state.wheel_velocity.reset();
  state.hovered.clear();
  ++state.generation;
}

MatchResult match_frame(PresentState& state, std::vector<Hotspot> hotspots, const FrameInput& input, double now) {
  MatchResult result;
  auto done = [&](NodeId layer) {
    result.handled = true;
    result.layer = layer;
    return result;
  };
  state.hotspots = std::move(hotspots);
  // Emptied before any early return, so a queued name is tried in one call at most.
  const std::vector<std::string> named_keys = std::exchange(state.key_queue, {});
  if (!state.shown_document) return result;

  // Due timers.
  {
    const NodeId root = interactive_root(state);
    std::vector<DelayedInteraction> due, waiting;
    for (DelayedInteraction& t : state.timers) {
      if (t.due_at <= now) {
        due.push_back(t);
      } else if (t.origin == root) {
        waiting.push_back(t);
      }
    }
    // The list is replaced before anything fires, and the loop runs over a local copy, so firing
    // may add timers to the state. Timers started under another root are dropped, due or not.
    state.timers = std::move(waiting);
    for (const DelayedInteraction& t : due) {
      if (t.origin != root) continue;
      if (fire_interaction(state, t.layer, t.index, t.hotspot, now)) return done(t.layer);
    }
  }

  // Hold end.
  if (const auto& hold = state.hold_snapshot) {
    // A hold of kind 1 lasts while the button is down; any other lasts while the pointer stays on
    // the hotspot, and a missing pointer counts as having left.
    const bool ended = hold->hold == 1 ? (!input.button_down || input.released)
                                       : (!input.pointer || !rect_holds(hold->hotspot, input.pointer->first,
                                                                        input.pointer->second));
    if (ended) {
      restore_hold(state, now);
      result.handled = true;
      return result;
    }
  }

  // A plain pointer into the shared document. Firing or scheduling may replace the shown document
  // even when it answers false, so the pointer is read again after such attempts and must not be
  // kept across one.
  const doc::Document* d = state.shown_document.get();
  std::vector<Hotspot> hits;
  if (input.pointer) hits = hit_list(state.hotspots, input.pointer->first, input.pointer->second);

  // Hover.
  {
    const NodeId root = interactive_root(state);
    std::vector<NodeId> left;
    std::vector<Hotspot> entered;
    for (NodeId id : state.hovered) {
      if (std::ranges::none_of(hits, [&](const Hotspot& h) { return h.layer == id; })) left.push_back(id);
    }
    for (const Hotspot& h : hits) {
      if (std::ranges::find(state.hovered, h.layer) == state.hovered.end()) entered.push_back(h);
    }
    // Updated before anything fires, so an early return does not report the same layers again.
    // With 4 and 7 hovered and 7 and 9 hit, 4 has left and 9 has entered.
    state.hovered.clear();
    for (const Hotspot& h : hits) state.hovered.push_back(h.layer);
    for (NodeId id : left) {
      auto i = first_interaction(*d, id, is<T::MouseLeave>);
      if (i && schedule_interaction(state, id, *i, {}, now, root)) return done(id);
      d = state.shown_document.get();
    }
    for (const Hotspot& h : entered) {
      auto i = first_interaction(*d, h.layer, is<T::MouseEnter>);
      if (i && schedule_interaction(state, h.layer, *i, rect_of(h), now, root)) return done(h.layer);
      d = state.shown_document.get();
    }
    if (!state.hold_snapshot && !entered.empty()) {
      if (auto hit = first_hit(*d, hits, is<T::OnHover>)) {
        // The topmost layer with a hover interaction must itself be new. Moving onto a child
        // without one, over a parent already hovered, does not fire the parent again.
        const bool just_entered =
            std::ranges::any_of(entered, [&](const Hotspot& h) { return h.layer == hit->first.layer; });
        if (just_entered && fire_interaction(state, hit->first.layer, hit->second, rect_of(hit->first), now)) {
          return done(hit->first.layer);
        }
      }
    }
    d = state.shown_document.get();
  }

  // Press.
  if (input.pressed && input.press_on_stage && input.pointer) {
    state.press_origin = input.pointer;
    state.drag_started = false;
    const bool outside = !state.overlays.empty() && input.top_overlay_rect &&
                         !rect_holds(*input.top_overlay_rect, input.pointer->first, input.pointer->second);
    if (outside) {
      // Forgetting the press origin keeps the release of this same press from counting as a click.
      // A press outside ends the call even when the overlay stays open, so nothing below the
      // overlay gets it.
      if (state.overlays.back().close_on_outside) {
        close_top_overlay(state, now);
        state.press_origin.reset();
        state.hovered.clear();
        result.handled = true;
      }
      return result;
    }
    if (auto hit = first_hit(*d, hits, is<T::MouseDown>)) {
      if (schedule_interaction(state, hit->first.layer, hit->second, rect_of(hit->first), now, interactive_root(state))) {
        return done(hit->first.layer);
      }
      d = state.shown_document.get();
    }
    if (const std::optional<PressHotspot> hit = press_hotspot(hits, *d)) {
      if (fire_interaction(state, hit->layer, hit->index, HotspotRect{true, hit->rect}, now)) return done(hit->layer);
      d = state.shown_document.get();
    }
  }

  // Drag.
  if (input.button_down && !input.pressed && state.press_origin && !state.drag_started && input.pointer) {
    const float dx = input.pointer->first - state.press_origin->first;
    const float dy = input.pointer->second - state.press_origin->second;
    // Movement of (4, 4) is 5.66 and still a click; (5, 4) is 6.4 and a drag. The flag lets this
    // be judged once per press, with the direction reached at that moment, for the layers under
    // the press origin and not under the pointer.
    if (std::hypot(dx, dy) > 6) {
      state.drag_started = true;
      const auto under = hit_list(state.hotspots, state.press_origin->first, state.press_origin->second);
      for (const Hotspot& h : under) {
        auto i = first_interaction(*d, h.layer, [&](const doc::Interaction& x) { return is<T::OnDrag>(x) && drag_fits(x, dx, dy); });
        if (!i) continue;
        if (fire_interaction(state, h.layer, *i, rect_of(h), now)) {
          state.press_origin.reset();
          // Equal times tell a transition begun by this very call from one that was already
          // running.
          result.drag_started_transition = state.transition.has_value() && state.transition_started_at == now;
          return done(h.layer);
        }
        d = state.shown_document.get();
      }
      result.drag_scrolls = true;
    }
  }

  // Release.
  if (input.released && state.press_origin) {
    // Read before the reset, because mouse up answers after a drag as well but a click does not. A
    // press and release in the same call get here too, as the drag step skips the frame of the
    // press.
    const bool was_drag = state.drag_started;
    state.press_origin.reset();
    state.drag_started = false;
    state.drag_scroll.reset();
    if (auto hit = first_hit(*d, hits, is<T::MouseUp>)) {
      if (schedule_interaction(state, hit->first.layer, hit->second, rect_of(hit->first), now, interactive_root(state))) {
        return done(hit->first.layer);
      }
      d = state.shown_document.get();
    }
    if (!was_drag) {
      auto hit = first_hit(*d, hits, is<T::OnClick>);
      if (hit && fire_interaction(state, hit->first.layer, hit->second, rect_of(hit->first), now)) {
        return done(hit->first.layer);
      }
      d = state.shown_document.get();
      result.released_unanswered = true;
      if (state.hotspot_hints) state.hint_flash_until = now + 0.5;
    }
  }

  // Named keys, then the key presses of this UI frame.
  for (const std::string& name : named_keys) {
    if (auto m = key_match(*d, interactive_root(state), KeyPressed{.name = name})) {
      if (fire_interaction(state, m->first, m->second, {}, now)) return done(m->first);
      d = state.shown_document.get();
    }
  }
  for (const KeyPressed& key : input.keys) {
    if (auto m = key_match(*d, interactive_root(state), key)) {
      if (fire_interaction(state, m->first, m->second, {}, now)) {
        return done(m->first);
      }
      d = state.shown_document.get();
    }
    // Also reached when a key matched but its interaction answered false. Queued names are not
    // reported this way.
    result.unmatched_keys.push_back(key);
  }

  // After delay.
  if (!transition_running(state, now)) {
    const DueDelay due = next_after_delay(state, *d, interactive_root(state), now);
    if (due.found && due.seconds_left <= 0) {
      // Recorded before firing, so the delay is marked even if its interaction answers nothing.
      state.fired_delays.insert({due.layer, due.index});
      if (fire_interaction(state, due.layer, due.index, {}, now)) return done(due.layer);
    }
  }
  return result;
}

// Uses the same search as match_frame without firing anything, so a caller can ask beforehand
// whether a key would find an interaction.
bool key_fires_trigger(const doc::Document& document, NodeId root, const KeyPressed& key) {
  return key_match(document, root, key).has_value();
}

}  // namespace sketvane::ui
