#pragma once

// One run of the prototype player: the copies of the document it plays,
// where the visitor is (frame, Back history, overlays, scroll offsets),
// the frame change in progress, waiting triggers and the options. The
// player never edits the open document: every effect of playing lands in
// this record and its own copies. Plain code without the toolkit, so the
// rules run headless; textures are opaque handles the view fills.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "doc/paint/color.hpp"
#include "doc/prototype/easing.hpp"
#include "doc/prototype/prototype.hpp"
#include "doc/tree/document.hpp"
#include "engine/styles/resolution.hpp"
#include "geom/bounds.hpp"
#include "pathops/commit.hpp"
#include "ui/present/player_math.hpp"
#include "ui/window_model.hpp"

namespace sketvane::ui {

// A toolkit texture the view made; released with its last holder.
using PlayerTexture = std::shared_ptr<void>;

// A frame rendered into a texture, with what it was made for.
struct FramePicture {
  PlayerTexture texture;
  std::uint64_t generation = 0;
  double zoom = 0;
  std::uint64_t anim_key = 0;
  // The rendered region in document coordinates: the frame's visual bounds.
  geom::Bounds bounds;
};

// The screen rectangle of the layer whose trigger fired, when a pointer
// event fired it.
struct HotspotRect {
  bool present = false;
  Rect rect;
};

struct HistoryEntry {
  doc::Easing easing;
  // The frame that was left.
  NodeId frame = 0;
  double duration = 0;
  std::uint8_t transition_kind = 0;
  std::uint8_t transition_direction = 0;
};

struct OverlayEntry {
  NodeId frame = 0;
  std::optional<ScrollPair> offset;
  // 0 center, 1 topLeft … 6 bottomRight, 7 manual.
  std::uint8_t position = 0;
  bool close_on_outside = true;
  std::optional<doc::Color> background;
  doc::Easing easing;
  std::uint8_t transition_kind = 0;
  std::uint8_t transition_direction = 0;
  double opened_at = 0;
  double duration = 0;
  HotspotRect hotspot;
};

struct ClosingOverlay {
  double close_started_at = 0;
  OverlayEntry overlay;
};

// An interaction waiting for its due time.
struct DelayedInteraction {
  NodeId layer = 0;
  std::size_t index = 0;
  // The interactive root when it was queued; it fires only while that root
  // is still the top layer.
  NodeId origin = 0;
  double due_at = 0;
  HotspotRect hotspot;
};

struct Hotspot {
  NodeId layer = 0;
  Rect rect;
};

// A scroll target: a layer, or the pan of the stage.
struct ScrollTarget {
  bool pan = false;
  NodeId layer = 0;
  friend bool operator==(const ScrollTarget&, const ScrollTarget&) = default;
};

struct ScrollAnimationTarget {
  ScrollPair from;
  NodeId layer = 0;
  ScrollPair to;
};

// An animated scroll-to in progress.
struct ScrollAnimation {
  doc::Easing easing;
  std::vector<ScrollAnimationTarget> targets;
  double started_at = 0;
  double duration = 0;
};

// Pointer-driven scrolling in progress; the input step fills in the rest.
struct DragScroll {
  ScrollTarget target;
  ScrollPair start_offset;
};
struct Fling {
  ScrollTarget target;
  ScrollPair velocity;
  double decay = 8.0;
  double last_step = 0;
  // Friction may carry it past an end, and a spring brings it back.
  bool bounce = false;
};
struct WheelVelocity {
  ScrollTarget target;
  ScrollPair velocity;
};
// A frame change that follows the pointer.
struct DragFollow {
  bool active = true;
  float origin_x = 0, origin_y = 0;
  // The unit vector the drag moves the transition along, and how far it
  // goes for the whole transition (at least 1 point).
  float direction_x = 1, direction_y = 0;
  float distance = 1;
};

// Where the last drawn frame sat on screen, for what is drawn over it.
struct ShownLayout {
  NodeId frame = 0;
  double origin_x = 0, origin_y = 0;
  float offset_x = 0, offset_y = 0;
  double zoom = 1;
  // The frame's rectangle cut to the clip rectangle.
  Rect rect;
};

// The animated frame change in progress.
struct FrameTransition {
  // The render document at the moment of departure.
  std::shared_ptr<const doc::Document> from_document;
  std::optional<FramePicture> from_picture;
  doc::Easing easing;
};

// What a while-hovering or while-pressing interaction restores when it ends.
struct HoldSnapshot {
  std::shared_ptr<const doc::Document> document;
  std::vector<OverlayEntry> overlays;
  std::vector<HistoryEntry> history;
  ScrollOffsets scroll_offsets;
  NodeId frame = 0;
  Rect hotspot;
  doc::Easing easing;
  double duration = 0;
  std::uint8_t transition_kind = 0;
  std::uint8_t transition_direction = 0;
  // 0 while hovering, 1 while pressing.
  std::uint8_t hold = 0;
};

struct LayerIndexHash {
  std::size_t operator()(const std::pair<NodeId, std::size_t>& p) const noexcept {
    return std::hash<NodeId>()(p.first) ^ (std::hash<std::size_t>()(p.second) * 0x9E3779B97F4A7C15ull);
  }
};

// A widget click waiting for the engine.
struct WidgetClick {
  NodeId layer = 0;
  std::optional<std::string> text;
};

struct PresentState {
  // Documents. The copies are shared read-only snapshots; a change makes a
  // new one, so the render worker may hold one while the player moves on.
  std::shared_ptr<const doc::Document> source;
  std::shared_ptr<const doc::Document> initial_document;
  std::shared_ptr<const doc::Document> player_document;
  std::shared_ptr<const doc::Document> shown_document;
  std::shared_ptr<const doc::Document> render_cache;
  // The player document the shown one was derived from, and the layers the
  // derivation wrote: the next derivation starts from them, so a change of
  // a few layers costs those layers.
  std::shared_ptr<const doc::Document> shown_base;
  std::vector<NodeId> shown_derived;
  std::uint64_t render_generation = 0;
  bool uses_gamepad = false;
  // The controller buttons held at the last poll, by bit.
  std::uint32_t gamepad_mask = 0;

