#include "doc/tree/node.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <thread>
#include <vector>

namespace sketvane::doc {
namespace {

constexpr float kGrey = 217.0f / 255.0f;

std::optional<Color> only_solid(const std::vector<Paint>& paints) {
  if (paints.size() != 1) return std::nullopt;
  const auto* solid = std::get_if<SolidPaint>(&paints[0].kind);
  if (!solid) return std::nullopt;
  return solid->color;
}

TEST(NodeMake, KindDefaults) {
  struct Case {
    NodeType type;
    std::optional<Color> fill;
    std::optional<Color> stroke;
    StrokeAlign align;
    BlendMode blend;
    bool clip;
  };
  const Color white{1, 1, 1, 1}, grey{kGrey, kGrey, kGrey, 1}, black{0, 0, 0, 1},
      purple{151.0f / 255.0f, 71.0f / 255.0f, 1, 1};
  const Case cases[] = {
      {NodeType::Page, {}, {}, StrokeAlign::Inside, BlendMode::PassThrough, false},
      {NodeType::Frame, white, {}, StrokeAlign::Inside, BlendMode::PassThrough, true},
      {NodeType::Group, {}, {}, StrokeAlign::Inside, BlendMode::PassThrough, false},
      {NodeType::Section, white, {}, StrokeAlign::Inside, BlendMode::PassThrough, false},
      {NodeType::Rectangle, grey, {}, StrokeAlign::Inside, BlendMode::Normal, false},
      {NodeType::Ellipse, grey, {}, StrokeAlign::Inside, BlendMode::Normal, false},
      {NodeType::Polygon, grey, {}, StrokeAlign::Inside, BlendMode::Normal, false},
      {NodeType::Star, grey, {}, StrokeAlign::Inside, BlendMode::Normal, false},
      {NodeType::Line, {}, black, StrokeAlign::Center, BlendMode::Normal, false},
      {NodeType::Vector, grey, {}, StrokeAlign::Center, BlendMode::Normal, false},
      {NodeType::Text, black, {}, StrokeAlign::Inside, BlendMode::Normal, false},
      {NodeType::BooleanOp, {}, {}, StrokeAlign::Inside, BlendMode::PassThrough, false},
      {NodeType::Component, white, {}, StrokeAlign::Inside, BlendMode::PassThrough, true},
      {NodeType::ComponentSet, {}, purple, StrokeAlign::Inside, BlendMode::PassThrough, true},
      {NodeType::Instance, {}, {}, StrokeAlign::Inside, BlendMode::PassThrough, true},
      {NodeType::Slice, {}, {}, StrokeAlign::Inside, BlendMode::Normal, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(node_type_name(c.type)));
    const Node n = Node::make(7, NodeKind::of_type(c.type), "n", 10, 20);
    EXPECT_EQ(n.type(), c.type);
    EXPECT_EQ(only_solid(n.fills), c.fill);
    EXPECT_EQ(n.fills.empty(), !c.fill.has_value());
    EXPECT_EQ(only_solid(n.strokes), c.stroke);
    EXPECT_EQ(n.strokes.empty(), !c.stroke.has_value());
    EXPECT_EQ(n.stroke->align, c.align);
    EXPECT_EQ(n.blend, c.blend);
    EXPECT_EQ(n.clip, c.clip);
    const bool set = c.type == NodeType::ComponentSet;
    EXPECT_EQ(n.stroke->dashes, (set ? std::vector<double>{10, 5} : std::vector<double>{}));
    EXPECT_EQ(n.cold().corners.radii[0], set ? 5 : 0);
    EXPECT_EQ(n.cold().corners.radii[3], set ? 5 : 0);
    EXPECT_EQ(n.stroke->weight, 1);
    EXPECT_EQ(n.stroke->miter_limit, 4);
    EXPECT_TRUE(n.visible);
    EXPECT_EQ(n.opacity, 1);
    EXPECT_EQ(n.transform, geom::Transform::identity());
  }
}

TEST(NodeMake, SizeIsNeverNegativeOrNaN) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double w, h, want_w, want_h;
  };
  for (const Case& c : {Case{-5, 3, 0, 3}, Case{4, nan, 4, 0}, Case{nan, -0.5, 0, 0}, Case{2.5, 0, 2.5, 0}}) {
    const Node n = Node::make(1, NodeKind::of_type(NodeType::Rectangle), "r", c.w, c.h);
    EXPECT_EQ(n.width, c.want_w);
    EXPECT_EQ(n.height, c.want_h);
  }
}

