/*
 * Turns one frame of pointer, wheel and key input into changes of the player's state, and moves
 * scroll animations and flings on with time. In present_frame_input a drag-driven transition, a
 * released drag scroll and the wheel come first, then match_frame offers the input to the
 * prototype's interactions. What they leave goes to drag scrolling, widget clicks and the player's
 * own keys, in that order. Screen distances are divided by the zoom for layers and used as they
 * are for the pan. A fling is started here and then stepped by present_animation_step until it
 * settles.
 */
#include "ui/present/present_input.hpp"

#include <algorithm>
#include <cmath>
#include <span>

#include "doc/tree/geometry.hpp"
#include "ui/present/present_actions.hpp"

namespace sketvane::ui {

namespace {

// Screen points to offset units: 1 for the pan, 1 / zoom for a layer.
double screen_factor(const PresentState& state, const ScrollTarget& target) {
  // At zoom 2, 10 screen points move a layer by 5 units. The lower bound keeps a zoom of 0 from
  // dividing by zero.
  return target.pan ? 1.0 : 1.0 / std::max(state.zoom, 0.000001);
}

double finite_or_zero(double v) { return std::isfinite(v) ? v : 0.0; }

// The mapping of the interactive root: the topmost overlay's own, else
// the stage's.
StagePlacement root_placement(const PresentState& state, const PlayerLayout& layout) {
  // The layout may still describe another overlay than the one now on top of the state. Its
  // placement is used only when the frames agree.
  if (!state.overlays.empty() && !layout.overlays.empty() && layout.overlays.back().frame == state.overlays.back().frame) {
    const PlacedOverlay& o = layout.overlays.back();
    return {o.origin_x, o.origin_y, o.offset_x, o.offset_y, o.zoom};
  }
  return layout.placement;
}

std::vector<Hotspot> screen_hotspots(const PresentState& state, const PlayerLayout& layout) {
  std::vector<Hotspot> out;
  const StagePlacement placement = root_placement(state, layout);
  for (const auto& [id, b] : frame_hotspots(*layout.document, interactive_root(state))) {
    out.push_back({id, document_to_stage(placement, b)});
  }
  return out;
}

void start_fling(PresentState& state, ScrollTarget target, ScrollPair velocity, double decay, bool bounce, double now) {
  // Takes now as the last step, so the first step covers the time since the start and no more.
  state.fling = Fling{target, velocity, decay, now, bounce};
}

// The wheel: the innermost layer under the pointer that can still move
// takes it, else the next one out, else the pan.
void wheel_scroll(PresentState& state, const PlayerLayout& layout, const StageInput& input, bool over_stage,
                  double now) {
  const auto [wx, wy] = input.wheel;
  // A frame without wheel movement ends the gesture. Its velocity is taken out of the state, so a
  // fling can start from it just once.
  if (wx == 0 && wy == 0) {
    const std::optional<WheelVelocity> w = std::exchange(state.wheel_velocity, std::nullopt);
    if (!w) return;
    const double speed = std::hypot(w->velocity.x, w->velocity.y);
    // The limit is 40 in screen points for both kinds of target: a layer at zoom 2 needs a speed
    // above 20 in its own units.
    const double threshold = w->target.pan ? 40.0 : 40.0 / std::max(state.zoom, 0.000001);
    if (speed > threshold) start_fling(state, w->target, w->velocity, 8.0, false, now);
    return;
  }
  if (!over_stage || !input.pointer || !state.shown_document) return;
  std::vector<ScrollTarget> candidates;
  for (NodeId id : scrollables_under(state, *layout.document, interactive_root(state), root_placement(state, layout),
                                     input.pointer->first, input.pointer->second)) {
    candidates.push_back({false, id});
  }
  if (state.pan_range.x != 0 || state.pan_range.y != 0) candidates.push_back({true, 0});
  // Bounds the divisor used for the velocity below, so that a tiny time step does not yield a huge
  // speed.
  const double dt = std::clamp(input.dt, 0.002, 0.1);
  for (const ScrollTarget& target : candidates) {
    const double s = screen_factor(state, target);
    const ScrollPair old = scroll_offset_of(state, target);
    const ScrollPair range = scroll_range_of(state, *state.shown_document, target);
    // Wheel movement is subtracted: from an offset of 10, a wheel step of 30 at zoom 1 gives -20,
    // which is clamped to 0.
    const ScrollPair moved{finite_or_zero(std::clamp(old.x - wx * s, 0.0, std::max(range.x, 0.0))),
                           finite_or_zero(std::clamp(old.y - wy * s, 0.0, std::max(range.y, 0.0)))};
    // A target already at its end does not move, and so the wheel passes to the next one out.
    if (std::abs(moved.x - old.x) <= 0.000001 && std::abs(moved.y - old.y) <= 0.000001) continue;
    scroll_target_to(state, target, moved.x, moved.y);
    state.scroll_animation.reset();
    state.fling.reset();
    // Uses the distance really moved after clamping, so a target stopped by its end does not build
    // up speed from the wheel.
    const ScrollPair instant{(moved.x - old.x) / dt, (moved.y - old.y) / dt};
    ScrollPair v = instant;
    if (state.wheel_velocity && state.wheel_velocity->target == target) {
      // Blends the new speed into the old one by elapsed time: a step of 0.05 takes about 63
      // percent of the new value. After a change of target the new speed counts in full.
      const double k = 1.0 - std::exp(-dt / 0.05);
      const ScrollPair was = state.wheel_velocity->velocity;
      v = {was.x + (instant.x - was.x) * k, was.y + (instant.y - was.y) * k};
    }
    state.wheel_velocity = WheelVelocity{target, v};
    return;
  }
  // Nothing could move, so the stored speed is dropped and no fling follows when the wheel stops.
  state.wheel_velocity.reset();
}

// The scroll a drag from the press point would move: the innermost layer
// under it that scrolls, else the pan.
std::optional<ScrollTarget> drag_target(const PresentState& state, const PlayerLayout& layout) {
  if (!state.press_origin) return std::nullopt;
  // Looks under the press point, not the present pointer. Unlike the wheel, a drag takes the
  // innermost layer even when that layer is at its end.
  const auto under = scrollables_under(state, *layout.document, interactive_root(state), root_placement(state, layout),
                                       state.press_origin->first, state.press_origin->second);
  if (!under.empty()) return ScrollTarget{false, under.front()};
  if (state.pan_range.x != 0 || state.pan_range.y != 0) return ScrollTarget{true, 0};
  return std::nullopt;
}

bool no_modifier(const KeyPressed& k) { return !k.ctrl && !k.alt && !k.shift && !k.cmd; }

}  // namespace

bool present_animation_step(PresentState& state, double now) {
  bool moving = false;
  if (state.scroll_animation) {
    const ScrollAnimation& a = *state.scroll_animation;
    // The elapsed share is held between 0 and 1, and the lower bound on the duration avoids a
    // division by zero.
    const double t = std::clamp((now - a.started_at) / std::max(a.duration, 0.001), 0.0, 1.0);
    const double e = doc::Easing::value_at(a.easing, t);
    for (const ScrollAnimationTarget& target : a.targets) {
      // Computed from the recorded start, not the last offset: from 100 to 300 with an eased value
      // of 0.25 gives 150.
      state.scroll_offsets[target.layer] = {target.from.x + (target.to.x - target.from.x) * e,
                                            target.from.y + (target.to.y - target.from.y) * e};
    }
    ++state.generation;
    // Must follow the last use of the animation, which is read by reference. This final step still
    // returns true.
    if (t >= 1) state.scroll_animation.reset();
    moving = true;
  }
  // The fling is taken out and put back only while an axis is unsettled, so a settled one ends
  // without further clean-up.
  if (std::optional<Fling> f = std::exchange(state.fling, std::nullopt)) {
    const ScrollPair at = scroll_offset_of(state, f->target);
    const ScrollPair range =
        state.shown_document ? scroll_range_of(state, *state.shown_document, f->target) : ScrollPair{0, 0};
    // After a long pause the step is capped at 0.25, so the content does not leap.
    const double dt = std::clamp(now - f->last_step, 0.0, 0.25);
    const FlingStep x = fling_step(at.x, f->velocity.x, range.x, dt, f->decay, f->bounce);
    const FlingStep y = fling_step(at.y, f->velocity.y, range.y, dt, f->decay, f->bounce);
    scroll_target_to(state, f->target, x.position, y.position);
    if (!(x.settled && y.settled)) {
      f->velocity = {x.velocity, y.velocity};
      f->last_step = now;
      state.fling = f;
      moving = true;
    }
  }
  return moving;
}

// The pan and the momentum were measured at the old zoom, so they are dropped. Layer offsets are
// in the layers' own units and stay.
void set_zoom_mode(PresentState& state, std::uint8_t mode) {
  state.zoom_mode = mode;
  state.pan.reset();
  state.drag_scroll.reset();
  state.fling.reset();
  state.wheel_velocity.reset();
}

std::uint8_t next_zoom_mode(std::uint8_t mode, bool has_device) {
  static constexpr std::uint8_t kFree[] = {0, 1, 2, 3};
  static constexpr std::uint8_t kDevice[] = {0, 2, 3};
  // Without a device the modes run 0, 1, 2, 3 and back to 0. With one, mode 1 is left out, so 0 is
  // followed by 2.
  const std::span<const std::uint8_t> cycle = has_device ? std::span<const std::uint8_t>(kDevice) : kFree;
  auto it = std::ranges::find(cycle, mode);
  // A mode outside the cycle, such as 1 with a device, starts again at 0. The test also keeps the
  // end iterator from being advanced.
  if (it == cycle.end()) return 0;
  ++it;
  return it == cycle.end() ? cycle.front() : *it;
}

PlayerKey player_key(const KeyPressed& key, bool repeat, bool overlay_open, bool zoom_key) {
  // Arrow keys skip this test, so holding one down keeps stepping and modifiers do not matter. An
  // open overlay blocks the stepping keys but not restart or zoom.
  const bool plain = no_modifier(key) && !repeat;
  if (key.name == "ArrowLeft" && !overlay_open) return PlayerKey::Previous;
  if (key.name == "ArrowRight" && !overlay_open) return PlayerKey::Next;
  if ((key.name == "Space" || key.name == "N") && plain && !overlay_open) return PlayerKey::Next;
  if (key.name == "R" && plain) return PlayerKey::Restart;
  if (key.name == "Z" && plain && zoom_key) return PlayerKey::Zoom;
  return PlayerKey::None;
}

bool pane_player_claims_key(const PresentState& state, const KeyPressed& key, bool repeat) {
  const doc::Document* d = state.shown_document.get();
  if (!d || !d->node(state.current_frame)) return false;
  if (key_fires_trigger(*d, interactive_root(state), key)) return true;
  // Passes false for the zoom key, which matches present_frame_input, where Z is not a player key
  // in a pane.
  return player_key(key, repeat, !state.overlays.empty(), false) != PlayerKey::None;
}

bool step_frame(PresentState& state, int step, double now) {
  if (!state.shown_document) return false;
  const doc::Document& d = *state.shown_document;
  NodeId page = state.current_frame;
  // Climbs to the page that holds the current frame. The bound ends the walk if the parents form a
  // loop.
  for (int i = 0; i < 10000; ++i) {
    const doc::Node* n = d.node(page);
    if (!n || n->is(doc::NodeType::Page) || !n->parent) break;
    page = *n->parent;
  }
  const std::vector<NodeId> frames = doc::frames_in_order(d, page);
  auto it = std::ranges::find(frames, state.current_frame);
  if (it == frames.end()) return false;
  // Signed, so that stepping back from the first frame gives -1 and is refused. There is no
  // wrap-around at either end.
  const auto at = it - frames.begin() + step;
  if (at < 0 || at >= static_cast<std::ptrdiff_t>(frames.size())) return false;
  // Changes frame without animation but records the frame left, so Back returns to it.
  navigate_to_frame(state, frames[static_cast<std::size_t>(at)], 0, 0, 0, {}, now, true, false);
  return true;
}

StageOutcome present_frame_input(PresentState& state, const PlayerLayout& layout, const StageInput& input,
                                 double now) {
  StageOutcome out;
  const bool transition_runs =
      state.transition && now - state.transition_started_at < std::max(state.transition_duration, 0.001);

  // A frame change that follows the pointer shows the drag's progress.
  if (state.drag_follow && state.drag_follow->active && transition_runs) {
    DragFollow& f = *state.drag_follow;
    if (input.button_down && input.pointer) {
      // Projects the pointer's travel onto the transition's direction, so movement across it adds
      // nothing.
      const float along =
          (input.pointer->first - f.origin_x) * f.direction_x + (input.pointer->second - f.origin_y) * f.direction_y;
      const double p = std::clamp(static_cast<double>(along / f.distance), 0.0, 1.0);
      // Sets the start back so that elapsed time equals the drag's progress: 100 of 400 points is
      // a quarter, so the start lies a quarter of the duration ago. Once the button is up, the
      // start stays put and the clock finishes the transition.
      state.transition_started_at = now - p * state.transition_duration;
      out.repaint = true;
    } else {
      f.active = false;
    }
  }

  // A drag scroll let go flings on.
  if (!input.button_down && state.drag_scroll) {
    const DragScroll drag = *std::exchange(state.drag_scroll, std::nullopt);
    ScrollPair v{0, 0};
    if (state.shown_document) {
      const double s = screen_factor(state, drag.target);
      const ScrollPair range = scroll_range_of(state, *state.shown_document, drag.target);
      // Negated because dragging content towards its start raises the offset. An axis that cannot
      // scroll gets no speed.
      if (range.x > 0) v.x = -input.pointer_velocity.first * s;
      if (range.y > 0) v.y = -input.pointer_velocity.second * s;
    }
    // Started even at zero speed and with bounce on, since the drag may have left the offset past
    // an end.
    start_fling(state, drag.target, v, 2.5, true, now);
    out.repaint = true;
  }

  // A press that began on the stage keeps its hold when the pointer leaves the stage.
  const bool over_stage = input.pointer && (input.stage_contains || state.press_origin.has_value());
  wheel_scroll(state, layout, input, over_stage, now);
  if (state.wheel_velocity || state.fling) out.repaint = true;

  if (input.pressed && input.stage_contains && input.pointer) {
    // A press stops the momentum, unless it is springing back from an end.
    if (state.fling) {
      const ScrollPair at = scroll_offset_of(state, state.fling->target);
      const ScrollPair range = scroll_range_of(state, *state.shown_document, state.fling->target);
      const bool outside = at.x < 0 || at.y < 0 || at.x > range.x || at.y > range.y;
      if (!outside) state.fling.reset();
    }
    state.wheel_velocity.reset();
  }

  FrameInput frame;
  frame.pointer = input.pointer;
  frame.button_down = input.button_down;
  frame.pressed = input.pressed;
  frame.released = input.released;
  frame.press_on_stage = input.stage_contains;
  if (!layout.overlays.empty()) frame.top_overlay_rect = layout.overlays.back().rect;
  for (const KeyInput& k : input.keys) frame.keys.push_back(k.press);
  // These three are saved before match_frame runs, because it takes the state by reference and may
  // change them.
  const std::optional<std::pair<float, float>> press_before = state.press_origin;
  const double flash_before = state.hint_flash_until;
  const std::size_t overlays_before = state.overlays.size();
  const MatchResult match = match_frame(state, screen_hotspots(state, layout), frame, now);
  if (!state.hovered.empty()) out.cursor = StageCursor::Hand;

  if (match.drag_started_transition && press_before && input.pointer) {
    const float dx = input.pointer->first - press_before->first, dy = input.pointer->second - press_before->second;
    const auto [ux, uy] = direction_vector(state.transition_kind >= 3 ? state.transition_direction : 255, dx, dy);
    // A sideways transition is measured against the frame's width, others against its height. The
    // minimum of 1 below keeps the progress division valid.
    const float span = std::abs(ux) > 0 ? layout.frame_rect.max_x - layout.frame_rect.min_x
                                        : layout.frame_rect.max_y - layout.frame_rect.min_y;
    state.drag_follow = DragFollow{true, press_before->first, press_before->second, ux, uy, std::max(span, 1.0f)};
  }
  if (match.handled) {
    // The keys of an interaction that fired are the player's.
    if (match.layer) {
      for (const KeyInput& k : input.keys) {
        // A key missing from the unmatched list was used by the interaction, so it is reported as
        // consumed.
        if (std::ranges::none_of(match.unmatched_keys, [&](const KeyPressed& u) { return u.name == k.press.name; })) {
          out.consumed_keys.push_back(k.press.name);
        }
      }
    }
    out.repaint = true;
    // A handled frame ends here, so the same input cannot also scroll, click a widget or act as a
    // player key.
    return out;
  }
  if (overlays_before != state.overlays.size()) out.repaint = true;

  // A drag that no interaction took scrolls what lies under its start.
  if (match.drag_scrolls && state.shown_document) {
    if (const auto target = drag_target(state, layout)) {
      state.fling.reset();
      state.drag_scroll =
          DragScroll{*target, clamp_offset(scroll_offset_of(state, *target), scroll_range_of(state, *state.shown_document, *target))};
    }
  }
  if (state.drag_scroll && state.press_origin && over_stage && state.shown_document && input.pointer) {
    const DragScroll& drag = *state.drag_scroll;
    const double s = screen_factor(state, drag.target);
    const ScrollPair range = scroll_range_of(state, *state.shown_document, drag.target);
    // Works from the start offset and the whole travel, so errors do not add up from frame to
    // frame. Moving 30 points left at zoom 2 adds 15 units, and the factor on 240 keeps that
    // length the same on screen at different zooms.
    const double x = rubber_band(drag.start_offset.x - s * (input.pointer->first - state.press_origin->first),
                                 range.x, 240 * s);
    const double y = rubber_band(drag.start_offset.y - s * (input.pointer->second - state.press_origin->second),
                                 range.y, 240 * s);
    scroll_target_to(state, drag.target, x, y);
    state.scroll_animation.reset();
    out.cursor = StageCursor::Grab;
    out.repaint = true;
  }

  // A release nothing answered may be a widget's click.
  if (match.released_unanswered && input.pointer && over_stage) {
    const NodeId root = interactive_root(state);
    const StagePlacement placement = root_placement(state, layout);
    if (const auto layer = layer_at_point(*layout.document, root, placement, input.pointer->first, input.pointer->second)) {
      if (auto hit = widget_hit(*layout.document, placement, input.pointer->first, input.pointer->second, *layer)) {
        // Queues the click for send_widget_clicks instead of running it here. The earlier flash
        // time is put back, since the widget is an answer to this release.
        state.widget_clicks.push_back({hit->widget, std::move(hit->target)});
        state.hint_flash_until = flash_before;
        return out;
      }
    }
  }
  if (state.hint_flash_until > now) out.repaint = true;

  // The player's own keys, for the presses no interaction took.
  for (const KeyPressed& k : match.unmatched_keys) {
    // The unmatched list holds only the presses, so the repeat flag is looked up again by key
    // name.
    auto original = std::ranges::find_if(input.keys, [&](const KeyInput& i) { return i.press.name == k.name; });
    const bool repeat = original != input.keys.end() && original->repeat;
    // Z works outside a pane when a device is set or the responsive setting is off.
    const bool zoom_key = !input.pane && !(!layout.device && layout.settings.responsive);
    bool taken = false;
    switch (player_key(k, repeat, !state.overlays.empty(), zoom_key)) {
      // A step past the first or last frame fails and leaves the key unconsumed.
      case PlayerKey::Previous: taken = step_frame(state, -1, now); break;
      case PlayerKey::Next: taken = step_frame(state, 1, now); break;
      case PlayerKey::Restart:
        restart_at(state, state.start_frame, now);
        taken = true;
        break;
      case PlayerKey::Zoom:
        set_zoom_mode(state, next_zoom_mode(state.zoom_mode, layout.device.has_value()));
        taken = true;
        break;
      case PlayerKey::None: break;
    }
    // The first key that takes effect ends the frame's handling, and the presses after it are not
    // looked at.
    if (taken) {
      out.consumed_keys.push_back(k.name);
      out.repaint = true;
      return out;
    }
  }
  return out;
}

}  // namespace sketvane::ui