  // Where the visitor is.
  NodeId start_frame = 0;
  NodeId current_frame = 0;
  std::vector<HistoryEntry> history;
  std::vector<OverlayEntry> overlays;
  std::vector<ClosingOverlay> closing_overlays;
  std::unordered_map<NodeId, NodeId> section_memory;
  double entered_at = -1.0;
  std::uint64_t generation = 0;

  // Scrolling and stage.
  ScrollOffsets scroll_offsets;
  std::optional<ScrollAnimation> scroll_animation;
  std::optional<DragScroll> drag_scroll;
  std::optional<Fling> fling;
  std::optional<WheelVelocity> wheel_velocity;
  std::optional<ScrollPair> pan;
  ScrollPair pan_range;
  double zoom = 1.0;
  std::uint8_t zoom_mode = 0;
  std::optional<ScrollPair> responsive_size;

  // Frame changes.
  std::optional<FrameTransition> transition;
  NodeId transition_from = 0;
  double transition_started_at = 0;
  double transition_duration = 0;
  std::uint8_t transition_kind = 0;
  std::uint8_t transition_direction = 0;
  std::optional<DragFollow> drag_follow;
  PlayerTexture anim_texture;
  std::optional<HoldSnapshot> hold_snapshot;

  // Triggers and requests.
  std::vector<DelayedInteraction> timers;
  std::unordered_set<std::pair<NodeId, std::size_t>, LayerIndexHash> fired_delays;
  std::vector<Hotspot> hotspots;
  std::vector<NodeId> hovered;
  std::optional<std::pair<float, float>> press_origin;
  bool drag_started = false;
  double hint_flash_until = 0.0;
  double clock = 0.0;
  std::vector<std::string> pending_urls;
  std::vector<std::string> key_queue;
  std::vector<WidgetClick> widget_clicks;

  // Pictures, options and diagnostics.
  std::unordered_map<NodeId, FramePicture> pictures;
  double render_ms = 0.0;
  bool device_frame = true;
  bool show_comments = false;
  bool hotspot_hints = true;
  bool inspect = false;
  std::optional<NodeId> inspected;
  std::optional<ShownLayout> shown_layout;

