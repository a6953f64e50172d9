// The commit's groups and frames, and their deepest-first order, against
// plain versions that list every ancestor of every layer.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <random>

#include "doc/tree/normalize.hpp"
#include "doc/tree/tree.hpp"
#include "doc/tree/walk_limits.hpp"
#include "pathops/commit.hpp"
#include "pathops/commit_p.hpp"
#include "pathops/layout_order.hpp"

namespace sketvane::pathops {
namespace {

using doc::Document;
using doc::Node;
using doc::NodeId;
using doc::NodeKind;
using doc::NodeType;

std::vector<NodeId> plain_deepest_first(const Document& d, const std::set<NodeId>& ids) {
  std::vector<std::pair<std::size_t, NodeId>> keyed;
  for (NodeId id : ids) keyed.emplace_back(doc::ancestor_ids(d, id).size(), id);
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<NodeId> out;
  for (const auto& k : keyed) out.push_back(k.second);
  return out;
}

// The commit's order of the frames `ids`, by plain walks: deepest first for
// fewer than nine or where a frame's parent chain is as long as walks
// follow (a cycle), else by subtrees: each frame hung from its nearest
// ancestor among them, and right after the frames below it, those below a
// frame ascending, those below none ascending.
std::vector<NodeId> plain_layout_order(const Document& d, const std::set<NodeId>& ids) {
  bool endless = false;
  std::map<NodeId, std::vector<NodeId>> below;
  std::vector<NodeId> tops;
  for (NodeId id : ids) {
    const std::vector<NodeId> up = doc::ancestor_ids(d, id);
    endless = endless || up.size() > doc::kMaxAncestors;
    const auto at = std::find_if(up.begin(), up.end(), [&](NodeId a) { return ids.contains(a); });
    (at == up.end() ? tops : below[*at]).push_back(id);
  }
  if (ids.size() < 9 || endless) return plain_deepest_first(d, ids);
  std::vector<NodeId> out;
  std::function<void(NodeId)> visit = [&](NodeId f) {
    for (NodeId c : below[f]) visit(c);
    out.push_back(f);
  };
  for (NodeId top : tops) visit(top);
  return out;
}

std::vector<NodeId> layout_order_of(const Document& d, const std::set<NodeId>& ids) {
  const std::vector<NodeId> listed(ids.begin(), ids.end());
  return layout_order(d, listed);
}

bool is_group(const Node* n) { return n && (n->is(NodeType::Group) || n->is(NodeType::BooleanOp)); }

std::set<NodeId> plain_groups(const Document& d, const std::vector<NodeId>& live, const std::vector<NodeId>& p) {
  std::set<NodeId> out;
  auto add = [&](NodeId id) {
    if (is_group(d.node(id))) out.insert(id);
    for (NodeId up : doc::ancestor_ids(d, id)) {
      if (!is_group(d.node(up))) break;
      out.insert(up);
    }
  };
  for (NodeId id : live) add(id);
  for (NodeId id : p) add(id);
  return out;
}

std::set<NodeId> plain_frames(const Document& d, const Document& old, const std::vector<NodeId>& live,
                              const std::vector<NodeId>& p) {
  std::set<NodeId> out;
  auto add = [&](NodeId id) {
    const Node* n = d.node(id);
    if (!n) return;
    if (n->layout) out.insert(id);
    for (NodeId up : doc::ancestor_ids(d, id)) {
      const Node* a = d.node(up);
      if (!a) break;
      if (a->layout) out.insert(up);
    }
  };
  for (NodeId id : live)
    if (layout_inputs_changed(old.node(id), d.node(id))) add(id);
  for (NodeId id : p) add(id);
  return out;
}

std::set<NodeId> plain_dev_marks(const Document& d, const Document& old, const std::set<NodeId>& c) {
  auto ready = [](const Node* n) { return n && n->rare().dev_status == doc::DevStatus::ReadyForDev; };
  std::set<NodeId> out;
  for (NodeId x : c) {
    const Node* now = d.node(x);
    const Node* before = old.node(x);
    if (!now && !before) continue;
    std::vector<NodeId> chain{x};
    for (NodeId up : doc::ancestor_ids(now ? d : old, x)) chain.push_back(up);
    std::vector<NodeId> v;
    for (NodeId id : chain)
      if (ready(d.node(id)) && ready(old.node(id))) v.push_back(id);
    if (v.empty()) continue;
    if (!now || !before || !doc::node_content_eq(*now, *before)) out.insert(v.begin(), v.end());
  }
  return out;
}

// Random records put straight into the map, so that parents may be missing
// or lead round in a cycle, next to ordinary nesting; with `sound`, no
// cycles.
Document random_tree(std::mt19937_64& rng, NodeId count, bool sound = false) {
  Document d("Order");
  const NodeType types[] = {NodeType::Frame, NodeType::Group, NodeType::BooleanOp, NodeType::Rectangle};
  for (NodeId id = 2; id < count + 2; ++id) {
    Node n = Node::make(id, NodeKind::of_type(types[rng() % 4]), "n", 10, 10);
    switch (rng() % 8) {
      case 0: break;                                      // no parent
      case 1: n.parent = 999'999; break;                  // a parent that is missing
      case 2:
        n.parent = sound ? 1 + rng() % (id - 1) : 2 + rng() % count;
        break;                                                 // anywhere: cycles happen
      default: n.parent = id == 2 ? 1 : 1 + rng() % (id - 1);  // an earlier layer
    }
    if (n.is(NodeType::Frame) && rng() % 3 != 0) n.layout = doc::AutoLayout{};
    d.put_node(doc::NodeRef(std::move(n)), false);
  }
  return d;
}

TEST(CommitOrder, GroupsFramesAndDepthsMatchPlainWalks) {
  std::mt19937_64 rng(7);
  for (int round = 0; round < 40; ++round) {
    const NodeId count = 5 + rng() % 60;
    const Document old = random_tree(rng, count);
    Document d = old;
    std::vector<NodeId> live;
    for (NodeId id = 1; id < count + 2; ++id) {
      if (rng() % 3 != 0) continue;
      live.push_back(id);
      if (rng() % 2 == 0)
        if (Node* n = d.get_node_mut(id)) n->width += 1;
    }
    std::vector<NodeId> parents;
    for (int i = 0; i < 3; ++i) parents.push_back(1 + rng() % (count + 1));

    // Dev-mode marks: some frames ready for dev on both sides, some on one,
    // some changed layers removed.
    Document old_dev = old;
    Document d_dev = d;
    std::set<NodeId> c;
    for (NodeId id = 2; id < count + 2; ++id) {
      const int pick = static_cast<int>(rng() % 6);
      if (pick == 0 || pick == 1) {
        if (Node* n = old_dev.get_node_mut(id)) n->rare_mut().dev_status = doc::DevStatus::ReadyForDev;
        if (Node* n = d_dev.get_node_mut(id)) n->rare_mut().dev_status = doc::DevStatus::ReadyForDev;
      } else if (pick == 2) {
        if (Node* n = d_dev.get_node_mut(id)) n->rare_mut().dev_status = doc::DevStatus::ReadyForDev;
      }
      if (rng() % 3 == 0) c.insert(id);
      if (rng() % 10 == 0) (void)d_dev.erase_node(id, false);
      else if (rng() % 2 == 0)
        if (Node* n = d_dev.get_node_mut(id)) n->height += 1;
    }
    EXPECT_EQ(detail::dev_layers_to_mark(d_dev, old_dev, c), plain_dev_marks(d_dev, old_dev, c)) << "round " << round;
    {
      detail::Records r(d_dev, old_dev);
      const std::vector<NodeId> listed(c.begin(), c.end());
      r.find_many(listed, true, [](std::size_t, const Node*) {});
      EXPECT_EQ(detail::dev_layers_to_mark(r, listed), plain_dev_marks(d_dev, old_dev, c)) << "round " << round;
    }

    const std::set<NodeId> groups = detail::groups_to_refit(d, live, parents);
    EXPECT_EQ(groups, plain_groups(d, live, parents)) << "round " << round;
    const std::set<NodeId> frames = detail::frames_to_lay_out(d, old, live, parents);
    EXPECT_EQ(frames, plain_frames(d, old, live, parents)) << "round " << round;
    {
      // The same through records found together, as a commit of many
      // layers finds them.
      detail::Records r(d, old);
      r.find_many(live, true, [](std::size_t, const Node*) {});
      EXPECT_EQ(detail::groups_to_refit(r, live, parents), groups) << "round " << round;
      EXPECT_EQ(detail::frames_to_lay_out(r, live, parents), frames) << "round " << round;
    }
    const std::set<NodeId> all = [&] {
      std::set<NodeId> ids;
      for (NodeId id = 1; id < count + 3; ++id) ids.insert(id);
      return ids;
    }();
    for (const std::set<NodeId>* ids : {&groups, &frames, &all})
      EXPECT_EQ(detail::deepest_first(d, *ids), plain_deepest_first(d, *ids)) << "round " << round;
  }
}

// A random tree of `count` layers, a copy of it with about one in five of
// some ids erased, and those ids (a few past the tree's end among them).
struct ErasedFromACopy {
  Document old;
  Document d;
  std::vector<NodeId> ids;
};
ErasedFromACopy erased_from_a_copy(std::mt19937_64& rng, NodeId count) {
  const Document old = random_tree(rng, count);
  ErasedFromACopy e{old, old, {}};
  for (NodeId id = 1; id < count + 10; id += 1 + rng() % 3) {
    e.ids.push_back(id);
    if (rng() % 5 == 0) (void)e.d.erase_node(id, false);
  }
  return e;
}

// The records of many ids found in one walk are what the documents hold,
// in whatever order the passes ask for them, with or without the parents
// between them; once the edited document is written, its records are
// looked up again.
TEST(CommitOrder, RecordsFoundTogetherMatchTheDocuments) {
  std::mt19937_64 rng(11);
  const NodeId count = 300;
  auto [old, d, ids] = erased_from_a_copy(rng, count);
  detail::Records r(d, old);
  r.find_many(ids, true, [&](std::size_t i, const Node* n) { EXPECT_EQ(n, d.node(ids[i])) << ids[i]; });
  auto same = [&](NodeId id) {
    EXPECT_EQ(r.now(id), d.node(id)) << id;
    EXPECT_EQ(r.before(id), old.node(id)) << id;
  };
  auto ask_all = [&] {
    for (NodeId id : ids) {
      same(id);
      if (const Node* n = old.node(id); n && n->parent) same(*n->parent);
    }
    for (auto it = ids.rbegin(); it != ids.rend(); ++it) same(*it);
    for (int i = 0; i < 600; ++i) same(1 + rng() % (count + 12));
  };
  ask_all();
  for (int i = 0; i < 3; ++i)
    if (Node* n = d.get_node_mut(ids[rng() % ids.size()])) n->width += 1;
  ask_all();
}

// The records that a pass over many ids is given to ask for ahead are
// those the documents hold, in the order of the ids, and so are the records
// looked up one by one after them: for ids found already by find_many, for
// ids found anew, and once the edited document was written since. A few
// ids, or ids out of order, are given none and are still looked up right.
TEST(CommitOrder, RecordsFoundAheadMatchTheDocuments) {
  std::mt19937_64 rng(23);
  const NodeId count = 300;
  auto [old, d, ids] = erased_from_a_copy(rng, count);
  std::vector<NodeId> reversed(ids.rbegin(), ids.rend());
  const std::vector<NodeId> few(ids.begin(), ids.begin() + detail::Records::kShortList);
  struct Case {
    const char* what;
    const std::vector<NodeId>* ids;
    bool found_before;
    bool written_between;
    bool given;
  };
  const Case cases[] = {
      {"found anew", &ids, false, false, true},
      {"found already", &ids, true, false, true},
      {"found already, then written", &ids, true, true, true},
      {"few", &few, false, false, false},
      {"out of order", &reversed, false, false, false},
  };
  for (const Case& c : cases) {
    Document now = d;
    detail::Records r(now, old);
    if (c.found_before) r.find_many(ids, true, [](std::size_t, const Node*) {});
    if (c.written_between)
      for (int i = 0; i < 3; ++i)
        if (Node* n = now.get_node_mut(ids[rng() % ids.size()])) n->width += 1;
    const detail::Records::Ahead ahead = r.find_ahead(*c.ids);
    EXPECT_EQ(!ahead.now.empty(), c.given) << c.what;
    if (c.given) {
      ASSERT_EQ(ahead.now.size(), c.ids->size()) << c.what;
      ASSERT_EQ(ahead.before.size(), c.ids->size()) << c.what;
      for (std::size_t i = 0; i < c.ids->size(); ++i) {
        EXPECT_EQ(ahead.now[i], now.node((*c.ids)[i])) << c.what << ": " << (*c.ids)[i];
        EXPECT_EQ(ahead.before[i], old.node((*c.ids)[i])) << c.what << ": " << (*c.ids)[i];
      }
    }
    for (NodeId id : *c.ids) {
      EXPECT_EQ(r.now(id), now.node(id)) << c.what << ": " << id;
      EXPECT_EQ(r.before(id), old.node(id)) << c.what << ": " << id;
    }
  }
}

// Frames 2 to count + 1, each the child of the one before.
Document frame_chain(NodeId count) {
  Document d("Deep");
  for (NodeId id = 2; id < count + 2; ++id) {
    Node n = Node::make(id, NodeKind::of_type(NodeType::Frame), "n", 10, 10);
    n.parent = id - 1;
    d.put_node(doc::NodeRef(std::move(n)), false);
  }
  return d;
}

// Records put straight into the map as chains made top down, each layer
// mostly the child of the id just below it, now and then of another earlier
// layer, of a missing one, of none, or (with `cycles`) of a later one; some
// ids are left out, and some layers are frames without auto layout or
// groups. Each layer is listed among its parent's children.
Document chained_tree(std::mt19937_64& rng, NodeId count, bool cycles) {
  std::map<NodeId, Node> nodes;
  for (NodeId id = 2; id < count + 2; ++id) {
    if (rng() % 40 == 0) continue;  // an id no layer has
    const std::uint64_t kind = rng() % 20;
    const NodeType type = kind == 0 ? NodeType::Group : kind == 1 ? NodeType::Rectangle : NodeType::Frame;
    Node n = Node::make(id, NodeKind::of_type(type), "n", 10, 10);
    // Mostly the id just below; now and then none, a missing one, another
    // earlier layer, or with `cycles` any layer.
    const std::uint64_t link = rng() % 50;
    if (link == 1) {
      n.parent = 999'999;
    } else if (link == 2) {
      n.parent = 1 + rng() % (id - 1);
    } else if (link == 3 && cycles) {
      n.parent = 2 + rng() % count;
    } else if (link != 0) {
      n.parent = id - 1;
    }
    if (n.is(NodeType::Frame) && rng() % 8 != 0) n.layout = doc::AutoLayout{};
    nodes.emplace(id, std::move(n));
  }
  std::map<NodeId, std::vector<NodeId>> children;
  for (const auto& [id, n] : nodes)
    if (n.parent && nodes.contains(*n.parent)) children[*n.parent].push_back(id);
  Document d("Chains");
  for (auto& [id, n] : nodes) {
    if (const auto it = children.find(id); it != children.end()) n.children = it->second;
    d.put_node(doc::NodeRef(std::move(n)), false);
  }
  return d;
}

// Walks up chains far longer than the records the commit keeps: the frames
// to lay out are those plain walks find, past layers without auto layout,
// ids that no layer has, parents that are missing, jumps to other chains
// and cycles, from a few changed layers or many, and up a chain deeper than
// walks follow.
TEST(CommitOrder, FramesUpLongChainsMatchPlainWalks) {
  std::mt19937_64 rng(41);
  for (int round = 0; round < 36; ++round) {
    const NodeId count = 200 + rng() % 1500;
    const Document old = chained_tree(rng, count, round % 3 == 0);
    Document d = old;
    std::vector<NodeId> live;
    const std::size_t changes = round % 2 == 0 ? 1 + rng() % 6 : 10 + rng() % 60;
    for (std::size_t i = 0; i < changes; ++i) live.push_back(2 + rng() % count);
    std::sort(live.begin(), live.end());
    live.erase(std::unique(live.begin(), live.end()), live.end());
    for (NodeId id : live)
      if (Node* n = d.get_node_mut(id)) n->width += 1;
    std::vector<NodeId> parents;
    if (round % 4 == 1) parents = {1 + rng() % (count + 1), 1 + rng() % (count + 1)};
    const std::set<NodeId> plain = plain_frames(d, old, live, parents);
    EXPECT_EQ(detail::frames_to_lay_out(d, old, live, parents), plain) << "round " << round;
    detail::Records r(d, old);
    r.find_many(live, true, [](std::size_t, const Node*) {});
    EXPECT_EQ(detail::frames_to_lay_out(r, live, parents), plain) << "round " << round;
  }
  const NodeId count = doc::kMaxAncestors + 5;
  Document chain = frame_chain(count);
  for (NodeId id = 2; id < count + 2; ++id)
    if (id % 5 != 0) chain.get_node_mut(id)->layout = doc::AutoLayout{};
  const Document old = chain;
  for (const std::vector<NodeId>& live :
       {std::vector<NodeId>{count + 1}, std::vector<NodeId>{count - 20, count + 1},
        std::vector<NodeId>{3, 400, 4000, count - 1}}) {
    Document d = old;
    for (NodeId id : live) d.get_node_mut(id)->width += 1;
    EXPECT_EQ(detail::frames_to_lay_out(d, old, live, {}), plain_frames(d, old, live, {})) << live.size();
  }
}

// Dev-mode marks up the same chains, with layers ready for dev on both
// sides or on one, and up a chain made bottom up and deeper than walks
// follow, whose deepest layers come first and stop short of its top.
TEST(CommitOrder, DevMarksUpLongChainsMatchPlainWalks) {
  std::mt19937_64 rng(43);
  auto ready = [](Document& doc, NodeId id) {
    if (Node* n = doc.get_node_mut(id)) n->rare_mut().dev_status = doc::DevStatus::ReadyForDev;
  };
  for (int round = 0; round < 24; ++round) {
    const NodeId count = 200 + rng() % 1500;
    Document old = chained_tree(rng, count, round % 3 == 0);
    Document d = old;
    std::set<NodeId> c;
    for (NodeId id = 2; id < count + 2; ++id) {
      const std::uint64_t pick = rng() % 200;
      if (pick == 0) {
        ready(old, id);
        ready(d, id);
      } else if (pick == 1) {
        ready(d, id);
      }
      if (rng() % 4 == 0) c.insert(id);
      if (rng() % 3 == 0)
        if (Node* n = d.get_node_mut(id)) n->height += 1;
    }
    EXPECT_EQ(detail::dev_layers_to_mark(d, old, c), plain_dev_marks(d, old, c)) << "round " << round;
  }
  // Layer k is the child of layer k + 1; the top, count + 1, is ready for
  // dev, and only the changed layers less deep than walks follow reach it,
  // past layers that the walks from the deepest ones passed first.
  const NodeId count = doc::kMaxAncestors + 20;
  Document old("Deep");
  for (NodeId id = 2; id < count + 2; ++id) {
    Node n = Node::make(id, NodeKind::of_type(NodeType::Frame), "n", 10, 10);
    if (id <= count) n.parent = id + 1;
    old.put_node(doc::NodeRef(std::move(n)), false);
  }
  ready(old, count + 1);
  Document d = old;
  std::set<NodeId> c;
  for (NodeId id = 2; id < 40; ++id) c.insert(id);
  for (NodeId id = count - 60; id < count - 20; id += 3) {
    c.insert(id);
    d.get_node_mut(id)->width += 1;
  }
  const std::set<NodeId> marked = detail::dev_layers_to_mark(d, old, c);
  EXPECT_TRUE(marked.contains(count + 1));
  EXPECT_EQ(marked, plain_dev_marks(d, old, c));
}

// A chain a little deeper than parent walks follow: the depths stop at the
// same cap as `ancestor_ids`, whichever layer is asked first.
TEST(CommitOrder, DepthsStopWhereAncestorWalksStop) {
  const NodeId count = doc::kMaxAncestors + 5;
  const Document d = frame_chain(count);
  const std::set<NodeId> ids{count + 1, count, count - 3, 5, 2};
  EXPECT_EQ(detail::deepest_first(d, ids), plain_deepest_first(d, ids));
  // Enough ids that the walks are remembered, asked for deepest first.
  std::set<NodeId> many{count + 1, count, count - 1, count - 2, count - 3, count - 4, 5000, 3, 2, 1, 999'999};
  EXPECT_EQ(detail::deepest_first(d, many), plain_deepest_first(d, many));
  // The deepest three are all at the cap, so they keep ascending order.
  EXPECT_EQ(detail::deepest_first(d, ids), (std::vector<NodeId>{count - 3, count, count + 1, 5, 2}));
}

// Enough layers that the order is found by counting the layers at each
// depth: the same order as the plain walks give, ties ascending, on random
// trees (cycles and all) and on a chain deeper than the walks follow.
TEST(CommitOrder, ManyLayersTakeTheOrderAFewTake) {
  std::mt19937_64 rng(23);
  for (const NodeId count : {NodeId{300}, NodeId{700}, NodeId{1500}}) {
    const Document d = random_tree(rng, count);
    std::set<NodeId> ids;
    for (NodeId id = 1; id < count + 3; ++id)
      if (rng() % 4 != 0) ids.insert(id);
    EXPECT_EQ(detail::deepest_first(d, ids), plain_deepest_first(d, ids)) << count;
  }
  const NodeId count = doc::kMaxAncestors + 5;
  const Document chain = frame_chain(count);
  std::set<NodeId> ids;
  for (NodeId id = count + 1; id > count - 400; --id) ids.insert(id);
  for (NodeId id = 1; id < 300; id += 3) ids.insert(id);
  EXPECT_EQ(detail::deepest_first(chain, ids), plain_deepest_first(chain, ids));
}

// The order in which the commit lays out frames one call each, on a tree
// with a group between two frames: each frame right after those below it,
// a frame below the group hung from the frame above the group.
TEST(CommitOrder, FramesComeRightAfterTheFramesBelowThem) {
  Document d("Order");
  auto add = [&](NodeType type, NodeId parent) {
    const NodeId id = doc::insert_new_node(d, parent, NodeKind::of_type(type), "n", 0, 0, 10, 10).value();
    if (type == NodeType::Frame) d.get_node_mut(id)->layout = doc::AutoLayout{};
    return id;
  };
  const NodeId top = add(NodeType::Frame, 1);
  const NodeId a = add(NodeType::Frame, top);
  const NodeId a1 = add(NodeType::Frame, a);
  const NodeId a2 = add(NodeType::Frame, a);
  const NodeId a11 = add(NodeType::Frame, a1);
  const NodeId g = add(NodeType::Group, top);
  const NodeId b = add(NodeType::Frame, g);
  const NodeId b1 = add(NodeType::Frame, b);
  const NodeId c = add(NodeType::Frame, top);
  const NodeId other = add(NodeType::Frame, 1);
  const std::set<NodeId> ids{top, a, a1, a2, a11, b, b1, c, other};
  const std::vector<NodeId> order{a11, a1, a2, a, b1, b, c, top, other};
  EXPECT_EQ(layout_order_of(d, ids), order);
  EXPECT_EQ(plain_layout_order(d, ids), order);
  // A few frames are taken deepest first.
  const std::set<NodeId> few{top, a, a1, a2, a11, b, b1, c};
  EXPECT_EQ(layout_order_of(d, few), plain_deepest_first(d, few));
}

// The order by subtrees is the one plain walks give on random trees, sound
// or with cycles and missing parents, and on a chain deeper than walks
// follow; where a parent chain leads round or that deep, deepest first.
TEST(CommitOrder, FramesByTheirSubtreesMatchPlainWalks) {
  std::mt19937_64 rng(31);
  std::size_t by_subtrees = 0;
  for (int round = 0; round < 60; ++round) {
    const NodeId count = 10 + rng() % 300;
    const bool sound = round % 3 != 0;
    const Document d = random_tree(rng, count, sound);
    std::set<NodeId> ids;
    for (NodeId id = 1; id < count + 3; ++id) {
      const Node* n = d.node(id);
      if ((n && n->layout && rng() % 4 != 0) || rng() % 40 == 0) ids.insert(id);
    }
    const std::vector<NodeId> order = layout_order_of(d, ids);
    EXPECT_EQ(order, plain_layout_order(d, ids)) << "round " << round;
    if (order != plain_deepest_first(d, ids)) ++by_subtrees;
  }
  EXPECT_GT(by_subtrees, 25u);
  const NodeId count = doc::kMaxAncestors + 5;
  const Document chain = frame_chain(count);
  // Frame k lies at depth k - 1: the deepest of the first set as deep as
  // walks follow, of the second one less.
  for (const NodeId deepest : {NodeId{count + 1}, NodeId{doc::kMaxAncestors}}) {
    std::set<NodeId> ids;
    for (NodeId id = deepest; id > deepest - 400; --id) ids.insert(id);
    for (NodeId id = 1; id < 300; id += 3) ids.insert(id);
    EXPECT_EQ(layout_order_of(chain, ids), plain_layout_order(chain, ids)) << deepest;
  }
}

}  // namespace
}  // namespace sketvane::pathops
