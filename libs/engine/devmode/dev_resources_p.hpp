#pragma once

// The developer links a layer shows: its own, and for an instance those of
// its main component and of that component's set.

#include <vector>

#include "doc/tree/document.hpp"
#include "engine/json/result_json.hpp"

namespace sketvane::engine {

// The layer's own links first (each with its index), then for an instance
// the main component's and its set's (each with the layer it comes from).
// A layer inside an instance lists only its own links, each coming from the
// main-component layer it was made from. Empty for a missing layer.
std::vector<DevResourceEntry> dev_resources_of(const doc::Document& document, NodeId id);

}  // namespace sketvane::engine
