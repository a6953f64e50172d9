#pragma once

// The other people of a live session on the canvas: their selections as
// thin outlines, their pointers as small arrows with a name tag or a chat
// bubble, and, while the user follows one of them, a frame in that
// person's colour around the canvas with a label saying how to stop.
// Moving the view is the engine's; this only draws, and asks for frames
// only while a pointer still glides or a bubble fades.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "doc/tree/document.hpp"
#include "engine/core/live_state.hpp"
#include "engine/core/tab_state.hpp"
#include "ui/live/live_overlay_state.hpp"
#include "ui/theme.hpp"
#include "ui/window_model.hpp"

struct ImDrawList;

namespace sketvane::ui {

class EditorApp;
struct CanvasContext;
struct FrameContext;

// At most this many of a person's selected layers are outlined.
inline constexpr std::size_t kMaxOutlinedLayers = 500;
// A pointer closer to its target than this many screen points is put on it.
inline constexpr double kPointerSnap = 0.5;
// A chat bubble stays whole this long after the text last changed, and is
// gone this long after.
inline constexpr double kBubbleHold = 5.0;
inline constexpr double kBubbleGone = 6.0;

// The share of the way to its target a pointer moves in a frame `dt`
// seconds after the last: 1 − e^(−20 · dt), dt taken within 0 … 0.1 s; 1
// (a jump) under reduced motion.
double pointer_step_factor(double dt, bool reduce_motion);

struct PointerStep {
  std::array<double, 2> position{};
  bool moving = false;
};
// One frame of a pointer gliding from where it was drawn (none: it starts
// on its target) towards the target, at the view's zoom.
PointerStep step_pointer(std::optional<std::array<double, 2>> drawn, std::array<double, 2> target, double k,
                         double zoom);

// How a chat line `age` seconds after its last change shows: its opacity
// (none: no bubble) and when the next frame is due (0: the next one).
struct BubbleFade {
  std::optional<float> opacity;
  std::optional<double> repaint_in;
  friend bool operator==(const BubbleFade&, const BubbleFade&) = default;
};
BubbleFade bubble_fade(double age, bool reduce_motion);

// Brings the seen chats in line with the session's texts: entries of
// people without a text go, a changed text restarts its clock at `now`.
void update_chat_seen(ChatSeen& seen, const std::map<std::uint32_t, std::string>& chats, double now);

// The page-space outlines of the first selected layers that exist and lie
// on `page`, each the four corners of its box.
using Quad = std::array<std::array<double, 2>, 4>;
std::vector<Quad> selection_outlines(const doc::Document& document, doc::NodeId page,
                                     std::span<const doc::NodeId> selection);

struct OverlayPointer {
  std::uint32_t client = 0;
  std::string name;
  Rgba colour = 0;
  std::array<double, 2> position{};  // page coordinates
  // The chat line shown instead of the name tag, and its opacity.
  std::optional<std::string> bubble;
  float opacity = 1;
};
struct OverlayOutline {
  Rgba colour = 0;
  Quad corners{};
};
struct FollowFrame {
  std::string name;
  Rgba colour = 0;
};
// What one frame of the overlay draws, and when it wants the next frame.
struct OverlayPlan {
  std::vector<OverlayOutline> outlines;
  std::vector<OverlayPointer> pointers;
  std::optional<FollowFrame> follow;
  std::optional<double> repaint_in;
};

struct OverlayInputs {
  const engine::LiveSession* session = nullptr;
  bool syncing = false;
  // The active tab's document, current page and view; null document: none.
  const doc::Document* document = nullptr;
  doc::NodeId page = 0;
  const engine::ViewState* view = nullptr;
  double now = 0;
  bool reduce_motion = false;
};
// Decides the frame and updates the seen chats, the drawn pointers and the
// overlay's clock.
OverlayPlan plan_live_overlay(LiveOverlayState& state, const OverlayInputs& in);

// The painters the overlay and the canvas's other live marks share.
enum class TagAnchor : std::uint8_t { Start, Centre, End };
void peer_cursor_arrow(ImDrawList* painter, float x, float y, Rgba colour);
void peer_name_tag(ImDrawList* painter, float x, float y, TagAnchor horizontal, TagAnchor vertical,
                   std::string_view name, Rgba colour);
// `name` empty: the user's own bubble, without a name line.
void chat_bubble(ImDrawList* painter, float x, float y, std::string_view name, std::string_view text, Rgba colour,
                 float opacity);
// A colour with all four components scaled by `opacity`.
Rgba scaled_colour(Rgba colour, float opacity);

// Under reduced motion: the preference, else the system's wish.
bool live_reduce_motion(const EditorApp& app);

// Once per canvas frame: forgets the last session's overlay state when the
// active document's session changed, and, while it is live, stores the
// pointer over the canvas (in page coordinates; none off the canvas) in the
// session's record when it moved, for the presence sent to the others.
void track_own_pointer(EditorApp& app);

// The overlay of the active document's session for this frame, painted
// into the canvas's painter.
void follow_view(EditorApp& app, ImDrawList* painter, const FrameContext& frame);

// Where the other people of the active document's live session are typing:
// their selections, carets and name tags over the texts they edit on the
// page shown. Nothing outside a live session.
void peer_text_carets(const EditorApp& app, const CanvasContext& ctx, ImDrawList* painter);

}  // namespace sketvane::ui