  // What the player needs of its owner's engine: the commit steps that lay
  // out a frame resized to a responsive screen, and the index of bindings
  // that finds the layers a variable change reaches.
  pathops::CommitSteps commit_steps;
  std::shared_ptr<engine::BindingReach> binding_reach = std::make_shared<engine::BindingReach>();
};

// A state with every field at its initial value that starts at `start`.
PresentState present_new(NodeId start);

// Gives the player the current version of the open document. The same
// object again does nothing; a new one resets variables, modes and
// variants, keeps the visitor's place where its layers survive and
// restarts at the start frame when the current frame is gone.
void present_set_document(PresentState& state, std::shared_ptr<const doc::Document> document, double now);

// Restarts the run at the frame, which becomes the start frame.
void restart_at(PresentState& state, NodeId frame, double now);

// Derives the shown document from the player document again. When only
// a few layers changed since the last derivation, and none of them in what
// the derivation reads (kind, children, interactions, scroll position, main
// component), only those are derived again; the result is the same.
void rebuild_shown_document(PresentState& state);
// The same derivation from scratch, the reference for the one above.
void rebuild_shown_document_fully(PresentState& state);

// The document as drawn: the shown one with the scroll offsets and the
// current frame's viewport applied; cached per generation.
std::shared_ptr<const doc::Document> render_document(PresentState& state);

// Records the departure of a frame change that is about to happen.
void begin_transition(PresentState& state, std::uint8_t kind, std::uint8_t direction, double duration,
                      const doc::Easing& easing, double now);

// The scroll range of a layer in `document` (with the current frame's
// viewport for the current frame), or the pan range.
ScrollPair scroll_range_of(const PresentState& state, const doc::Document& document, ScrollTarget target);
ScrollPair scroll_offset_of(const PresentState& state, ScrollTarget target);

// Scrolls the frame the player shows to (x, y), clamped to the frame's
// range, stopping any scroll motion. False (nothing changed) without a
// shown document or for numbers that are not finite.
bool present_scroll_to(PresentState& state, double x, double y);

// The seconds an interaction's transition lasts: the spring's settle time
// for the spring easings, else its duration.
double interaction_duration(const doc::Easing& easing, std::uint32_t duration_ms);

// Runs the index-th interaction of the layer; true when any action changed
// something.
bool fire_interaction(PresentState& state, NodeId layer, std::size_t index, HotspotRect hotspot, double now);

// Queues a delayed mouse interaction (once per layer and index), else fires
// it; true only when it fired and changed something.
bool schedule_interaction(PresentState& state, NodeId layer, std::size_t index, HotspotRect hotspot, double now,
                          NodeId origin);

// The next afterDelay interaction of the root's subtree not yet fired in
// this visit, and the seconds until it is due.
struct DueDelay {
  bool found = false;
  NodeId layer = 0;
  std::size_t index = 0;
  double seconds_left = 0;
};
DueDelay next_after_delay(const PresentState& state, const doc::Document& document, NodeId root, double now);

// A transition's kind (0 instant … 7 slideOut) and direction (0 left,
// 1 right, 2 top, 3 bottom; 0 for the kinds without one).
std::uint8_t transition_kind_of(const doc::Transition& transition);
std::uint8_t transition_direction_of(const doc::Transition& transition);

// Every section that holds the frame remembers it as the frame last shown
// inside it.
void remember_frame_in_sections(PresentState& state, NodeId frame);

// The mapping of the stage: a document point p shows at
// (p - origin) x zoom + offset on screen.
struct StagePlacement {
  double origin_x = 0, origin_y = 0;
  float offset_x = 0, offset_y = 0;
  double zoom = 1;
};

// The visible layers of the root's subtree that scroll (some range in
// either axis) and whose bounds on screen hold the point, edges included;
// the innermost and topmost first.
std::vector<NodeId> scrollables_under(const PresentState& state, const doc::Document& document, NodeId root,
                                      const StagePlacement& placement, float x, float y);

// The frame of the topmost open overlay, else the current frame.
NodeId interactive_root(const PresentState& state);

}  // namespace sketvane::ui
