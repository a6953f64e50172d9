#pragma once

// Internal to the layer record and its reader.

#include "doc/tree/node.hpp"

namespace sketvane::doc {

// Makes the fields of `n` that equal the records new layers start with (the
// white, grey and black fills, a black stroke, centred stroke settings) share
// those records, as the layers Node::make builds do: a file of many plain
// layers then holds no paint list of its own per layer.
void share_made_defaults(Node& n);

}  // namespace sketvane::doc