TEST(NodeKindNames, RoundTripAndDefaults) {
  for (int i = 0; i < kNodeTypeCount; ++i) {
    const auto t = static_cast<NodeType>(i);
    EXPECT_EQ(node_type_from_name(node_type_name(t)), t);
    EXPECT_EQ(NodeKind::of_type(t).type(), t);
  }
  EXPECT_EQ(node_type_name(NodeType::ComponentSet), "componentSet");
  EXPECT_FALSE(node_type_from_name("Frame"));
  const auto ellipse = std::get<NodeKind::Ellipse>(NodeKind::of_type(NodeType::Ellipse).value);
  EXPECT_EQ(ellipse.start, 0);
  EXPECT_DOUBLE_EQ(ellipse.sweep, 2 * M_PI);
  EXPECT_EQ(ellipse.inner, 0);
  const auto page = std::get<NodeKind::Page>(NodeKind::of_type(NodeType::Page).value);
  EXPECT_EQ(page.background, (Color{245.0f / 255.0f, 245.0f / 255.0f, 245.0f / 255.0f, 1}));
  EXPECT_EQ(page.prototype.device, "None");
}

TEST(NodeEquality, NaNNeverEqualAndSignedZeroEqual) {
  const Node a = Node::make(1, NodeKind::of_type(NodeType::Rectangle), "r", 10, 10);
  Node b = a;
  EXPECT_TRUE(a == b);
  Node nan1 = a, nan2 = a;
  nan1.opacity = nan2.opacity = std::numeric_limits<float>::quiet_NaN();
  EXPECT_FALSE(nan1 == nan2);
  b.transform.e = -0.0;
  EXPECT_TRUE(a == b);
  b.name = "other";
  EXPECT_FALSE(a == b);
  Node star1 = Node::make(1, NodeKind{NodeKind::Star{5, 0.5}}, "s", 1, 1);
  Node star2 = Node::make(1, NodeKind{NodeKind::Star{5, 0.4}}, "s", 1, 1);
  EXPECT_FALSE(star1 == star2);
}

// The out-of-line fields: copies share them, a write through one copy never
// shows through another, and an absent record equals a present default one.
TEST(NodeSharedFields, CopiesShareUntilOneWrites) {
  const Node a = Node::make(1, NodeKind::of_type(NodeType::Rectangle), "r", 10, 10);
  const Node plain = Node::make(2, NodeKind::of_type(NodeType::Rectangle), "r", 5, 5);
  // New layers of a kind share its default records.
  EXPECT_TRUE(a.fills.same_record(plain.fills));
  EXPECT_TRUE(a.kind.same_record(plain.kind));
  EXPECT_TRUE(a.rare().interactions.empty());

  Node b = a;
  b.fills.mut()[0].opacity = 0.5f;
  b.stroke.mut().weight = 3;
  b.child_layout.mut().sizing_h = Sizing::Fill;
  b.layout = AutoLayout{};
  b.layout.mut()->gap = 4;
  b.rare_mut().dev_note = "why";
  EXPECT_EQ(a.fills[0].opacity, 1.0f);
  EXPECT_EQ(a.stroke->weight, 1);
  EXPECT_EQ(a.child_layout->sizing_h, Sizing::Fixed);
  EXPECT_FALSE(a.layout);
  EXPECT_EQ(a.rare().dev_note, "");
  EXPECT_EQ(b.layout->gap, 4);
  EXPECT_EQ(b.rare().dev_note, "why");

  // Written back to the defaults, the copy equals the original again although
  // it now holds records of its own.
  b.fills.mut()[0].opacity = 1;
  b.stroke.mut().weight = 1;
  b.child_layout.mut().sizing_h = Sizing::Fixed;
  b.layout.reset();
  b.rare_mut().dev_note.clear();
  EXPECT_FALSE(b.rare_fields.same_record(a.rare_fields));
  EXPECT_TRUE(a == b);

  Node text = Node::make(3, NodeKind::of_type(NodeType::Text), "t", 1, 1);
  const Node text_copy = text;
  text.as<NodeKind::Text>()->characters = "changed";
  EXPECT_EQ(text_copy.as<NodeKind::Text>()->characters, "");
  EXPECT_FALSE(text == text_copy);
}

