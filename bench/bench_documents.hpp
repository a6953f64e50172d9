#pragma once

// The large document the benchmarks share, the same one `sketvane-cli perf`
// measures: exactly N layers, a Button component above a grid of screens,
// each a header, a card, three Button instances and up to 31 small layers
// (texts, ellipses and rectangles) of its own. And a page of many plain
// rectangles, one long child list.

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "doc/tree/document.hpp"
#include "doc/tree/tree.hpp"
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

// A document whose only page holds `n` rectangles in rows of 1,000, with
// nothing left marked as changed.
inline doc::Document flat_page(std::size_t n) {
  doc::Document d;
  const doc::NodeId page = d.pages.front();
  for (std::size_t i = 0; i < n; ++i) {
    doc::Node rect = doc::Node::make(d.take_node_id(), doc::NodeKind::of_type(doc::NodeType::Rectangle), "Cell", 10, 10);
    rect.transform.e = static_cast<double>(i % 1000) * 12;
    rect.transform.f = static_cast<double>(i / 1000) * 12;
    (void)doc::insert_node(d, std::move(rect), page, i);
  }
  (void)d.take_changed();
  return d;
}

}  // namespace sketvane::bench
