// The view flags of the active tab: what the canvas draws and how it snaps.
// The commands only set the flags; the canvas and renderer read them.

#include "engine/cmd/view_toggles.hpp"

#include <array>
#include <utility>

#include "engine/cmd/view_p.hpp"
#include "engine/core/args.hpp"
#include "engine/core/engine.hpp"

namespace sketvane::engine {

namespace {

using base::json::Object;
using base::json::Value;

// The switches the menus show with a check mark.
constexpr std::array<std::pair<std::string_view, bool ViewState::*>, 17> kCheckedSwitches{{
    {"view.pixelGrid", &ViewState::pixel_grid},
    {"view.layoutGrids", &ViewState::layout_grids},
    {"view.rulers", &ViewState::rulers},
    {"view.slices", &ViewState::show_slices},
    {"view.comments", &ViewState::comments},
    {"view.multiplayerCursors", &ViewState::multiplayer_cursors},
    {"view.outlines", &ViewState::outlines},
    {"view.outlinesSelection", &ViewState::outlines_selection},
    {"view.outlinesHiddenLayers", &ViewState::outline_hidden},
    {"view.outlinesObjectBounds", &ViewState::outline_bounds},
    {"view.maskOutlines", &ViewState::mask_outlines},
    {"view.pixelPreview", &ViewState::pixel_preview},
    {"view.frameOutlines", &ViewState::frame_outlines},
    {"view.proofSrgb", &ViewState::proof_srgb},
    {"view.snapGeometry", &ViewState::snap_geometry},
    {"view.snapObjects", &ViewState::snap_objects},
    {"view.snapPixel", &ViewState::snap_pixel},
}};

}  // namespace

// Searches the table row by row and reads the flag through the row's member pointer, so an id
// without a row has no check mark.
std::optional<bool> view_toggle_state(const Engine& engine, std::string_view command) {
  const OpenDoc* tab = engine.active_tab();
  if (!tab) return std::nullopt;
  for (const auto& [id, flag] : kCheckedSwitches)
    if (id == command) return tab->view.*flag;
  return std::nullopt;
}

namespace view_cmd {

// Sets the flag to `on` when that reads as a boolean and flips it otherwise: with the rulers off,
// both `{}` and an `on` of "maybe" turn them on.
CommandResult switch_view_flag(Engine& engine, const Value& args, bool ViewState::* flag) {
  auto tab = active_tab_mut(engine);
  if (!tab) return std::unexpected(tab.error());
  bool& value = (*tab)->view.*flag;
  // The right side is worked out before the store, so `!value` still sees the old flag.
  value = arg_bool_opt(args, "on").value_or(!value);
  // Counts even when the flag keeps its value, as with `on` true on a flag already set.
  ++(*tab)->change_counter;
  return Value(Object{{"on", value}});
}

// Checks `scale` before it asks for the tab and writes only after both have passed, so a refused
// call leaves the view as it was.
CommandResult pixel_preview(Engine& engine, const Value& args) {
  // Only a JSON whole number 1 or 2 is a scale: not 2.0, not "2".
  std::optional<std::uint8_t> scale;
  if (const Value* given = arg_value(args, "scale")) {
    // The kind is tested first, so as_u64 is asked only of an unsigned whole number; -1 already
    // stops here.
    const bool whole = given->kind() == base::json::Kind::U64;
    if (!whole || (given->as_u64() != 1 && given->as_u64() != 2))
      return std::unexpected(CommandError::invalid_params("view.pixelPreview", "`scale` must be 1 or 2"));
    scale = static_cast<std::uint8_t>(given->as_u64());
  }
  auto tab = active_tab_mut(engine);
  if (!tab) return std::unexpected(tab.error());
  ViewState& view = (*tab)->view;
  const std::optional<bool> on = arg_bool_opt(args, "on");
  // With a scale given, the preview turns on by default instead of flipping: if it is already on,
  // `scale` 2 keeps it on, while `{}` turns it off and leaves the scale alone.
  if (scale) {
    view.pixel_scale = *scale;
    view.pixel_preview = on.value_or(true);
  } else {
    view.pixel_preview = on.value_or(!view.pixel_preview);
  }
  ++(*tab)->change_counter;
  return Value(Object{{"on", view.pixel_preview}, {"scale", Value(static_cast<std::uint64_t>(view.pixel_scale))}});
}

}  // namespace view_cmd

}  // namespace sketvane::engine