// A shared field is one pointer to a block that holds its count: every
// write, whether of a value or of a handle, onto no block, a shared one or
// its own, leaves each other copy as it was, and a copy that is the
// block's last holder writes it in place.
TEST(NodeSharedFields, EveryWriteLeavesTheOtherCopies) {
  using Field = SharedField<std::vector<int>>;
  const Field kept(std::vector<int>{1, 2});
  struct Case {
    const char* what;
    std::function<void(Field&)> write;
    std::vector<int> value;
    // Whether the field then holds the block `kept` holds.
    bool shares_kept;
  };
  const Case cases[] = {
      {"nothing, on no block", [](Field&) {}, {}, false},
      {"written, where no block was", [](Field& f) { f.mut().push_back(3); }, {3}, false},
      {"a value copied in, where no block was",
       [](Field& f) {
         const std::vector<int> v{4};
         f = v;
       },
       {4}, false},
      {"a handle copied in", [&](Field& f) { f = kept; }, {1, 2}, true},
      {"a handle moved in",
       [&](Field& f) {
         Field k = kept;
         f = std::move(k);
         EXPECT_TRUE(k.same_record(Field()));
       },
       {1, 2}, true},
      {"written over a shared block",
       [&](Field& f) {
         f = kept;
         f.mut().push_back(5);
       },
       {1, 2, 5}, false},
      {"a value over a shared block",
       [&](Field& f) {
         f = kept;
         f = std::vector<int>{6};
       },
       {6}, false},
      {"its shared value written back into it",
       [&](Field& f) {
         f = kept;
         f = *f;
       },
       {1, 2}, false},
      {"its own value written back into it",
       [](Field& f) {
         f.mut() = {7};
         f = *f;
       },
       {7}, false},
      {"itself, copied and moved",
       [&](Field& f) {
         f = kept;
         Field& same = f;
         f = same;
         f = std::move(same);
       },
       {1, 2}, true},
      {"the last holder of a block, written in place",
       [](Field& f) {
         f = Field(std::vector<int>{8});
         const std::vector<int>* before = &f.get();
         f.mut().push_back(9);
         f = std::vector<int>{8, 9, 10};
         EXPECT_EQ(&f.get(), before);
       },
       {8, 9, 10}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Field f;
    c.write(f);
    EXPECT_EQ(f.get(), c.value);
    EXPECT_EQ(f.same_record(kept), c.shares_kept);
    EXPECT_EQ(*kept, (std::vector<int>{1, 2}));
    Field copy = f;
    EXPECT_TRUE(copy.same_record(f));
    copy.mut().push_back(0);
    EXPECT_EQ(f.get(), c.value);
  }
}

// Documents cross threads as snapshots whose records share their fields:
// copies of one record taken, written and dropped on many threads at once
// count each block right, so no value is dropped while a copy holds it nor
// kept once none does (the sanitizers' builds report either).
TEST(NodeSharedFields, CopiesOnManyThreadsKeepTheirBlocks) {
  Node shared = Node::make(1, NodeKind::of_type(NodeType::Star), "s", 10, 10);
  shared.as<NodeKind::Star>()->count = 5;
  shared.layout = AutoLayout{};
  shared.child_layout.mut().sizing_h = Sizing::Fill;
  shared.rare_mut().dev_note = "kept";
  const Node& snapshot = shared;
  std::vector<std::thread> threads;
  std::vector<int> wrong(8, 0);
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 2000; ++i) {
        Node copy = snapshot;
        if (i % 3 == 0) copy.as<NodeKind::Star>()->count = static_cast<std::uint32_t>(t);
        if (i % 5 == 0) copy.child_layout.mut().sizing_v = Sizing::Fill;
        const Node again = copy;
        if (again.rare().dev_note != "kept" || !again.layout || again.child_layout->sizing_h != Sizing::Fill) ++wrong[t];
      }
    });
  }
  for (std::thread& t : threads) t.join();
  for (int t = 0; t < 8; ++t) EXPECT_EQ(wrong[t], 0);
  EXPECT_EQ(snapshot.as<NodeKind::Star>()->count, 5u);
  EXPECT_EQ(snapshot.child_layout->sizing_v, Sizing::Fixed);
}

