#pragma once

// Text being typed on the canvas: the layer's box, the selected characters,
// the underline of a composition and the blinking caret; and the carets,
// selections and name tags of other people typing in a live session.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "engine/json/live_session_json.hpp"
#include "text/text_layout.hpp"
#include "ui/overlays/canvas_context.hpp"

namespace sketvane::ui {

// A text layer laid out for the canvas, with how its layout points reach
// the page.
struct TextGeometry {
  text::TextLayoutPtr layout;
  std::uint64_t characters = 0;
  double vertical_offset = 0;
  geom::Transform transform;
};

// None for a missing layer or one that is not text.
std::optional<TextGeometry> text_geometry(const doc::Document& document, NodeId node);

Vec2 text_point_to_screen(const TextGeometry& geometry, const CanvasContext& ctx, double x, double y);
// The caret at a character index, from the top to the bottom of its line.
std::array<Vec2, 2> caret_segment(const TextGeometry& geometry, const CanvasContext& ctx, std::uint64_t index,
                                  double zoom);

// The text-editing step of the canvas painter: the caret blinks with the
// frame's clock and asks for the repaint of its next change.
void text_edit_overlay(const CanvasContext& ctx, ShapeList& out);

class WidgetMemory;
// The composition an input method is making in the active tab's text, laid
// out by the engine (`composition_preview`): kept in the memory and made
// again only when the preedit, its cursor, the caret or the document
// change. None without a composition.
std::optional<CompositionPreview> frame_composition(WidgetMemory& memory, const engine::Engine& engine);

// Another participant of a live session.
struct PeerInfo {
  std::string name;
  std::string color;  // "#RRGGBB"
};
struct PeerTexts {
  std::map<std::uint32_t, PeerInfo> peers;
  std::map<std::uint32_t, engine::Presence> presence;
};
// The name tag painter of the live-session overlays: the tag's bottom-left
// corner at `at`.
using NameTagPainter = std::function<void(ShapeList& out, Vec2 at, std::string_view label, Rgba colour)>;

void peer_text_overlay(const CanvasContext& ctx, ShapeList& out, const PeerTexts& peers, const NameTagPainter& tag);

// "#RRGGBB" as an opaque colour; none for anything else.
std::optional<Rgba> parse_hex_rgb(std::string_view text);

}  // namespace sketvane::ui
