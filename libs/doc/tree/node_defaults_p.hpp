#pragma once

// Internal to the layer record and its reader.

#include "doc/tree/node.hpp"

namespace sketvane::doc {

// Makes the fields of `n` that equal the records new layers start with (the
// white, grey and black fills, a black stroke, centred stroke settings) share
// those records, as the layers Node::make builds do: a file of many plain
// layers then holds no paint list of its own per layer.
void share_made_defaults(Node& n);

// Whether the layer's kind data is the record that new layers of its kind
// share (a rectangle's, a frame's), not data of its own.
bool holds_made_kind(const Node& n);

}  // namespace sketvane::doc
