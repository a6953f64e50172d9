#include "ui/right/selected_layers.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "doc/tree/geometry.hpp"
#include "doc/tree/tree.hpp"
#include "engine/canvas/transform_box.hpp"
#include "engine/export/export_names.hpp"
#include "engine/props/node_props.hpp"
#include "ui/overlays/selection_box.hpp"
#include "ui/overlays/selection_facts.hpp"
#include "ui/right/design_tab.hpp"
#include "ui/right/effect_edits.hpp"
#include "ui/right/layer_fold.hpp"
#include "ui/style_picker/style_lists.hpp"
#include "ui/style_picker/style_picker.hpp"
#include "ui/widget_memory.hpp"

namespace sketvane::ui {
namespace {

using doc::NodeId;
using doc::NodeType;

constexpr NodeId kMissing = 999'999;

// A page of nested layers of every kind that changes what the layers
// below see: frames, groups, sections, components, sets, instances (some
// holding a slot's content), boolean groups; some locked, turned or
// scaled, a few pointing at a parent that is gone.
struct RandomTree {
  doc::Document document{"Layers"};
  std::vector<NodeId> layers;      // every layer but the page
  std::vector<NodeId> containers;  // the page first
};

RandomTree random_tree(std::mt19937_64& random, int count) {
  RandomTree tree;
  doc::Document& d = tree.document;
  tree.containers.push_back(1);
  constexpr NodeType kContainers[] = {NodeType::Frame,        NodeType::Group,    NodeType::Section,
                                      NodeType::Component,    NodeType::Instance, NodeType::BooleanOp,
                                      NodeType::ComponentSet};
  constexpr NodeType kLeaves[] = {NodeType::Rectangle, NodeType::Ellipse, NodeType::Text};
  constexpr double kTurns[] = {0, 0, 0.3, 0.3, std::numbers::pi / 2, 1.0};
  for (int i = 0; i < count; ++i) {
    // Mostly under one of the last containers made, so the tree gets deep.
    const std::size_t back = std::min<std::size_t>(tree.containers.size(), 1 + random() % 6);
    const NodeId parent = random() % 5 == 0 ? tree.containers[random() % tree.containers.size()]
                                            : tree.containers[tree.containers.size() - back];
    const bool container = random() % 3 == 0;
    const NodeType type = container ? kContainers[random() % std::size(kContainers)] : kLeaves[random() % std::size(kLeaves)];
    const auto made = doc::insert_new_node(d, parent, doc::NodeKind::of_type(type), "L", static_cast<double>(random() % 200),
                                           static_cast<double>(random() % 200), 5 + static_cast<double>(random() % 50),
                                           5 + static_cast<double>(random() % 50));
    if (!made) continue;
    doc::Node* n = d.get_node_mut(*made);
    n->locked = random() % 9 == 0;
    const double turn = kTurns[random() % std::size(kTurns)];
    const double scale = random() % 4 == 0 ? 1.5 : 1.0;
    n->transform = geom::Transform{scale * std::cos(turn), scale * std::sin(turn), -std::sin(turn), std::cos(turn),
                                   n->transform.e, n->transform.f};
    if (container && random() % 6 == 0) n->rare_mut().overrides.insert("slot");
    if (random() % 7 == 0) n->rare_mut().exports.push_back(doc::ExportSetting{});
    if (random() % 5 == 0) n->fills = doc::SharedList<doc::Paint>(std::vector<doc::Paint>{doc::solid_paint(doc::Color{1, 0, 0, 1})});
    tree.layers.push_back(*made);
    if (container) tree.containers.push_back(*made);
  }
  for (int i = 0; i < 3 && !tree.layers.empty(); ++i) {
    d.get_node_mut(tree.layers[random() % tree.layers.size()])->parent = NodeId{777'777};
  }
  d.take_changed();
  return tree;
}

// A selection as they come: runs of siblings (a parent's children or part
// of them, in order), single layers, the page, a missing id, repeats.
std::vector<NodeId> random_selection(std::mt19937_64& random, const RandomTree& tree, std::size_t parts) {
  std::vector<NodeId> ids;
  for (std::size_t p = 0; p < parts; ++p) {
    switch (random() % 4) {
      case 0: {
        const doc::Node* parent = tree.document.node(tree.containers[random() % tree.containers.size()]);
        const std::size_t n = parent->children.size();
        if (n == 0) break;
        const std::size_t from = random() % n, to = from + 1 + random() % (n - from);
        for (std::size_t i = from; i < to; ++i) ids.push_back(parent->children[i]);
        break;
      }
      case 1:
        ids.push_back(random() % 12 == 0 ? kMissing : random() % 12 == 0 ? NodeId{1} : tree.layers[random() % tree.layers.size()]);
        break;
      default:
        if (!ids.empty()) ids.push_back(ids[random() % ids.size()]);
        break;
    }
  }
  return ids;
}

// The canvas's facts of `ids` against each fact asked of the document on
// its own, id by id.
void expect_plain_outline_facts(const doc::Document& d, std::span<const NodeId> ids, const SelectionFacts& facts,
                                const std::string& where) {
  bool related = false, locked = false;
  std::vector<std::optional<geom::Bounds>> bounds;
  for (const NodeId id : ids) {
    related = related || is_component_related(d, id);
    locked = locked || engine::node_is_locked(d, id);
    bounds.push_back(d.node(id) ? doc::world_bounds(d, id) : std::nullopt);
  }
  EXPECT_EQ(facts.component_related, related) << where;
  EXPECT_EQ(facts.locked, locked) << where;
  EXPECT_EQ(facts.bounds, bounds) << where;
  EXPECT_EQ(facts.box, engine::oriented_selection_box(d, ids)) << where;
  EXPECT_EQ(facts.slot_owners, slot_owners(d, ids)) << where;
  EXPECT_EQ(facts.boolean_operands, engine::props::boolean_operands_of(d, ids, std::nullopt)) << where;
}

void expect_same_layers(const doc::Document& d, std::span<const NodeId> ids, const char* where) {
  const std::vector<SelectedLayer> shared = selected_layers(d, ids);
  const std::vector<SelectedLayer> plain = selected_layers_one_by_one(d, ids);
  ASSERT_EQ(shared.size(), ids.size()) << where;
  ASSERT_EQ(plain.size(), ids.size()) << where;
  for (std::size_t i = 0; i < ids.size(); ++i) {
    ASSERT_TRUE(shared[i] == plain[i]) << where << ": entry " << i << ", id " << ids[i];
  }
}

// The pass shared by a run of siblings answers, for each layer, what each
// per-layer walk up the tree answers: small selections of random trees,
// and a large one of long runs.
TEST(SelectedLayers, TheSharedPassAgreesWithThePlainWalksOnRandomTrees) {
  std::mt19937_64 random(203);
  for (int tree_round = 0; tree_round < 12; ++tree_round) {
    const RandomTree tree = random_tree(random, 150 + tree_round * 40);
    for (int round = 0; round < 40; ++round) {
      const std::vector<NodeId> ids = random_selection(random, tree, random() % 12);
      expect_same_layers(tree.document, ids, "small");
    }
  }
  // Every layer of a tree, several times over, half of each round
  // reversed.
  const RandomTree tree = random_tree(random, 1500);
  std::vector<NodeId> ids;
  while (ids.size() < 10'000) {
    for (const NodeId id : tree.layers) ids.push_back(id);
    ids.push_back(kMissing);
    std::reverse(ids.end() - static_cast<std::ptrdiff_t>(tree.layers.size()) / 2, ids.end());
  }
  expect_same_layers(tree.document, ids, "large");
}

// The Design tab's summary and the canvas's facts made from the shared
// pass equal those of the plain per-layer walks: the position, lock and
// layout facts, the outlines' bounds, locks and component relations, the
// oriented box (turned layers, nested selected layers), slot owners and
// boolean operands.
TEST(SelectedLayers, SummaryAndOutlineFactsAgreeWithThePlainComputation) {
  std::mt19937_64 random(2030);
  for (int tree_round = 0; tree_round < 10; ++tree_round) {
    const RandomTree tree = random_tree(random, 120 + tree_round * 30);
    const doc::Document& d = tree.document;
    for (int round = 0; round < 30; ++round) {
      const std::vector<NodeId> ids = random_selection(random, tree, random() % 10);
      const std::vector<SelectedLayer> layers = selected_layers(d, ids);
      const SelectionSummary shared = summarize_selection(d, ids, layers);
      const SelectionSummary plain = summarize_selection(d, ids);
      EXPECT_TRUE(shared.kinds == plain.kinds) << "round " << round;
      EXPECT_EQ(shared.locked, plain.locked) << "round " << round;
      EXPECT_TRUE(shared.position == plain.position) << "round " << round;
      EXPECT_EQ(shared.exports, plain.exports) << "round " << round;
      EXPECT_TRUE(shared.export_files == plain.export_files) << "round " << round;
      EXPECT_EQ(shared.any_text, plain.any_text) << "round " << round;
      EXPECT_EQ(shared.status_rows, plain.status_rows) << "round " << round;
      EXPECT_EQ(shared.all_containers, plain.all_containers) << "round " << round;
      EXPECT_TRUE(shared.arc == plain.arc) << "round " << round;
      EXPECT_TRUE(shared.points == plain.points) << "round " << round;
      EXPECT_TRUE(shared.layout == plain.layout) << "round " << round;
      EXPECT_TRUE(shared.appearance == plain.appearance) << "round " << round;
      EXPECT_TRUE(shared.fills == plain.fills) << "round " << round;
      EXPECT_TRUE(shared.strokes == plain.strokes) << "round " << round;

      expect_plain_outline_facts(d, ids, selection_facts(d, ids), "round " + std::to_string(round));
    }
  }
}

// The summary plans files for the selected layers with export settings
// alone, and the plan is the one made over every selected id: the same
// files in the order of the selection, with names made unique (ignoring
// case) across the selection, a layer listed twice planned twice, missing
// and unexported layers skipped, and no more than the file limit.
TEST(SelectedLayers, SummaryPlansTheSameExportFilesAsPlanningEveryId) {
  struct Layer {
    std::string name;
    std::vector<doc::ExportFormat> exports;
  };
  struct Case {
    const char* what;
    std::vector<Layer> layers;
    std::vector<int> selected;  // indexes into `layers`, -1 for a missing id
    std::vector<std::string> files;
  };
  using F = doc::ExportFormat;
  const std::vector<Case> cases = {
      {"one name twice, an unexported layer of that name between",
       {{"Icon", {F::Png}}, {"Icon", {}}, {"Icon", {F::Png}}},
       {0, 1, 2},
       {"Icon.png", "Icon 2.png"}},
      {"the selection's order, not the page's",
       {{"A", {F::Png}}, {"B", {F::Svg}}},
       {1, 0},
       {"B.svg", "A.png"}},
      {"a layer listed twice",
       {{"Icon", {F::Png, F::Svg}}},
       {0, 0},
       {"Icon.png", "Icon.svg", "Icon 2.png", "Icon 2.svg"}},
      {"names differing in case only, a missing id first",
       {{"icon", {F::Png}}, {"ICON", {F::Png}}},
       {-1, 0, 1},
       {"icon.png", "ICON 2.png"}},
      {"a taken numbered name",
       {{"Icon 2", {F::Png}}, {"Icon", {F::Png}}, {"Icon", {F::Png}}},
       {0, 1, 2},
       {"Icon 2.png", "Icon.png", "Icon 3.png"}},
      {"nothing to export", {{"A", {}}, {"B", {}}}, {0, 1, -1}, {}},
  };
  for (const Case& c : cases) {
    doc::Document d("Exports");
    std::vector<NodeId> made;
    for (const Layer& layer : c.layers) {
      const NodeId id = *doc::insert_new_node(d, 1, doc::NodeKind::of_type(NodeType::Rectangle), layer.name, 0, 0, 10, 10);
      for (const doc::ExportFormat format : layer.exports) {
        doc::ExportSetting setting;
        setting.format = format;
        d.get_node_mut(id)->rare_mut().exports.push_back(setting);
      }
      made.push_back(id);
    }
    std::vector<NodeId> ids;
    for (const int i : c.selected) ids.push_back(i < 0 ? kMissing : made[static_cast<std::size_t>(i)]);
    const std::vector<engine::PlannedExportFile> planned = engine::plan_export_files(d, ids);
    const SelectionSummary summary = summarize_selection(d, ids, selected_layers(d, ids));
    EXPECT_TRUE(summary.export_files == planned) << c.what;
    std::vector<std::string> names;
    for (const engine::PlannedExportFile& file : summary.export_files) names.push_back(file.file_name);
    EXPECT_EQ(names, c.files) << c.what;
  }
  // Past the file limit the plan stops, wherever in the selection the
  // layers without exports lie.
  doc::Document d("Many");
  std::vector<NodeId> ids;
  for (std::size_t i = 0; i < engine::kExportFileLimit + 5; ++i) {
    const NodeId plain = *doc::insert_new_node(d, 1, doc::NodeKind::of_type(NodeType::Rectangle), "Plain", 0, 0, 10, 10);
    const NodeId exported = *doc::insert_new_node(d, 1, doc::NodeKind::of_type(NodeType::Rectangle), "Icon", 0, 0, 10, 10);
    d.get_node_mut(exported)->rare_mut().exports.push_back(doc::ExportSetting{});
    ids.push_back(plain);
    ids.push_back(exported);
  }
  const std::vector<engine::PlannedExportFile> planned = engine::plan_export_files(d, ids);
  EXPECT_EQ(planned.size(), engine::kExportFileLimit);
  EXPECT_TRUE(summarize_selection(d, ids, selected_layers(d, ids)).export_files == planned);
}

// The layers kept for a selection and grown as layers join its end equal
// those worked out afresh; a selection that is not a longer one is worked
// out afresh, and a new snapshot is never read from the kept layers.
TEST(SelectedLayers, KeptLayersGrowWithTheSelection) {
  std::mt19937_64 random(7);
  RandomTree tree = random_tree(random, 300);
  const std::vector<NodeId> pool = tree.layers;
  const engine::DocHandle handle(std::move(tree.document));
  WidgetMemory memory;
  std::vector<NodeId> ids;
  for (int step = 0; step < 6; ++step) {
    for (std::size_t n = 1 + random() % 2000; n > 0; --n) ids.push_back(pool[random() % pool.size()]);
    EXPECT_TRUE(*cached_selected_layers(memory, handle, ids) == selected_layers(*handle, ids)) << "step " << step;
  }
  ids.erase(ids.begin());
  EXPECT_TRUE(*cached_selected_layers(memory, handle, ids) == selected_layers(*handle, ids));
  doc::Document changed = handle->clone_parts();
  changed.get_node_mut(ids.front())->locked = !changed.node(ids.front())->locked;
  const engine::DocHandle other(std::move(changed));
  EXPECT_TRUE(*cached_selected_layers(memory, other, ids) == selected_layers(*other, ids));
  EXPECT_EQ(cached_selected_layers(memory, other, ids)->front().node, other->node(ids.front()));
  EXPECT_NE(other->node(ids.front()), handle->node(ids.front()));
}


// The kept layers and canvas facts grow where they are only while nothing
// but the memory holds them: a caller still holding those of a shorter
// selection finds them as they were however the selection grows, and each
// grown answer equals the one worked out afresh.
TEST(SelectedLayers, HeldLayersAndFactsStayAsTheyWereWhileTheSelectionGrows) {
  doc::Document d("Held");
  std::vector<NodeId> pool;
  for (int i = 0; i < 40; ++i) {
    pool.push_back(*doc::insert_new_node(d, 1, doc::NodeKind::of_type(NodeType::Rectangle), "R", 12.0 * i, 0, 10, 10));
  }
  const engine::DocHandle handle(std::move(d));
  WidgetMemory memory;
  std::vector<NodeId> ids(pool.begin(), pool.begin() + 10);
  const auto held_layers = cached_selected_layers(memory, handle, ids);
  const auto held_facts = cached_selection_facts(memory, handle, ids);
  const std::vector<SelectedLayer> layers_then = *held_layers;
  const SelectionFacts facts_then = *held_facts;
  for (std::size_t end = 11; end <= pool.size(); ++end) {
    ids.push_back(pool[end - 1]);
    EXPECT_TRUE(*cached_selected_layers(memory, handle, ids) == selected_layers(*handle, ids)) << end;
    EXPECT_EQ(*cached_selection_facts(memory, handle, ids), selection_facts(*handle, ids)) << end;
    EXPECT_TRUE(*held_layers == layers_then) << end;
    EXPECT_EQ(*held_facts, facts_then) << end;
  }
}

// Every fact of the summary equals the plain computation's.
void expect_same_summary(const SelectionSummary& kept, const SelectionSummary& plain, const std::string& where) {
  EXPECT_TRUE(kept.kinds == plain.kinds) << where;
  EXPECT_EQ(kept.locked, plain.locked) << where;
  EXPECT_TRUE(kept.position == plain.position) << where;
  EXPECT_EQ(kept.exports, plain.exports) << where;
  EXPECT_TRUE(kept.export_files == plain.export_files) << where;
  EXPECT_EQ(kept.any_text, plain.any_text) << where;
  EXPECT_EQ(kept.status_rows, plain.status_rows) << where;
  EXPECT_EQ(kept.all_containers, plain.all_containers) << where;
  EXPECT_TRUE(kept.arc == plain.arc) << where;
  EXPECT_TRUE(kept.points == plain.points) << where;
  EXPECT_TRUE(kept.layout == plain.layout) << where;
  EXPECT_TRUE(kept.appearance == plain.appearance) << where;
  EXPECT_TRUE(kept.fills == plain.fills) << where;
  EXPECT_TRUE(kept.strokes == plain.strokes) << where;
  EXPECT_EQ(kept.stroke_weight.same_weight, plain.stroke_weight.same_weight) << where;
  EXPECT_EQ(kept.stroke_weight.weight, plain.stroke_weight.weight) << where;
  EXPECT_EQ(kept.stroke_weight.align, plain.stroke_weight.align) << where;
  EXPECT_EQ(kept.stroke_weight.sides, plain.stroke_weight.sides) << where;
  EXPECT_EQ(kept.stroke_weight.individual, plain.stroke_weight.individual) << where;
}

// The facts kept under `key` for the snapshot and ids, if any.
template <class Facts>
std::shared_ptr<const Facts> kept_facts(const WidgetMemory& memory, WidgetId key, const engine::DocHandle& handle,
                                        std::span<const NodeId> ids) {
  const auto kept = memory.get<std::shared_ptr<const KeptFold<Facts>>>(key);
  if (!kept || !*kept || !(*kept)->ids || !(*kept)->document.same_record(handle) ||
      !std::ranges::equal(*(*kept)->ids, ids))
    return nullptr;
  return (*kept)->facts;
}

// Style links on one in `styles_one_in` of the layers and strokes and
// effects on one in `lists_one_in`, each drawn on its own, so that each of
// those facts turns mixed somewhere along a selection; the rectangles are
// left as they were unless `rectangles`.
void vary_section_values(std::mt19937_64& random, doc::Document& d, std::span<const NodeId> layers,
                         unsigned styles_one_in, unsigned lists_one_in, bool rectangles) {
  const doc::Effect shadow = *doc::default_effect_named("dropShadow");
  for (const NodeId id : layers) {
    doc::Node* n = d.get_node_mut(id);
    if (!rectangles && n->is(NodeType::Rectangle)) continue;
    if (random() % styles_one_in == 0) n->rare_mut().styles.fill = "S:fill";
    if (random() % styles_one_in == 0) n->rare_mut().styles.stroke = "S:stroke";
    if (random() % styles_one_in == 0) n->rare_mut().styles.effect = "S:effect";
    if (random() % styles_one_in == 0) n->rare_mut().styles.grid = "S:grid";
    if (random() % lists_one_in == 0) n->cold_mut().effects = {shadow};
    if (random() % lists_one_in == 0)
      n->strokes = doc::SharedList<doc::Paint>(std::vector<doc::Paint>{doc::solid_paint(doc::Color{0, 0, 0, 1})});
  }
  d.take_changed();
}

// The style rows' shared styles and the shared effects that the summary
// kept beside it for the snapshot and `ids`, against those made afresh.
void expect_kept_section_facts(const WidgetMemory& memory, const engine::DocHandle& handle,
                               std::span<const NodeId> ids, const std::string& where) {
  for (const StyleSlot slot : {StyleSlot::Fill, StyleSlot::Stroke, StyleSlot::Effect, StyleSlot::Grid}) {
    const auto style = kept_facts<SharedStyle>(memory, layers_style_key(slot), handle, ids);
    ASSERT_TRUE(style) << where;
    EXPECT_TRUE(*style == shared_style_of_layers(*handle, ids, slot)) << where;
  }
  const auto effects = kept_facts<SharedEffects>(memory, shared_effects_key(), handle, ids);
  ASSERT_TRUE(effects) << where;
  const SharedEffects plain = shared_effects(*handle, ids);
  EXPECT_EQ(effects->mixed, plain.mixed) << where;
  EXPECT_EQ(effects->effects, plain.effects) << where;
}

// The summary kept for a selection that grows at its end (by one layer, as
// a Shift-click adds it, or by many; by missing ids and repeats) equals the
// one made afresh at every step, and so do the style rows' shared styles
// and the shared effects kept beside it. A selection that shrank, or
// a new snapshot, is summed up afresh.
TEST(SelectedLayers, KeptSummaryGrowsWithTheSelection) {
  std::mt19937_64 random(11);
  RandomTree tree = random_tree(random, 400);
  doc::Document& d = tree.document;
  // Style links, strokes and effects on some layers, so that each fact
  // turns mixed somewhere along the way.
  vary_section_values(random, d, tree.layers, 40, 50, true);
  const std::vector<NodeId> pool = tree.layers;
  const engine::DocHandle handle(std::move(tree.document));
  // Runs of the same kind first, so that the values agree for a while.
  std::vector<NodeId> same_kind;
  for (const NodeId id : pool)
    if (handle->node(id)->is(NodeType::Rectangle)) same_kind.push_back(id);
  for (const bool uniform_first : {true, false}) {
    WidgetMemory memory;
    std::vector<NodeId> ids;
    for (int step = 0; step < 40; ++step) {
      const std::size_t adding = step % 3 == 0 ? 1 + random() % 300 : 1;
      for (std::size_t n = 0; n < adding; ++n) {
        const bool early = uniform_first && step < 20;
        ids.push_back(random() % 60 == 0 ? kMissing
                      : early           ? same_kind[random() % same_kind.size()]
                                        : pool[random() % pool.size()]);
      }
      const std::string where = std::string(uniform_first ? "uniform first" : "any") + ", step " +
                                std::to_string(step) + ", " + std::to_string(ids.size()) + " ids";
      expect_same_summary(*cached_selection_summary(memory, handle, ids), summarize_selection(*handle, ids), where);
      expect_kept_section_facts(memory, handle, ids, where);
    }
    ids.erase(ids.begin());
    expect_same_summary(*cached_selection_summary(memory, handle, ids), summarize_selection(*handle, ids), "shrunk");
    doc::Document changed = handle->clone_parts();
    changed.get_node_mut(ids.front())->visible = !changed.node(ids.front())->visible;
    changed.get_node_mut(ids.back())->opacity = 0.25;
    const engine::DocHandle other(std::move(changed));
    expect_same_summary(*cached_selection_summary(memory, other, ids), summarize_selection(*other, ids), "new snapshot");
    ids.push_back(pool.front());
    expect_same_summary(*cached_selection_summary(memory, other, ids), summarize_selection(*other, ids),
                        "new snapshot, grown");
  }
}

// A long selection (tens of thousands of layers, as select-all on a large
// page makes) has its layers, its summary and the canvas's facts equal to
// the plain computation. The selection is first rectangles that agree on
// every value (so that the facts worked out only when a layer's values
// differ from the one before are still right), then grows by as many
// layers of any kind, so that every fact turns mixed only late; the grown
// list is then worked out at once as well.
TEST(SelectedLayers, LongSelectionsAgreeWithThePlainComputation) {
  std::mt19937_64 random(41);
  RandomTree tree = random_tree(random, 1500);
  doc::Document& d = tree.document;
  // The rectangles keep the values they were made with.
  vary_section_values(random, d, tree.layers, 10, 10, false);
  const std::vector<NodeId> pool = tree.layers;
  const engine::DocHandle handle(std::move(tree.document));
  std::vector<NodeId> same_kind;
  for (const NodeId id : pool)
    if (handle->node(id)->is(NodeType::Rectangle) && handle->node(id)->parent == NodeId{1}) same_kind.push_back(id);
  ASSERT_FALSE(same_kind.empty());
  const auto more = [&](std::vector<NodeId>& ids, std::size_t uniform, std::size_t any) {
    for (std::size_t n = 0; n < uniform; ++n) ids.push_back(same_kind[n % same_kind.size()]);
    for (std::size_t n = 0; n < any; ++n) ids.push_back(random() % 500 == 0 ? kMissing : pool[random() % pool.size()]);
  };
  WidgetMemory kept, fresh;
  std::vector<NodeId> ids;
  more(ids, 30'000, 0);
  for (const std::string where : {"agreeing", "grown", "made at once"}) {
    WidgetMemory& memory = where == "made at once" ? fresh : kept;
    expect_same_layers(*handle, ids, where.c_str());
    EXPECT_TRUE(*cached_selected_layers(memory, handle, ids) == selected_layers_one_by_one(*handle, ids)) << where;
    expect_same_summary(*cached_selection_summary(memory, handle, ids), summarize_selection(*handle, ids), where);
    expect_kept_section_facts(memory, handle, ids, where);
    expect_plain_outline_facts(*handle, ids, *cached_selection_facts(memory, handle, ids), where);
    if (where == "agreeing") more(ids, 0, 20'000);
  }
}

}  // namespace
}  // namespace sketvane::ui
