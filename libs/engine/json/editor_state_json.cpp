/*
 * Describes the editor's view, text editing and vector editing state as typed JSON records, and
 * offers one conversion function for each state a caller can ask for. The descriptions pair a key
 * with a member. Coordinates and widths go through the Shown codec, while flags and indexes use
 * the plain codec of their type. Each conversion runs in two steps: the typed codec builds a value
 * from the description, then shown_record takes that value and gives the one returned.
 */
#include "engine/json/editor_state_json.hpp"

#include "base/json/typed.hpp"
#include "doc/vector/vector_network_json.hpp"
#include "engine/json/shown_p.hpp"

namespace sketvane::engine {

namespace j = base::json;

// The typed codec finds this overload through the Tag argument, so it has to stay in the namespace
// of ViewState. The return type is deduced from the body, which is why the descriptions stand
// above the functions that use them.
constexpr auto json_describe(j::Tag<ViewState>) {
  using V = ViewState;
  // Keys are literals, independent of the member names: center_x goes out as "cx" and view_width
  // as "vw". Renaming a member leaves the JSON alone, while editing a literal changes what readers
  // see.
  return j::record<V>(
      "ViewState", j::field("cx", &V::center_x).with_codec<Shown<double>>(),
      j::field("cy", &V::center_y).with_codec<Shown<double>>(),
      j::field("zoom", &V::zoom).with_codec<Shown<double>>(),
      j::field("vw", &V::view_width).with_codec<Shown<double>>(),
      j::field("vh", &V::view_height).with_codec<Shown<double>>(), j::field("pixel_grid", &V::pixel_grid),
      j::field("layout_grids", &V::layout_grids), j::field("rulers", &V::rulers),
      j::field("outlines", &V::outlines), j::field("outlines_selection", &V::outlines_selection),
      j::field("outline_hidden", &V::outline_hidden), j::field("outline_bounds", &V::outline_bounds),
      j::field("mask_outlines", &V::mask_outlines), j::field("pixel_preview", &V::pixel_preview),
      j::field("pixel_scale", &V::pixel_scale), j::field("show_slices", &V::show_slices),
      j::field("comments", &V::comments), j::field("multiplayer_cursors", &V::multiplayer_cursors),
      j::field("frame_outlines", &V::frame_outlines), j::field("proof_srgb", &V::proof_srgb),
      j::field("snap_geometry", &V::snap_geometry), j::field("snap_objects", &V::snap_objects),
      j::field("snap_pixel", &V::snap_pixel), j::field("ui_hidden", &V::ui_hidden));
}

constexpr auto json_describe(j::Tag<Preedit>) {
  return j::record<Preedit>("Preedit", j::field("text", &Preedit::text),
                            j::field("cursor", &Preedit::cursor));
}

constexpr auto json_describe(j::Tag<TextEditSession>) {
  using T = TextEditSession;
  // The node is written under "id". With no preedit its key is left out instead of being written
  // as null, so readers must test for the key.
  return j::record<T>("TextEditSession", j::field("id", &T::node), j::field("caret", &T::caret),
                      j::field("anchor", &T::anchor), j::field("created", &T::created),
                      j::field("preedit", &T::preedit).omit_if_none());
}

constexpr auto json_describe(j::Tag<VectorHandleView>) {
  using H = VectorHandleView;
  // The two points name the Shown codec themselves, so they are treated alike wherever a handle
  // view is written.
  return j::record<H>("VectorHandleView", j::field("seg", &H::seg), j::field("start", &H::start),
                      j::field("vertex", &H::vertex).with_codec<Shown<geom::Point>>(),
                      j::field("handle", &H::handle).with_codec<Shown<geom::Point>>());
}

constexpr auto json_describe(j::Tag<VectorEditOverlay>) {
  using O = VectorEditOverlay;
  // A codec belongs to a whole field, so Shown is given the complete container type, such as a
  // list of four-point segments, and not the type of a single point. If a member's type changes,
  // the type named here must change with it.
  return j::record<O>(
      "VectorEditOverlay",
      j::field("segments", &O::segments).with_codec<Shown<std::vector<std::array<geom::Point, 4>>>>(),
      j::field("vertices", &O::vertices).with_codec<Shown<std::vector<geom::Point>>>(),
      j::field("handles", &O::handles), j::field("selectedVertices", &O::selected_vertices),
      j::field("selectedSegments", &O::selected_segments),
      j::field("selectedHandles", &O::selected_handles)
          .with_codec<Shown<std::vector<std::pair<std::uint64_t, bool>>>>(),
      j::field("anchor", &O::anchor));
}

constexpr auto json_describe(j::Tag<WidthPointView>) {
  using W = WidthPointView;
  // "sides" is a fixed array of two points, so both are written even when "oneSided" is true.
  return j::record<W>(
      "WidthPointView", j::field("index", &W::index), j::field("at", &W::at).with_codec<Shown<geom::Point>>(),
      j::field("sides", &W::sides).with_codec<Shown<std::array<geom::Point, 2>>>(),
      j::field("width", &W::width).with_codec<Shown<double>>(), j::field("oneSided", &W::one_sided));
}

// Callers should come through these functions: calling to_value alone would skip the shown_record
// step.
j::Value view_state_to_value(const ViewState& view) { return shown_record(j::to_value(view)); }
j::Value text_edit_session_to_value(const TextEditSession& edit) { return shown_record(j::to_value(edit)); }
j::Value vector_edit_overlay_to_value(const VectorEditOverlay& overlay) {
  return shown_record(j::to_value(overlay));
}
j::Value width_point_view_to_value(const WidthPointView& point) { return shown_record(j::to_value(point)); }
// The network has no description here; its typed form comes with the included vector network
// header.
j::Value vector_network_to_value(const doc::VectorNetwork& network) { return shown_record(j::to_value(network)); }
// This argument is an enum, not a record, yet it takes the same two steps.
j::Value handle_mirror_to_value(doc::HandleMirror mirror) { return shown_record(j::to_value(mirror)); }

}  // namespace sketvane::engine
