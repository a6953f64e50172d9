#pragma once

// The in-between document of a smart-animate frame change: the layers the
// departed and the arriving frame have in common (paired by name path)
// move, resize, turn and change colour; layers only in the departed frame
// fade out, layers only in the arriving one fade in. Each drawn step is an
// ordinary copy of the arriving document.

#include <utility>
#include <vector>

#include "doc/paint/paint.hpp"
#include "doc/tree/document.hpp"
#include "geom/transform.hpp"

namespace sketvane::ui {

using doc::NodeId;

// Pairs the n-th layer of a's subtree with a given name path with the n-th
// layer of b's subtree with the same path; surplus layers stay unpaired.
std::vector<std::pair<NodeId, NodeId>> match_layers(const doc::Document& A, NodeId a, const doc::Document& B,
                                                    NodeId b);

// The placement between two frame-relative transforms at progress t: the
// layer turns the short way round its centre, the centre moves in a line;
// a degenerate or one-sided mirrored pair jumps at t = 0.5.
geom::Transform blend_transform(const geom::Transform& ta, double wa, double ha, const geom::Transform& tb, double wb,
                                double hb, double w, double h, double t);

// Blends the solid paints of `to` from those of `from` at the same index
// (t limited to 0 … 1); other paints and the longer list's surplus stay.
void blend_solid_paints(const std::vector<doc::Paint>& from, std::vector<doc::Paint>& to, double t);

// A copy of B in which frame b holds the in-between state at the eased
// progress t; B itself when t is 1 or not finite.
doc::Document smart_animate_document(const doc::Document& A, NodeId a, const doc::Document& B, NodeId b, double t);

}  // namespace sketvane::ui