// The record keeps its kind's type beside the shared data, and the walks
// that ask only what a layer is read that copy: it must follow every write
// of the data, whether the data was shared, the handle's own or none.
TEST(NodeKindField, TypeFollowsEveryWriteOfTheData) {
  const Node star = [] {
    Node n = Node::make(1, NodeKind::of_type(NodeType::Star), "s", 1, 1);
    n.as<NodeKind::Star>()->count = 5;
    return n;
  }();
  struct Case {
    const char* what;
    std::function<void(Node&)> write;
    NodeType type;
  };
  const Case cases[] = {
      {"nothing, on a record that holds no data", [](Node&) {}, NodeType::Page},
      {"a kind over shared data", [](Node& n) { n.kind = NodeKind::of_type(NodeType::Text); }, NodeType::Text},
      {"a kind moved over shared data",
       [](Node& n) { n.kind = NodeKind{NodeKind::Ellipse{.start = 1}}; }, NodeType::Ellipse},
      {"a kind over data of its own",
       [&](Node& n) {
         n = star;
         n.as<NodeKind::Star>()->count = 6;
         const NodeKind line = NodeKind::of_type(NodeType::Line);
         n.kind = line;
       },
       NodeType::Line},
      {"a kind moved over data of its own",
       [&](Node& n) {
         n = star;
         n.as<NodeKind::Star>()->count = 6;
         n.kind = NodeKind::of_type(NodeType::Vector);
       },
       NodeType::Vector},
      {"its own data written back into it", [&](Node& n) { n = star; n.kind = *n.kind; }, NodeType::Star},
      {"another record's handle", [&](Node& n) { n.kind = star.kind; }, NodeType::Star},
      {"another record's handle, moved",
       [&](Node& n) {
         NodeKindField k = star.kind;
         n.kind = std::move(k);
         EXPECT_EQ(k.type(), NodeType::Page);
         EXPECT_EQ(k.type(), k->type());
       },
       NodeType::Star},
      {"the data of another kind, asked for", [](Node& n) { EXPECT_EQ(n.as<NodeKind::Text>(), nullptr); },
       NodeType::Page},
      {"the data of its kind, where no record held it",
       [](Node& n) { n.as<NodeKind::Page>()->background = Color{0, 0, 0, 1}; }, NodeType::Page},
  };
  // The kind data's blocks come from a pool of their own, which the leak
  // checker does not see into: each case gives back every block it took.
  for (int t = 0; t < kNodeTypeCount; ++t) (void)NodeKind::of_type(static_cast<NodeType>(t));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::size_t held = NodeKindField::KindBlocks::held();
    {
      Node n;
      c.write(n);
      EXPECT_EQ(n.type(), c.type);
      EXPECT_EQ(n.kind->type(), c.type);
      EXPECT_EQ(n.as<NodeKind::Star>() != nullptr, c.type == NodeType::Star);
      EXPECT_EQ(n.as<NodeKind::Page>() != nullptr, c.type == NodeType::Page);
    }
    EXPECT_EQ(NodeKindField::KindBlocks::held(), held);
  }
  // The copy that was written from holds its own data still.
  EXPECT_EQ(star.as<NodeKind::Star>()->count, 5u);

  for (int t = 0; t < kNodeTypeCount; ++t) {
    const Node made = Node::make(2, NodeKind::of_type(static_cast<NodeType>(t)), "m", 1, 1);
    EXPECT_EQ(made.type(), static_cast<NodeType>(t));
    EXPECT_EQ(made.kind->type(), static_cast<NodeType>(t));
  }

  // Equal data of one kind in two records is equal; kinds differ by type.
  Node a = Node::make(3, NodeKind::of_type(NodeType::Star), "s", 1, 1);
  a.as<NodeKind::Star>()->count = 5;
  EXPECT_FALSE(a.kind.same_record(star.kind));
  EXPECT_TRUE(a.kind == star.kind);
  EXPECT_FALSE(a.kind == Node::make(3, NodeKind::of_type(NodeType::Polygon), "s", 1, 1).kind);
}

