// The commit's layout pass leaves to a parent's pass the frames that the
// parent lays out again from scratch. These tests hold it to the plain pass
// that lays out every frame on its own, on random trees and random edits.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "doc/tree/document.hpp"
#include "doc/tree/document_generator.hpp"
#include "doc/tree/tree.hpp"
#include "pathops/auto_layout.hpp"
#include "pathops/auto_layout_task.hpp"
#include "pathops/commit.hpp"
#include "pathops/commit_p.hpp"
#include "pathops/layout_memo_p.hpp"
#include "pathops/layout_order.hpp"
#include "pathops/layout_test_support.hpp"

namespace sketvane::pathops {
namespace {

using doc::Document;
using doc::LayoutMode;
using doc::NodeId;
using doc::NodeType;
using doc::Sizing;

using testing::Stream;

const TextMeasure& measure() { return testing::fixed_measure(); }

// Random trees of nested auto-layout frames, most of them filling their
// parents, with now and then the things that make a frame's layout depend on
// its state before: absolute children with constraints, texts, vectors,
// limits, wrapping, grids, rotations and hidden layers.
struct TreeMaker {
  Stream r;
  Document d{"Trees"};
  std::vector<NodeId> made;
  // Wrapped lines, grids, rotations and absolute children may be made:
  // without them one pass settles every layout.
  bool unsettled = true;
  // Most frames lay out a single line packed at the start of both axes.
  bool packed = false;

  NodeId add(NodeType type, NodeId parent) {
    const NodeId id =
        doc::insert_new_node(d, parent, doc::NodeKind::of_type(type), "layer", 0, 0, r.size(), r.size()).value();
    made.push_back(id);
    return id;
  }

  Sizing sizing() {
    const std::size_t k = r.below(10);
    return k < 6 ? Sizing::Fill : k < 8 ? Sizing::Hug : Sizing::Fixed;
  }

  void dress(NodeId id) {
    doc::Node& n = *d.get_node_mut(id);
    doc::ChildLayout& cl = n.child_layout.mut();
    cl.sizing_h = sizing();
    cl.sizing_v = sizing();
    if (r.chance(0.05)) cl.min_w = r.size() / 4;
    if (r.chance(0.05)) cl.max_h = r.size() / 2;
    if (r.chance(0.04) && unsettled) {
      cl.absolute = true;
      n.constraints.horizontal = r.chance(0.5) ? doc::HConstraint::Scale : doc::HConstraint::LeftRight;
      n.constraints.vertical = r.chance(0.5) ? doc::VConstraint::Center : doc::VConstraint::Scale;
    }
    if (r.chance(0.04)) n.visible = false;
    if (r.chance(0.04) && unsettled) n.transform = geom::Transform{0.8, 0.6, -0.6, 0.8, 3, 4};
    n.transform.e = static_cast<double>(r.below(50));
    n.transform.f = static_cast<double>(r.below(50));
  }

  void give_layout(NodeId id) {
    doc::AutoLayout l;
    const std::size_t mode = r.below(20);
    l.mode = mode < 9 ? LayoutMode::Horizontal : mode < 19 || !unsettled ? LayoutMode::Vertical : LayoutMode::Grid;
    l.wrap = r.chance(0.12) && unsettled;
    l.gap = static_cast<double>(r.below(9));
    l.cross_gap = static_cast<double>(r.below(5));
    l.padding = {static_cast<double>(r.below(5)), static_cast<double>(r.below(5)), 3, 1.5};
    l.main_align = static_cast<doc::MainAlign>(r.below(6));
    l.cross_align = static_cast<doc::CrossAlign>(r.below(4));
    if (packed && r.chance(0.8)) {
      l.wrap = false;
      l.main_align = doc::MainAlign::Min;
      l.cross_align = doc::CrossAlign::Min;
    }
    d.get_node_mut(id)->layout = l;
  }

  void fill(NodeId parent, std::size_t depth) {
    const std::size_t count = 1 + r.below(4);
    for (std::size_t i = 0; i < count; ++i) {
      const std::size_t k = r.below(100);
      if (depth > 0 && k < 55) {
        const NodeId f = add(NodeType::Frame, parent);
        give_layout(f);
        dress(f);
        fill(f, depth - 1);
        continue;
      }
      if (k < 62) {
        const NodeId t = add(NodeType::Text, parent);
        auto* text = d.get_node_mut(t)->as<doc::NodeKind::Text>();
        text->characters = r.chance(0.5) ? "A label" : "Two words and more";
        text->auto_resize = r.chance(0.5) ? doc::TextAutoResize::WidthAndHeight : doc::TextAutoResize::Height;
        dress(t);
        continue;
      }
      if (k < 68) {
        // A frame without auto layout whose child follows constraints.
        const NodeId f = add(NodeType::Frame, parent);
        dress(f);
        const NodeId inner = add(NodeType::Rectangle, f);
        d.get_node_mut(inner)->constraints.horizontal = doc::HConstraint::Scale;
        continue;
      }
      if (k < 72) {
        dress(add(NodeType::Vector, parent));
        continue;
      }
      dress(add(r.chance(0.8) ? NodeType::Rectangle : NodeType::Ellipse, parent));
    }
  }

