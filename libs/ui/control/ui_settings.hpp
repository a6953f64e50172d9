#pragma once

// "ui.set": puts the window's user interface into a given state without
// clicking through it. Keys are applied in a fixed order; the first that
// fails stops the method, and the keys before it keep their effect.
//
// Pieces of state that this build does not have yet (the colour picker,
// the interaction editor, the layer filter, …) cannot be set: a key that
// would open or change one fails with a text naming it, while a key that
// would close it succeeds, since it is closed.

#include "base/json/value.hpp"
#include "ui/control/control_methods.hpp"

namespace sketvane::ui::control {

// The right panel's tabs as `UiState::right_tab` numbers them, and the
// left panel's.
inline constexpr int kRightTabDesign = 0;
inline constexpr int kRightTabPrototype = 1;
inline constexpr int kRightTabInspect = 2;
inline constexpr int kLeftTabLayers = 0;
inline constexpr int kLeftTabAssets = 1;

// Applies the keys, then answers the UI state.
Outcome apply_ui_settings(EditorApp& app, ControlContext& ctx, const json::Value& params);

}  // namespace sketvane::ui::control