// A sizing that sets nothing but its two sizings is one record that every
// handle holding that value shares, however it was written (made from the
// value, assigned it, or written in place and found to be such a value);
// any other value is a record of the handle's own. Either way each handle
// reads back what it was given, and writing one never shows in another.
TEST(ChildLayoutField, PlainSizingsShareOneRecord) {
  auto with = [](Sizing h, Sizing v, auto set) {
    ChildLayout cl;
    cl.sizing_h = h;
    cl.sizing_v = v;
    set(cl);
    return cl;
  };
  auto plain = [](ChildLayout&) {};
  const struct {
    ChildLayout value;
    bool shared;
  } cases[] = {
      {with(Sizing::Fill, Sizing::Fill, plain), true},
      {with(Sizing::Hug, Sizing::Fill, plain), true},
      {with(Sizing::Fixed, Sizing::Hug, plain), true},
      {with(Sizing::Fill, Sizing::Fixed, plain), true},
      {with(Sizing::Fill, Sizing::Fill, [](ChildLayout& c) { c.min_w = 10; }), false},
      {with(Sizing::Fill, Sizing::Fill, [](ChildLayout& c) { c.absolute = true; }), false},
      {with(Sizing::Hug, Sizing::Hug, [](ChildLayout& c) { c.grid_row = 2; }), false},
      {with(Sizing::Fixed, Sizing::Fixed, [](ChildLayout& c) { c.grid_column_span = 3; }), false},
  };
  for (const auto& a : cases) {
    for (const auto& b : cases) {
      SCOPED_TRACE(::testing::Message() << static_cast<int>(a.value.sizing_h) << static_cast<int>(a.value.sizing_v)
                                        << " against " << static_cast<int>(b.value.sizing_h)
                                        << static_cast<int>(b.value.sizing_v));
      const ChildLayoutField made(a.value);
      ChildLayoutField assigned;
      assigned = b.value;
      ChildLayoutField written;
      written.update([&](ChildLayout& c) { c = b.value; });
      EXPECT_EQ(made.get(), a.value);
      EXPECT_EQ(assigned.get(), b.value);
      EXPECT_EQ(written.get(), b.value);
      const bool share = a.shared && a.value == b.value;
      EXPECT_EQ(made.same_record(assigned), share);
      EXPECT_EQ(made.same_record(written), share);
      EXPECT_EQ(assigned.same_record(written), b.shared);
      // A write to one leaves the others as they were.
      ChildLayoutField changed = assigned;
      changed.mut().max_h = 99;
      EXPECT_EQ(assigned.get(), b.value);
      EXPECT_EQ(written.get(), b.value);
      EXPECT_EQ(changed.get().max_h, 99);
    }
  }
  // The default holds no record at all, as a handle made without a value.
  ChildLayoutField reset(with(Sizing::Fill, Sizing::Hug, plain));
  reset = ChildLayout{};
  EXPECT_TRUE(reset.same_record(ChildLayoutField{}));
}

