// The commit's layout pass lays out layers added at the end of a large stack
// from what it kept of the stack, without reading their siblings, and a
// change inside the stack from a little before it, without reading the
// siblings before that. These
// tests hold it to the plain pass, which lays out every frame in full, over
// long runs of random edits: the records and the changed set must come out
// the same, bit for bit.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "doc/tree/document.hpp"
#include "doc/tree/tree.hpp"
#include "pathops/commit.hpp"
#include "pathops/commit_p.hpp"
#include "pathops/layout_memo_p.hpp"
#include "pathops/layout_test_support.hpp"

namespace sketvane::pathops {
namespace {

using doc::Document;
using doc::LayoutMode;
using doc::NodeId;
using doc::NodeType;
using doc::Sizing;

using testing::Stream;

// Every record of `a` has the same bits as the one of `b` with that id
// (positions and sizes compared bit for bit, so that 0 and -0 differ), and
// no id is in one only.
void expect_same_layers(const Document& a, const Document& b, const std::string& what) {
  std::size_t differ = 0;
  auto same_bits = [](double x, double y) { return std::bit_cast<std::uint64_t>(x) == std::bit_cast<std::uint64_t>(y); };
  for (const auto& [id, ref] : a.nodes()) {
    const doc::Node* other = b.node(id);
    const bool same = other && *ref == *other && same_bits(ref->width, other->width) &&
                      same_bits(ref->height, other->height) && same_bits(ref->transform.e, other->transform.e) &&
                      same_bits(ref->transform.f, other->transform.f);
    if (!same && ++differ <= 3) ADD_FAILURE() << what << ": layer " << id << " differs";
  }
  EXPECT_EQ(a.nodes().size(), b.nodes().size()) << what;
  EXPECT_EQ(differ, 0u) << what;
}

// Documents with large stacks of every kind the memos serve (rows and
// columns, hugging or not, wrapped or not), one they must not serve (a stack
// inside another auto layout), and random edits of them.
struct Stacks {
  explicit Stacks(std::uint64_t seed) : r{seed} {}

  Stream r;
  Document d{"Stacks"};
  std::vector<NodeId> frames;

  NodeId add(NodeType type, NodeId parent) {
    return doc::insert_new_node(d, parent, doc::NodeKind::of_type(type), "layer", 0, 0, r.size(700), r.size(700)).value();
  }

  NodeId stack(NodeId parent, LayoutMode mode, bool wrap, Sizing main, Sizing cross, std::size_t children) {
    const NodeId f = add(NodeType::Frame, parent);
    doc::Node& n = *d.get_node_mut(f);
    doc::AutoLayout l;
    l.mode = mode;
    l.wrap = wrap;
    l.gap = static_cast<double>(r.below(7)) / 3.0 - (r.chance(0.2) ? 1 : 0);
    l.cross_gap = static_cast<double>(r.below(5)) / 3.0;
    l.padding = {static_cast<double>(r.below(5)) / 3.0, 1.5, 2, 0.25};
    n.layout = l;
    n.width = 300 + r.size(700);
    n.height = 200 + r.size(700);
    doc::ChildLayout& cl = n.child_layout.mut();
    (mode == LayoutMode::Horizontal ? cl.sizing_h : cl.sizing_v) = main;
    (mode == LayoutMode::Horizontal ? cl.sizing_v : cl.sizing_h) = cross;
    if (r.chance(0.3)) {
      n.strokes = {doc::solid_paint(doc::Color{0, 0, 0, 1})};
      n.stroke.mut().weight = 1.25;
      n.stroke.mut().align = doc::StrokeAlign::Inside;
    }
    for (std::size_t i = 0; i < children; ++i) add_child(f, true);
    frames.push_back(f);
    return f;
  }

  // Mostly plain rectangles, some rotated or hidden; now and then a layer
  // that a memo cannot carry: a text, a filling one, one with limits, an
  // absolute one.
  NodeId add_child(NodeId f, bool only_plain = false) {
    const std::size_t k = only_plain ? 99 : r.below(100);
    if (k < 3) {
      const NodeId t = add(NodeType::Text, f);
      d.get_node_mut(t)->as<doc::NodeKind::Text>()->characters = "Label";
      return t;
    }
    const NodeId c = add(r.chance(0.8) ? NodeType::Rectangle : NodeType::Ellipse, f);
    doc::Node& n = *d.get_node_mut(c);
    if (k < 6) n.child_layout.mut().sizing_h = Sizing::Fill;
    else if (k < 8) n.child_layout.mut().min_w = 30;
    else if (k < 10) n.child_layout.mut().absolute = true;
    if (r.chance(0.05)) n.visible = false;
    if (r.chance(0.05)) n.transform = geom::Transform{0.8, 0.6, -0.6, 0.8, 3, 4};
    return c;
  }

