#pragma once

// The sentence that tells assistive technology what is selected on the
// canvas: one layer by name, kind and size, a count of layers, or the page
// when nothing is selected. Built in the interface language each time the
// canvas describes itself.

#include <string>

#include "doc/tree/node.hpp"
#include "engine/core/engine.hpp"

namespace sketvane::ui {

// The active tab's sentence; empty without a tab or when the one selected
// layer no longer exists.
std::string selection_description(const engine::Engine& engine);

// The English label of a layer's kind; a boolean layer by its operation.
std::string_view node_kind_label(const doc::NodeKind& kind);

// A size for the sentence: two decimals, rounded half away from zero; whole
// numbers without decimals; empty when not finite.
std::string format_size(double value);

}  // namespace sketvane::ui
