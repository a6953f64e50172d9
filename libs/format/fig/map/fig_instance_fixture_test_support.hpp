#pragma once

// Messages full of instances, for the instance tests and the import
// benchmark: components that each hold two instances of the next one, a
// chain of components each holding an instance of the one before, and many
// overridden instances of one large component.

#include <cstdint>
#include <string>

#include "format/fig/fig_value.hpp"

namespace sketvane::format::testing {

inline FigValue fixture_guid(std::uint64_t session, std::uint64_t local) {
  return FigValue::object()
      .add("sessionID", FigValue::unsigned_integer(session))
      .add("localID", FigValue::unsigned_integer(local));
}

inline FigValue fixture_node(FigValue id, std::string_view type, std::string name, FigValue parent, std::string position) {
  return FigValue::object()
      .add("guid", std::move(id))
      .add("type", FigValue::enumeration(type))
      .add("name", FigValue::text(std::move(name)))
      .add("size", FigValue::object().add("x", FigValue::raw_float(10)).add("y", FigValue::raw_float(10)))
      .add("parentIndex", FigValue::object().add("guid", std::move(parent)).add("position", FigValue::text(std::move(position))));
}

// A document 0:0 with page 0:1 holding the given layers.
inline FigValue fixture_message(FigArray layers) {
  FigArray all;
  all.push_back(FigValue::object()
                    .add("guid", fixture_guid(0, 0))
                    .add("type", FigValue::enumeration("DOCUMENT"))
                    .add("name", FigValue::text("Document")));
  all.push_back(fixture_node(fixture_guid(0, 1), "CANVAS", "Page", fixture_guid(0, 0), "a"));
  for (FigValue& l : layers) all.push_back(std::move(l));
  return FigValue::object().add("nodeChanges", FigValue::array(std::move(all)));
}

inline FigValue instance_of(FigValue id, std::string name, std::uint64_t main_local, FigValue parent, std::string position,
                            FigArray overrides = {}) {
  FigValue n = fixture_node(std::move(id), "INSTANCE", std::move(name), std::move(parent), std::move(position));
  n.add("symbolData", FigValue::object()
                          .add("symbolID", fixture_guid(1, main_local))
                          .add("symbolOverrides", FigValue::array(std::move(overrides))));
  return n;
}

// Components 1:0 … 1:(levels − 1) on the page, each holding two instances
// of the next one (the last holds a rectangle), after one instance of the
// first: the instance alone would expand to 2^levels layers.
inline FigValue doubling_instances_message(std::uint64_t levels) {
  FigArray layers;
  layers.push_back(instance_of(fixture_guid(3, 0), "Top", 0, fixture_guid(0, 1), "a"));
  for (std::uint64_t k = 0; k < levels; ++k) {
    layers.push_back(fixture_node(fixture_guid(1, k), "SYMBOL", "Level " + std::to_string(k), fixture_guid(0, 1),
                                  "b" + std::to_string(1000 + k)));
    if (k + 1 < levels) {
      for (std::uint64_t i = 0; i < 2; ++i)
        layers.push_back(instance_of(fixture_guid(2, 2 * k + i), "Inner", k + 1, fixture_guid(1, k), i == 0 ? "a" : "b"));
    } else {
      layers.push_back(fixture_node(fixture_guid(2, 2 * k), "RECTANGLE", "Leaf", fixture_guid(1, k), "a"));
    }
  }
  return fixture_message(std::move(layers));
}

// Components 1:0 … 1:(levels − 1) on the page: the first holds `leaves`
// rectangles, each later one an instance of the one before, so that the
// last shows the leaves through levels − 1 instances inside one another.
inline FigValue component_chain_message(std::uint64_t levels, std::uint64_t leaves) {
  FigArray layers;
  for (std::uint64_t k = 0; k < levels; ++k) {
    layers.push_back(fixture_node(fixture_guid(1, k), "SYMBOL", "Level " + std::to_string(k), fixture_guid(0, 1),
                                  "b" + std::to_string(1000 + k)));
    if (k > 0) layers.push_back(instance_of(fixture_guid(2, k), "Inner", k - 1, fixture_guid(1, k), "a"));
  }
  for (std::uint64_t i = 0; i < leaves; ++i)
    layers.push_back(fixture_node(fixture_guid(4, i), "RECTANGLE", "Leaf", fixture_guid(1, 0), "a" + std::to_string(10000 + i)));
  return fixture_message(std::move(layers));
}

// One component 1:0 of `layers` rectangles 4:i, and `count` instances of
// it, each overriding the name and visibility of every tenth layer.
inline FigValue many_instances_message(std::uint64_t count, std::uint64_t layers) {
  FigArray nodes;
  nodes.push_back(fixture_node(fixture_guid(1, 0), "SYMBOL", "Card", fixture_guid(0, 1), "a"));
  for (std::uint64_t i = 0; i < layers; ++i)
    nodes.push_back(fixture_node(fixture_guid(4, i), "RECTANGLE", "Part " + std::to_string(i), fixture_guid(1, 0),
                                 "a" + std::to_string(10000 + i)));
  for (std::uint64_t n = 0; n < count; ++n) {
    FigArray overrides;
    for (std::uint64_t i = n % 10; i < layers; i += 10)
      overrides.push_back(FigValue::object()
                              .add("guidPath", FigValue::object().add("guids", FigValue::array({fixture_guid(4, i)})))
                              .add("name", FigValue::text("Override " + std::to_string(n)))
                              .add("visible", FigValue::boolean(n % 2 == 0)));
    nodes.push_back(instance_of(fixture_guid(5, n), "Card " + std::to_string(n), 0, fixture_guid(0, 1),
                                "b" + std::to_string(100000 + n), std::move(overrides)));
  }
  return fixture_message(std::move(nodes));
}

}  // namespace sketvane::format::testing