  void build() {
    stack(1, LayoutMode::Horizontal, false, Sizing::Hug, Sizing::Hug, 40 + r.below(30));
    stack(1, LayoutMode::Vertical, false, Sizing::Hug, Sizing::Fixed, 40 + r.below(30));
    stack(1, LayoutMode::Horizontal, true, Sizing::Fixed, Sizing::Hug, 40 + r.below(30));
    stack(1, LayoutMode::Vertical, true, Sizing::Fixed, Sizing::Fixed, 40 + r.below(30));
    const NodeId plain = add(NodeType::Frame, 1);
    stack(plain, LayoutMode::Horizontal, true, Sizing::Fixed, Sizing::Hug, 40);
    // Inside another auto layout: the outer pass lays it out again.
    const NodeId outer = stack(1, LayoutMode::Vertical, false, Sizing::Hug, Sizing::Hug, 0);
    stack(outer, LayoutMode::Horizontal, false, Sizing::Hug, Sizing::Hug, 40);
  }

  // One edit of the kind an editor makes, mostly additions at the end.
  void edit() {
    const NodeId f = frames[r.below(frames.size())];
    const doc::Node* frame = d.node(f);
    if (!frame) return;  // removed by an earlier edit
    const std::vector<NodeId> kids = frame->children;
    const std::size_t k = r.below(100);
    if (k < 55) {
      const std::size_t count = 1 + (r.chance(0.2) ? r.below(4) : 0);
      for (std::size_t i = 0; i < count; ++i) add_child(f, r.chance(0.7));
      return;
    }
    if (kids.empty()) return;
    const NodeId some = kids[r.below(kids.size())];
    if (k < 60) {
      (void)doc::insert_node(d, doc::Node::make(*d.new_node_id(), doc::NodeKind::of_type(NodeType::Rectangle),
                                                "inserted", r.size(700), r.size(700)),
                             f, r.below(kids.size()));
    } else if (k < 65) {
      (void)doc::remove_node(d, some);
    } else if (k < 70) {
      (r.chance(0.5) ? d.get_node_mut(some)->width : d.get_node_mut(some)->height) = r.size(700);
    } else if (k < 74) {
      (void)doc::reorder_node(d, some, r.below(kids.size()));
    } else if (k < 78) {
      (void)doc::reparent_node(d, some, frames[r.below(frames.size())], 0);
    } else if (k < 82) {
      d.get_node_mut(some)->fills = {doc::solid_paint(doc::Color{1, 0, 0, 1})};
    } else if (k < 86) {
      d.get_node_mut(f)->layout.mut()->gap += 0.5;
    } else if (k < 90) {
      d.get_node_mut(f)->width += 7.5;
    } else if (k < 93) {
      d.get_node_mut(some)->visible = !d.node(some)->visible;
    } else if (k < 96) {
      d.get_node_mut(f)->layout.mut()->cross_align = doc::CrossAlign::Center;
    } else {
      // A stack of the same ids with other sizes: the memos were made for
      // another document.
      add_child(f, true);
      d.get_node_mut(kids.front())->height = r.size(700);
    }
  }
};

// What the commit hands the layout pass after an edit of `old` into `d`.
struct PassInput {
  std::vector<NodeId> live;
  std::vector<NodeId> removed_parents;
};

PassInput pass_input(Document& d, const Document& old) {
  PassInput in;
  for (NodeId id : d.take_changed()) {
    if (d.node(id)) {
      in.live.push_back(id);
      continue;
    }
    const doc::Node* o = old.node(id);
    if (o && o->parent && d.node(*o->parent)) in.removed_parents.push_back(*o->parent);
  }
  return in;
}

TEST(LayoutMemos, EditingStacksMatchesThePlainPassOverRandomEdits) {
  for (std::uint64_t seed = 1; seed <= 6; ++seed) {
    Stacks s(seed);
    s.build();
    std::shared_ptr<LayoutMemos> memos = make_layout_memos();
    Document current = s.d;
    std::vector<Document> history;
    for (int step = 0; step < 160; ++step) {
      const std::string what = "seed " + std::to_string(seed) + " step " + std::to_string(step);
      // Now and then the edit starts from an earlier document, as after an
      // undo: the memos were made for a later one.
      if (!history.empty() && s.r.chance(0.05)) current = history[s.r.below(history.size())];
      s.d = current;
      s.d.changed.clear();
      if (step > 0) s.edit();
      Document plain = s.d;
      const PassInput in = pass_input(s.d, current);
      plain.changed.clear();
      std::vector<std::string> fast_problems, plain_problems;
      (void)detail::lay_out_frames(s.d, current, in.live, in.removed_parents, testing::fixed_measure(), fast_problems, memos.get());
      detail::lay_out_frames_plain(plain, current, in.live, in.removed_parents, testing::fixed_measure(), plain_problems);
      expect_same_layers(s.d, plain, what);
      EXPECT_TRUE(s.d.changed == plain.changed) << what;
      EXPECT_EQ(fast_problems, plain_problems) << what;
      if (::testing::Test::HasFailure()) return;
      history.push_back(current);
      current = s.d;
    }
    // The runs must have gone through the memos, not around them, and
    // through changes inside the stacks too, not only at their ends.
    EXPECT_GT(memos->appends, 20u) << "seed " << seed;
    EXPECT_GT(memos->resumes, 10u) << "seed " << seed;
  }
}

// A frame laid out from its memo reads none of its siblings and writes only
// what the plain pass writes: the frame and the added layer.
TEST(LayoutMemos, AnAddedLayerIsTheOnlyChildWritten) {
  for (const bool wrap : {false, true}) {
    Stacks s(7);
    const NodeId f = s.stack(1, LayoutMode::Horizontal, wrap, wrap ? Sizing::Fixed : Sizing::Hug, Sizing::Hug, 0);
    for (int i = 0; i < 50; ++i) s.add_child(f, true);
    std::shared_ptr<LayoutMemos> memos = make_layout_memos();
    CommitSteps steps;
    steps.measure = testing::fixed_measure();
    steps.layout_memos = memos;
    const Document empty{"Stacks"};
    (void)commit_document(s.d, empty, steps);
    ASSERT_TRUE(memos->stacks.contains(f));
    for (int round = 0; round < 3; ++round) {
      const Document before = s.d;
      const NodeId added = s.add_child(f, true);
      Document plain = s.d;
      (void)commit_document(s.d, before, steps);
      CommitSteps plain_steps;
      plain_steps.measure = testing::fixed_measure();
      (void)commit_document(plain, before, plain_steps);
      expect_same_layers(s.d, plain, wrap ? "wrapped" : "row");
      EXPECT_EQ(memos->appends, static_cast<std::size_t>(round + 1));
      for (NodeId c : s.d.node(f)->children) {
        if (c == added) continue;
        EXPECT_TRUE(s.d.node_ref(c)->same_record(*before.node_ref(c))) << c;
      }
    }
  }
}


// A change inside a wrapped stack is laid out from a little before it, as
// the plain pass lays it out: the siblings before the line it falls in are
// neither written nor copied.
constexpr std::size_t kMiddle = 200;

TEST(LayoutMemos, AChangeInsideAWrappedStackLeavesTheLinesBeforeItAlone) {
  struct Case {
    const char* what;
    void (*edit)(Document& d, NodeId frame, NodeId middle);
  };
  const Case cases[] = {
      {"wider", [](Document& d, NodeId, NodeId c) { d.get_node_mut(c)->width += 35; }},
      {"taller", [](Document& d, NodeId, NodeId c) { d.get_node_mut(c)->height += 12; }},
      {"hidden", [](Document& d, NodeId, NodeId c) { d.get_node_mut(c)->visible = false; }},
      {"removed", [](Document& d, NodeId, NodeId c) { ASSERT_TRUE(doc::remove_node(d, c)); }},
      {"inserted",
       [](Document& d, NodeId f, NodeId) {
         const NodeId id = *d.new_node_id();
         ASSERT_TRUE(doc::insert_node(d, doc::Node::make(id, doc::NodeKind::of_type(NodeType::Rectangle), "new", 30, 9),
                                      f, kMiddle));
       }},
      {"moved later", [](Document& d, NodeId, NodeId c) { ASSERT_TRUE(doc::reorder_node(d, c, kMiddle + 90)); }},
  };
  for (const Case& c : cases) {
    Stacks s(11);
    const NodeId f = s.stack(1, LayoutMode::Horizontal, true, Sizing::Fixed, Sizing::Hug, 0);
    s.d.get_node_mut(f)->width = 400;
    for (std::size_t i = 0; i < 2 * kMiddle; ++i) {
      doc::Node& k = *s.d.get_node_mut(s.add_child(f, true));
      k.width = 20 + static_cast<double>(i % 7);
      k.height = 10 + static_cast<double>(i % 5);
    }
    std::shared_ptr<LayoutMemos> memos = make_layout_memos();
    CommitSteps steps;
    steps.measure = testing::fixed_measure();
    steps.layout_memos = memos;
    (void)commit_document(s.d, Document{"Stacks"}, steps);
    ASSERT_TRUE(memos->stacks.contains(f)) << c.what;
    const Document before = s.d;
    const std::vector<NodeId> kids = before.node(f)->children;
    c.edit(s.d, f, kids[kMiddle]);
    Document plain = s.d;
    (void)commit_document(s.d, before, steps);
    CommitSteps plain_steps;
    plain_steps.measure = testing::fixed_measure();
    (void)commit_document(plain, before, plain_steps);
    expect_same_layers(s.d, plain, c.what);
    EXPECT_EQ(s.d.changed, plain.changed) << c.what;
    EXPECT_EQ(memos->resumes, 1u) << c.what;
    std::size_t rewritten = 0;
    for (std::size_t i = 0; i + detail::kResumeEvery < kMiddle; ++i)
      rewritten += s.d.node_ref(kids[i])->same_record(*before.node_ref(kids[i])) ? 0 : 1;
    EXPECT_EQ(rewritten, 0u) << c.what;
  }
}

// A change inside a wrapped line that breaks no line and changes no line's
// height moves only the rest of its line: the pass stops at the next resume
// point whose running values come out as before, and the siblings past it
// are neither read nor written. One that does move later lines is laid out
// to the end, and so is one followed by another change further on that
// moves the lines after it. Either way the layers, the changed set and the
// memo left for the next edit (here a second change further on) are the
// plain pass's.
TEST(LayoutMemos, AChangeThatMovesNoLaterLineStopsAtTheNextResumePoint) {
  // Lines of 16 items of 20 with gaps of 4 fill 380 of 400: the middle one
  // may grow by up to 20, or shrink by up to 4, without breaking its line.
  struct Case {
    const char* what;
    void (*edit)(doc::Node& middle);
    bool stops;
  };
  const Case cases[] = {
      {"wider within the line", [](doc::Node& n) { n.width += 10; }, true},
      {"a little narrower", [](doc::Node& n) { n.width -= 1; }, true},
      {"lower than its line", [](doc::Node& n) { n.height -= 5; }, true},
      {"nudged", [](doc::Node& n) { n.transform.e += 3; }, true},
      {"wider than the line has room for", [](doc::Node& n) { n.width += 25; }, false},
      {"narrow enough to take in the next line's first", [](doc::Node& n) { n.width -= 5; }, false},
      {"taller than its line", [](doc::Node& n) { n.height += 4; }, false},
  };
  for (const Case& c : cases) {
    Stacks s(13);
    const NodeId f = s.stack(1, LayoutMode::Horizontal, true, Sizing::Fixed, Sizing::Hug, 0);
    {
      doc::Node& frame = *s.d.get_node_mut(f);
      frame.width = 400;
      frame.strokes = {};
      doc::AutoLayout& l = *frame.layout.mut();
      l.gap = 4;
      l.cross_gap = 2;
      l.padding = {0, 0, 0, 0};
    }
    for (std::size_t i = 0; i < 2 * kMiddle; ++i) {
      doc::Node& k = *s.d.get_node_mut(s.add_child(f, true));
      k.width = 20;
      k.height = 10;
      k.transform = {};
      k.visible = true;
    }
    std::shared_ptr<LayoutMemos> memos = make_layout_memos();
    CommitSteps steps;
    steps.measure = testing::fixed_measure();
    steps.layout_memos = memos;
    CommitSteps plain_steps;
    plain_steps.measure = testing::fixed_measure();
    (void)commit_document(s.d, Document{"Stacks"}, steps);
    ASSERT_TRUE(memos->stacks.contains(f)) << c.what;
    const std::vector<NodeId> kids = s.d.node(f)->children;
    struct Round {
      std::size_t at;
      // Another sibling made taller in the same edit, or none.
      std::size_t taller;
    };
    const std::size_t second = kMiddle + 5 * detail::kResumeEvery;
    for (const Round round : {Round{kMiddle, 0}, Round{second, 0}, Round{kMiddle + 1, kMiddle + 3 * detail::kResumeEvery}}) {
      const std::size_t at = round.at;
      const std::string what = std::string(c.what) + " at " + std::to_string(at);
      const Document before = s.d;
      c.edit(*s.d.get_node_mut(kids[at]));
      if (round.taller) s.d.get_node_mut(kids[round.taller])->height += 4;
      Document plain = s.d;
      const std::size_t stops = memos->stops;
      (void)commit_document(s.d, before, steps);
      (void)commit_document(plain, before, plain_steps);
      expect_same_layers(s.d, plain, what);
      EXPECT_EQ(s.d.changed, plain.changed) << what;
      EXPECT_EQ(memos->stops - stops, c.stops && !round.taller ? 1u : 0u) << what;
      if (c.stops && !round.taller) {
        std::size_t rewritten = 0;
        for (std::size_t i = at + 2 * detail::kResumeEvery; i < kids.size(); ++i)
          rewritten += s.d.node_ref(kids[i])->same_record(*before.node_ref(kids[i])) ? 0 : 1;
        EXPECT_EQ(rewritten, 0u) << what;
      }
    }
  }
}

}  // namespace
}  // namespace sketvane::pathops
