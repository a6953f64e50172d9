#pragma once

// The tree rule every command fuzz target checks after each step: each
// record sits under its own id, and parents and children name each other
// (a child listed once).

#include <algorithm>

#include "doc/tree/document.hpp"
#include "fuzz_check.hpp"

inline void check_tree_links(const sketvane::doc::Document& d) {
  for (const auto& [id, ref] : d.nodes()) {
    const sketvane::doc::Node& n = *ref;
    SKETVANE_FUZZ_CHECK(n.id == id);
    if (n.parent) {
      const sketvane::doc::Node* p = d.node(*n.parent);
      SKETVANE_FUZZ_CHECK(p != nullptr);
      SKETVANE_FUZZ_CHECK(std::count(p->children.begin(), p->children.end(), id) == 1);
    }
    for (sketvane::doc::NodeId child : n.children) {
      const sketvane::doc::Node* c = d.node(child);
      SKETVANE_FUZZ_CHECK(c != nullptr && c->parent == id);
    }
  }
}
