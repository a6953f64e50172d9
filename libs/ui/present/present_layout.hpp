#pragma once

// Where the player's stage puts everything in one UI frame, and the small
// geometry its input and drawing share: the zoom a mode gives, the device
// frame's insets, where an overlay lands, the scale a frame's picture is
// rendered at, the layer under a point, the widget a click reaches and the
// hotspot that answers a press. The layout is the one mapping between
// document and screen for the frame: input, hit tests, drawing and the state
// report all read it. Plain code without the toolkit.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "doc/prototype/device_preset.hpp"
#include "geom/bounds.hpp"
#include "doc/tree/document.hpp"
#include "ui/present/present_state.hpp"

namespace sketvane::ui {

// The room a drawn device takes beyond its screen: left and right each,
// above and below.
struct BezelInsets {
  float side = 0, top = 0, bottom = 0;
  friend bool operator==(const BezelInsets&, const BezelInsets&) = default;
};

// The insets of the device around a screen of width × height points (the
// natural width is the height when turned to landscape); `fallback` without
// a device.
BezelInsets device_bezel(const doc::DevicePreset* device, BezelInsets fallback, float width, float height,
                         bool landscape);

// The unit vector of a transition direction (0 left, 1 right, 2 up,
// 3 down); any other value takes the dominant axis of (dx, dy).
std::pair<float, float> direction_vector(std::uint8_t direction, float dx, float dy);

// An open or closing overlay on the screen: a document point p of its frame
// shows at (p - origin) × zoom + offset.
struct PlacedOverlay {
  double origin_x = 0, origin_y = 0;
  float offset_x = 0, offset_y = 0;
  double zoom = 1;
  NodeId frame = 0;
  Rect rect;
};

// Where the overlay lands in `area` at the stage's zoom; none when its frame
// has no bounds. Not clamped to the area.
std::optional<PlacedOverlay> place_overlay(const doc::Document& document, double zoom, const Rect& area,
                                           const OverlayEntry& overlay);

// The scale a picture of w × h document units is rendered at for `zoom`:
// never above the zoom, no side above `max_side` - 2 pixels and no more than
// 16,777,216 pixels; 0.001 when that is not a positive finite number.
double picture_scale(double width, double height, double zoom, double max_side);

// The alpha of the white tint a picture is painted with at `opacity`.
std::uint8_t tint_alpha(float opacity);

// The first hotspot, in the order given, whose layer has an onPress
// interaction: that layer, the interaction's index and the hotspot's
// rectangle.
struct PressHotspot {
  NodeId layer = 0;
  std::size_t index = 0;
  Rect rect;
};
std::optional<PressHotspot> press_hotspot(const std::vector<Hotspot>& hotspots, const doc::Document& document);

// The plugin widget a click at the screen point on `layer` reaches, and the
// click target under the point; none when the layer is in no widget or the
// widget offers no target there.
struct WidgetHit {
  NodeId widget = 0;
  std::string target;
};
std::optional<WidgetHit> widget_hit(const doc::Document& document, const StagePlacement& placement, float x, float y,
                                    NodeId layer);

// The stage zoom for a displayed `content` size: "fit" (0) never enlarges
// past 1, "fitWidth" (1), "fill" (2) and "actual" (3) reach up to 16; with a
// drawn device frame the device's outer size is fitted; a zoom that is not
// a number becomes 0.01.
double zoom_factor(const Rect& stage, float padding, std::uint8_t mode, const doc::DevicePreset* device,
                   bool landscape, bool responsive, ScrollPair content, bool frame_drawn);

// Where everything goes on the stage in one UI frame.
struct PlayerLayout {
  // The document as drawn: scroll offsets and the frame's viewport applied.
  std::shared_ptr<const doc::Document> document;
  std::vector<PlacedOverlay> overlays;
  std::vector<PlacedOverlay> closing_overlays;
  // The page's device (its screen turned when landscape applies).
  std::optional<doc::DevicePreset> device;
  doc::PrototypeSettings settings;
  StagePlacement placement;
  // The shown area: the device's screen, else the current frame.
  Rect frame_rect;
  // The frame's picture is cut to it: the frame rectangle with a device,
  // else the whole stage.
  Rect clip_rect;
  BezelInsets bezel;
  // The device's colour when its frame is drawn.
  std::optional<doc::DeviceColor> bezel_variant;
  bool landscape = false;
};

// The layout for the stage rectangle: none without a shown document, a
// render document or bounds of the current frame. Updates the state's
// responsive size (rebuilding the shown document when it changes), zoom,
// pan range and pan.
std::optional<PlayerLayout> present_layout(PresentState& state, const Rect& stage, float padding, bool pane);

// The topmost visible layer of the root's subtree whose bounds on screen
// hold the point, edges included; hidden layers hide their descendants.
std::optional<NodeId> layer_at_point(const doc::Document& document, NodeId root, const StagePlacement& placement,
                                     float x, float y);

// The mapping of a point between screen and document.
geom::Point stage_to_document(const StagePlacement& placement, float x, float y);
Rect document_to_stage(const StagePlacement& placement, const geom::Bounds& bounds);

}  // namespace sketvane::ui