  // A chain of frames, each filling its parent, with a random tree at its foot.
  void chain(NodeId parent, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) {
      const NodeId f = add(NodeType::Frame, parent);
      give_layout(f);
      d.get_node_mut(f)->layout.mut()->wrap = false;
      if (d.node(f)->layout->mode == LayoutMode::Grid) d.get_node_mut(f)->layout.mut()->mode = LayoutMode::Vertical;
      doc::ChildLayout& cl = d.get_node_mut(f)->child_layout.mut();
      cl.sizing_h = Sizing::Fill;
      cl.sizing_v = r.chance(0.7) ? Sizing::Fill : Sizing::Hug;
      if (r.chance(0.3)) add(NodeType::Rectangle, f);
      parent = f;
    }
    fill(parent, 2);
  }
};

// Every record of `a` equals the one of `b` with the same id, and no id is
// in one only.
void expect_same_layers(const Document& a, const Document& b, const std::string& what) {
  std::size_t differ = 0;
  for (const auto& [id, ref] : a.nodes()) {
    const doc::Node* other = b.node(id);
    if (!other || !(*ref == *other)) {
      if (++differ <= 3) ADD_FAILURE() << what << ": layer " << id << " differs";
    }
  }
  EXPECT_EQ(a.nodes().size(), b.nodes().size()) << what;
  EXPECT_EQ(differ, 0u) << what;
}

// Edits a few random layers of a copy of `old` the way commands do (sizes,
// gaps, sizing modes) and returns the copy with the ids it changed.
std::pair<Document, std::vector<NodeId>> random_edit(const Document& old, const std::vector<NodeId>& ids, Stream& r) {
  Document d = old;
  d.changed.clear();
  const std::size_t edits = 1 + r.below(4);
  for (std::size_t i = 0; i < edits && !ids.empty(); ++i) {
    doc::Node* n = d.get_node_mut(ids[r.below(ids.size())]);
    if (!n) continue;
    switch (r.below(4)) {
      case 0: n->width = r.size(); break;
      case 1: n->height = r.size(); break;
      case 2:
        if (n->layout) n->layout.mut()->gap += 1;
        break;
      default: n->child_layout.mut().sizing_h = r.chance(0.5) ? Sizing::Fill : Sizing::Hug; break;
    }
  }
  const std::set<NodeId> changed = d.take_changed();
  return {std::move(d), std::vector<NodeId>(changed.begin(), changed.end())};
}

// Runs the pass and the plain pass on copies of `edited` and compares them;
// returns the number of frames the pass left to a parent.
std::size_t compare_passes(const Document& edited, const Document& old, const std::vector<NodeId>& live,
                           const std::string& what) {
  Document fast = edited;
  Document plain = edited;
  std::vector<std::string> fast_problems;
  std::vector<std::string> plain_problems;
  const std::size_t skipped = detail::lay_out_frames(fast, old, live, {}, measure(), fast_problems);
  detail::lay_out_frames_plain(plain, old, live, {}, measure(), plain_problems);
  expect_same_layers(fast, plain, what);
  // The commit reports and marks what changed from this set.
  EXPECT_TRUE(fast.changed == plain.changed) << what;
  EXPECT_EQ(fast_problems, plain_problems) << what;
  return skipped;
}

// A random tree below one top frame with auto layout (the first layer
// made): a chain of filling frames for every third seed, else a tree of
// random fan-out.
TreeMaker random_tree(std::uint64_t seed, bool unsettled, bool packed = false) {
  TreeMaker m{.r = Stream{seed}, .d = Document{"Trees"}, .made = {}, .unsettled = unsettled, .packed = packed};
  const NodeId top = m.add(NodeType::Frame, 1);
  m.give_layout(top);
  if (seed % 3 == 0) {
    m.chain(top, 40);
  } else {
    m.fill(top, 6);
  }
  return m;
}

TEST(CommitLayout, LeavingFramesToTheirParentsMatchesThePlainPassOnRandomTrees) {
  std::size_t skipped = 0;
  for (std::uint64_t seed = 1; seed <= 40; ++seed) {
    TreeMaker m = random_tree(seed, true);
    m.d.take_changed();
    const Document old = m.d;
    Stream edits{seed * 7919};
    for (int round = 0; round < 5; ++round) {
      auto [edited, live] = random_edit(old, m.made, edits);
      skipped += compare_passes(edited, old, live, "seed " + std::to_string(seed) + " round " + std::to_string(round));
      if (HasFailure()) return;
    }
  }
  // The trees are made so that the shortcut is taken often.
  EXPECT_GT(skipped, 100u) << skipped;
}

// A generated document of 300 layers with auto layout, nothing marked changed.
Document generated_document(std::uint64_t seed) {
  doc::GeneratorOptions options;
  options.seed = seed;
  options.layers = 300;
  options.layout = true;
  options.richness = seed % 2 == 0 ? 0.2 : 0.6;
  Document d = doc::generate_document(options);
  d.changed.clear();
  return d;
}

TEST(CommitLayout, LeavingFramesToTheirParentsMatchesThePlainPassOnGeneratedDocuments) {
  for (std::uint64_t seed = 1; seed <= 12; ++seed) {
    Document old = generated_document(seed);
    std::vector<NodeId> ids;
    for (const auto& [id, ref] : old.nodes())
      if (ref->parent) ids.push_back(id);
    Stream edits{seed};
    for (int round = 0; round < 6; ++round) {
      auto [edited, live] = random_edit(old, ids, edits);
      (void)compare_passes(edited, old, live, "document " + std::to_string(seed) + " round " + std::to_string(round));
      if (HasFailure()) return;
    }
  }
}

// The place and size of two records are the same, bit for bit.
bool boxes_alike(const doc::Node& a, const doc::Node& b) {
  for (auto [u, v] : {std::pair{a.transform.e, b.transform.e}, {a.transform.f, b.transform.f}, {a.width, b.width},
                      {a.height, b.height}}) {
    if (std::bit_cast<std::uint64_t>(u) != std::bit_cast<std::uint64_t>(v)) return false;
  }
  return true;
}

// The pass leaves the size a parent gives a frame with auto layout to the
// frame's own pass, which writes it with its own. Held to the pass that writes
// each given size at once, on random trees, first passes and passes after
// edits: the layers come out the same, bit for bit, and the changed set lacks
// only layers that came out as they were.
TEST(CommitLayout, SizesLeftToTheFramesPassesMatchWritingThemAtOnceOnRandomTrees) {
  std::size_t spared = 0;
  for (std::uint64_t seed = 1; seed <= 40; ++seed) {
    TreeMaker m = random_tree(seed, seed % 4 != 0);
    const NodeId top = m.made.front();
    // Now and then a frame that lists itself among its children, which its
    // pass reads as a child too (and reports).
    if (seed % 5 == 0) {
      for (NodeId id : m.made) {
        const doc::Node* n = m.d.node(id);
        if (id == top || !n->layout || n->children.empty() || n->layout->mode == LayoutMode::Grid) continue;
        m.d.get_node_mut(id)->children.push_back(id);
        break;
      }
    }
    m.d.take_changed();
    Stream edits{seed * 104729};
    Document start = m.d;
    for (int round = 0; round < 4; ++round) {
      const std::string what = "seed " + std::to_string(seed) + " round " + std::to_string(round);
      Document waits = start;
      Document at_once = start;
      const auto w = auto_layout(waits, top, measure());
      const auto a = detail::auto_layout_sizes_at_once(at_once, top, measure());
      ASSERT_EQ(w.has_value(), a.has_value()) << what;
      expect_same_layers(waits, at_once, what);
      for (const auto& [id, ref] : waits.nodes()) {
        const doc::Node* other = at_once.node(id);
        if (other && !boxes_alike(*ref, *other)) ADD_FAILURE() << what << ": layer " << id << " differs in its bits";
      }
      for (NodeId id : waits.changed.to_set()) EXPECT_TRUE(at_once.changed.contains(id)) << what << ": " << id;
      for (NodeId id : at_once.changed.to_set()) {
        if (waits.changed.contains(id)) continue;
        ++spared;
        EXPECT_TRUE(waits.node_ref(id)->same_record(*start.node_ref(id))) << what << ": " << id;
        EXPECT_TRUE(*at_once.node(id) == *start.node(id)) << what << ": " << id;
      }
      if (HasFailure()) return;
      // The next round starts from this one's layout with a few edits.
      waits.take_changed();
      start = random_edit(waits, m.made, edits).first;
    }
  }
  // The trees squeeze frames below their insets often enough.
  EXPECT_GT(spared, 20u) << spared;
}

// The pass from `top` over `start` and the plain pass that walks a frame's
// items for each of its steps give the same layers bit for bit, the same
// changed set and the same outcome; the pass's document is returned.
Document held_to_every_walk(const Document& start, NodeId top, const std::string& what) {
  Document folded = start;
  Document plain = start;
  const auto f = auto_layout(folded, top, measure());
  const auto p = detail::auto_layout_every_walk(plain, top, measure());
  EXPECT_EQ(f.has_value(), p.has_value()) << what;
  if (!f && !p) {
    EXPECT_EQ(f.error().message, p.error().message) << what;
  }
  expect_same_layers(folded, plain, what);
  for (const auto& [id, ref] : folded.nodes()) {
    const doc::Node* other = plain.node(id);
    if (other && !boxes_alike(*ref, *other))
      ADD_FAILURE() << what << ": layer " << id << " differs in its bits";
  }
  EXPECT_TRUE(folded.changed == plain.changed) << what;
  return folded;
}

// held_to_every_walk on `start` and on a few random edits of each
// document the pass made, one after another.
void held_to_every_walk_over_edits(Document start, NodeId top, const std::vector<NodeId>& ids, Stream edits,
                                   const std::string& what) {
  for (int round = 0; round < 4; ++round) {
    Document done = held_to_every_walk(start, top, what + " round " + std::to_string(round));
    if (::testing::Test::HasFailure()) return;
    done.take_changed();
    start = random_edit(done, ids, edits).first;
  }
}

// The pass takes a line's fill count from the walk that made its items and
// its metrics from the walk that sized them, where the plain pass walks the
// items again for each. Held to the plain pass on random trees and generated
// documents, first passes and passes after edits: the same layers bit for
// bit, the same changed set and the same outcome.
TEST(CommitLayout, SumsTakenOnEarlierWalksMatchEveryWalkOnRandomTrees) {
  auto compare = [](const Document& start, NodeId top, const std::string& what) {
    return held_to_every_walk(start, top, what);
  };
  for (std::uint64_t seed = 1; seed <= 40; ++seed) {
    TreeMaker m = random_tree(seed, seed % 4 != 0);
    m.d.take_changed();
    held_to_every_walk_over_edits(m.d, m.made.front(), m.made, Stream{seed * 15485863}, "seed " + std::to_string(seed));
    if (HasFailure()) return;
  }
  for (std::uint64_t seed = 1; seed <= 6; ++seed) {
    const Document d = generated_document(seed);
    for (const auto& [id, ref] : d.nodes()) {
      if (!ref->layout || (ref->parent && d.node(*ref->parent) && d.node(*ref->parent)->layout)) continue;
      (void)compare(d, id, "document " + std::to_string(seed) + " frame " + std::to_string(id));
      if (HasFailure()) return;
    }
  }
}

// Every frame with auto layout laid out by a call of its own, in the
// commit's order, on a document that shares its records with the one before
// (so that each frame's first write copies its record, as after an edit),
// and the same calls of the plain pass: the same layers bit for bit, the
// same changed set and the same outcome of each call. A frame that a call
// of its own lays out is looked up by that call, where one that a parent's
// walk lays out comes with the record the walk read.
TEST(CommitLayout, FramesLaidOutOneCallEachMatchEveryWalkOnRandomTrees) {
  for (std::uint64_t seed = 1; seed <= 24; ++seed) {
    TreeMaker m = random_tree(seed, seed % 4 != 0);
    m.d.take_changed();
    std::vector<NodeId> frames;
    for (NodeId id : m.made)
      if (m.d.node(id)->layout) frames.push_back(id);
    std::sort(frames.begin(), frames.end());
    const std::string what = "seed " + std::to_string(seed);
    const Document start = m.d;
    Document folded = start;
    Document plain = start;
    for (NodeId f : layout_order(start, frames)) {
      const auto a = auto_layout(folded, f, measure());
      const auto b = detail::auto_layout_every_walk(plain, f, measure());
      ASSERT_EQ(a.has_value(), b.has_value()) << what << " frame " << f;
      if (!a) {
        EXPECT_EQ(a.error().message, b.error().message) << what << " frame " << f;
      }
    }
    expect_same_layers(folded, plain, what);
    for (const auto& [id, ref] : folded.nodes()) {
      const doc::Node* other = plain.node(id);
      if (other && !boxes_alike(*ref, *other)) ADD_FAILURE() << what << ": layer " << id << " differs in its bits";
    }
    EXPECT_TRUE(folded.changed == plain.changed) << what;
  }
}

// A frame laid out in turn on a single line packed at the start of both
// axes is given its place with its size, which its own pass writes in the
// same take of its record, and the walk that places the items leaves it.
// Held to the plain pass on random trees of such lines, first passes and
// passes after edits, with now and then a turned frame (whose box corner
// follows its new size), absolute children, a frame that lists itself, and
// a frame listed by a second frame with auto layout, which lays it out and
// places it again after its first parent gave it its place.
TEST(CommitLayout, PlacesGivenWithSizesMatchEveryWalkOnRandomTrees) {
  for (std::uint64_t seed = 1; seed <= 48; ++seed) {
    TreeMaker m = random_tree(seed, seed % 4 != 0, true);
    const NodeId top = m.made.front();
    std::vector<NodeId> frames;
    for (NodeId id : m.made) {
      const doc::Node* n = m.d.node(id);
      if (id != top && n->layout && n->layout->mode != LayoutMode::Grid) frames.push_back(id);
    }
    if (seed % 5 == 0 && !frames.empty()) {
      const NodeId f = frames[m.r.below(frames.size())];
      if (!m.d.node(f)->children.empty()) m.d.get_node_mut(f)->children.push_back(f);
    }
    if (seed % 3 == 1 && frames.size() >= 2) {
      // The second lister comes after the first in the tree, so that its
      // pass runs between the frame's own pass and its parent's placing.
      const NodeId listed = frames[m.r.below(frames.size() / 2)];
      const NodeId other = frames[frames.size() / 2 + m.r.below(frames.size() - frames.size() / 2)];
      if (listed != other) m.d.get_node_mut(other)->children.push_back(listed);
    }
    m.d.take_changed();
    held_to_every_walk_over_edits(m.d, top, m.made, Stream{seed * 31}, "seed " + std::to_string(seed));
    if (HasFailure()) return;
  }
}

// A row, filling the column above it, of two filling frames, the first of
// which is also listed by the second, or by itself: its own pass may write
// the place the row gives it, then a pass lays it out and places it in
// another box, and the row places it last, as the plain pass does.
TEST(CommitLayout, AFrameListedTwiceEndsWhereItsParentPutsIt) {
  for (const bool by_itself : {false, true}) {
    const std::string what = by_itself ? "listed by itself" : "listed by its sibling";
    Document d{"Twice"};
    const NodeId column =
        doc::insert_new_node(d, 1, doc::NodeKind::of_type(NodeType::Frame), "column", 0, 0, 300, 100).value();
    doc::AutoLayout outer;
    outer.mode = LayoutMode::Vertical;
    d.get_node_mut(column)->layout = outer;
    const NodeId row =
        doc::insert_new_node(d, column, doc::NodeKind::of_type(NodeType::Frame), "row", 0, 0, 30, 10).value();
    doc::AutoLayout l;
    l.padding = {5, 6, 7, 8};
    l.gap = 3;
    d.get_node_mut(row)->layout = l;
    d.get_node_mut(row)->child_layout.mut().sizing_h = Sizing::Fill;
    d.get_node_mut(row)->child_layout.mut().sizing_v = Sizing::Fill;
    NodeId kids[2] = {};
    for (NodeId& k : kids) {
      k = doc::insert_new_node(d, row, doc::NodeKind::of_type(NodeType::Frame), "frame", 1, 2, 10, 10).value();
      doc::AutoLayout inner;
      inner.mode = LayoutMode::Vertical;
      inner.padding = {9, 9, 9, 9};
      d.get_node_mut(k)->layout = inner;
      d.get_node_mut(k)->child_layout.mut().sizing_h = Sizing::Fill;
      d.get_node_mut(k)->child_layout.mut().sizing_v = Sizing::Fill;
    }
    (void)doc::insert_new_node(d, kids[0], doc::NodeKind::of_type(NodeType::Rectangle), "r", 0, 0, 20, 20).value();
    d.get_node_mut(kids[by_itself ? 0 : 1])->children.push_back(kids[0]);
    d.take_changed();
    const Document done = held_to_every_walk(d, column, what);
    // Placed by the row: its left inset along the row, its top inset across.
    EXPECT_EQ(done.node(kids[0])->transform.e, 8) << what;
    EXPECT_EQ(done.node(kids[0])->transform.f, 5) << what;
  }
}

// What varies among the wide frames below: the frame's layout and sizing,
// and what its children have now and then besides plain rectangles.
enum class Flavour { Rectangles, Vectors, Turned, Limited, FillsCross, HiddenAndAbsolute };
struct WideCase {
  LayoutMode mode;
  bool wrap;
  doc::MainAlign main;
  doc::CrossAlign cross;
  doc::ContentAlign content;
  Sizing frame_h, frame_v;
  Flavour flavour;
};

std::vector<WideCase> wide_cases() {
  std::vector<WideCase> out;
  for (const LayoutMode mode : {LayoutMode::Horizontal, LayoutMode::Vertical})
    for (const bool wrap : {false, true})
      for (const doc::MainAlign main :
           {doc::MainAlign::Min, doc::MainAlign::Center, doc::MainAlign::SpaceBetween})
        for (const doc::CrossAlign cross : {doc::CrossAlign::Min, doc::CrossAlign::Max})
          for (const doc::ContentAlign content : {doc::ContentAlign::Auto, doc::ContentAlign::SpaceBetween})
            for (const auto& [h, v] :
                 {std::pair{Sizing::Fixed, Sizing::Fixed}, std::pair{Sizing::Hug, Sizing::Fixed},
                  std::pair{Sizing::Fixed, Sizing::Hug}})
              for (const Flavour f : {Flavour::Rectangles, Flavour::Vectors, Flavour::Turned,
                                      Flavour::Limited, Flavour::FillsCross, Flavour::HiddenAndAbsolute})
                out.push_back({mode, wrap, main, cross, content, h, v, f});
  return out;
}

// A frame of the case with 30 children of random sizes, a third of them
// filling the main axis, sizing modes made consistent as the commit makes
// them; the frame's id first, then its children's.
std::pair<Document, std::vector<NodeId>> wide_frame(const WideCase& c, Stream& r) {
  Document d{"Wide"};
  const NodeId top =
      doc::insert_new_node(d, 1, doc::NodeKind::of_type(NodeType::Frame), "frame", 0, 0, 200, 150).value();
  doc::AutoLayout l;
  l.mode = c.mode;
  l.wrap = c.wrap;
  l.gap = r.chance(0.15) ? -3 : static_cast<double>(r.below(6));
  l.cross_gap = static_cast<double>(r.below(4));
  l.padding = {2, 3, 1.5, static_cast<double>(r.below(4))};
  l.main_align = c.main;
  l.cross_align = c.cross;
  l.content_align = c.content;
  d.get_node_mut(top)->layout = l;
  d.get_node_mut(top)->child_layout.mut().sizing_h = c.frame_h;
  d.get_node_mut(top)->child_layout.mut().sizing_v = c.frame_v;
  const bool horizontal = c.mode == LayoutMode::Horizontal;
  std::vector<NodeId> ids{top};
  for (int i = 0; i < 30; ++i) {
    const NodeType type =
        c.flavour == Flavour::Vectors && r.chance(0.2) ? NodeType::Vector : NodeType::Rectangle;
    const double x = static_cast<double>(r.below(9));
    const NodeId k =
        doc::insert_new_node(d, top, doc::NodeKind::of_type(type), "layer", x, 1, r.size(300), r.size(200))
            .value();
    ids.push_back(k);
    doc::Node& n = *d.get_node_mut(k);
    doc::ChildLayout& cl = n.child_layout.mut();
    if (r.chance(0.35)) (horizontal ? cl.sizing_h : cl.sizing_v) = Sizing::Fill;
    if (c.flavour == Flavour::Turned && r.chance(0.2))
      n.transform = geom::Transform{0.8, 0.6, -0.6, 0.8, 3, 4};
    if (c.flavour == Flavour::Limited && r.chance(0.3)) {
      (horizontal ? cl.min_w : cl.min_h) = r.size(200);
      if (r.chance(0.5)) (horizontal ? cl.max_w : cl.max_h) = r.size(400);
    }
    if (c.flavour == Flavour::FillsCross && r.chance(0.25))
      (horizontal ? cl.sizing_v : cl.sizing_h) = Sizing::Fill;
    if (c.flavour == Flavour::HiddenAndAbsolute && r.chance(0.1)) n.visible = false;
    if (c.flavour == Flavour::HiddenAndAbsolute && r.chance(0.05)) cl.absolute = true;
  }
  for (NodeId id : ids) (void)normalize_node_sizing(d, id);
  d.take_changed();
  return {std::move(d), std::move(ids)};
}

// Wide frames of plain layers, where the pass takes each wrapped line whole
// (broken, shared, sized and folded on one walk) and, packed at the start of
// both axes, places each item on the walk that sizes it, before the frame
// takes its size. Held to the plain pass over every alignment, wrapped or
// not, fixed or hugging, with now and then a vector (which a new size
// scales, so that its size does not wait for its place), a turned layer,
// limits, an item that fills the cross axis, a hidden or an absolute layer
// and a negative gap: first passes and passes after edits.
TEST(CommitLayout, LinesTakenWholeAndPlacesTakenWhileSizingMatchEveryWalk) {
  std::uint64_t seed = 0;
  for (const WideCase& c : wide_cases()) {
    Stream r{++seed};
    auto [d, ids] = wide_frame(c, r);
    for (int round = 0; round < 3; ++round) {
      Document done = held_to_every_walk(d, ids.front(),
                                         "case " + std::to_string(seed) + " round " + std::to_string(round));
      if (HasFailure()) return;
      done.take_changed();
      d = random_edit(done, ids, r).first;
    }
  }
}

// A chain of frames, each filling its parent, edited at its foot: the edit
// reaches every frame, and only the top one is laid out on its own.
TEST(CommitLayout, AChainOfFillingFramesIsLaidOutOnceFromTheTop) {
  TreeMaker m{.r = Stream{5}, .d = Document{"Trees"}, .made = {}, .unsettled = true};
  const NodeId top = m.add(NodeType::Frame, 1);
  doc::AutoLayout top_layout;
  top_layout.padding = {1, 2, 3, 4};
  m.d.get_node_mut(top)->layout = top_layout;
  NodeId parent = top;
  std::vector<NodeId> chain;
  for (int i = 0; i < 200; ++i) {
    const NodeId f = m.add(NodeType::Frame, parent);
    doc::AutoLayout l;
    l.mode = i % 2 == 0 ? LayoutMode::Horizontal : LayoutMode::Vertical;
    l.padding = {1, 2, 3, 4};
    m.d.get_node_mut(f)->layout = l;
    m.d.get_node_mut(f)->child_layout.mut().sizing_h = Sizing::Fill;
    m.d.get_node_mut(f)->child_layout.mut().sizing_v = Sizing::Fill;
    chain.push_back(f);
    parent = f;
  }
  m.d.take_changed();
  const Document old = m.d;
  Document edited = old;
  edited.get_node_mut(chain.back())->layout.mut()->gap = 3;
  edited.get_node_mut(top)->width = 3000;
  const std::set<NodeId> changed = edited.take_changed();
  const std::vector<NodeId> live(changed.begin(), changed.end());
  EXPECT_EQ(compare_passes(edited, old, live, "chain"), chain.size());
  Document laid = edited;
  std::vector<std::string> problems;
  (void)detail::lay_out_frames(laid, old, live, {}, measure(), problems);
  // Each level gives up its insets (left 4 and right 2) to the next.
  EXPECT_DOUBLE_EQ(laid.node(chain.front())->width, 3000 - 6);
  EXPECT_DOUBLE_EQ(laid.node(chain[10])->width, 3000 - 66);
  EXPECT_TRUE(problems.empty());
}

// A second pass over what a pass left gives the same layers again, on trees
// whose layouts settle in one pass (no wrapped lines, grids, rotations or
// absolute children; sizing modes made consistent as the commit makes them).
// The edits whose layout inputs came out unchanged are left out, as the
// commit leaves them out.
// The plain pass over the frames with its putting back written out: each
// frame deepest first, its record and its children's kept before its pass
// and those that come out equal to what they were put back.
void lay_out_putting_back(Document& d, const Document& old, const std::vector<NodeId>& live) {
  for (NodeId f : detail::deepest_first(d, detail::frames_to_lay_out(d, old, live, {}))) {
    const doc::NodeRef* frame = d.node_ref(f);
    if (!frame) continue;
    std::vector<std::pair<NodeId, doc::NodeRef>> kept{{f, *frame}};
    for (NodeId c : (*frame)->children)
      if (const doc::NodeRef* r = d.node_ref(c)) kept.emplace_back(c, *r);
    (void)auto_layout(d, f, measure());
    for (const auto& [id, was] : kept) {
      const doc::NodeRef* now = d.node_ref(id);
      if (now && !now->same_record(was) && **now == *was) d.put_node(was, false);
    }
  }
}

TEST(CommitLayout, LayingOutTwiceGivesWhatOnceGives) {
  std::size_t skipped = 0;
  for (std::uint64_t seed = 100; seed < 160; ++seed) {
    TreeMaker m{.r = Stream{seed}, .d = Document{"Trees"}, .made = {}, .unsettled = false};
    const NodeId top = m.add(NodeType::Frame, 1);
    m.give_layout(top);
    if (seed % 2 == 0) {
      m.chain(top, 30);
    } else {
      m.fill(top, 5);
    }
    for (NodeId id : m.made) (void)normalize_node_sizing(m.d, id);
    m.d.take_changed();
    const Document old = m.d;
    Stream edits{seed};
    auto [edited, live] = random_edit(old, m.made, edits);
    for (NodeId id : live) (void)normalize_sizing(edited, id);
    edited.changed.clear();
    std::erase_if(live, [&](NodeId id) { return !layout_inputs_changed(old.node(id), edited.node(id)); });
    const std::string what = "seed " + std::to_string(seed);
    skipped += compare_passes(edited, old, live, what);

    std::vector<std::string> problems;
    Document once = edited;
    (void)detail::lay_out_frames(once, old, live, {}, measure(), problems);
    Document twice = once;
    (void)detail::lay_out_frames(twice, old, live, {}, measure(), problems);
    expect_same_layers(twice, once, what + " twice");
    Document plain_twice = once;
    detail::lay_out_frames_plain(plain_twice, old, live, {}, measure(), problems);
    expect_same_layers(plain_twice, once, what + " plain after once");
    // The records of a frame and its children that its pass wrote and left
    // as they were are put back, shared with the document before.
    Document kept_twice = once;
    lay_out_putting_back(kept_twice, old, live);
    for (const auto& [id, ref] : once.nodes())
      EXPECT_EQ(plain_twice.node_ref(id)->same_record(ref), kept_twice.node_ref(id)->same_record(ref))
          << what << ": layer " << id;
    EXPECT_TRUE(problems.empty()) << what;
    if (HasFailure()) return;
  }
  EXPECT_GT(skipped, 20u);
}

// What makes the order of the calls matter, added to a random tree: frames
// without auto layout between frames that have it, large stacks in such
// frames, whose memos the commit keeps, and frames that list themselves
// among their children, whose passes fail and say so (as do the passes of
// the frames above that lay them out again).
void add_order_cases(TreeMaker& m) {
  std::vector<NodeId> frames;
  for (NodeId id : m.made)
    if (m.d.node(id)->layout) frames.push_back(id);
  for (int i = 0; i < 3; ++i) {
    const NodeId holder = m.add(NodeType::Frame, frames[m.r.below(frames.size())]);
    const NodeId inner = m.add(NodeType::Frame, holder);
    m.give_layout(inner);
    m.dress(inner);
    m.fill(inner, 2);
  }
  for (int i = 0; i < 2; ++i) {
    const NodeId holder = m.add(NodeType::Frame, frames[m.r.below(frames.size())]);
    const NodeId stack = m.add(NodeType::Frame, holder);
    doc::AutoLayout l;
    l.mode = m.r.chance(0.5) ? LayoutMode::Horizontal : LayoutMode::Vertical;
    l.wrap = m.r.chance(0.5);
    l.gap = 2;
    m.d.get_node_mut(stack)->layout = l;
    m.d.get_node_mut(stack)->child_layout.mut().sizing_v = m.r.chance(0.5) ? Sizing::Hug : Sizing::Fixed;
    for (int k = 0; k < 40; ++k) m.add(NodeType::Rectangle, stack);
  }
  for (NodeId f : frames) {
    const doc::Node* n = m.d.node(f);
    if (n->children.empty() || n->layout->mode == LayoutMode::Grid || !m.r.chance(0.06)) continue;
    m.d.get_node_mut(f)->children.push_back(f);
  }
}

// An edit of a copy of `old`, the ids it left with a record and the
// parents of those it removed.
struct Edited {
  Document d;
  std::vector<NodeId> live;
  std::vector<NodeId> removed_parents;
};

// Edits up to a dozen random layers of a copy of `old` the way commands do
// (sizes, gaps, paddings, sizing modes, limits, visibility) and now and then
// removes one.
Edited edit_layers(const Document& old, const std::vector<NodeId>& ids, Stream& r) {
  Edited e{.d = old, .live = {}, .removed_parents = {}};
  Document& d = e.d;
  d.changed.clear();
  const std::size_t edits = 1 + r.below(12);
  for (std::size_t i = 0; i < edits; ++i) {
    const NodeId id = ids[r.below(ids.size())];
    if (!d.node(id)) continue;
    if (r.chance(0.05)) {
      (void)doc::remove_node(d, id);
      continue;
    }
    doc::Node& n = *d.get_node_mut(id);
    switch (r.below(8)) {
      case 0:
        n.width = r.size();
        break;
      case 1:
        n.height = r.size();
        break;
      case 2:
        if (n.layout) n.layout.mut()->gap += 1;
        break;
      case 3:
        if (n.layout) n.layout.mut()->padding[3] += 2;
        break;
      case 4:
        n.child_layout.mut().sizing_h = r.chance(0.5) ? Sizing::Fill : Sizing::Hug;
        break;
      case 5:
        n.child_layout.mut().sizing_v = r.chance(0.5) ? Sizing::Hug : Sizing::Fixed;
        break;
      case 6:
        n.child_layout.mut().max_w = r.size() / 3;
        break;
      default:
        n.visible = !n.visible;
        break;
    }
  }
  for (NodeId id : d.take_changed()) {
    if (d.node(id)) {
      e.live.push_back(id);
    } else if (const doc::Node* was = old.node(id); was && was->parent && d.node(*was->parent)) {
      e.removed_parents.push_back(*was->parent);
    }
  }
  return e;
}

bool same_run(const detail::StackRun& a, const detail::StackRun& b) {
  return std::tie(a.items, a.lines, a.last_count, a.length, a.sum_main, a.last_cross, a.cross_before,
                  a.cross_start, a.pos) == std::tie(b.items, b.lines, b.last_count, b.length, b.sum_main,
                                                    b.last_cross, b.cross_before, b.cross_start, b.pos);
}

bool same_memo(const detail::StackMemo& a, const detail::StackMemo& b) {
  if (!(a.layout == b.layout && a.sizing == b.sizing && a.type == b.type && a.width == b.width &&
        a.height == b.height && a.child_count == b.child_count && same_run(a.run, b.run)))
    return false;
  if (std::tie(a.insets.top, a.insets.right, a.insets.bottom, a.insets.left) !=
      std::tie(b.insets.top, b.insets.right, b.insets.bottom, b.insets.left))
    return false;
  if (a.resumes.size() != b.resumes.size()) return false;
  for (std::size_t i = 0; i < a.resumes.size(); ++i)
    if (a.resumes[i].child != b.resumes[i].child || !same_run(a.resumes[i].run, b.resumes[i].run))
      return false;
  return true;
}

void expect_same_memos(const LayoutMemos& a, const LayoutMemos& b, const std::string& what) {
  EXPECT_EQ(a.snapshot.has_value(), b.snapshot.has_value()) << what;
  EXPECT_EQ(std::tie(a.appends, a.resumes, a.stops), std::tie(b.appends, b.resumes, b.stops)) << what;
  EXPECT_EQ(a.stacks.size(), b.stacks.size()) << what;
  for (const auto& [id, memo] : a.stacks) {
    const auto other = b.stacks.find(id);
    EXPECT_TRUE(other != b.stacks.end() && same_memo(memo, other->second)) << what << ": memo of " << id;
  }
}

// The commit lays out the frames it lays out one call each by subtrees
// where it can. Held to the same pass by levels (deepest first) and to the
// plain pass, on random trees (hugging, filling and fixed frames, rows,
// columns, wrapped lines and grids of texts, vectors, absolute, hidden and
// limited layers, frames without auto layout between, large stacks, frames
// whose passes fail) and random edits of up to a dozen layers at any
// depth, with and without memos, round after round: the same records, the
// same of them put back where they came out as they were, the same changed
// set, problems in the same order, as many frames left to their parents,
// and the same memos.
TEST(CommitLayout, FramesLaidOutBySubtreesMatchTheLevelsOnRandomTrees) {
  std::size_t by_subtrees = 0;
  std::size_t reported = 0;
  std::size_t skipped = 0;
  std::size_t memos_kept = 0;
  for (std::uint64_t seed = 1; seed <= 32; ++seed) {
    TreeMaker m = random_tree(seed, seed % 4 != 0);
    add_order_cases(m);
    m.d.take_changed();
    const bool with_memos = seed % 2 == 0;
    const std::shared_ptr<LayoutMemos> memos[2] = {make_layout_memos(), make_layout_memos()};
    Document docs[2] = {m.d, m.d};
    Stream edits{seed * 7727};
    for (int round = 0; round < 4; ++round) {
      const std::string what = "seed " + std::to_string(seed) + " round " + std::to_string(round);
      Stream again = edits;
      Edited e[2] = {edit_layers(docs[0], m.made, edits), edit_layers(docs[1], m.made, again)};
      ASSERT_EQ(e[0].live, e[1].live) << what;
      std::vector<std::string> problems[2];
      std::size_t left[2] = {};
      Document laid[2] = {e[0].d, e[1].d};
      const detail::FrameOrder orders[2] = {detail::FrameOrder::Subtrees, detail::FrameOrder::Levels};
      for (int k = 0; k < 2; ++k)
        left[k] = detail::lay_out_frames(laid[k], docs[k], e[k].live, e[k].removed_parents, measure(),
                                         problems[k], with_memos ? memos[k].get() : nullptr, orders[k]);
      expect_same_layers(laid[0], laid[1], what);
      for (const auto& [id, ref] : laid[0].nodes()) {
        const doc::NodeRef* other = laid[1].node_ref(id);
        const doc::NodeRef* was[2] = {e[0].d.node_ref(id), e[1].d.node_ref(id)};
        if (!other || !was[0] || !was[1]) continue;
        EXPECT_EQ(ref.same_record(*was[0]), other->same_record(*was[1])) << what << ": layer " << id;
      }
      EXPECT_TRUE(laid[0].changed == laid[1].changed) << what;
      EXPECT_EQ(problems[0], problems[1]) << what;
      EXPECT_EQ(left[0], left[1]) << what;
      expect_same_memos(*memos[0], *memos[1], what);
      Document plain = e[0].d;
      std::vector<std::string> plain_problems;
      detail::lay_out_frames_plain(plain, docs[0], e[0].live, e[0].removed_parents, measure(),
                                   plain_problems);
      expect_same_layers(laid[0], plain, what + " plain");
      // The plain pass may also mark a layer that a frame's pass wrote and
      // a later pass above it wrote back as it was; leaving frames to their
      // parents writes it once.
      for (NodeId id : laid[0].changed.to_set())
        EXPECT_TRUE(plain.changed.contains(id)) << what << ": " << id;
      for (NodeId id : plain.changed.to_set()) {
        if (laid[0].changed.contains(id)) continue;
        EXPECT_TRUE(e[0].d.node(id) && *plain.node(id) == *e[0].d.node(id)) << what << ": " << id;
      }
      EXPECT_EQ(problems[0], plain_problems) << what;
      if (HasFailure()) return;

      const std::set<NodeId> frames =
          detail::frames_to_lay_out(e[0].d, docs[0], e[0].live, e[0].removed_parents);
      const std::vector<NodeId> listed(frames.begin(), frames.end());
      if (layout_order(e[0].d, listed) != detail::deepest_first(e[0].d, frames)) ++by_subtrees;
      if (problems[0].size() > 1) ++reported;
      skipped += left[0];
      if (!memos[0]->stacks.empty()) ++memos_kept;
      for (int k = 0; k < 2; ++k) {
        laid[k].changed.clear();
        docs[k] = std::move(laid[k]);
      }
    }
  }
  // The trees and edits are made so that each case comes often.
  EXPECT_GT(by_subtrees, 40u) << by_subtrees;
  EXPECT_GT(reported, 30u) << reported;
  EXPECT_GT(skipped, 100u) << skipped;
  EXPECT_GT(memos_kept, 15u) << memos_kept;
}

// An edit of every layer, as reading a file or pasting a large tree makes:
// many more changed layers than the commit keeps in its short list, found
// together and asked for ahead, and every frame looked up once for the
// test whether its parent lays it out again and for its own pass. Held to
// the plain pass against the document before and against an empty one (a
// first pass, where every record is new), on random trees with frames
// between them that have no auto layout, large stacks and frames that list
// themselves.
TEST(CommitLayout, AnEditOfEveryLayerMatchesThePlainPass) {
  std::size_t skipped = 0;
  for (std::uint64_t seed = 1; seed <= 16; ++seed) {
    TreeMaker m = random_tree(seed, seed % 4 != 0);
    add_order_cases(m);
    m.d.take_changed();
    const Document old = m.d;
    const Document empty("Trees");
    Document edited = old;
    for (NodeId id : m.made) {
      doc::Node& n = *edited.get_node_mut(id);
      if (m.r.chance(0.3)) n.width = m.r.size();
      if (m.r.chance(0.2)) n.child_layout.mut().sizing_v = m.r.chance(0.5) ? Sizing::Fill : Sizing::Hug;
    }
    const std::set<NodeId> changed = edited.take_changed();
    const std::vector<NodeId> live(changed.begin(), changed.end());
    ASSERT_GT(live.size(), detail::Records::kShortList) << seed;
    for (const auto& [against, name] : {std::pair{&old, "before"}, std::pair{&empty, "empty"}})
      skipped += compare_passes(edited, *against, live, "seed " + std::to_string(seed) + " against " + name);
    if (HasFailure()) return;
  }
  // Filling frames in single lines are left to their parents.
  EXPECT_GT(skipped, 40u) << skipped;
}

}  // namespace
}  // namespace sketvane::pathops
