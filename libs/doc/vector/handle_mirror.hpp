#pragma once

// The handle mirroring of many points at once.

#include <vector>

#include "doc/vector/vector_network.hpp"
#include "geom/point.hpp"

namespace sketvane::doc {

// "angleAndLength" for opposite handles of one length, "angle" for opposite
// handles of different lengths, "none" otherwise (a handle shorter than
// 1e-9 included). `VectorNetwork::vertex_mirror` infers with it.
HandleMirror mirror_of_handles(geom::Point t1, geom::Point t2);

// `VectorNetwork::vertex_mirror` of every vertex, by index, found in one
// pass over the segments rather than one pass per vertex.
std::vector<HandleMirror> vertex_mirrors(const VectorNetwork& network);

}  // namespace sketvane::doc
