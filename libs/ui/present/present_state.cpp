/*
 * Holds the player's state logic: which document is shown, where the player is in it, and what a
 * trigger does. The source document becomes the player's document, from that the shown document is
 * derived, and render_document adds the scroll offsets and the viewport for drawing. These steps
 * are tied together by `generation`, which has to grow whenever the shown document or an offset
 * changes. Triggers go through schedule_interaction, which either queues them or passes them to
 * fire_interaction, and that runs the actions.
 */
#include "ui/present/present_state.hpp"

#include <algorithm>
#include <cmath>

#include "doc/prototype/prototype.hpp"
#include "doc/prototype/spring_settle.hpp"
#include "doc/tree/geometry.hpp"
#include "doc/tree/normalize.hpp"
#include "doc/tree/tree.hpp"
#include "engine/props/screen_fit.hpp"
#include "ui/present/present_actions.hpp"
#include "ui/present/present_matching.hpp"

namespace sketvane::ui {

namespace {

constexpr double kMaxDelaySeconds = 600;

bool has_layer(const std::shared_ptr<const doc::Document>& d, NodeId id) { return d && d->node(id) != nullptr; }

// Drops the running scroll motions together, so that none of them goes on moving an offset that
// was just set or cleared.
void stop_scroll_motion(PresentState& state) {
  state.scroll_animation.reset();
  state.fling.reset();
  state.wheel_velocity.reset();
  state.drag_scroll.reset();
}

// Just the current frame is measured against a device viewport; for other layers scroll_range gets
// none.
std::optional<ScrollPair> viewport_of(const PresentState& state, const doc::Document& document, NodeId layer) {
  if (layer != state.current_frame) return std::nullopt;
  return frame_viewport_size(document, layer);
}

// The number ends up in the hold snapshot: 0 for hover, 1 for press. Other triggers are not held,
// so firing them takes no snapshot.
std::optional<std::uint8_t> hold_of(const doc::Trigger& trigger) {
  if (std::holds_alternative<doc::Trigger::OnHover>(trigger.value)) return 0;
  if (std::holds_alternative<doc::Trigger::OnPress>(trigger.value)) return 1;
  return std::nullopt;
}

bool is_delayed_mouse(const doc::Trigger& trigger) {
  using T = doc::Trigger;
  return std::holds_alternative<T::MouseEnter>(trigger.value) || std::holds_alternative<T::MouseLeave>(trigger.value) ||
         std::holds_alternative<T::MouseDown>(trigger.value) || std::holds_alternative<T::MouseUp>(trigger.value);
}

// The pointer leads into the shown document and lasts only as long as that does. A layer or index
// that no longer exists gives null, which lets callers hold on to old pairs of ids.
const doc::Interaction* interaction_at(const PresentState& state, NodeId layer, std::size_t index) {
  if (!state.shown_document) return nullptr;
  const doc::Node* n = state.shown_document->node(layer);
  if (!n) return nullptr;
  const auto& list = n->rare().interactions;
  return index < list.size() ? &list[index] : nullptr;
}

}  // namespace

// The number is the alternative's place in the variant, so reordering the alternatives changes it.
// begin_transition takes 0 as an instant change.
std::uint8_t transition_kind_of(const doc::Transition& t) { return static_cast<std::uint8_t>(t.value.index()); }

std::uint8_t transition_direction_of(const doc::Transition& t) {
  return std::visit(
      [](const auto& v) -> std::uint8_t {
        // Decided for each alternative at compile time: one without a `direction` member reports
        // 0.
        if constexpr (requires { v.direction; }) {
          return static_cast<std::uint8_t>(v.direction);
        } else {
          return 0;
        }
      },
      t.value);
}

PresentState present_new(NodeId start) {
  PresentState state;
  state.start_frame = start;
  state.current_frame = start;
  return state;
}

NodeId interactive_root(const PresentState& state) {
  return state.overlays.empty() ? state.current_frame : state.overlays.back().frame;
}

// Notes `frame` as the last one visited in the sections around it. restart_at clears this memory
// before it calls here.
void remember_frame_in_sections(PresentState& state, NodeId frame) {
  if (!state.shown_document) return;
  for (NodeId a : doc::ancestor_ids(*state.shown_document, frame)) {
    const doc::Node* n = state.shown_document->node(a);
    if (n && n->is(doc::NodeType::Section)) state.section_memory[a] = frame;
  }
}

void present_set_document(PresentState& state, std::shared_ptr<const doc::Document> document, double now) {
  // Documents are compared by pointer, so handing over the same one in each UI frame costs nothing
  // and disturbs nothing.
  if (state.source && state.source == document) return;
  // Has to be read before `source` is overwritten. The first document merely starts the entry
  // clock; later ones must also fit the existing position, history and scrolling to the new
  // content.
  const bool first = !state.source;
  state.source = std::move(document);
  state.player_document = state.source;
  state.initial_document = state.source;
  rebuild_shown_document(state);
  if (first) {
    state.entered_at = now;
    return;
  }
  const auto& d = state.source;
  // When the current frame was deleted, the player restarts at the start frame, provided that one
  // still exists.
  if (!has_layer(d, state.current_frame)) {
    if (has_layer(d, state.start_frame)) restart_at(state, state.start_frame, now);
    return;
  }
  std::erase_if(state.history, [&](const HistoryEntry& e) { return !has_layer(d, e.frame); });
  std::erase_if(state.overlays, [&](const OverlayEntry& e) { return !has_layer(d, e.frame); });
  std::erase_if(state.closing_overlays, [&](const ClosingOverlay& e) { return !has_layer(d, e.overlay.frame); });
  // The snapshot and the transition hold on to the former document, so they are dropped rather
  // than mixed with the new one.
  state.hold_snapshot.reset();
  state.transition.reset();
  stop_scroll_motion(state);
  std::erase_if(state.scroll_offsets, [&](const auto& entry) { return !has_layer(d, entry.first); });
  if (state.shown_document) {
    const doc::Document& shown = *state.shown_document;
    for (auto& [layer, offset] : state.scroll_offsets) {
      // Content may have shrunk: if a layer's range falls from 600 to 200, an offset of 500 comes
      // back to 200.
      offset = clamp_offset(offset, scroll_range(shown, layer, viewport_of(state, shown, layer)));
    }
  }
  // The rebuild above has already raised the number, but the offsets changed after it, and the
  // render cache must not outlive them.
  ++state.generation;
}

namespace {

// Whether a layer changed only in what the derivation does not read.
bool derivation_reads_the_same(const doc::Node& before, const doc::Node& now) {
  if (before.type() != now.type()) return false;
  if (!std::equal(before.children.begin(), before.children.end(), now.children.begin(), now.children.end())) {
    return false;
  }
  // Two nodes that share one record need no closer look. Otherwise just the fields that the
  // derivation reads are compared.
  if (!before.rare_fields.same_record(now.rare_fields)) {
    const doc::NodeRare& a = before.rare();
    const doc::NodeRare& b = now.rare();
    if (a.scroll_position != b.scroll_position || a.interactions != b.interactions) return false;
  }
  const auto* ia = before.as<doc::NodeKind::Instance>();
  const auto* ib = now.as<doc::NodeKind::Instance>();
  return !ia || ia->component == ib->component;
}

// The short way for small edits: it starts from the player's document, takes over the nodes
// derived last time and derives only the changed ones again. It returns false, leaving the state
// as it was, when there is no earlier result, a responsive size is set, too much changed, or a
// change touches what the derivation reads.
bool rebuild_from_the_last_derivation(PresentState& state) {
  if (!state.shown_document || !state.shown_base || state.responsive_size) return false;
  const doc::NodeMap& before = state.shown_base->nodes();
  const doc::NodeMap& now = state.player_document->nodes();
  // The limit is a sixteenth of the nodes, but at least 1024: with 160,000 nodes it is 10,000.
  const std::uint64_t limit = std::max<std::uint64_t>(1024, now.size() / 16);
  const auto changed = doc::changed_node_ids(before, now, limit);
  if (!changed) return false;
  for (NodeId id : *changed) {
    const doc::NodeRef* a = before.find(id);
    const doc::NodeRef* b = now.find(id);
    // A node missing on either side was added or removed, which calls for the full derivation.
    if (!a || !b || !derivation_reads_the_same(a->get(), b->get())) return false;
  }
  doc::Document shown = *state.player_document;
  // Emptied first, so that the set afterwards lists what the derivation touched; it becomes
  // `shown_derived` for the next round.
  shown.changed.clear();
  const doc::Document& last = *state.shown_document;
  for (NodeId id : state.shown_derived) {
    // A changed node must not be taken from the last result, which has its old content; it is
    // derived afresh below. The search relies on `changed` being sorted.
    if (std::binary_search(changed->begin(), changed->end(), id)) continue;
    if (const doc::NodeRef* r = last.node_ref(id)) shown.put_node(*r, true);
  }
  for (NodeId id : *changed) {
    if (auto u = instance_interactions(shown, id)) shown.get_node_mut(id)->rare_mut().interactions = std::move(u->second);
    raise_fixed_children_of(shown, id);
  }
  state.shown_derived = shown.changed.sorted();
  state.shown_base = state.player_document;
  state.shown_document = std::make_shared<const doc::Document>(std::move(shown));
  return true;
}

}  // namespace

void rebuild_shown_document_fully(PresentState& state) {
  // The base is forgotten first and recorded again only without a responsive size, as the short
  // way cannot build on a document that was fitted to a screen.
  state.shown_base.reset();
  state.shown_derived.clear();
  if (!state.player_document) {
    state.shown_document.reset();
    state.uses_gamepad = false;
    ++state.generation;
    return;
  }
  doc::Document shown = *state.player_document;
  shown.changed.clear();
  if (state.responsive_size) {
    // The fitting comes before the two derivation steps, so they work on the fitted frame.
    engine::props::fit_frame_to_screen(shown, state.current_frame, state.responsive_size->x,
                                       state.responsive_size->y, state.commit_steps);
  }
  sync_instance_interactions(shown);
  raise_fixed_children(shown);
  state.uses_gamepad = shown.uses_gamepad_keys();
  if (!state.responsive_size) {
    state.shown_derived = shown.changed.sorted();
    state.shown_base = state.player_document;
  }
  state.shown_document = std::make_shared<const doc::Document>(std::move(shown));
  ++state.generation;
}

void rebuild_shown_document(PresentState& state) {
  if (state.player_document && rebuild_from_the_last_derivation(state)) {
    ++state.generation;
    return;
  }
  rebuild_shown_document_fully(state);
}

std::shared_ptr<const doc::Document> render_document(PresentState& state) {
  // The cache is checked by generation alone. Code that changes an offset without raising the
  // number would keep getting the old document here.
  if (state.render_cache && state.render_generation == state.generation) return state.render_cache;
  if (!state.shown_document) return nullptr;
  doc::Document out = apply_scroll_offsets(*state.shown_document, state.scroll_offsets);
  if (auto vp = frame_viewport_size(*state.shown_document, state.current_frame)) {
    fit_frame_to_viewport(out, state.current_frame, vp->x, vp->y);
  }
  state.render_cache = std::make_shared<const doc::Document>(std::move(out));
  state.render_generation = state.generation;
  return state.render_cache;
}

void restart_at(PresentState& state, NodeId frame, double now) {
  state.start_frame = frame;
  state.current_frame = frame;
  state.section_memory.clear();
  state.scroll_offsets.clear();
  state.history.clear();
  state.overlays.clear();
  stop_scroll_motion(state);
  state.pan.reset();
  state.transition.reset();
  state.hold_snapshot.reset();
  // Goes back to the document as it was set, undoing what the player itself changed in its own
  // copy.
  state.player_document = state.initial_document;
  rebuild_shown_document(state);
  if (state.shown_document) remember_frame_in_sections(state, frame);
  state.entered_at = now;
  // Forgetting the fired delays lets the after-delay interactions run again, counted from the new
  // entry time.
  state.fired_delays.clear();
  state.timers.clear();
  state.hovered.clear();
  ++state.generation;
}

// Has to run before `current_frame` changes: the document, the picture and the id it stores are
// those of the frame being left.
void begin_transition(PresentState& state, std::uint8_t kind, std::uint8_t direction, double duration,
                      const doc::Easing& easing, double now) {
  auto from = render_document(state);
  if (!from) return;
  std::optional<FramePicture> picture;
  if (auto it = state.pictures.find(state.current_frame); it != state.pictures.end()) picture = it->second;
  // Kind 0 and a duration that is zero, negative or NaN change at once. The start time and
  // duration are still recorded, but no transition is kept.
  if (kind == 0 || !(duration > 0)) {
    state.transition.reset();
    state.transition_started_at = now;
    state.transition_duration = duration;
    return;
  }
  state.transition = FrameTransition{std::move(from), std::move(picture), easing};
  state.drag_follow.reset();
  state.transition_from = state.current_frame;
  state.transition_started_at = now;
  state.transition_duration = duration;
  state.transition_kind = kind;
  state.transition_direction = direction;
}

ScrollPair scroll_range_of(const PresentState& state, const doc::Document& document, ScrollTarget target) {
  if (target.pan) return state.pan_range;
  return scroll_range(document, target.layer, viewport_of(state, document, target.layer));
}

ScrollPair scroll_offset_of(const PresentState& state, ScrollTarget target) {
  if (target.pan) return state.pan ? *state.pan : ScrollPair{state.pan_range.x * 0.5, 0};
  auto it = state.scroll_offsets.find(target.layer);
  return it == state.scroll_offsets.end() ? ScrollPair{} : it->second;
}

bool present_scroll_to(PresentState& state, double x, double y) {
  // NaN and infinity are refused here, before they can reach the stored offset.
  if (!state.shown_document || !std::isfinite(x) || !std::isfinite(y)) return false;
  const ScrollTarget target{.layer = state.current_frame};
  state.scroll_offsets[state.current_frame] =
      clamp_offset({x, y}, scroll_range_of(state, *state.shown_document, target));
  stop_scroll_motion(state);
  ++state.generation;
  return true;
}

// A spring that has a settle time uses that and ignores the given duration; otherwise 300 ms
// becomes 0.3 s.
double interaction_duration(const doc::Easing& easing, std::uint32_t duration_ms) {
  if (const std::optional<double> settle = doc::spring_settle_time(easing)) return *settle;
  return duration_ms / 1000.0;
}

bool fire_interaction(PresentState& state, NodeId layer, std::size_t index, HotspotRect hotspot, double now) {
  const doc::Interaction* found = interaction_at(state, layer, index);
  if (!found) return false;
  // Copied because the actions may replace the shown document, and `found` points into it.
  const doc::Interaction interaction = *found;
  const double duration = interaction_duration(interaction.easing, interaction.duration_ms);
  const auto hold = hold_of(interaction.trigger);
  std::optional<HoldSnapshot> snapshot;
  // Taken before the actions run, as they change these very fields. While another hold is active
  // no new one is taken, so its snapshot stays the state to return to.
  if (hold && !state.hold_snapshot && state.player_document) {
    snapshot.emplace();
    snapshot->document = state.player_document;
    snapshot->overlays = state.overlays;
    snapshot->history = state.history;
    snapshot->scroll_offsets = state.scroll_offsets;
    snapshot->frame = state.current_frame;
  }
  const ActionContext context{.source = layer,
                              .kind = transition_kind_of(interaction.transition),
                              .direction = transition_direction_of(interaction.transition),
                              .duration = duration,
                              .easing = interaction.easing,
                              .hotspot = hotspot,
                              .now = now};
  bool performed = false;
  // The call stands left of `||`, so an action runs even if an earlier one has already succeeded.
  for (const doc::Action& action : interaction.actions) performed = run_prototype_actions(state, action, context, 0) || performed;
  // The snapshot is kept only if something was performed and there is a hotspot, whose rectangle
  // is stored with it.
  if (performed && snapshot && hotspot.present) {
    snapshot->hotspot = hotspot.rect;
    snapshot->easing = interaction.easing;
    snapshot->duration = duration;
    snapshot->transition_kind = context.kind;
    snapshot->transition_direction = context.direction;
    snapshot->hold = *hold;
    state.hold_snapshot = std::move(snapshot);
  }
  return performed;
}

bool schedule_interaction(PresentState& state, NodeId layer, std::size_t index, HotspotRect hotspot, double now,
                          NodeId origin) {
  if (const doc::Interaction* i = interaction_at(state, layer, index); i && is_delayed_mouse(i->trigger)) {
    // The wait is capped at 600 seconds: 900,000 ms waits 600 s.
    const double delay = std::min<double>(i->delay_ms, kMaxDelaySeconds * 1000) / 1000;
    if (delay > 0) {
      // An interaction already waiting is not queued again and keeps its first due time. False
      // here means that nothing was performed yet.
      const bool queued = std::ranges::any_of(
          state.timers, [&](const DelayedInteraction& t) { return t.layer == layer && t.index == index; });
      if (!queued) state.timers.push_back({layer, index, origin, now + delay, hotspot});
      return false;
    }
  }
  return fire_interaction(state, layer, index, hotspot, now);
}

// Finds the layers under a stage point that can scroll, in reverse subtree order. `document`
// supplies the positions on screen, while the ranges come from the shown document.
std::vector<NodeId> scrollables_under(const PresentState& state, const doc::Document& document, NodeId root,
                                      const StagePlacement& placement, float x, float y) {
  std::vector<NodeId> out;
  for (NodeId id : doc::subtree_ids(document, root)) {
    const doc::Node* n = document.node(id);
    if (!n || !n->visible || n->rare().overflow == doc::Overflow::None) continue;
    const auto b = doc::world_bounds(document, id);
    if (!b) continue;
    // From document to stage: with origin 100, zoom 2 and offset 20, a left edge at 150 lies at
    // (150 - 100) * 2 + 20 = 120.
    const double x0 = (b->x0 - placement.origin_x) * placement.zoom + placement.offset_x;
    const double y0 = (b->y0 - placement.origin_y) * placement.zoom + placement.offset_y;
    const double x1 = (b->x1 - placement.origin_x) * placement.zoom + placement.offset_x;
    const double y1 = (b->y1 - placement.origin_y) * placement.zoom + placement.offset_y;
    if (!(x >= x0 && x <= x1 && y >= y0 && y <= y1)) continue;
    // Ranges come from the document without the offsets: a scrolled
    // layer's children moved, its range did not.
    const doc::Document& unscrolled = state.shown_document ? *state.shown_document : document;
    const ScrollPair range = scroll_range(unscrolled, id, viewport_of(state, unscrolled, id));
    if (range.x == 0 && range.y == 0) continue;
    out.push_back(id);
  }
  std::reverse(out.begin(), out.end());
  return out;
}

DueDelay next_after_delay(const PresentState& state, const doc::Document& document, NodeId root, double now) {
  // An overlay's delays count from its opening, but just for the topmost one; for another root the
  // frame's entry time is used.
  const double entered =
      !state.overlays.empty() && state.overlays.back().frame == root ? state.overlays.back().opened_at : state.entered_at;
  DueDelay best;
  for (NodeId id : doc::subtree_ids(document, root)) {
    const doc::Node* n = document.node(id);
    if (!n) continue;
    const auto& list = n->rare().interactions;
    for (std::size_t i = 0; i < list.size(); ++i) {
      const auto* delay = std::get_if<doc::Trigger::AfterDelay>(&list[i].trigger.value);
      if (!delay || state.fired_delays.contains({id, i})) continue;
      // A 2000 ms delay entered at 10 s has 0.5 s left at 11.5 s. An overdue one is negative and
      // so comes out first.
      const double left = delay->ms / 1000.0 + entered - now;
      // On a tie the interaction found first stays.
      if (best.found && !(left < best.seconds_left)) continue;
      best = {true, id, i, left};
    }
  }
  return best;
}

}  // namespace sketvane::ui
