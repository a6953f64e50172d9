#include "engine/components/instance_tree.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <fstream>
#include <functional>
#include <random>
#include <sstream>

#include "doc/tree/document_json.hpp"
#include "doc/tree/normalize.hpp"
#include "doc/tree/tree.hpp"
#include "engine/components/instance_sync.hpp"
#include "engine/components/instance_test_support.hpp"
#include "text/layout_text.hpp"

namespace sketvane::engine {
namespace {

using doc::Document;
using doc::Node;
using doc::NodeKind;
using doc::NodeType;

Document load(std::string_view name) { return fixtures::load_instance_fixture(name); }

// One layer of an instance's tree as the tables compare it.
struct Row {
  NodeId id;
  std::optional<NodeId> source;
  std::string overrides;
  double width;
  double height;
  friend bool operator==(const Row&, const Row&) = default;
  friend std::ostream& operator<<(std::ostream& os, const Row& r) {
    return os << fmt::format("{{{}, {}, \"{}\", {}, {}}}", r.id, r.source ? std::to_string(*r.source) : "none",
                             r.overrides, r.width, r.height);
  }
};

std::vector<Row> rows(const Document& d, NodeId instance) {
  std::vector<Row> out;
  for (NodeId id : doc::subtree_ids(d, instance)) {
    const Node& n = *d.node(id);
    std::string overrides;
    for (const std::string& g : n.rare().overrides) overrides += (overrides.empty() ? "" : ",") + g;
    out.push_back({id, n.cold().source, overrides, n.width, n.height});
  }
  return out;
}

Node& edit(Document& d, NodeId id) { return *d.get_node_mut(id); }

template <class K>
K& kind(Document& d, NodeId id) {
  return *edit(d, id).as<K>();
}

void set_prop(Document& d, NodeId instance, std::string name, base::json::Value value) {
  kind<NodeKind::Instance>(d, instance).props[std::move(name)] = std::move(value);
}

NodeId add_rect(Document& d, NodeId parent, std::string_view name, std::optional<NodeId> id = std::nullopt) {
  Node n = Node::make(id ? *id : d.take_node_id(), NodeKind::of_type(NodeType::Rectangle), name, 10, 10);
  return doc::insert_node(d, std::move(n), parent).value_or(0);
}

const std::string& characters(const Document& d, NodeId id) { return d.node(id)->as<NodeKind::Text>()->characters; }

// The instance 30 of the card in nested.json, built once: Header 100 (Title
// 101, Icon 102, Icon 103) and the nested badge instance 104 (Dot 105,
// Label 106).
Document built_card() {
  Document d = load("nested.json");
  build_instance_tree(d, 30);
  return d;
}

const std::vector<Row> kFreshCard = {
    {30, 2, "", 200, 100}, {100, 3, "", 200, 40}, {101, 4, "", 100, 20}, {102, 5, "", 16, 16},
    {103, 6, "", 16, 16},  {104, 7, "", 40, 20},  {105, 8, "", 10, 10},  {106, 9, "", 30, 20},
};

TEST(InstanceTree, BuildsAFreshCopyOfEachFixture) {
  const struct {
    std::string_view file;
    NodeId instance;
    std::string name;
    std::vector<Row> rows;
  } cases[] = {
      {"nested.json", 30, "Card", kFreshCard},
      {"variants.json", 20, "Button", {{20, 3, "", 100, 40}, {100, 4, "", 100, 40}, {101, 5, "", 80, 20}}},
      {"slots.json", 20, "Dialog",
       {{20, 2, "", 300, 200}, {100, 3, "", 300, 160}, {101, 4, "", 280, 140}, {102, 5, "", 200, 20}}},
  };
  for (const auto& c : cases) {
    Document d = load(c.file);
    build_instance_tree(d, c.instance);
    EXPECT_EQ(rows(d, c.instance), c.rows) << c.file;
    EXPECT_THAT(doc::validate_tree(d), ::testing::IsEmpty()) << c.file;
    EXPECT_EQ(d.node(c.instance)->name, c.name) << c.file;
  }
}

TEST(InstanceTree, RebuildingWithoutAnEditKeepsEveryRecord) {
  for (auto [file, instance] : {std::pair{"nested.json", NodeId{30}}, {"variants.json", 20}, {"slots.json", 20}}) {
    Document d = load(file);
    build_instance_tree(d, instance);
    // An override, a property value and a swapped nested instance must
    // survive a rebuild too without a record being copied.
    if (instance == 30) {
      edit(d, 102).rare_mut().overrides = {"fills"};
      edit(d, 102).fills = {doc::solid_paint({0, 1, 0, 1})};
      set_prop(d, 30, "title", "Hello");
      set_prop(d, 30, "badge", 13);
      build_instance_tree(d, instance);
    }
    std::map<NodeId, doc::NodeRef> before;
    for (NodeId id : doc::subtree_ids(d, instance)) before.emplace(id, *d.node_ref(id));
    const doc::NodeMap map_before = d.nodes();
    (void)d.take_changed();
    const NodeId next = d.next_id;
    build_instance_tree(d, instance);
    EXPECT_TRUE(d.changed.empty()) << file;
    EXPECT_EQ(d.next_id, next) << file;
    for (NodeId id : doc::subtree_ids(d, instance)) {
      ASSERT_TRUE(before.contains(id)) << file << " " << id;
      EXPECT_TRUE(d.node_ref(id)->same_record(before.at(id))) << file << " layer " << id;
    }
    EXPECT_EQ(doc::changed_node_ids(map_before, d.nodes()), std::vector<NodeId>{}) << file;
  }
}

// The fresh card's rows with some changed (found by id), dropped or added
// at the end, and some taken by another layer (old id -> its row).
std::vector<Row> card_with(std::vector<Row> changed, std::vector<NodeId> dropped = {}, std::vector<Row> added = {},
                           std::map<NodeId, Row> taken = {}) {
  std::vector<Row> out;
  for (const Row& r : kFreshCard) {
    if (auto t = taken.find(r.id); t != taken.end()) {
      out.push_back(t->second);
      continue;
    }
    if (std::find(dropped.begin(), dropped.end(), r.id) != dropped.end()) continue;
    auto c = std::find_if(changed.begin(), changed.end(), [&](const Row& x) { return x.id == r.id; });
    out.push_back(c == changed.end() ? r : *c);
  }
  out.insert(out.end(), added.begin(), added.end());
  return out;
}

// Edits of the card's main component or of the built instance, and the
// instance tree the next rebuild makes.
TEST(InstanceTree, EditsOfTheMainComponentReachTheInstance) {
  const struct {
    std::string_view what;
    std::function<void(Document&)> edit;
    std::vector<Row> rows;
  } cases[] = {
      {"a layer added to the main component gets a fresh id", [](Document& d) { add_rect(d, 2, "New", 50); },
       card_with({}, {}, {{107, 50, "", 10, 10}})},
      {"a layer deleted from the main component goes with its overrides",
       [](Document& d) {
         edit(d, 103).rare_mut().overrides = {"fills"};
         (void)doc::remove_node(d, 6);
       },
       card_with({}, {103})},
      {"a layer moved to another parent keeps its id (the only layer mirroring it)",
       [](Document& d) { (void)doc::move_node(d, 6, 2); }, card_with({}, {103}, {{103, 6, "", 16, 16}})},
      {"a header rebuilt from scratch with the same names keeps ids by name path (Icon, Icon#1)",
       [](Document& d) {
         (void)doc::remove_node(d, 3);
         Node header = Node::make(60, NodeKind::of_type(NodeType::Frame), "Header", 200, 40);
         (void)doc::insert_node(d, std::move(header), 2, 0);
         add_rect(d, 60, "Title", 61);
         add_rect(d, 60, "Icon", 62);
         add_rect(d, 60, "Icon", 63);
       },
       card_with({{100, 60, "", 200, 40}, {101, 61, "", 10, 10}, {102, 62, "", 10, 10}, {103, 63, "", 10, 10}})},
      {"of two layers under one parent mirroring one source, the lower id wins",
       [](Document& d) {
         const NodeId twin = add_rect(d, 100, "Icon", 99);
         edit(d, twin).cold_mut().source = 5;
       },
       card_with({}, {}, {}, {{102, {99, 5, "", 16, 16}}})},
      {"an overridden size smaller than the main component's: children follow their constraints",
       [](Document& d) {
         edit(d, 3).constraints.horizontal = doc::HConstraint::LeftRight;
         Node& root = edit(d, 30);
         root.rare_mut().overrides = {"size"};
         root.width = 100;
         root.height = 50;
       },
       card_with({{30, 2, "size", 100, 50}, {100, 3, "", 100, 40}})},
      {"a fill child keeps its laid-out width, a fixed one takes the main component's again",
       [](Document& d) {
         edit(d, 101).width = 150;
         edit(d, 102).width = 30;
       },
       card_with({{101, 4, "", 150, 20}})},
      {"size and position overrides of a layer are put back after the root",
       [](Document& d) {
         Node& icon = edit(d, 103);
         icon.rare_mut().overrides = {"position", "size"};
         icon.width = 24;
         icon.transform.e = 5;
       },
       card_with({{103, 6, "position,size", 24, 16}})},
  };
  for (const auto& c : cases) {
    Document d = built_card();
    c.edit(d);
    build_instance_tree(d, 30);
    EXPECT_EQ(rows(d, 30), c.rows) << c.what;
    EXPECT_THAT(doc::validate_tree(d), ::testing::IsEmpty()) << c.what;
  }
}

TEST(InstanceTree, OverridesSurviveAndFollowTheirGroups) {
  Document d = built_card();
  edit(d, 102).rare_mut().overrides = {"fills"};
  edit(d, 102).fills = {doc::solid_paint({0, 1, 0, 1})};
  edit(d, 103).fills = {doc::solid_paint({0, 0, 1, 1})};  // no override: lost
  edit(d, 5).opacity = 0.5f;                               // the main component's change reaches both
  build_instance_tree(d, 30);
  EXPECT_EQ(d.node(102)->fills.get(), std::vector{doc::solid_paint({0, 1, 0, 1})});
  EXPECT_EQ(d.node(103)->fills.get(), d.node(6)->fills.get());
  EXPECT_EQ(d.node(102)->opacity, 0.5f);
  // The main component's own property bindings never replace the
  // instance's.
  edit(d, 2).rare_mut().bound = {{"componentProperties/title", "v:main"}, {"opacity", "v:o"}};
  edit(d, 30).rare_mut().bound = {{"componentProperties/title", "v:mine"}};
  build_instance_tree(d, 30);
  EXPECT_EQ(d.node(30)->rare().bound,
            (BindingMap{{"componentProperties/title", "v:mine"}, {"opacity", "v:o"}}));
}

TEST(InstanceTree, PropertyValuesReachTheBoundLayers) {
  const struct {
    std::string_view what;
    std::function<void(Document&)> edit;
    std::string title;
    bool icon_visible;
    NodeId badge_component;
    std::string badge_label;
  } cases[] = {
      {"defaults", [](Document&) {}, "Title", true, 10, "New"},
      {"text and boolean values",
       [](Document& d) {
         set_prop(d, 30, "title", "Hello");
         set_prop(d, 30, "showIcon", false);
       },
       "Hello", false, 10, "New"},
      {"a visible override wins over the value",
       [](Document& d) {
         set_prop(d, 30, "showIcon", false);
         edit(d, 102).rare_mut().overrides = {"visible"};
       },
       "Title", true, 10, "New"},
      {"a value for a property the component no longer defines changes nothing",
       [](Document& d) {
         set_prop(d, 30, "title", "Hello");
         kind<NodeKind::Component>(d, 2).props.erase("title");
       },
       "Title", true, 10, "New"},
      {"a value of the wrong type is passed over", [](Document& d) { set_prop(d, 30, "showIcon", "no"); }, "Title",
       true, 10, "New"},
      {"an instance swap as a number", [](Document& d) { set_prop(d, 30, "badge", 13); }, "Title", true, 13, "Chip"},
      {"an instance swap as text with a prefix", [](Document& d) { set_prop(d, 30, "badge", "lib:13"); }, "Title",
       true, 13, "Chip"},
      {"a swap naming a layer that is no component", [](Document& d) { set_prop(d, 30, "badge", 3); }, "Title",
       true, 10, "New"},
      {"a swap naming no layer", [](Document& d) { set_prop(d, 30, "badge", "lib:x"); }, "Title", true, 10,
       "New"},
      {"an outer text property bound through the nested instance wins",
       [](Document& d) {
         kind<NodeKind::Component>(d, 2).props["badgeText"] = doc::PropDef{doc::TextProp{"Outer"}};
         edit(d, 9).rare_mut().prop_refs = {{"characters", "badgeText"}};
         set_prop(d, 7, "label", "Inner");
       },
       "Title", true, 10, "Outer"},
      {"the nested component's own value shows without an outer binding",
       [](Document& d) { set_prop(d, 7, "label", "Inner"); }, "Title", true, 10, "Inner"},
      {"no nested binding where the main component overrode the group itself",
       [](Document& d) {
         set_prop(d, 7, "label", "Inner");
         edit(d, 9).rare_mut().overrides = {"characters"};
       },
       "Title", true, 10, "New"},
  };
  for (const auto& c : cases) {
    Document d = built_card();
    c.edit(d);
    build_instance_tree(d, 30);
    EXPECT_EQ(characters(d, 101), c.title) << c.what;
    EXPECT_EQ(d.node(102)->visible, c.icon_visible) << c.what;
    EXPECT_EQ(d.node(104)->as<NodeKind::Instance>()->component, c.badge_component) << c.what;
    const Node& badge = *d.node(104);
    ASSERT_EQ(badge.children.size(), 2u) << c.what;
    EXPECT_EQ(characters(d, badge.children[1]), c.badge_label) << c.what;
    EXPECT_THAT(doc::validate_tree(d), ::testing::IsEmpty()) << c.what;
  }
}

TEST(InstanceTree, ATextTakesItsAutomaticSizeForANewValue) {
  Document d = built_card();
  kind<NodeKind::Text>(d, 4).auto_resize = doc::TextAutoResize::WidthAndHeight;
  edit(d, 4).child_layout.mut().sizing_h = doc::Sizing::Fixed;
  set_prop(d, 30, "title", "A much longer title than before");
  build_instance_tree(d, 30);
  const std::optional<text::AutoSize> size = text::text_auto_size(*d.node(101));
  ASSERT_TRUE(size.has_value());
  EXPECT_NE(size->width, 100);
  EXPECT_EQ(d.node(101)->width, size->width);
  EXPECT_EQ(d.node(101)->height, size->height);
}

TEST(InstanceTree, ASwappedNestedInstanceIsRebuiltFromItsNewComponent) {
  Document d = built_card();
  set_prop(d, 30, "badge", 13);
  build_instance_tree(d, 30);
  // The badge's layers keep their ids by name and now mirror the chip's.
  EXPECT_EQ(rows(d, 104), (std::vector<Row>{{104, 7, "", 60, 24}, {105, 14, "", 16, 16}, {106, 15, "", 30, 20}}));
  EXPECT_EQ(d.node(105)->type(), NodeType::Ellipse);
  EXPECT_EQ(d.node(104)->name, "Chip");
  // Back to the default: the badge's layers again, same ids.
  set_prop(d, 30, "badge", 10);
  build_instance_tree(d, 30);
  EXPECT_EQ(rows(d, 104), (std::vector<Row>{{104, 7, "", 40, 20}, {105, 8, "", 10, 10}, {106, 9, "", 30, 20}}));
}

TEST(InstanceTree, SwitchingVariantsDropsTheOverridesWhereTheyDiffer) {
  Document d = load("variants.json");
  build_instance_tree(d, 20);
  Node& root = edit(d, 20);
  root.rare_mut().overrides = {"fills", "name"};
  root.name = "My button";
  root.fills = {doc::solid_paint({0, 1, 0, 1})};
  edit(d, 100).rare_mut().overrides = {"fills", "visible"};
  edit(d, 100).fills = {doc::solid_paint({0, 1, 0, 1})};
  edit(d, 100).visible = false;
  Node& label = edit(d, 101);
  label.rare_mut().overrides = {"characters", "fills"};
  label.as<NodeKind::Text>()->characters = "Go";
  kind<NodeKind::Instance>(d, 20).component = 7;
  build_instance_tree(d, 20);
  EXPECT_EQ(rows(d, 20), (std::vector<Row>{{20, 7, "name", 100, 40}, {100, 8, "visible", 100, 40},
                                           {101, 9, "characters,fills", 80, 20}}));
  EXPECT_EQ(d.node(20)->name, "My button");
  EXPECT_EQ(d.node(20)->fills.get(), d.node(7)->fills.get());
  EXPECT_EQ(d.node(100)->fills.get(), d.node(8)->fills.get());
  EXPECT_FALSE(d.node(100)->visible);
  EXPECT_EQ(characters(d, 101), "Go");
}

TEST(InstanceTree, ANameOfItsOwn) {
  Document d = built_card();
  // Without a "name" override a top-level instance takes its default name.
  edit(d, 30).name = "Mine";
  build_instance_tree(d, 30);
  EXPECT_EQ(d.node(30)->name, "Card");
  edit(d, 30).name = "Mine";
  edit(d, 30).rare_mut().overrides = {"name"};
  build_instance_tree(d, 30);
  EXPECT_EQ(d.node(30)->name, "Mine");
  // A nested instance rebuilt from a swapped component takes that
  // component's name, unless its source in the main component was renamed.
  set_prop(d, 30, "badge", 13);
  build_instance_tree(d, 30);
  EXPECT_EQ(d.node(104)->name, "Chip");
  edit(d, 7).name = "Status";
  build_instance_tree(d, 30);
  EXPECT_EQ(d.node(104)->name, "Status");
}

TEST(InstanceTree, ReplacedSlotContentIsNotRebuilt) {
  Document d = load("slots.json");
  build_instance_tree(d, 20);
  // The frame with replaced content keeps no default content; without the
  // mark the default content comes back.
  edit(d, 100).rare_mut().overrides = {"slot"};
  build_instance_tree(d, 20);
  EXPECT_EQ(rows(d, 20), (std::vector<Row>{{20, 2, "", 300, 200}, {100, 3, "slot", 300, 160}, {102, 5, "", 200, 20}}));
  edit(d, 100).rare_mut().overrides.clear();
  build_instance_tree(d, 20);
  EXPECT_EQ(rows(d, 20), (std::vector<Row>{{20, 2, "", 300, 200}, {100, 3, "", 300, 160}, {103, 4, "", 280, 140},
                                           {102, 5, "", 200, 20}}));
  EXPECT_THAT(doc::validate_tree(d), ::testing::IsEmpty());
}

// What must leave the document exactly as it was.
TEST(InstanceTree, RefusedBuildsChangeNothing) {
  const struct {
    std::string_view what;
    std::function<void(Document&)> edit;
    unsigned depth;
  } cases[] = {
      {"an instance inside its own main component", [](Document& d) { (void)doc::move_node(d, 30, 3); }, 0},
      {"a main component inside its instance", [](Document& d) { (void)doc::move_node(d, 2, 30); }, 0},
      {"a main component that is no component", [](Document& d) { kind<NodeKind::Instance>(d, 30).component = 3; },
       0},
      {"a main component that is missing", [](Document& d) { kind<NodeKind::Instance>(d, 30).component = 999; }, 0},
      {"a depth past sixteen", [](Document&) {}, 17},
  };
  for (const auto& c : cases) {
    Document d = built_card();
    edit(d, 101).as<NodeKind::Text>()->characters = "stale";
    c.edit(d);
    (void)d.take_changed();
    const doc::NodeMap before = d.nodes();
    const NodeId next = d.next_id;
    build_instance_tree(d, 30, c.depth);
    EXPECT_EQ(doc::changed_node_ids(before, d.nodes()), std::vector<NodeId>{}) << c.what;
    EXPECT_TRUE(d.changed.empty()) << c.what;
    EXPECT_EQ(d.next_id, next) << c.what;
  }
  Document d = built_card();
  build_instance_tree(d, 101);  // not an instance
  build_instance_tree(d, 999);  // missing
  EXPECT_THAT(doc::validate_tree(d), ::testing::IsEmpty());
}

TEST(InstanceTree, ASourceLoopEnds) {
  Document d = built_card();
  // Hand-edited sources that lead around in circles.
  edit(d, 9).cold_mut().source = 106;
  edit(d, 106).cold_mut().source = 9;
  edit(d, 12).cold_mut().source = 12;
  set_prop(d, 30, "badge", 13);
  build_instance_tree(d, 30);
  build_instance_tree(d, 104);
  EXPECT_THAT(doc::validate_tree(d), ::testing::IsEmpty());
}

TEST(InstanceTree, AnExhaustedIdCounterRepeatsNoId) {
  Document d = load("nested.json");
  d.next_free_id(5);
  const doc::IdRange range = doc::client_id_range(5);
  // The counter stands at the top of the client's range, and that id is
  // taken: the counter gives that id again, so the rebuild leaves the
  // instance as it was and the layer that holds the id keeps it.
  add_rect(d, 1, "Top", range.last);
  d.next_id = range.last;
  const std::vector<NodeId> before = doc::subtree_ids(d, 30);
  build_instance_tree(d, 30);
  EXPECT_EQ(doc::subtree_ids(d, 30), before);
  EXPECT_EQ(d.node(range.last)->name, "Top");
  EXPECT_EQ(d.next_id, range.last);
  EXPECT_THAT(doc::validate_tree(d), ::testing::IsEmpty());
}

// A random main component, built into an instance, edited at random and
// rebuilt: the instance must mirror the main component layer for layer
// (checked against a plain walk of both trees), keep the id of every copy
// whose main-component layer survived, and stay put when rebuilt again.
TEST(InstanceTree, RandomEditsKeepTheInstanceAMirror) {
  // (source, name, kind, number of children) of each layer in pre-order.
  using Shape = std::vector<std::tuple<NodeId, std::string, NodeType, std::size_t>>;
  auto shape_of_main = [](const Document& d, NodeId main) {
    Shape out;
    for (NodeId id : doc::subtree_ids(d, main)) {
      if (id == main) continue;
      const Node& n = *d.node(id);
      out.emplace_back(id, n.name, n.type(), n.children.size());
    }
    return out;
  };
  auto shape_of_instance = [](const Document& d, NodeId instance) {
    Shape out;
    for (NodeId id : doc::subtree_ids(d, instance)) {
      if (id == instance) continue;
      const Node& n = *d.node(id);
      out.emplace_back(n.cold().source.value_or(0), n.name, n.type(), n.children.size());
    }
    return out;
  };
  auto copies = [](const Document& d, NodeId instance) {
    std::map<NodeId, NodeId> out;
    for (NodeId id : doc::subtree_ids(d, instance))
      if (id != instance) out.emplace(*d.node(id)->cold().source, id);
    return out;
  };
  const char* names[] = {"A", "B", "Icon", "Icon"};
  for (unsigned seed = 1; seed <= 40; ++seed) {
    std::mt19937 rng(seed);
    auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
    Document d("Random");
    const NodeId main = doc::insert_new_node(d, 1, NodeKind{NodeKind::Component{}}, "Main", 0, 0, 100, 100).value();
    auto containers = [&] {
      std::vector<NodeId> out;
      for (NodeId id : doc::subtree_ids(d, main))
        if (d.node(id)->is(NodeType::Frame) || id == main) out.push_back(id);
      return out;
    };
    // Layers added after the first build get names of their own: a new
    // layer named like an old one may take that one's copy by its name path
    // before the old one is reached.
    int added = 0;
    auto add_layer = [&](bool fresh_name) {
      const std::vector<NodeId> in = containers();
      const NodeType t = pick(3) == 0 ? NodeType::Frame : NodeType::Rectangle;
      const std::string name = fresh_name ? fmt::format("New{}", added++) : names[pick(4)];
      (void)doc::insert_new_node(d, in[pick(in.size())], NodeKind::of_type(t), name, 0, 0, 10, 10);
    };
    for (int i = 0; i < 12; ++i) add_layer(false);
    const NodeId instance =
        doc::insert_new_node(d, 1, NodeKind{NodeKind::Instance{main, {}}}, "Main", 0, 200, 100, 100).value();
    build_instance_tree(d, instance);
    ASSERT_EQ(shape_of_instance(d, instance), shape_of_main(d, main)) << "seed " << seed;
    for (int round = 0; round < 4; ++round) {
      const std::map<NodeId, NodeId> before = copies(d, instance);
      for (int e = 0; e < 3; ++e) {
        std::vector<NodeId> layers = doc::subtree_ids(d, main);
        layers.erase(layers.begin());
        if (layers.empty()) break;
        const NodeId victim = layers[pick(layers.size())];
        switch (pick(4)) {
          case 0: add_layer(true); break;
          case 1: (void)doc::remove_node(d, victim); break;
          case 2: {
            const std::vector<NodeId> in = containers();
            (void)doc::move_node(d, victim, in[pick(in.size())], pick(3));
            break;
          }
          default: edit(d, victim).name = names[pick(4)]; break;
        }
      }
      build_instance_tree(d, instance);
      ASSERT_EQ(shape_of_instance(d, instance), shape_of_main(d, main)) << "seed " << seed << " round " << round;
      for (const auto& [source, id] : copies(d, instance)) {
        if (auto it = before.find(source); it != before.end()) { EXPECT_EQ(id, it->second) << "seed " << seed; }
      }
      ASSERT_THAT(doc::validate_tree(d), ::testing::IsEmpty()) << "seed " << seed;
      const doc::NodeMap built = d.nodes();
      build_instance_tree(d, instance);
      EXPECT_EQ(doc::changed_node_ids(built, d.nodes()), std::vector<NodeId>{}) << "seed " << seed;
    }
  }
}

// The card built and rebuilt once with nothing changed, so that what the
// quiet rebuild read is kept with the document; with `spread_ids` its new
// layers take ids from a client's range, far above the fixture's own.
Document quietly_built_card(bool spread_ids) {
  Document d = load("nested.json");
  if (spread_ids) d.next_free_id(7);
  build_instance_tree(d, 30);
  build_instance_tree(d, 30);
  (void)d.take_changed();
  return d;
}

// What the document keeps of the instance's last quiet rebuild; null when
// nothing. A rebuild that is skipped leaves the very same entry.
std::shared_ptr<const doc::RecordsRead> kept_read(const Document& d, NodeId instance) {
  const auto* read = d.quiet_instance_builds.find(instance);
  return read ? *read : nullptr;
}

// The document as the same rebuild leaves it with nothing kept of earlier
// rebuilds: the plain computation every skipped rebuild must agree with.
void expect_as_plain_rebuild(Document& d, NodeId instance, bool through_refresh, const std::string& what) {
  Document plain = d;
  plain.quiet_instance_builds.clear();
  if (through_refresh) {
    refresh_instance(d, instance);
    refresh_instance(plain, instance);
  } else {
    build_instance_tree(d, instance);
    build_instance_tree(plain, instance);
  }
  EXPECT_EQ(doc::changed_node_ids(plain.nodes(), d.nodes()), std::vector<NodeId>{}) << what;
  EXPECT_EQ(d.changed.sorted(), plain.changed.sorted()) << what;
  EXPECT_EQ(d.next_id, plain.next_id) << what;
}

// A rebuild that would read only records that are the very ones a rebuild
// which changed nothing read is skipped: it keeps every record and what it
// keeps of that rebuild. Any record it reads that is new, gone or written
// makes it rebuild.
TEST(InstanceTree, ARebuildReadingTheSameRecordsIsSkipped) {
  const struct {
    std::string_view what;
    std::function<void(Document&)> edit;
    bool skipped;
  } cases[] = {
      {"no edit", [](Document&) {}, true},
      {"a layer of another component renamed", [](Document& d) { edit(d, 14).name = "Spot"; }, true},
      {"a new layer on another component", [](Document& d) { add_rect(d, 13, "Extra"); }, true},
      {"a main-component layer renamed", [](Document& d) { edit(d, 3).name = "Top"; }, false},
      {"a main-component layer written unchanged", [](Document& d) { (void)d.get_node_mut(5); }, false},
      {"a layer of the nested badge's component", [](Document& d) { edit(d, 11).opacity = 0.5f; }, false},
      {"a property value of the instance", [](Document& d) { set_prop(d, 30, "title", "Hello"); }, false},
      {"a layer of the instance overridden",
       [](Document& d) {
         const NodeId icon = doc::subtree_ids(d, 30)[3];
         edit(d, icon).rare_mut().overrides = {"fills"};
         edit(d, icon).fills = {doc::solid_paint({0, 1, 0, 1})};
       },
       false},
      {"a new layer on the page that holds the instance", [](Document& d) { add_rect(d, 1, "Beside"); }, false},
      {"the main component's record taken out", [](Document& d) { (void)d.erase_node(2, true); }, false},
  };
  for (const auto& c : cases) {
    for (auto [through_refresh, spread_ids] : {std::pair{false, false}, {true, false}, {false, true}}) {
      Document d = quietly_built_card(spread_ids);
      c.edit(d);
      std::map<NodeId, doc::NodeRef> before;
      for (NodeId id : doc::subtree_ids(d, 30)) before.emplace(id, *d.node_ref(id));
      const std::shared_ptr<const doc::RecordsRead> read = kept_read(d, 30);
      ASSERT_TRUE(read);
      const std::string what =
          fmt::format("{}{}{}", c.what, through_refresh ? " (refresh)" : "", spread_ids ? " (spread ids)" : "");
      expect_as_plain_rebuild(d, 30, through_refresh, what);
      EXPECT_EQ(kept_read(d, 30) == read, c.skipped) << what;
      if (!c.skipped) continue;
      for (NodeId id : doc::subtree_ids(d, 30))
        EXPECT_TRUE(before.contains(id) && d.node_ref(id)->same_record(before.at(id))) << what << " layer " << id;
    }
  }
}

// Random edits of the fixtures' main components, their instances and the
// layers around them, each followed by a rebuild (directly or through a
// refresh), leave the document exactly as the plain rebuild does; some of
// the rebuilds are skipped.
TEST(InstanceTree, SkippedRebuildsAgreeWithThePlainRebuild) {
  int skipped = 0;
  for (auto [file, instance] : {std::pair{"nested.json", NodeId{30}}, {"variants.json", 20}, {"slots.json", 20}}) {
    for (unsigned seed = 1; seed <= 25; ++seed) {
      std::mt19937 rng(seed);
      auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
      Document d = load(file);
      // Half the runs take new ids from a client's range, far above the
      // fixture's own: the ids read then spread over a wide range.
      if (seed % 2 == 0) d.next_free_id(7);
      build_instance_tree(d, instance);
      const NodeId main = d.node(instance)->as<NodeKind::Instance>()->component;
      for (int step = 0; step < 14; ++step) {
        std::vector<NodeId> all;
        for (const auto& entry : d.nodes())
          if (!entry.second->is(NodeType::Page)) all.push_back(entry.first);
        std::vector<NodeId> in_main = doc::subtree_ids(d, main);
        std::vector<NodeId> in_instance = doc::subtree_ids(d, instance);
        const NodeId any = all[pick(all.size())];
        const NodeId main_layer = in_main[pick(in_main.size())];
        const NodeId copy = in_instance[pick(in_instance.size())];
        switch (pick(9)) {
          case 0: case 1: break;
          case 2: edit(d, any).name = fmt::format("N{}", pick(3)); break;
          case 3: edit(d, main_layer).opacity = pick(2) ? 0.5f : 1.0f; break;
          case 4:
            edit(d, copy).rare_mut().overrides.insert("fills");
            edit(d, copy).fills = {doc::solid_paint({0, 0, 1, 1})};
            break;
          case 5:
            if (d.node(main_layer)->is(NodeType::Frame) || main_layer == main) add_rect(d, main_layer, "Added");
            break;
          case 6:
            if (main_layer != main) (void)doc::remove_node(d, main_layer);
            break;
          case 7:
            if (instance == 30) {
              const char* props[] = {"title", "badge", "showIcon"};
              const base::json::Value values[] = {base::json::Value("Hi"), base::json::Value(std::uint64_t{13}),
                                                  base::json::Value(false)};
              const std::size_t p = pick(3);
              set_prop(d, 30, props[p], values[p]);
            }
            break;
          default: edit(d, instance).transform.e += 5; break;
        }
        const std::shared_ptr<const doc::RecordsRead> read = kept_read(d, instance);
        expect_as_plain_rebuild(d, instance, pick(2) == 0, fmt::format("{} seed {} step {}", file, seed, step));
        if (read && kept_read(d, instance) == read) ++skipped;
        if (::testing::Test::HasFailure()) return;
      }
    }
  }
  EXPECT_GT(skipped, 0);
}

// The matching a rebuild starts from: after a build, every copy is matched
// to the layer it mirrors.
TEST(InstanceTree, MatchedLayersAreTheCopiesOfABuiltInstance) {
  const Document d = built_card();
  std::vector<std::pair<NodeId, NodeId>> expected;
  for (NodeId id : doc::subtree_ids(d, 30))
    if (id != 30) expected.emplace_back(*d.node(id)->cold().source, id);
  EXPECT_EQ(matched_instance_layers(d, 30), expected);
  EXPECT_THAT(matched_instance_layers(d, 2), ::testing::IsEmpty());
}

}  // namespace
}  // namespace sketvane::engine
