#pragma once

// The engine's pointer entry: every press, drag step, release, hover and
// double click on the canvas goes through `handle_pointer`, which hands it
// to the current tool and the drag in progress. With the Move and Scale
// tools a press selects, starts a marquee, moves or Alt-duplicates layers,
// resizes, scales or rotates them by the selection's handles or drags a
// corner-radius handle; the Hand tool pans; the shape tools draw layers (a
// click draws a default-size one). Every drag that edits is one gesture:
// each step rebuilds the edit from the gesture's start document and the
// release keeps it as one undo step or throws it away.

#include <cstdint>
#include <expected>
#include <optional>
#include <variant>
#include <vector>

#include "doc/tree/document.hpp"
#include "engine/core/core_types.hpp"
#include "engine/core/pointer_event.hpp"
#include "engine/core/pointer_state.hpp"
#include "engine/core/tab_state.hpp"
#include "engine/core/tool_reset.hpp"
#include "geom/point.hpp"
#include "geom/transform.hpp"

namespace sketvane::engine {

class Engine;

// Acts on one event by the current tool and the drag in progress (the
// file's opening comment says what each tool does).
[[nodiscard]] std::expected<void, CommandError> handle_pointer(Engine& engine, const PointerEvent& event);

// The pointer left the canvas (or the window) with no press on it: what
// it hovered — the layer outlined or the frame name lit, the vector-edit
// point, the arc or corner handle, the Alt distances — is not hovered any
// more. The pen path and a drag in progress stay.
void pointer_away(Engine& engine);

// Escape on the canvas: steps out of one level per press: ends the pen
// path, cancels a drag (no undo step), hides a shown rotation origin,
// ends text editing, the vector pen path and then vector edit mode,
// switches another tool back to Move, clears a dev-mode focus, and
// finally selects the parents of the selected layers.
[[nodiscard]] std::expected<void, CommandError> select_none_key(Engine& engine);


// "tool.place": a press and release of the current shape tool that draws
// its default-size layer centred on the point (the view centre by default).
[[nodiscard]] std::expected<void, CommandError> place_tool_shape(Engine& engine, std::optional<geom::Point> centre);

// The layer a click at the page point picks on the tab's current page
// (within `tolerance` page units), if any.
std::optional<NodeId> layer_at_point(const Engine& engine, geom::Point point, double tolerance);

// The character index under a page point in a text layer (0 for another
// kind of layer). (Also called the text index at a point.)
[[nodiscard]] std::expected<std::uint64_t, CommandError> text_index_at_point(const Engine& engine, NodeId layer,
                                                                            geom::Point point);

// The default size of a shape tool's click.
geom::Point default_shape_size(Tool tool);

// While nothing is dragged, starts making on a worker thread the box
// indexes a drag on the active tab would ask for first: its page's and the
// first selected layer's parent's, for the current document. The editor
// calls it after every frame, so that the first drag after a document
// opens, a page is shown or an edit is made finds them made, and so that
// the indexes of a document closed since let it go. Returns at once; cheap
// when they are made or on their way.
void prepare_box_indexes(Engine& engine);

}  // namespace sketvane::engine
