#pragma once

// The layers the user draws on the canvas, or that commands create, as
// they start: the defaults of each kind, the section the section tool and
// "node.create" make, the white text fill for text placed on a dark page,
// and the step after a frame or section is drawn that takes in the layers
// it encloses. The constructors only build records; inserting, naming and
// placing them is the caller's work.

#include <expected>
#include <optional>
#include <string_view>
#include <vector>

#include "doc/paint/paint.hpp"
#include "doc/tree/document.hpp"
#include "doc/tree/node.hpp"
#include "engine/core/core_types.hpp"
#include "geom/bounds.hpp"

namespace sketvane::engine {

// A new layer with its kind's defaults: grey shapes and vectors, white
// clipped frames and components, white sections, black text, a black
// centred stroke for lines, a dashed purple component set with radii 5.
// Width and height below 0 or not a number become 0.
doc::Node new_named_node(NodeId id, doc::NodeKind kind, std::string_view name, double width, double height);
// A section: a light grey (#E6E6E6) fill, radii 2, no clipping.
doc::Node new_section_node(NodeId id, std::string_view name, double width, double height);
// One white paint when white contrasts more than black with the page's
// background; none otherwise, and for anything but a page.
std::optional<std::vector<doc::Paint>> page_text_fill(const doc::Document& document, NodeId page);
// Whether the sibling goes into the new frame or section whose page bounds
// are `bounds`: a visible, unlocked layer other than the new one (a section
// only into a section) whose page bounds lie wholly inside, both corners
// taken half-open, so a sibling sharing the new layer's right or bottom
// edge stays where it is.
bool inside_new_frame(NodeId sibling, NodeId layer, bool section, const geom::Bounds& bounds,
                      const doc::Document& document);
// Moves the siblings that the new frame or section encloses wholly into
// it, in their order: visible, unlocked ones, and sections only into a
// section. Nothing moves inside an auto-layout parent. The first refused
// move ends it with its error; the moves before it stay.
[[nodiscard]] std::expected<void, CommandError> adopt_enclosed_layers(doc::Document& document, NodeId layer);

}  // namespace sketvane::engine
