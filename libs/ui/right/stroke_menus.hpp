#pragma once

// The menus of the stroke style fields: solid or dashed, the join, the two
// end caps (one body for both), the width profile presets and the brushes.
// Each body is drawn every frame while its popup is open; a chosen entry
// runs its one command for the layers and closes the popup. The cap, width
// profile and brush entries carry a small picture of the choice.

#include <array>
#include <functional>
#include <span>
#include <string_view>

#include "doc/paint/stroke.hpp"
#include "doc/tree/node_id.hpp"
#include "ui/window_model.hpp"

namespace sketvane::ui {

class EditorApp;

struct StrokeJoinEntry {
  std::string_view label;
  std::string_view value;  // "strokeJoin"
};
inline constexpr std::array<StrokeJoinEntry, 3> kStrokeJoinEntries{
    {{"Miter", "miter"}, {"Bevel", "bevel"}, {"Round", "round"}}};

// By `StrokeCap` index.
struct StrokeCapEntry {
  std::string_view label;
  std::string_view value;  // "startCap" / "endCap": the cap's name with a capital initial
};
inline constexpr std::array<StrokeCapEntry, 8> kStrokeCapEntries{{{"None", "None"},
                                                                   {"Round", "Round"},
                                                                   {"Square", "Square"},
                                                                   {"Line arrow", "LineArrow"},
                                                                   {"Triangle arrow", "TriangleArrow"},
                                                                   {"Reversed triangle", "ReversedTriangle"},
                                                                   {"Circle", "CircleFilled"},
                                                                   {"Diamond", "DiamondFilled"}}};

inline constexpr float kCapPreviewRoom = 88.0f;
inline constexpr float kStrokePreviewRoom = 96.0f;

// The 64 × 10 picture at an entry's right end: 8 points in from its right
// edge, centred on it.
Rect entry_preview_rect(const Rect& row);

// A drop-down described to assistive technology by `caption` (also its
// hover text) and showing `shown`, whose popup below it `body` draws; its
// rectangle. `key` tells it from the other drop-downs of the panel.
Rect caption_dropdown(std::string_view key, std::string_view caption, std::string_view shown, float width,
                      const std::function<void()>& body);

// "Solid" ({"dashes": []}) and "Dash" ({"dashes": [4w, 4w]}).
void stroke_dash_menu(EditorApp& app, std::span<const doc::NodeId> ids, double weight);
void stroke_join_menu(EditorApp& app, std::span<const doc::NodeId> ids);
// `key` is "startCap" or "endCap"; the start menu draws its caps at the
// stroke's left end.
void stroke_cap_menu(std::string_view key, EditorApp& app, std::span<const doc::NodeId> ids);
// "stroke.widthProfile" with the preset's name.
void width_profile_menu(EditorApp& app, std::span<const doc::NodeId> ids);
// "stroke.brush" with a preset's id, or null for "None".
void brush_menu(EditorApp& app, std::span<const doc::NodeId> ids);

}  // namespace sketvane::ui
