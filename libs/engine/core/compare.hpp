#pragma once

#include <span>

#include "doc/tree/document.hpp"
#include "doc/tree/node.hpp"
#include "doc/variables/style.hpp"

namespace sketvane::engine {

// Equal in every field but the next id, the client number and the changed
// set. Floats compare by IEEE equality (a NaN is never equal); shared storage
// is equal by identity, so the node maps' shared subtrees are skipped and the
// cost follows the size of the change.
bool document_meta_eq(const doc::Document& a, const doc::Document& b);

// Whether some element of the list equals the style, wherever it stands.
bool style_list_contains(std::span<const doc::Style> list, const doc::Style& style);

}  // namespace sketvane::engine
