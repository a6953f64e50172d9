#pragma once

// The Design tab's "Appearance" block: show or hide the layers, their
// visibility binding, the mask type of mask layers, opacity, corner radius
// with the four individual corners and corner smoothing, and the layer
// blend mode. The values shown are gathered once per snapshot and
// selection (`appearance_values`); every change is a command.

#include <array>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "doc/tree/document.hpp"
#include "ui/right/layer_fold.hpp"
#include "ui/right/selected_layers.hpp"

namespace sketvane::ui {

class EditorApp;

// One value per control for the selected layers, or none for "Mixed". Ids
// that name no layer are skipped; they also hide the mask rows and the
// corner controls, which need every id to name a fitting layer.
struct AppearanceValues {
  bool all_hidden = false;  // at least one layer, every one hidden
  bool all_masks = false;
  std::optional<doc::MaskType> mask_type;
  std::optional<double> opacity;  // whole percent
  bool corner_radius = false;     // offered for every layer's kind
  bool individual_corners = false;
  std::optional<double> radius;                  // uniform radii, agreeing to 0.01
  std::optional<std::array<double, 4>> corners;  // the same four radii on every layer
  std::optional<double> smoothing;               // whole percent
  std::optional<doc::BlendMode> blend;
  friend bool operator==(const AppearanceValues&, const AppearanceValues&) = default;
};
AppearanceValues appearance_values(const doc::Document& document, std::span<const doc::NodeId> ids);
// The same from the records of the ids (`selected_records` or `selected_layers`).
AppearanceValues appearance_values(std::span<const SelectedLayer> layers);
// The same made layer by layer.
std::unique_ptr<LayerFold<AppearanceValues>> appearance_fold();

// Whether the blend row shows: a shared mode other than Normal and Pass
// through, or the header's Blend mode button pressed.
bool blend_row_shown(const AppearanceValues& values, bool blend_open);

// The section for this frame.
void appearance_section(EditorApp& app, const doc::Document& document, const std::vector<doc::NodeId>& ids,
                        const AppearanceValues& values);

// Bodies of the two drop-down menus: a picked entry runs "node.set".
void mask_type_menu(EditorApp& app, const std::vector<doc::NodeId>& ids);
void layer_blend_menu(EditorApp& app, const std::vector<doc::NodeId>& ids);

// The widget-memory flags "indep_corners" and "blend_open" (absent: none).
std::optional<bool> indep_corners_state();
std::optional<bool> blend_open_state();
void toggle_indep_corners(bool current);
void toggle_blend_open();

}  // namespace sketvane::ui