// The record keeps a summary of its ChildLayout beside the shared value, and
// the walks over a frame's flow children read that copy when it is known:
// it must be the value's after every whole write (over shared data, the
// handle's own and none, by copy or move), and unknown after a write through
// mut(), which the handle cannot follow, until the value is copied.
TEST(ChildLayoutField, SummaryFollowsEveryWholeWrite) {
  auto with = [](auto set) {
    ChildLayout cl;
    set(cl);
    return cl;
  };
  const ChildLayout values[] = {
      ChildLayout{},
      with([](ChildLayout& c) { c.absolute = true; }),
      with([](ChildLayout& c) { c.sizing_h = Sizing::Fill; }),
      with([](ChildLayout& c) { c.sizing_h = Sizing::Hug; }),
      with([](ChildLayout& c) { c.sizing_v = Sizing::Fill; }),
      with([](ChildLayout& c) { c.sizing_v = Sizing::Hug; }),
      with([](ChildLayout& c) { c.min_w = 1; }),
      with([](ChildLayout& c) { c.max_w = 0; }),
      with([](ChildLayout& c) { c.min_h = std::numeric_limits<double>::infinity(); }),
      with([](ChildLayout& c) { c.max_h = 2; }),
      with([](ChildLayout& c) { c.grid_row_span = 2; }),
      with([](ChildLayout& c) {
        c.absolute = true;
        c.sizing_h = Sizing::Hug;
        c.sizing_v = Sizing::Fill;
        c.max_h = 2;
      }),
  };
  struct Case {
    const char* what;
    std::function<void(Node&, const ChildLayout&)> write;
    bool known;
  };
  const Node shared = [] {
    Node n = Node::make(1, NodeKind::of_type(NodeType::Rectangle), "r", 1, 1);
    n.child_layout = ChildLayout{.sizing_h = Sizing::Fill, .max_w = 3};
    return n;
  }();
  const Case cases[] = {
      {"assigned where no value was held", [](Node& n, const ChildLayout& v) { n.child_layout = v; }, true},
      {"assigned over a shared value",
       [&](Node& n, const ChildLayout& v) {
         n = shared;
         n.child_layout = v;
       },
       true},
      {"assigned over a value of its own",
       [](Node& n, const ChildLayout& v) {
         n.child_layout.mut().max_h = 9;
         n.child_layout = v;
       },
       true},
      {"written through mut()", [](Node& n, const ChildLayout& v) { n.child_layout.mut() = v; }, false},
      {"written through update()",
       [](Node& n, const ChildLayout& v) {
         n.child_layout.mut().max_w = 7;
         n.child_layout.update([&](ChildLayout& cl) { cl = v; });
       },
       true},
      {"written through update() over a shared value",
       [&](Node& n, const ChildLayout& v) {
         n = shared;
         n.child_layout.update([&](ChildLayout& cl) { cl = v; });
         EXPECT_FALSE(n.child_layout.same_record(shared.child_layout));
       },
       true},
      {"written through mut() over a shared value",
       [&](Node& n, const ChildLayout& v) {
         n = shared;
         n.child_layout.mut() = v;
       },
       false},
      {"a copy of a handle written through mut()",
       [](Node& n, const ChildLayout& v) {
         Node other;
         other.child_layout.mut() = v;
         n = other;
       },
       true},
      {"a handle written through mut(), copied into",
       [](Node& n, const ChildLayout& v) {
         ChildLayoutField other;
         other.mut() = v;
         n.child_layout = other;
       },
       true},
      {"a handle moved in",
       [](Node& n, const ChildLayout& v) {
         ChildLayoutField other(v);
         n.child_layout = std::move(other);
         EXPECT_EQ(other.summary(), SizingSummary{});
         EXPECT_TRUE(other.summary_known());
       },
       true},
      {"a handle written through mut(), moved in",
       [](Node& n, const ChildLayout& v) {
         ChildLayoutField other;
         other.mut() = v;
         n.child_layout = ChildLayoutField(std::move(other));
       },
       false},
  };
  for (const Case& c : cases) {
    for (std::size_t i = 0; i < std::size(values); ++i) {
      SCOPED_TRACE(std::string(c.what) + ", value " + std::to_string(i));
      Node n;
      c.write(n, values[i]);
      EXPECT_EQ(n.child_layout.get(), values[i]);
      EXPECT_EQ(n.child_layout.summary(), SizingSummary::of(values[i]));
      EXPECT_EQ(n.child_layout.summary_known(), c.known);
      const Node copy = n;
      EXPECT_EQ(copy.child_layout.summary(), SizingSummary::of(values[i]));
      EXPECT_TRUE(copy.child_layout.summary_known());
      EXPECT_TRUE(copy.child_layout.same_record(n.child_layout));
    }
  }
  // The record written from keeps its own value and summary.
  EXPECT_EQ(shared.child_layout.get(), (ChildLayout{.sizing_h = Sizing::Fill, .max_w = 3}));
  EXPECT_EQ(shared.child_layout.summary(), (SizingSummary{.sizing_h = Sizing::Fill, .limited = true}));
  EXPECT_TRUE(shared.child_layout.summary_known());
  // The grid's fields are not summarised.
  EXPECT_EQ(SizingSummary::of(values[10]), SizingSummary{});
  EXPECT_TRUE(Node{}.child_layout.summary_known());
}

