// The bindings every listed layer shares, and their cache per snapshot and
// list, against the plain walk over the layers.

#include "ui/widgets/common_bindings.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "doc/tree/tree.hpp"
#include "ui/widgets/property_field.hpp"

namespace sketvane::ui {
namespace {

constexpr doc::NodeId kMissing = 999;
const char* const kProperties[] = {"rowGap", "width", "opacity", "effects/0/color", "strokeWeight"};

struct Layers {
  doc::Document d;
  doc::NodeId a = 0, b = 0, c = 0;
  Layers() {
    for (doc::NodeId* id : {&a, &b, &c})
      *id = doc::insert_new_node(d, 1, doc::NodeKind::of_type(doc::NodeType::Frame), "f", 0, 0, 10, 10).value();
    d.variables.variables.push_back(doc::Variable{.id = "VariableID:1", .name = "spacing/md"});
    d.variables.variables.push_back(doc::Variable{.id = "VariableID:2", .name = "spacing/lg"});
  }
  static void bind(doc::Document& d, doc::NodeId id, const char* property, const char* variable) {
    d.node_mut(id).value()->rare_mut().bound[property] = variable;
  }
  std::vector<std::vector<doc::NodeId>> lists() const {
    return {{}, {a}, {b}, {a, b}, {b, a}, {a, b, c}, {a, kMissing}, {c}};
  }
};

// Each list and property answers as the walk over its layers does.
void expect_same_as_walk(const doc::Document& d, const std::vector<std::vector<doc::NodeId>>& lists,
                         const std::string& scene) {
  for (const auto& ids : lists) {
    const CommonBindings common = common_bindings(d, ids);
    for (const char* property : kProperties) {
      const auto it = common.find(property);
      const std::optional<std::string> shared =
          it == common.end() ? std::nullopt : std::optional<std::string>(it->second);
      EXPECT_EQ(shared, property_binding(d, ids, property))
          << scene << ", " << property << ", " << ids.size() << " layers";
    }
  }
}

TEST(CommonBindings, AgreeWithTheWalkOverTheLayers) {
  const struct {
    const char* name;
    std::vector<std::tuple<int, const char*, const char*>> bindings;  // layer 0..2, property, variable
  } scenes[] = {
      {"nothing bound", {}},
      {"all to one",
       {{0, "rowGap", "VariableID:1"}, {1, "rowGap", "VariableID:1"}, {2, "rowGap", "VariableID:1"}}},
      {"one differs",
       {{0, "rowGap", "VariableID:1"}, {1, "rowGap", "VariableID:2"}, {2, "rowGap", "VariableID:1"}}},
      {"one unbound", {{0, "width", "VariableID:2"}, {1, "width", "VariableID:2"}}},
      {"by name and by id", {{0, "width", "spacing/lg"}, {1, "width", "VariableID:2"}}},
      {"variable gone", {{0, "opacity", "VariableID:9"}, {1, "opacity", "VariableID:9"}}},
      {"several properties",
       {{0, "rowGap", "VariableID:1"},
        {1, "rowGap", "VariableID:1"},
        {0, "effects/0/color", "VariableID:2"},
        {1, "effects/0/color", "VariableID:2"},
        {2, "effects/0/color", "VariableID:2"},
        {0, "width", "VariableID:1"},
        {2, "width", "VariableID:1"}}},
  };
  for (const auto& scene : scenes) {
    Layers f;
    const doc::NodeId ids[] = {f.a, f.b, f.c};
    for (const auto& [layer, property, variable] : scene.bindings) Layers::bind(f.d, ids[layer], property, variable);
    expect_same_as_walk(f.d, f.lists(), scene.name);
  }
}

// Asks the cache for every list and property, several lists in turn (more
// than it keeps), and checks each answer against the walk.
void expect_cache_agrees(const engine::DocHandle& document, const std::vector<std::vector<doc::NodeId>>& lists,
                         const std::string& when) {
  for (int round = 0; round < 2; ++round) {
    for (const auto& ids : lists) {
      for (const char* property : kProperties)
        EXPECT_EQ(cached_property_binding(document, ids, property), property_binding(*document, ids, property))
            << when << ", " << property << ", " << ids.size() << " layers";
    }
  }
}

TEST(CachedPropertyBinding, FollowsEveryNewSnapshotAndList) {
  Layers f;
  Layers::bind(f.d, f.a, "rowGap", "VariableID:1");
  Layers::bind(f.d, f.b, "rowGap", "VariableID:1");
  engine::DocHandle document(f.d);
  expect_cache_agrees(document, f.lists(), "first snapshot");
  EXPECT_EQ(cached_property_binding(document, {f.a, f.b}, "rowGap"), "spacing/md");

  // A new snapshot that rebinds one layer.
  engine::DocHandle next = document;
  Layers::bind(next.make_mut(), f.b, "rowGap", "VariableID:2");
  expect_cache_agrees(next, f.lists(), "rebound");
  EXPECT_EQ(cached_property_binding(next, {f.a, f.b}, "rowGap"), std::nullopt);

  // The engine changes a snapshot that only it holds in place: the cache
  // holds it too, so the change makes a new record and is seen.
  document = engine::DocHandle(f.d);
  EXPECT_EQ(cached_property_binding(document, {f.a, f.b}, "rowGap"), "spacing/md");
  Layers::bind(document.make_mut(), f.a, "rowGap", "VariableID:2");
  Layers::bind(document.make_mut(), f.b, "rowGap", "VariableID:2");
  EXPECT_EQ(cached_property_binding(document, {f.a, f.b}, "rowGap"), "spacing/lg");
  document.make_mut().variables.variables.clear();
  EXPECT_EQ(cached_property_binding(document, {f.a, f.b}, "rowGap"), std::nullopt);
}

}  // namespace
}  // namespace sketvane::ui
