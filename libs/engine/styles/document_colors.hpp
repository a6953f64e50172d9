#pragma once

// The solid colours used under a layer (a page, mostly), most used first:
// what "paint.documentColors" lists and the colour picker offers.

#include <vector>

#include "doc/tree/node_id.hpp"
#include "engine/json/result_json.hpp"

namespace sketvane::doc {
class Document;
}

namespace sketvane::engine {

// At most this many layers are visited; the walk stops there.
inline constexpr std::size_t kDocumentColorWalkLimit = 200'000;

// Every visible solid fill and stroke of `root` and the layers under it,
// counted by its colour in 8-bit RGBA, where the alpha is the colour's
// alpha times the paint's opacity twice (clamped after each product).
// Ordered by count, descending; equal counts by the six-digit hex text,
// then by the 8-bit key.
std::vector<DocumentColorEntry> document_colors(const doc::Document& document, NodeId root);

}  // namespace sketvane::engine