// Kind data of a layer's own is one block of the kind pool, shared by the
// copies of the record and given back by the last of them; the kinds that
// share their default data hold none.
TEST(NodeKindField, OwnDataHoldsOneBlockOfThePool) {
  const auto held = [] { return NodeKindField::KindBlocks::held(); };
  Node rect = Node::make(1, NodeKind::of_type(NodeType::Rectangle), "r", 1, 1);
  Node star = Node::make(2, NodeKind::of_type(NodeType::Star), "s", 1, 1);
  const std::size_t before = held();
  star.as<NodeKind::Star>()->count = 5;
  EXPECT_EQ(held(), before + 1);
  {
    Node copy = star;
    EXPECT_EQ(held(), before + 1);
    copy.as<NodeKind::Star>()->count = 6;
    EXPECT_EQ(held(), before + 2);
    copy.kind = NodeKind{NodeKind::Ellipse{.start = 1}};
    EXPECT_EQ(held(), before + 2);
    copy.kind = rect.kind;
    EXPECT_EQ(held(), before + 1);
    copy = star;
  }
  EXPECT_EQ(held(), before + 1);
  NodeKindField moved = std::move(star.kind);
  EXPECT_EQ(held(), before + 1);
  moved = NodeKindField();
  EXPECT_EQ(held(), before);
  EXPECT_EQ(star.type(), NodeType::Page);
}

// The effects, corners and source are one record: a write to any of them
// copies that record alone, never shows through a copy, and one that puts
// back the defaults equals a layer that never had the record.
TEST(NodeSharedFields, ColdFieldsAreWrittenAsOneRecord) {
  const Node a = Node::make(1, NodeKind::of_type(NodeType::Rectangle), "r", 10, 10);
  Node b = a;
  b.cold_mut().corners.radii = {4, 4, 4, 4};
  b.cold_mut().source = NodeId{7};
  EXPECT_EQ(a.cold().corners.radii, (std::array<double, 4>{0, 0, 0, 0}));
  EXPECT_FALSE(a.cold().source);
  EXPECT_TRUE(b.fills.same_record(a.fills));
  EXPECT_TRUE(b.kind.same_record(a.kind));
  EXPECT_TRUE(b.rare_fields.same_record(a.rare_fields));
  EXPECT_FALSE(a == b);

  Node c = b;
  EXPECT_TRUE(c.cold_fields.same_record(b.cold_fields));
  c.cold_mut().effects.push_back(Effect{});
  EXPECT_TRUE(b.cold().effects.empty());
  EXPECT_EQ(c.cold().source, std::optional<NodeId>(7));
  EXPECT_FALSE(b == c);

  b.cold_mut() = NodeCold{};
  EXPECT_FALSE(b.cold_fields.same_record(a.cold_fields));
  EXPECT_TRUE(a == b);
}

TEST(NodeImageRefs, EveryImagePaintCountsOnce) {
  auto image = [](std::string key, bool visible) {
    Paint p{ImagePaint{std::move(key)}};
    p.visible = visible;
    return p;
  };
  Node rect = Node::make(1, NodeKind::of_type(NodeType::Rectangle), "r", 1, 1);
  rect.fills = {image("hidden", false), solid_paint({0, 0, 0, 1})};
  rect.strokes = {image("b", true), image("hidden", true)};
  std::set<std::string, std::less<>> refs;
  rect.image_refs(refs);
  EXPECT_EQ(refs, (std::set<std::string, std::less<>>{"b", "hidden"}));

  Node text = Node::make(2, NodeKind::of_type(NodeType::Text), "t", 1, 1);
  auto& data = *text.as<NodeKind::Text>();
  data.style.fills = std::vector<Paint>{image("base", true)};
  StyleRun run;
  run.style.fills = std::vector<Paint>{image("run", true)};
  data.runs.push_back(run);
  refs.clear();
  text.image_refs(refs);
  EXPECT_EQ(refs, (std::set<std::string, std::less<>>{"base", "run"}));
}

}  // namespace
}  // namespace sketvane::doc
