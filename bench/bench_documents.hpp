#pragma once

// The large document the benchmarks share, the same one `sketvane-cli perf`
// measures: exactly N layers, a Button component above a grid of screens,
// each a header, a card, three Button instances and up to 31 small layers
// (texts, ellipses and rectangles) of its own.

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "engine/generate/synthetic_document.hpp"

namespace sketvane::bench {

// The document of `layers` layers (10 at least), committed, with nothing
// left marked as changed. Its small layers are the plain leaf layers a
// benchmark selects, edits or recolours.
inline engine::SyntheticDocument synthetic_document(std::size_t layers) {
  auto made = engine::synthetic_document(layers);
  if (!made) {
    std::fprintf(stderr, "the benchmark document was not made: %s\n", made.error().c_str());
    std::abort();
  }
  (void)made->document.take_changed();
  return *std::move(made);
}

}  // namespace sketvane::bench
