#pragma once

// Random top-level layers on a coarse grid, for the tests of the canvas's
// searches: edges, centres and gaps coincide often, so the searches through
// an index meet every tie the plain ones do.

#include <random>

#include "doc/tree/document_test_fixture.hpp"
#include "geom/transform.hpp"

namespace sketvane::engine::testing {

// Turns, hides or locks the layer now and then.
inline void shake_layer(doc::testing::TestDoc& t, std::mt19937& random, NodeId id) {
  std::uniform_int_distribution<int> roll(0, 99);
  doc::Node& n = t.edit(id);
  const int r = roll(random);
  if (r < 10) n.transform = geom::rotate_about(n.transform, n.width / 2, n.height / 2, 30);
  if (r >= 10 && r < 18) n.visible = false;
  if (r >= 18 && r < 26) n.locked = true;
}

// One layer on the page: a rectangle, a frame (holding, `nested_percent`
// times in a hundred, a frame with a rectangle), a group holding a frame,
// or a section; sides are multiples of ten from `least_size` tens up, so
// zero-sized layers come only when asked for.
inline NodeId add_mixed_layer(doc::testing::TestDoc& t, std::mt19937& random, int least_size, int nested_percent) {
  using doc::NodeType;
  std::uniform_int_distribution<int> cell(0, 40), size(least_size, 6), kind(0, 99);
  const double x = cell(random) * 25.0, y = cell(random) * 25.0;
  const double w = size(random) * 10.0, h = size(random) * 10.0;
  const int k = kind(random);
  NodeId id = 0;
  if (k < 60) {
    id = t.add(NodeType::Rectangle, t.page, x, y, w, h);
  } else if (k < 80) {
    id = t.add(NodeType::Frame, t.page, x, y, w * 3, h * 3);
    if (kind(random) < nested_percent) {
      const NodeId nested = t.add(NodeType::Frame, id, 5, 5, w, h);
      t.add(NodeType::Rectangle, nested, 0, 0, 5, 5);
    }
  } else if (k < 90) {
    id = t.add(NodeType::Group, t.page, x, y, w * 2, h * 2);
    t.add(NodeType::Frame, id, 0, 0, w * 2, h * 2);
  } else {
    id = t.add(NodeType::Section, t.page, x, y, w * 4, h * 4);
  }
  shake_layer(t, random, id);
  return id;
}

}  // namespace sketvane::engine::testing
